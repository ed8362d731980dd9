// The server API client against the test server (answers) and against raw sockets (transport).
#include "kestrune_sync/account/api_client.h"
#include "tests/kestrune_sync/account/account_fixtures.h"
#include "tests/kestrune_sync/account/test_tls.h"

#include <gtest/gtest.h>

#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>

using namespace pebbla::sync;
using namespace pebbla::test::account;
using pebbla::test::FakeTime;
using pebbla::test::runTask;

namespace {

// Takes the JSON by value and moves it into otherwise default options, so a test that also needs a
// token sets it on the returned object.
ApiRequestOptions withBody(Json body) {
    ApiRequestOptions options;
    options.body = std::move(body);
    return options;
}

// Runs the callable and returns a copy of the E it throws, so a test can check the error's fields
// in one expression. E is caught first. Other standard exceptions are recorded as a failure and
// thrown on, which ends the test. When nothing is thrown there is no E to return, hence the
// logic_error after the recorded failure.
template <typename E>
E caught(const std::function<void()>& run) {
    try {
        run();
    } catch (const E& error) {
        return error;
    } catch (const std::exception& other) {
        ADD_FAILURE() << "another error: " << other.what();
        throw;
    }
    ADD_FAILURE() << "no error";
    throw std::logic_error("no error");
}

}  // namespace

// Queues one answer on the test server before each call, then checks what the client makes of it.
// Error statuses must surface as SyncApiException, while a 200 whose body cannot be used surfaces
// as SyncNetworkException.
TEST(ApiClientAnswers, ReadsEveryKindOfServerAnswer) {
    ServerFixture server;
    AccountApiClient client(ApiClientConfig{.baseUrl = server.url()});
    // Each use sends one fresh request, so every call needs its own injection queued beforehand.
    // The token's value does not matter, because the injected answer decides the outcome.
    auto refresh = [&] {
        return runTask(client.request("POST", QStringLiteral("/v1/auth/refresh"),
                                      withBody(Json{{"refresh_token", "none"}})));
    };
    struct ErrorCase {
        const char* name;
        ServerJson injection;
        int status;
        const char* error;
        const char* message;
        // Compared with the serialized details, so the expected text must be compact JSON with no
        // spaces.
        const char* details;
        // Stays empty when the answer has no retry value, or one that is not a usable number of
        // seconds.
        std::optional<std::chrono::seconds> retryAfter;
    };
    // The status survives in every case. An error field that is missing or not a text becomes
    // "internal", and such a message becomes "bad_response". Extra body fields, like hint in the
    // first case, end up in the details. A retry value of 12 gives 12 seconds, while abc and -5
    // give none instead of failing the call.
    const ErrorCase errors[] = {
        {"401 with details",
         {{"status", 401},
          {"body", {{"error", "unauthorized"}, {"message", "token_expired"}, {"hint", "x"}}}},
         401,
         "unauthorized",
         "token_expired",
         R"({"hint":"x"})",
         std::nullopt},
        {"429 retry-after 12",
         {{"status", 429}, {"body", {{"message", "slow_down"}}}, {"retry_after", "12"}},
         429,
         "internal",
         "slow_down",
         "{}",
         std::chrono::seconds(12)},
        {"429 retry-after abc",
         {{"status", 429}, {"retry_after", "abc"}},
         429,
         "injected",
         "injected",
         "{}",
         std::nullopt},
        {"429 retry-after -5",
         {{"status", 429}, {"retry_after", "-5"}},
         429,
         "injected",
         "injected",
         "{}",
         std::nullopt},
        {"html 500",
         {{"status", 500}, {"raw_body", "<html>oops</html>"}},
         500,
         "internal",
         "bad_response",
         "{}",
         std::nullopt},
        {"error and message not texts",
         {{"status", 400}, {"body", {{"error", 1}, {"message", nullptr}}}},
         400,
         "internal",
         "bad_response",
         "{}",
         std::nullopt},
        {"404 empty",
         {{"status", 404}, {"raw_body", ""}},
         404,
         "internal",
         "bad_response",
         "{}",
         std::nullopt},
    };
    for (const ErrorCase& c : errors) {
        SCOPED_TRACE(c.name);
        // The table is const, so the endpoint is added to a copy.
        ServerJson injection = c.injection;
        injection["endpoint"] = "auth/refresh";
        server.inject(injection);
        const SyncApiException error = caught<SyncApiException>([&] { refresh(); });
        EXPECT_EQ(error.status(), c.status);
        EXPECT_EQ(error.code(), c.error);
        EXPECT_EQ(error.message(), c.message);
        EXPECT_EQ(error.details().dump(), c.details);
        EXPECT_EQ(error.retryAfter(), c.retryAfter);
    }

    // An answer without a body reads as an empty object, not as a parse error.
    server.inject({{"endpoint", "auth/refresh"}, {"status", 204}});
    EXPECT_EQ(refresh().body, Json::object());
    // The array is valid JSON, but a successful answer has to be an object.
    server.inject({{"endpoint", "auth/refresh"}, {"status", 200}, {"raw_body", "[1,2]"}});
    EXPECT_EQ(caught<SyncNetworkException>([&] { refresh(); }).reason(), "bad_response");
    // A complete object followed by more text is rejected as a whole; the client does not keep the
    // part that parsed.
    server.inject({{"endpoint", "auth/refresh"}, {"status", 200}, {"raw_body", "{\"a\":1} x"}});
    EXPECT_EQ(caught<SyncNetworkException>([&] { refresh(); }).reason(), "bad_response");
    // 1.0 must stay a floating-point number and not turn into the integer 1.
    server.inject({{"endpoint", "auth/refresh"}, {"status", 200}, {"body", {{"a", 1.0}}}});
    EXPECT_TRUE(refresh().body["a"].is_number_float());
}

