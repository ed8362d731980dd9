/*
 * Draws a rounded label whose remove action decides its shape: with one, the chip gains a close
 * button, a tab stop and the Delete and Backspace keys. Size, painting and button position share
 * the same pixel figures, so they have to change together. Painting follows the interaction states
 * kept by the base class.
 */
#include "kits/varnholt/fields/vh_chip.h"

#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/vh_paint.h"
#include "platform/runtime/boundary.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPointer>

#include <cmath>

namespace pebbla::varnholt {

using brisquel::BqPalette;

VhChip::VhChip(QString label, std::function<void()> onRemove, QString removeLabel, QWidget* parent)
    : VhInteractive(parent),
      label_(std::move(label)),
      onRemove_(std::move(onRemove)),
      fill_(new VhFillAnimation(this)) {
    setSemanticLabel(label_);
    brisquel::BqThemeHub::repaintOnChange(this);
    if (onRemove_) {
        close_ = new VhCloseButton(
            removeLabel,
            [this] {
                if (onRemove_) onRemove_();
            },
            this);
        // Without a press action of its own the chip still takes the focus, for Delete and Backspace.
        setFocusPolicy(Qt::TabFocus);
    }
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Null when the chip has no remove action.
QWidget* VhChip::removeButton() const {
    return close_;
}

QSize VhChip::sizeHint() const {
    const double text = vhpaint::textWidth(label_, brisquel::BqTypography::label13(this));
    // After the label come a 2 px gap, the 20 px button and a 4 px margin, or 12 px of padding
    // alone. A label 41.3 px wide gives 12 + 42 + 26 = 80 with the button and 66 without.
    const int trailing = close_ ? 2 + 20 + 4 : 12;
    return {12 + int(std::ceil(text)) + trailing, kVhCompactHeight};
}

void VhChip::resizeEvent(QResizeEvent* event) {
    VhInteractive::resizeEvent(event);
    // At a width of 80 the button starts at 56, 2 px after the label's end at 54.
    if (close_) close_->move(width() - 4 - 20, (height() - 20) / 2);
}

void VhChip::paintInteractive(QPainter& painter, VhInteractionStates states) {
    const BqPalette palette = BqPalette::of(this);
    const QRectF box(rect());
    // The hover and press overlays come in and go over 120 ms, as the kit's buttons do.
    brisquel::BqColor fill = palette.hoverOverlay();
    if (states.testFlag(VhInteractionState::hovered)) fill = fill.blendedUnder(palette.hoverOverlay());
    if (states.testFlag(VhInteractionState::pressed)) fill = fill.blendedUnder(palette.pressedOverlay());
    // The animation is given the target fill on each paint and returns the colour to draw now.
    vhpaint::fillRounded(painter, box, 14, fill_->track(fill));
    vhpaint::strokeRounded(painter, box, 14, palette.highContrast ? palette.text : palette.controlBorder, 1);
    brisquel::BqTextStyle style = brisquel::BqTypography::label13(this);
    style.color = close_ ? palette.text : palette.mutedText;
    const double right = close_ ? 2 + 20 + 4 : 12;
    vhpaint::text(painter, box.adjusted(12, 0, -right, 0), label_, style);
    if (states.testFlag(VhInteractionState::focused)) vhpaint::focusRing(painter, this, box, 14);
}

void VhChip::keyPressEvent(QKeyEvent* event) {
    if (onRemove_ && (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)) {
        event->accept();
        // Removal may delete this chip and onRemove_ with it, so a copy is run and the chip isn't
        // touched afterwards.
        const auto remove = onRemove_;
        runtime::runGuarded(runtime::area::varnholt, u"chip remove", remove);
        return;
    }
    VhInteractive::keyPressEvent(event);
}

}  // namespace pebbla::varnholt
