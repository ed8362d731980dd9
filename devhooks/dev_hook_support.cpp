/*
 * Lets hooks wait for time, painted frames, a hidden window or an idle board without blocking the
 * event loop. The frame waits all go through `paintedFrame` on the shared frame window, and the
 * timed ones through the system scheduler.
 */
#include "devhooks/dev_hook_support.h"

#include "board/board_controller.h"
#include "devhooks/dev_frames.h"
#include "platform/runtime/scheduler.h"
#include "platform/runtime/shared_result.h"
#include "shell/home/home_window_shell.h"

#include <QEvent>
#include <QLineEdit>
#include <QTextEdit>

namespace pebbla::devhooks {

using namespace std::chrono_literals;

QCoro::Task<void> wait(std::chrono::milliseconds delay) {
    co_await runtime::sleepFor(runtime::systemScheduler(), delay);
}

QCoro::Task<void> pumpFrames(int count) {
    for (int i = 0; i < count; ++i) {
        co_await wait(40ms);
        // A pass that wakes inside a frame counts as done after its 40 ms. Four passes therefore
        // take at least 160 ms, but may request fewer than four frames.
        if (FrameMonitor::instance().inFrame()) continue;
        auto painting = paintedFrame(frameWindow());
        co_await std::move(painting);
    }
}

QCoro::Task<void> waitFrames(int count) {
    for (int i = 0; i < count; ++i) {
        auto painting = paintedFrame(frameWindow());
        co_await std::move(painting);
    }
}

QCoro::Task<void> frameEndWithin(std::chrono::milliseconds limit) {
    auto painting = paintedFrame(frameWindow(), limit);
    co_await std::move(painting);
}

namespace {

// Tells one waiter when its window hides or goes.
class HideWatch final : public QObject {
  public:
    // The window is the parent, so Qt deletes the watch along with it, and the destructor then
    // releases the waiter.
    explicit HideWatch(QWidget* window) : QObject(window) { window->installEventFilter(this); }
    ~HideWatch() override { hidden.setValue(true); }
    runtime::SharedResult<bool> hidden;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Hide) hidden.setValue(true);
        return false;
    }
};

}  // namespace

QCoro::Task<bool> windowHidden(QPointer<QWidget> window, std::chrono::milliseconds limit) {
    if (!window) co_return true;
    // A QPointer, because the window may delete the watch during the await; the final delete then
    // acts on null.
    QPointer<HideWatch> watch = new HideWatch(window);
    runtime::SharedResult<bool> hidden = watch->hidden;
    // Visibility is read after the filter is installed, so no hide can slip between the check and
    // the watch.
    if (!window->isVisible()) hidden.setValue(true);
    runtime::TimerHandle timer =
        runtime::systemScheduler().singleShot(limit, [hidden]() mutable { hidden.setValue(false); });
    // The answer is copied out before the watch is deleted, since its destructor also sets true
    // and must not turn a time-out into a success.
    const bool done = co_await hidden;
    timer.cancel();
    delete watch.data();
    co_return done;
}

QCoro::Task<void> waitBoardIdle(QPointer<shell::HomeWindowShell> shell) {
    // `shell` is tested again after each 20 ms sleep, as the window may have gone meanwhile.
    while (shell && (shell->board().reloadRunning() || shell->board().searchRunning() ||
                     shell->board().reloadTimerPending() || shell->board().searchTimerPending()))
        co_await wait(20ms);
}

QLineEdit* titleField(const shell::HomeWindowShell& shell) {
    return shell.editorView() ? shell.editorView()->findChild<QLineEdit*>() : nullptr;
}

QTextEdit* contentField(const shell::HomeWindowShell& shell) {
    return shell.editorView() ? shell.editorView()->findChild<QTextEdit*>() : nullptr;
}

}  // namespace pebbla::devhooks