TEST(ApiClientAnswers, SendsTheHeadersAndBodiesTheServerExpects) {
    std::vector<QByteArray> heads;
    ScriptedServer server([&](QTcpSocket& socket) {
        // A cookie offered by the server is never sent back.
        socket.write(
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nSet-Cookie: s=1; Path=/\r\n"
            "Content-Length: 2\r\n\r\n{}");
        // Qt sends the pending bytes before it closes, so the answer still goes out. The second
        // request then needs a new connection.
        socket.disconnectFromHost();
    });
    AccountApiClient client(ApiClientConfig{.baseUrl = server.url()});
    ApiRequestOptions deleteWithBody = withBody(Json{{"confirm", "a@b.c"}});
    deleteWithBody.token = QStringLiteral("tok");
    runTask(client.request("DELETE", QStringLiteral("/v1/me"), deleteWithBody));
    // Copied now, because the next request replaces lastRequest.
    const QByteArray deleteHead = server.lastRequest;
    ApiRequestOptions tokenOnly;
    tokenOnly.token = QStringLiteral("tok");
    runTask(client.request("POST", QStringLiteral("/v1/auth/logout"), tokenOnly));
    const QByteArray postHead = server.lastRequest;

    EXPECT_TRUE(deleteHead.startsWith("DELETE /v1/me HTTP/1.1\r\n")) << deleteHead.toStdString();
    EXPECT_TRUE(deleteHead.contains("Content-Type: application/json; charset=utf-8\r\n"));
    EXPECT_TRUE(deleteHead.contains("Content-Length: 19\r\n")) << deleteHead.toStdString();
    EXPECT_TRUE(deleteHead.contains("Authorization: Bearer tok\r\n"));
    EXPECT_TRUE(deleteHead.contains("Accept: application/json\r\n"));
    EXPECT_TRUE(postHead.startsWith("POST /v1/auth/logout HTTP/1.1\r\n"));
    // Without a body there is no content type, yet the length is still sent, as an explicit 0.
    EXPECT_FALSE(postHead.contains("Content-Type")) << postHead.toStdString();
    EXPECT_TRUE(postHead.contains("Content-Length: 0\r\n")) << postHead.toStdString();
    // Checked on the second request, since only after the first answer does the client have a
    // cookie it could return. Lower-casing covers any spelling of the header name.
    EXPECT_FALSE(postHead.toLower().contains("cookie"));
}

