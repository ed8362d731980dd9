/*
 * Implements an account for engine tests that keeps its session in memory and talks to the test
 * server. Engine requests run from authorised() through send(), which turns a missing answer into
 * a network exception; a 401 leads either to one refresh() and a repeat, or to the loss of the
 * session. Sessions begin and end in setSession(), which tells the subscribers, while a refresh
 * only swaps the tokens inside the current one. Admin calls take a separate blocking route and pay
 * no heed to the offline switch.
 */
#include "tests/kestrune_sync/engine/test_account.h"

#include "kestrune_sync/account/low_delay_http.h"
#include "kestrune_sync/engine/sync_api_client.h"
#include "kestrune_sync/wire.h"

#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSignalSpy>
#include <QTimer>

#include <qcoro/qcorosignal.h>

#include <stdexcept>

namespace pebbla::test {

using sync::Json;

namespace {

// Parses without exceptions, as an error reply need not be JSON. A message that is missing or not
// text gives an empty string, which authorised() cannot take for "token_expired".
QString messageOf(const QByteArray& body) {
    const Json json = Json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    const Json* message = sync::member(json, "message");
    return message && message->is_string() ? sync::fromJsonText(message->get<std::string>()) : QString();
}

}  // namespace

TestSyncAccount::TestSyncAccount(QUrl base, std::string adminToken, QString deviceId)
    : base_(std::move(base)), adminToken_(std::move(adminToken)), deviceId_(std::move(deviceId)) {}

// Blocks in a nested event loop until the reply is there, so other pending events run meanwhile. A
// refused call throws with the call, its body and the server's text, which puts the cause into the
// test output.
Json TestSyncAccount::admin(const QByteArray& method, const QString& call, const Json& body) {
    // "state?user_id=..." names its query after the call.
    const qsizetype question = call.indexOf(QLatin1Char('?'));
    std::vector<std::pair<QString, QString>> query;
    if (question >= 0) {
        for (const QString& pair : call.mid(question + 1).split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
            const qsizetype equals = pair.indexOf(QLatin1Char('='));
            // A pair without "=" has equals at -1, and left(-1) returns the whole text, so "flag"
            // becomes the name "flag" with an empty value.
            query.emplace_back(pair.left(equals), equals < 0 ? QString() : pair.mid(equals + 1));
        }
    }
    // The same rule of left() covers a call without a query: "mint" stays whole, while
    // "state?user_id=u" gives the path "/__test/state".
    QNetworkRequest request(
        sync::syncRestUrl(base_, QStringLiteral("/__test/") + call.left(question), query));
    request.setRawHeader("Authorization", QByteArray("Bearer ") + QByteArray::fromStdString(adminToken_));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    // A GET goes out without the body; other methods send it, as an empty object by default.
    QNetworkReply* reply =
        method == "GET" ? network_.get(request)
                        : network_.sendCustomRequest(request, method, QByteArray::fromStdString(body.dump()));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished() && !finished.wait(10000)) throw std::runtime_error("admin call without answer");
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray raw = reply->readAll();
    reply->deleteLater();
    if (status >= 300)
        throw std::runtime_error("admin call " + call.toStdString() + " " + body.dump() +
                                 " refused: " + raw.toStdString());
    // An accepted call whose answer is empty or not JSON gives null instead of an exception.
    Json answer = Json::parse(raw.constData(), raw.constData() + raw.size(), nullptr, false);
    return answer.is_discarded() ? Json(nullptr) : answer;
}

// Both tokens are read with at() before the session is set, so a mint answer that lacks one throws
// and leaves the old session in place.
void TestSyncAccount::signIn(const QString& userId) {
    const Json tokens =
        admin("POST", QStringLiteral("mint"),
              Json{{"user_id", userId.toStdString()}, {"device_id", deviceId_.toStdString()}});
    Session minted;
    minted.userId = userId;
    minted.access = QString::fromStdString(tokens.at("access_token").get<std::string>());
    minted.refresh = QString::fromStdString(tokens.at("refresh_token").get<std::string>());
    setSession(std::move(minted));
}

void TestSyncAccount::dropSession() {
    setSession(std::nullopt);
}

void TestSyncAccount::setSession(std::optional<Session> session) {
    const auto before = currentUserId();
    session_ = std::move(session);
    const auto after = currentUserId();
    // Signing in again as the same user posts again, whereas clearing a session that is already
    // empty posts nothing. The post comes after session_ is replaced, so a listener that asks for
    // the current user gets the new one.
    if (before != after || session_) users_->post(after);
}

std::optional<QString> TestSyncAccount::currentUserId() const {
    if (!session_) return std::nullopt;
    return session_->userId;
}

data::Subscription TestSyncAccount::subscribeUsers(std::function<void(std::optional<QString>)> listener) {
    return users_->subscribe(
        [listener = std::move(listener)](const std::optional<QString>& user) { listener(user); });
}

QCoro::Task<QString> TestSyncAccount::deviceId() {
    QString id = deviceId_;  // a copy named first: GCC 12 moves from a member named in co_return
    co_return id;
}

