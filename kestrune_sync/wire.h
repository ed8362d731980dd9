#pragma once

#include "kestrune_sync/json.h"
#include "platform/runtime/named_error.h"

#include <QDateTime>
#include <QString>

#include <chrono>
#include <exception>
#include <optional>
#include <vector>

namespace pebbla::sync {

// The records the sync engine exchanges with the sync server, the status it publishes, and the error
// kinds of sync and account operations.

// The payload format this build writes and reads; a server holding a newer one ends the pass.
inline constexpr qint64 kSchemaVersion = 1;

// A server answer without a required key, or with a key of the wrong kind. Deliberately none of the
// named sync kinds below: a pass that meets it reports an internal error.
class SyncFormatException : public runtime::NamedError {
  public:
    explicit SyncFormatException(QString detail) : detail_(std::move(detail)) {}
    QString typeName() const override { return QStringLiteral("FormatException"); }
    QString detail() const override { return detail_; }

  private:
    QString detail_;
};

// One record change, pushed and pulled.
struct SyncChange {
    QString entity;  // "tag", "note" or "settings"
    QString uid;
    QString hlc;
    bool deleted = false;
    qint64 schemaVersion = kSchemaVersion;
    std::optional<Json> payload;  // always an object when present; none for a tombstone

    // All six keys in the wire order, "payload" null when there is none.
    Json toJson() const;
    // Throws SyncFormatException. A payload that is not an object reads as none.
    static SyncChange fromJson(const Json& json);
    // "SyncChange(note:<uid> hlc=<hlc> deleted=false v1)"
    QString toString() const;

    bool operator==(const SyncChange&) const = default;
};

// A change of a pull page: also the device that made it ("seq" is checked, not kept).
struct PulledSyncChange {
    SyncChange change;
    QString deviceId;

    static PulledSyncChange fromJson(const Json& json);
    bool operator==(const PulledSyncChange&) const = default;
};

struct SyncPushRequest {
    QString batchId;
    qint64 cursor = 0;
    std::vector<SyncChange> changes;  // in outbox order

    Json toJson() const;
};

struct SyncPushResponse {
    qint64 acceptedUntilSeq = 0;
    qint64 firstSeq = 0;
    std::vector<qint64> rejected;  // positions in the request's "changes"
    qint64 maxSchemaVersion = 0;
    bool replayed = false;

    // Malformed "rejected" entries are skipped; every other key is required.
    static SyncPushResponse fromJson(const Json& json);
    bool operator==(const SyncPushResponse&) const = default;
};

struct SyncPullPage {
    std::vector<PulledSyncChange> changes;
    qint64 nextCursor = 0;
    bool hasMore = false;
    qint64 maxSchemaVersion = 0;

    static SyncPullPage fromJson(const Json& json);
    bool operator==(const SyncPullPage&) const = default;
};

struct SyncSnapshotPage {
    std::vector<SyncChange> state;  // the current version of each record
    std::optional<QString> nextAfter;
    bool hasMore = false;
    qint64 cursor = 0;
    qint64 maxSchemaVersion = 0;

    static SyncSnapshotPage fromJson(const Json& json);
    bool operator==(const SyncSnapshotPage&) const = default;
};

// ---- published status ----

struct SyncError {
    QString code;
    std::optional<QString> message;
    std::optional<int> status;  // HTTP status of an "api" error

    static SyncError internal(const std::exception& error);  // message: the error's kind
    static SyncError network(QString reason) { return {QStringLiteral("network"), std::move(reason), {}}; }
    static SyncError api(int status, QString message) {
        return {QStringLiteral("api"), std::move(message), status};
    }
    static SyncError sessionLost(QString reason) {
        return {QStringLiteral("session_lost"), std::move(reason), {}};
    }
    static SyncError recordRejected(QString reason) {
        return {QStringLiteral("record_rejected"), std::move(reason), {}};
    }
    static SyncError clearFailed() { return {QStringLiteral("clear_failed"), {}, {}}; }

