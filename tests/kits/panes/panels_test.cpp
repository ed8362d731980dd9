/*
 * Shows small panel and control widgets at fixed sizes and compares their geometry, labels and
 * callbacks with plain numbers. Sizes are set before the geometry is read, because wrapping, width
 * caps and bar lengths all follow from them. Platform and clock are not taken from the machine:
 * they reach a widget through the kit scope placed on it or on its parent. The tests share no
 * state, so each can run alone.
 */
#include "kits/brisquel/controls/bq_painters.h"
#include "kits/brisquel/theme/bq_theme.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/panels/vh_panels.h"
#include "tests/kits/panes/panes_support.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QTest>

using namespace pebbla::varnholt;
using namespace pebbla::brisquel;
using namespace std::chrono_literals;

TEST(SettingsListItemTest, HeightAndLeadingIconFollowTheSubtitle) {
    auto* icon = new QWidget;
    SettingsListItem plain(QStringLiteral("Theme"), std::nullopt, icon, nullptr, [] {});
    // The height comes from the size hint, so the check below measures what the item asks for and
    // not a number chosen here.
    plain.resize(300, plain.sizeHint().height());
    plain.show();
    EXPECT_EQ(plain.height(), 32);
    // A 16 px icon in a 32 px row leaves (32 - 16) / 2 = 8 px above and below, so it is centred
    // when there is no subtitle.
    EXPECT_EQ(icon->geometry(), QRect(8, 8, 16, 16));

    auto* icon2 = new QWidget;
    SettingsListItem withSubtitle(QStringLiteral("Backup"), QStringLiteral("Last saved today"), icon2,
                                  nullptr, [] {});
    withSubtitle.resize(300, withSubtitle.sizeHint().height());
    withSubtitle.show();
    // Only a lower bound, so that font metrics may make the two-line row taller.
    EXPECT_GE(withSubtitle.height(), 44);
    // The icon sits in the title's line, above the middle of the row.
    EXPECT_LT(icon2->geometry().center().y(), withSubtitle.height() / 2);
    EXPECT_EQ(withSubtitle.semanticLabel(), QStringLiteral("Backup, Last saved today"));
}

TEST(VhBannerTest, ActionsWrapUnderTheMessageBelow520Pixels) {
    struct Row {
        int width;
        int actions;
        bool stacked;
    };
    // 519 and 520 pin both sides of the limit. The 300 px row is far below it but has no actions,
    // so there is nothing to put under the message and it must not stack.
    for (const Row& row : {Row{519, 1, true}, Row{520, 1, false}, Row{300, 0, false}, Row{800, 2, false}}) {
        std::vector<VhBannerAction> actions;
        for (int i = 0; i < row.actions; ++i)
            actions.push_back({QStringLiteral("Retry"), [] {}, QStringLiteral("retry")});
        VhBanner banner(
            QStringLiteral("Sync paused"), BqIcons::warning, actions, [] {}, true);
        // The height depends on the width, since a stacked banner needs room for the line of
        // actions under the message.
        banner.resize(row.width, banner.heightForWidth(row.width));
        banner.show();
        EXPECT_EQ(banner.isStacked(), row.stacked) << row.width << " " << row.actions;
        // The case without actions has no front button to look at.
        if (row.actions > 0) {
            const QWidget* action = banner.actionButtons().front();
            EXPECT_EQ(action->objectName(), QStringLiteral("retry"));
            if (row.stacked) {
                // Stacked means that the button begins below the last pixel line of the message;
                // otherwise its top lies above that line, beside the text.
                EXPECT_GT(action->y(), banner.messageLabel()->geometry().bottom());
            } else {
                EXPECT_LT(action->y(), banner.messageLabel()->geometry().bottom());
            }
        }
        // Ends the test on null, so the next line never casts and reads a missing button.
        ASSERT_NE(banner.dismissButton(), nullptr);
        EXPECT_EQ(qobject_cast<VhIconButton*>(banner.dismissButton())->tooltip(), QStringLiteral("Close"));
    }
}

