/*
 * Turns a left-button drag over a scroll area's viewport into a selection rectangle that stays
 * attached to the scrolled content. An event filter on the viewport feeds press, move and release
 * into two stages: tracking from the press, dragging once the pointer has travelled far enough.
 * Pointer moves, scroll changes and modifier keys lead to updateDetails, which recomputes the
 * rectangle, reports it if it changed, and starts or stops the auto-scroll ticker. The ticker
 * moves the scroll bar, whose valueChanged signal leads back to updateDetails. Release, Escape and
 * loss of the pointer end a drag through stopDragging.
 */
#include "kits/varnholt/panes/vh_rubber_band.h"

#include "kits/brisquel/scope/bq_motion.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/varnholt/input/vh_keys.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/clock.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace pebbla::varnholt {

namespace {

QString number(double v) {
    return QString::number(v, 'f', 1);
}

QString rectText(const QRectF& r) {
    return QStringLiteral("Rect.fromLTRB(") + number(r.left()) + QStringLiteral(", ") + number(r.top()) +
           QStringLiteral(", ") + number(r.right()) + QStringLiteral(", ") + number(r.bottom()) +
           QStringLiteral(")");
}

QString boolText(bool b) {
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

// The tick interval sets smoothness, not speed: tick() measures the time that really passed, so a
// late frame scrolls further.
constexpr std::chrono::milliseconds kFrame{16};

bool isModifierKey(int key) {
    switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Meta:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
            return true;
        default:
            return false;
    }
}

}  // namespace

QString VhRubberBandDetails::toString() const {
    return QStringLiteral("VhRubberBandDetails(rect: ") + rectText(rect) +
           QStringLiteral(", viewportRect: ") + rectText(viewportRect) + QStringLiteral(", additive: ") +
           boolText(additive) + QStringLiteral(", extend: ") + boolText(extend) + QStringLiteral(")");
}

void paintSelectionHighlight(QPainter& painter, const QWidget* place, const QRectF& rect,
                             const QRectF& clip) {
    const brisquel::BqPalette palette = brisquel::BqPalette::of(place);
    const brisquel::BqColor colour = palette.highContrast ? palette.text : palette.accent;
    painter.save();
    // Intersecting keeps a clip the painter already has, instead of widening it to the given one.
    painter.setClipRect(clip, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The alpha is scaled rather than replaced, so a colour that is already translucent gets a
    // proportionally fainter fill.
    painter.setBrush(colour.withAlpha(colour.a * 0.12).toQColor());
    painter.drawRoundedRect(rect, 2, 2);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(colour.toQColor(), 1));
    // A 1 pixel pen is centred on its path. Moving the path in by half a pixel puts it on whole
    // pixels inside the fill: for edges at 10 and 50 the strokes cover 10 to 11 and 49 to 50.
    painter.drawRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
    painter.restore();
}

// Drawn over the area's visible part; it never takes the pointer.
class VhRubberBandRegion::Highlight : public QWidget {
  public:
    explicit Highlight(VhRubberBandRegion* region) : QWidget(region), region_(region) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const std::optional<QRectF> rect = region_->paintedRect();
        if (!rect) return;
        QPainter painter(this);
        // The rectangle is in viewport coordinates and needs no mapping, because resizeEvent lays
        // this widget exactly over the viewport.
        paintSelectionHighlight(painter, this, *rect, QRectF(rect_()));
    }

  private:
    QRect rect_() const { return rect(); }
    VhRubberBandRegion* region_;
};

VhRubberBandRegion::VhRubberBandRegion(QAbstractScrollArea* area, QWidget* parent)
    : QWidget(parent), area_(area), highlight_(nullptr) {
    VhKeyState::ensureInstalled();
    area_->setParent(this);
    area_->viewport()->installEventFilter(this);
    controller_ = area_->verticalScrollBar();
    // Created after the area became a child, so it stacks above the area.
    highlight_ = new Highlight(this);
    highlight_->hide();
}

