/*
 * Runs timers on virtual time. They sit in a map ordered by due time; advance() takes them out
 * front first, moves the time to each one's due instant, runs its callback and lets the event loop
 * catch up before the next. The map has no lock, so timers are made, cancelled and fired on one
 * thread, while elapsed time goes through the mutex.
 */
#include "tests/support/fake_time.h"

#include <QAbstractEventDispatcher>

namespace pebbla::test {

FakeTime::FakeTime(qint64 startMs) : wallOffsetMs_(startMs) {}

runtime::TimerHandle FakeTime::singleShot(std::chrono::milliseconds delay, std::function<void()> callback) {
    return add(std::max<qint64>(0, delay.count()), 0, std::move(callback));
}

runtime::TimerHandle FakeTime::periodic(std::chrono::milliseconds interval, std::function<void()> callback) {
    // An interval below 1 ms becomes 1, since 0 would mark the entry as single-shot.
    return add(std::max<qint64>(1, interval.count()), std::max<qint64>(1, interval.count()),
               std::move(callback));
}

runtime::TimerHandle FakeTime::add(qint64 delayMs, qint64 intervalMs, std::function<void()> callback) {
    auto state = std::make_shared<runtime::detail::TimerState>();
    // The sequence number breaks ties: timers due at the same instant fire in the order they were
    // added or re-armed.
    const auto key = std::make_pair(elapsed() + delayMs, sequence_++);
    state->onCancel = [this, key] { timers_.erase(key); };
    timers_.emplace(key, Entry{state, std::move(callback), intervalMs});
    return runtime::TimerHandle(std::move(state));
}

void FakeTime::advance(std::chrono::milliseconds by) {
    const qint64 target = elapsed() + std::max<qint64>(0, by.count());
    pumpEvents();
    while (!timers_.empty() && timers_.begin()->first.first <= target) {
        auto node = timers_.extract(timers_.begin());
        Entry entry = std::move(node.mapped());
        setElapsed(node.key().first);
        if (entry.intervalMs > 0) {
            // Re-armed from the due time, not the target: an interval of 100 under advance(250)
            // fires at 100 and 200, then waits for 300. The callback is copied, so cancelling from
            // inside it does not destroy the running function.
            const auto key = std::make_pair(node.key().first + entry.intervalMs, sequence_++);
            entry.state->onCancel = [this, key] { timers_.erase(key); };
            timers_.emplace(key, Entry{entry.state, entry.callback, entry.intervalMs});
        } else {
            entry.state->active = false;
            entry.state->onCancel = nullptr;
        }
        entry.callback();
        pumpEvents();
    }
    setElapsed(target);
    pumpEvents();
}

qint64 FakeTime::elapsed() const {
    std::lock_guard lock(timeMutex_);
    return elapsedMs_;
}

void FakeTime::setElapsed(qint64 ms) {
    std::lock_guard lock(timeMutex_);
    elapsedMs_ = ms;
}

std::size_t FakeTime::pendingTimers() const {
    return timers_.size();
}

void pumpEvents() {
    auto* dispatcher = QAbstractEventDispatcher::instance();
    // Posted work may post more (a resumed coroutine queues its continuation); stop after a few quiet rounds.
    int quietRounds = 0;
    for (int round = 0; round < 10000 && quietRounds < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        const bool didWork = dispatcher && dispatcher->processEvents(QEventLoop::AllEvents);
        quietRounds = didWork ? 0 : quietRounds + 1;
    }
}

}  // namespace pebbla::test
