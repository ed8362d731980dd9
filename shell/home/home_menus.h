#pragma once

#include "kits/brisquel/scope/bq_motion.h"
#include "kits/brisquel/theme/bq_theme.h"
#include "kits/varnholt/menus/vh_menus.h"
#include "shell/home/home_commands.h"

#include <functional>
#include <vector>

namespace pebbla::l10n {
class AppLocalizations;
class VarnholtLocalizations;
}  // namespace pebbla::l10n

namespace pebbla::shell {

// The rest of the window's state that the menus read, beside the command state.
struct HomeMenuState {
    HomeCommandState commands;
    bool undoPending = false;
    bool boardHasCards = false;
    // True when the Pin item would pin (some target is not pinned); false shows "Unpin".
    bool pinWouldPin = true;
    // True when the private item would make private; false shows "Make Public".
    bool privateWouldMakePrivate = true;
    bool backupBusy = false;
    bool listView = false;
    bool tagsVisible = true;
    bool sidebarVisible = true;
};

// What the menu items that are not commands do. The menu decides from the state which of them are
// offered; the guarded and saved-first wrapping is the caller's (as for the commands).
struct HomeMenuActions {
    std::function<void()> about;
    std::function<void()> importBackup;
    std::function<void()> exportBackup;
    std::function<void()> undo;
    std::function<void()> copy;
    std::function<void()> selectAll;
    std::function<void()> restore;
    std::function<void()> colour;
    std::function<void()> tags;
    std::function<void()> togglePrivate;
    std::function<void()> showGrid;
    std::function<void()> showList;
    std::function<void()> toggleTags;
    std::function<void()> signIn;
    std::function<void()> account;
    std::function<void()> releaseNotes;
    std::function<void()> minimize;
    std::function<void()> showWindow;
    // The menu's Keyboard Shortcuts and Search items go through the guard, unlike their keys.
    std::function<void()> keyboardShortcuts;
    std::function<void()> search;
};

struct HomeMenuTexts {
    const l10n::AppLocalizations& app;
    const l10n::VarnholtLocalizations& kit;
};

// The menus of the window for a platform: on Apple platforms with the app and window menus, elsewhere
// with Settings…, Quit and About Pebbla in the File and Help menus. Pure.
std::vector<varnholt::VhSubmenu> buildHomeMenus(brisquel::BqTargetPlatform platform,
                                                const HomeMenuState& state, const HomeCommands& commands,
                                                const HomeMenuActions& actions, const HomeMenuTexts& texts);

}  // namespace pebbla::shell
