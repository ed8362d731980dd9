/*
 * Drives the metadata store directly and checks its effect on the sync_meta, sync_outbox and
 * sync_parked tables, partly through raw SQL and partly through the store's own readers. Writes
 * are passed as lambdas to onDatabase, and their results are checked after that call has returned.
 * The steps inside a test build on one another: the outbox test carries the same rows from
 * queueing through batching to the final clear, so a changed step shifts the rows expected later.
 * One test goes through the change recorder instead and counts the events it raises.
 */
#include "tests/kestrune_sync/sync_fixture.h"

using namespace pebbla::sync;
using pebbla::data::Connection;

namespace {
class MetaStore : public pebbla::test::SyncTest {};
}  // namespace

TEST_F(MetaStore, MetadataValuesAbsentEmptyAndCleared) {
    onDatabase([&](Connection& c) {
        meta.set(c, QStringLiteral("absent"), std::nullopt);  // deletes nothing, succeeds
        // A null QString is a value, not an absence: it reads back equal to an empty string.
        // Removing a key takes std::nullopt.
        meta.set(c, QStringLiteral("empty"), QString());
        meta.set(c, QStringLiteral("cursor"), QStringLiteral("7"));
        meta.set(c, QStringLiteral("cursor"), QStringLiteral("8"));
        meta.set(c, QStringLiteral("hlc_device"), QStringLiteral("d"));
    });
    EXPECT_EQ(metaValue("absent"), std::nullopt);
    EXPECT_EQ(metaValue("empty"), QString(""));
    EXPECT_EQ(metaValue("cursor"), QStringLiteral("8"));

    onDatabase([&](Connection& c) {
        // The list names the keys to keep, so cursor is the one row that goes.
        meta.clearMetaExcept(c, {QStringLiteral("hlc_device"), QStringLiteral("empty")});
    });
    EXPECT_EQ(rows("SELECT key FROM sync_meta ORDER BY key"), (Rows{{"empty"}, {"hlc_device"}}));
    // An empty list keeps nothing: the two survivors must go as well.
    onDatabase([&](Connection& c) { meta.clearMetaExcept(c, {}); });
    EXPECT_EQ(count("SELECT count(*) FROM sync_meta"), 0);
}

TEST_F(MetaStore, ATableDroppedBehindItsBackIsMadeAgain) {
    onDatabase([&](Connection& c) {
        meta.enqueue(c, QStringLiteral("note"), QStringLiteral("a"), 1);
        // Dropped on the same connection after the store has already written to the outbox, so a
        // store that merely remembered having made its tables would fail on the next enqueue.
        c.execute("DROP TABLE sync_outbox");
        c.execute("DROP TABLE sync_parked");
        meta.enqueue(c, QStringLiteral("note"), QStringLiteral("b"), 2);
        meta.park(c, ParkedRecord{QStringLiteral("note"), QStringLiteral("p"), stampAt(1), std::nullopt, 3});
    });
    // Row a went with the dropped table. The remade one starts empty and holds b alone.
    EXPECT_EQ(rows("SELECT uid FROM sync_outbox"), (Rows{{"b"}}));
    EXPECT_EQ(count("SELECT count(*) FROM sync_parked"), 1);
}

