#include "host/single_instance.h"

#include "platform/runtime/boundary.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace pebbla::host {

namespace {
const QString kArea = runtime::area::app.toString();
const QString kWhat = QStringLiteral("segunda instância");
const QByteArray kReopen = QByteArrayLiteral("reopen\n");
const QByteArray kAnswer = QByteArrayLiteral("ok\n");
// Between two looks at the lock and the socket while the owner is starting up or not answering.
constexpr std::chrono::milliseconds kPollInterval{40};

int remainingMs(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return int(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}
}  // namespace

SingleInstance::SingleInstance(QString dataFolder, std::chrono::milliseconds answerWait, QObject* parent)
    : QObject(parent), socketPath_(socketPathFor(dataFolder)), answerWait_(answerWait) {
    lockPath_ = socketPath_.chopped(int(qstrlen(".socket"))) + QStringLiteral(".lock");
}

SingleInstance::~SingleInstance() {
    // The socket goes before the lock: a launch that takes the lock next finds nothing of ours left.
    if (server_) server_->close();
    if (lockFd_ >= 0) ::close(lockFd_);
}

QString SingleInstance::socketPathFor(const QString& dataFolder) {
    // The runtime folder is the user's own (0700); the name tells data folders apart without showing them.
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) runtime = QDir::tempPath();
    const QByteArray identity = QByteArray::number(::getuid()) + '\n' + QDir::cleanPath(dataFolder).toUtf8();
    const QByteArray digest = QCryptographicHash::hash(identity, QCryptographicHash::Sha256).toHex().left(24);
    return runtime + QStringLiteral("/pebbla-") + QString::fromLatin1(digest) + QStringLiteral(".socket");
}

bool SingleInstance::tryLock() {
    if (lockFd_ < 0) return false;
    // Non-blocking: a frozen owner must not freeze the launch too.
    return ::flock(lockFd_, LOCK_EX | LOCK_NB) == 0;
}

void SingleInstance::listen() {
    // The lock is ours, and only the lock's holder listens: a socket file left here belongs to a process
    // that has ended, so it can go.
    QLocalServer::removeServer(socketPath_);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(socketPath_)) {
        // Still the only owner (the lock says so); later launches just cannot hand over.
        runtime::logFailure(kArea, kWhat, u"local socket unavailable");
        delete server;
        return;
    }
    server_ = server;
    connect(server_, &QLocalServer::newConnection, this,
            runtime::guarded(kArea, kWhat, [this] { onNewConnection(); }));
}

SingleInstance::HandOver SingleInstance::sendReopen(std::chrono::steady_clock::time_point deadline) {
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    // The owner may not listen yet (it is starting up), or its queue may be full (it is frozen).
    if (!socket.waitForConnected(std::min(remainingMs(deadline), 250))) return HandOver::noAnswer;
    socket.write(kReopen);
    QByteArray reply;
    while (socket.state() == QLocalSocket::ConnectedState) {
        if (socket.canReadLine()) {
            reply = socket.readLine();
            break;
        }
        const int left = remainingMs(deadline);
        if (left == 0) break;
        socket.waitForReadyRead(std::min(left, 100));
    }
    if (reply.isEmpty() && socket.canReadLine()) reply = socket.readLine();
    const bool closed = socket.state() != QLocalSocket::ConnectedState;
    socket.abort();
    if (reply == kAnswer) return HandOver::answered;
    // A connection the owner closed without answering: it is going away; its lock may be free soon.
    return closed ? HandOver::ownerGone : HandOver::noAnswer;
}

SingleInstance::Role SingleInstance::claim() {
    const QByteArray lockName = QFile::encodeName(lockPath_);
    lockFd_ = ::open(lockName.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd_ < 0) {
        // No runtime folder to keep the lock in: run without the guard rather than not at all.
        runtime::logFailure(kArea, kWhat, QString::fromUtf8(std::strerror(errno)));
        return Role::primary;
    }
    // Before the event loop runs: the waits are bounded, and only this launch's own start is waiting.
    const auto deadline = std::chrono::steady_clock::now() + answerWait_;
    for (;;) {
        if (tryLock()) {
            listen();
            return Role::primary;
        }
        const HandOver handOver = sendReopen(deadline);
        if (handOver == HandOver::answered) return Role::secondary;
        if (remainingMs(deadline) == 0) {
            // Whatever answers or not, a socket we do not own stays where it is.
            ::close(lockFd_);
            lockFd_ = -1;
            return Role::unanswered;
        }
        // Not yet listening, frozen, or on its way out: look again shortly.
        std::this_thread::sleep_for(std::min(kPollInterval, answerWait_));
    }
}

void SingleInstance::onNewConnection() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, runtime::guarded(kArea, kWhat, [this, socket] {
                    while (socket->canReadLine()) {
                        if (socket->readLine() != kReopen) continue;
                        emit reopenRequested();
                        // The launch waits for this before it ends; without it, it tells its user that
                        // Pebbla is not answering.
                        socket->write(kAnswer);
                        socket->flush();
                    }
                    // A peer that sends more than a request line is not one of ours.
                    if (socket->bytesAvailable() > 64) socket->abort();
                }));
    }
}

}  // namespace pebbla::host
