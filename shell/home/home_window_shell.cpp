/*
 * Assembles the main page of the window: it creates the board, editor and note-action controllers
 * from the supplied services, ties them to one another and lays their views out as sidebar,
 * content and inspector. Changes in the controllers, layout, backup, dictation or account end in
 * scheduleRebuild, which merges them into one queued rebuild that works out commands, keys, menus
 * and panes from the current state. User actions run as detached tasks, many of which store the
 * open note first and look again whether the page exists after waiting. Close and account guards
 * registered here can hold back a close or a sign-out while text is unsaved.
 */
#include "shell/home/home_window_shell.h"

#include "board/actions/note_actions.h"
#include "board/board_pane_models.h"
#include "board/dialogs/widget_command_context.h"
#include "board/views/account_actions.h"
#include "board/views/account_card.h"
#include "dictation/dictation_controller.h"
#include "dictation/dictation_gate.h"
#include "dictation/dictation_recorder.h"
#include "dictation/editor_dictation.h"
#include "dictation/note_editor_dictation.h"
#include "kestrune_sync/engine/sync_engine.h"
#include "kits/brisquel/overlays/bq_overlay.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/dialogs/vh_dialogs.h"
#include "kits/varnholt/fields/vh_drop_zone.h"
#include "kits/varnholt/menus/vh_menus.h"
#include "kits/varnholt/overlays/vh_toasts.h"
#include "kits/varnholt/panes/vh_split_layout.h"
#include "kits/varnholt/window/vh_widget_window.h"
#include "kits/varnholt/window/vh_window.h"
#include "kits/varnholt/window/vh_window_chrome.h"
#include "l10n/app_localizations.h"
#include "l10n/pebbla_core_localizations.h"
#include "l10n/varnholt_localizations.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log_areas.h"
#include "settings/home_privacy.h"
#include "settings/privacy_auto_hide.h"
#include "settings/privacy_notices.h"
#include "settings/views/backup_flow.h"
#include "settings/views/settings_dialog.h"
#include "shell/first_paint.h"
#include "shell/home/home_focus_order.h"
#include "shell/home/key_command_scope.h"
#include "shell/home/shortcut_help_dialog.h"
#include "shell/input_areas.h"
#include "shell/menu_delegate.h"
#include "shell/window_bounds_saver.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace pebbla::shell {

using board::BoardController;
using board::CommandContextPtr;
using board::MuralSection;
using board::NoteEditorController;
using board::NoteEditorStatus;

namespace {

// The page that current() hands out; not owned. The constructor overwrites it and the destructor
// clears it only while it still points to the dying page, so a second page built before the first
// one goes keeps its place.
HomeWindowShell* currentShell = nullptr;

// One test for both Apple systems. It decides three things below: whether a title strip with
// window controls is built, whether the microphone privacy page is offered, and whether a
// full-width editor may get a leading inset.
bool isApple(brisquel::BqTargetPlatform platform) {
    return platform == brisquel::BqTargetPlatform::macOS || platform == brisquel::BqTargetPlatform::iOS;
}

}  // namespace

// Translates Qt's application state into the one HomeLifecycle works with. No Qt state leads to
// detached, and a value outside the four cases gives no state, which the signal handler in the
// constructor ignores.
std::optional<HomeLifecycleState> lifecycleStateOf(Qt::ApplicationState state) {
    switch (state) {
        case Qt::ApplicationActive:
            return HomeLifecycleState::resumed;
        case Qt::ApplicationInactive:
            return HomeLifecycleState::inactive;
        case Qt::ApplicationHidden:
            return HomeLifecycleState::hidden;
        case Qt::ApplicationSuspended:
            return HomeLifecycleState::paused;
    }
    // The switch has no default, so a compiler that warns about unhandled enumerators can point
    // here if the enum grows.
    return std::nullopt;
}

// Runs a reaction when the state really changes; a repeated state does nothing. What happens
// depends on the direction: resumed, inactive, hidden, inactive, resumed flushes once on the way
// down, runs the hidden reaction once, does nothing on the second inactive, and ends with the
// resumed reaction.
void HomeLifecycle::onChange(HomeLifecycleState next) {
    const auto previous = state_;
    if (previous == next) return;
    state_ = next;
    switch (next) {
        case HomeLifecycleState::inactive:
            // Arriving from hidden means the application is on its way back, so only resumed or an
            // unknown earlier state counts as leaving.
            if ((!previous || *previous == HomeLifecycleState::resumed) && reactions_.flushOnInactive)
                reactions_.flushOnInactive();
            break;
        case HomeLifecycleState::resumed:
            if (reactions_.resumed) reactions_.resumed();
            break;
        // The same rule one step lower: hidden reached from paused is a step back up and runs
        // nothing.
        case HomeLifecycleState::hidden:
            if ((!previous || *previous == HomeLifecycleState::inactive) && reactions_.hidden)
                reactions_.hidden();
            break;
        // No reaction, but the state was stored above, and the next change is judged against it.
        case HomeLifecycleState::paused:
        case HomeLifecycleState::detached:
            break;
    }
}

// Announces once that the board is both painted and complete. The two can come in either order, so
// it is called from the board's change listener and from the first-paint callback, and whichever
// comes second gets through. The flag is set before the signal, so a slot that leads back here
// cannot announce it twice.
void HomeWindowShell::settleWhenReady() {
    if (boardSettled_ || !boardPaintSeen_ || !board_->complete()) return;
    boardSettled_ = true;
    emit boardSettled();
}

// Called on each board change, but acts only on the first one at which the board reports itself
// loaded; the flag keeps later changes from watching again.
void HomeWindowShell::watchFirstBoardPaint() {
    if (boardPaintWatched_ || !board_->loaded()) return;
    boardPaintWatched_ = true;
    // The callback is copied for each watched view and all copies share this flag. When both the
    // grid and the status strip paint, the first sets it and emits, and the second finds it set
    // and returns.
    auto painted = std::make_shared<bool>(false);
    const auto once = runtime::guarded(runtime::area::janela, u"falha ao marcar o mural pintado",
                                       [self = QPointer<HomeWindowShell>(this), painted] {
                                           if (!self || std::exchange(*painted, true)) return;
                                           self->boardPaintSeen_ = true;
                                           emit self->boardPainted();
                                           self->settleWhenReady();
                                       });
    // The grid with cards, or the status strip that an empty board shows alone. This runs as the board
    // tells of its first load, just before its views take it from the same notification, and nothing
    // paints in between: their first paint from now on shows the load. Views not built yet are watched
    // once the page's next rebuild has them.
    auto watch = [this, once] {
        // Both names are tried without stopping at the first hit, since which of the two views
        // will paint is not known here. The result tells whether at least one was there to watch.
        bool watched = false;
        for (const char* key : {"mural-grid", "mural-status"}) {
            if (auto* view = findChild<QWidget*>(QLatin1StringView(key))) {
                afterFirstPaint(view, once);
                watched = true;
            }
        }
        return watched;
    };
    if (watch()) return;
    // The slot has to disconnect itself, but its connection is known only once connect returns.
    // The shared holder is made first, captured by the slot and filled in by the assignment.
    auto rebuiltOnce = std::make_shared<QMetaObject::Connection>();
    *rebuiltOnce = connect(
        this, &HomeWindowShell::rebuilt, this,
        runtime::guarded(runtime::area::janela, u"falha ao marcar o mural pintado", [rebuiltOnce, watch] {
            // Disconnected before watching, so the slot runs for one rebuild only and later ones
            // do not add further watchers.
            disconnect(*rebuiltOnce);
            watch();
        }));
}

