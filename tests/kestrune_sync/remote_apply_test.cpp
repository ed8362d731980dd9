/*
 * Checks how changes from other devices are merged into the local store, as single changes, pulled
 * pages and whole snapshots, and when old tombstones and parked rows are purged. applyOne runs one
 * change in a transaction of its own, while applyPage and the snapshot calls go through the page
 * applier, which also looks after the cursor. Stamps decide who wins, so the tests build them
 * around kNow and read the result back from the entity tables, the outbox, the parked rows and the
 * metadata. Several tests empty the outbox first, because a note still queued there is treated as
 * unknown to the server and is spared by snapshots and purges.
 */
#include "platform/runtime/log.h"
#include "tests/kestrune_sync/sync_fixture.h"

#include <stdexcept>

using namespace pebbla::sync;
using pebbla::data::Connection;
using pebbla::data::HlcStamp;
using pebbla::test::runTask;

namespace {

// Has to agree with the time the fixture's clock starts from: a remote stamp at kNow - 1000 must
// lose to a fresh local note, and one at kNow + 1000 must beat it.
constexpr qint64 kNow = 1780315200000;

// A kind whose writes fail, to break a page half-way.
class FailingKind final : public SyncableKind {
  public:
    QString entity() const override { return QStringLiteral("boom"); }
    QStringList listUids(Connection&) override { return {}; }
    std::optional<LocalSyncRecord> read(Connection&, const QString&) override { return std::nullopt; }
    // Throws whatever it is given, so a page breaks exactly at its "boom" change. The methods
    // above report a kind without records, so code that lists or reads the registered kinds still
    // gets an answer.
    bool apply(Connection&, const QString&, bool, const QString&, const std::optional<Json>&,
               qint64) override {
        throw std::runtime_error("planned");
    }
};

class RemoteApply : public pebbla::test::SyncTest {
  protected:
    // A local note the way the board makes one (stamped by this device's clock, queued in the outbox).
    QString localNoteUid(const QString& title) { return uidOfNote(addNote(title)); }
    QString titleOf(const QString& uid) {
        // Gives "(none)" both for a note that does not exist and for a record without a payload. A
        // test that must tell the two apart reads localNote itself.
        const auto record = localNote(uid);
        return record && record->payload
                   ? QString::fromStdString((*record->payload)["title"].get<std::string>())
                   : QStringLiteral("(none)");
    }
    SyncChange remoteNote(const QString& uid, const QString& hlc, const QString& title,
                          const QStringList& tags = {}) {
        return noteChange(uid, hlc, notePayload(uid, title, tags));
    }
};

}  // namespace

TEST_F(RemoteApply, ARecordStampedFurtherAheadThanTheClockFollowsIsLeftOutAndLogged) {
    std::vector<QString> lines;
    pebbla::runtime::setLogSink([&](const QString& line) { lines.push_back(line); });
    const QString known = localNoteUid("Local");
    const QString unknown = QStringLiteral("0123456789abcdef0123456789abcdef");
    // Taken after the local note was made, since making it already stamps with this clock.
    const auto before = clock.state();
    const qint64 horizon = pebbla::data::HybridLogicalClock::kObserveHorizonMs;
    // One minute beyond the horizon, counted from the clock's own time. The accepted stamp further
    // down lies one minute short of it, so the two calls enclose the limit without depending on
    // the exact millisecond.
    const QString far = stampAt(clock.now() + horizon + 60'000);

    EXPECT_EQ(applyOne(remoteNote(known, far, "From a clock days ahead")), ApplyOutcome::refusedFuture);
    EXPECT_EQ(applyOne(remoteNote(unknown, far, "New from the future")), ApplyOutcome::refusedFuture);
    // The sink holds a reference to lines, a local of this test, so it is taken out before
    // anything below can end the test early.
    pebbla::runtime::setLogSink({});
    // Nothing written, nothing parked, the clock where it was: the next local edit still wins everywhere.
    EXPECT_EQ(titleOf(known), QStringLiteral("Local"));
    EXPECT_FALSE(localNote(unknown).has_value());
    EXPECT_TRUE(parkedRows().empty());
    EXPECT_EQ(clock.state(), before);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("sync: "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(": note ") + known)) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(": note ") + unknown)) << lines[1].toStdString();
    // The log names a record by entity and uid but must not carry its content: "days ahead" is
    // part of the refused title.
    EXPECT_FALSE(lines[0].contains(QStringLiteral("days ahead")));

    // Within the horizon the clock follows, and the record applies.
    const QString ahead = stampAt(clock.now() + horizon - 60'000);
    EXPECT_EQ(applyOne(remoteNote(known, ahead, "A day ahead")), ApplyOutcome::applied);
    // Real time is still almost a whole horizon behind the observed stamp. The next local stamp
    // must pass it all the same, or an edit made here would lose to the record just taken in.
    EXPECT_GT(HlcStamp::compareTo(clock.nextStampText(), ahead), 0);
}

