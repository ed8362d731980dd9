/*
 * Drives the kit's context menus and the window menu bar with synthetic mouse, key and
 * accessibility events, then checks what is open, selected, focused and run. In the fixture, a
 * click on the opener or a direct call to open() asks showVhContextMenu for a panel, and
 * currentContextMenu tells whether one is still up. Callbacks append to a list or bump a counter,
 * so a test can tell a choice from a mere close. Timed behaviour runs on a fake clock that is set
 * on the window's scope before the menu opens. The last test throws from callbacks and compares
 * the captured log lines.
 */
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/controls/vh_interactive.h"
#include "kits/varnholt/input/vh_keys.h"
#include "kits/varnholt/menus/vh_menus.h"
#include "kits/varnholt/overlays/vh_popover.h"
#include "platform/runtime/log.h"
#include "tests/kits/overlays/common.h"
#include "tests/support/fake_time.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

#include <functional>
#include <string>

using namespace pebbla::varnholt;
using pebbla::brisquel::BqTargetPlatform;

namespace {

// The default callback does nothing but is not empty, so the entry counts as enabled. An empty
// function would make it a disabled one, as in the helper below.
VhMenuAction action(
    const char* label, std::function<void()> run = [] {}) {
    VhMenuAction a;
    a.label = QString::fromUtf8(label);
    a.action = std::move(run);
    return a;
}

// Leaves the callback empty, and that alone makes an entry disabled: the arrow keys and typing
// pass over it, and in the system menu bar its item is not enabled.
VhMenuAction disabled(const char* label) {
    VhMenuAction a;
    a.label = QString::fromUtf8(label);
    return a;
}

// Flattens entries to text so that a whole menu fits in one comparison. A submenu gives its own
// label without its children and a divider gives "-", so A, divider, B becomes {"A", "-", "B"}.
std::vector<QString> labels(const std::vector<VhMenuEntry>& entries) {
    std::vector<QString> out;
    for (const auto& e : entries) {
        if (const auto* a = std::get_if<VhMenuAction>(&e)) out.push_back(a->label);
        if (const auto* s = std::get_if<VhSubmenu>(&e)) out.push_back(s->label);
        if (std::holds_alternative<VhMenuDivider>(e)) out.push_back(QStringLiteral("-"));
    }
    return out;
}

TEST(VhMenuEntriesTest, CleaningDropsProvidedItemsAndStrayDividers) {
    const std::vector<VhMenuEntry> entries = {VhMenuDivider{},
                                              action("A"),
                                              VhMenuDivider{},
                                              VhMenuDivider{},
                                              VhProvidedMenuItem{VhProvidedMenuItemType::quit},
                                              action("B"),
                                              VhMenuDivider{}};
    // The dividers at both ends go and the two in a row after A become one, which leaves a single
    // divider between A and B.
    EXPECT_EQ(labels(cleanMenuEntries(entries)), (std::vector<QString>{"A", "-", "B"}));

    std::vector<VhMenuEntry> plain = {action("A"), action("B")};
    EXPECT_FALSE(hasLeadingColumn(plain));
    auto checked = action("C");
    // An unticked entry still asks for the column: what counts is that a check state is set, not
    // that it is true. Before this entry is added the same list needs no column.
    checked.checked = false;
    plain.push_back(checked);
    EXPECT_TRUE(hasLeadingColumn(plain));
}

class MenuTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The key state is one object for the whole process, so keys still recorded as held by an
        // earlier test would carry over into this one.
        VhKeyState::instance().clear();
        // The window is the parent and owns the opener, so no test deletes it.
        opener = new VhInteractive(&w.window);
        opener->setGeometry(20, 20, 120, 30);
        opener->setOnContextMenu([this](QPoint at) { open(at); });
        // A press opens the menu at the opener's lower left corner, which is (0, 30) because it is
        // 30 pixels high. The point is mapped first since open() takes global coordinates.
        opener->setOnPressed([this] { open(opener->mapToGlobal(QPoint(0, 30))); });
        opener->show();
    }
    void open(QPoint at) {
        // Counted before the call, so a request that the menu code turns down is counted too. The
        // test that presses the opener twice depends on this difference.
        ++opens;
        // The menu stays up after the task goes out of scope at the end of this call; the tests
        // look at the open menu and the callbacks, not at the task's answer.
        auto task = showVhContextMenu(opener, entries, at);
        Q_UNUSED(task);
    }
    // Asks for the current menu on each call, so the result follows a switch to another menu. Null
    // means that no menu is open; check for that before using it where a menu may have failed to
    // open.
    VhMenuPanel* panel() {
        auto menu = currentContextMenu();
        return menu ? menu->panel.data() : nullptr;
    }
    // Sends the key to whatever holds the focus at that moment, so the same call reaches the top
    // panel or a submenu as the focus moves. The assertion returns from this helper only: the test
    // is marked as failed but its body runs on.
    void key(int k, const QString& text = {}) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, Qt::Key(k), Qt::NoModifier);
        Q_UNUSED(text);
    }
    void type(const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); }

    // Declared before the window and so destroyed after it. Some tests hand the window's scope a
    // pointer to this clock, which must stay valid until the window is gone.
    pebbla::test::FakeTime time;
    TestWindow w{{800, 600}};
    VhInteractive* opener = nullptr;
    // Labels of the entries that ran, in order. Comparing the whole list also catches an entry
    // that runs twice or a wrong one that runs as well.
    std::vector<QString> ran;
    int opens = 0;
    // The order matters to the tests: a disabled entry and a divider lie between Open and Save,
    // three enabled labels begin with S, and the submenu comes last so that End lands on it. The
    // list is read when open() runs, so a test may replace it before that.
    std::vector<VhMenuEntry> entries = {
        action("Open", [this] { ran.push_back("Open"); }),
        disabled("Print"),
        VhMenuDivider{},
        action("Save", [this] { ran.push_back("Save"); }),
        action("Save As", [this] { ran.push_back("Save As"); }),
        VhSubmenu{QStringLiteral("Share"),
                  {action("Mail", [this] { ran.push_back("Mail"); }),
                   action("Chat", [this] { ran.push_back("Chat"); })}},
    };
};

