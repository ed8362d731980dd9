/*
 * Merges changes from the server into the local database and removes parked records and tombstones
 * that are no longer needed. An awaitable method reads the time and starts a database job; the
 * synchronous method of the same name then passes the page's changes one by one to the applier,
 * requeues the local winners of ties and retries parked records, all in one transaction. A pull
 * page saves its cursor in that transaction, while a snapshot collects the listed uids over its
 * pages and moves the cursor only at the end. Both classes share the meta store and the flag that
 * says a parked retry is due.
 */
#include "kestrune_sync/remote_apply.h"

#include "platform/runtime/log.h"
#include "platform/runtime/log_areas.h"

namespace pebbla::sync {

using data::Connection;
using data::HlcStamp;

namespace {

const QString kCursorKey = QStringLiteral("cursor");
const QString kSnapshotPendingKey = QStringLiteral("snapshot_pending");
const QString kSettingsEntity = QStringLiteral("settings");

// The zero node names no device: such stamps come from values every device may have made alike.
bool endsInZeroNode(const QString& stamp) {
    // Built once. The size check makes a stamp shorter than the node text a plain mismatch.
    static const QString zero = HlcStamp::zeroNode();
    return stamp.size() >= zero.size() && QStringView(stamp).right(zero.size()) == zero;
}

}  // namespace

void logFarFutureRecord(const QString& entity, const QString& uid) {
    // Entity and uid only: never the record's content.
    runtime::logFailure(runtime::area::sync, u"registro com carimbo muito à frente do relógio, não aplicado",
                        entity + QLatin1Char(' ') + uid);
}

QString toString(ApplyOutcome outcome) {
    switch (outcome) {
        case ApplyOutcome::applied:
            return QStringLiteral("ApplyOutcome.applied");
        case ApplyOutcome::parked:
            return QStringLiteral("ApplyOutcome.parked");
        case ApplyOutcome::skippedOlder:
            return QStringLiteral("ApplyOutcome.skippedOlder");
        case ApplyOutcome::skippedUnknownEntity:
            return QStringLiteral("ApplyOutcome.skippedUnknownEntity");
        case ApplyOutcome::tieKeptLocal:
            return QStringLiteral("ApplyOutcome.tieKeptLocal");
        case ApplyOutcome::refusedFuture:
            return QStringLiteral("ApplyOutcome.refusedFuture");
    }
    // Reached only by a value outside the enum. The switch has no default label, so compilers that
    // warn about unhandled enum values will point at a newly added outcome.
    return QString();
}

// ---- one change ----

RemoteChangeApplier::RemoteChangeApplier(SyncEntityRegistry& registry, data::HybridLogicalClock& clock,
                                         SyncMetaStore& meta, data::SyncChangeRecorder& recorder)
    : registry_(registry), clock_(clock), meta_(meta), recorder_(recorder) {}

// Runs inside the caller's transaction, because writing a record and parking or unparking it must
// succeed or fail together. The refused and skipped outcomes, and a tie kept locally, return
// before anything is written to the record or the parking.
ApplyOutcome RemoteChangeApplier::apply(Connection& c, const SyncChange& change, qint64 nowMs) {
    // Later local stamps must be greater than anything seen from other devices. A stamp the clock will
    // not follow (a device's clock days ahead) is not applied: the next local edit of the record would be
    // stamped below it and lose everywhere else.
    if (!clock_.observe(change.hlc)) {
        logFarFutureRecord(change.entity, change.uid);
        return ApplyOutcome::refusedFuture;
    }
    // Looked up after the clock has observed the stamp, so even a change of an unknown entity
    // pushes later local stamps forward.
    SyncableKind* kind = registry_.kindFor(change.entity);
    if (kind == nullptr) return ApplyOutcome::skippedUnknownEntity;

    const auto local = kind->read(c, change.uid);
    const auto parked = meta_.parked(c, change.entity, change.uid);
    // The change has to beat both the stored record and a parked one, since either may be ahead.
    // With a local stamp of 5 and a parked one of 8, an incoming 7 is skipped although it is newer
    // than the stored record.
    const auto newest = newerStamp(local ? std::optional(local->hlc) : std::nullopt,
                                   parked ? std::optional(parked->hlc) : std::nullopt);
    if (newest) {
        const int r = HlcStamp::compareTo(change.hlc, *newest);
        if (r < 0) return ApplyOutcome::skippedOlder;
        if (r == 0) {
            // The same stamp from a device is the same version, already here.
            if (!endsInZeroNode(change.hlc)) return ApplyOutcome::skippedOlder;
            // Finds which side holds the tied stamp; if the local record does not, the parked one
            // must exist, so reading it is valid. A parked record without a payload stands for a
            // deletion.
            const bool localHolds = local && local->hlc == *newest;
            const bool mineDeleted = localHolds ? local->deleted : !parked->payload.has_value();
            const std::optional<Json>& minePayload = localHolds ? local->payload : parked->payload;
            const int t = compareContent(change.deleted, change.payload, mineDeleted, minePayload);
            if (t == 0) return ApplyOutcome::skippedOlder;
            // Only a winning local record is reported as a tie, so that the page code stamps it
            // anew and queues it. A parked winner came from a remote change itself and needs no
            // upload. A positive result falls through, and the change is written.
            if (t < 0) return localHolds ? ApplyOutcome::tieKeptLocal : ApplyOutcome::skippedOlder;
        }
    }

    if (!change.deleted) {
        // Written even while a parent is missing, and kept parked so it is written again once they arrive.
        const bool missing = missingParents(c, *kind, change.payload);
        kind->apply(c, change.uid, false, change.hlc, change.payload, nowMs);
        if (missing) {
            meta_.park(c, ParkedRecord{change.entity, change.uid, change.hlc, change.payload, nowMs});
        } else if (parked) {
            meta_.unpark(c, change.entity, change.uid);
        }
        // Any live record just written may be the parent a parked one waits for, so the next retry
        // has to look again.
        parkedRetryDue_ = true;
        return ApplyOutcome::applied;
    }
    // Deletions skip the parent check and leave the retry flag alone: a tombstone needs no parent,
    // and a deleted parent still counts as missing.
    if (local) {
        kind->apply(c, change.uid, true, change.hlc, std::nullopt, nowMs);
        if (parked) meta_.unpark(c, change.entity, change.uid);
        return ApplyOutcome::applied;
    }
    // A tombstone of a record never seen here: kept, so an older live version arriving later loses to it.
    meta_.park(c, ParkedRecord{change.entity, change.uid, change.hlc, std::nullopt, nowMs});
    return ApplyOutcome::parked;
}

// Returns 1 when A wins, -1 when B wins and 0 for equal content. A tombstone against a live record
// gives 1, and canonical texts that first differ at "a" against "b" give -1. Swapping the sides
// flips the sign, so two devices holding the two versions pick the same one.
int RemoteChangeApplier::compareContent(bool deletedA, const std::optional<Json>& payloadA, bool deletedB,
                                        const std::optional<Json>& payloadB) {
    if (deletedA != deletedB) return deletedA ? 1 : -1;
    if (deletedA) return 0;
    static const Json empty = Json::object();
    const QString a = canonicalJson(payloadA ? *payloadA : empty);
    const QString b = canonicalJson(payloadB ? *payloadB : empty);
    const int order = a.compare(b);  // UTF-16 code units
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

// On equal stamps the first argument is returned; with neither present the result is empty.
std::optional<QString> RemoteChangeApplier::newerStamp(const std::optional<QString>& a,
                                                       const std::optional<QString>& b) {
    if (!a) return b;
    if (!b) return a;
    return HlcStamp::compareTo(*a, *b) >= 0 ? a : b;
}

// One missing or deleted parent is enough. Parents of an entity the registry does not know are
// passed over, since no later change of that entity could be applied here and the record would
// wait for nothing.
bool RemoteChangeApplier::missingParents(Connection& c, const SyncableKind& kind,
                                         const std::optional<Json>& payload) {
    for (const auto& parent : kind.parents()) {
        SyncableKind* parentKind = registry_.kindFor(parent.entity);
        if (parentKind == nullptr) continue;
        for (const auto& uid : parentUids(payload, parent)) {
            const auto record = parentKind->read(c, uid);
            if (!record || record->deleted) return true;
        }
    }
    return false;
}

// The tied stamp cannot settle the matter on the other devices, so the record gets a new one. That
// stamp is greater than the tied one, because apply let the clock observe it first. The write
// comes before the recording, so the queue entry refers to a record that already carries its new
// stamp.
void RemoteChangeApplier::requeueLocalWinners(Connection& c, const std::vector<SyncRecordKey>& winners,
                                              qint64 nowMs) {
    for (const auto& [entity, uid] : winners) {
        SyncableKind* kind = registry_.kindFor(entity);
        if (kind == nullptr) continue;
        const auto local = kind->read(c, uid);
        if (!local) continue;
        kind->apply(c, uid, local->deleted, clock_.nextStampText(),
                    local->deleted ? std::nullopt : local->payload, nowMs);
        recorder_.record(c, entity, uid);
    }
}

// The flag is taken and cleared in one step before the work; if the page rolls back,
// inPageTransaction sets it again. Only live parked records are retried, while parked tombstones
// stay where they are to hold off older versions.
int RemoteChangeApplier::retryParked(Connection& c, qint64 nowMs) {
    if (!parkedRetryDue_.exchange(false)) return 0;
    int written = 0;
    std::vector<ParkedRecord> records = meta_.parkedLive(c);
    // Progress counts only real writes: a parked payload the kind cannot read, with its parents still
    // missing, would otherwise count as progress on every sweep and the loop would never end. Each record is
    // written at most once while its parents stay missing, so the sweeps are bounded; the cap only guards
    // against a kind that reads back another stamp than the one it wrote.
    std::size_t sweepsLeft = records.size() + 1;
    // A record written in one sweep may be the parent another one waits for, so sweeps repeat
    // until one writes nothing.
    for (;;) {
        bool progress = false;
        for (const auto& p : records) {
            SyncableKind* kind = registry_.kindFor(p.entity);
            if (kind == nullptr) continue;
            const auto local = kind->read(c, p.uid);
            // The stored record has moved past the parked version, so writing the parked one would
            // bring back older content. An equal stamp goes on, since its parents may have arrived
            // in the meantime.
            if (local && HlcStamp::compareTo(local->hlc, p.hlc) > 0) {
                meta_.unpark(c, p.entity, p.uid);
                continue;
            }
            const bool missing = missingParents(c, *kind, p.payload);
            if (local && local->hlc == p.hlc && missing) continue;  // written already, still waiting
            const bool wrote = kind->apply(c, p.uid, false, p.hlc, p.payload, nowMs);
            // With its parents present the record has nothing left to wait for and leaves the
            // parking, whether or not the kind wrote it.
            if (!missing) meta_.unpark(c, p.entity, p.uid);
            if (wrote) {
                progress = true;
                ++written;
            }
        }
        // With 3 records at the start the counter begins at 4, so at most 4 sweeps run.
        if (!progress || --sweepsLeft == 0) return written;
        records = meta_.parkedLive(c);
    }
}

// ---- pages ----

SyncPageApplier::SyncPageApplier(data::NotesDatabase& database, runtime::Clock& clock,
                                 data::ClockPersistence& persistence, SyncMetaStore& meta,
                                 SyncEntityRegistry& registry, RemoteChangeApplier& applier)
    : database_(database),
      clock_(clock),
      persistence_(persistence),
      meta_(meta),
      registry_(registry),
      applier_(applier) {}

template <typename Work>
auto SyncPageApplier::inPageTransaction(Connection& c, Work&& work) -> decltype(work()) {
    // A page that rolls back also undoes the unparking of its retry, so the retry stays due.
    const bool retryWasDue = applier_.parkedRetryDue();
    try {
        // The transaction runs inside the clock's batch, and the result of the work is handed
        // through both. The retry flag lives in memory, out of reach of a rollback, which is why
        // it is restored by hand below.
        return persistence_.batch(c, [&] { return c.transaction(work); });
    } catch (...) {
        if (retryWasDue) applier_.markParkedRetryDue();
        throw;
    }
}

PullPageResult SyncPageApplier::applyPullPage(Connection& c, const SyncPullPage& page,
                                              const QString& ownDeviceId, qint64 nowMs) {
    // Checked before the transaction opens, so a page that is too new changes neither records nor
    // cursor.
    checkSchemaVersion(page.maxSchemaVersion);
    return inPageTransaction(c, [&] {
        PullPageResult result;
        std::vector<SyncRecordKey> winners;
        for (const auto& pulled : page.changes) {
            // The cursor still moves past skipped changes, so they are not pulled again.
            if (pulled.deviceId == ownDeviceId) continue;  // this device's own change coming back
            const ApplyOutcome outcome = applier_.apply(c, pulled.change, nowMs);
            if (outcome == ApplyOutcome::applied) {
                ++result.applied;
                if (pulled.change.entity == kSettingsEntity) result.settingsApplied = true;
            } else if (outcome == ApplyOutcome::tieKeptLocal) {
                winners.emplace_back(pulled.change.entity, pulled.change.uid);
            }
        }
        // Runs after the whole loop, so the new stamps are greater than those of all changes the
        // clock followed in this page.
        applier_.requeueLocalWinners(c, winners, nowMs);
        applier_.retryParked(c, nowMs);
        // Committed together with the page's changes: a pass that fails later resumes after this page.
        meta_.set(c, kCursorKey, QString::number(page.nextCursor));
        return result;
    });
}

void SyncPageApplier::applySnapshotPage(Connection& c, const SyncSnapshotPage& page, SnapshotSeen& seen,
                                        qint64 nowMs) {
    checkSchemaVersion(page.maxSchemaVersion);
    SnapshotSeen listed;
    inPageTransaction(c, [&] {
        std::vector<SyncRecordKey> winners;
        for (const auto& change : page.state) {
            // Listed before the outcome is known: a record skipped as older or refused still
            // exists on the server, and leaving it out would make finishSnapshot turn the local
            // copy into a tombstone.
            listed[change.entity].insert(change.uid);
            if (applier_.apply(c, change, nowMs) == ApplyOutcome::tieKeptLocal) {
                winners.emplace_back(change.entity, change.uid);
            }
        }
        applier_.requeueLocalWinners(c, winners, nowMs);
        applier_.retryParked(c, nowMs);
    });
    // Runs after the commit, so a page that threw adds nothing. Uids already seen are not added
    // twice.
    for (auto& [entity, uids] : listed) seen[entity].merge(uids);
}

// Works in two stages: first the tombstones, then the cursor and flags. With local records a, b
// and c, where the snapshot listed a and b has a queued change, only c becomes a tombstone. An
// entity the snapshot never mentioned loses all its records that are not queued.
void SyncPageApplier::finishSnapshot(Connection& c, const SnapshotSeen& seen, qint64 newCursor,
                                     qint64 nowMs) {
    static const std::set<QString> none;
    persistence_.batch(c, [&] {
        for (SyncableKind* kind : registry_.kinds()) {
            const QString entity = kind->entity();
            const auto found = seen.find(entity);
            const std::set<QString>& listed = found == seen.end() ? none : found->second;
            // A record with a queued change stays: that change has not reached the server yet.
            const std::set<QString> queued = meta_.queuedUids(c, entity);
            for (const auto& uid : kind->listUids(c)) {
                if (listed.contains(uid) || queued.contains(uid)) continue;
                // One transaction per record, so a failure half way keeps the tombstones already
                // written. A repeated run passes over them because they read as deleted.
                c.transaction([&] {
                    const auto local = kind->read(c, uid);
                    if (!local || local->deleted) return;
                    kind->apply(c, uid, true, applier_.clock().nextStampText(), std::nullopt, nowMs);
                });
            }
        }
    });
    // Last on purpose: cursor, parking and pending flag change together, and only once all the
    // tombstones are in place. A failure before this point leaves the snapshot marked as pending.
    c.transaction([&] {
        meta_.unparkAllExcept(c, seen);
        meta_.set(c, kCursorKey, QString::number(newCursor));
        meta_.set(c, kSnapshotPendingKey, std::nullopt);
    });
}

qint64 SyncPageApplier::purgeOldParked(Connection& c, qint64 nowMs) {
    return meta_.purgeParkedBefore(c, nowMs - kPurgeAgeMs);
}

// Without an account all tombstones qualify whatever their age, and their outbox rows go with
// them. With one, a tombstone must be past the purge age and not queued, since a queued deletion
// has yet to reach the server.
QStringList SyncPageApplier::purgeableTombstones(Connection& c, const QString& entity,
                                                 const std::vector<std::pair<QString, qint64>>& tombstones,
                                                 qint64 nowMs) {
    QStringList uids;
    if (tombstones.empty()) return uids;
    if (!meta_.get(c, QStringLiteral("owner_user_id")) && !meta_.get(c, QStringLiteral("user_id"))) {
        // No account owns this database: no device can need its tombstones.
        for (const auto& [uid, deletedAt] : tombstones) {
            meta_.dropOutboxRow(c, entity, uid);
            uids.push_back(uid);
        }
        return uids;
    }
    const std::set<QString> queued = meta_.queuedUids(c, entity);
    const qint64 cutoffMs = nowMs - kPurgeAgeMs;
    for (const auto& [uid, deletedAt] : tombstones) {
        // deletedAt is in seconds and the cutoff in milliseconds. At nowMs 8,000,000,000 the
        // cutoff is 224,000,000, so a deletion at 200,000 s (200,000,000 ms) qualifies; one
        // exactly at the cutoff does not.
        if (!queued.contains(uid) && deletedAt * 1000 < cutoffMs) uids.push_back(uid);
    }
    return uids;
}

void SyncPageApplier::purgeTombstones(Connection& c, qint64 nowMs) {
    SyncEntityStore& store = registry_.store();
    const std::pair<TombstoneTable, QString> tables[] = {{TombstoneTable::note, QStringLiteral("note")},
                                                         {TombstoneTable::tag, QStringLiteral("tag")}};
    // Captured by name: clang 14 cannot capture a structured binding in the lambda.
    for (const auto& [table, entity] : tables) {
        // Choosing and deleting share a transaction, so dropped outbox rows and deleted tombstones
        // commit together. Each table has its own, so a failure with the tags leaves the purge of
        // the notes in place.
        c.transaction([&, table = table, &entity = entity] {
            const auto tombstones = store.tombstones(c, table);
            store.deleteTombstones(c, table, purgeableTombstones(c, entity, tombstones, nowMs));
        });
    }
}

// ---- as database jobs ----

QCoro::Task<PullPageResult> SyncPageApplier::applyPullPage(SyncPullPage page, QString ownDeviceId) {
    const qint64 nowMs = clock_.nowMs();
    // The page and device id move into the job, which therefore does not depend on the caller's
    // copies.
    auto job = database_.run([this, page = std::move(page), ownDeviceId = std::move(ownDeviceId),
                              nowMs](Connection& c) { return applyPullPage(c, page, ownDeviceId, nowMs); });
    co_return co_await std::move(job);
}

QCoro::Task<void> SyncPageApplier::applySnapshotPage(SyncSnapshotPage page,
                                                     std::shared_ptr<SnapshotSeen> seen) {
    const qint64 nowMs = clock_.nowMs();
    // The job holds its own share of the set, so the set lives as long as the job does.
    // runSnapshot awaits each page before fetching the next, so no two of its jobs touch the set
    // at once.
    auto job = database_.run([this, page = std::move(page), seen, nowMs](Connection& c) {
        applySnapshotPage(c, page, *seen, nowMs);
    });
    co_await std::move(job);
}

QCoro::Task<void> SyncPageApplier::finishSnapshot(SnapshotSeen seen, qint64 newCursor) {
    const qint64 nowMs = clock_.nowMs();
    auto job = database_.run([this, seen = std::move(seen), newCursor, nowMs](Connection& c) {
        finishSnapshot(c, seen, newCursor, nowMs);
    });
    co_await std::move(job);
}

QCoro::Task<void> SyncPageApplier::runSnapshot(SnapshotFetch fetch) {
    auto seen = std::make_shared<SnapshotSeen>();
    std::optional<QString> after;
    std::optional<qint64> newCursor;
    for (;;) {
        auto fetching = fetch(after);
        const SyncSnapshotPage page = co_await std::move(fetching);
        // Checked before the cursor is taken, so a snapshot that is too new stops without starting
        // a job for that page.
        checkSchemaVersion(page.maxSchemaVersion);
        // Only the first page's cursor counts: later pages may stand at a later sequence than the state
        // the first ones described.
        if (!newCursor) newCursor = page.cursor;
        auto applying = applySnapshotPage(page, seen);
        co_await std::move(applying);
        // A position that repeats would fetch the same page for ever, so it ends the paging just
        // as a missing one does.
        if (!page.hasMore || !page.nextAfter || page.nextAfter == after) break;
        after = page.nextAfter;
    }
    // Reached only after all fetched pages have committed. The loop body runs at least once, so
    // the cursor is set by now.
    auto finishing = finishSnapshot(*seen, *newCursor);
    co_await std::move(finishing);
}

QCoro::Task<void> SyncPageApplier::purgeOldParked() {
    const qint64 nowMs = clock_.nowMs();
    // Set before the job starts, so parkedPurgeDue already answers false while the purge is still
    // running.
    lastParkedPurgeMs_ = nowMs;
    try {
        auto job = database_.run([this, nowMs](Connection& c) { purgeOldParked(c, nowMs); });
        co_await std::move(job);
    } catch (...) {
        // Swallowed: the purge runs again tomorrow.
    }
}

bool SyncPageApplier::parkedPurgeDue() const {
    // Counted from the start of the last attempt; at exactly 86,400,000 ms the purge is due again.
    return !lastParkedPurgeMs_ || clock_.nowMs() - *lastParkedPurgeMs_ >= 24LL * 60 * 60 * 1000;
}

QCoro::Task<void> SyncPageApplier::purgeTombstones() {
    const qint64 nowMs = clock_.nowMs();
    try {
        auto job = database_.run([this, nowMs](Connection& c) { purgeTombstones(c, nowMs); });
        co_await std::move(job);
    } catch (const std::exception& error) {
        runtime::logFailure(runtime::area::sync, u"falha ao purgar as lápides", error);
    }
}

}  // namespace pebbla::sync
