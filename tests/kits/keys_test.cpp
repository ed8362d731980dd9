/*
 * Checks how key combinations become readable caps, how keys move through and activate the items
 * of a grid, and which keys and text fields count as active. The shortcut tests compare text for a
 * platform and a language, first through plain function calls and then through a widget that takes
 * both from its place among the parents. The grid tests begin with the step arithmetic alone and
 * go on to a navigator that gets key events and reports to callbacks. Held keys live in one
 * process-wide object, so the grid fixture and the key state test clear it before they send
 * presses.
 */
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/varnholt/input/vh_keys.h"
#include "kits/varnholt/input/vh_shortcuts.h"
#include "kits/varnholt/vh_grid.h"
#include "l10n/app_locale.h"
#include "l10n/localization_scope.h"
#include "l10n/varnholt_localizations.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

using namespace pebbla::varnholt;
using pebbla::brisquel::BqTargetPlatform;

namespace {

// On macOS the modifiers are symbols run together, with Control, Shift and Command in that order;
// on Windows and Linux they are words joined by "+" in the order Ctrl, Alt, Shift, Win. The order
// is that of the platform, not of the flags: control, shift, alt, meta gives
// "Ctrl+Alt+Shift+Win+K". Space and Menu stay words on macOS too, and minus is drawn as U+2212,
// not as the ASCII hyphen.
TEST(ShortcutTextTest, KeyCapsPerPlatform) {
    struct Row {
        VhKeyActivator activator;
        BqTargetPlatform platform;
        // Holds UTF-8, since many caps lie outside ASCII; it has to go through fromUtf8 before it
        // is compared.
        const char* expected;
    } rows[] = {
        {{.key = Qt::Key_Backspace, .shift = true, .meta = true}, BqTargetPlatform::macOS, "⇧⌘⌫"},
        {{.key = Qt::Key_Delete, .control = true, .shift = true},
         BqTargetPlatform::windows,
         "Ctrl+Shift+Del"},
        {{.key = Qt::Key_K, .control = true}, BqTargetPlatform::linuxDesktop, "Ctrl+K"},
        {{.key = Qt::Key_K, .control = true, .shift = true, .meta = true}, BqTargetPlatform::macOS, "⌃⇧⌘K"},
        {{.key = Qt::Key_K, .control = true, .shift = true, .alt = true, .meta = true},
         BqTargetPlatform::linuxDesktop,
         "Ctrl+Alt+Shift+Win+K"},
        {{.key = Qt::Key_Return}, BqTargetPlatform::iOS, "⏎"},
        {{.key = Qt::Key_Enter, .keypad = true}, BqTargetPlatform::linuxDesktop, "Enter"},
        {{.key = Qt::Key_Escape}, BqTargetPlatform::macOS, "⎋"},
        {{.key = Qt::Key_Escape}, BqTargetPlatform::linuxDesktop, "Esc"},
        {{.key = Qt::Key_Home, .alt = true}, BqTargetPlatform::macOS, "⌥↖"},
        {{.key = Qt::Key_PageDown}, BqTargetPlatform::windows, "PgDn"},
        {{.key = Qt::Key_PageUp}, BqTargetPlatform::macOS, "⇞"},
        {{.key = Qt::Key_Minus, .control = true}, BqTargetPlatform::linuxDesktop, "Ctrl+\u2212"},
        {{.key = Qt::Key_Equal, .meta = true}, BqTargetPlatform::macOS, "⌘="},
        {{.key = Qt::Key_Backslash, .control = true}, BqTargetPlatform::linuxDesktop, "Ctrl+\\"},
        {{.key = Qt::Key_QuoteLeft, .control = true}, BqTargetPlatform::linuxDesktop, "Ctrl+`"},
        {{.key = Qt::Key_Apostrophe}, BqTargetPlatform::macOS, "'"},
        {{.key = Qt::Key_Space, .shift = true}, BqTargetPlatform::macOS, "⇧Space"},
        {{.key = Qt::Key_Up}, BqTargetPlatform::linuxDesktop, "↑"},
        {{.key = Qt::Key_F10, .shift = true}, BqTargetPlatform::linuxDesktop, "Shift+F10"},
        {{.key = Qt::Key_Menu}, BqTargetPlatform::macOS, "Menu"},
    };
    for (const Row& row : rows) {
        // The rows share this one check, so the streamed caps tell which row failed.
        EXPECT_EQ(shortcutText(row.activator, row.platform), QString::fromUtf8(row.expected)) << row.expected;
    }
}

TEST(ShortcutTextTest, ThePairChoosesItsHalfByPlatform) {
    // The second argument adds Shift to both halves. The main modifier is Command in `apple` and
    // Control in `other`.
    const VhPlatformShortcut newNote = VhPlatformShortcut::make(Qt::Key_K, true);
    EXPECT_EQ(shortcutText(newNote, BqTargetPlatform::macOS), "⇧⌘K");
    EXPECT_EQ(shortcutText(newNote, BqTargetPlatform::windows), "Ctrl+Shift+K");
    EXPECT_EQ(shortcutText(newNote, BqTargetPlatform::linuxDesktop), "Ctrl+Shift+K");
    // There are two halves for all platforms: iOS shares the one macOS uses, Android the one
    // Windows and Linux use.
    EXPECT_EQ(newNote.forPlatform(BqTargetPlatform::iOS), newNote.apple);
    EXPECT_EQ(newNote.forPlatform(BqTargetPlatform::android), newNote.other);
}

TEST(ShortcutTextTest, ActivatorsMatchExactModifiers) {
    const VhKeyActivator ctrlK{.key = Qt::Key_K, .control = true};
    EXPECT_TRUE(ctrlK.matches(QKeyEvent(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier)));
    // The last argument marks an auto-repeat. It still matches, so code that wants one action per
    // physical press must check for repeats itself.
    EXPECT_TRUE(ctrlK.matches(QKeyEvent(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier, QString(), true)));
    // Holding more than the named modifiers is a mismatch; otherwise Ctrl+K would also fire on
    // Ctrl+Shift+K and shadow a shortcut of its own.
    EXPECT_FALSE(
        ctrlK.matches(QKeyEvent(QEvent::KeyPress, Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier)));
    EXPECT_FALSE(ctrlK.matches(QKeyEvent(QEvent::KeyPress, Qt::Key_J, Qt::ControlModifier)));
    // Qt sets KeypadModifier on events from the number pad, and the activator names it through
    // `keypad`.
    const VhKeyActivator padEnter{.key = Qt::Key_Enter, .keypad = true};
    EXPECT_TRUE(padEnter.matches(QKeyEvent(QEvent::KeyPress, Qt::Key_Enter, Qt::KeypadModifier)));
    EXPECT_EQ(ctrlK.keySequence(), QKeySequence(Qt::CTRL | Qt::Key_K));
}

TEST(ShortcutTextTest, WidgetShowsTheCapsOfItsPlacesPlatform) {
    QWidget root;
    auto* caps = new VhShortcutText(VhPlatformShortcut::make(Qt::Key_F), &root);
    // No theme is set yet, so this expectation counts on a default platform that is not an Apple
    // one.
    EXPECT_EQ(caps->text(), "Ctrl+F");
    pebbla::brisquel::BqTheme mac;
    mac.platform = BqTargetPlatform::macOS;
    // Nobody tells the widget about the new theme; it has to notice the change in the scope of its
    // parent by itself.
    pebbla::brisquel::BqScopeProvider::on(&root).setTheme(mac);
    EXPECT_EQ(caps->text(), "⌘F");
    EXPECT_EQ(caps->accessibleName(), "⌘F");
    // Asks the way assistive technology does, so the name must have followed the theme there as
    // well and not just in the drawn text.
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(caps);
    ASSERT_NE(a11y, nullptr);
    EXPECT_EQ(a11y->role(), QAccessible::StaticText);
    EXPECT_EQ(a11y->text(QAccessible::Name), "⌘F");
}

// Modifiers and named keys are translated separately, and a name may stay as it is: German turns
// Ctrl, Shift and Del into Strg, Umschalt and Entf but keeps Alt and Win, while Japanese keeps
// Ctrl and translates Space.
TEST(ShortcutTextTest, KeyNamesComeFromTheCatalogueOfThePlace) {
    using pebbla::l10n::CatalogueLocale;
    using pebbla::l10n::VarnholtLocalizations;
    struct Row {
        CatalogueLocale locale;
        VhKeyActivator activator;
        const char* expected;
    } rows[] = {
        {CatalogueLocale::de, {.key = Qt::Key_K, .control = true, .shift = true}, "Strg+Umschalt+K"},
        {CatalogueLocale::de, {.key = Qt::Key_Delete, .alt = true, .meta = true}, "Alt+Win+Entf"},
        {CatalogueLocale::fr, {.key = Qt::Key_Escape, .shift = true}, "Maj+Échap"},
        {CatalogueLocale::ja, {.key = Qt::Key_Space, .control = true}, "Ctrl+スペース"},
        {CatalogueLocale::en, {.key = Qt::Key_PageUp, .control = true}, "Ctrl+PgUp"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(shortcutText(row.activator, BqTargetPlatform::linuxDesktop,
                               VarnholtLocalizations::forLocale(row.locale)),
                  QString::fromUtf8(row.expected));
    }
    // Apple platforms draw symbols in every language.
    EXPECT_EQ(shortcutText(VhKeyActivator{.key = Qt::Key_K, .shift = true, .meta = true},
                           BqTargetPlatform::macOS, VarnholtLocalizations::forLocale(CatalogueLocale::de)),
              "⇧⌘K");

    // A shortcut text widget built before it is placed follows the catalogue of the place it ends up in.
    QWidget host;
    pebbla::l10n::LocalizationScope::install(&host, pebbla::l10n::AppLocale(QStringLiteral("de")));
    // Built without a parent, so it starts with the default English names. The later setParent
    // both moves it into the German scope and hands its ownership to `host`.
    auto* caps = new VhShortcutText(VhPlatformShortcut::make(Qt::Key_N, true));
    EXPECT_EQ(caps->text(), "Ctrl+Shift+N");
    caps->setParent(&host);
    EXPECT_EQ(caps->text(), "Strg+Umschalt+N");
    EXPECT_EQ(caps->accessibleName(), "Strg+Umschalt+N");
    // This overload takes a widget in place of a platform and a catalogue and reads both from
    // where that widget sits.
    EXPECT_EQ(shortcutText(VhPlatformShortcut::make(Qt::Key_N), caps), "Strg+N");
}

// A vertical move keeps the column and clamps it to a shorter row: 7 is row 1, column 3, and the
// last row ends at column 1, so down gives 9. Going up from 9 gives 5, not 7, because the earlier
// column is not remembered. Left and right run on across row ends, as 3 to 4 shows. An index
// outside the grid is first pulled to the nearest item: 42 counts as 9 and goes up to 5, -3 counts
// as 0 and goes down to 4.
TEST(GridStepTest, RowsOfUnevenLength) {
    const VhGridLayout grid = VhGridLayout::fromRowLengths({4, 4, 2});  // 0-3, 4-7, 8-9
    struct Row {
        int from;
        VhGridMove move;
        int expected;
    } rows[] = {
        {3, VhGridMove::down, 7},     {7, VhGridMove::down, 9},   {9, VhGridMove::up, 5},
        {1, VhGridMove::pageDown, 9}, {9, VhGridMove::pageUp, 1}, {3, VhGridMove::right, 4},
        {4, VhGridMove::left, 3},     {0, VhGridMove::left, 0},   {9, VhGridMove::right, 9},
        {5, VhGridMove::home, 0},     {5, VhGridMove::end, 9},    {2, VhGridMove::up, 2},
        {8, VhGridMove::down, 8},     {42, VhGridMove::up, 5},    {-3, VhGridMove::down, 4},
    };
    for (const Row& row : rows) {
        // The last argument is the number of rows in a page. With 3, pageDown from 1 would pass
        // the last row, so it stops there in column 1, at 9.
        EXPECT_EQ(gridStep(grid, row.from, row.move, 3), row.expected)
            << row.from << " " << toString(row.move).toStdString();
    }
    EXPECT_EQ(gridStep(grid, 5, VhGridMove::pageDown, 0), 9);  // a page of less than one row is one row
    // An empty grid has no item to clamp to, so the index comes back unchanged.
    EXPECT_EQ(gridStep(VhGridLayout{}, 7, VhGridMove::down), 7);
}

// A grid widget in a window, with the navigator's callbacks recorded.
struct GridFixture {
    // Declared first and so destroyed last: the navigator goes before the vectors its callbacks
    // write to and before the window, which owns `grid` and `field`.
    QWidget window;
    QWidget* grid = new QWidget(&window);
    QLineEdit* field = new QLineEdit(&window);
    // Pairs of the target index and whether the move extends the selection. The callback just
    // records; it does not pass the index back to the navigator.
    std::vector<std::pair<int, bool>> moves;
    std::vector<int> activations;
    VhGridNavigator navigator{grid,
                              [this](int i, bool extend) {
                                  moves.push_back({i, extend});
                              },
                              [this](int i) { activations.push_back(i); }};

    GridFixture() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(grid);
        layout->addWidget(field);
        grid->setFocusPolicy(Qt::StrongFocus);
        navigator.setLayout(VhGridLayout::fromRowLengths({4, 4, 2}));
        window.show();
        QApplication::setActiveWindow(&window);
        grid->setFocus();
        VhKeyState::instance().clear();
    }
    // Sends the event to the focused widget and not to the navigator, so a test also covers how
    // the navigator gets its keys. The constructor has to give the grid the focus first. No
    // release is sent.
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, bool repeat = false) {
        QKeyEvent event(QEvent::KeyPress, key, mods, QString(), repeat);
        QApplication::sendEvent(QApplication::focusWidget(), &event);
    }
};

