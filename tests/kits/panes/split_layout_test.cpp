/*
 * Tests how a sidebar, a content pane and an inspector share a window's width. A table checks the
 * pure width calculation first; the Layout fixture then drives a real split layout through
 * simulated drags, new settings and resizes. The fixture runs on fake time, so slides progress as
 * a test advances the clock. It also stores what the width and visibility callbacks report, which
 * lets the tests check both the values and how often they were sent.
 */
#include "kits/brisquel/scope/bq_motion.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/varnholt/panes/vh_split_layout.h"
#include "tests/kits/panes/panes_support.h"

#include <gtest/gtest.h>

#include <QTest>

#include <vector>

using namespace pebbla::varnholt;
using namespace pebbla::brisquel;
using namespace std::chrono_literals;
using pebbla::test::FakeTimeScope;

namespace {

// Filled by position: the window width, the wanted widths of both panes, then how far each pane is
// shown, from 0 for hidden to 1 for fully out. The last two are the expected widths.
struct WidthCase {
    double window, sidebar, inspector, s, i;
    double wantSidebar, wantInspector;
};

class SplitWidths : public ::testing::TestWithParam<WidthCase> {};

TEST_P(SplitWidths, InspectorGivesWayFirstThenSidebar) {
    const WidthCase c = GetParam();
    // The 360 is the width kept for the content as long as the panes can still shrink.
    const VhPaneWidths w = splitPaneWidths(c.window, c.sidebar, c.inspector, c.s, c.i, 360);
    EXPECT_DOUBLE_EQ(w.sidebar, c.wantSidebar);
    EXPECT_DOUBLE_EQ(w.inspector, c.wantInspector);
}

// The excess is both panes times their shown fraction, plus 360 for the content and 2 for the
// dividers, less the window. For 1000 that is 260 + 480 + 360 + 2 - 1000 = 102, and 480 - 102 =
// 378. The 2 px count even with a hidden inspector: 260 + 360 + 2 - 600 = 22, which gives 238.
// Half shown at 800, the excess is 260 + 240 + 362 - 800 = 62, so the inspector loses 124 and ends
// at 356.
INSTANTIATE_TEST_SUITE_P(Table, SplitWidths,
                         ::testing::Values(
                             // Room for everything.
                             WidthCase{1400, 260, 480, 1, 1, 260, 480},
                             // 102 px too wide: the inspector alone gives way.
                             WidthCase{1000, 260, 480, 1, 1, 260, 378},
                             // 202 px: the inspector down to 280, the last 2 px from the sidebar.
                             WidthCase{900, 260, 480, 1, 1, 258, 280},
                             // Narrower than both panes' minimums: both at their minimum, content squeezed.
                             WidthCase{500, 260, 480, 1, 1, 200, 280},
                             // Wanted widths held to their ranges (a stored 720 shows as 480).
                             WidthCase{2000, 100, 720, 1, 1, 200, 480},
                             WidthCase{2000, 900, 10, 1, 1, 480, 280},
                             // A hidden inspector takes nothing; the sidebar gives way alone.
                             WidthCase{600, 260, 480, 1, 0, 238, 480},
                             // Half-shown inspector: each pixel cut from it frees half a pixel.
                             WidthCase{1000, 260, 480, 1, 0.5, 260, 480},
                             WidthCase{800, 260, 480, 1, 0.5, 260, 356}));

// Members are initialised in this order, so the panes must stand before the layout that takes them
// in its constructor. The clock comes first so that it outlives the layout.
struct Layout {
    FakeTimeScope time;
    QWidget* sidebar = new QWidget;
    QWidget* content = new QWidget;
    QWidget* inspector = new QWidget;
    VhSplitLayout layout;
    std::vector<double> sidebarWidths, inspectorWidths;
    std::vector<bool> sidebarVisible, inspectorVisible;

