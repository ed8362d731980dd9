// The account service against the test server: sign-in, the shared refresh, authorised calls, the races
// between a refresh and a change of session, and the calls that leave the account.
#include "kestrune_sync/account/account_service.h"
#include "kestrune_sync/account/device_name_directory.h"
#include "tests/kestrune_sync/account/account_fixtures.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace pebbla::sync;
using namespace pebbla::test::account;
using pebbla::test::FakeTime;
using pebbla::test::runTask;
using namespace std::chrono_literals;

namespace {

// The signed-in world for one test: recorders on the two account streams, plus helpers that move
// the client's clock. There are two independent fake clocks, and advancing `time` ages tokens for
// the client while `server.serverTime` stands still, so tests choose which side sees time pass.
struct AccountFixture : ServedAccount {
    // The base part, including the `support` folder, is constructed before this member, so its
    // path exists by the time the cache is given it.
    std::shared_ptr<ProfilePhotoCache> photos = std::make_shared<ProfilePhotoCache>(support.path());
    std::vector<std::optional<AccountUser>> users;
    std::vector<std::optional<AccountProfile>> profiles;
    // Declared after the vectors their callbacks append to, so they are destroyed before those
    // vectors.
    pebbla::data::Subscription userSubscription;
    pebbla::data::Subscription profileSubscription;

    // Null and empty differ here. The default argument is a null string and selects the fixture's
    // own server, while an empty but non-null string is passed on unchanged and stands for a build
    // that has no server.
    explicit AccountFixture(QString baseUrl = {}) {
        account = accountOver(baseUrl.isNull() ? server.url() : baseUrl, time, store, google, photos);
        userSubscription = account->onUserChanged([this](const auto& user) { users.push_back(user); });
        profileSubscription =
            account->onProfileChanged([this](const auto& profile) { profiles.push_back(profile); });
    }

    // Time left on the access token by the client's clock. It dereferences the current session, so
    // a user must be signed in. leave() builds on it: with 3600 s left, leave(59s) advances the
    // clock by 3541 s.
    std::chrono::milliseconds left() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            account->currentSession()->accessExpiresAt - pebbla::sync::fromUnixMillis(time.nowMs()));
    }
    // Moves the client's clock until the access token has exactly `remaining` left.
    void leave(std::chrono::milliseconds remaining) { time.advance(left() - remaining); }
    // Refresh requests counted on the server's side. The count rises when a request arrives, even
    // while its answer is held back, so tests can wait on it to know that a refresh is in flight.
    int refreshes() { return server.counter("auth/refresh"); }
};

// Runs the call and returns a copy of the error it threw, so a test can check the reason or status
// and not just the type. An E, or a type derived from it, counts as the expected error.
template <typename E>
E caught(const std::function<void()>& run) {
    try {
        run();
    } catch (const E& error) {
        // This handler has to stand before the std::exception one, which would otherwise also take
        // an E that derives from it.
        return error;
    } catch (const std::exception& other) {
        ADD_FAILURE() << "another error: " << other.what();
        // Rethrown because there is no E to return; the recorded failure keeps the original
        // message in the test log.
        throw;
    }
    ADD_FAILURE() << "no error";
    // A run without an error has no value to return either, so this ends the test body after the
    // failure above is recorded.
    throw std::logic_error("no error");
}

}  // namespace

