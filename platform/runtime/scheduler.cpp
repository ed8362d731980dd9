/*
 * Implements timers on QTimer, with one TimerState shared by a timer's handles and its timeout
 * callback. Cancelling clears the active flag and runs the hook that stops and deletes the QTimer;
 * a single shot clears flag and hook itself when it fires.
 */
#include "platform/runtime/scheduler.h"

#include "platform/runtime/boundary.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace pebbla::runtime {

void TimerHandle::cancel() {
    if (!state_ || !state_->active) return;
    // Cleared before the hook runs, so a repeated or nested cancel returns early.
    state_->active = false;
    if (auto onCancel = std::move(state_->onCancel)) onCancel();
}

namespace {

class QtScheduler final : public Scheduler {
  public:
    TimerHandle singleShot(std::chrono::milliseconds delay, std::function<void()> callback) override {
        return start(delay, std::move(callback), true);
    }
    TimerHandle periodic(std::chrono::milliseconds interval, std::function<void()> callback) override {
        return start(interval, std::move(callback), false);
    }

  private:
    TimerHandle start(std::chrono::milliseconds delay, std::function<void()> callback, bool once) {
        auto state = std::make_shared<detail::TimerState>();
        auto* timer = new QTimer(QCoreApplication::instance());
        timer->setTimerType(Qt::PreciseTimer);
        timer->setSingleShot(once);
        // The application object owns the timer and may delete it before a handle is cancelled;
        // the guarded pointer then reads null.
        QPointer<QTimer> guard(timer);
        state->onCancel = [guard] {
            if (!guard) return;
            guard->stop();
            guard->deleteLater();
        };
        // The timer holds its state, so a timer whose handles were all dropped still fires.
        QObject::connect(timer, &QTimer::timeout, timer,
                         [alive = state, timer, once, callback = std::move(callback)] {
                             if (!alive->active) return;
                             if (once) {
                                 // Settled before the callback runs, so inside it active() is
                                 // already false and cancel() does nothing.
                                 alive->active = false;
                                 alive->onCancel = nullptr;
                                 // Deferred, because the timer is still emitting the signal that
                                 // runs this lambda.
                                 timer->deleteLater();
                             }
                             runGuarded(area::appBloc, u"timer callback failed", callback);
                         });
        // A negative delay counts as zero: -5 ms becomes 0 ms, which still waits for the event
        // loop.
        timer->start(std::max<std::chrono::milliseconds>(delay, std::chrono::milliseconds(0)));
        return TimerHandle(std::move(state));
    }
};

}  // namespace

Scheduler& systemScheduler() {
    static QtScheduler scheduler;
    return scheduler;
}

}  // namespace pebbla::runtime