    // At 1400 px even a sidebar of 480 fits beside an inspector of 480 (480 + 480 + 362 = 1322),
    // so drags meet the panes' own limits and not a lack of room.
    explicit Layout(VhSplitSettings settings = {}, int width = 1400)
        : layout(sidebar, content, inspector, settings) {
        time.placeOn(&layout);
        layout.resize(width, 600);
        layout.setOnSidebarWidthChanged([this](double w) { sidebarWidths.push_back(w); });
        layout.setOnInspectorWidthChanged([this](double w) { inspectorWidths.push_back(w); });
        layout.setOnSidebarVisibleChanged([this](bool v) { sidebarVisible.push_back(v); });
        layout.setOnInspectorVisibleChanged([this](bool v) { inspectorVisible.push_back(v); });
        layout.show();
    }
    // Takes relative steps in screen pixels; negative moves left. The local position is worked out
    // anew for each event, because the handle itself moves during the drag and a fixed local
    // position would count that movement twice.
    void drag(VhResizeHandle* handle, std::vector<int> steps) {
        // The pointer's screen position moves on its own; the handle follows the divider meanwhile.
        QPoint global = handle->mapToGlobal(handle->rect().center());
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, handle->mapFromGlobal(global));
        for (int dx : steps) {
            global.rx() += dx;
            // A move changes no button, hence NoButton, but the left one has to be listed as held
            // for the event to count as part of a drag.
            QMouseEvent move(QEvent::MouseMove, handle->mapFromGlobal(global), global, Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(handle, &move);
        }
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, handle->mapFromGlobal(global));
    }
};

}  // namespace

