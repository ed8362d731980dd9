#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

class QWebSocket;
class QWebSocketServer;

namespace pebbla::devhooks {

class DevExtensionRegistry;

// Where a running harness listens, as its endpoint file holds it.
struct DevEndpoint {
    QString url;  // "ws://127.0.0.1:PORT/TOKEN"
    qint64 pid = 0;
    QString startedAt;  // ISO-8601 UTC
};

// The endpoint file in the developer data folder.
QString endpointFilePath(const QString& dataFolder);
// Reads an endpoint file; none when it is missing or not an endpoint.
std::optional<DevEndpoint> readEndpointFile(const QString& path);

// Equal length and contents, in time that depends only on the length.
bool constantTimeEquals(const QByteArray& a, const QByteArray& b);

// The harness's only door: JSON-RPC 2.0 text messages over a WebSocket on the IPv4 loopback. A client
// proves itself with the random token in the URL path; a connection with an Origin header (a web page)
// or from an address that is not loopback is closed before any message is read, and an oversized message
// ends the connection. The token is written only to the 0600 endpoint file, never printed or logged.
class DevTransport : public QObject {
    Q_OBJECT
  public:
    static constexpr qint64 kMaxMessageBytes = 1 << 20;

    explicit DevTransport(DevExtensionRegistry& registry, QObject* parent = nullptr);
    ~DevTransport() override;

    // Listens on `address` (loopback only: anything else is refused and false) and `port` (0: any free).
    bool listen(const QHostAddress& address = QHostAddress(QHostAddress::LocalHost), quint16 port = 0);
    // Writes the endpoint atomically (write, then rename) with mode 0600; false when it cannot.
    bool writeEndpointFile(const QString& path) const;

    quint16 port() const;
    QString url() const;
    // Connections that passed every check and are still open.
    int openConnections() const { return static_cast<int>(clients_.size()); }
    // Connections closed by a check (origin, token, peer, size), for tests.
    int refusedConnections() const { return refused_; }

    // Tests: the token, so they can build a wrong one.
    const QByteArray& tokenForTests() const { return token_; }
    // Tests: the peer check, with the address a connection came from.
    static bool peerAllowed(const QHostAddress& peer);

  private:
    void onNewConnection();
    void accept(QWebSocket* socket);
    void refuse(QWebSocket* socket);

    DevExtensionRegistry& registry_;
    std::unique_ptr<QWebSocketServer> server_;
    QByteArray token_;
    QDateTime startedAt_;
    std::set<QWebSocket*> clients_;
    int refused_ = 0;
};

}  // namespace pebbla::devhooks
