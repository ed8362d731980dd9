/*
 * Drives the overlay host with real widgets and simulated input. A route is pushed over a window
 * and ends by close with a value, by dismiss, by a barrier press, by Escape, or with the window
 * itself. OverlayTest supplies a shown, active window with a focused button beneath the overlay,
 * and its open helper pushes a modal route unless told otherwise. Outcomes are read through
 * onClosed or by awaiting result() in a small coroutine that runTask drives.
 */
#include "kits/brisquel/overlays/bq_overlay.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "tests/support/fake_time.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

using namespace pebbla::brisquel;

namespace {

// A route's content: a column of named buttons that would like to be `size`.
class Panel : public QWidget {
  public:
    explicit Panel(QSize size) : size_(size) {}
    // Hides the hint the layout would compute from the buttons, so tests can work out positions
    // from a fixed size.
    QSize sizeHint() const override { return size_; }

  private:
    QSize size_;
};

// Each button's object name equals its text, which lets tests identify the focused one by name.
// The returned widget has no parent yet; the tests hand it to push.
QWidget* panel(const QStringList& names, QSize size = {200, 120}) {
    auto* w = new Panel(size);
    auto* layout = new QVBoxLayout(w);
    for (const QString& name : names) {
        auto* b = new QPushButton(name, w);
        b->setObjectName(name);
        // Set explicitly because the default policy of a button depends on the style, and the Tab
        // tests need it.
        b->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(b);
    }
    return w;
}

class OverlayTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window.resize(800, 600);
        below = new QPushButton(QStringLiteral("below"), &window);
        below->setObjectName(QStringLiteral("below"));
        below->setGeometry(10, 10, 100, 30);
        window.show();
        // QApplication::focusWidget() is null while no window is active, so the focus checks
        // depend on this.
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The focus starts here, which makes this button the place it must return to after the
        // last modal route.
        below->setFocus();
    }

    BqRoute open(QWidget* content, bool dismissible = true, BqRouteKind kind = BqRouteKind::modalDialog) {
        BqRouteOptions options;
        options.kind = kind;
        options.barrier = {BqColor::black().withAlpha(0.3), dismissible, QStringLiteral("Dismiss")};
        return BqOverlayHost::of(&window).push(content, options);
    }

    QWidget window;
    // Owned by the window as its child.
    QPushButton* below = nullptr;
};

TEST_F(OverlayTest, ClosingTheLowerRouteLeavesTheUpper) {
    auto lower = open(panel({QStringLiteral("a")}));
    auto upper = open(panel({QStringLiteral("b")}));
    ASSERT_EQ(BqOverlayHost::of(&window).routes().size(), 2u);

    // Closes the route that is not on top: the order of closing need not be the reverse of the
    // order of opening.
    lower.close(QVariant(7));
    const auto routes = BqOverlayHost::of(&window).routes();
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_EQ(routes.front(), upper);
    EXPECT_TRUE(upper.isOpen());
    EXPECT_FALSE(lower.isOpen());
    // The route is a parameter and not a capture, because a coroutine copies its parameters into
    // its frame, while captures live in the lambda object, here a temporary. The route has already
    // ended, so the await yields the stored value.
    EXPECT_EQ(pebbla::test::runTask(
                  [](BqRoute r) -> QCoro::Task<BqRoute::Result> { co_return co_await r.result(); }(lower)),
              BqRoute::Result(QVariant(7)));
    // The upper route still holds the focus.
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("b"));

    upper.dismiss();
    EXPECT_TRUE(BqOverlayHost::of(&window).routes().empty());
    // A host left visible with no routes could still cover the window.
    EXPECT_FALSE(BqOverlayHost::of(&window).isVisible());
    // Focus goes back where it was before the first modal route.
    EXPECT_EQ(QApplication::focusWidget(), below);
}

TEST_F(OverlayTest, ResultIsDeliveredOnce) {
    auto route = open(panel({QStringLiteral("a")}));
    int calls = 0;
    BqRoute::Result seen;
    route.onClosed([&](const BqRoute::Result& r) {
        ++calls;
        seen = r;
    });
    route.close(QVariant(QStringLiteral("first")));
    // The first close settles the result; neither this value nor the dismissal after it may
    // replace it or call the handler again.
    route.close(QVariant(QStringLiteral("second")));
    route.dismiss();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(seen, BqRoute::Result(QVariant(QStringLiteral("first"))));
    // Awaiting after the end still gives the first value, so a late reader loses nothing.
    auto value = pebbla::test::runTask(
        [](BqRoute r) -> QCoro::Task<BqRoute::Result> { co_return co_await r.result(); }(route));
    EXPECT_EQ(value, BqRoute::Result(QVariant(QStringLiteral("first"))));
}

