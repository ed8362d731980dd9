/*
 * Draws a note card in separate steps: colours are resolved from note colour and theme, texts are
 * broken and placed by layoutNoteCard, and paintNoteCard puts both on screen. Layout positions are
 * relative to the card's corner, so a card that only moves or changes colour can reuse its layout.
 * NoteCardLayoutCache holds one layout per summary object and makes it again when fits() finds a
 * difference. Painting expects the model the layout was made from, since it reads both.
 */
#include "board/views/note_card_painter.h"

#include "kits/brisquel/icons/bq_icons.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace pebbla::board {

using brisquel::BqBrightness;
using brisquel::BqColor;
using brisquel::BqPalette;

namespace {

// Taken off on both sides: a card 200 px wide leaves 176 px for text.
constexpr double kInset = 12;
constexpr double kRadius = 8;
constexpr double kMarkSize = 16;
constexpr double kMarkGap = 4;
constexpr double kPreviewLineHeight = 1.35;
constexpr double kFadeHeight = 22;

data::Brightness dataBrightness(BqBrightness brightness) {
    return brightness == BqBrightness::dark ? data::Brightness::dark : data::Brightness::light;
}

// A text broken into lines: QTextLayout breaks only at U+2028, so line feeds become that first.
struct Wrapped {
    std::vector<QString> lines;
    bool more = false;  // text was left out after the last line
};

// Breaks the text into at most maxLines lines, the first of which may be narrower to leave room
// for the marks. An empty text gives no lines at all. A given maxLines must be at least 1, because
// the ellipsis step reads the last kept span.
Wrapped wrap(const QString& text, const QFont& font, double firstWidth, double width,
             std::optional<int> maxLines) {
    Wrapped out;
    if (text.isEmpty()) return out;
    QString prepared = text;
    prepared.replace(u'\n', QChar::LineSeparator);
    QTextLayout layout(prepared, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    std::vector<std::pair<int, int>> spans;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        // The floor of 1 px keeps the width positive when the marks take up more than the card
        // has.
        line.setLineWidth(std::max(1.0, spans.empty() ? firstWidth : width));
        spans.emplace_back(line.textStart(), line.textLength());
        // Stops one line past the limit: that extra span is never output, but it proves that text
        // was left over, without breaking the rest of a long note.
        if (maxLines && int(spans.size()) > *maxLines) break;
    }
    layout.endLayout();
    const QFontMetricsF metrics(font);
    // Line separators become spaces so that a remainder of several paragraphs can be measured and
    // elided as one line.
    auto clean = [](QString s) {
        s.replace(QChar::LineSeparator, u' ');
        while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
        return s;
    };
    const std::size_t keep =
        maxLines ? std::min<std::size_t>(spans.size(), std::size_t(*maxLines)) : spans.size();
    for (std::size_t i = 0; i < keep; ++i)
        out.lines.push_back(clean(prepared.mid(spans[i].first, spans[i].second)));
    // The last kept line is made again from everything that follows its start, so the ellipsis
    // falls where the width runs out. For "a", "b" and "c" on separate lines with a limit of 2,
    // the remainder "b c" fits whole, so the line becomes "b" with an ellipsis instead of pulling
    // "c" up.
    if (maxLines && spans.size() > keep) {
        out.more = true;
        const auto& last = spans[keep - 1];
        const double lastWidth = keep == 1 ? firstWidth : width;
        const QString rest = clean(prepared.mid(last.first));
        QString elided = metrics.elidedText(rest, Qt::ElideRight, lastWidth);
        // The rest fits on one line only when a line break cut it: end the kept line instead.
        if (elided == rest)
            elided =
                metrics.elidedText(out.lines.back() + QStringLiteral("\u2026"), Qt::ElideRight, lastWidth);
        out.lines.back() = elided;
    }
    return out;
}

// With a factor the font must be sized in pixels, as pixelSize() gives -1 for a font set in
// points.
double lineStep(const QFont& font, double factor = 0) {
    const QFontMetricsF metrics(font);
    return factor > 0 ? font.pixelSize() * factor : metrics.lineSpacing();
}

// The baseline of a line box of `step` height whose top is `top`.
double baselineIn(const QFont& font, double top, double step) {
    // Centres the font's height in the line box. With top 100, step 20, height 16 and ascent 12
    // the baseline is 100 + 2 + 12 = 114; a step below the font's height makes the offset
    // negative, and the text sticks out evenly on both sides.
    const QFontMetricsF metrics(font);
    return top + (step - metrics.height()) / 2 + metrics.ascent();
}

}  // namespace

