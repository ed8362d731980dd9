/*
 * Drives a SyncTestServer over real loopback connections while its clock and scheduler run on
 * FakeTime, so token expiry and delayed answers come when a test advances time. Harness owns the
 * server and speaks HTTP to it; SocketClient and RawClient reach the same server through WebSocket
 * and bare TCP. A typical test sets conditions through the /__test/ admin calls, obtains a Session
 * by minting or by the fake OAuth flow, acts as a client, and then checks the answers or the log
 * and state the admin calls report. Waiting for network events still takes real time, bounded by
 * timeouts. The request parser is tested as a plain function and the built executable as a child
 * process.
 */
#include "tests/support/fake_time.h"
#include "tests/sync_server/sync_test_server.h"

#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <QWebSocket>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using pebbla::test::FakeTime;
using namespace pebbla::test::syncserver;
using namespace std::chrono_literals;

const std::string deviceA = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
const std::string deviceB = "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";
const std::string zeroNode(32, '0');

// Pads to 32 hex digits, so 7 becomes 31 zeros and a 7, and the buffer has one more byte for the
// terminator. The same n gives the same id, which the replay checks depend on.
std::string batchId(int n) {
    char text[33];
    std::snprintf(text, sizeof text, "%032x", n);
    return text;
}

// Builds 13 decimal digits of time, four hex digits of counter and the node, joined by dashes:
// stamp(1000, 10) is "0000000001000-000a-" followed by deviceA. Fixed widths make text order the
// same as time, then counter, then node. A counter above 0xffff would widen its field and break
// that order.
std::string stamp(std::int64_t millis, int counter = 0, const std::string& node = deviceA) {
    char text[32];
    std::snprintf(text, sizeof text, "%013lld-%04x-", static_cast<long long>(millis), counter);
    return text + node;
}

// A tombstone always carries a null payload, whatever the caller passes for it, so the deleted
// rows below can pass {}.
Json change(const std::string& entity, const std::string& uid, const std::string& hlc, Json payload,
            bool deleted = false, std::int64_t schemaVersion = 1) {
    Json out = Json::object();
    out["entity"] = entity;
    out["uid"] = uid;
    out["hlc"] = hlc;
    out["deleted"] = deleted;
    out["schema_version"] = schemaVersion;
    out["payload"] = deleted ? Json(nullptr) : std::move(payload);
    return out;
}

// Copies everything a test reads out of the QNetworkReply, so it outlives that object. status
// stays 0 when no HTTP answer arrived.
struct Reply {
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray raw;
    Json body;
    QList<QNetworkReply::RawHeaderPair> headers;

    // HTTP header names are case-insensitive. Absence has to be tested here, since header()
    // returns the same empty value for a missing header and for an empty one.
    bool hasHeader(const QByteArray& name) const {
        for (const auto& [key, value] : headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0) return true;
        return false;
    }
    QByteArray header(const QByteArray& name) const {
        for (const auto& [key, value] : headers)
            if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
        return {};
    }
    // Gives "" for a body that is not an object or has no message, so a comparison then fails as a
    // normal expectation instead of throwing.
    std::string message() const {
        return body.is_object() && body.contains("message") ? body["message"].get<std::string>() : "";
    }
};

// Holds the tokens in plain text, as a client would. It is a snapshot: after a refresh the struct
// still has the old pair, and the test must put the new tokens in itself.
struct Session {
    std::string userId;
    std::string deviceId;
    std::string access;
    std::string refresh;
};

// One server on fake time, with a plain HTTP client and helpers that speak the protocol by hand.
class Harness {
  public:
    explicit Harness(const QString& statePath = {}) { restart(statePath); }

    // Destroys the old server before the new one is built, so two servers never have the same
    // state file open. The fake clock is not reset, so tokens age across a restart. Sessions stay
    // usable only if the same statePath is passed again; with an empty one the new server knows
    // nothing of them.
    void restart(const QString& statePath = {}) {
        server.reset();
        SyncTestServerOptions options;
        options.clock = &time;
        options.scheduler = &time;
        options.statePath = statePath;
        server = std::make_unique<SyncTestServer>(options);
        server->start();
    }

    // Plain concatenation: target has to start with a slash and already be percent-encoded. The
    // base is read from the current server on each call, so a new port after restart is picked up.
    QUrl url(const std::string& target) const {
        return QUrl(server->url().toString() + QString::fromStdString(target));
    }

    // Returns without waiting, so a test can advance fake time while the request is pending. The
    // reply then has to go through finish, which also schedules its deletion. An absent body
    // differs from an empty one: without a body no Content-Type is sent.
    QNetworkReply* start(const QByteArray& method, const std::string& target,
                         const std::optional<std::string>& body, const std::string& token,
                         const QByteArray& contentType = "application/json") {
        QNetworkRequest request(url(target));
        // Redirects are handed back as they are, because the OAuth tests read the 302 and its
        // Location, and the callback address there has no listener in these tests.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        if (!token.empty())
            request.setRawHeader("Authorization", QByteArray::fromStdString("Bearer " + token));
        if (body) request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
        return body ? network.sendCustomRequest(request, method, QByteArray::fromStdString(*body))
                    : network.sendCustomRequest(request, method);
    }

    // Runs the event loop until the reply ends, for at most ten real seconds; a timeout is
    // recorded as a failure and the test goes on with whatever is there. It is static so that the
    // tests of the executable can use it without a Harness.
    static Reply finish(QNetworkReply* reply) {
        // A reply that is already finished will not emit the signal again, so a spy created now
        // would wait for the whole timeout.
        if (!reply->isFinished()) {
            QSignalSpy finished(reply, &QNetworkReply::finished);
            EXPECT_TRUE(finished.wait(10000)) << "no answer";
        }
        Reply out;
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        out.error = reply->error();
        out.raw = reply->readAll();
        out.headers = reply->rawHeaderPairs();
        // With exceptions turned off, unparsable text gives a discarded value, which the next line
        // turns into null. An empty 204 answer therefore has a null body instead of ending the
        // test with a parse error.
        out.body = Json::parse(out.raw.toStdString(), nullptr, false);
        if (out.body.is_discarded()) out.body = nullptr;
        reply->deleteLater();
        return out;
    }

    Reply send(const QByteArray& method, const std::string& target,
               const std::optional<Json>& body = std::nullopt, const std::string& token = "") {
        return finish(
            start(method, target, body ? std::optional<std::string>(body->dump()) : std::nullopt, token));
    }

    Reply admin(const std::string& call, const Json& body = Json::object()) {
        return send("POST", "/__test/" + call, body, server->adminToken());
    }
    Json adminGet(const std::string& target) {
        const Reply reply = send("GET", "/__test/" + target, std::nullopt, server->adminToken());
        EXPECT_EQ(reply.status, 200) << target;
        return reply.body;
    }

    // Leaves the email key out when there is none, which makes an account without an address; the
    // account deletion test needs one of those. If the answer lacks tokens they become empty
    // strings, and start then sends no Authorization header.
    Session mint(const std::string& userId, const std::string& deviceId, const std::string& email = "") {
        Json body = {{"user_id", userId}, {"device_id", deviceId}};
        if (!email.empty()) body["email"] = email;
        const Reply reply = admin("mint", body);
        EXPECT_EQ(reply.status, 200);
        return {userId, deviceId, reply.body.value("access_token", ""),
                reply.body.value("refresh_token", "")};
    }

    // Converting the vector explicitly yields [] for a batch without changes, so the field remains
    // an array.
    Reply push(const Session& session, const std::string& batch, const std::vector<Json>& changes,
               std::int64_t cursor = 0, const std::string& space = "pebbla") {
        Json body = Json::object();
        body["batch_id"] = batch;
        body["cursor"] = cursor;
        body["changes"] = Json(changes);
        return send("POST", "/v1/sync/" + space + "/push", body, session.access);
    }
    // since is exclusive: with three changes logged, since=2 returns seq 3 and since=3 returns an
    // empty page.
    Reply pull(const Session& session, std::int64_t since, int limit = 500,
               const std::string& space = "pebbla") {
        return send(
            "GET",
            "/v1/sync/" + space + "/pull?since=" + std::to_string(since) + "&limit=" + std::to_string(limit),
            std::nullopt, session.access);
    }
    // after is the next_after value of the previous page. It is percent-encoded because a key may
    // contain characters that have a meaning of their own in a query.
    Reply snapshot(const Session& session, const std::string& after = "",
                   const std::string& space = "pebbla") {
        std::string target = "/v1/sync/" + space + "/snapshot?limit=500";
        if (!after.empty())
            target += "&after=" + QUrl::toPercentEncoding(QString::fromStdString(after)).toStdString();
        return send("GET", target, std::nullopt, session.access);
    }
    Reply refresh(const std::string& token) {
        return send("POST", "/v1/auth/refresh", Json{{"refresh_token", token}});
    }

    std::int64_t now() const { return time.nowMs(); }

    // Declared before server, which keeps pointers to it as clock and scheduler. Members are
    // destroyed in reverse order, so the server goes first and its pointers stay valid until then.
    FakeTime time;
    std::unique_ptr<SyncTestServer> server;
    QNetworkAccessManager network;
};