TEST_F(MetaStore, BatchesOfTheOutbox) {
    const auto entries = onDatabase([&](Connection& c) {
        meta.enqueue(c, QStringLiteral("note"), QStringLiteral("n1"), 10);
        meta.enqueue(c, QStringLiteral("tag"), QStringLiteral("t1"), 20);
        meta.enqueue(c, QStringLiteral("note"), QStringLiteral("n2"), 30);
        meta.enqueue(c, QStringLiteral("note"), QStringLiteral("n3"), 40);
        // The limit of 2 gives the two rows queued first, n1 at 10 and t1 at 20, whatever their
        // entity.
        const auto first = meta.unbatched(c, 2);
        // n2 is batched before n1 and t1 although it was queued after them, so the order of
        // assignment and the age of the rows disagree. n3 stays without a batch.
        meta.assignBatch(c, QStringLiteral("late"), {OutboxEntry{"note", "n2", {}}});
        meta.assignBatch(c, QStringLiteral("early"), first);
        return first;
    });
    EXPECT_EQ(entries, (std::vector<OutboxEntry>{{"note", "n1", {}}, {"tag", "t1", {}}}));
    const auto inFlight = onDatabase([&](Connection& c) { return meta.inFlightBatch(c); });
    // The batch whose oldest row is oldest, although "late" was assigned first.
    EXPECT_EQ(inFlight, (std::vector<OutboxEntry>{{"note", "n1", "early"}, {"tag", "t1", "early"}}));
    EXPECT_EQ(inFlight[0].toString(), QStringLiteral("OutboxEntry(note:n1 batch=early)"));
    EXPECT_EQ((OutboxEntry{"note", "n3", {}}).toString(), QStringLiteral("OutboxEntry(note:n3 batch=null)"));

    // n1 is queued again while in flight: the confirmation releases it instead of deleting it.
    onDatabase([&](Connection& c) {
        meta.enqueue(c, QStringLiteral("note"), QStringLiteral("n1"), 50);
        // t1 has not changed since it was batched, so finishing "early" deletes its row. Releasing
        // "late" confirms nothing: n2 only loses its batch id and stays queued.
        meta.finishBatch(c, QStringLiteral("early"));
        meta.releaseBatch(c, QStringLiteral("late"));
    });
    // Rows are compared as text, hence the coalesce for a null batch_id. The 0 for n1 shows that
    // its mark of a change in flight does not outlive the batch.
    EXPECT_EQ(rows("SELECT entity, uid, coalesce(batch_id, 'NULL'), changed_after_send FROM sync_outbox "
                   "ORDER BY uid"),
              (Rows{{"note", "n1", "NULL", "0"}, {"note", "n2", "NULL", "0"}, {"note", "n3", "NULL", "0"}}));
    EXPECT_EQ(onDatabase([&](Connection& c) { return meta.countPending(c); }), 3);
    EXPECT_EQ(onDatabase([&](Connection& c) { return meta.queuedUids(c, QStringLiteral("note")); }),
              (std::set<QString>{"n1", "n2", "n3"}));
    onDatabase([&](Connection& c) {
        meta.dropOutboxRow(c, QStringLiteral("note"), QStringLiteral("n2"));
        // An empty uid list queues nothing, so the count falls from 3 to 2 through the dropped n2
        // alone.
        meta.enqueueAll(c, QStringLiteral("note"), {}, 60);
    });
    EXPECT_EQ(count("SELECT count(*) FROM sync_outbox"), 2);
    onDatabase([&](Connection& c) { meta.clearOutbox(c); });
    EXPECT_EQ(count("SELECT count(*) FROM sync_outbox"), 0);
}