TEST(VhStatusBarTest, SeparatorsSitBetweenItemsAndTheTrailingGroupIsCapped) {
    VhStatusBar bar(
        {{QStringLiteral("12 notes")}, {QStringLiteral("3 selected")}, {QStringLiteral("Synced")}},
        {{QStringLiteral("A very long trailing status text that would like to take the whole bar"), true}});
    bar.resize(400, 24);
    bar.show();
    // Separators stand only between neighbours: three items give two, and a single trailing item
    // gives none.
    EXPECT_EQ(bar.separatorCount(bar.leadingGroup()), 2);
    EXPECT_EQ(bar.separatorCount(bar.trailingGroup()), 0);
    // 400 - 16 = 384, and 384 * 0.6 = 230.4, cut to 230. The long text must be shortened to fit
    // and may not push the leading items out.
    EXPECT_LE(bar.trailingGroup()->width(), int((400 - 16) * 0.6));
    EXPECT_GE(bar.height(), 24);
}

TEST(VhProfileButtonTest, LabelAndPressPosition) {
    std::vector<QPoint> presses;
    VhProfileButton button(QStringLiteral("A"), QStringLiteral("B"), [&](QPoint p) { presses.push_back(p); });
    EXPECT_EQ(button.semanticLabel(), QStringLiteral("A, B"));
    button.activate();
    // Activated before it has been sized or shown, the button reports the origin and not a
    // position on the screen.
    EXPECT_EQ(presses, std::vector<QPoint>{QPoint(0, 0)});
    button.resize(200, 40);
    button.show();
    button.activate();
    // Once shown, it reports its bottom left corner in global coordinates; y 40 is the button's
    // full height, where a menu can hang.
    EXPECT_EQ(presses.back(), button.mapToGlobal(QPoint(0, 40)));
}

TEST(VhSkeletonListTest, BarsCycleThroughSixFractions) {
    VhSkeletonList list(8, 120, false);
    list.resize(240, 960);
    // Eight rows over six fractions: rows 6 and 7 start again with 0.72 and 0.5, which proves the
    // cycle.
    const std::vector<double> want{0.72, 0.5, 0.86, 0.6, 0.4, 0.78, 0.72, 0.5};
    const auto bones = list.bones();
    ASSERT_EQ(bones.size(), 8u);
    // 240 - 16 - 16 - 8 = 200 px remain for a bar, so the first is 200 * 0.72 = 144 px wide.
    const double available = 240 - 16 - 16 - 8;
    for (int j = 0; j < 8; ++j) {
        EXPECT_DOUBLE_EQ(bones[j].second.width(), available * want[j]) << j;
        EXPECT_EQ(bones[j].first.size(), QSizeF(16, 16));
        EXPECT_DOUBLE_EQ(bones[j].second.height(), 10);
    }
    // The hint is rows times row height: 8 * 120 = 960.
    EXPECT_EQ(list.sizeHint().height(), 960);
    // The bones are the component kit's, inside its skeleton area.
    list.show();
    const auto shapes = list.area()->findChildren<BqSkeletonBone*>();
    // Each row has two shapes, the square and the bar, so eight rows give 16, and index 1 is the
    // bar of the first row.
    ASSERT_EQ(shapes.size(), 16);
    EXPECT_EQ(shapes[1]->width(), int(available * 0.72));
    EXPECT_EQ(list.accessibleName(), QStringLiteral("Loading"));
    // The board's row count for its free height.
    for (auto [height, rows] : std::vector<std::pair<double, int>>{{0, 1}, {172, 1}, {312, 2}, {2000, 6}}) {
        // No free height still gives one row. The count does not simply grow with the height: 312
        // px gives two rows, yet 2000 px gives six and not twelve.
        EXPECT_EQ(VhSkeletonList::boardRowCount(height), rows) << height;
    }
}

TEST(VhScrollbarTest, DesktopsGetTheKitBarOnVerticalScrollingOnly) {
    struct Row {
        BqTargetPlatform platform;
        bool kit;
    };
    for (const Row& row :
         {Row{BqTargetPlatform::windows, true}, Row{BqTargetPlatform::macOS, true},
          Row{BqTargetPlatform::linuxDesktop, true}, Row{BqTargetPlatform::android, false}}) {
        QWidget root;
        BqTheme theme;
        theme.platform = row.platform;
        // The theme goes on the root before the list is created and set up, so the list finds the
        // platform through its parent.
        BqScopeProvider::on(&root).setTheme(theme);
        auto* list = new QListWidget(&root);
        applyKitScrollBehaviour(list);
        // The cast gives null for a bar of another class, which turns the bar's type into a yes or
        // no to compare with the table.
        EXPECT_EQ(qobject_cast<VhScrollbar*>(list->verticalScrollBar()) != nullptr, row.kit);
        EXPECT_EQ(qobject_cast<VhScrollbar*>(list->horizontalScrollBar()), nullptr);
    }
}