// The values follow the order of the struct's fields, which this initialisation relies on. The
// border width is blended too: halfway between 1 and 2 it is 1.5.
NoteCardColours NoteCardColours::lerp(const NoteCardColours& a, const NoteCardColours& b, double t) {
    return {BqColor::lerp(a.background, b.background, t),
            BqColor::lerp(a.text, b.text, t),
            BqColor::lerp(a.muted, b.muted, t),
            BqColor::lerp(a.border, b.border, t),
            a.borderWidth + (b.borderWidth - a.borderWidth) * t,
            BqColor::lerp(a.ring, b.ring, t),
            BqColor::lerp(a.icon, b.icon, t)};
}

// An empty result is passed on rather than replaced, so callers can tell an uncoloured note apart
// and choose their own fallback.
std::optional<BqColor> noteShade(const PostItColor& colour, BqBrightness brightness) {
    const auto shade = colour.colorFor(dataBrightness(brightness));
    if (!shade) return std::nullopt;
    return BqColor::fromQColor(*shade);
}

BqPalette notePalette(const PostItColor& colour, const NoteCardTheme& theme) {
    // Named colours are made for both brightnesses; only a custom colour may need the other text colours.
    if (!colour.isCustom()) return theme.palette;
    return brisquel::paletteOnNoteColour(theme.palette, noteShade(colour, theme.brightness),
                                         theme.brightness);
}

NoteCardColours noteCardColours(const PostItColor& colour, const NoteCardModel& model,
                                const NoteCardTheme& theme) {
    const std::optional<BqColor> shade = noteShade(colour, theme.brightness);
    const BqPalette palette = notePalette(colour, theme);
    NoteCardColours c;
    c.background = shade.value_or(palette.card);
    c.text = palette.text;
    c.icon = palette.text;
    // On a coloured card the muted text is the text colour at 85% opacity, so it takes on some of
    // the note's shade; the palette's muted colour is used only on the plain card colour.
    c.muted = shade ? palette.text.withAlpha(0.85) : palette.mutedText;
    // High contrast replaces both visible border colours with the text colour, which leaves the
    // width as the difference between them.
    const bool hc = palette.highContrast;
    switch (model.border) {
        case CardBorder::accent:
            c.border = hc ? palette.text : palette.accent;
            c.borderWidth = 2;
            break;
        case CardBorder::palette:
            c.border = hc ? palette.text : palette.borderAlt;
            c.borderWidth = 1;
            break;
        case CardBorder::invisible:
            // Zero alpha makes paintNoteCard skip the border. The width stays 1, so a blend
            // towards another border changes the opacity without growing from nothing.
            c.border = c.background.withAlpha(0);
            c.borderWidth = 1;
            break;
    }
    c.ring = palette.focusRingDecoration().color;
    return c;
}

// Compares the values that layoutNoteCard copied in, so a value added to that copy takes effect in
// the cache only once it is compared here as well. The border is absent because it affects
// colours, not positions.
bool NoteCardLayout::fits(const NoteCardModel& model, QSizeF cardSize, int generation) const {
    return size == cardSize && fontGeneration == generation && masked == model.masked &&
           titleText == model.titleText && previewText == model.previewText && tagsLine == model.tagsLine &&
           dateLine == model.dateLine && untitled == model.untitled && showTitleRow == model.showTitleRow &&
           showPreview == model.showPreview && pinnedMark == model.pinnedMark &&
           privateMark == model.privateMark && marksAfterPreview == model.marksAfterPreview &&
           titleMaxLines == model.titleMaxLines && previewMaxLines == model.previewMaxLines;
}

