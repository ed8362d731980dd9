// The engine over the real account: the account service with its keychain session store and
// AccountApiClient, through the engine's sync link, against the in-process test server. These cases go
// through the same refresh, session-loss and retry-after paths as the app.
#include "kestrune_sync/engine/account_sync_link.h"
#include "kestrune_sync/engine/sync_coordinator.h"
#include "platform/runtime/log.h"
#include "tests/kestrune_sync/account/account_fixtures.h"
#include "tests/kestrune_sync/engine/engine_fixture.h"

#include <algorithm>

using namespace pebbla::sync;
using namespace pebbla::test;
using namespace std::chrono_literals;
using pebbla::platform::SecureStoreResult;

namespace {

// The desktop's secret service as the session store sees it: texts under keys; reads of the session
// can be made to wait (an unlock prompt) or to fail (a keyring that stays locked, or none at all).
class Keyring final : public pebbla::platform::SecureStore {
  public:
    explicit Keyring(FakeTime& time) : time_(time) {}

    std::map<QString, QString> items;
    std::chrono::milliseconds nextSessionReadTakes{0};
    bool sessionReadsFail = false;
    bool noKeyring = false;

    QCoro::Task<SecureStoreResult> read(QString key) override {
        if (key == SessionStore::kSessionKey) {
            if (const auto wait = std::exchange(nextSessionReadTakes, 0ms); wait.count() > 0)
                co_await pebbla::runtime::sleepFor(time_, wait);
            if (sessionReadsFail)
                co_return SecureStoreResult{SecureStoreResult::Status::failed, "IsLocked", {}};
            if (noKeyring)
                co_return SecureStoreResult{SecureStoreResult::Status::noBackend, "NoBackendAvailable", {}};
        }
        const auto found = items.find(key);
        if (found == items.end()) co_return SecureStoreResult{SecureStoreResult::Status::notFound, {}, {}};
        co_return SecureStoreResult{SecureStoreResult::Status::ok, {}, found->second};
    }
    QCoro::Task<SecureStoreResult> write(QString key, QString value) override {
        items[key] = value;
        co_return SecureStoreResult{};
    }
    QCoro::Task<SecureStoreResult> remove(QString key) override {
        items.erase(key);
        co_return SecureStoreResult{};
    }

  private:
    FakeTime& time_;
};

class OverTheAccountService : public EngineTest {
  protected:
    static inline const QString kDevice = QStringLiteral("cccccccccccccccccccccccccccccccc");

    void SetUp() override {
        keyring = std::make_shared<Keyring>(time);
        keyring->items[SessionStore::kDeviceIdKey] = kDevice;
        keyring->items[SessionStore::kSessionKey] = mintedSession(kUser).toJsonText();
        google = std::make_shared<account::FakeProvider>();
        service = account::accountOver(server->url().toString(), time,
                                       std::make_shared<KeychainSessionStore>(keyring), google, nullptr);
        link = std::make_shared<AccountSyncLink>(service);
        device = std::make_unique<Device>(QStringLiteral("real"), kDevice, time, *server, link.get());
        device->build();
        coordinator = std::make_unique<SyncCoordinator>(*device->controller, *link);
    }
    void TearDown() override {
        // The engine lives as long as the app: let a pass in flight end before it goes.
        if (device && device->controller) device->settle();
        coordinator.reset();
        device.reset();
        pumpEvents();
    }

