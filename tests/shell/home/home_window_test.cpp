// The home window inside the app root, over the program's own registry (real store in the test's data
// folder, real preferences) with fake time: the panes, the guards, the lifecycle and the keys.

#include "board/actions/note_actions.h"
#include "board/board_pane_models.h"
#include "board/dialogs/editor_tags_field.h"
#include "board/private_reveal.h"
#include "board/views/account_actions.h"
#include "board/views/account_card.h"
#include "board/views/board_grid_view.h"
#include "board/views/board_panels.h"
#include "board/views/board_view.h"
#include "data/notes_database.h"
#include "data/repositories.h"
#include "data/sync/hlc.h"
#include "dictation/dictation_controller.h"
#include "dictation/dictation_recorder.h"
#include "kestrune_sync/account/account_service.h"
#include "kestrune_sync/account/device_name_directory.h"
#include "kestrune_sync/account/server_settings.h"
#include "kestrune_sync/account/session_store.h"
#include "kestrune_sync/engine/sync_engine.h"
#include "kestrune_sync/entity_store.h"
#include "kestrune_sync/json.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/fields/vh_search_field.h"
#include "kits/varnholt/fields/vh_text_field.h"
#include "kits/varnholt/menus/vh_menus.h"
#include "kits/varnholt/overlays/vh_toasts.h"
#include "kits/varnholt/panes/vh_split_layout.h"
#include "kits/varnholt/window/vh_window.h"
#include "kits/varnholt/window/vh_window_records.h"
#include "l10n/app_localizations.h"
#include "platform/embedding/messenger.h"
#include "platform/embedding/method_channel.h"
#include "platform/preferences/preference_store.h"
#include "settings/local_auth.h"
#include "settings/privacy_auto_hide.h"
#include "settings/private_notes_access.h"
#include "settings/settings_store.h"
#include "settings/startup_appearance.h"
#include "settings/views/backup_flow.h"
#include "settings/views/settings_dialog.h"
#include "shell/app_root.h"
#include "shell/clipboard_service.h"
#include "shell/close_guards.h"
#include "shell/home/home_services.h"
#include "shell/home/home_window_shell.h"
#include "shell/home/key_command_scope.h"
#include "shell/home/shortcut_help_dialog.h"
#include "shell/host_channels.h"
#include "shell/service_modules.h"
#include "shell/service_registry.h"
#include "shell/startup_services.h"
#include "tests/kestrune_sync/engine/test_account.h"
#include "tests/shell/home/home_window_rig.h"
#include "tests/support/fake_time.h"
#include "tests/sync_server/sync_test_server.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QMouseEvent>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimeZone>
#include <QUrl>

#include <algorithm>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

using namespace pebbla;
using namespace pebbla::shell;
using namespace std::chrono_literals;
using board::NoteEditorStatus;
using brisquel::BqTargetPlatform;

namespace {

// The backup's dialogs answer from a script; the open dialog can stay open until the fake time moves on.
class ScriptedBackupDialogs final : public settings::BackupDialogs {
  public:
    explicit ScriptedBackupDialogs(runtime::Scheduler& scheduler) : scheduler_(scheduler) {}
    std::optional<QString> savePath;
    std::optional<QString> openPath;
    std::chrono::milliseconds openFor{0};
    int saveAsked = 0;
    int openAsked = 0;
    int confirmAsked = 0;

    QCoro::Task<std::optional<QString>> chooseSaveFile(QWidget*, QString) override {
        ++saveAsked;
        co_return savePath;
    }
    QCoro::Task<std::optional<QString>> chooseOpenFile(QWidget*) override {
        ++openAsked;
        if (openFor.count() > 0) co_await runtime::sleepFor(scheduler_, openFor);
        co_return openPath;
    }
    QCoro::Task<bool> confirmImport(QWidget*, const settings::ImportPlan&) override {
        ++confirmAsked;
        co_return true;
    }
    QCoro::Task<void> showNothingNew(QWidget*, qint64) override { co_return; }

  private:
    runtime::Scheduler& scheduler_;
};

class HomeWindowTest : public test::HomeWindowRig {
  protected:
    ScriptedBackupDialogs dialogs{time};

    void SetUp() override {
        registerServices([this](ServiceRegistry& r) {
            r.registerLazySingleton<settings::BackupDialogs>([this](ServiceRegistry&) {
                return std::shared_ptr<settings::BackupDialogs>(&dialogs, [](auto*) {});
            });
        });
    }

    varnholt::VhWindowLayout storedLayout() {
        return test::runTask(registry.resolve<varnholt::WindowLayoutPrefs>()->load());
    }

    // The app root with the stored layout, as at a start, shown once the board is prepared.
    HomeWindowShell& start(settings::StartupAppearance seeds = {}) { return startRoot(seeds); }

    void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // Shortcuts answer events sent to the window, not to one widget.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &hostWindow;
        QTest::keyClick(target, k, modifiers);
        settle();
    }
    // The stored notes outside the Trash, or those in it.
    std::vector<data::NoteWithTags> storedNotes(bool trash = false) {
        auto all = test::runTask(registry.resolve<data::NoteRepository>()->listNotesWithTags());
        std::erase_if(all,
                      [trash](const data::NoteWithTags& n) { return n.note.trashedAt.has_value() != trash; });
        return all;
    }
    qint64 createNote(const QString& title, const QString& content, bool isPrivate = false) {
        auto save = registry.resolve<data::SaveNoteUseCase>();
        const auto result = test::runTask(
            save->call(data::SaveNoteRequest{data::NoteDraft{title, content, {}, {}, false, isPrivate}, {}}));
        return result.noteId.value_or(0);
    }
    // Notes written straight into the store in one transaction (blank ones too, which a save would not
    // create).
    void insertNotes(const std::vector<std::pair<QString, QString>>& texts) {
        auto notes = registry.resolve<data::NoteRepository>();
        const qint64 now = time.nowSeconds();
        test::runTask(registry.resolve<data::NotesDatabase>()->run([&](data::Connection& c) {
            return data::runInTransaction(c, [&] {
                for (const auto& [title, content] : texts)
                    notes->createNote(c, data::NoteDraft{title, content, {}, {}, false, false}, now);
                return 0;
            });
        }));
    }
    // A change of a note that arrives from the device `node` as a pulled one is written: its content
    // replaced, or the note moved to the Trash there.
    void applyRemote(qint64 noteId, const QString& node, std::optional<QString> content, bool trash = false) {
        auto engine = registry.resolve<sync::SyncEngine>();
        auto notes = registry.resolve<data::NoteRepository>();
        auto hlc = registry.resolve<data::HybridLogicalClock>();
        const qint64 nowMs = time.nowMs() + 1000;
        test::runTask(registry.resolve<data::NotesDatabase>()->run([&](data::Connection& c) {
            return data::runInTransaction(c, [&] {
                const auto note = notes->findNote(c, noteId);
                sync::SyncEntityStore& store = engine->registry().store();
                const auto local = store.readNote(c, note->note.uid);
                sync::Json payload = local && local->payload ? *local->payload : sync::Json::object();
                const QString iso = QDateTime::fromMSecsSinceEpoch(nowMs, QTimeZone::utc())
                                        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
                if (content) {
                    payload["content"] = sync::toJsonText(*content);
                    payload["updatedAt"] = sync::toJsonText(iso);
                }
                if (trash) payload["trashedAt"] = sync::toJsonText(iso);
                const QString stamp = data::HlcStamp{nowMs, 0, node}.toText();
                hlc->observe(stamp);
                return store.applyNote(c, note->note.uid, false, stamp, payload, nowMs);
            });
        }));
    }
    // A plain click on a card of the board, where the user would click.
    void clickCard(qint64 id) {
        auto* grid = shell()->findChild<board::BoardGridView*>();
        ASSERT_NE(grid, nullptr);
        const auto cell = grid->cellRectInViewport(id);
        ASSERT_TRUE(cell.has_value());
        QTest::mouseClick(grid->canvas()->viewport(), Qt::LeftButton, Qt::NoModifier, cell->center());
        settle();
    }
    // The control with this key that is on show (a replaced view may not have gone yet).
    QWidget* shown(const QString& key) const {
        for (auto* widget : shell()->findChildren<QWidget*>(key))
            if (widget->isVisible()) return widget;
        return nullptr;
    }
    void clickShown(const QString& key) {
        QWidget* widget = shown(key);
        ASSERT_NE(widget, nullptr) << key.toStdString();
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
        settle();
    }
    QString clipboardText() {
        return test::runTask(registry.resolve<ClipboardService>()->text()).value_or(QString());
    }
    // The action of a menu entry, none while it is disabled.
    std::function<void()> menuItem(std::size_t menu, const QString& label) {
        for (const auto& entry : shell()->menuBar()->menus().at(menu).entries)
            if (const auto* a = std::get_if<varnholt::VhMenuAction>(&entry); a && a->label == label)
                return a->action;
        ADD_FAILURE() << "no entry " << label.toStdString();
        return {};
    }
    QStringList toastTexts() {
        QStringList out;
        for (const auto& t : registry.resolve<varnholt::VhToastQueue>()->toasts()) out << t.message;
        return out;
    }
    // The text field of the editor on show (one that was replaced may not have gone yet).
    QTextEdit* contentField() const {
        for (auto* field : shell()->findChildren<QTextEdit*>(QStringLiteral("editor-content")))
            if (field->isVisible()) return field;
        return nullptr;
    }
};

