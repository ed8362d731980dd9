/*
 * Serves the developer extension registry over a loopback WebSocket and publishes where to reach
 * it. listen() has to succeed before url() or writeEndpointFile() is of use, because both take the
 * port from the listening server. Each pending socket is checked for its peer address, Origin and
 * URL token; one that passes joins clients_, and its text messages go to the registry as detached
 * tasks that send back the reply, if there is one. registry_ is held by reference, so it must
 * outlive the transport and the tasks still running.
 */
#include "devhooks/dev_transport.h"

#include "devhooks/dev_extensions.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log_areas.h"

#include <nlohmann/json.hpp>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRandomGenerator>
#include <QWebSocket>
#include <QWebSocketCorsAuthenticator>
#include <QWebSocketServer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace pebbla::devhooks {

namespace {

const QString kArea = runtime::area::prova.toString();

// The 32 bytes are filled as 8 quint32 values, so the size must stay a multiple of 4, or the last
// bytes would be left uninitialized. Hex turns them into 64 characters that need no escaping in a
// URL path.
QByteArray randomToken() {
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    return bytes.toHex();
}

// write() may take fewer bytes than offered, so the loop goes on from `done`: if the first call
// takes 100 of 150 bytes, the next offers the other 50. An interrupted call is repeated; any other
// error gives false, perhaps with part of the data already written.
bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += n;
    }
    return true;
}

}  // namespace

QString endpointFilePath(const QString& dataFolder) {
    return dataFolder + QStringLiteral("/harness.json");
}

std::optional<DevEndpoint> readEndpointFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = file.readAll();
    try {
        const auto json = nlohmann::json::parse(bytes.toStdString());
        // `url` is the one required field. A missing or mistyped `pid` or `startedAt` keeps the
        // default of DevEndpoint, and text that does not parse, an empty file included, ends in
        // the catch below.
        if (!json.is_object() || !json.contains("url") || !json["url"].is_string()) return std::nullopt;
        DevEndpoint endpoint;
        endpoint.url = QString::fromStdString(json["url"].get<std::string>());
        if (json.contains("pid") && json["pid"].is_number_integer()) endpoint.pid = json["pid"].get<qint64>();
        if (json.contains("startedAt") && json["startedAt"].is_string())
            endpoint.startedAt = QString::fromStdString(json["startedAt"].get<std::string>());
        return endpoint;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

// XOR gives a non-zero value where two bytes differ and OR keeps it: 0x61 against 0x62 leaves
// 0x03, which no later byte can clear. The loop has no early exit, since stopping at the first
// difference would show by its timing how much of a guess was right.
bool constantTimeEquals(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]);
    return diff == 0;
}

bool DevTransport::peerAllowed(const QHostAddress& peer) {
    return peer.isLoopback();
}

DevTransport::DevTransport(DevExtensionRegistry& registry, QObject* parent)
    : QObject(parent),
      registry_(registry),
      server_(
          std::make_unique<QWebSocketServer>(QStringLiteral("pebbla-dev"), QWebSocketServer::NonSecureMode)),
      token_(randomToken()),
      startedAt_(QDateTime::currentDateTimeUtc()) {
    // A browser always sends Origin; the harness's own clients never do. Refused in the handshake, so a
    // web page never gets a connection at all.
    connect(server_.get(), &QWebSocketServer::originAuthenticationRequired, this,
            runtime::guarded(kArea, QStringLiteral("origem da conexão"),
                             [](QWebSocketCorsAuthenticator* authenticator) {
                                 authenticator->setAllowed(authenticator->origin().isEmpty());
                             }));
    connect(server_.get(), &QWebSocketServer::newConnection, this,
            runtime::guarded(kArea, QStringLiteral("nova conexão"), [this] { onNewConnection(); }));
}