TEST(VhScrollbarTest, TheThumbFadesTwoSecondsAfterTheLastScroll) {
    // Declared before the area and so destroyed after it, because the area's scope is given a
    // pointer to this clock.
    pebbla::test::FakeTimeScope time;
    QScrollArea area;
    time.placeOn(&area);
    auto* content = new QWidget;
    content->resize(200, 2000);
    area.setWidget(content);
    area.resize(200, 200);
    applyKitScrollBehaviour(&area);
    area.show();
    auto* bar = qobject_cast<VhScrollbar*>(area.verticalScrollBar());
    ASSERT_NE(bar, nullptr);
    bar->setValue(100);
    // The steps add up from the last scroll: at 400 ms the thumb is fully shown, at 2100 ms the
    // fade has begun, and at 2500 ms it is over.
    time.time.advance(400ms);
    EXPECT_EQ(bar->opacity(), 1.0);
    // The area shows a tenth of its content, so a purely proportional thumb would be short; the
    // minimum length has to hold here.
    EXPECT_GE(bar->thumbRect().height(), VhScrollbar::kMinThumbLength);
    EXPECT_EQ(bar->thumbRect().width(), 8);
    time.time.advance(1700ms);
    EXPECT_LT(bar->opacity(), 1.0);
    time.time.advance(400ms);
    EXPECT_EQ(bar->opacity(), 0.0);
}

TEST(EmptyStateViewTest, ShowsTitleAndMessageAsPlainText) {
    EmptyStateView view(QStringLiteral("<b>Nothing</b>"), QStringLiteral("Add a note"), BqIcons::search);
    view.resize(800, 600);
    view.show();
    auto* title = view.findChild<QLabel*>(QStringLiteral("empty-state-title"));
    ASSERT_NE(title, nullptr);
    // With plain text format the tags in the title are shown as typed and not read as markup.
    EXPECT_EQ(title->textFormat(), Qt::PlainText);
    EXPECT_LE(view.column()->width(), 400);
}

TEST(VhHeaderBarTest, DraggingTheBarMovesTheWindowAndADoubleClickIsReported) {
    int moves = 0, doubles = 0;
    VhHeaderBar bar(QStringLiteral("Board"), {},
                    {new VhIconButton(BqIcons::search, QStringLiteral("Search"), [] {})});
    bar.setOnStartMove([&] { ++moves; });
    bar.setOnDoubleClick([&] { ++doubles; });
    bar.resize(600, 44);
    bar.show();
    EXPECT_EQ(bar.height(), 44);
    QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(200, 20));
    // One pixel from the press is not yet a drag, while 30 pixels is. The window move is asked for
    // once, when the drag begins.
    QTest::mouseMove(&bar, QPoint(201, 20));
    EXPECT_EQ(moves, 0);
    QTest::mouseMove(&bar, QPoint(230, 20));
    EXPECT_EQ(moves, 1);
    QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(230, 20));
    QTest::mouseDClick(&bar, Qt::LeftButton, Qt::NoModifier, QPoint(200, 20));
    EXPECT_EQ(doubles, 1);
}

TEST(EmptyStateViewTest, ActionsWrapIntoCentredLines) {
    std::vector<QWidget*> actions;
    for (int i = 0; i < 3; ++i) {
        auto* button = new QWidget;
        // Two buttons and their gap take 150 + 8 + 150 = 308 px and fit into 400; a third would
        // need 466 and has to wrap.
        button->setFixedSize(150, 32);
        actions.push_back(button);
    }
    EmptyStateView view(QStringLiteral("No notes tagged work"), QStringLiteral("Add the tag to a note."),
                        BqIcons::search, actions);
    view.resize(800, 600);
    view.show();
    // Qt lays widgets out through posted events, so these must run before positions are read.
    pebbla::test::pumpEvents();
    QWidget* area = view.actionsArea();
    ASSERT_NE(area, nullptr);
    // The column is at most 400 wide: two actions on the first line, the third centred on the second.
    EXPECT_EQ(actions[0]->y(), actions[1]->y());
    EXPECT_GT(actions[2]->y(), actions[0]->y());
    // QRect::right() is x + width - 1, hence the extra - 1: a button at x 0 has right 149, the
    // next starts at 158, and 158 - 149 - 1 = 8.
    EXPECT_EQ(actions[1]->x() - actions[0]->geometry().right() - 1, 8);
    // One pixel of tolerance covers the halving of whole-number widths.
    EXPECT_NEAR(actions[2]->geometry().center().x(), area->width() / 2, 1);
}
