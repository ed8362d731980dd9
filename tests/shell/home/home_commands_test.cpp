/*
 * Checks the home window's commands and menus as plain data, with no window built. A
 * HomeCommandState and a set of recording actions go into buildHomeCommands, and the tests compare
 * which commands come out, run them and read the recorders. The second half passes such commands
 * on to buildHomeMenus and compares the menus as lists of labels, in English. The actions write to
 * their recorders by reference, so the recorders have to outlive whatever is built from them.
 */
#include "shell/home/home_commands.h"
#include "l10n/app_localizations.h"
#include "l10n/varnholt_localizations.h"
#include "shell/home/home_menus.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace pebbla::shell;
using pebbla::board::NoteEditorStatus;
using pebbla::brisquel::BqTargetPlatform;
using namespace pebbla::varnholt;

namespace {

// Gives every command an action that notes its name in ran, and a topmost check that lets
// everything through but counts each pass in guarded. Comparing the two tells whether a command
// went through the check or around it.
HomeCommandActions recordingActions(std::vector<HomeCommand>& ran, int& guarded) {
    HomeCommandActions actions;
    // The command is captured by value, since the loop variable is gone by the time the action
    // runs.
    for (HomeCommand c : allHomeCommands()) actions[c] = [&ran, c] { ran.push_back(c); };
    actions.runIfTopmost = [&guarded](const std::function<void()>& action) {
        ++guarded;
        action();
    };
    return actions;
}

// Every command has an action here, so one that is missing from the result was held back by the
// state alone. No command is run, which is why the recorders can be locals.
std::set<HomeCommand> availableIn(const HomeCommandState& state) {
    std::vector<HomeCommand> ran;
    int guarded = 0;
    const auto commands = buildHomeCommands(state, recordingActions(ran, guarded));
    std::set<HomeCommand> out;
    for (HomeCommand c : allHomeCommands()) {
        if (commands.available(c)) out.insert(c);
    }
    return out;
}

// What is offered even with the default state; the table below lists only what a state adds to it.
const std::set<HomeCommand> kAlways = {
    HomeCommand::sidebar,     HomeCommand::fullScreen, HomeCommand::keyboardShortcuts,
    HomeCommand::closeWindow, HomeCommand::quit,       HomeCommand::search,
    HomeCommand::board,       HomeCommand::trash,      HomeCommand::newNote,
    HomeCommand::settings};

// Takes the base by value, so kAlways itself stays as it is from row to row.
std::set<HomeCommand> plus(std::set<HomeCommand> base, std::initializer_list<HomeCommand> more) {
    base.insert(more.begin(), more.end());
    return base;
}

}  // namespace

TEST(HomeCommandsTest, EachCommandIsOfferedOnlyInTheStatesThatAllowIt) {
    using C = HomeCommand;
    struct Case {
        const char* name;
        HomeCommandState state;
        std::set<HomeCommand> expected;
    };
    const auto ready = NoteEditorStatus::ready;
    // Fields a row doesn't name keep their defaults. The rows separate conditions that often occur
    // together: deleteForever needs targets while emptyTrash needs notes in the Trash, so the
    // Trash with notes but no targets adds emptyTrash alone. Likewise dictate needs a ready editor
    // outside the Trash to start, but an active dictation is enough to offer it, so that it can be
    // stopped.
    const std::vector<Case> cases = {
        {"nothing selected, no open note", {}, kAlways},
        {"board with targets",
         {.hasTargets = true},
         plus(kAlways, {C::pinOrUnpin, C::copyAsText, C::moveToTrash})},
        {"trash with targets and notes",
         {.inTrash = true, .hasTargets = true, .trashHasNotes = true},
         plus(kAlways, {C::copyAsText, C::deleteForever, C::emptyTrash})},
        {"empty trash", {.inTrash = true, .trashHasNotes = false}, kAlways},
        {"trash with notes but no targets",
         {.inTrash = true, .trashHasNotes = true},
         plus(kAlways, {C::emptyTrash})},
        {"private notes on the board", {.hasPrivateNotes = true}, plus(kAlways, {C::togglePrivateNotes})},
        {"private notes shown", {.privateNotesShown = true}, plus(kAlways, {C::togglePrivateNotes})},
        {"editor loading", {.editorStatus = NoteEditorStatus::loading}, kAlways},
        {"editor failed", {.editorStatus = NoteEditorStatus::failed}, kAlways},
        {"editor masked",
         {.editorStatus = NoteEditorStatus::masked},
         plus(kAlways, {C::biggerText, C::smallerText, C::actualSize, C::fullWidthEditor})},
        {"editor expanded while it loads",
         {.editorStatus = NoteEditorStatus::loading, .editorExpanded = true},
         plus(kAlways, {C::fullWidthEditor})},
        {"ready editor without dictation",
         {.editorStatus = ready},
         plus(kAlways, {C::biggerText, C::smallerText, C::actualSize, C::fullWidthEditor})},
        {"dictation available with a ready editor",
         {.editorStatus = ready, .dictationAvailable = true},
         plus(kAlways, {C::biggerText, C::smallerText, C::actualSize, C::fullWidthEditor, C::dictate})},
        {"dictation available but the trash is shown",
         {.inTrash = true, .editorStatus = ready, .dictationAvailable = true},
         plus(kAlways, {C::biggerText, C::smallerText, C::actualSize, C::fullWidthEditor})},
        {"dictation available but no note open", {.dictationAvailable = true}, kAlways},
        {"an active dictation stays stoppable", {.dictationActive = true}, plus(kAlways, {C::dictate})},
        {"signed in", {.signedIn = true}, plus(kAlways, {C::syncNow})},
    };
    // Whole sets are compared, so a command offered too often fails just as a missing one does.
    for (const auto& c : cases) EXPECT_EQ(availableIn(c.state), c.expected) << c.name;
}

