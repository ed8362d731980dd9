#pragma once

#include "kits/brisquel/controls/bq_accessible.h"
#include "platform/runtime/log_areas.h"

#include <QFlags>
#include <QWidget>

#include <functional>
#include <optional>

class QKeyEvent;
class QMouseEvent;
class QPainter;

namespace pebbla::brisquel {

enum class BqInteractionState : unsigned {
    hovered = 1u << 0,
    pressed = 1u << 1,
    focused = 1u << 2,  // focused and showing the focus ring
    selected = 1u << 3,
    disabled = 1u << 4,
};
Q_DECLARE_FLAGS(BqInteractionStates, BqInteractionState)

// The few ways the two kits' controls differ in how they take input, set once by each kit's face of
// the base (BqControl, VhInteractive).
struct BqInteractionRules {
    // Without a press action the control is disabled: no taps, no Enter/Space, not reached by Tab, the
    // basic cursor (the desktop kit). Otherwise only QWidget's enabled flag counts.
    bool pressActionEnables = false;
    // The log area of the guard around the callbacks.
    QStringView logArea = runtime::area::brisquel;
    // Whether the app is driven from the keyboard right now; while set, any focus shows the ring. Without
    // it the ring shows for focus that came from the keyboard (Tab, Backtab, a shortcut, Space/Enter).
    std::function<bool()> keyboardMode;
    // Whether a key press repeats a held key; without it, Qt's auto-repeat flag.
    std::function<bool(const QKeyEvent*)> isRepeat;
    // Whether a mouse press asks for the context menu; without it, the secondary button.
    std::function<bool(const QWidget*, const QMouseEvent*)> isContextMenuPress;
};

// The one interactive base under every clickable control of both kits. It tracks hover, press, focus
// and selection, decides which states the control shows (the focus ring only for keyboard focus), turns
// clicks, Enter/Space (not their repeats), Shift+F10 and the Menu key into the press and context-menu
// actions through the boundary guard, and describes the control to assistive technology (role, name,
// state, actions) through the kit's one accessible interface. Controls paint from states(): either in
// paintInteractive(), through a painter callback, or in their own paintEvent().
class BqInteractive : public QWidget, public BqAccessibleDescription {
    Q_OBJECT
  public:
    using Painter = std::function<void(QPainter& painter, const QRect& rect, BqInteractionStates states)>;

    explicit BqInteractive(QWidget* parent = nullptr);
    ~BqInteractive() override;

    // The press action, run on a tap, Enter/Space and the accessible press.
    void setOnPressed(std::function<void()> action);
    // Receives the point, in global coordinates, where the menu should open.
    void setOnContextMenu(std::function<void(QPoint globalPos)> action);
    void setSelected(bool selected);
    // A pointer press also takes the keyboard focus (list rows, settings entries).
    void setFocusOnPress(bool focusOnPress);
    void setSemanticLabel(std::optional<QString> label);
    // With a label: the children's own accessibility content is hidden behind it.
    void setLabelReplacesChildSemantics(bool replaces);
    // False for check boxes, radio options and switches, which describe themselves.
    void setIsButton(bool isButton);
    void setPainter(Painter painter);

    bool hasPressAction() const { return static_cast<bool>(onPressed_); }
    bool hasContextMenuAction() const { return static_cast<bool>(onContextMenu_); }
    bool isSelected() const { return selected_; }
    bool isButton() const { return isButton_; }
    bool isHovered() const { return hovered_; }
    bool isPressed() const { return pressed_; }
    bool showsFocusRing() const { return states().testFlag(BqInteractionState::focused); }
    // Enabled, and under the desktop kit's rule also given a press action.
    bool isInteractionEnabled() const;
    bool labelReplacesChildSemantics() const {
        return labelReplacesChildSemantics_ && semanticLabel_.has_value();
    }
    const std::optional<QString>& semanticLabel() const { return semanticLabel_; }
    BqInteractionStates states() const;

    // Activates the control as a tap does (through the boundary guard); nothing while disabled.
    void activate();
    // Opens the context menu at the control's centre, as Shift+F10 does.
    void requestContextMenu();

    // What assistive technology is told the control is (button, check box...).
    QAccessible::Role accessibleRole() const override;
    // Extra states for assistive technology (checked, mixed...) on top of the base's (disabled,
    // focusable, focused, pressed, selected); the base adds none.
    virtual void addAccessibleState(QAccessible::State& state) const;
    void fillAccessibleState(QAccessible::State& state) const override;
    std::optional<QString> accessibleText(QAccessible::Text text) const override;
    QStringList accessibleActionNames() const override;
    void runAccessibleAction(const QString& name) override;
    bool hidesAccessibleChildren() const override { return labelReplacesChildSemantics(); }
    QString accessibleStateSignal() const override;
    // The action assistive technology triggers ("press" or "toggle"): the control's activation.
    virtual void accessiblePress() { activate(); }
    // Excluded from the spoken tree (decorative images).
    virtual bool accessibleHidden() const { return false; }

  signals:
    // The state assistive technology follows (accessibleStateSignal()); callers take the press action.
    void statesChanged(pebbla::brisquel::BqInteractionStates states);

  protected:
    // The control's activation: runs the press action. Controls with their own meaning (a switch
    // toggles) override it and call the base when they also run the press action.
    virtual void onActivate();
    virtual void paintInteractive(QPainter& painter, BqInteractionStates states);
    void setInteractionRules(BqInteractionRules rules);
    // Re-reads the states after something outside changed them (the keyboard mode).
    void refreshStates();

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void updateFocusAndCursor();
    bool contextMenuPressStep(QMouseEvent* event);

    BqInteractionRules rules_;
    std::function<void()> onPressed_;
    std::function<void(QPoint)> onContextMenu_;
    std::optional<QString> semanticLabel_;
    Painter painter_;
    bool selected_ = false;
    bool focusOnPress_ = false;
    bool labelReplacesChildSemantics_ = false;
    bool isButton_ = true;
    bool hovered_ = false;
    bool pressed_ = false;
    bool keyboardFocus_ = false;
    bool suppressNextTap_ = false;
    BqInteractionStates lastStates_;
};

}  // namespace pebbla::brisquel

Q_DECLARE_OPERATORS_FOR_FLAGS(pebbla::brisquel::BqInteractionStates)
