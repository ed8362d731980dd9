/*
 * Checks how VhInteractive handles presses, menus, focus and accessibility, and which colours
 * buttonLook chooses. Control sets up a shown window with one interactive widget and a neighbour,
 * and records presses and menu positions; the tests feed it mouse and key events and read back the
 * counts and interaction states. The singletons VhKeyState and VhKeyboardMode are shared by the
 * tests, so Control resets them. The look tests need no widget: they pass a palette, a kind and
 * states to buttonLook and compare the result.
 */
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_theme.h"
#include "kits/varnholt/controls/vh_button_look.h"
#include "kits/varnholt/controls/vh_interactive.h"
#include "kits/varnholt/input/vh_keys.h"
#include "kits/varnholt/vh_motion.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QTest>

using namespace pebbla::varnholt;
using namespace pebbla::brisquel;

namespace {

// window is declared first because control and other are built with it as parent; it also owns
// them, so the struct deletes neither.
struct Control {
    QWidget window;
    VhInteractive* control = new VhInteractive(&window);
    QWidget* other = new QWidget(&window);
    int presses = 0;
    std::vector<QPoint> menus;

    Control() {
        window.resize(300, 200);
        control->setGeometry(10, 10, 100, 40);
        other->setGeometry(10, 100, 100, 40);
        other->setFocusPolicy(Qt::StrongFocus);
        control->setOnPressed([this] { ++presses; });
        control->setOnContextMenu([this](QPoint p) { menus.push_back(p); });
        window.show();
        QApplication::setActiveWindow(&window);
        // Both singletons outlive a single test, so a key still held or keyboard mode left on
        // would carry over into the next one.
        VhKeyState::instance().clear();
        VhKeyboardMode::instance().setActive(false);
    }
    // Sends the key straight to the control, whether or not it has focus, and sends no release.
    // The repeat flag marks the event as one made by holding a key down.
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier, bool repeat = false) {
        QKeyEvent event(QEvent::KeyPress, k, mods, QString(), repeat);
        QApplication::sendEvent(control, &event);
    }
};