// A new note typed into and closed during the autosave pause: the flush guards store it, the window
// bounds first; the window's three guards go when the window does.
TEST_F(HomeWindowTest, TheFlushGuardsStoreTheTypedTextAndGoWithTheWindow) {
    HomeWindowShell& home = start();
    auto guards = registry.resolve<CloseGuards>();
    EXPECT_EQ(guards->flushGuardCount(), 4);  // the bounds, then dictation, private notes, the open note

    QTest::keyClick(&hostWindow, Qt::Key_N, Qt::ControlModifier);
    waitUntil([&] { return home.editor().status() == NoteEditorStatus::ready && contentField(); });
    ASSERT_NE(contentField(), nullptr);
    contentField()->setFocus();
    QTest::keyClicks(contentField(), QStringLiteral("Milk and eggs"));
    settle();
    time.advance(200ms);  // well inside the 600 ms pause
    EXPECT_TRUE(storedNotes().empty());

    EXPECT_TRUE(test::runTask(guards->runFlushGuards()));
    waitUntil([&] { return !storedNotes().empty(); });
    EXPECT_EQ(storedNotes().front().note.content, QStringLiteral("Milk and eggs"));

    root.reset();
    test::pumpEvents();
    EXPECT_EQ(guards->flushGuardCount(), 0);
}

// With the database read-only, every save fails: each quit (the Quit shortcut, the host's terminate
// request) is refused and says why in a toast that carries the retry; once a save goes through, the
// next quit does too.
TEST_F(HomeWindowTest, AQuitRefusedByAFailingSaveSaysWhyEachTimeUntilASaveWorks) {
    HomeWindowShell& home = start();
    auto guards = registry.resolve<CloseGuards>();
    auto database = registry.resolve<data::NotesDatabase>();
    auto readOnly = [&](bool on) {
        test::runTask(database->run([on](data::Connection& c) {
            c.execute(on ? "PRAGMA query_only = ON;" : "PRAGMA query_only = OFF;");
        }));
    };
    readOnly(true);
    QTest::keyClick(&hostWindow, Qt::Key_N, Qt::ControlModifier);
    waitUntil([&] { return home.editor().status() == NoteEditorStatus::ready && contentField(); });
    contentField()->setFocus();
    QTest::keyClicks(contentField(), QStringLiteral("Call the plumber"));
    settle();
    time.advance(700ms);
    waitUntil([&] { return home.editor().saveState() == board::NoteSaveState::failed; });

    const QString failed = QStringLiteral("Couldn't save. Your text is still here.");
    auto failureToasts = [&] {
        std::vector<varnholt::VhToast> out;
        for (const auto& t : registry.resolve<varnholt::VhToastQueue>()->toasts())
            if (t.message == failed) out.push_back(t);
        return out;
    };
    std::vector<qint64> shown;
    for (int round = 0; round < 2; ++round) {
        QTest::keyClick(&hostWindow, Qt::Key_Q, Qt::ControlModifier);
        waitUntil([&] {
            return !failureToasts().empty() && (shown.empty() || failureToasts().front().id != shown.back());
        });
        shown.push_back(failureToasts().front().id);
        EXPECT_FALSE(test::runTask(guards->requestQuit()));
        waitUntil([&] { return failureToasts().front().id != shown.back(); });
        shown.push_back(failureToasts().front().id);
        EXPECT_FALSE(guards->approved());
        EXPECT_TRUE(hostWindow.isVisible());
        // One notice at a time, shown anew by each refusal, with the editor's retry on it.
        ASSERT_EQ(failureToasts().size(), 1u);
        EXPECT_EQ(failureToasts().front().actionLabel, QStringLiteral("Try again"));
        EXPECT_EQ(failureToasts().front().kind, varnholt::VhToastKind::error);
    }
    EXPECT_EQ(shown.size(), 4u);
    EXPECT_TRUE(storedNotes().empty());
    EXPECT_EQ(contentField()->toPlainText(), QStringLiteral("Call the plumber"));

    // The editor's own retry is still there, and the toast, which may cover it in the corner, carries the
    // same retry; with the database writable again, the toast's button stores the text.
    varnholt::VhButton* retry = nullptr;
    for (auto* button : home.findChildren<varnholt::VhButton*>(QStringLiteral("editor-retry")))
        if (button->isVisible()) retry = button;
    ASSERT_NE(retry, nullptr);
    EXPECT_TRUE(retry->isEnabled());
    auto* toast = registry.resolve<varnholt::VhToastQueue>()->widgetFor(failureToasts().front().id);
    ASSERT_NE(toast, nullptr);
    auto* toastRetry = toast->findChild<varnholt::VhButton*>(QStringLiteral("vh-toast-action"));
    ASSERT_NE(toastRetry, nullptr);
    EXPECT_EQ(toastRetry->label(), QStringLiteral("Try again"));
    QDir().mkpath(QStringLiteral(PEBBLA_TEST_PICTURES));
    hostWindow.grab().save(QStringLiteral(PEBBLA_TEST_PICTURES "/quit-refused-by-a-failing-save.png"));
    readOnly(false);
    QTest::mouseClick(toastRetry, Qt::LeftButton, {}, toastRetry->rect().center());
    waitUntil([&] { return home.editor().saveState() == board::NoteSaveState::saved; });
    waitUntil([&] { return !storedNotes().empty(); });
    EXPECT_EQ(storedNotes().front().note.content, QStringLiteral("Call the plumber"));

    QTest::keyClick(&hostWindow, Qt::Key_Q, Qt::ControlModifier);
    waitUntil([&] { return guards->approved(); });
}

// Delete while typing edits the text; on the board it trashes the note. Control+F goes to the search
// field whatever has the focus. Each key runs its command once.
TEST_F(HomeWindowTest, KeysGoToTheFieldWhileTypingAndToTheCommandsElsewhere) {
    const qint64 id = createNote(QStringLiteral("Groceries"), QStringLiteral("abc"));
    HomeWindowShell& home = start();
    waitUntil([&] { return home.board().visibleCount() == 1; });
    home.board().focusNote(id);
    waitUntil([&] { return home.editor().status() == NoteEditorStatus::ready && contentField(); });
    contentField()->setFocus();
    QTextCursor cursor = contentField()->textCursor();
    cursor.setPosition(0);
    contentField()->setTextCursor(cursor);
    key(Qt::Key_Delete);
    EXPECT_EQ(contentField()->toPlainText(), QStringLiteral("bc"));
    EXPECT_EQ(home.board().section(), board::MuralSection::mural());
    EXPECT_FALSE(home.board().section().isTrash());

    key(Qt::Key_F, Qt::ControlModifier);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(focus == home.searchFocusNode() || home.searchFocusNode()->isAncestorOf(focus));

    // On the board, Delete moves the open note to the Trash, once.
    home.boardFocusNode()->setFocus();
    settle();
    key(Qt::Key_Delete);
    waitUntil([&] { return storedNotes(true).size() == 1; });
    EXPECT_TRUE(storedNotes().empty());
    EXPECT_EQ(storedNotes(true).front().note.content, QStringLiteral("bc"));
    // Control+Z on the board is the Edit menu's Undo: the note comes back.
    ASSERT_NE(home.noteActions().pendingUndo(), nullptr);
    home.boardFocusNode()->setFocus();
    key(Qt::Key_Z, Qt::ControlModifier);
    time.advance(board::BoardController::reloadDelay);
    waitUntil([&] { return storedNotes().size() == 1; });
    // The key scope binds each available command once; the menu bar binds only the text-editing entries,
    // which no command uses.
    for (QShortcut* shortcut : home.menuBar()->boundShortcuts())
        for (HomeCommand c : allHomeCommands())
            EXPECT_NE(shortcut->key(),
                      homeCommandShortcut(c).forPlatform(BqTargetPlatform::linuxDesktop).keySequence())
                << toString(c).toStdString();
    EXPECT_EQ(home.keyScope().boundCount(),
              int(std::count_if(allHomeCommands().begin(), allHomeCommands().end(),
                                [&](HomeCommand c) { return home.commands().available(c); })));
}

