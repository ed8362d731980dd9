// The browser sign-in against the test server's fake OAuth provider, with the test acting as the browser.
#include "kestrune_sync/account/account_service.h"
#include "kestrune_sync/account/device_name_directory.h"
#include "kestrune_sync/account/google_desktop_sign_in.h"
#include "tests/kestrune_sync/account/account_fixtures.h"

#include <gtest/gtest.h>

#include <QNetworkInterface>
#include <QUrlQuery>

#include <mutex>

using namespace pebbla::sync;
using namespace pebbla::test::account;
using pebbla::test::FakeTime;
using pebbla::test::runTask;

namespace {

// The last two texts are the messages of the callback page: "Done." once a code has arrived,
// "Sign-in canceled." otherwise.
LoopbackPageTexts englishPage() {
    return LoopbackPageTexts{QStringLiteral("en"), QStringLiteral("Pebbla"),
                             QStringLiteral("Done. You can go back to Pebbla."),
                             QStringLiteral("Sign-in canceled. You can go back to Pebbla.")};
}

// The provider wired to the test server, with the browser opener recording what it was asked to open.
struct Flow {
    // A reference, so the fixture has to be declared before the Flow and outlive it.
    ServerFixture& server;
    // Moves only when a test advances it. The provider holds a pointer to it, and members are
    // destroyed in reverse order, so the clock outlives the Flow's own hold on the provider.
    FakeTime time;
    std::vector<QUrl> opened;
    // Read when the browser is to be opened, so a test can change it after construction.
    bool openerAnswers = true;
    std::shared_ptr<GoogleDesktopSignIn> provider;

    explicit Flow(ServerFixture& server, GoogleDesktopSettings settings = {},
                  QRandomGenerator* random = nullptr)
        : server(server) {
        // An empty client id stands for "use the test server". A test that gives its own id keeps
        // all its other settings as they are, including the ones it left empty on purpose.
        if (settings.clientId.isEmpty()) {
            settings.clientId = QStringLiteral("pebbla-test-client.apps.googleusercontent.com");
            settings.clientSecret = QStringLiteral("GOCSPX-pebblatestsecret000000000000");
            settings.authorizationEndpoint = server.url() + QStringLiteral("/o/oauth2/v2/auth");
            settings.tokenEndpoint = server.url() + QStringLiteral("/token");
        }
        GoogleDesktopSignIn::Inputs inputs;
        inputs.settings = std::move(settings);
        // Captures this, so a Flow must stay where it was built. The URL is recorded before the
        // answer, which means a refused opening is listed too.
        inputs.openUrl = [this](QUrl url) -> QCoro::Task<bool> {
            opened.push_back(url);
            co_return openerAnswers;
        };
        inputs.pageTexts = englishPage;
        inputs.scheduler = &time;
        inputs.random = random;
        provider = std::make_shared<GoogleDesktopSignIn>(std::move(inputs));
    }

    // Starts a sign-in and returns once the browser would be open. The count is taken before the
    // start, so a second attempt waits for its own URL and not for the first one. A sign-in that
    // ends early also stops the wait.
    std::shared_ptr<Started<ProviderSignInResult>> begin() {
        const std::size_t before = opened.size();
        auto pending = start(provider->signIn());
        EXPECT_TRUE(waitFor([&] { return opened.size() > before || pending->done; }));
        return pending;
    }
    // Reads the latest URL, so something must have been opened before; after a second attempt it
    // describes that attempt.
    QUrlQuery authorization() const { return QUrlQuery(opened.back()); }
    quint16 port() const { return provider->listeningPort(); }
    QByteArray state() const { return authorization().queryItemValue(QStringLiteral("state")).toLatin1(); }
    // The browser at the fake provider: its 302 names the callback.
    QUrl consent() {
        const QUrl url = opened.back();
        const RawAnswer answer =
            rawGet(server.server->port(), url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority));
        EXPECT_EQ(answer.status, 302) << answer.head.toStdString();
        return QUrl::fromEncoded(answer.header("Location"));
    }
    // Connects to the port named in the callback itself, so a wrong redirect address would show
    // here.
    RawAnswer follow(const QUrl& callback) {
        return rawGet(callback.port(), callback.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority));
    }
};

