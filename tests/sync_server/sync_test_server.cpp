/*
 * Serves HTTP and WebSocket clients on one loopback port and leaves every protocol decision to
 * SyncService. Bytes arriving on a connection go through readSocket, which either hands a complete
 * request to the service or passes the socket on to the WebSocket server. After an ordinary
 * request the state is persisted first, then the effects reach the live WebSockets, then the
 * answer is written, possibly after a delay. A plain connection lives in connections_ until it
 * drops or is upgraded; an upgraded one reappears in sockets_, with pendingUpgrades_ carrying its
 * identity across the handshake.
 */
#include "tests/sync_server/sync_test_server.h"

#include "platform/runtime/boundary.h"
#include "platform/runtime/log.h"
#include "tests/sync_server/state_file.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>
#include <stdexcept>

namespace pebbla::test::syncserver {

namespace {
const QString area = pebbla::runtime::area::servidorDeTeste.toString();
}  // namespace

// The other initialisers read options_, so it must be declared ahead of them in the class.
// SyncService keeps a reference to the clock it gets here, so a clock passed in the options has to
// outlive this object. With an empty adminToken a random one is generated, which
// service_.adminToken() returns.
SyncTestServer::SyncTestServer(SyncTestServerOptions options, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      clock_(options_.clock ? *options_.clock : runtime::systemClock()),
      scheduler_(options_.scheduler ? *options_.scheduler : runtime::systemScheduler()),
      service_(clock_, options_.adminToken.empty() ? randomHex(24) : options_.adminToken) {
    tcpServer_ = new QTcpServer(this);
    // This server never listens itself: it only receives sockets through handleConnection() in
    // upgrade(), so HTTP and WebSocket share the port of tcpServer_.
    webSocketServer_ =
        new QWebSocketServer(QStringLiteral("pebbla-test-server"), QWebSocketServer::NonSecureMode, this);
    connect(tcpServer_, &QTcpServer::newConnection, this,
            runtime::guarded(area, QStringLiteral("conexão"), [this] { acceptConnections(); }));
    connect(webSocketServer_, &QWebSocketServer::newConnection, this,
            runtime::guarded(area, QStringLiteral("websocket"), [this] { acceptWebSockets(); }));
}

SyncTestServer::~SyncTestServer() {
    // Pending answers capture this, so they must not fire once destruction has begun.
    for (auto& timer : delayed_) timer.cancel();
    for (auto& [socket, connection] : connections_) {
        connection.deadline.cancel();
        if (connection.socket) {
            // abort() can emit disconnected at once, and that handler erases from the container
            // being iterated. Disconnecting our slots first keeps the loop's iterators valid; the
            // same holds for sockets_ below.
            connection.socket->disconnect(this);
            connection.socket->abort();
        }
    }
    for (LiveSocket& live : sockets_) {
        if (live.socket) {
            live.socket->disconnect(this);
            live.socket->abort();
        }
    }
    tcpServer_->close();
    webSocketServer_->close();
}

// Restores the saved state before listening, so no request can be answered from a blank state that
// a later load would replace. An empty document leaves the service's initial state in place; text
// that does not parse, or a failed listen, throws.
void SyncTestServer::start() {
    if (!options_.statePath.isEmpty()) {
        stateFile_ = std::make_unique<StateFile>(options_.statePath.toStdString());
        const std::string document = stateFile_->load();
        if (!document.empty()) {
            // The false argument turns parse exceptions off, so bad text comes back as a discarded
            // value and is reported by the throw below.
            const nlohmann::json parsed = nlohmann::json::parse(document, nullptr, false);
            if (parsed.is_discarded()) throw std::runtime_error("state file: the document is not JSON");
            service_.replaceState(parsed.get<ServerState>());
        }
    }
    // Loopback only: nothing of the test server is reachable from another machine.
    if (!tcpServer_->listen(QHostAddress::LocalHost, options_.port))
        throw std::runtime_error("listen: " + tcpServer_->errorString().toStdString());
}

// Asks the listening socket rather than options_.port, because with port 0 the system picks the
// number. Meaningful only after start() has succeeded.
QUrl SyncTestServer::url() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(tcpServer_->serverPort()));
}

