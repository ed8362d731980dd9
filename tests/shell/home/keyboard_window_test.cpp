// The home window driven with the keyboard only, inside the app root over the program's own registry
// (real store in the test's data folder, real preferences) with fake time: the Tab order through the
// panes and the ring every stop draws, the menu bar from F10 and Alt, and the dialogs' first field.

#include "board/actions/command_context.h"
#include "board/editor/note_editor_controller.h"
#include "data/use_cases.h"
#include "kits/brisquel/controls/bq_interactive.h"
#include "kits/brisquel/overlays/bq_overlay.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/dialogs/vh_dialogs.h"
#include "kits/varnholt/input/vh_keys.h"
#include "kits/varnholt/menus/vh_menus.h"
#include "kits/varnholt/vh_motion.h"
#include "kits/varnholt/window/vh_window.h"
#include "kits/varnholt/window/vh_window_records.h"
#include "platform/embedding/messenger.h"
#include "settings/startup_appearance.h"
#include "settings/views/backup_flow.h"
#include "shell/app_root.h"
#include "shell/home/home_services.h"
#include "shell/home/home_window_shell.h"
#include "shell/host_channels.h"
#include "shell/service_modules.h"
#include "shell/service_registry.h"
#include "shell/startup_services.h"
#include "tests/shell/home/home_window_rig.h"
#include "tests/support/fake_time.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>

#include <cstdlib>

using namespace pebbla;
using namespace pebbla::shell;
using board::NoteEditorStatus;

namespace {

class KeyboardWindowTest : public test::HomeWindowRig {
  protected:
    void SetUp() override { registerServices({}, true); }
    HomeWindowShell& start(settings::StartupAppearance seeds = {}) { return startRoot(seeds); }

    // A key as the keyboard delivers it: to the focused widget, else the window.
    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &hostWindow;
        QTest::keyClick(target, k, modifiers);
        settle();
    }
    qint64 createNote(const QString& title, const QString& content, bool isPrivate = false) {
        auto save = registry.resolve<data::SaveNoteUseCase>();
        const auto result = test::runTask(
            save->call(data::SaveNoteRequest{data::NoteDraft{title, content, {}, {}, false, isPrivate}, {}}));
        return result.noteId.value_or(0);
    }
};

QString describe(const QWidget* w) {
    if (!w) return QStringLiteral("(none)");
    QString path;
    for (const QWidget* p = w; p && p->parentWidget(); p = p->parentWidget()) {
        path.prepend(QStringLiteral("/") + QString::fromLatin1(p->metaObject()->className()) +
                     QStringLiteral("#") + p->objectName());
        if (!p->objectName().isEmpty() && p != w) break;
    }
    return path;
}

// The panes in the order Tab walks them; a stop belongs to the first pane that holds it.
enum class Pane { sidebar, boardToolbar, grid, editorToolbar, title, content, footer, elsewhere };

Pane paneOf(HomeWindowShell& home, QWidget* w) {
    const auto inside = [w](QWidget* root) { return root && (root == w || root->isAncestorOf(w)); };
    const auto named = [&home](const char* key) { return home.findChild<QWidget*>(QLatin1String(key)); };
    if (inside(named("sidebar"))) return Pane::sidebar;
    if (inside(named("mural-toolbar"))) return Pane::boardToolbar;
    if (inside(home.boardFocusNode())) return Pane::grid;
    if (inside(named("editor-toolbar"))) return Pane::editorToolbar;
    if (inside(named("editor-title"))) return Pane::title;
    if (inside(named("editor-content"))) return Pane::content;
    if (inside(named("editor-tag-row")) || inside(named("editor-footer"))) return Pane::footer;
    return Pane::elsewhere;
}

// How many pixels of `area` in `image` are drawn in (nearly) the ring's colour.
int ringPixels(const QImage& image, const QRect& area, const QColor& ring) {
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - ring.red()) + std::abs(c.green() - ring.green()) +
                    std::abs(c.blue() - ring.blue()) <
                48)
                ++n;
        }
    return n;
}