// Waits for the end of the sign-in. An exception from the coroutine is thrown again here; canceled
// and failed sign-ins are ordinary results and are returned.
ProviderSignInResult finished(const std::shared_ptr<Started<ProviderSignInResult>>& pending) {
    EXPECT_TRUE(waitFor([&] { return pending->done; }));
    if (pending->error) std::rethrow_exception(pending->error);
    return *pending->value;
}

// Gives nothing for a success, so a test that expects a failure also fails if a credential came
// back.
std::optional<SignInFailure> failureOf(const ProviderSignInResult& result) {
    return result.credential ? std::nullopt : result.failure;
}

}  // namespace

TEST(BrowserSignIn, RunsTheWholeFlowThroughTheFakeProviderWithPkce) {
    ServerFixture server;
    // The token endpoint answers only when the server's time moves, so the exchange can be watched.
    server.inject({{"endpoint", "oauth/token"}, {"delay_ms", 1000}});
    Flow flow(server);
    auto pending = flow.begin();
    ASSERT_EQ(flow.opened.size(), 1u);

    // The redirect server listens on the IPv4 loopback address only, and the redirect names it literally.
    EXPECT_EQ(flow.provider->listeningAddress(), QHostAddress(QHostAddress::LocalHost));
    const QUrlQuery query = flow.authorization();
    // Decoded in full, because the colons and slashes of a URL may be percent-encoded inside a
    // query value.
    const QString redirect = query.queryItemValue(QStringLiteral("redirect_uri"), QUrl::FullyDecoded);
    EXPECT_EQ(redirect, QStringLiteral("http://127.0.0.1:") + QString::number(flow.port()) + "/callback");
    EXPECT_EQ(query.queryItemValue(QStringLiteral("response_type")), "code");
    EXPECT_EQ(query.queryItemValue(QStringLiteral("scope"), QUrl::FullyDecoded), "openid email profile");
    EXPECT_EQ(query.queryItemValue(QStringLiteral("code_challenge_method")), "S256");
    EXPECT_EQ(query.queryItemValue(QStringLiteral("prompt")), "select_account");
    // 43 characters are 32 bytes in unpadded base64url: random bytes for the state, a SHA-256
    // digest for the challenge.
    EXPECT_EQ(query.queryItemValue(QStringLiteral("state")).size(), 43);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("code_challenge")).size(), 43);
    // Nothing answers on any other address of this machine.
    QList<QHostAddress> others = QNetworkInterface::allAddresses();
    // Added by hand, so the IPv6 loopback address is tried even if the system does not list it.
    others.append(QHostAddress(QHostAddress::LocalHostIPv6));
    for (const QHostAddress& address : others) {
        if (address == QHostAddress(QHostAddress::LocalHost)) continue;
        SCOPED_TRACE(address.toString().toStdString());
        QTcpSocket other;
        other.connectToHost(address, flow.port());
        EXPECT_FALSE(other.waitForConnected(1000));
    }

    // An icon request first does not end the sign-in.
    EXPECT_EQ(rawGet(flow.port(), "/favicon.ico").status, 404);
    EXPECT_FALSE(pending->done);

    const QUrl callback = flow.consent();
    const RawAnswer page = flow.follow(callback);
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.closedByServer);
    EXPECT_EQ(page.header("Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(page.header("Cache-Control"), "no-store");
    EXPECT_TRUE(page.body.contains("<html lang=\"en\">"));
    EXPECT_TRUE(page.body.contains("Done. You can go back to Pebbla."));
    // The length counts encoded bytes, not characters; with a wrong number the browser would cut
    // the page short or wait for more.
    EXPECT_EQ(page.body.size(), page.header("Content-Length").toInt());
    // The exchange runs; a second callback meanwhile is not one.
    EXPECT_EQ(flow.follow(callback).status, 404);
    EXPECT_FALSE(pending->done);
    // The request must have reached the server before its clock moves. If the 1000 ms passed
    // first, the delay would start afterwards and the answer would not come.
    ASSERT_TRUE(waitFor([&] { return server.counter("oauth/token") == 1; }));
    server.serverTime.advance(std::chrono::milliseconds(1000));

    const ProviderSignInResult result = finished(pending);
    ASSERT_TRUE(result.credential);
    EXPECT_EQ(result.credential->provider, "google");
    EXPECT_EQ(result.credential->photoUrl,
              QStringLiteral("https://example.com/photo.png"));  // from the ID token
    EXPECT_FALSE(result.credential->idToken.isEmpty());
    // The server checked client, secret, redirect, single use and the verifier against the challenge.
    EXPECT_EQ(server.counter("oauth/token"), 1);
    const ServerJson authorizations = server.admin("GET", "oauth")["authorizations"];
    ASSERT_EQ(authorizations.size(), 1u);
    // The server recorded the same challenge that was in the opened URL, so the verifier was
    // checked against what the browser really carried.
    EXPECT_EQ(authorizations[0]["code_challenge"],
              query.queryItemValue(QStringLiteral("code_challenge")).toStdString());

    // The one-shot server is gone, and a replayed callback reaches nobody.
    EXPECT_FALSE(flow.provider->waiting());
    // A status of 0 is what the raw request helper reports when no answer arrives, here because
    // nobody listens on the port any more.
    EXPECT_EQ(flow.follow(callback).status, 0);
}

// The state is judged first: a wrong or missing one gives 400 and a failure. With the right state
// but no usable code the page is still served with 200 and the sign-in counts as canceled. Once
// there is a code the page says "Done." before the exchange, so a later refusal by the token
// endpoint changes the result but not the page.
TEST(BrowserSignIn, AnswersEachCallbackByItsRules) {
    struct Case {
        const char* name;
        // A function and not a fixed text, because the state is made anew for each sign-in and can
        // be read only after begin().
        std::function<QByteArray(Flow&)> target;  // the browser's request target
        int status;
        const char* page;  // the message in the page; "" for none
        std::optional<SignInFailure> failure;
        bool tokenAnswerLacksIdToken = false;
    };
    const std::vector<Case> cases = {
        {"wrong state", [](Flow&) { return QByteArray("/callback?state=forged&code=c"); }, 400,
         "Sign-in canceled.", SignInFailure::failed},
        {"no state", [](Flow&) { return QByteArray("/callback?code=c"); }, 400, "Sign-in canceled.",
         SignInFailure::failed},
        {"no code", [](Flow& f) { return "/callback?state=" + f.state(); }, 200, "Sign-in canceled.",
         SignInFailure::canceled},
        {"empty code", [](Flow& f) { return "/callback?state=" + f.state() + "&code="; }, 200,
         "Sign-in canceled.", SignInFailure::canceled},
        {"refused in the browser", [](Flow& f) { return "/callback?error=access_denied&state=" + f.state(); },
         200, "Sign-in canceled.", SignInFailure::canceled},
        {"code the token endpoint refuses",
         [](Flow& f) { return "/callback?state=" + f.state() + "&code=forged"; }, 200, "Done.",
         SignInFailure::failed},
        {"token answer without an ID token",
         [](Flow& f) {
             // Goes through the fake provider for a genuine code, so the missing ID token is the
             // one thing that can make this row fail.
             const QUrl callback = f.consent();
             return callback.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority);
         },
         200, "Done.", SignInFailure::failed, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerFixture server;
        // Set up before the sign-in starts. The injected answer is a success with an access token
        // alone, which is not enough for a credential.
        if (c.tokenAnswerLacksIdToken)
            server.inject({{"endpoint", "oauth/token"}, {"status", 200}, {"body", {{"access_token", "a"}}}});
        Flow flow(server);
        auto pending = flow.begin();
        const RawAnswer answer = rawGet(flow.port(), c.target(flow));
        EXPECT_EQ(answer.status, c.status);
        EXPECT_TRUE(answer.body.contains(c.page)) << answer.body.toStdString();
        // Whatever came first, a second callback is not one (or finds the server closed already).
        const int again = rawGet(flow.port(), "/callback?state=" + flow.state() + "&code=again").status;
        EXPECT_TRUE(again == 404 || again == 0) << again;
        const ProviderSignInResult result = finished(pending);
        EXPECT_EQ(failureOf(result), c.failure);
    }
}

TEST(BrowserSignIn, ServesNothingElseAndBoundsWhatABrowserMaySend) {
    ServerFixture server;
    Flow flow(server);
    auto pending = flow.begin();
    // The path must match exactly: a trailing slash, a longer name and a full URL as the request
    // target are each refused, even with a code in the query.
    for (const QByteArray& target :
         {QByteArray("/"), QByteArray("/callback/"), QByteArray("/callbackx?code=1"),
          QByteArray("http://evil.test/callback?code=1")}) {
        SCOPED_TRACE(target.toStdString());
        const RawAnswer answer = rawGet(flow.port(), target);
        EXPECT_EQ(answer.status, 404);
        EXPECT_TRUE(answer.body.isEmpty());
    }
    EXPECT_EQ(rawRequest(flow.port(), "garbage\r\n\r\n").status, 404);
    // A request head beyond its limit is cut off without an answer.
    EXPECT_EQ(rawRequest(flow.port(), "GET /callback?" + QByteArray(9000, 'a') + " HTTP/1.1\r\n\r\n").status,
              0);
    // A connection that says nothing is closed after its idle limit.
    QTcpSocket silent;
    silent.connectToHost(QHostAddress(QHostAddress::LocalHost), flow.port());
    ASSERT_TRUE(silent.waitForConnected(2000));
    // The idle timer has to exist before the clock is advanced; a timer started afterwards would
    // count from the later time and not run out.
    QTest::qWait(150);  // the provider accepts it and starts its idle timer
    flow.time.advance(GoogleDesktopSignIn::kConnectionIdleLimit);
    EXPECT_TRUE(waitFor([&] { return silent.state() == QAbstractSocket::UnconnectedState; }));
    // None of the refused, oversized or silent connections may end the sign-in. It is then
    // canceled by hand, so that the pending coroutine can finish.
    EXPECT_FALSE(pending->done);
    flow.provider->cancel();
    EXPECT_EQ(failureOf(finished(pending)), SignInFailure::canceled);
}

TEST(BrowserSignIn, EndsByItsLimitsTheOpenerAndANewAttempt) {
    ServerFixture server;
    {
        SCOPED_TRACE("300 s without a callback");
        Flow flow(server);
        auto pending = flow.begin();
        // Kept from before the end, because the provider closes its server when the time runs out.
        const quint16 port = flow.port();
        // Checks both sides of the limit: 299999 ms after the start the sign-in still waits, and
        // at 300000 ms it is canceled.
        flow.time.advance(GoogleDesktopSignIn::kRoundTripLimit - std::chrono::milliseconds(1));
        // Lets the event loop run, so a timer that fired too early would be noticed.
        QTest::qWait(10);
        EXPECT_FALSE(pending->done);
        flow.time.advance(std::chrono::milliseconds(1));
        EXPECT_EQ(failureOf(finished(pending)), SignInFailure::canceled);
        EXPECT_EQ(rawGet(port, "/callback").status, 0);  // the server is closed
    }
    {
        SCOPED_TRACE("the browser cannot be opened");
        Flow flow(server);
        flow.openerAnswers = false;
        // The opener records the URL even when it answers false, so begin() returns and the
        // failure is read from the result.
        EXPECT_EQ(failureOf(finished(flow.begin())), SignInFailure::failed);
        EXPECT_FALSE(flow.provider->waiting());
    }
    {
        SCOPED_TRACE("a second sign-in cancels the first");
        Flow flow(server);
        auto first = flow.begin();
        // The first attempt ends as canceled while the new one keeps waiting, so the provider has
        // at most one sign-in open at a time.
        auto second = flow.begin();
        EXPECT_EQ(failureOf(finished(first)), SignInFailure::canceled);
        EXPECT_FALSE(second->done);
        EXPECT_TRUE(flow.provider->waiting());
        flow.provider->cancel();
        EXPECT_EQ(failureOf(finished(second)), SignInFailure::canceled);
    }
    {
        SCOPED_TRACE("not configured: empty secret, or an endpoint in the clear elsewhere");
        // The client id is filled in, so Flow does not put the test server's settings over these.
        GoogleDesktopSettings noSecret;
        noSecret.clientId = QStringLiteral("id");
        Flow flow(server, noSecret);
        EXPECT_FALSE(flow.provider->isConfigured());
        // Run directly and not through begin(), since the sign-in ends before there is a browser
        // to wait for.
        EXPECT_EQ(failureOf(runTask(flow.provider->signIn())), SignInFailure::notConfigured);
        // With an id and a secret the settings count as configured, and the attempt gets as far as
        // the endpoint. Plain http to another host is then a failure, and no URL may reach the
        // browser.
        GoogleDesktopSettings plain = noSecret;
        plain.clientSecret = QStringLiteral("s");
        plain.authorizationEndpoint = QStringLiteral("http://accounts.example.test/o/oauth2/v2/auth");
        Flow plainFlow(server, plain);
        EXPECT_EQ(failureOf(runTask(plainFlow.provider->signIn())), SignInFailure::failed);
        EXPECT_TRUE(plainFlow.opened.empty());
    }
}

namespace {

// Every line of the process's log while it lives: our own lines and Qt's messages alike.
class LogCapture {
  public:
    // The lines are static and outlive each capture, so they are emptied first. The lock is held
    // across the installation: a message from another thread waits and is added after the
    // clearing.
    LogCapture() {
        std::lock_guard lock(mutex());
        lines().clear();
        previous_ = qInstallMessageHandler(&LogCapture::handle);
    }
    // Puts the earlier handler back, so captures must end in the reverse order of their start.
    ~LogCapture() { qInstallMessageHandler(previous_); }
    // Returns a copy made under the lock, so the caller can go through the lines while other
    // threads still log.
    static QStringList captured() {
        std::lock_guard lock(mutex());
        return lines();
    }

  private:
    // Static because Qt takes a plain function pointer, which is also why the mutex and the lines
    // are static. Messages are collected and not passed on to the earlier handler.
    static void handle(QtMsgType, const QMessageLogContext&, const QString& message) {
        std::lock_guard lock(mutex());
        lines().append(message);
    }
    // Built on first use, which C++ makes thread-safe, so it exists whenever the first message
    // arrives.
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static QStringList& lines() {
        static QStringList l;
        return l;
    }
    QtMessageHandler previous_ = nullptr;
};

}  // namespace

TEST(AccountEndToEnd, SignsInRefreshesListsRevokesAndDeletesWithoutLoggingASecret) {
    // Declared first, so it hears everything from the start of the server to the end of the other
    // objects.
    LogCapture log;
    ServerFixture server;
    // The same seed twice: the test knows the state and the verifier the provider makes.
    QRandomGenerator random(20261231);
    QRandomGenerator replay(20261231);
    // The draws must follow the provider's order and sizes: 32 bytes for the state, then 48 for
    // the verifier. Swapping them would give other values, and the comparison of the state further
    // down would fail.
    const QString expectedState = randomUrlToken(32, replay);
    const QString verifier = randomUrlToken(48, replay);
    Flow flow(server, {}, &random);

    auto store = std::make_shared<MemoryStore>();
    // Uses the clock and the provider of the Flow. It is declared later and so is destroyed
    // earlier, while both still exist.
    auto account = accountOver(
        server.url(), flow.time, store, flow.provider, std::make_shared<ProfilePhotoCache>(QString()),
        DeviceDescriptor::forThisDevice(std::nullopt, QStringLiteral("office-mini-2.local")));
    QStringList secrets = {verifier};

    // Sign in through the browser.
    auto signingIn = start(account->signIn(QStringLiteral("google")));
    ASSERT_TRUE(waitFor([&] { return !flow.opened.empty(); }));
    EXPECT_EQ(flow.authorization().queryItemValue(QStringLiteral("state")), expectedState);
    const QUrl callback = flow.consent();
    // Taken in its decoded form. Like the verifier and the tokens below, it is collected as it
    // appears and searched for in the log at the end.
    secrets << QUrlQuery(callback).queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
    EXPECT_EQ(flow.follow(callback).status, 200);
    ASSERT_TRUE(waitFor([&] { return signingIn->done; }));
    ASSERT_FALSE(signingIn->error);
    ASSERT_EQ(signingIn->value->status, SignInStatus::ok);
    EXPECT_EQ(signingIn->value->user, account->currentUser());
    const SessionRecord first = *account->currentSession();
    secrets << first.accessToken << first.refreshToken;

    // The token runs out: one refresh, then the list of devices.
    flow.time.advance(std::chrono::duration_cast<std::chrono::milliseconds>(
        first.accessExpiresAt - fromUnixMillis(flow.time.nowMs()) - std::chrono::seconds(59)));
    std::vector<AccountDevice> devices = runTask(account->listDevices());
    EXPECT_EQ(server.counter("auth/refresh"), 1);
    const SessionRecord refreshed = *account->currentSession();
    // The old token is replaced, and both pairs stay in the list of secrets because either could
    // have been logged.
    EXPECT_NE(refreshed.accessToken, first.accessToken);
    secrets << refreshed.accessToken << refreshed.refreshToken;
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].name, "office mini 2");
    EXPECT_TRUE(devices[0].current);

    // A second device of the account, signed out from here.
    const QString phone = QStringLiteral("fedcba9876543210fedcba9876543210");
    // The server creates this session directly, so the second device needs no browser and its id
    // is known to the test.
    const ServerJson phoneTokens = server.admin("POST", "mint",
                                                {{"user_id", first.user.id.toStdString()},
                                                 {"device_id", phone.toStdString()},
                                                 {"device_name", "Phone"}});
    devices = runTask(account->listDevices());
    ASSERT_EQ(devices.size(), 2u);
    runTask(account->revokeDevice(phone));
    AccountApiClient phoneClient(ApiClientConfig{.baseUrl = server.url()});
    ApiRequestOptions asPhone;
    asPhone.token = QString::fromStdString(phoneTokens["access_token"].get<std::string>());
    try {
        runTask(phoneClient.request("GET", QStringLiteral("/v1/me/devices"), asPhone));
        ADD_FAILURE() << "the revoked device still works";
    } catch (const SyncApiException& error) {
        EXPECT_EQ(error.status(), 401);
        // The token must be refused because the device is gone. An expired token also gives 401,
        // and a client would answer that with a refresh.
        EXPECT_NE(error.message(), "token_expired");
    }

    // A background failure is logged (its type name only).
    auto names = std::make_shared<DeviceNameDirectory>(account, flow.time);
    server.inject({{"endpoint", "me/devices"}, {"status", 500}, {"body", {{"message", "boom"}}}});
    // Returns normally although the server answers 500: the directory keeps the error to itself
    // and leaves a line in the log.
    runTask(names->refresh());
    ASSERT_TRUE(
        LogCapture::captured().contains(QStringLiteral("conta: falha ao ler os aparelhos: SyncApiException")))
        << LogCapture::captured().join(u'\n').toStdString();

    // The account goes; so does every session of it.
    const QString confirm = first.user.email.value_or(first.user.id);
    EXPECT_FALSE(runTask(account->deleteAccount(confirm)).isEmpty());
    EXPECT_FALSE(account->currentSession());
    EXPECT_FALSE(store->stored);
    ApiRequestOptions refreshBody;
    // The request is sent by a separate client with the last refresh token, so it is the server
    // that refuses it and not the cleared session on this side.
    refreshBody.body = Json{{"refresh_token", toJsonText(refreshed.refreshToken)}};
    EXPECT_THROW(runTask(phoneClient.request("POST", QStringLiteral("/v1/auth/refresh"), refreshBody)),
                 SyncApiException);

    // An empty text is contained in every line and a very short one could match by chance, so the
    // search means something only with values of some length.
    for (const QString& secret : secrets) ASSERT_GE(secret.size(), 8);
    for (const QString& line : LogCapture::captured()) {
        SCOPED_TRACE(line.toStdString());
        for (const QString& secret : secrets) EXPECT_FALSE(line.contains(secret));
        // Catches a logged callback URL even if its code were cut or encoded differently from the
        // collected one.
        EXPECT_FALSE(line.contains(QLatin1String("code="))) << "a URL with its query";
    }
}
