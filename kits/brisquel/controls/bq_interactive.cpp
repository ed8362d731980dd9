/*
 * Turns mouse, keyboard, focus and enabled-state events into a few flags, and those flags into one
 * set of interaction states that drives painting, the statesChanged signal and accessibility.
 * Event handlers and setters change a flag first and then call refreshStates(), which recomputes
 * the set and does nothing when it is unchanged. Presses by pointer and by key meet in activate(),
 * which checks that the control is enabled before running the stored action. Context menus take a
 * separate path, with one record shared by all controls so that a single press opens one menu.
 */
#include "kits/brisquel/controls/bq_interactive.h"

#include "platform/runtime/boundary.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace pebbla::brisquel {

namespace {
// Shared by every control: the press that last opened a context menu, so that an outer control
// receiving the same press does not open a second menu.
struct LastMenuPress {
    // The default record has valid false, so it matches no press, not even one with timestamp 0 at
    // the origin.
    ulong timestamp = 0;
    QPointF globalPos;
    Qt::MouseButton button = Qt::NoButton;
    bool valid = false;
    bool matches(const QMouseEvent* e) const {
        return valid && timestamp == e->timestamp() && globalPos == e->globalPosition() &&
               button == e->button();
    }
};
LastMenuPress g_lastMenuPress;

// Other reasons, such as a mouse click or the window becoming active again, count as not coming
// from the keyboard.
bool isKeyboardReason(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason;
}

}  // namespace

BqInteractive::BqInteractive(QWidget* parent) : QWidget(parent) {
    installBqAccessibility();
}

BqInteractive::~BqInteractive() = default;

// The rules decide whether a press action is needed to be enabled and how the ring is shown, so
// focus policy, cursor and states are all derived again after a change.
void BqInteractive::setInteractionRules(BqInteractionRules rules) {
    rules_ = std::move(rules);
    updateFocusAndCursor();
    refreshStates();
}

void BqInteractive::setOnPressed(std::function<void()> action) {
    onPressed_ = std::move(action);
    // Removing the action in the middle of a press drops the press, so the release that follows is
    // ignored.
    if (!onPressed_ && rules_.pressActionEnables) pressed_ = false;
    updateFocusAndCursor();
    refreshStates();
}

void BqInteractive::setOnContextMenu(std::function<void(QPoint)> action) {
    onContextMenu_ = std::move(action);
    updateFocusAndCursor();
}

void BqInteractive::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    refreshStates();
}

void BqInteractive::setFocusOnPress(bool focusOnPress) {
    focusOnPress_ = focusOnPress;
}

void BqInteractive::setSemanticLabel(std::optional<QString> label) {
    semanticLabel_ = std::move(label);
    setAccessibleName(semanticLabel_.value_or(QString()));
}

void BqInteractive::setLabelReplacesChildSemantics(bool replaces) {
    labelReplacesChildSemantics_ = replaces;
}

void BqInteractive::setIsButton(bool isButton) {
    isButton_ = isButton;
}

void BqInteractive::setPainter(Painter painter) {
    painter_ = std::move(painter);
    update();
}

bool BqInteractive::isInteractionEnabled() const {
    // With pressActionEnables set, a control without a press action counts as disabled even though
    // the widget itself is enabled; without that rule only isEnabled() matters.
    return isEnabled() && (!rules_.pressActionEnables || onPressed_);
}

BqInteractionStates BqInteractive::states() const {
    BqInteractionStates s;
    if (hovered_) s |= BqInteractionState::hovered;
    if (pressed_) s |= BqInteractionState::pressed;
    // A control focused by a click shows no ring until the user turns to the keyboard.
    const bool ring = rules_.keyboardMode ? rules_.keyboardMode() : keyboardFocus_;
    if (hasFocus() && ring) s |= BqInteractionState::focused;
    if (selected_) s |= BqInteractionState::selected;
    if (!isInteractionEnabled()) s |= BqInteractionState::disabled;
    return s;
}

