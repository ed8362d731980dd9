/*
 * Draws a fixed-size square swatch that reacts to mouse, keyboard and assistive technology, and
 * lays such swatches out in a wrapping row. Taps, activation keys and the accessible press action
 * meet in `press()`, while holds, removal keys and the accessible menu action meet in
 * `longPress()`; both run the stored callback through the boundary guard. `pressed_`,
 * `longPressFired_` and the timer together decide whether a mouse gesture ends as a tap, a long
 * press or nothing. The row filters its swatches' key events to move focus, and the favourites
 * list rebuilds its swatches only when the colours differ.
 */
#include "kits/brisquel/picker/bq_color_swatch.h"

#include "kits/brisquel/icons/bq_icons.h"
#include "kits/brisquel/picker/bq_color_picker_model.h"
#include "kits/brisquel/scope/bq_motion.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "l10n/brisquel_localizations.h"
#include "platform/runtime/boundary.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace pebbla::brisquel {

// Each of these two enums has a single value, so the argument is ignored. Another enum value would
// need a real case distinction here.
QString toString(BqColorSwatchShape) {
    return QStringLiteral("BqColorSwatchShape.roundedSquare");
}
QString toString(BqColorSwatchSize) {
    return QStringLiteral("BqColorSwatchSize.m");
}

namespace {

// `OtherFocusReason` counts as keyboard focus because focus set from code arrives with it, as when
// `setColors` puts focus back after a rebuild. A mouse click is not in the list, so clicking shows
// no focus ring.
bool isKeyboardReason(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason || reason == Qt::OtherFocusReason;
}

}  // namespace

// A colour passed with the `none` or `more` role is dropped. A set `color_` therefore implies the
// `color` role, and painting, `checkColor()` and the removal label test only `color_`.
BqColorSwatch::BqColorSwatch(BqSwatchRole role, std::optional<BqColor> color, QWidget* parent)
    : QWidget(parent), role_(role), color_(role == BqSwatchRole::color ? color : std::nullopt) {
    installBqAccessibility();
    setFocusPolicy(Qt::StrongFocus);
    setFixedSize(kSide, kSide);
    setCursor(Qt::PointingHandCursor);
    retranslate();
    BqThemeHub::repaintOnChange(this);
}

void BqColorSwatch::fillAccessibleState(QAccessible::State& s) const {
    s.selectable = true;
    s.selected = isSelected();
}

// The hint is offered as a description only while long press is on, so a swatch that cannot be
// removed does not announce a removal gesture.
std::optional<QString> BqColorSwatch::accessibleText(QAccessible::Text t) const {
    if (t == QAccessible::Description && longPressEnabled()) return longPressHint();
    return std::nullopt;
}

QStringList BqColorSwatch::accessibleActionNames() const {
    QStringList names{QAccessibleActionInterface::pressAction()};
    if (longPressEnabled()) names << QAccessibleActionInterface::showMenuAction();
    return names;
}

std::optional<QString> BqColorSwatch::accessibleActionLabel(const QString& name) const {
    // The removal label names the colour by its hex text, so a swatch without a colour gets no
    // label of its own.
    if (name != QAccessibleActionInterface::showMenuAction() || !longPressEnabled() || !color_)
        return std::nullopt;
    const int position =
        parentWidget() ? parentWidget()->children().indexOf(const_cast<BqColorSwatch*>(this)) : 0;
    return l10n::BrisquelLocalizations::ofOrEnglish(this).removeHint(color_->hexText(), position);
}

// Callbacks are run directly, without touching the mouse state. The menu action is checked again
// here because `longPress()` itself does not look at `longPressEnabled_`; its callers must.
void BqColorSwatch::runAccessibleAction(const QString& name) {
    if (name == QAccessibleActionInterface::pressAction())
        press();
    else if (name == QAccessibleActionInterface::showMenuAction() && longPressEnabled())
        longPress();
}

void BqColorSwatch::press() {
    // Copied: the action may rebuild the row that owns this swatch.
    if (const auto action = onPressed_) runtime::runGuarded(runtime::area::brisquel, u"swatch press", action);
}

void BqColorSwatch::longPress() {
    if (const auto action = onLongPressed_)
        runtime::runGuarded(runtime::area::brisquel, u"swatch long press", action);
}

// Runs from the constructor and again on a language or parent change, since the texts are looked
// up through this widget. A colour swatch is named by its hex text, which needs no translation.
void BqColorSwatch::retranslate() {
    const auto& texts = l10n::BrisquelLocalizations::ofOrEnglish(this);
    switch (role_) {
        case BqSwatchRole::color:
            setAccessibleName(color_ ? color_->hexText() : QString());
            break;
        case BqSwatchRole::none:
            setAccessibleName(texts.noColor());
            break;
        case BqSwatchRole::more:
            setAccessibleName(texts.moreColors());
            break;
    }
}

