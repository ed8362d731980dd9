/*
 * Drives title-bar double-click detection and the activity listener with synthetic presses,
 * pointer moves and key strokes. The title-bar tests put a window over a 1000 by 700 host, give
 * the area a 44 px strip and a fake clock, and read the outcome off the host, which is maximized
 * once two presses count as a double click. The gap between presses exists only on the fake clock,
 * while the window's reaction needs the event queue pumped before it is read.
 */
#include "shell/input_areas.h"
#include "kits/varnholt/window/vh_widget_window.h"
#include "tests/support/fake_time.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

using namespace std::chrono_literals;
using namespace pebbla;
using pebbla::test::FakeTime;
using pebbla::test::pumpEvents;

namespace {

struct Fixture {
    Fixture() : system(&host), window(system) {
        host.resize(1000, 700);
        strip = new QWidget(&host);
        strip->setGeometry(0, 0, 1000, 44);
        pebbla::test::runTask(window.setUp(std::nullopt, QSizeF(1000, 700), QSizeF(900, 600), "Pebbla",
                                           varnholt::VhTitleBarStyle::hidden, nullptr));
        pumpEvents();
    }
    QWidget host;
    QWidget* strip;
    // Declared after the host and before the window, because each is built from the one above it
    // and destruction runs the other way round.
    varnholt::VhWidgetWindowSystem system;
    varnholt::VhWindow window;
    FakeTime time;
};

}  // namespace

TEST(TitleBarDragArea, TwoPressesCloseInTimeAndPlaceAreOneDoubleClick) {
    const struct {
        const char* what;
        std::chrono::milliseconds gap;
        QPointF second;
        // Each failing row breaks one limit only: the second press is 120 px away but in time, or
        // in the same place but 400 ms late.
        bool zooms;
    } rows[] = {
        {"150 ms and 20 px apart", 150ms, {120, 10}, true},
        {"150 ms but 120 px apart", 150ms, {220, 10}, false},
        {"400 ms apart", 400ms, {100, 10}, false},
    };
    for (const auto& row : rows) {
        // A fresh fixture per row, so neither a maximized host nor an earlier press carries over.
        Fixture f;
        shell::TitleBarDragArea area(f.strip, f.window, f.time);
        area.onPress({100, 10});
        f.time.advance(row.gap);
        area.onPress(row.second);
        pumpEvents();
        EXPECT_EQ(f.host.isMaximized(), row.zooms) << row.what;
    }
}

TEST(TitleBarDragArea, AThirdQuickPressStartsANewPairAndRealClicksReachTheStrip) {
    Fixture f;
    shell::TitleBarDragArea area(f.strip, f.window, f.time);
    int stripPresses = 0;
    struct Counter : QObject {
        int* presses;
        explicit Counter(int* p) : presses(p) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::MouseButtonPress) ++*presses;
            // Returning false lets the press travel on to the strip; true would swallow it.
            return false;
        }
    } counter(&stripPresses);
    f.strip->installEventFilter(&counter);  // installed last, so it sees the press before the area

    QTest::mousePress(f.strip, Qt::LeftButton, {}, QPoint(50, 20));
    QTest::mouseRelease(f.strip, Qt::LeftButton, {}, QPoint(50, 20));
    f.time.advance(100ms);
    QTest::mousePress(f.strip, Qt::LeftButton, {}, QPoint(55, 22));
    QTest::mouseRelease(f.strip, Qt::LeftButton, {}, QPoint(55, 22));
    pumpEvents();
    EXPECT_TRUE(f.host.isMaximized());
    f.time.advance(100ms);
    // Same place and only 100 ms after the second press, so both limits hold; it must not pair
    // because the second press is already spent.
    area.onPress({55, 22});  // a third quick press: the start of a new pair, no second zoom
    pumpEvents();
    EXPECT_TRUE(f.host.isMaximized());
    // Two, not three: the last press was handed straight to the area and never went through the
    // strip's events.
    EXPECT_EQ(stripPresses, 2) << "the strip still gets its own presses";
}

TEST(ActivityListener, PointerAndKeysCountAndTheKeysStillReachTheField) {
    QWidget window;
    auto* field = new QLineEdit(&window);
    window.show();
    int activity = 0;
    // The listener gets a callback and no widget, yet it must notice input to both the window and
    // the field.
    shell::ActivityListener listener([&activity] { ++activity; });
    QTest::mouseMove(&window, QPoint(10, 10));
    EXPECT_GT(activity, 0);
    activity = 0;
    field->setFocus();
    QTest::keyClicks(field, "abc");
    EXPECT_EQ(field->text(), "abc");
    // A lower bound of one per letter, since key releases may count as well.
    EXPECT_GE(activity, 3);
}
