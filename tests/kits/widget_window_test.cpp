#include "kits/varnholt/vh_widget_window.h"
#include "tests/support/fake_time.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

using namespace pebbla::varnholt;
using pebbla::test::pumpEvents;
using pebbla::test::runTask;

namespace {

QCoro::Task<bool> answer(bool value) {
    co_return value;
}

TEST(VhWidgetWindowTest, SetUpMakesTheHostWindowFramelessAtTheSavedBounds) {
    QWidget host;
    VhWidgetWindowSystem system(&host);
    VhWindow window(system);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const VhWindowBounds saved{VhRect::fromXywh(screen.x() + 40, screen.y() + 30, 1000, 700), false};
    runTask(window.setUp(saved, QSizeF(1280, 820), QSizeF(900, 600), QStringLiteral("Pebbla"),
                         VhTitleBarStyle::hidden, nullptr));
    EXPECT_TRUE(host.isVisible());
    EXPECT_TRUE(host.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(host.windowTitle(), "Pebbla");
    EXPECT_EQ(host.minimumSize(), QSize(900, 600));
    EXPECT_EQ(host.geometry(), QRect(screen.x() + 40, screen.y() + 30, 1000, 700));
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
    EXPECT_EQ(host.pos(), QPoint(screen.x() + 10, screen.y() + 10));
    EXPECT_EQ(host.size(), QSize(900, 600));
}

TEST(VhWidgetWindowTest, MovesBecomeBoundsChangesAndClosesWaitForTheAnswer) {
    QWidget host;
    VhWidgetWindowSystem system(&host);
    VhWindow window(system);
    runTask(window.setUp(std::nullopt, QSizeF(1280, 820), QSizeF(900, 600), QStringLiteral("Pebbla"),
                         VhTitleBarStyle::hidden, nullptr));
    pumpEvents();
    std::vector<VhWindowBounds> changes;
    QObject::connect(&window, &VhWindow::boundsChanged,
                     [&](const VhWindowBounds& b) { changes.push_back(b); });
    host.move(host.x() + 10, host.y() + 5);
    pumpEvents();
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back(), window.readBounds());

    window.setCloseRequestHandler([] { return answer(false); });
    host.close();
    pumpEvents();
    EXPECT_TRUE(host.isVisible());
    window.setCloseRequestHandler([] { return answer(true); });
    host.close();
    pumpEvents();
    EXPECT_FALSE(host.isVisible());
}

TEST(VhWidgetWindowTest, WorkAreasAreTheScreens) {
    QWidget host;
    VhWidgetWindowSystem system(&host);
    const auto areas = system.displayWorkAreas();
    ASSERT_EQ(areas.size(), static_cast<std::size_t>(QGuiApplication::screens().size()));
    EXPECT_EQ(areas.front().width, QGuiApplication::primaryScreen()->availableGeometry().width());
    VhWidgetWindowSystem none(nullptr);
    EXPECT_EQ(none.current(), nullptr);
}

}  // namespace
