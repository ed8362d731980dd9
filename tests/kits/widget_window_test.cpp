/*
 * Runs the window layer on plain QWidgets: the bounds a window opens with, the events it reports,
 * and how a close request is held until it is answered. VhWindow works through a
 * VhWidgetWindowSystem around the host widget, while one test uses VhWidgetNativeWindow directly
 * to hold a close request open. Native data is decoded by VhWindowEvent::fromNative, and
 * VhNativeCallbacks passes the event to a listener and reports the outcome through a
 * VhEventDelivery. Much of this runs in coroutines and queued events, so the tests use runTask()
 * to finish a task and pumpEvents() to let pending events run before they check the result.
 */
#include "kits/varnholt/window/vh_widget_window.h"
#include "platform/runtime/log.h"
#include "platform/runtime/shared_result.h"
#include "tests/support/fake_time.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <limits>
#include <stdexcept>

using namespace pebbla::varnholt;
using pebbla::test::pumpEvents;
using pebbla::test::runTask;

namespace {

// Wraps a ready answer in a task, the form in which a close request handler gives its decision.
QCoro::Task<bool> answer(bool value) {
    co_return value;
}

TEST(VhWidgetWindowTest, SetUpMakesTheHostWindowFramelessAtTheSavedBounds) {
    // Host, system and window are declared in this order because locals are destroyed in reverse:
    // each is given the one before it and must go first.
    QWidget host;
    VhWidgetWindowSystem system(&host);
    VhWindow window(system);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The position is relative to the available area, whose origin need not be 0,0, for example
    // when a panel takes the top of the screen.
    const VhWindowBounds saved{VhRect::fromXywh(screen.x() + 40, screen.y() + 30, 1000, 700), false};
    runTask(window.setUp(saved, QSizeF(1280, 820), QSizeF(900, 600), QStringLiteral("Pebbla"),
                         VhTitleBarStyle::hidden, nullptr));
    EXPECT_TRUE(host.isVisible());
    EXPECT_TRUE(host.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(host.windowTitle(), "Pebbla");
    EXPECT_EQ(host.minimumSize(), QSize(900, 600));
    // The saved 1000 x 700 wins over the 1280 x 820 passed beside it.
    EXPECT_EQ(host.geometry(), QRect(screen.x() + 40, screen.y() + 30, 1000, 700));
    // Reading back gives exactly what was saved, so a window does not drift when its bounds are
    // stored and restored repeatedly.
    EXPECT_EQ(window.readBounds(), saved);
}

TEST(VhWidgetWindowTest, SavedBoundsBelowTheMinimumGrowToIt) {
    QWidget host;
    VhWidgetWindowSystem system(&host);
    VhWindow window(system);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    runTask(window.setUp(VhWindowBounds{VhRect::fromXywh(screen.x() + 10, screen.y() + 10, 400, 300), false},
                         QSizeF(1280, 820), QSizeF(900, 600), QStringLiteral("Pebbla"),
                         VhTitleBarStyle::hidden, nullptr));
    // Only the size is corrected: the saved corner stays, and the window grows right and down from
    // 400 x 300 to 900 x 600.
    EXPECT_EQ(host.pos(), QPoint(screen.x() + 10, screen.y() + 10));
    EXPECT_EQ(host.size(), QSize(900, 600));
}

TEST(VhWidgetWindowTest, MovesBecomeBoundsChangesAndClosesWaitForTheAnswer) {
    QWidget host;
    VhWidgetWindowSystem system(&host);
    VhWindow window(system);
    runTask(window.setUp(std::nullopt, QSizeF(1280, 820), QSizeF(900, 600), QStringLiteral("Pebbla"),
                         VhTitleBarStyle::hidden, nullptr));
    // Events left over from opening the window are handled before the connection is made, so the
    // changes collected below belong to the move.
    pumpEvents();
    std::vector<VhWindowBounds> changes;
    QObject::connect(&window, &VhWindow::boundsChanged,
                     [&](const VhWindowBounds& b) { changes.push_back(b); });
    host.move(host.x() + 10, host.y() + 5);
    pumpEvents();
    ASSERT_FALSE(changes.empty());
    // Only the last change is compared, as one move may be reported in several steps.
    EXPECT_EQ(changes.back(), window.readBounds());

    // The answer is a task, so visibility is checked only after events have run. The same
    // host.close() leaves the window open after false and closes it after true.
    window.setCloseRequestHandler([] { return answer(false); });
    host.close();
    pumpEvents();
    EXPECT_TRUE(host.isVisible());
    window.setCloseRequestHandler([] { return answer(true); });
    host.close();
    pumpEvents();
    EXPECT_FALSE(host.isVisible());
}

TEST(VhNativeEventTest, DecodesTheEventTable) {
    // Kinds 0 to 15 are known. A position comes only with 5, a size only with 6 and a close
    // request only with 11. Kinds 3 to 6 all count as bounds changes, so 3 and 4 report a change
    // without carrying values, and the bounds have to be read from the window.
    for (int kind = 0; kind <= 15; ++kind) {
        const auto event = VhWindowEvent::fromNative(VhWindowEvent::toNative(kind, 12.5, -3));
        ASSERT_TRUE(event) << kind;
        EXPECT_EQ(event->kind, kind);
        EXPECT_EQ(event->position.has_value(), kind == 5) << kind;
        EXPECT_EQ(event->size.has_value(), kind == 6) << kind;
        EXPECT_EQ(event->closeRequest.has_value(), kind == 11) << kind;
        EXPECT_EQ(event->changesBounds(), kind >= 3 && kind <= 6) << kind;
    }
    EXPECT_EQ(VhWindowEvent::fromNative(VhWindowEvent::toNative(5, 12.5, -3))->position,
              (VhNativePoint{12.5, -3}));
    EXPECT_EQ(VhWindowEvent::fromNative(VhWindowEvent::toNative(6, 800, 600))->size,
              (VhNativeSize{800, 600}));
    // The id needs more than 32 bits; cut to 32 it would come back as 0x34567890.
    EXPECT_EQ(VhWindowEvent::fromNative(VhWindowEvent::closeRequestData(0x1234567890ull))->closeRequest->id(),
              0x1234567890ull);
    // 16 is the first number past the table and -1 lies below it. An unknown kind gives no event
    // at all.
    for (int kind : {16, 99, -1})
        EXPECT_FALSE(VhWindowEvent::fromNative(VhWindowEvent::toNative(kind))) << kind;

    // Whole numbers are printed with one decimal, 3 as 3.0, while 4.5 and 0.25 keep their own
    // digits.
    EXPECT_EQ((VhNativeRect{1, 2, 3, 4.5}).toString(), "Rectangle(x: 1.0, y: 2.0, width: 3.0, height: 4.5)");
    EXPECT_EQ((VhNativeSize{3, 4}).toString(), "Size(width: 3.0, height: 4.0)");
    EXPECT_EQ((VhNativePoint{-1, 0.25}).toString(), "Point(x: -1.0, y: 0.25)");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // NaN is unequal to itself, so the fields have to be compared as doubles; a comparison of
    // bytes would call these two equal.
    EXPECT_FALSE((VhNativeRect{nan, 0, 0, 0}) == (VhNativeRect{nan, 0, 0, 0}));
}

// Keeps each value passed to complete(), so a second completion would show up as a second element.
struct RecordedDelivery : VhEventDelivery {
    bool active = true;
    std::vector<bool> completions;
    bool isActive() const override { return active; }
    void complete(bool handled) override { completions.push_back(handled); }
};

// The co_return is never reached, but it makes this function a coroutine: the exception is kept in
// the task and reappears where the task is awaited, instead of leaving the call itself.
QCoro::Task<void> throwing(VhWindowEvent) {
    throw std::runtime_error("listener broke");
    co_return;
}

TEST(VhNativeEventTest, DeliveriesCompleteOnceAndErrorsStayInside) {
    int calls = 0;
    VhWindowListener counting = [&calls](VhWindowEvent) -> QCoro::Task<void> {
        ++calls;
        co_return;
    };
    // Runs one delivery to its end and returns everything complete() received. The active flag is
    // set before the event is handed over, as the decision to call the listener depends on it.
    auto deliver = [&](std::optional<VhWindowEvent> event, VhWindowListener listener, bool active = true) {
        auto delivery = std::make_shared<RecordedDelivery>();
        delivery->active = active;
        runTask(VhNativeCallbacks::deliverEvent(delivery, std::move(event), std::move(listener)));
        return delivery->completions;
    };
    // Kind 16 decodes to an empty optional. The delivery is still completed, with false, so that
    // its sender is not left waiting.
    EXPECT_EQ(deliver(VhWindowEvent::fromNative(VhWindowEvent::toNative(16)), counting),
              std::vector<bool>{false});
    EXPECT_EQ(deliver(VhWindowEvent::fromNative(VhWindowEvent::toNative(5)), counting, false),
              std::vector<bool>{false});
    EXPECT_EQ(calls, 0) << "an unknown event or an inactive delivery calls no listener";
    EXPECT_EQ(deliver(VhWindowEvent::fromNative(VhWindowEvent::toNative(5)), counting),
              std::vector<bool>{true});
    EXPECT_EQ(calls, 1);

    QStringList lines;
    pebbla::runtime::setLogSink([&](const QString& line) { lines << line; });
    EXPECT_EQ(deliver(VhWindowEvent::fromNative(VhWindowEvent::toNative(6)), throwing),
              std::vector<bool>{false});
    // The sink refers to the local list, so it must be removed before the test returns. Only
    // EXPECT checks stand in between, and a failed one does not leave the function early.
    pebbla::runtime::setLogSink({});
    // The log line gives the type of the exception but not its message, "listener broke".
    EXPECT_EQ(lines, QStringList{"janela: o evento da janela falhou: std::runtime_error"});
}

TEST(VhNativeEventTest, ListenerKeysShareTheProcessSaltAndCountUp) {
    auto& callbacks = VhNativeCallbacks::instance();
    const std::int64_t first = callbacks.add([](VhWindowEvent) -> QCoro::Task<void> { co_return; });
    const std::int64_t second = callbacks.add([](VhWindowEvent) -> QCoro::Task<void> { co_return; });
    // A key has the salt in its upper 32 bits and a counter in the lower 32. With salt 7, for
    // example, counters 1 and 2 give 0x700000001 and 0x700000002.
    EXPECT_EQ(first >> 32, static_cast<std::int64_t>(callbacks.salt()));
    EXPECT_EQ(second >> 32, first >> 32);
    EXPECT_EQ((second & 0xffffffff) - (first & 0xffffffff), 1);
    EXPECT_GE(callbacks.salt(), 1u);
    // A salt below 0x80000000 leaves the sign bit clear, so keys are positive and the shift
    // returns the salt unchanged. A salt of at least 1 also means that no key is 0.
    EXPECT_LT(callbacks.salt(), 0x80000000u);
    EXPECT_TRUE(callbacks.revoke(first));
    EXPECT_FALSE(callbacks.revoke(first));
    EXPECT_FALSE(callbacks.find(first));
    // The callbacks object is shared by the process, so a listener left behind would stay
    // registered for later tests.
    callbacks.revoke(second);
}

// The gate and the event are taken by value because the coroutine is still suspended after the
// call has returned, and its frame must own them. The bool behind seen has to live until the
// listener is done.
QCoro::Task<void> waitFor(pebbla::runtime::SharedResult<bool> gate, VhWindowEvent event, bool* seen) {
    if (event.kind != VhWindowEvent::kCloseRequest) co_return;
    *seen = true;
    auto waiting = gate.wait();
    const bool allow = co_await waiting;
    // Doing nothing lets the close go ahead; only cancel() keeps the window open.
    if (!allow) event.closeRequest->cancel();
}

TEST(VhWidgetWindowTest, ACloseRequestStaysOpenUntilItsDeliveryCompletes) {
    QWidget host;
    VhWidgetNativeWindow native(&host);
    host.show();
    // The refusal has to come first: it leaves the window visible for the second round, whereas an
    // allowed close hides it.
    for (bool allow : {false, true}) {
        pebbla::runtime::SharedResult<bool> gate;
        bool seen = false;
        // The lambda is not a coroutine itself but passes its captures on as arguments. A
        // coroutine lambda would reach its captures through the lambda object, which may be gone
        // when it resumes.
        const auto key = native.addEventListener(
            [gate, &seen](VhWindowEvent event) { return waitFor(gate, std::move(event), &seen); });
        host.close();
        host.close();  // a second click while the first is pending asks nothing new
        pumpEvents();
        EXPECT_TRUE(seen);
        EXPECT_TRUE(host.isVisible()) << "still held open";
        // Setting the value lets waitFor() continue, which ends the listener's task and with it
        // the delivery; the window then stays or closes.
        gate.setValue(allow);
        pumpEvents();
        EXPECT_EQ(host.isVisible(), !allow);
        // The listener points to seen, which ends with this round, so it is removed first.
        native.removeEventListener(key);
    }
}

TEST(VhWidgetWindowTest, WorkAreasAreTheScreens) {
    QWidget host;
    VhWidgetWindowSystem system(&host);
    const auto areas = system.displayWorkAreas();
    ASSERT_EQ(areas.size(), static_cast<std::size_t>(QGuiApplication::screens().size()));
    // The primary screen comes first in the list.
    EXPECT_EQ(areas.front().width, QGuiApplication::primaryScreen()->availableGeometry().width());
    // A system may be created without a host; current() is then null, which callers have to
    // expect.
    VhWidgetWindowSystem none(nullptr);
    EXPECT_EQ(none.current(), nullptr);
}

}  // namespace
