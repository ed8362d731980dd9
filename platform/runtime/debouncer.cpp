/*
 * Delays actions on scheduler timers: Debouncer keeps the newest action and restarts its wait with
 * each call, while OneShotDelay ignores calls until its timer ends. Both cancel in their
 * destructors, because dropping a timer handle does not stop the timer.
 */
#include "platform/runtime/debouncer.h"

namespace pebbla::runtime {

Debouncer::Debouncer(Scheduler& scheduler, std::chrono::milliseconds delay)
    : scheduler_(scheduler), delay_(delay) {}

Debouncer::~Debouncer() {
    cancel();
}

void Debouncer::call(std::function<void()> action) {
    timer_.cancel();
    action_ = std::move(action);
    timer_ = scheduler_.singleShot(delay_, [this] {
        // Moved out before it runs, so an action that uses call() again can store a successor
        // without destroying itself mid-run.
        auto action = std::move(action_);
        action_ = nullptr;
        if (action) action();
    });
}

void Debouncer::cancel() {
    timer_.cancel();
    action_ = nullptr;
}

void Debouncer::flush() {
    if (!timer_.active()) return;
    timer_.cancel();
    auto action = std::move(action_);
    action_ = nullptr;
    if (action) action();
}

OneShotDelay::OneShotDelay(Scheduler& scheduler, std::chrono::milliseconds delay)
    : scheduler_(scheduler), delay_(delay) {}

OneShotDelay::~OneShotDelay() {
    cancel();
}

void OneShotDelay::start(std::function<void()> action) {
    if (timer_.active()) return;
    timer_ = scheduler_.singleShot(delay_, std::move(action));
}

void OneShotDelay::cancel() {
    timer_.cancel();
}

}  // namespace pebbla::runtime
