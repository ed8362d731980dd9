// The session store against the real Secret Service: keychain_session.sh runs this inside a private D-Bus
// session with gnome-keyring unlocked (PEBBLA_EXPECT_KEYRING=1), and again with no keyring service at all.
#include "kestrune_sync/account/session_store.h"
#include "tests/support/fake_time.h"

#include <gtest/gtest.h>

using namespace pebbla::sync;
using pebbla::test::runTask;

namespace {

bool keyringExpected() {
    return qgetenv("PEBBLA_EXPECT_KEYRING") == "1";
}

SessionRecord sample() {
    SessionRecord record;
    record.accessToken = QStringLiteral("acc-\u00e9\"quoted\"");
    record.accessExpiresAt = fromUnixMillis(1780315200123) + std::chrono::microseconds(456);
    record.refreshToken = QStringLiteral("ref");
    record.user = AccountUser{QStringLiteral("u1"), std::nullopt, QStringLiteral("ana@example.test")};
    record.provider = QStringLiteral("google");
    record.photoUrl = QStringLiteral("https://p.example.test/a.png");
    record.photoResolved = true;
    return record;
}

}  // namespace

TEST(KeychainSessionStoreOnTheSecretService, StoresTheSessionAndDeviceIdOrReportsTheMissingKeyring) {
    KeychainSessionStore store;
    if (!keyringExpected()) {
        // No keyring: the error reaches the caller, so the sign-in screen can say so.
        try {
            runTask(store.readSession());
            ADD_FAILURE() << "no error";
        } catch (const KeychainException& error) {
            EXPECT_TRUE(error.noKeyring()) << error.code().toStdString();
        }
        EXPECT_THROW(runTask(store.writeSession(sample())), KeychainException);
        EXPECT_THROW(runTask(store.deviceId()), KeychainException);
        return;
    }
    runTask(store.clearSession());
    EXPECT_EQ(runTask(store.readSession()), std::nullopt);
    runTask(store.writeSession(sample()));
    SessionRecord expected = sample();
    expected.accessExpiresAt = fromUnixMillis(1780315200123);  // whole milliseconds
    EXPECT_EQ(runTask(store.readSession()), expected);
    SessionRecord replaced = expected;
    replaced.accessToken = QStringLiteral("replaced");
    runTask(store.writeSession(replaced));
    EXPECT_EQ(runTask(store.readSession()), replaced);

    const QString id = runTask(store.deviceId());
    EXPECT_TRUE(isValidDeviceId(id));
    runTask(store.clearSession());
    EXPECT_EQ(runTask(store.readSession()), std::nullopt);
    EXPECT_EQ(runTask(store.deviceId()), id);

    // A damaged entry written by someone else is deleted at the next read.
    pebbla::platform::QtKeychainStore raw;
    runTask(raw.write(SessionStore::kSessionKey, QStringLiteral(R"({"access_token":"a","user":null})")));
    EXPECT_EQ(runTask(store.readSession()), std::nullopt);
    EXPECT_EQ(runTask(raw.read(SessionStore::kSessionKey)).status,
              pebbla::platform::SecureStoreResult::Status::notFound);
    // An upper-case device id is replaced.
    runTask(raw.write(SessionStore::kDeviceIdKey, id.toUpper()));
    const QString fresh = runTask(store.deviceId());
    EXPECT_TRUE(isValidDeviceId(fresh));
    EXPECT_NE(fresh, id);
}
