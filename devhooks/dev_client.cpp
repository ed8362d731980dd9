/*
 * Speaks JSON-RPC over one WebSocket with coroutines. The endpoint file supplies the URL for
 * open(); call() builds a numbered request and hands it to sendRaw(), which sends it and waits
 * through NextMessage for the next text message. Replies are not matched against ids, so a second
 * request has to wait until the first is answered. A closed connection, an expired limit and an
 * unparsable reply all come back as the error object of noReply().
 */
#include "devhooks/dev_client.h"

#include "devhooks/dev_transport.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log_areas.h"

#include <QCoroSignal>
#include <QCoroWebSocket>
#include <QTimer>
#include <QWebSocket>

#include <coroutine>
#include <utility>

namespace pebbla::devhooks {

namespace {

nlohmann::ordered_json noReply() {
    return nlohmann::ordered_json{{"error", {{"code", 0}, {"message", "no reply"}}}};
}

// The next text message, or none when the connection ends or the limit passes first. The callbacks share
// their state, so one that comes after the first (the end right after a message) finds nothing to resume.
class NextMessage {
    struct State {
        std::coroutine_handle<> handle;
        std::optional<QString> message;
        // Receiver of both connections and the timer: deleting it drops all three, together with
        // the copies of the state their callbacks hold.
        QObject* context = nullptr;
    };

  public:
    NextMessage(QWebSocket& socket, std::chrono::milliseconds limit) : socket_(socket), limit_(limit) {}
    // On a closed socket only the timer could end the wait, so skip suspending and return none at
    // once.
    bool await_ready() const noexcept { return socket_.state() == QAbstractSocket::UnconnectedState; }
    void await_suspend(std::coroutine_handle<> handle) {
        state_->handle = handle;
        state_->context = new QObject;
        auto finish = [state = state_](std::optional<QString> message) {
            if (!state->handle) return;
            state->message = std::move(message);
            // deleteLater() because this runs inside a callback bound to the context. The handle
            // is cleared before resume(), since the resumed coroutine may set off another callback
            // before it returns here.
            state->context->deleteLater();
            std::exchange(state->handle, nullptr).resume();
        };
        QObject::connect(&socket_, &QWebSocket::textMessageReceived, state_->context,
                         runtime::guarded(runtime::area::prova, u"resposta do app",
                                          [finish](const QString& message) { finish(message); }));
        QObject::connect(
            &socket_, &QWebSocket::disconnected, state_->context,
            runtime::guarded(runtime::area::prova, u"app desconectado", [finish] { finish(std::nullopt); }));
        QTimer::singleShot(
            limit_, state_->context,
            runtime::guarded(runtime::area::prova, u"prazo da resposta", [finish] { finish(std::nullopt); }));
    }
    std::optional<QString> await_resume() noexcept { return std::move(state_->message); }

  private:
    QWebSocket& socket_;
    std::chrono::milliseconds limit_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace

QUrl endpointUrl(const QString& dataFolder) {
    // When the file yields nothing, the empty QUrl is invalid and open() returns false without
    // touching the socket.
    const auto endpoint = readEndpointFile(endpointFilePath(dataFolder));
    return endpoint ? QUrl(endpoint->url) : QUrl();
}

DevClient::DevClient(QString origin, QObject* parent)
    : QObject(parent), socket_(std::make_unique<QWebSocket>(origin)) {
    socket_->setMaxAllowedIncomingMessageSize(64 << 20);
}

DevClient::~DevClient() {
    // The last reply resumes its caller from inside the socket's own signal, and a caller may end the
    // client right there: the socket goes once that emission is over.
    socket_->disconnect();
    // With its connections dropped first, abort() cannot resume a waiting caller from inside this
    // destructor. release() keeps the unique_ptr from deleting the socket immediately.
    socket_->abort();
    socket_.release()->deleteLater();
}

bool DevClient::connected() const {
    return socket_->state() == QAbstractSocket::ConnectedState;
}

QCoro::Task<bool> DevClient::open(QUrl url, std::chrono::milliseconds limit) {
    if (!url.isValid()) co_return false;
    auto opening = qCoro(*socket_).open(url, limit);
    const bool opened = co_await std::move(opening);
    if (!opened) co_return false;
    // A refused client is closed by the server right after the handshake: give that a moment to arrive.
    if (socket_->state() != QAbstractSocket::ConnectedState) co_return false;
    co_return true;
}

QCoro::Task<bool> DevClient::openFolder(QString dataFolder, std::chrono::milliseconds limit) {
    auto opening = open(endpointUrl(dataFolder), limit);
    co_return co_await std::move(opening);
}

QCoro::Task<nlohmann::ordered_json> DevClient::sendRaw(QString text, std::chrono::milliseconds limit) {
    if (!connected()) co_return noReply();
    // Nothing suspends between this send and the connects in await_suspend(), so a reply delivered
    // by the event loop finds its callback in place.
    socket_->sendTextMessage(text);
    NextMessage waiting(*socket_, limit);
    const std::optional<QString> message = co_await waiting;
    if (!message) co_return noReply();
    try {
        co_return nlohmann::ordered_json::parse(message->toStdString());
    } catch (const nlohmann::ordered_json::exception&) {
        co_return noReply();
    }
}

QCoro::Task<nlohmann::ordered_json> DevClient::call(QString method, std::map<QString, QString> params,
                                                    std::chrono::milliseconds limit) {
    nlohmann::ordered_json request;
    request["jsonrpc"] = "2.0";
    request["id"] = nextId_++;
    request["method"] = method.toStdString();
    // Starting from object() makes an empty map go out as {} and not null. Values travel as JSON
    // strings, so a wait of 400 is sent as "400".
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    for (const auto& [key, value] : params) object[key.toStdString()] = value.toStdString();
    request["params"] = object;
    auto sending = sendRaw(QString::fromStdString(request.dump()), limit);
    co_return co_await std::move(sending);
}

QCoro::Task<bool> DevClient::waitClosed(std::chrono::milliseconds limit) {
    if (socket_->state() == QAbstractSocket::UnconnectedState) co_return true;
    auto waiting = qCoro(socket_.get(), &QWebSocket::disconnected, limit);
    const auto ended = co_await std::move(waiting);
    // An empty result means the limit passed; the state is read again so that a close coinciding
    // with the limit still counts.
    co_return ended.has_value() || socket_->state() == QAbstractSocket::UnconnectedState;
}

}  // namespace pebbla::devhooks