struct Stop {
    QPointer<QWidget> widget;
    Pane pane;
    QRect area;   // in the window, with room for a ring drawn around the control
    QImage shot;  // the window with this stop focused
};

// Tab from the sidebar through to the editor's footer and round again, then Shift+Tab back: every stop
// is on show, the panes come in their order, each pane once per round, and every control draws its ring
// (a text field its focused border or caret) that it does not draw without the focus.
TEST_F(KeyboardWindowTest, TabWalksThePanesInOrderAndEveryStopShowsItsFocus) {
    const qint64 id = createNote(QStringLiteral("Groceries"), QStringLiteral("Milk and eggs"));
    createNote(QStringLiteral("Ideas"), QStringLiteral("What to build next"));
    // A private note: the toolbar offers its eye button.
    createNote(QStringLiteral("Diary"), QStringLiteral("Hidden"), true);
    const QString pictures = QStringLiteral(PEBBLA_TEST_PICTURES);
    QDir().mkpath(pictures);
    struct Look {
        const char* name;
        brisquel::BqThemeMode mode;
        bool highContrast;
    };
    for (const Look& look :
         {Look{"light", brisquel::BqThemeMode::light, false},
          Look{"dark", brisquel::BqThemeMode::dark, false}, Look{"hc", brisquel::BqThemeMode::light, true}}) {
        SCOPED_TRACE(look.name);
        registry.resolve<AccessibilityFlagsHolder>()->setValue({look.highContrast, true});
        settings::StartupAppearance seeds;
        seeds.themeMode = look.mode;
        HomeWindowShell& home = start(seeds);
        waitUntil([&] { return home.board().visibleCount() == 3; });
        home.board().focusNote(id);
        waitUntil([&] { return home.editor().status() == NoteEditorStatus::ready; });
        settle();
        const QColor ring = brisquel::BqPalette::of(&home)
                                .focusRingDecoration(brisquel::BqCornerRadii::all(6))
                                .color.toQColor();

        // From the first stop of the sidebar: Shift+Tab from the board's grid wraps to the footer, Tab
        // from there to the sidebar.
        home.boardFocusNode()->setFocus(Qt::OtherFocusReason);
        settle();
        std::vector<Stop> stops;
        QImage before = hostWindow.grab().toImage();
        for (int i = 0; i < 60; ++i) {
            key(Qt::Key_Tab);
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            // A field draws its border around the line it hands the focus to.
            QWidget* drawn = focus;
            for (QWidget* p = focus->parentWidget(); p && p != &hostWindow; p = p->parentWidget()) {
                QWidget* to = p;
                while (to->focusProxy()) to = to->focusProxy();
                if (to == focus) drawn = p;
            }
            const QRect area(drawn->mapTo(&hostWindow, QPoint(0, 0)), drawn->size());
            stops.push_back(
                {focus, paneOf(home, focus), area.adjusted(-4, -4, 4, 4), hostWindow.grab().toImage()});
            if (stops.size() > 1 && focus == stops.front().widget) break;
        }
        ASSERT_GT(stops.size(), 2u);
        ASSERT_EQ(stops.back().widget, stops.front().widget) << "Tab never came round";
        // One round, starting right after the grid: the editor's toolbar and on.
        std::vector<Stop> round(stops.begin(), stops.end() - 1);
        std::vector<Pane> order;
        for (const Stop& s : round)
            if (order.empty() || order.back() != s.pane) order.push_back(s.pane);
        EXPECT_EQ(order, (std::vector<Pane>{Pane::editorToolbar, Pane::title, Pane::content, Pane::footer,
                                            Pane::sidebar, Pane::boardToolbar, Pane::grid}))
            << "order of panes";
        for (const char* key : {"mural-search", "mural-reveal", "mural-new-note", "window-sidebar-toggle"}) {
            auto* control = home.findChild<QWidget*>(QLatin1String(key));
            ASSERT_NE(control, nullptr) << key;
            EXPECT_TRUE(std::any_of(
                round.begin(), round.end(),
                [&](const Stop& s) { return s.widget == control || control->isAncestorOf(s.widget); }))
                << key << " is no stop";
        }
        for (std::size_t i = 0; i < round.size(); ++i) {
            const Stop& s = round[i];
            SCOPED_TRACE(describe(s.widget).toStdString());
            ASSERT_TRUE(s.widget);
            EXPECT_TRUE(s.widget->isVisible());
            EXPECT_NE(s.pane, Pane::elsewhere);
            EXPECT_GE(s.widget->width(), 8);
            EXPECT_GE(s.widget->height(), 8);
            // Unfocused: the window as it was one stop earlier.
            const QImage& unfocused = i == 0 ? before : round[i - 1].shot;
            if (s.pane == Pane::title || s.pane == Pane::content) {
                // Frameless text shows its caret.
                EXPECT_NE(s.shot.copy(s.area), unfocused.copy(s.area));
            } else {
                EXPECT_GE(ringPixels(s.shot, s.area, ring), ringPixels(unfocused, s.area, ring) + 20)
                    << "no ring";
            }
        }
        hostWindow.grab().save(pictures +
                               QStringLiteral("/keyboard-%1-ring.png").arg(QLatin1String(look.name)));
        // A sidebar row with its ring, for the eye.
        for (const Stop& s : round)
            if (s.pane == Pane::sidebar) {
                s.shot.save(pictures +
                            QStringLiteral("/keyboard-%1-sidebar.png").arg(QLatin1String(look.name)));
                break;
            }
        for (const Stop& s : round)
            if (s.pane == Pane::boardToolbar && qobject_cast<QLineEdit*>(s.widget.data())) {
                s.shot.save(pictures +
                            QStringLiteral("/keyboard-%1-search.png").arg(QLatin1String(look.name)));
                break;
            }

        // And back: Shift+Tab visits the same stops in the opposite order.
        for (std::size_t i = round.size(); i-- > 0;) {
            key(Qt::Key_Tab, Qt::ShiftModifier);
            EXPECT_EQ(QApplication::focusWidget(), round[i].widget.data())
                << describe(round[i].widget).toStdString();
        }
        root.reset();
        test::pumpEvents();
    }
    registry.resolve<AccessibilityFlagsHolder>()->setValue({false, true});
}

