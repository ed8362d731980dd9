/*
 * Holds the rules for the home window's keyboard commands: names, key pairs, when each is
 * available and which are held back while something covers the window. The name and shortcut
 * tables are indexed by the enum's integer value, so the enum, its count and both tables have to
 * change together. buildHomeCommands joins these rules with the caller's actions and gives a
 * snapshot, which has to be built again when the state changes.
 */
#include "shell/home/home_commands.h"

namespace pebbla::shell {

using board::NoteEditorStatus;
using varnholt::VhKeyActivator;
using varnholt::VhPlatformShortcut;

const std::array<HomeCommand, kHomeCommandCount>& allHomeCommands() {
    static const std::array<HomeCommand, kHomeCommandCount> all = [] {
        std::array<HomeCommand, kHomeCommandCount> out{};
        // Casting 0 to 21 reaches every command because the enum starts at 0, has no gaps and
        // holds 22 values. A value added without raising the count would be left out here and
        // would index past the end of the tables.
        for (int i = 0; i < kHomeCommandCount; ++i) out[i] = static_cast<HomeCommand>(i);
        return out;
    }();
    return all;
}

QString toString(HomeCommand command) {
    // Must follow the enum's order: moveToTrash has the value 11 and reads the twelfth name. One
    // name too many fails to compile, but one too few leaves a null pointer at the end without an
    // error.
    static const char* const names[kHomeCommandCount] = {"sidebar",
                                                         "fullScreen",
                                                         "keyboardShortcuts",
                                                         "closeWindow",
                                                         "quit",
                                                         "search",
                                                         "board",
                                                         "trash",
                                                         "pinOrUnpin",
                                                         "copyAsText",
                                                         "togglePrivateNotes",
                                                         "moveToTrash",
                                                         "deleteForever",
                                                         "emptyTrash",
                                                         "newNote",
                                                         "biggerText",
                                                         "smallerText",
                                                         "actualSize",
                                                         "fullWidthEditor",
                                                         "settings",
                                                         "dictate",
                                                         "syncNow"};
    return QString::fromLatin1(names[static_cast<int>(command)]);
}

namespace {
// Apple keys come first and the others second. Both have the same type, so swapped arguments would
// still compile.
VhPlatformShortcut pair(VhKeyActivator apple, VhKeyActivator other) {
    return {apple, other};
}
}  // namespace

const VhPlatformShortcut& homeCommandShortcut(HomeCommand command) {
    // Filled by command and not by position, so the order of the lines does not matter. A command
    // without a line keeps a default-made shortcut, and nothing reports it. Pairs are spelled out
    // where the platforms use different keys: moveToTrash is Meta+Backspace on the first and plain
    // Delete on the second.
    static const std::array<VhPlatformShortcut, kHomeCommandCount> table = [] {
        std::array<VhPlatformShortcut, kHomeCommandCount> t{};
        auto set = [&t](HomeCommand c, VhPlatformShortcut s) { t[static_cast<int>(c)] = s; };
        set(HomeCommand::sidebar, VhPlatformShortcut::make(Qt::Key_Backslash));
        set(HomeCommand::fullScreen,
            pair({.key = Qt::Key_F, .control = true, .meta = true}, {.key = Qt::Key_F11}));
        set(HomeCommand::keyboardShortcuts, VhPlatformShortcut::make(Qt::Key_Slash));
        set(HomeCommand::closeWindow,
            pair({.key = Qt::Key_W, .shift = true, .meta = true}, {.key = Qt::Key_F4, .alt = true}));
        set(HomeCommand::quit, VhPlatformShortcut::make(Qt::Key_Q));
        set(HomeCommand::search, VhPlatformShortcut::make(Qt::Key_F));
        set(HomeCommand::board, VhPlatformShortcut::make(Qt::Key_1));
        set(HomeCommand::trash, VhPlatformShortcut::make(Qt::Key_2));
        set(HomeCommand::pinOrUnpin, VhPlatformShortcut::make(Qt::Key_P, true));
        set(HomeCommand::copyAsText, pair({.key = Qt::Key_C, .alt = true, .meta = true},
                                          {.key = Qt::Key_C, .control = true, .shift = true}));
        set(HomeCommand::togglePrivateNotes, pair({.key = Qt::Key_L, .control = true, .meta = true},
                                                  {.key = Qt::Key_L, .control = true, .shift = true}));
        set(HomeCommand::moveToTrash,
            pair({.key = Qt::Key_Backspace, .meta = true}, {.key = Qt::Key_Delete}));
        set(HomeCommand::deleteForever, pair({.key = Qt::Key_Backspace, .alt = true, .meta = true},
                                             {.key = Qt::Key_Delete, .shift = true}));
        set(HomeCommand::emptyTrash, pair({.key = Qt::Key_Backspace, .shift = true, .meta = true},
                                          {.key = Qt::Key_Delete, .control = true, .shift = true}));
        set(HomeCommand::newNote, VhPlatformShortcut::make(Qt::Key_N));
        set(HomeCommand::biggerText, VhPlatformShortcut::make(Qt::Key_Equal));
        set(HomeCommand::smallerText, VhPlatformShortcut::make(Qt::Key_Minus));
        set(HomeCommand::actualSize, VhPlatformShortcut::make(Qt::Key_0));
        set(HomeCommand::fullWidthEditor, pair({.key = Qt::Key_Backslash, .alt = true, .meta = true},
                                               {.key = Qt::Key_Backslash, .control = true, .shift = true}));
        set(HomeCommand::settings, VhPlatformShortcut::make(Qt::Key_Comma));
        set(HomeCommand::dictate, VhPlatformShortcut::make(Qt::Key_D, true));
        set(HomeCommand::syncNow, VhPlatformShortcut::make(Qt::Key_R, true));
        return t;
    }();
    return table[static_cast<int>(command)];
}

bool isHomeCommandGuarded(HomeCommand command) {
    // The seven commands listed still run under a dialog or another page. A command added to the
    // enum falls to the default and is guarded until it is listed here.
    switch (command) {
        case HomeCommand::sidebar:
        case HomeCommand::fullScreen:
        case HomeCommand::keyboardShortcuts:
        case HomeCommand::closeWindow:
        case HomeCommand::quit:
        case HomeCommand::search:
        case HomeCommand::dictate:
            return false;
        default:
            return true;
    }
}

bool editorShowsNote(NoteEditorStatus status) {
    // Works by exclusion: a status other than these three, one added later included, counts as
    // showing a note.
    return status != NoteEditorStatus::none && status != NoteEditorStatus::failed &&
           status != NoteEditorStatus::loading;
}

bool isHomeCommandAvailable(HomeCommand command, const HomeCommandState& s) {
    // Commands without a case are available in every state, so a new one that needs a note, the
    // trash or an account must get its own case.
    switch (command) {
        case HomeCommand::pinOrUnpin:
        case HomeCommand::moveToTrash:
            return !s.inTrash && s.hasTargets;
        case HomeCommand::copyAsText:
            return s.hasTargets;
        case HomeCommand::togglePrivateNotes:
            // Private notes that are on show keep the command available even when none are left.
            // Otherwise the shown state could not be switched off from here.
            return s.hasPrivateNotes || s.privateNotesShown;
        case HomeCommand::deleteForever:
            return s.inTrash && s.hasTargets;
        case HomeCommand::emptyTrash:
            return s.inTrash && s.trashHasNotes;
        case HomeCommand::biggerText:
        case HomeCommand::smallerText:
        case HomeCommand::actualSize:
            return editorShowsNote(s.editorStatus);
        case HomeCommand::fullWidthEditor:
            // An expanded editor can still be collapsed when it shows no note: with the status
            // loading and editorExpanded true, the result is true.
            return editorShowsNote(s.editorStatus) || s.editorExpanded;
        case HomeCommand::dictate:
            // Starting needs all three conditions, while running dictation is enough by itself. In
            // the trash with dictationActive true the command stays available, so dictation can
            // still be ended.
            return (s.dictationAvailable && s.editorStatus == NoteEditorStatus::ready && !s.inTrash) ||
                   s.dictationActive;
        case HomeCommand::syncNow:
            return s.signedIn;
        default:
            return true;
    }
}

HomeCommands buildHomeCommands(const HomeCommandState& state, const HomeCommandActions& actions) {
    HomeCommands out;
    for (HomeCommand c : allHomeCommands()) {
        const auto& action = actions[c];
        // A skipped command keeps the empty callback it was created with, which available()
        // reports as false.
        if (!action || !isHomeCommandAvailable(c, state)) continue;
        if (isHomeCommandGuarded(c) && actions.runIfTopmost) {
            // The guard and the action are copied in, so the callback does not depend on the
            // actions object afterwards. Availability is settled at the build, but the guard is
            // asked at each call. Without a guard function the bare action is stored, since
            // calling an empty one would throw.
            out[c] = [guard = actions.runIfTopmost, action] { guard(action); };
        } else {
            out[c] = action;
        }
    }
    return out;
}

}  // namespace pebbla::shell