DevTransport::~DevTransport() {
    // The signals are cut first: abort() can emit disconnected, whose handler erases from clients_
    // and would invalidate this loop's iterator.
    for (QWebSocket* socket : clients_) {
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
    server_->close();
}

bool DevTransport::listen(const QHostAddress& address, quint16 port) {
    if (address != QHostAddress(QHostAddress::LocalHost) &&
        address != QHostAddress(QHostAddress::LocalHostIPv6)) {
        runtime::logRawLine(QStringLiteral("prova: o harness só escuta no loopback"));
        return false;
    }
    return server_->listen(address, port);
}

quint16 DevTransport::port() const {
    return server_->serverPort();
}

QString DevTransport::url() const {
    // The address it listens on, so a transport on ::1 names ::1 (in brackets, as a URL writes it).
    const QHostAddress address = server_->serverAddress();
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + address.toString() + QLatin1Char(']')
                             : QStringLiteral("127.0.0.1");
    return QStringLiteral("ws://") + host + QLatin1Char(':') + QString::number(port()) + QLatin1Char('/') +
           QString::fromLatin1(token_);
}

bool DevTransport::writeEndpointFile(const QString& path) const {
    nlohmann::ordered_json json;
    json["url"] = url().toStdString();
    json["pid"] = static_cast<qint64>(QCoreApplication::applicationPid());
    json["startedAt"] = startedAt_.toString(Qt::ISODateWithMs).toStdString();
    const QByteArray bytes = QByteArray::fromStdString(json.dump(2) + "\n");

    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) return false;
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    // In the same folder as the target, so the rename stays on one filesystem and a reader finds
    // either the old file or the complete new one.
    const QByteArray temporary = target + ".part";
    // Created 0600 from the start: the token is never readable by others, not even for a moment.
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    // The mode given to open() counts only when it creates the file, so fchmod also covers a
    // leftover .part, and does so before the token is written. fsync comes before the rename so
    // that the new name does not reach the disk ahead of its contents.
    const bool written = ::fchmod(fd, 0600) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
    ::close(fd);
    if (!written || ::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    return true;
}

void DevTransport::onNewConnection() {
    // Drains the queue, as several connections may be waiting by the time this runs.
    while (server_->hasPendingConnections()) {
        QWebSocket* socket = server_->nextPendingConnection();
        if (!socket) break;
        // The path arrives as "/TOKEN"; mid(1) drops the slash.
        const QByteArray presented = socket->requestUrl().path(QUrl::FullyEncoded).toLatin1().mid(1);
        const bool allowed = peerAllowed(socket->peerAddress()) && socket->origin().isEmpty() &&
                             constantTimeEquals(presented, token_);
        if (allowed) {
            accept(socket);
        } else {
            refuse(socket);
        }
    }
}

void DevTransport::refuse(QWebSocket* socket) {
    ++refused_;
    socket->close(QWebSocketProtocol::CloseCodePolicyViolated);
    socket->deleteLater();
}

void DevTransport::accept(QWebSocket* socket) {
    clients_.insert(socket);
    // Set on the message as well as the frame, so a message split into many small frames is
    // bounded too. The limit is 1 << 20, or 1048576 bytes.
    socket->setMaxAllowedIncomingMessageSize(kMaxMessageBytes);
    socket->setMaxAllowedIncomingFrameSize(kMaxMessageBytes);
    connect(socket, &QWebSocket::disconnected, this,
            runtime::guarded(kArea, QStringLiteral("conexão encerrada"), [this, socket] {
                clients_.erase(socket);
                socket->deleteLater();
            }));
    connect(socket, &QWebSocket::binaryMessageReceived, this,
            runtime::guarded(kArea, QStringLiteral("mensagem binária"),
                             [socket] { socket->close(QWebSocketProtocol::CloseCodeDatatypeNotSupported); }));
    connect(socket, &QWebSocket::textMessageReceived, this,
            runtime::guarded(kArea, QStringLiteral("pedido"), [this, socket](const QString& message) {
                if (message.size() > kMaxMessageBytes) {
                    socket->close(QWebSocketProtocol::CloseCodeTooMuchData);
                    return;
                }
                QPointer<QWebSocket> target(socket);
                // Captures nothing and takes its data as parameters: the closure is gone once this
                // handler returns, while parameters live in the coroutine's frame. The client may
                // disconnect before the registry answers, which is why the socket travels as a
                // QPointer and is tested before sending.
                auto answer = [](DevExtensionRegistry& registry, QPointer<QWebSocket> target,
                                 std::string text) -> QCoro::Task<void> {
                    auto handling = registry.handle(std::move(text));
                    const std::optional<std::string> reply = co_await std::move(handling);
                    if (reply && target) target->sendTextMessage(QString::fromStdString(*reply));
                };
                runtime::startDetached(kArea, QStringLiteral("pedido"),
                                       answer(registry_, target, message.toStdString()));
            }));
}

}  // namespace pebbla::devhooks