// Outcomes a user can meet come back as a status, while a malformed success answer is thrown. The
// table covers the statuses; the blocks after it cover an unknown provider, a malformed answer, an
// unreachable server and a build without one.
TEST(AccountSignIn, MapsEveryAnswerOfTheProviderAndTheExchange) {
    struct Case {
        const char* name;
        std::optional<ProviderSignInResult> provider;  // none: a credential for the server
        ServerJson injection;                          // on auth/google; null for none
        SignInStatus status;
        std::optional<QString> message;
    };
    // Status and message count together: 503 with "google_not_configured" means not configured,
    // but the same message with 500, or 503 with another message, is a plain failure. A body that
    // is not JSON gives the message "bad_response".
    const std::vector<Case> cases = {
        {"provider canceled", ProviderSignInResult::failed(SignInFailure::canceled), nullptr,
         SignInStatus::canceled, std::nullopt},
        {"provider not configured", ProviderSignInResult::failed(SignInFailure::notConfigured), nullptr,
         SignInStatus::notConfigured, std::nullopt},
        {"provider failed", ProviderSignInResult::failed(SignInFailure::failed), nullptr,
         SignInStatus::failed, std::nullopt},
        {"provider without a failure", ProviderSignInResult{}, nullptr, SignInStatus::failed, std::nullopt},
        {"503 not configured",
         std::nullopt,
         {{"status", 503}, {"body", {{"message", "google_not_configured"}}}},
         SignInStatus::notConfigured,
         QStringLiteral("google_not_configured")},
        {"503 other",
         std::nullopt,
         {{"status", 503}, {"body", {{"message", "maintenance"}}}},
         SignInStatus::failed,
         QStringLiteral("maintenance")},
        {"500 not configured",
         std::nullopt,
         {{"status", 500}, {"body", {{"message", "google_not_configured"}}}},
         SignInStatus::failed,
         QStringLiteral("google_not_configured")},
        {"401 html",
         std::nullopt,
         {{"status", 401}, {"raw_body", "<p>no</p>"}},
         SignInStatus::failed,
         QStringLiteral("bad_response")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh fixture for each case, so no injection, recorded user or write count carries
        // over into the next.
        AccountFixture f;
        if (c.provider)
            f.google->next = *c.provider;
        else
            f.google->signInAs(f.server, "alice", "alice@example.test");
        if (!c.injection.is_null()) {
            // The table's entry is const and names no endpoint, so a copy gets the exchange's
            // endpoint before it goes to the server.
            ServerJson injection = c.injection;
            injection["endpoint"] = "auth/google";
            f.server.inject(injection);
        }
        const SignInResult result = runTask(f.account->signIn(QStringLiteral("google")));
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.message, c.message);
        EXPECT_FALSE(f.account->currentSession());
        EXPECT_TRUE(f.users.empty());
        // A sign-in that did not succeed must not touch the stored session at all, not even to
        // write the same thing again.
        EXPECT_EQ(f.store->writes, 0);
    }

    AccountFixture f;
    EXPECT_EQ(runTask(f.account->signIn(QStringLiteral("apple"))).status, SignInStatus::notConfigured);
    // A malformed exchange answer is an error of the call, and nobody is signed in.
    f.google->signInAs(f.server, "alice", "alice@example.test");
    // A 200 that carries an access token but none of the other fields.
    f.server.inject({{"endpoint", "auth/google"}, {"status", 200}, {"body", {{"access_token", "a"}}}});
    EXPECT_THROW(runTask(f.account->signIn(QStringLiteral("google"))), SyncFormatException);
    EXPECT_FALSE(f.account->currentSession());

    // No server answering: offline with the transport's reason.
    QTcpServer closed;
    // Port 0 lets the system pick a free port. Closing the listener again leaves an address where
    // nobody listens, so connecting is refused at once and the test needs no timeout.
    closed.listen(QHostAddress(QHostAddress::LocalHost), 0);
    const QString unreachable = QStringLiteral("http://127.0.0.1:") + QString::number(closed.serverPort());
    closed.close();
    AccountFixture offline(unreachable);
    // The fixture's own server still runs and mints the ID token through a direct admin call; only
    // the account's requests go to the closed port. The failure therefore comes from the exchange
    // and not from the provider.
    offline.google->signInAs(offline.server, "alice", "alice@example.test");
    const SignInResult result = runTask(offline.account->signIn(QStringLiteral("google")));
    EXPECT_EQ(result.status, SignInStatus::offline);
    EXPECT_EQ(result.message, QStringLiteral("socket"));

    // A build without a server offers no sign-in at all.
    AccountFixture unconfigured(QStringLiteral(""));
    unconfigured.google->signInAs(unconfigured.server, "alice", "alice@example.test");
    EXPECT_EQ(runTask(unconfigured.account->signIn(QStringLiteral("google"))).status,
              SignInStatus::notConfigured);
    // The missing server is noticed before the provider is asked, so the user never goes through a
    // Google sign-in that could lead nowhere.
    EXPECT_EQ(unconfigured.google->signIns, 0);
}