// Builds the page in a fixed order: controllers, their hooks and listeners, guards, then the
// views, and at the end the first rebuild, which needs the panes, the sidebar toggle, the menu bar
// and the key scope to exist. Missing views are replaced by the placeholder set. Services that are
// tested before use, such as the sync engine, openSettings, openLink and the dictation popover,
// are optional; those dereferenced without a test must be given.
HomeWindowShell::HomeWindowShell(HomeWindowServices services, WindowBoundsSaver& boundsSaver,
                                 varnholt::VhWindow& window, std::unique_ptr<HomeViews> views,
                                 QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      boundsSaver_(boundsSaver),
      window_(window),
      views_(views ? std::move(views) : makePlaceholderHomeViews()) {
    setObjectName(kKey);
    // The page's own focus node: it takes the focus when nothing inside does, never by Tab.
    setFocusPolicy(Qt::ClickFocus);
    brisquel::BqThemeHub::repaintOnChange(this);
    // The parameter was moved into the member by the initializer list, so everything below reads
    // the services through s.
    auto& s = services_;
    // Made before the board controller, which is given a reference to it.
    options_ = std::make_unique<board::BoardOptionsStore>(*s.preferences);
    // A load still on the database thread when the window goes runs on the use case until it ends: the
    // query holds it for as long as the load is in flight.
    board::BoardQuery query =
        [loadBoard = s.loadBoard](board::NoteSearchQuery search) -> QCoro::Task<data::BoardNotes> {
        // The capture belongs to the lambda object, not to the coroutine's frame. This local copy
        // is in the frame, so it still holds the use case when the query object is destroyed while
        // the load is suspended.
        const std::shared_ptr<data::LoadBoardUseCase> keep = loadBoard;
        auto loading = keep->call(std::move(search));
        co_return co_await std::move(loading);
    };
    board_ = std::make_unique<BoardController>(board::BoardControllerServices{
        std::move(query), *s.notes, *s.privateReveal, *options_, *s.scheduler});
    // Works on the same notes, privateReveal and scheduler objects as the board controller, so the
    // two share one store and one reveal state.
    editor_ = std::make_unique<NoteEditorController>(board::NoteEditorServices{
        *s.notes, *s.watch, *s.save, *s.attributes, *s.trash, *s.restore, *s.discardBlank, *s.listTags,
        *s.privateReveal, *s.deviceNames, *s.preferences, *s.clock, *s.scheduler});
    // Comes last of the three because it is handed both controllers; the destructor disposes it
    // first for the same reason.
    noteActions_ = std::make_unique<board::NoteActions>(board::NoteActionsServices{
        *board_, *editor_, *s.bulk, *s.emptyTrash, *s.saveTag, *s.notes, *s.privateReveal, *s.privateAccess,
        *s.clipboard, *s.keepAwake, *s.scheduler});
    // The note commands' dialogs and toasts open over this window; the tag name dialog saves through the
    // store, the colour dialog reads the recent colours from the settings.
    context_ = board::WidgetCommandContext::of(
        this, board::WidgetCommandServices{*s.toasts, s.settings.get(),
                                           [saveTag = s.saveTag](data::SaveTagRequest request) {
                                               return saveTag->call(std::move(request));
                                           },
                                           s.privateNotesAccess.get()});

    // 1. What the developer hooks reach.
    currentShell = this;

    // 2. The controllers' hooks.
    const QString area = runtime::area::janela.toString();
    // Board and editor are linked in both directions: the focus moving to another card opens that
    // note in the editor, and a note the editor turns to by itself is passed back through
    // onFocusNote so that the board can follow.
    board_->onFocusChanged = runtime::guarded(area, QStringLiteral("falha ao abrir a nota"),
                                              [this](std::optional<qint64> id) { showNoteInEditor(id); });
    // Opening a card is kept apart from focusing it: focus alone shows the note and leaves the
    // keyboard on the board, while opening also moves the keyboard into the text.
    board_->onCardOpened = runtime::guarded(area, QStringLiteral("falha ao abrir a nota"),
                                            [this](qint64 id) { focusEditorAfterEnter(id); });
    editor_->onFocusNote =
        runtime::guarded(area, QStringLiteral("falha ao seguir a nota"),
                         [this](std::optional<qint64> id) { board_->followEditorNote(id); });
    // Feeds the toast that offers to bring an emptied note back.
    editor_->onEmptyNoteTrashed = runtime::guarded(area, QStringLiteral("falha ao anunciar a nota vazia"),
                                                   [this](qint64 id) { announceEmptyNoteTrashed(id); });

    // 3. Listeners, and the eight listenables the page is built from.
    auto listen = [this, &area](auto* sender, auto signal, auto fn) {
        // Each connection is kept so that the destructor can cut it before the controllers are
        // disposed. QObject would cut them by itself only after this class's members are gone, so
        // changes sent during disposal could still reach a page half taken down.
        connections_.push_back(connect(
            sender, signal, this, runtime::guarded(area, QStringLiteral("falha ao atualizar a janela"), fn)));
    };
    // The first call reacts at once, because it compares the new count with the last one seen; the
    // rebuild is queued and may cover several changes.
    listen(&board_->selection(), &board::SelectionSet::changed, [this] {
        onSelectionChanged();
        scheduleRebuild();
    });
    // Handled before the rebuild is queued, so a full-width editor that lost its note has been put
    // back by the time rebuild reads the state.
    listen(editor_.get(), &NoteEditorController::changed, [this] {
        onEditorChanged();
        scheduleRebuild();
    });
    // Watching comes first: it has to catch the views before they paint this load. The settle
    // check after it covers a board that becomes complete only after it was painted.
    listen(board_.get(), &BoardController::changed, [this] {
        watchFirstBoardPaint();
        settleWhenReady();
        scheduleRebuild();
    });
    listen(noteActions_.get(), &board::NoteActions::changed, [this] { scheduleRebuild(); });
    // Layout changes come back this way too: a pane dragged by the user is stored in the saver,
    // and the rebuild then writes the saver's layout to the panes.
    listen(&boundsSaver_, &WindowBoundsSaver::layoutChanged, [this] { scheduleRebuild(); });
    listen(s.backupFlow.get(), &settings::BackupFlow::busyChanged, [this] { scheduleRebuild(); });
    listen(s.dictationGate.get(), &dictation::DictationGate::stateChanged, [this] { scheduleRebuild(); });
    listen(s.dictation.get(), &dictation::DictationController::activeSessionChanged,
           [this] { scheduleRebuild(); });

    // 4. Neither is awaited.
    startTask(u"falha ao carregar o mural", board_->start());
    // The board's load and this run after the listeners of step 3 are connected, so changes they
    // cause reach the page.
    editor_->init();

    // 5. Run after the app root's bounds flush: dictation, private notes, the open note.
    const QPointer<HomeWindowShell> self(this);
    // The guards are stored in the order dictation, private notes, open note, and
    // flushGuard(index) relies on it. Each holds the page weakly, as the guard list is kept
    // outside the page.
    flushGuards_.push_back(s.closeGuards->addFlushGuard([self]() -> QCoro::Task<bool> {
        // With the page gone there is nothing to protect, so the guard agrees. The outer lambda is
        // an ordinary function that returns a task; the inner coroutine captures nothing, so it
        // does not depend on this lambda staying alive.
        if (!self) return []() -> QCoro::Task<bool> { co_return true; }();
        return self->stopDictationOnWindowClose();
    }));
    flushGuards_.push_back(s.closeGuards->addFlushGuard([self]() -> QCoro::Task<bool> {
        if (!self) return []() -> QCoro::Task<bool> { co_return true; }();
        return self->hidePrivateOnWindowClose();
    }));
    // The only one of the three that can answer false: the two before it agree once their work is
    // done.
    flushGuards_.push_back(s.closeGuards->addFlushGuard([self]() -> QCoro::Task<bool> {
        if (!self) return []() -> QCoro::Task<bool> { co_return true; }();
        return self->commitEditorOnWindowClose();
    }));

    // 6. and 7.
    s.dictation->setOpenSettings([self] {
        if (!self) return;
        // The open note is stored before the dialog appears. The page is looked up again inside,
        // because it can go while the save is running.
        self->startTask(u"falha ao abrir as configurações",
                        self->runAfterEditorSaved([self]() -> QCoro::Task<void> {
                            if (!self) co_return;
                            auto opening = self->openSettingsAt(QStringLiteral("dictation"));
                            co_await std::move(opening);
                        }));
    });
    // The editor's dictation start: inserts the transcript into the open note's focused field.
    if (s.dictationPopover) {
        // The system's microphone privacy page, where the system has one (macOS, Windows); elsewhere the
        // popover offers none.
        std::function<void(bool)> microphonePrivacy;
        const auto system = brisquel::BqScope::targetPlatformOf(this);
        if (s.openLink && (isApple(system) || system == brisquel::BqTargetPlatform::windows))
            microphonePrivacy = [openLink = s.openLink](bool windows) {
                // The link opener and the address are passed as arguments rather than captured:
                // arguments are copied into the coroutine's frame, so the task keeps what it needs
                // even if the callback that started it is destroyed. Other detached coroutines in
                // the page follow the same pattern.
                runtime::startDetached(runtime::area::ditado, u"falha ao abrir a privacidade do microfone",
                                       [](auto openLink, QUrl page) -> QCoro::Task<void> {
                                           auto opening = openLink(std::move(page));
                                           co_await std::move(opening);
                                       }(openLink, dictation::microphonePrivacySettingsUrl(windows)));
            };
        // Shared between this page, which sets its focus callback, and the registration below.
        dictationPort_ = std::make_shared<dictation::NoteEditorDictationPort>(*editor_);
        // Looks the field up at the moment of the call. Switching to or from full width replaces
        // the editor view and its fields, so a field remembered here would soon be the wrong one.
        dictationPort_->focusView = [self](board::EditorField field) {
            if (!self) return;
            QWidget* target = field == board::EditorField::title ? self->editorView_.titleField.data()
                                                                 : self->editorView_.contentField.data();
            // The field pointers are QPointers and turn null when their widget is deleted.
            if (target) target->setFocus(Qt::OtherFocusReason);
        };
        // The token is what the destructor gives back to take this start away. Without a popover
        // none is registered and the token stays unset, which the destructor tests.
        dictationToken_ = dictation::registerEditorDictation(
            dictation::EditorDictationServices{*s.dictation, *s.dictationGate, s.dictationRecorder,
                                               s.transcription, *s.dictationPopover, microphonePrivacy},
            dictationPort_);
    }
    // Not awaited: the page is built with the state the gate has now, and a change arrives through
    // the stateChanged listener and causes a rebuild.
    startTask(u"falha ao atualizar o ditado", refreshDictationGate());

    // 8. The auto-hide hides what is private on show, and asks first whether anything is.
    privacy_ = std::make_unique<settings::HomePrivacyAttachment>(*s.privacyAutoHide, *editor_, [self] {
        // Started without waiting, like the other places that cancel dictation outside a guard.
        // The attachment itself has to exist before steps 9 and 10, whose callbacks use privacy_
        // directly.
        if (self) self->startTask(u"falha ao parar o ditado", self->services_.dictation->cancelActive());
    });

    // 9. The window was hidden.
    listen(&window_, &varnholt::VhWindow::shown, [this](bool shown) { onWindowShown(shown); });

    // 10. The application's lifecycle.
    lifecycle_ = std::make_unique<HomeLifecycle>(
        lifecycleStateOf(QGuiApplication::applicationState()),
        HomeLifecycle::Reactions{
            [this] {
                // Losing the foreground only stores the note. Cancelling dictation and telling the
                // privacy attachment that the window is going away is left to the hidden reaction.
                startTask(u"falha ao gravar a nota", [](NoteEditorController& e) -> QCoro::Task<void> {
                    auto flushing = e.flushPendingSave();
                    co_await std::move(flushing);
                }(*editor_));
            },
            [this] { startTask(u"falha ao atualizar o ditado", refreshDictationGate()); },
            [this] {
                // Both tasks are only started here, so the privacy call after them does not wait
                // for the recording or the save to finish.
                startTask(u"falha ao parar o ditado", services_.dictation->cancelActive());
                startTask(u"falha ao gravar a nota", [](NoteEditorController& e) -> QCoro::Task<void> {
                    auto flushing = e.flushPendingSave();
                    co_await std::move(flushing);
                }(*editor_));
                privacy_->windowGoingAway();
            }});
    // Kept with the other connections: the signal comes from the application object, which
    // outlives the page, and it must be cut before lifecycle_ is reset.
    connections_.push_back(connect(qApp, &QGuiApplication::applicationStateChanged, this,
                                   runtime::guarded(area, QStringLiteral("falha ao seguir o aplicativo"),
                                                    [this](Qt::ApplicationState st) {
                                                        if (const auto state = lifecycleStateOf(st))
                                                            onLifecycleChange(*state);
                                                    })));

    // 11. Refocus when the keyboard focus falls back to the window.
    connections_.push_back(
        connect(qApp, &QApplication::focusChanged, this,
                runtime::guarded(area, QStringLiteral("falha ao devolver o foco"),
                                 [this](QWidget*, QWidget* now) { onFocusChanged(now); })));

    // 12. and 13.
    accountSubscription_ = s.accountService->onUserChanged(runtime::guarded(
        area, QStringLiteral("falha ao atualizar a janela"), [self](const std::optional<sync::AccountUser>&) {
            // Only asks for a rebuild. The rebuild compares the session with the last value told
            // to the views and informs the board if it differs.
            if (self) self->scheduleRebuild();
        }));
    // Gives the page a say before the account changes; the id is kept so that the destructor can
    // remove the guard.
    switchGuard_ = s.accountActions->addGuard([self]() -> QCoro::Task<bool> {
        if (!self) return []() -> QCoro::Task<bool> { co_return true; }();
        return self->prepareForSignOut();
    });

    // The view, from the outside in.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    const auto platform = brisquel::BqScope::targetPlatformOf(this);
    // Apple systems get no strip even with the title bar hidden; a full-width editor there may get
    // a leading inset instead, decided in buildEditorPane.
    if (window_.titleBarHidden() && !isApple(platform)) {
        // Where a title bar would be: the window's own controls, and a strip that moves the window.
        auto* strip = new QWidget(this);
        strip->setObjectName(QStringLiteral("home-title-strip"));
        strip->setFixedHeight(int(varnholt::VhWindow::kTitleStripHeight));
        auto* row = new QHBoxLayout(strip);
        row->setContentsMargins(8, 0, 8, 0);
        row->addStretch();
        // The cast gives null when the native window is of another kind. The strip then has no
        // buttons, but still gets its drag area.
        if (auto* native = dynamic_cast<varnholt::VhWidgetNativeWindow*>(window_.nativeWindow().get()))
            row->addWidget(new varnholt::VhWindowControls(native, strip));
        new TitleBarDragArea(strip, window_, *s.scheduler);
        outer->addWidget(strip);
    }

    // The values follow the field order of HomeViewInputs, so a new field in the middle of the
    // struct needs its value at the same place here. The lone {} stands for accountCard, which is
    // filled in below when there is a sync engine.
    auto inputs = HomeViewInputs{
        *board_,
        *editor_,
        *noteActions_,
        window_,
        *s.clock,
        *s.scheduler,
        [this] { runIfTopmost([this] { newNote(); }); },
        [this] { leaveEditor(); },
        [this](const MuralSection& section) { showSection(section); },
        [this] { openSignIn(); },
        signedIn(),
        [this](QWidget* place) {
            // A context made for the given widget, so that its dialogs and toasts belong there;
            // without a widget the page's own context is used. The save function holds the use
            // case by shared pointer and does not refer to the page.
            return place ? board::WidgetCommandContext::of(
                               place,
                               board::WidgetCommandServices{
                                   *services_.toasts, services_.settings.get(),
                                   [saveTag = services_.saveTag](data::SaveTagRequest request) {
                                       return saveTag->call(std::move(request));
                                   },
                                   services_.privateNotesAccess.get()})
                         : context_;
        },
        [this] { return dictationAvailable(); },
        [this] { return dictationActive(); },
        [this] { startTask(u"falha no ditado", services_.dictation->toggle()); },
        {},
        [this](qint64 id) { openPrivateNote(id); },
        s.textClipboard.get()};
    // Without a sync engine accountCard stays empty and the foot of the sidebar with it.
    if (s.syncEngine)
        inputs.accountCard = [this](QWidget* parent) -> QWidget* {
            board::AccountCardActions actions;
            actions.openAccountSettings = [this] { runIfTopmost([this] { openAccountSettings(); }); };
            if (services_.openSettings)
                actions.openSettings = [this] {
                    // Looked up when clicked, not when the card is built: each rebuild replaces
                    // commands_, and a settings command with nothing to run makes the click do
                    // nothing.
                    if (auto settings = commands_[HomeCommand::settings]) runIfTopmost(settings);
                };
            actions.openSignIn = [this] { openSignIn(); };
            actions.syncNow = [this] { syncNow(); };
            actions.signOut = [this] { signOut(); };
            actions.resolvePendingSwitch = [this] {
                // The task shares ownership of the account actions but holds the page only through
                // a QPointer, so it does not keep the page alive.
                startTask(u"falha ao resolver a troca de conta",
                          [](std::shared_ptr<board::AccountActions> actions,
                             QPointer<QWidget> place) -> QCoro::Task<void> {
                              if (!place) co_return;
                              auto resolving = actions->resolvePendingSwitch(place);
                              co_await std::move(resolving);
                          }(services_.accountActions, QPointer<QWidget>(this)));
            };
            return board::makeAccountCard(*services_.syncEngine, *services_.accountService,
                                          std::move(actions), parent, *services_.scheduler);
        };
    // Kept as a member because the inputs are used again whenever an editor or the selection
    // summary is created later. Its signedIn also records what the views were last told, which
    // rebuild compares with the current session.
    viewInputs_ = std::make_unique<HomeViewInputs>(std::move(inputs));

    // Created with an empty tooltip and a fixed icon; rebuild sets the icon, tooltip and selected
    // state from the stored layout. It is made before the board view because createBoard takes it
    // over for the toolbar.
    sidebarToggle_ =
        new varnholt::VhIconButton(brisquel::BqIcons::panelLeftClose, QString(),
                                   runtime::guarded(area, QStringLiteral("falha ao mostrar a barra lateral"),
                                                    [this] { boundsSaver_.toggleSidebar(); }),
                                   28, this);
    sidebarToggle_->setObjectName(QStringLiteral("window-sidebar-toggle"));
    sidebarToggle_->setShortcut(homeCommandShortcut(HomeCommand::sidebar));

    QWidget* sidebar = views_->createSidebar(*viewInputs_, this);
    content_ = new QWidget(this);
    content_->setObjectName(QStringLiteral("home-content"));
    // buildEditorPane casts the layouts of content_ and inspector_ to QStackedLayout without a
    // check, so both must keep this layout type.
    auto* contentStack = new QStackedLayout(content_);
    contentStack->setContentsMargins(0, 0, 0, 0);
    boardView_ = views_->createBoard(*viewInputs_, sidebarToggle_, content_);
    contentStack->addWidget(boardView_.view);
    // "Bringing your notes from your account…" on the board while the first download runs.
    if (s.syncEngine)
        listen(&s.syncEngine->firstPull(), &sync::FirstPullGuard::firstPullActiveChanged,
               [this](bool) { followFirstDownload(); });
    // Called once directly, because a first download may have begun before the listener was
    // connected. Without an engine it tells the board that none runs.
    followFirstDownload();
    inspector_ = new QWidget(this);
    inspector_->setObjectName(QStringLiteral("home-inspector"));
    auto* inspectorStack = new QStackedLayout(inspector_);
    inspectorStack->setContentsMargins(0, 0, 0, 0);

    const auto& layout = boundsSaver_.layout();
    varnholt::VhSplitSettings split;
    split.sidebarWidth = layout.sidebarWidth;
    split.inspectorWidth = layout.inspectorWidth;
    split.sidebarVisible = layout.sidebarVisible;
    split.inspectorVisible = layout.inspectorVisible;
    // rebuild sets the same minimum on each pass, so a change here must be made there too or the
    // first rebuild undoes it.
    split.contentMinWidth = 360;
    // The first settings come from the saved layout. From then on the saver holds the truth: the
    // callbacks below write the user's changes into it, and rebuild copies it back to the panes.
    panes_ = new varnholt::VhSplitLayout(sidebar, content_, inspector_, split);
    panes_->setOnSidebarWidthChanged(runtime::guarded(area, QStringLiteral("falha ao guardar o leiaute"),
                                                      [this](double w) { boundsSaver_.setSidebarWidth(w); }));
    panes_->setOnInspectorWidthChanged(
        runtime::guarded(area, QStringLiteral("falha ao guardar o leiaute"),
                         [this](double w) { boundsSaver_.setInspectorWidth(w); }));
    panes_->setOnSidebarVisibleChanged(
        runtime::guarded(area, QStringLiteral("falha ao guardar o leiaute"),
                         [this](bool v) { boundsSaver_.setSidebarVisible(v); }));
    // Without the test, going full width would store the inspector as hidden and it would stay
    // hidden after the editor returned to it. rebuild does the matching half by hiding the pane
    // without touching the saved value.
    panes_->setOnInspectorVisibleChanged(
        runtime::guarded(area, QStringLiteral("falha ao guardar o leiaute"), [this](bool v) {
            // While the editor is full width the inspector is gone, not hidden by the user.
            if (!editorExpanded_) boundsSaver_.setInspectorVisible(v);
        }));

    dropZone_ = new varnholt::VhDropZone(panes_, l10n::AppLocalizations::of(this).dropBackupHint());
    // Dropped files are reported under the backup log area rather than the window's, since they go
    // through the backup flow.
    dropZone_->setOnDrop(runtime::guarded(
        runtime::area::backup.toString(), QStringLiteral("falha ao importar"),
        [this](const std::vector<varnholt::VhDroppedFile>& files, QPointF) { handleDroppedFiles(files); }));
    // The nesting runs from the menu bar through the drop zone to the panes, so files can be
    // dropped on any pane. The menus are empty until rebuild fills them.
    menuBar_ = new varnholt::WindowMenuBar({}, dropZone_, this);
    // The key scope binds every key once; the menus only show them.
    menuBar_->setBindsShortcuts(false);
    outer->addWidget(menuBar_, 1);
    keyScope_ = std::make_unique<KeyCommandScope>(this);
    // Installed on the application so that key events of whichever widget has the focus are seen;
    // the destructor takes it off again.
    qApp->installEventFilter(this);
    // Tab walks the panes as they read: sidebar, board toolbar, board, editor toolbar, title, text, footer.
    new HomeFocusOrder(this,
                       [this, sidebar = QPointer<QWidget>(sidebar),
                        alive = std::weak_ptr<bool>(alive_)]() -> std::vector<HomeFocusPart> {
                           // Two tests for two moments: the flag is false while the destructor is
                           // taking the children apart, and the weak pointer is empty once the
                           // member is gone. In either case no parts are offered, so no widget
                           // under deletion is touched.
                           const auto live = alive.lock();
                           if (!live || !*live) return {};
                           using Reading = HomeFocusPart::Reading;
                           // Gives null for a pane that is missing or has no part of that name, so
                           // the list below can be written without tests.
                           const auto named = [](QWidget* in, const char* key) -> QWidget* {
                               return in ? in->findChild<QWidget*>(QLatin1String(key)) : nullptr;
                           };
                           QWidget* board = boardView_.view;
                           QWidget* editor = editorView_.view;
                           // The list is made anew on each call, so it follows a replaced editor
                           // view. Named parts stand before the containers that hold them, the
                           // toolbar before the board and the fields before the editor, with the
                           // inspector, the content and the page at the end; a new part has to go
                           // before its container.
                           return {{sidebar, Reading::column},
                                   {named(board, "mural-toolbar"), Reading::row},
                                   {board, Reading::made},
                                   {named(editor, "editor-toolbar"), Reading::row},
                                   {named(editor, "editor-banners"), Reading::made},
                                   {editorView_.titleField, Reading::made},
                                   {editorView_.contentField, Reading::made},
                                   {named(editor, "editor-tag-row"), Reading::column},
                                   {named(editor, "editor-footer"), Reading::row},
                                   {editor, Reading::made},
                                   {inspector_, Reading::made},
                                   {content_, Reading::made},
                                   {this, Reading::made}};
                       });

    // Called explicitly because rebuild builds the editor pane only when the summary state flips,
    // which cannot be relied on for the first editor.
    buildEditorPane();
    rebuild();
}

// Takes the page down from the outside in. The alive flag falls first, so suspended work and the
// focus order stop using the page; then the registrations made with outside services are
// withdrawn, the signals are cut, the hooks are emptied, the controllers are disposed, and the
// widgets are deleted while the controller objects still exist.
HomeWindowShell::~HomeWindowShell() {
    *alive_ = false;
    // The application object may already be gone when the page is destroyed late in the shutdown.
    if (qApp) qApp->removeEventFilter(this);
    auto& s = services_;
    // Dispose, in the order that leaves nothing attached to a page that is going.
    if (currentShell == this) currentShell = nullptr;
    // Replaced by an empty subscription so that the held one ends here, not later when the members
    // are destroyed.
    accountSubscription_ = {};
    s.accountActions->removeGuard(switchGuard_);
    // Goes before the editor is disposed, because it was built with a reference to it.
    privacy_.reset();
    s.dictation->clearOpenSettings();
    if (dictationToken_) s.dictation->removeStart(dictationToken_);
    for (const auto id : flushGuards_) s.closeGuards->removeFlushGuard(id);
    flushGuards_.clear();
    // Cuts the listeners before the dispose calls below, so that a change sent from there does not
    // run a handler or queue a rebuild.
    for (const auto& connection : connections_) disconnect(connection);
    connections_.clear();
    lifecycle_.reset();
    // A poll still waiting for Enter to be released would otherwise run against the page.
    enterPoll_.cancel();
    keyScope_.reset();
    // These hooks are plain functions, not signal connections, so the loop above does not cover
    // them.
    board_->onFocusChanged = {};
    board_->onCardOpened = {};
    editor_->onFocusNote = {};
    editor_->onEmptyNoteTrashed = {};
    // Before the two controllers it was built from.
    noteActions_->dispose();
    editor_->dispose();
    board_->dispose();
    // The views read the controllers: they go before them.
    delete menuBar_;
    menuBar_ = nullptr;
    // Only direct children: deleting one deletes everything under it, so a list with deeper
    // descendants would hold pointers already freed. The list is complete before the first
    // deletion.
    for (auto* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) delete child;
}

// Null before the first page exists and after the registered one is destroyed.
HomeWindowShell* HomeWindowShell::current() {
    return currentShell;
}

// Index 0 is the dictation guard, 1 the one for private notes and 2 the one for the open note. Any
// other index, such as -1 or 3, gives no id, and so does every index once the destructor has
// cleared the list.
std::optional<CloseGuards::GuardId> HomeWindowShell::flushGuard(int index) const {
    if (index < 0 || index >= int(flushGuards_.size())) return std::nullopt;
    return flushGuards_[index];
}

CommandContextPtr HomeWindowShell::commandContext() {
    return context_;
}

// Nobody waits for the task, so it can still be suspended when the page is destroyed. A task that
// touches the page after a wait therefore needs a QPointer or the alive flag; the text names the
// failure.
void HomeWindowShell::startTask(QStringView what, QCoro::Task<void> task) {
    runtime::startDetached(runtime::area::janela, what, std::move(task));
}

// ---- operations ----

QCoro::Task<void> HomeWindowShell::refreshDictationGate() {
    auto refreshing = services_.dictationGate->refresh();
    co_await refreshing;
}

bool HomeWindowShell::dictationActive() const {
    return services_.dictation->activeSession() != nullptr;
}

// Two conditions must hold: the gate's state allows dictation, and a start is registered. This
// page registers one only if it was given a popover.
bool HomeWindowShell::dictationAvailable() const {
    return dictation::isDictationAvailable(services_.dictationGate->state()) &&
           services_.dictation->hasStart();
}

// Stores the note being typed, then runs the action if the page still exists. Settings, sign-in,
// help and backup go through here, so they start after the pending save has been waited for.
QCoro::Task<void> HomeWindowShell::runAfterEditorSaved(std::function<QCoro::Task<void>()> action) {
    // Taken before the first wait, because afterwards this may point to a destroyed page and
    // alive_ could not be read.
    const std::weak_ptr<bool> alive = alive_;
    auto flushing = editor_->flushPendingSave();
    co_await std::move(flushing);
    const auto stillAlive = alive.lock();
    // The pointer is empty when the page is gone, and the flag is false while its destructor runs.
    // An empty action is skipped as well.
    if (!stillAlive || !*stillAlive || !action) co_return;
    // The action is a parameter and lives in this coroutine's frame until the awaited task ends.
    // That keeps the captures of a coroutine lambda valid, so callers may pass one that captures.
    auto running = action();
    co_await std::move(running);
}

// A page without an overlay host counts as topmost, since nothing can lie over it there.
bool HomeWindowShell::isTopmost() const {
    const auto* host = brisquel::BqOverlayHost::find(this);
    return !host || !host->topModal();
}

// The gate for menu entries and other commands: while a modal is open, a command meant for the
// page behind it is dropped, not postponed.
void HomeWindowShell::runIfTopmost(const std::function<void()>& action) {
    if (!action || !isTopmost()) return;
    action();
}

void HomeWindowShell::showNoteInEditor(std::optional<qint64> id) {
    // Dictation goes on when the same note is shown again. With note 7 open, a call for 7 leaves
    // it running, while a call for 9 or for no note cancels it.
    if (id != editor_->noteId()) startTask(u"falha ao parar o ditado", services_.dictation->cancelActive());
    // Takes the editor and the id as arguments and captures nothing, so the coroutine does not
    // depend on this local lambda, which is gone when the method returns.
    auto run = [](NoteEditorController& editor, std::optional<qint64> id) -> QCoro::Task<void> {
        if (id) {
            auto opening = editor.open(*id);
            co_await std::move(opening);
        } else {
            auto closing = editor.close();
            co_await std::move(closing);
        }
    };
    startTask(u"falha ao abrir a nota", run(*editor_, id));
}

// A poll still pending for an earlier card is cancelled, so only the card opened last can take the
// keyboard.
void HomeWindowShell::focusEditorAfterEnter(qint64 id) {
    enterPoll_.cancel();
    pollEnter(id, kEnterPolls);
}

// Waits for Enter to be released before the text gets the focus; a held key repeats into whatever
// has the focus and would type line breaks into the note. With 2 polls remaining and the key held,
// it runs again with 1 and then 0, and gives up if the key is still down.
void HomeWindowShell::pollEnter(qint64 id, int remaining) {
    // Return and the keypad's Enter are separate entries, so both must be up.
    const bool held = !enterKeysDown_.empty();
    if (held && remaining > 0) {
        // The handle is stored so that opening another card, or the destructor, can cancel the
        // next poll.
        enterPoll_ = services_.scheduler->singleShot(
            kEnterPollInterval, runtime::guarded(runtime::area::janela, u"falha ao focar o editor",
                                                 [this, id, remaining] { pollEnter(id, remaining - 1); }));
        return;
    }
    // Still held after every poll: the note opens, the keyboard stays on the board.
    if (held) return;
    startTask(u"falha ao focar o editor", editor_->focusContent(id));
}

void HomeWindowShell::announceEmptyNoteTrashed(qint64 id) {
    // A page that is not visible and has no parent has nowhere to show the toast; a hidden page
    // inside a parent still goes on.
    if (!isVisible() && !parentWidget()) return;
    // One Restore command for this one note. The same shared pointer is armed as the pending undo
    // and passed to undo by the toast's button, so both ways refer to the same step.
    auto command = std::make_shared<const data::BulkNoteCommand>(
        data::BulkNoteCommand{{id}, data::BulkNoteAction::Restore{}});
    const QPointer<HomeWindowShell> self(this);
    noteActions_->armUndo(command, [self, id] {
        if (!self) return;
        // While the Trash is on show the restored note's card does not belong there, so selection
        // and focus are left alone.
        if (self->board_->section().isTrash()) return;
        // The note can also be missing from what the board has loaded; then there is nothing to
        // select.
        if (self->board_->noteById(id)) {
            self->board_->selection().selectOnly(id);
            self->board_->focusNote(id);
        }
    });
    startTask(u"falha ao recarregar o mural", board_->reload());
    const auto& app = l10n::AppLocalizations::of(this);
    varnholt::VhToastOptions options;
    options.duration = kEmptyNoteToastDuration;
    options.actionLabel = app.undo();
    options.onAction = runtime::guarded(runtime::area::mural, u"falha ao desfazer", [self, command] {
        if (!self) return;
        self->startTask(u"falha ao desfazer", self->noteActions_->undo(self->context_, command));
    });
    services_.toasts->show(this, app.emptyNoteMovedToTrash(), std::move(options));
}

// Leaves in two steps: from full width the first call only returns the editor to the inspector,
// and the next one goes back to the board.
void HomeWindowShell::leaveEditor() {
    if (editorExpanded_) {
        toggleEditorExpanded();
        return;
    }
    // Back to the board: the note is stored (an emptied one goes to the Trash), the board lets go of the
    // card it kept in place, and the keyboard goes to the note's card when it is still open and shown.
    const std::optional<qint64> id = editor_->noteId();
    // The id was read before the save, because committing may move an emptied note to the Trash
    // and change what is open. Comparing it afterwards tells whether the same note is still there.
    startTask(u"falha ao sair do editor",
              [](QPointer<HomeWindowShell> self, std::optional<qint64> id) -> QCoro::Task<void> {
                  if (!self) co_return;
                  auto committing = self->editor_->commitBeforeLeaving();
                  co_await std::move(committing);
                  if (!self) co_return;
                  self->board_->leaveOpenNote();
                  // Only a focus inside the editor is cleared. This matters when there is no grid
                  // to take it: the text field would otherwise keep the keyboard.
                  if (QWidget* focus = QApplication::focusWidget();
                      focus && self->editorView_.view && self->editorView_.view->isAncestorOf(focus))
                      focus->clearFocus();
                  if (self->boardView_.grid) self->boardView_.grid->setFocus(Qt::ShortcutFocusReason);
                  // isSelectable keeps the focus from moving to a card that is no longer on show,
                  // and the id test skips a note that was closed or replaced meanwhile.
                  if (id && self->editor_->noteId() == id && self->board_->selection().isSelectable(*id))
                      self->board_->selection().moveFocusTo(*id, false);
              }(QPointer<HomeWindowShell>(this), id));
}

// Holds the page weakly until the task starts; the widget is passed on as a QPointer too, because
// asking for access can outlast the page.
void HomeWindowShell::openPrivateNote(qint64 id) {
    startTask(u"falha ao abrir a nota privada",
              [](QPointer<HomeWindowShell> self, qint64 id) -> QCoro::Task<void> {
                  if (!self) co_return;
                  auto opening =
                      settings::unmaskPrivateNote(QPointer<QWidget>(self.data()), *self->services_.toasts,
                                                  *self->services_.privateNotesAccess, *self->editor_, id);
                  co_await std::move(opening);
              }(QPointer<HomeWindowShell>(this), id));
}

// Works the answer out afresh on each call, so it may be called as often as needed: once while
// building, on each change the engine reports, and from rebuild when the session begins or ends.
void HomeWindowShell::followFirstDownload() {
    // Only while an account is signed in; signing out ends it.
    const bool running =
        services_.syncEngine && signedIn() && services_.syncEngine->firstPull().firstPullRunning();
    if (boardView_.setFirstDownload) boardView_.setFirstDownload(running);
}

// Moves the editor between the inspector and the content area. The move creates a new editor view,
// so the field that had the keyboard is remembered by its role, not by its widget, and is focused
// again in the new view.
void HomeWindowShell::toggleEditorExpanded() {
    // Going full width needs a note to show; going back is allowed in any state.
    if (!editorExpanded_ && !editorShowsNote(editor_->status())) return;
    std::optional<board::EditorField> focused;
    QWidget* focus = QApplication::focusWidget();
    // The focus may sit on the field itself or on a widget inside it, so both are tested.
    if (focus && editorView_.titleField &&
        (focus == editorView_.titleField || editorView_.titleField->isAncestorOf(focus)))
        focused = board::EditorField::title;
    if (focus && editorView_.contentField &&
        (focus == editorView_.contentField || editorView_.contentField->isAncestorOf(focus)))
        focused = board::EditorField::content;
    // Flipped before the two calls below, which read it to choose the editor's parent and to hide
    // the inspector.
    editorExpanded_ = !editorExpanded_;
    buildEditorPane();
    rebuild();
    if (!focused) return;
    const QPointer<HomeWindowShell> self(this);
    // Queued so that the key press or click that caused the switch is finished before the focus
    // moves.
    QMetaObject::invokeMethod(
        this,
        runtime::guarded(runtime::area::janela, u"falha ao devolver o foco",
                         [self, field = *focused] {
                             // By then the page can be gone or the note no longer ready, and the
                             // fields are not focused.
                             if (!self || self->editor_->status() != NoteEditorStatus::ready) return;
                             QWidget* target = field == board::EditorField::title
                                                   ? self->editorView_.titleField.data()
                                                   : self->editorView_.contentField.data();
                             if (target) target->setFocus(Qt::OtherFocusReason);
                         }),
        Qt::QueuedConnection);
}

// Clears what belonged to the previous note before the editor makes a new one: running dictation,
// the selection and the card focus.
void HomeWindowShell::newNote() {
    startTask(u"falha ao parar o ditado", services_.dictation->cancelActive());
    // The Trash is no place for a new note, so the board section is shown first; any other section
    // stays.
    if (board_->section().isTrash()) board_->showSection(MuralSection::mural());
    board_->selection().clear();
    board_->clearFocus();
    startTask(u"falha ao criar a nota", [](NoteEditorController& e) -> QCoro::Task<void> {
        auto creating = e.newNote();
        co_await std::move(creating);
    }(*editor_));
}

void HomeWindowShell::showSection(const MuralSection& section) {
    board_->showSection(section);
    // Gives the keyboard to the notes of the section just chosen, where there is a grid.
    if (boardView_.grid) boardView_.grid->setFocus(Qt::OtherFocusReason);
}

void HomeWindowShell::focusSearch() {
    if (boardView_.searchField) boardView_.searchField->setFocus(Qt::ShortcutFocusReason);
}

void HomeWindowShell::hidePrivateContent() {
    privacy_->hidePrivateContent();
}

// Suspends until the dialog is closed, so a caller that awaits it continues after the user is
// done. Without openSettings it skips the dialog and only refreshes the dictation gate.
QCoro::Task<void> HomeWindowShell::openSettingsAt(QString section) {
    const std::weak_ptr<bool> alive = alive_;
    if (services_.openSettings) {
        // Nothing opens while a settings dialog is up already; then there is nothing to wait for.
        const brisquel::BqRoute route = services_.openSettings(this, std::move(section));
        // An empty route means that no dialog was opened by this call.
        if (route) {
            auto closing = route.result();
            co_await std::move(closing);
        }
    }
    if (alive.expired() || !*alive.lock()) co_return;
    // The dialog may have changed the dictation's provider or key: whether it can start is asked anew.
    auto refreshing = refreshDictationGate();
    co_await std::move(refreshing);
}

// The order is what keeps private notes out of the window's last picture: they are covered first,
// then the editor settles, a short delay lets the covered frame be drawn, and only then does the
// window go. The page is tested after both waits, as it can close in either.
QCoro::Task<void> HomeWindowShell::minimizeWindow() {
    const std::weak_ptr<bool> alive = alive_;
    privacy_->beforeMinimize();
    auto settling = editor_->settle();
    co_await std::move(settling);
    if (alive.expired() || !*alive.lock()) co_return;
    // The frame that hides the private notes is drawn before the window goes.
    auto waiting = runtime::sleepFor(*services_.scheduler, kMinimizeDelay);
    co_await waiting;
    if (alive.expired() || !*alive.lock()) co_return;
    window_.minimize();
}

void HomeWindowShell::handleDroppedFiles(const std::vector<varnholt::VhDroppedFile>& files) {
    // The files are copied into the callback because the caller's list may be gone by the time the
    // save has finished and the import begins.
    runBackup(u"falha ao importar",
              [files](settings::BackupFlow& flow, QWidget* window) -> QCoro::Task<void> {
                  auto importing = flow.importDroppedFiles(window, files);
                  co_await std::move(importing);
              });
}

// Saved first, so a backup holds the note being typed and an import never races its autosave.
void HomeWindowShell::runBackup(QStringView failure,
                                std::function<QCoro::Task<void>(settings::BackupFlow&, QWidget*)> run) {
    const QPointer<HomeWindowShell> self(this);
    // Shared ownership keeps the flow alive for the whole import or export, even if the page goes
    // meanwhile.
    const std::shared_ptr<settings::BackupFlow> flow = services_.backupFlow;
    runtime::startDetached(runtime::area::backup, failure,
                           runAfterEditorSaved([self, flow, run = std::move(run)]() -> QCoro::Task<void> {
                               if (!self) co_return;
                               auto running = run(*flow, self.data());
                               co_await std::move(running);
                           }));
}

// Readies the page for an account change and answers whether it may go on. Only an editor that
// will not close gives false; by then dictation has stopped, private notes have been dealt with
// and the selection is empty.
QCoro::Task<bool> HomeWindowShell::prepareForSignOut() {
    const std::weak_ptr<bool> alive = alive_;
    auto cancelling = services_.dictation->cancelActive();
    co_await std::move(cancelling);
    // A page that went away has nothing left to close, so it does not hold the change back.
    if (alive.expired() || !*alive.lock()) co_return true;
    privacy_->beforeSignOut();
    board_->selection().clear();
    auto closing = editor_->close();
    const bool closed = co_await std::move(closing);
    // The board is told to let go of the note only after the editor has really closed it; here the
    // note stays open.
    if (!closed) co_return false;
    if (alive.expired() || !*alive.lock()) co_return true;
    board_->followEditorNote(std::nullopt);
    co_return true;
}

// Asks the account service each time. The copy in viewInputs_ is only the value last told to the
// views and can lag until the next rebuild.
bool HomeWindowShell::signedIn() const {
    return services_.accountService->currentSession().has_value();
}

void HomeWindowShell::openSignIn() {
    // Tested here because the views, the account card and the menu receive this action whether or
    // not somebody is signed in.
    if (signedIn()) return;
    const QPointer<HomeWindowShell> self(this);
    startTask(u"falha ao abrir o início de sessão", runAfterEditorSaved([self]() -> QCoro::Task<void> {
                  if (!self) co_return;
                  auto signingIn = board::showSignInDialog(self, self->services_.signIn);
                  co_await std::move(signingIn);
              }));
}

void HomeWindowShell::openAccountSettings() {
    const QPointer<HomeWindowShell> self(this);
    startTask(u"falha ao abrir as configurações", runAfterEditorSaved([self]() -> QCoro::Task<void> {
                  if (!self) co_return;
                  auto opening = self->openSettingsAt(QStringLiteral("account"));
                  co_await std::move(opening);
              }));
}

void HomeWindowShell::syncNow() {
    // Does nothing without an account, so the key, the menu and the account card need no test of
    // their own.
    if (!signedIn()) return;
    startTask(u"falha ao sincronizar",
              [](std::shared_ptr<board::AccountActions> actions) -> QCoro::Task<void> {
                  auto syncing = actions->syncNow();
                  co_await std::move(syncing);
              }(services_.accountActions));
}

// Does not close the editor itself: that is the work of prepareForSignOut, which the constructor
// added as a guard to the same account actions.
void HomeWindowShell::signOut() {
    startTask(
        u"falha ao sair da conta",
        [](std::shared_ptr<board::AccountActions> actions, QPointer<QWidget> place) -> QCoro::Task<void> {
            if (!place) co_return;
            auto leaving = actions->signOut(place);
            co_await std::move(leaving);
        }(services_.accountActions, QPointer<QWidget>(this)));
}

QCoro::Task<bool> HomeWindowShell::stopDictationOnWindowClose() {
    auto cancelling = services_.dictation->cancelActive();
    co_await std::move(cancelling);
    co_return true;
}

// Waits until the open note is masked, unlike onWindowShown, which only reports that the window is
// going away. With nothing private visible it agrees at once.
QCoro::Task<bool> HomeWindowShell::hidePrivateOnWindowClose() {
    if (!privacy_->visible()) co_return true;
    privacy_->windowGoingAway();
    auto masking = editor_->maskIfPrivate();
    co_await std::move(masking);
    co_return true;
}

// Answers with the result of the save: true lets the close continue, false stops it and shows an
// error toast with a retry. If the page is gone there is no place for a toast and the bare result
// is returned.
QCoro::Task<bool> HomeWindowShell::commitEditorOnWindowClose() {
    const QPointer<HomeWindowShell> self(this);
    auto committing = editor_->commitBeforeLeaving();
    const bool stored = co_await std::move(committing);
    if (stored || !self) co_return stored;
    // The refusal keeps the unsaved text; without a word the window would look dead to a close or Quit.
    // The toast carries the editor's own retry, which it may cover in the corner.
    const auto& app = l10n::AppLocalizations::of(self);
    varnholt::VhToastOptions options;
    options.kind = varnholt::VhToastKind::error;
    options.actionLabel = app.editorTryAgain();
    // Holds the page weakly, since the toast can be clicked long after this method has returned.
    options.onAction = runtime::guarded(runtime::area::editor, u"salvar de novo", [self] {
        if (self) runtime::startDetached(runtime::area::editor, u"salvar de novo", self->editor_->retry());
    });
    // One notice at a time: a refusal after another replaces the last one, so each shows anew.
    if (self->saveFailedToast_) self->services_.toasts->dismiss(*self->saveFailedToast_);
    // The handle is kept so that the next refusal can take this notice down before showing its
    // own.
    self->saveFailedToast_ =
        self->services_.toasts->show(self, app.couldNotSaveTextStillHere(), std::move(options));
    co_return false;
}

void HomeWindowShell::onLifecycleChange(HomeLifecycleState state) {
    // The pointer is empty before step 10 of the constructor and after the destructor has reset
    // it.
    if (lifecycle_) lifecycle_->onChange(state);
}

void HomeWindowShell::onWindowShown(bool shown) {
    // Only hiding matters. The application can stay active while its window is hidden, so this is
    // handled apart from the lifecycle states.
    if (shown) return;
    startTask(u"falha ao parar o ditado", services_.dictation->cancelActive());
    privacy_->windowGoingAway();
}

void HomeWindowShell::onSelectionChanged() {
    const int count = board_->selection().count();
    // Reacts only when the count crosses from one or none to several, which is when the inspector
    // turns from the editor to the summary. Going from 1 to 3 stops dictation and stores the note,
    // 3 to 4 does nothing, and 4 to 1 to 2 reacts again at the last step.
    if (count > 1 && lastSelectionCount_ <= 1) {
        startTask(u"falha ao parar o ditado", services_.dictation->cancelActive());
        startTask(u"falha ao gravar a nota", [](NoteEditorController& e) -> QCoro::Task<void> {
            auto flushing = e.flushPendingSave();
            co_await std::move(flushing);
        }(*editor_));
    }
    lastSelectionCount_ = count;
}

void HomeWindowShell::onEditorChanged() {
    // Dictated text goes into the open note, so dictation is stopped once the editor is no longer
    // ready to take it.
    if (dictationActive() && editor_->status() != NoteEditorStatus::ready)
        startTask(u"falha ao parar o ditado", services_.dictation->cancelActive());
    // A full-width editor without a note would cover the board with nothing, so it goes back to
    // the inspector. The listener queues the rebuild that restores the split.
    if (editorExpanded_ && !editorShowsNote(editor_->status())) {
        editorExpanded_ = false;
        buildEditorPane();
    }
}

// Puts the keyboard back on the board when a closed dialog or a vanished control leaves it
// nowhere, so the arrow keys and commands keep working.
void HomeWindowShell::onFocusChanged(QWidget* now) {
    // Only a focus that fell back to the window itself (a dialog or a focused control went away).
    if (!isVisible() || (now && now != this && now != window())) return;
    // No focus while another window is active means that the user went elsewhere, and the page
    // must not pull the keyboard back.
    if (!now && QApplication::activeWindow() != window()) return;
    const QPointer<HomeWindowShell> self(this);
    // Checked again from the event queue, because the focus can be empty for a moment on its way
    // from one widget to the next. If another widget has taken it by then, nothing is done.
    QMetaObject::invokeMethod(
        this,
        runtime::guarded(runtime::area::janela, u"falha ao devolver o foco",
                         [self] {
                             if (!self || !self->isVisible() || !self->isTopmost()) return;
                             QWidget* focus = QApplication::focusWidget();
                             if (focus && focus != self.data() && focus != self->window()) return;
                             if (QApplication::activeWindow() != self->window()) return;
                             // The grid is not visible while the editor is full width; the page
                             // itself then takes the focus.
                             if (self->boardView_.grid && self->boardView_.grid->isVisible())
                                 self->boardView_.grid->setFocus(Qt::OtherFocusReason);
                             else
                                 self->setFocus(Qt::OtherFocusReason);
                         }),
        Qt::QueuedConnection);
}

// Watches without ever consuming: it returns false on each path. One key press can be offered to
// several objects in turn, which does no harm because the pressed keys are kept in a set.
bool HomeWindowShell::eventFilter(QObject* watched, QEvent* event) {
    // Whether Enter is held, for the rule after opening a card: followed through the key events of this
    // window (repeats do not count), and forgotten when the application loses the keyboard.
    const auto type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* widget = qobject_cast<QWidget*>(watched);
        // Auto-repeat is left out because some systems send release and press pairs for it, and a
        // key held down would look released. The filter also sees events for objects that are not
        // widgets and for other windows; those are ignored.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !key->isAutoRepeat() && widget &&
            widget->window() == window()) {
            if (type == QEvent::KeyPress)
                enterKeysDown_.insert(key->key());
            else
                enterKeysDown_.erase(key->key());
        }
    } else if (type == QEvent::ApplicationDeactivate) {
        // The release would go to another application, and the key would then count as held and
        // keep the focus from reaching the editor after the next opened card.
        enterKeysDown_.clear();
    }
    return false;
}

