/*
 * Sends simulated key presses to a real window and counts which commands run, then checks the
 * filter of the shortcuts dialog. ScopeWindow gives each command an action that only counts, and
 * hands one command set to both the key scope and the menu bar. A test sets the state, calls
 * rebuild() if it changed it, focuses the text field or the plain control, presses keys, and reads
 * the run counts and the keys that reached the control. The counts add up until a test clears
 * them.
 */
#include "kits/brisquel/overlays/bq_overlay.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/varnholt/fields/vh_search_field.h"
#include "kits/varnholt/fields/vh_text_field.h"
#include "kits/varnholt/menus/vh_menus.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "l10n/varnholt_localizations.h"
#include "shell/home/home_menus.h"
#include "shell/home/key_command_scope.h"
#include "shell/home/shortcut_help_dialog.h"
#include "tests/support/fake_time.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>

#include <map>

using namespace pebbla::shell;
using pebbla::board::NoteEditorStatus;
using pebbla::brisquel::BqTargetPlatform;
using namespace pebbla::varnholt;

namespace {

// A control that takes the keyboard focus and records the keys that reach it.
class KeyRecorder : public QWidget {
  public:
    explicit KeyRecorder(QWidget* parent) : QWidget(parent) { setFocusPolicy(Qt::StrongFocus); }
    std::vector<int> keys;

  protected:
    void keyPressEvent(QKeyEvent* event) override {
        // QTest sends a press for each modifier before the key itself, so Control+C arrives as
        // Key_Control, then Key_C. Only the second is kept. The base class is not called, so the
        // event stays accepted and does not travel on to the page.
        const int k = event->key();
        if (k != Qt::Key_Shift && k != Qt::Key_Control && k != Qt::Key_Alt && k != Qt::Key_Meta)
            keys.push_back(k);
    }
};

// The window under test: a menu bar in display-only mode around a page with a text field and a
// plain control, and the page's key scope.
struct ScopeWindow {
    QWidget window;
    QWidget* page = nullptr;
    QLineEdit* field = nullptr;
    KeyRecorder* board = nullptr;
    WindowMenuBar* bar = nullptr;
    std::unique_ptr<KeyCommandScope> scope;
    // Looking up a command that never ran inserts a zero, so tests can compare any entry without
    // checking that it exists.
    std::map<HomeCommand, int> runs;
    // Starts as a signed-in window with a target and a ready editor, outside the Trash. A change
    // here reaches the scope and the menus only through rebuild().
    HomeCommandState state{.hasTargets = true,
                           .hasPrivateNotes = true,
                           .editorStatus = NoteEditorStatus::ready,
                           .dictationAvailable = true,
                           .signedIn = true};

    ScopeWindow() {
        window.resize(900, 600);
        pebbla::l10n::LocalizationScope::install(&window, pebbla::l10n::AppLocale(QStringLiteral("en")));
        // Keeps the default theme but fixes the platform to the one rebuild() passes on, so the
        // result does not depend on the machine running the test.
        pebbla::brisquel::BqScopeProvider::on(&window).setTheme([] {
            auto theme = pebbla::brisquel::BqScope::themeOf(nullptr);
            theme.platform = BqTargetPlatform::linuxDesktop;
            return theme;
        }());
        page = new QWidget();
        field = new QLineEdit(page);
        field->setObjectName("field");
        board = new KeyRecorder(page);
        auto* column = new QVBoxLayout(page);
        column->addWidget(field);
        column->addWidget(board, 1);
        bar = new WindowMenuBar({}, page, &window);
        // Qt treats two shortcuts on the same key in one window as ambiguous and activates neither
        // normally, so the bar must leave binding to the scope.
        bar->setBindsShortcuts(false);
        bar->resize(900, 600);
        scope = std::make_unique<KeyCommandScope>(page);
        // Needs both the bar and the scope, so it comes after their creation.
        rebuild();
        window.show();
        // Keyboard focus and window shortcuts work only in the active window; without this the
        // setFocus() calls in the tests would not take effect.
        QApplication::setActiveWindow(&window);
        (void)QTest::qWaitForWindowExposed(&window);
    }
    // A failed ASSERT leaves a test before it dismisses its dialog, so open overlays are closed
    // here. The scope goes next, while the page and the counters its actions use still exist, and
    // pending events run before the members are destroyed.
    ~ScopeWindow() {
        if (auto* h = pebbla::brisquel::BqOverlayHost::find(&window)) {
            for (auto route : h->routes()) route.dismiss();
        }
        scope.reset();
        pebbla::test::pumpEvents();
    }

