/*
 * Follows a backup from export through preview to import. ExportBackup gives the bytes,
 * PreviewBackupImport parses them and yields an ImportPlan or a rejection, and ApplyBackupImport
 * writes the plan to the store. The first tests call planImport directly on made-up entries to pin
 * its rules; the BackupImportTest cases run the three steps on a real database. The plan can be
 * out of date by the time it is applied, so several tests change the board between preview and
 * apply and look at the counts and rows that result.
 */
#include "settings/backup_import.h"
#include "settings/backup_export.h"

#include "kestrune_sync/iso_time.h"
#include "tests/data/support/store_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace pebbla;
using namespace pebbla::settings;

UtcMicros at(qint64 seconds) {
    return sync::fromUnixSeconds(seconds);
}

// Title and content are made from the arguments, so a test can tell which of several copies
// survived. createdAt is fixed at 1000 and may lie after the update time, as with "older" at 10;
// the plan's choice must rest on updatedAt.
BackupNoteEntry entry(const char* uid, qint64 updated, QStringList tags = {}) {
    BackupNoteEntry e;
    e.uid = QString::fromLatin1(uid);
    e.title = QStringLiteral("T ") + e.uid;
    e.content = QStringLiteral("C ") + QString::number(updated);
    e.tagUids = std::move(tags);
    e.createdAt = at(1000);
    e.updatedAt = at(updated);
    return e;
}

// Sets just what the plan needs to match and compare a note: id, uid and update second. The rest
// keeps its defaults.
data::NoteWithTags stored(qint64 id, const char* uid, qint64 updated) {
    data::NoteWithTags n;
    n.note.id = id;
    n.note.uid = QString::fromLatin1(uid);
    n.note.updatedAt = updated;
    return n;
}

// Keeps the order of the entries, so comparing with a list also checks the order within the plan.
QStringList uids(const std::vector<BackupNoteEntry>& entries) {
    QStringList out;
    for (const auto& e : entries) out << e.uid;
    return out;
}

TEST(BackupFileName, CarriesTheLocalDate) {
    // 00:30 on 1 January in Berlin is still 31 December in UTC.
    qputenv("TZ", "Europe/Berlin");
    // Setting the variable alone is not enough: tzset makes the C library read the zone again.
    tzset();
    test::FakeTime time{1798759800000};  // 2026-12-31T23:30:00Z
    EXPECT_EQ(backupFileName(time), QStringLiteral("pebbla-backup-2027-01-01.json"));
    // The zone belongs to the whole process, so Berlin time must not leak into the tests that
    // follow.
    qunsetenv("TZ");
    tzset();
}

TEST(PlanImport, NotesAreNewNewerOrKeptByUpdatedSeconds) {
    BackupDocument doc;
    doc.notes = {entry("new", 50), entry("newer", 201), entry("same", 100), entry("older", 10),
                 // a repeat with the same second keeps the first; a strictly newer one replaces it
                 entry("new", 50), entry("dup", 300), entry("dup", 400)};
    // Both copies of "new" have second 50, so without a different title the test could not tell
    // which one was kept.
    doc.notes[4].title = QStringLiteral("second copy");
    // Sub-second differences do not count: 100.9 s is 100 s.
    doc.notes[2].updatedAt += std::chrono::microseconds(900000);
    // Against the store, "newer" wins with 201 over 200, "same" ties at 100 once its fraction is
    // dropped, and "older" loses with 10 against 11. The store knows nothing of "new" and "dup",
    // so they are created, and the later "dup" of 400 takes the place of the one of 300.
    const auto plan =
        planImport(doc, {stored(1, "newer", 200), stored(2, "same", 100), stored(3, "older", 11)}, {});
    EXPECT_EQ(uids(plan.notesToCreate), (QStringList{QStringLiteral("new"), QStringLiteral("dup")}));
    EXPECT_EQ(plan.notesToCreate[0].title, QStringLiteral("T new"));
    EXPECT_EQ(plan.notesToCreate[1].updatedAt, at(400));
    ASSERT_EQ(plan.notesToUpdate.size(), 1u);
    // The plan pairs the local id with the file's entry, since the row to overwrite is found by id
    // and the file carries only uids.
    EXPECT_EQ(plan.notesToUpdate[0].first, 1);
    EXPECT_EQ(uids(plan.notesKept), (QStringList{QStringLiteral("same"), QStringLiteral("older")}));
    EXPECT_TRUE(plan.hasWork());
}

