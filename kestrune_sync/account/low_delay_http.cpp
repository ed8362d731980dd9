/*
 * Speaks HTTP/1.1 directly over TCP or TLS sockets and keeps idle connections for later requests
 * to the same origin. The client turns a request into one block of bytes, and the exchange takes
 * an idle connection or a new one, writes the block once the socket is ready and feeds what
 * arrives to an incremental parser. Success and failure both detach the connection before finished
 * is emitted. A connection is handed over by move between the exchange and the client's idle list,
 * so one side holds it at a time.
 */
#include "kestrune_sync/account/low_delay_http.h"

#include "kestrune_sync/account/api_client.h"
#include "platform/runtime/boundary.h"

#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSslSocket>

#include <algorithm>

namespace pebbla::sync {

namespace {

// Compared with the bytes held while the end of a line is still awaited: the status line, a
// header, a chunk size or a trailer.
constexpr qsizetype kLongestHead = 64 * 1024;
// Counts the idle connections to all origins together.
constexpr std::size_t kMostIdle = 6;

QString originOf(const QUrl& url) {
    const bool tls = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    return url.scheme().toLower() + QLatin1String("://") + url.host().toLower() + QLatin1Char(':') +
           QString::number(url.port(tls ? 443 : 80));
}

bool hasLineBreak(const QByteArray& text) {
    return text.contains('\r') || text.contains('\n');
}

// Compares whole entries of a comma-separated header without regard to case: "Keep-Alive, Upgrade"
// lists "upgrade", while "closed" does not count as "close".
bool listsToken(const QByteArray& value, const char* token) {
    for (const QByteArray& part : value.split(','))
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Translates socket errors into the codes of QNetworkReply, so a failure here carries the same
// numbers as one from Qt's own HTTP classes. Socket errors without a case become the unknown
// network error.
int networkErrorOf(QAbstractSocket::SocketError error) {
    switch (error) {
        case QAbstractSocket::ConnectionRefusedError:
            return QNetworkReply::ConnectionRefusedError;
        case QAbstractSocket::RemoteHostClosedError:
            return QNetworkReply::RemoteHostClosedError;
        case QAbstractSocket::HostNotFoundError:
            return QNetworkReply::HostNotFoundError;
        case QAbstractSocket::SocketTimeoutError:
            return QNetworkReply::TimeoutError;
        case QAbstractSocket::SslHandshakeFailedError:
        case QAbstractSocket::SslInternalError:
        case QAbstractSocket::SslInvalidUserDataError:
            return QNetworkReply::SslHandshakeFailedError;
        case QAbstractSocket::NetworkError:
            return QNetworkReply::TemporaryNetworkFailureError;
        case QAbstractSocket::ProxyConnectionRefusedError:
            return QNetworkReply::ProxyConnectionRefusedError;
        case QAbstractSocket::ProxyConnectionClosedError:
            return QNetworkReply::ProxyConnectionClosedError;
        case QAbstractSocket::ProxyNotFoundError:
            return QNetworkReply::ProxyNotFoundError;
        case QAbstractSocket::ProxyConnectionTimeoutError:
            return QNetworkReply::ProxyTimeoutError;
        case QAbstractSocket::ProxyAuthenticationRequiredError:
            return QNetworkReply::ProxyAuthenticationRequiredError;
        case QAbstractSocket::ProxyProtocolError:
            return QNetworkReply::UnknownProxyError;
        default:
            return QNetworkReply::UnknownNetworkError;
    }
}

}  // namespace

struct HttpExchange::Connection {
    QString origin;
    QSslSocket* socket = nullptr;  // deleted with deleteLater, as it may be inside its own signal
    bool tls = false;
    bool ready = false;  // connected, and encrypted for https

