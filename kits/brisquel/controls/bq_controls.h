#pragma once

#include "kits/brisquel/controls/bq_interactive.h"
#include "kits/brisquel/icons/bq_icons.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "kits/brisquel/views/bq_button_views.h"

#include <QAccessible>
#include <QEasingCurve>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace pebbla::brisquel {

class BqAnimationController;
class BqCheckView;
class BqSwitchView;

// Kit size steps. Only the members the program's controls use are fixed by design; the others round
// the scales out.
enum class BqPaddingSize { xxs, xs, s, m, l, xl, xxl };
enum class BqButtonSizeType { xxs, xs, s, m, l };
// First, second and third switch sizes of the kit's table; `xs` is the third (smallest).
enum class BqSwitchSize { m, s, xs };
double paddingPx(BqPaddingSize size);
double buttonPx(BqButtonSizeType size);
QString toString(BqPaddingSize size);
QString toString(BqButtonSizeType size);
QString toString(BqSwitchSize size);

// cubic-bezier(x1, y1, x2, y2) as an easing curve (the CSS form: from (0, 0) to (1, 1)).
QEasingCurve cubicCurve(double x1, double y1, double x2, double y2);

// The component kit's face of the kits' one interactive base (BqInteractive): a control takes the
// focus by click and by Tab, repaints when its kit scope changes, shows its focus ring only when the
// focus came from the keyboard, and describes itself to assistive technology through the kit's one
// accessible interface (role, name, state, actions).
class BqControl : public BqInteractive {
    Q_OBJECT
  public:
    explicit BqControl(QWidget* parent = nullptr);

    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    // The control's own states for assistive technology: checkable, checked, mixed, selected.
    virtual QAccessible::State accessibleState() const;
    void addAccessibleState(QAccessible::State& state) const override;

  protected:
    BqPalette kitPalette() const { return BqPalette::of(this); }
    bool highContrast() const { return kitPalette().highContrast; }
    void paintFocusRing(QPainter& p, const QRectF& shape, double radius) const;
    // What a glyph-sized control keeps around its glyph so that its focus ring, drawn 3 px outside the
    // glyph with a 2 px stroke, shows whole.
    static constexpr int kFocusRingRoom = 4;
};

// On/off switch: a track with a thumb sliding over 200 ms.
class BqSwitch : public BqControl {
    Q_OBJECT
  public:
    struct Metrics {
        QSizeF track;
        double trackRadius;
        QSizeF thumb;
        double thumbRadius;
    };
    static Metrics metrics(BqSwitchSize size);

    explicit BqSwitch(bool value = false, BqSwitchSize size = BqSwitchSize::m, QWidget* parent = nullptr);
    ~BqSwitch() override;
    bool value() const;
    // Animated unless animations are off at the place.
    void setValue(bool value);
    // 0 at off, 1 at on; the thumb's travel and the track colour follow it.
    double position() const;
    QSize sizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::CheckBox; }
    QAccessible::State accessibleState() const override;

    // Run with the new value when a press toggles the switch (not by setValue()).
    void setOnToggled(std::function<void(bool value)> action) { onToggled_ = std::move(action); }

  protected:
    void onActivate() override;
    void paintEvent(QPaintEvent* event) override;

  private:
    std::function<void(bool)> onToggled_;
    BqSwitchSize size_;
    std::unique_ptr<BqSwitchView> view_;
};

// 24 x 24 checkbox with a painted check, or a dash when mixed.
class BqCheckbox : public BqControl {
    Q_OBJECT
  public:
    explicit BqCheckbox(bool checked = false, bool mixed = false, QWidget* parent = nullptr);
    ~BqCheckbox() override;
    bool isChecked() const;
    bool isMixed() const;
    void setState(bool checked, bool mixed = false);
    // 0 inactive, 1 active (checked or mixed), animated over 150 ms.
    double activeAmount() const;
    QSize sizeHint() const override;

    QAccessible::Role accessibleRole() const override { return QAccessible::CheckBox; }
    QAccessible::State accessibleState() const override;

    // Run with the new state when a press turns a checked box off or an unchecked or mixed one on.
    void setOnToggled(std::function<void(bool checked)> action) { onToggled_ = std::move(action); }

