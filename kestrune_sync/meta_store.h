#pragma once

#include "data/sql/connection.h"
#include "kestrune_sync/json.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace pebbla::sync {

// A row of sync_outbox: a record with a local change the server has not confirmed yet.
struct OutboxEntry {
    QString entity;
    QString uid;
    std::optional<QString> batchId;  // set while a push batch carrying it is in flight

    // "OutboxEntry(note:<uid> batch=null)"
    QString toString() const;
    bool operator==(const OutboxEntry&) const = default;
};

// A row of sync_parked: a remote change held back (a note whose tags are missing, or a tombstone of a
// record this device never had).
struct ParkedRecord {
    QString entity;
    QString uid;
    QString hlc;
    std::optional<Json> payload;  // none: a remote tombstone
    qint64 parkedAt = 0;          // milliseconds since the epoch

    // "ParkedRecord(note:<uid> vivo)" or "... lápide)"
    QString toString() const;
    bool operator==(const ParkedRecord&) const = default;
};

// What the engine publishes from the tables when it starts.
struct SyncStartState {
    qint64 cursor = 0;                   // 0 when absent or not a number
    std::optional<qint64> lastSyncAtMs;  // none when absent or not a number
    qint64 pending = 0;                  // rows in the outbox

    bool operator==(const SyncStartState&) const = default;
};

// The one owner of the sync engine's three tables (sync_outbox, sync_meta, sync_parked). Every operation
// is synchronous store code for the database thread and takes the running job's connection, so a page of
// remote changes, its parking and its cursor commit in one transaction. Every operation goes through
// withTables: the tables are made on first use and again when they vanish behind the store's back.
class SyncMetaStore {
  public:
    // Creates the tables when this store has not done so yet in this run.
    void ensureTables(data::Connection& c);

    // Runs `work`; when it fails on a missing table, makes the tables and runs it once more (its result
    // or error is then the outcome). Any other error passes unchanged.
    template <typename Work>
    auto withTables(data::Connection& c, Work&& work) -> decltype(work()) {
        ensureTables(c);
        try {
            return work();
        } catch (const data::SqliteException& error) {
            if (!isMissingTable(error)) throw;
        }
        tablesReady_ = false;
        ensureTables(c);
        return work();
    }

    // ---- metadata ----
    std::optional<QString> get(data::Connection& c, const QString& key);
    // None deletes the key; the empty text is a value like any other.
    void set(data::Connection& c, const QString& key, const std::optional<QString>& value);
    // Deletes every key but those given (all of them for an empty set).
    void clearMetaExcept(data::Connection& c, const std::set<QString>& keep);

    // "cursor", "last_sync_at" and the pending count, read at engine start (the clock has its own load).
    SyncStartState readStartState(data::Connection& c);

    // ---- outbox ----
    void enqueue(data::Connection& c, const QString& entity, const QString& uid, qint64 atMs);
    // One transaction; nothing for an empty list.
    void enqueueAll(data::Connection& c, const QString& entity, const QStringList& uids, qint64 atMs);
    qint64 countPending(data::Connection& c);
    // The rows of the batch whose oldest row is oldest; empty when no batch is in flight.
    std::vector<OutboxEntry> inFlightBatch(data::Connection& c);
    std::vector<OutboxEntry> unbatched(data::Connection& c, int limit);
    // One transaction; nothing for an empty list.
    void assignBatch(data::Connection& c, const QString& batchId, const std::vector<OutboxEntry>& entries);
    void releaseBatch(data::Connection& c, const QString& batchId);
    // Deletes the confirmed rows and releases those queued again while in flight, in one transaction.
    void finishBatch(data::Connection& c, const QString& batchId);
    void dropOutboxRow(data::Connection& c, const QString& entity, const QString& uid);
    std::set<QString> queuedUids(data::Connection& c, const QString& entity);
    void clearOutbox(data::Connection& c);

    // ---- parked records ----
    void park(data::Connection& c, const ParkedRecord& record);
    std::optional<ParkedRecord> parked(data::Connection& c, const QString& entity, const QString& uid);
    // Live parked records by parkedAt, entity, uid.
    std::vector<ParkedRecord> parkedLive(data::Connection& c);
    void unpark(data::Connection& c, const QString& entity, const QString& uid);
    // Deletes the rows parked before the cut-off; returns how many.
    qint64 purgeParkedBefore(data::Connection& c, qint64 cutoffMs);
    // Deletes every parked row whose uid is not listed under its entity; returns how many.
    qint64 unparkAllExcept(data::Connection& c, const std::map<QString, std::set<QString>>& keep);
    void clearParked(data::Connection& c);

  private:
    static bool isMissingTable(const data::SqliteException& error);

    std::atomic<bool> tablesReady_{false};
};

}  // namespace pebbla::sync