TEST(VhGridNavigatorTest, MovesExtendsAndStandsBack) {
    GridFixture f;
    f.navigator.setCurrentIndex(std::nullopt);
    // Without a current item the first arrow key lands on item 0 instead of stepping from it.
    f.press(Qt::Key_Down);
    f.press(Qt::Key_End);
    EXPECT_EQ(f.moves, (std::vector<std::pair<int, bool>>{{0, false}, {9, false}}));

    f.moves.clear();
    f.navigator.setCurrentIndex(3);
    f.press(Qt::Key_Down, Qt::ShiftModifier);
    // Ctrl and Meta leave the arrows to other shortcuts, so this press and the next add nothing to
    // `moves`.
    f.press(Qt::Key_Down, Qt::ControlModifier);
    f.press(Qt::Key_Down, Qt::MetaModifier);
    // Up from 3 stays put only because the index is still 3 after the reported move to 7: the
    // navigator reports a move, and its owner must call setCurrentIndex to make it.
    f.press(Qt::Key_Up);  // row 0 to row -1 is clamped: stays, nothing reported
    EXPECT_EQ(f.moves, (std::vector<std::pair<int, bool>>{{7, true}}));

    f.moves.clear();
    f.navigator.setCurrentIndex(2);
    pebbla::brisquel::BqScopeProvider::on(&f.window).setTextDirection(Qt::RightToLeft);
    // In right-to-left layouts the next item lies to the left, so Left goes from 2 to 3.
    f.press(Qt::Key_Left);
    EXPECT_EQ(f.moves, (std::vector<std::pair<int, bool>>{{3, false}}));

    f.moves.clear();
    f.field->setFocus();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    // While the focus is in the line edit the key is refused, which leaves the arrows to the text
    // cursor.
    EXPECT_FALSE(f.navigator.handleKeyPress(&down));
    EXPECT_TRUE(f.moves.empty());
}

