#pragma once

#include "kestrune_sync/engine/sync_account.h"
#include "kestrune_sync/wire.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <optional>

namespace pebbla::sync {

// The push, pull and snapshot calls of the sync protocol, over the account's authorised call. Answers of
// status 400 and above throw SyncApiException; a 2xx answer that is not JSON throws SyncNetworkException
// ("bad_response"); one without a required key throws SyncFormatException.
class SyncApiClient {
  public:
    // The account client's own default: a push on a slow link needs it, or it is resent as "offline".
    static constexpr std::chrono::milliseconds kDefaultTimeout{30'000};
    static constexpr std::chrono::milliseconds kPageTimeout{60'000};
    static constexpr int kPageLimit = 500;

    explicit SyncApiClient(SyncAccount& account, std::chrono::milliseconds defaultTimeout = kDefaultTimeout);

    // `app`: "pebbla" for notes, tags and this app's settings; "kestrune" for the shared settings.
    QCoro::Task<SyncPushResponse> pushBatch(QString app, SyncPushRequest request);
    QCoro::Task<SyncPullPage> pullPage(QString app, qint64 since);
    QCoro::Task<SyncSnapshotPage> snapshotPage(QString app, std::optional<QString> after);

    SyncAccount& account() { return account_; }

    // The error an answer of status 400 or above stands for: "error" (default "internal"), "message"
    // (default "bad_response"), the object "details" or else the whole answer, and the retry-after.
    static SyncApiException errorOf(const SyncHttpReply& reply);

  private:
    QCoro::Task<Json> call(SyncHttpRequest request);

    SyncAccount& account_;
    std::chrono::milliseconds defaultTimeout_;
};

// The socket's address: the base URL followed by "/v1/sync/pebbla/ws", scheme "wss" for "https" and
// "ws" for anything else.
QUrl syncSocketUrl(const QUrl& base);
// A REST address: the base URL followed by the path, the query added to any the base already has.
QUrl syncRestUrl(const QUrl& base, const QString& path,
                 const std::vector<std::pair<QString, QString>>& query);

}  // namespace pebbla::sync
