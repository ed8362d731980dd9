#pragma once

#include "board/editor/note_editor_controller.h"
#include "kits/varnholt/input/vh_shortcuts.h"

#include <array>
#include <functional>

namespace pebbla::shell {

// The home window's keyboard commands, in the order the command record keeps them.
enum class HomeCommand {
    sidebar,
    fullScreen,
    keyboardShortcuts,
    closeWindow,
    quit,
    search,
    board,
    trash,
    pinOrUnpin,
    copyAsText,
    togglePrivateNotes,
    moveToTrash,
    deleteForever,
    emptyTrash,
    newNote,
    biggerText,
    smallerText,
    actualSize,
    fullWidthEditor,
    settings,
    dictate,
    syncNow,
};
inline constexpr int kHomeCommandCount = 22;
const std::array<HomeCommand, kHomeCommandCount>& allHomeCommands();
// "sidebar", "fullScreen", ...: for logs and tests.
QString toString(HomeCommand command);

// The key pair of a command (Command-based on Apple platforms, Control-based elsewhere).
const varnholt::VhPlatformShortcut& homeCommandShortcut(HomeCommand command);
// Whether the command is ignored while a dialog or another page lies over the home window.
bool isHomeCommandGuarded(HomeCommand command);

// What decides which commands are available: a snapshot of the window's state at one build.
struct HomeCommandState {
    bool inTrash = false;
    // The note commands have something to act on (selected cards, else the focused or open note).
    bool hasTargets = false;
    bool trashHasNotes = false;
    bool hasPrivateNotes = false;
    bool privateNotesShown = false;
    board::NoteEditorStatus editorStatus = board::NoteEditorStatus::none;
    bool editorExpanded = false;
    bool dictationAvailable = false;
    bool dictationActive = false;
    bool signedIn = false;
};

// Whether the editor shows a note that the text size commands can act on.
bool editorShowsNote(board::NoteEditorStatus status);
bool isHomeCommandAvailable(HomeCommand command, const HomeCommandState& state);

// One callback per command; an empty one means the command is not available right now.
struct HomeCommands {
    std::array<std::function<void()>, kHomeCommandCount> callbacks;

    const std::function<void()>& operator[](HomeCommand command) const {
        return callbacks[static_cast<int>(command)];
    }
    std::function<void()>& operator[](HomeCommand command) { return callbacks[static_cast<int>(command)]; }
    bool available(HomeCommand command) const { return static_cast<bool>((*this)[command]); }
};

// What each command does, before availability and the topmost guard are applied.
struct HomeCommandActions {
    std::array<std::function<void()>, kHomeCommandCount> actions;
    // Runs the action only while no dialog or other page lies over the home window.
    std::function<void(const std::function<void()>&)> runIfTopmost;

    std::function<void()>& operator[](HomeCommand command) { return actions[static_cast<int>(command)]; }
    const std::function<void()>& operator[](HomeCommand command) const {
        return actions[static_cast<int>(command)];
    }
};

// The command record for one build: each available command with an action, guarded where the
// command table says so. Pure: it keeps no state and touches nothing.
HomeCommands buildHomeCommands(const HomeCommandState& state, const HomeCommandActions& actions);

}  // namespace pebbla::shell