// Places the texts from both ends: date and tags upwards from the bottom, then title and preview
// downwards from the top, with the preview getting the space between. A masked card returns early
// and holds only its lock and its masked text.
NoteCardLayout layoutNoteCard(const NoteCardModel& model, QSizeF size, const NoteCardFonts& fonts) {
    NoteCardLayout out;
    out.size = size;
    out.fontGeneration = fonts.generation;
    out.masked = model.masked;
    out.titleText = model.titleText;
    out.previewText = model.previewText;
    out.tagsLine = model.tagsLine;
    out.dateLine = model.dateLine;
    out.untitled = model.untitled;
    out.showTitleRow = model.showTitleRow;
    out.showPreview = model.showPreview;
    out.pinnedMark = model.pinnedMark;
    out.privateMark = model.privateMark;
    out.marksAfterPreview = model.marksAfterPreview;
    out.titleMaxLines = model.titleMaxLines;
    out.previewMaxLines = model.previewMaxLines;

    const double width = std::max(1.0, size.width() - 2 * kInset);
    const double bottom = size.height() - kInset;
    using Role = CardTextLine::Role;

    if (model.masked) {
        const Wrapped text = wrap(model.maskedText, fonts.masked, width, width, 4);
        // Lock (20), gap (8) and text are centred as one block. On a card 160 px high with two 16
        // px lines the total is 60, so the lock starts at 50 and the text at 78. A block too tall
        // for the card starts at the inset instead.
        const double step = lineStep(fonts.masked);
        const double total = 20 + 8 + step * double(text.lines.size());
        double top = std::max(kInset, (size.height() - total) / 2);
        out.maskedLock = QRectF((size.width() - 20) / 2, top, 20, 20);
        top += 28;
        const QFontMetricsF metrics(fonts.masked);
        for (const QString& line : text.lines) {
            const double x = (size.width() - metrics.horizontalAdvance(line)) / 2;
            out.lines.push_back(
                {line, {std::max(kInset, x), baselineIn(fonts.masked, top, step)}, Role::masked});
            top += step;
        }
        return out;
    }

    // Each mark costs its gap and its size, 20 px, so a pinned private note reserves 40 px on the
    // line that carries them.
    const int marks = int(model.pinnedMark) + int(model.privateMark);
    const double marksWidth = marks * (kMarkGap + kMarkSize);
    // Puts the marks right after the line's text, centred on its height: the pin 4 px from the
    // text and the lock 24 px from it, or 4 px when there is no pin.
    auto placeMarks = [&](double lineRight, double lineTop, double step) {
        double x = lineRight;
        const double y = lineTop + (step - kMarkSize) / 2;
        if (model.pinnedMark) {
            out.pinMark = QPointF(x + kMarkGap, y);
            x += kMarkGap + kMarkSize;
        }
        if (model.privateMark) out.lockMark = QPointF(x + kMarkGap, y);
    };

    // The foot first: the date at the bottom, the tags above it; the body takes what is left.
    const double smallStep = lineStep(fonts.small);
    const Wrapped date = wrap(model.dateLine, fonts.small, width, width, 2);
    const Wrapped tags =
        model.tagsLine.isEmpty() ? Wrapped{} : wrap(model.tagsLine, fonts.small, width, width, 2);
    // With a height of 160 and 15 px lines, one date line starts at 133. The gap moves footTop to
    // 129, one tags line starts at 114, and the body must end at 110.
    double footTop = bottom - smallStep * double(date.lines.size());
    for (std::size_t i = 0; i < date.lines.size(); ++i) {
        const double top = footTop + smallStep * double(i);
        out.lines.push_back({date.lines[i], {kInset, baselineIn(fonts.small, top, smallStep)}, Role::date});
    }
    footTop -= 4;
    if (!tags.lines.empty()) {
        footTop -= smallStep * double(tags.lines.size());
        for (std::size_t i = 0; i < tags.lines.size(); ++i) {
            const double top = footTop + smallStep * double(i);
            out.lines.push_back(
                {tags.lines[i], {kInset, baselineIn(fonts.small, top, smallStep)}, Role::tags});
        }
        footTop -= 4;
    }

    double y = kInset;
    if (model.showTitleRow) {
        const double step = lineStep(fonts.title);
        // Only the first title line gives up width for the marks; later lines use the full width.
        const Wrapped title =
            wrap(model.titleText, fonts.title, width - marksWidth, width, model.titleMaxLines);
        const QFontMetricsF metrics(fonts.title);
        for (std::size_t i = 0; i < title.lines.size(); ++i) {
            // The marks follow the measured end of the first line, capped so that they stay within
            // the right inset.
            if (i == 0 && marks > 0)
                placeMarks(kInset + std::min(width - marksWidth, metrics.horizontalAdvance(title.lines[0])),
                           y, step);
            out.lines.push_back({title.lines[i],
                                 {kInset, baselineIn(fonts.title, y, step)},
                                 model.untitled ? Role::untitled : Role::title});
            y += step;
        }
        if (title.lines.empty() && marks > 0) placeMarks(kInset, y, step);
    }
    if (model.showPreview) {
        if (model.showTitleRow) y += 4;
        const double step = lineStep(fonts.preview, kPreviewLineHeight);
        const double firstWidth = model.marksAfterPreview ? width - marksWidth : width;
        // Enough lines to fill the body; the grid's card height cuts the rest.
        const int room = std::max(1, int(std::ceil((footTop - y) / step)) + 1);
        // An expanded card is short: its preview takes the whole lines that fit (one at least, which may
        // reach into the gap above the tags by a few pixels) and ends in an ellipsis, never in half a line.
        const int whole = std::max(1, int(std::floor((footTop - y + 3) / step)));
        // With 70 px of body and a step of 18.9, room is 5 and whole is 3. A card with
        // previewMaxLines 6 is therefore held to 3 lines, while one without a maximum lays out 5
        // and leaves the cutting to the clip.
        const std::optional<int> limit = model.previewMaxLines
                                             ? std::optional<int>(std::min(*model.previewMaxLines, whole))
                                             : std::optional<int>(room);
        const Wrapped preview = wrap(model.previewText, fonts.preview, firstWidth, width, limit);
        const QFontMetricsF metrics(fonts.preview);
        // The 3 px of tolerance in whole can admit a line that ends below the body, so the clip
        // grows with it: 55 px of body admits 3 lines of 18.9, and the box becomes 56.7 high.
        // Otherwise it ends exactly at the foot.
        const double clipHeight = model.previewMaxLines ? std::max(footTop - y, *limit * step) : footTop - y;
        out.previewClip = QRectF(0, y, size.width(), std::max(0.0, clipHeight));
        double lineTop = y;
        for (std::size_t i = 0; i < preview.lines.size(); ++i) {
            if (i == 0 && model.marksAfterPreview && marks > 0)
                placeMarks(kInset + std::min(firstWidth, metrics.horizontalAdvance(preview.lines[0])),
                           lineTop, step);
            out.lines.push_back(
                {preview.lines[i], {kInset, baselineIn(fonts.preview, lineTop, step)}, Role::preview});
            lineTop += step;
        }
        // The half pixel keeps rounding from causing a fade when the last line ends right at the
        // foot.
        out.previewFades = lineTop > footTop + 0.5 || (!model.previewMaxLines && preview.more);
        // An expanded card's preview ends in its own ellipsis and needs no fade.
        if (model.previewMaxLines) out.previewFades = false;
    }
    return out;
}