VhRubberBandRegion::~VhRubberBandRegion() {
    // The periodic callback captures a bare this, so it must not outlive the region.
    ticker_.cancel();
    if (keyHandlerInstalled_) qApp->removeEventFilter(this);
}

void VhRubberBandRegion::setScrollController(QScrollBar* controller) {
    if (controller == controller_) return;
    const bool wasListening = listening_ != nullptr;
    unlistenToController();
    controller_ = controller;
    if (wasListening) listenToController();
}

void VhRubberBandRegion::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The area is sized first, because the viewport's place and size, used for the highlight,
    // follow from it.
    area_->setGeometry(rect());
    highlight_->setGeometry(QRect(area_->viewport()->mapTo(this, QPoint(0, 0)), area_->viewport()->size()));
}

double VhRubberBandRegion::areaHeight() const {
    return area_->viewport()->height();
}
double VhRubberBandRegion::areaWidth() const {
    return area_->viewport()->width();
}

double VhRubberBandRegion::scrollOffset() const {
    if (!controller_) return 0;
    // The fractional offset counts only while it still rounds to the bar's value. With 100.4
    // stored and the bar at 100 the result is 100.4; once something else moves the bar to 130, the
    // result is 130.
    if (exactOffset_ && std::lround(*exactOffset_) == controller_->value()) return *exactOffset_;
    return controller_->value();
}

double VhRubberBandRegion::edgeZone() const {
    // The cap of a third keeps the middle of a short area free of scrolling: a height of 90 gives
    // zones of 30, a height of 600 the default maximum of 40.
    return std::min(areaHeight() / 3, edgeZoneMax);
}

// The speed grows linearly with depth into a zone and is held at full speed past the edge. With a
// zone of 40 and a speed of 1400, y = 10 gives -1400 * 30 / 40 = -1050. Inside the area a zone
// counts only once armed, but a pointer beyond the edge scrolls regardless. A zone of zero takes
// the early returns, which avoid dividing by it.
double VhRubberBandRegion::velocity() const {
    const double zone = edgeZone();
    const double d = current_.y();
    const double h = areaHeight();
    if (d < 0 || (zone > 0 && topArmed_ && d < zone)) {
        if (zone <= 0) return -autoScrollSpeed;
        return -autoScrollSpeed * std::clamp((zone - d) / zone, 0.0, 1.0);
    }
    if (d > h || (zone > 0 && bottomArmed_ && d > h - zone)) {
        if (zone <= 0) return autoScrollSpeed;
        return autoScrollSpeed * std::clamp((d - (h - zone)) / zone, 0.0, 1.0);
    }
    return 0;
}

bool VhRubberBandRegion::eventFilter(QObject* watched, QEvent* event) {
    if (watched == area_->viewport()) {
        switch (event->type()) {
            case QEvent::MouseButtonPress: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                const bool wasTracking = tracking_;
                press(mouse, area_->viewport()->mapFromGlobal(mouse->globalPosition()));
                // Only a press that began tracking is consumed; others go on to the area's own
                // content.
                if (tracking_ && !wasTracking) return true;
                break;
            }
            case QEvent::MouseMove:
                if (tracking_) {
                    auto* mouse = static_cast<QMouseEvent*>(event);
                    move(area_->viewport()->mapFromGlobal(mouse->globalPosition()));
                    return true;
                }
                break;
            case QEvent::MouseButtonRelease:
                if (tracking_ && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
                    release();
                    return true;
                }
                break;
            case QEvent::Hide:
            case QEvent::UngrabMouse:
                // The release may never arrive once the viewport is hidden or loses the mouse
                // grab, so the gesture ends here.
                if (tracking_) cancelPointer();
                break;
            default:
                break;
        }
        return false;
    }
    // The application-wide key handler, installed only while dragging.
    if (keyHandlerInstalled_ && (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->type() == QEvent::KeyPress && key->key() == Qt::Key_Escape && dragging_) {
            stopDragging();
            // Tracking stays on, so moves up to the release are still consumed but cannot start a
            // new drag. The release then reports no end, because dragging_ is already false.
            cancelled_ = true;
            if (onCancel_) runtime::runGuarded(runtime::area::varnholt, u"rubber band cancel", onCancel_);
            return true;
        }
        if (isModifierKey(key->key()) && dragging_) {
            // The key-state tracker sees this event after us: read the keys once it has.
            QPointer<VhRubberBandRegion> self(this);
            QMetaObject::invokeMethod(
                this,
                [self] {
                    if (self && self->dragging_) self->updateDetails();
                },
                Qt::QueuedConnection);
        }
    }
    return false;
}