TEST_F(OverlayTest, AwaitingARouteRunsNoNestedLoop) {
    auto route = open(panel({QStringLiteral("ok")}));
    auto* ok = route.content()->findChild<QPushButton*>(QStringLiteral("ok"));
    // The handler closes its own copy of the route, and the coroutine below awaits another; copies
    // stand for the same route.
    QObject::connect(ok, &QPushButton::clicked, [route]() mutable { route.close(QVariant(true)); });
    // The click is queued until the event loop runs, so it arrives while the result is being
    // awaited. A direct click would close the route beforehand.
    QTimer::singleShot(0, ok, [ok] { QTest::mouseClick(ok, Qt::LeftButton); });
    auto value = pebbla::test::runTask(
        [](BqRoute r) -> QCoro::Task<BqRoute::Result> { co_return co_await r.result(); }(route));
    EXPECT_EQ(value, BqRoute::Result(QVariant(true)));
}

TEST_F(OverlayTest, BarrierPressDismissesOnlyWhenDismissible) {
    for (const bool dismissible : {true, false}) {
        auto route = open(panel({QStringLiteral("a")}), dismissible);
        auto& host = BqOverlayHost::of(&window);
        // (700, 550) lies outside the centred content: on the barrier.
        QWidget* target = host.childAt(700, 550);
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->objectName(), QStringLiteral("bq-overlay-barrier"));
        EXPECT_EQ(target->accessibleName(), QStringLiteral("Dismiss"));
        // The event position is in the barrier's coordinates, hence the mapping from those of the
        // host.
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&host, QPoint(700, 550)));
        EXPECT_EQ(route.isOpen(), !dismissible);
        // The round with a fixed barrier leaves its route open, so it is ended by code.
        if (route.isOpen()) route.dismiss();
    }
}

TEST_F(OverlayTest, InputBelowAModalRouteIsBlocked) {
    int clicks = 0, shortcuts = 0;
    QObject::connect(below, &QPushButton::clicked, [&] { ++clicks; });
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_K), &window);
    QObject::connect(shortcut, &QShortcut::activated, [&] { ++shortcuts; });
    int actions = 0;
    auto* action = new QAction(&window);
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_J));
    // The shortcut of an action works only once the action is added to a widget.
    window.addAction(action);
    QObject::connect(action, &QAction::triggered, [&] { ++actions; });

    // Not dismissible, or the click below would close the route and the key presses would then
    // reach the window.
    auto route = open(panel({QStringLiteral("a")}), false);
    // The point (20, 20) lies inside the button, which covers x 10 to 109 and y 10 to 39, so
    // another widget found here must be covering it.
    QWidget* atButton = window.childAt(20, 20);
    ASSERT_NE(atButton, nullptr);
    EXPECT_NE(atButton, below);
    QTest::mouseClick(atButton, Qt::LeftButton, {}, atButton->mapFrom(&window, QPoint(20, 20)));
    QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(shortcuts, 0);
    EXPECT_EQ(actions, 0);

    route.dismiss();
    EXPECT_EQ(window.childAt(20, 20), below);
    // The same keys now work, which shows that the zero counts above came from the route and not
    // from shortcuts that could never fire.
    QTest::keyClick(&window, Qt::Key_K, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(shortcuts, 1);
    EXPECT_EQ(actions, 1);
}

TEST_F(OverlayTest, TabAndShiftTabStayInsideTheTopModalRoute) {
    // Gives Tab a wrong place to go: x is focusable but lies under the top route.
    auto lower = open(panel({QStringLiteral("x")}));
    auto route = open(panel({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    // The steps build on each other, starting from a: b, c, a, then back to c and b. Qt reports
    // Shift+Tab as Key_Backtab.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char* expected;
    } steps[] = {
        {Qt::Key_Tab, {}, "b"},
        {Qt::Key_Tab, {}, "c"},
        {Qt::Key_Tab, {}, "a"},  // wraps
        {Qt::Key_Backtab, Qt::ShiftModifier, "c"},
        {Qt::Key_Backtab, Qt::ShiftModifier, "b"},
    };
    ASSERT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("a"));
    for (const auto& step : steps) {
        QTest::keyClick(QApplication::focusWidget(), step.key, step.modifiers);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromLatin1(step.expected));
    }
    // Focus moved below by code comes back into the route.
    below->setFocus();
    // The return of the focus may wait for the event loop, so pending events run before the check.
    pebbla::test::pumpEvents();
    // The last step left the focus on b, so the route gives it back to that button and not to its
    // first one.
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("b"));
    route.dismiss();
    lower.dismiss();
}