// The sidebar toggled by its key is stored, and the next start shows the panes as they were left.
TEST_F(HomeWindowTest, ThePaneLayoutSurvivesARestart) {
    registry.resolve<AccessibilityFlagsHolder>()->setValue({false, true});  // panes without their slide
    {
        HomeWindowShell& home = start();
        EXPECT_TRUE(home.paneLayout()->settings().sidebarVisible);
        QTest::keyClick(&hostWindow, Qt::Key_Backslash, Qt::ControlModifier);
        settle();
        EXPECT_FALSE(home.paneLayout()->settings().sidebarVisible);
        QDir().mkpath(QStringLiteral(PEBBLA_TEST_PICTURES));
        hostWindow.grab().save(QStringLiteral(PEBBLA_TEST_PICTURES "/home-sidebar-hidden.png"));
        // Dragging the inspector's divider to the right narrows the inspector to 420 px.
        varnholt::VhResizeHandle* handle = home.paneLayout()->inspectorHandle();
        ASSERT_TRUE(handle->isVisible());
        const int dx = int(home.paneLayout()->paneWidths().inspector) - 420;
        QPoint global = handle->mapToGlobal(handle->rect().center());
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, handle->mapFromGlobal(global));
        global.rx() += dx;
        QMouseEvent move(QEvent::MouseMove, handle->mapFromGlobal(global), global, Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, handle->mapFromGlobal(global));
        settle();
    }
    root.reset();
    test::pumpEvents();
    const auto stored = storedLayout();
    EXPECT_FALSE(stored.sidebarVisible);
    EXPECT_EQ(stored.inspectorWidth, 420);

    HomeWindowShell& again = start();
    EXPECT_FALSE(again.paneLayout()->settings().sidebarVisible);
    EXPECT_EQ(again.paneLayout()->settings().inspectorWidth, 420);
    EXPECT_EQ(again.paneLayout()->settings().contentMinWidth, 360);
}

// Commands are ignored while a dialog lies over the window; the New Note command leaves the Trash first.
TEST_F(HomeWindowTest, GuardedCommandsWaitForTheDialogAndNewNoteLeavesTheTrash) {
    HomeWindowShell& home = start();
    QTest::keyClick(&hostWindow, Qt::Key_Slash, Qt::ControlModifier);
    waitUntil([&] { return !home.isTopmost(); });
    home.commands()[HomeCommand::trash]();
    settle();
    EXPECT_FALSE(home.board().section().isTrash());
    brisquel::BqOverlayHost::find(&home)->topModal().dismiss();
    settle();
    ASSERT_TRUE(home.isTopmost());
    QTest::keyClick(&hostWindow, Qt::Key_2, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(home.board().section().isTrash());

    QTest::keyClick(&hostWindow, Qt::Key_N, Qt::ControlModifier);
    waitUntil([&] { return home.editor().status() == NoteEditorStatus::ready; });
    EXPECT_FALSE(home.board().section().isTrash());
}

// An empty new note left behind goes to the Trash with an undo toast.
TEST_F(HomeWindowTest, AnEmptyNoteMovedToTheTrashOffersUndo) {
    const qint64 id = createNote(QStringLiteral("x"), QString());
    HomeWindowShell& home = start();
    home.announceEmptyNoteTrashed(id);
    const auto& toasts = registry.resolve<varnholt::VhToastQueue>()->toasts();
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts.front().message, QStringLiteral("The empty note was moved to the Trash"));
    EXPECT_EQ(toasts.front().actionLabel, QStringLiteral("Undo"));
    EXPECT_EQ(toasts.front().duration, 6000ms);
    EXPECT_NE(home.noteActions().pendingUndo(), nullptr);
}

// Enter held after opening a card: the editor does not take the focus until it is released, and not at
// all after 125 polls.
TEST_F(HomeWindowTest, EnterHeldKeepsTheFocusOnTheBoard) {
    const qint64 id = createNote(QStringLiteral("Held"), QStringLiteral("text"));
    HomeWindowShell& home = start();
    waitUntil([&] { return home.board().visibleCount() == 1; });
    home.board().focusNote(id);
    waitUntil([&] { return home.editor().status() == NoteEditorStatus::ready; });
    const int before = home.editor().focusRequest();

    QTest::keyPress(home.boardFocusNode(), Qt::Key_Return);
    ASSERT_TRUE(home.enterHeld());
    home.focusEditorAfterEnter(id);
    for (int i = 0; i < HomeWindowShell::kEnterPolls + 5; ++i) time.advance(16ms);
    settle();
    EXPECT_EQ(home.editor().focusRequest(), before);
    QTest::keyRelease(home.boardFocusNode(), Qt::Key_Return);
    EXPECT_FALSE(home.enterHeld());

    home.focusEditorAfterEnter(id);
    waitUntil([&] { return home.editor().focusRequest() == before + 1; });
}