// Follows one sign-in through the store, both streams and the server's device list, then stops a
// second user's sign-in halfway to check the order of its steps.
TEST(AccountSignIn, StoresTheSessionRegistersTheDeviceAndPublishes) {
    AccountFixture f;
    const AccountUser user = f.signIn();
    EXPECT_EQ(user.email, QStringLiteral("alice@example.test"));
    ASSERT_TRUE(f.account->currentSession());
    EXPECT_EQ(f.store->stored, f.account->currentSession());
    EXPECT_EQ(f.account->currentSession()->provider, "google");
    EXPECT_TRUE(f.account->currentSession()->photoResolved);
    // Exact equality works because the fake clock does not move during the sign-in.
    EXPECT_EQ(f.left(), 3600s);
    ASSERT_EQ(f.users.size(), 1u);
    EXPECT_EQ(f.users[0], user);
    ASSERT_EQ(f.profiles.size(), 1u);
    EXPECT_EQ(f.profiles[0]->user, user);

    // The server registered this device under the stored id, with this device's name.
    const std::vector<AccountDevice> devices = runTask(f.account->listDevices());
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].id, f.store->storedDeviceId);
    EXPECT_EQ(devices[0].name, "Test Laptop");
    EXPECT_EQ(devices[0].platform, "linux");
    EXPECT_TRUE(devices[0].current);

    // Another user signing in empties the photo cache before the new session is written.
    const quint64 generation = f.photos->generation();
    // The hold must be set before the sign-in starts, as it applies to the next write. The sign-in
    // is then started rather than run to its end, because it cannot finish until release().
    f.store->holdNextWrite();
    f.google->signInAs(f.server, "bob", "bob@example.test");
    auto pending = start(f.account->signIn(QStringLiteral("google")));
    ASSERT_TRUE(waitFor([&] { return f.store->holding(); }));
    EXPECT_GT(f.photos->generation(), generation);
    // With the write held, the cache is already emptied but Alice is still the current user: the
    // new session takes effect after the store has accepted it, not before.
    EXPECT_EQ(f.account->currentUser()->email, QStringLiteral("alice@example.test"));
    f.store->release();
    ASSERT_TRUE(waitFor([&] { return pending->done; }));
    EXPECT_EQ(f.account->currentUser()->email, QStringLiteral("bob@example.test"));
}

// The store's refusal reaches the caller as an exception, and since nothing is published before
// the write succeeds, there is no user to take back.
TEST(AccountSignIn, AKeychainThatRefusesTheSessionLeavesNobodySignedIn) {
    AccountFixture f;
    f.store->failWrites = true;
    f.google->signInAs(f.server, "alice", "alice@example.test");
    EXPECT_THROW(runTask(f.account->signIn(QStringLiteral("google"))), KeychainException);
    EXPECT_FALSE(f.account->currentSession());
    EXPECT_TRUE(f.users.empty());
}

TEST(AccountRestore, ReadsTheStoreOnceAndPublishesWhatItFound) {
    // The seed fixture is there to produce a real session record; the second fixture starts signed
    // out and finds that record in its own store.
    AccountFixture seed;
    seed.signIn();
    AccountFixture f;
    f.store->stored = seed.store->stored;
    auto first = start(f.account->restore());
    // Started while the first restore may still be under way, so both share one read. The third
    // call, after they finish, must not read again either: one read and one published user for
    // three calls.
    auto second = start(f.account->restore());
    ASSERT_TRUE(waitFor([&] { return first->done && second->done; }));
    runTask(f.account->restore());
    EXPECT_EQ(f.store->reads, 1);
    EXPECT_EQ(f.account->currentSession(), seed.store->stored);
    EXPECT_EQ(f.users.size(), 1u);
}

// Pins the refresh threshold, which includes its end. With 60001 ms left the current token is
// returned and no request is made; one millisecond later, at exactly 60000 ms, the call refreshes.
TEST(AccountTokens, RefreshesAtSixtySecondsLeftAndNotAMillisecondBefore) {
    AccountFixture f;
    f.signIn();
    const QString original = f.account->currentSession()->accessToken;
    f.leave(60001ms);
    EXPECT_EQ(runTask(f.account->accessToken()), original);
    EXPECT_EQ(f.refreshes(), 0);
    f.time.advance(1ms);
    const QString renewed = runTask(f.account->accessToken());
    EXPECT_NE(renewed, original);
    EXPECT_EQ(f.refreshes(), 1);
    EXPECT_EQ(f.store->stored->accessToken, renewed);
    // The server's clock has stood still while the client's moved about an hour, so a full 3600 s
    // here shows that the new expiry is counted from the client's clock.
    EXPECT_EQ(f.left(), 3600s);
}

