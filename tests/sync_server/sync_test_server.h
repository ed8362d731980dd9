#pragma once

#include "platform/runtime/clock.h"
#include "platform/runtime/scheduler.h"
#include "tests/sync_server/http_message.h"
#include "tests/sync_server/sync_service.h"

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

namespace pebbla::test::syncserver {

class StateFile;

struct SyncTestServerOptions {
    quint16 port = 0;   // 0: the system picks one
    QString statePath;  // empty: state in memory only
    // The server's time; tests pass a FakeTime for both. Defaults: the system clock and scheduler.
    const runtime::Clock* clock = nullptr;
    runtime::Scheduler* scheduler = nullptr;
    // A request whose first byte has arrived must be complete within this time (slow senders are cut off).
    std::chrono::milliseconds requestTimeout{10'000};
    // A connection that sends nothing for this long is closed.
    std::chrono::milliseconds idleTimeout{30'000};
    HttpLimits limits;
    std::string adminToken;  // empty: a random one
};

// The local account and sync server for tests: HTTP/1.1 on 127.0.0.1 only, its own bounded request reader,
// and Qt's WebSocket server for upgrades that passed our own Authorization check. Everything ends with the
// object (an in-process fixture) or with its process.
class SyncTestServer : public QObject {
    Q_OBJECT
  public:
    explicit SyncTestServer(SyncTestServerOptions options = {}, QObject* parent = nullptr);
    ~SyncTestServer() override;

    // Loads the state file (when given) and listens; throws std::runtime_error when either fails.
    void start();

    QUrl url() const;
    quint16 port() const;
    const std::string& adminToken() const { return service_.adminToken(); }
    SyncService& service() { return service_; }
    std::size_t openConnections() const { return connections_.size(); }
    std::size_t openSockets() const { return sockets_.size(); }
    // Connections whose current request has begun to arrive but is not complete yet.
    std::size_t requestsInProgress() const;

  private:
    struct Connection {
        QPointer<QTcpSocket> socket;
        runtime::TimerHandle deadline;
        bool requestStarted = false;
        bool busy = false;  // an answer is still to be written (a delayed one)
        std::size_t needed = 0;
        bool continued = false;  // "100 Continue" sent for the current request
    };
    struct LiveSocket {
        QPointer<QWebSocket> socket;
        std::string userId;
        std::string deviceId;
        bool greeted = false;
    };
    struct PendingUpgrade {
        std::string userId;
        std::string deviceId;
    };

    void acceptConnections();
    void readSocket(QTcpSocket* socket);
    void dropConnection(QTcpSocket* socket);
    void armDeadline(Connection& connection, std::chrono::milliseconds limit);
    void respond(QTcpSocket* socket, const ServiceReply& reply, bool closeAfter);
    void answer(QTcpSocket* socket, const ServiceReply& reply, bool closeAfter);
    void refuseAndClose(QTcpSocket* socket, int status);
    void upgrade(QTcpSocket* socket, const HttpRequest& request, std::size_t consumed);
    void acceptWebSockets();
    void greet(LiveSocket& live);
    void apply(const ServiceEffects& effects);
    void persist();

    SyncTestServerOptions options_;
    const runtime::Clock& clock_;
    runtime::Scheduler& scheduler_;
    SyncService service_;
    std::unique_ptr<StateFile> stateFile_;
    QTcpServer* tcpServer_ = nullptr;
    QWebSocketServer* webSocketServer_ = nullptr;
    std::map<QTcpSocket*, Connection> connections_;
    std::map<quint16, PendingUpgrade> pendingUpgrades_;  // by the client's port
    std::vector<LiveSocket> sockets_;
    std::vector<runtime::TimerHandle> delayed_;
};

}  // namespace pebbla::test::syncserver
