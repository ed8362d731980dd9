#pragma once

#include "kits/brisquel/controls/bq_accessible.h"
#include "kits/brisquel/theme/bq_color.h"
#include "platform/runtime/scheduler.h"

#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace pebbla::brisquel {

enum class BqColorSwatchShape { roundedSquare };
enum class BqColorSwatchSize { m };
QString toString(BqColorSwatchShape shape);
QString toString(BqColorSwatchSize size);

// What a swatch stands for: a colour, no colour (the slash mark), or the way to more colours (plus).
enum class BqSwatchRole { color, none, more };

// One square colour swatch of the chooser and of the picker's favourites: 36 x 36, corner radius 9,
// filled with its colour and outlined in `swatchBorder`. A press activates it; with long press on,
// holding it for half a second (or Delete / the menu key from the keyboard) asks to remove it instead.
class BqColorSwatch : public QWidget, public BqAccessibleDescription {
    Q_OBJECT
  public:
    static constexpr int kSide = 36;
    static constexpr double kCornerRadius = 9;
    static constexpr std::chrono::milliseconds kLongPress{500};

    BqColorSwatch(BqSwatchRole role, std::optional<BqColor> color, QWidget* parent = nullptr);
    ~BqColorSwatch() override;

    BqSwatchRole role() const { return role_; }
    const std::optional<BqColor>& color() const { return color_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    bool longPressEnabled() const { return longPressEnabled_; }
    void setLongPressEnabled(bool enabled);
    // Spoken after the label while long press is possible.
    QString longPressHint() const { return hint_; }
    void setLongPressHint(const QString& hint) { hint_ = hint; }

    QSize sizeHint() const override { return {kSide, kSide}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The foreground of the check mark on this swatch in `palette`-like terms: text or background,
    // whichever contrasts more with the fill (icon colour for the no-colour swatch).
    BqColor checkColor() const;

    // Screen readers see a swatch as a button with its label, its selected state and, where it can be
    // removed, the hint and a second action.
    QAccessible::Role accessibleRole() const override { return QAccessible::Button; }
    void fillAccessibleState(QAccessible::State& state) const override;
    std::optional<QString> accessibleText(QAccessible::Text text) const override;
    QStringList accessibleActionNames() const override;
    std::optional<QString> accessibleActionLabel(const QString& name) const override;
    void runAccessibleAction(const QString& name) override;

    // Run through the boundary guard on a tap, Enter/Space or the accessible press.
    void setOnPressed(std::function<void()> action) { onPressed_ = std::move(action); }
    // Run through the boundary guard on a long press, Delete or the menu key, while long press is on.
    void setOnLongPressed(std::function<void()> action) { onLongPressed_ = std::move(action); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void cancelLongPress();
    void retranslate();
    void press();
    void longPress();

    BqSwatchRole role_;
    std::optional<BqColor> color_;
    bool selected_ = false;
    bool longPressEnabled_ = false;
    bool pressed_ = false;
    bool longPressFired_ = false;
    bool keyboardFocus_ = false;
    QString hint_;
    runtime::TimerHandle longPressTimer_;
    std::function<void()> onPressed_;
    std::function<void()> onLongPressed_;
};

// A row of swatches that wraps onto further lines, `gap` px between swatches and lines. The arrow
// keys move the focus along it.
class BqColorSwatchRow : public QWidget {
    Q_OBJECT
  public:
    // The kit's xs spacing step.
    static constexpr int kGap = 6;

    explicit BqColorSwatchRow(QWidget* parent = nullptr);

    // The row takes ownership.
    void addSwatch(BqColorSwatch* swatch);
    void clear();
    const std::vector<BqColorSwatch*>& swatches() const { return swatches_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Lays the swatches out for `width`; returns the height used. Moves them only when `apply`.
    int arrange(int width, bool apply) const;

    std::vector<BqColorSwatch*> swatches_;
};

// The picker's favourites row: one swatch per favourite, labelled with its hex text, the check mark on
// `checked`. Tapping one reports it; a long press asks to remove it.
class BqFavoriteSwatchList : public BqColorSwatchRow {
    Q_OBJECT
  public:
    explicit BqFavoriteSwatchList(QWidget* parent = nullptr);
    void setColors(const std::vector<BqColor>& colors, std::optional<int> checked);

    void setOnColorTapped(std::function<void(const BqColor&)> action) { onColorTapped_ = std::move(action); }
    void setOnRemovalRequested(std::function<void(const QString& hexText)> action) {
        onRemovalRequested_ = std::move(action);
    }

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void retranslate();

    std::function<void(const BqColor&)> onColorTapped_;
    std::function<void(const QString&)> onRemovalRequested_;
};

}  // namespace pebbla::brisquel
