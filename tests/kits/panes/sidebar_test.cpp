/*
 * Tests the sidebar from the outside in: a collapsible section, the title strip that depends on a
 * window object, and a single item row. The section test runs on fake time, so its chevron moves
 * when the test advances the clock, while the items' visibility is checked without any wait. The
 * row test sends real clicks for tap and menu, then hand-made enter and leave events to check the
 * fill colour.
 */
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/menus/vh_menus.h"
#include "kits/varnholt/panes/vh_sidebar.h"
#include "kits/varnholt/window/vh_widget_window.h"
#include "kits/varnholt/window/vh_window.h"
#include "tests/kits/panes/panes_support.h"

#include <gtest/gtest.h>

#include <QTest>

using namespace pebbla::varnholt;
using namespace pebbla::brisquel;
using namespace std::chrono_literals;

namespace {

// Builds a row with no parent, for a section to take. A count also fills the label, so 5 gives "5
// notes"; without one both stay empty and the default tap does nothing.
VhSidebarItem* item(
    QString label, QString key, std::function<void()> tap = [] {}, std::optional<qint64> count = {}) {
    VhSidebarItem::Description description;
    description.label = std::move(label);
    description.key = std::move(key);
    description.onTap = std::move(tap);
    description.count = count;
    description.countLabel =
        count ? std::optional<QString>(QString::number(*count) + QStringLiteral(" notes")) : std::nullopt;
    return new VhSidebarItem(description);
}

}  // namespace

TEST(VhSidebarTest, ASectionHeaderCollapsesAndExpandsItsItems) {
    // Declared before the sidebar so that it is destroyed after it, since the sidebar runs on this
    // clock.
    pebbla::test::FakeTimeScope time;
    auto* mural = item(QStringLiteral("All notes"), QStringLiteral("sidebar-mural"));
    auto* trash = item(QStringLiteral("Trash"), QStringLiteral("sidebar-trash"));
    auto* section = new VhSidebarSection(QStringLiteral("Library"), {mural, trash});
    VhSidebar sidebar({section}, nullptr, nullptr, QStringLiteral("Sidebar"));
    time.placeOn(&sidebar);
    sidebar.resize(260, 600);
    sidebar.show();
    EXPECT_TRUE(mural->isVisible());
    EXPECT_EQ(section->header()->semanticLabel(), QStringLiteral("Collapse"));
    QTest::mouseClick(section->header(), Qt::LeftButton);
    EXPECT_TRUE(section->isCollapsed());
    // The items disappear at once, before the clock has moved; the chevron alone needs time.
    EXPECT_FALSE(mural->isVisible());
    EXPECT_EQ(section->header()->semanticLabel(), QStringLiteral("Expand"));
    // Long enough for the turn to finish, so the exact end value can be compared: a quarter turn
    // when collapsed, 0 when expanded.
    time.time.advance(200ms);
    EXPECT_DOUBLE_EQ(section->chevronTurn(), -0.25);
    // From the keyboard too.
    section->header()->setFocus();
    QTest::keyClick(section->header(), Qt::Key_Space);
    EXPECT_FALSE(section->isCollapsed());
    EXPECT_TRUE(trash->isVisible());
    time.time.advance(200ms);
    EXPECT_DOUBLE_EQ(section->chevronTurn(), 0);
}

TEST(VhSidebarTest, TheTitleStripIsAbsentUntilTheWindowIsSetUp) {
    QWidget host;
    host.resize(1000, 700);
    VhWidgetWindowSystem system(&host);
    VhWindow window(system);
    auto* sidebar = new VhSidebar({}, new QWidget, &window, QStringLiteral("Sidebar"), &host);
    sidebar->setGeometry(0, 0, 260, 700);
    EXPECT_FALSE(sidebar->hasTitleStrip());
    EXPECT_EQ(sidebar->accessibleName(), QStringLiteral("Sidebar"));
    // The order matters: the setup task has to run first, and the sidebar is then told to look
    // again through refreshTitleStrip.
    pebbla::test::runTask(window.setUp(std::nullopt, QSizeF(1280, 820), QSizeF(900, 600),
                                       QStringLiteral("Pebbla"), VhTitleBarStyle::hidden, nullptr));
    sidebar->refreshTitleStrip();
    EXPECT_TRUE(sidebar->hasTitleStrip());
    // Without a window object there is never a strip.
    VhSidebar alone({}, nullptr, nullptr, QStringLiteral("Sidebar"));
    alone.show();
    EXPECT_FALSE(alone.hasTitleStrip());
}

TEST(VhSidebarTest, ItemsTapShowTheirCountAndOpenTheirMenu) {
    int taps = 0;
    int renamed = 0;
    VhSidebarItem::Description description;
    description.label = QStringLiteral("work");
    description.key = QStringLiteral("sidebar-tag-7");
    // Above 999 the badge shows "999+", while countLabel carries the full number in words.
    description.count = 1200;
    description.countLabel = QStringLiteral("1200 notes");
    description.onTap = [&] { ++taps; };
    VhMenuAction rename;
    rename.label = QStringLiteral("Rename");
    rename.action = [&] { ++renamed; };
    description.contextMenu = {rename};
    QWidget window;
    auto* row = new VhSidebarItem(description, &window);
    window.resize(300, 100);
    row->setGeometry(0, 0, 260, 32);
    window.show();
    EXPECT_EQ(row->objectName(), QStringLiteral("sidebar-tag-7"));
    ASSERT_NE(row->badge(), nullptr);
    EXPECT_EQ(row->badge()->text(), QStringLiteral("999+"));
    QTest::mouseClick(row, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
    QTest::mouseClick(row, Qt::RightButton);
    // The menu is dereferenced on the next line, so the test has to stop here if the right click
    // opened none.
    ASSERT_TRUE(currentContextMenu());
    currentContextMenu()->route.dismiss();
    pebbla::test::pumpEvents();
    // Still 1, so the right click opened the menu without also counting as a tap.
    EXPECT_EQ(taps, 1);
    // Selected rows take the selection tint; others the hover overlay while hovered.
    QEvent leave(QEvent::Leave);
    // The clicks above may have left the row hovered, so it is put into a known state before its
    // fill is read.
    QApplication::sendEvent(row, &leave);
    EXPECT_EQ(row->targetFill(), BqColor::transparent());
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(row, &enter);
    EXPECT_EQ(row->targetFill(), BqPalette::of(row).hoverOverlay());
    // The row is still hovered at this point, which shows that the selection tint wins over the
    // hover overlay.
    row->setSelected(true);
    EXPECT_EQ(row->targetFill(), BqPalette::of(row).selectionTint());
}
