/*
 * Checks how a quit or a window close passes through the registered guards. Decision guards are
 * asked first and can cancel; flush guards follow, and a quit is approved only when none of them
 * fails or refuses. The requests come in as direct calls, as a close of the Qt window or as
 * messages from the host's end of a channel. Once a quit is approved, later requests succeed
 * without running a guard again. Hiding the window takes a shorter path that runs the flush guards
 * alone.
 */
#include "shell/close_guards.h"
#include "kits/varnholt/window/vh_widget_window.h"
#include "platform/embedding/method_channel.h"
#include "platform/runtime/log.h"
#include "platform/runtime/shared_result.h"
#include "tests/support/fake_time.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <stdexcept>

using namespace pebbla;
using pebbla::shell::CloseGuards;
using pebbla::test::pumpEvents;
using pebbla::test::runTask;
using varnholt::VhCloseAction;
using varnholt::VhCloseAnswer;

namespace {

// Counts before it suspends, so the number shows how often the guard was started even while the
// gate is closed. The gate is taken by value and so lives in the coroutine's frame.
QCoro::Task<bool> afterGate(runtime::SharedResult<bool> gate, int* runs) {
    ++*runs;
    auto waiting = gate.wait();
    co_return co_await waiting;
}

QCoro::Task<bool> counted(bool answer, int* runs) {
    ++*runs;
    co_return answer;
}

QCoro::Task<bool> throwing(int* runs) {
    ++*runs;
    throw std::runtime_error("could not save");
    // Never reached, but it makes this function a coroutine: the exception is then kept in the
    // task and appears where the guard is awaited, not where it is called.
    co_return true;
}

// An empty answer raises no objection and lets the next guard be asked; `cancel` ends the quit.
QCoro::Task<std::optional<VhCloseAnswer>> decide(std::optional<VhCloseAnswer> answer, int* runs) {
    ++*runs;
    co_return answer;
}

QCoro::Task<std::optional<VhCloseAnswer>> throwingDecision(int* runs) {
    ++*runs;
    throw std::runtime_error("could not ask");
    co_return std::nullopt;
}

// `answer` stays empty until the request completes, which tells a pending request from a refused
// one. Both arguments must outlive the task.
QCoro::Task<void> requestInto(CloseGuards& guards, std::optional<bool>* answer) {
    auto asking = guards.requestQuit();
    *answer = co_await std::move(asking);
}

// The app's window over a real (offscreen) Qt window, as the host hands it over.
struct WindowFixture {
    // Set-up runs to its end before the guards are attached, so they join a window that is ready.
    explicit WindowFixture(VhCloseAction action) : system(&host), window(system), guards(window, action) {
        runTask(window.setUp(std::nullopt, QSizeF(1280, 820), QSizeF(900, 600), QStringLiteral("Pebbla"),
                             varnholt::VhTitleBarStyle::hidden, &channels.app));
        pumpEvents();
        guards.attach();
    }
    QString exitRequested() {
        // Speaks from the host's end of the messenger pair, while the window listens at the app's
        // end.
        embedding::MethodChannel host(channels.host, varnholt::VhWindow::kChannel);
        return *runTask(host.invoke("exitRequested")).toQString();
    }

    // The order of these members matters: `system` takes `host`, `window` takes `system` and
    // `guards` takes `window`, and destruction runs the other way round.
    embedding::MessengerPair channels;
    QWidget host;
    varnholt::VhWidgetWindowSystem system;
    varnholt::VhWindow window;
    CloseGuards guards;
};

class CloseGuardsTest : public testing::Test {
  protected:
    CloseGuardsTest() {
        runtime::setLogSink([this](const QString& line) { log << line; });
    }
    // The sink is shared by the process and captures this object, so it is cleared before `log`
    // goes away.
    ~CloseGuardsTest() override { runtime::setLogSink({}); }
    QStringList log;
};

}  // namespace

