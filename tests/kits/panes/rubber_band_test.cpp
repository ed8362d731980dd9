/*
 * Drives a rubber band selection over a scroll area with hand-made mouse and key events and checks
 * the rectangle, the callbacks and the scrolling near the edges. Region joins the widget to a
 * small model of a board, whose callbacks count calls and work out the selected items. Pointer
 * positions are in viewport coordinates, while items and the reported rect are in content
 * coordinates; the two differ by the scroll offset. A drag runs as press, moveTo and release, and
 * scrolling goes on only when a test advances the virtual time.
 */
#include "kits/brisquel/theme/bq_theme.h"
#include "kits/varnholt/input/vh_keys.h"
#include "kits/varnholt/panes/vh_rubber_band.h"
#include "tests/kits/panes/panes_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <set>
#include <vector>

using namespace pebbla::varnholt;
using namespace pebbla::brisquel;
using namespace std::chrono_literals;
using pebbla::test::FakeTimeScope;

namespace {

// A board-like area: 300 x `height` visible, 2000 px of content with 100 x 100 items every 120 px.
struct Region {
    // First member, so it is destroyed last: the region's scope keeps a pointer to this clock.
    FakeTimeScope time;
    QScrollArea* area = new QScrollArea;
    QWidget* content = new QWidget;
    // Members are initialised in the order they are declared, so the area must stand above the
    // region that takes it.
    VhRubberBandRegion region{area};
    std::vector<QRectF> items;
    // dragBase is the selection as it was when the drag started; additive drags build on it and a
    // cancel goes back to it.
    std::set<int> selected, dragBase;
    int started = 0, changed = 0, ended = 0, cancelled = 0;
    std::optional<VhRubberBandDetails> lastChanged, lastEnded;
    // Last pointer position on the screen, kept so that release() happens where the latest press
    // or move was.
    QPoint global;

