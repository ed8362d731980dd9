/*
 * Checks the animations and the scope that feeds them their time, media flags and theme. A
 * provider puts a layer on a widget, and the widgets below look up each field through their
 * parents. The animation tests swap in a fake clock there and move it by hand, so values at a
 * given moment can be computed. Later tests cover how overlays copy or follow a scope, how the hub
 * announces changes, and how the style lays out scroll bars. The hub and the keyboard mode are
 * process-wide, so their tests set a known start or disconnect at the end.
 */
#include "kits/brisquel/scope/bq_motion.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_style.h"
#include "kits/varnholt/vh_motion.h"
#include "tests/support/fake_time.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QApplication>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

using namespace pebbla::brisquel;
using namespace pebbla::varnholt;
using pebbla::test::FakeTime;
using namespace std::chrono_literals;

namespace {

// Kit animations under `root` run on fake time for the length of one test.
struct FakeMotion {
    // Must stay above `root`: the scope of `root` holds a pointer to this clock, and members are
    // destroyed in reverse order, so the clock outlives the widget.
    FakeTime time;
    QWidget root;
    FakeMotion() { BqScopeProvider::on(&root).setTime(&time); }
};

// Replaces the whole set of media flags, so a high contrast setting made earlier on `root` is
// switched off too.
void disableAnimations(QWidget* root, bool disabled) {
    BqScopeProvider::on(root).setMedia(BqMediaFlags{.highContrast = false, .disableAnimations = disabled});
}

TEST(MotionTest, ReducedMotionDurationFollowsTheMediaFlag) {
    QWidget root;
    QWidget place(&root);
    EXPECT_EQ(reducedMotionDuration(&place, kPaneDuration), 180ms);
    // The flag is set on the parent and read at the child, so the duration is looked up at the
    // time of the call.
    disableAnimations(&root, true);
    EXPECT_EQ(reducedMotionDuration(&place, kPaneDuration), 0ms);
    EXPECT_TRUE(animationsDisabled(&place));
}

TEST(MotionTest, ControllerRunsForwardAndBackOnTheTimeOfItsScope) {
    FakeMotion motion;
    QWidget owner(&motion.root);
    BqAnimationController controller(250ms, 0.0, &owner);
    controller.forward();
    motion.time.advance(125ms);
    // Frames come every 16 ms, so the last one before 125 ms falls at 112 ms and gives 112 / 250 =
    // 0.448. The tolerance has to cover one frame, 16 / 250 = 0.064.
    EXPECT_NEAR(controller.value(), 0.5, 0.07);
    motion.time.advance(200ms);
    EXPECT_DOUBLE_EQ(controller.value(), 1.0);
    EXPECT_EQ(controller.status(), BqAnimationController::Status::completed);
    EXPECT_FALSE(controller.isAnimating());
    controller.reverse();
    motion.time.advance(260ms);  // frames come every 16 ms: the one after 250 ms ends the run
    EXPECT_DOUBLE_EQ(controller.value(), 0.0);
    EXPECT_EQ(controller.status(), BqAnimationController::Status::dismissed);
    // A finished run must also stop its frame timer, or an idle widget would keep waking the event
    // loop.
    EXPECT_EQ(motion.time.pendingTimers(), 0u);
}

// Progress has to be measured on a clock that only goes forward. Elapsed time taken from the wall
// clock would turn negative after the step back, and the animation would jump back or hang.
TEST(MotionTest, ControllerCarriesOnWhenTheWallClockIsSetBack) {
    FakeMotion motion;
    BqAnimationController controller(250ms, 0.0, &motion.root);
    controller.forward();
    motion.time.advance(112ms);
    const double before = controller.value();
    // One hour back, in milliseconds.
    motion.time.setWallClock(motion.time.nowMs() - 3'600'000);
    motion.time.advance(16ms);
    EXPECT_GE(controller.value(), before);
    // 112 + 16 + 160 = 288 ms have now passed, which is beyond the 250 ms of the run.
    motion.time.advance(160ms);
    EXPECT_DOUBLE_EQ(controller.value(), 1.0);
}

TEST(MotionTest, LoopingAnimationExistsOnlyWhileAnimationsAreAllowed) {
    FakeMotion motion;
    QWidget& root = motion.root;
    QWidget owner(&root);
    BqLoopingAnimation loop(&owner);
    loop.sync(true);
    ASSERT_NE(loop.controller(), nullptr);
    motion.time.advance(750ms);
    // Half of a 1500 ms period. One frame is 16 / 1500, about 0.011, so the tolerance covers a
    // frame that is late.
    EXPECT_NEAR(loop.value(), 0.5, 0.02);
    motion.time.advance(1500ms);
    EXPECT_NEAR(loop.value(), 0.5, 0.02);  // one full period later, the same phase
    disableAnimations(&root, true);        // followed without the owner asking
    // The controller is gone, not just paused, so callers of controller() must expect null
    // whenever animations are disabled.
    EXPECT_EQ(loop.controller(), nullptr);
    EXPECT_DOUBLE_EQ(loop.value(), 0.0);
    disableAnimations(&root, false);
    // The earlier sync(true) is remembered across the disabled phase, so the loop comes back
    // without a new call.
    EXPECT_NE(loop.controller(), nullptr);
    loop.sync(false);  // the optional form, switched off by its owner
    EXPECT_EQ(loop.controller(), nullptr);
}

TEST(MotionTest, RevealAnimationEndsAtOnceWhenNotAnimatedOrDisabled) {
    FakeMotion motion;
    QWidget& root = motion.root;
    QWidget place(&root);
    VhRevealAnimation still(&place, false);
    still.ensureStarted();
    // Not animated means finished at the start: progress is 1 right after ensureStarted, without
    // any time passing.
    EXPECT_DOUBLE_EQ(still.progress(), 1.0);

    VhRevealAnimation reveal(&place, true);
    // A reveal that will animate shows nothing until ensureStarted is called.
    EXPECT_DOUBLE_EQ(reveal.progress(), 0.0);
    reveal.ensureStarted();
    motion.time.advance(100ms);
    EXPECT_GT(reveal.progress(), 0.0);
    EXPECT_LT(reveal.progress(), 1.0);
    motion.time.advance(200ms);
    EXPECT_DOUBLE_EQ(reveal.progress(), 1.0);
    // Goes back to 0 at once, before the next frame, so the finished state is not shown again
    // first.
    reveal.replay();
    EXPECT_DOUBLE_EQ(reveal.progress(), 0.0);
    disableAnimations(&root, true);
    // The flag is read again on each replay, so this one jumps straight to the end.
    reveal.replay();
    EXPECT_DOUBLE_EQ(reveal.progress(), 1.0);

    // Animations are still disabled on `root` here, so play() ends at once although the entry asks
    // to be animated.
    BqEntryAnimation entry(&place, true);
    entry.play();
    EXPECT_DOUBLE_EQ(entry.controller().value(), 1.0);
}

TEST(KeyboardModeTest, KeysTurnItOnPointerPressesTurnItOff) {
    QWidget window;
    window.resize(200, 200);
    window.show();
    VhKeyboardMode::ensureListening();
    // The mode is shared by the whole process and may be left on by another test. It is reset
    // before the spy is attached, so the reset is not counted.
    VhKeyboardMode::instance().setActive(false);
    QSignalSpy changes(&VhKeyboardMode::instance(), &VhKeyboardMode::changed);
    QTest::keyClick(&window, Qt::Key_Tab);
    EXPECT_TRUE(VhKeyboardMode::active());
    QTest::mouseMove(&window, QPoint(50, 50));
    QWheelEvent wheel(QPointF(50, 50), window.mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&window, &wheel);
    // Moving the pointer or scrolling does not end keyboard mode; only the press below does.
    EXPECT_TRUE(VhKeyboardMode::active());
    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(50, 50));
    EXPECT_FALSE(VhKeyboardMode::active());
    // One change for on and one for off: events that leave the mode as it is must not emit the
    // signal.
    EXPECT_EQ(changes.count(), 2);
}