TEST_F(RemoteApply, TheNewerStampWinsAndTheOlderIsIgnored) {
    const QString uid = localNoteUid("Local");
    const QString localHlc = localNote(uid)->hlc;
    const int before = notices;

    EXPECT_EQ(applyOne(remoteNote(uid, stampAt(kNow - 1000), "Older")), ApplyOutcome::skippedOlder);
    // Parsing and writing the local stamp again gives the same time, counter and node, so the two
    // sides tie. With a device node a tie is skipped even though the titles differ; content
    // decides only between zero-node stamps.
    EXPECT_EQ(applyOne(remoteNote(uid, HlcStamp::parse(localHlc).toText(), "Same stamp, a device node")),
              ApplyOutcome::skippedOlder);
    EXPECT_EQ(titleOf(uid), QStringLiteral("Local"));
    EXPECT_EQ(deliveredNotices(), before);

    EXPECT_EQ(applyOne(remoteNote(uid, stampAt(kNow + 1000), "Newer")), ApplyOutcome::applied);
    EXPECT_EQ(titleOf(uid), QStringLiteral("Newer"));
    EXPECT_EQ(localNote(uid)->hlc, stampAt(kNow + 1000));
    // Later local stamps are greater than what was observed.
    EXPECT_GT(HlcStamp::compareTo(clock.nextStampText(), stampAt(kNow + 1000)), 0);
    // No kind is registered for this entity. The change is reported as skipped instead of raising
    // an error, so unknown data does not stop the rest.
    EXPECT_EQ(applyOne(SyncChange{"kind-of-tomorrow", "x", stampAt(kNow), false, 1, Json::object()}),
              ApplyOutcome::skippedUnknownEntity);
}

