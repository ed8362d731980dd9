/*
 * Builds the home window's whole menu bar as data from one snapshot of state, commands and
 * actions, without touching a widget. Items that stand for a command take their callback and keys
 * from the command record; the others take theirs from the menu actions, many of them gated by a
 * state test. An unavailable item stays in its menu with an empty callback, so the menus have to
 * be built again when the state changes.
 */
#include "shell/home/home_menus.h"

#include "l10n/app_localizations.h"
#include "l10n/varnholt_localizations.h"

namespace pebbla::shell {

using varnholt::VhMenuAction;
using varnholt::VhMenuDivider;
using varnholt::VhMenuEntry;
using varnholt::VhPlatformShortcut;
using varnholt::VhProvidedMenuItem;
using varnholt::VhProvidedMenuItemType;
using varnholt::VhSubmenu;
using varnholt::VhTextEditingRole;

namespace {

// Lives for one build only: it refers to the caller's command record and must not outlive it. The
// hint text is fetched once and copied into the items.
class MenuBuilder {
  public:
    MenuBuilder(const HomeCommands& commands, const HomeMenuTexts& texts)
        : commands_(commands), hint_(texts.app.comingInFutureVersion()) {}

    VhMenuAction item(QString label, std::function<void()> action,
                      std::optional<VhPlatformShortcut> shortcut = std::nullopt) const {
        VhMenuAction a;
        a.label = std::move(label);
        a.action = std::move(action);
        a.shortcut = std::move(shortcut);
        a.disabledReason = hint_;
        return a;
    }
    // An item that names a command: its action (absent while unavailable) and its keys.
    VhMenuAction command(QString label, HomeCommand c) const {
        // The callback is copied into the item, so the finished menu no longer depends on the
        // command record. Label and command are passed separately, which lets one command show
        // different texts.
        return item(std::move(label), commands_[c], homeCommandShortcut(c));
    }
    // Takes a finished item and hands it back marked, so it can wrap both item() and command().
    // Items that do not pass through here keep the default for checked.
    VhMenuAction checked(VhMenuAction a, bool value) const {
        a.checked = value;
        return a;
    }
    // The action may be empty: Redo, Cut and Paste below carry only their role and keys.
    VhMenuAction role(QString label, VhTextEditingRole role, std::function<void()> action,
                      VhPlatformShortcut shortcut) const {
        auto a = item(std::move(label), std::move(action), shortcut);
        a.textEditingRole = role;
        return a;
    }