// F10 and a lone Alt open the first menu; Left and Right move between the menus, Up and Down through
// the entries, Enter runs one; Escape closes and gives the focus back. Alt used with another key, or
// while typing in a field, leaves the bar alone.
TEST_F(KeyboardWindowTest, TheMenuBarOpensFromTheKeyboard) {
    createNote(QStringLiteral("Groceries"), QStringLiteral("Milk and eggs"));
    HomeWindowShell& home = start();
    waitUntil([&] { return home.board().visibleCount() == 1; });
    varnholt::WindowMenuBar& bar = *home.menuBar();
    QWidget* grid = home.boardFocusNode();
    grid->setFocus(Qt::OtherFocusReason);
    settle();

    key(Qt::Key_F10);
    ASSERT_EQ(bar.openMenuIndex(), std::optional<int>(0));
    auto menu = varnholt::currentContextMenu();
    ASSERT_TRUE(menu && menu->panel);
    EXPECT_EQ(QApplication::focusWidget(), menu->panel.data());
    EXPECT_EQ(menu->panel->currentLabel(), QStringLiteral("New Note"));
    key(Qt::Key_Right);
    EXPECT_EQ(bar.openMenuIndex(), std::optional<int>(1));
    key(Qt::Key_Left);
    key(Qt::Key_Left);
    EXPECT_EQ(bar.openMenuIndex(), std::optional<int>(int(bar.menus().size()) - 1)) << "wraps";
    key(Qt::Key_Escape);
    EXPECT_FALSE(bar.openMenuIndex());
    EXPECT_EQ(QApplication::focusWidget(), grid);

    // F10 again closes the open menu.
    key(Qt::Key_F10);
    ASSERT_TRUE(bar.openMenuIndex());
    key(Qt::Key_F10);
    EXPECT_FALSE(bar.openMenuIndex());
    EXPECT_EQ(QApplication::focusWidget(), grid);

    // A lone Alt; then to the View menu and its Trash entry with the arrows, and Enter runs it.
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Alt, Qt::AltModifier);
    settle();
    ASSERT_EQ(bar.openMenuIndex(), std::optional<int>(0));
    int view = -1;
    for (int i = 0; i < int(bar.menus().size()); ++i)
        if (bar.menus()[i].label == QStringLiteral("View")) view = i;
    ASSERT_GE(view, 0);
    for (int i = 0; i < view; ++i) key(Qt::Key_Right);
    ASSERT_EQ(bar.openMenuIndex(), std::optional<int>(view));
    EXPECT_EQ(varnholt::currentContextMenu()->panel->currentLabel(), QStringLiteral("Board"));
    key(Qt::Key_Down);
    EXPECT_EQ(varnholt::currentContextMenu()->panel->currentLabel(), QStringLiteral("Trash"));
    key(Qt::Key_Return);
    waitUntil([&] { return home.board().section().isTrash(); });
    EXPECT_FALSE(varnholt::currentContextMenu());

    // Alt held for another key is that key's modifier, not the menu's.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &hostWindow;
    QTest::keyPress(target, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyClick(target, Qt::Key_X, Qt::AltModifier);
    QTest::keyRelease(target, Qt::Key_Alt, Qt::AltModifier);
    settle();
    EXPECT_FALSE(varnholt::currentContextMenu());

    // From a text field: the menu opens over it and Escape gives the caret back.
    QWidget* search = home.searchFocusNode();
    search->setFocus(Qt::OtherFocusReason);
    settle();
    QWidget* field = QApplication::focusWidget();
    ASSERT_TRUE(varnholt::isFocusNodeInTextField(field));
    key(Qt::Key_F10);
    EXPECT_TRUE(bar.openMenuIndex());
    key(Qt::Key_Escape);
    EXPECT_FALSE(bar.openMenuIndex());
    EXPECT_EQ(QApplication::focusWidget(), field);

    // A dialog over the window keeps F10 and Alt to itself.
    QTest::keyClick(&hostWindow, Qt::Key_Slash, Qt::ControlModifier);
    waitUntil([&] { return !home.isTopmost(); });
    key(Qt::Key_F10);
    EXPECT_FALSE(bar.openMenuIndex());
}