TEST_F(RemoteApply, EqualZeroNodeStampsAreResolvedByContent) {
    const QString z = zeroStampAt(kNow + 5000);
    // Both payloads get the uid of their case later on, so they differ in the title alone, and "B"
    // makes the second one the greater.
    const Json smaller = notePayload("n", "A");
    const Json greater = notePayload("n", "B");
    struct Case {
        const char* name;
        std::optional<Json> local;   // none: a local tombstone
        std::optional<Json> remote;  // none: a remote tombstone
        ApplyOutcome expected;
        bool remoteWins;
    };
    const Case cases[] = {
        {"greater remote payload replaces", smaller, greater, ApplyOutcome::applied, true},
        {"smaller remote payload keeps the local one", greater, smaller, ApplyOutcome::tieKeptLocal, false},
        {"equal payload changes nothing", smaller, smaller, ApplyOutcome::skippedOlder, false},
        {"a remote tombstone beats a local edit", smaller, std::nullopt, ApplyOutcome::applied, true},
        {"a remote edit loses to a local tombstone", std::nullopt, smaller, ApplyOutcome::tieKeptLocal,
         false},
    };
    int i = 0;
    for (const auto& c : cases) {
        // A uid for each case keeps the record left by the case before out of the comparison.
        const QString uid = QStringLiteral("tie%1").arg(i++);
        auto withUid = [&](std::optional<Json> payload) {
            // A missing payload stays missing, as it stands for a tombstone. A present one must
            // name the same uid as the change that carries it.
            if (payload) (*payload)["uid"] = uid.toStdString();
            return payload;
        };
        // The local record holds the zero-node stamp (as after an upgrade back-fill).
        ASSERT_EQ(applyOne(noteChange(uid, zeroStampAt(kNow), notePayload(uid, "seed"))),
                  ApplyOutcome::applied);
        // The seed has to exist first, because a tombstone of an unknown note would be parked
        // instead of applied. z lies 5000 ms after the seed's stamp, so either form of the local
        // record replaces it.
        if (!c.local) {
            ASSERT_EQ(applyOne(noteChange(uid, z, std::nullopt)), ApplyOutcome::applied);
        } else {
            ASSERT_EQ(applyOne(noteChange(uid, z, withUid(c.local))), ApplyOutcome::applied);
        }
        // Any outbox row found after the page must come from settling the tie.
        onDatabase([&](Connection& c) { meta.clearOutbox(c); });

        const auto page = pullPage({noteChange(uid, z, withUid(c.remote))}, 1);
        const auto result = applyPage(page);
        // Only a remote change that was written counts. Keeping the local side re-stamps the note,
        // yet applied stays 0.
        EXPECT_EQ(result.applied, c.expected == ApplyOutcome::applied ? 1 : 0) << c.name;
        const auto local = localNote(uid);
        ASSERT_TRUE(local) << c.name;
        if (c.remoteWins) {
            EXPECT_EQ(local->hlc, z) << c.name;
            EXPECT_EQ(local->deleted, !c.remote.has_value()) << c.name;
            EXPECT_EQ(count("SELECT count(*) FROM sync_outbox"), 0) << c.name;
        } else if (c.expected == ApplyOutcome::tieKeptLocal) {
            // Re-stamped by this device and queued, so the local version reaches the server.
            EXPECT_GT(HlcStamp::compareTo(local->hlc, z), 0) << c.name;
            // With a later time and a real node in the stamp, the next comparison is decided by
            // the stamp and does not end in the same tie again.
            EXPECT_EQ(HlcStamp::nodeOf(local->hlc), clock.node()) << c.name;
            EXPECT_EQ(local->deleted, !c.local.has_value()) << c.name;
            EXPECT_EQ(rows("SELECT entity, uid FROM sync_outbox"), (Rows{{"note", uid}})) << c.name;
        } else {
            // Both sides hold the same content, so there is nothing to send: no new stamp and no
            // outbox row.
            EXPECT_EQ(local->hlc, z) << c.name;
            EXPECT_EQ(count("SELECT count(*) FROM sync_outbox"), 0) << c.name;
        }
    }
}

TEST_F(RemoteApply, ATombstoneReplacesALiveNoteAndUnknownTombstonesAreParked) {
    const qint64 tag = addTag("Work");
    const QString uid = uidOfNote(addNote("Doomed", "text", false, false, {tag}));
    EXPECT_EQ(applyOne(noteChange(uid, stampAt(kNow + 10), std::nullopt)), ApplyOutcome::applied);
    // The row stays as a tombstone with its texts blanked. deleted_at counts seconds, so kNow,
    // 1780315200000 in milliseconds, appears as 1780315200.
    EXPECT_EQ(rows("SELECT title, content, deleted_at FROM note_model"), (Rows{{"", "", "1780315200"}}));
    EXPECT_EQ(count("SELECT count(*) FROM note_tag_model"), 0);

    // A tombstone of a note never seen is parked, and an older live version arriving later loses to it.
    EXPECT_EQ(applyOne(noteChange("ghost", stampAt(kNow + 20), std::nullopt)), ApplyOutcome::parked);
    EXPECT_EQ(applyOne(remoteNote("ghost", stampAt(kNow + 15), "Late")), ApplyOutcome::skippedOlder);
    // The parked tombstone is all that is known of "ghost"; the skipped version leaves no row in
    // the note table.
    EXPECT_EQ(localNote("ghost"), std::nullopt);
    // A newer live version is written over the parked tombstone and takes it away.
    EXPECT_EQ(applyOne(remoteNote("ghost", stampAt(kNow + 30), "Alive")), ApplyOutcome::applied);
    EXPECT_EQ(titleOf("ghost"), QStringLiteral("Alive"));
    EXPECT_TRUE(parkedRows().empty());
}

