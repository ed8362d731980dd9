#pragma once

#include "data/notes_database.h"
#include "data/sync/change_recorder.h"
#include "data/sync/hlc.h"
#include "kestrune_sync/entity_store.h"
#include "kestrune_sync/meta_store.h"
#include "kestrune_sync/wire.h"
#include "platform/runtime/clock.h"

#include <qcoro/qcorotask.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace pebbla::sync {

// refusedFuture: the stamp lies further ahead than the clock follows; the record is left out.
enum class ApplyOutcome { applied, parked, skippedOlder, skippedUnknownEntity, tieKeptLocal, refusedFuture };
QString toString(ApplyOutcome outcome);  // "ApplyOutcome.applied"
// The log line of a remote record left out because its stamp lies too far ahead.
void logFarFutureRecord(const QString& entity, const QString& uid);

// (entity, uid)
using SyncRecordKey = std::pair<QString, QString>;

// Decides per remote change whether it replaces the local record: the greater stamp wins; an equal stamp
// counts only with the zero node, and then the contents decide the same way on every device. Changes that
// cannot be applied yet are parked and retried. Synchronous store code for the database thread: the
// caller runs a whole page in one transaction.
class RemoteChangeApplier {
  public:
    RemoteChangeApplier(SyncEntityRegistry& registry, data::HybridLogicalClock& clock, SyncMetaStore& meta,
                        data::SyncChangeRecorder& recorder);

    ApplyOutcome apply(data::Connection& c, const SyncChange& change, qint64 nowMs);

    // A tombstone is greater than a live record; two live records compare by their canonical JSON texts.
    static int compareContent(bool deletedA, const std::optional<Json>& payloadA, bool deletedB,
                              const std::optional<Json>& payloadB);
    // The greater of two stamps, or the one present.
    static std::optional<QString> newerStamp(const std::optional<QString>& a,
                                             const std::optional<QString>& b);
    // True when the payload names a parent record this device lacks or has deleted.
    bool missingParents(data::Connection& c, const SyncableKind& kind, const std::optional<Json>& payload);
    // Writes each local winner of a tie again with a new stamp and queues it, so it reaches the server.
    void requeueLocalWinners(data::Connection& c, const std::vector<SyncRecordKey>& winners, qint64 nowMs);
    // Writes parked live records whose turn has come; returns how many were written. Does nothing unless
    // a retry is due.
    int retryParked(data::Connection& c, qint64 nowMs);

    // The engine sets this when it starts (records parked in earlier runs are retried by the first page).
    void markParkedRetryDue() { parkedRetryDue_ = true; }
    bool parkedRetryDue() const { return parkedRetryDue_; }

    data::HybridLogicalClock& clock() { return clock_; }

  private:
    SyncEntityRegistry& registry_;
    data::HybridLogicalClock& clock_;
    SyncMetaStore& meta_;
    data::SyncChangeRecorder& recorder_;
    std::atomic<bool> parkedRetryDue_{false};
};

struct PullPageResult {
    int applied = 0;
    bool settingsApplied = false;  // family settings are due for an exchange
    bool operator==(const PullPageResult&) const = default;
};

// The uids a snapshot listed, per entity.
using SnapshotSeen = std::map<QString, std::set<QString>>;

// What a sync pass does with the local database below the network: applying pull and snapshot pages,
// finishing a snapshot, and both purges. Each page is one synchronous database job: one transaction for
// its changes, parking and cursor, with the clock's saves deferred to its end. The synchronous forms run
// inside a job; the awaitable forms read the time on the calling thread and run one job.
class SyncPageApplier {
  public:
    SyncPageApplier(data::NotesDatabase& database, runtime::Clock& clock, data::ClockPersistence& persistence,
                    SyncMetaStore& meta, SyncEntityRegistry& registry, RemoteChangeApplier& applier);

    // Throws SyncSchemaTooNewException before writing anything when the page is too new. Skips the
    // device's own changes; writes "cursor" = the page's next cursor in the same transaction.
    PullPageResult applyPullPage(data::Connection& c, const SyncPullPage& page, const QString& ownDeviceId,
                                 qint64 nowMs);
    // Adds the page's uids to `seen` (only once the page has committed).
    void applySnapshotPage(data::Connection& c, const SyncSnapshotPage& page, SnapshotSeen& seen,
                           qint64 nowMs);
    // After the last page: local records the snapshot did not list and that have no queued change become
    // tombstones (not queued: the server already lacks them); parked records it did not list are dropped;
    // "cursor" becomes `newCursor` and "snapshot_pending" is removed.
    void finishSnapshot(data::Connection& c, const SnapshotSeen& seen, qint64 newCursor, qint64 nowMs);

    // Deletes parked records older than 90 days; returns how many.
    qint64 purgeOldParked(data::Connection& c, qint64 nowMs);
    // The tombstones of `entity` that no device can need any more.
    QStringList purgeableTombstones(data::Connection& c, const QString& entity,
                                    const std::vector<std::pair<QString, qint64>>& tombstones, qint64 nowMs);
    // Deletes the purgeable tombstones of notes, then of tags.
    void purgeTombstones(data::Connection& c, qint64 nowMs);

    QCoro::Task<PullPageResult> applyPullPage(SyncPullPage page, QString ownDeviceId);
    QCoro::Task<void> applySnapshotPage(SyncSnapshotPage page, std::shared_ptr<SnapshotSeen> seen);
    QCoro::Task<void> finishSnapshot(SnapshotSeen seen, qint64 newCursor);

    // Fetches the snapshot page that starts after a position (none: the first page).
    using SnapshotFetch = std::function<QCoro::Task<SyncSnapshotPage>(std::optional<QString> after)>;
    // The whole snapshot over `fetch`: every page in its own job, the cursor of the first page, paging
    // until "has_more" is false or "next_after" is none or repeats, then finishSnapshot. A failure before
    // the end leaves the cursor and "snapshot_pending" as they were.
    QCoro::Task<void> runSnapshot(SnapshotFetch fetch);
    // Failures are swallowed; the time of the attempt counts either way (a failing purge is not retried
    // within the day).
    QCoro::Task<void> purgeOldParked();
    // True when no parked purge has run in this app run, or the last one is 24 hours old.
    bool parkedPurgeDue() const;
    // Failures are logged ("sync: falha ao purgar as lápides: ...") and end the purge.
    QCoro::Task<void> purgeTombstones();

  private:
    template <typename Work>
    auto inPageTransaction(data::Connection& c, Work&& work) -> decltype(work());

    data::NotesDatabase& database_;
    runtime::Clock& clock_;
    data::ClockPersistence& persistence_;
    SyncMetaStore& meta_;
    SyncEntityRegistry& registry_;
    RemoteChangeApplier& applier_;
    std::optional<qint64> lastParkedPurgeMs_;
};

inline constexpr qint64 kPurgeAgeMs = 90LL * 24 * 60 * 60 * 1000;  // 7,776,000,000,000 µs

}  // namespace pebbla::sync
