/*
 * Draws a soft drop shadow for a surface from a separate sibling widget kept directly beneath it.
 * The shadow filters its surface's events: a resize asks the shape source for a new shape, while
 * moving, showing, hiding or restacking only repositions the shadow for the shape it has. The
 * static paint routine does the drawing and also serves widgets that paint a shadow inside their
 * own bounds.
 */
#include "kits/varnholt/overlays/vh_surface_shadow.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace pebbla::varnholt {

// The shadow becomes a child of the surface's parent, so a surface without one gets none and the
// caller receives null.
VhSurfaceShadow* VhSurfaceShadow::attach(QWidget* surface, ShapeSource source) {
    if (!surface || !surface->parentWidget()) return nullptr;
    return new VhSurfaceShadow(surface, std::move(source));
}

VhSurfaceShadow::VhSurfaceShadow(QWidget* surface, ShapeSource source)
    : QWidget(surface->parentWidget()), surface_(surface), source_(std::move(source)) {
    setObjectName(QStringLiteral("vh-surface-shadow"));
    // The shadow reaches beyond its surface and would otherwise take clicks meant for whatever
    // lies there.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    surface->installEventFilter(this);
    // The parent can outlive the surface, so the shadow has to remove itself.
    connect(surface, &QObject::destroyed, this, &QObject::deleteLater);
    // Calls the shape source during construction, so the source must be ready to run before
    // attach() returns.
    refresh();
}

VhSurfaceShadow* VhSurfaceShadow::of(const QWidget* surface) {
    if (!surface || !surface->parentWidget()) return nullptr;
    for (auto* s : surface->parentWidget()->findChildren<VhSurfaceShadow*>(Qt::FindDirectChildrenOnly)) {
        if (s->surface() == surface) return s;
    }
    return nullptr;
}

// One margin serves all four sides, hence the larger offset of the two axes. A blur of 16 with an
// offset of (0, 4) gives 20; an empty list gives 0.
int VhSurfaceShadow::reachOf(const std::vector<brisquel::BqShadow>& shadows) {
    double reach = 0;
    for (const auto& s : shadows) {
        reach = std::max(
            reach, s.blurRadius + s.spreadRadius + std::max(std::abs(s.offset.x()), std::abs(s.offset.y())));
    }
    return int(std::ceil(reach));
}

std::vector<brisquel::BqShadow> VhSurfaceShadow::atElevation(brisquel::BqColor colour, double elevation) {
    if (elevation <= 0) return {};
    return {brisquel::BqShadow{colour, QPointF(0, elevation / 2), elevation * 2, 0}};
}

void VhSurfaceShadow::refresh() {
    if (!surface_) return;
    // Without a source the shape has no shadows, so follow() keeps the widget hidden.
    shape_ = source_ ? source_() : VhSurfaceShape{QRectF(surface_->rect()), 0, {}, 1};
    follow();
    update();
}

void VhSurfaceShadow::follow() {
    if (!surface_) return;
    const int reach = reachOf(shape_.shadows);
    // A 200x120 surface at (100, 50) with a reach of 20 gets a shadow widget of 240x160 at (80,
    // 30).
    setGeometry(surface_->geometry().adjusted(-reach, -reach, reach, reach));
    const bool casts = surface_->isVisible() && !shape_.rect.isEmpty() && shape_.opacity > 0 &&
                       std::any_of(shape_.shadows.begin(), shape_.shadows.end(),
                                   [](const auto& s) { return s.color.a > 0; });
    setVisible(casts);
    if (casts) {
        // Directly under the surface, so whatever lies between (a barrier) stays below the shadow.
        restacking_ = true;
        stackUnder(surface_);
        restacking_ = false;
    }
}

bool VhSurfaceShadow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == surface_) {
        switch (event->type()) {
            case QEvent::Resize:
                // The shape is the surface's box: a dialog that grows must cast the shadow of its new size.
                refresh();
                break;
            case QEvent::Move:
            case QEvent::Show:
            case QEvent::Hide:
                follow();
                break;
            case QEvent::ZOrderChange:
                // Skips a stacking change that arrives while follow() itself is restacking, which
                // would otherwise call it again from within.
                if (!restacking_) follow();
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void VhSurfaceShadow::paintEvent(QPaintEvent*) {
    if (!surface_) return;
    const int reach = reachOf(shape_.shadows);
    QPainter p(this);
    // The widget starts one reach above and to the left of the surface, so this offset puts the
    // shape back over the surface's own box.
    paint(p, shape_, QPointF(reach, reach));
}

void VhSurfaceShadow::paint(QPainter& p, const VhSurfaceShape& shape, QPointF at) {
    if (shape.rect.isEmpty() || shape.opacity <= 0) return;
    const QRectF box = shape.rect.translated(at);
    const int reach = reachOf(shape.shadows);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The surface covers its own box; only what lies outside it is seen, and only that is drawn, so a
    // translucent surface does not show a dark core.
    QPainterPath outside;
    outside.addRect(box.adjusted(-reach, -reach, reach, reach));
    QPainterPath own;
    own.addRoundedRect(box, shape.radius, shape.radius);
    // Intersecting keeps a clip the caller has already set on the painter.
    p.setClipPath(outside.subtracted(own), Qt::IntersectClip);
    for (const brisquel::BqShadow& shadow : shape.shadows) {
        // The blur as widening layers that together add up to the shadow's colour.
        const int layers = std::max(1, int(std::ceil(shadow.blurRadius / 2)));
        const brisquel::BqColor layer = shadow.color.withAlpha(shadow.color.a * shape.opacity / layers);
        p.setBrush(layer.toQColor());
        for (int i = layers; i >= 1; --i) {
            // With a blur of 16 and no spread, the layers grow from 8 px down to 1 px. Near the
            // box all of them overlap and further out fewer do, which makes the fade. The corner
            // radius grows along, so the outlines stay parallel.
            const double grow = shadow.spreadRadius + shadow.blurRadius * i / (2.0 * layers);
            p.drawRoundedRect(box.translated(shadow.offset).adjusted(-grow, -grow, grow, grow),
                              shape.radius + grow, shape.radius + grow);
        }
    }
    p.restore();
}

}  // namespace pebbla::varnholt
