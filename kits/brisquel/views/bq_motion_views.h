#pragma once

#include "kits/brisquel/theme/bq_color.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_typography.h"

#include <QRectF>
#include <QString>

#include <optional>

class QPainter;
class QWidget;

namespace pebbla::brisquel {

class BqAnimationController;
class BqLoopingAnimation;

// The progress bar, skeleton shimmer and segmented tab drawn apart from their widgets, in the way of
// the toggle views: a view paints one visual into a rectangle from a plain style read from the palette
// once per theme change, and owns the animation of its value; the widget that handles input owns it.

struct BqProgressStyle {
    BqColor track;
    BqColor bar;
    // High contrast outlines the track.
    std::optional<BqColor> border;
    static BqProgressStyle of(const BqPalette& palette);
};

// A rounded track with a bar: determinate from 0 to the value, otherwise running on the kit's 1.5 s
// loop (standing still in the middle where animations are off).
class BqProgressView {
  public:
    // `owner` repaints as the loop ticks and decides (through its scope) whether the loop may run.
    explicit BqProgressView(QWidget* owner);

    // Starts or stops the loop for the owner's place (after it moved under another scope).
    void sync();
    // The loop's value, none while it stands still.
    std::optional<double> animationValue() const;
    BqLoopingAnimation* loop() const { return loop_; }
    void paint(QPainter& painter, const QRectF& rect, std::optional<double> value,
               Qt::LayoutDirection direction, const BqProgressStyle& style) const;

  private:
    BqLoopingAnimation* loop_;
};

struct BqSkeletonStyle {
    BqColor base;
    BqColor highlight;
    static BqSkeletonStyle of(const BqPalette& palette);
};

// One placeholder shape (corner radius 4) under a shimmer band that travels across the whole area.
struct BqSkeletonView {
    static constexpr double kRadius = 4;
    // The band at loop value t over an area `areaWidth` wide, in the coordinates of a bone that starts
    // `offsetInArea` into the area.
    static QRectF bandRect(double t, double areaWidth, double offsetInArea, double height);
    // `t` none (or an area without width): the flat base colour.
    static void paint(QPainter& painter, const QRectF& rect, std::optional<double> t, double areaWidth,
                      double offsetInArea, const BqSkeletonStyle& style);
};

struct BqSegmentStyle {
    BqColor background;
    BqColor text;
    BqColor selectedBackground;
    BqColor selectedText;
    // High contrast draws unselected tabs white on white: an outline keeps their shape.
    std::optional<BqColor> border;
    static BqSegmentStyle of(const BqPalette& palette);
};

// A segmented tab's two faces; the selected one sweeps in over 360 ms from the side the selection came
// from (revealFromStart: from the start edge).
class BqSegmentView {
  public:
    static constexpr double kRadius = 12;

    BqSegmentView(QWidget* owner, bool selected, bool revealFromStart);

    // Animated unless animations are off at the owner's place; `revealFromStart` applies unless a sweep
    // is still running.
    void setSelected(bool selected, bool revealFromStart);
    bool selected() const { return selected_; }
    bool revealsFromStart() const { return revealFromStart_; }
    // The eased share of the width the selected face covers (0..1).
    double reveal() const;
    // The selected face's clip inside `rect`.
    QRectF sweepClip(const QRectF& rect, Qt::LayoutDirection direction) const;
    void paint(QPainter& painter, const QRectF& rect, const QString& label, const BqTextStyle& text,
               Qt::LayoutDirection direction, const BqSegmentStyle& style) const;

  private:
    void paintFace(QPainter& painter, const QRectF& rect, const QString& label, BqTextStyle text,
                   bool selected, const BqSegmentStyle& style) const;

    QWidget* owner_;
    bool selected_;
    bool revealFromStart_;
    BqAnimationController* motion_;
};

}  // namespace pebbla::brisquel