// Works from back to front: background, fixed texts, clipped preview with its fade, icons, border
// and focus ring. The outer save and restore give the painter back with its font, pen, brush and
// hints unchanged.
void paintNoteCard(QPainter& painter, const QRectF& rect, const NoteCardModel& model,
                   const NoteCardLayout& layout, const NoteCardColours& colours, const NoteCardFonts& fonts,
                   double focusRingStrength) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QPainterPath shape;
    shape.addRoundedRect(rect, kRadius, kRadius);
    painter.fillPath(shape, colours.background.toQColor());

    const QPointF origin = rect.topLeft();
    using Role = CardTextLine::Role;
    auto fontOf = [&](Role role) -> const QFont& {
        switch (role) {
            case Role::title:
            case Role::untitled:
                return fonts.title;
            case Role::preview:
                return fonts.preview;
            case Role::masked:
                return fonts.masked;
            case Role::tags:
            case Role::date:
                break;
        }
        return fonts.small;
    };
    auto colourOf = [&](Role role) {
        switch (role) {
            case Role::untitled:
            case Role::tags:
            case Role::date:
                return colours.muted.toQColor();
            default:
                return colours.text.toQColor();
        }
    };
    for (const CardTextLine& line : layout.lines) {
        // Preview lines wait for the pass below, where the clip is set.
        if (line.role == Role::preview) continue;
        painter.setFont(fontOf(line.role));
        painter.setPen(colourOf(line.role));
        painter.drawText(origin + line.baseline, line.text);
    }
    if (model.showPreview) {
        // A nested save confines the clip to the preview; left in place it would also cut the
        // icons, the border and the ring.
        painter.save();
        const QRectF clip = layout.previewClip.translated(origin).intersected(rect);
        painter.setClipRect(clip, Qt::IntersectClip);
        painter.setFont(fonts.preview);
        painter.setPen(colours.text.toQColor());
        for (const CardTextLine& line : layout.lines) {
            if (line.role == Role::preview) painter.drawText(origin + line.baseline, line.text);
        }
        if (layout.previewFades && clip.height() > 0) {
            // A preview box lower than the fade is covered by a shorter one, so the gradient still
            // runs from clear to solid within it.
            const double h = std::min(kFadeHeight, clip.height());
            const QRectF fade(clip.left(), clip.bottom() - h, clip.width(), h);
            QLinearGradient gradient(fade.topLeft(), fade.bottomLeft());
            // The clear end is the background colour itself at zero alpha, so the text sinks into
            // the card without a tint of another colour.
            gradient.setColorAt(0, colours.background.withAlpha(0).toQColor());
            gradient.setColorAt(1, colours.background.toQColor());
            painter.fillRect(fade, gradient);
        }
        painter.restore();
    }

    auto icon = [&](brisquel::BqIcons which, const QRectF& box) {
        // The record is a local copy, so setting the card's icon colour on it leaves other uses of
        // the icon alone.
        brisquel::BqIconRecord record = brisquel::BqIcon::record(which);
        record.color = colours.icon;
        record.paint(painter, box.translated(origin));
    };
    if (layout.pinMark) icon(brisquel::BqIcons::pin, QRectF(*layout.pinMark, QSizeF(kMarkSize, kMarkSize)));
    if (layout.lockMark)
        icon(brisquel::BqIcons::lock, QRectF(*layout.lockMark, QSizeF(kMarkSize, kMarkSize)));
    if (layout.maskedLock) icon(brisquel::BqIcons::lock, *layout.maskedLock);

    if (colours.border.a > 0 && colours.borderWidth > 0) {
        // A pen is centred on its path, so the path moves in by half the width to keep the stroke
        // inside the card. A 2 px border runs 1 px in with radius 7, and its outer edge meets the
        // card's radius of 8.
        const double w = colours.borderWidth;
        QPen pen(colours.border.toQColor(), w);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(rect.adjusted(w / 2, w / 2, -w / 2, -w / 2), kRadius - w / 2,
                                kRadius - w / 2);
    }
    // The 2 px line runs 3 px outside the card and covers the band from 2 to 4 px beyond its edge,
    // so the surroundings must leave that much unclipped. The strength scales the ring's alpha,
    // which lets it fade in and out.
    if (focusRingStrength > 0) {
        // The kit's focus outline, just outside the card so it never hides the selection border.
        QPen pen(colours.ring.withAlpha(colours.ring.a * focusRingStrength).toQColor(), 2);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(rect.adjusted(-3, -3, 3, 3), kRadius + 3, kRadius + 3);
    }
    painter.restore();
}

