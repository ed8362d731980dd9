/*
 * Keeps one WebSocket to the sync server open and turns its messages into hook calls.
 * connectOnce() gets a token, opens a socket and waits for an outcome; a good socket becomes
 * channel_, and a network failure goes to scheduleReconnect(), whose timer calls connectOnce()
 * again. When the channel ends, channelEnded() drops it and takes the same retry path. running_,
 * channel_ and connecting_ together keep a second attempt from starting beside the first.
 */
#include "kestrune_sync/engine/sync_socket.h"

#include "kestrune_sync/engine/sync_api_client.h"
#include "kestrune_sync/json.h"
#include "kestrune_sync/wire.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log_areas.h"
#include "platform/runtime/shared_result.h"

#include <QNetworkRequest>
#include <QStringList>
#include <QWebSocket>

namespace pebbla::sync {

namespace area = runtime::area;

namespace {

// What ended the wait for a new socket. Both failures become a SyncNetworkException and differ
// only in its text.
enum class Readiness { ready, failed, timedOut };

}  // namespace

SyncSocket::SyncSocket(SyncAccount& account, runtime::Scheduler& scheduler, Hooks hooks, QObject* parent)
    : QObject(parent), account_(account), scheduler_(scheduler), hooks_(std::move(hooks)) {}

SyncSocket::~SyncSocket() {
    *alive_ = false;
    reconnectTimer_.cancel();
    pingTimer_.cancel();
    if (channel_) {
        // Disconnected before abort(), which can emit `disconnected` and would call back into an
        // object being destroyed. The socket has no parent, so it is deleted by hand.
        QObject::disconnect(channel_, nullptr, this, nullptr);
        channel_->abort();
        delete channel_.data();
    }
}

void SyncSocket::start() {
    if (running_) return;
    running_ = true;
    reconnectDelay_ = std::chrono::milliseconds(0);
    runtime::startDetached(area::sync, u"falha ao ligar o canal", connectOnce());
}

void SyncSocket::stop() {
    running_ = false;
    // Marks an attempt that is still waiting as outdated: connectOnce() compares its own copy and
    // discards the socket.
    ++generation_;
    reconnectTimer_.cancel();
    dropChannel();
}

void SyncSocket::reconnectNow() {
    // Does nothing while stopped, connected or connecting. Otherwise it replaces the waiting timer
    // with an attempt now and starts the back-off afresh.
    if (!running_ || channel_ || connecting_) return;
    reconnectTimer_.cancel();
    reconnectDelay_ = std::chrono::milliseconds(0);
    runtime::startDetached(area::sync, u"falha ao ligar o canal", connectOnce());
}

QCoro::Task<void> SyncSocket::connectOnce() {
    if (!running_ || channel_ || connecting_) co_return;
    connecting_ = true;
    const quint64 generation = generation_;
    const std::shared_ptr<bool> alive = alive_;

    std::exception_ptr failure;
    QWebSocket* socket = nullptr;
    // Shared with the message handler, so the list stays valid for as long as either one uses it.
    const auto early = std::make_shared<QStringList>();
    try {
        auto asking = account_.accessToken();
        const QString token = co_await std::move(asking);
        if (!*alive) co_return;
        const QUrl base = account_.baseUrl();
        // A missing server address counts as a network failure, so it is tried again later with
        // the usual back-off.
        if (base.isEmpty()) throw SyncNetworkException(QStringLiteral("client"));

        // No parent: until it is adopted as channel_, the socket belongs to this coroutine, and
        // every way out below has to dispose of it.
        socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, nullptr);
        runtime::SharedResult<Readiness> readiness;
        // The server greets at once: frames that arrive before this attempt resumes are kept for it.
        connect(socket, &QWebSocket::textMessageReceived, this,
                runtime::guarded(area::sync, u"mensagem do canal",
                                 [early](const QString& text) { early->push_back(text); }));
        connect(socket, &QWebSocket::connected, this,
                runtime::guarded(area::sync, u"canal pronto",
                                 [readiness]() mutable { readiness.setValue(Readiness::ready); }));
        connect(socket, &QWebSocket::disconnected, this,
                runtime::guarded(area::sync, u"canal fechado",
                                 [readiness]() mutable { readiness.setValue(Readiness::failed); }));
        connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                runtime::guarded(area::sync, u"erro do canal",
                                 [readiness]() mutable { readiness.setValue(Readiness::failed); }));
        // Also ends the wait if the SyncSocket is destroyed meanwhile. Qt removes the connections
        // above along with their receiver, but this timer captures only the shared result.
        runtime::TimerHandle limit = scheduler_.singleShot(
            kConnectTimeout, runtime::guarded(area::sync, u"prazo do canal", [readiness]() mutable {
                readiness.setValue(Readiness::timedOut);
            }));