    // "SyncError(api: quota)" or "SyncError(clear_failed)"
    QString toString() const;
    bool operator==(const SyncError&) const = default;
};

enum class SyncState { off, idle, syncing, offline, error, signedOut, needsUpdate, accountSwitchPending };
QString syncStateName(SyncState state);  // "needsUpdate"
QString toString(SyncState state);       // "SyncState.needsUpdate"
std::optional<SyncState> syncStateFromName(QStringView name);

struct SyncStatus;

// The fields a copy changes; a clear flag wins over a value given with it.
struct SyncStatusChange {
    std::optional<SyncState> state = std::nullopt;
    std::optional<QDateTime> lastSyncAt = std::nullopt;
    bool clearLastSyncAt = false;
    std::optional<qint64> pending = std::nullopt;
    std::optional<bool> realtime = std::nullopt;
    std::optional<SyncError> error = std::nullopt;
    bool clearError = false;
};

struct SyncStatus {
    SyncState state = SyncState::off;
    std::optional<QDateTime> lastSyncAt;  // local time of the last successful pass
    qint64 pending = 0;                   // rows in the outbox
    bool realtime = false;                // the live socket is open
    std::optional<SyncError> error;

    SyncStatus copyWith(const SyncStatusChange& change) const;
    // "SyncStatus(SyncState.idle pending=0 realtime=false lastSyncAt=null error=null)"
    QString toString() const;

    // Errors compare by code and message only: an "api" error that differs only in its HTTP status is
    // the same to the user, so it is not published again.
    bool operator==(const SyncStatus& other) const;
};

// ---- error kinds ----

class SyncApiException : public runtime::NamedError {
  public:
    SyncApiException(int status, QString code = QStringLiteral("internal"),
                     QString message = QStringLiteral("bad_response"), Json details = Json::object(),
                     std::optional<std::chrono::seconds> retryAfter = std::nullopt)
        : status_(status),
          code_(std::move(code)),
          message_(std::move(message)),
          details_(std::move(details)),
          retryAfter_(retryAfter) {}

    QString typeName() const override { return QStringLiteral("SyncApiException"); }
    // "SyncApiException(409 conflict: stale)"
    QString detail() const override;

    int status() const { return status_; }
    const QString& code() const { return code_; }
    const QString& message() const { return message_; }
    const Json& details() const { return details_; }
    std::optional<std::chrono::seconds> retryAfter() const { return retryAfter_; }

  private:
    int status_;
    QString code_;
    QString message_;
    Json details_;
    std::optional<std::chrono::seconds> retryAfter_;
};

// Reasons: "socket", "tls", "timeout", "client", "bad_response", "read_only", "websocket".
class SyncNetworkException : public runtime::NamedError {
  public:
    explicit SyncNetworkException(QString reason, std::exception_ptr cause = nullptr)
        : reason_(std::move(reason)), cause_(std::move(cause)) {}
    QString typeName() const override { return QStringLiteral("SyncNetworkException"); }
    QString detail() const override { return reason_; }
    const QString& reason() const { return reason_; }
    const std::exception_ptr& cause() const { return cause_; }

  private:
    QString reason_;
    std::exception_ptr cause_;
};

class SyncSessionLostException : public runtime::NamedError {
  public:
    explicit SyncSessionLostException(QString reason) : reason_(std::move(reason)) {}
    QString typeName() const override { return QStringLiteral("SyncSessionLostException"); }
    QString detail() const override { return reason_; }
    const QString& reason() const { return reason_; }

  private:
    QString reason_;
};

class SyncSignedOutException : public runtime::NamedError {
  public:
    QString typeName() const override { return QStringLiteral("SyncSignedOutException"); }
    // The text form is the bare name.
    QString toString() const override { return typeName(); }
};

// A server answer names a payload version above the one this build reads.
class SyncSchemaTooNewException : public runtime::NamedError {
  public:
    QString typeName() const override { return QStringLiteral("SyncSchemaTooNewException"); }
};

// Throws SyncSchemaTooNewException when `maxSchemaVersion` is above the version this build reads.
void checkSchemaVersion(qint64 maxSchemaVersion);

}  // namespace pebbla::sync