// A WebSocket client of the live socket, with the frames it received.
class SocketClient {
  public:
    // The handler is connected before open is called, so the first frame cannot be missed. It
    // captures this, so the client has to stay where it was constructed.
    SocketClient(Harness& harness, const std::string& token) {
        QObject::connect(&socket, &QWebSocket::textMessageReceived,
                         [this](const QString& text) { frames.push_back(text.toStdString()); });
        QUrl url = harness.server->url();
        url.setScheme(QStringLiteral("ws"));
        url.setPath(QStringLiteral("/v1/sync/pebbla/ws"));
        QNetworkRequest request(url);
        request.setRawHeader("Authorization", QByteArray::fromStdString("Bearer " + token));
        socket.open(request);
    }
    bool waitConnected() {
        return QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::ConnectedState; }, 10000);
    }
    // Counts all frames since the connection was opened, not new ones since the last call. Waiting
    // for 2 after a hello thus means one more frame, and a text "pong" counts too.
    bool waitFrames(std::size_t count) {
        return QTest::qWaitFor([this, count] { return frames.size() >= count; }, 10000);
    }
    // A refused upgrade also ends in the unconnected state, so the tests first wait for a
    // connection or a frame before they read this as a close by the server.
    bool waitClosed() {
        return QTest::qWaitFor([this] { return socket.state() == QAbstractSocket::UnconnectedState; }, 10000);
    }
    // Throws for an index not yet received and for text that is not JSON, which is why the "pong"
    // is compared through frames directly.
    Json frame(std::size_t index) const { return Json::parse(frames.at(index)); }

    QWebSocket socket;
    std::vector<std::string> frames;
};

// Sends exact bytes over TCP, for requests a normal HTTP client would not produce: unfinished
// headers, a length without its body, or several requests in one write.
class RawClient {
  public:
    explicit RawClient(Harness& h) {
        socket.connectToHost(QHostAddress::LocalHost, h.server->port());
        EXPECT_TRUE(socket.waitForConnected(5000));
        // The operating system can complete a TCP connect before the server has accepted it. This
        // wait runs the event loop, so that the server can take up the connection.
        EXPECT_TRUE(QTest::qWaitFor([&] { return h.server->openConnections() >= 1; }, 5000));
    }
    void write(const std::string& bytes) {
        socket.write(QByteArray::fromStdString(bytes));
        // Hands the bytes to the operating system now instead of at the next turn of the event
        // loop, so they are on their way before a test advances the clock.
        socket.flush();
    }
    // Reads until the server closes the connection.
    QByteArray readUntilClosed() {
        QByteArray all;
        (void)QTest::qWaitFor(
            [&] {
                all += socket.readAll();
                return socket.state() == QAbstractSocket::UnconnectedState;
            },
            10000);
        // Bytes can arrive together with the close, so one last read collects what the loop has
        // not taken. If ten real seconds pass without a close, the bytes received so far are
        // returned.
        return all + socket.readAll();
    }
    QTcpSocket socket;
};

// --- server rules, one row per rule a client can observe ---------------------------------------------------

struct RuleCase {
    // Becomes the parameter part of the gtest name, so it must be unique in the table and use only
    // letters, digits and underscores.
    const char* name;
    std::function<void(Harness&)> check;
};

// GoogleTest finds this by argument-dependent lookup and uses it for the parameter in messages;
// otherwise it would print the struct as raw bytes.
void PrintTo(const RuleCase& rule, std::ostream* out) {
    *out << rule.name;
}

