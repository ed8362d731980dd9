/*
 * Passes the sync engine's account calls on to the account service and translates between their
 * types. An empty server URL counts as signed out: no user is reported, and authorised and
 * accessToken throw before the service is asked. Each coroutine copies the shared pointer into a
 * local first, so the service stays alive across the await even if this link is destroyed
 * meanwhile.
 */
#include "kestrune_sync/engine/account_sync_link.h"

namespace pebbla::sync {

std::optional<QString> AccountSyncLink::currentUserId() const {
    // Without a server the engine stays signed out, whatever session may be stored.
    if (account_->serverBaseUrl().isEmpty()) return std::nullopt;
    const std::optional<AccountUser> user = account_->currentUser();
    if (!user) return std::nullopt;
    return user->id;
}

data::Subscription AccountSyncLink::subscribeUsers(std::function<void(std::optional<QString>)> listener) {
    // The callback holds a plain this, so it must not fire once the link is gone. The server URL
    // is read at each change, not once at subscription.
    return account_->onUserChanged(
        [this, listener = std::move(listener)](const std::optional<AccountUser>& user) {
            listener(user && !account_->serverBaseUrl().isEmpty() ? std::optional<QString>(user->id)
                                                                  : std::nullopt);
        });
}

QCoro::Task<QString> AccountSyncLink::deviceId() {
    const auto account = account_;
    auto asking = account->deviceId();
    QString id = co_await std::move(asking);
    co_return id;
}

QCoro::Task<void> AccountSyncLink::restoreSession() {
    const auto account = account_;
    auto restoring = account->restore();
    co_await std::move(restoring);
}

QUrl AccountSyncLink::baseUrl() const {
    const QString base = account_->serverBaseUrl();
    return base.isEmpty() ? QUrl() : QUrl(base);
}

QCoro::Task<SyncHttpReply> AccountSyncLink::authorised(SyncHttpRequest request) {
    const auto account = account_;
    // Without a server there is nothing to reach: the engine treats it as being offline.
    if (account->serverBaseUrl().isEmpty()) throw SyncNetworkException(QStringLiteral("client"));
    ApiRequestOptions options;
    for (const auto& [key, value] : request.query) options.query[key] = value;
    if (request.body) {
        // With exceptions off, broken text parses to a discarded value, which is_object refuses
        // too. Malformed JSON, arrays and plain values thus end in the same exception, and nothing
        // is sent.
        Json body = Json::parse(request.body->constData(), request.body->constData() + request.body->size(),
                                nullptr, /*allow_exceptions=*/false);
        if (!body.is_object()) throw SyncNetworkException(QStringLiteral("client"));
        options.body = std::move(body);
    }
    options.timeout = request.timeout;
    auto sending = account->syncRequest(request.method, request.path, std::move(options));
    const ApiResponse response = co_await std::move(sending);
    SyncHttpReply reply;
    // Statuses of 400 and above have already thrown here, so any success, a 201 for example,
    // reaches the engine as 200.
    reply.status = 200;
    // The service hands over parsed JSON, so this is the body written anew: equal in content, but
    // whitespace may differ from what the server sent.
    reply.body = QByteArray::fromStdString(response.body.dump());
    co_return reply;
}

QCoro::Task<QString> AccountSyncLink::accessToken() {
    const auto account = account_;
    if (account->serverBaseUrl().isEmpty()) throw SyncNetworkException(QStringLiteral("client"));
    auto asking = account->accessToken(false);
    QString token = co_await std::move(asking);
    co_return token;
}

QCoro::Task<void> AccountSyncLink::logout() {
    const auto account = account_;
    auto leaving = account->logout();
    co_await std::move(leaving);
}

QCoro::Task<QString> AccountSyncLink::deleteAccount(QString confirm) {
    const auto account = account_;
    auto deleting = account->deleteAccount(std::move(confirm));
    QString job = co_await std::move(deleting);
    co_return job;
}

}  // namespace pebbla::sync