TEST(PlanImport, TagsMatchByUidThenByNameKey) {
    BackupDocument doc;
    // "u-stored" matches by uid although the names differ. "u-work" is unknown by uid, but its
    // name without blanks and case equals the stored "work". "Trip   plans" shrinks to single
    // blanks and becomes a new tag, which "trip plans" then shares instead of making a second one.
    // The later entry for "u-new" is ignored.
    doc.tags = {{QStringLiteral("u-stored"), QStringLiteral("anything")},
                {QStringLiteral("u-work"), QStringLiteral("  WORK  ")},
                {QStringLiteral("u-blank"), QStringLiteral("   ")},
                {QStringLiteral("u-new"), QStringLiteral("Trip   plans")},
                {QStringLiteral("u-new2"), QStringLiteral("trip plans")},
                {QStringLiteral("u-new"), QStringLiteral("ignored repeat")}};
    // This uid appears only on the note and not in the file's tag list; it must still be found
    // among the stored tags, or the link would be lost.
    doc.notes = {entry("n", 5, {QStringLiteral("u-linked-only")})};
    const std::vector<data::Tag> tags = {{7, QStringLiteral("u-stored"), QStringLiteral("Stored"), 0},
                                         {8, QStringLiteral("u-x"), QStringLiteral("work"), 0},
                                         {9, QStringLiteral("u-linked-only"), QStringLiteral("Linked"), 0}};
    const auto plan = planImport(doc, {}, tags);
    EXPECT_EQ(plan.existingTagOf.value(QStringLiteral("u-stored")), 7);
    EXPECT_EQ(plan.existingTagOf.value(QStringLiteral("u-work")), 8);
    EXPECT_EQ(plan.existingTagOf.value(QStringLiteral("u-linked-only")), 9);
    // contains is asked because value() on a missing key returns a default, which would hide the
    // difference. A blank name leads to no tag at all, neither matched nor created.
    EXPECT_FALSE(plan.existingTagOf.contains(QStringLiteral("u-blank")));
    EXPECT_FALSE(plan.newTagOf.contains(QStringLiteral("u-blank")));
    ASSERT_EQ(plan.tagsToCreate.size(), 1u);
    EXPECT_EQ(plan.tagsToCreate[0], (BackupTagEntry{QStringLiteral("u-new"), QStringLiteral("Trip plans")}));
    EXPECT_EQ(plan.newTagOf.value(QStringLiteral("u-new2")), QStringLiteral("u-new"));
}

TEST(PlanImport, NothingNewWhenEverythingIsHere) {
    BackupDocument doc;
    doc.notes = {entry("a", 5)};
    const auto plan = planImport(doc, {stored(1, "a", 5)}, {});
    EXPECT_FALSE(plan.hasWork());
    EXPECT_EQ(plan.notesKept.size(), 1u);
}

// The real store, a second board to import into, the backup in between.
class BackupImportTest : public test::StoreTest {
  protected:
    // Members are built in the order of declaration, so the runner has to stand before apply,
    // which takes it.
    data::TransactionRunner runner{database()};
    ExportBackup exporter{notes, tags, time};
    PreviewBackupImport preview{notes, tags, time};
    ApplyBackupImport apply{runner, notes, tags, hook, time};

    QByteArray exportBoard() { return test::runTask(exporter.call()).bytes; }
    // Runs the preview and unwraps its plan. If the file was rejected the test is marked as
    // failed, and an empty plan is returned so that the empty optional is not dereferenced.
    ImportPlan planOf(const QByteArray& bytes) {
        auto result = test::runTask(preview.call({bytes, true}));
        EXPECT_TRUE(result.plan.has_value());
        return result.plan ? *result.plan : ImportPlan{};
    }