    void rebuild() {
        HomeCommandActions actions;
        // Every command gets an action whatever the state; whether it is available is decided by
        // buildHomeCommands().
        for (HomeCommand c : allHomeCommands()) actions[c] = [this, c] { ++runs[c]; };
        // Runs the action at once, with no check for an overlay on top.
        actions.runIfTopmost = [](const std::function<void()>& a) { a(); };
        const auto commands = buildHomeCommands(state, actions);
        scope->setCommands(commands, BqTargetPlatform::linuxDesktop);
        HomeMenuState menuState;
        menuState.commands = state;
        bar->setMenus(buildHomeMenus(
            BqTargetPlatform::linuxDesktop, menuState, commands, {},
            {pebbla::l10n::AppLocalizations::english(), pebbla::l10n::VarnholtLocalizations::english()}));
    }
    int total() const {
        int n = 0;
        for (const auto& [c, count] : runs) n += count;
        return n;
    }
    // A key that no shortcut takes goes to the given target, not to the focused widget. Tests that
    // expect the control to record a key therefore pass it explicitly.
    void press(const VhKeyActivator& a, QWidget* to = nullptr) {
        Qt::KeyboardModifiers m;
        if (a.control) m |= Qt::ControlModifier;
        if (a.shift) m |= Qt::ShiftModifier;
        if (a.alt) m |= Qt::AltModifier;
        if (a.meta) m |= Qt::MetaModifier;
        QTest::keyClick(to ? to : &window, Qt::Key(a.key), m);
    }
};

}  // namespace

TEST(KeyCommandScopeTest, EachAvailableCommandIsBoundOnceAndFiresExactlyOnce) {
    ScopeWindow w;
    w.board->setFocus();
    EXPECT_TRUE(w.bar->boundShortcuts().empty()) << "the menu bar only shows the keys";
    EXPECT_EQ(w.scope->boundCount(), 20) << "all but Delete Forever and Empty Trash outside the Trash";
    for (HomeCommand c : allHomeCommands()) {
        if (!w.scope->commands().available(c)) continue;
        // Start from zero for each command, so that the total below covers this one press.
        w.runs.clear();
        w.press(homeCommandShortcut(c).other);
        EXPECT_EQ(w.runs[c], 1) << toString(c).toStdString();
        // The count above would miss a second command answering to the same key; a total of 1
        // rules that out.
        EXPECT_EQ(w.total(), 1) << toString(c).toStdString();
    }
    EXPECT_TRUE(w.board->keys.empty()) << "a command's key does not reach the focused control";
}

TEST(KeyCommandScopeTest, AbsentCommandsBindNothingAndTheirKeysReachTheFocusedControl) {
    ScopeWindow w;
    w.state = {};  // nothing selected, no open note: Pin, Copy as Text and Move to Trash are absent
    w.rebuild();
    w.board->setFocus();
    EXPECT_EQ(w.scope->shortcutFor(HomeCommand::moveToTrash), nullptr);
    w.press(homeCommandShortcut(HomeCommand::moveToTrash).other, w.board);
    w.press(homeCommandShortcut(HomeCommand::pinOrUnpin).other, w.board);
    w.press(homeCommandShortcut(HomeCommand::copyAsText).other, w.board);
    EXPECT_EQ(w.total(), 0);
    EXPECT_EQ(w.board->keys, (std::vector<int>{Qt::Key_Delete, Qt::Key_P, Qt::Key_C}));

    // In the Trash, Move to Trash is not offered and Delete runs no command of the window.
    w.state = {.inTrash = true, .hasTargets = true, .trashHasNotes = true};
    w.rebuild();
    // The three keys from the first half are still recorded.
    w.board->keys.clear();
    w.press(homeCommandShortcut(HomeCommand::moveToTrash).other, w.board);
    EXPECT_EQ(w.total(), 0);
    EXPECT_EQ(w.board->keys, (std::vector<int>{Qt::Key_Delete}));
    w.press(homeCommandShortcut(HomeCommand::deleteForever).other);
    EXPECT_EQ(w.runs[HomeCommand::deleteForever], 1);
}

TEST(KeyCommandScopeTest, WhileTypingReservedKeysEditTheTextAndOtherCommandsStillRun) {
    ScopeWindow w;
    w.field->setFocus();
    w.field->setText(QStringLiteral("abc"));
    // setText() leaves the cursor at the end, where Delete removes nothing. At position 0 it
    // removes the "a".
    w.field->setCursorPosition(0);
    QTest::keyClick(w.field, Qt::Key_Delete);
    EXPECT_EQ(w.field->text(), QStringLiteral("bc")) << "Delete edits the text";
    EXPECT_EQ(w.runs[HomeCommand::moveToTrash], 0) << "and does not trash";

    // Ctrl+F focuses the search (runs its command), Ctrl+Shift+L toggles the private notes.
    w.press(homeCommandShortcut(HomeCommand::search).other);
    EXPECT_EQ(w.runs[HomeCommand::search], 1);
    w.press(homeCommandShortcut(HomeCommand::togglePrivateNotes).other);
    EXPECT_EQ(w.runs[HomeCommand::togglePrivateNotes], 1);

    // The menu leaves the reserved keys out while typing, and shows them again afterwards.
    auto moveToTrashShortcut = [&] {
        for (const auto& m : w.bar->effectiveMenus()) {
            for (const auto& e : m.entries) {
                if (const auto* a = std::get_if<VhMenuAction>(&e);
                    a && a->label == QStringLiteral("Move to Trash"))
                    return a->shortcut.has_value();
            }
        }
        return false;
    };
    // The search command above only counted its run, so the focus is still in the field.
    EXPECT_FALSE(moveToTrashShortcut());
    // Only the focus changes here: the menus pick the key up again without a rebuild().
    w.board->setFocus();
    EXPECT_TRUE(moveToTrashShortcut());
    w.press(homeCommandShortcut(HomeCommand::moveToTrash).other);
    EXPECT_EQ(w.runs[HomeCommand::moveToTrash], 1) << "outside a field Delete trashes";
}

