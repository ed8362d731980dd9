/*
 * Carries out the note commands on either the note open in the editor or the board's target cards.
 * A command settles its targets, has the editor save or close where needed, asks its question, and
 * usually hands a list of ids to runBatch, which runs the bulk command, reloads the board, arms
 * the undo and shows the toast. A new note without an id cannot go through a batch, so its colour,
 * tags, pin and privacy are changed in the editor itself. Flows are coroutines that may resume
 * after this object or the view has gone, hence the repeated checks of the life token and of
 * mounted(). One undo at most is pending at a time.
 */
#include "board/actions/note_actions.h"

#include "platform/runtime/boundary.h"
#include "platform/runtime/log.h"
#include "platform/runtime/log_areas.h"

#include <QPointer>

#include <algorithm>
#include <exception>
#include <unordered_set>

namespace pebbla::board {

namespace {

// Reduces the exception to its kind name before logging, so its message text is not passed to the
// log.
void logKind(QStringView area, QStringView what, const std::exception_ptr& error) {
    runtime::logFailure(area, what, runtime::errorKindName(error));
}

}  // namespace

// Hands on the result or the exception of the task unchanged.
QCoro::Task<data::BulkNoteResult> DirectKeepAwake::runKeepingAwake(QCoro::Task<data::BulkNoteResult> task) {
    co_return co_await std::move(task);
}

NoteActions::NoteActions(NoteActionsServices services, QObject* parent)
    : QObject(parent), services_(services) {}

// The timer callback captures this, so it must be cancelled here. Ending the life token tells
// suspended flows not to touch members when they resume.
NoteActions::~NoteActions() {
    undoTimer_.cancel();
    life_.end();
}

// Shuts the object down ahead of its destruction; a second call does nothing. The flag is set
// first, so notify and armUndo are already inert while the rest is torn down, and listeners of
// changed are dropped last.
void NoteActions::dispose() {
    if (disposed_) return;
    disposed_ = true;
    undoTimer_.cancel();
    undoTimer_ = {};
    life_.end();
    disconnect(this, &NoteActions::changed, nullptr, nullptr);
}

void NoteActions::notify() {
    if (!disposed_) emit changed();
}

// ---- targets ----

bool NoteActions::targetsOpenNote(CommandOrigin origin) const {
    const auto& editor = services_.editor;
    // A note opened from the Trash has the status inTrash, so it does not count as the open note
    // here and is reached through targetCards instead.
    if (editor.status() != NoteEditorStatus::ready) return false;
    if (origin == CommandOrigin::openNote) return true;
    const auto& selection = services_.board.selection();
    if (selection.isEmpty()) return true;
    // A selection overrides the editor unless it is exactly the open note. With note 7 open,
    // selecting 7 still means the editor, while selecting 7 and 9 means the cards. An unsaved note
    // has no id, so one selected card wins over it.
    return selection.count() == 1 && editor.noteId() && selection.isSelected(*editor.noteId());
}

// True for a note that is being edited but has no id yet. Commands test this first, since there is
// no id to give to a bulk command.
bool NoteActions::targetsUnsavedEditorNote(CommandOrigin origin) const {
    return targetsOpenNote(origin) && !services_.editor.noteId();
}

// Cards the command acts on, taken from the board or built from the editor. The built card carries
// just the id, colour, pin, privacy, tags and trash time; its other fields keep their defaults and
// must not be relied on.
std::vector<NoteSummaryPtr> NoteActions::targetCards(CommandOrigin origin) const {
    if (origin == CommandOrigin::targets) return services_.board.targetCards();
    const auto& editor = services_.editor;
    const auto status = editor.status();
    if (!editor.noteId() || (status != NoteEditorStatus::ready && status != NoteEditorStatus::inTrash))
        return {};
    // The editor's own values: they are what the user sees on the open note, whatever the board shows.
    auto card = std::make_shared<NoteSummary>();
    card->id = *editor.noteId();
    card->color = editor.colour();
    card->isPinned = editor.pinned();
    card->isPrivate = editor.isPrivate();
    card->tagIds = editor.tagIds();
    if (status == NoteEditorStatus::inTrash) {
        const auto onBoard = services_.board.cardById(card->id);
        // The commands here only test whether trashedAt is set. When the board cannot supply the
        // time, 1 therefore serves as a marker that the note is in the Trash, not as a real time.
        card->trashedAt = onBoard && onBoard->trashedAt ? onBoard->trashedAt : std::optional<qint64>(1);
    }
    return {card};
}

// Unlike targetCards, an open note that is in the Trash yields no id for the openNote origin, so
// pin and privacy do nothing to it. For the other origin a ready, stored note in the editor wins
// when nothing is selected; otherwise the board's target cards count.
std::vector<qint64> NoteActions::targetNoteIds(CommandOrigin origin) const {
    const auto& editor = services_.editor;
    if (origin == CommandOrigin::openNote) {
        if (editor.status() == NoteEditorStatus::ready && editor.noteId()) return {*editor.noteId()};
        return {};
    }
    if (services_.board.selection().isEmpty() && editor.status() == NoteEditorStatus::ready &&
        editor.noteId())
        return {*editor.noteId()};
    std::vector<qint64> ids;
    for (const auto& card : services_.board.targetCards()) ids.push_back(card->id);
    return ids;
}

// The value a toggle should set, not the current one. A mixed set is pinned as a whole: one pinned
// and one unpinned card give true, two pinned cards give false. An empty set gives false.
bool NoteActions::pinTargetValue(CommandOrigin origin) const {
    if (targetsOpenNote(origin)) return !services_.editor.pinned();
    const auto cards = targetCards(origin);
    return std::any_of(cards.begin(), cards.end(),
                       [](const NoteSummaryPtr& card) { return !card->isPinned; });
}

// Same rule as for pinning: one public card among the targets makes the toggle turn them private.
// It makes notes public only when all targets are private already, and togglePrivate then demands
// an access check.
bool NoteActions::privateTargetValue(CommandOrigin origin) const {
    if (targetsOpenNote(origin)) return !services_.editor.isPrivate();
    const auto cards = targetCards(origin);
    return std::any_of(cards.begin(), cards.end(),
                       [](const NoteSummaryPtr& card) { return !card->isPrivate; });
}

// An unsaved note counts as a target although it contributes no id.
bool NoteActions::hasTargets(CommandOrigin origin) const {
    return targetsUnsavedEditorNote(origin) || !targetNoteIds(origin).empty();
}

// ---- runner and undo ----

QCoro::Task<void> NoteActions::flushEditor() {
    // The save's outcome is dropped here. moveToTrash and callers of closeEditorIfShowing need to
    // know whether saving worked, so they ask the editor directly or use that method's answer.
    auto flushing = services_.editor.flushPendingSave();
    co_await std::move(flushing);
}

// Answers true when the editor shows none of these notes, so there is nothing to close. Otherwise
// the answer is that of saveAndClear, and callers must stop on false, since the note is then still
// open.
QCoro::Task<bool> NoteActions::closeEditorIfShowing(std::vector<qint64> ids) {
    const auto open = services_.editor.noteId();
    if (!open || std::find(ids.begin(), ids.end(), *open) == ids.end()) co_return true;
    auto clearing = services_.editor.saveAndClear();
    co_return co_await std::move(clearing);
}

void NoteActions::showError(const CommandContextPtr& context) {
    if (!context->mounted()) return;
    context->showToast(ActionToast{
        context->appTexts().couldNotChangeNotes(), ActionToastKind::error, kActionToastDuration, {}, {}});
}

QCoro::Task<std::optional<BulkNoteResult>> NoteActions::runBulk(std::vector<qint64> ids,
                                                                data::BulkNoteActionValue action) {
    // The size is read before ids is moved into the command. Exactly kProgressThreshold notes
    // still count as a small batch; one more makes the batch run under keepAwake.
    const bool large = ids.size() > std::size_t(kProgressThreshold);
    auto task = services_.bulk.call(BulkNoteCommand{std::move(ids), std::move(action)});
    if (!large) co_return co_await std::move(task);
    auto kept = services_.keepAwake.runKeepingAwake(std::move(task));
    co_return co_await std::move(kept);
}

// Common path of the bulk commands. It gives no value when there are no ids, when the view went
// away during the flush, or when the command failed. A finished batch returns its result even if
// this object ended meanwhile, so callers must check their own life token before using members.
QCoro::Task<std::optional<BulkNoteResult>> NoteActions::runBatch(CommandContextPtr context,
                                                                 std::vector<qint64> ids,
                                                                 data::BulkNoteActionValue action,
                                                                 bool undoable, CountMessage message) {
    if (ids.empty()) co_return std::nullopt;
    const auto life = life_.watch();
    // Pending edits are saved first, so that the batch works on stored notes that include them.
    co_await flushEditor();
    if (!life || !context->mounted()) co_return std::nullopt;

    const bool large = ids.size() > std::size_t(kProgressThreshold);
    // The progress count is published before ids is moved away below, and each later path that
    // still has a live object resets it; otherwise the progress display would stay on.
    if (large) {
        progressCount_ = int(ids.size());
        notify();
    }
    std::optional<BulkNoteResult> result;
    std::exception_ptr failure;
    try {
        auto running = runBulk(std::move(ids), std::move(action));
        result = co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Logging comes before the life check because it uses no members. A failed batch returns
        // before armUndo, so an undo armed by an earlier command stays available.
        logKind(runtime::area::mural, u"falha no lote", failure);
        if (!life) co_return std::nullopt;
        showError(context);
        if (large) {
            progressCount_.reset();
            notify();
        }
        co_return std::nullopt;
    }
    if (!life) co_return result;
    if (large) {
        progressCount_.reset();
        notify();
    }
    // The reload runs before the undo and the toast are offered, so the board is already up to
    // date when they appear.
    auto reloading = services_.board.reload();
    co_await std::move(reloading);
    if (!life) co_return result;

    BulkNoteCommandPtr armed;
    if (undoable && result->undo) armed = std::make_shared<const BulkNoteCommand>(*result->undo);
    // Also called with null: a successful batch that cannot be undone clears the previous undo,
    // which would otherwise apply to an older state of the notes.
    armUndo(armed);

    // Pin and privacy pass no message and so show no toast. The count is of notes really changed:
    // if 3 of 5 targets changed, the text says 3, and with none changed there is no toast.
    if (message && !result->changedIds.empty() && context->mounted()) {
        ActionToast toast{
            message(int(result->changedIds.size())), ActionToastKind::info, kUndoToastDuration, {}, {}};
        if (armed) {
            toast.actionLabel = context->appTexts().undo();
            toast.onAction =
                runtime::guarded(runtime::area::mural, u"falha ao desfazer",
                                 [self = QPointer<NoteActions>(this), context, armed] {
                                     if (!self || self->disposed()) return;
                                     runtime::startDetached(runtime::area::mural, u"falha ao desfazer",
                                                            self->undo(context, armed));
                                 });
        }
        context->showToast(std::move(toast));
    }
    co_return result;
}

// Replaces the pending undo, or clears it when command is null; afterUndo is kept only along with
// a command. The old timer has to be cancelled first, or it would expire the new command too
// early.
void NoteActions::armUndo(BulkNoteCommandPtr command, std::function<void()> afterUndo) {
    if (disposed_) return;
    undoTimer_.cancel();
    undoTimer_ = {};
    pendingUndo_ = std::move(command);
    afterUndo_ = pendingUndo_ ? std::move(afterUndo) : std::function<void()>();
    if (pendingUndo_) {
        undoTimer_ = services_.scheduler.singleShot(
            kUndoTime, runtime::guarded(runtime::area::mural, u"falha ao expirar o desfazer", [this] {
                pendingUndo_.reset();
                afterUndo_ = {};
                undoTimer_ = {};
                notify();
            }));
    }
    notify();
}

QCoro::Task<void> NoteActions::undo(CommandContextPtr context, BulkNoteCommandPtr command) {
    // The pointers are compared by identity, so an old toast's button does nothing once another
    // batch has replaced its command or the time has run out.
    if (disposed_ || !command || command != pendingUndo_) co_return;
    const auto life = life_.watch();
    // The follow-up is copied before armUndo clears it. Disarming ahead of the first wait makes a
    // second click a no-op, while the command parameter keeps the command alive for the call.
    auto after = afterUndo_;
    armUndo(nullptr);
    context->dismissAllToasts();

    // The failure is carried out of the handler in a flag because co_await is not allowed inside a
    // catch block. The board is reloaded after success and failure alike, but the follow-up runs
    // only after success, and a failed undo is not armed again.
    bool failed = false;
    try {
        auto undoing = services_.bulk.call(*command);
        co_await std::move(undoing);  // undo never makes a redo: its own result is dropped
    } catch (...) {
        failed = true;
        logKind(runtime::area::mural, u"falha ao desfazer", std::current_exception());
    }
    if (!life) co_return;
    if (failed) showError(context);
    auto reloading = services_.board.reload();
    co_await std::move(reloading);
    if (!life || failed) co_return;
    if (after) after();
}

// Passes the pending pointer itself, so the identity test in undo succeeds.
QCoro::Task<void> NoteActions::undoLast(CommandContextPtr context) {
    if (!pendingUndo_) co_return;
    auto undoing = undo(std::move(context), pendingUndo_);
    co_await std::move(undoing);
}

TagCreator NoteActions::tagCreator() {
    // The creator captures saveTag by reference instead of this, so what it refers to must outlive
    // any dialog still holding the creator.
    return [&saveTag = services_.saveTag](QString name) {
        return saveTag.call(data::SaveTagRequest{std::move(name), std::nullopt});
    };
}

// ---- commands ----

QCoro::Task<void> NoteActions::moveToTrash(CommandContextPtr context, CommandOrigin origin) {
    const auto life = life_.watch();
    auto& editor = services_.editor;
    if (targetsOpenNote(origin)) {
        // The save may give a new note its id, which is why the id is tested afterwards. If saving
        // fails the command stops, leaving the note and its text in the editor.
        auto flushing = editor.flushPendingSave();
        const bool saved = co_await std::move(flushing);
        if (!life || !saved) co_return;
        if (!editor.noteId()) {
            // A new note with nothing stored: closing discards it, and there is nothing to trash.
            auto closing = editor.close();
            co_await std::move(closing);
            co_return;
        }
    }
    // Collected after the flush so that a note stored just now is included. Cards already in the
    // Trash are skipped.
    std::vector<qint64> ids;
    if (origin == CommandOrigin::openNote) {
        if (editor.status() == NoteEditorStatus::ready && editor.noteId()) ids.push_back(*editor.noteId());
    } else if (services_.board.selection().isEmpty() && editor.status() == NoteEditorStatus::ready &&
               editor.noteId()) {
        ids.push_back(*editor.noteId());
    } else {
        for (const auto& card : services_.board.targetCards())
            if (!card->trashedAt) ids.push_back(card->id);
    }
    if (ids.empty()) co_return;
    // The editor must let go of the note before it is trashed. It gets a copy of ids, since the
    // batch still needs the list.
    auto closing = closeEditorIfShowing(ids);
    const bool closed = co_await std::move(closing);
    if (!life || !closed) co_return;
    services_.board.clearFocus();
    if (!context->mounted()) co_return;
    auto running = runBatch(context, std::move(ids), data::BulkNoteAction::MoveToTrash{}, true,
                            [context](int n) { return context->appTexts().notesMovedToTrash(n); });
    co_await std::move(running);
}

QCoro::Task<void> NoteActions::restore(CommandContextPtr context, CommandOrigin origin) {
    const auto life = life_.watch();
    std::vector<qint64> ids;
    for (const auto& card : targetCards(origin))
        if (card->trashedAt) ids.push_back(card->id);
    if (ids.empty()) co_return;
    // Within the Trash section a restored note leaves the view, so the editor and the focus are
    // cleared first. In other sections the open note may stay where it is.
    if (services_.board.section().isTrash()) {
        auto closing = closeEditorIfShowing(ids);
        const bool closed = co_await std::move(closing);
        if (!life || !closed) co_return;
        services_.board.clearFocus();
    }
    if (!context->mounted()) co_return;
    auto running = runBatch(context, std::move(ids), data::BulkNoteAction::Restore{}, false,
                            [context](int n) { return context->appTexts().notesRestored(n); });
    co_await std::move(running);
}

QCoro::Task<void> NoteActions::deleteForever(CommandContextPtr context, bool skipConfirmation,
                                             CommandOrigin origin) {
    const auto life = life_.watch();
    // The ids are fixed before the question is asked, so the number in its title matches the notes
    // handed to the batch, even if the selection changes meanwhile.
    std::vector<qint64> ids;
    for (const auto& card : targetCards(origin))
        if (card->trashedAt) ids.push_back(card->id);
    if (ids.empty()) co_return;
    co_await flushEditor();
    if (!life || !context->mounted()) co_return;
    if (!skipConfirmation) {
        const auto& texts = context->appTexts();
        auto asking = context->confirmDeleteForever(texts.deleteForever(),
                                                    texts.deleteNotesForeverTitle(qint64(ids.size())));
        const bool confirmed = co_await std::move(asking);
        if (!life || !confirmed) co_return;
    }
    if (!context->mounted()) co_return;
    // Closing waits until the user has confirmed, so cancelling leaves the editor as it was.
    auto closing = closeEditorIfShowing(ids);
    const bool closed = co_await std::move(closing);
    if (!life || !closed) co_return;
    services_.board.clearFocus();
    if (!context->mounted()) co_return;
    auto running = runBatch(context, std::move(ids), data::BulkNoteAction::DeleteForever{}, false,
                            [context](int n) { return context->appTexts().notesDeletedForever(n); });
    co_await std::move(running);
}

// Does not go through runBatch: the emptyTrash service takes no ids and returns how many notes it
// deleted. The logging, reload and toast are therefore done here.
QCoro::Task<void> NoteActions::emptyTrash(CommandContextPtr context, bool skipConfirmation) {
    const auto life = life_.watch();
    // A first page at start-up holds only the Trash's first cards: emptying it takes all of them.
    if (!services_.board.complete()) {
        co_await services_.board.reload();
        if (!life || !context->mounted()) co_return;
    }
    const auto& trash = services_.board.trash();
    // A Trash the board has not loaded counts as empty. The number is copied now because the waits
    // below could change the board's list.
    const int count = trash ? int(trash->cards.size()) : 0;
    if (count == 0) co_return;
    co_await flushEditor();
    if (!life || !context->mounted()) co_return;
    if (!skipConfirmation) {
        const auto& texts = context->appTexts();
        auto asking = context->confirmDeleteForever(texts.emptyTrash(), texts.emptyTrashConfirmTitle(count));
        const bool confirmed = co_await std::move(asking);
        if (!life || !confirmed || !context->mounted()) co_return;
    }
    if (services_.editor.status() == NoteEditorStatus::inTrash) {
        auto clearing = services_.editor.saveAndClear();
        const bool cleared = co_await std::move(clearing);
        if (!life || !cleared) co_return;
    }
    services_.board.clearFocus();

    int deleted = 0;
    std::exception_ptr failure;
    try {
        auto emptying = services_.emptyTrash.call();
        deleted = co_await std::move(emptying);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        logKind(runtime::area::mural, u"falha ao esvaziar a Lixeira", failure);
        if (life) showError(context);
        co_return;
    }
    if (!life) co_return;
    auto reloading = services_.board.reload();
    co_await std::move(reloading);
    // The toast uses the number the service reports, which can differ from the one in the
    // question; when nothing was deleted it stays away.
    if (!life || !context->mounted() || deleted <= 0) co_return;
    context->showToast(ActionToast{context->appTexts().notesDeletedForever(deleted),
                                   ActionToastKind::info,
                                   kActionToastDuration,
                                   {},
                                   {}});
}

QCoro::Task<void> NoteActions::changeColour(CommandContextPtr context,
                                            std::optional<PostItColor> presetColour, CommandOrigin origin) {
    const auto life = life_.watch();
    auto& editor = services_.editor;
    // Tested ahead of the flush. The editor takes the colour itself here, without a batch, toast
    // or undo.
    if (targetsUnsavedEditorNote(origin)) {
        std::optional<PostItColor> colour = presetColour;
        if (!colour) {
            auto choosing = context->chooseNoteColor(editor.colour());
            colour = co_await std::move(choosing);
            if (!life) co_return;
        }
        if (!colour) co_return;
        EditorAttributeChange change;
        change.colour = *colour;
        auto updating = editor.updateAttributes(std::move(change));
        co_await std::move(updating);
        co_return;
    }
    co_await flushEditor();
    if (!life || !context->mounted()) co_return;
    // Read after the flush and then held while the dialog is open, so a later change of selection
    // does not redirect the colour to other notes.
    const auto cards = targetCards(origin);
    if (cards.empty()) co_return;
    std::optional<PostItColor> colour = presetColour;
    if (!colour) {
        const PostItColor first = cards.front()->color;
        // The dialog opens on the colour shared by the targets. If even one card differs, it opens
        // on a default PostItColor instead of favouring one card.
        const bool same = std::all_of(cards.begin(), cards.end(),
                                      [&](const NoteSummaryPtr& card) { return card->color == first; });
        auto choosing = context->chooseNoteColor(same ? first : PostItColor());
        colour = co_await std::move(choosing);
        if (!life) co_return;
    }
    if (!colour || !context->mounted()) co_return;
    std::vector<qint64> ids;
    for (const auto& card : cards) ids.push_back(card->id);
    auto running = runBatch(context, std::move(ids), data::BulkNoteAction::SetColour{*colour}, true,
                            [context](int n) { return context->appTexts().colorAppliedToNotes(n); });
    co_await std::move(running);
}

QCoro::Task<void> NoteActions::editTags(CommandContextPtr context, std::optional<TagSetChange> presetChange,
                                        CommandOrigin origin) {
    const auto life = life_.watch();
    auto& editor = services_.editor;
    if (targetsUnsavedEditorNote(origin)) {
        std::optional<TagSetChange> change = presetChange;
        if (!change) {
            // The dialog reads only the ids and tag ids of its targets: one placeholder stands for the
            // note that has no id yet.
            auto placeholder = std::make_shared<NoteSummary>();
            placeholder->tagIds = editor.tagIds();
            auto choosing = context->chooseNoteTags(
                NoteTagsRequest{{placeholder}, services_.board.tagsByName(), tagCreator()});
            change = co_await std::move(choosing);
            if (!life) co_return;
        }
        if (!change) co_return;
        // Builds the full new list: the current tags without the removed ones, in their order,
        // then the added ones not yet present. Tags 1, 2, 3 with 2 removed and 3, 5 added become
        // 1, 3, 5. An id both added and removed ends up present.
        std::vector<qint64> tagIds;
        const std::unordered_set<qint64> removed(change->removed.begin(), change->removed.end());
        for (qint64 id : editor.tagIds())
            if (!removed.contains(id)) tagIds.push_back(id);
        for (qint64 id : change->added)
            if (std::find(tagIds.begin(), tagIds.end(), id) == tagIds.end()) tagIds.push_back(id);
        EditorAttributeChange attributes;
        attributes.tagIds = std::move(tagIds);
        auto updating = editor.updateAttributes(std::move(attributes));
        co_await std::move(updating);
        co_return;
    }
    co_await flushEditor();
    if (!life || !context->mounted()) co_return;
    const auto cards = targetCards(origin);
    if (cards.empty()) co_return;
    std::optional<TagSetChange> change = presetChange;
    if (!change) {
        auto choosing =
            context->chooseNoteTags(NoteTagsRequest{cards, services_.board.tagsByName(), tagCreator()});
        change = co_await std::move(choosing);
        if (!life) co_return;
    }
    // Nothing to add or take off: no batch, and the pending undo stays.
    if (!change || change->isEmpty() || !context->mounted()) co_return;
    std::vector<qint64> ids;
    for (const auto& card : cards) ids.push_back(card->id);
    // The batch receives the difference rather than a finished list, since the targets may carry
    // different tags and must keep the ones the dialog did not touch.
    auto running =
        runBatch(context, std::move(ids), data::BulkNoteAction::ChangeTags{change->added, change->removed},
                 true, [context](int n) { return context->appTexts().tagsChangedOnNotes(n); });
    co_await std::move(running);
}

QCoro::Task<void> NoteActions::togglePin(CommandContextPtr context, CommandOrigin origin) {
    if (targetsUnsavedEditorNote(origin)) {
        EditorAttributeChange change;
        change.pinned = !services_.editor.pinned();
        auto updating = services_.editor.updateAttributes(std::move(change));
        co_await std::move(updating);
        co_return;
    }
    // Both the ids and the new value are worked out before runBatch starts its flush, so they
    // reflect the moment of the command. Without targets runBatch returns at once.
    auto running = runBatch(std::move(context), targetNoteIds(origin),
                            data::BulkNoteAction::SetPinned{pinTargetValue(origin)}, false);
    co_await std::move(running);
}

QCoro::Task<void> NoteActions::togglePrivate(CommandContextPtr context, CommandOrigin origin) {
    const auto life = life_.watch();
    if (targetsUnsavedEditorNote(origin)) {
        const bool value = !services_.editor.isPrivate();
        EditorAttributeChange change;
        change.isPrivate = value;
        auto updating = services_.editor.updateAttributes(std::move(change));
        co_await std::move(updating);
        if (value && life && context->mounted()) context->offerProtection();
        co_return;
    }
    auto ids = targetNoteIds(origin);
    if (ids.empty()) co_return;
    // Decided together with the ids before any wait, so the access check below applies to the same
    // change that is later carried out.
    const bool value = privateTargetValue(origin);
    // Only making notes public needs access to be granted; hiding them goes ahead without asking.
    // Any other answer ends the command with the notes unchanged.
    if (!value) {
        auto checking = services_.privateAccess.check(context->coreTexts().authReasonMakePublic());
        const PrivateAccess access = co_await std::move(checking);
        if (!life) co_return;
        if (access != PrivateAccess::granted) {
            if (context->mounted()) context->showAccessFailure(access);
            co_return;
        }
        if (!context->mounted()) co_return;
    }
    auto running = runBatch(context, std::move(ids), data::BulkNoteAction::SetPrivate{value}, false);
    const auto result = co_await std::move(running);
    // An empty result means the batch failed or did not run, so there is no proposal. The life
    // token is tested too, because runBatch can return a result after this object has ended.
    if (value && result && life && context->mounted()) context->offerProtection();
}

QCoro::Task<void> NoteActions::copyText(CommandContextPtr context) {
    const auto life = life_.watch();
    const auto& texts = context->appTexts();
    auto toast = [&](QString message, ActionToastKind kind = ActionToastKind::info) {
        context->showToast(ActionToast{std::move(message), kind, kActionToastDuration, {}, {}});
    };
    if (targetsOpenNote()) {
        // Takes the text straight from the editor, so typing that is not saved yet is copied as
        // well and no flush is needed.
        const QString text =
            joinTitleAndContent(services_.editor.titleText().text(), services_.editor.contentText().text());
        if (text.isEmpty()) {
            toast(texts.hiddenPrivateNotesNotCopied());
            co_return;
        }
        bool failed = false;
        try {
            auto setting = services_.clipboard.setText(text);
            co_await std::move(setting);
        } catch (...) {
            failed = true;
            logKind(runtime::area::editor, u"falha ao copiar", std::current_exception());
        }
        // After this wait the branch uses the context and its texts but no members, so asking
        // whether the view is mounted is enough.
        if (!context->mounted()) co_return;
        if (failed)
            toast(texts.couldNotChangeNotes(), ActionToastKind::error);
        else
            toast(texts.notesCopied(1));
        co_return;
    }

    co_await flushEditor();
    if (!life || !context->mounted()) co_return;
    const auto cards = services_.board.targetCards();
    if (cards.empty()) co_return;
    std::vector<qint64> kept;
    const bool hidingPrivate = !services_.privateReveal.shown();
    // Private cards are left out while private notes are hidden. With 5 cards, 2 of them private,
    // kept holds 3 and leftOut is 2; once they are revealed, all 5 are copied.
    for (const auto& card : cards)
        if (!(hidingPrivate && card->isPrivate)) kept.push_back(card->id);
    const int leftOut = int(cards.size() - kept.size());
    if (kept.empty()) {
        toast(texts.hiddenPrivateNotesNotCopied());
        co_return;
    }
    bool failed = false;
    try {
        // One store job for all of them (cards hold only a preview), in slices of ids.
        auto reading = services_.notes.readNoteTexts(kept);
        const auto notes = co_await std::move(reading);
        QStringList parts;
        for (const auto& note : notes) {
            QString text = joinTitleAndContent(note.title, note.content);
            // Empty notes are skipped so that the joined text has no runs of blank separators.
            if (!text.isEmpty()) parts.push_back(std::move(text));
        }
        // Nothing to copy at all: the clipboard keeps what the user had there, and the toast still counts
        // the notes, empty ones included.
        if (!parts.isEmpty()) {
            auto setting = services_.clipboard.setText(parts.join(QStringLiteral("\n\n")));
            co_await std::move(setting);
        }
    } catch (...) {
        failed = true;
        logKind(runtime::area::mural, u"falha ao copiar", std::current_exception());
    }
    if (!life || !context->mounted()) co_return;
    if (failed) {
        toast(texts.couldNotChangeNotes(), ActionToastKind::error);
        co_return;
    }
    // Counts the notes kept, not the texts joined, and appends the number left out when there is
    // one: 3 copied, then 2 left out in the example above.
    QString message = texts.notesCopied(qint64(kept.size()));
    if (leftOut > 0) message += QStringLiteral(" · ") + texts.privateNotesLeftOut(leftOut);
    toast(std::move(message));
}

// Both sides are trimmed, and the blank line between them appears only when both have text. A
// title of spaces with content "b" gives "b"; two blank sides give an empty string, which copyText
// treats as nothing to copy.
QString joinTitleAndContent(const QString& title, const QString& content) {
    const QString t = title.trimmed();
    const QString c = content.trimmed();
    if (t.isEmpty()) return c;
    if (c.isEmpty()) return t;
    return t + QStringLiteral("\n\n") + c;
}

QCoro::Task<void> toggleShowPrivateNotes(CommandContextPtr context, PrivateReveal& reveal,
                                         PrivateNotesAccessPort& access) {
    // Hiding needs no permission, so it happens at once, without a wait.
    if (reveal.shown()) {
        reveal.hide();
        co_return;
    }
    // A granted request shows the private notes by itself, so nothing is left to do here but
    // report other answers, provided the view is still there.
    auto asking = access.requestShow(context->coreTexts().authReasonShowPrivate());
    const PrivateAccess answer = co_await std::move(asking);
    if (answer != PrivateAccess::granted && context->mounted()) context->showAccessFailure(answer);
}

}  // namespace pebbla::board