    explicit Region(int height = 300) {
        time.placeOn(&region);
        // Without a frame and scroll bars the viewport fills the whole area, so the positions in
        // the tests need no correction.
        area->setFrameShape(QFrame::NoFrame);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        content->resize(300, 2000);
        area->setWidget(content);
        region.resize(300, height);
        for (int row = 0; row < 16; ++row) {
            // The index is row * 2 + col: item 0 is at (10, 10), item 1 at (160, 10), item 2 at
            // (10, 130). The last row ends at 1910, inside the 2000 px of content.
            for (int col = 0; col < 2; ++col) items.emplace_back(10 + col * 150, 10 + row * 120, 100, 100);
        }
        // The board's part: a drag from empty space selects the items it touches.
        region.setCanStartAt([this](QPointF p) {
            // The point arrives in viewport coordinates. At offset 200 a press at y 100 means
            // content y 300, and that is what must miss the items.
            const QPointF inContent = p + QPointF(0, region.scrollController()->value());
            return std::none_of(items.begin(), items.end(),
                                [&](const QRectF& r) { return r.contains(inContent); });
        });
        region.setOnStarted([this](const VhRubberBandDetails&) {
            ++started;
            dragBase = selected;
        });
        region.setOnChanged([this](const VhRubberBandDetails& d) {
            ++changed;
            lastChanged = d;
            // The selection is built anew on every change and not added to, so an item drops out
            // again when the rectangle shrinks away from it.
            std::set<int> hit = (d.additive || d.extend) ? dragBase : std::set<int>{};
            for (int i = 0; i < int(items.size()); ++i) {
                if (items[i].intersects(d.rect)) hit.insert(i);
            }
            selected = hit;
        });
        region.setOnEnded([this](const VhRubberBandDetails& d) {
            ++ended;
            lastEnded = d;
        });
        region.setOnCancel([this] {
            ++cancelled;
            selected = dragBase;
        });
        region.show();
        // The key state is one shared instance, so a key left held by an earlier test would change
        // the modifiers seen in this one.
        VhKeyState::instance().clear();
    }
    QWidget* viewport() const { return area->viewport(); }
    void press(QPoint at, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers mods = Qt::NoModifier) {
        global = viewport()->mapToGlobal(at);
        QMouseEvent e(QEvent::MouseButtonPress, at, global, button, button, mods);
        // sendEvent delivers at once, so the callbacks have already run when this returns and
        // tests can check the counters directly.
        QApplication::sendEvent(viewport(), &e);
    }
    void moveTo(QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        global = viewport()->mapToGlobal(at);
        // As in real Qt move events, no button caused the event, but the left one is listed as
        // held.
        QMouseEvent e(QEvent::MouseMove, at, global, Qt::NoButton, Qt::LeftButton, mods);
        QApplication::sendEvent(viewport(), &e);
    }
    void release() {
        const QPoint at = viewport()->mapFromGlobal(global);
        // The list of held buttons describes the state after the event, so it is empty although
        // the left button caused it.
        QMouseEvent e(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport(), &e);
    }
    void key(QEvent::Type type, int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QKeyEvent e(type, k, mods);
        QApplication::sendEvent(viewport(), &e);
        pebbla::test::pumpEvents();
    }
    int offset() const { return area->verticalScrollBar()->value(); }
};

// One drag: the selection before it, the two corners in viewport coordinates, the modifiers held
// throughout, and the selection expected afterwards.
struct SelectCase {
    const char* name;
    std::set<int> before;
    QPoint from, to;
    Qt::KeyboardModifiers mods;
    std::set<int> after;
};

class RubberBandSelection : public ::testing::TestWithParam<SelectCase> {};

TEST_P(RubberBandSelection, DragAcrossItemsSelectsWhatTheRectangleTouches) {
    const SelectCase c = GetParam();
    Region r;
    r.selected = c.before;
    r.press(c.from, Qt::LeftButton, c.mods);
    // A stop halfway gives the drag an intermediate rectangle, so the result has to come from the
    // final one.
    r.moveTo((c.from + c.to) / 2, c.mods);
    r.moveTo(c.to, c.mods);
    r.release();
    EXPECT_EQ(r.selected, c.after);
    EXPECT_EQ(r.started, 1);
    EXPECT_EQ(r.ended, 1);
    EXPECT_EQ(r.cancelled, 0);
    ASSERT_TRUE(r.lastEnded);
    // Nothing has scrolled, so viewport and content coordinates agree. A drag from (290, 235) to
    // (200, 5) must come out as left 200, top 5, width 90, height 230.
    EXPECT_EQ(r.lastEnded->rect, QRectF(QPointF(c.from), QPointF(c.to)).normalized());
}

// The rectangle from (5, 5) to (50, 200) overlaps item 0 (y 10 to 110) and item 2 (y 130 to 230),
// but not item 1, which starts at x 160. Item 7 stays only when a modifier keeps the earlier
// selection. The gap case runs from x 115 to 140, between columns that end at 110 and start at
// 160.
INSTANTIATE_TEST_SUITE_P(
    Table, RubberBandSelection,
    ::testing::Values(
        // From the gap left of the first column down across two rows of the first column.
        SelectCase{"replacing", {7}, {5, 5}, {50, 200}, Qt::NoModifier, {0, 2}},
        // Control adds to what was selected when the drag started.
        SelectCase{"additive", {7}, {5, 5}, {50, 200}, Qt::ControlModifier, {0, 2, 7}},
        // Shift extends the same way.
        SelectCase{"extend", {7}, {5, 5}, {50, 200}, Qt::ShiftModifier, {0, 2, 7}},
        // Dragged up and left: the rectangle is normalised.
        SelectCase{"upward", {}, {290, 235}, {200, 5}, Qt::NoModifier, {1, 3}},
        // A rectangle through the gaps only touches nothing.
        SelectCase{"gap", {4}, {115, 5}, {140, 290}, Qt::NoModifier, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

TEST(VhRubberBandTest, PressesThatNeverStartARectangle) {
    struct Row {
        const char* name;
        QPoint at;
        Qt::MouseButton button;
        Qt::KeyboardModifiers mods;
        bool mac;
    };
    // (50, 50) lies inside item 0, whereas (5, 5) is empty space, so in the last two rows only the
    // button or the modifier can be what prevents the drag.
    for (const Row& row :
         {Row{"on an item", {50, 50}, Qt::LeftButton, Qt::NoModifier, false},
          Row{"right button", {5, 5}, Qt::RightButton, Qt::NoModifier, false},
          Row{"control-click on macOS", {5, 5}, Qt::LeftButton, Qt::ControlModifier, true}}) {
        Region r;
        if (row.mac) {
            BqTheme mac;
            mac.platform = BqTargetPlatform::macOS;
            BqScopeProvider::on(&r.region).setTheme(mac);
        }
        r.press(row.at, row.button, row.mods);
        // Far beyond the start distance, so a short move cannot be the reason that nothing starts.
        r.moveTo(row.at + QPoint(80, 150), row.mods);
        r.release();
        EXPECT_EQ(r.started + r.changed + r.ended, 0) << row.name;
        EXPECT_FALSE(r.region.paintedRect()) << row.name;
    }
}

TEST(VhRubberBandTest, AMoveShorterThanTheStartDistanceReportsNothing) {
    Region r;
    r.press({5, 5});
    // Three pixels, one short of what starts a drag.
    r.moveTo({8, 5});
    EXPECT_FALSE(r.region.isDragging());
    r.release();
    EXPECT_EQ(r.started + r.changed + r.ended, 0);
    // Four pixels do start it.
    r.press({5, 5});
    r.moveTo({9, 5});
    EXPECT_TRUE(r.region.isDragging());
    // A purely horizontal drag gives a rectangle of height 0, which still counts as present.
    EXPECT_EQ(r.region.paintedRect(), QRectF(5, 5, 4, 0));
}

TEST(VhRubberBandTest, OnMacOSCommandIsTheAdditiveKey) {
    Region r;
    BqTheme mac;
    mac.platform = BqTargetPlatform::macOS;
    // The platform comes from the theme and not from the machine running the test, and is set
    // before the press that depends on it.
    BqScopeProvider::on(&r.region).setTheme(mac);
    r.press({5, 5}, Qt::LeftButton, Qt::MetaModifier);
    r.moveTo({50, 50}, Qt::MetaModifier);
    ASSERT_TRUE(r.lastChanged);
    EXPECT_TRUE(r.lastChanged->additive);
    r.release();
}

TEST(VhRubberBandTest, EscapeCancelsOnceAndNoEndFollows) {
    Region r;
    r.selected = {5};
    r.press({5, 5});
    r.moveTo({50, 200});
    // Without a modifier the drag replaces item 5, so finding it again after Escape shows that the
    // cancel restored the old selection.
    EXPECT_EQ(r.selected, (std::set<int>{0, 2}));
    r.key(QEvent::KeyPress, Qt::Key_Escape);
    EXPECT_EQ(r.cancelled, 1);
    EXPECT_EQ(r.selected, (std::set<int>{5}));
    EXPECT_FALSE(r.region.paintedRect());
    // The rest of the press is ignored.
    r.moveTo({200, 250});
    r.key(QEvent::KeyPress, Qt::Key_Escape);
    r.release();
    EXPECT_EQ(r.cancelled, 1);
    EXPECT_EQ(r.ended, 0);
    // The single change is from the move before Escape; the later move added none, although the
    // button was still down.
    EXPECT_EQ(r.changed, 1);
}

TEST(VhRubberBandTest, ShiftWithoutMovingReportsExtend) {
    Region r;
    r.press({5, 5});
    r.moveTo({50, 50});
    ASSERT_EQ(r.changed, 1);
    EXPECT_FALSE(r.lastChanged->extend);
    // The pointer stays where it is, so this second change can only come from the key itself.
    // Letting go of Shift reports a third one with extend off again.
    r.key(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_EQ(r.changed, 2);
    EXPECT_TRUE(r.lastChanged->extend);
    r.key(QEvent::KeyRelease, Qt::Key_Shift);
    EXPECT_EQ(r.changed, 3);
    EXPECT_FALSE(r.lastChanged->extend);
    r.release();
}

TEST(VhRubberBandTest, TheEdgeZoneIsAThirdOfTheHeightAtMost40) {
    // 90 / 3 = 30 stays under the limit, while 300 / 3 = 100 is cut to 40.
    EXPECT_DOUBLE_EQ(Region(90).region.edgeZone(), 30);
    EXPECT_DOUBLE_EQ(Region(300).region.edgeZone(), 40);
}

// The offset to start from, the pointer's y in the viewport, and the speed in pixels per second,
// negative when scrolling up.
struct SpeedCase {
    const char* name;
    int startOffset;
    int restY;
    double velocity;
};

class AutoScrollSpeed : public ::testing::TestWithParam<SpeedCase> {};

TEST_P(AutoScrollSpeed, GrowsWithTheDepthIntoTheZone) {
    const SpeedCase c = GetParam();
    Region r;
    r.area->verticalScrollBar()->setValue(c.startOffset);
    // The press is at mid-height, outside both 40 px zones, because a drag begun inside a zone
    // does not scroll at first.
    r.press({5, 150});
    r.moveTo({60, c.restY});
    EXPECT_DOUBLE_EQ(r.region.velocity(), c.velocity);
    r.time.time.advance(1000ms);
    // One second of frames moves by the speed, give or take the last frame's rounding.
    EXPECT_NEAR(r.offset() - c.startOffset, c.velocity, 17);
    r.release();
    EXPECT_FALSE(r.region.isAutoScrolling());
}

// Speed is 1400 * depth / 40, at most 1400. At y 270 the pointer is 10 px into the zone from 260
// to 300, giving 350; at y 20 it is 20 px into the top zone, giving -700. Offsets range from 0 to
// 2000 - 300 = 1700, so starting at 1600 or 0 leaves room for a full second at top speed.
INSTANTIATE_TEST_SUITE_P(Table, AutoScrollSpeed,
                         ::testing::Values(SpeedCase{"aboveTheArea", 1600, -20, -1400},
                                           SpeedCase{"atTheTopEdge", 1600, 0, -1400},
                                           SpeedCase{"tenInsideTheBottomZone", 0, 270, 350},
                                           SpeedCase{"halfwayIntoTheTopZone", 1600, 20, -700},
                                           SpeedCase{"belowTheArea", 0, 400, 1400},
                                           SpeedCase{"outsideTheZones", 500, 150, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VhRubberBandTest, AutoScrollStopsAtTheEndOfTheContent) {
    Region r;
    r.press({5, 150});
    r.moveTo({60, 400});
    // Three seconds at 1400 would be 4200 px, but the offset can reach only 1700. Scrolling must
    // then stop by itself, with the button still down.
    r.time.time.advance(3000ms);
    EXPECT_EQ(r.offset(), r.area->verticalScrollBar()->maximum());
    EXPECT_FALSE(r.region.isAutoScrolling());
    r.release();
}

TEST(VhRubberBandTest, ADragStartedInsideTheTopZoneDoesNotScrollUntilItLeftIt) {
    Region r;
    r.area->verticalScrollBar()->setValue(500);
    // y 5 is inside the top zone, and x 115 is in the gap between the columns, so the drag may
    // start at this offset.
    r.press({115, 5});
    r.moveTo({115, 20});
    EXPECT_EQ(r.region.velocity(), 0);
    r.time.time.advance(200ms);
    EXPECT_EQ(r.offset(), 500);
    // Below the zone once, then back into it: now it scrolls.
    r.moveTo({115, 60});
    // The same point as before now scrolls, since the pointer was at y 60, outside the 40 px zone,
    // in between.
    r.moveTo({115, 20});
    EXPECT_DOUBLE_EQ(r.region.velocity(), -700);
    r.time.time.advance(200ms);
    EXPECT_LT(r.offset(), 500);
    r.release();
}

TEST(VhRubberBandTest, TheRectangleKeepsItsStartOnTheContentWhileScrolling) {
    Region r;
    r.area->verticalScrollBar()->setValue(200);
    r.press({115, 100});
    // y 290 is 30 px into the bottom zone, so the speed is 1400 * 30 / 40 = 1050 and half a second
    // scrolls roughly 525 px.
    r.moveTo({140, 290});
    r.time.time.advance(500ms);
    const int scrolled = r.offset() - 200;
    ASSERT_GT(scrolled, 100);
    ASSERT_TRUE(r.lastChanged);
    // Started at content y 300; the end follows the pointer on the scrolled content.
    EXPECT_DOUBLE_EQ(r.lastChanged->rect.top(), 300);
    // The offset is tracked to a fraction of a pixel; the scroll bar holds whole pixels.
    EXPECT_NEAR(r.lastChanged->rect.bottom(), 290 + r.offset(), 0.5);
    EXPECT_NEAR(r.lastChanged->viewportRect.top(), 300 - r.offset(), 0.5);
    EXPECT_EQ(r.region.paintedRect(), r.lastChanged->viewportRect);
    r.release();
    // The end reports the same details as the last change, so a handler may rely on either.
    EXPECT_EQ(r.lastEnded, r.lastChanged);
}

TEST(VhRubberBandTest, DetailsTextForm) {
    // QRectF takes x, y, width and height, but the text shows edges: 1 + 3 = 4 on the right and 2
    // + 4 = 6 at the bottom.
    VhRubberBandDetails d{QRectF(1, 2, 3, 4), QRectF(1, 0, 3, 4), true, false};
    EXPECT_EQ(d.toString(),
              QStringLiteral("VhRubberBandDetails(rect: Rect.fromLTRB(1.0, 2.0, 4.0, 6.0), viewportRect: "
                             "Rect.fromLTRB(1.0, 0.0, 4.0, 4.0), additive: true, extend: false)"));
}

TEST(VhRubberBandTest, ANewScrollControllerTakesOverTheDragsListener) {
    Region r;
    QScrollBar other(Qt::Vertical);
    other.setRange(0, 1000);
    r.press({115, 100});
    r.moveTo({140, 150});
    const int before = r.changed;
    r.region.setScrollController(&other);
    // The old controller no longer moves the rectangle; the new one does.
    r.area->verticalScrollBar()->setValue(300);
    // Neither the swap itself nor scrolling the old bar reports a change.
    EXPECT_EQ(r.changed, before);
    other.setValue(50);
    EXPECT_EQ(r.changed, before + 1);
    // The pointer rests at viewport y 150, and the new offset of 50 puts the end at content y 200.
    EXPECT_DOUBLE_EQ(r.lastChanged->rect.bottom(), 200);
    r.release();
}
