/*
 * Runs a small HTTP server on the loopback interface that records requests and answers them from a
 * script. Bytes gather in a buffer per socket until the parser finds a whole request; its
 * multipart body is then split and the request is stored and answered with the next scripted
 * answer, or the default one when the script is empty. A held answer is not sent, which leaves the
 * client waiting. Everything runs in slots, so the thread that owns the server must keep
 * processing events.
 */
#include "tests/support/fake_stt_server.h"

#include "platform/runtime/boundary.h"
#include "tests/sync_server/http_message.h"

#include <QHostAddress>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

#include <stdexcept>

namespace pebbla::test {

// The lookup is exact, so the name has to be given in lower case. A missing header and an empty
// one both come back as an empty array.
QByteArray FakeSttServer::Request::header(const char* lowerName) const {
    const auto found = headers.find(lowerName);
    return found == headers.end() ? QByteArray() : QByteArray::fromStdString(found->second);
}

// Returns the first part with that name, or null. The pointer leads into this request's own list,
// so it is valid only while the request lives unchanged.
const FakeSttServer::Part* FakeSttServer::Request::part(const QString& name) const {
    for (const Part& candidate : parts)
        if (candidate.name == name) return &candidate;
    return nullptr;
}

QStringList FakeSttServer::Request::partNames() const {
    QStringList names;
    for (const Part& candidate : parts) names.append(candidate.name);
    return names;
}

// Walks the body from delimiter to delimiter. Broken input raises no error: the walk stops and
// returns the parts completed so far.
QList<FakeSttServer::Part> parseMultipart(const QByteArray& body, const QByteArray& contentType) {
    QList<FakeSttServer::Part> parts;
    const qsizetype at = contentType.indexOf("boundary=");
    // A body without a boundary, such as plain JSON, simply has no parts.
    if (at < 0) return parts;
    QByteArray boundary = contentType.mid(at + 9);
    // Cuts off parameters that follow, so "boundary=abc; charset=x" gives abc; quotes around the
    // value are removed below.
    if (const qsizetype semi = boundary.indexOf(';'); semi >= 0) boundary.truncate(semi);
    boundary = boundary.trimmed();
    if (boundary.startsWith('"') && boundary.endsWith('"')) boundary = boundary.mid(1, boundary.size() - 2);
    const QByteArray delimiter = "--" + boundary;
    qsizetype position = body.indexOf(delimiter);
    while (position >= 0) {
        position += delimiter.size();
        // Two dashes straight after the delimiter mark the end of the whole body.
        if (body.mid(position, 2) == "--") break;
        position += 2;  // CRLF after the delimiter
        const qsizetype headersEnd = body.indexOf("\r\n\r\n", position);
        if (headersEnd < 0) break;
        // The line break belongs to the delimiter, not to the data. Searching for both together
        // keeps it out of the part and ignores boundary text in the middle of a line.
        const qsizetype next = body.indexOf("\r\n" + delimiter, headersEnd + 4);
        if (next < 0) break;
        FakeSttServer::Part part;
        // Splitting at the line feed leaves a carriage return on each line, which trimming
        // removes.
        for (const QByteArray& line : body.mid(position, headersEnd - position).split('\n')) {
            const QByteArray trimmed = line.trimmed();
            const qsizetype colon = trimmed.indexOf(':');
            if (colon < 0) continue;
            const QByteArray name = trimmed.left(colon).trimmed().toLower();
            const QByteArray value = trimmed.mid(colon + 1).trimmed();
            if (name == "content-type") part.contentType = value;
            if (name == "content-disposition") {
                // The name must follow a semicolon or start the value, otherwise the tail of
                // filename= would match as well. From form-data; name="file"; filename="a.wav"
                // this takes file, and the second pattern takes a.wav.
                static const QRegularExpression fieldName(QStringLiteral("(?:^|;)\\s*name=\"([^\"]*)\""));
                static const QRegularExpression fileName(QStringLiteral(";\\s*filename=\"([^\"]*)\""));
                const QString text = QString::fromUtf8(value);
                if (const auto match = fieldName.match(text); match.hasMatch()) part.name = match.captured(1);
                if (const auto match = fileName.match(text); match.hasMatch())
                    part.fileName = match.captured(1);
            }
        }
        // The data starts after the four bytes of the blank line: with headersEnd at 50 and next
        // at 60, it is the 6 bytes from 54.
        part.data = body.mid(headersEnd + 4, next - headersEnd - 4);
        parts.append(part);
        // Steps over the line break only, because the loop expects to stand on the delimiter.
        position = next + 2;
    }
    return parts;
}

FakeSttServer::Answer FakeSttServer::text(const QByteArray& json, QByteArray contentType) {
    Answer answer;
    answer.body = json;
    answer.contentType = std::move(contentType);
    return answer;
}

FakeSttServer::Answer FakeSttServer::status(int code) {
    Answer answer;
    answer.status = code;
    answer.body = R"({"error":{"message":"scripted"}})";
    return answer;
}

FakeSttServer::FakeSttServer(QObject* parent) : QObject(parent), server_(new QTcpServer(this)) {
    // Port 0 lets the system pick a free port, so several servers can run side by side; port()
    // reads the choice back.
    if (!server_->listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("the fake STT server cannot listen");
    connect(server_, &QTcpServer::newConnection, this,
            runtime::guarded(runtime::area::ditado, u"servidor de teste", [this] {
                // One signal can stand for several waiting connections, so the loop takes them
                // all.
                while (QTcpSocket* socket = server_->nextPendingConnection()) {
                    ++connectionsSeen_;
                    // Creates the empty buffer at once: openConnections counts these entries, so a
                    // client that has sent nothing is counted too.
                    buffers_[socket];
                    connect(socket, &QTcpSocket::readyRead, this,
                            runtime::guarded(runtime::area::ditado, u"servidor de teste",
                                             [this, socket] { onReadable(socket); }));
                    connect(socket, &QTcpSocket::disconnected, this,
                            runtime::guarded(runtime::area::ditado, u"servidor de teste", [this, socket] {
                                buffers_.erase(socket);
                                // Deletion is put off because this runs inside a signal of the
                                // socket itself.
                                socket->deleteLater();
                            }));
                }
            }));
}

FakeSttServer::~FakeSttServer() = default;

quint16 FakeSttServer::port() const {
    return server_->serverPort();
}

QString FakeSttServer::apiBase() const {
    return QStringLiteral("http://127.0.0.1:") + QString::number(port()) + QStringLiteral("/v1");
}

int FakeSttServer::openConnections() const {
    return static_cast<int>(buffers_.size());
}

void FakeSttServer::onReadable(QTcpSocket* socket) {
    QByteArray& buffer = buffers_[socket];
    buffer += socket->readAll();
    syncserver::HttpLimits limits;
    // Raised to 67,108,864 bytes so that large uploads are parsed rather than refused.
    limits.maxBodyBytes = 64 * 1024 * 1024;
    const auto parsed = parseHttpRequest(std::string_view(buffer.constData(), buffer.size()), limits);
    // The bytes stay in the buffer, and the next arrival parses it again from the start.
    if (parsed.outcome == syncserver::HttpParseResult::Outcome::incomplete) return;
    if (parsed.outcome == syncserver::HttpParseResult::Outcome::invalid) {
        // Bad input is answered with the parser's own status; it is not recorded and uses up no
        // scripted answer.
        Answer refused = status(parsed.errorStatus);
        answer(socket, refused);
        return;
    }
    Request request;
    request.method = QByteArray::fromStdString(parsed.request.method);
    request.path = QByteArray::fromStdString(parsed.request.path);
    request.headers = parsed.request.headers;
    request.body = QByteArray::fromStdString(parsed.request.body);
    request.parts = parseMultipart(request.body, request.header("content-type"));
    // Removes just the bytes of this request; anything that came after it stays in the buffer.
    buffer.remove(0, static_cast<qsizetype>(parsed.consumed));
    requests_.append(request);

    Answer next = default_;
    if (!script_.empty()) {
        next = script_.front();
        script_.pop_front();
    }
    // Emitted once the request is stored and its answer chosen but before that is sent, so a
    // directly connected slot can inspect the request, and a script change it makes applies from
    // the next one.
    emit requestReceived();
    // The held answer has already left the script, and the connection stays open and counted until
    // it is dropped.
    if (next.hold) return;
    answer(socket, next);
}

void FakeSttServer::answer(QTcpSocket* socket, const Answer& answer) {
    syncserver::HttpResponse response;
    response.status = answer.status;
    if (!answer.contentType.isEmpty()) response.setHeader("Content-Type", answer.contentType.toStdString());
    response.body = answer.body.toStdString();
    const std::string bytes = response.serialize(true);
    socket->write(bytes.data(), static_cast<qint64>(bytes.size()));
    // Closes only after the pending bytes are written, so the answer is not cut short; a client
    // needs a new connection for each request.
    socket->disconnectFromHost();
}

}  // namespace pebbla::test
