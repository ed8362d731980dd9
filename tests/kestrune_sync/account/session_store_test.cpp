// The keychain session store over a scripted secure store: a late keyring, delete-then-write, damaged
// entries, the device id.
#include "kestrune_sync/account/session_store.h"
#include "tests/kestrune_sync/account/account_fixtures.h"

#include <gtest/gtest.h>

using namespace pebbla::sync;
using namespace pebbla::test::account;
using pebbla::platform::SecureStoreResult;
using pebbla::test::runTask;

namespace {

// Texts in memory; a step can be made to fail, or never to answer.
class ScriptedSecureStore final : public pebbla::platform::SecureStore {
  public:
    // Open to the tests, which plant and inspect entries here without adding to the steps.
    std::map<QString, QString> items;
    // Each call is noted before it can be held, so a step that never finishes still shows up in
    // the order.
    std::vector<QString> steps;  // "read k", "write k", "remove k"
    // Affects write() alone. Removing still works, which lets a test see what is left when the
    // second half of delete-then-write fails.
    bool failWrites = false;
    bool noBackend = false;
    // Looked at when a call begins; calls already past hold() are not affected by a later change.
    bool stuck = false;

    QCoro::Task<SecureStoreResult> read(QString key) override {
        steps.push_back("read " + key);
        // The task is kept in a local of the coroutine, so it lives until the wait is over.
        auto waiting = hold();
        co_await waiting;
        if (noBackend)
            co_return SecureStoreResult{SecureStoreResult::Status::noBackend, "NoBackendAvailable", {}};
        const auto found = items.find(key);
        if (found == items.end()) co_return SecureStoreResult{SecureStoreResult::Status::notFound, {}, {}};
        co_return SecureStoreResult{SecureStoreResult::Status::ok, {}, found->second};
    }
    QCoro::Task<SecureStoreResult> write(QString key, QString value) override {
        steps.push_back("write " + key);
        auto waiting = hold();
        co_await waiting;
        // A failed write leaves the items as they were.
        if (failWrites) co_return SecureStoreResult{SecureStoreResult::Status::failed, "AccessDenied", {}};
        items[key] = value;
        co_return SecureStoreResult{};
    }
    QCoro::Task<SecureStoreResult> remove(QString key) override {
        steps.push_back("remove " + key);
        auto waiting = hold();
        co_await waiting;
        // Erasing a key that is not there does nothing and still reports the default result, so
        // the removal before the very first write succeeds.
        items.erase(key);
        co_return SecureStoreResult{};
    }

    // Lets every held step finish (so no coroutine is left suspended at the end of a test).
    void releaseAll() {
        // Cleared first: a resumed coroutine may call the store again, and it must neither be held
        // a second time nor add to keep_ during the loop.
        stuck = false;
        for (auto& held : keep_) held.setValue();
        keep_.clear();
    }