// Both parameters are taken by value, so they live in the coroutine's frame and stay valid while
// it is suspended.
QCoro::Task<sync::SyncHttpReply> TestSyncAccount::send(sync::SyncHttpRequest request, QString token) {
    if (offline_) throw sync::SyncNetworkException(QStringLiteral("socket"));
    // Counts each send that is not stopped by the offline switch, refresh and logout included. A
    // call with an expired token therefore adds three: the first try, the refresh and the repeat.
    ++requests;
    // The app's own transport, so the engine's figures here are the ones a user gets.
    QList<QPair<QByteArray, QByteArray>> headers;
    if (!token.isEmpty()) headers.emplaceBack("Authorization", "Bearer " + token.toUtf8());
    if (request.body) headers.emplaceBack("Content-Type", "application/json");
    sync::HttpExchangePtr reply = http_.send(
        request.method, sync::syncRestUrl(base_, request.path, request.query), headers, request.body);
    QTimer limit;
    limit.setSingleShot(true);
    // When the time is up, abort() finishes the exchange with OperationCanceledError, which is
    // reported below as "timeout".
    QObject::connect(&limit, &QTimer::timeout, reply.get(), &sync::HttpExchange::abort);
    limit.start(request.timeout);
    // An exchange that has already finished will not signal again, so awaiting it would never
    // return.
    if (!reply->isFinished()) co_await qCoro(reply.get(), &sync::HttpExchange::finished);
    sync::SyncHttpReply answer;
    // With any transport error the status counts as 0, even if one had arrived. Callers depend on
    // a 401 coming through with NoError, as it would otherwise look like a lost connection.
    answer.status = reply->error() == QNetworkReply::NoError ? reply->status() : 0;
    answer.body = reply->body();
    bool ok = false;
    // Only a whole number of seconds is taken: "120" gives 120 s, while a date, a negative number
    // or a missing header leaves retryAfter unset.
    const int seconds = reply->rawHeader("Retry-After").toInt(&ok);
    if (ok && seconds >= 0) answer.retryAfter = std::chrono::seconds(seconds);
    const int error = reply->error();
    if (answer.status == 0) {
        throw sync::SyncNetworkException(error == QNetworkReply::OperationCanceledError
                                             ? QStringLiteral("timeout")
                                             : QStringLiteral("socket"));
    }
    co_return answer;
}

QCoro::Task<void> TestSyncAccount::refresh() {
    if (!session_) throw sync::SyncSignedOutException();
    sync::SyncHttpRequest request;
    request.method = "POST";
    request.path = QStringLiteral("/v1/auth/refresh");
    request.body = QByteArray::fromStdString(Json{{"refresh_token", session_->refresh.toStdString()}}.dump());
    // Goes through send() and not authorised(), because a 401 there would ask for another refresh.
    // The empty token leaves out the Authorization header.
    auto sending = send(request, {});
    const sync::SyncHttpReply reply = co_await std::move(sending);
    if (reply.status == 401) {
        const QString reason = messageOf(reply.body);
        setSession(std::nullopt);
        throw sync::SyncSessionLostException(reason);
    }
    if (reply.status >= 400) throw sync::SyncApiClient::errorOf(reply);
    const Json json = Json::parse(reply.body.constData(), reply.body.constData() + reply.body.size());
    // The session may have been dropped while the reply was awaited, so it is checked again before
    // it is written to.
    if (!session_) throw sync::SyncSignedOutException();
    // The tokens are replaced in place because setSession() would post the user again although
    // nobody signed in or out.
    session_->access = QString::fromStdString(json["access_token"].get<std::string>());
    session_->refresh = QString::fromStdString(json["refresh_token"].get<std::string>());
}

// Hands every status but 401 to the caller, server errors included.
QCoro::Task<sync::SyncHttpReply> TestSyncAccount::authorised(sync::SyncHttpRequest request) {
    if (!session_) throw sync::SyncSignedOutException();
    for (int attempt = 0;; ++attempt) {
        // The token is read anew on each pass, so the repeat carries the one that refresh() has
        // just stored.
        auto sending = send(request, session_->access);
        sync::SyncHttpReply reply = co_await std::move(sending);
        if (reply.status != 401) co_return reply;
        const QString reason = messageOf(reply.body);
        // Only the first 401 with this reason earns a refresh. Any other reason, or a second 401
        // right after the refresh, ends the session, which also keeps the loop to two passes.
        if (attempt == 0 && reason == QLatin1String("token_expired")) {
            auto refreshing = refresh();
            co_await std::move(refreshing);
            continue;
        }
        setSession(std::nullopt);
        throw sync::SyncSessionLostException(reason);
    }
}

// Offline is checked first, so an account that is both offline and signed out reports a network
// failure. The token is returned as held, with no look at whether it has expired.
QCoro::Task<QString> TestSyncAccount::accessToken() {
    if (offline_) throw sync::SyncNetworkException(QStringLiteral("socket"));
    if (!session_) throw sync::SyncSignedOutException();
    // A copy named first: GCC 12 moves from a member named in co_return.
    QString token = session_->access;
    co_return token;
}

QCoro::Task<void> TestSyncAccount::logout() {
    if (session_ && !offline_) {
        sync::SyncHttpRequest request;
        request.method = "POST";
        request.path = QStringLiteral("/v1/auth/logout");
        try {
            // The status of the reply is ignored, and an expired token is not refreshed, since the
            // session ends whatever the server says.
            auto sending = send(request, session_->access);
            co_await std::move(sending);
        } catch (const sync::SyncNetworkException&) {
            // The session ends here all the same.
        }
    }
    setSession(std::nullopt);
}

QCoro::Task<QString> TestSyncAccount::deleteAccount(QString confirm) {
    sync::SyncHttpRequest request;
    request.method = "DELETE";
    request.path = QStringLiteral("/v1/me");
    request.body = QByteArray::fromStdString(Json{{"confirm", confirm.toStdString()}}.dump());
    auto sending = authorised(request);
    const sync::SyncHttpReply reply = co_await std::move(sending);
    if (reply.status >= 400) throw sync::SyncApiClient::errorOf(reply);
    const Json json = Json::parse(reply.body.constData(), reply.body.constData() + reply.body.size());
    // Reached only after the server has accepted the deletion. An error status other than 401
    // throws above and keeps the session.
    setSession(std::nullopt);
    co_return QString::fromStdString(json.value("job_id", std::string()));
}

}  // namespace pebbla::test