// The shortcut help dialog opens with its filter focused, so typing filters at once, and Escape gives
// the focus back to the control that had it.
TEST_F(KeyboardWindowTest, DialogsFocusTheirFirstFieldAndGiveTheFocusBack) {
    createNote(QStringLiteral("Groceries"), QStringLiteral("Milk and eggs"));
    HomeWindowShell& home = start();
    waitUntil([&] { return home.board().visibleCount() == 1; });
    QWidget* grid = home.boardFocusNode();
    grid->setFocus(Qt::OtherFocusReason);
    settle();
    QTest::keyClick(&hostWindow, Qt::Key_Slash, Qt::ControlModifier);
    waitUntil([&] { return !home.isTopmost(); });
    settle();
    time.advance(std::chrono::milliseconds(400));
    settle();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    auto* filter = home.window()->findChild<QWidget*>(QStringLiteral("shortcut-help-filter"));
    ASSERT_NE(filter, nullptr);
    EXPECT_TRUE(filter->isAncestorOf(focus)) << describe(focus).toStdString();
    QTest::keyClicks(focus, QStringLiteral("trash"));
    settle();
    auto* line = qobject_cast<QLineEdit*>(focus);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), QStringLiteral("trash"));
    key(Qt::Key_Escape);  // clears the filter
    key(Qt::Key_Escape);  // closes the dialog
    EXPECT_TRUE(home.isTopmost());
    EXPECT_EQ(QApplication::focusWidget(), grid);

    // The tag name dialog: its name field, then back to the board.
    auto naming = home.commandContext()->openTagNameDialog(std::nullopt);
    waitUntil([&] { return !home.isTopmost(); });
    settle();
    auto* nameField = home.window()->findChild<QWidget*>(QStringLiteral("tag-name-field"));
    ASSERT_NE(nameField, nullptr);
    focus = QApplication::focusWidget();
    EXPECT_TRUE(focus && nameField->isAncestorOf(focus)) << describe(focus).toStdString();
    key(Qt::Key_Escape);
    waitUntil([&] { return home.isTopmost(); });
    EXPECT_EQ(QApplication::focusWidget(), grid);
    test::runTask(std::move(naming));
}

