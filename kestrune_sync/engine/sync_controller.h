#pragma once

#include "data/listeners.h"
#include "data/notes_database.h"
#include "data/sync/change_recorder.h"
#include "data/sync/hlc.h"
#include "kestrune_sync/engine/sync_account.h"
#include "kestrune_sync/engine/sync_api_client.h"
#include "kestrune_sync/engine/sync_socket.h"
#include "kestrune_sync/entity_store.h"
#include "kestrune_sync/meta_store.h"
#include "kestrune_sync/remote_apply.h"
#include "kestrune_sync/wire.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/scheduler.h"
#include "platform/runtime/serial_queue.h"
#include "platform/runtime/shared_result.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace pebbla::sync {

class SettingsSync;

// Another user signed in while the previous owner's changes were unsent.
struct PendingAccountSwitch {
    qint64 unsent = 0;
    QString toString() const;  // "PendingAccountSwitch(unsent=3)"
    bool operator==(const PendingAccountSwitch&) const = default;
};

enum class SignOutStatus { notSignedIn, signedOut, unsentChanges };
QString toString(SignOutStatus status);  // "SignOutStatus.signedOut"

struct SignOutResult {
    SignOutStatus status = SignOutStatus::notSignedIn;
    qint64 unsent = 0;
    bool offline = false;  // the engine was offline after the last attempt to send
    bool cleared = false;  // the local notes data was wiped
    // "SignOutResult(SignOutStatus.signedOut unsent=0 offline=false cleared=true)"
    QString toString() const;
    bool operator==(const SignOutResult&) const = default;
};

// What one device's engine works over: its database and the sync data layer on it, its account, its time.
struct SyncEngineParts {
    data::NotesDatabase& database;
    runtime::Clock& clock;
    runtime::Scheduler& scheduler;
    data::HybridLogicalClock& hlc;
    data::ClockPersistence& persistence;
    data::OutboxChangeRecorder& recorder;
    SyncMetaStore& meta;
    SyncEntityRegistry& registry;
    RemoteChangeApplier& applier;
    SyncPageApplier& pages;
    SyncAccount& account;
    SyncApiClient& api;
    SettingsSync* settings = nullptr;  // the settings kind with its family exchange, when synced
};