        QNetworkRequest request(syncSocketUrl(base));
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        // Opened only after the handlers and the time limit are in place, so no outcome can be
        // missed.
        socket->open(request);
        const Readiness outcome = co_await readiness;
        limit.cancel();
        if (!*alive) {
            delete socket;
            co_return;
        }
        // These handlers served the wait only. The message handler stays, so frames go on being
        // collected until the channel is adopted.
        QObject::disconnect(socket, &QWebSocket::connected, this, nullptr);
        QObject::disconnect(socket, &QWebSocket::disconnected, this, nullptr);
        QObject::disconnect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
                            nullptr);
        if (outcome != Readiness::ready) {
            QObject::disconnect(socket, nullptr, this, nullptr);
            socket->abort();
            socket->deleteLater();
            socket = nullptr;
            throw SyncNetworkException(outcome == Readiness::timedOut ? QStringLiteral("timeout")
                                                                      : QStringLiteral("websocket"));
        }
    } catch (...) {
        failure = std::current_exception();
    }

    connecting_ = false;
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const SyncSessionLostException&) {
            // No retry is scheduled, and reconnectNow() is ignored as well, until start() is
            // called again.
            running_ = false;  // the account is gone; the engine handles it
        } catch (const SyncSignedOutException&) {
            running_ = false;
        } catch (const SyncNetworkException&) {
            scheduleReconnect();
        } catch (const SyncApiException&) {
            scheduleReconnect();
        } catch (...) {
            // Not one of the expected kinds: still retried, so one odd failure does not leave the socket
            // down for good; the caller's boundary logs it.
            scheduleReconnect();
            throw;
        }
        co_return;
    }

    // Nothing is awaited between here and the new handler, so no frame can arrive between the two.
    QObject::disconnect(socket, &QWebSocket::textMessageReceived, this, nullptr);
    if (!running_ || generation != generation_) {
        socket->abort();
        socket->deleteLater();
        co_return;
    }
    channel_ = socket;
    connect(socket, &QWebSocket::textMessageReceived, this,
            runtime::guarded(area::sync, u"mensagem do canal",
                             [this](const QString& text) { handleMessage(text); }));
    // Captures its own socket, so channelEnded() can tell a signal from an older socket and ignore
    // it.
    connect(socket, &QWebSocket::disconnected, this,
            runtime::guarded(area::sync, u"fim do canal", [this, socket] { channelEnded(socket); }));
    // A socket that closed before it was adopted ends here as well.
    if (socket->state() != QAbstractSocket::ConnectedState) {
        channelEnded(socket);
        co_return;
    }
    pingTimer_.cancel();
    pingTimer_ = scheduler_.periodic(kPingInterval, runtime::guarded(area::sync, u"ping do canal", [this] {
                                         if (channel_) channel_->sendTextMessage(QStringLiteral("ping"));
                                     }));
    // Replayed in order of arrival through the normal path, so an early greeting still reaches the
    // hooks.
    for (const QString& text : *early) {
        if (channel_ != socket) break;  // a hook stopped the socket
        handleMessage(text);
    }
}

void SyncSocket::handleMessage(const QString& text) {
    const std::string utf8 = text.toStdString();
    // With exceptions off, text that does not parse gives a discarded value, which the object test
    // below also turns away.
    const Json message = Json::parse(utf8, nullptr, /*allow_exceptions=*/false);
    if (!message.is_object()) return;  // "pong", other text, JSON that is not an object
    const Json* type = member(message, "type");
    const Json* seqValue = member(message, "seq");
    const Json* serverTime = member(message, "server_time");
    if (!type || !type->is_string() || !seqValue || !serverTime) return;
    const auto seq = jsonInteger(*seqValue);
    // server_time must be an integer for the message to count, though its value is not used here.
    if (!seq || !jsonInteger(*serverTime)) return;
    const std::string kind = type->get<std::string>();
    if (kind == "hello") {
        const Json* version = member(message, "max_schema_version");
        // A missing or non-integer version is reported as 0.
        const qint64 maxSchema = version ? jsonInteger(*version).value_or(0) : 0;
        // Reset on the greeting, not on connecting. A server that accepts and then drops the
        // connection before greeting keeps facing longer waits.
        reconnectDelay_ = std::chrono::milliseconds(0);
        if (hooks_.realtime) hooks_.realtime(true);
        if (hooks_.hello) hooks_.hello(*seq, maxSchema);
    } else if (kind == "changed") {
        if (hooks_.changed) hooks_.changed(*seq);
    } else if (kind == "media_changed") {
        if (hooks_.mediaChanged) hooks_.mediaChanged(*seq);
    }
}

void SyncSocket::channelEnded(QWebSocket* socket) {
    // Ignores a socket that is no longer the current one, so a late signal cannot drop its
    // successor or schedule a retry.
    if (channel_ != socket) return;
    dropChannel();
    scheduleReconnect();
}

// Clears channel_ and cuts the signals before closing, so the close does not come back as
// channelEnded(). deleteLater() is needed because this may run inside the socket's own signal. The
// realtime(false) hook comes last and only if there was a channel.
void SyncSocket::dropChannel() {
    pingTimer_.cancel();
    QWebSocket* socket = channel_.data();
    channel_ = nullptr;
    if (!socket) return;
    QObject::disconnect(socket, nullptr, this, nullptr);
    socket->close();
    socket->deleteLater();
    if (hooks_.realtime) hooks_.realtime(false);
}

void SyncSocket::scheduleReconnect() {
    // A timer already waiting keeps its delay; a second request neither restarts nor lengthens it.
    if (!running_ || reconnectTimer_.active()) return;
    // The waits are the first delay, then 2, 4 and 8 times it, until kLongestReconnectDelay caps
    // them.
    reconnectDelay_ = reconnectDelay_.count() == 0 ? kFirstReconnectDelay
                                                   : std::min(reconnectDelay_ * 2, kLongestReconnectDelay);
    reconnectTimer_ = scheduler_.singleShot(
        reconnectDelay_, runtime::guarded(area::sync, u"religar o canal", [this] {
            reconnectTimer_ = {};
            runtime::startDetached(area::sync, u"falha ao ligar o canal", connectOnce());
        }));
}

}  // namespace pebbla::sync
