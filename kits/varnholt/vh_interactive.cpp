/*
 * Implements a widget base that turns mouse, keyboard and accessibility input into two optional
 * actions, a press and a context menu. Event handlers change the hover, press and focus flags and
 * then call refresh(), which repaints and notifies only when the combined states() differ from the
 * last ones. Which actions are set also decides the focus policy, the cursor and the disabled
 * state. Actions run through runtime::runGuarded() from a local copy, because an action may
 * replace the stored one while it runs.
 */
#include "kits/varnholt/vh_interactive.h"

#include "kits/varnholt/vh_keys.h"
#include "kits/varnholt/vh_motion.h"
#include "platform/runtime/boundary.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace pebbla::varnholt {

namespace {
// Shared by every control: the press that last opened a context menu, so that an outer control
// receiving the same press does not open a second menu.
quint64 g_lastContextMenuPress = 0;
bool g_hasLastContextMenuPress = false;

// The accessible view of a control. Its answers are read from the control at each query, so later
// changes to role, label or selection show up without a new interface.
class VhInteractiveAccessible : public QAccessibleWidget {
  public:
    explicit VhInteractiveAccessible(VhInteractive* control)
        : QAccessibleWidget(control, control->accessibleRole()) {
        if (control->hasPressAction())
            addControllingSignal(QStringLiteral("statesChanged(pebbla::varnholt::VhInteractionStates)"));
    }

    VhInteractive* control() const { return static_cast<VhInteractive*>(widget()); }

    QAccessible::Role role() const override { return control()->accessibleRole(); }