// Each case pairs a raw socket script with the steps of virtual time to move and the reason
// expected at the end. An empty list of steps means the request must fail without any virtual time
// passing.
TEST(ApiClientTransport, MapsEveryTransportFailureToItsReason) {
    // Declared first so that it outlives the scripts and clients that refer to it.
    FakeTime time;
    struct Case {
        const char* name;
        ScriptedServer::Script script;
        QString scheme = QStringLiteral("http");
        std::vector<std::chrono::milliseconds> advances;  // virtual time moved while the request waits
        const char* reason;
    };
    // The bytes are captured by value because the script runs long after this call has returned.
    const auto answer = [](QByteArray bytes) { return [bytes](QTcpSocket& socket) { socket.write(bytes); }; };
    std::vector<Case> cases;
    // After 29,999 ms the request must still be waiting; the next 2 ms bring it to 30,001 and past
    // the limit.
    cases.push_back({"headers withheld",
                     [](QTcpSocket&) {},
                     QStringLiteral("http"),
                     {std::chrono::milliseconds(29'999), std::chrono::milliseconds(2)},
                     "timeout"});
    // The headers come after 20 s, then the body stalls: the body has its own full 30 s from there.
    cases.push_back(
        {"body stalled",
         [&time](QTcpSocket& socket) {
             // The socket may be gone by the time the timer fires; the QPointer is then null and
             // the write is skipped.
             QPointer<QTcpSocket> later(&socket);
             time.singleShot(std::chrono::milliseconds(20'000), [later] {
                 if (later) later->write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"a\":");
             });
         },
         QStringLiteral("http"),
         {std::chrono::milliseconds(20'000), std::chrono::milliseconds(29'999), std::chrono::milliseconds(2)},
         "timeout"});
    // Qt reports an answer that is not HTTP as the remote end closing.
    cases.push_back(
        {"not HTTP at all", answer("SSH-2.0-nope\r\n\r\n"), QStringLiteral("http"), {}, "socket"});
    // abort() drops the connection at once, with no bytes of an answer sent.
    cases.push_back({"reset before the answer",
                     [](QTcpSocket& socket) { socket.abort(); },
                     QStringLiteral("http"),
                     {},
                     "socket"});
    // The byte 0xff never occurs in valid UTF-8. The length of 9 matches the body exactly, so the
    // failure comes from its content and not from a cut-off answer.
    cases.push_back({"invalid UTF-8",
                     answer("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n{\"a\":\"\xff\"}"),
                     QStringLiteral("http"),
                     {},
                     "bad_response"});

    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedServer server(c.script);
        AccountApiClient client(ApiClientConfig{.baseUrl = server.url(c.scheme)}, time);
        // Started without blocking, because the test itself has to move the virtual time while the
        // request is pending.
        auto pending = start(client.request("GET", QStringLiteral("/v1/me/devices")));
        if (!c.advances.empty()) {
            // Time may move only once the request has arrived; otherwise the steps would not line
            // up with the script's own timer.
            ASSERT_TRUE(waitFor([&] { return server.requests == 1; }));
            QTest::qWait(150);  // the answer's first bytes reach the client
            for (std::size_t i = 0; i < c.advances.size(); ++i) {
                // Checked before every step, so a timeout that comes too early fails here. In the
                // stalled case this means still pending at 20,000 ms and at 49,999 ms, and done
                // only after 50,001 ms.
                EXPECT_FALSE(pending->done) << "before step " << i;
                time.advance(c.advances[i]);
                QTest::qWait(150);  // what the step released reaches the client
            }
        }
        ASSERT_TRUE(waitFor([&] { return pending->done; }));
        // Confirms the type first, so the rethrow below lands in its only catch block.
        ASSERT_TRUE(pending->failedWith<SyncNetworkException>());
        try {
            std::rethrow_exception(pending->error);
        } catch (const SyncNetworkException& error) {
            EXPECT_EQ(error.reason(), c.reason);
        }
    }

    // Nobody listening.
    QTcpServer closed;
    // Port 0 lets the system choose a free port. Closing the listener afterwards leaves a number
    // on which a connection is refused.
    closed.listen(QHostAddress(QHostAddress::LocalHost), 0);
    const quint16 port = closed.serverPort();
    closed.close();
    AccountApiClient refused(
        ApiClientConfig{.baseUrl = QStringLiteral("http://127.0.0.1:") + QString::number(port)});
    EXPECT_EQ(caught<SyncNetworkException>([&] {
                  runTask(refused.request("GET", QStringLiteral("/v1/me/devices")));
              }).reason(),
              "socket");
}