// Each row runs as a test of its own on a new Harness, so rows can reuse user ids and batch ids
// freely. An ASSERT in a row leaves only its lambda, which is enough because the test body does
// nothing after calling it.
const std::vector<RuleCase> ruleCases = {
    {"sequences_start_after_zero_and_count_per_user_and_space",
     [](Harness& h) {
         // The first batch takes 1 and 2 and the next one 3. The push to kestrune and the push by
         // u2 both begin at 1 again, so the counter belongs to the pair of user and space.
         const Session a = h.mint("u1", deviceA);
         const Session other = h.mint("u2", deviceB);
         Reply r = h.push(a, batchId(1),
                          {change("note", "n1", stamp(h.now()), {{"t", 1}}),
                           change("tag", "t1", stamp(h.now(), 1), {{"n", "x"}})});
         ASSERT_EQ(r.status, 200);
         EXPECT_EQ(r.body["first_seq"], 1);
         EXPECT_EQ(r.body["accepted_until_seq"], 2);
         EXPECT_EQ(r.body["replayed"], false);
         EXPECT_EQ(r.body["server_time"], h.now());
         EXPECT_EQ(r.body["max_schema_version"], 1);
         r = h.push(a, batchId(2), {change("settings", "theme", stamp(h.now(), 2), {{"key", "theme"}})});
         EXPECT_EQ(r.body["first_seq"], 3);
         EXPECT_EQ(r.body["accepted_until_seq"], 3);
         // Another space and another user have sequences of their own.
         r = h.push(a, batchId(3), {change("settings", "k", stamp(h.now(), 3), {{"key", "k"}})}, 0,
                    "kestrune");
         EXPECT_EQ(r.body["first_seq"], 1);
         r = h.push(other, batchId(1), {change("note", "n9", stamp(h.now(), 0, deviceB), {{"t", 2}})});
         EXPECT_EQ(r.body["first_seq"], 1);
     }},
    {"all_rejected_answers_head_plus_one_and_head",
     [](Harness& h) {
         // An entity the space does not take is listed by its index while the request still gets
         // 200. With head 1 the refused photo gives the empty range 2 to 1. In the mixed kestrune
         // batch the setting takes seq 1 and the note is reported as index 1.
         const Session a = h.mint("u1", deviceA);
         h.push(a, batchId(1), {change("note", "n1", stamp(h.now()), {{"t", 1}})});
         const Reply r = h.push(a, batchId(2), {change("photo", "p1", stamp(h.now(), 1), Json::object())});
         ASSERT_EQ(r.status, 200);
         EXPECT_EQ(r.body["first_seq"], 2);
         EXPECT_EQ(r.body["accepted_until_seq"], 1);
         EXPECT_EQ(r.body["rejected"], Json::parse(R"([{"index":0}])"));
         // Kestrune takes settings only.
         const Reply family = h.push(a, batchId(3),
                                     {change("settings", "k", stamp(h.now(), 2), {{"key", "k"}}),
                                      change("note", "n2", stamp(h.now(), 3), {{"t", 1}})},
                                     0, "kestrune");
         EXPECT_EQ(family.body["first_seq"], 1);
         EXPECT_EQ(family.body["accepted_until_seq"], 1);
         EXPECT_EQ(family.body["rejected"], Json::parse(R"([{"index":1}])"));
     }},
    {"replay_returns_the_stored_answer_whatever_the_content",
     [](Harness& h) {
         // The resend differs in stamps, content, number of changes and cursor on purpose. The
         // batch id alone selects the stored answer, so head stays 1, yet the batch listing shows
         // the second arrival with its own size 2 and cursor 4.
         const Session a = h.mint("u1", deviceA);
         const Reply first = h.push(a, batchId(7), {change("note", "n1", stamp(h.now()), {{"t", 1}})}, 0);
         const Reply again = h.push(a, batchId(7),
                                    {change("note", "n1", stamp(h.now(), 5), {{"t", 2}}),
                                     change("note", "n2", stamp(h.now(), 6), {{"t", 3}})},
                                    4);
         ASSERT_EQ(again.status, 200);
         EXPECT_EQ(again.body["first_seq"], first.body["first_seq"]);
         EXPECT_EQ(again.body["accepted_until_seq"], first.body["accepted_until_seq"]);
         EXPECT_EQ(again.body["replayed"], true);
         EXPECT_EQ(h.adminGet("log?user_id=u1&space=pebbla")["head"], 1);
         const Json batches = h.adminGet("batches?user_id=u1&space=pebbla")["batches"];
         ASSERT_EQ(batches.size(), 2u);
         EXPECT_EQ(batches[1]["size"], 2);
         EXPECT_EQ(batches[1]["cursor"], 4);
         EXPECT_EQ(batches[1]["replayed"], true);
         // The same id in the other space is a new batch.
         const Reply family =
             h.push(a, batchId(7), {change("settings", "k", stamp(h.now()), {{"key", "k"}})}, 0, "kestrune");
         EXPECT_EQ(family.body["replayed"], false);
     }},
    {"hlc_in_future_beyond_one_hour_of_server_time",
     [](Harness& h) {
         // The limit is inclusive: 3,600,000 ms ahead passes and one millisecond more is refused.
         // The offending change comes second, so the unchanged head shows that the valid change
         // before it was not stored either.
         const Session a = h.mint("u1", deviceA);
         Reply r = h.push(a, batchId(1), {change("note", "n1", stamp(h.now() + 3'600'000), {{"t", 1}})});
         EXPECT_EQ(r.status, 200);
         r = h.push(a, batchId(2),
                    {change("note", "n1", stamp(h.now()), {{"t", 1}}),
                     change("note", "n2", stamp(h.now() + 3'600'001), {{"t", 1}})});
         EXPECT_EQ(r.status, 400);
         EXPECT_EQ(r.body["error"], "bad_request");
         EXPECT_EQ(r.message(), "hlc_in_future");
         EXPECT_EQ(r.body["server_time"], h.now());
         EXPECT_EQ(h.adminGet("log?user_id=u1&space=pebbla")["head"], 1);  // nothing of the batch stored
         // The server's clock is what counts: with it two hours ahead, the stamp passes.
         h.admin("config", {{"clock_offset_ms", 7'200'000}});
         // The refused batch can be sent again under the same id. The server's clock is now
         // 7,200,000 ms ahead, so this stamp lies 3,599,999 ms behind it.
         r = h.push(a, batchId(2), {change("note", "n2", stamp(h.now() + 3'600'001), {{"t", 1}})});
         EXPECT_EQ(r.status, 200);
         EXPECT_EQ(r.body["server_time"], h.now() + 7'200'000);
     }},
    {"refusal_naming_one_change_carries_its_index",
     [](Harness& h) {
         const Session a = h.mint("u1", deviceA);
         Json broken = change("note", "n2", stamp(h.now()), {{"t", 1}});
         // A string in place of a number makes the change malformed. That fails the whole request
         // with the index of the change, unlike an entity the space does not take, which is only
         // listed as rejected.
         broken["schema_version"] = "1";
         Reply r = h.push(a, batchId(1), {change("note", "n1", stamp(h.now()), {{"t", 1}}), broken});
         EXPECT_EQ(r.status, 400);
         EXPECT_EQ(r.body["index"], 1);
         EXPECT_EQ(r.message(), "invalid_change");
         const std::string big(65'600, 'x');
         r = h.push(a, batchId(1), {change("note", "n1", stamp(h.now()), {{"text", big}})});
         EXPECT_EQ(r.status, 413);
         EXPECT_EQ(r.body["index"], 0);
         EXPECT_EQ(r.message(), "payload_too_large");
         // Head 0 also covers the first request, where the change at index 0 was valid but fell
         // with its neighbour.
         EXPECT_EQ(h.adminGet("log?user_id=u1&space=pebbla")["head"], 0);
     }},
    {"pull_pages_ascending_with_device_ids_and_never_moves_back",
     [](Harness& h) {
         // Both sessions belong to u1, so two devices write to one log: seq 1 and 2 come from
         // deviceA and 3 from deviceB. The first page, limited to two, ends at cursor 2 with more
         // to come; the next one returns 3 and ends the log.
         const Session a = h.mint("u1", deviceA);
         const Session b = h.mint("u1", deviceB);
         h.push(a, batchId(1),
                {change("note", "n1", stamp(h.now()), {{"t", 1}}),
                 change("note", "n2", stamp(h.now(), 1), {{"t", 2}})});
         h.push(b, batchId(2), {change("note", "n3", stamp(h.now(), 0, deviceB), {{"t", 3}})});
         Reply r = h.pull(a, 0, 2);
         ASSERT_EQ(r.status, 200);
         ASSERT_EQ(r.body["changes"].size(), 2u);
         EXPECT_EQ(r.body["changes"][0]["seq"], 1);
         EXPECT_EQ(r.body["changes"][0]["device_id"], deviceA);  // own changes come back too
         EXPECT_EQ(r.body["changes"][0]["payload"], Json({{"t", 1}}));
         EXPECT_EQ(r.body["next_cursor"], 2);
         EXPECT_EQ(r.body["has_more"], true);
         r = h.pull(a, 2);
         EXPECT_EQ(r.body["changes"][0]["device_id"], deviceB);
         EXPECT_EQ(r.body["next_cursor"], 3);
         EXPECT_EQ(r.body["has_more"], false);
         r = h.pull(a, 3);
         EXPECT_TRUE(r.body["changes"].empty());
         EXPECT_EQ(r.body["next_cursor"], 3);  // since itself, never below
         EXPECT_EQ(r.body["has_more"], false);
         // A page limit forces one change per page; a limit above 500 is clamped.
         h.admin("config", {{"page_limit", 1}});
         // The configured page size of 1 wins over the requested 1000, and with three changes
         // logged more remain.
         r = h.pull(a, 0, 1000);
         EXPECT_EQ(r.body["changes"].size(), 1u);
         EXPECT_EQ(r.body["has_more"], true);
     }},
    {"pull_limit_above_500_is_clamped_to_500_without_a_page_limit",
     [](Harness& h) {
         const Session a = h.mint("u1", deviceA);
         // Counters 0 to 519 give every change a stamp of its own. Asking for 1000 returns seq 1
         // to 500 with cursor 500, and the second page holds the remaining 20.
         std::vector<Json> changes;
         for (int i = 0; i < 520; ++i)
             changes.push_back(change("note", "n" + std::to_string(i), stamp(h.now(), i), {{"t", i}}));
         ASSERT_EQ(h.push(a, batchId(1), changes).body["accepted_until_seq"], 520);
         Reply r = h.pull(a, 0, 1000);
         ASSERT_EQ(r.status, 200);
         EXPECT_EQ(r.body["changes"].size(), 500u);
         EXPECT_EQ(r.body["next_cursor"], 500);
         EXPECT_EQ(r.body["has_more"], true);
         r = h.pull(a, 500, 1000);
         EXPECT_EQ(r.body["changes"].size(), 20u);
         EXPECT_EQ(r.body["has_more"], false);
     }},
    {"gone_after_compaction_and_after_a_reset",
     [](Harness& h) {
         const Session a = h.mint("u1", deviceA);
         for (int i = 1; i <= 4; ++i)
             h.push(a, batchId(i), {change("note", "n" + std::to_string(i), stamp(h.now(), i), {{"t", i}})});
         // Compacting below 3 drops seq 1 and 2. A client at cursor 1 still needs seq 2 and gets
         // 410, while one at cursor 2 needs 3 next and is served, so the lowest usable cursor is
         // retainedFrom - 1.
         EXPECT_EQ(h.admin("compact", {{"user_id", "u1"}, {"space", "pebbla"}, {"below", 3}}).status, 200);
         EXPECT_EQ(h.pull(a, 1).status, 410);
         Reply r = h.pull(a, 2);
         EXPECT_EQ(r.status, 200);
         EXPECT_EQ(r.body["changes"][0]["seq"], 3);
         EXPECT_EQ(h.admin("reset", {{"user_id", "u1"}, {"space", "pebbla"}}).status, 200);
         // The reset puts head back to 0, so cursor 4 now points past the end of the log, while a
         // client starting from 0 is served.
         EXPECT_EQ(h.pull(a, 4).status, 410);  // a cursor beyond the head after data loss
         EXPECT_EQ(h.pull(a, 0).status, 200);
         r = h.push(a, batchId(9), {change("note", "n1", stamp(h.now(), 9), {{"t", 1}})}, 4);
         EXPECT_EQ(r.body["first_seq"], 1);  // at or below the client's cursor: it takes a snapshot
     }},
    {"snapshot_pages_in_key_order_with_and_without_tombstones",
     [](Harness& h) {
         // The push order is mixed on purpose; the snapshot sorts by entity and then uid, so notes
         // come before the tag. cursor is 4 although only two records fit the page, because it
         // reports the head of the log and not the page position.
         const Session a = h.mint("u1", deviceA);
         h.push(a, batchId(1),
                {change("tag", "t1", stamp(h.now()), {{"n", 1}}),
                 change("note", "n2", stamp(h.now(), 1), {{"t", 2}}),
                 change("note", "n1", stamp(h.now(), 2), {{"t", 1}}),
                 change("note", "n3", stamp(h.now(), 3), {}, true)});
         h.admin("config", {{"page_limit", 2}});
         Reply first = h.snapshot(a);
         ASSERT_EQ(first.status, 200);
         EXPECT_EQ(first.body["cursor"], 4);
         ASSERT_EQ(first.body["state"].size(), 2u);
         EXPECT_EQ(first.body["state"][0]["uid"], "n1");
         EXPECT_EQ(first.body["state"][1]["uid"], "n2");
         EXPECT_FALSE(first.body["state"][0].contains("seq"));
         EXPECT_FALSE(first.body["state"][0].contains("device_id"));
         EXPECT_EQ(first.body["has_more"], true);
         // Inserted between two pages. next_after names a key, not an offset, so n4 falls into its
         // place: the pages are n1 n2, then n3 n4, then t1, with nothing skipped or repeated.
         h.push(a, batchId(2), {change("note", "n4", stamp(h.now(), 4), {{"t", 4}})});
         Reply second = h.snapshot(a, first.body["next_after"].get<std::string>());
         ASSERT_EQ(second.body["state"].size(), 2u);
         EXPECT_EQ(second.body["state"][0]["uid"], "n3");
         EXPECT_EQ(second.body["state"][0]["deleted"], true);
         EXPECT_EQ(second.body["state"][1]["uid"], "n4");
         Reply last = h.snapshot(a, second.body["next_after"].get<std::string>());
         EXPECT_EQ(last.body["state"].size(), 1u);
         EXPECT_EQ(last.body["has_more"], false);
         EXPECT_TRUE(last.body["next_after"].is_null());

         // Without tombstones the deleted n3 disappears, and a page size of 500 lets the other
         // four records fit one page.
         h.admin("config", {{"snapshot_tombstones", false}, {"page_limit", 500}});
         const Reply live = h.snapshot(a);
         std::vector<std::string> uids;
         for (const Json& record : live.body["state"]) uids.push_back(record["uid"]);
         EXPECT_EQ(uids, (std::vector<std::string>{"n1", "n2", "n4", "t1"}));
         EXPECT_EQ(h.snapshot(a, "not a key").status, 400);
     }},
    {"current_state_is_the_greatest_stamp_with_content_order_on_zero_node_ties",
     [](Harness& h) {
         // All seven changes are logged, but each uid keeps one current record. The stamps of z,
         // and likewise those of y, are identical, so the stamp cannot decide and the content
         // does. For y the last change "c" arrives after the tombstone and still loses, so arrival
         // order plays no part.
         const Session a = h.mint("u1", deviceA);
         const std::int64_t t = h.now();
         h.push(a, batchId(1),
                {change("note", "n1", stamp(t, 5), {{"t", "new"}}),
                 change("note", "n1", stamp(t, 1), {{"t", "old"}}),  // older: logged, not current
                 change("note", "z", stamp(t, 0, zeroNode), {{"v", "a"}}),
                 change("note", "z", stamp(t, 0, zeroNode), {{"v", "b"}}),  // greater text wins
                 change("note", "y", stamp(t, 0, zeroNode), {{"v", "a"}}),
                 change("note", "y", stamp(t, 0, zeroNode), {}, true),  // tombstone wins
                 change("note", "y", stamp(t, 0, zeroNode), {{"v", "c"}})});
         EXPECT_EQ(h.adminGet("log?user_id=u1&space=pebbla")["changes"].size(), 7u);
         const Json records = h.adminGet("state")["spaces"]["pebbla"]["u1"]["records"];
         ASSERT_EQ(records.size(), 3u);
         EXPECT_EQ(records[0]["uid"], "n1");
         EXPECT_EQ(records[0]["payload"], Json({{"t", "new"}}));
         EXPECT_EQ(records[1]["uid"], "y");
         EXPECT_EQ(records[1]["deleted"], true);
         EXPECT_EQ(records[2]["payload"], Json({{"v", "b"}}));
     }},
    {"schema_version_above_one_is_announced_in_every_later_answer",
     [](Harness& h) {
         const Session a = h.mint("u1", deviceA);
         Reply r = h.push(a, batchId(1), {change("note", "n1", stamp(h.now()), {{"t", 1}}, false, 2)});
         EXPECT_EQ(r.body["max_schema_version"], 2);
         EXPECT_EQ(h.pull(a, 0).body["max_schema_version"], 2);
         EXPECT_EQ(h.snapshot(a).body["max_schema_version"], 2);
         EXPECT_EQ(h.pull(a, 0).body["changes"][0]["schema_version"], 2);
         EXPECT_EQ(h.pull(a, 0, 500, "kestrune").body["max_schema_version"], 1);
         // The configured value acts as a floor: kestrune reports 3 although no change of that
         // version was pushed to it.
         h.admin("config", {{"max_schema_version", {{"kestrune", 3}}}});
         EXPECT_EQ(h.pull(a, 0, 500, "kestrune").body["max_schema_version"], 3);
     }},
    {"strict_rotation_refuses_the_old_refresh_token",
     [](Harness& h) {
         // In strict mode the exchange ends the old refresh token at once, so its second use gets
         // 401 while the new token works. The counter reaches 3 because refused calls are counted
         // as well.
         const Session a = h.mint("u1", deviceA);
         const Reply first = h.refresh(a.refresh);
         ASSERT_EQ(first.status, 200);
         EXPECT_NE(first.body["refresh_token"], a.refresh);
         EXPECT_EQ(first.body["expires_in"], 3600);
         const Reply reused = h.refresh(a.refresh);
         EXPECT_EQ(reused.status, 401);
         EXPECT_FALSE(reused.hasHeader("WWW-Authenticate"));
         EXPECT_EQ(h.refresh(first.body["refresh_token"]).status, 200);
         EXPECT_EQ(h.adminGet("counters")["counters"]["auth/refresh"], 3);
     }},
    {"grace_rotation_keeps_the_old_token_until_the_new_one_is_used",
     [](Harness& h) {
         h.admin("config", {{"rotation", "grace"}});
         // Call the minted token R0. Its first exchange gives R1 and its second gives R2, which
         // retires R1. Using R2 proves that the client received it, and from then on R0 is refused
         // too.
         const Session a = h.mint("u1", deviceA);
         const Reply lost = h.refresh(a.refresh);  // its answer "never arrived"
         const Reply retried = h.refresh(a.refresh);
         ASSERT_EQ(retried.status, 200);
         EXPECT_EQ(h.refresh(lost.body["refresh_token"]).status, 401);  // the lost one is retired
         const Reply next = h.refresh(retried.body["refresh_token"]);
         EXPECT_EQ(next.status, 200);
         EXPECT_EQ(h.refresh(a.refresh).status, 401);  // the successor was used: the old one ends
     }},
    {"expired_and_revoked_tokens_get_different_401_messages",
     [](Harness& h) {
         // Set before minting, since each access token record carries its own expiry time.
         h.admin("config", {{"expires_in", 60}});
         const Session a = h.mint("u1", deviceA);
         EXPECT_EQ(h.pull(a, 0).status, 200);
         // Exactly 60 seconds after minting the token is already refused, so the last valid moment
         // lies just before its expiry time.
         h.time.advance(60s);
         Reply r = h.pull(a, 0);
         EXPECT_EQ(r.status, 401);
         EXPECT_EQ(r.body["error"], "unauthorized");
         EXPECT_EQ(r.message(), "token_expired");
         EXPECT_FALSE(r.hasHeader("WWW-Authenticate"));
         // The refresh works although the access token has expired. Its new access token is put
         // into a copy of the session, which the revocation below then ends together with the new
         // refresh token.
         const Reply renewed = h.refresh(a.refresh);
         Session fresh = a;
         fresh.access = renewed.body["access_token"];
         EXPECT_EQ(h.pull(fresh, 0).status, 200);
         h.admin("revoke", {{"user_id", "u1"}, {"device_id", deviceA}});
         EXPECT_EQ(h.pull(fresh, 0).message(), "session_revoked");
         EXPECT_EQ(h.refresh(renewed.body["refresh_token"]).status, 401);
         Session unknown = a;
         unknown.access = "nope";
         EXPECT_EQ(h.pull(unknown, 0).message(), "invalid_token");
     }},
    {"devices_list_marks_the_caller_and_revoke_ends_the_other_session",
     [](Harness& h) {
         const Session a = h.mint("u1", deviceA);
         const Session b = h.mint("u1", deviceB);
         // Separates the two times checked below: the device was created at 12:00:00, and the
         // listing call at 12:00:05 updates its own last_seen_at before it answers.
         h.time.advance(5s);
         Reply r = h.send("GET", "/v1/me/devices", std::nullopt, a.access);
         ASSERT_EQ(r.status, 200);
         ASSERT_EQ(r.body["devices"].size(), 2u);
         // Refers into r.body, so r must not be assigned again until the last use of first.
         const Json& first = r.body["devices"][0];
         EXPECT_EQ(first["id"], deviceA);
         EXPECT_EQ(first["current"], true);
         EXPECT_EQ(r.body["devices"][1]["current"], false);
         for (const char* key : {"app_id", "platform", "name", "app_version", "created_at", "last_seen_at"})
             EXPECT_TRUE(first[key].is_string()) << key;
         EXPECT_EQ(first["created_at"], "2026-06-01T12:00:00.000Z");
         EXPECT_EQ(first["last_seen_at"], "2026-06-01T12:00:05.000Z");  // updated by this call
         // Deleting a device also takes it off the list, so one device remains and deleting it
         // again finds nothing.
         EXPECT_EQ(h.send("DELETE", "/v1/me/devices/" + deviceB, std::nullopt, a.access).status, 204);
         EXPECT_EQ(h.pull(b, 0).message(), "session_revoked");
         EXPECT_EQ(h.send("GET", "/v1/me/devices", std::nullopt, a.access).body["devices"].size(), 1u);
         EXPECT_EQ(h.send("DELETE", "/v1/me/devices/" + deviceB, std::nullopt, a.access).status, 404);
     }},
    {"logout_revokes_only_that_device_and_keeps_it_listed",
     [](Harness& h) {
         // Logging out ends both tokens of deviceB but keeps its record, so two devices are still
         // listed, unlike after a DELETE of the device.
         const Session a = h.mint("u1", deviceA);
         const Session b = h.mint("u1", deviceB);
         EXPECT_EQ(h.send("POST", "/v1/auth/logout", std::nullopt, b.access).status, 204);
         EXPECT_EQ(h.pull(b, 0).message(), "session_revoked");
         EXPECT_EQ(h.refresh(b.refresh).status, 401);
         EXPECT_EQ(h.pull(a, 0).status, 200);
         EXPECT_EQ(h.send("GET", "/v1/me/devices", std::nullopt, a.access).body["devices"].size(), 2u);
     }},
    {"delete_account_checks_the_exact_confirm_and_removes_everything",
     [](Harness& h) {
         // The address has capitals because the confirmation is compared exactly: the lower-case
         // spelling is refused and leaves the account in place. An account without an address
         // confirms with its user id, here "u2".
         const Session a = h.mint("u1", deviceA, "Ana@Example.com");
         const Session noMail = h.mint("u2", deviceB);
         h.push(a, batchId(1), {change("note", "n1", stamp(h.now()), {{"t", 1}})});
         Reply r = h.send("DELETE", "/v1/me", Json{{"confirm", "ana@example.com"}}, a.access);
         EXPECT_EQ(r.status, 400);
         EXPECT_EQ(r.message(), "confirm_mismatch");
         r = h.send("DELETE", "/v1/me", Json{{"confirm", "Ana@Example.com"}}, a.access);
         ASSERT_EQ(r.status, 200);
         EXPECT_TRUE(r.body["job_id"].is_string());
         EXPECT_EQ(h.pull(a, 0).status, 401);
         EXPECT_EQ(h.refresh(a.refresh).status, 401);
         EXPECT_TRUE(h.adminGet("state")["spaces"]["pebbla"].empty());
         EXPECT_EQ(h.send("DELETE", "/v1/me", Json{{"confirm", "u2"}}, noMail.access).status, 200);
     }},
    {"answers_are_json_and_never_redirect",
     [](Harness& h) {
         const Session a = h.mint("u1", deviceA);
         // Mixes successes with refusals, so that error answers have to keep the same form;
         // since=99 lies beyond the head of a space that holds nothing.
         for (const Reply& r : {h.pull(a, 0), h.pull(a, 99), h.snapshot(a), h.send("GET", "/v1/unknown"),
                                h.refresh("x"), h.send("POST", "/v1/auth/google", Json::object())}) {
             EXPECT_TRUE(r.status < 300 || r.status >= 400);
             EXPECT_EQ(r.header("Content-Type"), "application/json");
             EXPECT_TRUE(r.body.is_object());
         }
     }},
    {"injected_answers_with_retry_after_delay_and_drop",
     [](Harness& h) {
         const Session a = h.mint("u1", deviceA);
         // An injection is consumed by one answer of its endpoint, so the next pull already
         // succeeds.
         h.admin("inject", {{"endpoint", "pebbla/pull"}, {"status", 503}, {"retry_after", 120}});
         Reply r = h.pull(a, 0);
         EXPECT_EQ(r.status, 503);
         EXPECT_EQ(r.header("Retry-After"), "120");
         EXPECT_EQ(h.pull(a, 0).status, 200);  // only the next answer
         h.admin("inject",
                 {{"endpoint", "pebbla/push"}, {"status", 409}, {"body", {{"message", "batch_busy"}}}});
         EXPECT_EQ(h.push(a, batchId(1), {}).message(), "batch_busy");

         // Commit, then drop: the change is stored although the client saw no answer; resending replays.
         h.admin("inject", {{"endpoint", "pebbla/push"}, {"drop_after_commit", true}});
         {
             // A raw socket shows the drop directly: the connection ends without a single byte of
             // answer. Content-Length is computed from the serialized body and must match it, or
             // the server would go on waiting or cut the body short.
             RawClient raw(h);
             const std::string body = Json{{"batch_id", batchId(2)},
                                           {"cursor", 0},
                                           {"changes", {change("note", "n1", stamp(h.now()), {{"t", 1}})}}}
                                          .dump();
             raw.write("POST /v1/sync/pebbla/push HTTP/1.1\r\nHost: x\r\nAuthorization: Bearer " + a.access +
                       "\r\nContent-Type: application/json\r\nContent-Length: " +
                       std::to_string(body.size()) + "\r\n\r\n" + body);
             EXPECT_TRUE(raw.readUntilClosed().isEmpty());
         }
         EXPECT_EQ(h.adminGet("log?user_id=u1&space=pebbla")["head"], 1);
         // The resend has a later stamp and another payload, yet gets the stored answer with
         // first_seq 1, which is how a client recovers from a lost answer.
         r = h.push(a, batchId(2), {change("note", "n1", stamp(h.now(), 1), {{"t", 2}})});
         EXPECT_EQ(r.body["replayed"], true);
         EXPECT_EQ(r.body["first_seq"], 1);

         // A delayed answer waits for (fake) time.
         h.admin("inject", {{"endpoint", "pebbla/snapshot"}, {"delay_ms", 5000}});
         QNetworkReply* pending =
             h.start("GET", "/v1/sync/pebbla/snapshot?limit=500", std::nullopt, a.access);
         const auto& counters = h.server->service().state().counters;
         // The request must have reached the server before time moves on, because advancing
         // earlier would not count toward a delay that has not started. The reference reads the
         // live counters of the running server.
         EXPECT_TRUE(QTest::qWaitFor([&] { return counters.count("pebbla/snapshot") == 1; }, 5000));
         // Gives an answer that ignored the delay some real time to show up before the check that
         // the reply is still pending.
         QTest::qWait(50);
         EXPECT_FALSE(pending->isFinished());
         h.time.advance(5s);
         EXPECT_EQ(Harness::finish(pending).status, 200);
         // The injected 409, the dropped push and the replay all count, which makes 3.
         EXPECT_EQ(h.adminGet("counters")["counters"]["pebbla/push"], 3);
     }},
};

class ServerRules : public testing::TestWithParam<RuleCase> {};

TEST_P(ServerRules, Holds) {
    Harness harness;
    GetParam().check(harness);
}

INSTANTIATE_TEST_SUITE_P(Table, ServerRules, testing::ValuesIn(ruleCases),
                         [](const testing::TestParamInfo<RuleCase>& info) {
                             return std::string(info.param.name);
                         });

// --- the live socket ---------------------------------------------------------------------------------------

TEST(LiveSocket, HelloChangedPingAndClosingOnRevokeAndLogout) {
    Harness h;
    const Session a = h.mint("u1", deviceA);
    const Session b = h.mint("u1", deviceB);
    // u2 uses the same device id as u1's first device, so sockets must be told apart by user as
    // well as by device.
    const Session other = h.mint("u2", deviceA);
    h.push(a, batchId(1), {change("note", "n1", stamp(h.now()), {{"t", 1}})});

    SocketClient first(h, a.access);
    SocketClient second(h, b.access);
    SocketClient stranger(h, other.access);
    // All three clients must have their hello before anything is pushed; that fixes the frame
    // indexes used below, since frame 0 is then the hello and frame 1 the next event.
    ASSERT_TRUE(first.waitFrames(1));
    ASSERT_TRUE(second.waitFrames(1));
    ASSERT_TRUE(stranger.waitFrames(1));
    EXPECT_EQ(first.frame(0), Json::parse(R"({"type":"hello","seq":1,"server_time":)" +
                                          std::to_string(h.now()) + R"(,"max_schema_version":1})"));

    h.push(b, batchId(2), {change("note", "n2", stamp(h.now(), 0, deviceB), {{"t", 2}})});
    // Kestrune changes are not announced.
    h.push(b, batchId(3), {change("settings", "k", stamp(h.now(), 1, deviceB), {{"key", "k"}})}, 0,
           "kestrune");
    ASSERT_TRUE(first.waitFrames(2));
    ASSERT_TRUE(second.waitFrames(2));
    EXPECT_EQ(first.frame(1)["type"], "changed");
    EXPECT_EQ(first.frame(1)["seq"], 2);
    EXPECT_TRUE(first.frame(1)["server_time"].is_number_integer());

    // This must arrive as frame 2. Had the kestrune push before it been announced, that frame
    // would sit at this index and the type check would fail.
    h.admin("media_changed", {{"user_id", "u1"}, {"seq", 7}});
    ASSERT_TRUE(first.waitFrames(3));
    EXPECT_EQ(first.frame(2)["type"], "media_changed");
    EXPECT_EQ(first.frame(2)["seq"], 7);

    // An ordinary text message, not a WebSocket ping frame, and the "pong" likewise comes back as
    // text.
    first.socket.sendTextMessage(QStringLiteral("ping"));
    ASSERT_TRUE(first.waitFrames(4));
    EXPECT_EQ(first.frames[3], "pong");
    EXPECT_EQ(stranger.frames.size(), 1u);  // another user hears nothing of these

    h.admin("revoke", {{"user_id", "u1"}, {"device_id", deviceB}});
    EXPECT_TRUE(second.waitClosed());
    // Revoking deviceB closes only its own socket. The logout then closes the first one, while the
    // stranger stays connected despite having the same device id as the session that logged out.
    EXPECT_EQ(first.socket.state(), QAbstractSocket::ConnectedState);
    EXPECT_EQ(h.send("POST", "/v1/auth/logout", std::nullopt, a.access).status, 204);
    EXPECT_TRUE(first.waitClosed());
    EXPECT_EQ(stranger.socket.state(), QAbstractSocket::ConnectedState);
}

TEST(LiveSocket, UpgradeIsRefusedWithA401BeforeUpgrading) {
    Harness h;
    h.admin("config", {{"expires_in", 60}});
    const Session a = h.mint("u1", deviceA);
    h.time.advance(61s);
    // The minted token is 61 seconds old with a lifetime of 60, so it is expired, and the other
    // one was never issued. Both fail while the exchange is still plain HTTP.
    for (const std::string& token : {a.access, std::string("unknown")}) {
        QTcpSocket raw;
        raw.connectToHost(QHostAddress::LocalHost, h.server->port());
        ASSERT_TRUE(raw.waitForConnected(5000));
        raw.write(
            QByteArray::fromStdString("GET /v1/sync/pebbla/ws HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: "
                                      "websocket\r\nConnection: Upgrade\r\n"
                                      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: "
                                      "13\r\nAuthorization: Bearer " +
                                      token + "\r\n\r\n"));
        QByteArray answer;
        (void)QTest::qWaitFor(
            [&] {
                answer += raw.readAll();
                // The closing brace ends the JSON body, so the wait is over even if the server
                // keeps the connection open.
                return raw.state() == QAbstractSocket::UnconnectedState || answer.contains("}");
            },
            5000);
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 401 ")) << answer.constData();
        EXPECT_FALSE(answer.toLower().contains("www-authenticate"));
        EXPECT_TRUE(answer.contains(token == a.access ? "token_expired" : "invalid_token"));
    }
    EXPECT_EQ(h.server->openSockets(), 0u);
}

TEST(LiveSocket, InjectedAnswerRefusesTheUpgradeAndOtherPathsAreNotSockets) {
    Harness h;
    const Session a = h.mint("u1", deviceA);
    // Affects the next attempt on the pebbla socket, which then gets 503. The kestrune path has no
    // socket and answers 404, whatever is injected.
    h.admin("inject", {{"endpoint", "ws"}, {"status", 503}, {"retry_after", 5}});
    for (const std::string path : {"/v1/sync/pebbla/ws", "/v1/sync/kestrune/ws"}) {
        RawClient raw(h);
        raw.write("GET " + path +
                  " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                  "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
                  "Authorization: Bearer " +
                  a.access + "\r\n\r\n");
        const QByteArray answer = raw.readUntilClosed();
        EXPECT_TRUE(
            answer.startsWith(path.find("pebbla") != std::string::npos ? "HTTP/1.1 503 " : "HTTP/1.1 404 "))
            << answer.constData();
    }
    SocketClient client(h, a.access);  // the injection was for one attempt only
    ASSERT_TRUE(client.waitFrames(1));
    // Counts the attempt that was refused by injection and the one that succeeded; the kestrune
    // path does not add to it.
    EXPECT_EQ(h.adminGet("counters")["counters"]["ws"], 2);
}

TEST(LiveSocket, PausedHelloIsSentWhenReleased) {
    Harness h;
    const Session a = h.mint("u1", deviceA);
    h.admin("config", {{"hello_paused", true}});
    SocketClient client(h, a.access);
    // Makes the check for missing frames meaningful: the upgrade has completed, so only the pause
    // holds the hello back. Turning the pause off then sends it on the socket that is already
    // open.
    ASSERT_TRUE(client.waitConnected());
    (void)QTest::qWaitFor([&] { return h.server->openSockets() == 1; }, 5000);
    EXPECT_TRUE(client.frames.empty());
    h.admin("config", {{"hello_paused", false}});
    ASSERT_TRUE(client.waitFrames(1));
    EXPECT_EQ(client.frame(0)["type"], "hello");
    h.admin("close_sockets", Json::object());
    EXPECT_TRUE(client.waitClosed());
}

// --- sign-in through the fake provider -------------------------------------------------------------------

std::string idTokenClaims(const std::string& idToken) {
    const auto first = idToken.find('.');
    const auto second = idToken.find('.', first + 1);
    std::string payload;
    EXPECT_TRUE(base64UrlDecode(idToken.substr(first + 1, second - first - 1), payload));
    return payload;
}

// Keeps the redirect address next to the code, because the token request has to repeat the one
// used for authorization.
struct OAuthFlow {
    std::string code;
    std::string state;
    std::string redirect;
};

// Sends the browser's request by hand and takes code and state from the Location header instead of
// following it. The address without its query must equal the requested one. A redirect that
// carries no code leaves code empty.
OAuthFlow authorize(Harness& h, const std::string& challenge,
                    const std::string& redirect = "http://127.0.0.1:5555/callback") {
    QUrlQuery query;
    query.addQueryItem("client_id", "pebbla-test-client.apps.googleusercontent.com");
    query.addQueryItem("redirect_uri", QString::fromStdString(redirect));
    query.addQueryItem("response_type", "code");
    query.addQueryItem("scope", "openid email profile");
    query.addQueryItem("state", "st4te");
    query.addQueryItem("code_challenge", QString::fromStdString(challenge));
    query.addQueryItem("code_challenge_method", "S256");
    query.addQueryItem("prompt", "select_account");
    const Reply r = h.send("GET", "/o/oauth2/v2/auth?" + query.toString(QUrl::FullyEncoded).toStdString());
    EXPECT_EQ(r.status, 302);
    const QUrl location(QString::fromUtf8(r.header("Location")));
    const QUrlQuery back(location);
    EXPECT_EQ(location.toString(QUrl::RemoveQuery).toStdString(), redirect);
    return {back.queryItemValue("code").toStdString(), back.queryItemValue("state").toStdString(), redirect};
}

// Posts a form rather than JSON and without a bearer token, as the OAuth token endpoint expects.
// Client id and secret repeat the defaults of ServerSettings and have to change with them.
Reply exchange(Harness& h, const OAuthFlow& flow, const std::string& verifier,
               const std::string& secret = "GOCSPX-pebblatestsecret000000000000") {
    // QUrlQuery leaves a plus sign as it is, and form decoding reads that as a space, so a value
    // containing one would have to be encoded first.
    QUrlQuery form;
    form.addQueryItem("client_id", "pebbla-test-client.apps.googleusercontent.com");
    form.addQueryItem("client_secret", QString::fromStdString(secret));
    form.addQueryItem("code", QString::fromStdString(flow.code));
    form.addQueryItem("code_verifier", QString::fromStdString(verifier));
    form.addQueryItem("redirect_uri", QString::fromStdString(flow.redirect));
    form.addQueryItem("grant_type", "authorization_code");
    return Harness::finish(h.start("POST", "/token", form.toString(QUrl::FullyEncoded).toStdString(), "",
                                   "application/x-www-form-urlencoded"));
}

Json deviceJson(const std::string& id) {
    return {{"id", id},
            {"app_id", "pebbla"},
            {"platform", "linux"},
            {"name", "Laptop"},
            {"app_version", "0.1.0"}};
}

// RFC 7636, appendix B.
const std::string rfcVerifier = "dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk";
const std::string rfcChallenge = "E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM";

TEST(FakeOAuth, ChallengeOfTheRfcVector) {
    // The S256 challenge is the unpadded base64url form of the verifier's SHA-256 digest; 32 bytes
    // give 43 characters.
    EXPECT_EQ(pkceChallenge(rfcVerifier), rfcChallenge);
}

TEST(FakeOAuth, SignInThroughTheProviderThenSyncs) {
    Harness h;
    const OAuthFlow flow = authorize(h, rfcChallenge);
    EXPECT_EQ(flow.state, "st4te");
    ASSERT_FALSE(flow.code.empty());
    const Json recorded = h.adminGet("oauth")["authorizations"][0];
    EXPECT_EQ(recorded["code_challenge"], rfcChallenge);
    EXPECT_EQ(recorded["redirect_uri"], flow.redirect);
    EXPECT_EQ(recorded["state"], "st4te");

    const Reply token = exchange(h, flow, rfcVerifier);
    ASSERT_EQ(token.status, 200) << token.raw.constData();
    const std::string idToken = token.body["id_token"];
    const Json claims = Json::parse(idTokenClaims(idToken));
    EXPECT_EQ(claims["aud"], "pebbla-test-client.apps.googleusercontent.com");
    EXPECT_EQ(claims["sub"], "test-subject-1");
    EXPECT_EQ(claims["picture"], "https://example.com/photo.png");
    // exp counts seconds while the clock gives milliseconds, hence the division before the hour is
    // added.
    EXPECT_EQ(claims["exp"], h.now() / 1000 + 3600);

    Reply signIn =
        h.send("POST", "/v1/auth/google", Json{{"id_token", idToken}, {"device", deviceJson(deviceA)}});
    ASSERT_EQ(signIn.status, 200) << signIn.raw.constData();
    EXPECT_EQ(signIn.body["user"]["email"], "tester@example.com");
    EXPECT_EQ(signIn.body["user"]["display_name"], "Test User");
    const std::string userId = signIn.body["user"]["id"];
    // Put together by hand from the sign-in answer, so the same push, pull and snapshot helpers
    // work with a session that was not minted.
    const Session session{userId, deviceA, signIn.body["access_token"], signIn.body["refresh_token"]};
    h.push(session, batchId(1), {change("note", "n1", stamp(h.now()), {{"t", 1}})});
    EXPECT_EQ(h.pull(session, 0).body["changes"][0]["device_id"], deviceA);
    EXPECT_EQ(h.snapshot(session).body["state"].size(), 1u);

    // The same subject on a second device is the same user.
    signIn = h.send("POST", "/v1/auth/google", Json{{"id_token", idToken}, {"device", deviceJson(deviceB)}});
    EXPECT_EQ(signIn.body["user"]["id"], userId);
}

TEST(FakeOAuth, WrongVerifierReusedCodeAndBadClientAreRefused) {
    Harness h;
    OAuthFlow flow = authorize(h, rfcChallenge);
    // 43 characters is the shortest verifier RFC 7636 allows, so this one is well formed and fails
    // only because it does not match the challenge.
    Reply r = exchange(h, flow, std::string(43, 'a'));
    EXPECT_EQ(r.status, 400);
    EXPECT_EQ(r.body["error"], "invalid_grant");
    EXPECT_EQ(exchange(h, flow, rfcVerifier).status, 400);  // the code was spent by the first attempt

    flow = authorize(h, rfcChallenge);
    EXPECT_EQ(exchange(h, flow, rfcVerifier).status, 200);
    EXPECT_EQ(exchange(h, flow, rfcVerifier).status, 400);  // single use

    // Each further case starts with a new code, so that a spent one cannot be the reason for its
    // refusal.
    flow = authorize(h, rfcChallenge);
    EXPECT_EQ(exchange(h, flow, rfcVerifier, "GOCSPX-wrong").status, 401);
    flow = authorize(h, rfcChallenge);
    OAuthFlow otherRedirect = flow;
    // Only the port differs from the authorized address, and that is enough to refuse the
    // exchange.
    otherRedirect.redirect = "http://127.0.0.1:5556/callback";
    EXPECT_EQ(exchange(h, otherRedirect, rfcVerifier).status, 400);

    // Only loopback redirects are followed; a denial redirects with the error.
    EXPECT_EQ(h.send("GET",
                     "/o/oauth2/v2/auth?client_id=pebbla-test-client.apps.googleusercontent.com"
                     "&redirect_uri=http%3A%2F%2Fexample.com%2Fcb&response_type=code&code_challenge=" +
                         rfcChallenge + "&code_challenge_method=S256")
                  .status,
              400);
    // Stays set on this server, so it comes after every case that needs a code. The request is
    // built here instead of through authorize because the check needs the whole Location header.
    h.admin("config", {{"oauth_deny", true}});
    QUrlQuery query;
    query.addQueryItem("client_id", "pebbla-test-client.apps.googleusercontent.com");
    query.addQueryItem("redirect_uri", "http://127.0.0.1:5555/callback");
    query.addQueryItem("response_type", "code");
    query.addQueryItem("state", "s");
    query.addQueryItem("code_challenge", QString::fromStdString(rfcChallenge));
    query.addQueryItem("code_challenge_method", "S256");
    r = h.send("GET", "/o/oauth2/v2/auth?" + query.toString(QUrl::FullyEncoded).toStdString());
    EXPECT_EQ(r.status, 302);
    EXPECT_TRUE(r.header("Location").contains("error=access_denied"));
    EXPECT_FALSE(r.header("Location").contains("code="));
}

TEST(FakeOAuth, GoogleSignInChecksAudienceExpiryAndConfiguration) {
    Harness h;
    // The given claims replace those of an otherwise valid token, so each case below breaks one
    // thing; an empty object yields a token that signs in.
    auto mintIdToken = [&](const Json& claims) {
        return h.admin("id_token", claims).body["id_token"].get<std::string>();
    };
    auto signIn = [&](const std::string& idToken) {
        return h.send("POST", "/v1/auth/google",
                      Json{{"id_token", idToken}, {"device", deviceJson(deviceA)}});
    };
    Reply r = signIn(mintIdToken({{"aud", "someone-else.apps.googleusercontent.com"}}));
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(r.message(), "id_token_audience");
    r = signIn(mintIdToken({{"exp", h.now() / 1000 - 1}}));
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(r.message(), "id_token_expired");
    r = signIn(mintIdToken({{"iss", "https://evil.example"}}));
    EXPECT_EQ(r.message(), "id_token_issuer");
    EXPECT_EQ(signIn("not-a-jwt").status, 401);
    Json longName = deviceJson(deviceA);
    // One long name makes an otherwise valid sign-in fail with 400, so the device fields are
    // checked as well as the token.
    longName["name"] = std::string(81, 'n');
    EXPECT_EQ(h.send("POST", "/v1/auth/google",
                     Json{{"id_token", mintIdToken(Json::object())}, {"device", longName}})
                  .status,
              400);
    EXPECT_EQ(signIn(mintIdToken(Json::object())).status, 200);
    // Comes last because it refuses even a valid token, with 503 instead of 401.
    h.admin("config", {{"google_configured", false}});
    r = signIn(mintIdToken(Json::object()));
    EXPECT_EQ(r.status, 503);
    EXPECT_EQ(r.message(), "google_not_configured");
}

// --- bounds
// --------------------------------------------------------------------------------------------------

TEST(Bounds, OversizedRequestsAreRefusedAndCutOff) {
    Harness h;
    {
        RawClient client(h);
        // No body follows: the announced length alone brings the 413, so the server does not wait
        // for the bytes.
        client.write("POST /v1/auth/refresh HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999\r\n\r\n");
        const QByteArray answer = client.readUntilClosed();
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 413 ")) << answer.constData();
    }
    {
        RawClient client(h);
        // The headers are never finished with a blank line, so the 431 has to come from the amount
        // received so far.
        client.write("GET /v1/me/devices HTTP/1.1\r\nHost: x\r\nX-Filler: " + std::string(20'000, 'f'));
        const QByteArray answer = client.readUntilClosed();
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 431 ")) << answer.left(40).constData();
    }
    {
        RawClient client(h);
        client.write("POST /token HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n");
        EXPECT_TRUE(client.readUntilClosed().startsWith("HTTP/1.1 501 "));
    }
}

TEST(Bounds, SlowSenderIsCutOffAtTheRequestDeadline) {
    Harness h;
    RawClient client(h);
    client.write("GET /v1/me/devices HTTP/1.1\r\n");
    // The deadline starts with the server's reading of the request, so the first line must have
    // arrived before the clock is moved.
    ASSERT_TRUE(QTest::qWaitFor([&] { return h.server->requestsInProgress() == 1; }, 5000));
    h.time.advance(5s);
    client.write("Host: x\r\n");  // trickling more does not buy time
    // Now 9.9 seconds after the request began, and the connection is still open. The 200 ms below
    // bring it to 10.1 seconds and it is closed without an answer, so the two later writes did not
    // restart the deadline.
    h.time.advance(4900ms);
    client.write("X-A: b\r\n");
    QTest::qWait(20);
    EXPECT_EQ(client.socket.state(), QAbstractSocket::ConnectedState);
    h.time.advance(200ms);
    EXPECT_TRUE(client.readUntilClosed().isEmpty());
    EXPECT_EQ(h.server->openConnections(), 0u);
}

TEST(Bounds, IdleConnectionIsClosedAndKeepAliveServesSeveralRequests) {
    Harness h;
    RawClient client(h);
    const std::string request = "GET /v1/me/devices HTTP/1.1\r\nHost: x\r\n\r\n";
    // Both requests go out in one write, so the server has to keep the second while it answers the
    // first. Neither has a token, so each gets 401.
    client.write(request + request);
    QByteArray answers;
    (void)QTest::qWaitFor(
        [&] {
            answers += client.socket.readAll();
            return answers.count("HTTP/1.1 401 ") == 2;
        },
        5000);
    EXPECT_EQ(answers.count("HTTP/1.1 401 "), 2);
    // After 29 idle seconds the connection must still be open, and one more second reaches the
    // limit of 30. The short real wait lets a close that came too early reach the client.
    h.time.advance(29s);
    QTest::qWait(20);
    EXPECT_EQ(client.socket.state(), QAbstractSocket::ConnectedState);
    h.time.advance(1s);
    client.readUntilClosed();
    EXPECT_EQ(client.socket.state(), QAbstractSocket::UnconnectedState);
}

TEST(Bounds, ContinueIsSentBeforeALargerBody) {
    Harness h;
    RawClient client(h);
    const std::string body = R"({"refresh_token":"unknown"})";
    // Asks for Connection: close so that readUntilClosed ends with the final answer. The body is
    // held back until the interim answer has arrived, as Expect: 100-continue provides.
    client.write(
        "POST /v1/auth/refresh HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nConnection: close\r\n"
        "Content-Type: application/json\r\nContent-Length: " +
        std::to_string(body.size()) + "\r\n\r\n");
    QByteArray interim;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            interim += client.socket.readAll();
            return interim.contains("\r\n\r\n");
        },
        5000));
    EXPECT_EQ(interim, "HTTP/1.1 100 Continue\r\n\r\n");
    client.write(body);
    EXPECT_TRUE(client.readUntilClosed().startsWith("HTTP/1.1 401 "));
}