  private:
    // Returns at once unless stuck is set. Otherwise the local result and its copy in keep_ share
    // one outcome, so setting the copy in releaseAll() ends this wait.
    QCoro::Task<void> hold() {
        if (!stuck) co_return;
        pebbla::runtime::SharedResult<void> never;
        keep_.push_back(never);
        co_await never.wait();
    }
    std::vector<pebbla::runtime::SharedResult<void>> keep_;
};

// The expiry is in whole milliseconds, so the record comes back from its stored form equal in
// every field.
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

TEST(KeychainSessionStore, WritesByDeletingFirstAndDeletesWhatItCannotRead) {
    auto secure = std::make_shared<ScriptedSecureStore>();
    KeychainSessionStore store(secure);
    runTask(store.writeSession(sample()));
    EXPECT_EQ(secure->steps,
              (std::vector<QString>{"remove kestrune_sync.session", "write kestrune_sync.session"}));
    EXPECT_EQ(runTask(store.readSession()), sample());

    // A keychain that refuses the write leaves no session, not the older one.
    secure->failWrites = true;
    SessionRecord newer = sample();
    newer.accessToken = QStringLiteral("newer");
    // Catches the error and hands it out as a value, so the checks can follow outside the handler.
    // A write that succeeds here ends in logic_error and fails the test.
    const KeychainException refused = [&] {
        try {
            runTask(store.writeSession(newer));
        } catch (const KeychainException& error) {
            return error;
        }
        throw std::logic_error("no error");
    }();
    EXPECT_EQ(refused.code(), "AccessDenied");
    // A refused write is told apart from a missing keyring, though both arrive as
    // KeychainException.
    EXPECT_FALSE(refused.noKeyring());
    // The old entry was removed before the write failed, so there is nothing to read: neither
    // "acc" nor "newer".
    EXPECT_EQ(runTask(store.readSession()), std::nullopt);
    secure->failWrites = false;

    // The damage goes from text that is no JSON, through a wrong top-level type and missing keys,
    // to a complete set of keys with a null user. Each must read as "no session" without an error,
    // and the entry must be gone afterwards.
    for (
        const char* damaged :
        {"not json", "[1]", R"({"access_token":"a"})",
         R"({"access_token":"a","access_expires_at":1,"refresh_token":"r","user":null,"provider":"google"})"}) {
        SCOPED_TRACE(damaged);
        secure->items[SessionStore::kSessionKey] = QString::fromUtf8(damaged);
        EXPECT_EQ(runTask(store.readSession()), std::nullopt);
        EXPECT_FALSE(secure->items.count(SessionStore::kSessionKey));
    }
    runTask(store.clearSession());
    EXPECT_EQ(secure->steps.back(), "remove kestrune_sync.session");
}

TEST(KeychainSessionStore, KeepsAWellFormedDeviceIdAndReplacesAnyOther) {
    auto secure = std::make_shared<ScriptedSecureStore>();
    KeychainSessionStore store(secure);
    // The store starts empty, so this call makes an id and saves it; the next call has to find
    // that same id.
    const QString made = runTask(store.deviceId());
    EXPECT_TRUE(isValidDeviceId(made));
    EXPECT_EQ(runTask(store.deviceId()), made);
    // An id in upper case has the right length but is still replaced, in line with
    // isValidDeviceId().
    for (const QString& bad :
         {QStringLiteral("0123456789ABCDEF0123456789ABCDEF"), QStringLiteral("abc"), QString()}) {
        secure->items[SessionStore::kDeviceIdKey] = bad;
        const QString fresh = runTask(store.deviceId());
        EXPECT_TRUE(isValidDeviceId(fresh));
        // The new id must also be written back, or the device would get another one at each call.
        EXPECT_EQ(secure->items[SessionStore::kDeviceIdKey], fresh);
    }
    // Clearing the session keeps the device id.
    runTask(store.clearSession());
    EXPECT_TRUE(secure->items.count(SessionStore::kDeviceIdKey));
}

TEST(KeychainSessionStore, WaitsForAKeyringThatAnswersLateAndReportsAMissingKeyring) {
    // A locked keyring answers once its unlock prompt is dealt with, which can take longer than any limit
    // the store could choose: the read waits for it.
    auto secure = std::make_shared<ScriptedSecureStore>();
    secure->items[SessionStore::kSessionKey] = sample().toJsonText();
    secure->stuck = true;
    KeychainSessionStore store(secure);
    // Started without waiting for the result, because the read cannot finish until releaseAll() is
    // called further down.
    auto reading = start(store.readSession());
    // Gives the event loop time to run, so that "not done" means held and not merely "not yet
    // started".
    QTest::qWait(20);
    EXPECT_FALSE(reading->done);
    secure->releaseAll();
    // These checks are fatal because the value is dereferenced after them.
    ASSERT_TRUE(waitFor([&] { return reading->done; }));
    ASSERT_FALSE(reading->error);
    ASSERT_TRUE(reading->value.has_value());
    EXPECT_EQ(*reading->value, sample());

    // Without a keyring the read must throw, unlike a missing or damaged entry, which reads as no
    // session.
    auto missing = std::make_shared<ScriptedSecureStore>();
    missing->noBackend = true;
    KeychainSessionStore none(missing);
    try {
        runTask(none.readSession());
        ADD_FAILURE() << "no error";
    } catch (const KeychainException& error) {
        EXPECT_TRUE(error.noKeyring());
    }
}