BqColorSwatch::~BqColorSwatch() {
    // Stops a pending hold from outliving the swatch. The timer callback also holds a `QPointer`,
    // so it does nothing once the widget is gone.
    longPressTimer_.cancel();
}

void BqColorSwatch::setSelected(bool selected) {
    if (selected_ == selected) return;
    // Stored before the accessibility event goes out, so a screen reader that asks for the state
    // in response already gets the new value.
    selected_ = selected;
    QAccessible::State changed;
    changed.selected = true;
    QAccessibleStateChangeEvent event(this, changed);
    QAccessible::updateAccessibility(&event);
    update();
}

void BqColorSwatch::setLongPressEnabled(bool enabled) {
    longPressEnabled_ = enabled;
    // Turning long press off in the middle of a hold stops the countdown, but `pressed_` stays
    // set, so releasing inside the swatch still counts as a tap.
    if (!enabled) cancelLongPress();
}

BqColor BqColorSwatch::checkColor() const {
    const BqPalette palette = BqPalette::of(this);
    if (!color_) return palette.icon;
    // Alpha is dropped because `paintEvent` fills the swatch opaquely, so the contrast has to be
    // measured against the colour that is really seen.
    return higherContrast(color_->withAlpha(1.0), palette.text, palette.background);
}

void BqColorSwatch::paintEvent(QPaintEvent*) {
    const BqPalette palette = BqPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    const double borderWidth = palette.highContrast ? 2.0 : 1.0;
    const BqColor border = palette.highContrast ? BqColor::black() : palette.swatchBorder;
    const QRectF outer(0, 0, kSide, kSide);
    // A pen paints half its width on either side of the path, so the path is inset by half the
    // border to keep the outline inside the widget. With a border of 2 the box runs from 1 to 35
    // and the stroke covers 0 to 36; the radius shrinks from 9 to 8 to match.
    const QRectF box = outer.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2);
    QPainterPath shape;
    shape.addRoundedRect(box, kCornerRadius - borderWidth / 2, kCornerRadius - borderWidth / 2);

    if (color_) p.fillPath(shape, color_->withAlpha(1.0).toQColor());
    p.setPen(QPen(border.toQColor(), borderWidth));
    p.setBrush(Qt::NoBrush);
    p.drawPath(shape);

    // The slash gives way to the check mark once the no-colour swatch is selected, so the two are
    // not drawn over each other.
    if (role_ == BqSwatchRole::none && !selected_) {
        p.setPen(QPen(border.toQColor(), 1.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(slashMarkLine(outer));
    }
    // A `more` swatch shows its plus even when selected, since both icons would take the same
    // centre.
    if (selected_ && role_ != BqSwatchRole::more) {
        const QRectF iconBox(outer.center() - QPointF(11, 11), QSizeF(22, 22));
        BqIcon::sized(this, BqIcons::success, 22, checkColor()).paint(p, iconBox);
    }
    if (role_ == BqSwatchRole::more) {
        const QRectF iconBox(outer.center() - QPointF(10, 10), QSizeF(20, 20));
        BqIcon::sized(this, BqIcons::plus, 20, palette.icon).paint(p, iconBox);
    }
    // Drawn last so it lies over the fill and border. Focus alone is not enough: `keyboardFocus_`
    // keeps the ring away after a mouse click.
    if (hasFocus() && keyboardFocus_) {
        const BqFocusRing ring = palette.focusRingDecoration(BqCornerRadii::all(kCornerRadius));
        p.setPen(QPen(ring.color.toQColor(), ring.width));
        p.drawRoundedRect(outer.adjusted(ring.width / 2, ring.width / 2, -ring.width / 2, -ring.width / 2),
                          kCornerRadius, kCornerRadius);
    }
}

void BqColorSwatch::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    keyboardFocus_ = false;
    pressed_ = true;
    // Reset on each press, otherwise an earlier long press would keep the next release from
    // counting as a tap.
    longPressFired_ = false;
    if (longPressEnabled_) {
        longPressTimer_.cancel();
        QPointer<BqColorSwatch> self(this);
        longPressTimer_ = BqScope::schedulerOf(this).singleShot(kLongPress, [self] {
            // The swatch may have been deleted, or the press ended, before the timer fires.
            if (!self || !self->pressed_) return;
            // Set before the callback runs so that the release which follows is not also taken as
            // a tap: holding for 600 ms with long press on asks for removal and does not activate.
            self->longPressFired_ = true;
            self->longPress();
        });
    }
    event->accept();
}