    // A session for (user, this device) as sign-in would have stored it.
    SessionRecord mintedSession(const QString& user) {
        const Json tokens =
            admin("POST", QStringLiteral("mint"),
                  Json{{"user_id", user.toStdString()}, {"device_id", kDevice.toStdString()}});
        SessionRecord session;
        session.accessToken = QString::fromStdString(tokens.at("access_token").get<std::string>());
        session.accessExpiresAt = fromUnixMillis(time.nowMs() + tokens.at("expires_in").get<qint64>() * 1000);
        session.refreshToken = QString::fromStdString(tokens.at("refresh_token").get<std::string>());
        session.user = AccountUser{user, std::nullopt, std::nullopt};
        session.provider = QStringLiteral("google");
        session.photoResolved = true;
        return session;
    }
    // The app's start: the coordinator restores the session and initialises the engine.
    void startApp() {
        coordinator->startOnce();
        pumpEvents();
        device->settle();
    }
    // Started, bound and through its first pass.
    void startAppAndWait() {
        startApp();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const SyncState state = device->state();
                return coordinator->engineStarted() && state != SyncState::off &&
                       state != SyncState::syncing && !engine().passRunning();
            },
            10000));
        device->settle();
    }
    SignInResult signInAs(const std::string& sub) {
        const Json token = admin("POST", QStringLiteral("id_token"),
                                 Json{{"sub", sub}, {"email", sub + "@example.test"}, {"name", sub}});
        google->next = ProviderSignInResult::success(SignInCredential{
            QStringLiteral("google"), QString::fromStdString(token["id_token"].get<std::string>()), {}});
        SignInResult result = runTask(service->signIn(QStringLiteral("google")));
        device->settle();
        return result;
    }
    qint64 counter(const std::string& endpoint) {
        const Json counters = admin("GET", QStringLiteral("counters"))["counters"];
        return counters.contains(endpoint) ? counters[endpoint].get<qint64>() : 0;
    }
    SyncController& engine() { return *device->controller; }

    std::shared_ptr<Keyring> keyring;
    std::shared_ptr<account::FakeProvider> google;
    std::shared_ptr<AccountService> service;
    std::shared_ptr<AccountSyncLink> link;
    std::unique_ptr<Device> device;
    std::unique_ptr<SyncCoordinator> coordinator;
};

}  // namespace

TEST_F(OverTheAccountService, APassSendsTheNotesAndAPushAnswered20sLaterStillCounts) {
    startAppAndWait();
    ASSERT_EQ(device->state(), SyncState::idle) << engine().status().toString().toStdString();
    const QString note = device->createNote(QStringLiteral("Over the real client"));
    device->sync();
    EXPECT_EQ(device->state(), SyncState::idle);
    EXPECT_EQ(device->outboxCount(), 0);
    EXPECT_EQ(serverLive().size(), 1u);

    // A slow link: the server answers the push after 20 s, within the client's 30 s.
    admin("POST", QStringLiteral("inject"), Json{{"endpoint", "pebbla/push"}, {"delay_ms", 20000}});
    const qint64 pushes = counter("pebbla/push");
    device->editNote(note, QStringLiteral("Sent over a slow link"));
    auto pass = engine().requestSyncResult();
    ASSERT_TRUE(QTest::qWaitFor([&] { return counter("pebbla/push") > pushes; }, 5000));
    time.advance(20s);
    device->settle();
    EXPECT_EQ(device->state(), SyncState::idle) << engine().status().toString().toStdString();
    EXPECT_EQ(device->outboxCount(), 0);
    EXPECT_EQ(counter("pebbla/push") - pushes, 1) << "sent once, not resent as offline";
}

TEST_F(OverTheAccountService, AnExpiredTokenIsRefreshedOnceAndTheCallSentAgain) {
    startAppAndWait();
    admin("POST", QStringLiteral("expire_tokens"),
          Json{{"user_id", kUser.toStdString()}, {"device_id", kDevice.toStdString()}});
    const QString storedBefore = keyring->items[SessionStore::kSessionKey];
    const qint64 refreshes = counter("auth/refresh");
    device->createNote(QStringLiteral("After a refresh"));
    device->sync();
    EXPECT_EQ(device->state(), SyncState::idle) << engine().status().toString().toStdString();
    EXPECT_EQ(device->outboxCount(), 0);
    EXPECT_EQ(counter("auth/refresh") - refreshes, 1);
    // The new tokens went to the keychain.
    EXPECT_NE(keyring->items[SessionStore::kSessionKey], storedBefore);
    EXPECT_EQ(serverLive().size(), 1u);
}

