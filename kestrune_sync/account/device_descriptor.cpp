/*
 * Builds the JSON description of this device for the server, and most of the work is in its name.
 * forThisDevice() takes the name from deviceName(), which tries the computer name, then the host
 * name, then a fixed word, and shortens the result with cutToGraphemes(). toJson() applies the
 * same limit again when it writes the object.
 */
#include "kestrune_sync/account/device_descriptor.h"

#include "data/text_normalizer.h"

#include <QTextBoundaryFinder>

namespace pebbla::sync {

namespace {

using data::TextNormalizer::collapseRuns;

// ASCII white space only, inside; the ends are trimmed of any white space.
QString collapseWhiteSpace(const QString& text) {
    return collapseRuns(text,
                        [](QChar c) {
                            return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' ||
                                   c == u'\r';
                        })
        .trimmed();
}

}  // namespace

QString memberName(DevicePlatform platform) {
    switch (platform) {
        case DevicePlatform::android:
            return QStringLiteral("android");
        case DevicePlatform::ios:
            return QStringLiteral("ios");
        case DevicePlatform::macos:
            return QStringLiteral("macos");
        case DevicePlatform::windows:
            return QStringLiteral("windows");
        case DevicePlatform::linux:
            return QStringLiteral("linux");
    }
    // Reached only by a value outside the enum. The switch has no default, so compilers can warn
    // when a new platform lacks a case.
    return QStringLiteral("linux");
}

QString cutToGraphemes(const QString& text, int units) {
    // A text that fits is returned untouched, trailing white space included; only a cut text is
    // trimmed.
    if (text.size() <= units) return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    // Keeps the last boundary that fits. With units 3, "ab" and an emoji of two UTF-16 units have
    // boundaries at 1, 2 and 4, so "ab" is left. A first character longer than the limit gives an
    // empty text.
    for (qsizetype next = finder.toNextBoundary(); next > 0 && next <= units; next = finder.toNextBoundary())
        end = next;
    QString cut = text.left(end);
    while (!cut.isEmpty() && cut.back().isSpace()) cut.chop(1);
    return cut;
}

QString deviceName(const std::optional<QString>& computerName, const QString& hostName) {
    QString name = collapseWhiteSpace(computerName.value_or(QString()));
    if (name.isEmpty()) {
        QString host = hostName.trimmed();
        // The suffix goes before the separators are replaced: "dev-box_2.local" becomes "dev box
        // 2". A host of just ".local" ends up empty and takes the fallback below.
        if (host.endsWith(QStringLiteral(".local"), Qt::CaseInsensitive)) host.chop(6);
        name = collapseWhiteSpace(collapseRuns(host, [](QChar c) { return c == u'-' || c == u'_'; }));
    }
    // The platform's own name when the computer has none at all.
    if (name.isEmpty()) name = QStringLiteral("Linux");
    return cutToGraphemes(name, DeviceDescriptor::kMaxNameUnits);
}

DeviceDescriptor DeviceDescriptor::forThisDevice(const std::optional<QString>& computerName,
                                                 const QString& hostName) {
    DeviceDescriptor descriptor;
    descriptor.name = deviceName(computerName, hostName);
    return descriptor;
}

Json DeviceDescriptor::toJson(const QString& deviceId) const {
    Json out = Json::object();
    out["id"] = toJsonText(deviceId);
    out["app_id"] = toJsonText(appId);
    out["platform"] = toJsonText(memberName(platform));
    // Cut again on the way out: a descriptor built by hand must not break the server's limit either.
    out["name"] = toJsonText(name.size() > kMaxNameUnits ? cutToGraphemes(name, kMaxNameUnits) : name);
    out["app_version"] = toJsonText(appVersion);
    return out;
}

}  // namespace pebbla::sync
