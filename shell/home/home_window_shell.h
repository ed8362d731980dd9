#pragma once

#include "board/actions/command_context.h"
#include "board/board_controller.h"
#include "board/board_options_store.h"
#include "board/editor/note_editor_controller.h"
#include "board/views/sign_in_dialog.h"
#include "data/listeners.h"
#include "data/use_cases.h"
#include "platform/preferences/preference_store.h"
#include "shell/close_guards.h"
#include "shell/home/home_commands.h"
#include "shell/home/home_menus.h"
#include "shell/home/home_views.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace pebbla::board {
class AccountActions;
class NoteActions;
}  // namespace pebbla::board
namespace pebbla::sync {
class AccountService;
class SyncEngine;
}  // namespace pebbla::sync
namespace pebbla::brisquel {
class BqRoute;
}
namespace pebbla::dictation {
class DictationController;
class DictationGate;
class DictationPopoverPort;
class DictationRecorder;
class NoteEditorDictationPort;
class TranscriptionService;
}  // namespace pebbla::dictation
namespace pebbla::settings {
class BackupFlow;
class HomePrivacyAttachment;
class PrivacyAutoHide;
class PrivateNotesAccess;
class SettingsBloc;
}  // namespace pebbla::settings
namespace pebbla::varnholt {
class VhDropZone;
class VhIconButton;
class VhSplitLayout;
class VhToastQueue;
class VhWindow;
class WindowMenuBar;
struct VhDroppedFile;
}  // namespace pebbla::varnholt

namespace pebbla::shell {

class ClipboardService;
class KeyCommandScope;
class WindowBoundsSaver;

// The long-lived services the home window attaches to, each shared with the rest of the program.
struct HomeWindowServices {
    std::shared_ptr<data::NoteRepository> notes;
    std::shared_ptr<data::LoadBoardUseCase> loadBoard;
    std::shared_ptr<data::WatchNoteUseCase> watch;
    std::shared_ptr<data::SaveNoteUseCase> save;
    std::shared_ptr<data::UpdateNoteAttributesUseCase> attributes;
    std::shared_ptr<data::TrashNoteUseCase> trash;
    std::shared_ptr<data::RestoreNoteUseCase> restore;
    std::shared_ptr<data::DiscardBlankNoteUseCase> discardBlank;
    std::shared_ptr<data::ListTagsUseCase> listTags;
    std::shared_ptr<data::BulkNoteActionUseCase> bulk;
    std::shared_ptr<data::EmptyTrashUseCase> emptyTrash;
    std::shared_ptr<data::SaveTagUseCase> saveTag;
    std::shared_ptr<board::PrivateReveal> privateReveal;
    std::shared_ptr<board::PrivateNotesAccessPort> privateAccess;
    // The privacy layer itself, for the commands' refusal notices; the settings, for the recent colours.
    std::shared_ptr<settings::PrivateNotesAccess> privateNotesAccess;
    std::shared_ptr<settings::SettingsBloc> settings;
    std::shared_ptr<board::DeviceNameLookup> deviceNames;
    std::shared_ptr<platform::PreferenceStore> preferences;
    std::shared_ptr<board::TextClipboard> clipboard;
    // The clipboard the editor's notices copy their texts to; none: they copy nothing.
    std::shared_ptr<ClipboardService> textClipboard;
    // Opens a link outside (the system's microphone privacy page); none: the window opens no page.
    std::function<QCoro::Task<bool>(QUrl)> openLink;
    std::shared_ptr<board::KeepAwake> keepAwake;
    std::shared_ptr<CloseGuards> closeGuards;
    std::shared_ptr<varnholt::VhToastQueue> toasts;
    std::shared_ptr<settings::PrivacyAutoHide> privacyAutoHide;
    std::shared_ptr<dictation::DictationController> dictation;
    std::shared_ptr<dictation::DictationGate> dictationGate;
    // The editor's dictation start path; without a popover the editor offers no dictation.
    std::function<std::shared_ptr<dictation::DictationRecorder>()> dictationRecorder;
    std::function<std::shared_ptr<dictation::TranscriptionService>()> transcription;
    std::shared_ptr<dictation::DictationPopoverPort> dictationPopover;
    // Opens the settings dialog over a window at a section ("appearance", "dictation", ...); the route,
    // or an empty one when none opened. None: the window offers no settings.
    std::function<brisquel::BqRoute(QWidget* context, QString section)> openSettings;
    std::shared_ptr<sync::AccountService> accountService;
    std::shared_ptr<board::AccountActions> accountActions;
    // The engine the account card and the account section follow; none: the sidebar has no card.
    std::shared_ptr<sync::SyncEngine> syncEngine;
    // What the sign-in dialog drives.
    board::SignInDialogPort signIn;
    std::shared_ptr<settings::BackupFlow> backupFlow;
    runtime::Clock* clock = nullptr;
    runtime::Scheduler* scheduler = nullptr;
};

// The application's lifecycle as the home window sees it; Qt's states map onto it (active: resumed,
// inactive, hidden, suspended: paused).
enum class HomeLifecycleState { resumed, inactive, hidden, paused, detached };
std::optional<HomeLifecycleState> lifecycleStateOf(Qt::ApplicationState state);

// Remembers the last lifecycle state and picks the reactions a change calls for: leaving the app stores
// the open note's text, hiding it also stops dictation and hides private notes, and coming back only
// refreshes the dictation gate. A change to the state already held does nothing.
class HomeLifecycle {
  public:
    struct Reactions {
        std::function<void()> flushOnInactive;  // reaction C
        std::function<void()> resumed;          // reaction B
        std::function<void()> hidden;           // reaction A
    };
    HomeLifecycle(std::optional<HomeLifecycleState> initial, Reactions reactions)
        : state_(initial), reactions_(std::move(reactions)) {}
    void onChange(HomeLifecycleState next);
    std::optional<HomeLifecycleState> state() const { return state_; }

