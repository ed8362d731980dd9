/*
 * Paints option tiles and icon buttons from plain values: a rectangle, interaction states and a
 * style of resolved colours. Each style's of() derives those colours from a palette, and paint()
 * then layers fill, state overlay and content in that order, so later layers cover earlier ones.
 * Painter changes are wrapped in save() and restore(), leaving the caller's painter as it was.
 */
#include "kits/brisquel/views/bq_button_views.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace pebbla::brisquel {

namespace {

void fillRounded(QPainter& p, const QRectF& r, double radius, const BqColor& colour) {
    // A fully transparent colour draws nothing, so the path is not built at all.
    if (colour.a <= 0) return;
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    p.fillPath(path, colour.toQColor());
}

}  // namespace

// ---- option tile ----

BqOptionTileStyle BqOptionTileStyle::of(const BqPalette& palette) {
    BqOptionTileStyle s;
    if (palette.highContrast) {
        s.fill = s.selectedFill = BqColor::black();
        // In high contrast the selected and plain colours are equal, so the heavier label set in
        // paint() is the one difference selection makes.
        s.ink = s.selectedInk = s.icon = BqColor::white();
    } else {
        s.fill = palette.tileBackground;
        s.ink = palette.text;
        s.selectedFill = palette.accent;
        s.selectedInk = palette.onAccent;
        s.icon = palette.icon;
    }
    // High contrast doubles the hover and pressed overlays.
    const double boost = palette.highContrast ? 2.0 : 1.0;
    // High contrast gives 0.16 for hover and 0.20 for pressed; focus stays at 0.10 in both cases.
    s.hoverOverlay = 0.08 * boost;
    s.pressedOverlay = 0.10 * boost;
    s.focusOverlay = 0.10;
    s.disabledVeil = palette.background.withAlpha(0.4);
    return s;
}

void BqOptionTileView::paint(QPainter& p, const QRectF& r, BqInteractionStates states, bool selected,
                             const QString& label, const std::optional<BqIcons>& icon, double pad,
                             BqTextStyle text, Qt::LayoutDirection direction,
                             const BqOptionTileStyle& style) const {
    const BqColor fill = selected ? style.selectedFill : style.fill;
    const BqColor ink = selected ? style.selectedInk : style.ink;
    const bool enabled = !states.testFlag(BqInteractionState::disabled);
    // The text style is passed by value, so the caller's font is untouched. The weight must change
    // before the label is measured, since heavier text is wider and would be cut at the wrong
    // place.
    if (selected) text.font.setWeight(QFont::DemiBold);

    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    fillRounded(p, r, kRadius, fill);
    // One overlay applies, the strongest state first: a tile both hovered and pressed gets the
    // pressed alpha, not the sum. It is tinted with the ink, so it shows on plain and selected
    // fills alike.
    const double overlay = states.testFlag(BqInteractionState::pressed)   ? style.pressedOverlay
                           : states.testFlag(BqInteractionState::hovered) ? style.hoverOverlay
                           : states.testFlag(BqInteractionState::focused) ? style.focusOverlay
                                                                          : 0.0;
    if (overlay > 0 && enabled) fillRounded(p, r, kRadius, ink.withAlpha(overlay));

    // With r from 0 to 200 and pad 10, text spans 10 to 190. An icon sits at the trailing end,
    // right in left-to-right layouts and left in right-to-left ones, and the text gives up
    // kIconSize plus kIconGap on that side.
    QRectF textRect = r.adjusted(pad, pad, -pad, -pad);
    if (icon) {
        const bool rtl = direction == Qt::RightToLeft;
        const QRectF iconBox(rtl ? textRect.left() : textRect.right() - kIconSize,
                             r.center().y() - kIconSize / 2, kIconSize, kIconSize);
        BqIcon::sized(owner_, *icon, kIconSize, selected ? ink : style.icon).paint(p, iconBox);
        if (rtl) {
            textRect.setLeft(textRect.left() + kIconSize + kIconGap);
        } else {
            textRect.setRight(textRect.right() - kIconSize - kIconGap);
        }
    }
    p.setFont(text.font);
    p.setPen(ink.toQColor());
    const QString shown = QFontMetricsF(text.font).elidedText(label, Qt::ElideRight, textRect.width());
    p.drawText(textRect, int(Qt::AlignVCenter | Qt::AlignLeading) | Qt::TextSingleLine, shown);
    // Drawn last so that the veil dims fill, icon and label together.
    if (!enabled) fillRounded(p, r, kRadius, style.disabledVeil);
    p.restore();
}

// ---- icon button ----

BqIconButtonStyle BqIconButtonStyle::of(const BqPalette& palette) {
    BqIconButtonStyle s;
    s.fill = palette.highContrast ? BqColor::fromRgb24(0xE0E0E0) : palette.buttonBackground;
    s.ink = palette.highContrast ? BqColor::black() : palette.buttonForeground;
    s.hoverOverlay = palette.hoverOverlay();
    s.pressedOverlay = palette.pressedOverlay();
    s.disabledInk = 0.4;
    return s;
}

void BqIconButtonView::paint(QPainter& p, const QRectF& r, BqInteractionStates states, BqIcons icon,
                             const BqIconButtonStyle& style) const {
    const bool enabled = !states.testFlag(BqInteractionState::disabled);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    fillRounded(p, r, kRadius, style.fill);
    if (enabled && states.testFlag(BqInteractionState::pressed)) {
        fillRounded(p, r, kRadius, style.pressedOverlay);
    } else if (enabled && states.testFlag(BqInteractionState::hovered)) {
        fillRounded(p, r, kRadius, style.hoverOverlay);
    }
    // The icon follows the width alone and is rounded to a whole number: 24 gives 14.4, so 14, and
    // 28 gives 16.8, so 17.
    const double iconSize = std::round(r.width() * 0.6);
    // The factor scales the ink's own alpha, so an ink at 0.5 becomes 0.2 when disabled. The fill
    // stays as it is.
    const BqColor ink = enabled ? style.ink : style.ink.withAlpha(style.ink.a * style.disabledInk);
    BqIcon::sized(owner_, icon, iconSize, ink).paint(p, r);
    p.restore();
}

}  // namespace pebbla::brisquel