void BqColorSwatch::mouseMoveEvent(QMouseEvent* event) {
    // Leaving the swatch while holding it cancels both the tap and the long press.
    if (pressed_ && !rect().contains(event->position().toPoint())) {
        pressed_ = false;
        cancelLongPress();
    }
    event->accept();
}

void BqColorSwatch::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Worked out before the state below is cleared. The press must have started here, not have
    // left the swatch, not have become a long press, and end inside.
    const bool tap = pressed_ && !longPressFired_ && rect().contains(event->position().toPoint());
    pressed_ = false;
    cancelLongPress();
    event->accept();
    // Runs last, when the gesture state is already reset, because the callback may rebuild the row
    // and schedule this swatch for deletion.
    if (tap) press();
}

void BqColorSwatch::keyPressEvent(QKeyEvent* event) {
    keyboardFocus_ = true;
    switch (event->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Select:
            // Holding the key down activates once; the repeats go on to the base class.
            if (event->isAutoRepeat()) break;
            event->accept();
            press();
            return;
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
        case Qt::Key_Menu:
            // The keyboard asks for removal at once, with no half-second hold. With long press off
            // these keys go to the base class.
            if (longPressEnabled_ && !event->isAutoRepeat()) {
                event->accept();
                longPress();
                return;
            }
            break;
        default:
            break;
    }
    QWidget::keyPressEvent(event);
}

void BqColorSwatch::focusInEvent(QFocusEvent* event) {
    keyboardFocus_ = isKeyboardReason(event->reason());
    update();
    QWidget::focusInEvent(event);
}

void BqColorSwatch::focusOutEvent(QFocusEvent* event) {
    // Losing focus during a press abandons it, so neither the timer nor a later release triggers
    // anything.
    pressed_ = false;
    cancelLongPress();
    update();
    QWidget::focusOutEvent(event);
}

void BqColorSwatch::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ParentChange) retranslate();
    // Disabling the swatch ends a press in progress, so a hold begun while it was enabled cannot
    // still fire.
    if (event->type() == QEvent::EnabledChange && !isEnabled()) {
        pressed_ = false;
        cancelLongPress();
    }
    QWidget::changeEvent(event);
}

void BqColorSwatch::cancelLongPress() {
    longPressTimer_.cancel();
}

// ---- rows --------------------------------------------------------------------------------------

