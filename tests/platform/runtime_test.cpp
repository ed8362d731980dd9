/*
 * Tests the coroutine and timing helpers without real waiting. Timers run on a fake clock that
 * moves when a test advances it, so each step decides exactly which of them have fired.
 * Resumptions queued on the event loop run when events are pumped or a task is run to its end.
 * Most tests append short texts to a list, so that order, number and content are checked in one
 * comparison.
 */
#include "platform/runtime/coalescer.h"
#include "platform/runtime/debouncer.h"
#include "platform/runtime/log.h"
#include "platform/runtime/named_error.h"
#include "platform/runtime/serial_queue.h"
#include "platform/runtime/shared_result.h"
#include "tests/support/fake_time.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace std::chrono_literals;
using namespace pebbla::runtime;
using pebbla::test::FakeTime;
using pebbla::test::pumpEvents;
using pebbla::test::runTask;

namespace {

// The result and the name are taken by value because the frame needs them after the suspension.
// The log is a reference and must outlive the task.
QCoro::Task<void> waitAndRecord(SharedResult<int> result, std::vector<std::string>& log, std::string name) {
    const int value = co_await result.wait();
    log.push_back(name + "=" + std::to_string(value));
}

class TestError : public NamedError {
  public:
    QString typeName() const override { return QStringLiteral("TestError"); }
    QString detail() const override { return QStringLiteral("kind: detail"); }
};

}  // namespace

TEST(SharedResult, ResumesEveryWaiterInTheOrderTheyBeganWaiting) {
    SharedResult<int> result;
    std::vector<std::string> log;
    // Each call runs at once up to its co_await, so the order of these three lines is the order of
    // waiting.
    auto a = waitAndRecord(result, log, "a");
    auto b = waitAndRecord(result, log, "b");
    auto c = waitAndRecord(result, log, "c");
    result.setValue(7);
    EXPECT_TRUE(log.empty()) << "waiters must resume from the event loop, not inside setValue";
    pumpEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"a=7", "b=7", "c=7"}));

    // A late waiter gets the value at once; a second value is ignored.
    result.setValue(8);
    auto late = waitAndRecord(result, log, "late");
    // No events are pumped in between: with the value already there, the task finishes inside the
    // call. It sees 7, not 8.
    EXPECT_EQ(log.back(), "late=7");

    SharedResult<int> failing;
    failing.setError(std::make_exception_ptr(std::runtime_error("x")));
    EXPECT_THROW(runTask([](SharedResult<int> r) -> QCoro::Task<int> { co_return co_await r; }(failing)),
                 std::runtime_error);
}

// The failure is caught inside, so the task itself ends normally and the outcome shows up in the
// log.
QCoro::Task<void> waitAndRecordFailure(SharedResult<std::string> result, std::vector<std::string>& log,
                                       std::string name) {
    try {
        // Awaited straight from the result, as most callers do, and through wait().
        if (name == "b") {
            auto waiting = result.wait();
            // If the await throws, push_back is never reached, so a waiter leaves one line and not
            // two.
            log.push_back(name + "=" + co_await std::move(waiting));
        } else {
            log.push_back(name + "=" + co_await result);
        }
    } catch (const std::runtime_error& error) {
        log.push_back(name + " failed: " + error.what());
    }
}

// Run under AddressSanitizer: an awaiter shape that GCC 12 destroys twice on a throwing resume shows here.
TEST(SharedResult, AFailureReachesEveryWaiterOnceAndIntact) {
    SharedResult<std::string> result;
    std::vector<std::string> log;
    auto a = waitAndRecordFailure(result, log, "a");
    auto b = waitAndRecordFailure(result, log, "b");
    auto c = waitAndRecordFailure(result, log, "c");
    result.setError(std::make_exception_ptr(std::runtime_error("gone")));
    pumpEvents();
    auto late = waitAndRecordFailure(result, log, "late");
    EXPECT_EQ(log, (std::vector<std::string>{"a failed: gone", "b failed: gone", "c failed: gone",
                                             "late failed: gone"}));
    // An exception of another type would not have been caught in the task and would come out here.
    for (auto* task : {&a, &b, &c, &late}) runTask(std::move(*task));
}

TEST(SerialQueue, RunsJobsInSubmissionOrderAndSurvivesAFailure) {
    FakeTime time;
    SerialQueue queue;
    std::vector<std::string> log;
    auto job = [&](std::string name, std::chrono::milliseconds takes, bool fail) {
        // The job may start long after this call returns, so its parameters are captured by value.
        // A coroutine reads captures from its closure, so the queue must keep the closure alive
        // until the job ends.
        return queue.run([&, name, takes, fail]() -> QCoro::Task<std::string> {
            log.push_back(name + " start");
            co_await sleepFor(time, takes);
            log.push_back(name + " end");
            if (fail) throw std::runtime_error("job failed");
            co_return name;
        });
    };
    auto first = job("first", 50ms, false);
    auto second = job("second", 10ms, true);
    auto third = job("third", 1ms, false);
    // The first job has started at once and no longer counts as pending; the other two wait.
    EXPECT_EQ(queue.pending(), 2u);
    // The jobs take 50 + 10 + 1 = 61 ms one after another. A single advance covers them only
    // because it also resumes tasks on the way, letting the second sleep begin at 50 ms.
    time.advance(100ms);
    EXPECT_EQ(log, (std::vector<std::string>{"first start", "first end", "second start", "second end",
                                             "third start", "third end"}));
    EXPECT_EQ(runTask(std::move(first)), "first");
    // The failure reaches the caller of that job alone, and the third job still runs.
    EXPECT_THROW(runTask(std::move(second)), std::runtime_error);
    EXPECT_EQ(runTask(std::move(third)), "third");
    EXPECT_FALSE(queue.busy());
}

