/*
 * Checks when window bounds and pane settings reach the preference store, and in what exact text.
 * The fixture emits the window's boundsChanged signal itself, and the saver waits on a fake clock
 * before it writes, so a test decides whether the delay runs out, a quit forces the write or
 * dispose cancels it. Pane setters take no such delay: their writes and notifications are read
 * after pumping events. A store that records writes shows their number and order and still keeps
 * the values for loading back.
 */
#include "shell/window_bounds_saver.h"
#include "kits/varnholt/window/vh_widget_window.h"
#include "platform/preferences/preference_store.h"
#include "platform/runtime/log.h"
#include "tests/support/fake_time.h"

#include <gtest/gtest.h>

#include <QWidget>

using namespace std::chrono_literals;
using namespace pebbla;
using pebbla::shell::WindowBoundsSaver;
using pebbla::test::FakeTime;
using pebbla::test::runTask;
using varnholt::VhRect;
using varnholt::VhWindowBounds;
using varnholt::WindowLayoutPrefs;

namespace {

struct CountingStore : platform::MemoryPreferenceStore {
    std::vector<std::pair<QString, QString>> writes;
    void write(const QString& key, const QString& text) override {
        // The base write comes first, so a write that throws leaves no entry in the list.
        platform::MemoryPreferenceStore::write(key, text);
        writes.emplace_back(key, text);
    }
};

class BoundsSaverTest : public testing::Test {
  protected:
    // Only x varies, which is enough to tell one position from another.
    VhWindowBounds at(double x) { return {VhRect::fromXywh(x, 20, 1280, 820), false}; }
    // No real window moves: the system has no host widget, and the signal alone drives the saver.
    void moveTo(const VhWindowBounds& bounds) { emit window.boundsChanged(bounds); }

    FakeTime time;
    std::shared_ptr<CountingStore> store = std::make_shared<CountingStore>();
    std::shared_ptr<WindowLayoutPrefs> prefs = WindowLayoutPrefs::overStore(store);
    varnholt::VhWidgetWindowSystem system{nullptr};
    varnholt::VhWindow window{system};
    // Last member, so it is destroyed before the window, the preferences and the clock it works
    // with.
    WindowBoundsSaver saver{varnholt::VhWindowLayout{}, prefs, window, time};
};

}  // namespace

TEST_F(BoundsSaverTest, ADragWritesOnceHalfASecondAfterItsLastEvent) {
    // Events fall at 0, 100, up to 900 ms, and each restarts the wait. The loop ends at 1000 ms,
    // 100 ms after the last event; 399 more make 499, still silent, and one more makes 500 and
    // writes.
    for (int i = 0; i < 10; ++i) {
        moveTo(at(100 + i));
        time.advance(100ms);
    }
    EXPECT_TRUE(store->writes.empty());
    EXPECT_EQ(saver.layout().bounds, at(109)) << "the layout in force follows at once";
    time.advance(399ms);
    EXPECT_TRUE(store->writes.empty());
    time.advance(1ms);
    ASSERT_EQ(store->writes.size(), 1u);
    EXPECT_EQ(store->writes[0].first, "desktop_window_bounds");
    EXPECT_EQ(store->writes[0].second, at(109).toStoredText());
    // Shows that the timer fires once and does not repeat.
    time.advance(5s);
    EXPECT_EQ(store->writes.size(), 1u);
}

TEST_F(BoundsSaverTest, AQuitSoonAfterAResizeWritesOnceAndTheTimerStaysDead) {
    moveTo(at(300));
    time.advance(200ms);
    // Only 200 ms of the 500 have passed, so the save has to write at once and also cancel the
    // timer, or the same bounds would be written again later.
    EXPECT_TRUE(runTask(saver.saveBoundsBeforeExit()));
    ASSERT_EQ(store->writes.size(), 1u);
    time.advance(2s);
    EXPECT_EQ(store->writes.size(), 1u);
    EXPECT_EQ(time.pendingTimers(), 0u);
    EXPECT_TRUE(runTask(saver.saveBoundsBeforeExit())) << "nothing pending: nothing written";
    EXPECT_EQ(store->writes.size(), 1u);
}

