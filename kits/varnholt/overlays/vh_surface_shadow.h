#pragma once

#include "kits/brisquel/theme/bq_palette.h"

#include <QPointer>
#include <QWidget>

class QPainter;

#include <functional>
#include <vector>

namespace pebbla::varnholt {

// What a floating surface casts: its shape (in the surface's own coordinates), the shadows under it and
// how opaque they are drawn (a surface that fades in takes its shadow with it).
struct VhSurfaceShape {
    QRectF rect;
    double radius = 0;
    std::vector<brisquel::BqShadow> shadows;
    double opacity = 1;
};

// The shadow of a surface that lies in an overlay. A surface is clipped to its own box, so the shadow is
// a sibling just under it that reaches past its edges, follows its geometry and visibility, never takes
// the pointer or the focus, and goes away with it.
class VhSurfaceShadow : public QWidget {
    Q_OBJECT

  public:
    using ShapeSource = std::function<VhSurfaceShape()>;

    // Puts a shadow under `surface`, which must already have a parent. Owned by that parent.
    static VhSurfaceShadow* attach(QWidget* surface, ShapeSource source);

    // Reads the shape again and repaints (after the surface's look or entry progress changed).
    void refresh();
    const VhSurfaceShape& shape() const { return shape_; }
    QWidget* surface() const { return surface_; }
    // The shadow under `surface`, if it has one.
    static VhSurfaceShadow* of(const QWidget* surface);

    // The distance past each edge of the surface that the shadows need.
    static int reachOf(const std::vector<brisquel::BqShadow>& shadows);
    // The shadow a surface raised by `elevation` casts in `colour` (none at elevation 0): what menus,
    // popovers and dialogs share, so each floating surface reads the same height the same way.
    static std::vector<brisquel::BqShadow> atElevation(brisquel::BqColor colour, double elevation);
    // Paints the shadows of `shape` with its box placed at `at`, only outside the box. For a surface that
    // keeps room for its shadow inside its own bounds (a layer that takes input only where it paints).
    static void paint(QPainter& painter, const VhSurfaceShape& shape, QPointF at);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    VhSurfaceShadow(QWidget* surface, ShapeSource source);
    void follow();

    QPointer<QWidget> surface_;
    ShapeSource source_;
    VhSurfaceShape shape_;
    bool restacking_ = false;
};

}  // namespace pebbla::varnholt
