/*
 * Tests a single swatch, the row that wraps swatches into lines, and the favourites list.
 * Callbacks count or collect what a press, a hold or a key reports, and the checks look as much
 * for reports that must stay away as for those expected. Tests that hold the mouse down use a
 * window on fake time: they press, advance the clock, then release. Keys and accessibility actions
 * take effect at once and need no clock.
 */
#include "kits/brisquel/picker/bq_color_swatch.h"
#include "kits/brisquel/scope/bq_motion.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "tests/support/fake_time.h"

#include <QAccessible>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace pebbla::brisquel;
using pebbla::test::FakeTime;

namespace {

// Counts the runs of a callback.
struct Counter {
    int n = 0;
    int count() const { return n; }
    void clear() { n = 0; }
};

// Long presses under `window` are timed on fake time.
struct FakeMotion {
    // Declared before the window so that it is destroyed after it, since the window's scope is
    // given its address.
    FakeTime time;
    QWidget window;
    FakeMotion() { BqScopeProvider::on(&window).setTime(&time); }
};

// The text must parse as a colour, since the result is dereferenced unchecked.
BqColor hex(const char* text) {
    return *BqColor::fromHexText(QString::fromLatin1(text));
}

TEST(ColorSwatch, PointerTapAndLongPress) {
    FakeMotion motion;
    QWidget& window = motion.window;
    auto* swatch = new BqColorSwatch(BqSwatchRole::color, hex("#336699"), &window);
    swatch->setLongPressEnabled(true);
    window.show();
    Counter taps, holds;
    swatch->setOnPressed([&] { ++taps.n; });
    swatch->setOnLongPressed([&] { ++holds.n; });

    // The last two members are the calls expected from one press. In no case are both expected, so
    // a hold must not end in a tap as well.
    struct Case {
        const char* name;
        std::chrono::milliseconds held;
        bool releaseInside;
        int taps, holds;
    };
    const Case cases[] = {
        {"quick tap", 100ms, true, 1, 0},
        {"held past the long press", 500ms, true, 0, 1},
        {"released outside", 100ms, false, 0, 0},
    };
    for (const auto& c : cases) {
        taps.clear();
        holds.clear();
        QTest::mousePress(swatch, Qt::LeftButton, {}, QPoint(18, 18));
        // The time has to pass between press and release, because it decides between tap and hold.
        // 500 ms already counts as a hold.
        motion.time.advance(c.held);
        if (!c.releaseInside) QTest::mouseMove(swatch, QPoint(80, 80));
        QTest::mouseRelease(swatch, Qt::LeftButton, {}, c.releaseInside ? QPoint(18, 18) : QPoint(80, 80));
        // Runs on after the release, so a long press timer that was still going would fire now and
        // show up as a hold.
        motion.time.advance(1s);
        EXPECT_EQ(taps.count(), c.taps) << c.name;
        EXPECT_EQ(holds.count(), c.holds) << c.name;
    }

    // Without long press, holding is just a slow tap.
    swatch->setLongPressEnabled(false);
    taps.clear();
    holds.clear();
    QTest::mousePress(swatch, Qt::LeftButton, {}, QPoint(18, 18));
    // Four times the 500 ms that made a hold above, and still a tap.
    motion.time.advance(2s);
    QTest::mouseRelease(swatch, Qt::LeftButton, {}, QPoint(18, 18));
    EXPECT_EQ(taps.count(), 1);
    EXPECT_EQ(holds.count(), 0);
}

TEST(ColorSwatch, KeyboardActivatesAndAsksForRemoval) {
    QWidget window;
    auto* swatch = new BqColorSwatch(BqSwatchRole::color, hex("#336699"), &window);
    window.show();
    swatch->setFocus(Qt::TabFocusReason);
    Counter taps, holds;
    swatch->setOnPressed([&] { ++taps.n; });
    swatch->setOnLongPressed([&] { ++holds.n; });

    // Each entry is the key, whether long press is enabled, then the expected taps and holds.
    // Delete is listed twice because it acts as a long press just when that is enabled; the letter
    // A must do nothing even then.
    const std::tuple<Qt::Key, bool, int, int> cases[] = {
        {Qt::Key_Space, false, 1, 0}, {Qt::Key_Return, false, 1, 0}, {Qt::Key_Delete, false, 0, 0},
        {Qt::Key_Delete, true, 0, 1}, {Qt::Key_Menu, true, 0, 1},    {Qt::Key_A, true, 0, 0},
    };
    for (const auto& [key, removable, tapCount, holdCount] : cases) {
        taps.clear();
        holds.clear();
        swatch->setLongPressEnabled(removable);
        QTest::keyClick(swatch, key);
        EXPECT_EQ(taps.count(), tapCount) << key;
        EXPECT_EQ(holds.count(), holdCount) << key;
    }
}

TEST(ColorSwatch, CheckMarkColourFollowsContrast) {
    QWidget window;
    const BqPalette& light = BqPalette::builtInLight();
    // These swatches live on the stack although the window is their parent. They are declared
    // after it, so they are destroyed first and leave its child list before it deletes its
    // children.
    const BqColorSwatch pale(BqSwatchRole::color, hex("#FFF4B0"), &window);
    const BqColorSwatch deep(BqSwatchRole::color, hex("#1B2A4A"), &window);
    const BqColorSwatch none(BqSwatchRole::none, std::nullopt, &window);
    // The mark takes the dark or light side of the palette to stand out: text colour on the pale
    // swatch, background colour on the deep one. With no colour to contrast with, the icon colour
    // is used.
    EXPECT_EQ(pale.checkColor(), light.text);
    EXPECT_EQ(deep.checkColor(), light.background);
    EXPECT_EQ(none.checkColor(), light.icon);
}

TEST(ColorSwatch, SpokenAsASelectableButton) {
    QWidget window;
    auto* swatch = new BqColorSwatch(BqSwatchRole::color, hex("#0A0B0C"), &window);
    auto* none = new BqColorSwatch(BqSwatchRole::none, std::nullopt, &window);
    window.show();
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(swatch);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), QAccessible::Button);
    // A colour swatch is named by its hex text.
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("#0A0B0C"));
    EXPECT_FALSE(a->state().selected);
    swatch->setSelected(true);
    // Read through the interface fetched before the change, so the state must be taken from the
    // swatch on each call.
    EXPECT_TRUE(a->state().selected);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(none)->text(QAccessible::Name),
              QStringLiteral("No color"));

    swatch->setLongPressEnabled(true);
    swatch->setLongPressHint(QStringLiteral("Remove from favorites"));
    EXPECT_EQ(a->text(QAccessible::Description), QStringLiteral("Remove from favorites"));
    Counter holds;
    swatch->setOnLongPressed([&] { ++holds.n; });
    // Assistive tools cannot hold a press, so the show menu action has to lead to the same
    // callback.
    a->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
    EXPECT_EQ(holds.count(), 1);
}

