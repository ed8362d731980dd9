/*
 * Runs bulk note actions against a small fixed set of notes and compares the rows before the
 * action, after it and after its undo. SetUp builds three tags and four notes, one of them
 * coloured and one in the Trash; apply sends a command through the bulk use case and waits for it.
 * An undo is itself an action with its own note ids, so the tests send it back through apply.
 * Expected ids rest on SetUp giving the same ids on each run.
 */
#include "tests/data/support/store_fixture.h"

#include <gtest/gtest.h>

using namespace pebbla::data;
using pebbla::test::runTask;
using pebbla::test::StoreTest;

class BulkActions : public StoreTest {
  protected:
    // Declaration order matters: bulk is built from the four use cases above it, and members are
    // initialised from top to bottom.
    UpdateNoteAttributesUseCase attributes{notes, hook, time};
    TrashNoteUseCase trash{notes, hook, time};
    RestoreNoteUseCase restore{notes, hook};
    DeleteNoteForeverUseCase deleteForever{notes, hook};
    BulkNoteActionUseCase bulk{notes, attributes, trash, restore, deleteForever};

    qint64 tagA = 0, tagB = 0, tagC = 0;
    qint64 plain = 0, pinned = 0, colored = 0, trashed = 0;

    void SetUp() override {
        tagA = addTag(QStringLiteral("A"));
        tagB = addTag(QStringLiteral("B"));
        tagC = addTag(QStringLiteral("C"));
        plain = addNote(QStringLiteral("plain"), {}, false, false, {tagA});
        pinned = addNote(QStringLiteral("pinned"), {}, true, true, {tagA, tagC});
        colored = addNote(QStringLiteral("colored"));
        trashed = addNote(QStringLiteral("trashed"), {}, false, false, {tagC});
        // The time is read when the lambda is built, on the calling thread, and not inside the
        // job.
        onDatabase([&, now = time.nowSeconds()](Connection& c) {
            attributes.run(c, {colored, {}, {}, PostItColor::custom(0xFF336699), {}}, now);
            notes.setNoteTrashedAt(c, trashed, 7);
        });
    }

    // The user-visible state of every note (tags, colour, flags, Trash), without stamps and update times.
    Rows state() {
        // Tag ids are sorted before they are joined, so a link that an undo removes and adds again
        // compares equal whatever its row order. The coalesce calls turn a missing time into a
        // visible word.
        return rows(
            "SELECT n.id, n.color, n.is_pinned, n.is_private, coalesce(n.trashed_at, 'live'), "
            "coalesce(n.deleted_at, "
            "'-'), (SELECT group_concat(tag_id) FROM (SELECT tag_id FROM note_tag_model WHERE note_id = n.id "
            "ORDER BY "
            "tag_id)) FROM note_model n ORDER BY n.id");
    }
    BulkNoteResult apply(std::vector<qint64> ids, BulkNoteActionValue action) {
        return runTask(bulk.call(BulkNoteCommand{std::move(ids), std::move(action)}));
    }
};