    QString text(QAccessible::Text t) const override {
        // A semantic label that is set wins, even an empty one; otherwise the name comes from
        // QAccessibleWidget.
        if (t == QAccessible::Name) {
            if (const auto& label = control()->semanticLabel()) return *label;
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.disabled = !control()->hasPressAction();
        s.focusable = control()->focusPolicy() != Qt::NoFocus;
        s.focused = control()->hasFocus();
        if (control()->isSelected()) {
            s.selectable = true;
            s.selected = true;
        }
        // Called last, so the control can adjust the flags set above.
        control()->addAccessibleState(s);
        return s;
    }

    // childCount() and child() have to agree, so both go by the same flag: a label that replaces
    // the children's semantics hides them from both.
    int childCount() const override {
        return control()->labelReplacesChildSemantics() ? 0 : QAccessibleWidget::childCount();
    }
    QAccessibleInterface* child(int index) const override {
        return control()->labelReplacesChildSemantics() ? nullptr : QAccessibleWidget::child(index);
    }

    QStringList actionNames() const override {
        return control()->hasPressAction() ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override {
        // Goes through activate(), which neither moves the focus nor looks at suppressNextTap_.
        if (name == pressAction()) control()->activate();
    }
};

// Returning nullptr for other objects leaves them to the remaining accessibility factories.
QAccessibleInterface* accessibleFactory(const QString&, QObject* object) {
    if (auto* control = qobject_cast<VhInteractive*>(object)) return new VhInteractiveAccessible(control);
    return nullptr;
}

void installAccessibleFactory() {
    static bool installed = false;
    // Each control's constructor comes through here, but the factory is registered only once per
    // process.
    if (installed) return;
    installed = true;
    QAccessible::installFactory(&accessibleFactory);
}
}  // namespace

VhInteractive::VhInteractive(QWidget* parent) : QWidget(parent) {
    installAccessibleFactory();
    VhKeyboardMode::ensureListening();
    setAttribute(Qt::WA_Hover, false);
    // Context menus come from this control's own handling; Qt's event would open a second one upwards.
    setContextMenuPolicy(Qt::PreventContextMenu);
    // The focus ring depends on the keyboard mode as well as on this control, so states() can
    // change without any event arriving here. Passing `this` as context ends the connection with
    // the control.
    connect(&VhKeyboardMode::instance(), &VhKeyboardMode::changed, this,
            runtime::guarded(runtime::area::varnholt, u"keyboard mode change", [this] { refresh(); }));
    updateFocusAndCursor();
}

VhInteractive::~VhInteractive() = default;

void VhInteractive::setOnPressed(std::function<void()> action) {
    onPressed_ = std::move(action);
    // Removing the action in the middle of a press ends that press, so the release that follows is
    // ignored.
    if (!onPressed_) pressed_ = false;
    updateFocusAndCursor();
    refresh();
}

// No refresh() is needed for the action itself, since states() does not depend on it.
void VhInteractive::setOnContextMenu(std::function<void(QPoint)> action) {
    onContextMenu_ = std::move(action);
    updateFocusAndCursor();
}

void VhInteractive::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    refresh();
}

void VhInteractive::setFocusOnPress(bool focusOnPress) {
    focusOnPress_ = focusOnPress;
}

void VhInteractive::setSemanticLabel(std::optional<QString> label) {
    semanticLabel_ = std::move(label);
    setAccessibleName(semanticLabel_.value_or(QString()));
}

void VhInteractive::setLabelReplacesChildSemantics(bool replaces) {
    labelReplacesChildSemantics_ = replaces;
}

void VhInteractive::setIsButton(bool isButton) {
    isButton_ = isButton;
}

void VhInteractive::setPainter(Painter painter) {
    painter_ = std::move(painter);
    update();
}

// Builds the flags afresh from the fields. A control without a press action counts as disabled
// even when it has a context menu and can still take the focus.
VhInteractionStates VhInteractive::states() const {
    VhInteractionStates s;
    if (hovered_) s |= VhInteractionState::hovered;
    if (pressed_) s |= VhInteractionState::pressed;
    // A control focused by a click shows no ring until the user presses a key.
    if (focused_ && hasFocus() && VhKeyboardMode::active()) s |= VhInteractionState::focused;
    if (selected_) s |= VhInteractionState::selected;
    if (!onPressed_) s |= VhInteractionState::disabled;
    return s;
}

QAccessible::Role VhInteractive::accessibleRole() const {
    return isButton_ ? QAccessible::Button : QAccessible::Grouping;
}

void VhInteractive::addAccessibleState(QAccessible::State&) const {}

// Runs the press action without a pointer or key event; without an action it does nothing.
void VhInteractive::activate() {
    if (!onPressed_) return;
    const auto press = onPressed_;
    runtime::runGuarded(runtime::area::varnholt, u"control press", press);
}

void VhInteractive::requestContextMenu() {
    // Only a control that is laid out on screen has a centre to open at.
    if (!onContextMenu_ || !isVisible()) return;
    const auto openMenu = onContextMenu_;
    // The keyboard gives no pointer position, so the menu opens at the control's centre in global
    // coordinates. For a 100 by 40 control that is local point (49, 19), as QRect rounds down.
    const QPoint at = mapToGlobal(rect().center());
    runtime::runGuarded(runtime::area::varnholt, u"context menu", [&] { openMenu(at); });
}

void VhInteractive::refresh() {
    const VhInteractionStates now = states();
    if (now == lastStates_) return;
    // Stored before the signal goes out, so a slot that leads back into refresh() compares with
    // the new states and does not emit the same change again.
    lastStates_ = now;
    update();
    emit statesChanged(now);
    if (QAccessible::isActive()) {
        // These flags tell which states may have changed, not their values. All three are marked
        // whatever the cause, and the listener reads the current values from the interface.
        QAccessible::State changed;
        changed.disabled = true;
        changed.focused = true;
        changed.selected = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

// Has to run after either action changes. A control with only a context menu is reachable with Tab
// but keeps the arrow cursor.
void VhInteractive::updateFocusAndCursor() {
    const bool reachable = onPressed_ || onContextMenu_;
    // Tab reaches the control; a click gives focus only when focusOnPress asks for it (see runTap).
    setFocusPolicy(reachable ? Qt::TabFocus : Qt::NoFocus);
    // The new policy does not take away a focus already held, so it is given up here.
    if (!reachable && hasFocus()) clearFocus();
    setCursor(onPressed_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void VhInteractive::paintInteractive(QPainter& painter, VhInteractionStates s) {
    if (painter_) painter_(painter, rect(), s);
}

void VhInteractive::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintInteractive(painter, states());
}

void VhInteractive::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    refresh();
    QWidget::enterEvent(event);
}

void VhInteractive::leaveEvent(QEvent* event) {
    hovered_ = false;
    refresh();
    QWidget::leaveEvent(event);
}

// Returns whether the press was a context menu press, including one for which another control has
// already opened the menu; the caller then accepts the event.
bool VhInteractive::contextMenuPressStep(QMouseEvent* event) {
    // A suppressed press released outside the control never reaches runTap(), so the flag could
    // still be set. Clearing it on each press keeps it from swallowing a later tap.
    suppressNextTap_ = false;
    if (!onContextMenu_) return false;
    if (!isContextMenuPress(this, event)) return false;
    const quint64 id = pointerPressId(event);
    if (g_hasLastContextMenuPress && id == g_lastContextMenuPress) return true;
    g_lastContextMenuPress = id;
    g_hasLastContextMenuPress = true;
    // Control+click on an Apple platform is also a primary press: keep it from completing a tap.
    suppressNextTap_ = event->button() != Qt::RightButton;
    // Copied: the menu action may replace this control's actions (or delete it) while it runs.
    const auto openMenu = onContextMenu_;
    const QPoint at = event->globalPosition().toPoint();
    runtime::runGuarded(runtime::area::varnholt, u"context menu", [&] { openMenu(at); });
    return true;
}

void VhInteractive::mousePressEvent(QMouseEvent* event) {
    const bool menuHandled = contextMenuPressStep(event);
    // A left press that opened a menu is still tracked as a press; runTap() then drops the tap
    // because of suppressNextTap_.
    if (onPressed_ && event->button() == Qt::LeftButton) {
        pressed_ = true;
        refresh();
        event->accept();
        return;
    }
    if (menuHandled) {
        event->accept();
        return;
    }
    // An ignored press goes on to the parent widget, so an outer control can handle it.
    event->ignore();
}

void VhInteractive::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) {
        event->ignore();
        return;
    }
    // Cleared before the action runs, so the action finds the control already released.
    pressed_ = false;
    refresh();
    event->accept();
    // Dragging off the control before letting go cancels the tap.
    if (rect().contains(event->position().toPoint())) runTap();
}

void VhInteractive::runTap() {
    if (suppressNextTap_) {
        suppressNextTap_ = false;
        return;
    }
    // Focus moves before the action runs, so an action that sends the focus elsewhere has the last
    // word.
    if (focusOnPress_) setFocus(Qt::MouseFocusReason);
    if (onPressed_) {
        const auto press = onPressed_;
        runtime::runGuarded(runtime::area::varnholt, u"control press", press);
    }
}

void VhInteractive::keyPressEvent(QKeyEvent* event) {
    // Enter on the number pad carries the keypad modifier, which would otherwise fail the check
    // for no modifiers.
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) && mods == Qt::NoModifier &&
        onPressed_) {
        // Holding the key would otherwise press the control again with every repeat (and a dialog that
        // opens on Enter would see its own default button pressed by the same held key).
        if (!VhKeyState::instance().isRepeat(event)) {
            const auto press = onPressed_;
            runtime::runGuarded(runtime::area::varnholt, u"control press", press);
        }
        // Repeats are accepted as well, so a held key does not travel on to a parent widget.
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
    // Reached also by Enter or Space when there is no press action, and by Menu or Shift+F10 when
    // there is no context menu.
    QWidget::keyPressEvent(event);
}

void VhInteractive::focusInEvent(QFocusEvent* event) {
    focused_ = true;
    refresh();
    QWidget::focusInEvent(event);
}

// Also runs when updateFocusAndCursor() clears the focus of a control that lost both its actions,
// which takes the focused state away.
void VhInteractive::focusOutEvent(QFocusEvent* event) {
    focused_ = false;
    refresh();
    QWidget::focusOutEvent(event);
}

}  // namespace pebbla::varnholt