TEST(HomeCommandsTest, GuardedCommandsRunThroughTheTopmostCheckAndTheOthersDoNot) {
    std::vector<HomeCommand> ran;
    int guarded = 0;
    // A state that offers as much as possible outside the Trash; the loop skips what it leaves
    // out, such as deleteForever.
    const HomeCommandState all{.inTrash = false,
                               .hasTargets = true,
                               .hasPrivateNotes = true,
                               .editorStatus = NoteEditorStatus::ready,
                               .dictationAvailable = true,
                               .signedIn = true};
    const auto commands = buildHomeCommands(all, recordingActions(ran, guarded));
    const std::set<HomeCommand> unguarded = {
        HomeCommand::sidebar,     HomeCommand::fullScreen, HomeCommand::keyboardShortcuts,
        HomeCommand::closeWindow, HomeCommand::quit,       HomeCommand::search,
        HomeCommand::dictate};
    for (HomeCommand c : allHomeCommands()) {
        if (!commands.available(c)) continue;
        // The counter runs on over the whole loop, so only its growth tells about this command: 1
        // through the check, 0 around it.
        const int before = guarded;
        commands[c]();
        EXPECT_EQ(guarded - before, unguarded.contains(c) ? 0 : 1) << toString(c).toStdString();
        EXPECT_EQ(ran.back(), c);
    }
    // A command without an action is absent even when the state allows it.
    HomeCommandActions none;
    // newNote is in kAlways, so nothing but the missing action can hide it here.
    EXPECT_FALSE(buildHomeCommands(all, none).available(HomeCommand::newNote));
}