TEST_F(OverTheAccountService, AServerAskingToWaitIsAskedAgainAfterItsRetryAfter) {
    startAppAndWait();
    admin("POST", QStringLiteral("inject"),
          Json{{"endpoint", "pebbla/pull"},
               {"status", 503},
               {"body", Json{{"message", "busy"}}},
               {"retry_after", 120}});
    device->sync();
    EXPECT_EQ(device->state(), SyncState::error);
    ASSERT_TRUE(engine().status().error.has_value());
    EXPECT_EQ(engine().status().error->code, QStringLiteral("api"));
    EXPECT_EQ(engine().status().error->status, 503);
    EXPECT_EQ(engine().retryDelay(), 120s);
    const qint64 pulls = counter("pebbla/pull");
    time.advance(119s);
    device->settle();
    EXPECT_EQ(counter("pebbla/pull"), pulls);
    time.advance(1s);
    device->settle();
    EXPECT_EQ(device->state(), SyncState::idle);
    EXPECT_GT(counter("pebbla/pull"), pulls);
}

// How the server ends the bound account's session; each leaves the notes here, possibly the last copy.
struct SessionEnd {
    const char* name;
    std::function<void(OverTheAccountService&)> end;
};

class SessionEnds : public OverTheAccountService, public testing::WithParamInterface<SessionEnd> {
  public:
    Json callAdmin(const QByteArray& method, const QString& call, const Json& body) {
        return admin(method, call, body);
    }
    // Another device of the account deletes it.
    void deleteAccountElsewhere() {
        TestSyncAccount other(server->url(), server->adminToken(),
                              QStringLiteral("dddddddddddddddddddddddddddddddd"));
        other.signIn(kUser);
        EXPECT_FALSE(runTask(other.deleteAccount(kUser)).isEmpty());
    }
};

TEST_P(SessionEnds, TheSessionEndsAndAnotherAccountMustAskBeforeTakingTheNotes) {
    startAppAndWait();
    device->createNote(QStringLiteral("Maybe the last copy"));
    device->sync();
    ASSERT_EQ(device->outboxCount(), 0);

    GetParam().end(*this);
    std::vector<SyncStatus> seen;
    const auto connection = QObject::connect(&engine(), &SyncController::statusChanged,
                                             [&](const SyncStatus& status) { seen.push_back(status); });
    device->createNote(QStringLiteral("One more"));
    device->sync();
    QObject::disconnect(connection);
    EXPECT_EQ(device->state(), SyncState::signedOut) << engine().status().toString().toStdString();
    EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [](const SyncStatus& status) {
        return status.error && status.error->code == QStringLiteral("session_lost");
    }));
    EXPECT_EQ(device->metaValue(QStringLiteral("owner_session_lost")), QStringLiteral("1"));
    EXPECT_FALSE(service->currentSession().has_value());
    EXPECT_FALSE(keyring->items.count(SessionStore::kSessionKey));
    EXPECT_EQ(device->noteCount(), 2);

    // The note made after the session ended is unsent, which alone would ask; without it the ended
    // session still asks.
    device->onDatabase([&](pebbla::data::Connection& c) { device->meta.clearOutbox(c); });
    ASSERT_EQ(device->outboxCount(), 0);
    const SignInResult other = signInAs("bob");
    ASSERT_EQ(other.status, SignInStatus::ok);
    EXPECT_EQ(device->state(), SyncState::accountSwitchPending) << engine().status().toString().toStdString();
    EXPECT_EQ(engine().currentPendingSwitch(), PendingAccountSwitch{0});
    EXPECT_EQ(runTask(engine().pendingSwitch()), std::optional(PendingAccountSwitch{0}));
    EXPECT_EQ(device->noteCount(), 2) << "nothing is wiped before the user decides";
}