TEST(Bounds, ListensOnLoopbackOnly) {
    Harness h;
    EXPECT_EQ(h.server->url().host(), "127.0.0.1");
    for (const QHostAddress& address : QNetworkInterface::allAddresses()) {
        // Loopback is where the server should answer, so the other IPv4 addresses of the machine
        // are tried. On a machine that has none, the IPv6 loopback check below still applies.
        if (address.isLoopback() || address.protocol() != QAbstractSocket::IPv4Protocol) continue;
        QTcpSocket socket;
        socket.connectToHost(address, h.server->port());
        EXPECT_FALSE(socket.waitForConnected(2000)) << address.toString().toStdString();
    }
    QTcpSocket ipv6;
    ipv6.connectToHost(QHostAddress::LocalHostIPv6, h.server->port());
    EXPECT_FALSE(ipv6.waitForConnected(2000));
}

// --- state file and executable
// ------------------------------------------------------------------------------

TEST(StateFile, StateSurvivesARestart) {
    // Declared before the harness, so the directory is removed after the server has been destroyed
    // and has let go of the file.
    QTemporaryDir dir;
    const QString path = dir.filePath("server.sqlite");
    Harness h(path);
    const Session a = h.mint("u1", deviceA);
    h.push(a, batchId(1), {change("note", "n1", stamp(h.now()), {{"t", 1}})});
    h.admin("config", {{"rotation", "grace"}});
    // No explicit save comes first, since the state is written after every request. The session
    // stays valid because its token digests are reloaded and the fake clock did not move.
    h.restart(path);
    Reply r = h.pull(a, 0);
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body["changes"].size(), 1u);
    // Sent without changes: the batch id alone has to find the answer loaded from the file.
    EXPECT_EQ(h.push(a, batchId(1), {}).body["replayed"], true);
    EXPECT_EQ(h.adminGet("config")["rotation"], "grace");
    EXPECT_EQ(h.refresh(a.refresh).status, 200);
}

