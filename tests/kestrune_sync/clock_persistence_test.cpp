#include "data/sync/change_recorder.h"
#include "data/sync/hlc.h"
#include "data/sync/sync_tables.h"
#include "tests/data/support/database_fixture.h"

#include <gtest/gtest.h>

using namespace pebbla::data;
using pebbla::test::DatabaseTest;
using pebbla::test::FakeTime;

namespace {
const QString kNode = QStringLiteral("0123456789abcdef0123456789abcdef");
}

TEST(ClockRestore, NeverMovesTheClockBack) {
    FakeTime time(1780315200000);
    HybridLogicalClock clock(time, kNode);
    clock.tick();
    clock.tick();  // 1780315200000-0001

    const struct {
        qint64 millis;
        int counter;
        HybridLogicalClock::State expected;
    } cases[] = {
        {1000, 5, {1780315200000, 1, -7}},           // older saved state: only the offset is taken
        {1780315200000, 0, {1780315200000, 1, -7}},  // same millisecond, smaller counter
        {1780315200000, 9, {1780315200000, 9, -7}},  // same millisecond, greater counter
        {1780315900000, 0, {1780315900000, 0, -7}},  // later
    };
    for (const auto& c : cases) {
        clock.restore(c.millis, c.counter, -7);
        EXPECT_EQ(clock.state(), c.expected) << c.millis << " " << c.counter;
    }
}

class ClockLoading : public DatabaseTest {
  protected:
    FakeTime time{1780315200000};

    void storeClock(const QString& last) {
        onDatabase([&](Connection& c) {
            SyncTables::setMeta(c, QStringLiteral("hlc_last"), last);
            SyncTables::setMeta(c, QStringLiteral("hlc_offset_ms"), QStringLiteral("250"));
        });
        closeDatabase();
    }
};

TEST_F(ClockLoading, TheSavedClockIsReadWhenTheDatabaseOpensBeforeAnyJobStamps) {
    storeClock(QStringLiteral("1780315900000-1f"));  // ahead of the wall clock: stamps must continue from it
    HybridLogicalClock clock(time, kNode);
    ClockPersistence persistence(clock, database());
    const QString first = onDatabase([&](Connection&) { return clock.nextStampText(); });
    EXPECT_EQ(first, QStringLiteral("1780315900000-0020-") + kNode);
    EXPECT_EQ(clock.state().offsetMs, 250);
}

TEST_F(ClockLoading, APersistenceMadeAfterTheOpeningLoadsAsTheNextJob) {
    storeClock(QStringLiteral("1780315900000-1f"));
    onDatabase([](Connection&) {});  // opened before the clock's owner exists
    HybridLogicalClock clock(time, kNode);
    ClockPersistence persistence(clock, database());
    EXPECT_EQ(onDatabase([&](Connection&) { return clock.tick(); }), (HlcStamp{1780315900000, 0x20, kNode}));
}

TEST_F(ClockLoading, AStampTakenBeforeTheLoadIsNeverUndercut) {
    storeClock(QStringLiteral("1780315100000-3"));  // behind a stamp this run already took
    HybridLogicalClock clock(time, kNode);
    const HlcStamp early = clock.tick();
    ClockPersistence persistence(clock, database());
    const HlcStamp later = onDatabase([&](Connection&) { return clock.tick(); });
    EXPECT_LT(HlcStamp::compareTo(early.toText(), later.toText()), 0);
    EXPECT_EQ(later, (HlcStamp{1780315200250, 0, kNode}));  // the saved offset applies
}