// Three calls start with 59 s left, under the threshold, so each needs a new token. They wait for
// the same refresh and then send their own requests: one refresh, three device lists.
TEST(AccountTokens, ConcurrentCallsShareOneRefresh) {
    AccountFixture f;
    f.signIn();
    f.leave(59s);
    std::vector<std::shared_ptr<Started<std::vector<AccountDevice>>>> calls;
    for (int i = 0; i < 3; ++i) calls.push_back(start(f.account->listDevices()));
    ASSERT_TRUE(
        waitFor([&] { return std::all_of(calls.begin(), calls.end(), [](auto& c) { return c->done; }); }));
    for (const auto& call : calls) {
        ASSERT_FALSE(call->error);
        EXPECT_EQ(call->value->size(), 1u);
    }
    EXPECT_EQ(f.refreshes(), 1);
    EXPECT_EQ(f.server.counter("me/devices"), 3);
}

// Before refreshing, the account looks in the store for a session that was renewed elsewhere. A
// newer one of the same user replaces the refresh; one of another user is ignored.
TEST(AccountTokens, AdoptsANewerStoredSessionOfTheSameUserOnly) {
    AccountFixture f;
    f.signIn();
    f.leave(59s);
    SessionRecord newer = *f.account->currentSession();
    // Ten minutes left is well above the 60 s threshold, so the adopted token can be used as it is
    // and no request should follow.
    newer = newer.withTokens(QStringLiteral("adopted-access"), fromUnixMillis(f.time.nowMs()) + 10min,
                             QStringLiteral("adopted-refresh"));
    newer.photoHidden = true;
    f.store->stored = newer;
    const int writes = f.store->writes;
    EXPECT_EQ(runTask(f.account->accessToken()), "adopted-access");
    EXPECT_EQ(f.refreshes(), 0);
    EXPECT_EQ(f.account->currentSession()->refreshToken, "adopted-refresh");
    // The photo choice differed from this process's: the merged session is written back once.
    EXPECT_EQ(f.store->writes, writes + 1);

    // Another user's stored session is not ours to adopt.
    AccountFixture g;
    g.signIn();
    g.leave(10s);
    // The copy differs in the user id and the refresh token, so it is the user id that must keep
    // it from being adopted.
    SessionRecord stranger = *g.account->currentSession();
    stranger.user.id = QStringLiteral("someone-else");
    stranger.refreshToken = QStringLiteral("theirs");
    g.store->stored = stranger;
    const QString token = runTask(g.account->accessToken());
    EXPECT_EQ(g.refreshes(), 1);
    // The account refreshed with its own token and wrote the result, so the stranger's record in
    // the store has been replaced by this user's session.
    EXPECT_EQ(g.store->stored->user.id, g.account->currentUser()->id);
    EXPECT_EQ(g.store->stored->accessToken, token);
}