TEST(Executable, PrintsItsEndpointAndServesTheAdminApi) {
    QTemporaryDir dir;
    QProcess process;
    // Port 0 lets the system choose a free port, so the test has to learn the address from the
    // JSON line the server prints.
    process.start(QStringLiteral(PEBBLA_TEST_SERVER_PATH),
                  {"--port", "0", "--print-endpoint", "--state", dir.filePath("state.sqlite")});
    ASSERT_TRUE(process.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return process.canReadLine(); }, 10000));
    const Json endpoint = Json::parse(process.readLine().toStdString());
    const QUrl url(QString::fromStdString(endpoint["url"].get<std::string>()));
    EXPECT_EQ(url.host(), "127.0.0.1");
    EXPECT_GT(url.port(), 0);

    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(url.toString() + "/__test/mint"));
    request.setRawHeader("Authorization", "Bearer " + QByteArray::fromStdString(endpoint["admin_token"]));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    const Reply minted = Harness::finish(network.post(
        request, QByteArray(R"({"user_id":"u1","device_id":"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"})")));
    EXPECT_EQ(minted.status, 200);
    EXPECT_TRUE(minted.body["refresh_token"].is_string());
    // Replaces the header on the same request, so the wrong token is what changes the result from
    // 200 to 401.
    request.setRawHeader("Authorization", "Bearer wrong");
    EXPECT_EQ(Harness::finish(network.post(request, QByteArray("{}"))).status, 401);

    process.terminate();
    EXPECT_TRUE(process.waitForFinished(10000));
}

