/*
 * Maps icon members to names, file names and resource paths, and paints the SVG behind a path in a
 * chosen size and colour. A record starts from a member's full-size path; styling then fills in
 * colour, size and rendering and may swap the path for the 16 px drawing. Painting resolves the
 * record to a resource, takes the parsed renderer from a process-wide cache, and draws a tinted
 * image that is either kept in QPixmapCache or made anew. Name tables, the kit's asset index and
 * the renderers are built on first use and then shared.
 */
#include "kits/brisquel/icons/bq_icons.h"

#include "kits/brisquel/theme/bq_palette.h"
#include "platform/runtime/log.h"
#include "platform/runtime/log_areas.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QSet>
#include <QSvgRenderer>

#include <array>
#include <cmath>
#include <memory>
#include <mutex>

namespace pebbla::brisquel {

namespace {

// The member list macro is expanded here and again for the names, so position i means the same
// icon in both tables.
constexpr std::array<BqIcons, kBqIconCount> kAllIcons = {
#define BQ_ICON_VALUE(name) BqIcons::name,
    BQ_ICON_MEMBERS(BQ_ICON_VALUE)
#undef BQ_ICON_VALUE
};

// Drops one trailing underscore, which lets a member such as `switch_` stand for a name that C++
// reserves. Names without one pass unchanged.
QString stripEscape(const char* name) {
    QString s = QString::fromLatin1(name);
    if (s.endsWith(u'_')) s.chop(1);
    return s;
}

// Built once, on the first call, by turning each macro entry into a string. Lookups index it with
// the enum's integer value, so the enumerators must count up from 0 in the order of the macro
// list.
const std::array<QString, kBqIconCount>& memberNames() {
    static const std::array<QString, kBqIconCount> names = [] {
        std::array<QString, kBqIconCount> out;
        int i = 0;
#define BQ_ICON_NAME(name) out[i++] = stripEscape(#name);
        BQ_ICON_MEMBERS(BQ_ICON_NAME)
#undef BQ_ICON_NAME
        return out;
    }();
    return names;
}

// The reverse of memberNames, keyed by the stripped names. Should two members differ just in the
// trailing underscore, the later one would replace the earlier.
const QHash<QString, BqIcons>& membersByName() {
    static const QHash<QString, BqIcons> byName = [] {
        QHash<QString, BqIcons> out;
        for (int i = 0; i < kBqIconCount; ++i) out.insert(memberNames()[i], kAllIcons[i]);
        return out;
    }();
    return byName;
}

// Both directories are relative, without a leading slash, so they can be appended to a resource
// root and also serve as keys in the asset index.
const QString kIconsDir = QStringLiteral("assets/icons/");
const QString kSmallIconsDir = QStringLiteral("assets/icons16/");

}  // namespace

static_assert(kAllIcons.size() == kBqIconCount);

std::span<const BqIcons> allIcons() {
    return kAllIcons;
}

QString memberName(BqIcons icon) {
    return memberNames()[static_cast<int>(icon)];
}
QString toString(BqIcons icon) {
    return QStringLiteral("BqIcons.") + memberName(icon);
}

// Expects the bare member name in its exact case; the "BqIcons." form that toString produces gives
// nullopt.
std::optional<BqIcons> iconFromName(QStringView name) {
    const auto& byName = membersByName();
    const auto it = byName.constFind(name.toString());
    if (it == byName.constEnd()) return std::nullopt;
    return *it;
}

// Turns a camel-case member into a snake-case file name: "chevronDown" becomes "chevron_down.svg"
// and "settings2" becomes "settings_2.svg". The exceptions are checked first, since the rule would
// make "forward_10.svg" out of "forward10".
QString iconFileNameFor(QStringView member) {
    // Files that predate the naming rule keep their names, typos included: renaming them would break
    // every asset package built against them.
    static const QHash<QString, QString> kExceptions = {
        {QStringLiteral("calendarDate"), QStringLiteral("history_calendar_date.svg")},
        {QStringLiteral("calendarReturn"), QStringLiteral("history_calendar_return.svg")},
        {QStringLiteral("elpasedTime"), QStringLiteral("elapsed_time.svg")},
        {QStringLiteral("forward10"), QStringLiteral("forward10.svg")},
        {QStringLiteral("replay10"), QStringLiteral("replay10.svg")},
        {QStringLiteral("searchClose"), QStringLiteral("seach_close.svg")},
    };
    if (const auto it = kExceptions.constFind(member.toString()); it != kExceptions.constEnd()) return *it;

    QString out;
    out.reserve(member.size() + 8);
    QChar previous;
    for (const QChar c : member) {
        // Each capital gets an underscore, but a run of digits gets just one, before its first
        // digit and only after a letter. `previous` starts as a null character, so a leading digit
        // gets none.
        if (c.isUpper()) {
            out += u'_';
            out += c.toLower();
        } else if (c.isDigit() && previous.isLetter()) {
            out += u'_';
            out += c;
        } else {
            out += c;
        }
        previous = c;
    }
    return out + QStringLiteral(".svg");
}

QString fileName(BqIcons icon) {
    return iconFileNameFor(memberName(icon));
}
QString assetPath(BqIcons icon) {
    return kIconsDir + fileName(icon);
}
QString smallAssetPath(BqIcons icon) {
    return kSmallIconsDir + fileName(icon);
}

// No package means the app's own resources under ":/pebbla/"; otherwise the package name is the
// first directory. An empty path yields the root itself, ending in a slash.
QString resourcePathOf(const std::optional<QString>& package, const QString& path) {
    if (!package) return QStringLiteral(":/pebbla/") + path;
    return QStringLiteral(":/") + *package + u'/' + path;
}

// Indexes the full-size path of every member without looking for the file, but a small path only
// when its file exists. Both paths lead to the same member, so a lookup works from either size.
BqIconAssets::BqIconAssets(QString resourceRoot)
    : root_(std::move(resourceRoot)), small_(kBqIconCount, false) {
    if (!root_.endsWith(u'/')) root_ += u'/';
    index_.reserve(kBqIconCount * 2);
    for (const BqIcons icon : kAllIcons) {
        index_.insert(assetPath(icon), icon);
        if (QFile::exists(root_ + smallAssetPath(icon))) {
            small_[static_cast<int>(icon)] = true;
            index_.insert(smallAssetPath(icon), icon);
        }
    }
}

// The scan for small files runs once, on the first call, so the package's resources must be
// registered before then.
const BqIconAssets& BqIconAssets::kit() {
    static const BqIconAssets assets(resourcePathOf(kBrisquelPackage, QString()));
    return assets;
}

// Takes the path relative to the root, such as "assets/icons/close.svg"; a path with the ":/"
// prefix is not found.
std::optional<BqIcons> BqIconAssets::memberAt(const QString& path) const {
    const auto it = index_.constFind(path);
    if (it == index_.constEnd()) return std::nullopt;
    return *it;
}

namespace {

// One parsed renderer per resource path for the life of the process; nullptr for a missing or broken
// asset, which is logged the first time only.
QSvgRenderer* rendererFor(const QString& resource) {
    static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    if (const auto it = renderers.constFind(resource); it != renderers.constEnd()) return it->get();
    std::shared_ptr<QSvgRenderer> renderer;
    if (QFile::exists(resource)) {
        renderer = std::make_shared<QSvgRenderer>(resource);
        if (!renderer->isValid()) renderer.reset();
    }
    if (!renderer)
        runtime::logFailure(runtime::area::brisquel, u"icon",
                            QStringLiteral("AssetMissing(") + resource + u')');
    // Null results are stored too, which lets the lookup at the top answer later calls without
    // another file check or log entry.
    renderers.insert(resource, renderer);
    return renderer.get();
}

// Scales the content to the largest size that fits the box in its own proportions, and centres it.
// Content of 24 x 12 in a 48 x 48 box at the origin becomes 48 x 24 at (0, 12). An empty rectangle
// tells the caller to draw nothing.
QRectF containedRect(const QSizeF& content, const QRectF& box) {
    if (content.isEmpty() || box.isEmpty()) return {};
    const QSizeF fitted = content.scaled(box.size(), Qt::KeepAspectRatio);
    return {box.center().x() - fitted.width() / 2, box.center().y() - fitted.height() / 2, fitted.width(),
            fitted.height()};
}

QImage tintedImage(QSvgRenderer& renderer, const QSizeF& drawn, qreal dpr,
                   const std::optional<BqColor>& colour) {
    // Rounded up so that no part of a pixel is lost: 15 px at a ratio of 1.5 is 22.5 and becomes
    // 23. The minimum of 1 keeps the image valid at tiny sizes.
    const QSize pixels(std::max(1, int(std::ceil(drawn.width() * dpr))),
                       std::max(1, int(std::ceil(drawn.height() * dpr))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        renderer.render(&p, QRectF(QPointF(0, 0), QSizeF(pixels)));
        if (colour) {
            // SourceIn keeps the alpha already drawn and replaces the colour, so the whole shape
            // takes one tint with smooth edges. Without a colour the SVG keeps its own.
            p.setCompositionMode(QPainter::CompositionMode_SourceIn);
            p.fillRect(image.rect(), colour->toQColor());
        }
    }
    // Set after painting, because the drawing above works in raw pixels and a ratio set earlier
    // would scale it again.
    image.setDevicePixelRatio(dpr);
    return image;
}

}  // namespace

QSizeF BqIconRecord::size(double fallback) const {
    return {width.value_or(fallback), height.value_or(fallback)};
}

// A width or height in the record wins over the area and is centred on it; a missing one is taken
// from the area. With width 16 in a 40 x 40 area the box is 16 x 40, and a square icon is drawn at
// 16 x 16. The clip follows the box, so a record larger than the area paints beyond it.
void BqIconRecord::paint(QPainter& painter, const QRectF& area) const {
    QSvgRenderer* renderer = rendererFor(resourcePathOf(package, assetPath));
    if (!renderer) return;
    QRectF box = area;
    if (width || height) {
        const QSizeF wanted(width.value_or(area.width()), height.value_or(area.height()));
        box = QRectF(area.center().x() - wanted.width() / 2, area.center().y() - wanted.height() / 2,
                     wanted.width(), wanted.height());
    }
    const QRectF target = containedRect(renderer->viewBoxF().size(), box);
    if (target.isEmpty()) return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;

    painter.save();
    painter.setClipRect(box, Qt::IntersectClip);
    if (rendering == BqIconRendering::raster) {
        // Keyed by everything that changes the pixels, so each displayed size is rasterised once.
        const QString key = QStringLiteral("bq-icon|") + resourcePathOf(package, assetPath) + u'|' +
                            QString::number(target.width()) + u'x' + QString::number(target.height()) + u'|' +
                            QString::number(dpr) + u'|' +
                            (color ? color->argbHexText() : QStringLiteral("-"));
        QPixmap pixmap;
        // QPixmapCache may evict entries when it is full, so a miss can also occur for an icon
        // painted before; it is then rasterised again.
        if (!QPixmapCache::find(key, &pixmap)) {
            pixmap = QPixmap::fromImage(tintedImage(*renderer, target.size(), dpr, color));
            QPixmapCache::insert(key, pixmap);
        }
        // The source rectangle counts pixels, not logical units: a 16 x 16 target at ratio 2 reads
        // 32 x 32.
        painter.drawPixmap(target, pixmap, QRectF(QPointF(0, 0), QSizeF(pixmap.size())));
    } else {
        // Drawn anew at the device's resolution on every paint; the tint needs a layer of its own.
        painter.drawImage(target, tintedImage(*renderer, target.size(), dpr, color));
    }
    painter.restore();
}

namespace BqIcon {

BqIconRecord record(BqIcons icon) {
    BqIconRecord rec;
    rec.assetPath = assetPath(icon);
    return rec;
}

// Passes no size, so styled keeps the full-size path even with small icons switched on, and the
// icon fills whatever area it is painted into.
BqIconRecord build(const QWidget* place, BqIcons icon) {
    const BqSettings settings = BqScope::settingsOf(place);
    return styled(record(icon), BqPalette::of(place).icon, std::nullopt, settings.smallIcons,
                  settings.iconRendering);
}

// Uses one size for both axes, which also lets styled choose between the small and the full
// drawing.
BqIconRecord sized(const QWidget* place, BqIcons icon, double size, std::optional<BqColor> colour) {
    const BqSettings settings = BqScope::settingsOf(place);
    return styled(record(icon), colour.value_or(BqPalette::of(place).icon), size, settings.smallIcons,
                  settings.iconRendering, size);
}

// The larger side decides: 16 x 16 may use the small file, 16 x 24 uses the full one. The swap
// works in both directions, so a record holding a small path returns to the full path at 24.
// Records of other packages, unknown paths and icons without a small file keep their path.
BqIconRecord styled(BqIconRecord rec, std::optional<BqColor> colour, std::optional<double> height,
                    bool smallIcons, BqIconRendering rendering, std::optional<double> width,
                    const BqIconAssets& assets) {
    std::optional<double> effective = width ? width : height;
    if (width && height) effective = std::max(*width, *height);

    if (smallIcons && effective && rec.package == kBrisquelPackage) {
        if (const auto member = assets.memberAt(rec.assetPath); member && assets.hasSmallVariant(*member)) {
            // A size that is not a finite number counts as large.
            const bool small = std::isfinite(*effective) && *effective <= 16;
            const QString path = small ? smallAssetPath(*member) : assetPath(*member);
            if (path != rec.assetPath) rec.assetPath = path;
        }
    }
    // These four are overwritten even with nullopt, so any colour or size the record had before is
    // lost.
    rec.color = colour;
    rec.width = width;
    rec.height = height;
    rec.rendering = rendering;
    return rec;
}

}  // namespace BqIcon

// Without a package the path resolves under ":/pebbla/", and vector rendering bypasses the pixmap
// cache. The caller sets a tint on the returned record if it wants one.
BqIconRecord appLogoGlyphRecord() {
    BqIconRecord rec;
    rec.assetPath = appLogoGlyph().asset;
    rec.package = std::nullopt;
    rec.rendering = BqIconRendering::vector;
    return rec;
}

}  // namespace pebbla::brisquel