void VhRubberBandRegion::press(QMouseEvent* event, QPointF local) {
    if (tracking_) return;
    if (event->pointingDevice() && event->pointingDevice()->type() != QInputDevice::DeviceType::Mouse) return;
    if (event->source() != Qt::MouseEventNotSynthesized) return;
    // The second test rejects a left press made while another button is held.
    if (event->button() != Qt::LeftButton || event->buttons() != Qt::LeftButton) return;
    if (isContextMenuPress(this, event)) return;
    if (canStartAt_ && !canStartAt_(local)) return;
    tracking_ = true;
    start_ = current_ = local;
    // Fixing the start in content coordinates keeps it on the same content: y = 50 at scroll
    // offset 200 is stored as 250.
    startInContent_ = local + QPointF(0, scrollOffset());
    dragging_ = false;
    cancelled_ = false;
    const double zone = edgeZone();
    // A press that begins inside an edge zone leaves that zone unarmed, so selecting near the edge
    // does not scroll at once. updateDetails arms it when the pointer has left the zone.
    topArmed_ = zone <= start_.y();
    bottomArmed_ = start_.y() <= areaHeight() - zone;
}

void VhRubberBandRegion::move(QPointF local) {
    if (!tracking_ || cancelled_) return;
    current_ = local;
    if (!dragging_) {
        const QPointF delta = current_ - start_;
        // Straight-line distance: with the default of 4, a move of (2, 3) is about 3.6 and stays a
        // press, while (3, 3) is about 4.2 and starts the drag. The rectangle still begins at the
        // press point.
        if (std::hypot(delta.x(), delta.y()) < startDistance) return;
        startDragging();
    }
    updateDetails();
}

void VhRubberBandRegion::startDragging() {
    dragging_ = true;
    listenToController();
    if (!keyHandlerInstalled_) {
        // Qt runs the filter installed last first, which is why the key handler defers reading the
        // modifiers.
        qApp->installEventFilter(this);
        keyHandlerInstalled_ = true;
    }
}

void VhRubberBandRegion::updateDetails() {
    const double zone = edgeZone();
    const double h = areaHeight();
    if (current_.y() >= zone) topArmed_ = true;
    if (current_.y() <= h - zone) bottomArmed_ = true;
    const double offset = scrollOffset();
    // The end is held to the visible area while velocity() uses the raw pointer. With height 600
    // and offset 200, a pointer at y = 650 ends the rectangle at 800 but scrolls at full speed.
    const QPointF end(std::clamp(current_.x(), 0.0, std::max(0.0, areaWidth())),
                      std::clamp(current_.y(), 0.0, std::max(0.0, h)) + offset);
    VhRubberBandDetails details;
    details.rect = QRectF(startInContent_, end).normalized();
    details.viewportRect = details.rect.translated(0, -offset);
    details.additive = brisquel::isApplePlatform(this) ? isMetaHeld() : isControlHeld();
    details.extend = isShiftHeld();
    if (!last_ || !(*last_ == details)) {
        const bool first = !last_;
        last_ = details;
        setPainted(details.viewportRect);
        // A callback may delete the region or end the drag, so both are checked after each call
        // before members are used again.
        QPointer<VhRubberBandRegion> self(this);
        if (first && onStarted_)
            runtime::runGuarded(runtime::area::varnholt, u"rubber band start", [&] { onStarted_(details); });
        if (!self || !dragging_) return;
        if (onChanged_)
            runtime::runGuarded(runtime::area::varnholt, u"rubber band change", [&] { onChanged_(details); });
        if (!self || !dragging_) return;
    }
    if (velocity() != 0) {
        if (!ticker_.active()) {
            // Both time values restart with the ticker, so the first tick does not count the pause
            // since an earlier run.
            tickerStartMs_ = brisquel::BqScope::clockOf(this).nowMs();
            lastTickSeconds_ = 0;
            ticker_ = brisquel::BqScope::schedulerOf(this).periodic(kFrame, [this] { tick(); });
        }
    } else {
        ticker_.cancel();
    }
}