// The colour picker over the colour dialog: its first frame already holds every row (the format tabs
// among them), laid out inside the picker's dialog, and its hex field has the focus; closing it gives
// the focus back to the colour dialog below.
TEST_F(KeyboardWindowTest, TheColourPickerIsWholeInItsFirstFrame) {
    const qint64 id = createNote(QStringLiteral("Groceries"), QStringLiteral("Milk and eggs"));
    // With motion: the dialogs fade in as they do for a user.
    registry.resolve<AccessibilityFlagsHolder>()->setValue({false, false});
    HomeWindowShell& home = start();
    waitUntil([&] { return home.board().visibleCount() == 1; });
    home.board().focusNote(id);
    waitUntil([&] { return home.editor().status() == NoteEditorStatus::ready; });
    home.board().selection().selectOnly(id);
    settle();
    std::function<void()> colour;
    for (const auto& menu : home.menuBar()->menus())
        for (const auto& entry : menu.entries)
            if (const auto* a = std::get_if<varnholt::VhMenuAction>(&entry);
                a && a->label == QStringLiteral("Color…"))
                colour = a->action;
    ASSERT_TRUE(colour);
    colour();
    waitUntil([&] { return home.window()->findChild<QWidget*>(QStringLiteral("bq-color-chooser-choose")); });
    settle();
    time.advance(std::chrono::milliseconds(400));
    settle();
    auto* choose =
        home.window()->findChild<brisquel::BqInteractive*>(QStringLiteral("bq-color-chooser-choose"));
    ASSERT_NE(choose, nullptr);
    choose->activate();
    // The picker's dialog is on screen now, before the event loop ran again: its first frame.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto* picker = home.window()->findChild<QWidget*>(QStringLiteral("note-color-picker"));
    for (int i = 0; i < 50 && !picker; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        picker = home.window()->findChild<QWidget*>(QStringLiteral("note-color-picker"));
    }
    ASSERT_NE(picker, nullptr);
    const QImage first = hostWindow.grab().toImage();
    first.save(QStringLiteral(PEBBLA_TEST_PICTURES "/keyboard-picker-first-frame.png"));
    auto* formats = picker->findChild<QWidget*>(QStringLiteral("bq-color-picker-formats"));
    ASSERT_NE(formats, nullptr);
    EXPECT_TRUE(formats->isVisible());
    QWidget* dialog = picker->parentWidget();
    while (dialog && !qobject_cast<varnholt::VhDialog*>(dialog)) dialog = dialog->parentWidget();
    ASSERT_NE(dialog, nullptr);
    const QRect shown(dialog->mapTo(&hostWindow, QPoint(0, 0)), dialog->size());
    const QRect row(formats->mapTo(&hostWindow, QPoint(0, 0)), formats->size());
    EXPECT_TRUE(shown.contains(row)) << "the format row lies outside the dialog";
    for (int i = 0; i < 4; ++i) {
        auto* tab = formats->findChild<QWidget*>(QStringLiteral("bq-segmented-tab-") + QString::number(i));
        ASSERT_NE(tab, nullptr);
        EXPECT_TRUE(tab->isVisible()) << i;
        EXPECT_GT(tab->width(), 16) << i;
    }
    // The format row is drawn: the picture differs along it from the dialog's plain surface.
    const QColor surface = first.pixelColor(shown.right() - 2, row.center().y());
    int differing = 0;
    for (int x = row.left(); x < row.left() + row.width() / 2; ++x)
        if (first.pixelColor(x, row.center().y()) != surface) ++differing;
    EXPECT_GT(differing, 20) << "no tabs drawn";

    // Once the dialog has faded in, what the window shows (its backing store) along the format row is
    // the row itself, not the colour dialog underneath.
    settle();
    time.advance(std::chrono::milliseconds(400));
    settle();
    const QImage onScreen =
        hostWindow.screen()->grabWindow(hostWindow.winId()).toImage().convertToFormat(QImage::Format_RGB32);
    const QImage drawn = hostWindow.grab().toImage().convertToFormat(QImage::Format_RGB32);
    onScreen.save(QStringLiteral(PEBBLA_TEST_PICTURES "/keyboard-picker-on-screen.png"));
    ASSERT_EQ(onScreen.size(), drawn.size());
    int stale = 0;
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left(); x <= row.right(); ++x)
            if (onScreen.pixel(x, y) != drawn.pixel(x, y)) ++stale;
    EXPECT_LT(stale, row.width() * row.height() / 50) << "the format row is not on screen";

    hostWindow.grab().save(QStringLiteral(PEBBLA_TEST_PICTURES "/keyboard-picker-settled.png"));
    QWidget* focus = QApplication::focusWidget();
    auto* hex = picker->findChild<QWidget*>(QStringLiteral("bq-color-picker-hex"));
    ASSERT_NE(hex, nullptr);
    EXPECT_TRUE(focus && hex->isAncestorOf(focus)) << describe(focus).toStdString();
    // Inside the dialog Tab goes through its fields, then its buttons, the close button last.
    std::vector<QWidget*> walked;
    for (int i = 0; i < 40; ++i) {
        key(Qt::Key_Tab);
        walked.push_back(QApplication::focusWidget());
        if (walked.back() == focus) break;
    }
    ASSERT_EQ(walked.back(), focus) << "Tab never came round";
    auto* frame = qobject_cast<varnholt::VhDialog*>(dialog);
    ASSERT_EQ(frame->actionButtons().size(), 2u);
    const auto close = std::find(walked.begin(), walked.end(), frame->closeButton());
    ASSERT_NE(close, walked.end());
    ASSERT_GE(close - walked.begin(), 2);
    ASSERT_NE(close + 1, walked.end());
    EXPECT_EQ(*(close - 2), frame->actionButtons()[0]);
    EXPECT_EQ(*(close - 1), frame->actionButtons()[1]);
    EXPECT_EQ(*(close + 1), picker->findChild<QWidget*>(QStringLiteral("bq-color-picker-area")))
        << "round again to the first field";
    for (QWidget* w : walked)
        EXPECT_TRUE(w && frame->isAncestorOf(w) && w->isVisible()) << describe(w).toStdString();
    key(Qt::Key_Escape);
    EXPECT_FALSE(home.window()->findChild<QWidget*>(QStringLiteral("note-color-picker")) &&
                 home.window()->findChild<QWidget*>(QStringLiteral("note-color-picker"))->isVisible());
    focus = QApplication::focusWidget();
    auto* chooserDialog = home.window()->findChild<QWidget*>(QStringLiteral("note-color-dialog"));
    ASSERT_NE(chooserDialog, nullptr);
    QWidget* chooserFrame = chooserDialog;
    while (chooserFrame && !qobject_cast<varnholt::VhDialog*>(chooserFrame))
        chooserFrame = chooserFrame->parentWidget();
    EXPECT_TRUE(focus && chooserFrame && (focus == chooserFrame || chooserFrame->isAncestorOf(focus)))
        << describe(focus).toStdString();
    key(Qt::Key_Escape);
    EXPECT_TRUE(home.isTopmost());
}

}  // namespace