    // Notes, tags and links as the user sees them, ids left out so two boards compare.
    Rows visibleBoard() {
        Rows all;
        // Rows with deleted_at set are tombstones and stay out of the note and tag lists, while
        // trashed notes are included. Sorting by uid gives both boards the same order even if
        // their ids differ.
        for (const char* sql : {"SELECT uid, title, content, search_text, color, is_pinned, is_private, "
                                "created_at, updated_at, "
                                "trashed_at FROM note_model WHERE deleted_at IS NULL ORDER BY uid",
                                "SELECT uid, name FROM tag_model WHERE deleted_at IS NULL ORDER BY uid",
                                "SELECT n.uid, t.uid FROM note_tag_model l JOIN note_model n ON n.id = "
                                "l.note_id JOIN tag_model t "
                                "ON t.id = l.tag_id ORDER BY 1, 2"}) {
            for (auto& row : rows(sql)) all.push_back(std::move(row));
            // Marks the end of each query's rows, so that a row missing from one list cannot be
            // mistaken for one of the next.
            all.push_back({QStringLiteral("--")});
        }
        return all;
    }

    // Makes three notes, two tags and three links: two on "Tagged" and one on "Secret". The counts
    // in the tests below depend on these numbers.
    void buildBoard() {
        const qint64 work = addTag(QStringLiteral("Work"));
        const qint64 home = addTag(QString::fromUtf8("Zuhause 🏡"));
        addNote(QStringLiteral("Plain"), QStringLiteral("text"));
        addNote(QStringLiteral("Tagged"), QString::fromUtf8("日本語 \"q\" \\"), true, false, {work, home});
        const qint64 secret =
            addNote(QStringLiteral("Secret"), QStringLiteral("hidden"), false, true, {home});
        onDatabase([&, now = time.nowSeconds()](data::Connection& c) {
            // The trash time is set afterwards, so the board also holds a note that is trashed but
            // not deleted and must survive the round trip as such.
            data::runInTransaction(c, [&] { notes.setNoteTrashedAt(c, secret, now); });
        });
    }
};

TEST_F(BackupImportTest, ExportThenImportIntoEmptyBoardGivesTheSameBoard) {
    buildBoard();
    const Rows original = visibleBoard();
    const QByteArray bytes = exportBoard();

    // Wipe: a new, empty database in another folder.
    onDatabase([](data::Connection& c) {
        data::runInTransaction(c, [&] {
            // Removes the rows outright instead of marking them deleted, links first because they
            // refer to the other two tables. No uid is left, so the plan must create everything
            // again.
            c.run("DELETE FROM note_tag_model");
            c.run("DELETE FROM note_model");
            c.run("DELETE FROM tag_model");
        });
    });
    ASSERT_EQ(count("SELECT COUNT(*) FROM note_model"), 0);

    const auto plan = planOf(bytes);
    // The counts are notes created, notes updated and tags created.
    EXPECT_EQ(test::runTask(apply.call(plan)), (ImportCounts{3, 0, 2}));
    // The comparison includes the created, updated and trashed times, so the import must keep the
    // file's values and not stamp its own.
    EXPECT_EQ(visibleBoard(), original);
    EXPECT_GT(count("SELECT COUNT(*) FROM sync_outbox WHERE entity = 'note'"), 0);

    // Importing the same file again brings nothing new.
    const auto again = planOf(bytes);
    EXPECT_FALSE(again.hasWork());
    EXPECT_EQ(again.notesKept.size(), 3u);
}

TEST_F(BackupImportTest, ReimportIntoTheSameBoardIsNothingNew) {
    buildBoard();
    const auto plan = planOf(exportBoard());
    EXPECT_FALSE(plan.hasWork());
    EXPECT_EQ(plan.notesKept.size(), 3u);
    const Rows before = everything();
    // A plan without work must not write at all, which the comparison of the full store before and
    // after checks.
    EXPECT_EQ(test::runTask(apply.call(plan)), (ImportCounts{}));
    EXPECT_EQ(everything(), before);
}