TEST_F(RemoteApply, ANoteWhoseTagArrivesTwoPagesLaterIsParkedThenWrittenAgain) {
    applier.markParkedRetryDue();
    const auto first = applyPage(pullPage({remoteNote("n1", stampAt(kNow + 1), "Tagged", {"t1"})}, 1));
    EXPECT_EQ(first.applied, 1);
    EXPECT_EQ(titleOf("n1"), QStringLiteral("Tagged"));  // written at once, without the link
    EXPECT_EQ(count("SELECT count(*) FROM note_tag_model"), 0);
    ASSERT_EQ(parkedRows().size(), 1u);
    EXPECT_EQ(parkedRows()[0].toString(), QStringLiteral("ParkedRecord(note:n1 vivo)"));

    applyPage(pullPage({remoteNote("other", stampAt(kNow + 2), "Unrelated")}, 2));
    EXPECT_EQ(parkedRows().size(), 1u);  // still waiting for its tag

    applyPage(pullPage({tagChange("t1", stampAt(kNow + 3), QStringLiteral("Work"))}, 3));
    // The page that brings t1 also writes the waiting note again: no other call is made between
    // applying it and reading the link.
    EXPECT_EQ(rows("SELECT t.uid FROM note_tag_model l JOIN tag_model t ON t.id = l.tag_id"), (Rows{{"t1"}}));
    EXPECT_TRUE(parkedRows().empty());
    // The second write keeps the stamp the note arrived with. A new one would make it look like an
    // edit made on this device.
    EXPECT_EQ(localNote("n1")->hlc, stampAt(kNow + 1));
    EXPECT_EQ(metaValue("cursor"), QStringLiteral("3"));
}

TEST_F(RemoteApply, AnUnreadableParkedPayloadDoesNotSweepForEver) {
    // Its parents never arrive and the kind cannot read it: no sweep may count it as progress.
    Json unreadable = notePayload("bad", "x", {"missing-tag"});
    unreadable["title"] = 5;
    applyPage(pullPage({noteChange("bad", stampAt(kNow + 1), unreadable)}, 1));
    // A readable note with a missing tag is written at once without the link. This one cannot be
    // read, so it exists only as a parked row.
    EXPECT_EQ(localNote("bad"), std::nullopt);
    ASSERT_EQ(parkedRows().size(), 1u);

    applier.markParkedRetryDue();
    // 0 although one row is parked: the result counts the rows that were settled, not those that
    // were looked at.
    EXPECT_EQ(onDatabase([&](Connection& c) { return applier.retryParked(c, time.nowMs()); }), 0);
    // A page still applies and moves on.
    applyPage(pullPage({remoteNote("good", stampAt(kNow + 2), "Fine")}, 2));
    EXPECT_EQ(titleOf("good"), QStringLiteral("Fine"));
    EXPECT_EQ(parkedRows().size(), 1u);
}

