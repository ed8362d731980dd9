#include "host/single_instance.h"

#include "platform/runtime/boundary.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <unistd.h>

namespace pebbla::host {

namespace {
const QString kArea = runtime::area::app.toString();
const QByteArray kReopen = QByteArrayLiteral("reopen\n");
constexpr int kHandOverMs = 2000;
}  // namespace

SingleInstance::SingleInstance(QString dataFolder, QObject* parent)
    : QObject(parent), socketPath_(socketPathFor(dataFolder)) {}

SingleInstance::~SingleInstance() {
    if (server_) server_->close();
}

QString SingleInstance::socketPathFor(const QString& dataFolder) {
    // The runtime folder is the user's own (0700); the name tells data folders apart without showing them.
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) runtime = QDir::tempPath();
    const QByteArray identity = QByteArray::number(::getuid()) + '\n' + QDir::cleanPath(dataFolder).toUtf8();
    const QByteArray digest = QCryptographicHash::hash(identity, QCryptographicHash::Sha256).toHex().left(24);
    return runtime + QStringLiteral("/pebbla-") + QString::fromLatin1(digest) + QStringLiteral(".socket");
}

bool SingleInstance::sendReopen() {
    // Before the event loop runs: the blocking waits are bounded and nothing else is pending yet.
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(kHandOverMs)) return false;
    socket.write(kReopen);
    const bool sent = socket.waitForBytesWritten(kHandOverMs);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(kHandOverMs);
    return sent;
}

SingleInstance::Role SingleInstance::claim() {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (sendReopen()) return Role::secondary;
        auto* server = new QLocalServer(this);
        server->setSocketOptions(QLocalServer::UserAccessOption);
        if (server->listen(socketPath_)) {
            server_ = server;
            connect(
                server_, &QLocalServer::newConnection, this,
                runtime::guarded(kArea, QStringLiteral("segunda instância"), [this] { onNewConnection(); }));
            return Role::primary;
        }
        delete server;
        // Nobody answered, so the socket is what a dead process left: take it over. When another launch
        // took it in between, the next round hands over to that one.
        QLocalServer::removeServer(socketPath_);
    }
    // The socket can be neither reached nor created (no runtime folder): run without the guard rather
    // than not at all.
    runtime::logFailure(kArea, u"segunda instância", u"local socket unavailable");
    return Role::primary;
}

void SingleInstance::onNewConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this,
                runtime::guarded(kArea, QStringLiteral("segunda instância"), [this, socket] {
                    while (socket->canReadLine()) {
                        if (socket->readLine() == kReopen) emit reopenRequested();
                    }
                    // A peer that sends more than a request line is not one of ours.
                    if (socket->bytesAvailable() > 64) socket->abort();
                }));
    }
}

}  // namespace pebbla::host