TEST_F(BoundsSaverTest, StoresTheExactTextAndReadsItBack) {
    moveTo({VhRect::fromXywh(-12.5, 40, 1280, 820), true});
    // Flush writes without waiting for the delay; the clock is never advanced in this test.
    runTask(saver.flush());
    ASSERT_EQ(store->writes.size(), 1u);
    // The text is a stored format: whole numbers keep their ".0" and the fields keep this order,
    // so a change here affects saved layouts.
    EXPECT_EQ(store->writes[0].second,
              R"({"x":-12.5,"y":40.0,"width":1280.0,"height":820.0,"maximized":true})");
    const varnholt::VhWindowLayout loaded = runTask(prefs->load());
    EXPECT_EQ(loaded.bounds, (VhWindowBounds{VhRect::fromXywh(-12.5, 40, 1280, 820), true}));
}

TEST_F(BoundsSaverTest, AFailedWriteIsLoggedAndTheNextMoveWritesAgain) {
    QStringList log;
    runtime::setLogSink([&](const QString& line) { log << line; });
    store->failWrites = true;
    moveTo(at(1));
    time.advance(500ms);
    // The log line names the exception type only, not its message or the bounds.
    EXPECT_EQ(
        log,
        QStringList{"janela: falha nas preferências do leiaute: pebbla::platform::PreferenceStoreException"});
    store->failWrites = false;
    // The failure must not stop the saver: a new move starts a new wait, and this time the write
    // goes through.
    moveTo(at(2));
    time.advance(500ms);
    // The sink is global and holds a reference to the local list, so it is removed before that
    // list goes out of scope.
    runtime::setLogSink({});
    EXPECT_EQ(store->values.value("desktop_window_bounds"), at(2).toStoredText());
}

TEST_F(BoundsSaverTest, DisposeStopsListeningAndWritesNothingPending) {
    moveTo(at(5));
    saver.dispose();
    // Covers both halves of dispose: the wait begun by the first move is dropped, and this second
    // move is no longer heard.
    moveTo(at(6));
    time.advance(1s);
    EXPECT_TRUE(store->writes.empty());
}

TEST_F(BoundsSaverTest, PaneSettersNotifyStoreTheChangedFieldAndSurviveARestart) {
    int notified = 0;
    QObject::connect(&saver, &WindowBoundsSaver::layoutChanged, [&] { ++notified; });
    saver.setSidebarWidth(312.5);
    saver.setSidebarWidth(312.5);  // equal: nothing
    saver.toggleSidebar();
    saver.setInspectorWidth(400);
    saver.setInspectorVisible(false);
    saver.setInspectorVisible(false);
    pebbla::test::pumpEvents();
    // Six calls, two of them repeats of the current value: four notifications.
    EXPECT_EQ(notified, 4);
    // Each setter writes its own key only, in call order, and a width of 400 is stored as "400.0".
    EXPECT_EQ(store->writes,
              (std::vector<std::pair<QString, QString>>{{"desktop_sidebar_width", "312.5"},
                                                        {"desktop_sidebar_visible", "false"},
                                                        {"desktop_inspector_width", "400.0"},
                                                        {"desktop_inspector_visible", "false"}}));
    // The next start reads what was stored.
    const varnholt::VhWindowLayout loaded = runTask(WindowLayoutPrefs::overStore(store)->load());
    EXPECT_EQ(loaded.sidebarWidth, 312.5);
    EXPECT_FALSE(loaded.sidebarVisible);
    EXPECT_EQ(loaded.inspectorWidth, 400);
    EXPECT_FALSE(loaded.inspectorVisible);
    // A NaN width is a change, stored as the text form and read back as the default.
    saver.setSidebarWidth(std::nan(""));
    saver.setSidebarWidth(std::nan(""));
    pebbla::test::pumpEvents();
    // NaN is not equal to itself, so the repeat that was ignored for 312.5 counts as a change
    // here: 4 plus 2 makes 6.
    EXPECT_EQ(notified, 6);
}
