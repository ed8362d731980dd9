/*
 * Times widget frames through an application-wide event filter and lets coroutines wait for a
 * painted one. The filter delivers layout and window update requests itself: layout time piles up
 * until the next window update closes it into one timing, which goes to the listeners, then the
 * after-frame callback, then the waiters. Around that sit the request for a frame of a given
 * window, statistics over durations and the process's memory figures.
 */
#include "devhooks/dev_frames.h"

#include "platform/runtime/scheduler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace pebbla::devhooks {

using namespace std::chrono_literals;

// The first call needs a live application object, since the constructor takes it as parent and
// filters its events.
FrameMonitor& FrameMonitor::instance() {
    // Lives with the application object, which owns it.
    static FrameMonitor* monitor = new FrameMonitor;
    return *monitor;
}

FrameMonitor::FrameMonitor() : QObject(qApp) {
    qApp->installEventFilter(this);
}

int FrameMonitor::addListener(Listener listener) {
    // Ids start at 1, which leaves 0 to mean "no listener" in FrameTimingsCollector.
    const int id = nextId_++;
    listeners_.emplace_back(id, std::move(listener));
    return id;
}

void FrameMonitor::removeListener(int id) {
    std::erase_if(listeners_, [id](const auto& entry) { return entry.first == id; });
}

QCoro::Task<bool> FrameMonitor::paintedFrameEnd(std::chrono::milliseconds limit) {
    // A wait that timed out leaves its entry in the list; finished ones are dropped here so they
    // do not pile up.
    std::erase_if(paintWaiters_, [](const auto& waiter) { return waiter.isDone(); });
    runtime::SharedResult<bool> painted;
    paintWaiters_.push_back(painted);
    runtime::TimerHandle timer =
        runtime::systemScheduler().singleShot(limit, [painted]() mutable { painted.setValue(false); });
    // Either a painted frame (true) or the timer (false) completes the wait, whichever comes
    // first.
    const bool ended = co_await painted;
    timer.cancel();
    co_return ended;
}

bool FrameMonitor::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    // sendEvent below brings the same event back through this filter; without the flag it would
    // recurse without end. Layout requests nested in a frame also pass here, so their time counts
    // as raster.
    if (inside_) {
        if (type == QEvent::Paint) painted_ = true;
        return false;
    }
    if (type != QEvent::UpdateRequest && type != QEvent::LayoutRequest) return false;
    const bool frame =
        type == QEvent::UpdateRequest &&
        (watched->isWindowType() || (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()));
    if (type == QEvent::UpdateRequest && !frame) return false;
    if (type == QEvent::LayoutRequest && !watched->isWidgetType()) return false;
    // Delivered here, inside the timing, and then kept from being delivered again.
    inside_ = true;
    painted_ = false;
    QElapsedTimer stopwatch;
    stopwatch.start();
    QCoreApplication::sendEvent(watched, event);
    const qint64 us = stopwatch.nsecsElapsed() / 1000;
    inside_ = false;
    if (!frame) {
        pendingBuildUs_ += us;
        return true;
    }
    // Layouts of 300 and 500 us followed by an update of 2000 us give {800, 2000}.
    const FrameTiming timing{pendingBuildUs_, us};
    pendingBuildUs_ = 0;
    ++frames_;
    // Iterates over a copy, so a listener may add or remove listeners while it runs.
    const auto listeners = listeners_;
    for (const auto& [id, listener] : listeners) listener(timing);
    if (afterFrame_) afterFrame_();
    // A frame without a paint leaves the waiters in place for a later one. The list is emptied
    // before they complete, so a wait begun meanwhile joins the next frame.
    if (painted_)
        for (auto& waiter : std::exchange(paintWaiters_, {})) waiter.setValue(true);
    return true;
}

FrameTimingsCollector::FrameTimingsCollector() {
    id_ = FrameMonitor::instance().addListener([this](const FrameTiming& t) { timings_.push_back(t); });
}

FrameTimingsCollector::~FrameTimingsCollector() {
    stop();
}

void FrameTimingsCollector::stop() {
    // Safe to repeat: the destructor calls it again after an explicit stop, and the timings stay
    // readable.
    if (id_) FrameMonitor::instance().removeListener(id_);
    id_ = 0;
}

DurationStats durationStats(std::vector<qint64> durations) {
    DurationStats stats;
    if (durations.empty()) return stats;
    std::sort(durations.begin(), durations.end());
    const auto n = durations.size();
    stats.worst = durations.back();
    stats.median = durations[n / 2];
    // For 150 durations this is index 148, the second largest; for 10 it is index 9, the worst.
    // The early return for an empty list keeps n - 1 from wrapping.
    const auto p99 = std::clamp<std::size_t>(std::size_t(std::floor(double(n) * 0.99)), 0, n - 1);
    stats.p99 = durations[p99];
    stats.over16_7 =
        int(std::count_if(durations.begin(), durations.end(), [](qint64 d) { return d > 16700; }));
    return stats;
}

namespace {

QPointer<QWidget>& frameWindowHolder() {
    // Becomes null by itself when the window is destroyed, and paintedFrame accepts null.
    static QPointer<QWidget> window;
    return window;
}

}  // namespace

void setFrameWindow(QWidget* window) {
    frameWindowHolder() = window;
}

QWidget* frameWindow() {
    return frameWindowHolder();
}

QCoro::Task<bool> paintedFrame(QWidget* window, std::chrono::milliseconds limit) {
    const QWindow* native = window ? window->windowHandle() : nullptr;
    if (!window || !window->isVisible() || !native || !native->isExposed()) {
        // Nothing reaches the screen: the layouts and the update the frame would have handled run now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        // Runs after the layouts, so the update works on settled geometry.
        if (window) QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
        co_return true;
    }
    // One pixel is enough to make a frame; what is dirty already is painted in the same frame.
    window->update(QRect(0, 0, 1, 1));
    // update() only schedules the paint, so the wait is in place before the frame is delivered.
    auto ending = FrameMonitor::instance().paintedFrameEnd(limit);
    co_return co_await std::move(ending);
}

QCoro::Task<void> nextFrame(QWidget* window) {
    // The outcome is dropped: a caller cannot tell a painted frame from a timeout.
    auto painting = paintedFrame(window ? window : frameWindow());
    co_await std::move(painting);
}

namespace {

qint64 statusMiB(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    const QByteArray prefix(field);
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith(prefix)) continue;
        // "VmRSS:   204800 kB" yields 204800, returned as 200; the division rounds down.
        const qint64 kib = line.mid(prefix.size()).trimmed().split(' ').value(0).toLongLong();
        return kib * 1024 / 1048576;
    }
    return 0;
}

}  // namespace

qint64 residentMiB() {
    return statusMiB("VmRSS:");
}

qint64 peakResidentMiB() {
    return statusMiB("VmHWM:");
}

std::optional<qint64>& firstBoardFrameMicros() {
    static std::optional<qint64> micros;
    return micros;
}

}  // namespace pebbla::devhooks