void VhRubberBandRegion::tick() {
    const double elapsed = double(brisquel::BqScope::clockOf(this).nowMs() - tickerStartMs_) / 1000.0;
    const double dt = elapsed - lastTickSeconds_;
    lastTickSeconds_ = elapsed;
    const double v = velocity();
    if (!dragging_ || v == 0 || !controller_) {
        ticker_.cancel();
        return;
    }
    if (dt <= 0) return;
    const double offset = scrollOffset();
    const double next =
        std::clamp(offset + v * dt, double(controller_->minimum()), double(controller_->maximum()));
    if (next == offset) {
        ticker_.cancel();
        return;
    }
    // Must be stored before setValue, whose signal reads scrollOffset() synchronously. At 35
    // pixels per second a 16 ms frame adds 0.56: from 100 the offset goes to 100.56, then 101.12,
    // and the bar shows 101 both times.
    exactOffset_ = next;
    // The scroll listener runs the update, so the rectangle follows the content.
    controller_->setValue(int(std::lround(next)));
    // If the bar settled on another value, the stored fraction no longer describes it and is
    // dropped.
    if (controller_ && controller_->value() != std::lround(next)) exactOffset_.reset();
}

void VhRubberBandRegion::listenToController() {
    if (!controller_ || listening_ == controller_) return;
    listening_ = controller_;
    scrollConnection_ = connect(controller_, &QScrollBar::valueChanged, this,
                                runtime::guarded(runtime::area::varnholt, u"rubber band scroll", [this] {
                                    if (dragging_ && isVisible()) updateDetails();
                                }));
}

void VhRubberBandRegion::unlistenToController() {
    disconnect(scrollConnection_);
    listening_ = nullptr;
}

// Leaves tracking_ and cancelled_ alone, which lets Escape end the drag while the button is still
// down. Clearing last_ makes the next drag report a start again.
void VhRubberBandRegion::stopDragging() {
    ticker_.cancel();
    unlistenToController();
    if (keyHandlerInstalled_) {
        qApp->removeEventFilter(this);
        keyHandlerInstalled_ = false;
    }
    dragging_ = false;
    last_.reset();
    exactOffset_.reset();
    setPainted(std::nullopt);
}

void VhRubberBandRegion::reset() {
    stopDragging();
    tracking_ = false;
    cancelled_ = false;
}

void VhRubberBandRegion::release() {
    // Copied before reset() clears last_. A plain click never set dragging_, so it reports no end.
    const std::optional<VhRubberBandDetails> details = dragging_ ? last_ : std::nullopt;
    reset();
    if (details && onEnded_)
        runtime::runGuarded(runtime::area::varnholt, u"rubber band end", [&] { onEnded_(*details); });
}

void VhRubberBandRegion::cancelPointer() {
    // After Escape this is false, so losing the pointer later does not report a second cancel.
    const bool wasDragging = dragging_;
    reset();
    if (wasDragging && onCancel_)
        runtime::runGuarded(runtime::area::varnholt, u"rubber band cancel", onCancel_);
}

void VhRubberBandRegion::setPainted(std::optional<QRectF> rect) {
    if (painted_ == rect) return;
    painted_ = rect;
    highlight_->setVisible(rect.has_value());
    if (rect) highlight_->raise();
    highlight_->update();
}

}  // namespace pebbla::varnholt