TEST(Executable, EndsWhenItsParentEnds) {
    // The shell stays the server's parent (the trailing command keeps it from exec-ing the server).
    QProcess shell;
    // The argument after the script becomes $0, so the path is passed without being quoted into
    // the script text.
    shell.start(QStringLiteral("/bin/sh"),
                {"-c", "\"$0\" --port 0 --print-endpoint; true", PEBBLA_TEST_SERVER_PATH});
    ASSERT_TRUE(shell.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell.canReadLine(); }, 10000));
    const Json endpoint = Json::parse(shell.readLine().toStdString());
    const QUrl url(QString::fromStdString(endpoint["url"].get<std::string>()));
    // On Unix kill sends SIGKILL, which the shell can neither catch nor pass on, so the server has
    // to notice the end of its parent by itself.
    shell.kill();
    ASSERT_TRUE(shell.waitForFinished(10000));
    const bool refused = QTest::qWaitFor(
        [&] {
            // A new socket for every attempt; the wait succeeds at the first one that cannot
            // connect, which allows the server some time to end.
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(url.port()));
            return !probe.waitForConnected(500);
        },
        10000);
    EXPECT_TRUE(refused) << "the server still listens after its parent ended";
}

// --- the request reader ---------------------------------------------------------------------------------

struct ParseCase {
    const char* name;
    std::string bytes;
    HttpParseResult::Outcome outcome;
    int errorStatus = 0;
};

