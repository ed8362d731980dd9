#pragma once

#include "data/listeners.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace pebbla::sync {

// One request to the sync server, made with the signed-in session's access token.
struct SyncHttpRequest {
    QByteArray method;  // "GET", "POST", "DELETE"
    QString path;       // "/v1/sync/pebbla/push"
    std::vector<std::pair<QString, QString>> query;
    std::optional<QByteArray> body;  // JSON text
    std::chrono::milliseconds timeout{30'000};
};

// The server's answer, whatever its status.
struct SyncHttpReply {
    int status = 0;
    QByteArray body;
    std::optional<std::chrono::seconds> retryAfter;  // whole seconds only
};

// What the sync engine needs of the signed-in account: who is signed in, this device's id, and calls made
// with the session's access token (refreshed when it expired). The account layer implements it; the
// engine never sees a token except to open its socket.
class SyncAccount {
  public:
    virtual ~SyncAccount() = default;

    // The signed-in user's id; none while signed out.
    virtual std::optional<QString> currentUserId() const = 0;
    // Called with every new signed-in user (or none), on the UI thread.
    virtual data::Subscription subscribeUsers(std::function<void(std::optional<QString>)> listener) = 0;
    // This installation's device id: the node of every local stamp.
    virtual QCoro::Task<QString> deviceId() = 0;
    // Restores the stored session at start-up.
    virtual QCoro::Task<void> restoreSession() = 0;

    // Where the server lives; an empty URL means no server is configured.
    virtual QUrl baseUrl() const = 0;
    // Sends the request with a valid access token. Transport failures throw SyncNetworkException; a
    // session the server refused throws SyncSessionLostException; no session throws SyncSignedOutException.
    // Every answer of the server, errors included, comes back as a reply.
    virtual QCoro::Task<SyncHttpReply> authorised(SyncHttpRequest request) = 0;
    // A valid access token (refreshed when needed), for the socket's Authorization header. Throws as above.
    virtual QCoro::Task<QString> accessToken() = 0;

    // Ends the session on the server and here; server failures do not stop it.
    virtual QCoro::Task<void> logout() = 0;
    // Deletes the account on the server and ends the session here; returns the server's job id.
    virtual QCoro::Task<QString> deleteAccount(QString confirm) = 0;
};

}  // namespace pebbla::sync