TEST(ScopeTest, FieldsResolveIndependentlyThroughTheParentChain) {
    QWidget root;
    QWidget middle(&root);
    QWidget leaf(&middle);
    BqTheme mac;
    mac.platform = BqTargetPlatform::macOS;
    BqScopeProvider::on(&root).setTheme(mac);
    BqScopeProvider::on(&root).setMedia(BqMediaFlags{true, false});
    // This layer sets the direction alone. Platform and contrast must still be found on `root`, so
    // a layer must not hide the fields it leaves unset.
    BqScopeProvider::on(&middle).setTextDirection(Qt::RightToLeft);
    EXPECT_EQ(BqScope::targetPlatformOf(&leaf), BqTargetPlatform::macOS);
    EXPECT_TRUE(isApplePlatform(&leaf));
    EXPECT_TRUE(BqScope::mediaOf(&leaf).highContrast);
    EXPECT_EQ(BqScope::textDirectionOf(&leaf), Qt::RightToLeft);
    EXPECT_EQ(BqScope::textDirectionOf(&root), Qt::LeftToRight);
    // Without a widget there is no parent chain to search, and the platform of the host is the
    // answer.
    EXPECT_EQ(BqScope::targetPlatformOf(nullptr), hostPlatform());
}

// A widget's layer goes with the widget: a widget made later in its place (the same address) has none
// until it gets its own, and a layer's owner among many siblings is found at once.
TEST(ScopeTest, ALayerGoesWithItsWidget) {
    QWidget root;
    std::vector<QWidget*> rows;
    for (int i = 0; i < 200; ++i) rows.push_back(new QWidget(&root));
    BqTheme mac;
    mac.platform = BqTargetPlatform::macOS;
    BqScopeProvider::on(rows[150]).setTheme(mac);
    EXPECT_EQ(BqScope::targetPlatformOf(rows[150]), BqTargetPlatform::macOS);
    // A layer on a child leaves none on the parent; find() looks at the widget itself.
    EXPECT_EQ(BqScopeProvider::find(&root), nullptr);
    // The allocator often gives `after` the address just freed by `scoped`, but does not promise
    // it, hence the many rounds. A layer kept by address and not removed with its widget would
    // show up on the new one.
    for (int round = 0; round < 20; ++round) {
        auto* scoped = new QWidget(&root);
        BqScopeProvider& layer = BqScopeProvider::on(scoped);
        EXPECT_EQ(BqScopeProvider::find(scoped), &layer);
        delete scoped;
        auto* after = new QWidget(&root);
        EXPECT_EQ(BqScopeProvider::find(after), nullptr);
        EXPECT_EQ(BqScope::targetPlatformOf(after), hostPlatform());
        delete after;
    }
}

