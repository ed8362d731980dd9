/*
 * Checks the small controls: what they report when pressed, how they look in each state and what
 * they tell assistive technology. Each control gets its value and a callback from its owner; a
 * press calls the callback with the wanted value, and the owner sets the new value. An empty
 * callback or action disables the radio options and buttons. The last test lets a callback throw
 * and reads the log through a sink that is set for the whole process.
 */
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/input/vh_keys.h"
#include "platform/runtime/log.h"
#include "tests/kits/overlays/common.h"

#include <gtest/gtest.h>

#include <QAccessible>

using namespace pebbla::varnholt;
using pebbla::brisquel::BqPalette;

namespace {

TEST(VhBadgeTest, TextCapsAt999) {
    const struct {
        qint64 count;
        const char* text;
    } cases[] = {{0, "0"}, {7, "7"}, {999, "999"}, {1000, "999+"}, {123456, "999+"}};
    for (const auto& c : cases) EXPECT_EQ(badgeText(c.count), QString::fromLatin1(c.text)) << c.count;

    VhBadge badge(1200);
    // Without a label the spoken name is the capped text, not the real count of 1200; a label
    // replaces it.
    EXPECT_EQ(badge.accessibleName(), QStringLiteral("999+"));
    VhBadge labelled(3, QStringLiteral("3 notes"));
    EXPECT_EQ(labelled.accessibleName(), QStringLiteral("3 notes"));
    EXPECT_EQ(badge.sizeHint().height(), 24);
    // The width never falls below the height of 24, so a single digit does not make a narrow
    // badge.
    EXPECT_GE(VhBadge(1).sizeHint().width(), 24);
}

TEST(VhCheckboxTest, PressingReportsTheNegationWithMixedAsFalse) {
    TestWindow w({300, 200});
    std::vector<bool> reported;
    auto* box = new VhCheckbox(
        std::nullopt, [&](bool v) { reported.push_back(v); }, QStringLiteral("Private"), &w.window);
    box->setGeometry(10, 10, 200, 28);
    box->show();
    // The mixed state counts as false, so the first press reports true. The value is then set by
    // hand, as an owner would do, and the second press reports false.
    QTest::mouseClick(box, Qt::LeftButton);
    box->setValue(true);
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(reported, (std::vector<bool>{true, false}));
    EXPECT_EQ(box->accessibleRole(), QAccessible::CheckBox);
    QAccessible::State state;
    box->setValue(std::nullopt);
    box->addAccessibleState(state);
    // Mixed and checked exclude each other, so a screen reader does not announce a half-set box as
    // checked.
    EXPECT_TRUE(state.checkStateMixed);
    EXPECT_FALSE(state.checked);
}

TEST(RadioOptionTest, WithoutACallbackItIsMutedAndIgnoresPresses) {
    TestWindow w({300, 200});
    const BqPalette palette = BqPalette::of(&w.window);
    int changes = 0;
    // The arguments are its own value, the chosen value and the callback. This option is the
    // chosen one, yet without a callback it is muted: disabled wins over chosen.
    auto* off = new RadioOption(1, 1, {}, QStringLiteral("One"), &w.window);
    auto* on = new RadioOption(
        2, 1, [&](const QVariant& v) { changes += v.toInt(); }, QStringLiteral("Two"), &w.window);
    // An empty lambda is still a callback, unlike `{}`, so this option is enabled and gets the
    // accent colour.
    auto* chosen = new RadioOption(
        1, 1, [](const QVariant&) {}, QStringLiteral("One"), &w.window);
    for (auto* r : {off, on, chosen}) r->show();
    EXPECT_EQ(off->ringColor(), palette.mutedText);
    EXPECT_EQ(on->ringColor(), palette.text);
    EXPECT_EQ(chosen->ringColor(), palette.accent);
    QTest::mouseClick(off, Qt::LeftButton);
    QTest::mouseClick(on, Qt::LeftButton);
    // The callback adds the reported value, so 2 means one report of the value 2 and nothing from
    // the disabled option.
    EXPECT_EQ(changes, 2);
}

TEST(VhSwitchTest, PressingReportsTheNegatedValueAndTheLabelIsOnlySpoken) {
    TestWindow w({300, 200});
    std::vector<bool> reported;
    auto* sw = new VhSwitch(
        true, [&](bool v) { reported.push_back(v); }, QStringLiteral("Sync"), &w.window);
    sw->show();
    QTest::mouseClick(sw, Qt::LeftButton);
    EXPECT_EQ(reported, (std::vector<bool>{false}));
    EXPECT_EQ(sw->accessibleName(), QStringLiteral("Sync"));
    // A drawn label would widen the preferred size beyond the minimum.
    EXPECT_EQ(sw->sizeHint().width(), sw->minimumSizeHint().width()) << "no drawn label";
}

TEST(VhButtonTest, DefaultDrawsPrimaryAndNoActionDisables) {
    TestWindow w({300, 200});
    int presses = 0;
    auto* b = new VhButton(
        QStringLiteral("Save"), [&] { ++presses; }, VhButtonKind::secondary, &w.window);
    b->show();
    EXPECT_EQ(b->effectiveKind(), VhButtonKind::secondary);
    b->setDefault(true);
    // The kind given at construction is kept; being the default button overrides it just for
    // drawing.
    EXPECT_EQ(b->effectiveKind(), VhButtonKind::primary);
    EXPECT_GE(b->sizeHint().width(), 64);
    EXPECT_EQ(b->sizeHint().height(), 32);
    QTest::mouseClick(b, Qt::LeftButton);
    // Taking the action away disables the button, so the second click leaves `presses` at 1.
    b->setAction({});
    QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(b->states().testFlag(VhInteractionState::disabled));
}

TEST(VhIconButtonTest, IconColourFollowsTheState) {
    TestWindow w({300, 200});
    const BqPalette palette = BqPalette::of(&w.window);
    auto* b = new VhIconButton(
        pebbla::brisquel::BqIcons::close, QStringLiteral("Close"), [] {}, 24, &w.window);
    b->show();
    EXPECT_EQ(b->size(), QSize(24, 24));
    EXPECT_EQ(b->accessibleName(), QStringLiteral("Close"));
    EXPECT_EQ(b->iconColor(), palette.icon);
    b->setSelected(true);
    EXPECT_EQ(b->iconColor(), palette.text);
    b->setAction({});
    // The button is still selected here: a missing action takes precedence over the selection when
    // the colour is chosen.
    EXPECT_EQ(b->iconColor(), palette.mutedText);
}

}  // namespace