TEST_F(MenuTest, ArrowsSkipDisabledEntriesAndEnterChoosesAfterClosing) {
    open(QPoint(30, 30));
    ASSERT_NE(panel(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), panel());
    // A context menu starts with no current entry, so the first Down lands on Open instead of
    // moving past it.
    key(Qt::Key_Down);
    EXPECT_EQ(panel()->currentLabel(), QStringLiteral("Open"));
    key(Qt::Key_Down);
    EXPECT_EQ(panel()->currentLabel(), QStringLiteral("Save"))
        << "the disabled entry and the divider are skipped";
    // From Save, the first Up passes the divider and Print and reaches Open; the second goes over
    // the top and comes round to the last entry.
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    EXPECT_EQ(panel()->currentLabel(), QStringLiteral("Share")) << "wraps around";
    key(Qt::Key_End);
    EXPECT_EQ(panel()->currentLabel(), QStringLiteral("Share"));
    key(Qt::Key_Home);
    key(Qt::Key_Return);
    EXPECT_EQ(ran, (std::vector<QString>{"Open"}));
    // The menu is already gone when the key call returns; no events have to be pumped first.
    EXPECT_FALSE(currentContextMenu().has_value());
}

TEST_F(MenuTest, TypingSelectsByLabelPrefix) {
    // Typed letters are joined into a prefix until a pause, so the pause has to come from the fake
    // clock. The scheduler is set before the menu opens.
    pebbla::brisquel::BqScopeProvider::on(&w.window).setScheduler(&time);
    open(QPoint(30, 30));
    type(QStringLiteral("s"));
    EXPECT_EQ(panel()->currentLabel(), QStringLiteral("Save"));
    // These letters join the "s" typed before, giving "save ". The trailing space rules out plain
    // Save and leaves Save As.
    type(QStringLiteral("ave "));
    EXPECT_EQ(panel()->currentLabel(), QStringLiteral("Save As")) << "a longer prefix";
    // A second without typing ends the prefix. Without the pause the next letter would make it
    // "save s", which no label starts with.
    time.advance(std::chrono::seconds(1));
    // The search begins after the current entry, so from Save As it finds Share and not the Save
    // further up.
    type(QStringLiteral("s"));
    EXPECT_EQ(panel()->currentLabel(), QStringLiteral("Share")) << "the same letter again moves on";
    // No pause this time: the repeated letter steps to the next match instead of looking for "ss",
    // and from Share it wraps round to Save.
    type(QStringLiteral("s"));
    EXPECT_EQ(panel()->currentLabel(), QStringLiteral("Save"));
    time.advance(std::chrono::seconds(1));
    type(QStringLiteral("p"));
    EXPECT_EQ(panel()->currentLabel(), QStringLiteral("Save")) << "a disabled entry is never selected";
}