class RequestReader : public testing::TestWithParam<ParseCase> {};

TEST_P(RequestReader, ReadsOrRefuses) {
    // Small limits keep the inputs short: a filler of 300 characters passes the 256 header bytes,
    // and a Content-Length of 17 is one above the body limit.
    HttpLimits limits;
    limits.maxHeaderBytes = 256;
    limits.maxBodyBytes = 16;
    const ParseCase& c = GetParam();
    const HttpParseResult result = parseHttpRequest(c.bytes, limits);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.errorStatus, c.errorStatus);
}

using Outcome = HttpParseResult::Outcome;
// Input that merely stops early is incomplete, so the caller reads on, while a broken rule is
// invalid at once. header_too_large has no blank line and body_too_large has no body, so both
// limits apply before the request is whole.
INSTANTIATE_TEST_SUITE_P(
    Table, RequestReader,
    testing::Values(
        ParseCase{"complete", "GET /a?b=c HTTP/1.1\r\nHost: x\r\n\r\n", Outcome::complete},
        ParseCase{"body_awaited", "POST / HTTP/1.1\r\nContent-Length: 5\r\n\r\nab", Outcome::incomplete},
        ParseCase{"headers_awaited", "GET / HTTP/1.1\r\nHost: x\r\n", Outcome::incomplete},
        ParseCase{"header_too_large", "GET / HTTP/1.1\r\nX: " + std::string(300, 'x'), Outcome::invalid, 431},
        ParseCase{"body_too_large", "POST / HTTP/1.1\r\nContent-Length: 17\r\n\r\n", Outcome::invalid, 413},
        ParseCase{"chunked", "POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", Outcome::invalid, 501},
        ParseCase{"two_lengths", "POST / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
                  Outcome::invalid, 400},
        ParseCase{"signed_length", "POST / HTTP/1.1\r\nContent-Length: +1\r\n\r\na", Outcome::invalid, 400},
        ParseCase{"folded_header", "GET / HTTP/1.1\r\nX: a\r\n b\r\n\r\n", Outcome::invalid, 400},
        ParseCase{"space_before_colon", "GET / HTTP/1.1\r\nHost : x\r\n\r\n", Outcome::invalid, 400},
        ParseCase{"absolute_target", "GET http://x/ HTTP/1.1\r\n\r\n", Outcome::invalid, 400},
        ParseCase{"other_version", "GET / HTTP/2.0\r\n\r\n", Outcome::invalid, 505},
        ParseCase{"no_version", "GET /\r\n\r\n", Outcome::invalid, 400}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.name); });