// Only the 401 among these answers is a verdict on the session. A server error or an unreadable
// answer says nothing about whether the refresh token still holds, so the session stays exactly as
// it was and a later call can try again.
TEST(AccountTokens, ARefusedOrFailedRefreshEndsOrKeepsTheSession) {
    struct Case {
        const char* name;
        ServerJson injection;
        bool sessionLost;
    };
    const std::vector<Case> cases = {
        {"401 ends the session", {{"status", 401}, {"body", {{"message", "session_revoked"}}}}, true},
        {"500 keeps it", {{"status", 500}}, false},
        {"malformed answer keeps it", {{"status", 200}, {"body", {{"access_token", "a"}}}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AccountFixture f;
        f.signIn();
        const SessionRecord before = *f.account->currentSession();
        ServerJson injection = c.injection;
        injection["endpoint"] = "auth/refresh";
        f.server.inject(injection);
        // Drops the entry from signing in, so what is recorded from here on comes from the refresh
        // alone.
        f.users.clear();
        std::exception_ptr error;
        try {
            // The argument forces a refresh although the token still has an hour left, so the
            // clock need not be moved.
            runTask(f.account->accessToken(true));
        } catch (...) {
            error = std::current_exception();
        }
        ASSERT_TRUE(error);
        if (c.sessionLost) {
            try {
                std::rethrow_exception(error);
            } catch (const SyncSessionLostException& lost) {
                EXPECT_EQ(lost.reason(), "session_revoked");
            } catch (...) {
                ADD_FAILURE() << "not session-lost";
            }
            EXPECT_FALSE(f.account->currentSession());
            EXPECT_FALSE(f.store->stored);
            // One publication of "nobody", not one for each step that clears something.
            EXPECT_EQ(f.users, (std::vector<std::optional<AccountUser>>{std::nullopt}));
        } else {
            EXPECT_EQ(f.account->currentSession(), before);
            EXPECT_EQ(f.store->stored, before);
            EXPECT_TRUE(f.users.empty());
        }
    }
}

TEST(AccountTokens, ARefreshAnswerLostInTransitEndsTheSessionUnderStrictRotationOnly) {
    // The server rotates, then the connection drops before the answer. Qt's HTTP stack sends the request
    // again by itself on a new connection, so the spent refresh token reaches the server a second time.
    {
        SCOPED_TRACE("strict rotation: the second use is refused and the session ends");
        AccountFixture f;
        f.signIn();
        f.server.inject({{"endpoint", "auth/refresh"}, {"drop_after_commit", true}});
        // The reason names the reuse, which shows that the spent token did reach the server a
        // second time and that the refusal was for that.
        EXPECT_EQ(caught<SyncSessionLostException>([&] { runTask(f.account->accessToken(true)); }).reason(),
                  "refresh_token_reused");
        EXPECT_FALSE(f.account->currentSession());
        EXPECT_FALSE(f.store->stored);
    }
    {
        SCOPED_TRACE("grace mode: the old token still works and the session goes on");
        AccountFixture f;
        f.signIn();
        f.server.admin("POST", "config", {{"rotation", "grace"}});
        const QString before = f.account->currentSession()->refreshToken;
        f.server.inject({{"endpoint", "auth/refresh"}, {"drop_after_commit", true}});
        std::optional<QString> token;
        try {
            token = runTask(f.account->accessToken(true));
        } catch (const SyncNetworkException&) {
            // A stack that does not resend reports the drop; the next refresh then works.
            token = runTask(f.account->accessToken(true));
        }
        ASSERT_TRUE(f.account->currentSession());
        EXPECT_EQ(f.account->currentSession()->accessToken, token);
        // A changed refresh token shows that the client ended up with an answer of the server's
        // and did not just keep its old pair.
        EXPECT_NE(f.account->currentSession()->refreshToken, before);
    }
}

TEST(AccountTokens, ARefreshFinishingAfterSignOutDoesNotBringTheSessionBack) {
    AccountFixture f;
    f.signIn();
    // The delay runs on the server's clock, so the answer stays held until the test advances
    // serverTime, however long the steps in between take.
    f.server.inject({{"endpoint", "auth/refresh"}, {"delay_ms", 1000}});
    auto refreshing = start(f.account->accessToken(true));
    // Without this wait the session could be cleared before the request leaves, and the late
    // answer the test is about would never happen.
    ASSERT_TRUE(waitFor([&] { return f.refreshes() == 1; }));
    runTask(f.account->clearLocalSession());
    f.server.serverTime.advance(1000ms);
    ASSERT_TRUE(waitFor([&] { return refreshing->done; }));
    // The server renewed the token, but the session it belonged to is gone, so the caller is told
    // it is signed out and the answer is dropped from memory and store alike.
    EXPECT_TRUE(refreshing->failedWith<SyncSignedOutException>());
    EXPECT_FALSE(f.account->currentSession());
    EXPECT_FALSE(f.store->stored);
    EXPECT_EQ(f.users.back(), std::nullopt);
}

TEST(AccountTokens, ARefreshForOneUserDoesNotOverwriteTheNextUsersSession) {
    AccountFixture f;
    f.signIn("alice", "alice@example.test");
    f.server.inject({{"endpoint", "auth/refresh"}, {"delay_ms", 1000}});
    auto refreshing = start(f.account->accessToken(true));
    ASSERT_TRUE(waitFor([&] { return f.refreshes() == 1; }));
    // Bob's whole sign-in completes while Alice's refresh is still held, so her answer arrives
    // into a session that is no longer hers.
    f.signIn("bob", "bob@example.test");
    const SessionRecord bob = *f.account->currentSession();
    f.server.serverTime.advance(1000ms);
    ASSERT_TRUE(waitFor([&] { return refreshing->done; }));
    // Alice's caller gets no token of Bob's.
    EXPECT_TRUE(refreshing->failedWith<SyncSignedOutException>());
    EXPECT_EQ(f.account->currentSession(), bob);
    EXPECT_EQ(f.store->stored, bob);
}

// A shared refresh is shared within one user's session only. If Bob joined the one in flight, he
// would hang on Alice's held answer, and runTask below could not finish.
TEST(AccountTokens, ANewUserDoesNotWaitForTheRefreshOfThePreviousOne) {
    AccountFixture f;
    f.signIn("alice", "alice@example.test");
    f.server.inject({{"endpoint", "auth/refresh"}, {"delay_ms", 1000}});
    auto alices = start(f.account->accessToken(true));
    ASSERT_TRUE(waitFor([&] { return f.refreshes() == 1; }));
    f.signIn("bob", "bob@example.test");
    // Bob's forced refresh is his own request, answered while Alice's is still held.
    const QString token = runTask(f.account->accessToken(true));
    EXPECT_EQ(f.refreshes(), 2);
    EXPECT_EQ(f.account->currentSession()->accessToken, token);
    EXPECT_EQ(f.account->currentUser()->email, QStringLiteral("bob@example.test"));
    f.server.serverTime.advance(1000ms);
    ASSERT_TRUE(waitFor([&] { return alices->done; }));
    // Alice's late answer must not replace the token Bob's refresh brought.
    EXPECT_EQ(f.account->currentSession()->accessToken, token);
}

TEST(AccountCalls, RetryOnceAfterAnExpiredTokenAndEndTheSessionOnOtherRefusals) {
    {
        SCOPED_TRACE("the server's own expiry: one refresh, one retry");
        AccountFixture f;
        f.signIn();
        // Expires the tokens on the server while the client still counts an hour left, so the 401
        // is what triggers the refresh. The device list is then requested twice: the refused call
        // and its retry.
        f.server.admin("POST", "expire_tokens", ServerJson::object());
        EXPECT_EQ(runTask(f.account->listDevices()).size(), 1u);
        EXPECT_EQ(f.refreshes(), 1);
        EXPECT_EQ(f.server.counter("me/devices"), 2);
    }
    {
        SCOPED_TRACE("account variant: a second expired answer reaches the caller, the session stays");
        AccountFixture f;
        f.signIn();
        // Two injected answers cover the first call and the retry after the refresh, so the second
        // refusal is the one under test.
        f.server.inject({{"endpoint", "me/devices"},
                         {"status", 401},
                         {"body", {{"error", "unauthorized"}, {"message", "token_expired"}}},
                         {"times", 2}});
        const SyncApiException error = caught<SyncApiException>([&] { runTask(f.account->listDevices()); });
        EXPECT_EQ(error.status(), 401);
        EXPECT_EQ(error.message(), "token_expired");
        EXPECT_TRUE(f.account->currentSession());
        EXPECT_EQ(f.refreshes(), 1);
    }
    {
        SCOPED_TRACE("sync variant: a second 401 ends the session");
        AccountFixture f;
        f.signIn();
        f.server.inject({{"endpoint", "pebbla/pull"},
                         {"status", 401},
                         {"body", {{"message", "token_expired"}}},
                         {"times", 2}});
        ApiRequestOptions pull;
        pull.query = {{QStringLiteral("since"), QStringLiteral("0")},
                      {QStringLiteral("limit"), QStringLiteral("500")}};
        // The same two refusals as above, but through syncRequest, where the second one counts as
        // the end of the session instead of an error for the caller.
        EXPECT_EQ(caught<SyncSessionLostException>([&] {
                      runTask(f.account->syncRequest("GET", QStringLiteral("/v1/sync/pebbla/pull"), pull));
                  }).reason(),
                  "token_expired");
        EXPECT_FALSE(f.account->currentSession());
        EXPECT_FALSE(f.store->stored);
    }
    {
        SCOPED_TRACE("a revoked device: session lost at once, no refresh");
        AccountFixture f;
        f.signIn();
        f.server.admin("POST", "revoke",
                       {{"user_id", f.account->currentUser()->id.toStdString()},
                        {"device_id", f.store->storedDeviceId.toStdString()}});
        EXPECT_EQ(caught<SyncSessionLostException>([&] { runTask(f.account->listDevices()); }).reason(),
                  "session_revoked");
        // A refresh is worth trying for "token_expired" only; a revoked session could not be
        // renewed, so no request is spent on it.
        EXPECT_EQ(f.refreshes(), 0);
        EXPECT_FALSE(f.account->currentSession());
    }
    {
        SCOPED_TRACE("signed out");
        AccountFixture f;
        EXPECT_THROW(runTask(f.account->listDevices()), SyncSignedOutException);
        EXPECT_THROW(runTask(f.account->deleteAccount(QStringLiteral("x"))), SyncSignedOutException);
    }
}

// The store throws before it erases anything, so its record stays. The account must still show
// nobody signed in, tell its listeners once, and pass the error on to the caller.
TEST(AccountCalls, ClearingPublishesNoneEvenWhenTheKeychainRefuses) {
    AccountFixture f;
    f.signIn();
    f.store->failClears = true;
    f.users.clear();
    f.profiles.clear();
    EXPECT_THROW(runTask(f.account->logout()), KeychainException);
    EXPECT_FALSE(f.account->currentSession());
    EXPECT_EQ(f.users, (std::vector<std::optional<AccountUser>>{std::nullopt}));
    EXPECT_EQ(f.profiles, (std::vector<std::optional<AccountProfile>>{std::nullopt}));
    EXPECT_EQ(f.server.counter("auth/logout"), 1);
}

// Signing out is a local decision: with a normal answer, a 500 or a 401, the session and the
// cached photos go and the provider is signed out once.
TEST(AccountCalls, LogoutClearsTheSessionWhateverTheServerSays) {
    for (const ServerJson& injection :
         {ServerJson(nullptr), ServerJson{{"status", 500}},
          ServerJson{{"status", 401}, {"body", {{"message", "session_revoked"}}}}}) {
        SCOPED_TRACE(injection.dump());
        AccountFixture f;
        f.signIn();
        if (!injection.is_null()) {
            ServerJson with = injection;
            with["endpoint"] = "auth/logout";
            f.server.inject(with);
        }
        const quint64 generation = f.photos->generation();
        runTask(f.account->logout());
        EXPECT_FALSE(f.account->currentSession());
        EXPECT_FALSE(f.store->stored);
        EXPECT_FALSE(f.store->storedDeviceId.isEmpty());  // the device keeps its id
        EXPECT_GT(f.photos->generation(), generation);
        EXPECT_EQ(f.google->signOuts, 1);
        EXPECT_EQ(f.server.counter("auth/logout"), 1);
    }
    AccountFixture f;
    // With nobody signed in there is no session to end on the server, so logout finishes without a
    // request.
    runTask(f.account->logout());
    EXPECT_EQ(f.server.counter("auth/logout"), 0);
}

TEST(AccountCalls, AProviderThatDoesNotSignOutHoldsLogoutForTwoSecondsAtMost) {
    AccountFixture f;
    f.signIn();
    f.google->hangSignOut = true;
    auto leaving = start(f.account->logout());
    // The session is already cleared while the provider still hangs, so a slow provider delays the
    // end of logout but not its visible effect.
    ASSERT_TRUE(waitFor([&] { return !f.account->currentSession(); }));
    // Real time for the event loop to run whatever is ready. The limit is counted on the fake
    // clock, which does not move here, so a logout that finishes now did not wait for the
    // provider.
    QTest::qWait(10);
    EXPECT_FALSE(leaving->done);
    // One millisecond short of the limit logout must still be waiting; the next millisecond ends
    // it, without an error.
    f.time.advance(AccountService::kProviderSignOutLimit - 1ms);
    QTest::qWait(10);
    EXPECT_FALSE(leaving->done);
    f.time.advance(1ms);
    ASSERT_TRUE(waitFor([&] { return leaving->done; }));
    EXPECT_FALSE(leaving->error);
    // Lets the abandoned sign-out finish while the fixture still exists, and the wait after it
    // gives the coroutine time to run out. Its late end must do no harm.
    f.google->signOutGate.setValue();
    QTest::qWait(10);
}

// A new session starts with the photo shown, so setting false changes nothing and must neither
// write nor publish. Setting true does both.
TEST(AccountCalls, SetsThePhotoHiddenOnlyWhenItChanges) {
    AccountFixture f;
    f.signIn();
    const int writes = f.store->writes;
    const std::size_t published = f.profiles.size();
    runTask(f.account->setPhotoHidden(false));
    EXPECT_EQ(f.store->writes, writes);
    EXPECT_EQ(f.profiles.size(), published);
    runTask(f.account->setPhotoHidden(true));
    EXPECT_EQ(f.store->writes, writes + 1);
    EXPECT_TRUE(f.store->stored->photoHidden);
    EXPECT_TRUE(f.profiles.back()->photoHidden);
}

TEST(AccountCalls, ListsRevokesAndDeletesAndRefusesAMalformedList) {
    AccountFixture f;
    f.signIn();
    const QString other = QStringLiteral("fedcba9876543210fedcba9876543210");
    // Signs the same user in on a second device directly on the server, so there is one to revoke
    // besides the current one.
    f.server.admin("POST", "mint",
                   {{"user_id", f.account->currentUser()->id.toStdString()},
                    {"device_id", other.toStdString()},
                    {"device_name", "Phone"},
                    {"platform", "ios"}});
    std::vector<AccountDevice> devices = runTask(f.account->listDevices());
    ASSERT_EQ(devices.size(), 2u);
    runTask(f.account->revokeDevice(other));
    EXPECT_EQ(f.server.counter("me/devices/revoke"), 1);

    // One element without "current" fails the whole list.
    ServerJson device = {{"id", "x"},
                         {"app_id", "pebbla"},
                         {"platform", "ios"},
                         {"name", "n"},
                         {"app_version", "1"},
                         {"created_at", "2026-01-01T00:00:00Z"},
                         {"last_seen_at", "2026-01-01T00:00:00Z"}};
    // Copied before "current" is added, so `good` is complete and `device` still lacks the field.
    ServerJson good = device;
    good["current"] = true;
    f.server.inject({{"endpoint", "me/devices"}, {"status", 200}, {"body", {{"devices", {good, device}}}}});
    EXPECT_THROW(runTask(f.account->listDevices()), SyncFormatException);
    // These braces build an object, so "devices" is a single {"id": "x"} here and not a list,
    // which is refused as well.
    f.server.inject({{"endpoint", "me/devices"}, {"status", 200}, {"body", {{"devices", {{"id", "x"}}}}}});
    EXPECT_THROW(runTask(f.account->listDevices()), SyncFormatException);

    // A wrong confirmation keeps the account and the session.
    EXPECT_EQ(caught<SyncApiException>([&] {
                  runTask(f.account->deleteAccount(QStringLiteral("wrong")));
              }).message(),
              "confirm_mismatch");
    EXPECT_TRUE(f.account->currentSession());
    // The confirmation that matches is the account's e-mail address. The answer is the id of the
    // deletion job, and the local session ends with it.
    const QString jobId = runTask(f.account->deleteAccount(QStringLiteral("alice@example.test")));
    EXPECT_FALSE(jobId.isEmpty());
    EXPECT_FALSE(f.account->currentSession());
    EXPECT_FALSE(f.store->stored);
}

// name() answers at once from what is already known; a lookup that misses may start a fetch in the
// background, whose result later lookups see.
TEST(DeviceNames, FetchesForAnUnknownDeviceAtMostEveryThirtySeconds) {
    AccountFixture f;
    auto directory = std::make_shared<DeviceNameDirectory>(f.account, f.time);
    directory->start();
    EXPECT_EQ(directory->name(QStringLiteral("0123456789abcdef0123456789abcdef")),
              std::nullopt);  // signed out
    f.signIn();
    // Signing in starts the first fetch by itself. The counter rises when the request arrives,
    // before the client has read the answer, hence the second wait for the name.
    ASSERT_TRUE(waitFor([&] { return f.server.counter("me/devices") == 1; }));
    ASSERT_TRUE(waitFor([&] { return directory->name(f.store->storedDeviceId).has_value(); }));
    EXPECT_EQ(directory->name(f.store->storedDeviceId), QStringLiteral("Test Laptop"));

    const QString unknown = QStringLiteral("ffffffffffffffffffffffffffffffff");
    EXPECT_EQ(directory->name(unknown), std::nullopt);
    // Nothing is expected to happen, so there is no condition to wait for; the pause gives an
    // unwanted request time to reach the server and be counted.
    QTest::qWait(50);
    EXPECT_EQ(f.server.counter("me/devices"), 1);  // within 30 s of the last fetch
    // The fake clock has not moved since the first fetch, so this makes the gap exactly 30 s,
    // which is already enough for the next one.
    f.time.advance(30s);
    EXPECT_EQ(directory->name(unknown), std::nullopt);
    ASSERT_TRUE(waitFor([&] { return f.server.counter("me/devices") == 2; }));

    // A failed fetch is logged and keeps the names.
    f.server.inject({{"endpoint", "me/devices"}, {"status", 500}});
    f.time.advance(30s);
    // Called for its side effect: the miss starts the fetch that is going to fail.
    directory->name(unknown);
    ASSERT_TRUE(waitFor([&] { return f.server.counter("me/devices") == 3; }));
    // The count shows that the request arrived; the pause lets the client handle the 500 before
    // the names are checked.
    QTest::qWait(50);
    EXPECT_EQ(directory->name(f.store->storedDeviceId), QStringLiteral("Test Laptop"));

    // Signing out drops them.
    runTask(f.account->logout());
    EXPECT_EQ(directory->name(f.store->storedDeviceId), std::nullopt);
}