TEST(ColorSwatchRow, WrapsAndMovesFocusWithArrows) {
    QWidget window;
    auto* row = new BqColorSwatchRow(&window);
    for (int i = 0; i < 5; ++i)
        row->addSwatch(new BqColorSwatch(BqSwatchRole::color, BqColor::fromRgb24(0x111111u * i)));
    // 36 px swatches, 6 px apart: three fit in 130 px, the rest go to a second line.
    EXPECT_EQ(row->heightForWidth(130), 36 + 6 + 36);
    EXPECT_EQ(row->heightForWidth(1000), 36);
    row->resize(130, row->heightForWidth(130));
    window.show();
    QApplication::setActiveWindow(&window);
    // The fourth swatch starts the second line at 36 + 6 = 42, and the third sits at 2 * (36 + 6)
    // = 84 on the first.
    EXPECT_EQ(row->swatches()[3]->geometry().topLeft(), QPoint(0, 42));
    EXPECT_EQ(row->swatches()[2]->geometry().topLeft(), QPoint(84, 0));

    row->swatches()[0]->setFocus(Qt::TabFocusReason);
    QTest::keyClick(row->swatches()[0], Qt::Key_Right);
    EXPECT_TRUE(row->swatches()[1]->hasFocus());
    QTest::keyClick(row->swatches()[1], Qt::Key_Left);
    // Left on the first swatch keeps the focus there; it does not go round to the last.
    QTest::keyClick(row->swatches()[0], Qt::Key_Left);
    EXPECT_TRUE(row->swatches()[0]->hasFocus());
}

TEST(FavoriteSwatchList, TapAndLongPressReportTheColour) {
    FakeMotion motion;
    QWidget& window = motion.window;
    auto* list = new BqFavoriteSwatchList(&window);
    // The second argument is the index of the marked colour.
    list->setColors({hex("#112233"), hex("#445566")}, 1);
    window.show();
    ASSERT_EQ(list->swatches().size(), 2u);
    EXPECT_FALSE(list->swatches()[0]->isSelected());
    EXPECT_TRUE(list->swatches()[1]->isSelected());
    EXPECT_EQ(list->swatches()[1]->objectName(), QStringLiteral("bq-color-picker-favorite-#445566"));

    std::vector<BqColor> tapped;
    std::vector<QString> removal;
    // The swatches exist already, so callbacks set now must reach them too.
    list->setOnColorTapped([&](const BqColor& color) { tapped.push_back(color); });
    list->setOnRemovalRequested([&](const QString& hexText) { removal.push_back(hexText); });
    QTest::mouseClick(list->swatches()[0], Qt::LeftButton, {}, QPoint(18, 18));
    ASSERT_EQ(tapped.size(), 1u);
    EXPECT_EQ(tapped[0], hex("#112233"));

    QTest::mousePress(list->swatches()[1], Qt::LeftButton, {}, QPoint(18, 18));
    motion.time.advance(600ms);
    QTest::mouseRelease(list->swatches()[1], Qt::LeftButton, {}, QPoint(18, 18));
    ASSERT_EQ(removal.size(), 1u);
    EXPECT_EQ(removal[0], QStringLiteral("#445566"));
    // The release that ended the hold must not count as a tap, so the number stays at one.
    EXPECT_EQ(tapped.size(), 1u);

    // Moving the check mark keeps the swatches (and so the focus).
    BqColorSwatch* first = list->swatches()[0];
    // The colours are the same and just the index changes, so the same swatch object must remain
    // and take the mark.
    list->setColors({hex("#112233"), hex("#445566")}, 0);
    EXPECT_EQ(list->swatches()[0], first);
    EXPECT_TRUE(first->isSelected());
}

}  // namespace