  private:
    std::optional<HomeLifecycleState> state_;
    Reactions reactions_;
};

// The page that fills the desktop window once the board is prepared: the menu bar and key commands
// around a window-wide drop zone around the three panes (tag sidebar, board, note editor). It owns the
// board, editor and note-action controllers for its life, attaches to the long-lived services and
// registers the flush guards that run before the window closes or the program quits; its destructor
// undoes every attachment.
class HomeWindowShell : public QWidget {
    Q_OBJECT
  public:
    static inline const QString kKey = QStringLiteral("home-window");
    // Polls of the keyboard while Enter is held after opening a card, and their interval.
    static constexpr int kEnterPolls = 125;
    static constexpr std::chrono::milliseconds kEnterPollInterval{16};
    static constexpr std::chrono::milliseconds kMinimizeDelay{250};
    static constexpr std::chrono::milliseconds kEmptyNoteToastDuration{6000};

    HomeWindowShell(HomeWindowServices services, WindowBoundsSaver& boundsSaver, varnholt::VhWindow& window,
                    std::unique_ptr<HomeViews> views, QWidget* parent = nullptr);
    ~HomeWindowShell() override;

    // ---- the page's operations ----
    QCoro::Task<void> runAfterEditorSaved(std::function<QCoro::Task<void>()> action);
    void runIfTopmost(const std::function<void()>& action);
    bool isTopmost() const;
    void showNoteInEditor(std::optional<qint64> id);
    void focusEditorAfterEnter(qint64 id);
    void announceEmptyNoteTrashed(qint64 id);
    void leaveEditor();
    void toggleEditorExpanded();
    void newNote();
    void showSection(const board::MuralSection& section);
    void focusSearch();
    void hidePrivateContent();
    QCoro::Task<void> openSettingsAt(QString section);
    QCoro::Task<void> minimizeWindow();
    void handleDroppedFiles(const std::vector<varnholt::VhDroppedFile>& files);
    // Runs one backup step on the flow once the editor has saved, while this window lives.
    void runBackup(QStringView failure,
                   std::function<QCoro::Task<void>(settings::BackupFlow&, QWidget*)> run);
    QCoro::Task<bool> prepareForSignOut();
    // The sign-in dialog over this window (once the editor has saved); the account menu's entries.
    void openSignIn();
    void openAccountSettings();
    void syncNow();
    void signOut();
    bool signedIn() const;
    // Asks for access to one private note and, when granted, shows it in the editor while the other
    // private notes stay hidden; a refusal is told.
    void openPrivateNote(qint64 id);
    QCoro::Task<bool> stopDictationOnWindowClose();
    QCoro::Task<bool> hidePrivateOnWindowClose();
    // The open note's flush guard: a save that fails refuses the close or quit, and says so each time.
    QCoro::Task<bool> commitEditorOnWindowClose();
    // Whether Enter (either key) is held now, as far as this window saw.
    bool enterHeld() const { return !enterKeysDown_.empty(); }
    // The lifecycle listener's entry (Qt's application state changes arrive here).
    void onLifecycleChange(HomeLifecycleState state);
    // The window's shown stream.
    void onWindowShown(bool shown);

