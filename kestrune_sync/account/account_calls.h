#pragma once

// What the sync engine needs of the signed-in account, and nothing more: who is signed in, this
// installation's device id, and server requests made with the session's access token. AccountService
// implements it; engine tests may put a fake in its place.
//
// Errors of every call below:
// - SyncSignedOutException: no session.
// - SyncSessionLostException(reason): the server refused the session (a 401 other than "token_expired",
//   a refresh answered 401, or a second 401 after one forced refresh); the local session is already gone.
// - SyncApiException: any other answer with status 400 or above (status, error, message, details = every
//   other entry of the body, retryAfter from a whole-number "retry-after" header, at most 24 h).
// - SyncNetworkException(reason): "socket", "tls", "timeout" or "client" for the transport, "bad_response"
//   for a 2xx answer whose body is not a JSON object (an empty body reads as {}), also for any 3xx
//   answer since redirects are never followed.
// Everything runs on the UI thread's event loop.

#include "data/listeners.h"
#include "kestrune_sync/account/api_client.h"
#include "kestrune_sync/account/session_record.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace pebbla::sync {

class AccountCalls {
  public:
    // call(token) under the sync rules: a 401 "token_expired" refreshes once (one refresh shared by
    // every caller) and calls again; any 401 then ends the session.
    using Call = std::function<QCoro::Task<ApiResponse>(QString token)>;

    virtual ~AccountCalls() = default;

    // Loads the stored session once at start-up; later calls do nothing.
    virtual QCoro::Task<void> restore() = 0;
    virtual std::optional<AccountUser> currentUser() const = 0;
    // Every change of the signed-in user (none: signed out), without a replay of the current one.
    virtual data::Subscription onUserChanged(
        std::function<void(const std::optional<AccountUser>&)> listener) = 0;
    // This installation's device id (32 lower-case hex), the same for its whole life.
    virtual QCoro::Task<QString> deviceId() = 0;

    // The server's origin without a trailing "/"; empty when this build has no server.
    virtual QString serverBaseUrl() const = 0;

    // One request with the bearer token filled in, e.g.
    //   syncRequest("POST", "/v1/sync/pebbla/push", {.body = batch, .timeout = 30s})
    //   syncRequest("GET", "/v1/sync/pebbla/pull", {.query = {{"since", "0"}, {"limit", "500"}}, .timeout =
    //   60s})
    // Returns the answer's JSON object.
    virtual QCoro::Task<ApiResponse> syncRequest(QByteArray method, QString path,
                                                 ApiRequestOptions options) = 0;
    // The same rules around any call that needs the token (the realtime socket's connection).
    virtual QCoro::Task<ApiResponse> authorizedSync(Call call) = 0;
    // A current access token, refreshed first when 60 s or less are left.
    virtual QCoro::Task<QString> accessToken(bool force = false) = 0;

    // Server logout, then the local session goes; server failures (offline, errors, session already
    // lost) do not stop it. Nothing when signed out.
    virtual QCoro::Task<void> logout() = 0;
    // DELETE /v1/me with {"confirm": confirm}, then the local session goes; returns the server's job id.
    virtual QCoro::Task<QString> deleteAccount(QString confirm) = 0;
};

}  // namespace pebbla::sync