TEST(VhGridNavigatorTest, SpaceActivatesOnceWhileHeld) {
    GridFixture f;
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier);
    EXPECT_FALSE(f.navigator.handleKeyPress(&space));  // no current item: left to others
    f.navigator.setCurrentIndex(6);
    f.press(Qt::Key_Space);
    f.press(Qt::Key_Space, Qt::NoModifier, true);
    f.press(Qt::Key_Space, Qt::NoModifier, true);
    f.press(Qt::Key_Enter, Qt::KeypadModifier);
    // One entry comes from the first Space and one from Enter; the two repeats add none.
    EXPECT_EQ(f.activations, (std::vector<int>{6, 6}));
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QString(), true);
    // A repeat counts as handled although it activates nothing, so it does not travel on to other
    // handlers.
    EXPECT_TRUE(f.navigator.handleKeyPress(&repeat));  // swallowed
    f.navigator.setLayout(VhGridLayout{});
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // The current index was set to 6, but the layout is now empty, so there is no item to activate
    // and the key is left to others.
    EXPECT_FALSE(f.navigator.handleKeyPress(&enter));
}

TEST(VhKeyStateTest, TracksHeldKeysAndModifierPairs) {
    QWidget w;
    w.show();
    VhKeyState::ensureInstalled();
    VhKeyState::instance().clear();
    QTest::keyPress(&w, Qt::Key_Shift, Qt::ShiftModifier);
    EXPECT_TRUE(isShiftHeld());
    EXPECT_FALSE(isControlHeld());
    QTest::keyPress(&w, Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_TRUE(VhKeyState::instance().isDown(Qt::Key_Space));
    QTest::keyRelease(&w, Qt::Key_Space, Qt::ShiftModifier);
    EXPECT_FALSE(VhKeyState::instance().isDown(Qt::Key_Space));
    // A press whose modifiers no longer carry Shift means it was released elsewhere.
    QTest::keyPress(&w, Qt::Key_A, Qt::ControlModifier);
    EXPECT_FALSE(isShiftHeld());
    EXPECT_TRUE(isControlHeld());
    QTest::keyPress(&w, Qt::Key_Super_L, Qt::ControlModifier | Qt::MetaModifier);
    EXPECT_TRUE(isMetaHeld());
    // A and the left Super key were pressed without a release, and the state outlives this test.
    VhKeyState::instance().clear();
}

TEST(TextFieldFocusTest, EditableFieldsAndTheirSubtrees) {
    QWidget window;
    auto* field = new QLineEdit(&window);
    auto* button = new QPushButton(&window);
    // A child of an editor counts as the editor, since the focus may sit on an inner widget.
    auto* inner = new QWidget(field);
    auto* marked = new QWidget(&window);
    // A widget that is none of Qt's editors can opt in through this dynamic property.
    marked->setProperty("vhEditableText", true);
    window.show();
    EXPECT_TRUE(isFocusNodeInTextField(field));
    EXPECT_TRUE(isFocusNodeInTextField(inner));
    EXPECT_TRUE(isFocusNodeInTextField(marked));
    EXPECT_FALSE(isFocusNodeInTextField(button));
    EXPECT_FALSE(isFocusNodeInTextField(nullptr));
    // An editor alone is not enough: this one has no parent and was never shown.
    QLineEdit detached;
    EXPECT_FALSE(isFocusNodeInTextField(&detached));
}

// Only fields the user can type into hold the keys back: a read-only editor (a locked note, a notice)
// leaves the arrows and the menu shortcuts to the window, and editing again gives them back.
TEST(TextFieldFocusTest, ReadOnlyEditorsDoNotCount) {
    QWidget window;
    auto* line = new QLineEdit(&window);
    auto* text = new QTextEdit(&window);
    auto* plain = new QPlainTextEdit(&window);
    auto* spin = new QSpinBox(&window);
    // The viewport is a plain child widget, so its answer has to come from the text edit around
    // it, including that editor's read-only flag.
    auto* insideText = text->viewport();
    window.show();
    for (QWidget* w : std::initializer_list<QWidget*>{line, text, plain, spin, insideText})
        EXPECT_TRUE(isFocusNodeInTextField(w)) << w->metaObject()->className();
    line->setReadOnly(true);
    text->setReadOnly(true);
    plain->setReadOnly(true);
    spin->setReadOnly(true);
    for (QWidget* w : std::initializer_list<QWidget*>{line, text, plain, spin, insideText})
        EXPECT_FALSE(isFocusNodeInTextField(w)) << w->metaObject()->className();
    text->setReadOnly(false);
    EXPECT_TRUE(isFocusNodeInTextField(insideText));
}

}  // namespace
