#pragma once

#include "kits/brisquel/controls/bq_accessible.h"
#include "kits/brisquel/icons/bq_icons.h"
#include "kits/brisquel/overlays/bq_overlay.h"
#include "kits/brisquel/theme/bq_theme.h"
#include "kits/varnholt/input/vh_shortcuts.h"
#include "kits/varnholt/views/vh_surface_views.h"
#include "platform/runtime/scheduler.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class QAccessibleInterface;
class QMenu;
class QMenuBar;
class QShortcut;
class QVBoxLayout;

namespace pebbla::varnholt {

enum class VhTextEditingRole { undo, redo, cut, copy, paste, selectAll };
enum class VhProvidedMenuItemType {
    about,
    quit,
    services,
    hide,
    hideOthers,
    showAll,
    minimize,
    zoom,
    bringAllToFront,
    fullScreen
};
QString toString(VhTextEditingRole role);
QString toString(VhProvidedMenuItemType type);

struct VhMenuAction {
    QString label;
    // None: the entry is disabled.
    std::function<void()> action;
    std::optional<VhPlatformShortcut> shortcut;
    std::optional<brisquel::BqIcons> icon;
    // Set for a checkable entry.
    std::optional<bool> checked;
    // Shown as the tooltip of a disabled entry.
    std::optional<QString> disabledReason;
    std::optional<VhTextEditingRole> textEditingRole;
};
struct VhMenuDivider {};
struct VhProvidedMenuItem {
    VhProvidedMenuItemType type;
};
struct VhSubmenu;
using VhMenuEntry = std::variant<VhMenuAction, VhSubmenu, VhMenuDivider, VhProvidedMenuItem>;
struct VhSubmenu {
    QString label;
    std::vector<VhMenuEntry> entries;
};

// Drops the items the operating system provides, and dividers that would come first, twice in a row
// or last.
std::vector<VhMenuEntry> cleanMenuEntries(const std::vector<VhMenuEntry>& entries);
// Whether a level draws the leading column: some action has an icon or a checked flag.
bool hasLeadingColumn(const std::vector<VhMenuEntry>& entries);

// One level of a menu (the context menu, a submenu, a drop-down of the in-window bar): entries of
// 300 x 28 px, dividers of 9 px. The panel holds the keyboard focus: arrows move the highlight over
// enabled entries, Right opens a submenu and Left closes it, Enter and Space choose, and typing
// letters moves to the next entry whose label begins with them.
class VhMenuPanel : public QWidget, public brisquel::BqAccessibleDescription {
    Q_OBJECT
  public:
    struct Item {
        QRect rect;
        const VhMenuEntry* entry = nullptr;  // into entries()
        bool enabled = false;
    };

    VhMenuPanel(std::vector<VhMenuEntry> entries, bool animate, QWidget* parent = nullptr);
    ~VhMenuPanel() override;

    const std::vector<VhMenuEntry>& entries() const { return entries_; }
    const std::vector<Item>& items() const { return items_; }
    bool leadingColumn() const { return leading_; }
    int currentIndex() const { return current_; }
    void setCurrentIndex(int index);
    // The label of the highlighted entry (empty when none).
    QString currentLabel() const;
    // The open child menu of a submenu entry, if any.
    VhMenuPanel* openSubmenu() const;
    VhMenuPanel* parentPanel() const { return parent_; }
    double revealProgress() const;
    // Chooses the entry at `index` as a click does.
    void activate(int index);
    // Moves the highlight to the next (+1) or previous (-1) enabled entry, wrapping.
    void moveCurrent(int step);

    // Called with the chosen action after the whole menu closed; set by the menu's owner.
    void setOnChosen(std::function<void(std::function<void()>)> callback) { onChosen_ = std::move(callback); }
    // Asks the owner to close the whole menu (Escape at the top level, a choice).
    void setOnCloseAll(std::function<void()> callback) { onCloseAll_ = std::move(callback); }
    // Left or Right at the top level, for the in-window bar to move to the next menu (-1 or +1).
    void setOnSwitchMenu(std::function<void(int)> callback) { onSwitchMenu_ = std::move(callback); }

    QSize sizeHint() const override;

    // A popup menu whose children are its entries.
    QAccessible::Role accessibleRole() const override { return QAccessible::PopupMenu; }
    int accessibleChildCount() const override;
    QAccessibleInterface* accessibleChild(int index) const override;
    QAccessibleInterface* accessibleChildAt(QPoint global) const override;
    // The accessible interface of the entry at `index` (owned by the accessibility registry), or none.
    QAccessibleInterface* accessibleEntry(int index) const;
    // The entry's rectangle in global coordinates.
    QRect globalEntryRect(int index) const;
    // The disabled reason or the key caps of an entry, as assistive technology reads them.
    QString entryDescription(int index) const;
    QString entryKeys(int index) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    // The reveal runs from the first show, once the panel sits in its window and so on that scope's time.
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

  private:
    std::function<void(std::function<void()>)> onChosen_;
    std::function<void()> onCloseAll_;
    std::function<void(int)> onSwitchMenu_;
    int indexAt(const QPoint& pos) const;
    void openSubmenuAt(int index, bool focusIt);
    void closeSubmenu();
    void typeAhead(const QString& text);
    void layoutItems();
    void updateHoverHint(int index);

