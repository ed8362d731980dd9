/*
 * Checks the stamps that put changes in order and the outbox that queues them. HybridLogicalClock
 * turns a time source into stamps whose text sorts in the order they were made;
 * OutboxChangeRecorder hands out those stamps and queues the changed record in the same
 * transaction as its row; ClockPersistence saves the clock's state in sync_meta. The first tests
 * use the clock without a database, the ChangeRecording ones a real connection. FakeTime moves
 * only when a test moves it, which is why exact stamps can be expected.
 */
#include "data/rows.h"
#include "data/schema.h"
#include "data/sync/change_recorder.h"
#include "data/sync/hlc.h"
#include "data/sync/sync_tables.h"
#include "tests/data/support/database_fixture.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <cstring>

#include <stdexcept>

using namespace pebbla::data;
using pebbla::test::DatabaseTest;
using pebbla::test::FakeTime;
using pebbla::test::pumpEvents;

namespace {
const QString kNode = QStringLiteral("0123456789abcdef0123456789abcdef");
}

TEST(HlcStamp, TextFormAndParsing) {
    // Milliseconds are padded to 13 decimal digits and the counter to 4 hex digits, so 31 becomes
    // 001f. Fixed widths are what let plain text comparison agree with numeric order.
    EXPECT_EQ((HlcStamp{1, 31, kNode}.toText()), QStringLiteral("0000000000001-001f-") + kNode);
    EXPECT_EQ((HlcStamp{1780315200000, 0xFFFF, kNode}.toText()),
              QStringLiteral("1780315200000-ffff-") + kNode);
    EXPECT_EQ(HlcStamp::zeroText(), QStringLiteral("0000000000000-0000-00000000000000000000000000000000"));

    const QString good = QStringLiteral("1780315200000-00a1-") + kNode;
    EXPECT_EQ(HlcStamp::parse(good), (HlcStamp{1780315200000, 0xa1, kNode}));
    // Parsing takes one exact form, down to letter case and total length: a valid stamp with one
    // more character, even a newline, is refused.
    const QString malformed[] = {
        QStringLiteral("1780315200000-00A1-") + kNode,  // upper-case hex
        QStringLiteral("178031520000-00a1-") + kNode,   // 12 digits
        QStringLiteral("1780315200000-0a1-") + kNode,   // 3 counter digits
        QStringLiteral("1780315200000_00a1-") + kNode, good + u'0', good + u'\n', QString(),
    };
    for (const auto& text : malformed) {
        EXPECT_FALSE(HlcStamp::isWellFormed(text)) << text.toStdString();
        // The error's text is checked as well as its type, so the exception is caught by hand.
        // ADD_FAILURE is reached only when parse returns, and it lets the loop go on to the other
        // texts.
        try {
            HlcStamp::parse(text);
            ADD_FAILURE() << text.toStdString();
        } catch (const HlcFormatException& error) {
            EXPECT_EQ(error.toString(), QStringLiteral("FormatException(carimbo HLC fora da forma)"));
        }
    }
    EXPECT_EQ(HlcStamp::nodeOf(good), kNode);
    // An all-zero node counts as no node, the same answer as for text that is no stamp.
    EXPECT_EQ(HlcStamp::nodeOf(HlcStamp::zeroText()), std::nullopt);
    EXPECT_EQ(HlcStamp::nodeOf(QStringLiteral("junk")), std::nullopt);
    EXPECT_LT(HlcStamp::compareTo(HlcStamp::zeroText(), QStringLiteral("0000000000001-0000-") + kNode), 0);
    // Milliseconds weigh more than the counter: one millisecond later with counter 0 beats the
    // earlier one with counter ffff.
    EXPECT_LT(HlcStamp::compareTo(QStringLiteral("1000000000000-ffff-") + kNode,
                                  QStringLiteral("1000000000001-0000-00000000000000000000000000000000")),
              0);
}