TEST_F(MenuTest, SubmenusOpenWithRightAndCloseWithLeftOrEscape) {
    open(QPoint(30, 30));
    // Kept because the focus moves to the submenu's own panel, while the checks below go on asking
    // the top panel what it has open.
    VhMenuPanel* top = panel();
    key(Qt::Key_End);
    // Right opens the submenu and also makes its first entry current, so Mail is selected without
    // a Down.
    key(Qt::Key_Right);
    VhMenuPanel* sub = top->openSubmenu();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(QApplication::focusWidget(), sub);
    EXPECT_EQ(sub->currentLabel(), QStringLiteral("Mail"));
    // The submenu may overlap the right edge of its parent panel by up to 4 pixels.
    EXPECT_GE(sub->x(), top->geometry().right() - 4) << "opens beside its entry";
    key(Qt::Key_Left);
    EXPECT_EQ(top->openSubmenu(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), top);

    key(Qt::Key_Return);  // on "Share": opens it too
    ASSERT_NE(top->openSubmenu(), nullptr);
    key(Qt::Key_Escape);
    EXPECT_EQ(top->openSubmenu(), nullptr);
    EXPECT_TRUE(currentContextMenu().has_value()) << "Escape closes one level";

    // Mail is current as soon as the submenu opens, so a single Down reaches Chat. Choosing there
    // closes both levels, unlike Escape.
    key(Qt::Key_Right);
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_EQ(ran, (std::vector<QString>{"Chat"}));
    EXPECT_FALSE(currentContextMenu().has_value());
}

TEST_F(MenuTest, APressOnTheOpenerClosesItsMenuWithoutReopeningIt) {
    // The right button reaches open() through the context menu callback and the left one through
    // the press callback. Both routes have to behave alike.
    for (const Qt::MouseButton button : {Qt::RightButton, Qt::LeftButton}) {
        // The third click of a round also counts, so without the reset the second round would
        // start from 3.
        opens = 0;
        QTest::mouseClick(opener, button, {}, QPoint(10, 10));
        ASSERT_TRUE(currentContextMenu().has_value()) << int(button);
        EXPECT_EQ(opens, 1);
        // On the opener, beside the menu that opened at the first click.
        QTest::mouseClick(opener, button, {}, QPoint(5, 5));
        EXPECT_FALSE(currentContextMenu().has_value()) << "the press closes the menu, its request is ignored";
        // The opener's callback did run for the closing click, so it is the menu code that turns
        // the request down and not the opener that stays silent.
        EXPECT_EQ(opens, 2);
        QTest::mouseClick(opener, button, {}, QPoint(10, 10));
        EXPECT_TRUE(currentContextMenu().has_value()) << "a second click opens it again";
        // Closes the menu from the third click, so that the next button starts with none open.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        ASSERT_FALSE(currentContextMenu().has_value());
    }
}