TEST_F(CloseGuardsTest, ConcurrentQuitRequestsShareOneRunAndOneAnswer) {
    WindowFixture fixture(VhCloseAction::quit);
    runtime::SharedResult<bool> gate;
    int flushRuns = 0, decisionRuns = 0;
    fixture.guards.addDecisionGuard([&] { return decide(std::nullopt, &decisionRuns); });
    fixture.guards.addFlushGuard([&] { return afterGate(gate, &flushRuns); });

    std::optional<bool> first, second;
    // Both requests start while the gate holds the flush guard, so the second one meets a run in
    // progress.
    auto a = requestInto(fixture.guards, &first);
    auto b = requestInto(fixture.guards, &second);
    pumpEvents();
    EXPECT_TRUE(fixture.guards.quitPending());
    EXPECT_FALSE(first || second);
    gate.setValue(true);
    pumpEvents();
    EXPECT_EQ(first, true);
    EXPECT_EQ(second, true);
    EXPECT_EQ(flushRuns, 1);
    EXPECT_EQ(decisionRuns, 1);
    EXPECT_TRUE(fixture.guards.approved());
    EXPECT_TRUE(runTask(fixture.guards.requestQuit())) << "approved: no guard runs again";
    // A close request takes the same shortcut, and the count below stays at 1.
    EXPECT_TRUE(runTask(fixture.guards.onCloseRequest()));
    EXPECT_EQ(flushRuns, 1);
}

TEST_F(CloseGuardsTest, ACancellingDecisionKeepsTheAppAndFlushesNothing) {
    WindowFixture fixture(VhCloseAction::quit);
    int flushRuns = 0, decisionRuns = 0;
    fixture.guards.addDecisionGuard([&] { return decide(VhCloseAnswer::cancel, &decisionRuns); });
    // This guard would let the quit go on; a count of 1 proves that it was not asked after the
    // cancel.
    fixture.guards.addDecisionGuard([&] { return decide(std::nullopt, &decisionRuns); });
    fixture.guards.addFlushGuard([&] { return counted(true, &flushRuns); });
    EXPECT_EQ(fixture.exitRequested(), "cancel");
    EXPECT_EQ(decisionRuns, 1) << "the first cancel ends the decision at once";
    EXPECT_EQ(flushRuns, 0);
    EXPECT_FALSE(fixture.guards.approved());
    EXPECT_FALSE(fixture.guards.quitPending());
}

// A decision guard that fails cannot say the quit may go on: it is cancelled at once, as by a cancel.
TEST_F(CloseGuardsTest, AThrowingDecisionGuardCancelsTheQuitAtOnceAndIsLoggedOnce) {
    WindowFixture fixture(VhCloseAction::quit);
    int flushRuns = 0, decisionRuns = 0;
    fixture.guards.addDecisionGuard([&] { return throwingDecision(&decisionRuns); });
    fixture.guards.addDecisionGuard([&] { return decide(std::nullopt, &decisionRuns); });
    fixture.guards.addFlushGuard([&] { return counted(true, &flushRuns); });
    EXPECT_EQ(fixture.exitRequested(), "cancel");
    EXPECT_EQ(decisionRuns, 1) << "later decision guards do not run";
    EXPECT_EQ(flushRuns, 0);
    // The line carries the exception's type and not its message.
    EXPECT_EQ(log, QStringList{"janela: falha ao gravar antes de fechar: std::runtime_error"});
    EXPECT_FALSE(fixture.guards.approved());
    EXPECT_FALSE(fixture.guards.quitPending());
    EXPECT_TRUE(fixture.host.isVisible());
}

TEST_F(CloseGuardsTest, AThrowingFlushGuardIsLoggedTheOthersStillRunAndTheQuitIsRefused) {
    WindowFixture fixture(VhCloseAction::quit);
    int runs = 0;
    fixture.guards.addFlushGuard([&] { return throwing(&runs); });
    fixture.guards.addFlushGuard([&] { return counted(true, &runs); });
    EXPECT_FALSE(runTask(fixture.guards.requestQuit()));
    // The failure does not stop the second guard, so what it has to save is still saved, but its
    // true answer cannot outweigh the failure.
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(log, QStringList{"janela: falha ao gravar antes de fechar: std::runtime_error"});
    EXPECT_TRUE(fixture.host.isVisible());
}

