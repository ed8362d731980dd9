/*
 * Checks how incoming tag and note records are written to the SQLite tables, read back as sync
 * records and announced to listeners. Most tests push a uid, a deletion flag, a stamp and an
 * optional JSON payload through the registry's store and then compare the raw rows. The count of
 * delivered notices shows whether listeners heard of a change, which must happen once per commit
 * and not at all after a rollback. The last test removes tombstones in bulk and counts the SQL
 * statements.
 */
#include "tests/kestrune_sync/sync_fixture.h"

#include <sqlite3.h>

#include <cstring>

using namespace pebbla::sync;
using pebbla::data::Connection;

namespace {

class EntityStore : public pebbla::test::SyncTest {
  protected:
    // Returns what the store reports: true when a row was written, false when the record was
    // ignored. The payload is optional because a tombstone carries none.
    bool applyNote(const QString& uid, bool deleted, const QString& hlc, std::optional<Json> payload) {
        return onDatabase([&](Connection& c) {
            return registry.store().applyNote(c, uid, deleted, hlc, payload, time.nowMs());
        });
    }
    bool applyTag(const QString& uid, bool deleted, const QString& hlc, std::optional<Json> payload) {
        return onDatabase([&](Connection& c) {
            return registry.store().applyTag(c, uid, deleted, hlc, payload, time.nowMs());
        });
    }
};

}  // namespace

TEST_F(EntityStore, TheRegistryListsTagThenNote) {
    ASSERT_EQ(registry.kinds().size(), 2u);
    EXPECT_EQ(registry.kinds()[0]->entity(), QStringLiteral("tag"));
    // Tags stand before notes because a note names tags as its parents, as the next check shows.
    EXPECT_EQ(registry.kinds()[1]->entity(), QStringLiteral("note"));
    EXPECT_EQ(registry.kindFor(u"note")->parents(),
              (std::vector<SyncParent>{{QStringLiteral("tag"), QStringLiteral("tags"), true, false}}));
    EXPECT_EQ(registry.kindFor(u"note")->parents()[0].toString(), QStringLiteral("SyncParent(tag.tags[])"));
    EXPECT_EQ(registry.kindFor(u"settings"), nullptr);

    // The engine's own kind joins after them and is attached with the rest.
    struct SettingsLike final : SyncableKind {
        // A minimal kind with no records; it counts its attach calls, which is all this test needs
        // from it.
        QString entity() const override { return QStringLiteral("settings"); }
        QStringList listUids(Connection&) override { return {}; }
        std::optional<LocalSyncRecord> read(Connection&, const QString&) override { return std::nullopt; }
        bool apply(Connection&, const QString&, bool, const QString&, const std::optional<Json>&,
                   qint64) override {
            return false;
        }
        void attach(pebbla::data::HybridLogicalClock&, pebbla::data::SyncChangeRecorder&,
                    SyncMetaStore&) override {
            ++attached;
        }
        int attached = 0;
    } settings;
    // The registry keeps the address and no copy, as the pointer comparisons below show, so the
    // object has to stay alive while the registry uses it.
    registry.addKind(settings);
    registry.attachAll(clock, recorder, meta);
    EXPECT_EQ(registry.kinds().back(), &settings);
    EXPECT_EQ(registry.kindFor(u"settings"), &settings);
    EXPECT_EQ(settings.attached, 1);
}

TEST_F(EntityStore, ALiveTagIsWrittenWithItsNameCollapsedAndItsCreationTime) {
    EXPECT_TRUE(
        applyTag("t1", false, stampAt(1),
                 Json{{"uid", "t1"}, {"name", "  Deep   Work "}, {"createdAt", "2026-01-01T00:00:00.000Z"}}));
    // The name loses its outer spaces and each inner run shrinks to one, so "  Deep   Work " is
    // stored as "Deep Work", with a lower-case form beside it. The creation time is stored in
    // whole seconds: 2026-01-01T00:00:00Z is 1767225600.
    EXPECT_EQ(rows("SELECT uid, name, normalized_name, created_at, deleted_at IS NULL FROM tag_model"),
              (Rows{{"t1", "Deep Work", "deep work", "1767225600", "1"}}));
    // A later payload without a creation time keeps the row's; a new tag without one takes now.
    EXPECT_TRUE(applyTag("t1", false, stampAt(2), Json{{"uid", "t1"}, {"name", "Renamed"}}));
    // A createdAt that is a number and not text counts as missing, so the tag takes the test
    // clock's time, 1780315200.
    EXPECT_TRUE(applyTag("t2", false, stampAt(2), Json{{"uid", "t2"}, {"name", "Other"}, {"createdAt", 5}}));
    EXPECT_EQ(rows("SELECT uid, name, created_at, hlc FROM tag_model ORDER BY id"),
              (Rows{{"t1", "Renamed", "1767225600", stampAt(2)}, {"t2", "Other", "1780315200", stampAt(2)}}));
    EXPECT_EQ(deliveredNotices(), 3);  // one delivery per commit
}

