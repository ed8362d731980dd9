/*
 * Throws from inside each kind of callback the event loop or a channel can run, and checks that
 * the failure is contained and logged. Two tables are crossed: one says what is thrown, the other
 * how the callback is reached. Each pairing runs under its own log capture, which takes over the
 * process-wide log sink for that time. A last test checks the exact text of the line for standard
 * exceptions.
 */
#include "platform/runtime/boundary.h"
#include "platform/embedding/method_channel.h"
#include "platform/runtime/event_loop.h"
#include "platform/runtime/log.h"
#include "platform/runtime/log_areas.h"
#include "platform/runtime/scheduler.h"
#include "platform/runtime/shared_result.h"
#include "tests/support/fake_time.h"

#include <QObject>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using namespace pebbla::runtime;
using pebbla::test::pumpEvents;
using pebbla::test::runTask;

namespace {

// Not derived from std::exception, as a third-party library or a careless callback might throw.
struct ForeignError {
    int code = 3;
};

// The sink holds this object's address, so it must not be copied or moved while capturing. The
// destructor installs an empty sink, not the previous one, so two captures must not overlap.
struct LogCapture {
    std::vector<QString> lines;
    LogCapture() {
        setLogSink([this](const QString& line) { lines.push_back(line); });
    }
    ~LogCapture() { setLogSink({}); }
};

using Thrower = std::function<void()>;

struct ThrownKind {
    const char* name;
    Thrower raise;
};

// Neither kind can be caught as std::exception; only a catch-all handler stops them.
const ThrownKind kThrownKinds[] = {
    {"foreign type", [] { throw ForeignError{}; }},
    {"int", [] { throw 42; }},
};

// One way the event loop or a thread calls into our code: `install` arranges for `raise` to be called
// from that boundary, `drive` makes it happen.
struct BoundaryKind {
    const char* name;
    // Does both steps in one call: sets up the callback and makes it run. The test pumps once more
    // afterwards for whatever is still queued.
    std::function<void(const Thrower& raise)> run;
};

// The awaited result is set by posted work, so the task suspends first and throws later, from the
// event loop, when startDetached has already returned. `raise` is taken by value because the
// coroutine frame must still own it then.
QCoro::Task<void> throwAfterASuspension(Thrower raise) {
    SharedResult<void> later;
    post([later]() mutable { later.setValue(); });
    co_await later.wait();
    raise();
}

const BoundaryKind kBoundaryKinds[] = {
    {"guarded slot",
     [](const Thrower& raise) {
         QObject sender;
         QObject::connect(&sender, &QObject::objectNameChanged,
                          guarded(area::mural, u"rename", [raise](const QString&) { raise(); }));
         // The name changes from empty to "renamed", so the signal is emitted and the slot runs
         // inside this call; no pumping is needed.
         sender.setObjectName(QStringLiteral("renamed"));
     }},
    {"Qt timer",
     [](const Thrower& raise) {
         QTimer::singleShot(0, guarded(area::editor, u"tick", [raise] { raise(); }));
         pumpEvents();
     }},
    {"scheduler timer",
     [](const Thrower& raise) {
         // The callback is passed without guarded(), so catching and logging are up to the
         // scheduler itself. The same holds for post() below.
         auto handle = systemScheduler().singleShot(0ms, [raise] { raise(); });
         pumpEvents();
     }},
    {"posted work",
     [](const Thrower& raise) {
         post([raise] { raise(); });
         pumpEvents();
     }},
    {"detached task",
     [](const Thrower& raise) {
         startDetached(area::sync, u"push", throwAfterASuspension(raise));
         pumpEvents();
     }},
    {"detached task failing at once",
     [](const Thrower& raise) {
         // A QCoro task starts running when it is called, so this one has already failed when
         // startDetached receives it. The thrower is a parameter, not a capture, because the
         // closure is a temporary while the frame keeps its own copy of parameters.
         startDetached(area::sync, u"push", [](Thrower r) -> QCoro::Task<void> {
             r();
             co_return;
         }(raise));
     }},
    {"messenger handler",
     [](const Thrower& raise) {
         pebbla::embedding::MessengerPair pair;
         pair.app.setHandler(
             "raw", [raise](const QByteArray&, const pebbla::embedding::Messenger::Reply&) { raise(); });
         // The handler throws before it replies, yet the sender's task must end, with a "no_reply"
         // error envelope as its answer.
         const auto reply = runTask(pair.host.send("raw", "x"));
         ASSERT_TRUE(reply.has_value());
         EXPECT_EQ(pebbla::embedding::MethodCodec::decodeResult(*reply).errorCode, "no_reply");
     }},
    {"channel handler",
     [](const Thrower& raise) {
         pebbla::embedding::MessengerPair pair;
         pebbla::embedding::MethodChannel server(pair.app, "test/boundary");
         // The throw happens in a coroutine body, so it is carried by the returned task and does
         // not leave the handler call directly.
         server.setCallHandler(
             [raise](pebbla::embedding::MethodCall) -> QCoro::Task<pebbla::embedding::MethodResult> {
                 raise();
                 co_return pebbla::embedding::MethodResult::success({});
             });
         pebbla::embedding::MethodChannel client(pair.host, "test/boundary");
         // The caller still gets an answer: an error reply, not silence.
         EXPECT_THROW(runTask(client.invoke("boom")), pebbla::embedding::ChannelException);
         pumpEvents();
     }},
};

}  // namespace

// Whatever a callback throws at a boundary, the program goes on and exactly one line names the failure
// (its kind only: nothing of a foreign value reaches the log).
TEST(Boundary, EveryKindCatchesForeignThrowsAndLogsOneLine) {
    for (const auto& boundary : kBoundaryKinds) {
        for (const auto& thrown : kThrownKinds) {
            SCOPED_TRACE(std::string(boundary.name) + " / " + thrown.name);
            LogCapture log;
            boundary.run(thrown.raise);
            // Gives a second, late log line the chance to arrive, so that the count below also
            // catches a failure reported twice.
            pumpEvents();
            ASSERT_EQ(log.lines.size(), 1u);
            EXPECT_TRUE(log.lines[0].endsWith(u": unknown")) << log.lines[0].toStdString();
        }
    }
}

TEST(Boundary, LinesCarryTheAreaWhatAndKindOfAStandardError) {
    LogCapture log;
    // The result tells whether the body ran to its end: false after a throw, true otherwise. The
    // successful call adds no line, which is why two lines are expected below and not three.
    EXPECT_FALSE(
        runGuarded(area::barraLateral, u"open", [] { throw std::out_of_range("secret note text"); }));
    EXPECT_TRUE(runGuarded(area::barraLateral, u"open", [] {}));
    // Both names are temporaries that are gone when callback(1) runs, so guarded() must keep its
    // own copies for the second line to come out right.
    auto callback =
        guarded(QStringLiteral("conta"), QStringLiteral("refresh"), [](int) { throw std::bad_alloc(); });
    callback(1);
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], u"barra lateral: open: std::out_of_range");
    EXPECT_EQ(log.lines[1], u"conta: refresh: std::bad_alloc");
}