TEST(VhInteractiveTest, WithoutAPressActionItIsDisabled) {
    Control c;
    c.control->setOnPressed({});
    // The fixture installs both callbacks, and a context menu alone would keep the control
    // focusable, so both have to go for NoFocus.
    c.control->setOnContextMenu({});
    EXPECT_TRUE(c.control->states().testFlag(VhInteractionState::disabled));
    EXPECT_EQ(c.control->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(c.control->focusPolicy(), Qt::NoFocus);
    QTest::mouseClick(c.control, Qt::LeftButton);
    c.key(Qt::Key_Return);
    c.key(Qt::Key_Space);
    EXPECT_EQ(c.presses, 0);
    // A context menu alone keeps it reachable by the keyboard.
    c.control->setOnContextMenu([](QPoint) {});
    EXPECT_EQ(c.control->focusPolicy(), Qt::TabFocus);
}

TEST(VhInteractiveTest, ClickPressesAndFocusRingWaitsForTheKeyboard) {
    Control c;
    EXPECT_EQ(c.control->cursor().shape(), Qt::PointingHandCursor);
    c.control->setFocusOnPress(true);
    QTest::mousePress(c.control, Qt::LeftButton);
    EXPECT_TRUE(c.control->states().testFlag(VhInteractionState::pressed));
    QTest::mouseRelease(c.control, Qt::LeftButton);
    EXPECT_EQ(c.presses, 1);
    EXPECT_TRUE(c.control->hasFocus());
    // The focused state needs two things, the focus itself and keyboard mode. The press gives the
    // focus, the Shift key turns the mode on, and a press on another widget turns it off again.
    EXPECT_FALSE(c.control->states().testFlag(VhInteractionState::focused));
    QTest::keyClick(c.control, Qt::Key_Shift);
    EXPECT_TRUE(VhKeyboardMode::active());
    EXPECT_TRUE(c.control->states().testFlag(VhInteractionState::focused));
    QTest::mousePress(c.other, Qt::LeftButton);
    EXPECT_FALSE(VhKeyboardMode::active());
    EXPECT_FALSE(c.control->states().testFlag(VhInteractionState::focused));
}

TEST(VhInteractiveTest, ReleaseOutsideCancelsAndFocusStaysWithoutFocusOnPress) {
    Control c;
    c.other->setFocus();
    QTest::mousePress(c.control, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(c.control, Qt::LeftButton, {}, QPoint(500, 5));
    EXPECT_EQ(c.presses, 0);
    EXPECT_FALSE(c.control->states().testFlag(VhInteractionState::pressed));
    QTest::mouseClick(c.control, Qt::LeftButton);
    EXPECT_EQ(c.presses, 1);
    EXPECT_TRUE(c.other->hasFocus());
}

TEST(VhInteractiveTest, ActivationKeysPressOncePerKeyDown) {
    Control c;
    c.key(Qt::Key_Return);
    c.key(Qt::Key_Enter, Qt::KeypadModifier);
    c.key(Qt::Key_Space);
    c.key(Qt::Key_Space, Qt::NoModifier, true);
    c.key(Qt::Key_Return, Qt::ControlModifier);
    // Return, keypad Enter and Space make three. The repeated Space and Return with Ctrl add
    // nothing, whereas the keypad modifier is no obstacle.
    EXPECT_EQ(c.presses, 3);
}

TEST(VhInteractiveTest, KeyboardContextMenuOpensAtTheCentre) {
    Control c;
    c.key(Qt::Key_F10, Qt::ShiftModifier);
    c.key(Qt::Key_Menu);
    c.key(Qt::Key_Menu, Qt::NoModifier, true);
    c.key(Qt::Key_F10, Qt::ShiftModifier | Qt::ControlModifier);
    const QPoint centre = c.control->mapToGlobal(c.control->rect().center());
    // Shift+F10 and the Menu key count, and so does the repeated Menu key, unlike a repeated
    // Space; adding Ctrl to Shift+F10 stops it. The callback receives global coordinates.
    EXPECT_EQ(c.menus, (std::vector<QPoint>{centre, centre, centre}));
    EXPECT_EQ(c.presses, 0);
}

TEST(VhInteractiveTest, ControlClickOnAppleOpensTheMenuWithoutPressing) {
    Control c;
    // The platform comes from the theme in the window's scope, so the test can ask for the macOS
    // behaviour on other systems too.
    BqTheme mac;
    mac.platform = BqTargetPlatform::macOS;
    BqScopeProvider::on(&c.window).setTheme(mac);
    QTest::mouseClick(c.control, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(c.menus.size(), 1u);
    EXPECT_EQ(c.presses, 0);
    // A secondary click opens the menu and the next primary click presses as usual.
    QTest::mouseClick(c.control, Qt::RightButton);
    QTest::mouseClick(c.control, Qt::LeftButton);
    EXPECT_EQ(c.menus.size(), 2u);
    EXPECT_EQ(c.presses, 1);
}

TEST(VhInteractiveTest, ControlClickElsewhereIsAPlainPress) {
    Control c;
    QTest::mouseClick(c.control, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_TRUE(c.menus.empty());
    EXPECT_EQ(c.presses, 1);
}

TEST(VhInteractiveTest, OnlyTheInnermostMenuOpensForOneRightClick) {
    QWidget window;
    auto* section = new VhInteractive(&window);
    section->setGeometry(0, 0, 200, 200);
    auto* row = new VhInteractive(section);
    row->setGeometry(10, 10, 100, 30);
    int sectionMenus = 0, rowMenus = 0;
    section->setOnContextMenu([&](QPoint) { ++sectionMenus; });
    row->setOnContextMenu([&](QPoint) { ++rowMenus; });
    window.show();
    QTest::mouseClick(row, Qt::RightButton);
    EXPECT_EQ(rowMenus, 1);
    // The same press reaching the section too (as when a row passes it on) opens nothing more.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(15, 15), QPointF(15, 15),
                      row->mapToGlobal(QPointF(5, 5)), Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    // One event object with one timestamp goes to both widgets, so the section sees the very press
    // that the row has already answered. The later click on the section is a new press, at a point
    // outside the row, and opens its menu: the earlier press does not block it.
    press.setTimestamp(987654);
    QApplication::sendEvent(row, &press);
    QApplication::sendEvent(section, &press);
    EXPECT_EQ(rowMenus, 2);
    EXPECT_EQ(sectionMenus, 0);
    QTest::mouseClick(section, Qt::RightButton, {}, QPoint(150, 150));
    EXPECT_EQ(sectionMenus, 1);
}

TEST(VhInteractiveTest, AccessibilityNamesRolesAndStates) {
    Control c;
    c.control->setSemanticLabel(QStringLiteral("New note"));
    c.control->setSelected(true);
    // The interface belongs to Qt's accessibility cache and must not be deleted here. It is
    // fetched once and asked again after each change, so it has to read the control's current
    // state. Removing the press action is enough for disabled, though the context menu callback is
    // still set.
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(c.control);
    ASSERT_NE(a11y, nullptr);
    EXPECT_EQ(a11y->role(), QAccessible::Button);
    EXPECT_EQ(a11y->text(QAccessible::Name), "New note");
    EXPECT_TRUE(a11y->state().selected);
    EXPECT_FALSE(a11y->state().disabled);
    ASSERT_NE(a11y->actionInterface(), nullptr);
    a11y->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(c.presses, 1);
    c.control->setOnPressed({});
    EXPECT_TRUE(a11y->state().disabled);
    c.control->setSelected(false);
    EXPECT_FALSE(a11y->state().selected);

    new QWidget(c.control);
    EXPECT_EQ(a11y->childCount(), 1);
    c.control->setLabelReplacesChildSemantics(true);
    EXPECT_EQ(a11y->childCount(), 0);
    c.control->setIsButton(false);
    EXPECT_NE(a11y->role(), QAccessible::Button);
}

// Every palette a screen can be drawn with: the built-ins, each variant, and high contrast.
std::vector<BqPalette> everyPalette() {
    // Three fixed palettes, then a light and a dark one for each variant, so a variant added to
    // allThemeVariants is covered without a change here.
    std::vector<BqPalette> out{BqPalette::builtInLight(), BqPalette::builtInDark(),
                               BqPalette::highContrastPalette()};
    for (BqThemeVariant v : allThemeVariants()) {
        out.push_back(ThemeBuilder::paletteFor(BqBrightness::light, v));
        out.push_back(ThemeBuilder::paletteFor(BqBrightness::dark, v));
    }
    return out;
}

TEST(VhButtonLookTest, EveryButtonKindKeepsItsLabelReadableInEveryPalette) {
    const VhInteractionStates rest;
    for (const BqPalette& p : everyPalette()) {
        for (VhButtonKind kind : {VhButtonKind::primary, VhButtonKind::secondary, VhButtonKind::text}) {
            for (VhInteractionStates states : {rest, VhInteractionStates(VhInteractionState::hovered),
                                               VhInteractionStates(VhInteractionState::pressed),
                                               VhInteractionStates(VhInteractionState::disabled)}) {
                const VhButtonLook look = buttonLook(p, kind, false, states);
                // What the eye sees: the fill laid over the window's background.
                const BqColor shown = p.background.blendedUnder(look.fill);
                // A label at rest or disabled must reach a ratio of 4.5, while hovered and pressed
                // ones get by with 3.0. The window background has to be part of the sum because a
                // fill can be transparent, as it is for the disabled text button.
                const double minimum =
                    states == rest || states.testFlag(VhInteractionState::disabled) ? 4.5 : 3.0;
                EXPECT_GE(contrastRatio(look.foreground, shown), minimum)
                    << toString(kind).toStdString() << " on " << p.background.hexText().toStdString()
                    << (p.highContrast ? " (high contrast)" : "") << " states " << states.toInt();
            }
        }
    }
}

TEST(VhButtonLookTest, LooksPerKindAndState) {
    const BqPalette& p = BqPalette::builtInLight();
    EXPECT_EQ(buttonLook(p, VhButtonKind::secondary, true, {}).fill, p.accent);
    const VhButtonLook disabledText = buttonLook(p, VhButtonKind::text, false, VhInteractionState::disabled);
    EXPECT_EQ(disabledText.fill, BqColor::transparent());
    EXPECT_EQ(disabledText.foreground, p.mutedText);
    EXPECT_EQ(buttonLook(p, VhButtonKind::secondary, false, VhInteractionState::disabled).fill, p.tileHover);
    // a.blendedUnder(b) lays b over a: a pressed primary button has onAccent at 16 % over the
    // accent, a hovered one at 8 %.
    EXPECT_EQ(buttonLook(p, VhButtonKind::primary, false, VhInteractionState::pressed).fill,
              p.accent.blendedUnder(p.onAccent.withAlpha(0.16)));
    EXPECT_EQ(buttonLook(p, VhButtonKind::primary, false, VhInteractionState::hovered).fill,
              p.accent.blendedUnder(p.onAccent.withAlpha(0.08)));
    EXPECT_FALSE(buttonLook(p, VhButtonKind::secondary, false, {}).border.has_value());

    const BqPalette& hc = BqPalette::highContrastPalette();
    const VhButtonLook secondary = buttonLook(hc, VhButtonKind::secondary, false, {});
    // Here the fill equals the window background, so the border in the text colour is what sets
    // the button apart; the light palette checked above has none.
    EXPECT_EQ(secondary.fill, hc.background);
    EXPECT_EQ(secondary.foreground, hc.text);
    EXPECT_EQ(secondary.border, hc.text);
    EXPECT_DOUBLE_EQ(secondary.borderWidth, 1.0);
    EXPECT_EQ(buttonLook(hc, VhButtonKind::secondary, false, VhInteractionState::hovered).fill,
              hc.background.blendedUnder(hc.text.withAlpha(0.12)));
}

}  // namespace