TEST_F(MetaStore, ParkedRecords) {
    const Json payload = notePayload(QStringLiteral("n"), QStringLiteral("t"));
    onDatabase([&](Connection& c) {
        meta.park(c, ParkedRecord{"note", "n", stampAt(1), payload, 300});
        meta.park(c, ParkedRecord{"note", "gone", stampAt(1), std::nullopt, 100});
        meta.park(c, ParkedRecord{"tag", "t", stampAt(1), Json{{"uid", "t"}}, 200});
        meta.park(c, ParkedRecord{"note", "n", stampAt(2), payload, 50});  // parked again: updated
    });
    const auto live = onDatabase([&](Connection& c) { return meta.parkedLive(c); });
    // Four calls leave three rows, since n was parked twice, and "gone" has no payload and so is
    // not live: two remain. The assertion has to stop the test here because both elements are
    // indexed below.
    ASSERT_EQ(live.size(), 2u);
    EXPECT_EQ(live[0], (ParkedRecord{"note", "n", stampAt(2), payload, 50}));
    EXPECT_EQ(live[1].entity, QStringLiteral("tag"));
    EXPECT_EQ(live[0].toString(), QStringLiteral("ParkedRecord(note:n vivo)"));
    EXPECT_EQ((ParkedRecord{"note", "gone", "", std::nullopt, 0}).toString(),
              QStringLiteral("ParkedRecord(note:gone lápide)"));

    // The map gives the uids to keep for each entity, and x matches no row. An entity that the map
    // leaves out keeps nothing, so tag t goes together with "gone", which makes 2.
    EXPECT_EQ(onDatabase([&](Connection& c) {
                  return meta.unparkAllExcept(
                      c, {{QStringLiteral("note"), {QStringLiteral("n"), QStringLiteral("x")}}});
              }),
              2);
    EXPECT_EQ(rows("SELECT entity, uid FROM sync_parked"), (Rows{{"note", "n"}}));
    // The bound is exclusive: a record parked at 50 outlives a purge before 50 and goes with a
    // purge before 51.
    EXPECT_EQ(onDatabase([&](Connection& c) { return meta.purgeParkedBefore(c, 50); }), 0);
    EXPECT_EQ(onDatabase([&](Connection& c) { return meta.purgeParkedBefore(c, 51); }), 1);
    EXPECT_EQ(onDatabase([&](Connection& c) { return meta.parked(c, "note", "n"); }), std::nullopt);

    // A stored payload that is not an object fails the read.
    onDatabase(
        [&](Connection& c) { c.execute("INSERT INTO sync_parked VALUES ('note', 'bad', 'h', '[1]', 1)"); });
    // One bad row fails the whole read, not just its own entry. clearParked must still be able to
    // remove it.
    EXPECT_ANY_THROW(onDatabase([&](Connection& c) { return meta.parkedLive(c); }));
    onDatabase([&](Connection& c) { meta.clearParked(c); });
    EXPECT_EQ(count("SELECT count(*) FROM sync_parked"), 0);
}

TEST_F(MetaStore, RecordingNotesForTheEngine) {
    // A recorder apart from the fixture's, so the count covers only events raised by the calls in
    // this test.
    pebbla::data::OutboxChangeRecorder outbox(clock, time);
    int events = 0;
    auto subscription = outbox.onOutboxChanged([&] { ++events; });
    onDatabase([&](Connection& c) {
        outbox.recordMany(c, QStringLiteral("note"), {});  // the store's hook: nothing at all
    });
    pebbla::test::pumpEvents();
    EXPECT_EQ(events, 0);
    onDatabase([&](Connection& c) { outbox.recordNotes(c, {}); });  // directly: an event, no row
    pebbla::test::pumpEvents();
    EXPECT_EQ(events, 1);
    EXPECT_EQ(count("SELECT count(*) FROM sync_outbox"), 0);
    // Two uids make two rows but a single event.
    onDatabase([&](Connection& c) { outbox.recordNotes(c, {QStringLiteral("a"), QStringLiteral("b")}); });
    pebbla::test::pumpEvents();
    EXPECT_EQ(events, 2);
    EXPECT_EQ(rows("SELECT entity, uid FROM sync_outbox ORDER BY uid"), (Rows{{"note", "a"}, {"note", "b"}}));
}

TEST_F(MetaStore, TheStateReadAtStartFallsBackForUnreadableValues) {
    EXPECT_EQ(onDatabase([&](Connection& c) { return meta.readStartState(c); }),
              (SyncStartState{0, std::nullopt, 0}));
    onDatabase([&](Connection& c) {
        meta.set(c, QStringLiteral("cursor"), QStringLiteral("12"));
        meta.set(c, QStringLiteral("last_sync_at"), QStringLiteral("1780315200000"));
        meta.enqueue(c, QStringLiteral("note"), QStringLiteral("a"), 1);
    });
    EXPECT_EQ(onDatabase([&](Connection& c) { return meta.readStartState(c); }),
              (SyncStartState{12, 1780315200000, 1}));
    // Each value falls back on its own: "twelve" becomes cursor 0 and the empty time becomes no
    // time, while the one queued row is still counted.
    onDatabase([&](Connection& c) {
        meta.set(c, QStringLiteral("cursor"), QStringLiteral("twelve"));
        meta.set(c, QStringLiteral("last_sync_at"), QString());
    });
    EXPECT_EQ(onDatabase([&](Connection& c) { return meta.readStartState(c); }),
              (SyncStartState{0, std::nullopt, 1}));
}
