#pragma once

#include "platform/runtime/clock.h"
#include "platform/runtime/scheduler.h"

#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace pebbla::test {

// A fake Clock and Scheduler sharing one virtual time. Nothing happens until a test calls advance():
// timers then fire in due order, each at its own instant, and the event loop's posted work runs between
// them, so coroutine continuations see the time at which they would really run. Timers belong to the
// test's thread; the time itself may be read from any thread (a database job's clock tick).
class FakeTime final : public runtime::Clock, public runtime::Scheduler {
  public:
    // 2026-06-01T12:00:00Z, a weekday at noon, unless a test sets another start.
    explicit FakeTime(qint64 startMs = 1780315200000);

    qint64 nowMs() const override {
        std::lock_guard lock(timeMutex_);
        return wallOffsetMs_ + elapsedMs_;
    }
    runtime::TimerHandle singleShot(std::chrono::milliseconds delay, std::function<void()> callback) override;
    runtime::TimerHandle periodic(std::chrono::milliseconds interval,
                                  std::function<void()> callback) override;

    // Moves virtual time forward, firing every timer that falls due on the way.
    void advance(std::chrono::milliseconds by);
    // The machine slept: wall time jumps, but timers do not count the time asleep (as with Qt's timers).
    void suspend(std::chrono::milliseconds asleep) {
        std::lock_guard lock(timeMutex_);
        wallOffsetMs_ += asleep.count();
    }
    // Sets the wall clock without firing anything (a user changing the system time).
    void setWallClock(qint64 ms) {
        std::lock_guard lock(timeMutex_);
        wallOffsetMs_ = ms - elapsedMs_;
    }

    std::size_t pendingTimers() const;

  private:
    struct Entry {
        std::shared_ptr<runtime::detail::TimerState> state;
        std::function<void()> callback;
        qint64 intervalMs = 0;  // 0 for single-shot
    };
    runtime::TimerHandle add(qint64 delayMs, qint64 intervalMs, std::function<void()> callback);
    qint64 elapsed() const;
    void setElapsed(qint64 ms);

    mutable std::mutex timeMutex_;  // guards the two time fields, not the timers
    qint64 wallOffsetMs_;
    qint64 elapsedMs_ = 0;
    quint64 sequence_ = 0;
    std::map<std::pair<qint64, quint64>, Entry> timers_;
};

// Runs the event loop's posted work until nothing is left (bounded, so a loop that posts forever fails).
void pumpEvents();

namespace detail {
template <typename T>
struct TaskOutcome {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
    bool done = false;
};

template <typename T>
QCoro::Task<void> driveTask(QCoro::Task<T> task, TaskOutcome<T>* outcome, QEventLoop* loop) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            outcome->value.emplace(true);
        } else {
            outcome->value.emplace(co_await task);
        }
    } catch (...) {
        outcome->error = std::current_exception();
    }
    outcome->done = true;
    loop->quit();
}
}  // namespace detail

// Awaits `task` from a test body by running the event loop until it completes; rethrows its error.
// A task still pending after 10 s of real time fails the test (a test that needs virtual time advances
// a FakeTime first).
template <typename T>
T runTask(QCoro::Task<T>&& task) {
    detail::TaskOutcome<T> outcome;
    QEventLoop loop;
    auto driver = detail::driveTask<T>(std::move(task), &outcome, &loop);
    if (!outcome.done) {
        QTimer::singleShot(10000, &loop, [&loop] { loop.quit(); });
        loop.exec();
    }
    if (!outcome.done) throw std::runtime_error("runTask: the task did not complete within 10 s");
    if (outcome.error) std::rethrow_exception(outcome.error);
    if constexpr (!std::is_void_v<T>) return std::move(*outcome.value);
}

}  // namespace pebbla::test
