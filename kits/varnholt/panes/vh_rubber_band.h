#pragma once

// moc cannot parse the standard concepts the scheduler header pulls in; it needs nothing from it.
#ifndef Q_MOC_RUN
#include "platform/runtime/scheduler.h"
#endif

#include <QPointer>
#include <QRectF>
#include <QScrollBar>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractScrollArea;

namespace pebbla::varnholt {

// One state of a rubber-band drag: the rectangle in content coordinates (the area's own coordinates
// plus its scroll offset) and in the visible area, and the modifier keys held.
struct VhRubberBandDetails {
    QRectF rect;
    QRectF viewportRect;
    // The platform's add-to-selection key is held (Command on Apple platforms, Control elsewhere).
    bool additive = false;
    // A Shift key is held.
    bool extend = false;

    QString toString() const;
    friend bool operator==(const VhRubberBandDetails&, const VhRubberBandDetails&) = default;
};

// The painted highlight of a rubber band: a rounded rectangle in the accent colour (the text colour in
// high contrast), filled at 12% and outlined at full strength, clipped to the area.
void paintSelectionHighlight(QPainter& painter, const QWidget* place, const QRectF& rect, const QRectF& clip);

// Wraps a scrollable area so that dragging from empty space draws a selection rectangle. The rectangle
// is tracked in content coordinates, so its start stays on the same content while the area scrolls; near
// or past the area's top and bottom edges the region scrolls by itself, faster the deeper the pointer is
// in the edge zone. What the rectangle selects is the caller's business (the callbacks).
class VhRubberBandRegion : public QWidget {
    Q_OBJECT
  public:
    // The area becomes the region's child and fills it; its vertical scroll bar is the scroll controller.
    explicit VhRubberBandRegion(QAbstractScrollArea* area, QWidget* parent = nullptr);
    ~VhRubberBandRegion() override;

    // May a drag start at this point (the area's visible coordinates)? None: anywhere.
    void setCanStartAt(std::function<bool(QPointF)> callback) { canStartAt_ = std::move(callback); }
    void setOnStarted(std::function<void(const VhRubberBandDetails&)> callback) {
        onStarted_ = std::move(callback);
    }
    void setOnChanged(std::function<void(const VhRubberBandDetails&)> callback) {
        onChanged_ = std::move(callback);
    }
    void setOnEnded(std::function<void(const VhRubberBandDetails&)> callback) {
        onEnded_ = std::move(callback);
    }
    void setOnCancel(std::function<void()> callback) { onCancel_ = std::move(callback); }

    double edgeZoneMax = 40;
    // Pixels per second at full depth into an edge zone.
    double autoScrollSpeed = 1400;
    // Pointer travel that turns a press into a drag.
    double startDistance = 4;

    // Replaces the scroll controller (none: the area does not scroll); a drag's listener moves along.
    void setScrollController(QScrollBar* controller);
    QScrollBar* scrollController() const { return controller_; }
    QAbstractScrollArea* area() const { return area_; }

    bool isTracking() const { return tracking_; }
    bool isDragging() const { return dragging_; }
    bool isAutoScrolling() const { return ticker_.active(); }
    // The rectangle being painted, in the area's visible coordinates; none when idle.
    std::optional<QRectF> paintedRect() const { return painted_; }
    // The current auto-scroll speed in pixels per second (negative: up).
    double velocity() const;
    double edgeZone() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    std::function<bool(QPointF)> canStartAt_;
    std::function<void(const VhRubberBandDetails&)> onStarted_;
    std::function<void(const VhRubberBandDetails&)> onChanged_;
    std::function<void(const VhRubberBandDetails&)> onEnded_;
    std::function<void()> onCancel_;
    class Highlight;

    void press(QMouseEvent* event, QPointF local);
    void move(QPointF local);
    void release();
    void cancelPointer();
    void updateDetails();
    void startDragging();
    void stopDragging();
    void reset();
    void tick();
    double scrollOffset() const;
    double areaHeight() const;
    double areaWidth() const;
    void listenToController();
    void unlistenToController();
    void setPainted(std::optional<QRectF> rect);

    QAbstractScrollArea* area_;
    QPointer<QScrollBar> controller_;
    QPointer<QScrollBar> listening_;
    QMetaObject::Connection scrollConnection_;
    Highlight* highlight_;
    bool tracking_ = false;
    QPointF start_;
    QPointF current_;
    QPointF startInContent_;
    bool dragging_ = false;
    bool cancelled_ = false;
    bool topArmed_ = false;
    bool bottomArmed_ = false;
    std::optional<VhRubberBandDetails> last_;
    std::optional<QRectF> painted_;
    runtime::TimerHandle ticker_;
    qint64 tickerStartMs_ = 0;
    double lastTickSeconds_ = 0;
    // The exact offset last set, kept so that slow scrolling adds up across frames despite the scroll
    // bar's whole pixels.
    std::optional<double> exactOffset_;
    bool keyHandlerInstalled_ = false;
};

}  // namespace pebbla::varnholt
