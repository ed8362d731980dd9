#pragma once

#include "kits/brisquel/icons/bq_icons.h"
#include "kits/brisquel/theme/bq_color.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/varnholt/controls/vh_interactive.h"
#include "kits/varnholt/input/vh_shortcuts.h"
#include "kits/varnholt/vh_enums.h"

#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace pebbla::brisquel {
class BqAnimationController;
class BqCheckView;
class BqSwitchView;
}  // namespace pebbla::brisquel

namespace pebbla::varnholt {

class TooltipHint;
class VhButtonView;

// A fill that eases to each new colour over 120 ms, or jumps when animations are off at the place.
class VhFillAnimation : public QObject {
    Q_OBJECT
  public:
    explicit VhFillAnimation(QWidget* owner);
    // The colour to show now; call with the colour the current state wants.
    brisquel::BqColor track(const brisquel::BqColor& target);

  private:
    QWidget* owner_;
    brisquel::BqAnimationController* controller_;
    std::optional<brisquel::BqColor> from_;
    std::optional<brisquel::BqColor> to_;
};

// The text button in the three looks of `VhButtonKind`. Without an action it is disabled.
class VhButton : public VhInteractive {
    Q_OBJECT
  public:
    VhButton(QString label, std::function<void()> action, VhButtonKind kind = VhButtonKind::secondary,
             QWidget* parent = nullptr);
    ~VhButton() override;

    void setLabel(QString label);
    void setAction(std::function<void()> action) { setOnPressed(std::move(action)); }
    void setKind(VhButtonKind kind);
    // A default button draws as primary; dialogs bind Enter to it.
    void setDefault(bool isDefault);
    void setIcon(std::optional<brisquel::BqIcons> icon);

    const QString& label() const { return label_; }
    VhButtonKind kind() const { return kind_; }
    bool isDefault() const { return isDefault_; }
    // The kind it is drawn as.
    VhButtonKind effectiveKind() const { return isDefault_ ? VhButtonKind::primary : kind_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintInteractive(QPainter& painter, VhInteractionStates states) override;

  private:
    QString label_;
    VhButtonKind kind_;
    bool isDefault_ = false;
    std::optional<brisquel::BqIcons> icon_;
    std::unique_ptr<VhButtonView> view_;
};

// A square button showing one kit icon; its tooltip (with the shortcut's key caps) is also its
// accessible name.
class VhIconButton : public VhInteractive {
    Q_OBJECT
  public:
    VhIconButton(brisquel::BqIcons icon, QString tooltip, std::function<void()> action, int size = 28,
                 QWidget* parent = nullptr);

    void setIcon(brisquel::BqIcons icon);
    void setTooltip(QString tooltip);
    void setShortcut(std::optional<VhPlatformShortcut> shortcut);
    void setAction(std::function<void()> action) { setOnPressed(std::move(action)); }

    brisquel::BqIcons icon() const { return icon_; }
    const QString& tooltip() const { return tooltip_; }
    TooltipHint* tooltipHint() const { return hint_; }
    // The colour the icon is drawn in for the current state.
    brisquel::BqColor iconColor() const;

    QSize sizeHint() const override { return {size_, size_}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintInteractive(QPainter& painter, VhInteractionStates states) override;

  private:
    brisquel::BqIcons icon_;
    QString tooltip_;
    int size_;
    TooltipHint* hint_;
    VhFillAnimation* fill_;
};

// The small round close button: a 20 px circle with the kit's close icon.
class VhCloseButton : public VhInteractive {
    Q_OBJECT
  public:
    VhCloseButton(QString tooltip, std::function<void()> action, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {20, 20}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintInteractive(QPainter& painter, VhInteractionStates states) override;

  private:
    TooltipHint* hint_;
    VhFillAnimation* fill_;
};

// What the labelled controls (check box, radio option, switch) share: a glyph in a box that shows
// hover and the focus ring, then an optional label of at most two lines.
class VhLabelledControl : public VhInteractive {
    Q_OBJECT
  public:
    void setLabel(std::optional<QString> label);
    const std::optional<QString>& label() const { return label_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return drawsLabel(); }
    int heightForWidth(int width) const override;

  protected:
    VhLabelledControl(QSize glyph, double radius, bool drawsLabel, QWidget* parent);
    virtual void paintGlyph(QPainter& painter, const QRectF& box, const brisquel::BqPalette& palette) = 0;
    // The label's colour: muted while the control cannot be changed.
    bool isEnabledControl() const { return hasPressAction(); }
    void paintInteractive(QPainter& painter, VhInteractionStates states) override;