// Linux: closing the window is a quit; the host's exit request that follows finds it approved.
TEST_F(CloseGuardsTest, ClosingTheWindowOnLinuxRunsEveryGuardOnceAndQuits) {
    WindowFixture fixture(VhCloseAction::quit);
    int flushRuns = 0, decisionRuns = 0;
    fixture.guards.addDecisionGuard([&] { return decide(std::nullopt, &decisionRuns); });
    fixture.guards.addFlushGuard([&] { return counted(true, &flushRuns); });
    fixture.host.close();
    // The guards' answers come through the event loop, so the window's state is checked only after
    // pumping.
    pumpEvents();
    EXPECT_FALSE(fixture.host.isVisible());
    EXPECT_TRUE(fixture.guards.approved());
    // The approval remains after the close, so this request is answered without raising either
    // count.
    EXPECT_EQ(fixture.exitRequested(), "exit");
    EXPECT_EQ(flushRuns, 1);
    EXPECT_EQ(decisionRuns, 1);
}

TEST_F(CloseGuardsTest, ARefusedCloseOnLinuxKeepsTheWindow) {
    WindowFixture fixture(VhCloseAction::quit);
    int flushRuns = 0;
    fixture.guards.addFlushGuard([&] { return counted(false, &flushRuns); });
    fixture.host.close();
    pumpEvents();
    EXPECT_TRUE(fixture.host.isVisible());
    EXPECT_FALSE(fixture.guards.approved());
    EXPECT_EQ(flushRuns, 1);
}

// macOS: closing hides the window after the flush guards; the Dock's reopen shows it again.
TEST_F(CloseGuardsTest, TheHidePathFlushesHidesAndReopens) {
    WindowFixture fixture(VhCloseAction::hide);
    int flushRuns = 0, decisionRuns = 0;
    fixture.guards.addDecisionGuard([&] { return decide(VhCloseAnswer::cancel, &decisionRuns); });
    // Refuses on purpose: the window hides all the same, because hiding does not wait for a
    // successful flush as a quit does.
    fixture.guards.addFlushGuard([&] { return counted(false, &flushRuns); });
    fixture.host.close();
    pumpEvents();
    EXPECT_FALSE(fixture.host.isVisible());
    EXPECT_EQ(flushRuns, 1);
    EXPECT_EQ(decisionRuns, 0) << "hiding is no quit";
    // Hiding must leave no approval behind, or a later quit would skip its guards.
    EXPECT_FALSE(fixture.guards.approved());

    embedding::MethodChannel host(fixture.channels.host, varnholt::VhWindow::kChannel);
    runTask(host.invoke("reopen"));
    pumpEvents();
    EXPECT_TRUE(fixture.host.isVisible());
}

TEST_F(CloseGuardsTest, TheQuitCommandRunsTheGuardsAndThenClosesTheWindow) {
    WindowFixture fixture(VhCloseAction::hide);
    int flushRuns = 0;
    const auto id = fixture.guards.addFlushGuard([&] { return counted(true, &flushRuns); });
    // The close action is `hide`, yet this is a real quit: the approval below sets it apart from a
    // window that was merely hidden.
    runTask(fixture.guards.closeWindow());
    pumpEvents();
    EXPECT_FALSE(fixture.host.isVisible());
    EXPECT_TRUE(fixture.guards.approved());
    EXPECT_EQ(flushRuns, 1) << "the close request after an approved quit runs nothing";
    fixture.guards.removeFlushGuard(id);
    // With its only flush guard removed, the run has nothing to save and succeeds.
    EXPECT_TRUE(runTask(fixture.guards.runFlushGuards()));
}
