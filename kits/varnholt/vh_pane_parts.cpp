/*
 * Builds and paints the pane controls with the palette looked up again on each paint, so a theme
 * change needs only the repaint that each constructor subscribes to. The buttons pass their action
 * and spoken label to VhInteractive and receive the current state flags in paintInteractive. There
 * the order matters: overlay first, icon or label over it, focus ring last so that nothing covers
 * it. The badge takes no input and paints from its own paintEvent.
 */
#include "kits/varnholt/vh_pane_parts.h"

#include "kits/brisquel/bq_palette.h"
#include "kits/brisquel/bq_scope.h"
#include "kits/brisquel/bq_typography.h"
#include "kits/varnholt/vh_paint.h"

#include <QPainter>

#include <cmath>

namespace pebbla::varnholt::detail {

using brisquel::BqColor;
using brisquel::BqPalette;

namespace {

// The order of the tests is the priority: pressed beats selected, which beats hovered. A selected
// button under the pointer therefore keeps its selection tint, and a disabled one shows no hover
// overlay but still shows its tint when selected.
BqColor overlayFor(const BqPalette& palette, VhInteractionStates states) {
    if (states.testFlag(VhInteractionState::pressed)) return palette.pressedOverlay();
    if (states.testFlag(VhInteractionState::selected)) return palette.selectionTint();
    if (states.testFlag(VhInteractionState::hovered) && !states.testFlag(VhInteractionState::disabled))
        return palette.hoverOverlay();
    return BqColor::transparent();
}

}  // namespace

PaneIconButton::PaneIconButton(brisquel::BqIcons icon, QString tooltip, int size, std::function<void()> action,
                               QWidget* parent)
    : VhInteractive(parent), icon_(icon), size_(size) {
    setToolTip(tooltip);
    setSemanticLabel(tooltip);
    setOnPressed(std::move(action));
    setFixedSize(size, size);
    brisquel::BqThemeHub::repaintOnChange(this);
}

void PaneIconButton::paintInteractive(QPainter& painter, VhInteractionStates states) {
    const BqPalette palette = BqPalette::of(this);
    const QRectF box(rect());
    vhpaint::fillRounded(painter, box, 6, overlayFor(palette, states));
    // Disabled is tested first, so a button that is both disabled and selected draws its icon
    // muted.
    const BqColor colour = states.testFlag(VhInteractionState::disabled)   ? palette.mutedText
                           : states.testFlag(VhInteractionState::selected) ? palette.text
                                                                           : palette.icon;
    // The icon is 16 px whatever the button's size; half of that is taken off the centre. In a 28
    // px button the centre is (14, 14), so the icon starts at (6, 6).
    brisquel::BqIcon::sized(this, icon_, 16, colour).paint(painter, QRectF(box.center() - QPointF(8, 8), QSizeF(16, 16)));
    if (states.testFlag(VhInteractionState::focused)) vhpaint::focusRing(painter, this, box, 6);
}

PaneCloseButton::PaneCloseButton(QString tooltip, std::function<void()> action, QWidget* parent)
    : VhInteractive(parent) {
    setToolTip(tooltip);
    setSemanticLabel(tooltip);
    setOnPressed(std::move(action));
    setFixedSize(20, 20);
    brisquel::BqThemeHub::repaintOnChange(this);
}

void PaneCloseButton::paintInteractive(QPainter& painter, VhInteractionStates states) {
    const BqPalette palette = BqPalette::of(this);
    const QRectF box(rect());
    BqColor fill = BqColor::transparent();
    if (states.testFlag(VhInteractionState::pressed)) {
        fill = palette.pressedOverlay();
    } else if (states.testFlag(VhInteractionState::hovered)) {
        fill = palette.hoverOverlay();
    }
    // Radius 10 is half of the fixed 20 px side, which makes the fill a circle. The focus ring
    // uses the same radius and has to change with it.
    vhpaint::fillRounded(painter, box, 10, fill);
    brisquel::BqIcon::sized(this, brisquel::BqIcons::close, 16, palette.icon)
        .paint(painter, QRectF(box.center() - QPointF(8, 8), QSizeF(16, 16)));
    if (states.testFlag(VhInteractionState::focused)) vhpaint::focusRing(painter, this, box, 10);
}

PaneTextButton::PaneTextButton(QString label, std::function<void()> action, QWidget* parent)
    : VhInteractive(parent), label_(std::move(label)) {
    // Reads the member, because the parameter has already been moved from.
    setSemanticLabel(label_);
    setOnPressed(std::move(action));
    brisquel::BqThemeHub::repaintOnChange(this);
}

QSize PaneTextButton::sizeHint() const {
    const double w = vhpaint::textWidth(label_, brisquel::BqTypography::label13(this));
    // Rounding up keeps a fractional text width from losing its last pixel, and 24 is the two 12
    // px insets used when painting: a 50.3 px label gives 51 + 24 = 75.
    return {int(std::ceil(w)) + 24, 32};
}

void PaneTextButton::paintInteractive(QPainter& painter, VhInteractionStates states) {
    const BqPalette palette = BqPalette::of(this);
    const QRectF box(rect());
    vhpaint::fillRounded(painter, box, 6, overlayFor(palette, states));
    brisquel::BqTextStyle style = brisquel::BqTypography::label13(this);
    style.color = states.testFlag(VhInteractionState::disabled) ? palette.mutedText : palette.accent;
    vhpaint::text(painter, box.adjusted(12, 0, -12, 0), label_, style, Qt::AlignCenter);
    if (states.testFlag(VhInteractionState::focused)) vhpaint::focusRing(painter, this, box, 6);
}

// Only the upper end is shortened; zero and negative counts come out as plain numbers.
QString badgeText(long long count) {
    return count > 999 ? QStringLiteral("999+") : QString::number(count);
}

PaneBadge::PaneBadge(long long count, QString spokenLabel, QWidget* parent) : QWidget(parent), count_(count) {
    // Without a spoken label the visible text is announced, so a count of 1200 is read as "999+".
    setAccessibleName(spokenLabel.isEmpty() ? badgeText(count) : spokenLabel);
    brisquel::BqThemeHub::repaintOnChange(this);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize PaneBadge::sizeHint() const {
    const double w = vhpaint::textWidth(text(), brisquel::BqTypography::small12(this));
    // The minimum of 24 makes short counts square: a 10 px text needs 22 and gets 24. The added 12
    // matches the two 6 px insets in paintEvent.
    return {std::max(24, int(std::ceil(w)) + 12), 24};
}

void PaneBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const BqPalette palette = BqPalette::of(this);
    vhpaint::fillRounded(painter, QRectF(rect()), 6, palette.hoverOverlay());
    brisquel::BqTextStyle style = brisquel::BqTypography::small12(this);
    style.color = palette.mutedText;
    vhpaint::text(painter, QRectF(rect()).adjusted(6, 0, -6, 0), text(), style, Qt::AlignCenter);
}

}  // namespace pebbla::varnholt::detail