// ---- the build ----

void HomeWindowShell::scheduleRebuild() {
    // Several changes in one turn of the event loop, such as a selection, an editor and a board
    // change, lead to one rebuild.
    if (rebuildPending_) return;
    rebuildPending_ = true;
    const QPointer<HomeWindowShell> self(this);
    QMetaObject::invokeMethod(this,
                              runtime::guarded(runtime::area::janela, u"falha ao atualizar a janela",
                                               [self] {
                                                   if (!self) return;
                                                   // Cleared before the rebuild, so a change made while
                                                   // it runs queues another one and is not lost.
                                                   self->rebuildPending_ = false;
                                                   self->rebuild();
                                               }),
                              Qt::QueuedConnection);
}

// For callers that cannot wait for the event loop. A call queued earlier still runs and simply
// builds from the current state once more.
void HomeWindowShell::rebuildNow() {
    rebuildPending_ = false;
    rebuild();
}

// Puts the editor where the current state wants it and chooses what each stack shows. A new editor
// view is made only when its parent has to change between inspector and content; otherwise the
// existing one stays, with its cursor and scroll position, and only the visible page changes.
void HomeWindowShell::buildEditorPane() {
    auto* contentStack = static_cast<QStackedLayout*>(content_->layout());
    auto* inspectorStack = static_cast<QStackedLayout*>(inspector_->layout());
    // The summary belongs to the inspector, so it is ruled out while the editor is full width.
    const bool summary = !editorExpanded_ && board::inspectorShowsSummary(*board_);
    // The view's parent widget tells where it was built, so no separate record of its place is
    // needed.
    const bool sameEditorPlace =
        editorView_.view && shownEditorStatus_.has_value() &&
        editorView_.view->parentWidget() == (editorExpanded_ ? content_ : inspector_);
    if (!sameEditorPlace) {
        if (editorView_.view) {
            // Gone from view now, deleted once the event loop is back (a key of its own may be running).
            editorView_.view->hide();
            editorView_.view->deleteLater();
        }
        // Emptied before the new view is made, so that nothing finds the fields of the old view,
        // which still exists until deleteLater takes effect.
        editorView_ = {};
        // With the sidebar shown, it and not the editor lies at the window's leading edge, so no
        // inset is needed. On macOS with a hidden title bar a full-width editor gets 72 with the
        // sidebar hidden and 0 with it shown; in the inspector it is 0 in any case.
        const bool appleInset = window_.titleBarHidden() &&
                                isApple(brisquel::BqScope::targetPlatformOf(this)) &&
                                !boundsSaver_.layout().sidebarVisible;
        editorView_ =
            views_->createEditor(*viewInputs_, editorExpanded_, editorExpanded_ && appleInset ? 72 : 0,
                                 editorExpanded_ ? content_ : inspector_);
        // Only the full-width editor gets a name of its own; in the inspector the view keeps the
        // one it was created with.
        editorView_.view->setObjectName(editorExpanded_ ? QStringLiteral("home-full-width-editor")
                                                        : editorView_.view->objectName());
        (editorExpanded_ ? contentStack : inspectorStack)->addWidget(editorView_.view);
        shownEditorStatus_ = editor_->status();
    }
    // Made the first time several notes are selected and then kept, so later selections only
    // switch the stack.
    if (summary && !summaryView_) {
        summaryView_ = views_->createSelectionSummary(*viewInputs_, inspector_);
        inspectorStack->addWidget(summaryView_);
    }
    // In full width the inspector's stack is left as it was, because rebuild hides the whole pane.
    if (editorExpanded_) {
        contentStack->setCurrentWidget(editorView_.view);
    } else {
        contentStack->setCurrentWidget(boardView_.view);
        inspectorStack->setCurrentWidget(summary ? summaryView_.data() : editorView_.view);
    }
    // The board stays built under the full-width editor, but takes no keys while hidden.
    boardView_.view->setEnabled(!editorExpanded_);
    // rebuild compares its own answer with this one and comes back here only when the two differ.
    inspectorShowsSummary_ = summary;
}

