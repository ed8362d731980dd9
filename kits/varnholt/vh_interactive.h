#pragma once

#include <QAccessible>
#include <QFlags>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace pebbla::varnholt {

enum class VhInteractionState : unsigned {
    hovered = 1u << 0,
    pressed = 1u << 1,
    focused = 1u << 2,
    selected = 1u << 3,
    disabled = 1u << 4,
};
Q_DECLARE_FLAGS(VhInteractionStates, VhInteractionState)

// The pointer-, keyboard- and focus-aware surface under every clickable kit control. It tracks hover,
// press and focus, decides which states the control shows (a focus ring only in keyboard mode), and
// turns clicks, Enter/Space, Shift+F10 and the Menu key into the press and context-menu actions. It draws
// nothing itself: subclasses paint in paintInteractive() (or a painter callback is set) from states().
class VhInteractive : public QWidget {
    Q_OBJECT
  public:
    using Painter = std::function<void(QPainter& painter, const QRect& rect, VhInteractionStates states)>;

    explicit VhInteractive(QWidget* parent = nullptr);
    ~VhInteractive() override;

    // Without a press action the control is disabled: no taps, no Enter/Space, basic cursor.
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
    bool labelReplacesChildSemantics() const {
        return labelReplacesChildSemantics_ && semanticLabel_.has_value();
    }
    const std::optional<QString>& semanticLabel() const { return semanticLabel_; }
    VhInteractionStates states() const;

    // Runs the press action as assistive technology does.
    void activate();
    // Opens the context menu at the control's centre, as Shift+F10 does.
    void requestContextMenu();

    // What assistive technology is told the control is (button, check box...).
    virtual QAccessible::Role accessibleRole() const;
    // Extra states for assistive technology (checked, mixed...); the base reports none.
    virtual void addAccessibleState(QAccessible::State& state) const;

  signals:
    void statesChanged(pebbla::varnholt::VhInteractionStates states);

  protected:
    virtual void paintInteractive(QPainter& painter, VhInteractionStates states);

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    void refresh();
    void updateFocusAndCursor();
    void runTap();
    bool contextMenuPressStep(QMouseEvent* event);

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
    bool focused_ = false;
    bool suppressNextTap_ = false;
    VhInteractionStates lastStates_;
};

}  // namespace pebbla::varnholt

Q_DECLARE_OPERATORS_FOR_FLAGS(pebbla::varnholt::VhInteractionStates)
