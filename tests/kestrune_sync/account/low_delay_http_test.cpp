// The account and sync server's HTTP transport against a raw server on 127.0.0.1: whole requests, the
// answer forms HTTP/1.1 allows, kept connections and what happens when the server drops one.
#include "kestrune_sync/account/low_delay_http.h"
#include "tests/kestrune_sync/account/account_fixtures.h"

#include <gtest/gtest.h>

#include <QNetworkReply>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <memory>

using namespace pebbla::sync;
using pebbla::test::account::waitFor;

namespace {

// Reads whole requests (head and Content-Length body) on every connection and answers each with what
// `answer` gives for it; `closeIdle` drops a connection after its answer has gone.
class RequestServer {
  public:
    // The connection number starts at 1 and follows the order in which connections were accepted,
    // so requests that shared a connection carry the same number.
    struct Request {
        QByteArray head;
        QByteArray body;
        int connection = 0;
    };
    using Answer = std::function<QByteArray(const Request&)>;

    // Port 0 lets the system pick a free port, which url() then reads back, so tests running side
    // by side cannot collide.
    explicit RequestServer(Answer answer) : answer_(std::move(answer)) {
        server_.listen(QHostAddress(QHostAddress::LocalHost), 0);
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            // One newConnection signal can stand for several waiting sockets, so the queue is
            // emptied each time.
            while (QTcpSocket* socket = server_.nextPendingConnection()) {
                const int number = ++connections;
                sockets_.push_back(socket);
                // Each connection has a buffer of its own, kept alive by the readyRead handler
                // that captures it. Bytes of a request that has not fully arrived wait here for
                // the next signal.
                auto buffer = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, number] {
                    *buffer += socket->readAll();
                    // One read can bring part of a request or more than one. The loop answers each
                    // whole request in the buffer and returns as soon as the rest is incomplete.
                    for (;;) {
                        const qsizetype end = buffer->indexOf("\r\n\r\n");
                        if (end < 0) return;
                        const QByteArray head = buffer->left(end + 4);
                        qsizetype length = 0;
                        // Header names are compared in lower case because HTTP ignores their case.
                        // "content-length:" is 15 characters, so mid(15) is the value, and
                        // trimmed() drops the space and the "\r" left by splitting at "\n".
                        // Without the header the length stays 0 and the request ends with its
                        // head.
                        for (const QByteArray& line : head.split('\n'))
                            if (line.toLower().startsWith("content-length:"))
                                length = line.mid(15).trimmed().toLongLong();
                        // With a 60-byte head and Content-Length 2, nothing is answered until 62
                        // bytes are in the buffer.
                        if (buffer->size() < head.size() + length) return;
                        Request request{head, buffer->mid(head.size(), length), number};
                        buffer->remove(0, head.size() + length);
                        // Recorded before the answer is written, so a test that has seen the
                        // answer can count on finding its request here.
                        requests.push_back(request);
                        socket->write(answer_(request));
                        // disconnectFromHost() sends what is still waiting to be written before it
                        // closes, so the answer is not cut short.
                        if (closeIdle) socket->disconnectFromHost();
                    }
                });
            }
        });
    }
    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:") + QString::number(server_.serverPort()) + path);
    }
    // Closes every connection from the server's side.
    void dropConnections() {
        // Sockets are held through QPointer, which turns null when a socket is deleted, so one
        // that has already gone is skipped.
        for (const QPointer<QTcpSocket>& socket : sockets_)
            if (socket) socket->disconnectFromHost();
    }

    int connections = 0;
    bool closeIdle = false;
    std::vector<Request> requests;

  private:
    QTcpServer server_;
    Answer answer_;
    std::vector<QPointer<QTcpSocket>> sockets_;
};

// Sends one request and runs the event loop until its answer is in.
HttpExchangePtr exchange(LowDelayHttpClient& client, const QByteArray& method, const QUrl& url,
                         std::optional<QByteArray> body = std::nullopt,
                         QList<QPair<QByteArray, QByteArray>> headers = {}) {
    HttpExchangePtr sent = client.send(method, url, headers, body);
    // A wait that runs out is recorded as a failure but does not stop the test, so the caller may
    // get back an exchange that has not finished.
    EXPECT_TRUE(waitFor([&] { return sent->isFinished(); }));
    return sent;
}

}  // namespace