// A snapshot of what decides whether commands are available. It is taken anew on each rebuild, so
// a value added here also needs a listener that schedules a rebuild when it changes.
HomeCommandState HomeWindowShell::commandState() const {
    HomeCommandState s;
    s.inTrash = board_->section().isTrash();
    s.hasTargets = noteActions_->hasTargets();
    // trash() can be null; that counts as an empty Trash, and Empty Trash has nothing to work on.
    s.trashHasNotes = board_->trash() && !board_->trash()->cards.empty();
    s.hasPrivateNotes = board_->hasPrivateNotes();
    s.privateNotesShown = board_->privateNotesShown();
    s.editorStatus = editor_->status();
    s.editorExpanded = editorExpanded_;
    s.dictationAvailable = dictationAvailable();
    s.dictationActive = dictationActive();
    s.signedIn = signedIn();
    return s;
}

// Adds to the command state what only the menus show, such as which view is in use and whether the
// pin entry would pin or unpin.
HomeMenuState HomeWindowShell::menuState() const {
    HomeMenuState m;
    m.commands = commandState();
    m.undoPending = noteActions_->pendingUndo() != nullptr;
    m.boardHasCards = board_->visibleCount() > 0;
    m.pinWouldPin = noteActions_->pinTargetValue();
    m.privateWouldMakePrivate = noteActions_->privateTargetValue();
    m.backupBusy = services_.backupFlow->busy();
    m.listView = board_->expandedView();
    m.tagsVisible = board_->tagsVisible();
    m.sidebarVisible = boundsSaver_.layout().sidebarVisible;
    return m;
}

