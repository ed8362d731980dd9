/*
 * Checks where anchored popovers are placed, how large they get, how they close, and how their
 * shadow, colours and tooltip timing behave. The placement and size tests call plain functions
 * with tables of numbers. The others push a popover into a test window and read the frame back
 * from its route or from the host's top modal. Animations and delays run on a fake clock that is
 * declared before the window using it, so it outlives that window.
 */
#include "kits/brisquel/scope/bq_motion.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_theme.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/overlays/vh_popover.h"
#include "kits/varnholt/overlays/vh_surface_shadow.h"
#include "tests/kits/overlays/common.h"
#include "tests/support/fake_time.h"

#include <gtest/gtest.h>

using namespace pebbla::varnholt;
using pebbla::brisquel::BqRoute;
using pebbla::test::runTask;

namespace {

// A content that wants a fixed height.
class Block : public QWidget {
  public:
    explicit Block(int height) : height_(height) {}
    // The width is always 100, less than the widths the tests ask for, so the frame's width comes
    // from the request and only its height from the content.
    QSize sizeHint() const override { return {100, height_}; }

  private:
    int height_;
};

TEST(VhPopoverTest, PlacementNearEachWindowEdge) {
    // The numbers follow from a gap of 4 to the anchor and a margin of 8 to the window. Below: 100
    // + 30 + 4 = 134. Above: 500 - 4 - 200 = 296. At the right edge: 800 - 8 - 300 = 492. Where
    // neither side has room it goes below and is pushed up: 300 - 8 - 250 = 42.
    const struct {
        const char* where;
        QSize overlay;
        QSize popover;
        QRect anchor;
        QPoint expected;
    } cases[] = {
        {"room below", {800, 600}, {300, 200}, {100, 100, 80, 30}, {100, 134}},
        {"bottom edge, room above", {800, 600}, {300, 200}, {100, 500, 80, 30}, {100, 296}},
        {"top edge, no room above, falls below", {800, 600}, {300, 200}, {100, 2, 80, 20}, {100, 26}},
        {"too small either way: below, pushed up", {800, 300}, {300, 250}, {100, 100, 80, 30}, {100, 42}},
        {"right edge", {800, 600}, {300, 200}, {780, 100, 20, 20}, {492, 124}},
        {"left edge", {800, 600}, {300, 200}, {0, 100, 20, 20}, {8, 124}},
        {"wider than the window", {300, 600}, {284, 200}, {200, 100, 20, 20}, {8, 124}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(popoverPosition(c.overlay, c.popover, c.anchor), c.expected) << c.where;
    }
}

TEST(VhPopoverTest, SizeIsClampedAndNeverNegative) {
    // Both sides lose a margin of 8 at each end, so a window 300 wide leaves 284. Height also
    // stops at 480 however tall the window is. A 10 by 10 window would give -6, which becomes 0.
    const struct {
        QSize overlay;
        int width;
        int content;
        QSize expected;
    } cases[] = {
        {{800, 600}, 360, 200, {360, 200}}, {{300, 600}, 360, 200, {284, 200}},
        {{800, 900}, 300, 700, {300, 480}}, {{800, 300}, 300, 700, {300, 284}},
        {{10, 10}, 300, 100, {0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(popoverSize(c.overlay, c.width, c.content), c.expected) << c.width;
}

TEST(VhPopoverTest, OpensBelowItsControlAndAnswersWithItsValue) {
    TestWindow w({800, 600});
    auto* anchor = new QWidget(&w.window);
    anchor->setGeometry(40, 50, 120, 30);
    anchor->show();
    BqRoute own;
    auto task = showAnchoredPopover(
        anchor, std::nullopt,
        [&](const BqRoute& popover) {
            // Copies the route out of the builder so that the test can close the popover later, as
            // the content itself would.
            own = popover;
            return new Block(150);
        },
        QStringLiteral("Tags"), 300);
    auto* frame = qobject_cast<VhPopoverFrame*>(w.host().topModal().content());
    ASSERT_NE(frame, nullptr);
    // Left edge 40 as the control, top 50 + 30 + 4 = 84, width as asked, and 2 more than the
    // content's 150 in height.
    EXPECT_EQ(frame->geometry(), QRect(40, 84, 300, 152));
    EXPECT_EQ(frame->accessibleName(), QStringLiteral("Tags"));
    // It follows its control when the window lays out again.
    anchor->move(60, 70);
    w.window.resize(820, 600);
    QApplication::sendPostedEvents();
    // The control moved to (60, 70), so after the layout the popover's top is 70 + 30 + 4 = 104.
    w.host().relayout();
    EXPECT_EQ(frame->geometry().topLeft(), QPoint(60, 104));
    own.close(QStringLiteral("chosen"));
    EXPECT_EQ(runTask(std::move(task)), std::optional<QVariant>(QStringLiteral("chosen")));

    // A barrier click dismisses it with no value.
    auto second = showAnchoredPopover(
        anchor, QRect(0, 0, 10, 10), [](const BqRoute&) { return new Block(40); }, QStringLiteral("Tags"),
        300);
    // The point lies near the lower right corner, well clear of the popover, so the click lands on
    // the barrier.
    QTest::mouseClick(w.barrier(), Qt::LeftButton, {}, QPoint(790, 590));
    EXPECT_EQ(runTask(std::move(second)), std::nullopt);
}

TEST(VhPopoverTest, ReducedMotionShowsItAtOnce) {
    TestWindow w({800, 600});
    // The second flag is reduced motion. It is set before the popover is pushed, and the progress
    // is then 1 at once, with no time passing.
    pebbla::brisquel::BqScopeProvider::on(&w.window).setMedia(pebbla::brisquel::BqMediaFlags{false, true});
    BqRoute route = pushAnchoredPopover(
        &w.window, QRect(10, 10, 10, 10), [](const BqRoute&) { return new Block(40); },
        QStringLiteral("Dictation"), 360);
    auto* frame = qobject_cast<VhPopoverFrame*>(route.content());
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->progress(), 1.0);
    route.dismiss();

    pebbla::brisquel::BqScopeProvider::on(&w.window).setMedia(pebbla::brisquel::BqMediaFlags{false, false});
    BqRoute animated = pushAnchoredPopover(
        &w.window, QRect(10, 10, 10, 10), [](const BqRoute&) { return new Block(40); }, QStringLiteral("D"),
        360);
    // Read straight after the push, when the growth has not had time to finish.
    EXPECT_LT(qobject_cast<VhPopoverFrame*>(animated.content())->progress(), 1.0);
}

pebbla::brisquel::BqTheme themeWith(const pebbla::brisquel::BqPalette& palette) {
    using namespace pebbla::brisquel;
    // Compares addresses, not colours: the caller must pass the built-in dark palette itself,
    // since a copy of it would be built as a light theme.
    const bool dark = &palette == &BqPalette::builtInDark();
    return ThemeBuilder::buildTheme(dark ? BqBrightness::dark : BqBrightness::light, BqFontFamily::notoSans,
                                    palette);
}

TEST(VhPopoverTest, CastsItsElevationShadowExceptInHighContrast) {
    using namespace pebbla::brisquel;
    const struct {
        const char* name;
        BqTheme theme;
        bool casts;
    } cases[] = {
        {"light", themeWith(BqPalette::builtInLight()), true},
        {"dark", themeWith(BqPalette::builtInDark()), true},
        {"high contrast", ThemeBuilder::buildHighContrastTheme(BqFontFamily::notoSans), false},
    };
    pebbla::test::FakeTime time;
    for (const auto& c : cases) {
        TestWindow w({800, 600});
        BqScopeProvider::on(&w.window).setTime(&time);
        BqScopeProvider::on(&w.window).setTheme(c.theme);
        BqRoute route = pushAnchoredPopover(
            &w.window, QRect(40, 50, 100, 30), [](const BqRoute&) { return new Block(100); },
            QStringLiteral("Tags"), 300);
        auto* frame = qobject_cast<VhPopoverFrame*>(route.content());
        ASSERT_NE(frame, nullptr) << c.name;
        VhSurfaceShadow* shadow = VhSurfaceShadow::of(frame);
        ASSERT_NE(shadow, nullptr) << c.name;
        EXPECT_FALSE(shadow->isVisible()) << "nothing is cast before the popover has begun to grow";
        // Long enough for the popover to finish growing, so that the shadow has reached its final
        // state.
        time.advance(std::chrono::milliseconds(300));
        ASSERT_NE(shadow, nullptr) << c.name;
        const BqPalette palette = BqPalette::of(frame);
        ASSERT_EQ(shadow->shape().shadows.size(), 1u) << c.name;
        // High contrast keeps the one shadow in the list but makes its colour fully transparent,
        // so the colour is checked in all three cases and the geometry only where something is
        // cast.
        const BqColor expected =
            palette.highContrast ? palette.text.withAlpha(0) : palette.text.withAlpha(0.3);
        EXPECT_EQ(shadow->shape().shadows.front().color, expected) << c.name;
        EXPECT_EQ(shadow->isVisible(), c.casts) << c.name;
        if (c.casts) {
            // It reaches past the popover on every side and lies directly under it, above the barrier.
            EXPECT_TRUE(shadow->geometry().contains(frame->geometry().adjusted(-8, -8, 8, 8))) << c.name;
            // Qt keeps child widgets in stacking order with the topmost last, so an index one
            // lower means directly underneath.
            const auto siblings = frame->parentWidget()->children();
            EXPECT_EQ(siblings.indexOf(shadow) + 1, siblings.indexOf(frame)) << c.name;
            // Clicks on the shadow have to pass through it, or its rim around the popover would
            // swallow those meant for the barrier.
            EXPECT_TRUE(shadow->testAttribute(Qt::WA_TransparentForMouseEvents));
        }
        route.dismiss();
    }
}

TEST(VhPopoverTest, ASurfaceChangeAnimatesOver200Ms) {
    using namespace pebbla::brisquel;
    pebbla::test::FakeTime time;
    {
        TestWindow w({800, 600});
        BqScopeProvider::on(&w.window).setTime(&time);
        BqScopeProvider::on(&w.window).setTheme(themeWith(BqPalette::builtInLight()));
        BqRoute route = pushAnchoredPopover(
            &w.window, QRect(40, 50, 100, 30), [](const BqRoute&) { return new Block(100); },
            QStringLiteral("Tags"), 300);
        auto* frame = qobject_cast<VhPopoverFrame*>(route.content());
        ASSERT_NE(frame, nullptr);
        time.advance(std::chrono::milliseconds(300));
        const VhPopoverLook light = VhPopoverLook::of(BqPalette::builtInLight());
        const VhPopoverLook dark = VhPopoverLook::of(BqPalette::builtInDark());
        EXPECT_EQ(frame->look(), light) << "opens in its look, without a transition";

        // Set on the frame's own scope and not on the window's. The target changes at once, while
        // the visible look starts from the old one.
        BqScopeProvider::on(frame).setTheme(themeWith(BqPalette::builtInDark()));
        EXPECT_EQ(frame->targetLook(), dark);
        EXPECT_EQ(frame->look(), light);
        // 96 ms is inside the 200 ms change, so the look matches neither end. The 112 ms added
        // below make 208, just past the end.
        time.advance(std::chrono::milliseconds(96));
        EXPECT_NE(frame->look(), light);
        EXPECT_NE(frame->look(), dark);
        time.advance(std::chrono::milliseconds(112));
        EXPECT_EQ(frame->look(), dark);
        EXPECT_EQ(VhSurfaceShadow::of(frame)->shape().shadows.front().color, dark.shadow);

        // With reduced motion the change is immediate.
        BqScopeProvider::on(frame).setMedia(BqMediaFlags{false, true});
        BqScopeProvider::on(frame).setTheme(themeWith(BqPalette::builtInLight()));
        EXPECT_EQ(frame->look(), light);
        route.dismiss();
    }
}

TEST(VhTooltipTest, ShowsTheMessageAndKeyCapsAfter600Ms) {
    pebbla::test::FakeTime time;
    TestWindow w({800, 600});
    pebbla::brisquel::BqScopeProvider::on(&w.window).setScheduler(&time);
    auto* button = new VhIconButton(
        pebbla::brisquel::BqIcons::close, QStringLiteral("New note"), [] {}, 28, &w.window);
    button->move(100, 100);
    button->show();
    pebbla::brisquel::BqScopeProvider::on(&w.window).setTheme([] {
        auto theme = pebbla::brisquel::BqScope::themeOf(nullptr);
        theme.platform = pebbla::brisquel::BqTargetPlatform::linuxDesktop;
        return theme;
    }());
    button->setShortcut(VhPlatformShortcut::make(Qt::Key_N));
    TooltipHint* hint = button->tooltipHint();
    // The message comes first, then two spaces and the keys. The theme's platform is set to Linux
    // above, so the shortcut reads Ctrl+N on any host.
    EXPECT_EQ(hint->text(), QStringLiteral("New note  Ctrl+N"));

    // Enter and leave are sent by hand, so the real pointer has no say in the result.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(button, &enter);
    // One millisecond short of the delay nothing may show; the next one completes 600 ms.
    time.advance(std::chrono::milliseconds(599));
    EXPECT_FALSE(hint->isShowing());
    time.advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(hint->isShowing());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(button, &leave);
    // Leaving hides the tooltip at once, without the clock moving.
    EXPECT_FALSE(hint->isShowing());
}

}  // namespace