namespace {

// A callback that throws is the caller's fault, not the event loop's: the press, the key and the shortcut
// each log one line and the control keeps working.
TEST(VhCallbackBoundaryTest, AThrowingCallbackIsLoggedAndContained) {
    QStringList lines;
    // The sink refers to the local `lines`, so it has to be replaced before this test returns.
    pebbla::runtime::setLogSink([&](const QString& line) { lines << line; });
    TestWindow w({300, 200});
    int presses = 0;
    auto* button = new VhButton(
        QStringLiteral("Throw"),
        [&] {
            // Counted before the throw, so the total shows that the callback ran again after each
            // failure.
            ++presses;
            throw std::runtime_error("caller fault");
        },
        VhButtonKind::secondary, &w.window);
    button->setGeometry(10, 10, 120, 32);
    button->show();
    QTest::mouseClick(button, Qt::LeftButton);
    button->setFocus();
    QTest::keyClick(button, Qt::Key_Space);
    button->activate();
    // Reset ahead of the checks, because a failing ASSERT returns at once and would leave the sink
    // pointing at a dead list.
    pebbla::runtime::setLogSink({});
    EXPECT_EQ(presses, 3);
    // One line for each of the three ways in: mouse, Space and the direct activate() call. An
    // exception must not be logged twice on its way out.
    ASSERT_EQ(lines.size(), 3);
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith(QStringLiteral("varnholt: control press: ")));
}

}  // namespace
