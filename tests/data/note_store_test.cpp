/*
 * Runs the note and tag stores against an SQLite connection and checks what a write leaves behind:
 * rows, hlc stamps, sync_outbox entries and, for the sliced operations, the number of statements.
 * A test seeds data through the fixture, does its work inside onDatabase and reads the outcome
 * back with noteRow, rows or everything. The recorder is the state to watch: its stamps field is
 * compared before and after a write, and failAtRecordCall arms an exception in a later record
 * call. Several tests empty the outbox after seeding, so that what it holds later comes from the
 * write being tested.
 */
#include "tests/data/support/store_fixture.h"

#include "platform/runtime/log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string_view>

using namespace pebbla::data;
using pebbla::test::StoreTest;

namespace {

// Lives on the test's stack while Counters holds its bare address, so it has to outlast the
// tracing. The count is only added to, and a second measurement needs a new counter.
struct StatementCounter {
    QString prefix;
    int count = 0;
};

using Counters = std::vector<StatementCounter*>;

// Counts the statements the connection runs that begin with given texts; null stops counting.
void countStatements(Connection& c, Counters* counters) {
    // SQLite keeps the counters pointer without copying what it points to, so the vector must stay
    // alive until the call with null. A connection has one trace callback: a new call replaces the
    // earlier one, and a zero mask turns tracing off.
    sqlite3_trace_v2(
        c.handle(), counters ? SQLITE_TRACE_STMT : 0,
        [](unsigned, void* context, void* statement, void* expanded) {
            // A trigger's start is reported with the statement that fired it; only the store's own count.
            if (expanded && std::string_view(static_cast<const char*>(expanded)).starts_with("--")) return 0;
            // This is the text as prepared, with its placeholders, so a prefix matches whatever
            // values are bound.
            const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
            if (!sql) return 0;
            const QString text = QString::fromUtf8(sql);
            for (auto* counter : *static_cast<Counters*>(context)) {
                // The match is case-sensitive and doesn't stop at the first hit: a statement
                // counts for each counter whose prefix it begins with.
                if (text.startsWith(counter->prefix)) ++counter->count;
            }
            return 0;
        },
        counters);
}

}  // namespace

class NoteStoreWrites : public StoreTest {};

// A note deleted forever stays as a row that holds its uid. Inserting a complete note with that
// uid must take the row's place, while the same insert over a live note must throw.
TEST_F(NoteStoreWrites, InsertReplacesATombstoneOfTheSameUid) {
    const qint64 tag = addTag(QStringLiteral("Work"));
    const qint64 first = addNote(QStringLiteral("Old"), QStringLiteral("text"), false, false, {tag});
    const QString uid = noteRow(first).uid;
    onDatabase([&, now = time.nowSeconds()](Connection& c) { notes.deleteNoteForever(c, first, now); });
    EXPECT_EQ(rows("SELECT count(*) FROM note_tag_model"), (Rows{{"0"}}));

    // The id passed in is 0; the id that counts is the one returned.
    const qint64 second = onDatabase([&](Connection& c) {
        return notes.insertCompleteNote(
            c, Note{0, uid, QStringLiteral("New"), QStringLiteral("body"), PostItColor::custom(0xFF112233),
                    true, false, 5, 6, std::nullopt});
    });
    // A larger id here and a single row in the count below show together that the tombstone was
    // removed, not filled in again under its old id.
    EXPECT_GT(second, first);
    const auto row = noteRow(second);
    EXPECT_EQ(row.uid, uid);
    // The stored text has no alpha: 0xFF112233 becomes "#112233".
    EXPECT_EQ(row.color, QStringLiteral("#112233"));
    // Title and body are lower-cased and joined by one space; after the replace the expected text
    // is "new body".
    EXPECT_EQ(row.searchText, QStringLiteral("new\nbody").replace(u'\n', u' '));
    EXPECT_EQ(row.deletedAt, std::nullopt);
    EXPECT_TRUE(HlcStamp::isWellFormed(row.hlc));
    EXPECT_EQ(rows("SELECT count(*) FROM note_model"), (Rows{{"1"}}));
    // The note's uid went through a creation, a deletion and a second insertion, yet the outbox
    // holds one row for it.
    EXPECT_EQ(
        rows("SELECT entity, uid FROM sync_outbox ORDER BY entity"),
        (Rows{{"note", uid}, {"tag", onDatabase([&](Connection& c) { return tags.findTag(c, tag)->uid; })}}));
    // A live note with the same uid is refused.
    EXPECT_THROW(onDatabase([&](Connection& c) {
                     notes.insertCompleteNote(c, Note{0, uid, {}, {}, {}, false, false, 1, 1, std::nullopt});
                 }),
                 SqliteException);
}