TEST_F(MenuTest, APressElsewhereClosesTheMenuAndFocusReturns) {
    auto* field = new QLineEdit(&w.window);
    field->setGeometry(300, 300, 100, 30);
    field->show();
    // The field must hold the focus before the menu opens, because closing the menu is expected to
    // give the focus back to it.
    field->setFocus();
    open(QPoint(30, 30));
    EXPECT_EQ(QApplication::focusWidget(), panel());
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_FALSE(currentContextMenu().has_value());
    EXPECT_EQ(QApplication::focusWidget(), field);
}

TEST_F(MenuTest, TheMenuStaysInsideTheWindow) {
    // Asks for the menu 10 pixels from the right and bottom edges. A panel more than 300 pixels
    // wide cannot fit there, so it has to be moved inwards.
    open(w.window.mapToGlobal(QPoint(790, 590)));
    const QRect r = panel()->geometry();
    // QRect::right() is x + width - 1, so the last column of a window 800 pixels wide is 799, and
    // the last row of 600 is 599.
    EXPECT_LE(r.right(), 799);
    EXPECT_LE(r.bottom(), 599);
    EXPECT_GE(r.width(), 300 + 8);
}

TEST(VhMenuKeysTest, KeysReservedWhileTyping) {
    // The flags are control, shift, alt and meta, in that order; the rows below pass them by
    // position.
    auto act = [](int key, bool c, bool s, bool a, bool m) {
        VhKeyActivator k;
        k.key = key;
        k.control = c;
        k.shift = s;
        k.alt = a;
        k.meta = m;
        return k;
    };
    const auto mac = BqTargetPlatform::macOS;
    // GCC defines the plain word as a macro in its GNU modes, so the name needs the trailing
    // underscore.
    const auto linux_ = BqTargetPlatform::linuxDesktop;
    // Many rows differ by one modifier that flips the answer. On Linux, Page Down belongs to the
    // field but Ctrl+Page Down does not, and Ctrl+Z does but Ctrl+Alt+Z does not. On macOS, Z is
    // reserved with meta instead.
    const struct {
        VhKeyActivator key;
        BqTargetPlatform platform;
        bool reserved;
    } cases[] = {
        {act(Qt::Key_PageDown, false, false, false, false), linux_, true},
        {act(Qt::Key_PageDown, true, false, false, false), linux_, false},
        {act(Qt::Key_Backspace, false, true, false, true), mac, true},
        {act(Qt::Key_Z, true, false, false, false), linux_, true},
        {act(Qt::Key_Z, true, true, false, false), linux_, true},
        {act(Qt::Key_Z, true, false, true, false), linux_, false},
        {act(Qt::Key_Z, false, false, false, true), mac, true},
        {act(Qt::Key_Y, true, false, false, false), linux_, true},
        {act(Qt::Key_K, true, false, false, false), linux_, false},
        {act(Qt::Key_A, true, false, false, false), mac, true},
        {act(Qt::Key_A, false, false, true, true), mac, false},
        {act(Qt::Key_N, false, false, false, true), mac, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isReservedWhileTyping(c.key, c.platform), c.reserved)
            << c.key.key << " " << int(c.platform);
    }
}