TEST(KeyCommandScopeTest, ShiftedPunctuationRunsTheCommandItsCharacterNames) {
    ScopeWindow w;
    w.board->setFocus();
    // On most Latin layouts Control+Shift+\ arrives as Control+Shift+|; Qt alone would take it for
    // Control+\ and toggle the sidebar.
    QTest::keyClick(&w.window, Qt::Key_Bar, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.runs[HomeCommand::fullWidthEditor], 1);
    EXPECT_EQ(w.runs[HomeCommand::sidebar], 0);
    // On a German layout = is Shift+0: Control+= arrives with Shift and is not Actual Size.
    QTest::keyClick(&w.window, Qt::Key_Equal, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.runs[HomeCommand::biggerText], 1);
    EXPECT_EQ(w.runs[HomeCommand::actualSize], 0);
    QTest::keyClick(&w.window, Qt::Key_Slash, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.runs[HomeCommand::keyboardShortcuts], 1);
    // Three presses, three runs: no press ran a second command.
    EXPECT_EQ(w.total(), 3);
    EXPECT_TRUE(w.board->keys.empty());

    // Without the full-width command nothing runs for it, and the sidebar stays as it is.
    w.state.editorStatus = NoteEditorStatus::none;
    w.rebuild();
    w.runs.clear();
    QTest::keyClick(&w.window, Qt::Key_Bar, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(w.total(), 0);
}

// ---- shortcuts dialog ----

TEST(ShortcutHelpTest, FilterKeepsMatchingEntriesAndSaysNothingFound) {
    const auto sections = shortcutHelpSections(pebbla::l10n::AppLocalizations::english(),
                                               pebbla::l10n::VarnholtLocalizations::english());
    std::vector<QString> titles;
    for (const auto& s : sections) titles.push_back(s.title);
    EXPECT_EQ(titles, (std::vector<QString>{"File", "Edit", "Note", "View", "Help"}));

    // Puts the section title before each label, so "Note: Move to Trash" and "View: Trash" show
    // where a match came from.
    auto labelsOf = [](const std::vector<ShortcutHelpSection>& shown) {
        std::vector<QString> out;
        for (const auto& s : shown) {
            for (const auto& e : s.entries) out.push_back(s.title + ": " + e.label);
        }
        return out;
    };
    // The filter ignores case and the spaces around the query, keeps the order, and drops sections
    // with no match: of five, only Note and View remain.
    EXPECT_EQ(labelsOf(filterShortcutHelp(sections, QStringLiteral("  TRASH "))),
              (std::vector<QString>{"Note: Move to Trash", "Note: Empty Trash…", "View: Trash"}));
    // No match gives an empty list, not five sections without entries.
    EXPECT_TRUE(filterShortcutHelp(sections, QStringLiteral("zzz")).empty());
    EXPECT_EQ(filterShortcutHelp(sections, QString()).size(), 5u);

    // The dialog itself: typing in its field filters the rows.
    ScopeWindow w;
    auto route = showShortcutHelpDialog(&w.window);
    // Lets the dialog finish its pending work before its view is looked up.
    pebbla::test::pumpEvents();
    auto* view = route.content()->findChild<ShortcutHelpView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->shownLabels().size(), 21u);
    // The search field wraps the line edit, and the typed keys have to go to the inner widget.
    auto* input = view->searchField()->findChild<QLineEdit*>();
    ASSERT_NE(input, nullptr);
    input->setFocus();
    QTest::keyClicks(input, QStringLiteral("TRASH"));
    EXPECT_EQ(view->shownLabels(), (std::vector<QString>{"Move to Trash", "Empty Trash…", "Trash"}));
    // With the old text selected, "zzz" replaces "TRASH" instead of being added to it.
    input->selectAll();
    QTest::keyClicks(input, QStringLiteral("zzz"));
    EXPECT_TRUE(view->showsNothingFound());
    route.dismiss();
}