  private:
    bool drawsLabel() const { return drawsLabel_ && label_.has_value() && !label_->isEmpty(); }
    QRect glyphFrame() const;

    QSize glyph_;
    double radius_;
    bool drawsLabel_;
    std::optional<QString> label_;
    VhFillAnimation* fill_;
};

// A check box with a label: true, false or mixed (none). Pressing reports the negation, mixed counting
// as false.
class VhCheckbox : public VhLabelledControl {
    Q_OBJECT
  public:
    VhCheckbox(std::optional<bool> value, std::function<void(bool)> onChanged,
               std::optional<QString> label = std::nullopt, QWidget* parent = nullptr);
    ~VhCheckbox() override;
    void setValue(std::optional<bool> value);
    std::optional<bool> value() const { return value_; }

    QAccessible::Role accessibleRole() const override { return QAccessible::CheckBox; }
    void addAccessibleState(QAccessible::State& state) const override;

  protected:
    void paintGlyph(QPainter& painter, const QRectF& box, const brisquel::BqPalette& palette) override;

  private:
    std::optional<bool> value_;
    std::function<void(bool)> onChanged_;
    // The component kit's box, drawn scaled into this control.
    std::unique_ptr<brisquel::BqCheckView> glyph_;
};

// One option of a group: selected when its value equals the group's value. Without a change callback
// it is disabled.
class RadioOption : public VhLabelledControl {
    Q_OBJECT
  public:
    RadioOption(QVariant value, QVariant groupValue, std::function<void(const QVariant&)> onChanged,
                std::optional<QString> label = std::nullopt, QWidget* parent = nullptr);
    void setGroupValue(QVariant groupValue);
    bool isSelectedOption() const { return value_ == groupValue_; }
    // The colour of the ring and dot for the current state.
    brisquel::BqColor ringColor() const;

    QAccessible::Role accessibleRole() const override { return QAccessible::RadioButton; }
    void addAccessibleState(QAccessible::State& state) const override;

  protected:
    void paintGlyph(QPainter& painter, const QRectF& box, const brisquel::BqPalette& palette) override;

  private:
    QVariant value_;
    QVariant groupValue_;
};

// An on/off switch; its label is spoken, not drawn (the caller places a visible label beside it).
class VhSwitch : public VhLabelledControl {
    Q_OBJECT
  public:
    VhSwitch(bool value, std::function<void(bool)> onChanged, std::optional<QString> label = std::nullopt,
             QWidget* parent = nullptr);
    ~VhSwitch() override;
    void setValue(bool value);
    bool value() const { return value_; }

    QAccessible::Role accessibleRole() const override { return QAccessible::CheckBox; }
    void addAccessibleState(QAccessible::State& state) const override;

  protected:
    void paintGlyph(QPainter& painter, const QRectF& box, const brisquel::BqPalette& palette) override;

  private:
    bool value_;
    // The component kit's extra-small switch, drawn into this control.
    std::unique_ptr<brisquel::BqSwitchView> glyph_;
};

// "999+" above 999, else the count in decimal.
QString badgeText(qint64 count);

// A count in a small pill (sidebar counts).
class VhBadge : public QWidget {
    Q_OBJECT
  public:
    explicit VhBadge(qint64 count, std::optional<QString> label = std::nullopt, QWidget* parent = nullptr);
    void setCount(qint64 count);
    qint64 count() const { return count_; }
    QString text() const { return badgeText(count_); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    qint64 count_;
    std::optional<QString> label_;
};

// Shared drawing of the controls.
void paintFocusRing(QPainter& painter, const QRectF& shape, double radius,
                    const brisquel::BqPalette& palette);
void fillRounded(QPainter& painter, const QRectF& rect, double radius, const brisquel::BqColor& color);
// A border drawn inside `rect`.
void strokeRounded(QPainter& painter, const QRectF& rect, double radius, const brisquel::BqColor& color,
                   double width);
// Disabled controls draw their content (label, icon, glyph) at this opacity over the palette's disabled
// colours: in the dark palettes `mutedText` equals `text`, so the colour alone would not tell.
inline constexpr double kVhDisabledOpacity = 0.45;

}  // namespace pebbla::varnholt
