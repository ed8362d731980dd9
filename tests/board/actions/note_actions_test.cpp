/*
 * Drives the note commands of NoteActions and checks what they leave behind: database rows,
 * toasts, the pending undo and the clipboard. A typical test stores its notes first, calls start()
 * so the board loads them, picks targets through the selection, focus or open note, then runs a
 * command and reads the results. The fake context, clock, clipboard and access check belong to the
 * fixture, so toasts, questions and the pending undo build up across the commands within one test.
 * Two tables run single commands over fixed sets of four notes, while the other tests follow
 * longer sequences such as undo, paging and failures.
 */
#include "platform/runtime/shared_result.h"
#include "tests/board/actions/actions_fixture.h"

#include <algorithm>

namespace pebbla::test {
namespace {

using data::BulkNoteAction::SetPinned;

// Adds snapshots and toast helpers to the shared fixture. The snapshots read the tables directly,
// so they show what was stored and not what the board believes.
class NoteActionsTest : public ActionsTest {
  protected:
    // Ordered by id so that two snapshots can be compared with ==. trashed_at is compared by its
    // exact value, deleted_at only by whether it is set, and title and content are not covered.
    Rows noteColumns() {
        return rows(
            "SELECT id, color, is_pinned, is_private, trashed_at, deleted_at IS NULL FROM note_model "
            "ORDER BY id");
    }
    // Sorting on both columns makes two snapshots equal when the same notes carry the same tags,
    // whatever order the links were written in.
    Rows tagLinks() { return rows("SELECT note_id, tag_id FROM note_tag_model ORDER BY note_id, tag_id"); }
    // Writes through the attributes service and not through NoteActions, so arranging a colour
    // leaves no toast behind. A board that has already loaded needs a reloadBoard() before its
    // cards show the new colour.
    void setColour(qint64 id, data::PostItColor colour) {
        EXPECT_TRUE(runTask(attributes.call(data::NoteAttributesChange{id, {}, {}, colour, {}})).has_value());
    }
    // Needs at least one toast: back() on an empty container is undefined. Tests that may have
    // none check context->toasts first.
    ActionToast& lastToast() { return context->toasts.back(); }
    // Presses the Undo of the last toast, as the toast queue would run it.
    void pressUndo() {
        // Guards the call below against an empty callback. A failed ASSERT returns from this
        // helper only, so the calling test still carries on.
        ASSERT_TRUE(lastToast().onAction);
        lastToast().onAction();
        // The callback hands back no task to wait for, so the queue is drained before the caller
        // looks at the rows.
        drain();
    }
};

// Move to Trash over the usual target sets: nothing, the open note, a focused card, and a selection
// mixing live, trashed and private notes.
struct TrashCase {
    // Becomes part of the test's name once its spaces are replaced, so it must be unique within
    // the table.
    const char* name;
    // A plain function pointer, which the table's lambdas can fill because they capture nothing.
    // The ids arrive in the order a, b, c, d.
    void (*arrange)(ActionsTest& test, const std::vector<qint64>& ids);
    // The full expected set, not just the newly moved notes. Index 2 is in every row because the
    // test puts that note in the Trash beforehand.
    std::vector<int> trashedAfter;  // indexes of the notes in the Trash afterwards
    const char* toast;              // none: no toast and no undo
};

// The public wrappers are for the lambdas in the table, which are not members and so can't reach
// the protected parts of the fixture.
class MoveToTrashTargets : public NoteActionsTest, public testing::WithParamInterface<TrashCase> {
  public:
    void focus(qint64 id) { controller->focusNote(id); }
    void selectIds(std::initializer_list<qint64> ids) { select(ids); }
    void open(qint64 id) { openNote(id); }
};

const TrashCase kTrashCases[] = {
    {"nothing", [](ActionsTest&, const std::vector<qint64>&) {}, {2}, nullptr},
    {"open note",
     [](ActionsTest& t, const std::vector<qint64>& ids) { static_cast<MoveToTrashTargets&>(t).open(ids[1]); },
     {1, 2},
     "1 note moved to the Trash"},
    {"focused card",
     [](ActionsTest& t, const std::vector<qint64>& ids) {
         // The downcast is valid because this table feeds only MoveToTrashTargets, whose test
         // passes *this.
         static_cast<MoveToTrashTargets&>(t).focus(ids[0]);
     },
     {0, 2},
     "1 note moved to the Trash"},
    {"mixed selection",
     [](ActionsTest& t, const std::vector<qint64>& ids) {
         // Three notes are selected but the toast counts two: a and d move, while c was in the
         // Trash already. The private d is moved and counted like any other note.
         static_cast<MoveToTrashTargets&>(t).selectIds({ids[0], ids[2], ids[3]});
     },
     {0, 2, 3},
     "2 notes moved to the Trash"},
};

TEST_P(MoveToTrashTargets, TrashesTheTargetsAndCountsWhatChanged) {
    const TrashCase& c = GetParam();
    // A braced list is evaluated from left to right, so the indexes match the order of creation: a
    // is 0 and d, the private one, is 3.
    const std::vector<qint64> ids{addNote(QStringLiteral("a")), addNote(QStringLiteral("b")),
                                  addNote(QStringLiteral("c")),
                                  addNote(QStringLiteral("d"), {}, false, true)};
    // Done before start(), so the first load already finds c in the Trash.
    trashNow(ids[2]);
    start();
    c.arrange(*this, ids);
    run(actions->moveToTrash(context));
    // Checks all four notes, so a command that moves more than its targets fails just like one
    // that moves too few.
    for (int i = 0; i < 4; ++i) {
        const bool expected =
            std::find(c.trashedAfter.begin(), c.trashedAfter.end(), i) != c.trashedAfter.end();
        EXPECT_EQ(inTrash(ids[i]), expected) << "note " << i;
    }
    // With no target the command must be silent: no toast, and nothing for a later Undo to act on.
    if (!c.toast) {
        EXPECT_TRUE(context->toasts.empty());
        EXPECT_EQ(actions->pendingUndo(), nullptr);
        return;
    }
    ASSERT_EQ(context->toasts.size(), 1u);
    EXPECT_EQ(lastToast().message, QString::fromUtf8(c.toast));
    EXPECT_EQ(lastToast().actionLabel, QStringLiteral("Undo"));
    // The toast with Undo is expected to stay for 6000 ms; the one shown after emptying the Trash
    // stays for 5000 ms.
    EXPECT_EQ(lastToast().duration, 6000ms);
    EXPECT_NE(actions->pendingUndo(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Targets, MoveToTrashTargets, testing::ValuesIn(kTrashCases),
                         [](const testing::TestParamInfo<TrashCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "open note" becomes "open_note".
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

TEST_F(NoteActionsTest, UndoRestoresThePriorRowsWithinSixSecondsOnly) {
    const qint64 a = addNote(QStringLiteral("a"));
    const qint64 b = addNote(QStringLiteral("b"));
    const qint64 c = addNote(QStringLiteral("c"));
    const qint64 red = addTag(QStringLiteral("red"));
    // The three notes start out different: a has a named colour, b a custom one and c none. An
    // undo that wrote one colour back to all of them would fail the comparison below.
    setColour(a, data::PostItColor::named(data::NoteColor::blue));
    setColour(b, data::PostItColor::custom(0x123456));
    start();
    const Rows before = noteColumns();

    select({a, b, c});
    run(actions->changeColour(context, data::PostItColor::custom(0xABCDEF)));
    EXPECT_EQ(lastToast().message, QStringLiteral("Color applied to 3 notes"));
    // Without this check, a command that changed nothing would also pass the undo comparison that
    // follows.
    EXPECT_NE(noteColumns(), before);
    pressUndo();
    EXPECT_EQ(noteColumns(), before);
    EXPECT_EQ(actions->pendingUndo(), nullptr);
    EXPECT_GE(context->dismissals, 1);

    // Tags: the exact prior tag sets come back.
    const Rows linksBefore = tagLinks();
    // The first set of a TagSetChange is added and the second removed. The selection made above
    // still stands, so the command reaches all three notes again.
    run(actions->editTags(context, TagSetChange{{red}, {}}));
    EXPECT_EQ(lastToast().message, QStringLiteral("Tags changed on 3 notes"));
    EXPECT_NE(tagLinks(), linksBefore);
    pressUndo();
    EXPECT_EQ(tagLinks(), linksBefore);

    // Six seconds later the same Undo does nothing.
    run(actions->moveToTrash(context));
    EXPECT_TRUE(inTrash(a));
    // Moves the test clock by exactly kUndoTime, so the undo must already be gone at the limit
    // itself and not only after it. Draining then lets the expiry run.
    time.advance(NoteActions::kUndoTime);
    drain();
    EXPECT_EQ(actions->pendingUndo(), nullptr);
    // The test still holds the expired toast's callback. Calling it must be harmless, and the
    // three notes stay in the Trash.
    pressUndo();
    EXPECT_TRUE(inTrash(a) && inTrash(b) && inTrash(c));
}

TEST_F(NoteActionsTest, ANewerCommandReplacesThePendingUndo) {
    const qint64 a = addNote(QStringLiteral("a"));
    const qint64 b = addNote(QStringLiteral("b"));
    start();
    select({a});
    run(actions->moveToTrash(context));
    // Copied out, because lastToast() will refer to the restore's toast by the time this callback
    // is tried.
    auto firstUndo = lastToast().onAction;
    ASSERT_TRUE(firstUndo);

    // A restore is not undoable: it drops the pending undo, and the first toast's Undo does nothing.
    controller->showSection(MuralSection::trash());
    // Lets the change of section settle before a card in it is selected.
    drain();
    select({a});
    run(actions->restore(context));
    EXPECT_EQ(lastToast().message, QStringLiteral("1 note restored"));
    EXPECT_FALSE(lastToast().actionLabel);
    EXPECT_EQ(actions->pendingUndo(), nullptr);
    firstUndo();
    drain();
    EXPECT_FALSE(inTrash(a));

    // Two undoable commands: only the later one can be undone.
    controller->showSection(MuralSection::mural());
    drain();
    select({a});
    run(actions->moveToTrash(context));
    auto trashUndo = lastToast().onAction;
    select({b});
    run(actions->togglePin(context));
    EXPECT_TRUE(stored(b).isPinned);
    EXPECT_EQ(actions->pendingUndo(), nullptr);  // pinning is not undoable and replaces it
    // The pin has already dropped this undo, so the old callback finds nothing to do. Had it still
    // worked, a would have left the Trash.
    trashUndo();
    drain();
    EXPECT_TRUE(inTrash(a));
}

TEST_F(NoteActionsTest, MoreThanTwoHundredIdsShowProgressAndKeepTheComputerAwake) {
    std::vector<qint64> ids;
    onDatabase([&](data::Connection& c) {
        // All 201 inserts share one transaction, so the notes are stored together or not at all.
        data::runInTransaction(c, [&] {
            for (int i = 0; i < 201; ++i)
                ids.push_back(notes.createNote(
                    c, data::NoteDraft{QString::number(i), {}, {}, {}, false, false}, time.nowSeconds()));
            return 0;
        });
    });
    start();
    // Exactly 200 ids, the largest batch that must still run quietly: no keep-awake and no
    // progress count. One more id crosses the limit.
    const std::vector<qint64> first200(ids.begin(), ids.begin() + 200);

    auto result = run(actions->runBatch(context, first200, SetPinned{true}));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->changedIds.size(), 200u);
    EXPECT_EQ(keepAwake.runs, 0);
    EXPECT_EQ(actions->progressCount(), std::nullopt);

    // Earlier work has raised notifications too, so only the difference from here on is checked.
    const int notifiedBefore = notifications;
    result = run(actions->runBatch(context, ids, SetPinned{false}));
    ASSERT_TRUE(result);
    // changedIds lists only the notes whose value really changed: 201 were asked for, 200 had been
    // pinned above.
    EXPECT_EQ(result->changedIds.size(), 200u);  // the last one was never pinned
    EXPECT_EQ(keepAwake.runs, 1);
    // Recorded by the fake while the batch runs, since the count is cleared again once it ends. It
    // is the number of ids given, 201, and not the 200 that changed.
    EXPECT_EQ(keepAwake.progressDuringRun, 201);
    EXPECT_EQ(actions->progressCount(), std::nullopt);
    EXPECT_GE(notifications - notifiedBefore, 2);
}

TEST_F(NoteActionsTest, RunBatchWithNoIdsTouchesNothingAndAFailureKeepsTheUndo) {
    const qint64 a = addNote(QStringLiteral("a"));
    start();
    select({a});
    run(actions->moveToTrash(context));
    // Kept so that the checks below can tell the very same undo from a new one that merely looks
    // alike.
    const auto pending = actions->pendingUndo();
    ASSERT_NE(pending, nullptr);
    const int loads = controller->loadCounter();

    // An empty list gives an empty result. It doesn't clear the pending undo or cause a reload,
    // hence the two checks that follow.
    EXPECT_FALSE(run(actions->runBatch(context, {}, SetPinned{true})));
    EXPECT_EQ(actions->pendingUndo(), pending);
    EXPECT_EQ(controller->loadCounter(), loads);

    // Makes the batch fail while it is being recorded. The note must then still be in the Trash,
    // so no half of the change remains.
    recorder.failAtRecordCall(1);
    // The function supplies the success message. It must not be used here: the last toast has to
    // be the error one.
    EXPECT_FALSE(run(actions->runBatch(context, {a}, data::BulkNoteAction::Restore{}, false,
                                       [](int) { return QStringLiteral("restored"); })));
    EXPECT_TRUE(inTrash(a));
    EXPECT_EQ(actions->pendingUndo(), pending);
    EXPECT_EQ(lastToast().message, QStringLiteral("Couldn't change the notes. Nothing was changed."));
    EXPECT_EQ(lastToast().kind, ActionToastKind::error);
    EXPECT_TRUE(loggedLine(QStringLiteral("mural: falha no lote: ")));
}

TEST_F(NoteActionsTest, DeleteForeverAsksWithCancelAndDeletesOnlyWhenConfirmed) {
    const qint64 a = addNote(QStringLiteral("a"));
    const qint64 b = addNote(QStringLiteral("b"));
    trashNow(a);
    trashNow(b);
    start();
    controller->showSection(MuralSection::trash());
    drain();
    select({a, b});

    // The answer has to be in place before the command runs, because the context gives it as soon
    // as the question is put.
    context->confirmAnswers = {false};
    run(actions->deleteForever(context));
    ASSERT_EQ(context->questions.size(), 1u);
    // A recorded question is a single string whose parts are separated by " / ".
    EXPECT_EQ(context->questions[0], QStringLiteral("Delete 2 notes forever? / Delete forever"));
    // live() is about deletion, not about the Trash: both notes are in the Trash here and still
    // count as live.
    EXPECT_TRUE(live(a) && live(b));
    EXPECT_TRUE(context->toasts.empty());

    context->confirmAnswers = {true};
    // Nothing is selected again, so this also relies on the selection surviving the cancelled
    // attempt.
    run(actions->deleteForever(context));
    EXPECT_FALSE(live(a) || live(b));
    EXPECT_EQ(lastToast().message, QStringLiteral("2 notes deleted forever"));
    EXPECT_FALSE(lastToast().actionLabel);
}

TEST_F(NoteActionsTest, EmptyTrashAsksOnlyWhenThereIsSomethingToDelete) {
    const qint64 a = addNote(QStringLiteral("a"));
    start();
    // No answer is prepared, because an empty Trash must end the command before it asks.
    run(actions->emptyTrash(context));
    EXPECT_TRUE(context->questions.empty());

    trashNow(a);
    // trashNow() changes the store without telling the board, which would otherwise still see an
    // empty Trash.
    reloadBoard();
    context->confirmAnswers = {true};
    run(actions->emptyTrash(context));
    // Compares the whole list, so it also proves that the first call asked nothing. A single note
    // has its own wording, without a number.
    EXPECT_EQ(context->questions,
              QStringList{QStringLiteral("Delete the note in the Trash forever? / Empty Trash")});
    EXPECT_FALSE(live(a));
    EXPECT_EQ(lastToast().message, QStringLiteral("1 note deleted forever"));
    EXPECT_EQ(lastToast().duration, 5000ms);
}

// Right after start-up a big Trash shows only its first cards; emptying it then deletes all of it.
TEST_F(NoteActionsTest, EmptyTrashWhileOnlyTheFirstCardsAreInDeletesTheWholeTrash) {
    // Five more than one page, so the first page can't hold the whole Trash.
    const int count = BoardController::firstPageSize + 5;
    std::vector<qint64> ids;
    // The time is read once, before the database work starts, and every note gets that same value
    // for creation and trashing.
    onDatabase([&, now = time.nowSeconds()](data::Connection& c) {
        for (int i = 0; i < count; ++i) {
            ids.push_back(notes.createNote(
                c, data::NoteDraft{QStringLiteral("n%1").arg(i), {}, {}, {}, false, false}, now));
            notes.setNoteTrashedAt(c, ids.back(), now);
        }
        return 0;
    });
    // Set before start(), so that the board opens on the Trash and its first page is made of
    // trashed notes.
    preferences.values[BoardOptionsStore::sectionKey] = QStringLiteral("trash");
    // The whole board's loads wait until the test lets them go; the first page does not.
    runtime::SharedResult<void> gate;
    bool holding = true;
    // Replaces the fixture's controller with one whose loads can be held back. The editor and the
    // actions are then rebuilt in turn, because NoteActions is handed both and would otherwise
    // still refer to the replaced objects.
    controller = std::make_unique<BoardController>(
        BoardControllerServices{[&](NoteSearchQuery query) -> QCoro::Task<BoardNotes> {
                                    // A query without a limit is a load of the whole board and
                                    // waits at the gate; the first page carries a limit and
                                    // passes.
                                    if (holding && !query.limit) co_await gate.wait();
                                    co_return co_await load.call(std::move(query));
                                },
                                notes, reveal, options, time});
    editor = std::make_unique<NoteEditorController>(
        NoteEditorServices{notes, watch, save, attributes, trash, restoreNote, discardBlank, listTags, reveal,
                           devices, preferences, time, time});
    editor->init();
    actions = std::make_unique<NoteActions>(NoteActionsServices{
        *controller, *editor, bulk, emptyTrash, saveTag, notes, reveal, access, clipboard, keepAwake, time});
    // Only started, not run to its end: the full load inside it can't finish until the gate opens.
    auto started = controller->start();
    drain();
    ASSERT_TRUE(controller->loaded());
    // The state the test is about: cards are on show, but the board knows it hasn't got all of
    // them.
    ASSERT_FALSE(controller->complete());
    ASSERT_EQ(controller->trash()->cards.size(), std::size_t(BoardController::firstPageSize));

    context->confirmAnswers = {true};
    // Kept as a task for the same reason, since the command has to wait for the rest of the Trash
    // before it can ask.
    auto emptying = actions->emptyTrash(context);
    drain();
    EXPECT_TRUE(context->questions.empty()) << "asks only once the whole Trash is known";
    // Cleared before the gate opens, so a load that begins while the waiting ones resume goes
    // straight through.
    holding = false;
    gate.setValue();
    run(std::move(emptying));
    runTask(std::move(started));
    ASSERT_EQ(context->questions.size(), 1u);
    // The number must be the whole Trash, firstPageSize + 5, and not the firstPageSize cards that
    // were on show when the command began.
    EXPECT_TRUE(
        context->questions[0].startsWith(QStringLiteral("Delete the %1 notes in the Trash").arg(count)))
        << context->questions[0].toStdString();
    EXPECT_TRUE(std::none_of(ids.begin(), ids.end(), [&](qint64 id) { return live(id); }));
}

// The editor's own buttons act on the note it shows, even while another card is the only selection.
TEST_F(NoteActionsTest, TheEditorsButtonsActOnTheOpenNoteWhateverIsSelected) {
    const qint64 open = addNote(QStringLiteral("open"));
    const qint64 other = addNote(QStringLiteral("other"));
    start();
    openNote(open);
    // Selecting another card moves the default target away from the open note, so the two origins
    // now give different answers.
    select({other});
    EXPECT_FALSE(actions->targetsOpenNote());
    EXPECT_EQ(actions->targetNoteIds(), std::vector<qint64>{other});
    EXPECT_EQ(actions->targetNoteIds(CommandOrigin::openNote), std::vector<qint64>{open});

    // The origin overrides the selection for this one call. Each step checks both notes, to catch
    // a command that reaches the selected card as well.
    run(actions->togglePin(context, CommandOrigin::openNote));
    EXPECT_TRUE(stored(open).isPinned);
    EXPECT_FALSE(stored(other).isPinned);

    run(actions->changeColour(context, data::PostItColor::named(data::NoteColor::green),
                              CommandOrigin::openNote));
    EXPECT_EQ(stored(open).color, data::PostItColor::named(data::NoteColor::green));
    // A default PostItColor means that the note has no colour of its own.
    EXPECT_EQ(stored(other).color, data::PostItColor());

    run(actions->moveToTrash(context, CommandOrigin::openNote));
    EXPECT_TRUE(inTrash(open));
    EXPECT_FALSE(inTrash(other));

    // The menu's command keeps the rule: the selected card.
    run(actions->togglePin(context));
    EXPECT_TRUE(stored(other).isPinned);
}

TEST_F(NoteActionsTest, PinAndPrivateFollowTheMixedRuleAndMakingPublicNeedsAccess) {
    const qint64 a = addNote(QStringLiteral("a"), {}, true);
    const qint64 b = addNote(QStringLiteral("b"));
    start();
    select({a, b});
    // With a pinned and b not, the target value is true: a mixed selection is pinned as a whole,
    // and only one that is fully pinned gets unpinned.
    EXPECT_TRUE(actions->pinTargetValue());
    run(actions->togglePin(context));
    EXPECT_TRUE(stored(a).isPinned && stored(b).isPinned);
    // The same call now unpins, as both notes are pinned. There is no reload in between, so the
    // first command must have left the board up to date.
    run(actions->togglePin(context));
    EXPECT_FALSE(stored(a).isPinned || stored(b).isPinned);

    run(actions->togglePrivate(context));
    EXPECT_TRUE(stored(a).isPrivate && stored(b).isPrivate);
    // One offer for the whole command, although two notes became private.
    EXPECT_EQ(context->offers, 1);

    access.answer = PrivateAccess::denied;
    // Both notes are private, so this toggle would make them public and has to ask. A refusal
    // leaves both as they were.
    run(actions->togglePrivate(context));
    EXPECT_TRUE(stored(a).isPrivate && stored(b).isPrivate);
    EXPECT_EQ(context->accessFailures, std::vector<PrivateAccess>{PrivateAccess::denied});
    // A single reason in the list also shows that making the notes private asked for nothing.
    EXPECT_EQ(access.reasons, QStringList{QStringLiteral("To make this note public")});
}

TEST_F(NoteActionsTest, ANewNoteNotYetStoredTakesItsValuesInTheEditor) {
    start();
    // Creates a note that exists only in the editor, with no row yet, so the commands have to
    // change the editor's values and not the store.
    ASSERT_TRUE(run(editor->newNote()));
    ASSERT_TRUE(actions->targetsUnsavedEditorNote());
    context->colourAnswers = {data::PostItColor::custom(0x336699)};
    run(actions->changeColour(context));
    EXPECT_EQ(editor->colour(), data::PostItColor::custom(0x336699));
    run(actions->togglePin(context));
    EXPECT_TRUE(editor->pinned());
    // Trash on a blank new note discards it: nothing is stored.
    run(actions->moveToTrash(context));
    // rows() gives values as text, hence the "0". The earlier colour and pin changes must not have
    // stored the note either.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM note_model"), (Rows{{QStringLiteral("0")}}));
    EXPECT_TRUE(context->toasts.empty());
}

TEST_F(NoteActionsTest, ColourOpensAtTheSharedColourOrNone) {
    const qint64 a = addNote(QStringLiteral("a"));
    const qint64 b = addNote(QStringLiteral("b"));
    setColour(a, data::PostItColor::named(data::NoteColor::pink));
    setColour(b, data::PostItColor::named(data::NoteColor::pink));
    start();
    select({a, b});
    // No colour answer is prepared, so the dialog closes without a choice and the command ends
    // with no toast.
    run(actions->changeColour(context));  // dismissed
    setColour(b, data::PostItColor::named(data::NoteColor::gray));
    reloadBoard();
    run(actions->changeColour(context));
    // The first dialog opened with pink, shared by both notes. Once b is gray there is no common
    // colour, so the second opened with none.
    EXPECT_EQ(context->colourDialogs,
              (std::vector<data::PostItColor>{data::PostItColor::named(data::NoteColor::pink),
                                              data::PostItColor()}));
    EXPECT_TRUE(context->toasts.empty());
}

TEST_F(NoteActionsTest, ATagsChangeWithNoDifferenceRunsNoBatchAndKeepsTheUndo) {
    const qint64 a = addNote(QStringLiteral("a"));
    start();
    select({a});
    run(actions->moveToTrash(context));
    const auto pending = actions->pendingUndo();
    controller->showSection(MuralSection::mural());
    const qint64 b = addNote(QStringLiteral("b"));
    reloadBoard();
    select({b});
    // Read after the reload above, so that only loads caused by the command itself would change
    // it.
    const int loads = controller->loadCounter();
    // The dialog is answered, but with nothing to add or remove, which must count as no command at
    // all.
    context->tagAnswers = {TagSetChange{}};
    run(actions->editTags(context));
    ASSERT_EQ(context->tagRequests.size(), 1u);
    EXPECT_EQ(actions->pendingUndo(), pending);
    EXPECT_EQ(controller->loadCounter(), loads);
    // That one toast comes from the move to the Trash.
    EXPECT_EQ(context->toasts.size(), 1u);
}

// Copy: hidden private notes are left out, and targets that hold no text leave the clipboard alone while
// the toast still counts them.
TEST_F(NoteActionsTest, CopyLeavesOutHiddenPrivateNotesAndNeverCopiesNothing) {
    const qint64 a = addNote(QStringLiteral("Title"), QStringLiteral("Body"));
    const qint64 b = addNote(QString(), QStringLiteral("Only content"));
    const qint64 secret = addNote(QStringLiteral("Secret"), {}, false, true);
    const qint64 blank1 = addNote(QStringLiteral("  "));
    const qint64 blank2 = addNote(QString());
    start();

    select({a, b, secret});
    run(actions->copyText(context));
    // b comes before a, although a was created first and named first. A blank line separates the
    // notes, and also the title from the body within a note.
    EXPECT_EQ(clipboard.text, QStringLiteral("Only content\n\nTitle\n\nBody"));
    EXPECT_EQ(lastToast().message, QStringLiteral("2 notes copied · 1 private note was left out"));

    select({secret});
    run(actions->copyText(context));
    EXPECT_EQ(lastToast().message,
              QStringLiteral("Hidden private notes aren't copied. Show private notes to copy them."));
    // Still the single write from the first copy: a selection of only hidden notes explains itself
    // and leaves the clipboard as it was.
    EXPECT_EQ(clipboard.writes, 1);

    const auto shown = context->toasts.size();
    // One title is only spaces and the other is empty, so both notes give no text once trimmed.
    select({blank1, blank2});
    run(actions->copyText(context));
    EXPECT_EQ(clipboard.writes, 1);
    EXPECT_EQ(clipboard.text, QStringLiteral("Only content\n\nTitle\n\nBody"));
    EXPECT_EQ(context->toasts.size(), shown + 1);
    EXPECT_EQ(lastToast().message, QStringLiteral("2 notes copied"));

    clipboard.fail = true;
    select({a});
    run(actions->copyText(context));
    EXPECT_EQ(lastToast().kind, ActionToastKind::error);
    EXPECT_TRUE(loggedLine(QStringLiteral("mural: falha ao copiar: ")));
}

TEST(JoinTitleAndContent, TrimsAndJoinsWithABlankLine) {
    // Both parts are trimmed first, and the blank line appears only when both still hold text. A
    // lone part is returned without a separator.
    EXPECT_EQ(joinTitleAndContent(QStringLiteral(" T "), QStringLiteral(" C\n")), QStringLiteral("T\n\nC"));
    EXPECT_EQ(joinTitleAndContent(QStringLiteral("T"), QStringLiteral("  ")), QStringLiteral("T"));
    EXPECT_EQ(joinTitleAndContent(QString(), QStringLiteral("C")), QStringLiteral("C"));
    EXPECT_EQ(joinTitleAndContent(QString(), QString()), QString());
}

TEST_F(NoteActionsTest, ShowingPrivateNotesAsksAndHidingDoesNot) {
    start();
    access.answer = PrivateAccess::denied;
    run(toggleShowPrivateNotes(context, reveal, access));
    EXPECT_FALSE(reveal.shown());
    EXPECT_EQ(context->accessFailures.size(), 1u);
    access.answer = PrivateAccess::granted;
    run(toggleShowPrivateNotes(context, reveal, access));
    EXPECT_TRUE(reveal.shown());
    run(toggleShowPrivateNotes(context, reveal, access));
    EXPECT_FALSE(reveal.shown());
    // Three toggles but two requests: the refused one and the granted one. Hiding went through
    // without asking.
    EXPECT_EQ(access.reasons.size(), 2);
}

TEST_F(NoteActionsTest, AContextThatIsGoneShowsNoToast) {
    const qint64 a = addNote(QStringLiteral("a"));
    start();
    select({a});
    // Stands for a view that has closed before the command gets going.
    context->isMounted = false;
    run(actions->togglePin(context));
    EXPECT_FALSE(stored(a).isPinned);  // stopped after the editor flush
    EXPECT_TRUE(context->toasts.empty());
}

}  // namespace
}  // namespace pebbla::test

namespace pebbla::test {
namespace {

// Every stored-note command over the usual targets: nothing, one card, a selection of several, in the
// board and in the Trash. Four notes: a, b (pinned), c (in the Trash), d (private). Each note's state is
// written as letters: p pinned, v private, t in the Trash, x deleted, c coloured, g tagged ("-": none).
class CommandTargets;
// One row of the command table. The expected text covers all four notes, so changes to notes that
// weren't selected show up as well.
struct CommandCase {
    const char* name;
    bool trashSection;
    // Indexes into a, b, c, d, turned into ids when the test runs.
    std::vector<int> selected;
    QCoro::Task<void> (*command)(CommandTargets& test);
    const char* after;
    const char* toast;  // none: no toast
};

// ids, tag and the two accessors are public so that the table's lambdas can use them from outside
// the class.
class CommandTargets : public NoteActionsTest, public testing::WithParamInterface<CommandCase> {
  public:
    std::vector<qint64> ids;
    qint64 tag = 0;
    NoteActions& acts() { return *actions; }
    CommandContextPtr ctx() { return context; }

    // Letters are added in the fixed order p, v, t, c, g, so a state has just one spelling: a
    // private note in the Trash is "vt", not "tv". The notes are joined by spaces in the order of
    // ids.
    QString describe() {
        QStringList states;
        for (qint64 id : ids) {
            QString s;
            // A deleted note is written as x alone, and its other values are not read.
            if (!live(id)) {
                states << QStringLiteral("x");
                continue;
            }
            const auto note = stored(id);
            if (note.isPinned) s += u'p';
            if (note.isPrivate) s += u'v';
            if (note.trashedAt) s += u't';
            // Only custom colours count; a note with a named colour would read as if it had none.
            if (note.color.isCustom()) s += u'c';
            if (!tagIdsOf(id).empty()) s += u'g';
            states << (s.isEmpty() ? QStringLiteral("-") : s);
        }
        return states.join(u' ');
    }
};

// Must be a custom colour, or describe() would not show it.
const data::PostItColor kTeal = data::PostItColor::custom(0xFF2A9D8Fu);

// Each row starts from "- p t v". For "colour many", indexes 0, 1 and 3 gain a c, which gives "c
// pc t vc" and a count of 3. Restoring or deleting live notes and colouring a trashed one change
// nothing and stay silent, whereas the private toggle does work in the Trash.
const CommandCase kCommandCases[] = {
    {"restore nothing",
     true,
     {},
     [](CommandTargets& t) { return t.acts().restore(t.ctx()); },
     "- p t v",
     nullptr},
    {"restore one",
     true,
     {2},
     [](CommandTargets& t) { return t.acts().restore(t.ctx()); },
     "- p - v",
     "1 note restored"},
    {"restore live notes",
     false,
     {0, 1},
     [](CommandTargets& t) { return t.acts().restore(t.ctx()); },
     "- p t v",
     nullptr},
    {"delete forever one",
     true,
     {2},
     [](CommandTargets& t) { return t.acts().deleteForever(t.ctx(), true); },
     "- p x v",
     "1 note deleted forever"},
    {"delete forever live notes",
     false,
     {0, 1},
     [](CommandTargets& t) { return t.acts().deleteForever(t.ctx(), true); },
     "- p t v",
     nullptr},
    {"colour nothing",
     false,
     {},
     [](CommandTargets& t) { return t.acts().changeColour(t.ctx(), kTeal); },
     "- p t v",
     nullptr},
    {"colour one",
     false,
     {0},
     [](CommandTargets& t) { return t.acts().changeColour(t.ctx(), kTeal); },
     "c p t v",
     "Color applied to 1 note"},
    {"colour many",
     false,
     {0, 1, 3},
     [](CommandTargets& t) { return t.acts().changeColour(t.ctx(), kTeal); },
     "c pc t vc",
     "Color applied to 3 notes"},
    {"colour in the Trash",
     true,
     {2},
     [](CommandTargets& t) { return t.acts().changeColour(t.ctx(), kTeal); },
     "- p t v",
     nullptr},
    {"tags many",
     false,
     {0, 1, 3},
     [](CommandTargets& t) {
         // The tag is read from the fixture when the command runs, because its id isn't known
         // while the table is being built.
         return t.acts().editTags(t.ctx(), TagSetChange{{t.tag}, {}});
     },
     "g pg t vg",
     "Tags changed on 3 notes"},
    {"pin mixed",
     false,
     {0, 1},
     [](CommandTargets& t) { return t.acts().togglePin(t.ctx()); },
     "p p t v",
     nullptr},
    {"pin all pinned",
     false,
     {1},
     [](CommandTargets& t) { return t.acts().togglePin(t.ctx()); },
     "- - t v",
     nullptr},
    {"private mixed",
     false,
     {0, 1, 3},
     [](CommandTargets& t) { return t.acts().togglePrivate(t.ctx()); },
     "v pv t v",
     nullptr},
    {"private in the Trash",
     true,
     {2},
     [](CommandTargets& t) { return t.acts().togglePrivate(t.ctx()); },
     "- p vt v",
     nullptr},
    {"trash with a private note",
     false,
     {0, 3},
     [](CommandTargets& t) { return t.acts().moveToTrash(t.ctx()); },
     "t p t vt",
     "2 notes moved to the Trash"},
};

TEST_P(CommandTargets, ChangesTheTargetsAndCountsWhatChanged) {
    const CommandCase& c = GetParam();
    ids = {addNote(QStringLiteral("a")), addNote(QStringLiteral("b"), {}, true), addNote(QStringLiteral("c")),
           addNote(QStringLiteral("d"), {}, false, true)};
    tag = addTag(QStringLiteral("T"));
    trashNow(ids[2]);
    start();
    if (c.trashSection) {
        controller->showSection(MuralSection::trash());
        reloadBoard();
    }
    // An empty `selected` gives an empty set, so the "nothing" rows run with no selection at all.
    SelectionSet::IdSet chosen;
    for (int i : c.selected) chosen.insert(ids[i]);
    controller->selection().setSelection(chosen, std::nullopt, std::nullopt);
    // Checks the starting state that the expected strings build on, so a change in the setup fails
    // here and not as a puzzling result after the command.
    ASSERT_EQ(describe(), QStringLiteral("- p t v"));

    run(c.command(*this));
    EXPECT_EQ(describe(), QString::fromUtf8(c.after));
    if (!c.toast) {
        EXPECT_TRUE(context->toasts.empty()) << context->toastTexts().join(u'|').toStdString();
        return;
    }
    ASSERT_EQ(context->toasts.size(), 1u);
    EXPECT_EQ(lastToast().message, QString::fromUtf8(c.toast));
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandTargets, testing::ValuesIn(kCommandCases),
                         [](const testing::TestParamInfo<CommandCase>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

}  // namespace
}  // namespace pebbla::test