TEST(HybridLogicalClock, TicksNeverGoBackwards) {
    FakeTime time(1780315200000);
    HybridLogicalClock clock(time, kNode);
    const QString a = clock.nextStampText();
    const QString b = clock.nextStampText();
    EXPECT_EQ(a, QStringLiteral("1780315200000-0000-") + kNode);
    EXPECT_EQ(b, QStringLiteral("1780315200000-0001-") + kNode);

    time.setWallClock(1780315200000 - 60'000);  // the wall clock moves back a minute
    // The clock keeps the highest millisecond it has used and only raises the counter, here from 1
    // to 2, so the new stamp still sorts after the earlier ones.
    EXPECT_EQ(clock.tick(), (HlcStamp{1780315200000, 2, kNode}));

    clock.restore(1780315200000, 0xFFFF, 0);  // counter exhausted in a frozen millisecond
    // A full counter carries into the milliseconds: ffff becomes 0 and the time part runs one
    // ahead, although the wall clock is still a minute behind.
    EXPECT_EQ(clock.tick(), (HlcStamp{1780315200001, 0, kNode}));

    time.setWallClock(1780315300000);
    // Once the wall clock is past the last used millisecond, the clock takes its value and the
    // counter starts again at 0.
    EXPECT_EQ(clock.tick(), (HlcStamp{1780315300000, 0, kNode}));
}

TEST(HybridLogicalClock, ObserveAndServerTime) {
    FakeTime time(1780315200000);
    HybridLogicalClock clock(time, kNode);
    int saves = 0;
    clock.setPersistenceHook([&] { ++saves; });
    // Restoring a state does not call the persistence hook; saves is still 0 after this and the
    // three ignored stamps.
    clock.restore(1000, 5, 0);
    clock.observe(HlcStamp::zeroText());
    clock.observe(QStringLiteral("0000000001000-00FF-") + kNode);  // upper case: ignored
    clock.observe(QStringLiteral("0000000000999-ffff-") + kNode);  // older: ignored
    EXPECT_EQ(saves, 0);
    // Same millisecond, higher counter: 9 beats 5, so the state moves and is saved once.
    clock.observe(QStringLiteral("0000000001000-0009-") + kNode);
    EXPECT_EQ(clock.state(), (HybridLogicalClock::State{1000, 9, 0}));
    EXPECT_EQ(saves, 1);

    const qint64 last = 1780315200000;
    struct Case {
        qint64 server;
        qint64 expectedLast;
    };
    // The last millisecond follows the server forward at once, but backward only when it is more
    // than an hour ahead of the server. At 60 minutes it stays; at 61 it drops to the server's
    // time, and later stamps may then sort below earlier ones.
    const Case cases[] = {{last - 30 * 60'000, last},
                          {last - 60 * 60'000, last},  // exactly an hour ahead still keeps it
                          {last - 61 * 60'000, last - 61 * 60'000},
                          {last + 5, last + 5}};
    for (const auto& c : cases) {
        clock.restore(last, 3, 0);
        clock.adjustToServerTime(c.server);
        EXPECT_EQ(clock.state().lastMillis, c.expectedLast);
        // The offset is taken from the wall clock in each case, also when the last millisecond is
        // kept: a server 30 minutes behind gives -1800000.
        EXPECT_EQ(clock.state().offsetMs, c.server - time.nowMs());
    }
    // The saved form is decimal milliseconds, a dash and a hex counter, so 1f reads as 31. If the
    // texts cannot be read, the result is the default state and not a partly filled one.
    EXPECT_EQ(parseClockState(QStringLiteral("1700-1f"), QStringLiteral("-25")),
              (HybridLogicalClock::State{1700, 31, -25}));
    EXPECT_EQ(parseClockState(QStringLiteral("1700"), QStringLiteral("x")), (HybridLogicalClock::State{}));
    EXPECT_EQ(formatHlcLast(1700, 31), QStringLiteral("1700-1f"));
}

// A remote stamp from a broken clock must not drag this clock along: near the 13-digit limit its next
// tick would not be a well-formed stamp at all, and it would sort below the remote one.
TEST(HybridLogicalClock, FarFutureRemoteStampsAreIgnoredAndStampsStayWellFormed) {
    FakeTime time(1780315200000);
    const qint64 now = time.nowMs();
    // Builds the text by hand, so the test does not depend on toText, which refuses values out of
    // range.
    auto remote = [](qint64 millis, const char* counter) {
        return QString::number(millis).rightJustified(13, u'0') + u'-' + QLatin1String(counter) + u'-' +
               kNode;
    };
    // The horizon itself is still accepted and one millisecond more is not. An expected value of 0
    // means the new clock did not move.
    const struct {
        QString stamp;
        qint64 expectedLast;
    } cases[] = {
        {remote(HybridLogicalClock::kMaxMillis, "ffff"), 0},
        {remote(now + HybridLogicalClock::kObserveHorizonMs + 1, "0000"), 0},
        {remote(now + HybridLogicalClock::kObserveHorizonMs, "0003"),
         now + HybridLogicalClock::kObserveHorizonMs},
    };
    for (const auto& c : cases) {
        HybridLogicalClock clock(time, kNode);
        clock.observe(c.stamp);
        EXPECT_EQ(clock.state().lastMillis, c.expectedLast) << c.stamp.toStdString();
        const QString next = clock.nextStampText();
        EXPECT_TRUE(HlcStamp::isWellFormed(next)) << next.toStdString();
        // For an accepted stamp the order must hold: after counter 0003 the next local stamp has
        // the same millisecond and a higher counter. Ignored stamps lie far ahead, so no such
        // order is expected of them.
        if (c.expectedLast) {
            EXPECT_GT(next, c.stamp) << "the next local stamp sorts after the observed one";
        }
    }

    // A state saved at the very limit (before remote stamps were bounded) never yields a 14-digit stamp.
    HybridLogicalClock clock(time, kNode);
    clock.restore(HybridLogicalClock::kMaxMillis, 0xFFFF, 0);
    // With both parts at their limit there is nothing to carry into, so the clock stays on its
    // highest stamp and returns that one.
    EXPECT_EQ(clock.nextStampText(), remote(HybridLogicalClock::kMaxMillis, "ffff"));

    // Writing is as strict as parsing: negative parts, a counter that needs a fifth hex digit and
    // milliseconds over the limit throw, and no text of another width comes out.
    for (const HlcStamp& bad : {HlcStamp{-1, 0, kNode}, HlcStamp{1, -1, kNode}, HlcStamp{1, 0x10000, kNode},
                                HlcStamp{HybridLogicalClock::kMaxMillis + 1, 0, kNode}}) {
        EXPECT_THROW(bad.toText(), HlcFormatException) << bad.millis << " " << bad.counter;
    }
}

// ---- recording inside store transactions ----

class ChangeRecording : public DatabaseTest {
  protected:
    // Keep this order: clock is built from time, and recorder from both.
    FakeTime time{1780315200000};
    HybridLogicalClock clock{time, kNode};
    OutboxChangeRecorder recorder{clock, time};

    // What a note write does: stamp the row and queue it, in one transaction.
    qint64 writeNote(Connection& c, const QString& uid, bool fail = false) {
        // This runs before the transaction opens, so a rollback of the note write does not take it
        // back.
        recorder.ensureReady(c);
        return c.transaction([&] {
            const auto record = NoteModelCompanion::insert(uid, QStringLiteral("t"), QStringLiteral("c"),
                                                           QStringLiteral("t c"), 1, 1)
                                    .forInsertion(recorder.newStamp(), std::nullopt);
            const qint64 id = insertRecord(c, noteTableSchema(), record.columnMap());
            recorder.record(c, QStringLiteral("note"), uid, id);
            // Listeners hear of declared tables only; the insert alone would publish nothing.
            c.declareChanged(QStringLiteral("note_model"), UpdateKind::insert);
            // The throw comes after both the row and its outbox entry are written, so the rollback
            // has both to undo.
            if (fail) throw std::runtime_error("planned");
            return id;
        });
    }

    std::vector<std::vector<QString>> outbox() {
        return onDatabase([](Connection& c) {
            std::vector<std::vector<QString>> rows;
            auto s = c.prepare(
                "SELECT entity, uid, enqueued_at, coalesce(batch_id, 'NULL'), changed_after_send FROM "
                "sync_outbox "
                "ORDER BY entity, uid");
            while (s.step()) rows.push_back({s.text(0), s.text(1), s.text(2), s.text(3), s.text(4)});
            return rows;
        });
    }
};

TEST_F(ChangeRecording, ANoteWriteAndItsOutboxRowCommitOrRollBackTogether) {
    int notices = 0;
    auto subscription = recorder.onOutboxChanged([&] { ++notices; });
    onDatabase([&](Connection& c) { writeNote(c, QStringLiteral("kept")); });
    EXPECT_THROW(onDatabase([&](Connection& c) { writeNote(c, QStringLiteral("dropped"), true); }),
                 std::runtime_error);
    // Notices are counted after the event loop has run, so that a wrong second one would have had
    // time to arrive.
    pumpEvents();
    // Two writes, one notice: the one rolled back does not report.
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(outbox(), (std::vector<std::vector<QString>>{{"note", "kept", "1780315200000", "NULL", "0"}}));
    EXPECT_EQ(count("SELECT count(*) FROM note_model"), 1);
}

TEST_F(ChangeRecording, StampsStrictlyIncreaseAcrossWrites) {
    const auto stamps = onDatabase([&](Connection& c) {
        // All 300 writes fall in the same fake millisecond, so only the counter can keep the
        // stamps apart. It runs from 0 to 299, and the last stamp's counter part is 012b.
        for (int i = 0; i < 300; ++i) writeNote(c, QStringLiteral("n%1").arg(i));
        std::vector<QString> result;
        auto s = c.prepare("SELECT hlc FROM note_model ORDER BY id");
        while (s.step()) result.push_back(s.text(0));
        return result;
    });
    ASSERT_EQ(stamps.size(), 300u);
    for (std::size_t i = 1; i < stamps.size(); ++i) EXPECT_LT(stamps[i - 1], stamps[i]);
    EXPECT_TRUE(HlcStamp::isWellFormed(stamps.back()));
    EXPECT_EQ(HlcStamp::parse(stamps.back()).counter, 299);  // the fake wall clock stood still
}

TEST_F(ChangeRecording, TheUpsertKeepsOneRowPerRecordAndMarksRowsInFlight) {
    onDatabase([&](Connection& c) {
        recorder.ensureReady(c);
        // Entity and uid together identify an outbox row, so a note and a tag may share the uid a.
        // Giving the tag's row a batch id puts it in flight.
        recorder.record(c, QStringLiteral("note"), QStringLiteral("a"));
        recorder.record(c, QStringLiteral("tag"), QStringLiteral("a"));
        c.execute("UPDATE sync_outbox SET batch_id = 'b1' WHERE entity = 'tag'");
    });
    time.advance(std::chrono::milliseconds(1500));
    onDatabase([&](Connection& c) {
        // Recording again updates the existing row's time. The note has no batch and keeps the
        // mark 0; the tag keeps batch b1 and its mark turns to 1, which shows a change made after
        // the batch was taken.
        recorder.record(c, QStringLiteral("note"), QStringLiteral("a"));
        recorder.record(c, QStringLiteral("tag"), QStringLiteral("a"));
        recorder.recordMany(c, QStringLiteral("note"), {QStringLiteral("b"), QStringLiteral("c")});
        // An empty list is allowed and queues nothing.
        recorder.recordMany(c, QStringLiteral("note"), {});
    });
    EXPECT_EQ(outbox(), (std::vector<std::vector<QString>>{{"note", "a", "1780315201500", "NULL", "0"},
                                                           {"note", "b", "1780315201500", "NULL", "0"},
                                                           {"note", "c", "1780315201500", "NULL", "0"},
                                                           {"tag", "a", "1780315201500", "b1", "1"}}));
}

TEST_F(ChangeRecording, AMissingSyncTableIsMadeAgainAndTheRecordRetried) {
    onDatabase([&](Connection& c) {
        recorder.ensureReady(c);
        // The table goes away on a connection the recorder has already prepared, and the write
        // that follows must still end with its row queued.
        c.execute("DROP TABLE sync_outbox");
        writeNote(c, QStringLiteral("after-drop"));
    });
    EXPECT_EQ(outbox().size(), 1u);
}

TEST_F(ChangeRecording, ManyStampsInOneJobLeadToOneSaveOfTheClock) {
    ClockPersistence persistence(clock, database());
    int writes = 0;
    onDatabase([&](Connection& c) {
        recorder.ensureReady(c);
        // The hook counts row changes in sync_meta on this connection. SQLite takes a plain
        // function pointer, so the lambda captures nothing and gets the counter's address through
        // the user argument.
        sqlite3_update_hook(
            c.handle(),
            [](void* counter, int, const char*, const char* table, sqlite3_int64) {
                if (std::strcmp(table, "sync_meta") == 0) ++*static_cast<int*>(counter);
            },
            &writes);
        for (int i = 0; i < 50; ++i) recorder.newStamp();
    });
    // Besides reading the values, this second job lets the save queued by the first one finish
    // before writes is checked.
    const auto saved = onDatabase([](Connection& c) {
        return std::pair{SyncTables::getMeta(c, QStringLiteral("hlc_last")),
                         SyncTables::getMeta(c, QStringLiteral("hlc_offset_ms"))};
    });
    EXPECT_EQ(writes, 2);  // hlc_last and hlc_offset_ms, once
    // Fifty stamps in one millisecond use counters 0 to 49, and 49 is 31 in hex.
    EXPECT_EQ(saved.first, QStringLiteral("1780315200000-31"));
    EXPECT_EQ(saved.second, QStringLiteral("0"));

    // Inside a batch nothing is saved until the outermost batch ends, also when it fails.
    writes = 0;
    EXPECT_THROW(onDatabase([&](Connection& c) {
                     persistence.batch(c, [&] {
                         // The inner batch ends first and saves nothing, as the check after it
                         // shows. The throw then ends the outer batch, and that is when the two
                         // values are written.
                         persistence.batch(c, [&] { recorder.newStamp(); });
                         EXPECT_EQ(writes, 0);
                         throw std::runtime_error("planned");
                     });
                 }),
                 std::runtime_error);
    onDatabase([](Connection&) {});  // any save still queued has run by now
    EXPECT_EQ(writes, 2);

    HybridLogicalClock restored(time, kNode);
    onDatabase([&](Connection& c) { ClockPersistence::load(c, restored); });
    // The stamp taken in the failed batch counts too: it was handed out, so a clock loaded later
    // must start after it.
    EXPECT_EQ(restored.state(), clock.state());
    // The hook holds the address of the local writes and must be gone before that variable is.
    onDatabase([](Connection& c) { sqlite3_update_hook(c.handle(), nullptr, nullptr); });
}