  protected:
    void onActivate() override;
    void paintEvent(QPaintEvent* event) override;

  private:
    std::function<void(bool)> onToggled_;
    std::unique_ptr<BqCheckView> view_;
};

// Full-width button of a label and an optional trailing icon; accent-filled when selected.
class BqOptionTile : public BqControl {
    Q_OBJECT
  public:
    explicit BqOptionTile(QString label, std::optional<BqIcons> trailingIcon = std::nullopt,
                          bool selected = false, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    QString label() const { return label_; }
    void setLabel(QString label);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    QAccessible::State accessibleState() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double padding() const { return icon_ ? 16.0 : 16.5; }
    QString label_;
    std::optional<BqIcons> icon_;
    bool selected_;
    BqOptionTileView view_{this};
    BqOptionTileStyle style_;
    BqTextStyle text_;
};

// A square icon button, with an extended pressable margin for small sizes.
class BqIconButton : public BqControl {
    Q_OBJECT
  public:
    BqIconButton(BqIcons icon, QString spokenLabel, BqButtonSizeType size = BqButtonSizeType::xxs,
                 QWidget* parent = nullptr);
    void setIcon(BqIcons icon);
    BqIcons icon() const { return icon_; }
    // Without a callback the button is disabled.
    void setCallback(std::function<void()> callback);
    // Grows the pressable area by 6 px on each side while the button is smaller than 48 px.
    void setExtendedHit(bool on);
    QSize sizeHint() const override;
    QRectF buttonRect() const;

  protected:
    void onActivate() override;
    void paintEvent(QPaintEvent* event) override;

  private:
    BqIcons icon_;
    BqButtonSizeType size_;
    std::function<void()> callback_;
    bool extendedHit_ = true;
    BqIconButtonView view_{this};
    BqIconButtonStyle style_;
};

// Title in the 16 px heading style with an optional trailing button.
class BqSectionHeader : public QWidget {
    Q_OBJECT
  public:
    explicit BqSectionHeader(QString title, QWidget* trailing = nullptr, QWidget* parent = nullptr);
    QLabel* titleLabel() const { return title_; }

  private:
    void restyle();
    QLabel* title_;
};

// Plain text in the 16 px regular style (or a given one), wrapping, left-aligned.
class BqText : public QLabel {
    Q_OBJECT
  public:
    explicit BqText(const QString& text, std::optional<BqTextStyle> style = std::nullopt,
                    QWidget* parent = nullptr);

  private:
    void restyle();
    std::optional<BqTextStyle> style_;
};

// A square image with rounded corners (2/7 of the side); empty until the image is available.
class BqRoundedImage : public BqControl {
    Q_OBJECT
  public:
    explicit BqRoundedImage(int size, QWidget* parent = nullptr);
    // Decodes at the display's pixel ratio (3 when unknown) times the size, rounded up.
    void setSource(const QString& path);
    void setImage(const QImage& image);
    bool hasImage() const { return !image_.isNull(); }
    QSize decodeSize() const;
    QSize sizeHint() const override { return {size_, size_}; }
    bool accessibleHidden() const override { return true; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int size_;
    QImage image_;
};

// Text in the 12 px style where every Brazilian flag emoji is drawn as the kit's flag image.
class BqFlagText : public BqControl {
    Q_OBJECT
  public:
    explicit BqFlagText(QString text, QWidget* parent = nullptr);
    void setText(QString text);
    QString text() const { return text_; }
    // The pieces drawn: runs of text, and an empty string for each flag image.
    QStringList pieces() const;
    QSize sizeHint() const override;
    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    QAccessible::State accessibleState() const override { return {}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QFont textFont() const;
    QString text_;
};

// Re-themes its child onto the accent colour: the primary colour is `accent`, whatever is drawn on it
// (text and icons) is `onAccent`.
class BqAccentScope : public QWidget {
    Q_OBJECT
  public:
    explicit BqAccentScope(QWidget* child, QWidget* parent = nullptr);
    static BqPalette accentPalette(const BqPalette& outer);

  private:
    void apply();
};

}  // namespace pebbla::brisquel