BqColorSwatchRow::BqColorSwatchRow(QWidget* parent) : QWidget(parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Tells layouts that the height depends on the width, so they ask `heightForWidth()` and leave
    // space for wrapped lines.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Order of adding is both the visual order and the arrow-key order. `show()` is needed because
// `setParent()` hides a widget, and the row is arranged at once because no resize event need
// follow.
void BqColorSwatchRow::addSwatch(BqColorSwatch* swatch) {
    swatch->setParent(this);
    swatch->installEventFilter(this);
    swatches_.push_back(swatch);
    swatch->show();
    arrange(width(), true);
    updateGeometry();
}

void BqColorSwatchRow::clear() {
    for (BqColorSwatch* s : swatches_) {
        s->removeEventFilter(this);
        s->hide();
        // Deletion is deferred because the row can be cleared from a swatch's own callback, while
        // that swatch's event handler is still on the stack. Hiding it makes it vanish at once.
        s->deleteLater();
    }
    swatches_.clear();
    updateGeometry();
}

// With `kSide` 36 and `kGap` 6, three swatches at width 120 start at 0, 42 and 84 and fit exactly.
// At width 100 the third would end at 120, so it wraps to y 42 and the height becomes 78.
int BqColorSwatchRow::arrange(int width, bool apply) const {
    if (swatches_.empty()) return 0;
    const int side = BqColorSwatch::kSide;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    int x = 0;
    int y = 0;
    for (BqColorSwatch* s : swatches_) {
        // The `x > 0` test puts at least one swatch on each line, even when the row is narrower
        // than a swatch, so no blank lines arise.
        if (x > 0 && x + side > width) {
            x = 0;
            y += side + kGap;
        }
        // Right-to-left mirrors x only: at width 120 the first swatch lands at 84.
        if (apply) s->setGeometry(rtl ? width - x - side : x, y, side, side);
        x += side + kGap;
    }
    return y + side;
}

int BqColorSwatchRow::heightForWidth(int width) const {
    return arrange(width, false);
}

QSize BqColorSwatchRow::sizeHint() const {
    const int n = static_cast<int>(swatches_.size());
    // The preferred width holds all swatches on one line, with gaps only between them: three need
    // 3 * 36 + 2 * 6 = 120.
    const int w = n == 0 ? 0 : n * BqColorSwatch::kSide + (n - 1) * kGap;
    return {w, n == 0 ? 0 : BqColorSwatch::kSide};
}

QSize BqColorSwatchRow::minimumSizeHint() const {
    // One swatch is the smallest usable width; the row can then wrap down to a single column.
    return swatches_.empty() ? QSize(0, 0) : QSize(BqColorSwatch::kSide, BqColorSwatch::kSide);
}

void BqColorSwatchRow::resizeEvent(QResizeEvent* event) {
    arrange(width(), true);
    QWidget::resizeEvent(event);
}

bool BqColorSwatchRow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        int step = 0;
        if (key->key() == Qt::Key_Right)
            step = 1;
        else if (key->key() == Qt::Key_Left)
            step = -1;
        // Right moves to the next swatch in left-to-right layouts and to the previous one in
        // right-to-left, so focus follows the arrow on screen.
        if (layoutDirection() == Qt::RightToLeft) step = -step;
        if (step != 0) {
            const auto it = std::find(swatches_.begin(), swatches_.end(), watched);
            if (it != swatches_.end()) {
                const auto index = static_cast<int>(it - swatches_.begin()) + step;
                // Focus stops at the ends without wrapping round. The tab reason makes
                // `isKeyboardReason()` accept it, so the new swatch shows its ring.
                if (index >= 0 && index < static_cast<int>(swatches_.size()))
                    swatches_[static_cast<size_t>(index)]->setFocus(Qt::TabFocusReason);
                // Also consumed at either end, so an arrow key there does not go on to move focus
                // out of the row.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

BqFavoriteSwatchList::BqFavoriteSwatchList(QWidget* parent) : BqColorSwatchRow(parent) {
    retranslate();
}

void BqFavoriteSwatchList::retranslate() {
    const auto& texts = l10n::BrisquelLocalizations::ofOrEnglish(this);
    setAccessibleName(texts.favoriteColorsRowLabel());
    // Existing swatches need the new hint here, because `setColors` keeps them when the colours
    // are unchanged.
    for (BqColorSwatch* s : swatches()) s->setLongPressHint(texts.favoriteColorLongPressHint());
}

void BqFavoriteSwatchList::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ParentChange) retranslate();
    BqColorSwatchRow::changeEvent(event);
}

void BqFavoriteSwatchList::setColors(const std::vector<BqColor>& colors, std::optional<int> checked) {
    // Sizes are compared first, since `std::equal` with three iterators would otherwise read past
    // the shorter range. An unchanged list keeps its swatches, and with them focus and any press
    // in progress.
    const bool same = colors.size() == swatches().size() &&
                      std::equal(colors.begin(), colors.end(), swatches().begin(),
                                 [](const BqColor& c, const BqColorSwatch* s) { return s->color() == c; });
    if (!same) {
        // Keep the keyboard focus in the row when a rebuild replaces the focused swatch.
        const bool hadFocus = std::any_of(swatches().begin(), swatches().end(),
                                          [](const BqColorSwatch* s) { return s->hasFocus(); });
        clear();
        const QString hint = l10n::BrisquelLocalizations::ofOrEnglish(this).favoriteColorLongPressHint();
        for (const BqColor& c : colors) {
            auto* swatch = new BqColorSwatch(BqSwatchRole::color, c, this);
            swatch->setObjectName(QStringLiteral("bq-color-picker-favorite-") + c.hexText());
            swatch->setLongPressEnabled(true);
            swatch->setLongPressHint(hint);
            // Captured by value, because the callbacks outlive the `colors` argument.
            const BqColor color = c;
            swatch->setOnPressed([this, color] {
                if (const auto tapped = onColorTapped_) tapped(color);
            });
            swatch->setOnLongPressed([this, color] {
                if (const auto remove = onRemovalRequested_) remove(color.hexText());
            });
            addSwatch(swatch);
        }
        if (hadFocus && !swatches().empty()) swatches().front()->setFocus(Qt::OtherFocusReason);
    }
    // Runs after a rebuild and for kept swatches alike. An empty or out-of-range `checked` matches
    // no index, so every swatch ends up unselected.
    for (size_t i = 0; i < swatches().size(); ++i)
        swatches()[i]->setSelected(checked && static_cast<size_t>(*checked) == i);
}

}  // namespace pebbla::brisquel