quint16 SyncTestServer::port() const {
    return tcpServer_->serverPort();
}

// Counts connections whose request has begun to arrive but has not been taken out of the socket.
// The flag is cleared before the service runs, so a request waiting for its delayed answer is not
// included.
std::size_t SyncTestServer::requestsInProgress() const {
    return static_cast<std::size_t>(
        std::count_if(connections_.begin(), connections_.end(),
                      [](const auto& entry) { return entry.second.requestStarted; }));
}

void SyncTestServer::acceptConnections() {
    // One newConnection signal may stand for several waiting sockets, so the queue is drained.
    while (QTcpSocket* socket = tcpServer_->nextPendingConnection()) {
        if (!socket->peerAddress().isLoopback()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Bounds what Qt buffers for us; the reader refuses larger requests before this fills.
        socket->setReadBufferSize(
            static_cast<qint64>(options_.limits.maxHeaderBytes + options_.limits.maxBodyBytes + 4096));
        Connection& connection = connections_[socket];
        connection.socket = socket;
        armDeadline(connection, options_.idleTimeout);
        connect(socket, &QTcpSocket::readyRead, this,
                runtime::guarded(area, QStringLiteral("leitura"), [this, socket] { readSocket(socket); }));
        connect(socket, &QTcpSocket::disconnected, this,
                runtime::guarded(area, QStringLiteral("fim da conexão"),
                                 [this, socket] { dropConnection(socket); }));
    }
}

// Replaces the connection's single deadline: the idle limit while waiting for a request, the
// request limit while one is arriving. Expiry aborts the socket, and its disconnected signal then
// leads to dropConnection(). The QPointer covers a socket deleted before the timer fires.
void SyncTestServer::armDeadline(Connection& connection, std::chrono::milliseconds limit) {
    connection.deadline.cancel();
    QPointer<QTcpSocket> socket = connection.socket;
    connection.deadline =
        scheduler_.singleShot(limit, runtime::guarded(area, QStringLiteral("prazo"), [socket] {
                                  if (socket) socket->abort();
                              }));
}

// Harmless when called for a socket that is no longer listed. Erasing the entry invalidates
// references to its Connection, so callers must not use one afterwards. This runs inside the
// socket's own signal, hence deleteLater() instead of delete.
void SyncTestServer::dropConnection(QTcpSocket* socket) {
    const auto it = connections_.find(socket);
    if (it == connections_.end()) return;
    it->second.deadline.cancel();
    connections_.erase(it);
    socket->disconnect(this);
    socket->deleteLater();
}

void SyncTestServer::refuseAndClose(QTcpSocket* socket, int status) {
    HttpResponse response;
    response.status = status;
    response.setHeader("Content-Type", "application/json");
    response.body = "{\"error\":\"bad_request\",\"message\":\"request_refused\"}";
    socket->write(QByteArray::fromStdString(response.serialize(true)));
    socket->disconnectFromHost();
    // Looked up after the disconnect call because the entry may already be gone by then. Setting
    // busy makes readSocket() ignore whatever the peer still sends while the refusal is flushed.
    if (const auto it = connections_.find(socket); it != connections_.end()) it->second.busy = true;
}

void SyncTestServer::readSocket(QTcpSocket* socket) {
    const auto it = connections_.find(socket);
    if (it == connections_.end()) return;
    Connection& connection = it->second;
    if (connection.busy) return;
    const qint64 available = socket->bytesAvailable();
    if (available <= 0) return;
    if (!connection.requestStarted) {
        // Armed once, at the first bytes of a request, so a peer that trickles data cannot extend
        // the limit with each new piece.
        connection.requestStarted = true;
        armDeadline(connection, options_.requestTimeout);
    }
    // Avoids parsing again on every small arrival. If the parser asked for 5000 bytes and 1200 are
    // buffered, nothing happens until 5000 are there; with needed at 0 each arrival is parsed.
    if (connection.needed > static_cast<std::size_t>(available)) return;

    // Peek, do not read: an upgrade leaves the request in the socket for Qt's WebSocket handshake.
    const QByteArray data = socket->peek(available);
    const HttpParseResult parsed =
        parseHttpRequest(std::string_view(data.constData(), data.size()), options_.limits);
    switch (parsed.outcome) {
        case HttpParseResult::Outcome::incomplete:
            connection.needed = parsed.needed;
            // curl and others wait for this before sending a larger body.
            if (parsed.needed > 0 && !connection.continued &&
                parsed.request.header("expect").find("100-continue") != std::string::npos) {
                // Remembered so the interim response goes out at most once per request; the flag
                // is reset when the request completes.
                connection.continued = true;
                socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            }
            return;
        case HttpParseResult::Outcome::invalid:
            refuseAndClose(socket, parsed.errorStatus);
            return;
        case HttpParseResult::Outcome::complete:
            break;
    }
    if (SyncService::isUpgrade(parsed.request)) {
        upgrade(socket, parsed.request, parsed.consumed);
        return;
    }
    // Removes exactly this request from the buffer. Bytes of a following pipelined request stay
    // there and are picked up at the end of answer().
    socket->read(static_cast<qint64>(parsed.consumed));
    connection.needed = 0;
    connection.continued = false;
    connection.requestStarted = false;
    connection.deadline.cancel();

    const ServiceReply reply = service_.handle(parsed.request);
    // Saving precedes both effects and answer, so a client that has seen a result can rely on it
    // having been handed to the state file. A delayed or dropped answer does not hold back the
    // save or the effects.
    persist();
    apply(reply.effects);
    respond(socket, reply, parsed.request.wantsClose());
}

void SyncTestServer::respond(QTcpSocket* socket, const ServiceReply& reply, bool closeAfter) {
    if (reply.delayMs <= 0) {
        answer(socket, reply, closeAfter);
        return;
    }
    // While busy, further requests on this connection stay unread, which keeps answers in request
    // order.
    if (const auto it = connections_.find(socket); it != connections_.end()) it->second.busy = true;
    QPointer<QTcpSocket> guard = socket;
    // Finished timers are swept here, so the list does not grow with every delayed answer.
    std::erase_if(delayed_, [](const runtime::TimerHandle& timer) { return !timer.active(); });
    delayed_.push_back(scheduler_.singleShot(
        std::chrono::milliseconds(reply.delayMs),
        runtime::guarded(area, QStringLiteral("resposta atrasada"), [this, guard, reply, closeAfter] {
            // The socket may have been deleted during the delay; answer() also checks that the
            // connection is still listed.
            if (guard) answer(guard, reply, closeAfter);
        })));
}

void SyncTestServer::answer(QTcpSocket* socket, const ServiceReply& reply, bool closeAfter) {
    const auto it = connections_.find(socket);
    if (it == connections_.end()) return;
    // The request has already taken effect, so the client sees a lost answer for committed work.
    if (reply.dropConnection) {
        socket->abort();
        return;
    }
    socket->write(QByteArray::fromStdString(reply.response.serialize(closeAfter)));
    it->second.busy = false;
    if (closeAfter) {
        // Keeps readSocket() from starting another request on a connection that is closing.
        it->second.busy = true;
        socket->disconnectFromHost();
        return;
    }
    armDeadline(it->second, options_.idleTimeout);
    // Bytes that came in while busy have already raised readyRead, which may not fire again for
    // them. The read is queued rather than called directly, so a run of pipelined requests does
    // not nest readSocket() and answer() ever deeper.
    if (socket->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this,
                                  runtime::guarded(area, QStringLiteral("leitura"),
                                                   [this, guard = QPointer<QTcpSocket>(socket)] {
                                                       if (guard) readSocket(guard);
                                                   }),
                                  Qt::QueuedConnection);
}

// Expects the request to be still unread in the socket: on acceptance Qt reads it again for its
// handshake, on refusal it is consumed here and answered as plain HTTP.
void SyncTestServer::upgrade(QTcpSocket* socket, const HttpRequest& request, std::size_t consumed) {
    SyncService::UpgradeCheck check = service_.checkUpgrade(request);
    persist();
    if (!check.accepted) {
        // Qt 6.4's WebSocket server cannot refuse by header, so the refusal is ours, before any upgrade.
        socket->read(static_cast<qint64>(consumed));
        Connection& connection = connections_[socket];
        connection.requestStarted = false;
        connection.deadline.cancel();
        respond(socket, check.refusal, true);
        return;
    }
    const auto it = connections_.find(socket);
    it->second.deadline.cancel();
    connections_.erase(it);
    // From here the WebSocket server handles the socket. Our slots must be detached, or
    // readSocket() and dropConnection() would still react to its signals.
    socket->disconnect(this);
    // Stored before handleConnection(), since acceptWebSockets() needs it when the handshake ends.
    // The peer port can serve as the key because only loopback clients are accepted: a client
    // connecting from port 50123 is found again under 50123.
    pendingUpgrades_[socket->peerPort()] = PendingUpgrade{check.userId, check.deviceId};
    webSocketServer_->handleConnection(socket);
}

void SyncTestServer::acceptWebSockets() {
    while (QWebSocket* socket = webSocketServer_->nextPendingConnection()) {
        const auto pending = pendingUpgrades_.find(socket->peerPort());
        // A socket without a recorded identity did not come through checkUpgrade(), so it is not
        // admitted.
        if (pending == pendingUpgrades_.end()) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setParent(this);
        sockets_.push_back(LiveSocket{socket, pending->second.userId, pending->second.deviceId, false});
        pendingUpgrades_.erase(pending);
        connect(socket, &QWebSocket::textMessageReceived, this,
                runtime::guarded(area, QStringLiteral("mensagem"), [socket](const QString& text) {
                    if (text == QLatin1String("ping")) socket->sendTextMessage(QStringLiteral("pong"));
                }));
        connect(socket, &QWebSocket::disconnected, this,
                runtime::guarded(area, QStringLiteral("fim do websocket"), [this, socket] {
                    std::erase_if(sockets_,
                                  [socket](const LiveSocket& live) { return live.socket == socket; });
                    socket->deleteLater();
                }));
        // While hellos are paused the socket stays listed with greeted false, and a later
        // releaseHellos effect in apply() greets it.
        if (!service_.helloPaused()) greet(sockets_.back());
    }
}

// The greeted flag makes this safe to repeat: releasing hellos passes over sockets that already
// had theirs.
void SyncTestServer::greet(LiveSocket& live) {
    if (!live.socket || live.greeted) return;
    live.greeted = true;
    live.socket->sendTextMessage(QString::fromStdString(service_.helloFrame(live.userId)));
}

void SyncTestServer::apply(const ServiceEffects& effects) {
    // A socket may end (and leave sockets_) while we send or close, so work on a copy.
    const std::vector<LiveSocket> live = sockets_;
    // An empty id acts as a wildcard. A user with an empty device id selects all sockets of that
    // user, and two empty ids select every live socket.
    auto matches = [](const LiveSocket& socket, const std::string& userId, const std::string& deviceId) {
        return socket.socket && (userId.empty() || socket.userId == userId) &&
               (deviceId.empty() || socket.deviceId == deviceId);
    };
    // Frames go out before closes, so a socket closed by the same request still gets its last
    // message. A frame without a user is skipped, so the wildcard never turns it into a broadcast.
    for (const auto& frame : effects.frames)
        for (const LiveSocket& socket : live)
            if (!frame.userId.empty() && matches(socket, frame.userId, frame.deviceId))
                socket.socket->sendTextMessage(QString::fromStdString(frame.text));
    for (const auto& close : effects.closes)
        for (const LiveSocket& socket : live)
            if (matches(socket, close.userId, close.deviceId))
                socket.socket->close(QWebSocketProtocol::CloseCodePolicyViolated,
                                     QStringLiteral("session_ended"));
    // Walks sockets_ itself and not the copy, because greet() must set the flag on the real entry.
    if (effects.releaseHellos)
        for (LiveSocket& socket : sockets_) greet(socket);
}

// Writes the whole state each time, not a difference. Without a statePath there is no stateFile_,
// and the state lives only in memory.
void SyncTestServer::persist() {
    if (!stateFile_) return;
    const nlohmann::json document = service_.state();
    stateFile_->save(document.dump());
}

}  // namespace pebbla::test::syncserver