    // ---- state, for the views, the developer hooks and tests ----
    board::BoardController& board() const { return *board_; }
    board::NoteEditorController& editor() const { return *editor_; }
    board::NoteActions& noteActions() const { return *noteActions_; }
    bool editorExpanded() const { return editorExpanded_; }
    HomeCommandState commandState() const;
    HomeMenuState menuState() const;
    const HomeCommands& commands() const { return commands_; }
    KeyCommandScope& keyScope() const { return *keyScope_; }
    varnholt::WindowMenuBar* menuBar() const { return menuBar_; }
    varnholt::VhSplitLayout* paneLayout() const { return panes_; }
    varnholt::VhDropZone* dropZone() const { return dropZone_; }
    QWidget* searchFocusNode() const { return boardView_.searchField; }
    QWidget* boardFocusNode() const { return boardView_.grid; }
    QWidget* windowFocusNode() const { return const_cast<HomeWindowShell*>(this); }
    QWidget* editorView() const { return editorView_.view; }
    std::optional<CloseGuards::GuardId> flushGuard(int index) const;
    const HomeViewInputs& viewInputs() const { return *viewInputs_; }
    // The context the note commands show their dialogs and toasts in.
    board::CommandContextPtr commandContext();
    // Rebuilds now what a change would rebuild after the event loop comes back (tests).
    void rebuildNow();
    // The page on show, for the developer hooks; none once it is gone.
    static HomeWindowShell* current();

  signals:
    void rebuilt();
    // Once: the board has painted the notes of its first load (the start-up mark waits for it).
    void boardPainted();
    // Once: the board has painted its first notes and its whole first load is in (a big board paints its
    // first cards before the rest is read). Background start-up work waits for it, so as not to queue
    // ahead of the board's own queries.
    void boardSettled();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void watchFirstBoardPaint();
    void settleWhenReady();
    void scheduleRebuild();
    void rebuild();
    void buildEditorPane();
    void onSelectionChanged();
    void onEditorChanged();
    void onFocusChanged(QWidget* now);
    void followFirstDownload();
    void pollEnter(qint64 id, int remaining);
    HomeCommandActions commandActions();
    HomeMenuActions menuActions();
    void runNoteCommand(std::function<QCoro::Task<void>(board::CommandContextPtr)> command);
    void startTask(QStringView what, QCoro::Task<void> task);
    QCoro::Task<void> refreshDictationGate();
    bool dictationActive() const;
    // The gate offers dictation and an editor has registered the way to start one.
    bool dictationAvailable() const;

    HomeWindowServices services_;
    WindowBoundsSaver& boundsSaver_;
    varnholt::VhWindow& window_;
    std::unique_ptr<HomeViews> views_;
    std::unique_ptr<board::BoardOptionsStore> options_;
    std::unique_ptr<board::BoardController> board_;
    std::unique_ptr<board::NoteEditorController> editor_;
    // The toast of the last close or quit a failing save refused.
    std::optional<qint64> saveFailedToast_;
    std::unique_ptr<board::NoteActions> noteActions_;
    std::unique_ptr<HomeViewInputs> viewInputs_;
    std::unique_ptr<HomeLifecycle> lifecycle_;
    std::unique_ptr<settings::HomePrivacyAttachment> privacy_;
    std::shared_ptr<dictation::NoteEditorDictationPort> dictationPort_;
    int dictationToken_ = 0;
    // Flows that resume after a wait check this before touching the page.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    bool editorExpanded_ = false;
    int lastSelectionCount_ = 0;
    bool rebuildPending_ = false;
    bool menuRebuildDeferred_ = false;
    bool boardPaintWatched_ = false;
    bool boardPaintSeen_ = false;
    bool boardSettled_ = false;
    std::optional<board::NoteEditorStatus> shownEditorStatus_;
    bool inspectorShowsSummary_ = false;
    std::set<int> enterKeysDown_;
    runtime::TimerHandle enterPoll_;

    std::vector<CloseGuards::GuardId> flushGuards_;
    qint64 switchGuard_ = 0;
    data::Subscription accountSubscription_;
    std::vector<QMetaObject::Connection> connections_;
    board::CommandContextPtr context_;

    varnholt::WindowMenuBar* menuBar_ = nullptr;
    std::unique_ptr<KeyCommandScope> keyScope_;
    varnholt::VhDropZone* dropZone_ = nullptr;
    varnholt::VhSplitLayout* panes_ = nullptr;
    varnholt::VhIconButton* sidebarToggle_ = nullptr;
    QWidget* content_ = nullptr;
    QWidget* inspector_ = nullptr;
    HomeBoardView boardView_;
    HomeEditorView editorView_;
    QPointer<QWidget> summaryView_;
    HomeCommands commands_;
};

}  // namespace pebbla::shell
