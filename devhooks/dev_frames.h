#pragma once

#include "platform/runtime/shared_result.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace pebbla::devhooks {

// One painted frame of a top-level window: the layout work handled since the frame before ("build") and
// the paint of the window's backing store with its flush ("raster"), in microseconds.
struct FrameTiming {
    qint64 buildUs = 0;
    qint64 rasterUs = 0;
};

// Watches every frame the widgets paint. Widgets report no frame phases of their own, so each layout
// request and each window update is timed from its delivery to its end.
class FrameMonitor : public QObject {
  public:
    static FrameMonitor& instance();

    // Frames painted since the monitor started.
    quint64 frames() const { return frames_; }
    // True while a frame is being delivered (a window's update request is on the stack).
    bool inFrame() const { return inside_; }
    // Completes at the end of the next frame in which some widget painted: true, or false once `limit`
    // has passed without one.
    QCoro::Task<bool> paintedFrameEnd(std::chrono::milliseconds limit);

    using Listener = std::function<void(const FrameTiming&)>;
    int addListener(Listener listener);
    void removeListener(int id);
    // Runs after each frame (for the first-board-frame mark).
    void setAfterFrame(std::function<void()> callback) { afterFrame_ = std::move(callback); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    FrameMonitor();
    bool inside_ = false;
    bool painted_ = false;
    qint64 pendingBuildUs_ = 0;
    std::vector<runtime::SharedResult<bool>> paintWaiters_;
    quint64 frames_ = 0;
    int nextId_ = 1;
    std::vector<std::pair<int, Listener>> listeners_;
    std::function<void()> afterFrame_;
};

// Collects the frame timings of one measured run; the listener goes with the collector.
class FrameTimingsCollector {
  public:
    FrameTimingsCollector();
    ~FrameTimingsCollector();
    FrameTimingsCollector(const FrameTimingsCollector&) = delete;
    FrameTimingsCollector& operator=(const FrameTimingsCollector&) = delete;
    void stop();
    const std::vector<FrameTiming>& timings() const { return timings_; }

  private:
    int id_ = 0;
    std::vector<FrameTiming> timings_;
};

// The worst, the one at floor(n/2) and the one at floor(n*0.99) of a list, and how many exceed 16.7 ms.
struct DurationStats {
    qint64 worst = 0;
    qint64 median = 0;
    qint64 p99 = 0;
    int over16_7 = 0;
};
DurationStats durationStats(std::vector<qint64> durations);

// The window the hooks' frames are asked of (the main window), set once the harness starts.
void setFrameWindow(QWidget* window);
QWidget* frameWindow();

// How long a wait for a frame lasts at most when the window stops painting meanwhile (minimised, or
// taken off the screen).
inline constexpr std::chrono::milliseconds kFrameLimit{1000};

// One frame of `window`, waited for as a frame, not a pause: an update of the window is requested (it
// joins one already on its way) and the wait ends when that update has been delivered and painted (true),
// or after `limit` (false). A window that is not on screen paints nothing, so its posted layout and update
// work is run at once instead, as a frame run by hand, and the wait ends there.
QCoro::Task<bool> paintedFrame(QWidget* window, std::chrono::milliseconds limit = kFrameLimit);

// paintedFrame of the frame window.
QCoro::Task<void> nextFrame(QWidget* window);

// The process's resident memory now and at its peak, in whole MiB (0 when the system tells nothing).
qint64 residentMiB();
qint64 peakResidentMiB();

// The time from start-up to the first frame painted after the board reported loaded, once known.
std::optional<qint64>& firstBoardFrameMicros();

}  // namespace pebbla::devhooks