// Four requests run one after another on the same client, each with another way of marking where
// the answer ends. A client that misjudged one end would read the next answer from the wrong byte
// or could not keep the connection.
TEST(LowDelayHttp, SendsWholeRequestsAndReadsEveryFormOfAnswerOnOneKeptConnection) {
    RequestServer server([](const RequestServer::Request& request) -> QByteArray {
        // Chunk sizes are in hex and cover the data alone: 4 for {"a" and 3 for :1}, which join to
        // {"a":1}. The extension ";x=y" and the trailer after the zero chunk must be read past
        // without reaching the body.
        if (request.head.startsWith("GET /chunked"))
            return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4;x=y\r\n{\"a\"\r\n3\r\n:1}\r\n0\r\n"
                   "Trailer: t\r\n\r\n";
        // The 100 is an interim answer with no body. The client has to skip it and report the 201
        // that follows in the same bytes.
        if (request.head.startsWith("POST /continue"))
            return "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\n{}";
        // A 204 ends with its head, so the client must finish without a Content-Length and without
        // waiting for a close.
        if (request.head.startsWith("DELETE")) return "HTTP/1.1 204 No Content\r\nRetry-After: 7\r\n\r\n";
        return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(request.body.size()) + "\r\n\r\n" +
               request.body;
    });
    LowDelayHttpClient client;
    // A body far beyond one segment, as a push batch is.
    const QByteArray big(3 * 1024 * 1024 + 17, 'x');
    // The body is 3 × 1,048,576 + 17 = 3,145,745 bytes and is echoed, so both directions have to
    // carry it in many pieces.
    auto echoed = exchange(client, "POST", server.url(QStringLiteral("/v1/sync/pebbla/push?x=1")), big,
                           {{"Authorization", "Bearer tok"}});
    ASSERT_EQ(echoed->error(), QNetworkReply::NoError);
    EXPECT_EQ(echoed->status(), 200);
    EXPECT_EQ(echoed->body().size(), big.size());
    EXPECT_EQ(echoed->body(), big);
    ASSERT_EQ(server.requests.size(), 1u);
    const QByteArray head = server.requests[0].head;
    EXPECT_TRUE(head.startsWith("POST /v1/sync/pebbla/push?x=1 HTTP/1.1\r\n")) << head.toStdString();
    // The check stops at the colon because the port differs from run to run.
    EXPECT_TRUE(head.contains("\r\nHost: 127.0.0.1:")) << head.toStdString();
    EXPECT_TRUE(head.contains("\r\nAuthorization: Bearer tok\r\n"));
    EXPECT_TRUE(head.contains("\r\nContent-Length: " + QByteArray::number(big.size()) + "\r\n"));

    auto chunked = exchange(client, "GET", server.url(QStringLiteral("/chunked")));
    EXPECT_EQ(chunked->error(), QNetworkReply::NoError);
    EXPECT_EQ(chunked->body(), "{\"a\":1}");
    EXPECT_FALSE(server.requests.back().head.contains("Content-Length")) << "a GET without a body";

    auto interim = exchange(client, "POST", server.url(QStringLiteral("/continue")));
    EXPECT_EQ(interim->status(), 201);
    EXPECT_EQ(interim->body(), "{}");
    EXPECT_TRUE(server.requests.back().head.contains("\r\nContent-Length: 0\r\n"))
        << "a POST says it is empty";

    auto empty = exchange(client, "DELETE", server.url(QStringLiteral("/v1/me")));
    EXPECT_EQ(empty->status(), 204);
    // The server sent "Retry-After"; asking in lower case shows that the lookup ignores case.
    EXPECT_EQ(empty->rawHeader("retry-after"), "7");
    EXPECT_TRUE(empty->body().isEmpty());

    EXPECT_EQ(server.connections, 1) << "every request went on the one kept connection";
    EXPECT_EQ(client.idleConnections(), 1);
}

// A kept connection can die unnoticed between two requests. The client must then repeat the
// request on a new connection instead of reporting an error.
TEST(LowDelayHttp, SendsAgainOnANewConnectionWhenTheServerDroppedTheKeptOne) {
    RequestServer server([](const RequestServer::Request&) -> QByteArray {
        return "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n{}";
    });
    LowDelayHttpClient client;
    ASSERT_EQ(exchange(client, "GET", server.url(QStringLiteral("/a")))->status(), 200);
    // Dropped while idle, before the client has heard of it.
    server.dropConnections();
    // The event loop does not run between the drop and this send, so the client can still take the
    // old connection for a live one.
    auto again = exchange(client, "POST", server.url(QStringLiteral("/b")), QByteArray("{}"));
    EXPECT_EQ(again->error(), QNetworkReply::NoError);
    EXPECT_EQ(again->status(), 200);
    EXPECT_EQ(server.connections, 2);
    // One entry is for /a and one for /b. A third would mean the POST had been handled twice,
    // which for a push could apply it twice.
    EXPECT_EQ(server.requests.size(), 2u) << "the request reached the server once";
}

// The answer has neither a length nor chunks, so the close is what ends the body. It must count as
// a normal end and not as a network error.
TEST(LowDelayHttp, ReadsABodyThatRunsUntilTheCloseAndDoesNotKeepThatConnection) {
    RequestServer server([](const RequestServer::Request&) -> QByteArray {
        return "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n{\"until\":\"close\"}";
    });
    // Set before the request goes out, because the server reads it right after writing the answer.
    server.closeIdle = true;
    LowDelayHttpClient client;
    auto answer = exchange(client, "GET", server.url(QStringLiteral("/a")));
    EXPECT_EQ(answer->error(), QNetworkReply::NoError);
    EXPECT_EQ(answer->body(), "{\"until\":\"close\"}");
    EXPECT_EQ(client.idleConnections(), 0);
}

TEST(LowDelayHttp, RefusesAHeaderThatWouldAddHeadersOfItsOwn) {
    RequestServer server([](const RequestServer::Request&) -> QByteArray { return {}; });
    LowDelayHttpClient client;
    // Sent without exchange(), since the refusal must be there when send() returns, before the
    // event loop runs. Written out as it stands, the value would end its line at "\r\n" and start
    // a second header.
    auto refused = client.send("GET", server.url(QStringLiteral("/a")),
                               {{"Authorization", "Bearer a\r\nX-Evil: 1"}}, std::nullopt);
    EXPECT_TRUE(refused->isFinished());
    EXPECT_EQ(refused->error(), QNetworkReply::ProtocolInvalidOperationError);
    // Gives the event loop time to show a connection that was opened in spite of the refusal;
    // without it the count would be 0 either way.
    QTest::qWait(20);
    EXPECT_EQ(server.connections, 0);
}