// The first server points to the second one. The client must report the 302 as a bad answer and
// never connect to the target, so the bearer token cannot reach another address.
TEST(ApiClientTransport, NeverFollowsARedirect) {
    ScriptedServer target(
        [](QTcpSocket& socket) { socket.write("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}"); });
    const QByteArray location = target.url().toLatin1() + "/stolen";
    ScriptedServer redirecting([location](QTcpSocket& socket) {
        socket.write("HTTP/1.1 302 Found\r\nLocation: " + location + "\r\nContent-Length: 2\r\n\r\n{}");
    });
    AccountApiClient client(ApiClientConfig{.baseUrl = redirecting.url()});
    ApiRequestOptions options;
    options.token = QStringLiteral("secret-token");
    EXPECT_EQ(caught<SyncNetworkException>([&] {
                  runTask(client.request("GET", QStringLiteral("/v1/me/devices"), options));
              }).reason(),
              "bad_response");
    // Runs the event loop a little longer, so that a late connection to the target would be
    // counted before the check for zero.
    QTest::qWait(50);
    EXPECT_EQ(target.connections, 0);
}

// Checks both sides of the guard: a refresh goes through although it is a POST, while refused
// calls fail with "read_only" and are recorded.
TEST(ApiClientReadOnly, LetsOnlyReadsAndTheAuthCallsThrough) {
    ServerFixture server;
    ReadOnlyRequestGuard client(ApiClientConfig{.baseUrl = server.url()});
    // Gives the permitted call a successful answer, so an exception could not be mistaken for a
    // refusal.
    server.inject({{"endpoint", "auth/refresh"}, {"status", 204}});
    EXPECT_NO_THROW(
        runTask(client.request("POST", QStringLiteral("/v1/auth/refresh"), withBody(Json::object()))));
    EXPECT_EQ(
        caught<SyncNetworkException>([&] {
            runTask(client.request("DELETE", QStringLiteral("/v1/me"), withBody(Json{{"confirm", "x"}})));
        }).reason(),
        "read_only");
    // Being under /v1/auth/ is not enough to pass, and a lower-case method does not slip through
    // either.
    EXPECT_EQ(caught<SyncNetworkException>([&] {
                  runTask(client.request("post", QStringLiteral("/v1/auth/google")));
              }).reason(),
              "read_only");
    // Refusals are listed in call order, with the method spelled as the caller wrote it. The
    // permitted refresh is not among them.
    EXPECT_EQ(client.refused(),
              (QStringList{QStringLiteral("DELETE /v1/me"), QStringLiteral("post /v1/auth/google")}));
    // The server counted no delete, so the refusal happened before anything was sent.
    EXPECT_EQ(server.counter("me/delete"), 0);
}

TEST(ApiClientTransport, RefusesAServerWhoseCertificateNobodyTrusts) {
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(QByteArray(kSelfSignedCertificate), QSsl::Pem));
    tls.setPrivateKey(QSslKey(QByteArray(kSelfSignedKey), QSsl::Ec, QSsl::Pem));
    // Qt returns a null certificate or key when the PEM text cannot be read. Stopping here keeps a
    // broken fixture from looking like the expected TLS failure.
    ASSERT_FALSE(tls.localCertificate().isNull());
    ASSERT_FALSE(tls.privateKey().isNull());
    QSslServer server;
    server.setSslConfiguration(tls);
    int accepted = 0;
    // QSslServer offers a connection here only after its handshake has finished, so the counter
    // measures completed handshakes and not mere TCP connects.
    QObject::connect(&server, &QSslServer::pendingConnectionAvailable, &server, [&] {
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            ++accepted;
            socket->setParent(&server);
        }
    });
    ASSERT_TRUE(server.listen(QHostAddress(QHostAddress::LocalHost), 0));
    AccountApiClient client(ApiClientConfig{.baseUrl = QStringLiteral("https://127.0.0.1:") +
                                                       QString::number(server.serverPort())});
    ApiRequestOptions options;
    options.token = QStringLiteral("secret-token");
    EXPECT_EQ(caught<SyncNetworkException>([&] {
                  runTask(client.request("GET", QStringLiteral("/v1/me/devices"), options));
              }).reason(),
              "tls");
    EXPECT_EQ(accepted, 0);  // the handshake never completed, so no request was read
}
