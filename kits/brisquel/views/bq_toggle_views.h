#pragma once

#include "kits/brisquel/theme/bq_color.h"
#include "kits/brisquel/theme/bq_palette.h"

#include <QRectF>
#include <QSizeF>

class QPainter;
class QWidget;

namespace pebbla::brisquel {

class BqAnimationController;
enum class BqSwitchSize;

// The toggles' drawing, apart from any widget: a view paints one visual into a rectangle from a plain
// style read from the palette, and owns the animation of its value. The widget that handles input owns
// the view, so the component kit's controls and the desktop kit's draw the same glyphs.

struct BqSwitchStyle {
    BqColor trackOff;
    BqColor trackOn;
    BqColor thumb;
    // Laid over the whole switch while it cannot be changed.
    BqColor disabledVeil;
    static BqSwitchStyle of(const BqPalette& palette);
};

// A track with a thumb that slides over 200 ms.
class BqSwitchView {
  public:
    struct Metrics {
        QSizeF track;
        double trackRadius;
        QSizeF thumb;
        double thumbRadius;
    };
    static Metrics metrics(BqSwitchSize size);

    // `owner` repaints as the thumb moves and decides (through its scope) whether it may animate.
    BqSwitchView(QWidget* owner, BqSwitchSize size, bool value);

    void setValue(bool value);
    bool value() const { return value_; }
    // 0 at off, 1 at on, eased.
    double position() const;
    Metrics metrics() const { return metrics(size_); }
    // Paints the track centred in `rect`; in right-to-left text the thumb travels the other way.
    void paint(QPainter& painter, const QRectF& rect, bool enabled, Qt::LayoutDirection direction,
               const BqSwitchStyle& style) const;

  private:
    QWidget* owner_;
    BqSwitchSize size_;
    bool value_;
    BqAnimationController* motion_;
};

struct BqCheckStyle {
    BqColor fill;
    BqColor border;
    BqColor mark;
    static BqCheckStyle of(const BqPalette& palette);
};

// A 24 x 24 box with a painted check, or a dash when mixed, fading in over 150 ms.
class BqCheckView {
  public:
    static constexpr double kSide = 24;
    static constexpr double kRadius = 6;

    BqCheckView(QWidget* owner, bool checked, bool mixed);

    void setState(bool checked, bool mixed);
    bool checked() const { return checked_; }
    bool mixed() const { return mixed_; }
    // 0 inactive, 1 active (checked or mixed).
    double activeAmount() const;
    // Paints the box scaled into `rect` (24 x 24 at its natural size).
    void paint(QPainter& painter, const QRectF& rect, const BqCheckStyle& style) const;

  private:
    QWidget* owner_;
    bool checked_;
    bool mixed_;
    BqAnimationController* motion_;
};

}  // namespace pebbla::brisquel