QAccessible::Role BqInteractive::accessibleRole() const {
    return isButton_ ? QAccessible::Button : QAccessible::Grouping;
}

void BqInteractive::addAccessibleState(QAccessible::State&) const {}

QString BqInteractive::accessibleStateSignal() const {
    return QStringLiteral("statesChanged(pebbla::brisquel::BqInteractionStates)");
}

void BqInteractive::fillAccessibleState(QAccessible::State& s) const {
    s.disabled = !isInteractionEnabled();
    s.focusable = focusPolicy() != Qt::NoFocus;
    // This is the real focus, not the ring: a control focused by a click can report focused here
    // while states() leaves the focused bit out.
    s.focused = hasFocus();
    s.pressed = pressed_;
    if (selected_) {
        s.selectable = true;
        s.selected = true;
    }
    if (accessibleHidden()) s.invisible = true;
    // Runs last, so a subclass can overrule any flag set above.
    addAccessibleState(s);
}

std::optional<QString> BqInteractive::accessibleText(QAccessible::Text t) const {
    if (t == QAccessible::Name && semanticLabel_) return *semanticLabel_;
    return std::nullopt;
}

QStringList BqInteractive::accessibleActionNames() const {
    if (!isInteractionEnabled() || accessibleHidden()) return {};
    const QAccessible::Role role = accessibleRole();
    if (role == QAccessible::StaticText || role == QAccessible::Graphic) return {};
    // Controls that only offer a context menu still have nothing to press.
    if (rules_.pressActionEnables && !onPressed_) return {};
    return {role == QAccessible::CheckBox ? QAccessibleActionInterface::toggleAction()
                                          : QAccessibleActionInterface::pressAction()};
}

void BqInteractive::runAccessibleAction(const QString&) {
    accessiblePress();
}

void BqInteractive::onActivate() {
    if (onPressed_) {
        // Copied: the action may replace this control's actions (or delete it) while it runs.
        const auto press = onPressed_;
        press();
    }
}

void BqInteractive::activate() {
    if (!isInteractionEnabled()) return;
    runtime::runGuarded(rules_.logArea, u"control press", [this] { onActivate(); });
}

void BqInteractive::requestContextMenu() {
    // Only a control that is laid out on screen has a centre to open at.
    if (!onContextMenu_ || !isVisible()) return;
    // Copied for the same reason as the press action: the callback may replace the stored one
    // while it runs.
    const auto openMenu = onContextMenu_;
    // In a 24 by 24 control the centre is (11, 11), because QRect works in whole pixels from 0 to
    // 23.
    const QPoint at = mapToGlobal(rect().center());
    runtime::runGuarded(rules_.logArea, u"context menu", [&] { openMenu(at); });
}

