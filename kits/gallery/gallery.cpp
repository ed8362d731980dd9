/*
 * Turns a set of options into one picture of the kits' controls. galleryEntries collects the
 * entries of the chosen kits and filters them by caption, renderGallerySheet has renderEntry turn
 * each into an image and packs the images under a heading, and renderGalleryPng saves the result.
 * The images are made before the layout because the sheet's height follows from their sizes.
 * Rendering creates widgets, so a QApplication must exist first.
 */
#include "kits/gallery/gallery.h"

#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_typography.h"

#include <QPainter>

#include <algorithm>
#include <memory>

namespace pebbla::gallery {

std::vector<GalleryEntry> galleryEntries(const GalleryOptions& options) {
    const GalleryTexts& texts = galleryTexts(options.locale);
    std::vector<GalleryEntry> entries;
    if (options.kit != GalleryKit::varnholt) {
        auto own = brisquelEntries(texts);
        entries.insert(entries.end(), own.begin(), own.end());
    }
    if (options.kit != GalleryKit::brisquel) {
        auto own = varnholtEntries(texts, options.size);
        entries.insert(entries.end(), own.begin(), own.end());
    }
    if (!options.only.isEmpty()) {
        const QStringList wanted = options.only.split(u'|', Qt::SkipEmptyParts);
        // Captions are compared as plain substrings, and blanks around "|" count as part of a
        // text: "menu|toast" keeps an entry that contains either word.
        std::erase_if(entries, [&](const GalleryEntry& e) {
            return std::none_of(wanted.begin(), wanted.end(),
                                [&](const QString& w) { return e.caption.contains(w, Qt::CaseInsensitive); });
        });
    }
    return entries;
}

QImage renderGallerySheet(const GalleryOptions& options) {
    const std::vector<GalleryEntry> entries = galleryEntries(options);
    std::vector<QImage> pictures;
    pictures.reserve(entries.size());
    for (const GalleryEntry& entry : entries) pictures.push_back(renderEntry(entry, options));

    // The sheet's colours and fonts come from a scope like the stages'.
    QWidget probe;
    applyGalleryScope(&probe, options);
    const brisquel::BqPalette palette = brisquel::BqPalette::of(&probe);
    const brisquel::BqTextStyle captionStyle = brisquel::BqTypography::caption12(&probe);
    const brisquel::BqTextStyle headingStyle = brisquel::BqTypography::heading17(&probe);

    // Shelf packing: pictures left to right, a new shelf when the width is used up.
    const int margin = 24;
    const int gap = 24;
    const int captionHeight = 22;
    const int width = std::max(1280, options.size.width() + 2 * margin);
    struct Placed {
        int index;
        QPoint at;
    };
    std::vector<Placed> placed;
    int x = margin;
    int y = margin + 40;
    int shelfHeight = 0;
    for (int i = 0; i < int(pictures.size()); ++i) {
        const QSize size = pictures[i].deviceIndependentSize().toSize();
        // The x > margin test lets the first picture of a shelf stay even when it is too wide, so
        // no empty shelf appears. On a 1280 sheet, a picture 1096 wide at x 24 puts the next x at
        // 1144; another 1096 would end at 2240, past 1256, so it starts a new shelf.
        if (x > margin && x + size.width() > width - margin) {
            x = margin;
            y += shelfHeight + gap;
            shelfHeight = 0;
        }
        placed.push_back({i, QPoint(x, y)});
        x += size.width() + gap;
        shelfHeight = std::max(shelfHeight, size.height() + captionHeight);
    }
    // y is still the top of the last shelf, so that shelf's height is added here. With no entries
    // this gives 64 + 0 + 24 = 88, a sheet with only the heading.
    const int height = y + shelfHeight + margin;

    QImage sheet(width, height, QImage::Format_ARGB32_Premultiplied);
    sheet.fill(palette.background.toQColor());
    QPainter p(&sheet);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(headingStyle.font);
    p.setPen(headingStyle.color.toQColor());
    p.drawText(QRect(margin, margin, width - 2 * margin, 32), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Pebbla kits: ") + brisquel::memberName(options.variant) + u' ' +
                   memberName(options.mode) + u' ' + options.locale);
    for (const Placed& item : placed) {
        const QImage& picture = pictures[item.index];
        p.setFont(captionStyle.font);
        p.setPen(captionStyle.color.toQColor());
        p.drawText(QRect(item.at, QSize(picture.deviceIndependentSize().toSize().width(), captionHeight)),
                   Qt::AlignLeft | Qt::AlignVCenter, entries[item.index].caption);
        const QPoint at = item.at + QPoint(0, captionHeight);
        // The target size is device-independent, so a picture grabbed at pixel ratio 2 is scaled
        // down to the size the layout reserved.
        p.drawImage(QRectF(at, picture.deviceIndependentSize()), picture);
        // A hairline frame shows where each stage ends.
        p.setPen(QPen(palette.mutedText.toQColor(), 0.5, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // Half a pixel outwards keeps the line off the picture's own edge.
        p.drawRect(QRectF(at, picture.deviceIndependentSize()).adjusted(-0.5, -0.5, 0.5, 0.5));
    }
    return sheet;
}

bool renderGalleryPng(const GalleryOptions& options, const QString& path) {
    return renderGallerySheet(options).save(path, "PNG");
}

}  // namespace pebbla::gallery