    ~Connection() {
        if (socket) {
            // All listeners are removed first, so the abort does not report a close to anyone.
            socket->disconnect();
            socket->abort();
            socket->deleteLater();
        }
    }
};

// ---- the exchange ----

void HttpExchangeDeleter::operator()(HttpExchange* exchange) const {
    // Deletion waits for the event loop, so an owner may let go of the exchange from within one of
    // its signals.
    if (exchange) exchange->deleteLater();
}

HttpExchange::HttpExchange(LowDelayHttpClient& client, QByteArray method, QUrl url, QByteArray message)
    : client_(&client), method_(std::move(method)), url_(std::move(url)), message_(std::move(message)) {}

HttpExchange::~HttpExchange() {
    // An exchange that ends early leaves an answer half read, so its connection is not kept.
    detach(false);
}

// Returns the first header of that name. A missing header and an empty one both give an empty
// value, which bodyBegins relies on when it tests the length.
QByteArray HttpExchange::rawHeader(const QByteArray& name) const {
    for (const auto& [key, value] : headers_)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

void HttpExchange::abort() {
    fail(QNetworkReply::OperationCanceledError);
}

// Called once by send and again, with reuse off, when a kept connection turns out to be dead. As
// the second call sets reused_ to false, a request is repeated at most once.
void HttpExchange::start(bool allowReuse) {
    // The client may be gone by the time of a repeat.
    if (!client_) return fail(QNetworkReply::OperationCanceledError);
    std::shared_ptr<Connection> connection = allowReuse ? client_->takeIdle(originOf(url_)) : nullptr;
    reused_ = connection != nullptr;
    if (!connection) connection = client_->open(url_);
    attach(std::move(connection));
}

void HttpExchange::attach(std::shared_ptr<Connection> connection) {
    connection_ = std::move(connection);
    QSslSocket* socket = connection_->socket;
    const QString area = runtime::area::conta.toString();
    connect(socket, &QIODevice::readyRead, this,
            runtime::guarded(area, QStringLiteral("resposta do servidor"), [this] { onReadable(); }));
    connect(socket, &QAbstractSocket::disconnected, this,
            runtime::guarded(area, QStringLiteral("ligação ao servidor fechada"), [this] { onClosed(); }));
    connect(socket, &QAbstractSocket::errorOccurred, this,
            runtime::guarded(area, QStringLiteral("erro da ligação ao servidor"),
                             [this](QAbstractSocket::SocketError error) { onSocketError(error); }));
    // A connection from the idle list is already set up and will not emit connected or encrypted
    // again, so the request is written directly.
    if (connection_->ready) {
        onConnected();
        return;
    }
    // For TLS the request has to wait for the handshake; connected alone comes too early.
    if (connection_->tls) {
        connect(
            socket, &QSslSocket::encrypted, this,
            runtime::guarded(area, QStringLiteral("ligação ao servidor cifrada"), [this] { onConnected(); }));
    } else {
        connect(
            socket, &QAbstractSocket::connected, this,
            runtime::guarded(area, QStringLiteral("ligação ao servidor aberta"), [this] { onConnected(); }));
    }
}

void HttpExchange::onConnected() {
    if (finished_ || !connection_) return;
    connection_->ready = true;
    // The whole request in one write: the kernel sends it in full segments, and nothing waits for an
    // acknowledgement before the last one leaves.
    connection_->socket->write(message_);
}

void HttpExchange::onReadable() {
    if (finished_ || !connection_) return;
    const QByteArray bytes = connection_->socket->readAll();
    if (bytes.isEmpty()) return;
    // From here on the request is not sent again on another connection, because the server has
    // begun to answer.
    received_ = true;
    buffer_ += bytes;
    const QPointer<HttpExchange> alive(this);
    // An answer that is not HTTP is what Qt reports as the remote end closing.
    if (!parse() && alive) fail(QNetworkReply::RemoteHostClosedError);
}

void HttpExchange::onClosed() {
    if (finished_ || !connection_) return;
    const QPointer<HttpExchange> alive(this);
    // The last bytes may still lie unread in the socket and can complete the answer, so they go
    // through the parser before the close is judged.
    if (connection_->socket->bytesAvailable() > 0) onReadable();
    if (!alive || finished_) return;
    if (stage_ == Stage::body && !remaining_) return complete();  // the body ran until the close
    // A kept connection the server closed while it was idle: the request never reached it, so it goes
    // again on a new one.
    if (reused_ && !received_) {
        // Nothing has been received, so the parser and its buffer are still untouched and the same
        // message can go out as it is.
        detach(false);
        return start(false);
    }
    fail(QNetworkReply::RemoteHostClosedError);
}

void HttpExchange::onSocketError(int socketError) {
    if (finished_ || !connection_) return;
    // A close is handled where the socket reports it closed, once its last bytes are read.
    if (socketError == QAbstractSocket::RemoteHostClosedError) return;
    if (reused_ && !received_) {
        detach(false);
        return start(false);
    }
    fail(networkErrorOf(static_cast<QAbstractSocket::SocketError>(socketError)));
}

// Consumes as much of the buffer as it can, one stage per turn. True means that the bytes so far
// are acceptable, even if more are needed; false means that they are not HTTP. Each stage removes
// what it has used, so the next call carries on where this one stopped.
bool HttpExchange::parse() {
    const QPointer<HttpExchange> alive(this);
    while (alive && !finished_) {
        switch (stage_) {
            case Stage::statusLine: {
                const QByteArray prefix("HTTP/");
                // Works on a partial start too: "HT" passes and waits for more, whereas "SSH-" is
                // refused at its first byte.
                if (!prefix.startsWith(buffer_.left(prefix.size()))) return false;
                const qsizetype end = buffer_.indexOf("\r\n");
                if (end < 0) return buffer_.size() <= kLongestHead;
                const QByteArray line = buffer_.left(end);
                buffer_.remove(0, end + 2);
                // "HTTP/1.1 200 OK"
                const qsizetype space = line.indexOf(' ');
                if (space < 0) return false;
                bool ok = false;
                // Takes the three characters after the first space, so "HTTP/1.1 200 OK" gives 200
                // and the reason text is ignored.
                const int status = line.mid(space + 1, 3).toInt(&ok);
                if (!ok || status < 100 || status > 999) return false;
                status_ = status;
                http10_ = line.startsWith("HTTP/1.0");
                // Drops the headers of an interim answer, which must not mix with those of the
                // final one.
                headers_.clear();
                stage_ = Stage::headers;
                break;
            }
            case Stage::headers: {
                const qsizetype end = buffer_.indexOf("\r\n");
                if (end < 0) return buffer_.size() <= kLongestHead;
                const QByteArray line = buffer_.left(end);
                buffer_.remove(0, end + 2);
                if (!line.isEmpty()) {
                    if (!parseHeaderLine(line)) return false;
                    break;
                }
                // An interim answer has no body, and another status line follows it on the same
                // connection.
                if (status_ < 200) {  // 100 Continue and the other interim answers
                    stage_ = Stage::statusLine;
                    status_ = 0;
                    break;
                }
                bodyBegins();
                // bodyBegins may have failed the exchange over a bad length. That is already
                // reported, so true is returned.
                if (finished_) return true;
                emit headersReceived();
                if (!alive || finished_) return true;
                // An empty body brings no further bytes that could end the exchange, so it is
                // completed here.
                if (remaining_ && *remaining_ == 0 && stage_ == Stage::body) complete();
                break;
            }
            case Stage::body:
            case Stage::chunkData: {
                if (buffer_.isEmpty()) return true;
                // Without a known length the body runs until the server closes, and onClosed
                // completes it.
                if (!remaining_) {
                    body_ += buffer_;
                    buffer_.clear();
                    return true;
                }
                // Takes no more than the body or chunk still lacks. With 5 bytes remaining and 8
                // in the buffer, 3 stay behind for the next stage.
                const qsizetype take = qsizetype(std::min<qint64>(*remaining_, buffer_.size()));
                body_ += buffer_.left(take);
                buffer_.remove(0, take);
                *remaining_ -= take;
                if (*remaining_ > 0) return true;
                if (stage_ == Stage::body) {
                    complete();
                } else {
                    stage_ = Stage::chunkEnd;
                }
                break;
            }
            case Stage::chunkSize: {
                const qsizetype end = buffer_.indexOf("\r\n");
                if (end < 0) return buffer_.size() <= kLongestHead;
                QByteArray line = buffer_.left(end);
                buffer_.remove(0, end + 2);
                // A chunk size may carry an extension after a semicolon, which is cut off:
                // "1a;x=y" is read as hexadecimal 1a, 26 bytes.
                if (const qsizetype extension = line.indexOf(';'); extension >= 0) line.truncate(extension);
                bool ok = false;
                const qint64 size = line.trimmed().toLongLong(&ok, 16);
                if (!ok || size < 0) return false;
                // A chunk of size zero ends the data, but trailer lines up to an empty line may
                // still follow.
                if (size == 0) {
                    stage_ = Stage::trailers;
                } else {
                    remaining_ = size;
                    stage_ = Stage::chunkData;
                }
                break;
            }
            case Stage::chunkEnd:
                if (buffer_.size() < 2) return true;
                // Each chunk is closed by a line break that is not part of the data. Anything else
                // there means the sizes do not match the stream.
                if (!buffer_.startsWith("\r\n")) return false;
                buffer_.remove(0, 2);
                stage_ = Stage::chunkSize;
                break;
            case Stage::trailers: {
                const qsizetype end = buffer_.indexOf("\r\n");
                if (end < 0) return buffer_.size() <= kLongestHead;
                const bool last = end == 0;
                buffer_.remove(0, end + 2);
                if (last) {
                    remaining_ = 0;
                    complete();
                }
                break;
            }
            case Stage::done:
                return true;
        }
    }
    return true;
}

bool HttpExchange::parseHeaderLine(const QByteArray& line) {
    const qsizetype colon = line.indexOf(':');
    // A line without a colon, or with nothing before it, is malformed. Only the first colon
    // divides, so "Host: a:80" keeps "a:80" as its value.
    if (colon <= 0) return false;
    headers_.emplaceBack(line.left(colon).trimmed(), line.mid(colon + 1).trimmed());
    return true;
}

// Decides how the end of the body will be recognised, in order of precedence: answers that have no
// body, chunked coding, a stated length, and last the close of the connection.
void HttpExchange::bodyBegins() {
    const QByteArray connection = rawHeader("connection");
    // HTTP/1.1 keeps connections open unless told otherwise, and HTTP/1.0 closes them unless told
    // otherwise.
    closeAfter_ = listsToken(connection, "close") || (http10_ && !listsToken(connection, "keep-alive"));
    // These answers end with their headers, even when a Content-Length is present, as it may be
    // for HEAD.
    if (method_ == "HEAD" || status_ == 204 || status_ == 304) {
        remaining_ = 0;
        stage_ = Stage::body;
        return;
    }
    if (listsToken(rawHeader("transfer-encoding"), "chunked")) {
        stage_ = Stage::chunkSize;
        return;
    }
    stage_ = Stage::body;
    const QByteArray length = rawHeader("content-length");
    if (length.isEmpty()) {
        remaining_.reset();  // until the server closes
        closeAfter_ = true;
        return;
    }
    bool ok = false;
    const qint64 size = length.toLongLong(&ok);
    if (!ok || size < 0) return fail(QNetworkReply::ProtocolFailure);
    remaining_ = size;
}

void HttpExchange::complete() {
    if (finished_) return;
    // Detaching comes before finished is emitted, so a slot that sends the next request at once
    // can already find this connection among the idle ones.
    stage_ = Stage::done;
    // Bytes beyond the answer mean the connection is out of step: it is not used again.
    detach(!closeAfter_ && !http10_ && buffer_.isEmpty());
    finished_ = true;
    emit finished();
}

void HttpExchange::fail(int networkError) {
    // The first outcome stands; later errors or an abort after the end change nothing.
    if (finished_) return;
    error_ = networkError;
    detach(false);
    finished_ = true;
    emit finished();
}

void HttpExchange::detach(bool keep) {
    if (!connection_) return;
    // Moved out first, so connection_ is empty from here on. If the client does not keep the
    // connection, it ends with this local variable, and its destructor aborts the socket.
    std::shared_ptr<Connection> connection = std::move(connection_);
    connection->socket->disconnect(this);
    if (keep && client_) client_->keep(std::move(connection));
}

// ---- the client ----

LowDelayHttpClient::LowDelayHttpClient(QObject* parent) : QObject(parent) {}

LowDelayHttpClient::~LowDelayHttpClient() = default;

HttpExchangePtr LowDelayHttpClient::send(const QByteArray& method, const QUrl& url,
                                         const QList<QPair<QByteArray, QByteArray>>& headers,
                                         const std::optional<QByteArray>& body) {
    // Everything that would garble the request line or the headers is refused before a connection
    // is opened.
    const QString scheme = url.scheme().toLower();
    bool valid = url.isValid() && !url.host().isEmpty() &&
                 (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !method.isEmpty() &&
                 !hasLineBreak(method) && !method.contains(' ');
    QByteArray head;
    if (valid) {
        QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
        if (target.isEmpty()) target = "/";
        if (url.hasQuery()) target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
        QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
        // An IPv6 address is put back in brackets, so that its colons are not confused with the
        // one before the port.
        if (host.contains(':')) host = '[' + host + ']';
        const int defaultPort = scheme == QLatin1String("https") ? 443 : 80;
        // The port is named only when it differs from the scheme's default: 8443 gives
        // "example.com:8443", and 443 with https gives the bare host.
        if (url.port(defaultPort) != defaultPort) host += ':' + QByteArray::number(url.port());
        head = method + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
        for (const auto& [name, value] : headers) {
            // A value with a line break would add headers of its own.
            if (name.isEmpty() || hasLineBreak(name) || hasLineBreak(value) || name.contains(':'))
                valid = false;
            head += name + ": " + value + "\r\n";
        }
        const QByteArray upper = method.toUpper();
        // A POST without a body states length 0, so the server does not wait for one, while a GET
        // without a body states none.
        if (body || (upper != "GET" && upper != "HEAD"))
            head += "Content-Length: " + QByteArray::number(body ? body->size() : 0) + "\r\n";
        head += "\r\n";
        if (body) head += *body;
    }
    HttpExchangePtr exchange(new HttpExchange(*this, method, url, std::move(head)));
    if (!valid) {
        // This emits finished before send returns, so a slot connected afterwards does not see
        // that signal.
        exchange->fail(QNetworkReply::ProtocolInvalidOperationError);
        return exchange;
    }
    exchange->start(true);
    return exchange;
}

std::shared_ptr<HttpExchange::Connection> LowDelayHttpClient::takeIdle(const QString& origin) {
    // Searches from the back, where keep adds, so the connection used last is taken first.
    for (auto it = idle_.end(); it != idle_.begin();) {
        --it;
        if ((*it)->origin != origin) continue;
        std::shared_ptr<HttpExchange::Connection> connection = std::move(*it);
        idle_.erase(it);
        // Removes the client's handlers set in keep, or the first bytes of the next answer would
        // drop the connection.
        connection->socket->disconnect(this);
        if (connection->socket->state() == QAbstractSocket::ConnectedState) return connection;
        return takeIdle(origin);  // it closed meanwhile; its destructor ends it
    }
    return nullptr;
}

std::shared_ptr<HttpExchange::Connection> LowDelayHttpClient::open(const QUrl& url) {
    auto connection = std::make_shared<HttpExchange::Connection>();
    connection->origin = originOf(url);
    connection->tls = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    auto* socket = new QSslSocket();
    connection->socket = socket;
    // A proxy between us and our own machine would see the tokens.
    if (isLoopbackHost(url.host())) socket->setProxy(QNetworkProxy::NoProxy);
    // Connected before the exchange adds its own handlers. Qt calls slots in the order of
    // connection, so the options are set before the request is written.
    connect(socket, &QAbstractSocket::connected, socket,
            runtime::guarded(runtime::area::conta, u"ligação ao servidor aberta", [socket] {
                socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
                socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
            }));
    const quint16 port = quint16(url.port(connection->tls ? 443 : 80));
    if (connection->tls) {
        socket->connectToHostEncrypted(url.host(), port);
    } else {
        socket->connectToHost(url.host(), port);
    }
    return connection;
}

void LowDelayHttpClient::keep(std::shared_ptr<HttpExchange::Connection> connection) {
    // A connection that is already closing is not stored; it ends when the pointer goes out of
    // scope.
    if (connection->socket->state() != QAbstractSocket::ConnectedState) return;
    HttpExchange::Connection* raw = connection.get();
    // An idle connection that closes, or says anything unasked, is dropped.
    const auto drop =
        runtime::guarded(runtime::area::conta, u"ligação ao servidor parada", [this, raw] { forget(raw); });
    connect(raw->socket, &QAbstractSocket::disconnected, this, drop);
    connect(raw->socket, &QIODevice::readyRead, this, drop);
    idle_.push_back(std::move(connection));
    // The front holds the one idle for longest, so a seventh connection pushes that one out.
    if (idle_.size() > kMostIdle) idle_.erase(idle_.begin());
}

void LowDelayHttpClient::forget(HttpExchange::Connection* connection) {
    const auto found = std::find_if(idle_.begin(), idle_.end(),
                                    [connection](const auto& kept) { return kept.get() == connection; });
    // Erasing releases the connection, whose destructor only schedules the socket's deletion. That
    // matters because this runs inside a signal of the same socket.
    if (found != idle_.end()) idle_.erase(found);
}

}  // namespace pebbla::sync