void BqInteractive::refreshStates() {
    const BqInteractionStates now = states();
    if (now == lastStates_) return;
    // Stored before the signal goes out, so a slot that leads back here compares against the new
    // states and does not announce them twice.
    lastStates_ = now;
    update();
    emit statesChanged(now);
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        changed.disabled = true;
        changed.focused = true;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

void BqInteractive::updateFocusAndCursor() {
    // Without this rule the focus policy and cursor are left as they were set elsewhere.
    if (!rules_.pressActionEnables) return;
    const bool reachable = onPressed_ || onContextMenu_;
    // Tab reaches the control; a click gives focus only when focusOnPress asks for it.
    setFocusPolicy(reachable ? Qt::TabFocus : Qt::NoFocus);
    if (!reachable && hasFocus()) clearFocus();
    // A control with only a context menu is reachable by Tab but keeps the arrow, since a click
    // has nothing to press.
    setCursor(onPressed_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void BqInteractive::paintInteractive(QPainter& painter, BqInteractionStates s) {
    if (painter_) painter_(painter, rect(), s);
}

void BqInteractive::paintEvent(QPaintEvent*) {
    // States are computed afresh for each paint instead of being read from lastStates_.
    QPainter painter(this);
    paintInteractive(painter, states());
}

void BqInteractive::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    refreshStates();
    QWidget::enterEvent(event);
}

void BqInteractive::leaveEvent(QEvent* event) {
    hovered_ = false;
    refreshStates();
    QWidget::leaveEvent(event);
}

bool BqInteractive::contextMenuPressStep(QMouseEvent* event) {
    // Cleared on every press before any early return, so a suppression left over from a release
    // outside the control cannot swallow a later tap.
    suppressNextTap_ = false;
    if (!onContextMenu_) return false;
    const bool menuPress = rules_.isContextMenuPress ? rules_.isContextMenuPress(this, event)
                                                     : event->button() == Qt::RightButton;
    if (!menuPress) return false;
    if (g_lastMenuPress.matches(event)) return true;
    // Recorded before the menu opens, so the same press arriving again while the callback runs is
    // already recognised.
    g_lastMenuPress = {event->timestamp(), event->globalPosition(), event->button(), true};
    // Control+click on an Apple platform is also a primary press: keep it from completing a tap.
    suppressNextTap_ = event->button() != Qt::RightButton;
    const auto openMenu = onContextMenu_;
    const QPoint at = event->globalPosition().toPoint();
    runtime::runGuarded(rules_.logArea, u"context menu", [&] { openMenu(at); });
    return true;
}

void BqInteractive::mousePressEvent(QMouseEvent* event) {
    // Must come before the left-button branch: a left press that opened a menu still shows as
    // pressed, and its release is then swallowed through suppressNextTap_.
    const bool menuHandled = contextMenuPressStep(event);
    if (event->button() == Qt::LeftButton && isInteractionEnabled()) {
        // A pointer press ends this control's keyboard focus ring.
        keyboardFocus_ = false;
        pressed_ = true;
        refreshStates();
        event->accept();
        return;
    }
    if (menuHandled) {
        event->accept();
        return;
    }
    event->ignore();
}

void BqInteractive::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) {
        event->ignore();
        return;
    }
    pressed_ = false;
    refreshStates();
    event->accept();
    // Releasing outside the control cancels the press; the pressed look has already been removed.
    if (!rect().contains(event->position().toPoint())) return;
    if (suppressNextTap_) {
        suppressNextTap_ = false;
        return;
    }
    if (focusOnPress_) setFocus(Qt::MouseFocusReason);
    // Checked again because taking focus can run other code that disables the control.
    if (isInteractionEnabled()) activate();
}

void BqInteractive::keyPressEvent(QKeyEvent* event) {
    // The keypad flag is masked out so that Enter on the number pad works like Return; with Shift
    // or Ctrl held, the key does not press the control.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && mods == Qt::NoModifier &&
        isInteractionEnabled()) {
        keyboardFocus_ = true;
        refreshStates();
        // Holding the key would otherwise press the control again with every repeat (and a dialog that
        // opens on Enter would see its own default button pressed by the same held key).
        const bool repeat = rules_.isRepeat ? rules_.isRepeat(event) : event->isAutoRepeat();
        if (!repeat) activate();
        // Repeats are accepted too, so a held key does not travel on to the parent widget.
        event->accept();
        return;
    }
    const bool shiftF10 = key == Qt::Key_F10 && mods == Qt::ShiftModifier;
    const bool menuKey = key == Qt::Key_Menu && mods == Qt::NoModifier;
    if ((shiftF10 || menuKey) && onContextMenu_) {
        requestContextMenu();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void BqInteractive::focusInEvent(QFocusEvent* event) {
    keyboardFocus_ = isKeyboardReason(event->reason());
    refreshStates();
    QWidget::focusInEvent(event);
}

void BqInteractive::focusOutEvent(QFocusEvent* event) {
    keyboardFocus_ = false;
    refreshStates();
    QWidget::focusOutEvent(event);
}

void BqInteractive::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::EnabledChange) {
        // A control disabled while held down forgets the press, so enabling it again before the
        // release does not activate it.
        if (!isEnabled()) pressed_ = false;
        refreshStates();
    }
}

}  // namespace pebbla::brisquel