TEST(ScopeTest, OverlaysTakeACopyOfTheScopeWhenTheyOpen) {
    QWidget window;
    QWidget place(&window);
    const BqPalette rose = ThemeBuilder::paletteFor(BqBrightness::light, BqThemeVariant::rose);
    BqScopeProvider::on(&window).setTheme(
        ThemeBuilder::buildTheme(BqBrightness::light, BqFontFamily::manrope, rose));
    BqScopeProvider::on(&window).setSettings(BqSettings::forApplication(BqFontFamily::manrope));
    BqScopeProvider::on(&window).setMedia(BqMediaFlags{false, true});

    QWidget popup(nullptr, Qt::Popup);  // a separate window with no parent chain to the place
    // The target comes first, the source second. The values are resolved at `place`, which has no
    // layer of its own and takes them from `window`.
    BqScope::copyInto(&popup, &place);
    EXPECT_EQ(BqPalette::of(&popup), rose);
    EXPECT_EQ(fontFamilyOf(&popup), BqFontFamily::manrope);
    EXPECT_TRUE(animationsDisabled(&popup));

    // Later changes at the place do not reach an overlay already open.
    const BqPalette sage = ThemeBuilder::paletteFor(BqBrightness::light, BqThemeVariant::sage);
    BqScopeProvider::on(&window).setTheme(
        ThemeBuilder::buildTheme(BqBrightness::light, BqFontFamily::manrope, sage));
    EXPECT_EQ(BqPalette::of(&popup), rose);
    EXPECT_EQ(BqPalette::of(&place), sage);
}

