#pragma once

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>

namespace pebbla::runtime {

namespace detail {
struct TimerState {
    bool active = true;
    std::function<void()> onCancel;
};
}  // namespace detail

// A handle to one scheduled timer. Copies share the timer; dropping every handle does not cancel it,
// so owners that outlive their timers cancel them explicitly (usually in their destructor).
class TimerHandle {
  public:
    TimerHandle() = default;
    explicit TimerHandle(std::shared_ptr<detail::TimerState> state) : state_(std::move(state)) {}

    // Stops the timer; harmless when it already fired or was cancelled.
    void cancel();
    // True while a single-shot timer has not fired yet, or a periodic one runs.
    bool active() const { return state_ && state_->active; }

  private:
    std::shared_ptr<detail::TimerState> state_;
};

// Timers on the UI thread's event loop. Callbacks never run inside the call that schedules them.
class Scheduler {
  public:
    virtual ~Scheduler() = default;
    virtual TimerHandle singleShot(std::chrono::milliseconds delay, std::function<void()> callback) = 0;
    virtual TimerHandle periodic(std::chrono::milliseconds interval, std::function<void()> callback) = 0;
};

// The process-wide scheduler backed by Qt timers.
Scheduler& systemScheduler();

// Awaitable pause: `co_await sleepFor(scheduler, 600ms);`.
class SleepAwaiter {
  public:
    SleepAwaiter(Scheduler& scheduler, std::chrono::milliseconds delay)
        : scheduler_(scheduler), delay_(delay) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
        timer_ = scheduler_.singleShot(delay_, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}

  private:
    Scheduler& scheduler_;
    std::chrono::milliseconds delay_;
    TimerHandle timer_;
};

inline SleepAwaiter sleepFor(Scheduler& scheduler, std::chrono::milliseconds delay) {
    return {scheduler, delay};
}

}  // namespace pebbla::runtime