// The full-width editor lies over the board, which stays built; Escape brings the three panes back with
// the focus in the field that had it; a closed note drops the full width by itself.
TEST_F(HomeWindowTest, TheFullWidthEditorKeepsTheBoardAndTheFocus) {
    const qint64 id = createNote(QStringLiteral("Wide"), QStringLiteral("text"));
    registry.resolve<AccessibilityFlagsHolder>()->setValue({false, true});  // panes without their slide
    HomeWindowShell& home = start();
    waitUntil([&] { return home.board().visibleCount() == 1; });
    QWidget* boardView = home.boardFocusNode()->parentWidget();
    // Nothing open: the command is not offered.
    EXPECT_FALSE(home.commands().available(HomeCommand::fullWidthEditor));
    home.board().focusNote(id);
    waitUntil([&] { return home.editor().status() == NoteEditorStatus::ready && contentField(); });
    contentField()->setFocus();
    settle();
    QTest::keyClick(contentField(), Qt::Key_Backslash, Qt::ControlModifier | Qt::ShiftModifier);
    settle();
    ASSERT_TRUE(home.editorExpanded());
    EXPECT_FALSE(home.paneLayout()->settings().inspectorVisible);
    EXPECT_TRUE(storedLayout().inspectorVisible);  // not the user's choice: nothing stored
    EXPECT_FALSE(boardView->isVisible());
    ASSERT_NE(contentField(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), contentField());
    QDir().mkpath(QStringLiteral(PEBBLA_TEST_PICTURES));
    hostWindow.grab().save(QStringLiteral(PEBBLA_TEST_PICTURES "/home-full-width-editor.png"));

    QTest::keyClick(contentField(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(home.editorExpanded());
    EXPECT_TRUE(boardView->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), contentField());

    home.toggleEditorExpanded();
    ASSERT_TRUE(home.editorExpanded());
    test::runTask(home.editor().close());
    settle();
    EXPECT_FALSE(home.editorExpanded());
}

// A drop-down stays open while the board changes behind it; the bar takes the change once it closes.
TEST_F(HomeWindowTest, AnOpenMenuStaysWhileTheBoardChanges) {
    HomeWindowShell& home = start();
    home.menuBar()->openMenu(2);
    settle();
    ASSERT_TRUE(varnholt::currentContextMenu().has_value());
    const int builds = home.menuBar()->rebuildCount();
    createNote(QStringLiteral("Behind"), QStringLiteral("the menu"));
    settle();
    time.advance(board::BoardController::reloadDelay);
    waitUntil([&] { return home.board().visibleCount() == 1; });
    settle();
    EXPECT_EQ(home.menuBar()->rebuildCount(), builds);
    ASSERT_TRUE(varnholt::currentContextMenu().has_value());
    varnholt::currentContextMenu()->route.dismiss();
    settle();
    EXPECT_GT(home.menuBar()->rebuildCount(), builds);
}

// Private notes on show are hidden once with reason window, whether the flush guard or the window's shown
// stream gets there first; the other finds nothing left to hide.
TEST_F(HomeWindowTest, PrivateNotesHideOnceWhenTheWindowGoes) {
    createNote(QStringLiteral("Secret"), QStringLiteral("pin 1234"));
    HomeWindowShell& home = start();
    auto reveal = registry.resolve<board::PrivateReveal>();
    auto autoHide = registry.resolve<settings::PrivacyAutoHide>();
    auto& access = autoHide->access();
    static_cast<board::MemoryPrivateReveal&>(access.reveal()).setShown(true);
    settle();
    ASSERT_TRUE(reveal->shown());
    const int before = autoHide->hideCount(settings::PrivateHideReason::window);

    EXPECT_TRUE(test::runTask(home.hidePrivateOnWindowClose()));
    EXPECT_FALSE(reveal->shown());
    emit registry.resolve<varnholt::VhWindow>()->shown(false);
    settle();
    EXPECT_EQ(autoHide->hideCount(settings::PrivateHideReason::window), before + 1);

    // Leaving the application for another one stores the text but leaves private notes alone; hiding it
    // hides them.
    static_cast<board::MemoryPrivateReveal&>(access.reveal()).setShown(true);
    home.onLifecycleChange(HomeLifecycleState::resumed);
    home.onLifecycleChange(HomeLifecycleState::inactive);
    settle();
    EXPECT_TRUE(reveal->shown());
    home.onLifecycleChange(HomeLifecycleState::hidden);
    settle();
    EXPECT_FALSE(reveal->shown());
    EXPECT_EQ(autoHide->hideCount(settings::PrivateHideReason::window), before + 2);
}

// Dictate is offered only while the gate allows it and an editor can start one: with no provider set up its
// key reaches the text field. The window's settings opener goes with the window.
TEST_F(HomeWindowTest, DictateWaitsForTheGateAndTheEditor) {
    const qint64 id = createNote(QStringLiteral("Dictated"), QStringLiteral("x"));
    HomeWindowShell& home = start();
    auto controller = registry.resolve<dictation::DictationController>();
    int starts = 0;
    const int token = controller->registerStart([&]() -> QCoro::Task<void> {
        ++starts;
        co_return;
    });
    waitUntil([&] { return home.board().visibleCount() == 1; });
    home.board().focusNote(id);
    waitUntil([&] { return home.editor().status() == NoteEditorStatus::ready && contentField(); });
    home.rebuildNow();
    EXPECT_FALSE(home.commandState().dictationAvailable);
    EXPECT_FALSE(home.commands().available(HomeCommand::dictate));
    contentField()->setFocus();
    key(Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(starts, 0);

    EXPECT_TRUE(home.commands().available(HomeCommand::settings));
    controller->openSettings();  // the window's opener: saves first, opens the dialog at its section
    settle();
    auto* dialog = hostWindow.findChild<settings::SettingsDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->currentSection(), settings::SettingsSectionId::dictation);
    // The section is built over the registry's services and loads from them.
    waitUntil(
        [&] { return dialog->findChild<QWidget*>(QStringLiteral("dictation-add-provider")) != nullptr; });
    EXPECT_NE(dialog->findChild<QWidget*>(QStringLiteral("dictation-providers-empty")), nullptr);
    root.reset();
    test::pumpEvents();
    controller->openSettings();  // cleared with the window: nothing runs
    controller->removeStart(token);
}

// The Note menu's Color… and Tags… open their dialogs over the window for the open note.
TEST_F(HomeWindowTest, ColourAndTagsOpenTheirDialogs) {
    const qint64 id = createNote(QStringLiteral("Paint"), QStringLiteral("me"));
    registry.resolve<AccessibilityFlagsHolder>()->setValue({false, true});  // dialogs whole at once
    HomeWindowShell& home = start();
    waitUntil([&] { return home.board().visibleCount() == 1; });
    home.board().focusNote(id);
    waitUntil([&] { return home.editor().status() == NoteEditorStatus::ready; });
    home.rebuildNow();
    auto itemOf = [&](const QString& label) -> std::function<void()> {
        for (const auto& entry : home.menuBar()->menus().at(2).entries)
            if (const auto* a = std::get_if<varnholt::VhMenuAction>(&entry); a && a->label == label)
                return a->action;
        return {};
    };
    for (const QString label : {QStringLiteral("Color…"), QStringLiteral("Tags…")}) {
        const auto action = itemOf(label);
        ASSERT_TRUE(action) << label.toStdString();
        action();
        waitUntil([&] { return !home.isTopmost(); });
        settle();
        hostWindow.grab().save(QStringLiteral(PEBBLA_TEST_PICTURES "/home-") +
                               (label.startsWith(u'C') ? QStringLiteral("colour") : QStringLiteral("tags")) +
                               QStringLiteral("-dialog.png"));
        brisquel::BqOverlayHost::find(&home)->topModal().dismiss();
        settle();
        EXPECT_TRUE(home.isTopmost());
    }
}

// The editor's Tags button opens the tag picker over the open note: a typed new name becomes a tag that is
// stored on the note.
TEST_F(HomeWindowTest, TheEditorsTagsButtonOpensThePicker) {
    const qint64 id = createNote(QStringLiteral("Garden"), QStringLiteral("plan"));
    registry.resolve<AccessibilityFlagsHolder>()->setValue({false, true});
    HomeWindowShell& home = start();
    waitUntil([&] { return home.board().visibleCount() == 1; });
    home.board().focusNote(id);
    waitUntil([&] { return home.editor().status() == NoteEditorStatus::ready; });
    settle();
    QWidget* button = nullptr;
    for (auto* candidate : home.findChildren<QWidget*>(QStringLiteral("editor-tags")))
        if (candidate->isVisible()) button = candidate;
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    settle();
    auto* field = hostWindow.findChild<board::EditorTagsField*>();
    ASSERT_NE(field, nullptr);
    hostWindow.grab().save(QStringLiteral(PEBBLA_TEST_PICTURES "/home-tags-popover.png"));
    QLineEdit* query = field->queryField()->lineEdit();
    QTest::keyClicks(query, QStringLiteral("seeds"));
    settle();
    QTest::keyClick(query, Qt::Key_Return);
    waitUntil([&] { return home.editor().tagIds().size() == 1; });
    // The autosave stores it.
    time.advance(5s);
    waitUntil([&] {
        const auto notes = storedNotes();
        return notes.size() == 1 && notes.front().tags.size() == 1;
    });
    EXPECT_EQ(storedNotes().front().tags.front().name, QStringLiteral("seeds"));
}

// The File menu's backup entries reach the one backup flow, saved first; while it runs they are
// disabled, and the menus are built again once it is done.
TEST_F(HomeWindowTest, TheFileMenuBackupEntriesRunTheFlowAndWaitWhileItIsBusy) {
    start();
    auto flow = registry.resolve<settings::BackupFlow>();
    const QString import = QStringLiteral("Import Backup…");
    const QString exporting = QStringLiteral("Export Backup…");
    ASSERT_TRUE(menuItem(0, import));
    ASSERT_TRUE(menuItem(0, exporting));

    // The open dialog stays open for a second and then answers none: nothing changes, nothing is said.
    dialogs.openFor = 1s;
    menuItem(0, import)();
    waitUntil([&] { return dialogs.openAsked == 1; });
    settle();
    EXPECT_TRUE(flow->busy());
    EXPECT_FALSE(menuItem(0, import));
    EXPECT_FALSE(menuItem(0, exporting));
    time.advance(1s);
    waitUntil([&] { return !flow->busy(); });
    settle();
    EXPECT_TRUE(menuItem(0, import));
    EXPECT_TRUE(storedNotes().empty());
    EXPECT_TRUE(toastTexts().isEmpty());

    // An export to a chosen file writes it, with ".json" added, and says where.
    createNote(QStringLiteral("Kept"), QStringLiteral("safe"));
    QTemporaryDir folder;
    dialogs.savePath = folder.filePath(QStringLiteral("board"));
    menuItem(0, exporting)();
    waitUntil([&] { return dialogs.saveAsked == 1 && !flow->busy(); });
    QFile saved(folder.filePath(QStringLiteral("board.json")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("\"title\": \"Kept\""));
    EXPECT_EQ(toastTexts(),
              QStringList{QStringLiteral("Backup saved to %1.").arg(QDir(folder.path()).dirName())});
}

// The File menu's backup entries through the system's own file dialog, as the delivered build has them: the
// dialog deletes itself once closed, and every way out of it leaves the entries enabled again.
TEST_F(HomeWindowTest, TheBackupEntriesWorkThroughTheRealFileDialog) {
    registry.replaceRegistration([](ServiceRegistry& r) {
        r.registerLazySingleton<settings::BackupDialogs>(
            [](ServiceRegistry&) { return std::make_shared<settings::SystemBackupDialogs>(); });
    });
    HomeWindowShell& home = start();
    auto flow = registry.resolve<settings::BackupFlow>();
    const QString import = QStringLiteral("Import Backup…");
    const QString exporting = QStringLiteral("Export Backup…");
    const auto fileDialog = [this]() -> QFileDialog* {
        QFileDialog* found = nullptr;
        waitUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QFileDialog*>(top); d && d->isVisible()) found = d;
            return found != nullptr;
        });
        return found;
    };
    const auto typeName = [](QFileDialog* dialog, const QString& name) {
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(field, nullptr);
        field->setText(name);
        QTest::keyClick(field, Qt::Key_Return);
    };
    QTemporaryDir folder;

    // Escape: nothing happens, and the entries come back.
    menuItem(0, import)();
    QTest::keyClick(fileDialog(), Qt::Key_Escape);
    waitUntil([&] { return !flow->busy(); });
    settle();
    EXPECT_TRUE(menuItem(0, import));
    EXPECT_TRUE(menuItem(0, exporting));
    EXPECT_TRUE(toastTexts().isEmpty());

    // Export: the typed name is written, with ".json" added.
    createNote(QStringLiteral("Kept"), QStringLiteral("safe"));
    menuItem(0, exporting)();
    typeName(fileDialog(), folder.filePath(QStringLiteral("board")));
    waitUntil([&] { return !flow->busy(); });
    QFile saved(folder.filePath(QStringLiteral("board.json")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("\"title\": \"Kept\""));
    EXPECT_EQ(toastTexts(),
              QStringList{QStringLiteral("Backup saved to %1.").arg(QDir(folder.path()).dirName())});
    registry.resolve<varnholt::VhToastQueue>()->dismissAll();

    // A picked file that is no backup is told so.
    QFile bad(folder.filePath(QStringLiteral("notes.json")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("just some words");
    bad.close();
    menuItem(0, import)();
    typeName(fileDialog(), bad.fileName());
    waitUntil([&] { return !flow->busy(); });
    EXPECT_EQ(toastTexts(),
              QStringList{QStringLiteral("This file isn't a Pebbla backup. Nothing was imported.")});
    settle();
    EXPECT_TRUE(menuItem(0, import));
    registry.resolve<varnholt::VhToastQueue>()->dismissAll();

    // The saved file, picked again, reaches the question and brings nothing new.
    menuItem(0, import)();
    typeName(fileDialog(), saved.fileName());
    waitUntil([&] { return hostWindow.findChild<QLabel*>(QStringLiteral("vh-import-nothing-new-message")); });
    EXPECT_TRUE(flow->busy());
    (void)home;
}

// A backup dropped on the window is imported once the user confirms, and its note comes onto the board.
TEST_F(HomeWindowTest, ADroppedBackupFileBringsItsNotesOntoTheBoard) {
    HomeWindowShell& home = start();
    auto flow = registry.resolve<settings::BackupFlow>();
    ASSERT_TRUE(home.dropZone()->isEnabledZone());
    QTemporaryDir folder;
    QFile file(folder.filePath(QStringLiteral("phone.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"app": "pebbla", "version": 1, "exportedAt": "2026-05-28T20:30:00.000Z", "tags": [],)"
               R"( "notes": [{"uid": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "title": "From the phone",)"
               R"( "content": "", "color": "yellow", "pinned": false, "private": false, "tags": [],)"
               R"( "createdAt": "2026-05-28T20:26:40.000Z", "updatedAt": "2026-05-28T20:28:20.000Z",)"
               R"( "trashedAt": null}]})");
    file.close();

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file.fileName())});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(home.dropZone(), &enter);
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(home.dropZone(), &drop);
    waitUntil([&] { return dialogs.confirmAsked == 1 && !flow->busy(); });
    time.advance(board::BoardController::reloadDelay);
    waitUntil([&] { return home.board().visibleCount() == 1; });
    ASSERT_EQ(storedNotes().size(), 1u);
    EXPECT_EQ(storedNotes().front().note.title, QStringLiteral("From the phone"));
    EXPECT_EQ(toastTexts(), QStringList{QStringLiteral("Import complete: 1 new, 0 updated.")});
}

// The settings dialog lists the data section, whose page follows the backup flow.
TEST_F(HomeWindowTest, TheSettingsDialogListsTheDataSection) {
    HomeWindowShell& home = start();
    home.commands()[HomeCommand::settings]();
    waitUntil([&] { return hostWindow.findChild<settings::SettingsDialog*>() != nullptr; });
    auto* dialog = hostWindow.findChild<settings::SettingsDialog*>();
    const auto listed = dialog->listedSections();
    EXPECT_NE(std::find(listed.begin(), listed.end(), settings::SettingsSectionId::data), listed.end());
    test::runTask(dialog->choose(settings::SettingsSectionId::data));
    settle();
    EXPECT_EQ(dialog->currentSection(), settings::SettingsSectionId::data);
    EXPECT_NE(dialog->findChild<QWidget*>(QStringLiteral("settings-page-data")), nullptr);
}

// A stored session puts the account card with its user at the foot of the sidebar, turns the Account menu
// to the signed-in entries, and the card's Account… opens the settings at the account section.
// The stored session lives in the developer build's file store; the delivered build keeps it in the
// keychain, which these tests run without.
#ifdef PEBBLA_TEST_DEVELOPER_BUILD
TEST_F(HomeWindowTest, AStoredSessionShowsTheAccountCardAndItsSection) {
    sync::SessionRecord session;
    session.accessToken = QStringLiteral("access");
    session.refreshToken = QStringLiteral("refresh");
    session.accessExpiresAt = sync::fromUnixMillis(time.nowMs() + 3'600'000);
    session.user = {QStringLiteral("u-1234567890"), QStringLiteral("  ilse Krüger "),
                    QStringLiteral("ilse@example.test")};
    session.provider = QStringLiteral("dev");
    test::runTask(registry.resolve<sync::SessionStore>()->writeSession(session));
    registry.resolve<AccessibilityFlagsHolder>()->setValue({false, true});  // dialogs whole at once
    HomeWindowShell& home = start();
    waitUntil([&] { return registry.resolve<sync::AccountService>()->currentSession().has_value(); });
    auto* card = home.findChild<board::AccountCard*>(QStringLiteral("sidebar-account-card"));
    ASSERT_NE(card, nullptr);
    waitUntil([&] { return card->profile().has_value(); });
    EXPECT_EQ(card->title(), QStringLiteral("ilse Krüger"));
    home.rebuildNow();
    EXPECT_TRUE(home.commands()[HomeCommand::syncNow]);
    std::vector<QString> account;
    for (const auto& entry : home.menuBar()->menus().at(4).entries)
        if (const auto* a = std::get_if<varnholt::VhMenuAction>(&entry))
            account.push_back(a->action ? a->label : QStringLiteral("(") + a->label + QStringLiteral(")"));
    EXPECT_EQ(account, (std::vector<QString>{QStringLiteral("(Sign In…)"), QStringLiteral("Sync Now"),
                                             QStringLiteral("Account…")}));

    const auto labels = card->menuLabels();
    ASSERT_NE(std::find(labels.begin(), labels.end(), QStringLiteral("Account…")), labels.end());
    home.openAccountSettings();
    waitUntil([&] { return hostWindow.findChild<settings::SettingsDialog*>() != nullptr; });
    auto* dialog = hostWindow.findChild<settings::SettingsDialog*>();
    EXPECT_EQ(dialog->currentSection(), settings::SettingsSectionId::account);
    waitUntil(
        [&] { return dialog->findChild<QWidget*>(QStringLiteral("settings-account-signed-in")) != nullptr; });
    auto* name = dialog->findChild<QLabel*>(QStringLiteral("settings-account-name"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("ilse Krüger"));
    settle();
    hostWindow.grab().save(QStringLiteral(PEBBLA_TEST_PICTURES "/home-account-section.png"));
}

#endif

// Signed out, the card at the foot of the sidebar offers the sign-in; the window's guard before an account
// change saves and closes the open note.
TEST_F(HomeWindowTest, SignedOutTheCardOffersSignInAndTheGuardClosesTheEditor) {
    const qint64 id = createNote(QStringLiteral("Keep"), QStringLiteral("me"));
    HomeWindowShell& home = start();
    auto* card = home.findChild<board::AccountCard*>(QStringLiteral("sidebar-account-card"));
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->profile().has_value());
    EXPECT_EQ(card->title(), QStringLiteral("Sign in"));
    waitUntil([&] { return home.board().visibleCount() == 1; });
    home.board().focusNote(id);
    waitUntil([&] { return home.editor().status() == NoteEditorStatus::ready; });
    EXPECT_TRUE(test::runTask(registry.resolve<board::AccountActions>()->runGuards(&home)));
    EXPECT_NE(home.editor().status(), NoteEditorStatus::ready);

    // The Account menu's Sign In… and the card both open the one sign-in dialog over the window.
    registry.resolve<AccessibilityFlagsHolder>()->setValue({false, true});
    home.rebuildNow();
    const auto signIn = menuItem(4, QStringLiteral("Sign In…"));
    ASSERT_TRUE(signIn);
    signIn();
    waitUntil([] { return board::SignInView::openCount() == 1; });
    card->activate();
    settle();
    EXPECT_EQ(board::SignInView::openCount(), 1);
    brisquel::BqOverlayHost::find(&home)->topModal().dismiss();
    waitUntil([] { return board::SignInView::openCount() == 0; });
}

// Escape from the editor leaves the note the way the board expects: the card the board kept in its place
// while the note was edited moves to where its new time puts it, and the keyboard goes to that card.
TEST_F(HomeWindowTest, EscapeGivesTheBoardItsCardBackAndTheKeyboardToIt) {
    const qint64 older = createNote(QStringLiteral("Older"), QStringLiteral("first"));
    time.advance(2s);
    const qint64 newer = createNote(QStringLiteral("Newer"), QStringLiteral("second"));
    HomeWindowShell& home = start();
    waitUntil([&] { return home.board().visibleCount() == 2; });
    const auto order = [&] { return home.board().selection().visibleIds(); };
    ASSERT_EQ(order(), (std::vector<qint64>{newer, older}));
    time.advance(2s);  // an edit from now on is stored a whole second after the newer note
    clickCard(older);
    waitUntil([&] { return home.editor().status() == NoteEditorStatus::ready && contentField(); });
    contentField()->setFocus();
    QTest::keyClicks(contentField(), QStringLiteral(" and more"));
    time.advance(2s);  // stored: the note is now the newest, but its card stays where it was clicked
    waitUntil([&] { return home.editor().saveState() == board::NoteSaveState::saved; });
    time.advance(board::BoardController::reloadDelay);
    settle();
    EXPECT_EQ(order(), (std::vector<qint64>{newer, older}));
    home.board().selection().clear();

    QTest::keyClick(contentField(), Qt::Key_Escape);
    time.advance(board::BoardController::reloadDelay);
    waitUntil([&] { return order() == std::vector<qint64>{older, newer}; });
    settle();
    EXPECT_EQ(QApplication::focusWidget(), home.boardFocusNode());
    EXPECT_EQ(home.board().selection().focus(), older);
    EXPECT_EQ(home.editor().noteId(), older);  // the editor stays on the note
}

// A note emptied in the editor and left by Escape goes to the Trash, with the toast that undoes it.
TEST_F(HomeWindowTest, EscapeOnAnEmptiedNoteMovesItToTheTrashWithUndo) {
    const qint64 id = createNote(QStringLiteral("Short"), QStringLiteral("lived"));
    HomeWindowShell& home = start();
    waitUntil([&] { return home.board().visibleCount() == 1; });
    clickCard(id);
    waitUntil([&] { return home.editor().status() == NoteEditorStatus::ready && contentField(); });
    auto* title = qobject_cast<QLineEdit*>(shown(QStringLiteral("editor-title")));
    ASSERT_NE(title, nullptr);
    for (QWidget* field : {static_cast<QWidget*>(title), static_cast<QWidget*>(contentField())}) {
        field->setFocus();
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(field, Qt::Key_Delete);
    }
    settle();
    QTest::keyClick(contentField(), Qt::Key_Escape);
    waitUntil([&] { return storedNotes(true).size() == 1; });
    EXPECT_TRUE(storedNotes().empty());
    waitUntil([&] { return toastTexts().contains(QStringLiteral("The empty note was moved to the Trash")); });
    const auto& toasts = registry.resolve<varnholt::VhToastQueue>()->toasts();
    EXPECT_EQ(toasts.back().actionLabel, QStringLiteral("Undo"));
    ASSERT_NE(home.noteActions().pendingUndo(), nullptr);
    toasts.back().onAction();
    waitUntil([&] { return storedNotes().size() == 1; });
}

// With private notes hidden, a private card opened by a click or by Enter shows that one note in the
// editor (Linux asks nothing); the other private cards stay masked. The masked face's Show does the same.
TEST_F(HomeWindowTest, APrivateCardOrTheMaskedFacesShowOpensThatNoteAlone) {
    const qint64 id = createNote(QStringLiteral("Secret"), QStringLiteral("pin 1234"), true);
    HomeWindowShell& home = start();
    auto reveal = registry.resolve<board::PrivateReveal>();
    waitUntil([&] { return home.board().visibleCount() == 1; });
    clickCard(id);
    waitUntil([&] { return home.editor().status() == NoteEditorStatus::ready && contentField(); });
    EXPECT_EQ(contentField()->toPlainText(), QStringLiteral("pin 1234"));
    EXPECT_FALSE(reveal->shown());

    // Hidden again (as the auto-hide does): the editor masks it, and Show opens it once more.
    home.hidePrivateContent();
    waitUntil([&] { return home.editor().status() == NoteEditorStatus::masked; });
    settle();
    clickShown(QStringLiteral("editor-unmask"));
    waitUntil([&] { return home.editor().status() == NoteEditorStatus::ready; });
    EXPECT_FALSE(reveal->shown());

    // Escape on the board closes it; Home and Enter open the card again from the keyboard.
    home.hidePrivateContent();
    waitUntil([&] { return home.editor().status() == NoteEditorStatus::masked; });
    home.boardFocusNode()->setFocus();
    key(Qt::Key_Escape);
    waitUntil([&] { return home.editor().status() == NoteEditorStatus::none; });
    key(Qt::Key_Home);
    key(Qt::Key_Return);
    waitUntil([&] { return home.editor().status() == NoteEditorStatus::ready; });
    EXPECT_FALSE(reveal->shown());
    EXPECT_TRUE(toastTexts().isEmpty());
}

// In protected mode (a platform with local authentication, scripted here) opening a private card asks
// first: a refusal leaves the note masked and says why.
TEST_F(HomeWindowTest, AProtectedPrivateCardStaysMaskedWhenTheCheckFails) {
    registry.replaceRegistration([](ServiceRegistry& r) {
        r.registerLazySingleton<settings::PrivateNotesAccess>([](ServiceRegistry& r) {
            struct Held {
                std::shared_ptr<settings::SettingsStore> store;
                settings::ScriptedLocalAuth auth{settings::DevAuthOutcome::lockedOut};
                std::optional<settings::PrivateNotesAccess> access;
            };
            auto held = std::make_shared<Held>();
            held->store = r.resolve<settings::SettingsStore>();
            held->access.emplace(*held->store, held->auth, settings::ProtectionSystem::mac);
            return std::shared_ptr<settings::PrivateNotesAccess>(held, &*held->access);
        });
    });
    test::runTask(
        registry.resolve<settings::SettingsStore>()->writePrivacyMode(settings::PrivacyMode::protected_));
    const qint64 id = createNote(QStringLiteral("Secret"), QStringLiteral("pin 1234"), true);
    HomeWindowShell& home = start();
    waitUntil([&] { return home.board().visibleCount() == 1; });
    clickCard(id);
    waitUntil([&] {
        return toastTexts().contains(QStringLiteral("Too many attempts. Wait a moment and try again."));
    });
    settle();
    EXPECT_EQ(home.editor().status(), NoteEditorStatus::masked);
    EXPECT_NE(shown(QStringLiteral("editor-mask")), nullptr);
}

// The Help menu's About Pebbla and Release Notes are enabled and open their dialogs over the window.
TEST_F(HomeWindowTest, HelpOpensAboutAndTheReleaseNotes) {
    registry.resolve<AccessibilityFlagsHolder>()->setValue({false, true});  // dialogs whole at once
    HomeWindowShell& home = start();
    const auto about = menuItem(5, QStringLiteral("About Pebbla"));
    const auto notes = menuItem(5, QStringLiteral("Release Notes"));
    ASSERT_TRUE(about);
    ASSERT_TRUE(notes);
    about();
    waitUntil([&] { return hostWindow.findChild<QWidget*>(QStringLiteral("vh-about-dialog")) != nullptr; });
    EXPECT_FALSE(home.isTopmost());
    settle();
    hostWindow.grab().save(QStringLiteral(PEBBLA_TEST_PICTURES "/home-about.png"));
    brisquel::BqOverlayHost::find(&home)->topModal().dismiss();
    settle();
    notes();
    waitUntil(
        [&] { return hostWindow.findChild<QWidget*>(QStringLiteral("release-notes-view")) != nullptr; });
    settle();
    hostWindow.grab().save(QStringLiteral(PEBBLA_TEST_PICTURES "/home-release-notes.png"));
    brisquel::BqOverlayHost::find(&home)->topModal().dismiss();
    settle();
}

// A change stored elsewhere while the note has unsaved text here raises the notice; its button copies
// the other version's text. A note then moved to the Trash elsewhere offers its own text to copy.
TEST_F(HomeWindowTest, TheNoticesCopyButtonsFillTheClipboard) {
    const qint64 id = createNote(QStringLiteral("Shared"), QStringLiteral("base"));
    HomeWindowShell& home = start();
    waitUntil([&] { return home.board().visibleCount() == 1; });
    clickCard(id);
    waitUntil([&] { return home.editor().status() == NoteEditorStatus::ready && contentField(); });
    contentField()->setFocus();
    contentField()->moveCursor(QTextCursor::End);
    QTest::keyClicks(contentField(), QStringLiteral(" from here"));
    settle();
    const QString phone = QStringLiteral("beefbeefbeefbeefbeefbeefbeefbeef");
    applyRemote(id, phone, QStringLiteral("from there"));
    waitUntil([&] { return shown(QStringLiteral("editor-copy-other")) != nullptr; });
    ASSERT_TRUE(home.editor().notice().has_value());
    EXPECT_EQ(home.editor().notice()->deviceName, std::nullopt);
    clickShown(QStringLiteral("editor-copy-other"));
    waitUntil([&] { return clipboardText() == QStringLiteral("Shared\n\nfrom there"); });
    waitUntil([&] { return toastTexts().contains(QStringLiteral("Text copied")); });

    applyRemote(id, phone, std::nullopt, true);
    waitUntil([&] { return shown(QStringLiteral("editor-copy-text")) != nullptr; });
    EXPECT_EQ(home.editor().status(), NoteEditorStatus::trashedElsewhere);
    clickShown(QStringLiteral("editor-copy-text"));
    waitUntil([&] { return clipboardText() == QStringLiteral("Shared\n\nbase from here"); });
}

// The editor's lock button names the command as the menus do.
TEST_F(HomeWindowTest, TheEditorsPrivateButtonReadsMakePrivateOrMakePublic) {
    const qint64 plain = createNote(QStringLiteral("Plain"), QStringLiteral("text"));
    time.advance(2s);
    const qint64 secret = createNote(QStringLiteral("Secret"), QStringLiteral("text"), true);
    HomeWindowShell& home = start();
    waitUntil([&] { return home.board().visibleCount() == 2; });
    for (const auto& [id, expected] : {std::pair{plain, QStringLiteral("Make Private")},
                                       std::pair{secret, QStringLiteral("Make Public")}}) {
        clickCard(id);
        waitUntil([&] {
            return home.editor().noteId() == id && home.editor().status() == NoteEditorStatus::ready;
        });
        settle();
        auto* button = qobject_cast<varnholt::VhIconButton*>(shown(QStringLiteral("editor-private")));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->tooltip(), expected);
    }
}

