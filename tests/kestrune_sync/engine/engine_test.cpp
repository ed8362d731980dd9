#include "tests/kestrune_sync/engine/engine_fixture.h"

using namespace pebbla::sync;
using namespace pebbla::test;
using namespace std::chrono_literals;

namespace {

class TwoDevices : public EngineTest {};

}  // namespace

TEST_F(TwoDevices, ATagAndANoteReachTheOtherDeviceThroughTheSocket) {
    startBoth();
    ASSERT_EQ(a->state(), SyncState::idle);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return a->controller->status().realtime && b->controller->status().realtime; }, 5000));

    const QString tag = a->createTag(QStringLiteral("Work"));
    const QString note = a->createNote(QStringLiteral("Plan"), QStringLiteral("Steps"), {tag});
    a->sync();
    EXPECT_EQ(a->outboxCount(), 0);
    // B learns of it from the socket's notice alone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return b->titleOf(note) == QStringLiteral("Plan"); }, 5000));
    b->settle();
    expectConverged();
}