TEST(WindowMenuBarTest, WhileTypingReservedKeysGoToTheFieldAndRolesActOnIt) {
    TestWindow w({800, 600});
    // Takes the theme found without a widget and changes only its platform. Linux gives an
    // in-window bar with Ctrl shortcuts, whatever system the test runs on.
    pebbla::brisquel::BqScopeProvider::on(&w.window).setTheme([] {
        auto theme = pebbla::brisquel::BqScope::themeOf(nullptr);
        theme.platform = BqTargetPlatform::linuxDesktop;
        return theme;
    }());
    int boardUndo = 0;
    auto undoBoard = action("Undo move", [&] { ++boardUndo; });
    undoBoard.shortcut = VhPlatformShortcut::make(Qt::Key_Z);
    // Shares the counter with the entry above. If the role entry ran its own callback instead of
    // undoing in the field, the counter would leave 0 and show it.
    auto undoRole = action("Undo", [&] { ++boardUndo; });
    undoRole.shortcut = VhPlatformShortcut::make(Qt::Key_Z, true);
    undoRole.textEditingRole = VhTextEditingRole::undo;
    auto* content = new QWidget();
    auto* field = new QLineEdit(content);
    auto* other = new QWidget(content);
    other->setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(content);
    column->addWidget(field);
    column->addWidget(other);
    auto* bar =
        new WindowMenuBar({VhSubmenu{QStringLiteral("Edit"), {undoBoard, undoRole}}}, content, &w.window);
    bar->resize(800, 600);
    bar->show();
    ASSERT_NE(bar->bar(), nullptr);
    ASSERT_EQ(bar->menuButtons().size(), 1u);

    // Asks the bar anew on each call, so it sees the menus as they are after a focus change. The
    // shortcut is returned as a copy, and std::get throws if the entry at that index is not an
    // action.
    auto shortcutOf = [&](int index) {
        return std::get<VhMenuAction>(bar->effectiveMenus().front().entries[index]).shortcut;
    };
    other->setFocus();
    EXPECT_FALSE(bar->typing());
    EXPECT_TRUE(shortcutOf(0).has_value());

    field->setFocus();
    EXPECT_TRUE(bar->typing());
    EXPECT_FALSE(shortcutOf(0).has_value()) << "Ctrl+Z belongs to the field while typing";
    EXPECT_TRUE(shortcutOf(1).has_value()) << "an entry with a role keeps its shortcut";

    // Gives the field something to undo.
    QTest::keyClicks(field, QStringLiteral("abc"));
    ASSERT_EQ(field->text(), QStringLiteral("abc"));
    // The in-window menu takes the focus; its role entry still undoes in the field.
    bar->openMenu(0);
    ASSERT_TRUE(currentContextMenu().has_value());
    // The menu's panel has the focus now, yet the bar still counts as typing; that is how the role
    // entry finds its way to the field.
    EXPECT_TRUE(bar->typing());
    // A menu opened from the bar starts on its first entry, unlike a context menu. One Down
    // therefore moves from "Undo move" to "Undo", the entry with the role.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // How much a single undo takes back is up to QLineEdit, so the test asks only that the text
    // has changed.
    EXPECT_NE(field->text(), QStringLiteral("abc"));
    EXPECT_EQ(boardUndo, 0);
    EXPECT_EQ(QApplication::focusWidget(), field);

    other->setFocus();
    QTest::keyClick(&w.window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(boardUndo, 1) << "outside a field the shortcut runs the entry";
}

TEST(WindowMenuBarTest, InDisplayOnlyModeEntriesShowTheirKeysAndBindNone) {
    TestWindow w({800, 600});
    pebbla::brisquel::BqScopeProvider::on(&w.window).setTheme([] {
        auto theme = pebbla::brisquel::BqScope::themeOf(nullptr);
        theme.platform = BqTargetPlatform::linuxDesktop;
        return theme;
    }());
    int saved = 0;
    auto save = action("Save", [&] { ++saved; });
    save.shortcut = VhPlatformShortcut::make(Qt::Key_S);
    int copied = 0;
    auto copy = action("Copy", [&] { ++copied; });
    copy.shortcut = VhPlatformShortcut::make(Qt::Key_C);
    copy.textEditingRole = VhTextEditingRole::copy;
    auto* content = new QWidget();
    content->setFocusPolicy(Qt::StrongFocus);
    auto* bar = new WindowMenuBar(
        {VhSubmenu{QStringLiteral("File"), {save}}, VhSubmenu{QStringLiteral("Edit"), {copy}}}, content,
        &w.window);
    bar->resize(800, 600);
    bar->show();
    content->setFocus();
    // One for Save and one for Copy. The focus is on a plain widget, so neither is held back for
    // typing.
    ASSERT_EQ(bar->boundShortcuts().size(), 2u);

    bar->setBindsShortcuts(false);
    // Only the text-editing entry keeps its key: no key scope has a command for it.
    EXPECT_EQ(bar->boundShortcuts().size(), 1u);
    // The focused widget is not a text field, so the entry's own callback runs and the counter
    // goes up.
    QTest::keyClick(&w.window, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(copied, 1);
    EXPECT_TRUE(std::get<VhMenuAction>(bar->effectiveMenus().front().entries[0]).shortcut.has_value())
        << "the entry still shows its key";
    QTest::keyClick(&w.window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saved, 0) << "whoever binds the key runs it, not the bar";
    // Focus moving in and out of a field keeps the bar display-only.
    auto* field = new QLineEdit(content);
    field->show();
    field->setFocus();
    content->setFocus();
    EXPECT_EQ(bar->boundShortcuts().size(), 1u);

    bar->setBindsShortcuts(true);
    // The counter was still 0 after the earlier Ctrl+S, so reaching 1 here shows that the shortcut
    // is bound again and runs once.
    QTest::keyClick(&w.window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saved, 1);
}

TEST(WindowMenuBarTest, OnApplePlatformsTheSystemMenuBarCarriesTheMenus) {
    TestWindow w({800, 600});
    // The platform comes from the theme and not from the host, so the macOS branch can be tested
    // on any system.
    pebbla::brisquel::BqScopeProvider::on(&w.window).setTheme([] {
        auto theme = pebbla::brisquel::BqScope::themeOf(nullptr);
        theme.platform = BqTargetPlatform::macOS;
        return theme;
    }());
    auto* content = new QWidget();
    auto save = action("Save");
    save.shortcut = VhPlatformShortcut::make(Qt::Key_S);
    auto* bar = new WindowMenuBar(
        {VhSubmenu{QStringLiteral("File"), {save, VhMenuDivider{}, disabled("Print")}},
         VhSubmenu{QStringLiteral("Window"), {VhProvidedMenuItem{VhProvidedMenuItemType::minimize}}}},
        content, &w.window);
    bar->show();
    EXPECT_EQ(bar->bar(), nullptr) << "no in-window bar";
    // With no in-window bar, the content is a direct child of the menu bar widget.
    EXPECT_EQ(content->parentWidget(), bar);
    ASSERT_NE(bar->platformMenuBar(), nullptr);
    const auto menus = bar->platformMenuBar()->actions();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->text(), QStringLiteral("File"));
    const auto items = menus[0]->menu()->actions();
    ASSERT_EQ(items.size(), 3);
    // One item per entry in the same order: Save with its key, the divider as a separator, and
    // Print, which has no callback, switched off.
    EXPECT_FALSE(items[0]->shortcut().isEmpty());
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_FALSE(items[2]->isEnabled());
    EXPECT_EQ(menus[1]->menu()->actions().front()->text(), QStringLiteral("Minimize"));
}

TEST_F(MenuTest, ADisabledEntryShowsItsReasonAfter600Ms) {
    pebbla::brisquel::BqScopeProvider::on(&w.window).setScheduler(&time);
    auto locked = disabled("Export");
    locked.disabledReason = QStringLiteral("Sign in first");
    // Replaces the fixture's list before open() reads it. The disabled entry comes second, hence
    // index 1 below.
    entries = {action("Open"), locked};
    open(QPoint(30, 30));
    VhMenuPanel* menu = panel();
    const QPoint onLocked = menu->items()[1].rect.center();
    // The move is built by hand and sent straight to the panel, so the hover does not depend on
    // the real pointer. It needs the point in the panel's coordinates and in global ones.
    QMouseEvent move(QEvent::MouseMove, onLocked, menu->mapToGlobal(onLocked), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(menu, &move);
    // Finds the tooltip among the host's routes and returns the accessible name of its content. An
    // empty string means that none is showing.
    auto tooltipShown = [&] {
        for (const auto& r : w.host().routes()) {
            if (r.kind() == pebbla::brisquel::BqRouteKind::tooltip) return r.content()->accessibleName();
        }
        return QString();
    };
    // 599 ms must show nothing, and 1 ms more reaches the 600 at which the reason appears.
    time.advance(std::chrono::milliseconds(599));
    EXPECT_EQ(tooltipShown(), QString());
    time.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(tooltipShown(), QStringLiteral("Sign in first"));
    QTest::mouseClick(menu, Qt::LeftButton, {}, onLocked);
    EXPECT_TRUE(currentContextMenu().has_value()) << "a disabled entry cannot be chosen";
}

TEST_F(MenuTest, EachEntryIsAnAccessibleMenuItem) {
    auto locked = disabled("Export");
    locked.disabledReason = QStringLiteral("Sign in first");
    auto pinned = action("Pin", [this] { ran.push_back("Pin"); });
    pinned.checked = true;
    pinned.shortcut = VhPlatformShortcut::make(Qt::Key_P);
    entries = {pinned, VhMenuDivider{}, locked};
    open(QPoint(30, 30));
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(panel());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
    // The divider counts as a child too, so child indexes match the positions in the entry list.
    ASSERT_EQ(menu->childCount(), 3);
    QAccessibleInterface* pin = menu->child(0);
    EXPECT_EQ(pin->role(), QAccessible::MenuItem);
    EXPECT_EQ(pin->text(QAccessible::Name), QStringLiteral("Pin"));
    EXPECT_FALSE(pin->text(QAccessible::Accelerator).isEmpty());
    EXPECT_TRUE(pin->state().checked);
    EXPECT_EQ(menu->child(1)->role(), QAccessible::Separator);
    QAccessibleInterface* exportEntry = menu->child(2);
    EXPECT_TRUE(exportEntry->state().disabled);
    EXPECT_EQ(exportEntry->text(QAccessible::Description), QStringLiteral("Sign in first"));
    EXPECT_EQ(menu->indexOfChild(exportEntry), 2);
    // A disabled entry offers no action at all, so assistive technology has nothing to press.
    EXPECT_TRUE(exportEntry->actionInterface()->actionNames().isEmpty());
    // Pressing through accessibility goes the same way as a click or Return: the callback runs
    // once and the menu closes.
    pin->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(ran, (std::vector<QString>{"Pin"}));
    EXPECT_FALSE(currentContextMenu().has_value());
}

TEST_F(MenuTest, LeftAndRightMoveAlongTheInWindowMenuBar) {
    auto* content = new QWidget();
    auto* bar = new WindowMenuBar({VhSubmenu{QStringLiteral("File"), {action("New")}},
                                   VhSubmenu{QStringLiteral("Edit"), {action("Undo")}},
                                   VhSubmenu{QStringLiteral("Help"), {action("Guide")}}},
                                  content, &w.window);
    bar->resize(800, 600);
    bar->show();
    bar->openMenu(0);
    // The bar opens a menu with its first entry current, so the label alone tells which of the
    // three menus is showing.
    ASSERT_EQ(panel()->currentLabel(), QStringLiteral("New"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    // Lets posted events run before the check, because Right closes one menu and opens its
    // neighbour. The same is done after each Left below.
    pebbla::test::pumpEvents();
    ASSERT_TRUE(currentContextMenu().has_value());
    EXPECT_EQ(panel()->currentLabel(), QStringLiteral("Undo"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    pebbla::test::pumpEvents();
    EXPECT_EQ(panel()->currentLabel(), QStringLiteral("New"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
    pebbla::test::pumpEvents();
    EXPECT_EQ(panel()->currentLabel(), QStringLiteral("Guide")) << "wraps around";
    // Index 2 is Help, the menu reached by wrapping left from File, so this is a press on the
    // button of the open menu.
    QTest::mouseClick(bar->menuButtons()[2], Qt::LeftButton);
    EXPECT_FALSE(currentContextMenu().has_value()) << "its own button closes the open menu";
}

}  // namespace

namespace {

// Not derived from std::exception, as a third-party library or a careless caller might throw.
struct ForeignError {
    int code = 3;
};

using Raise = std::function<void()>;

// Whatever a caller's code throws from a kit's press, menu entry or menu shortcut stays inside the kit:
// one line that names no value, and the program goes on.
TEST(VhBoundaryTest, ForeignThrowsFromAPressAMenuEntryAndAShortcutAreContained) {
    // Neither kind can be caught as std::exception, so only a catch-all handler stops them. Both
    // must give the same "unknown" line, with no trace of the 42.
    const struct {
        const char* name;
        Raise raise;
    } thrownKinds[] = {
        {"foreign type", [] { throw ForeignError{}; }},
        {"int", [] { throw 42; }},
    };
    // Each row sets up one way into caller code and triggers it once. With two kinds of throw and
    // three rows, the body below runs six times, each in a new window.
    const struct {
        const char* name;
        const char* line;
        std::function<void(TestWindow&, Raise)> drive;
    } boundaries[] = {
        {"button press", "varnholt: control press: unknown",
         [](TestWindow& w, Raise run) {
             auto* button =
                 new VhButton(QStringLiteral("Throw"), std::move(run), VhButtonKind::secondary, &w.window);
             button->setGeometry(10, 10, 120, 32);
             button->show();
             QTest::mouseClick(button, Qt::LeftButton);
         }},
        {"menu entry", "varnholt: menu entry: unknown",
         [](TestWindow& w, Raise run) {
             auto* opener = new VhInteractive(&w.window);
             opener->setGeometry(20, 20, 120, 30);
             opener->show();
             auto showing = showVhContextMenu(opener, {action("Throw", std::move(run))},
                                              opener->mapToGlobal(QPoint(0, 30)));
             Q_UNUSED(showing);
             // A context menu has no current entry at first, so Down is needed before Return can
             // choose the only one.
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
         }},
        {"menu shortcut", "varnholt: menu shortcut: unknown",
         [](TestWindow& w, Raise run) {
             auto theme = pebbla::brisquel::BqScope::themeOf(nullptr);
             theme.platform = BqTargetPlatform::linuxDesktop;
             pebbla::brisquel::BqScopeProvider::on(&w.window).setTheme(theme);
             auto entry = action("Throw", std::move(run));
             entry.shortcut = VhPlatformShortcut::make(Qt::Key_K);
             auto* content = new QWidget();
             content->setFocusPolicy(Qt::StrongFocus);
             auto* bar = new WindowMenuBar({VhSubmenu{QStringLiteral("Edit"), {entry}}}, content, &w.window);
             bar->resize(800, 600);
             bar->show();
             content->setFocus();
             // Ctrl+K is not reserved for typing and the focus is on a plain widget, so the key
             // reaches the menu bar's shortcut.
             QTest::keyClick(&w.window, Qt::Key_K, Qt::ControlModifier);
         }},
    };
    for (const auto& boundary : boundaries) {
        for (const auto& thrown : thrownKinds) {
            SCOPED_TRACE(std::string(boundary.name) + " / " + thrown.name);
            QStringList lines;
            // The sink writes into a list local to this pass, so it must be taken out again before
            // the list goes away.
            pebbla::runtime::setLogSink([&](const QString& line) { lines << line; });
            int runs = 0;
            {
                // The inner block destroys the window while the sink is still set, so a line
                // logged during teardown would also be caught and fail the comparison.
                TestWindow w({800, 600});
                boundary.drive(w, [&runs, raise = thrown.raise] {
                    ++runs;
                    raise();
                });
            }
            pebbla::runtime::setLogSink({});
            // Shows that the callback was really reached, and reached once.
            EXPECT_EQ(runs, 1);
            // Compares the whole list: a missing line, a second line or any extra text in it
            // fails.
            EXPECT_EQ(lines, QStringList{QString::fromUtf8(boundary.line)});
        }
    }
}

}  // namespace