// The sync engine: binds the local database to the signed-in account, runs one pass at a time (first-sync
// enqueue, push, pull with snapshot, settings), retries failed passes with back-off, keeps the socket,
// and publishes its status. Everything runs on the UI thread; every page of database work is one job.
class SyncController : public QObject {
    Q_OBJECT
  public:
    static constexpr std::chrono::milliseconds kLocalChangeDelay{2'000};
    static constexpr std::chrono::milliseconds kFirstRetryDelay{2'000};
    static constexpr std::chrono::milliseconds kLongestRetryDelay{60'000};
    // Push limits.
    static constexpr int kRowsPerRead = 500;
    static constexpr int kChangesPerBatch = 100;
    static constexpr qint64 kBytesPerBatch = 262'144;
    static constexpr qint64 kBytesPerPayload = 65'536;
    static constexpr int kFutureRestamps = 2;
    static constexpr int kConflictsPerPush = 3;

    explicit SyncController(SyncEngineParts parts, QObject* parent = nullptr);
    ~SyncController() override;

    // Once: tables, device id, saved state, parked purge, kinds attached, listeners, then the first bind.
    // A failure before the kinds are attached (the keychain refused the device id, the database failed)
    // leaves the engine uninitialised, so a later call starts over.
    QCoro::Task<void> initialise();
    bool initialised() const { return initialised_; }

    // Completes when the pass that covers this request has ended; never fails.
    QCoro::Task<void> requestSync();
    runtime::SharedResult<> requestSyncResult();
    void scheduleRetry(std::optional<std::chrono::milliseconds> explicitDelay = std::nullopt);
    bool isBlocked() const;
    // Appends a bind of the engine to that user to the bind chain.
    runtime::SharedResult<> bind(std::optional<QString> userId, bool force);
    void refreshPending();
    // The window became active again: reconnect the socket at once and ask for a pass.
    void onAppResumed();
    // Started, not connected and not connecting: connect the socket now, without the back-off wait.
    void reconnectNow() { socket_->reconnectNow(); }

    // Throws when the server logout fails for another reason than the network or the session, and when
    // the local reset fails after the session went (the reset then stays owed for the next start).
    QCoro::Task<SignOutResult> signOut(bool force);
    QCoro::Task<QString> deleteAccount(QString confirm);
    QCoro::Task<std::optional<PendingAccountSwitch>> pendingSwitch();
    QCoro::Task<void> acceptPendingSwitch();
    QCoro::Task<void> cancelPendingSwitch();
    std::optional<PendingAccountSwitch> currentPendingSwitch() const { return pendingSwitch_; }

    const SyncStatus& status() const { return status_; }
    qint64 cursor() const { return cursor_; }
    const QString& deviceId() const { return deviceId_; }
    std::optional<QString> boundUserId() const { return boundUserId_; }
    bool passRunning() const { return running_; }
    std::chrono::milliseconds retryDelay() const { return retryDelay_; }
    bool retryPending() const { return retryTimer_.active(); }
    SyncSocket& socket() { return *socket_; }
    SyncPageApplier& pages() { return parts_.pages; }
    SyncAccount& account() { return parts_.account; }
    runtime::Scheduler& scheduler() { return parts_.scheduler; }

  signals:
    // Delivered through the event loop, never inside the call that changed it; no replay: a new
    // listener reads status().
    void statusChanged(const pebbla::sync::SyncStatus& status);
    void mediaChanged(qint64 seq);

  private:
    void publish(const SyncStatusChange& change);
    void publishStatus(const SyncStatus& status);
    runtime::SharedResult<> startPass();
    QCoro::Task<void> runPass(runtime::SharedResult<> done, std::optional<runtime::SharedResult<>> handed);
    void passFailed(const std::exception_ptr& failure);
    void noteOwnerSessionLost();
    void afterPassEnded();
    QCoro::Task<void> passBody();
    QCoro::Task<void> firstSyncEnqueue();
    QCoro::Task<void> push();
    QCoro::Task<void> pull();
    QCoro::Task<void> snapshot();
    QCoro::Task<void> afterPull();
    QCoro::Task<qint64> countPending();

    struct Rejection {
        QString entity;
        QString uid;
        QString reason;
    };
    std::optional<SyncChange> buildChange(data::Connection& c, const OutboxEntry& row,
                                          std::vector<Rejection>& rejections);
    void noteRejections(const std::vector<Rejection>& rejections);
    void onLocalChange();
    bool signedIn() const;

    QCoro::Task<void> bindTask(std::optional<QString> userId, runtime::SharedResult<> done);
    QCoro::Task<void> bindUser(std::optional<QString> userId);
    QCoro::Task<void> quiesce();
    QCoro::Task<bool> resetLocal();
    // Finishes a reset that was left owed (quiet first); false, with the failure published, when it fails.
    QCoro::Task<bool> finishOwedReset();
    void onResetFailed();
    void cancelTimers();

    // Socket hooks.
    void onHello(qint64 seq, qint64 maxSchemaVersion);
    void onChanged(qint64 seq);

    SyncEngineParts parts_;
    std::unique_ptr<SyncSocket> socket_;
    SyncStatus status_;
    bool initialised_ = false;
    bool initialising_ = false;
    QString deviceId_ = QString(32, QLatin1Char('0'));
    qint64 cursor_ = 0;

    bool running_ = false;
    runtime::SharedResult<> currentPass_;
    bool runAgain_ = false;
    std::optional<runtime::SharedResult<>> runAgainWaiters_;

    runtime::SerialQueue bindQueue_;
    runtime::SharedResult<> lastBind_;
    bool bindRequested_ = false;
    std::optional<QString> requestedUserId_;
    std::optional<QString> boundUserId_;
    bool accountOperation_ = false;
    std::optional<PendingAccountSwitch> pendingSwitch_;
    std::optional<QString> confirmedUserId_;
    bool resetFailed_ = false;
    std::exception_ptr lastResetError_;
    bool snapshotNeeded_ = false;
    bool familySyncDue_ = true;
    bool familySyncDisabled_ = false;
    std::optional<qint64> lastFamilyExchangeMs_;
    std::optional<SyncError> passError_;

    runtime::TimerHandle localChangeTimer_;
    runtime::TimerHandle retryTimer_;
    std::chrono::milliseconds retryDelay_{0};

    data::Subscription outboxSubscription_;
    data::Subscription userSubscription_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace pebbla::sync
