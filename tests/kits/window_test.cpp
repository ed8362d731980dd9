/*
 * Drives the window wrapper against a fake native window and a fake display system, from set-up to
 * close and exit requests. The fake native window writes the commands it receives into a list of
 * strings, so tests compare both the calls and their order, and its plain fields stand for the
 * state the wrapper reads back. Events are injected by calling the listener that set-up
 * registered, and host requests travel through a linked pair of messengers. Most operations
 * therefore need setUp first, and coroutines are run to their end with runTask before anything is
 * checked.
 */
#include "kits/varnholt/window/vh_window.h"
#include "platform/embedding/messenger.h"
#include "platform/embedding/method_channel.h"
#include "tests/support/fake_time.h"

#include "platform/runtime/log.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <stdexcept>

using namespace pebbla::varnholt;
using pebbla::embedding::EncodableValue;
using pebbla::embedding::MessengerPair;
using pebbla::embedding::MethodChannel;
using pebbla::test::runTask;

namespace {

// Two conditions decide the fit: enough of the window lies on the work areas, and its title strip
// meets one. With 820 px of height, a top at 800 leaves 280 px visible, about 34%, and passes; a
// top at 900 leaves 180 px, about 22%, and fails. A top at -30 fails although 790 px are visible,
// because the strip lies above the area. At -26 the strip reaches 2 px into it, which is enough.
// An empty or inverted rectangle does not fit.
TEST(VhWindowFitTest, TheFittingRule) {
    const VhRect display{0, 0, 1920, 1080};
    const VhRect right{1920, 0, 3840, 1080};
    struct Row {
        const char* what;
        VhRect window;
        std::vector<VhRect> areas;
        bool fits;
    } rows[] = {
        {"inside one display", {100, 100, 1380, 920}, {display}, true},
        {"no displays", {100, 100, 1380, 920}, {}, false},
        {"on a display that is gone", {2000, 100, 3280, 920}, {display}, false},
        {"half on each of two displays", {1280, 100, 2560, 920}, {display, right}, true},
        {"mostly below the display, title strip on it", {0, 800, 1280, 1620}, {display}, true},
        {"under a quarter on the display", {0, 900, 1280, 1720}, {display}, false},
        {"title strip above every work area", {0, -30, 1280, 790}, {{0, 0, 1920, 1080}}, false},
        {"title strip meeting the area by 2 px", {0, -26, 1280, 794}, {display}, true},
        {"empty width", {100, 100, 100, 900}, {display}, false},
        {"negative height", {100, 900, 800, 100}, {display}, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(VhWindow::boundsFitDisplays({row.window, false}, row.areas), row.fits) << row.what;
    }
}

// show, hide and setFullScreen change the state that later queries return. maximize and setBounds
// are just recorded, so a test that needs another frame or a maximized window sets the fields
// itself.
struct FakeNative : VhNativeWindow {
    QStringList calls;
    // This is x, y, width and height, unlike VhRect, which holds four edges.
    VhNativeRect frame{10, 20, 1000, 700};
    bool maximized = false;
    bool visible = false;
    std::vector<VhWindowListener> listeners;
    bool fullScreen = false;

    QString title() const override { return {}; }
    void setTitle(const QString& t) override { calls << "title " + t; }
    void unmaximize() override { calls << "unmaximize"; }
    void hide() override {
        visible = false;
        calls << "hide";
    }
    // arg() prints a whole double without decimals, so 900.0 appears as "900" in the expected
    // strings.
    void setMinimumSize(double w, double h) override { calls << QStringLiteral("min %1x%2").arg(w).arg(h); }
    void setSize(double w, double h) override { calls << QStringLiteral("size %1x%2").arg(w).arg(h); }
    void center() override { calls << "center"; }
    void setBounds(double x, double y, double w, double h) override {
        calls << QStringLiteral("bounds %1,%2 %3x%4").arg(x).arg(y).arg(w).arg(h);
    }
    void maximize() override { calls << "maximize"; }
    void setTitleBarStyle(VhTitleBarStyle s) override { calls << "titleBar " + memberName(s); }
    // A bool is formatted as a number, hence "buttons 1" and "fullScreen 0" in the expected lists.
    void setControlButtonsVisible(bool v) override { calls << QStringLiteral("buttons %1").arg(v); }
    // Listeners are kept in a list so that a second registration would be noticed. The id is the
    // new count, so the first listener gets 1.
    std::int64_t addEventListener(VhWindowListener l) override {
        listeners.push_back(std::move(l));
        return static_cast<std::int64_t>(listeners.size());
    }
    void close() override { calls << "close"; }
    void minimize() override { calls << "minimize"; }
    bool isFullScreen() const override { return fullScreen; }
    void setFullScreen(bool on) override {
        fullScreen = on;
        calls << QStringLiteral("fullScreen %1").arg(on);
    }
    void startDragging() override { calls << "drag"; }
    void performTitleBarDoubleClick() override { calls << "titleBarDoubleClick"; }
    bool isVisible() const override { return visible; }
    void show() override {
        visible = true;
        calls << "show";
    }
    void focus() override { calls << "focus"; }
    VhNativeRect bounds() const override { return frame; }
    bool isMaximized() const override { return maximized; }
};

struct FakeSystem : VhNativeWindowSystem {
    std::shared_ptr<FakeNative> window = std::make_shared<FakeNative>();
    std::vector<VhNativeRect> areas{{0, 0, 1920, 1050}};
    bool displaysFail = false;
    int workAreaReads = 0;

    std::shared_ptr<VhNativeWindow> current() override { return window; }
    std::vector<VhNativeRect> displayWorkAreas() override {
        // Counted before the possible throw, so a failed read counts too.
        ++workAreaReads;
        if (displaysFail) throw std::runtime_error("no displays");
        return areas;
    }
};

// The first size is the default one and the second the minimum, as the recorded "size 1280x820"
// and "min 900x600" show.
void setUp(VhWindow& window, std::optional<VhWindowBounds> bounds,
           pebbla::embedding::Messenger* messenger = nullptr) {
    runTask(window.setUp(bounds, QSizeF(1280, 820), QSizeF(900, 600), QStringLiteral("Pebbla"),
                         VhTitleBarStyle::hidden, messenger));
}

// The order matters: centring depends on the size, so it follows it, and the window is shown and
// focused last, when its title, size and title bar are already in place.
TEST(VhWindowTest, SetUpWithoutSavedBoundsCentresTheDefaultSize) {
    FakeSystem system;
    VhWindow window(system);
    setUp(window, std::nullopt);
    EXPECT_EQ(system.window->calls, (QStringList{"title Pebbla", "min 900x600", "size 1280x820", "center",
                                                 "titleBar hidden", "buttons 1", "show", "focus"}));
    // Without saved bounds there is nothing to fit, so the displays are not read.
    EXPECT_EQ(system.workAreaReads, 0);
    EXPECT_TRUE(window.ready());
    EXPECT_TRUE(window.titleBarHidden());
}

TEST(VhWindowTest, SavedBoundsAreUsedOnlyWhenTheyFit) {
    {
        FakeSystem system;
        VhWindow window(system);
        // The edges become an origin and a size for the native call: 1100 - 100 = 1000 and 750 -
        // 50 = 700.
        setUp(window, VhWindowBounds{{100, 50, 1100, 750}, true});
        EXPECT_TRUE(system.window->calls.contains("bounds 100,50 1000x700"));
        EXPECT_TRUE(system.window->calls.contains("maximize"));
    }
    {
        // Left on a display that is no longer connected: default size, and the maximised flag is ignored.
        FakeSystem system;
        VhWindow window(system);
        setUp(window, VhWindowBounds{{3000, 50, 4000, 750}, true});
        EXPECT_TRUE(system.window->calls.contains("size 1280x820"));
        EXPECT_FALSE(system.window->calls.contains("maximize"));
    }
}

TEST(VhWindowTest, UnreadableDisplaysKeepTheSavedBoundsAndLog) {
    FakeSystem system;
    system.displaysFail = true;
    VhWindow window(system);
    // The sink lambda captures nothing, so the list must be static. It outlives the test and is
    // cleared first in case the test runs again in the same process.
    static QStringList messages;
    messages.clear();
    pebbla::runtime::setLogSink([](const QString& line) { messages << line; });
    // These bounds lie far below the fake work area and would be refused by the fitting rule.
    // Seeing them applied shows that a failed display read skips the check.
    setUp(window, VhWindowBounds{{-500, 9000, 500, 9700}, false});
    pebbla::runtime::setLogSink({});
    EXPECT_TRUE(system.window->calls.contains("bounds -500,9000 1000x700"));
    EXPECT_EQ(messages, QStringList{"VhWindow: telas indisponíveis (std::runtime_error)"});
}

TEST(VhWindowTest, NoNativeWindowConfiguresNothing) {
    FakeSystem system;
    system.window.reset();
    // Answers with a null window, which setUp has to accept without configuring anything.
    struct Empty : FakeSystem {
        std::shared_ptr<VhNativeWindow> current() override { return nullptr; }
    } empty;
    VhWindow window(empty);
    MessengerPair link;
    setUp(window, std::nullopt, &link.app);
    EXPECT_FALSE(window.ready());
    // The messenger was passed in, yet set-up without a native window does not register the
    // channel handler.
    EXPECT_FALSE(link.app.hasHandler(VhWindow::kChannel));
    EXPECT_FALSE(window.readBounds().has_value());
    runTask(window.showAndFocus());  // harmless without a window
}

TEST(VhWindowTest, ASecondSetUpKeepsOneListenerAndEventsBecomeBounds) {
    FakeSystem system;
    VhWindow window(system);
    setUp(window, std::nullopt);
    setUp(window, std::nullopt);
    // An ASSERT, because front() below would be undefined on an empty list.
    ASSERT_EQ(system.window->listeners.size(), 1u);
    EXPECT_EQ(window.listenerId(), 1);

    QSignalSpy bounds(&window, &VhWindow::boundsChanged);
    system.window->frame = {40, 30, 1200, 800};
    system.window->maximized = true;
    // The payloads are not trusted: every bounds event re-reads the window.
    for (int kind : {3, 4, 5, 6, 7, 11}) {
        auto event = VhWindowEvent::fromNative(VhWindowEvent::toNative(kind, -999, -999));
        ASSERT_TRUE(event);
        runTask(system.window->listeners.front()(*event));
    }
    ASSERT_EQ(bounds.count(), 4);
    // The -999 payload values appear nowhere. The frame gives the edges 40 + 1200 = 1240 and 30 +
    // 800 = 830, and the maximized flag comes from the window as well.
    EXPECT_EQ(bounds.at(3).at(0).value<VhWindowBounds>(), (VhWindowBounds{{40, 30, 1240, 830}, true}));
}

QCoro::Task<bool> answer(bool value) {
    co_return value;
}
// The co_return after the throw is not reached, but it makes this a coroutine. The exception then
// waits in the task, as if a real handler had failed while being awaited.
QCoro::Task<bool> fail() {
    throw std::logic_error("guard broke");
    co_return true;
}

// The handler's answer decides: true lets the close go ahead, false calls the event's cancel
// function. A handler that throws counts as a refusal, so an error cannot close the window.
TEST(VhWindowTest, CloseRequestsWaitForTheHandler) {
    FakeSystem system;
    VhWindow window(system);
    setUp(window, std::nullopt);
    bool cancelled = false;
    // The flag is reset for each request, otherwise an earlier cancellation would be read as the
    // answer to a later one. A failing ASSERT in here leaves the lambda, not the test.
    auto request = [&] {
        cancelled = false;
        auto event = VhWindowEvent::fromNative(VhWindowEvent::closeRequestData(7), [&] { cancelled = true; });
        ASSERT_TRUE(event);
        EXPECT_EQ(event->closeRequest->id(), 7u);
        runTask(system.window->listeners.front()(*event));
    };
    request();
    EXPECT_FALSE(cancelled);  // no handler yet: the close goes ahead
    window.setCloseRequestHandler([] { return answer(false); });
    request();
    EXPECT_TRUE(cancelled);
    window.setCloseRequestHandler([] { return fail(); });
    request();
    EXPECT_TRUE(cancelled) << "an undecided close keeps the window";
    window.setCloseRequestHandler([] { return answer(true); });
    request();
    EXPECT_FALSE(cancelled);
}

TEST(VhWindowTest, WindowOperationsReachTheNativeWindowOnlyWhenThereIsOne) {
    FakeSystem system;
    VhWindow window(system);
    window.close();  // before set-up: no native window, nothing happens
    setUp(window, std::nullopt);
    // Drops the calls made by set-up, so the list below holds just the operations.
    system.window->calls.clear();
    window.close();
    window.minimize();
    // Toggling reads the current state and sets the opposite. The fake stores the new value, so
    // the second call turns full screen off again.
    window.toggleFullScreen();
    window.toggleFullScreen();
    window.startDragging();
    window.performTitleBarDoubleClick();
    EXPECT_EQ(system.window->calls, (QStringList{"close", "minimize", "fullScreen 1", "fullScreen 0", "drag",
                                                 "titleBarDoubleClick"}));
}

// Set-up has already shown the window before the spy is attached, so showing it again emits
// nothing. Two hides give one signal and the next show gives the second, hence false and then
// true.
TEST(VhWindowTest, ShownReportsOnlyChangesOfVisibility) {
    FakeSystem system;
    VhWindow window(system);
    setUp(window, std::nullopt);
    QSignalSpy shown(&window, &VhWindow::shown);
    runTask(window.showAndFocus());
    EXPECT_EQ(shown.count(), 0);
    window.hide();
    window.hide();
    runTask(window.showAndFocus());
    ASSERT_EQ(shown.count(), 2);
    EXPECT_FALSE(shown.at(0).at(0).toBool());
    EXPECT_TRUE(shown.at(1).at(0).toBool());
}

TEST(VhWindowTest, HostChannelAnswersReopenAndExitRequests) {
    FakeSystem system;
    VhWindow window(system);
    MessengerPair link;
    setUp(window, std::nullopt, &link.app);
    // Calls made on the host end of the pair arrive at the handler that setUp registered on the
    // app end.
    MethodChannel host(link.host, VhWindow::kChannel);
    QSignalSpy reopen(&window, &VhWindow::reopenRequested);

    EXPECT_TRUE(runTask(host.invoke("reopen")).isNull());
    EXPECT_EQ(reopen.count(), 1);
    // With no exit handler installed, the request is granted.
    EXPECT_EQ(runTask(host.invoke("exitRequested")), EncodableValue("exit"));
    window.setExitRequestHandler([] { return answer(false); });
    EXPECT_EQ(runTask(host.invoke("exitRequested")), EncodableValue("cancel"));
    window.setExitRequestHandler([] { return answer(true); });
    EXPECT_EQ(runTask(host.invoke("exitRequested")), EncodableValue("exit"));
    EXPECT_TRUE(runTask(host.invoke("somethingElse")).isNull());

    static QStringList messages;
    messages.clear();
    pebbla::runtime::setLogSink([](const QString& line) { messages << line; });
    // A failing exit handler lets the exit proceed, the reverse of a close request, where a
    // failure keeps the window. The log line names the request and the exception type, not its
    // text.
    window.setExitRequestHandler([] { return fail(); });
    EXPECT_EQ(runTask(host.invoke("exitRequested")), EncodableValue("exit"));
    pebbla::runtime::setLogSink({});
    EXPECT_EQ(messages, QStringList{"VhWindow: pedido de sair (std::logic_error)"});
}

}  // namespace
