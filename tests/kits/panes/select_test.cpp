/*
 * Opens a select by keyboard and by activation and checks focus, reported values, the menu's
 * position and its opening animation. Fixture puts the select in an active window under virtual
 * time and records each value passed to the change callback. Keys go to whatever has the focus:
 * first the trigger, then the entries of the open menu, then the trigger again. Tests that read
 * the menu open it first.
 */
#include "kits/brisquel/overlays/bq_overlay.h"
#include "kits/varnholt/fields/vh_select.h"
#include "kits/varnholt/input/vh_keys.h"
#include "kits/varnholt/vh_motion.h"
#include "tests/kits/panes/panes_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

using namespace pebbla::varnholt;
using namespace pebbla::brisquel;
using namespace std::chrono_literals;

namespace {

// The order matters: tests address menu entries by index, with light at 0, dark at 1 and system at
// 2.
std::vector<VhSelectOption> themes() {
    return {{QStringLiteral("light"), QStringLiteral("Light")},
            {QStringLiteral("dark"), QStringLiteral("Dark")},
            {QStringLiteral("system"), QStringLiteral("Automatic")}};
}

struct Fixture {
    // Declared before the window so that it outlives it; the window's scope points to this clock.
    pebbla::test::FakeTimeScope time;
    QWidget window;
    // A child of the window, which deletes it.
    VhSelect* select;
    std::vector<QVariant> changes;

    explicit Fixture(std::optional<QVariant> value = QStringLiteral("dark"), bool enabled = true) {
        time.placeOn(&window);
        std::function<void(const QVariant&)> onChanged;
        // When disabled, the callback stays an empty std::function, and that alone is what
        // disables the select.
        if (enabled) onChanged = [this](const QVariant& v) { changes.push_back(v); };
        select = new VhSelect(themes(), value, onChanged, QStringLiteral("Theme"), &window);
        select->setObjectName(QStringLiteral("settings-theme"));
        select->setGeometry(20, 20, 200, 32);
        window.resize(400, 400);
        window.show();
        // Qt reports a focus widget only within the active window, so focused() depends on this.
        QApplication::setActiveWindow(&window);
        select->setFocus();
        VhKeyState::instance().clear();
    }
    QWidget* focused() const { return QApplication::focusWidget(); }
    void key(int k) {
        // The receiver is looked up for every key, because opening and closing the menu moves the
        // focus.
        QTest::keyClick(focused(), Qt::Key(k));
        pebbla::test::pumpEvents();
    }
};

}  // namespace

TEST(VhSelectTest, KeyboardOpensMovesChoosesAndCloses) {
    Fixture f;
    EXPECT_EQ(f.select->shownLabel(), QStringLiteral("Dark"));
    f.key(Qt::Key_Space);
    ASSERT_TRUE(f.select->isOpen());
    // The chosen option's entry has the focus.
    ASSERT_NE(f.select->menu(), nullptr);
    EXPECT_EQ(f.focused(), f.select->menu()->entries()[1]);
    f.key(Qt::Key_Down);
    EXPECT_EQ(f.focused(), f.select->menu()->entries()[2]);
    f.key(Qt::Key_Down);
    // Down on the last entry stays there and does not wrap to the first.
    EXPECT_EQ(f.focused(), f.select->menu()->entries()[2]);
    f.key(Qt::Key_Home);
    EXPECT_EQ(f.focused(), f.select->menu()->entries()[0]);
    f.key(Qt::Key_Return);
    EXPECT_FALSE(f.select->isOpen());
    EXPECT_EQ(f.changes, std::vector<QVariant>{QStringLiteral("light")});
    // Focus returns to the trigger, which is why the next Return opens the menu again.
    EXPECT_EQ(f.focused(), f.select);
    // Escape closes without a change.
    f.key(Qt::Key_Return);
    ASSERT_TRUE(f.select->isOpen());
    f.key(Qt::Key_Escape);
    EXPECT_FALSE(f.select->isOpen());
    // Still the one change from choosing light.
    EXPECT_EQ(f.changes.size(), 1u);
}

TEST(VhSelectTest, ActivatingTheTriggerWhileOpenClosesIt) {
    Fixture f;
    f.select->activate();
    EXPECT_TRUE(f.select->isOpen());
    f.select->activate();
    EXPECT_FALSE(f.select->isOpen());
    EXPECT_TRUE(f.changes.empty());
}

TEST(VhSelectTest, AValueOutsideTheOptionsShowsNothingAndFocusesTheFirstEntry) {
    Fixture f(QStringLiteral("sepia"));
    EXPECT_TRUE(f.select->shownLabel().isEmpty());
    f.key(Qt::Key_Space);
    ASSERT_TRUE(f.select->isOpen());
    EXPECT_EQ(f.focused(), f.select->menu()->entries()[0]);
    // The list sits 2 px under the trigger.
    const QPoint menuTop = f.select->menu()->mapToGlobal(QPoint(0, 0));
    // 34 is the trigger's height of 32 plus the gap of 2.
    EXPECT_EQ(menuTop, f.select->mapToGlobal(QPoint(0, 34)));
    f.select->close();
}

TEST(VhSelectTest, WithoutAChangeCallbackTheSelectIsDisabled) {
    Fixture f(QStringLiteral("dark"), false);
    EXPECT_FALSE(f.select->isEnabledSelect());
    EXPECT_TRUE(f.select->states().testFlag(VhInteractionState::disabled));
    f.select->activate();
    // Sent straight to the select, since a disabled one may not hold the focus that key() relies
    // on.
    QTest::keyClick(f.select, Qt::Key_Space);
    EXPECT_FALSE(f.select->isOpen());
}

TEST(VhSelectTest, TheListRevealsItsEntriesInTurn) {
    // One option: no stagger.
    EXPECT_DOUBLE_EQ(selectEntryOpacity(0, 1, 0.4), 1.0);
    // Five options: the last starts at 0.6 and is fully shown at 1.0.
    EXPECT_DOUBLE_EQ(selectEntryOpacity(4, 5, 0.6), 0.0);
    EXPECT_GT(selectEntryOpacity(4, 5, 0.8), 0.0);
    EXPECT_DOUBLE_EQ(selectEntryOpacity(4, 5, 1.0), 1.0);
    // Starts are evenly spread: with the last of five at 0.6, the step is 0.6 / 4 = 0.15, so entry
    // 1 is still hidden at exactly 0.15.
    EXPECT_DOUBLE_EQ(selectEntryOpacity(1, 5, 0.15), 0.0);
    EXPECT_DOUBLE_EQ(selectMenuSurfaceOpacity(0.2), 0.6);
    // The surface is solid by the halfway point, before the last entries begin to appear.
    EXPECT_DOUBLE_EQ(selectMenuSurfaceOpacity(0.5), 1.0);
    EXPECT_DOUBLE_EQ(selectMenuHeightFactor(0), 0.0);
    EXPECT_DOUBLE_EQ(selectMenuHeightFactor(1), 1.0);

    Fixture f;
    f.select->open();
    // Virtual time stands still until advanced, so the menu is certain to be caught before its
    // animation ends.
    EXPECT_LT(f.select->menu()->progress(), 1.0);
    f.time.time.advance(300ms);
    EXPECT_DOUBLE_EQ(f.select->menu()->progress(), 1.0);
    f.select->close();
    // Replayed on every opening.
    f.select->open();
    EXPECT_LT(f.select->menu()->progress(), 1.0);
    f.select->close();
}