TEST(HomeCommandsTest, ShortcutTextsOnLinuxAndMacOS) {
    using C = HomeCommand;
    // Linux text first, macOS text second. smallerText is left out, as its minus sign is checked
    // on its own below.
    const std::map<HomeCommand, std::pair<const char*, const char*>> expected = {
        {C::sidebar, {"Ctrl+\\", "⌘\\"}},
        {C::fullScreen, {"F11", "⌃⌘F"}},
        {C::keyboardShortcuts, {"Ctrl+/", "⌘/"}},
        {C::closeWindow, {"Alt+F4", "⇧⌘W"}},
        {C::quit, {"Ctrl+Q", "⌘Q"}},
        {C::search, {"Ctrl+F", "⌘F"}},
        {C::board, {"Ctrl+1", "⌘1"}},
        {C::trash, {"Ctrl+2", "⌘2"}},
        {C::pinOrUnpin, {"Ctrl+Shift+P", "⇧⌘P"}},
        {C::copyAsText, {"Ctrl+Shift+C", "⌥⌘C"}},
        {C::togglePrivateNotes, {"Ctrl+Shift+L", "⌃⌘L"}},
        {C::moveToTrash, {"Del", "⌘⌫"}},
        {C::deleteForever, {"Shift+Del", "⌥⌘⌫"}},
        {C::emptyTrash, {"Ctrl+Shift+Del", "⇧⌘⌫"}},
        {C::newNote, {"Ctrl+N", "⌘N"}},
        {C::biggerText, {"Ctrl+=", "⌘="}},
        {C::actualSize, {"Ctrl+0", "⌘0"}},
        {C::fullWidthEditor, {"Ctrl+Shift+\\", "⌥⌘\\"}},
        {C::settings, {"Ctrl+,", "⌘,"}},
        {C::dictate, {"Ctrl+Shift+D", "⇧⌘D"}},
        {C::syncNow, {"Ctrl+Shift+R", "⇧⌘R"}},
    };
    for (const auto& [command, texts] : expected) {
        // One pair holds the keys of both platforms, and the platform argument picks the side that
        // is shown.
        const auto& pair = homeCommandShortcut(command);
        EXPECT_EQ(shortcutText(pair, BqTargetPlatform::linuxDesktop), QString::fromUtf8(texts.first))
            << toString(command).toStdString();
        EXPECT_EQ(shortcutText(pair, BqTargetPlatform::macOS), QString::fromUtf8(texts.second))
            << toString(command).toStdString();
    }
    // Smaller Text shows the minus sign, not a hyphen.
    EXPECT_EQ(shortcutText(homeCommandShortcut(C::smallerText), BqTargetPlatform::linuxDesktop),
              QStringLiteral("Ctrl+") + QChar(0x2212));
    // No two commands share a key on one platform.
    for (auto platform : {BqTargetPlatform::linuxDesktop, BqTargetPlatform::macOS}) {
        // Starts empty for each platform, since the same keys may stand for different commands on
        // the two. An insert that finds its key taken returns false, and the failure names the
        // second of the two commands.
        std::set<QString> seen;
        for (HomeCommand c : allHomeCommands())
            EXPECT_TRUE(
                seen.insert(homeCommandShortcut(c).forPlatform(platform).keySequence().toString()).second)
                << toString(c).toStdString();
    }
}

// ---- menus ----

namespace {

// Builds menus whose entries write to the fixture's own recorders, so an entry can still be run in
// the test body after the helpers have returned. GoogleTest makes a new fixture for each test, so
// the counts start at zero.
struct MenuFixture : ::testing::Test {
    const pebbla::l10n::AppLocalizations& app = pebbla::l10n::AppLocalizations::english();
    const pebbla::l10n::VarnholtLocalizations& kit = pebbla::l10n::VarnholtLocalizations::english();
    std::vector<HomeCommand> ran;
    int guarded = 0;
    int menuRuns = 0;

    // The entries that don't go through a HomeCommand. They all share one counter, since the tests
    // ask only whether an entry has an action. The loop goes over pointers to the members, so a
    // member that is not in the list keeps no recorder.
    HomeMenuActions menuActions() {
        HomeMenuActions a;
        for (auto* f : {&a.about,      &a.importBackup,  &a.exportBackup,      &a.undo,
                        &a.copy,       &a.selectAll,     &a.restore,           &a.colour,
                        &a.tags,       &a.togglePrivate, &a.showGrid,          &a.showList,
                        &a.toggleTags, &a.signIn,        &a.account,           &a.releaseNotes,
                        &a.minimize,   &a.showWindow,    &a.keyboardShortcuts, &a.search})
            *f = [this] { ++menuRuns; };
        return a;
    }
    // The commands are built from the command part of the same state, so both halves of the menu
    // input agree. They are locals and gone on return, so the entries must own the actions they
    // carry.
    std::vector<VhSubmenu> menus(BqTargetPlatform platform, const HomeMenuState& state) {
        const auto commands = buildHomeCommands(state.commands, recordingActions(ran, guarded));
        return buildHomeMenus(platform, state, commands, menuActions(), {app, kit});
    }
    // Returns a reference into the given vector, which must outlive it. A temporary vector will do
    // only when the result is used up within the same expression, as in labels(menu(menus(...),
    // "Note")).
    static const VhSubmenu& menu(const std::vector<VhSubmenu>& menus, const QString& title) {
        for (const auto& m : menus) {
            if (m.label == title) return m;
        }
        // Something to refer to when the title is missing: the failure is recorded, but the test
        // goes on, and an empty menu keeps it from crashing.
        static const VhSubmenu none;
        ADD_FAILURE() << "no menu " << title.toStdString();
        return none;
    }
    // Turns a menu into text in the order of its entries, so that one comparison covers order,
    // dividers and enablement. An entry without an action is put in parentheses: "(Undo)" is on
    // show but disabled, "Undo" can be run.
    static std::vector<QString> labels(const VhSubmenu& menu) {
        std::vector<QString> out;
        for (const auto& e : menu.entries) {
            if (const auto* a = std::get_if<VhMenuAction>(&e))
                out.push_back(a->action ? a->label : "(" + a->label + ")");
            if (std::holds_alternative<VhMenuDivider>(e)) out.push_back(QStringLiteral("-"));
            if (std::holds_alternative<VhProvidedMenuItem>(e)) out.push_back(QStringLiteral("[provided]"));
        }
        return out;
    }
    // Looks for the bare label, without the parentheses that labels() adds, so it finds disabled
    // entries too. The reference points into the menu and lives no longer than it does.
    static const VhMenuAction& item(const VhSubmenu& menu, const QString& label) {
        for (const auto& e : menu.entries) {
            if (const auto* a = std::get_if<VhMenuAction>(&e); a && a->label == label) return *a;
        }
        static const VhMenuAction none;
        ADD_FAILURE() << "no item " << label.toStdString();
        return none;
    }
};

}  // namespace