TEST_F(NoteStoreWrites, UpdatesSetOnlyTheirColumnsAndAFreshStamp) {
    const qint64 id = addNote(QStringLiteral("T"), QStringLiteral("C"));
    const auto before = noteRow(id);
    // Moving the clock makes the trashing time differ from the creation time, so a write that
    // stored the wrong one of them would show.
    advanceSeconds(60);
    onDatabase([&](Connection& c) { notes.setNoteTrashedAt(c, id, time.nowSeconds()); });
    const auto trashed = noteRow(id);
    EXPECT_EQ(trashed.updatedAt, before.updatedAt);  // trashing keeps the update time
    EXPECT_EQ(trashed.trashedAt, before.createdAt + 60);
    // Stamps are compared as text, so a later stamp has to sort after an earlier one.
    EXPECT_GT(trashed.hlc, before.hlc);
    // The old row with just the two permitted changes is compared as a whole, which covers the
    // other columns without naming them.
    auto expected = before;
    expected.trashedAt = trashed.trashedAt;
    expected.hlc = trashed.hlc;
    EXPECT_EQ(trashed, expected);

    onDatabase([&](Connection& c) {
        notes.updateNoteContent(c, id, QStringLiteral("Título"), QStringLiteral("Olá"), 99);
    });
    const auto edited = noteRow(id);
    // Accents go as well as capitals: "Título" and "Olá" give "titulo ola".
    EXPECT_EQ(edited.searchText, QStringLiteral("titulo ola"));
    // The update time is the caller's argument, stored as given, and not a reading of the clock.
    EXPECT_EQ(edited.updatedAt, 99);
    EXPECT_GT(edited.hlc, trashed.hlc);

    const int stampsBefore = recorder.stamps;
    onDatabase([&](Connection& c) { notes.updateNoteContent(c, 4242, QStringLiteral("x"), QString(), 1); });
    EXPECT_EQ(recorder.stamps, stampsBefore);  // no row: nothing written, no stamp
}

TEST_F(NoteStoreWrites, TagLinksAreReplacedWithLiveTagsOnly) {
    const qint64 a = addTag(QStringLiteral("A"));
    const qint64 b = addTag(QStringLiteral("B"));
    const qint64 gone = addTag(QStringLiteral("Gone"));
    onDatabase([&, now = time.nowSeconds()](Connection& c) { tags.deleteTagById(c, gone, now); });
    const qint64 id = addNote(QStringLiteral("n"), {}, false, false, {a});

    QStringList logged;
    // The sink writes to a local list by reference, so it has to be taken out again before the
    // test returns.
    pebbla::runtime::setLogSink([&](const QString& line) { logged << line; });
    // Of the four ids, b and a are live, gone is deleted and 777 doesn't exist: two links are
    // written and two dropped, which is the 2 in the logged line.
    onDatabase([&](Connection& c) { notes.replaceNoteTags(c, id, {b, gone, 777, a}); });
    onDatabase([&](Connection& c) { notes.replaceNoteTags(c, id, {b, a}); });
    pebbla::runtime::setLogSink({});
    // Tag a was linked when the note was created, yet b comes first by rowid. The old links are
    // thus not kept in place: the new list is written in the order given.
    EXPECT_EQ(rows("SELECT tag_id FROM note_tag_model ORDER BY rowid"),
              (Rows{{QString::number(b)}, {QString::number(a)}}));
    // The dropped links are counted once, and a write that drops nothing says nothing.
    EXPECT_EQ(logged, QStringList{QStringLiteral("banco: ligações a etiquetas apagadas descartadas: 2")});

    const QString stamp = noteRow(id).hlc;
    onDatabase([&](Connection& c) { notes.replaceNoteTags(c, id, {}); });
    EXPECT_EQ(rows("SELECT count(*) FROM note_tag_model"), (Rows{{"0"}}));
    EXPECT_GT(noteRow(id).hlc, stamp);  // an empty list still stamps the note
}