TEST_F(EntityStore, ATagNamedOnlyBySpacesOrUnreadableWritesNothingAndTellsNobody) {
    EXPECT_FALSE(applyTag("t1", false, stampAt(1), Json{{"uid", "t1"}, {"name", "   "}}));
    EXPECT_FALSE(applyTag("t2", false, stampAt(1), Json{{"uid", "t2"}, {"name", 7}}));
    EXPECT_FALSE(applyTag("t3", false, stampAt(1), std::nullopt));  // no payload reads as {} (no uid)
    EXPECT_FALSE(applyTag("t4", true, stampAt(1), std::nullopt));   // tombstone of a tag never seen
    EXPECT_EQ(count("SELECT count(*) FROM tag_model"), 0);
    // A refused record must leave listeners alone as well, not only the table.
    EXPECT_EQ(deliveredNotices(), 0);
}

TEST_F(EntityStore, ANoteLinksOnlyLiveTagsItKnows) {
    const qint64 live = addTag("Live");
    const qint64 dead = addTag("Dead");
    // addTag returns the row id, but payloads name tags by uid, so both uids are looked up, the
    // dead tag's while it is still live.
    const QString liveUid = onDatabase([&](Connection& c) { return store.findTagRow(c, live)->uid; });
    const QString deadUid = onDatabase([&](Connection& c) { return store.findTagRow(c, dead)->uid; });
    onDatabase([&, now = time.nowSeconds()](Connection& c) { store.deleteTag(c, dead, now); });

    // Of the four entries only one link may remain: the deleted and the unknown tag are skipped,
    // and the live one, listed twice, is linked once.
    EXPECT_TRUE(applyNote("n1", false, stampAt(5),
                          notePayload("n1", "Title", {deadUid, "unknown", liveUid, liveUid})));
    EXPECT_EQ(rows("SELECT uid, title, search_text, hlc FROM note_model"),
              (Rows{{"n1", "Title", "title", stampAt(5)}}));
    EXPECT_EQ(rows("SELECT t.uid FROM note_tag_model l JOIN tag_model t ON t.id = l.tag_id"),
              (Rows{{liveUid}}));
}

TEST_F(EntityStore, ReadingANoteListsItsTagsInUidOrder) {
    const qint64 b = addTag("B");
    const qint64 a = addTag("A");
    onDatabase([&](Connection& c) {
        // Fixed uids make the expected order known. B was added first and is linked first, yet
        // gets the later uid, so neither the row order nor the link order can give the right
        // answer by chance.
        c.execute("UPDATE tag_model SET uid = 'zz' WHERE name = 'B'");
        c.execute("UPDATE tag_model SET uid = 'aa' WHERE name = 'A'");
    });
    const qint64 note = addNote("N", "c", false, false, {b, a});
    const auto record = localNote(uidOfNote(note));
    ASSERT_TRUE(record && record->payload);
    EXPECT_EQ((*record->payload)["tags"], Json::array({"aa", "zz"}));
    EXPECT_FALSE(record->deleted);
}

TEST_F(EntityStore, ATombstoneKeepsTheFirstDeletionTimeAndTakesTheNewStamp) {
    EXPECT_TRUE(applyNote("n1", false, stampAt(1), notePayload("n1", "Secret")));
    EXPECT_TRUE(applyNote("n1", true, stampAt(2), std::nullopt));
    // A minute passes before the second tombstone, so a rewritten deletion time would differ from
    // the 1780315200 expected below.
    advanceSeconds(60);
    EXPECT_TRUE(applyNote("n1", true, stampAt(3), std::nullopt));
    // A tombstone also blanks the title, the content and the search text, so "Secret" does not
    // stay behind in the row.
    EXPECT_EQ(rows("SELECT title, content, search_text, hlc, deleted_at FROM note_model"),
              (Rows{{"", "", "", stampAt(3), "1780315200"}}));
    EXPECT_EQ(localNote("n1"), (LocalSyncRecord{stampAt(3), true, std::nullopt}));
    // A live change over the tombstone brings the same row back.
    EXPECT_TRUE(applyNote("n1", false, stampAt(4), notePayload("n1", "Back")));
    // The id is still 1, so the row was reused and not replaced by a new one.
    EXPECT_EQ(rows("SELECT id, title, deleted_at IS NULL FROM note_model"), (Rows{{"1", "Back", "1"}}));
    EXPECT_FALSE(applyNote("never", true, stampAt(5), std::nullopt));
    EXPECT_FALSE(applyNote("n1", false, stampAt(6), Json{{"uid", "n1"}, {"pinned", "yes"}}));  // unreadable
    // The unreadable payload came with a newer stamp, but a refused change must not move the row's
    // stamp, which stays at the fourth.
    EXPECT_EQ(rows("SELECT hlc FROM note_model"), (Rows{{stampAt(4)}}));
}