TEST_F(MenuFixture, LinuxMenusCarrySettingsQuitAndAboutAndNoAppOrWindowMenu) {
    // The default state: nothing selected, nothing to undo and no cards, which is why Search is
    // the only enabled entry in Edit.
    const auto m = menus(BqTargetPlatform::linuxDesktop, {});
    std::vector<QString> titles;
    for (const auto& s : m) titles.push_back(s.label);
    EXPECT_EQ(titles, (std::vector<QString>{"File", "Edit", "Note", "View", "Account", "Help"}));
    EXPECT_EQ(labels(menu(m, "File")),
              (std::vector<QString>{"New Note", "-", "Import Backup…", "Export Backup…", "-", "Close Window",
                                    "-", "Settings…", "Quit"}));
    EXPECT_EQ(labels(menu(m, "Help")), (std::vector<QString>{"Keyboard Shortcuts", "(Pebbla Guide)",
                                                             "Release Notes", "-", "About Pebbla"}));
    EXPECT_EQ(labels(menu(m, "Edit")), (std::vector<QString>{"(Undo)", "(Redo)", "-", "(Cut)", "(Copy)",
                                                             "(Paste)", "(Select all)", "-", "Search"}));
    // Every item carries the hint for a disabled item, and command items show their keys.
    for (const auto& s : m) {
        // Enabled entries have to carry the hint as well; dividers are passed over, as get_if
        // gives null for them.
        for (const auto& e : s.entries) {
            if (const auto* a = std::get_if<VhMenuAction>(&e))
                EXPECT_EQ(a->disabledReason, QStringLiteral("Coming in a future version."))
                    << a->label.toStdString();
        }
    }
    EXPECT_EQ(item(menu(m, "File"), "Quit").shortcut, homeCommandShortcut(HomeCommand::quit));
    EXPECT_EQ(item(menu(m, "Edit"), "Select all").textEditingRole, VhTextEditingRole::selectAll);
}

TEST_F(MenuFixture, AppleMenusHaveTheAppAndWindowMenus) {
    const auto m = menus(BqTargetPlatform::macOS, {});
    // Ends the test here if menus are missing, before front() is asked of an empty vector.
    ASSERT_GE(m.size(), 7u);
    EXPECT_EQ(m.front().label, QStringLiteral("Pebbla"));
    // About, Settings and Quit sit in this menu on macOS, so File and Help below must end without
    // the entries that Linux puts there.
    EXPECT_EQ(labels(m.front()),
              (std::vector<QString>{"About Pebbla", "-", "Settings…", "-", "[provided]", "-", "[provided]",
                                    "[provided]", "[provided]", "-", "Quit Pebbla"}));
    EXPECT_EQ(labels(menu(m, "File")), (std::vector<QString>{"New Note", "-", "Import Backup…",
                                                             "Export Backup…", "-", "Close Window"}));
    EXPECT_EQ(labels(menu(m, "Window")),
              (std::vector<QString>{"Minimize", "[provided]", "-", "Pebbla", "-", "[provided]"}));
    EXPECT_EQ(labels(menu(m, "Help")),
              (std::vector<QString>{"Keyboard Shortcuts", "(Pebbla Guide)", "Release Notes"}));
}

