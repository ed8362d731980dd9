#include "l10n/qt_translations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace pebbla::l10n {

namespace {

// The one translator of Qt's texts; a child of the application, so it goes with it.
struct InstalledQtTranslation {
    QPointer<QTranslator> translator;
    QString path;
};

InstalledQtTranslation& installed() {
    static InstalledQtTranslation state;
    return state;
}

}  // namespace

QStringList qtTranslationNames(const AppLocale& locale) {
    QStringList names;
    if (locale.isEmpty()) return names;
    const QString base = QStringLiteral("qtbase_") + locale.languageCode();
    if (!locale.regionCode().isEmpty()) names << base + u'_' + locale.regionCode();
    names << base;
    return names;
}

std::optional<QString> findQtTranslation(const QString& folder, const AppLocale& locale) {
    if (folder.isEmpty()) return std::nullopt;
    for (const QString& name : qtTranslationNames(locale)) {
        const QFileInfo file(folder + u'/' + name + QStringLiteral(".qm"));
        if (file.isFile()) return file.absoluteFilePath();
    }
    return std::nullopt;
}

QString qtTranslationsFolder() {
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

std::optional<QString> followQtTranslations(const AppLocale& locale, const QString& folder) {
    auto* application = QCoreApplication::instance();
    if (!application) return std::nullopt;
    InstalledQtTranslation& state = installed();
    const std::optional<QString> found = findQtTranslation(folder, locale);
    const QString wanted = found.value_or(QString());
    if (state.translator && state.path == wanted) return found;

    // Each install or removal tells every widget that the language changed; the new texts are loaded
    // before the old ones go, so a failed load keeps what was in force.
    QPointer<QTranslator> next;
    if (found) {
        next = new QTranslator(application);
        if (!next->load(*found)) {
            delete next.data();
            return state.translator ? std::optional<QString>(state.path) : std::nullopt;
        }
    }
    if (state.translator) {
        QCoreApplication::removeTranslator(state.translator);
        delete state.translator.data();
    }
    state.translator = next;
    state.path = next ? wanted : QString();
    if (next) QCoreApplication::installTranslator(next);
    return found;
}

}  // namespace pebbla::l10n