TEST_F(BackupImportTest, NewerCopyReplacesAndTagsBecomeTheFilesAndTombstonesMakeWay) {
    buildBoard();
    const QByteArray bytes = exportBoard();
    // Locally: the plain note goes (a tombstone stays), the tagged note is edited earlier than the file.
    const auto listed = test::runTask(notes.listNotesWithTags());
    onDatabase([&, now = time.nowSeconds()](data::Connection& c) {
        data::runInTransaction(c, [&] {
            notes.deleteNoteForever(c, listed[0].note.id, now);
            // Plain SQL sets the row ten seconds behind the file, which makes the file's copy the
            // newer one.
            c.run("UPDATE note_model SET updated_at = updated_at - 10, title = 'Stale' WHERE id = ?",
                  listed[1].note.id);
            // Takes away both tags, so that their return after the import can come only from the
            // file.
            notes.replaceNoteTags(c, listed[1].note.id, {});
        });
    });
    const auto plan = planOf(bytes);
    // A deleted note counts as new although its uid is still there as a tombstone; the apply has
    // to get past that row.
    EXPECT_EQ(plan.notesToCreate.size(), 1u);
    EXPECT_EQ(plan.notesToUpdate.size(), 1u);
    EXPECT_EQ(test::runTask(apply.call(plan)), (ImportCounts{1, 1, 0}));
    EXPECT_EQ(rows("SELECT title FROM note_model WHERE deleted_at IS NULL ORDER BY id").size(), 3u);
    EXPECT_EQ(count("SELECT COUNT(*) FROM note_model WHERE title = 'Stale'"), 0);
    const QByteArray links =
        "SELECT COUNT(*) FROM note_tag_model WHERE note_id = " + QByteArray::number(listed[1].note.id);
    // The links are looked up under the old id, which shows that the note was updated in place and
    // got both of the file's tags back.
    EXPECT_EQ(count(links.constData()), 2);
}