// Calls the command at once and lets its task run detached. Pass a plain function that returns a
// task, as the callers here do: the function object is gone when this returns, so a coroutine
// lambda would lose its captures at its first wait.
void HomeWindowShell::runNoteCommand(std::function<QCoro::Task<void>(CommandContextPtr)> command) {
    startTask(u"falha no comando", command(context_));
}

// Gives the bare action for each command. Whether a command is available is decided by
// buildHomeCommands from commandState, so most actions here do not test it again.
HomeCommandActions HomeWindowShell::commandActions() {
    HomeCommandActions a;
    auto* actions = noteActions_.get();
    a[HomeCommand::sidebar] = [this] { boundsSaver_.toggleSidebar(); };
    a[HomeCommand::fullScreen] = [this] { window_.toggleFullScreen(); };
    a[HomeCommand::keyboardShortcuts] = [this] {
        const QPointer<HomeWindowShell> self(this);
        startTask(u"falha ao abrir os atalhos", runAfterEditorSaved([self]() -> QCoro::Task<void> {
                      if (self) showShortcutHelpDialog(self.data());
                      co_return;
                  }));
    };
    a[HomeCommand::closeWindow] = [this] { window_.close(); };
    a[HomeCommand::quit] = [this] { startTask(u"falha ao sair", services_.closeGuards->closeWindow()); };
    a[HomeCommand::search] = [this] { focusSearch(); };
    a[HomeCommand::board] = [this] { showSection(MuralSection::mural()); };
    a[HomeCommand::trash] = [this] { showSection(MuralSection::trash()); };
    a[HomeCommand::pinOrUnpin] = [this, actions] {
        runNoteCommand([actions](CommandContextPtr c) { return actions->togglePin(std::move(c)); });
    };
    a[HomeCommand::copyAsText] = [this, actions] {
        runNoteCommand([actions](CommandContextPtr c) { return actions->copyText(std::move(c)); });
    };
    a[HomeCommand::togglePrivateNotes] = [this] {
        auto& reveal = *services_.privateReveal;
        auto& access = *services_.privateAccess;
        runNoteCommand([&reveal, &access](CommandContextPtr c) {
            return board::toggleShowPrivateNotes(std::move(c), reveal, access);
        });
    };
    a[HomeCommand::moveToTrash] = [this, actions] {
        runNoteCommand([actions](CommandContextPtr c) { return actions->moveToTrash(std::move(c)); });
    };
    a[HomeCommand::deleteForever] = [this, actions] {
        runNoteCommand([actions](CommandContextPtr c) { return actions->deleteForever(std::move(c)); });
    };
    a[HomeCommand::emptyTrash] = [this, actions] {
        runNoteCommand([actions](CommandContextPtr c) { return actions->emptyTrash(std::move(c)); });
    };
    a[HomeCommand::newNote] = [this] { newNote(); };
    // The argument is a direction: 1 for bigger, -1 for smaller, and no value for the normal size.
    a[HomeCommand::biggerText] = [this] { editor_->stepTextScale(1); };
    a[HomeCommand::smallerText] = [this] { editor_->stepTextScale(-1); };
    a[HomeCommand::actualSize] = [this] { editor_->stepTextScale(std::nullopt); };
    a[HomeCommand::fullWidthEditor] = [this] { toggleEditorExpanded(); };
    a[HomeCommand::dictate] = [this] { startTask(u"falha no ditado", services_.dictation->toggle()); };
    // Without openSettings the command has no action. The account card and the Account menu entry
    // leave theirs out on the same condition.
    if (services_.openSettings)
        a[HomeCommand::settings] = [this] {
            // Capturing this is enough here, because runAfterEditorSaved calls the action only
            // after it has checked that the page still exists, and openSettingsAt checks again
            // after its own wait.
            startTask(u"falha ao abrir as configurações", runAfterEditorSaved([this]() -> QCoro::Task<void> {
                          auto opening = openSettingsAt(QStringLiteral("appearance"));
                          co_await std::move(opening);
                      }));
        };
    a[HomeCommand::syncNow] = [this] { syncNow(); };
    // Passed along so that the commands can be held to the same topmost rule as the menu entries.
    a.runIfTopmost = [this](const std::function<void()>& action) { runIfTopmost(action); };
    return a;
}