TEST_F(EntityStore, NoticesFollowTheCommitAndNeverARollback) {
    EXPECT_THROW(onDatabase([&](Connection& c) {
                     c.transaction([&] {
                         registry.store().applyNote(c, "n1", false, stampAt(1), notePayload("n1", "x"), 0);
                         // Thrown after the write but inside the transaction, so the row existed
                         // for a moment and has to vanish together with its notice.
                         throw std::runtime_error("planned");
                     });
                 }),
                 std::runtime_error);
    EXPECT_EQ(deliveredNotices(), 0);
    EXPECT_EQ(count("SELECT count(*) FROM note_model"), 0);

    // Inside a transaction nothing is delivered before the commit, even if the UI thread runs meanwhile.
    onDatabase([&](Connection& c) {
        c.transaction([&] {
            registry.store().applyNote(c, "n1", false, stampAt(1), notePayload("n1", "x"), 0);
            registry.store().applyNote(c, "n2", false, stampAt(1), notePayload("n2", "y"), 0);
        });
    });
    // Two notes were written in one transaction, and listeners hear of them once.
    EXPECT_EQ(deliveredNotices(), 1);
    EXPECT_TRUE(listeners.changed());
}

TEST_F(EntityStore, ParentUidsAreTheNonEmptyTextsOfTheList) {
    // The empty text and the number 3 are skipped and the order of the rest is kept. A list that
    // is missing or is not an array gives no parents and no error.
    EXPECT_EQ(noteParentUids(Json::parse(R"({"tags": ["a", "", 3, "b"]})")), (QStringList{"a", "b"}));
    EXPECT_EQ(noteParentUids(Json::parse(R"({"tags": "a"})")), QStringList());
    EXPECT_EQ(noteParentUids(std::nullopt), QStringList());
}

TEST_F(EntityStore, TombstonesAreDeletedInSlicesOf500) {
    onDatabase([&](Connection& c) {
        // One transaction for all the inserts spares a commit for each of the 1201 rows.
        c.transaction([&] {
            for (int i = 0; i < 1201; ++i) {
                c.run(
                    "INSERT INTO note_model (uid, title, content, search_text, created_at, updated_at, hlc, "
                    "deleted_at) VALUES (?, '', '', '', 0, 0, '', 1)",
                    QStringLiteral("n%1").arg(i));
            }
            // This row has no deletion time, so it must be missing from the list of tombstones and
            // outlast the deletion.
            c.run(
                "INSERT INTO note_model (uid, title, content, search_text, created_at, updated_at) VALUES "
                "('live', 't', '', 't', 0, 0)");
        });
    });
    const auto tombstones =
        onDatabase([&](Connection& c) { return registry.store().tombstones(c, TombstoneTable::note); });
    ASSERT_EQ(tombstones.size(), 1201u);
    EXPECT_EQ(tombstones[0], (std::pair<QString, qint64>{"n0", 1}));

    int deletes = 0;
    onDatabase([&](Connection& c) {
        // SQLite calls back at the start of each statement with its SQL as the last argument. The
        // callback is a plain function pointer and cannot capture, so the counter travels through
        // the context pointer.
        sqlite3_trace_v2(
            c.handle(), SQLITE_TRACE_STMT,
            [](unsigned, void* counter, void*, void* sql) {
                // 22 is the length of the compared text, so whatever follows the table name does
                // not matter.
                if (std::strncmp(static_cast<const char*>(sql), "DELETE FROM note_model", 22) == 0) {
                    ++*static_cast<int*>(counter);
                }
                return 0;
            },
            &deletes);
        QStringList uids;
        for (const auto& [uid, at] : tombstones) uids.push_back(uid);
        uids.push_back(QStringLiteral("live"));  // a live row is never deleted
        registry.store().deleteTombstones(c, TombstoneTable::note, uids);
        registry.store().deleteTombstones(c, TombstoneTable::note, {});
        // Tracing is switched off while the counter still exists, because the connection would
        // otherwise keep a pointer to a local variable.
        sqlite3_trace_v2(c.handle(), 0, nullptr, nullptr);
    });
    // The 1202 uids, the live one included, make slices of 500, 500 and 202. The call with an
    // empty list must add no statement.
    EXPECT_EQ(deletes, 3);
    EXPECT_EQ(rows("SELECT uid FROM note_model"), (Rows{{"live"}}));
}