// Between the preview and the confirmation the board moves on: the user types, another device sends a
// change. The apply decides each note again against the row as it stands then, by the plan's own rule.
TEST_F(BackupImportTest, ANoteChangedAfterThePreviewKeepsTheNewerText) {
    struct Case {
        const char* name;
        qint64 laterBy;  // seconds the stored note's change is newer (or older, when negative) than the file
        bool kept;
    };
    const std::vector<Case> cases = {
        {"typed after the preview", 30, true},
        {"changed to the file's very second", 0, true},
        {"changed, but still older than the file", -5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty board, so front() below is sure to be the note just
        // added.
        onDatabase([](data::Connection& c) {
            data::runInTransaction(c, [&] {
                c.run("DELETE FROM note_tag_model");
                c.run("DELETE FROM note_model");
                c.run("DELETE FROM tag_model");
            });
        });
        const qint64 id = addNote(QStringLiteral("Draft"), QStringLiteral("from the file"));
        const QByteArray bytes = exportBoard();
        // The file holds this same second, so it is the fixed point from which the two later edits
        // are measured.
        const qint64 fileSeconds = test::runTask(notes.listNotesWithTags()).front().note.updatedAt;
        // At preview time the stored copy is older than the file's: the plan updates it.
        onDatabase([&](data::Connection& db) {
            db.run("UPDATE note_model SET updated_at = ?, title = 'Old' WHERE id = ?", fileSeconds - 10, id);
            return 0;
        });
        const auto plan = planOf(bytes);
        ASSERT_EQ(plan.notesToUpdate.size(), 1u);
        // Then, while "Import this backup?" is open, the note is edited.
        onDatabase([&](data::Connection& db) {
            // With F as the file's second, the plan was made against F - 10. F + 30 and F + 0 keep
            // "Typed", since a tie goes to the stored note. F - 5 is replaced by "Draft", although
            // it changed after the preview: what counts is the age against the file, not the fact
            // of a change.
            db.run("UPDATE note_model SET updated_at = ?, title = 'Typed' WHERE id = ?",
                   fileSeconds + c.laterBy, id);
            return 0;
        });
        const ImportCounts counts = test::runTask(apply.call(plan));
        // A note that is kept after all is not counted as updated, so the counts report what was
        // written and not what was planned.
        EXPECT_EQ(counts, (ImportCounts{0, c.kept ? 0 : 1, 0}));
        EXPECT_EQ(rows("SELECT title FROM note_model WHERE deleted_at IS NULL"),
                  (Rows{{c.kept ? QStringLiteral("Typed") : QStringLiteral("Draft")}}));
    }
}

// A note the plan would create that arrived from another device meanwhile is never written twice.
TEST_F(BackupImportTest, ANoteThatArrivedAfterThePreviewIsDecidedLikeAStoredOne) {
    addNote(QStringLiteral("From the file"));
    const QByteArray bytes = exportBoard();
    const QString uid = test::runTask(notes.listNotesWithTags()).front().note.uid;
    onDatabase([](data::Connection& c) {
        data::runInTransaction(c, [&] {
            c.run("DELETE FROM note_tag_model");
            c.run("DELETE FROM note_model");
        });
    });
    // The note is gone at this point, so the plan lists it for creation; that decision is out of
    // date by the time of the apply.
    const auto plan = planOf(bytes);
    ASSERT_EQ(plan.notesToCreate.size(), 1u);
    // The same note, pulled with a newer change before the user confirms.
    const qint64 id = addNote(QStringLiteral("Pulled"));
    // addNote does not take a uid, so the file's one is written over it. The 100 added seconds
    // make the stored copy the newer one.
    onDatabase([&](data::Connection& db) {
        db.run("UPDATE note_model SET uid = ?, updated_at = updated_at + 100 WHERE id = ?", uid, id);
        return 0;
    });
    // Neither created nor updated: the uid is found again at apply time, and the newer stored row
    // wins.
    EXPECT_EQ(test::runTask(apply.call(plan)), (ImportCounts{0, 0, 0}));
    EXPECT_EQ(rows("SELECT title FROM note_model WHERE deleted_at IS NULL"),
              (Rows{{QStringLiteral("Pulled")}}));
}

TEST_F(BackupImportTest, FailureAtAnyWriteLeavesTheDatabaseAsItWas) {
    buildBoard();
    const QByteArray bytes = exportBoard();
    // The other board: one note and one tag of its own.
    onDatabase([](data::Connection& c) {
        data::runInTransaction(c, [&] {
            c.run("DELETE FROM note_tag_model");
            c.run("DELETE FROM note_model");
            c.run("DELETE FROM tag_model");
        });
    });
    // The board is not empty, so a rollback that lost older data would be noticed too.
    addNote(QStringLiteral("Mine"));
    const auto plan = planOf(bytes);
    const Rows before = everything();
    // The plan makes 2 tags, 3 notes and 2 link sets: every write records its change, so failing the n-th
    // record call fails at each write in turn.
    for (int n = 1; n <= 7; ++n) {
        SCOPED_TRACE(n);
        // With n = 7 both tags, the three notes and one link set are already written when the
        // failure comes, and all of it must be undone. That works only if the whole import runs in
        // a single transaction.
        recorder.failAtRecordCall(n);
        EXPECT_ANY_THROW(test::runTask(apply.call(plan)));
        // Zero switches the failure off again, so it does not reach beyond this round.
        recorder.failAtRecordCall(0);
        EXPECT_EQ(everything(), before);
    }
    // The same plan must still go through after seven failed tries. Link sets are not part of the
    // counts.
    EXPECT_EQ(test::runTask(apply.call(plan)), (ImportCounts{3, 0, 2}));
}

TEST_F(BackupImportTest, RejectedFileGivesItsKindAndTouchesNothing) {
    const struct {
        const char* bytes;
        BackupFileError kind;
    } cases[] = {
        {"not json", BackupFileError::invalid},
        {"{\"app\": \"other\", \"version\": 1}", BackupFileError::otherApp},
        {"{\"app\": \"pebbla\", \"version\": 9}", BackupFileError::futureVersion},
    };
    for (const auto& c : cases) {
        // The flag chooses how the preview is run; a rejection has to come back the same way in
        // both cases, as a result and not as an exception.
        for (const bool background : {true, false}) {
            const auto result = test::runTask(preview.call({QByteArray(c.bytes), background}));
            EXPECT_FALSE(result.plan);
            EXPECT_EQ(result.rejection, c.kind) << c.bytes;
        }
    }
}

}  // namespace