INSTANTIATE_TEST_SUITE_P(
    Engine, SessionEnds,
    testing::Values(
        SessionEnd{"aSecondExpiredAnswer",
                   [](OverTheAccountService& t) {
                       static_cast<SessionEnds&>(t).callAdmin(
                           "POST", QStringLiteral("inject"),
                           Json{{"endpoint", "pebbla/push"},
                                {"status", 401},
                                {"body", Json{{"error", "unauthorized"}, {"message", "token_expired"}}},
                                {"times", 2}});
                   }},
        SessionEnd{"theDeviceRevoked",
                   [](OverTheAccountService& t) {
                       static_cast<SessionEnds&>(t).callAdmin(
                           "POST", QStringLiteral("revoke"),
                           Json{{"user_id", "user-1"}, {"device_id", "cccccccccccccccccccccccccccccccc"}});
                   }},
        SessionEnd{"theRefreshRefused",
                   [](OverTheAccountService& t) {
                       auto& self = static_cast<SessionEnds&>(t);
                       self.callAdmin("POST", QStringLiteral("expire_tokens"), Json{{"user_id", "user-1"}});
                       self.callAdmin("POST", QStringLiteral("inject"),
                                      Json{{"endpoint", "auth/refresh"},
                                           {"status", 401},
                                           {"body", Json{{"message", "refresh_revoked"}}}});
                   }},
        SessionEnd{"theAccountDeletedElsewhere",
                   [](OverTheAccountService& t) { static_cast<SessionEnds&>(t).deleteAccountElsewhere(); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OverTheAccountService, AKeyringThatAnswersAfterItsUnlockPromptStillStartsSync) {
    keyring->nextSessionReadTakes = 12s;  // the user types the keyring's password
    startApp();
    time.advance(11s);
    device->settle();
    EXPECT_FALSE(coordinator->engineStarted());
    time.advance(1s);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return coordinator->engineStarted() && device->state() == SyncState::idle; }, 10000))
        << engine().status().toString().toStdString();
    EXPECT_EQ(service->currentUser()->id, kUser);
}

TEST_F(OverTheAccountService, AFailedStartIsTriedAgainWithTheEnginesBackOff) {
    keyring->sessionReadsFail = true;
    startApp();
    ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator->startRetryPending(); }, 10000));
    EXPECT_FALSE(coordinator->engineStarted());
    EXPECT_EQ(device->state(), SyncState::off);
    EXPECT_EQ(coordinator->startRetryDelay(), 2s);
    time.advance(2s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator->startRetryDelay() == 4s; }, 10000));
    EXPECT_FALSE(coordinator->engineStarted());
    EXPECT_TRUE(coordinator->startRetryPending());

    // The keyring opens: the next try restores the session and starts the engine.
    keyring->sessionReadsFail = false;
    time.advance(4s);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return coordinator->engineStarted() && device->state() == SyncState::idle; }, 10000))
        << engine().status().toString().toStdString();
    EXPECT_FALSE(coordinator->startRetryPending());
}

TEST_F(OverTheAccountService, ASignInAfterAFailedStartStartsTheEngineAtOnce) {
    keyring->sessionReadsFail = true;
    keyring->items.erase(SessionStore::kSessionKey);
    startApp();
    ASSERT_TRUE(QTest::qWaitFor([&] { return coordinator->startRetryPending(); }, 10000));
    ASSERT_FALSE(coordinator->engineStarted());
    const SignInResult result = signInAs("alice");
    ASSERT_EQ(result.status, SignInStatus::ok);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return coordinator->engineStarted() && device->state() == SyncState::idle; }, 10000))
        << engine().status().toString().toStdString();
    EXPECT_EQ(engine().boundUserId(), result.user->id);
    EXPECT_FALSE(coordinator->startRetryPending());
}

TEST_F(OverTheAccountService, WithoutAnyKeyringTheStartIsNotTriedAgainEveryMinute) {
    keyring->noKeyring = true;
    std::vector<QString> lines;
    pebbla::runtime::setLogSink([&](const QString& line) { lines.push_back(line); });
    startApp();
    const bool failed = QTest::qWaitFor([&] { return !lines.empty(); }, 10000);
    pebbla::runtime::setLogSink({});
    ASSERT_TRUE(failed);
    EXPECT_TRUE(lines.front().startsWith(QStringLiteral("sync: falha ao começar: ")))
        << lines.front().toStdString();
    EXPECT_FALSE(coordinator->engineStarted());
    EXPECT_FALSE(coordinator->startRetryPending());
}