// Builds the actions that exist only in the menus. An entry that has nothing to act on is left
// empty, and most of the others are wrapped so that they do nothing while a modal is open.
HomeMenuActions HomeWindowShell::menuActions() {
    HomeMenuActions m;
    auto* actions = noteActions_.get();
    // Read once for the whole build. The menus stay right because a change of the selection or of
    // the note actions schedules another rebuild.
    const bool targets = noteActions_->hasTargets();
    // The topmost test happens at the click, not now, since a dialog may open after the menus were
    // built.
    auto guard = [this](std::function<void()> action) -> std::function<void()> {
        return [this, action = std::move(action)] { runIfTopmost(action); };
    };
    // Wraps a NoteActions method with the signature (context, origin), run on the current targets;
    // without targets the entry stays empty. Commands called with the context alone are written
    // out separately below.
    auto note = [this, guard, actions, targets](QCoro::Task<void> (board::NoteActions::*command)(
                    CommandContextPtr, board::CommandOrigin)) -> std::function<void()> {
        if (!targets) return {};
        return guard([this, actions, command] {
            runNoteCommand([actions, command](CommandContextPtr c) {
                return (actions->*command)(std::move(c), board::CommandOrigin::targets);
            });
        });
    };
    if (noteActions_->pendingUndo())
        m.undo = guard([this, actions] {
            runNoteCommand([actions](CommandContextPtr c) { return actions->undoLast(std::move(c)); });
        });
    if (targets)
        m.copy = guard([this, actions] {
            runNoteCommand([actions](CommandContextPtr c) { return actions->copyText(std::move(c)); });
        });
    if (board_->visibleCount() > 0) m.selectAll = guard([this] { board_->selection().selectAll(); });
    m.restore = note(&board::NoteActions::restore);
    m.togglePrivate = note(&board::NoteActions::togglePrivate);
    if (targets) {
        m.colour = guard([this, actions] {
            runNoteCommand([actions](CommandContextPtr c) { return actions->changeColour(std::move(c)); });
        });
        m.tags = guard([this, actions] {
            runNoteCommand([actions](CommandContextPtr c) { return actions->editTags(std::move(c)); });
        });
    }
    m.showGrid = guard([this] { board_->setExpandedView(false); });
    m.showList = guard([this] { board_->setExpandedView(true); });
    // The present value is read at the click, so the entry toggles correctly even if the menu is
    // older than the last change.
    m.toggleTags = guard([this] { board_->setTagsVisible(!board_->tagsVisible()); });
    // This and showWindow are not wrapped by the guard: they act on the window, not on the page,
    // and work while a dialog is open.
    m.minimize = [this] { startTask(u"falha ao minimizar", minimizeWindow()); };
    m.showWindow = [this] { startTask(u"falha ao mostrar a janela", window_.showAndFocus()); };
    // Taken from commands_, so rebuild has to fill that before it asks for the menu actions. With
    // no command there, the entry stays empty.
    m.keyboardShortcuts = commands_[HomeCommand::keyboardShortcuts]
                              ? guard(commands_[HomeCommand::keyboardShortcuts])
                              : std::function<void()>();
    m.search = guard([this] { focusSearch(); });
    m.about = guard([this] {
        const QPointer<HomeWindowShell> self(this);
        startTask(u"falha ao abrir o sobre", runAfterEditorSaved([self]() -> QCoro::Task<void> {
                      if (self) settings::openAboutDialog(self.data());
                      co_return;
                  }));
    });
    m.releaseNotes = guard([this] {
        const QPointer<HomeWindowShell> self(this);
        startTask(u"falha ao abrir as novidades", runAfterEditorSaved([self]() -> QCoro::Task<void> {
                      if (self) settings::openReleaseNotesDialog(self.data());
                      co_return;
                  }));
    });
    m.signIn = guard([this] { openSignIn(); });
    if (services_.openSettings) m.account = guard([this] { openAccountSettings(); });
    m.importBackup = guard([this] {
        runBackup(u"falha ao importar", [](settings::BackupFlow& flow, QWidget* window) -> QCoro::Task<void> {
            auto importing = flow.importFromFileDialog(window);
            co_await std::move(importing);
        });
    });
    m.exportBackup = guard([this] {
        runBackup(u"falha ao exportar", [](settings::BackupFlow& flow, QWidget* window) -> QCoro::Task<void> {
            auto exporting = flow.exportBackup(window);
            co_await std::move(exporting);
        });
    });
    return m;
}