TEST_F(RemoteApply, OwnChangesAreSkippedAndTheCursorStillMoves) {
    // The page names "this-device" as the source, the same name that applyPage passes as its own,
    // and that match makes the change an echo.
    const auto result =
        applyPage(pullPage({remoteNote("mine", stampAt(kNow + 1), "Echo")}, 17, "this-device"));
    EXPECT_EQ(result.applied, 0);
    EXPECT_EQ(localNote("mine"), std::nullopt);
    // The cursor moves although nothing was applied, or the next pull would bring the same echo
    // again.
    EXPECT_EQ(metaValue("cursor"), QStringLiteral("17"));

    auto tooNew = pullPage({remoteNote("n", stampAt(kNow + 2), "Future")}, 18);
    // One above the version that pullPage fills in. The page is refused as a whole: neither the
    // note nor cursor 18 is stored, so it still lies ahead of the cursor for a later pull.
    tooNew.maxSchemaVersion = 2;
    EXPECT_THROW(applyPage(tooNew), SyncSchemaTooNewException);
    EXPECT_EQ(localNote("n"), std::nullopt);
    EXPECT_EQ(metaValue("cursor"), QStringLiteral("17"));
}

TEST_F(RemoteApply, AFailingRecordRollsTheWholePageBackAndNobodyIsTold) {
    // The registry takes ownership of the kind. It belongs to the fixture, which is built anew for
    // each test, so the failing kind does not reach the others.
    registry.addKind(std::make_unique<FailingKind>());
    const int before = deliveredNotices();
    onDatabase([&](Connection& c) { meta.set(c, QStringLiteral("cursor"), QStringLiteral("4")); });
    // The failing change stands last, behind a note and a tag that must disappear with it. It also
    // has the highest stamp of the three, which the clock check at the end relies on.
    const auto page = pullPage({remoteNote("n1", stampAt(kNow + 50'000), "Applied first"),
                                tagChange("t1", stampAt(kNow + 50'000), QStringLiteral("Tag")),
                                SyncChange{"boom", "b", stampAt(kNow + 60'000), false, 1, Json::object()}},
                               5);
    EXPECT_THROW(applyPage(page), std::runtime_error);
    EXPECT_EQ(localNote("n1"), std::nullopt);
    EXPECT_EQ(localTag("t1"), std::nullopt);
    EXPECT_EQ(metaValue("cursor"), QStringLiteral("4"));
    EXPECT_EQ(deliveredNotices(), before);

    // The clock still saved once when the failed page's batch ended, with the stamps it observed.
    EXPECT_EQ(metaValue("hlc_last"), pebbla::data::formatHlcLast(kNow + 60'000, 0));
}

// ---- snapshot ----

TEST_F(RemoteApply, ASnapshotReplacesOlderNotesAndRetiresUnlistedOnes) {
    // Three notes for three fates: the listed one is replaced, the unlisted one is retired, and
    // the one made offline is kept because of its outbox row.
    const QString listed = localNoteUid("Old");
    const QString unlisted = localNoteUid("Gone elsewhere");
    onDatabase([&](Connection& c) { meta.clearOutbox(c); });  // both pushed long ago
    const QString offline = localNoteUid("Made offline");     // still queued
    onDatabase([&](Connection& c) {
        meta.park(c, ParkedRecord{"note", "parked-listed", stampAt(1), std::nullopt, 1});
        meta.park(c, ParkedRecord{"note", "parked-unlisted", stampAt(1), std::nullopt, 1});
        meta.set(c, QStringLiteral("snapshot_pending"), QStringLiteral("1"));
    });

    // One object for the whole snapshot. It gathers what the pages list, so finishSnapshot can
    // tell which records appeared on none of them.
    auto seen = std::make_shared<SnapshotSeen>();
    SyncSnapshotPage first;
    first.state = {remoteNote(listed, stampAt(kNow + 100), "New")};
    first.cursor = 40;
    first.maxSchemaVersion = 1;
    runTask(pages.applySnapshotPage(first, seen));
    SyncSnapshotPage second;
    // Being listed, even as a tombstone, keeps this parked row. "parked-unlisted" is on no page
    // and goes at the end.
    second.state = {noteChange("parked-listed", stampAt(2), std::nullopt)};
    second.cursor = 99;  // a later page's cursor does not count
    second.maxSchemaVersion = 1;
    runTask(pages.applySnapshotPage(second, seen));
    // Changes may reach the server while later pages are being read. Pulling on from 40 can repeat
    // some of them, which the stamps sort out, whereas pulling on from 99 could miss some.
    runTask(pages.finishSnapshot(*seen, first.cursor));

    EXPECT_EQ(titleOf(listed), QStringLiteral("New"));
    const auto retired = localNote(unlisted);
    ASSERT_TRUE(retired);
    EXPECT_TRUE(retired->deleted);
    // The snapshot merely leaves the note out and brings no stamp for its removal, so this device
    // supplies one.
    EXPECT_EQ(HlcStamp::nodeOf(retired->hlc), clock.node());
    EXPECT_EQ(titleOf(offline), QStringLiteral("Made offline"));
    // The retired note is not queued: the server lacks it already.
    EXPECT_EQ(rows("SELECT uid FROM sync_outbox"), (Rows{{offline}}));
    EXPECT_EQ(rows("SELECT uid FROM sync_parked"), (Rows{{"parked-listed"}}));
    EXPECT_EQ(metaValue("cursor"), QStringLiteral("40"));
    EXPECT_EQ(metaValue("snapshot_pending"), std::nullopt);
}

// ---- purges ----

TEST_F(RemoteApply, TombstonesArePurgedOnlyWhenNoDeviceCanNeedThem) {
    const qint64 day = 24LL * 60 * 60;
    const qint64 nowS = time.nowSeconds();
    onDatabase([&](Connection& c) {
        const auto tombstone = [&](const char* uid, qint64 deletedAt) {
            // Written with SQL because the deletion has to lie in the past. The purge goes by
            // deleted_at, which is in seconds, so the empty hlc does not matter here.
            c.run(
                "INSERT INTO note_model (uid, title, content, search_text, created_at, updated_at, hlc, "
                "deleted_at) "
                "VALUES (?, '', '', '', 0, 0, '', ?)",
                QString::fromUtf8(uid), deletedAt);
        };
        // 91 and 89 days stand on either side of the age limit. "queued" is far older, but its
        // outbox row means the deletion is still to be sent, so it must stay.
        tombstone("old", nowS - 91 * day);
        tombstone("recent", nowS - 89 * day);
        tombstone("queued", nowS - 400 * day);
        meta.enqueue(c, QStringLiteral("note"), QStringLiteral("queued"), 1);
        meta.set(c, QStringLiteral("owner_user_id"), QStringLiteral("u1"));
        // Parked rows are aged in milliseconds, and the limit itself is still allowed: a row
        // exactly kPurgeAgeMs old stays, and one a millisecond older goes.
        meta.park(c, ParkedRecord{"note", "stale", stampAt(1), std::nullopt, time.nowMs() - kPurgeAgeMs - 1});
        meta.park(c, ParkedRecord{"note", "fresh", stampAt(1), std::nullopt, time.nowMs() - kPurgeAgeMs});
    });
    runTask(pages.purgeTombstones());
    EXPECT_EQ(rows("SELECT uid FROM note_model ORDER BY uid"), (Rows{{"queued"}, {"recent"}}));

    EXPECT_TRUE(pages.parkedPurgeDue());
    runTask(pages.purgeOldParked());
    EXPECT_EQ(rows("SELECT uid FROM sync_parked"), (Rows{{"fresh"}}));
    EXPECT_FALSE(pages.parkedPurgeDue());
    // The purge just made holds for a day: it is not due straight afterwards and is due again once
    // 24 hours of test time have passed.
    advanceSeconds(24 * 60 * 60);
    EXPECT_TRUE(pages.parkedPurgeDue());

    // Without an owner every tombstone goes, whatever its age, and so does its outbox row.
    onDatabase([&](Connection& c) { meta.set(c, QStringLiteral("owner_user_id"), std::nullopt); });
    runTask(pages.purgeTombstones());
    EXPECT_EQ(rows("SELECT uid FROM note_model"), Rows{});
    EXPECT_EQ(count("SELECT count(*) FROM sync_outbox"), 0);
}

namespace {

// Serves snapshot pages from a list and remembers the positions asked for.
struct FakeSnapshotServer {
    std::vector<SyncSnapshotPage> pages;
    // std::nullopt is the request for the first page, which has no position before it.
    std::vector<std::optional<QString>> asked;

    SyncPageApplier::SnapshotFetch fetch() {
        // The coroutine reaches this through the closure, so closure and server must both live
        // until it has finished. In the tests the server is a local that outlasts runTask.
        return [this](std::optional<QString> after) -> QCoro::Task<SyncSnapshotPage> {
            asked.push_back(after);
            // Answers by the number of the call, not by the position asked for. at() throws once
            // the list is used up, so a run that asks too often fails instead of looping.
            co_return pages.at(asked.size() - 1);
        };
    }
};

SyncSnapshotPage snapshotPage(std::vector<SyncChange> state, std::optional<QString> next, bool hasMore,
                              qint64 cursor, qint64 schema = 1) {
    return SyncSnapshotPage{std::move(state), std::move(next), hasMore, cursor, schema};
}

}  // namespace

TEST_F(RemoteApply, ASnapshotTakesTheFirstPagesCursorAndStopsWhenThePositionRepeats) {
    FakeSnapshotServer server;
    // The third page repeats position p2 while still claiming that more follows. Asking again
    // would bring the same page for ever, so the run ends there as complete, after three requests
    // and with cursor 10 instead of 20 or 30.
    server.pages = {snapshotPage({noteChange("a", stampAt(kNow), notePayload("a", "A"))}, "p1", true, 10),
                    snapshotPage({noteChange("b", stampAt(kNow), notePayload("b", "B"))}, "p2", true, 20),
                    snapshotPage({noteChange("c", stampAt(kNow), notePayload("c", "C"))}, "p2", true, 30)};
    runTask(pages.runSnapshot(server.fetch()));
    EXPECT_EQ(server.asked, (std::vector<std::optional<QString>>{std::nullopt, "p1", "p2"}));
    EXPECT_EQ(metaValue("cursor"), QStringLiteral("10"));
    EXPECT_EQ(rows("SELECT uid FROM note_model ORDER BY uid"), (Rows{{"a"}, {"b"}, {"c"}}));
}

TEST_F(RemoteApply, ASnapshotThatFailsHalfWayKeepsTheCursorAndThePendingMark) {
    onDatabase([&](Connection& c) {
        meta.set(c, QStringLiteral("cursor"), QStringLiteral("5"));
        meta.set(c, QStringLiteral("snapshot_pending"), QStringLiteral("1"));
    });
    const QString local = localNoteUid("Not listed");
    // Without its outbox row the note counts as known to the server, so a finished snapshot would
    // retire it. That gives the check on it below its meaning.
    onDatabase([&](Connection& c) { meta.clearOutbox(c); });
    FakeSnapshotServer server;
    // The second page is empty and of schema version 2, so the run fails after one page has been
    // applied and before the snapshot is finished.
    server.pages = {snapshotPage({noteChange("a", stampAt(kNow), notePayload("a", "A"))}, "p1", true, 10),
                    snapshotPage({}, std::nullopt, false, 11, 2)};
    EXPECT_THROW(runTask(pages.runSnapshot(server.fetch())), SyncSchemaTooNewException);
    // Cursor 10 of the first page is not stored before the end. The old cursor and the mark
    // together still say that the snapshot has to be done.
    EXPECT_EQ(metaValue("cursor"), QStringLiteral("5"));
    EXPECT_EQ(metaValue("snapshot_pending"), QStringLiteral("1"));
    EXPECT_FALSE(localNote(local)->deleted);       // nothing is retired before the last page
    EXPECT_EQ(titleOf("a"), QStringLiteral("A"));  // the pages already applied stay
}