// Copying notes that hold no text leaves the clipboard as it was and still tells how many were copied.
TEST_F(HomeWindowTest, CopyingEmptyNotesCountsThem) {
    insertNotes({{QStringLiteral("  "), QStringLiteral(" ")}, {QString(), QStringLiteral("\n")}});
    HomeWindowShell& home = start();
    waitUntil([&] { return home.board().visibleCount() == 2; });
    test::runTask(registry.resolve<ClipboardService>()->setText(QStringLiteral("kept")));
    home.boardFocusNode()->setFocus();
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    waitUntil([&] { return !toastTexts().isEmpty(); });
    EXPECT_EQ(toastTexts(), QStringList{QStringLiteral("2 notes copied")});
    EXPECT_EQ(clipboardText(), QStringLiteral("kept"));
}

// A bulk command over more than 200 notes runs inside the host's keep-awake activity.
TEST_F(HomeWindowTest, ALongBulkCommandKeepsTheComputerAwake) {
    embedding::MethodChannel activity(channels.host, ActivityClient::kChannel);
    std::vector<std::string> calls;
    activity.setCallHandler([&](embedding::MethodCall call) -> QCoro::Task<embedding::MethodResult> {
        calls.push_back(call.method);
        if (call.method == "begin")
            co_return embedding::MethodResult::success(embedding::EncodableValue(std::int64_t{5}));
        co_return embedding::MethodResult::success();
    });
    std::vector<std::pair<QString, QString>> many;
    for (int i = 0; i < 201; ++i) many.emplace_back(QStringLiteral("Note %1").arg(i), QString());
    insertNotes(many);
    HomeWindowShell& home = start();
    waitUntil([&] { return home.board().visibleCount() == 201; });
    home.boardFocusNode()->setFocus();
    key(Qt::Key_A, Qt::ControlModifier);
    key(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    waitUntil([&] {
        const auto stored = storedNotes();
        return std::all_of(stored.begin(), stored.end(), [](const auto& n) { return n.note.isPinned; });
    });
    waitUntil([&] { return calls.size() == 2; });
    EXPECT_EQ(calls, (std::vector<std::string>{"begin", "end"}));
}

#ifdef PEBBLA_TEST_DEVELOPER_BUILD  // the session lives in the developer build's file store
// Signed in to an account on the local test server: the board says that the notes are on their way while
// the first download runs, and a note changed on another of the account's devices names that device.
TEST_F(HomeWindowTest, SignedInTheBoardFollowsTheFirstDownloadAndNoticesNameTheDevice) {
    test::syncserver::SyncTestServer server({.clock = &time, .scheduler = &time});
    server.start();
    registry.replaceRegistration([&](ServiceRegistry& r) {
        r.registerLazySingleton<sync::ServerApiSettings>([&](ServiceRegistry&) {
            auto settings = std::make_shared<sync::ServerApiSettings>(sync::ServerApiSettings::fromBuild());
            settings->baseUrl = server.url().toString();
            return settings;
        });
    });
    const QString here = test::runTask(registry.resolve<sync::SessionStore>()->deviceId());
    const QString kitchen = QStringLiteral("0123456789abcdef0123456789abcdef");
    test::TestSyncAccount admin(server.url(), server.adminToken(), here);
    const sync::Json minted = admin.admin(
        "POST", QStringLiteral("mint"), sync::Json{{"user_id", "user-7"}, {"device_id", here.toStdString()}});
    admin.admin(
        "POST", QStringLiteral("mint"),
        sync::Json{
            {"user_id", "user-7"}, {"device_id", kitchen.toStdString()}, {"device_name", "Kitchen laptop"}});
    // The first download waits for the server until the test lets time move on.
    for (const char* endpoint : {"pebbla/pull", "pebbla/snapshot"})
        admin.admin("POST", QStringLiteral("inject"),
                    sync::Json{{"endpoint", endpoint}, {"delay_ms", 60000}});
    sync::SessionRecord session;
    session.accessToken = QString::fromStdString(minted["access_token"].get<std::string>());
    session.refreshToken = QString::fromStdString(minted["refresh_token"].get<std::string>());
    session.accessExpiresAt = sync::fromUnixMillis(time.nowMs() + 3'600'000);
    session.user = {QStringLiteral("user-7"), QStringLiteral("Ana"), QStringLiteral("ana@example.test")};
    session.provider = QStringLiteral("dev");
    test::runTask(registry.resolve<sync::SessionStore>()->writeSession(session));

    HomeWindowShell& home = start();
    auto engine = registry.resolve<sync::SyncEngine>();
    auto* board = home.findChild<board::BoardView*>();
    ASSERT_NE(board, nullptr);
    const QString bringing = QStringLiteral("Bringing your notes from your account…");
    // The client's calls reach the server on the wall clock; its timers and the held answer run on the
    // fake one, which moves at most 20 s (the answer is held for 60 s).
    QElapsedTimer wall;
    wall.start();
    for (int fakeMs = 0; !engine->firstPull().firstPullRunning() && wall.elapsed() < 10000;) {
        if (fakeMs < 20000) {
            time.advance(100ms);
            fakeMs += 100;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_TRUE(engine->firstPull().firstPullRunning());
    waitUntil([&] { return shown(QStringLiteral("empty-bringing")) != nullptr; });
    EXPECT_EQ(board->statusStrip()->model().right, (std::vector<board::StatusItem>{{bringing, true}}));
    hostWindow.grab().save(QStringLiteral(PEBBLA_TEST_PICTURES "/home-first-download.png"));
    wall.restart();
    while (engine->firstPull().firstPullRunning() && wall.elapsed() < 10000) {
        time.advance(1s);
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_FALSE(engine->firstPull().firstPullRunning());
    waitUntil([&] { return shown(QStringLiteral("empty-bringing")) == nullptr; });
    EXPECT_TRUE(board->statusStrip()->model().right.empty());

    // The account's devices are known: a change from the kitchen laptop names it.
    auto directory = registry.resolve<sync::DeviceNameDirectory>();
    waitUntil([&] { return directory->name(kitchen).has_value(); });
    const qint64 id = createNote(QStringLiteral("Shopping"), QStringLiteral("milk"));
    time.advance(board::BoardController::reloadDelay);
    waitUntil([&] { return home.board().visibleCount() == 1; });
    clickCard(id);
    waitUntil([&] { return home.editor().status() == NoteEditorStatus::ready && contentField(); });
    contentField()->setFocus();
    contentField()->moveCursor(QTextCursor::End);
    QTest::keyClicks(contentField(), QStringLiteral(", eggs"));
    applyRemote(id, kitchen, QStringLiteral("milk, bread"));
    waitUntil([&] { return shown(QStringLiteral("editor-notice")) != nullptr; });
    auto* message =
        shown(QStringLiteral("editor-notice"))->findChild<QLabel*>(QStringLiteral("banner-message"));
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(),
              QStringLiteral("This note also changed on Kitchen laptop. This computer's version was kept."));
    engine->controller().socket().stop();
}
#endif

// The lifecycle reactions for each change of the application's state.
TEST(HomeLifecycleTest, ReactionsFollowTheStateChanges) {
    using S = HomeLifecycleState;
    struct Case {
        std::optional<S> initial;
        std::vector<S> changes;
        const char* expected;  // C: flush on inactive, B: resumed, A: hidden
    };
    const std::vector<Case> cases{
        {S::resumed, {S::inactive}, "C"},
        {S::resumed, {S::inactive, S::hidden}, "CA"},
        {S::resumed, {S::inactive, S::hidden, S::inactive, S::resumed}, "CAB"},
        {std::nullopt, {S::hidden}, "A"},
        {std::nullopt, {S::inactive}, "C"},
        {S::hidden, {S::paused, S::hidden}, ""},
        {S::resumed, {S::resumed, S::paused, S::detached}, ""},
        {S::inactive, {S::inactive}, ""},
    };
    for (const auto& c : cases) {
        std::string ran;
        HomeLifecycle lifecycle(c.initial, {[&] { ran += 'C'; }, [&] { ran += 'B'; }, [&] { ran += 'A'; }});
        for (S next : c.changes) lifecycle.onChange(next);
        EXPECT_EQ(ran, c.expected);
    }
}

// The window in light, dark and high contrast, in German and Japanese, left as pictures for a look; the
// Linux menu bar shows its six menus and no label is cut.
TEST_F(HomeWindowTest, TheWindowInEveryThemeAndLanguage) {
    createNote(QStringLiteral("Einkaufsliste"), QStringLiteral("Milch, Eier, Brot"));
    const qint64 open = createNote(QStringLiteral("買い物リスト"), QStringLiteral("牛乳、卵、パン"));
    createNote(QStringLiteral("Ideas"), QStringLiteral("A longer note about what to build next"));
    struct Case {
        const char* name;
        brisquel::BqThemeMode mode;
        l10n::AppLanguages language;
        bool highContrast;
    };
    const QString pictures = QStringLiteral(PEBBLA_TEST_PICTURES);
    QDir().mkpath(pictures);
    for (const Case& c :
         {Case{"light-en", brisquel::BqThemeMode::light, l10n::AppLanguages::english, false},
          Case{"dark-de", brisquel::BqThemeMode::dark, l10n::AppLanguages::deutsch, false},
          Case{"hc-ja", brisquel::BqThemeMode::light, l10n::AppLanguages::japanese, true},
          Case{"dark-ja", brisquel::BqThemeMode::dark, l10n::AppLanguages::japanese, false}}) {
        // Without motion, menus and dialogs are whole at once for the pictures.
        registry.resolve<AccessibilityFlagsHolder>()->setValue({c.highContrast, true});
        settings::StartupAppearance seeds;
        seeds.themeMode = c.mode;
        seeds.language = c.language;
        HomeWindowShell& home = start(seeds);
        waitUntil([&] { return home.board().visibleCount() == 3; });
        home.board().focusNote(open);
        waitUntil([&] { return home.editor().status() == NoteEditorStatus::ready; });
        settle();
        ASSERT_EQ(home.menuBar()->menus().size(), 6u) << c.name;
        const QImage picture = hostWindow.grab().toImage();
        picture.save(pictures + QStringLiteral("/home-%1.png").arg(QLatin1String(c.name)));
        for (const QLabel* label : home.findChildren<QLabel*>())
            if (label->isVisible() && !label->wordWrap()) {
                EXPECT_LE(label->sizeHint().width(), label->width() + 1) << label->text().toStdString();
            }
        // The Note menu open, then the keyboard shortcuts dialog.
        home.menuBar()->openMenu(2);
        settle();
        hostWindow.grab().save(pictures +
                               QStringLiteral("/home-%1-note-menu.png").arg(QLatin1String(c.name)));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &hostWindow,
                        Qt::Key_Escape);
        settle();
        home.commands()[HomeCommand::keyboardShortcuts]();
        waitUntil([&] { return !home.isTopmost(); });
        settle();
        hostWindow.grab().save(pictures +
                               QStringLiteral("/home-%1-shortcuts.png").arg(QLatin1String(c.name)));
        brisquel::BqOverlayHost::find(&home)->topModal().dismiss();
        root.reset();
        test::pumpEvents();
    }
    registry.resolve<AccessibilityFlagsHolder>()->setValue({false, false});
}

}  // namespace

// A board larger than a first page, and a note that has been in the Trash for more than 30 days.
TEST_F(HomeWindowTest, ABigBoardShowsItsFirstCardsThenTheWholeBoardAndOnlyThenPurgesTheTrash) {
    constexpr int page = board::BoardController::firstPageSize;
    std::vector<std::pair<QString, QString>> texts;
    for (int i = 0; i < page + 30; ++i) texts.emplace_back(QStringLiteral("note %1").arg(i), QString());
    insertNotes(texts);
    const qint64 expired = createNote(QStringLiteral("expired"), QStringLiteral("long ago"));
    test::runTask(registry.resolve<data::NotesDatabase>()->run([&](data::Connection& c) {
        registry.resolve<data::NoteRepository>()->setNoteTrashedAt(c, expired,
                                                                   time.nowSeconds() - 31 * 24 * 3600);
        return 0;
    }));

    // What the board holds each time it tells the window of a change, from the very first one.
    struct Seen {
        bool loaded, complete;
        std::vector<qint64> visible;
        std::size_t trash;
        std::optional<qint64> boardCount;  // the sidebar's count of the board
    };
    std::vector<Seen> seen;
    const auto& app = l10n::AppLocalizations::english();
    root = std::make_unique<shell::AppRoot>(
        registry, settings::StartupAppearance{}, storedLayout(), *registry.resolve<varnholt::VhWindow>(),
        *registry.resolve<shell::AccessibilityFlagsHolder>(), time, time, &hostWindow);
    QObject::connect(
        root.get(), &shell::AppRoot::statusChanged, root.get(), [&](shell::AppRootStatus status) {
            if (status != shell::AppRootStatus::ready || !shell()) return;
            auto& board = shell()->board();
            QObject::connect(&board, &board::BoardController::changed, root.get(), [&board, &seen, &app] {
                seen.push_back({board.loaded(), board.complete(), board.selection().visibleIds(),
                                board.trash()->cards.size(),
                                board::buildSidebar(board, app).fixed.at(0).count});
            });
        });
    root->resize(hostWindow.size());
    hostWindow.show();
    root->show();
    waitUntil([&] { return shell() && shell()->board().complete(); });
    ASSERT_FALSE(seen.empty());

    // The first change shows the page: the newest notes in board order, no counts yet.
    const auto first = std::find_if(seen.begin(), seen.end(), [](const Seen& s) { return s.loaded; });
    ASSERT_NE(first, seen.end());
    EXPECT_FALSE(first->complete);
    ASSERT_EQ(int(first->visible.size()), page);
    const auto stored = storedNotes();
    std::vector<qint64> newest;
    for (const auto& note : stored) newest.push_back(note.note.id);
    std::sort(newest.begin(), newest.end(), std::greater<>());  // all written in the same second
    newest.resize(page);
    EXPECT_EQ(first->visible, newest);
    EXPECT_EQ(first->boardCount, std::nullopt);
    // Nothing before the page said the board was loaded, so it never showed as empty.
    EXPECT_TRUE(std::none_of(seen.begin(), first, [](const Seen& s) { return s.loaded; }));

    // The whole board, with the expired note still in its Trash: the purge waited for the whole load.
    const auto whole = std::find_if(seen.begin(), seen.end(), [](const Seen& s) { return s.complete; });
    ASSERT_NE(whole, seen.end());
    EXPECT_EQ(int(whole->visible.size()), page + 30);
    EXPECT_EQ(whole->trash, 1u);
    EXPECT_EQ(whole->boardCount, page + 30);

    // Then the purge runs, and the reload after its write shows it.
    waitUntil([&] {
        time.advance(std::chrono::milliseconds(100));
        return shell()->board().trash()->cards.empty();
    });
    EXPECT_EQ(int(shell()->board().visibleCount()), page + 30);
}