TEST_F(NoteStoreWrites, TouchingStampsEachRowOnceWithOneStamp) {
    const qint64 a = addNote(QStringLiteral("a"));
    const qint64 b = addNote(QStringLiteral("b"));
    onDatabase([](Connection& c) { c.execute("DELETE FROM sync_outbox"); });
    const int stampsBefore = recorder.stamps;
    // The list has three entries but two notes: one stamp is drawn, both rows get it, and the
    // outbox gains two rows, not three.
    onDatabase([&](Connection& c) { store.touchNotesForSync(c, {a, a, b}); });
    EXPECT_EQ(recorder.stamps, stampsBefore + 1);
    EXPECT_EQ(noteRow(a).hlc, noteRow(b).hlc);
    EXPECT_EQ(rows("SELECT count(*) FROM sync_outbox"), (Rows{{"2"}}));

    // The public entry is its own transaction: a failed record leaves no stamp behind.
    const QString stamp = noteRow(a).hlc;
    // The call number counts from here, so 1 makes the next record call throw.
    recorder.failAtRecordCall(1);
    EXPECT_THROW(onDatabase([&](Connection& c) { store.touchNotesForSync(c, {a}); }), std::runtime_error);
    EXPECT_EQ(noteRow(a).hlc, stamp);
}

// With a fixed slice size, 1201 notes need three slices for any size from 401 to 600; at 500, for
// instance, they split into 500, 500 and 201. A change of the slice size can therefore change the
// expected counts.
TEST_F(NoteStoreWrites, EmptyingALargeTrashWorksInSlicesWithOneStamp) {
    const auto ids = onDatabase([&](Connection& c) {
        std::vector<qint64> created;
        const qint64 tag = tags.createTag(c, QStringLiteral("t"), 1).id;
        c.transaction([&] {
            for (int i = 0; i < 1201; ++i) {
                // The notes share one tag, so that the emptying has 1201 links to remove.
                const qint64 id = notes.createNote(
                    c, NoteDraft{QStringLiteral("n%1").arg(i), {}, {}, {tag}, false, false}, 1);
                notes.setNoteTrashedAt(c, id, 2);
                created.push_back(id);
            }
        });
        c.execute("DELETE FROM sync_outbox");
        return created;
    });
    const qint64 live = addNote(QStringLiteral("stays"));
    // Emptied once more after the live note is added, so that an entry for it can't raise the
    // expected 1201.
    onDatabase([](Connection& c) { c.execute("DELETE FROM sync_outbox"); });
    const int stampsBefore = recorder.stamps;
    // The prefixes repeat the opening words of the store's own SQL. If those statements are
    // reworded, the counts fall to 0 although the slicing still works.
    StatementCounter blanks{QStringLiteral("UPDATE note_model SET title = ''")};
    StatementCounter unlinks{QStringLiteral("DELETE FROM note_tag_model WHERE note_id IN")};
    const int count = onDatabase([&, now = time.nowSeconds()](Connection& c) {
        Counters counters{&blanks, &unlinks};
        countStatements(c, &counters);
        const int n = notes.emptyTrash(c, now);
        // Tracing has to end before counters goes out of scope with this lambda, as SQLite still
        // holds its address.
        countStatements(c, nullptr);
        return n;
    });
    EXPECT_EQ(count, 1201);
    EXPECT_EQ(blanks.count, 3);
    EXPECT_EQ(unlinks.count, 3);
    EXPECT_EQ(recorder.stamps, stampsBefore + 1);
    EXPECT_EQ(rows("SELECT count(DISTINCT hlc), count(*) FROM note_model WHERE deleted_at IS NOT NULL"),
              (Rows{{"1", "1201"}}));
    EXPECT_EQ(rows("SELECT count(*) FROM sync_outbox WHERE entity = 'note'"), (Rows{{"1201"}}));
    EXPECT_EQ(
        rows("SELECT count(*) FROM note_model WHERE deleted_at IS NOT NULL AND (title != '' OR content != '' "
             "OR search_text != '')"),
        (Rows{{"0"}}));
    EXPECT_EQ(rows("SELECT count(*) FROM note_tag_model"), (Rows{{"0"}}));
    EXPECT_EQ(noteRow(live).deletedAt, std::nullopt);
    EXPECT_EQ(noteRow(ids.front()).trashedAt, 2);  // the tombstone keeps its times and flags

    // The tombstones still have their trashedAt, so the second run must pass over rows already
    // deleted; otherwise it would return 1201 again and draw a stamp.
    const int again = recorder.stamps;
    EXPECT_EQ(onDatabase([&, now = time.nowSeconds()](Connection& c) { return notes.emptyTrash(c, now); }),
              0);
    EXPECT_EQ(recorder.stamps, again);  // nothing matched: no stamp
}