TEST(Coalescer, RequestsDuringARunCauseExactlyOneMoreRun) {
    FakeTime time;
    int runs = 0;
    int overlapping = 0;
    bool inRun = false;
    Coalescer coalescer([&]() -> QCoro::Task<void> {
        if (inRun) ++overlapping;
        inRun = true;
        ++runs;
        co_await sleepFor(time, 100ms);
        inRun = false;
    });
    auto first = coalescer.request();
    // The first run lasts until 100 ms, so the three requests at 10 ms fall inside it and share
    // one follow-up.
    time.advance(10ms);
    auto during1 = coalescer.request();
    auto during2 = coalescer.request();
    auto during3 = coalescer.request();
    time.advance(95ms);  // the first run ends, the follow-up starts
    // The clock stands at 105 ms: the first run ended at 100 and the follow-up lasts until 200.
    EXPECT_EQ(runs, 2);
    // The run under way began before this request and cannot answer it, so a third run follows
    // from 200 to 300 ms.
    auto duringSecond = coalescer.request();
    time.advance(500ms);
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(overlapping, 0);
    EXPECT_FALSE(coalescer.running());
    // Each of the five requests must complete, including those that shared a run.
    for (auto* task : {&first, &during1, &during2, &during3, &duringSecond}) runTask(std::move(*task));
}

TEST(Debouncer, RestartsOnEachCallWhileOneShotDelayDoesNot) {
    FakeTime time;
    Debouncer debouncer(time, 600ms);
    OneShotDelay delay(time, 500ms);
    std::vector<std::string> fired;
    debouncer.call([&] { fired.push_back("save 1"); });
    delay.start([&] { fired.push_back("hint 1"); });
    time.advance(400ms);
    // At 400 ms the debouncer starts over: "save 1" is dropped and "save 2" is due at 1000 ms. The
    // delay ignores its second start while the first is running, so "hint 1" stays due at 500 ms.
    debouncer.call([&] { fired.push_back("save 2"); });
    delay.start([&] { fired.push_back("hint 2"); });
    time.advance(400ms);
    EXPECT_EQ(fired, (std::vector<std::string>{"hint 1"}));
    // Reaches 1000 ms exactly, and a timer due at that very moment must fire.
    time.advance(200ms);
    EXPECT_EQ(fired, (std::vector<std::string>{"hint 1", "save 2"}));

    debouncer.call([&] { fired.push_back("flushed"); });
    // Runs the waiting callback immediately, without any time passing.
    debouncer.flush();
    debouncer.call([&] { fired.push_back("cancelled"); });
    debouncer.cancel();
    time.advance(10s);
    EXPECT_EQ(fired.back(), "flushed");
    // Neither flush nor cancel may leave a timer behind.
    EXPECT_EQ(time.pendingTimers(), 0u);
}

TEST(FakeTime, PeriodicTimersAndSuspend) {
    FakeTime time;
    int ticks = 0;
    auto handle = time.periodic(15s, [&] { ++ticks; });
    // Ticks fall at 15, 30 and 45 s.
    time.advance(46s);
    EXPECT_EQ(ticks, 3);
    const qint64 before = time.nowMs();
    time.suspend(std::chrono::hours(8));
    EXPECT_EQ(time.nowMs() - before, 8 * 3600 * 1000);
    // Awake time is now 46 + 14 = 60 s, just enough for the fourth tick. The clock itself also
    // moved by the eight hours asleep.
    time.advance(14s);
    EXPECT_EQ(ticks, 4) << "time asleep must not count toward timers";
    handle.cancel();
    time.advance(1min);
    EXPECT_EQ(ticks, 4);
}

TEST(Log, OneLineOfAreaWhatAndErrorWithoutForeignMessages) {
    std::vector<QString> lines;
    setLogSink([&](const QString& line) { lines.push_back(line); });
    logFailure(u"mural", u"reload failed", TestError());
    logFailure(u"backup", u"export failed", std::runtime_error("note text that must not be logged"));
    // The sink refers to the local list, so it is removed before an ASSERT can leave the test.
    setLogSink({});
    ASSERT_EQ(lines.size(), 2u);
    // An error derived from NamedError shows its own detail, while for other exceptions the type
    // name alone is logged.
    EXPECT_EQ(lines[0], "mural: reload failed: TestError(kind: detail)");
    EXPECT_EQ(lines[1], "backup: export failed: std::runtime_error");
    // TestError overrides only typeName and detail; what() is put together from the two and
    // matches the logged text.
    EXPECT_STREQ(TestError().what(), "TestError(kind: detail)");
}