namespace {

struct DragCase {
    const char* name;
    std::vector<int> steps;
    std::vector<double> reported;  // widths reported at the end
    bool collapsed;
};

class SidebarDrag : public ::testing::TestWithParam<DragCase> {};

TEST_P(SidebarDrag, ResizesWithinItsRangeOrCollapses) {
    const DragCase c = GetParam();
    Layout l;
    l.drag(l.layout.sidebarHandle(), c.steps);
    EXPECT_EQ(l.sidebarWidths, c.reported);
    // A collapse is reported as a single false; an ordinary resize must not report visibility at
    // all.
    EXPECT_EQ(l.sidebarVisible, c.collapsed ? std::vector<bool>{false} : std::vector<bool>{});
}

// The pointer's distance is counted from the start of the drag, not from the clamped width. In
// "restore" it goes to 160, shown as 200, and 60 back gives 220 rather than 260. The lambda turns
// each name into part of the test's name, so names must be unique and use only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Table, SidebarDrag,
                         ::testing::Values(
                             // From 260: 40 px wider.
                             DragCase{"wider", {20, 20}, {300}, false},
                             // Held at the maximum.
                             DragCase{"max", {400}, {480}, false},
                             // To 153: above the collapse point, held at the minimum.
                             DragCase{"min", {-107}, {200}, false},
                             // To 151: collapses; the rest of the drag does nothing, no width reported.
                             DragCase{"collapse", {-109, 200}, {}, true},
                             // Back out before letting go: the drag restores its width.
                             DragCase{"restore", {-100, 60}, {220}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

TEST(VhSplitLayoutTest, DraggingTheInspectorDividerLeftWidensIt) {
    VhSplitSettings settings;
    settings.inspectorWidth = 400;
    Layout l(settings);
    l.drag(l.layout.inspectorHandle(), {-30});
    EXPECT_EQ(l.inspectorWidths, std::vector<double>{430});
    // The settings still say 400 here, so the layout itself holds the dragged width until it is
    // given a new one.
    EXPECT_DOUBLE_EQ(l.layout.paneWidths().inspector, 430);
    l.drag(l.layout.inspectorHandle(), {-200});
    // The second drag starts at 430 and would reach 630, so it is held at 480. The third starts
    // from there: 480 - 250 = 230.
    EXPECT_EQ(l.inspectorWidths, (std::vector<double>{430, 480}));
    // To 230 collapses it (232 is the last width kept).
    l.drag(l.layout.inspectorHandle(), {250});
    EXPECT_EQ(l.inspectorVisible, std::vector<bool>{false});
}

TEST(VhSplitLayoutTest, PanesAreArrangedLeftToRightWithDividers) {
    Layout l({}, 1400);
    EXPECT_EQ(l.sidebar->geometry(), QRect(0, 0, 260, 600));
    // The one-pixel dividers lie at x = 260 and x = 919. Content therefore starts at 261 and is
    // 658 wide, and the 8 px handles reach over the edges of the neighbouring panes.
    EXPECT_EQ(l.content->geometry(), QRect(261, 0, 1400 - 260 - 480 - 2, 600));
    EXPECT_EQ(l.inspector->geometry(), QRect(920, 0, 480, 600));
    // The handles are centred on the dividers.
    EXPECT_EQ(l.layout.sidebarHandle()->geometry(), QRect(256, 0, 8, 600));
    EXPECT_EQ(l.layout.inspectorHandle()->geometry(), QRect(915, 0, 8, 600));
}

TEST(VhSplitLayoutTest, AWindowNarrowerThanBothPanesSqueezesTheContent) {
    Layout l({}, 500);
    EXPECT_DOUBLE_EQ(l.layout.paneWidths().sidebar, 200);
    EXPECT_DOUBLE_EQ(l.layout.paneWidths().inspector, 280);
    // 500 - 200 - 280 - 2 leaves 18. At 300 px the same sum is negative and the content is held at
    // 0.
    EXPECT_EQ(l.content->width(), 18);
    l.layout.resize(300, 600);
    EXPECT_EQ(l.content->width(), 0);
}

TEST(VhSplitLayoutTest, HidingSlidesThePaneOutOver180ms) {
    Layout l;
    VhSplitSettings hidden;
    hidden.sidebarVisible = false;
    l.layout.setSettings(hidden);
    l.time.time.advance(90ms);
    // Checked as lying strictly between the ends, so the test does not depend on the easing curve.
    const double half = l.layout.sidebarFraction();
    EXPECT_GT(half, 0.0);
    EXPECT_LT(half, 1.0);
    EXPECT_TRUE(l.sidebar->isVisible());
    // At rest the 260 px sidebar has its right edge at 259, so a smaller value shows the slide is
    // under way.
    EXPECT_LT(l.sidebar->geometry().right(), 259);
    EXPECT_FALSE(l.layout.sidebarHandle()->isVisible());
    // 90 + 120 = 210 ms, past the end of the slide.
    l.time.time.advance(120ms);
    EXPECT_EQ(l.layout.sidebarFraction(), 0.0);
    EXPECT_FALSE(l.sidebar->isVisible());
    EXPECT_EQ(l.content->x(), 0);
    // Shown again: slides back in and the handle returns at the end.
    l.layout.setSettings({});
    l.time.time.advance(200ms);
    EXPECT_EQ(l.sidebar->geometry(), QRect(0, 0, 260, 600));
    EXPECT_TRUE(l.layout.sidebarHandle()->isVisible());
}

TEST(VhSplitLayoutTest, WithReducedMotionAPaneHidesAtOnce) {
    Layout l;
    pebbla::test::disableAnimations(&l.layout);
    VhSplitSettings hidden;
    hidden.inspectorVisible = false;
    l.layout.setSettings(hidden);
    // The clock is not advanced, so a slide still in progress would fail here.
    EXPECT_EQ(l.layout.inspectorFraction(), 0.0);
    EXPECT_FALSE(l.inspector->isVisible());
    EXPECT_EQ(l.content->geometry().right(), 1399);
}

TEST(VhSplitLayoutTest, ANewWantedWidthDropsTheWidthHeldFromADrag) {
    Layout l;
    l.drag(l.layout.sidebarHandle(), {40});
    EXPECT_DOUBLE_EQ(l.layout.paneWidths().sidebar, 300);
    // The shell stored 300 and hands it back: nothing changes.
    VhSplitSettings stored;
    stored.sidebarWidth = 300;
    // A width equal to the dragged one must not cause a jump. The 220 further down differs from it
    // and replaces the held width.
    l.layout.setSettings(stored);
    EXPECT_DOUBLE_EQ(l.layout.paneWidths().sidebar, 300);
    stored.sidebarWidth = 220;
    l.layout.setSettings(stored);
    EXPECT_DOUBLE_EQ(l.layout.paneWidths().sidebar, 220);
}

TEST(VhSplitLayoutTest, WithoutAnInspectorTheContentTakesTheRest) {
    FakeTimeScope time;
    auto* sidebar = new QWidget;
    auto* content = new QWidget;
    VhSplitLayout layout(sidebar, content, nullptr, {});
    time.placeOn(&layout);
    layout.resize(1000, 500);
    layout.show();
    EXPECT_EQ(content->geometry(), QRect(261, 0, 739, 500));
    // The handle exists even without an inspector, so it can be asked for, but it stays hidden.
    EXPECT_FALSE(layout.inspectorHandle()->isVisible());
}

TEST(VhSplitLayoutTest, TheInspectorWaitsForItsMinimumLayoutWidth) {
    VhSplitSettings settings;
    settings.inspectorMinLayoutWidth = 1200;
    Layout l(settings, 1400);
    EXPECT_EQ(l.layout.inspectorFraction(), 1.0);
    l.layout.resize(1100, 600);
    l.time.time.advance(200ms);
    EXPECT_EQ(l.layout.inspectorFraction(), 0.0);
    // The settings are not sent again: growing past 1200 is enough to bring the inspector back.
    l.layout.resize(1300, 600);
    l.time.time.advance(200ms);
    EXPECT_EQ(l.layout.inspectorFraction(), 1.0);
}