// The reference stays valid while other cards are added, since the map does not move its elements,
// but not past a prune or clear that drops the entry. A later call for the same summary with
// another size or model overwrites the layout it refers to.
const NoteCardLayout& NoteCardLayoutCache::get(const NoteSummaryPtr& summary, const NoteCardModel& model,
                                               QSizeF size, const NoteCardFonts& fonts) {
    auto [it, inserted] = entries_.try_emplace(summary.get());
    Entry& entry = it->second;
    // A freed summary's address may be reused by a new one: the weak pointer tells them apart.
    if (inserted || entry.summary.lock() != summary || !entry.layout.fits(model, size, fonts.generation)) {
        entry.summary = summary;
        entry.layout = layoutNoteCard(model, size, fonts);
        // Counts layouts made, not lookups, so it stands still while the cache is answering from
        // its entries.
        ++made_;
    }
    return entry.layout;
}

void NoteCardLayoutCache::prune(const std::function<bool(const NoteSummary&)>& current) {
    std::erase_if(entries_, [&](const auto& item) {
        // The locked pointer keeps the summary alive while current looks at it; a summary that is
        // already gone is dropped without asking.
        const NoteSummaryPtr summary = item.second.summary.lock();
        return !summary || !current(*summary);
    });
}

std::size_t NoteCardLayoutCache::approximateBytes() const {
    std::size_t bytes = 0;
    for (const auto& [key, entry] : entries_) {
        const NoteCardLayout& l = entry.layout;
        bytes += sizeof(Entry) + 32;  // the node and its hash slot
        for (const CardTextLine& line : l.lines)
            bytes += sizeof(CardTextLine) + std::size_t(line.text.capacity()) * 2;
        // Two bytes per character of capacity. QString shares its data between copies, so text
        // that is also held elsewhere is counted here in full.
        bytes += std::size_t(l.titleText.capacity() + l.previewText.capacity() + l.tagsLine.capacity() +
                             l.dateLine.capacity()) *
                 2;
    }
    return bytes;
}

}  // namespace pebbla::board