    std::vector<VhMenuEntry> entries_;
    std::vector<Item> items_;
    bool leading_ = false;
    int current_ = -1;
    int hoverIndex_ = -2;
    VhMenuPanel* parent_ = nullptr;
    QPointer<VhMenuPanel> submenu_;
    int submenuIndex_ = -1;
    QString typed_;
    mutable std::vector<unsigned> accessibleIds_;
    runtime::TimerHandle typedReset_;
    runtime::TimerHandle hoverHint_;
    brisquel::BqRoute hintRoute_;
    std::unique_ptr<VhMenuPanelView> view_;
    VhMenuStyle style_;
};

// The open context menu, as the developer hooks and tests see it.
struct VhContextMenuState {
    brisquel::BqRoute route;
    QPointer<VhMenuPanel> panel;
};

// Opens a context menu with its top-left corner at `globalPos` (kept inside the window). Completes
// when the menu closes; at once when the press being handled is the one that just closed this
// opener's menu.
QCoro::Task<void> showVhContextMenu(QWidget* opener, std::vector<VhMenuEntry> entries, QPoint globalPos);
// The context menu open right now, if any.
std::optional<VhContextMenuState> currentContextMenu();
// The pointer presses counted since the process started (the reopen guard compares them).
quint64 contextMenuPressCount();

// Whether a key combination belongs to the text field while the user types in one.
bool isReservedWhileTyping(const VhKeyActivator& activator, brisquel::BqTargetPlatform platform);
// Runs a standard text-editing entry on the text field the user was typing in.
bool performTextEditingRole(VhTextEditingRole role, QWidget* rememberedNode);

class WindowMenuBar;
// Follows whether the focus sits in a text field, for the menu bar.
namespace TypingFocusTracker {
bool refresh(WindowMenuBar& bar);
}

// The window's menus above its content. Elsewhere than on Apple platforms it is a bar of drop-down
// menus at the top of the window; on Apple platforms the operating system's menu bar shows them and
// the content is shown unchanged. Entry shortcuts are bound while the bar exists, minus the keys that
// a focused text field needs; in display-only mode the entries only show their keys, for a window whose
// own key scope binds each key once (two live bindings of one key are ambiguous and neither fires), and
// the bar binds only the text-editing role entries, which are no command of such a scope.
class WindowMenuBar : public QWidget {
    Q_OBJECT
  public:
    WindowMenuBar(std::vector<VhSubmenu> menus, QWidget* content, QWidget* parent = nullptr);
    ~WindowMenuBar() override;

    void setMenus(std::vector<VhSubmenu> menus);
    const std::vector<VhSubmenu>& menus() const { return menus_; }
    // Whether the bar binds its entries' shortcuts itself (the default) or only shows them.
    void setBindsShortcuts(bool binds);
    bool bindsShortcuts() const { return bindsShortcuts_; }
    // The shortcuts the bar binds right now.
    const std::vector<QShortcut*>& boundShortcuts() const { return shortcuts_; }
    // The menus as they are bound now (shortcuts and actions after the typing rules).
    const std::vector<VhSubmenu>& effectiveMenus() const { return effective_; }
    QWidget* content() const { return content_; }
    QWidget* bar() const { return bar_; }
    bool typing() const { return typing_; }
    QWidget* rememberedTextField() const { return remembered_; }
    int rebuildCount() const { return rebuildCounter_; }
    bool isApple() const { return apple_; }
    // On Apple platforms: the operating system's menu bar that carries the menus.
    QMenuBar* platformMenuBar() const { return platformBar_; }
    // The drop-down buttons of the in-window bar, in menu order.
    std::vector<QWidget*> menuButtons() const;
    // Opens the drop-down of menu `index`.
    void openMenu(int index);
    // The menu whose drop-down is open now, if any.
    std::optional<int> openMenuIndex() const;

    void rebuild();

  protected:
    bool event(QEvent* event) override;
    // The keyboard's way into the in-window bar: F10, and Alt pressed and released on its own, open the
    // first menu (or close the open one), as on GNOME and KDE.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    friend bool TypingFocusTracker::refresh(WindowMenuBar& bar);
    void rewrite();
    void bindShortcuts();
    void buildBar();
    void buildPlatformBar();
    void onFocusChanged();
    bool handleMenuKey(QWidget* target, QEvent* event);
    // Opens the first menu from the keyboard, or closes the open one.
    void toggleFromKeyboard();

    std::vector<VhSubmenu> menus_;
    std::vector<VhSubmenu> effective_;
    QWidget* content_;
    QWidget* bar_ = nullptr;
    QMenuBar* platformBar_ = nullptr;
    QVBoxLayout* layout_;
    std::vector<QShortcut*> shortcuts_;
    bool typing_ = false;
    bool bindsShortcuts_ = true;
    QPointer<QWidget> remembered_;
    bool apple_ = false;
    int rebuildCounter_ = 0;
    int openMenu_ = -1;
    // Alt went down with nothing else held and nothing has happened since: its release opens the bar.
    bool altArmed_ = false;
    // The key event last looked at: the filter sees one event once per widget it travels through.
    const QEvent* lastKeyEvent_ = nullptr;
    quint64 lastKeyTimestamp_ = 0;
    QEvent::Type lastKeyType_ = QEvent::None;
};

}  // namespace pebbla::varnholt