  private:
    const HomeCommands& commands_;
    QString hint_;
};

template <typename F>
std::function<void()> when(bool condition, const F& action) {
    // An action the caller left empty gives an empty callback too, even when the condition holds,
    // so the item does not look available with nothing behind it.
    if (!condition || !action) return {};
    return action;
}

}  // namespace

std::vector<VhSubmenu> buildHomeMenus(brisquel::BqTargetPlatform platform, const HomeMenuState& state,
                                      const HomeCommands& commands, const HomeMenuActions& actions,
                                      const HomeMenuTexts& texts) {
    const auto& app = texts.app;
    const auto& kit = texts.kit;
    const bool apple = brisquel::isApplePlatform(platform);
    const bool targets = state.commands.hasTargets;
    const MenuBuilder b(commands, texts);
    // The order of the pushes is the order of the menus. Apple platforms get eight: Pebbla, File,
    // Edit, Note, View, Account, Window and Help. Others get six, without the first and Window.
    std::vector<VhSubmenu> menus;

    // About, Settings and Quit sit in this menu on Apple platforms. Elsewhere the same three go
    // into File and Help further down, so a change to one of them is needed in both places.
    if (apple) {
        menus.push_back(VhSubmenu{QStringLiteral("Pebbla"),
                                  {b.item(app.aboutPebbla(), actions.about), VhMenuDivider{},
                                   b.command(app.settingsEllipsis(), HomeCommand::settings), VhMenuDivider{},
                                   VhProvidedMenuItem{VhProvidedMenuItemType::services}, VhMenuDivider{},
                                   VhProvidedMenuItem{VhProvidedMenuItemType::hide},
                                   VhProvidedMenuItem{VhProvidedMenuItemType::hideOthers},
                                   VhProvidedMenuItem{VhProvidedMenuItemType::showAll}, VhMenuDivider{},
                                   b.command(app.quitPebbla(), HomeCommand::quit)}});
    }

    // While a backup is running, import and export both lose their callbacks, so a second one
    // cannot be started from this menu.
    std::vector<VhMenuEntry> file = {
        b.command(app.newNoteMenu(), HomeCommand::newNote),
        VhMenuDivider{},
        b.item(app.importBackupEllipsis(), when(!state.backupBusy, actions.importBackup)),
        b.item(app.exportBackupEllipsis(), when(!state.backupBusy, actions.exportBackup)),
        VhMenuDivider{},
        b.command(app.closeWindow(), HomeCommand::closeWindow)};
    if (!apple) {
        file.push_back(VhMenuDivider{});
        file.push_back(b.command(app.settingsEllipsis(), HomeCommand::settings));
        file.push_back(b.command(kit.menuQuit(), HomeCommand::quit));
    }
    menus.push_back(VhSubmenu{kit.menuFile(), std::move(file)});

    // Undo, Copy and Select All have a board action beside their text role, and each depends on
    // its own state: a pending undo, targets, cards on the board. Search borrows the keys of its
    // command but calls the menu's own action, so the command record does not decide whether it is
    // available.
    menus.push_back(VhSubmenu{
        kit.menuEdit(),
        {b.role(kit.menuUndo(), VhTextEditingRole::undo, when(state.undoPending, actions.undo),
                VhPlatformShortcut::make(Qt::Key_Z)),
         b.role(kit.menuRedo(), VhTextEditingRole::redo, {}, VhPlatformShortcut::make(Qt::Key_Z, true)),
         VhMenuDivider{},
         b.role(kit.menuCut(), VhTextEditingRole::cut, {}, VhPlatformShortcut::make(Qt::Key_X)),
         b.role(kit.menuCopy(), VhTextEditingRole::copy, when(targets, actions.copy),
                VhPlatformShortcut::make(Qt::Key_C)),
         b.role(kit.menuPaste(), VhTextEditingRole::paste, {}, VhPlatformShortcut::make(Qt::Key_V)),
         b.role(kit.menuSelectAll(), VhTextEditingRole::selectAll,
                when(state.boardHasCards, actions.selectAll), VhPlatformShortcut::make(Qt::Key_A)),
         VhMenuDivider{},
         b.item(kit.menuSearch(), actions.search, homeCommandShortcut(HomeCommand::search))}});

    std::vector<VhMenuEntry> note;
    // The trash swaps the whole set of note items. With notes in the trash but no targets, Restore
    // and Delete Forever have empty callbacks while Empty Trash can still run, because only the
    // first two need a target.
    if (state.commands.inTrash) {
        note = {b.item(app.restore(), when(targets, actions.restore)),
                VhMenuDivider{},
                b.command(app.deleteForeverEllipsis(), HomeCommand::deleteForever),
                b.command(app.emptyTrashEllipsis(), HomeCommand::emptyTrash),
                VhMenuDivider{},
                b.command(app.copyNotesAsTextAction(), HomeCommand::copyAsText)};
    } else {
        // The pin and private labels name what a click will do, not how the note is now: with
        // pinWouldPin true the item reads Pin. The callback is the same in both cases, so label
        // and effect agree only if the flags match the current targets.
        note = {b.item(app.colorEllipsis(), when(targets, actions.colour)),
                b.item(app.tagsEllipsis(), when(targets, actions.tags)),
                b.command(state.pinWouldPin ? app.pin() : app.unpin(), HomeCommand::pinOrUnpin),
                b.item(state.privateWouldMakePrivate ? app.makePrivateMenu() : app.makePublicMenu(),
                       when(targets, actions.togglePrivate)),
                VhMenuDivider{},
                b.command(app.dictateEllipsis(), HomeCommand::dictate),
                b.command(app.copyNotesAsTextAction(), HomeCommand::copyAsText),
                VhMenuDivider{},
                b.command(app.moveToTrash(), HomeCommand::moveToTrash)};
    }
    menus.push_back(VhSubmenu{app.noteMenu(), std::move(note)});

    // Grid and List read the same flag, one of them negated, so exactly one is checked. Private
    // notes change their label instead of carrying a mark, and the label follows the same flag
    // that keeps the command available while they are shown.
    menus.push_back(VhSubmenu{
        kit.menuView(),
        {b.command(app.board(), HomeCommand::board), b.command(app.trash(), HomeCommand::trash),
         VhMenuDivider{}, b.checked(b.item(app.viewGrid(), actions.showGrid), !state.listView),
         b.checked(b.item(app.viewList(), actions.showList), state.listView),
         b.checked(b.item(app.showTagsOnPostIts(), actions.toggleTags), state.tagsVisible),
         b.command(state.commands.privateNotesShown ? app.hidePrivateNotes() : app.showPrivateNotes(),
                   HomeCommand::togglePrivateNotes),
         VhMenuDivider{}, b.checked(b.command(app.sidebar(), HomeCommand::sidebar), state.sidebarVisible),
         b.checked(b.command(app.fullWidthEditor(), HomeCommand::fullWidthEditor),
                   state.commands.editorExpanded),
         VhMenuDivider{}, b.command(app.biggerText(), HomeCommand::biggerText),
         b.command(app.smallerText(), HomeCommand::smallerText),
         b.command(app.actualSize(), HomeCommand::actualSize), VhMenuDivider{},
         b.command(kit.menuFullScreen(), HomeCommand::fullScreen)}});

    // Sign In and Sync Now exclude each other: signedIn empties the first, and the command rules
    // allow the second only when it is true. The account item keeps its action in both states.
    menus.push_back(VhSubmenu{app.sectionAccount(),
                              {b.item(app.signInEllipsis(), when(!state.commands.signedIn, actions.signIn)),
                               b.command(app.syncNowMenu(), HomeCommand::syncNow),
                               b.item(app.accountEllipsis(), actions.account)}});

    if (apple) {
        menus.push_back(
            VhSubmenu{kit.menuWindow(),
                      {b.item(kit.menuMinimize(), actions.minimize, VhPlatformShortcut::make(Qt::Key_M)),
                       VhProvidedMenuItem{VhProvidedMenuItemType::zoom}, VhMenuDivider{},
                       b.item(QStringLiteral("Pebbla"), actions.showWindow), VhMenuDivider{},
                       VhProvidedMenuItem{VhProvidedMenuItemType::bringAllToFront}}});
    }

    // The shortcuts item shows the command's keys but runs the menu's own action, as Search does
    // in the Edit menu.
    std::vector<VhMenuEntry> help = {b.item(kit.keyboardShortcuts(), actions.keyboardShortcuts,
                                            homeCommandShortcut(HomeCommand::keyboardShortcuts)),
                                     b.item(app.pebblaGuide(), {}),
                                     b.item(app.releaseNotes(), actions.releaseNotes)};
    if (!apple) {
        // About ends the Help menu where there is no application menu to hold it.
        help.push_back(VhMenuDivider{});
        help.push_back(b.item(app.aboutPebbla(), actions.about));
    }
    menus.push_back(VhSubmenu{kit.menuHelp(), std::move(help)});
    return menus;
}

}  // namespace pebbla::shell
