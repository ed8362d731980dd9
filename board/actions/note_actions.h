#pragma once

#include "board/actions/command_context.h"
#include "board/board_controller.h"
#include "board/editor/note_editor_controller.h"
#include "board/life_token.h"
#include "board/note_actions_state.h"
#include "data/use_cases.h"
#include "platform/runtime/scheduler.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pebbla::board {

using data::BulkNoteCommand;
using data::BulkNoteResult;
using BulkNoteCommandPtr = std::shared_ptr<const BulkNoteCommand>;

// Where a command came from. Menus, shortcuts, the board and the selection panel act on the targets of
// the window's rule (the open note or the board's selection); the editor's own buttons act on the note
// the editor shows, whatever card happens to be selected.
enum class CommandOrigin { targets, openNote };

// What the window's note actions are built from (the registry's shared services, the window's board
// and editor).
struct NoteActionsServices {
    BoardController& board;
    NoteEditorController& editor;
    data::BulkNoteActionUseCase& bulk;
    data::EmptyTrashUseCase& emptyTrash;
    data::SaveTagUseCase& saveTag;
    data::NoteRepository& notes;
    PrivateReveal& privateReveal;
    PrivateNotesAccessPort& privateAccess;
    TextClipboard& clipboard;
    KeepAwake& keepAwake;
    runtime::Scheduler& scheduler;
};

// The window's coordinator of note commands: which notes a command applies to, the bulk runner (one
// store job, progress above 200 notes inside the keep-awake activity, reload, count toast) and the
// 6-second undo of the last bulk command. Every command of the window goes through it, whichever
// control started it. Emits `changed` after every change of the pending undo or of the progress count,
// never after dispose.
//
// Everything runs on the UI thread; commands are not queued against each other. A late answer is
// harmless: every flow checks its context after each wait, and undo acts only on the very command
// instance that is pending.
class NoteActions : public QObject, public NoteActionsState {
    Q_OBJECT

  public:
    static constexpr int kProgressThreshold = 200;
    static constexpr std::chrono::milliseconds kUndoTime{6000};

    explicit NoteActions(NoteActionsServices services, QObject* parent = nullptr);
    ~NoteActions() override;

    // ---- targets ----
    bool targetsOpenNote(CommandOrigin origin = CommandOrigin::targets) const;
    bool targetsUnsavedEditorNote(CommandOrigin origin = CommandOrigin::targets) const;
    std::vector<qint64> targetNoteIds(CommandOrigin origin = CommandOrigin::targets) const;
    bool pinTargetValue() const override { return pinTargetValue(CommandOrigin::targets); }
    bool privateTargetValue() const override { return privateTargetValue(CommandOrigin::targets); }
    bool pinTargetValue(CommandOrigin origin) const;
    bool privateTargetValue(CommandOrigin origin) const;
    bool hasTargets(CommandOrigin origin = CommandOrigin::targets) const;
    // The cards a stored-note command reads: the board's target cards, or for the editor's own buttons
    // one card made from the open note.
    std::vector<NoteSummaryPtr> targetCards(CommandOrigin origin = CommandOrigin::targets) const;

    // ---- state ----
    std::optional<int> progressCount() const override { return progressCount_; }
    const BulkNoteCommandPtr& pendingUndo() const { return pendingUndo_; }
    bool disposed() const { return disposed_; }

    // ---- runner and undo ----
    using CountMessage = std::function<QString(int count)>;
    QCoro::Task<std::optional<BulkNoteResult>> runBatch(CommandContextPtr context, std::vector<qint64> ids,
                                                        data::BulkNoteActionValue action,
                                                        bool undoable = false, CountMessage message = {});
    void armUndo(BulkNoteCommandPtr command, std::function<void()> afterUndo = {});
    QCoro::Task<void> undo(CommandContextPtr context, BulkNoteCommandPtr command);
    QCoro::Task<void> undoLast(CommandContextPtr context);
    QCoro::Task<void> flushEditor();
    QCoro::Task<bool> closeEditorIfShowing(std::vector<qint64> ids);

    // ---- commands ----
    QCoro::Task<void> moveToTrash(CommandContextPtr context, CommandOrigin origin = CommandOrigin::targets);
    QCoro::Task<void> restore(CommandContextPtr context, CommandOrigin origin = CommandOrigin::targets);
    QCoro::Task<void> deleteForever(CommandContextPtr context, bool skipConfirmation = false,
                                    CommandOrigin origin = CommandOrigin::targets);
    QCoro::Task<void> emptyTrash(CommandContextPtr context, bool skipConfirmation = false);
    QCoro::Task<void> changeColour(CommandContextPtr context, std::optional<PostItColor> presetColour = {},
                                   CommandOrigin origin = CommandOrigin::targets);
    QCoro::Task<void> editTags(CommandContextPtr context, std::optional<TagSetChange> presetChange = {},
                               CommandOrigin origin = CommandOrigin::targets);
    QCoro::Task<void> togglePin(CommandContextPtr context, CommandOrigin origin = CommandOrigin::targets);
    QCoro::Task<void> togglePrivate(CommandContextPtr context, CommandOrigin origin = CommandOrigin::targets);
    QCoro::Task<void> copyText(CommandContextPtr context);

    // Final: the undo timer stops, running flows change nothing more, no more notifications.
    void dispose();

    // Makes a tag by name through the store (the tag pickers' create line).
    TagCreator tagCreator();

  signals:
    void changed();

  private:
    QCoro::Task<std::optional<BulkNoteResult>> runBulk(std::vector<qint64> ids,
                                                       data::BulkNoteActionValue action);
    void showError(const CommandContextPtr& context);
    void notify();

    NoteActionsServices services_;
    LifeToken life_;
    BulkNoteCommandPtr pendingUndo_;
    std::function<void()> afterUndo_;
    runtime::TimerHandle undoTimer_;
    std::optional<int> progressCount_;
    bool disposed_ = false;
};

// "Title\n\nContent" with both trimmed; either alone when the other is empty.
QString joinTitleAndContent(const QString& title, const QString& content);

// Shows private notes after an access check, or hides them; needs no note actions (the search bar's
// reveal button and the app menu call it).
QCoro::Task<void> toggleShowPrivateNotes(CommandContextPtr context, PrivateReveal& reveal,
                                         PrivateNotesAccessPort& access);

}  // namespace pebbla::board