TEST(RequestReaderValues, DecodesPathQueryAndHeaders) {
    const std::string bytes =
        "POST /v1/me/devices/a%2Fb?since=4&x=a+b%21 HTTP/1.1\r\nAuthorization:  Bearer t \r\nContent-Length: "
        "2\r\n\r\n"
        "{}GET";  // the start of a pipelined request stays unread
    const HttpParseResult result = parseHttpRequest(bytes, HttpLimits{});
    ASSERT_EQ(result.outcome, Outcome::complete);
    // %2F is decoded to a slash, so the decoded path no longer shows which slashes separated
    // segments in the request.
    EXPECT_EQ(result.request.path, "/v1/me/devices/a/b");
    EXPECT_EQ(result.request.queryValue("since"), "4");
    // In a query a plus sign stands for a space, and %21 decodes to an exclamation mark.
    EXPECT_EQ(result.request.queryValue("x"), "a b!");
    // The lookup ignores case, and the spaces around the value are removed.
    EXPECT_EQ(result.request.header("authorization"), "Bearer t");
    EXPECT_EQ(result.request.body, "{}");
    // The three bytes of "GET" belong to the next request, so consumed tells the caller where to
    // start parsing again.
    EXPECT_EQ(result.consumed, bytes.size() - 3);
}

}  // namespace