TEST_F(MenuFixture, NoteMenuInTheTrashAndElsewhere) {
    HomeMenuState trash;
    // Assigns the whole command state, so every field not named here goes back to its default.
    trash.commands = {.inTrash = true, .hasTargets = false, .trashHasNotes = false};
    EXPECT_EQ(labels(menu(menus(BqTargetPlatform::linuxDesktop, trash), "Note")),
              (std::vector<QString>{"(Restore)", "-", "(Delete Forever…)", "(Empty Trash…)", "-",
                                    "(Copy as Text)"}))
        << "Empty Trash is disabled while the Trash is empty";

    trash.commands.hasTargets = true;
    trash.commands.trashHasNotes = true;
    EXPECT_EQ(labels(menu(menus(BqTargetPlatform::linuxDesktop, trash), "Note")),
              (std::vector<QString>{"Restore", "-", "Delete Forever…", "Empty Trash…", "-", "Copy as Text"}));

    // The defaults read "Pin" and "Make Private", disabled for want of a target. The flags set
    // further down turn the wording round to "Unpin" and "Make Public", while hasTargets is what
    // enables the entries.
    HomeMenuState board;
    EXPECT_EQ(labels(menu(menus(BqTargetPlatform::linuxDesktop, board), "Note")),
              (std::vector<QString>{"(Color…)", "(Tags…)", "(Pin)", "(Make Private)", "-", "(Dictate…)",
                                    "(Copy as Text)", "-", "(Move to Trash)"}));

    board.commands.hasTargets = true;
    board.pinWouldPin = false;
    board.privateWouldMakePrivate = false;
    // Shown private notes change the View entry to "Hide Private Notes", the label looked up
    // below.
    board.commands.privateNotesShown = true;
    // Kept under a name because the references from menu() and item() are used over several
    // statements.
    const auto m = menus(BqTargetPlatform::linuxDesktop, board);
    EXPECT_EQ(labels(menu(m, "Note")),
              (std::vector<QString>{"Color…", "Tags…", "Unpin", "Make Public", "-", "(Dictate…)",
                                    "Copy as Text", "-", "Move to Trash"}));
    EXPECT_EQ(item(menu(m, "View"), "Hide Private Notes").shortcut,
              homeCommandShortcut(HomeCommand::togglePrivateNotes));
    // An item that names a command runs that command (through its guard).
    ran.clear();
    item(menu(m, "Note"), "Move to Trash").action();
    EXPECT_EQ(ran, (std::vector<HomeCommand>{HomeCommand::moveToTrash}));
    // guarded was not reset like ran, but building menus runs nothing, so the 1 is this single
    // run.
    EXPECT_EQ(guarded, 1);
}

TEST_F(MenuFixture, ViewAccountAndBusyStatesDecideChecksAndEnablement) {
    HomeMenuState state;
    state.listView = true;
    state.tagsVisible = false;
    state.sidebarVisible = false;
    state.backupBusy = true;
    state.commands.signedIn = true;
    // Set with no editor ready, so Full-Width Editor must be enabled, to allow the way back, while
    // Bigger Text stays disabled.
    state.commands.editorExpanded = true;
    // These two flags enable Undo and Select all, which are both disabled in the default state of
    // the Linux test.
    state.undoPending = true;
    state.boardHasCards = true;
    const auto m = menus(BqTargetPlatform::linuxDesktop, state);
    const auto& view = menu(m, "View");
    EXPECT_EQ(item(view, "Grid").checked, false);
    EXPECT_EQ(item(view, "List").checked, true);
    EXPECT_EQ(item(view, "Show Tags on Post-its").checked, false);
    EXPECT_EQ(item(view, "Sidebar").checked, false);
    EXPECT_EQ(item(view, "Full-Width Editor").checked, true);
    EXPECT_TRUE(item(view, "Full-Width Editor").action) << "available while the editor is full width";
    EXPECT_FALSE(item(view, "Bigger Text").action);
    EXPECT_FALSE(item(menu(m, "File"), "Import Backup…").action) << "a backup operation runs";
    EXPECT_FALSE(item(menu(m, "File"), "Export Backup…").action);
    // Signing in turns the menu round: Sign In… loses its action, while Sync Now and Account… have
    // theirs.
    EXPECT_EQ(labels(menu(m, "Account")), (std::vector<QString>{"(Sign In…)", "Sync Now", "Account…"}));
    EXPECT_TRUE(item(menu(m, "Edit"), "Undo").action);
    EXPECT_TRUE(item(menu(m, "Edit"), "Select all").action);
}