TEST_F(NoteStoreWrites, DeletingATagStampsTheTagThenItsNotes) {
    const qint64 tag = addTag(QStringLiteral("Shared"));
    const qint64 a = addNote(QStringLiteral("a"), {}, false, false, {tag});
    const qint64 b = addNote(QStringLiteral("b"), {}, false, false, {tag});
    onDatabase([&](Connection& c) { notes.setNoteTrashedAt(c, b, 5); });
    advanceSeconds(10);
    onDatabase([&, now = time.nowSeconds()](Connection& c) { tags.deleteTagById(c, tag, now); });
    const auto tagRow = rows("SELECT name, normalized_name, hlc, deleted_at FROM tag_model");
    ASSERT_EQ(tagRow.size(), 1u);
    EXPECT_EQ(tagRow[0][0], QString());
    EXPECT_EQ(tagRow[0][1], QString());
    // The second reading of the clock relies on its not having moved since the deletion; the ten
    // seconds above set this time apart from the tag's creation.
    EXPECT_EQ(tagRow[0][3], QString::number(time.nowSeconds()));
    // The order matters: the tag's stamp is drawn first, and its notes then share one later stamp.
    EXPECT_LT(tagRow[0][2], noteRow(a).hlc);
    EXPECT_EQ(noteRow(a).hlc, noteRow(b).hlc);  // the trashed note is stamped too
    EXPECT_EQ(rows("SELECT count(*) FROM note_tag_model"), (Rows{{"0"}}));
}

TEST_F(NoteStoreWrites, RenamingATagStampsAndSendsItEvenToItsOwnName) {
    const qint64 tag = addTag(QStringLiteral("Work"));
    onDatabase([](Connection& c) { c.execute("DELETE FROM sync_outbox"); });
    const auto stampBefore = rows("SELECT hlc FROM tag_model");
    bool wrote = false;
    // The spaces are trimmed, so the name ends up as it was, and the rename still counts as a
    // write with its own stamp and outbox row.
    const auto same =
        onDatabase([&](Connection& c) { return tags.renameTag(c, tag, QStringLiteral(" Work "), &wrote); });
    EXPECT_TRUE(wrote);
    EXPECT_EQ(same->name, QStringLiteral("Work"));
    EXPECT_NE(rows("SELECT hlc FROM tag_model"), stampBefore);
    EXPECT_EQ(rows("SELECT entity FROM sync_outbox"), (Rows{{"tag"}}));

    // "WORK" and "Work" both normalize to "work", so the tag must not be taken for a duplicate of
    // itself.
    const auto renamed =
        onDatabase([&](Connection& c) { return tags.renameTag(c, tag, QStringLiteral("WORK"), &wrote); });
    EXPECT_TRUE(wrote);
    EXPECT_EQ(renamed->name, QStringLiteral("WORK"));
    EXPECT_EQ(rows("SELECT normalized_name FROM tag_model"), (Rows{{"work"}}));
    EXPECT_EQ(rows("SELECT entity FROM sync_outbox"), (Rows{{"tag"}}));

    // Set to true first, so that the false below can only have been stored by the call.
    wrote = true;
    EXPECT_FALSE(
        onDatabase([&](Connection& c) { return tags.renameTag(c, tag + 100, QStringLiteral("X"), &wrote); }));
    EXPECT_FALSE(wrote);  // no such row: nothing written
}