TEST_F(BulkActions, EachKindChangesWhatItShouldAndItsUndoRestoresTheRows) {
    namespace B = BulkNoteAction;
    struct Case {
        const char* name;
        std::vector<qint64> ids;
        BulkNoteActionValue action;
        std::vector<qint64> changed;
        bool hasUndo;
    };
    // A note that already has the wanted state is left out of the changed ids: pinned is skipped
    // by the pin case, colored by the first colour case. A repeated id counts once, so {plain,
    // plain, trashed, colored} gives {plain, colored}. Only some kinds offer an undo, and a tag
    // change that alters nothing offers none.
    const std::vector<Case> cases = {
        {"trash", {plain, plain, trashed, colored}, B::MoveToTrash{}, {plain, colored}, true},
        {"restore", {trashed, plain}, B::Restore{}, {trashed}, false},
        {"pin skips the Trash", {plain, pinned, trashed}, B::SetPinned{true}, {plain}, false},
        {"privacy includes the Trash",
         {plain, pinned, trashed},
         B::SetPrivate{true},
         {plain, trashed},
         false},
        {"colour", {plain, colored, trashed}, B::SetColour{PostItColor::custom(0xFF336699)}, {plain}, true},
        {"colour named",
         {plain, colored},
         B::SetColour{PostItColor::named(NoteColor::green)},
         {plain, colored},
         true},
        {"tags", {plain, pinned, trashed}, B::ChangeTags{{tagB}, {tagC}}, {plain, pinned}, true},
        {"tags no-op", {plain}, B::ChangeTags{{tagA}, {tagB}}, {}, false},
        {"delete forever skips live notes", {plain, trashed}, B::DeleteForever{}, {trashed}, false},
    };
    for (const auto& c : cases) {
        const auto before = state();
        const auto result = apply(c.ids, c.action);
        EXPECT_EQ(result.changedIds, c.changed) << c.name;
        EXPECT_EQ(result.undo.has_value(), c.hasUndo) << c.name;
        if (result.undo) {
            EXPECT_EQ(result.undo->noteIds, c.changed) << c.name;
            // Without this check an action that did nothing would pass the undo comparison below.
            EXPECT_NE(state(), before) << c.name;
            apply(result.undo->noteIds, result.undo->action);
            EXPECT_EQ(state(), before) << c.name;
        }
        // Every case starts from the same fixture.
        onDatabase([](Connection& conn) {
            conn.execute("DELETE FROM note_tag_model");
            conn.execute("DELETE FROM note_model");
            conn.execute("DELETE FROM tag_model");
            // The cases copied their ids before the loop, so the id counters must start over or
            // those ids would name no rows.
            conn.execute("DELETE FROM sqlite_sequence");  // the same ids again
        });
        SetUp();
    }
}

TEST_F(BulkActions, TagChangeMathAndTagsDeletedWithinTheUndoWindow) {
    // The first list is added and the second removed: plain goes from A to A and B, pinned from A
    // and C to A and B.
    const auto result = apply({plain, pinned}, BulkNoteAction::ChangeTags{{tagB}, {tagC}});
    EXPECT_EQ(rows("SELECT note_id, tag_id FROM note_tag_model ORDER BY note_id, tag_id"),
              (Rows{{QString::number(plain), QString::number(tagA)},
                    {QString::number(plain), QString::number(tagB)},
                    {QString::number(pinned), QString::number(tagA)},
                    {QString::number(pinned), QString::number(tagB)},
                    {QString::number(trashed), QString::number(tagC)}}));
    // Tag C is deleted before the user undoes: the undo must not link the note to the dead tag.
    onDatabase([&, now = time.nowSeconds()](Connection& c) { tags.deleteTagById(c, tagC, now); });
    const auto undone = apply(result.undo->noteIds, result.undo->action);
    EXPECT_EQ(undone.changedIds,
              (std::vector<qint64>{plain, pinned}));  // restoreTags counts every note it reached
    EXPECT_EQ(rows("SELECT note_id, tag_id FROM note_tag_model ORDER BY note_id, tag_id"),
              (Rows{{QString::number(plain), QString::number(tagA)},
                    {QString::number(pinned), QString::number(tagA)}}));
    // B lost both its links to the undo, and C's links went with the tag, so neither appears; A is
    // left on plain and pinned.
    EXPECT_EQ(onDatabase([&](Connection& c) { return tags.tagUsageCounts(c); }),
              (std::map<qint64, qint64>{{tagA, 2}}));
}

TEST_F(BulkActions, OneTransactionForTheWholeCommand) {
    // An empty id list is accepted and reports no change.
    EXPECT_TRUE(apply({}, BulkNoteAction::MoveToTrash{}).changedIds.empty());
    const auto before = everything();
    recorder.failAtRecordCall(2);  // the second note's write fails
    // plain is written before the failure on colored, so equal snapshots show that the finished
    // first write was rolled back too.
    EXPECT_THROW(apply({plain, colored, pinned}, BulkNoteAction::MoveToTrash{}), std::runtime_error);
    EXPECT_EQ(everything(), before);
}
