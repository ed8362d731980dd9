#include "platform/embedding/messenger.h"
#include "platform/runtime/log.h"
#include "platform/runtime/scheduler.h"
#include "tests/support/fake_time.h"

#include <gtest/gtest.h>

#include <QStringList>

extern "C" {
void sideLogLine();
const void* sideScheduler();
void sideStartTimer(int* fired);
const void* sideMessengerMetaObject();
bool sideIsMessenger(QObject* object);
}

using namespace pebbla;

// Two copies of the runtime would give two log sinks, two schedulers and two Messenger metaobjects; the
// host and App must drive one.
TEST(SharedRuntime, HostAndLibraryShareOneLogSinkSchedulerAndMessengerType) {
    QStringList lines;
    runtime::setLogSink([&](const QString& line) { lines.append(line); });
    sideLogLine();
    runtime::setLogSink({});
    EXPECT_EQ(lines, QStringList{QStringLiteral("side: logged from the library")});

    EXPECT_EQ(sideScheduler(), &runtime::systemScheduler());
    int fired = 0;
    sideStartTimer(&fired);
    runtime::systemScheduler().singleShot(std::chrono::milliseconds(0), [&fired] { fired += 10; });
    pebbla::test::pumpEvents();
    EXPECT_EQ(fired, 11);

    EXPECT_EQ(sideMessengerMetaObject(), &embedding::Messenger::staticMetaObject);
    embedding::MessengerPair channels;
    EXPECT_TRUE(sideIsMessenger(&channels.host));
}
