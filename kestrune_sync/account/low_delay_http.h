#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <vector>

class QSslSocket;

namespace pebbla::sync {

class LowDelayHttpClient;
class HttpExchange;

// Exchanges are deleted later: the one who awaits `finished` resumes inside the exchange's own signal.
struct HttpExchangeDeleter {
    void operator()(HttpExchange* exchange) const;
};
using HttpExchangePtr = std::unique_ptr<HttpExchange, HttpExchangeDeleter>;

// One HTTP/1.1 request and its answer on a LowDelayHttpClient connection. It reports like a QNetworkReply:
// `headersReceived` once the final status and headers are in, `finished` once the answer is whole or the
// exchange failed; errors are QNetworkReply::NetworkError values. Owned by whoever started it.
class HttpExchange final : public QObject {
    Q_OBJECT

  public:
    ~HttpExchange() override;

    bool isFinished() const { return finished_; }
    // QNetworkReply::NetworkError; NoError (0) for a whole answer.
    int error() const { return error_; }
    // 0 until a status line was read.
    int status() const { return status_; }
    // The value of the first header of that name (case-insensitive), empty when there is none.
    QByteArray rawHeader(const QByteArray& name) const;
    const QByteArray& body() const { return body_; }
    // Ends the exchange as cancelled; its connection is closed, never reused.
    void abort();

  signals:
    void headersReceived();
    void finished();

  private:
    friend class LowDelayHttpClient;
    struct Connection;
    enum class Stage { statusLine, headers, body, chunkSize, chunkData, chunkEnd, trailers, done };

    HttpExchange(LowDelayHttpClient& client, QByteArray method, QUrl url, QByteArray message);

    void start(bool allowReuse);
    void attach(std::shared_ptr<Connection> connection);
    void onConnected();
    void onReadable();
    void onClosed();
    void onSocketError(int socketError);
    // Reads what the buffer holds; false when the answer cannot be HTTP.
    bool parse();
    bool parseHeaderLine(const QByteArray& line);
    void bodyBegins();
    void complete();
    void fail(int networkError);
    void detach(bool keep);

    QPointer<LowDelayHttpClient> client_;
    QByteArray method_;
    QUrl url_;
    QByteArray message_;
    std::shared_ptr<Connection> connection_;
    bool reused_ = false;
    bool received_ = false;
    bool finished_ = false;
    int error_ = 0;

    QByteArray buffer_;
    Stage stage_ = Stage::statusLine;
    int status_ = 0;
    bool http10_ = false;
    QList<QPair<QByteArray, QByteArray>> headers_;
    QByteArray body_;
    std::optional<qint64> remaining_;  // of the body or the current chunk; none: until the peer closes
    bool closeAfter_ = false;
};

// A small HTTP/1.1 client for the account and sync server: each request goes out in one write on a socket
// without Nagle's algorithm, so a request body's last segment is never held back waiting for the server's
// delayed acknowledgement (QNetworkAccessManager writes the head and then the body in 16 KiB pieces, each
// a segment too small to send while the previous one is unacknowledged). Idle connections are kept for the
// next request to the same origin. Redirects are never followed and no cookie is ever kept or sent; https
// verifies the server's certificate against the system's trust store; loopback hosts never go through a
// proxy.
class LowDelayHttpClient final : public QObject {
    Q_OBJECT

  public:
    explicit LowDelayHttpClient(QObject* parent = nullptr);
    ~LowDelayHttpClient() override;

    // Sends `method` to `url` with the given headers (Host, Content-Length and Connection are added) and
    // the body, when there is one. A request other than GET and HEAD always carries Content-Length.
    HttpExchangePtr send(const QByteArray& method, const QUrl& url,
                         const QList<QPair<QByteArray, QByteArray>>& headers,
                         const std::optional<QByteArray>& body);

    // Connections currently kept idle (for tests).
    int idleConnections() const { return int(idle_.size()); }

  private:
    friend class HttpExchange;
    std::shared_ptr<HttpExchange::Connection> takeIdle(const QString& origin);
    std::shared_ptr<HttpExchange::Connection> open(const QUrl& url);
    void keep(std::shared_ptr<HttpExchange::Connection> connection);
    void forget(HttpExchange::Connection* connection);

    std::vector<std::shared_ptr<HttpExchange::Connection>> idle_;
};

}  // namespace pebbla::sync
