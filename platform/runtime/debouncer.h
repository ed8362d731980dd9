#pragma once

#include "platform/runtime/scheduler.h"

#include <chrono>
#include <functional>

namespace pebbla::runtime {

// Calls the latest action once `delay` has passed without a new call: each call restarts the wait.
class Debouncer {
  public:
    Debouncer(Scheduler& scheduler, std::chrono::milliseconds delay);
    ~Debouncer();
    Debouncer(const Debouncer&) = delete;
    Debouncer& operator=(const Debouncer&) = delete;

    void call(std::function<void()> action);
    void cancel();
    // Runs a pending action now.
    void flush();
    bool pending() const { return timer_.active(); }

  private:
    Scheduler& scheduler_;
    std::chrono::milliseconds delay_;
    TimerHandle timer_;
    std::function<void()> action_;
};

// Calls its action once after `delay` counted from the first call; calls while it waits neither
// restart the wait nor replace the action (a "saving…" hint shows 500 ms after the save began).
class OneShotDelay {
  public:
    OneShotDelay(Scheduler& scheduler, std::chrono::milliseconds delay);
    ~OneShotDelay();
    OneShotDelay(const OneShotDelay&) = delete;
    OneShotDelay& operator=(const OneShotDelay&) = delete;

    void start(std::function<void()> action);
    void cancel();
    bool pending() const { return timer_.active(); }

  private:
    Scheduler& scheduler_;
    std::chrono::milliseconds delay_;
    TimerHandle timer_;
};

}  // namespace pebbla::runtime