// Brings everything derived from state up to date: commands, keys, menus, split, toggle and
// inspector. It reads the present state and keeps no record of what changed, so it may run at any
// time and more than once.
void HomeWindowShell::rebuild() {
    const auto platform = brisquel::BqScope::targetPlatformOf(this);
    // First of all, because the key scope, the menus and the account card's settings action read
    // commands_.
    commands_ = buildHomeCommands(commandState(), commandActions());
    keyScope_->setCommands(commands_, platform);
    const HomeMenuTexts texts{l10n::AppLocalizations::of(this), l10n::VarnholtLocalizations::of(this)};
    // A drop-down that is open keeps the entries it opened with: the bar is rebuilt when it closes, so a
    // save or a reload in the background never pulls the menu away under the pointer.
    if (auto open = varnholt::currentContextMenu(); open && open->route.isOpen()) {
        // The close handler is attached once per open menu, however many rebuilds pass meanwhile.
        // Keys and panes are still updated by those; only the menu bar waits.
        if (!menuRebuildDeferred_) {
            menuRebuildDeferred_ = true;
            const QPointer<HomeWindowShell> self(this);
            open->route.onClosed(runtime::guarded(runtime::area::janela, u"falha ao atualizar o menu",
                                                  [self](const brisquel::BqRoute::Result&) {
                                                      if (!self) return;
                                                      // Cleared first, so that a menu opened before the
                                                      // queued rebuild runs can defer it again.
                                                      self->menuRebuildDeferred_ = false;
                                                      self->scheduleRebuild();
                                                  }));
        }
    } else {
        platformMenuDelegate().setMenus(
            *menuBar_, buildHomeMenus(platform, menuState(), commands_, menuActions(), texts));
    }

    const auto& layout = boundsSaver_.layout();
    // Starts from the panes' present settings and overwrites only the five fields kept here, so
    // others stay as they are.
    varnholt::VhSplitSettings split = panes_->settings();
    split.sidebarWidth = layout.sidebarWidth;
    split.inspectorWidth = layout.inspectorWidth;
    split.sidebarVisible = layout.sidebarVisible;
    // Hides the pane without changing the saved choice. With inspectorVisible stored as true, a
    // full-width editor gives false here, and the pane is back when the editor leaves full width.
    split.inspectorVisible = layout.inspectorVisible && !editorExpanded_;
    split.contentMinWidth = 360;
    panes_->setSettings(split);

    // Icon, tooltip and selected state follow the stored layout and not the click, so they are
    // also right when the sidebar was shown or hidden by a key or by dragging.
    sidebarToggle_->setIcon(layout.sidebarVisible ? brisquel::BqIcons::panelLeftClose
                                                  : brisquel::BqIcons::panelLeft);
    sidebarToggle_->setTooltip(layout.sidebarVisible ? texts.kit.hideSidebar() : texts.kit.showSidebar());
    sidebarToggle_->setSelected(layout.sidebarVisible);

    const bool summary = !editorExpanded_ && board::inspectorShowsSummary(*board_);
    if (summary != inspectorShowsSummary_) buildEditorPane();
    // The board hears of the account only when the session begins or ends, not on each rebuild.
    // The stored value is updated first, so views created later get it too.
    if (const bool nowSignedIn = signedIn(); nowSignedIn != viewInputs_->signedIn) {
        viewInputs_->signedIn = nowSignedIn;
        if (boardView_.setAccount) boardView_.setAccount(nowSignedIn, [this] { openSignIn(); });
        followFirstDownload();
    }
    // Sent last, when the views are in place: watchFirstBoardPaint waits for it when it found no
    // board view to watch.
    emit rebuilt();
}

void HomeWindowShell::changeEvent(QEvent* event) {
    // A new language: the menus and tooltips are built again in it.
    if (event->type() == QEvent::LanguageChange) scheduleRebuild();
    QWidget::changeEvent(event);
}

void HomeWindowShell::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), brisquel::BqPalette::of(this).background.toQColor());
}

}  // namespace pebbla::shell