TEST_F(NoteStoreWrites, AFailurePartWayRollsTheWholeWriteBack) {
    const qint64 tag = addTag(QStringLiteral("T"));
    const qint64 other = addTag(QStringLiteral("O"));
    const qint64 id = addNote(QStringLiteral("n"), QStringLiteral("c"), false, false, {tag});
    // Without a note in the trash, emptyTrash would match nothing, record nothing and not throw in
    // the "tombstone" case.
    onDatabase([&](Connection& c) { notes.setNoteTrashedAt(c, id, 3); });
    struct Case {
        const char* name;
        // Counted from 1 after arming. A 2 lets the first record succeed, so that work already
        // done has to be undone.
        int failingRecordCall;
        std::function<void(Connection&)> write;
    };
    const std::vector<Case> cases = {
        {"insert note", 1,
         [&](Connection& c) {
             notes.createNote(c, NoteDraft{QStringLiteral("x"), {}, {}, {}, false, false}, 1);
         }},
        {"create with tags", 2,
         [&](Connection& c) {
             runInTransaction(c, [&] {
                 notes.createNote(c, NoteDraft{QStringLiteral("x"), {}, {}, {tag}, false, false}, 1);
             });
         }},
        {"update note", 1,
         [&](Connection& c) { notes.updateNoteContent(c, id, QStringLiteral("y"), {}, 2); }},
        {"replace tags", 1, [&](Connection& c) { notes.replaceNoteTags(c, id, {other}); }},
        {"tombstone", 1, [&, now = time.nowSeconds()](Connection& c) { notes.emptyTrash(c, now); }},
        {"delete tag, notes' record", 2,
         [&, now = time.nowSeconds()](Connection& c) { tags.deleteTagById(c, tag, now); }},
        {"rename tag", 1, [&](Connection& c) { tags.renameTag(c, tag, QStringLiteral("Z")); }},
        {"insert tag", 1, [&](Connection& c) { tags.createTag(c, QStringLiteral("New"), 1); }},
    };
    for (const auto& c : cases) {
        const auto before = everything();
        // Armed afresh for each case. As a failed write must leave the data unchanged, the cases
        // share one set of seeds and don't depend on their order.
        recorder.failAtRecordCall(c.failingRecordCall);
        EXPECT_THROW(onDatabase(c.write), std::runtime_error) << c.name;
        EXPECT_EQ(everything(), before) << c.name;
    }
}

TEST_F(NoteStoreWrites, NestedTransactionsJoinAndRunAfterCommitCallbacksInOrder) {
    std::vector<int> order;
    EXPECT_THROW(
        onDatabase([&](Connection& c) {
            runInTransaction(c, [&] {
                runInTransaction(c, [&] {
                    notes.createNote(c, NoteDraft{QStringLiteral("inner"), {}, {}, {}, false, false}, 1);
                    // The inner transaction ends normally, but its callback has to wait for the
                    // outer one and is dropped when that throws.
                    addAfterCommit([&] { order.push_back(99); });
                });
                throw std::runtime_error("outer fails");
            });
        }),
        std::runtime_error);
    EXPECT_EQ(rows("SELECT count(*) FROM note_model"), (Rows{{"0"}}));
    onDatabase([&](Connection& c) {
        runInTransaction(c, [&] {
            addAfterCommit([&] { order.push_back(1); });
            runInTransaction(c, [&] { addAfterCommit([&] { order.push_back(2); }); });
            addAfterCommit([&] { order.push_back(3); });
            // The inner block has already ended here, and still nothing has run: callbacks wait
            // for the outermost commit.
            EXPECT_TRUE(order.empty());
        });
    });
    // Callbacks run in the order they were added, whatever their nesting. The missing 99 shows
    // that the failed transaction left no callback behind for the next commit.
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(NoteStoreWrites, NoteTextsAreReadInSlicesInTheOrderAsked) {
    std::vector<qint64> ids = onDatabase([&](Connection& c) {
        std::vector<qint64> created;
        c.transaction([&] {
            for (int i = 0; i < 1001; ++i)
                created.push_back(notes.createNote(
                    c, NoteDraft{QString::number(i), QStringLiteral("body"), {}, {}, false, false}, 1));
        });
        return created;
    });
    // Index 3 is the note titled "3" only while the list is in creation order, so this has to come
    // before the reversal.
    onDatabase([&, now = time.nowSeconds()](Connection& c) { notes.deleteNoteForever(c, ids[3], now); });
    // Reversed, so that texts returned in plain id order would fail the checks below.
    std::reverse(ids.begin(), ids.end());
    ids.push_back(999999);  // no such note
    StatementCounter reads{QStringLiteral("SELECT id, title, content FROM note_model")};
    const auto texts = onDatabase([&](Connection& c) {
        Counters counters{&reads};
        countStatements(c, &counters);
        auto found = notes.readNoteTexts(c, ids);
        countStatements(c, nullptr);
        return found;
    });
    // 1002 ids are asked for, in three reads. The deleted note and the unknown id give no entry,
    // which leaves 1000 texts.
    EXPECT_EQ(reads.count, 3);
    ASSERT_EQ(texts.size(), 1000u);
    EXPECT_EQ(texts.front(), (NoteText{ids.front(), QStringLiteral("1000"), QStringLiteral("body")}));
    EXPECT_EQ(texts.back().title, QStringLiteral("0"));
    EXPECT_TRUE(std::none_of(texts.begin(), texts.end(), [](const NoteText& t) { return t.title == u"3"; }));
}
