// The developer build's file-backed session store.
#include "kestrune_sync/account/json_file_session_store.h"
#include "tests/support/fake_time.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace pebbla::sync;
using pebbla::test::runTask;

namespace {

// The expiry is in whole milliseconds and the third user field is left empty, so the tests below
// can expect the record to come back from the file equal in every field.
SessionRecord sample() {
    SessionRecord record;
    record.accessToken = QStringLiteral("acc");
    record.accessExpiresAt = fromUnixMillis(1780315200123);
    record.refreshToken = QStringLiteral("ref");
    record.user = AccountUser{QStringLiteral("u1"), QStringLiteral("Ana"), std::nullopt};
    record.provider = QStringLiteral("google");
    return record;
}

}  // namespace

// One store goes through the life of its file in order: missing, written, cleared, overwritten
// from outside and damaged. Each step builds on the file the step before left behind.
TEST(JsonFileStore, KeepsThePrivateFileAndReadsDamageAsNothing) {
    QTemporaryDir dir;
    // Neither "dev" nor "data" exists in the fresh folder, so the first read meets a missing file
    // and the first write has to create both levels.
    const QString path = dir.path() + QStringLiteral("/dev/data/session.json");
    JsonFileStore store(path);
    EXPECT_EQ(runTask(store.readSession()), std::nullopt);
    runTask(store.writeSession(sample()));
    EXPECT_EQ(runTask(store.readSession()), sample());
    struct stat file {};
    struct stat folder {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &file), 0);
    ASSERT_EQ(::stat(QFile::encodeName(dir.path() + "/dev/data").constData(), &folder), 0);
    // st_mode also carries the file type, so the mask keeps just the nine permission bits.
    EXPECT_EQ(file.st_mode & 0777, 0600);
    EXPECT_EQ(folder.st_mode & 0777, 0700);
    const QString id = runTask(store.deviceId());
    EXPECT_EQ(runTask(store.deviceId()), id);
    runTask(store.clearSession());
    EXPECT_EQ(runTask(store.readSession()), std::nullopt);
    // Clearing takes the session out but keeps the device id, so signing out does not turn this
    // into a new device.
    EXPECT_EQ(runTask(store.deviceId()), id);

    // An array reads as an empty object and the next write replaces it with one.
    QFile raw(path);
    // The raw handle is closed before the store reads, since buffered bytes might not have reached
    // the file until then.
    ASSERT_TRUE(raw.open(QIODevice::WriteOnly | QIODevice::Truncate));
    raw.write("[1,2]");
    raw.close();
    EXPECT_EQ(runTask(store.readSession()), std::nullopt);
    runTask(store.writeSession(sample()));
    EXPECT_TRUE(store.readAll().is_object());
    EXPECT_EQ(runTask(store.readSession()), sample());
    // A damaged session entry reads as none and stays in the file.
    Json all = store.readAll();
    // The file stays valid JSON with an object at its root; just the session's user is unusable.
    // That separates this case from the array above.
    all["session"]["user"] = nullptr;
    store.writeAll(all);
    EXPECT_EQ(runTask(store.readSession()), std::nullopt);
    EXPECT_TRUE(store.readAll().contains("session"));
}