// An open route (the Settings dialog, a menu) follows a later theme of the place it came from, also
// through a route opened from inside it, and stops when the place goes.
TEST(ScopeTest, OpenRoutesFollowThePlaceTheyCameFrom) {
    QWidget window;
    // Held by pointer so that it can go before the others. Deleting it also removes it from the
    // children of `window`, so it is not deleted twice.
    auto place = std::make_unique<QWidget>(&window);
    const BqPalette rose = ThemeBuilder::paletteFor(BqBrightness::light, BqThemeVariant::rose);
    const BqPalette midnight = ThemeBuilder::paletteFor(BqBrightness::dark, BqThemeVariant::midnight);
    BqScopeProvider::on(&window).setTheme(
        ThemeBuilder::buildTheme(BqBrightness::light, BqFontFamily::manrope, rose));

    QWidget dialog(&window);
    BqScope::followFrom(&dialog, place.get());
    QWidget inside(&dialog);
    QWidget menu(&window);
    // Builds a chain: `menu` follows `inside`, which gets its theme from `dialog`, which follows
    // `place`. One change on `window` has to pass through all of them.
    BqScope::followFrom(&menu, &inside);
    int restyled = 0;
    BqThemeHub::restyleOnChange(&inside, [&] { ++restyled; });
    ASSERT_EQ(BqPalette::of(&menu), rose);

    BqScopeProvider::on(&window).setTheme(
        ThemeBuilder::buildTheme(BqBrightness::dark, BqFontFamily::manrope, midnight));
    EXPECT_EQ(BqPalette::of(&dialog), midnight);
    EXPECT_EQ(BqPalette::of(&inside), midnight);
    EXPECT_EQ(BqPalette::of(&menu), midnight);
    EXPECT_GE(restyled, 2);  // once at the start, again in the new theme

    place.reset();
    BqScopeProvider::on(&window).setTheme(
        ThemeBuilder::buildTheme(BqBrightness::light, BqFontFamily::manrope, rose));
    // The dialog keeps its last theme although its parent `window` is rose again: its own layer
    // comes before the parent chain, and nothing updates that layer once `place` is gone.
    EXPECT_EQ(BqPalette::of(&dialog), midnight);
}

TEST(ThemeHubTest, AnnouncementsReachTheSubtreeAndDefaultChangesReachEveryone) {
    QWidget a;
    QWidget aChild(&a);
    QWidget b;
    std::vector<QWidget*> roots;
    const auto connection = QObject::connect(&BqThemeHub::instance(), &BqThemeHub::scopeChanged,
                                             [&roots](QWidget* root) { roots.push_back(root); });
    BqScopeProvider::on(&a).setMedia(BqMediaFlags{true, false});
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0], &a);
    // The signal carries the widget whose layer changed, and a listener uses reaches() to tell
    // whether it lies in that subtree.
    EXPECT_TRUE(BqThemeHub::reaches(roots[0], &aChild));
    EXPECT_FALSE(BqThemeHub::reaches(roots[0], &b));
    BqScopeProvider::on(&a).setMedia(BqMediaFlags{true, false});  // unchanged: no announcement
    EXPECT_EQ(roots.size(), 1u);
    // The lambda writes to the local `roots`, and the hub lives on after this test, so the
    // connection has to end here.
    QObject::disconnect(connection);
}

TEST(ProxyStyleTest, ThinScrollBarsWithoutArrows) {
    // setStyle does not take ownership, so the style is declared before the bar and outlives it.
    BqProxyStyle style;
    EXPECT_EQ(style.pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, nullptr), 12);
    EXPECT_EQ(style.styleHint(QStyle::SH_ToolTip_WakeUpDelay, nullptr, nullptr, nullptr), 600);
    QScrollBar bar(Qt::Vertical);
    bar.setStyle(&style);
    bar.setRange(0, 300);
    bar.setPageStep(100);
    bar.resize(12, 400);
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = Qt::Vertical;
    option.minimum = 0;
    option.maximum = 300;
    option.pageStep = 100;
    option.sliderPosition = 300;
    option.rect = QRect(0, 0, 12, 400);
    const QRect thumb = style.subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
    // With no arrows the groove is the full 400. The thumb takes the share of a page in the whole
    // content: 400 * 100 / (300 + 100) = 100.
    EXPECT_EQ(thumb.height(), 100);
    // At the maximum the thumb starts at 400 - 100 = 300, and QRect::bottom() is top + height - 1,
    // hence 399.
    EXPECT_EQ(thumb.bottom(), 399);
    EXPECT_TRUE(
        style.subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarAddLine, &bar).isEmpty());
}

}  // namespace
