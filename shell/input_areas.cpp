/*
 * Two event filters that watch input without taking it: both end in the base eventFilter, which
 * returns false, so the event goes on to its widget. The drag area keeps two records of a left
 * press, one for a drag that may follow and one for a second press that may follow. A press
 * normally sets both, a release clears only the drag record, and a timer clears the other. The
 * activity filter sits on the application object and calls its callback only for events delivered
 * to widgets.
 */
#include "shell/input_areas.h"

#include "kits/varnholt/window/vh_window.h"
#include "platform/runtime/boundary.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <cmath>

namespace pebbla::shell {

namespace {
const QString kArea = runtime::area::janela.toString();
}

TitleBarDragArea::TitleBarDragArea(QWidget* strip, varnholt::VhWindow& window, runtime::Scheduler& scheduler)
    : QObject(strip), strip_(strip), window_(window), scheduler_(scheduler) {
    if (strip_) strip_->installEventFilter(this);
}

TitleBarDragArea::~TitleBarDragArea() {
    pressTimer_.cancel();
}

void TitleBarDragArea::onPress(QPointF position) {
    // An active timer means the first press is still recent. A press at (10, 10) and one at (70,
    // 90) differ by (60, 80), a distance of exactly 100, which still counts as a pair.
    if (pressTimer_.active() && lastPress_) {
        const QPointF d = position - *lastPress_;
        if (std::hypot(d.x(), d.y()) <= kDoubleClickDistance) {
            pressTimer_.cancel();
            // Clearing both records makes a third press start a new pair, and keeps a move with
            // the button still held from dragging the window.
            lastPress_.reset();
            dragFrom_.reset();
            window_.performTitleBarDoubleClick();
            return;
        }
    }
    lastPress_ = position;
    // The earlier press's timer must not run on and clear the position just stored.
    pressTimer_.cancel();
    QPointer<TitleBarDragArea> self(this);
    pressTimer_ = scheduler_.singleShot(kDoubleClickTime, [self] {
        if (self) self->lastPress_.reset();
    });
}

bool TitleBarDragArea::eventFilter(QObject* watched, QEvent* event) {
    if (watched != strip_) return QObject::eventFilter(watched, event);
    // A return inside this lambda leaves only the lambda; the event still reaches the base call
    // below.
    runtime::runGuarded(kArea, u"área de arrastar", [&] {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick: {
                // Qt's own double click is the second press of its pair: the area keeps its own timing.
                auto* mouse = static_cast<QMouseEvent*>(event);
                if (mouse->button() != Qt::LeftButton) return;
                dragFrom_ = mouse->globalPosition();
                onPress(mouse->globalPosition());
                break;
            }
            case QEvent::MouseMove: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                if (!dragFrom_ || !(mouse->buttons() & Qt::LeftButton)) return;
                if ((mouse->globalPosition() - *dragFrom_).manhattanLength() <
                    QApplication::startDragDistance())
                    return;
                // Cleared before the drag starts, so one press starts at most one window move.
                dragFrom_.reset();
                window_.startDragging();
                break;
            }
            case QEvent::MouseButtonRelease:
                dragFrom_.reset();
                break;
            default:
                break;
        }
    });
    return QObject::eventFilter(watched, event);
}

ActivityListener::ActivityListener(std::function<void()> onActivity, QObject* parent)
    : QObject(parent), onActivity_(std::move(onActivity)) {
    qApp->installEventFilter(this);
}

ActivityListener::~ActivityListener() {
    // The application object may already be gone when this runs.
    if (qApp) qApp->removeEventFilter(this);
}

bool ActivityListener::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TabletPress:
        case QEvent::TouchBegin:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            // An event that travels up to parents passes here once per widget; more reports of one input
            // only restart the idle time again.
            if (watched->isWidgetType() && onActivity_)
                runtime::runGuarded(runtime::area::privacidade, u"falha ao registrar a atividade",
                                    onActivity_);
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace pebbla::shell
