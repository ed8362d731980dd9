/*
 * Draws a text button into a given rectangle: eased fill and border first, then icon and label
 * centred as one group, then the focus ring on top. States, look and palette arrive with each
 * paint; what carries over between paints is the fill animation, which asks the owner to repaint
 * while it eases.
 */
#include "kits/varnholt/controls/vh_button_view.h"

#include "kits/brisquel/controls/bq_controls.h"
#include "kits/varnholt/controls/vh_controls.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>

namespace pebbla::varnholt {

VhButtonView::VhButtonView(QWidget* owner) : owner_(owner), fill_(new VhFillAnimation(owner)) {}

void VhButtonView::paint(QPainter& p, const QRectF& box, const QString& label,
                         std::optional<brisquel::BqIcons> icon, const brisquel::BqTextStyle& text,
                         VhInteractionStates s, const VhButtonLook& look, bool accentFill,
                         const brisquel::BqPalette& palette) const {
    fillRounded(p, box, kRadius, fill_->track(look.fill));
    if (look.border) strokeRounded(p, box, kRadius, *look.border, look.borderWidth);

    // The disabled fade ends at the restore, so fill, border and focus ring keep full strength.
    p.save();
    if (s.testFlag(VhInteractionState::disabled)) p.setOpacity(kVhDisabledOpacity);
    const QFontMetricsF fm(text.font);
    const double iconWidth = icon ? 16 + kIconGap : 0;
    const double avail = box.width() - 2 * kPadding - iconWidth;
    // With an icon, a box 100 wide leaves 100 - 24 - 22 = 54 for the label. In a very narrow box
    // the difference goes negative, hence the clamp.
    const QString shown = fm.elidedText(label, Qt::ElideRight, std::max(0.0, avail));
    const double textWidth = fm.horizontalAdvance(shown);
    double x = box.center().x() - (textWidth + iconWidth) / 2;
    if (icon) {
        brisquel::BqIcon::sized(owner_, *icon, 16, look.foreground)
            .paint(p, QRectF(x, box.center().y() - 8, 16, 16));
        x += iconWidth;
    }
    p.setFont(text.font);
    p.setPen(look.foreground.toQColor());
    p.drawText(QRectF(x, box.top(), textWidth + 1, box.height()),
               Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, shown);
    p.restore();
    if (s.testFlag(VhInteractionState::focused)) {
        paintFocusRing(p, box, kRadius, palette);
        // On an accent fill the accent ring would vanish: a ring of the background inside it keeps the
        // focus visible on the default button of every dialog.
        if (accentFill) {
            // The inner ring starts where the focus ring ends: for a width of 2 it is inset by 2
            // with radius 4.
            const double ring = palette.focusRingDecoration(brisquel::BqCornerRadii::all(kRadius)).width;
            strokeRounded(p, box.adjusted(ring, ring, -ring, -ring), kRadius - ring, palette.background, 1.5);
        }
    }
}

}  // namespace pebbla::varnholt