TEST_F(OverlayTest, EscapeDismissesADismissibleRoute) {
    auto fixed = open(panel({QStringLiteral("a")}), false);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_TRUE(fixed.isOpen());
    auto route = open(panel({QStringLiteral("b")}), true);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(route.isOpen());
    // One Escape ends at most the top route and does not travel on to the one beneath.
    EXPECT_TRUE(fixed.isOpen());
    fixed.dismiss();
}

TEST_F(OverlayTest, PlacementFollowsTheWindowSize) {
    BqRouteOptions options;
    options.placement = BqPlacements::bottom(400);
    auto route = BqOverlayHost::of(&window).push(panel({QStringLiteral("a")}, {300, 100}), options);
    // The placement widens the preferred 300 to 400 and keeps the height: x = (800 - 400) / 2 =
    // 200, y = 600 - 100 = 500.
    EXPECT_EQ(route.content()->geometry(), QRect(200, 500, 400, 100));
    window.resize(300, 400);
    pebbla::test::pumpEvents();
    // The window is now narrower than 400, so the width is cut to 300 and x becomes 0; y = 400 -
    // 100 = 300.
    EXPECT_EQ(route.content()->geometry(), QRect(0, 300, 300, 100));
    route.dismiss();
}

TEST_F(OverlayTest, NonModalLayersLetTheWindowThrough) {
    BqRouteOptions options;
    options.kind = BqRouteKind::toastLayer;
    // Puts the content in the bottom right corner: 200 x 120 in 800 x 600 starts at (600, 480), so
    // the probe at (780, 580) hits it while (20, 20) stays free.
    options.placement = [](const QSize& overlay, const QSize& preferred) {
        return QRect(QPoint(overlay.width() - preferred.width(), overlay.height() - preferred.height()),
                     preferred);
    };
    auto toasts = BqOverlayHost::of(&window).push(panel({QStringLiteral("toast")}), options);
    EXPECT_EQ(window.childAt(20, 20), below);
    QWidget* atToast = window.childAt(780, 580);
    ASSERT_NE(atToast, nullptr);
    // childAt returns the deepest child, which may be the panel or the button inside it.
    EXPECT_TRUE(atToast == toasts.content() || toasts.content()->isAncestorOf(atToast));
    // A modal route opened afterwards still stays below the toast layer.
    auto dialog = open(panel({QStringLiteral("a")}));
    const auto routes = BqOverlayHost::of(&window).routes();
    ASSERT_EQ(routes.size(), 2u);
    // The list runs from bottom to top, so the toast layer comes last although it was pushed
    // first.
    EXPECT_EQ(routes.back(), toasts);
    dialog.dismiss();
    toasts.dismiss();
}

// Does without the fixture because the window has to be destroyed in the middle of the test.
TEST(OverlayLifetimeTest, RoutesOfAClosedWindowEndWithoutAValue) {
    auto window = std::make_unique<QWidget>();
    window->resize(300, 200);
    window->show();
    BqRouteOptions options;
    auto route = BqOverlayHost::of(window.get()).push(new QWidget, options);
    int calls = 0;
    route.onClosed([&](const BqRoute::Result& r) {
        ++calls;
        EXPECT_EQ(r, std::nullopt);
    });
    // Destroying the window ends the route at once: the handler has run by the next line, with an
    // empty result.
    window.reset();
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(route.isOpen());
    route.close(QVariant(1));  // harmless once the host is gone
    // The handle outlives the host and still answers; the value passed to the late close is not
    // taken up.
    auto value = pebbla::test::runTask(
        [](BqRoute r) -> QCoro::Task<BqRoute::Result> { co_return co_await r.result(); }(route));
    EXPECT_EQ(value, std::nullopt);
}

// The content opens in the scope of its place and follows it while open: a dialog never stays in the
// theme the window has left.
TEST_F(OverlayTest, ContentTakesTheScopeAtOpeningAndFollowsIt) {
    const BqPalette dark = BqPalette::builtInDark();
    // Set before the push, so the checks after it show what the content receives on opening.
    BqScopeProvider::on(&window).setTheme(
        ThemeBuilder::buildTheme(BqBrightness::dark, BqFontFamily::manrope, dark));
    auto route = open(panel({QStringLiteral("a")}));
    EXPECT_EQ(BqPalette::of(route.content()), dark);
    EXPECT_EQ(BqScope::themeOf(route.content()).fontFamily, BqFontFamily::manrope);
    // Brightness, font and palette all change together, so a value kept from the first theme would
    // show up below.
    BqScopeProvider::on(&window).setTheme(
        ThemeBuilder::buildTheme(BqBrightness::light, BqFontFamily::notoSans, BqPalette::builtInLight()));
    EXPECT_EQ(BqPalette::of(route.content()), BqPalette::builtInLight());
    EXPECT_EQ(BqScope::themeOf(route.content()).fontFamily, BqFontFamily::notoSans);
    route.dismiss();
}

}  // namespace
