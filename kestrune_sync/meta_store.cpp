/*
 * Keeps the sync queue, its metadata and the parked remote changes in SQL tables, running each
 * operation through withTables so that a missing table is created and the work repeated. Outbox
 * rows start without a batch, are stamped with a batch id when sent, and then are either deleted
 * on confirmation or released to be sent again. Parked rows hold a JSON payload, or NULL for a
 * tombstone, and stay until unparked, purged or cleared. Because work may run twice, the lambdas
 * build their results from scratch on each run.
 */
#include "kestrune_sync/meta_store.h"

#include "data/sync/sync_tables.h"
#include "kestrune_sync/wire.h"

namespace pebbla::sync {

namespace {

using data::Connection;
using data::SqlValue;
using data::Statement;

constexpr const char* kCountPending = "SELECT count(*) AS n FROM sync_outbox";
// entity and uid break ties between equal times, so repeated calls choose the same batch.
constexpr const char* kOldestBatch =
    "SELECT batch_id FROM sync_outbox WHERE batch_id IS NOT NULL ORDER BY enqueued_at, entity, uid LIMIT 1";
constexpr const char* kBatchRows =
    "SELECT entity, uid, enqueued_at, batch_id FROM sync_outbox WHERE batch_id = ? ORDER BY enqueued_at, "
    "entity, uid";
constexpr const char* kUnbatched =
    "SELECT entity, uid, enqueued_at, batch_id FROM sync_outbox WHERE batch_id IS NULL ORDER BY enqueued_at, "
    "entity, uid LIMIT ?";
// Clearing the flag here means that a 1 found later marks a change made after the row joined this
// batch.
constexpr const char* kAssignBatch =
    "UPDATE sync_outbox SET batch_id = ?, changed_after_send = 0 WHERE entity = ? AND uid = ?";
constexpr const char* kReleaseBatch =
    "UPDATE sync_outbox SET batch_id = NULL, changed_after_send = 0 WHERE batch_id = ?";
// A row whose flag is set holds a newer local change than the one sent, so confirming the batch
// must not remove it.
constexpr const char* kDeleteConfirmed =
    "DELETE FROM sync_outbox WHERE batch_id = ? AND changed_after_send = 0";
constexpr const char* kDropOutboxRow = "DELETE FROM sync_outbox WHERE entity = ? AND uid = ?";
constexpr const char* kQueuedUids = "SELECT uid FROM sync_outbox WHERE entity = ?";
constexpr const char* kClearOutbox = "DELETE FROM sync_outbox";
// One row per entity and uid. The hlc is not compared: the record given last replaces the stored
// one, even with a lower hlc.
constexpr const char* kPark =
    "INSERT INTO sync_parked (entity, uid, hlc, payload, parked_at) VALUES (?, ?, ?, ?, ?) ON CONFLICT "
    "(entity, uid) DO UPDATE SET hlc = excluded.hlc, payload = excluded.payload, parked_at = "
    "excluded.parked_at";
constexpr const char* kParked =
    "SELECT entity, uid, hlc, payload, parked_at FROM sync_parked WHERE entity = ? AND uid = ?";
constexpr const char* kParkedLive =
    "SELECT entity, uid, hlc, payload, parked_at FROM sync_parked WHERE payload IS NOT NULL ORDER BY "
    "parked_at, entity, uid";
constexpr const char* kUnpark = "DELETE FROM sync_parked WHERE entity = ? AND uid = ?";
// Must keep the same condition as kDeleteParkedBefore, since this count is what purgeParkedBefore
// reports as deleted.
constexpr const char* kCountParkedBefore = "SELECT count(*) AS n FROM sync_parked WHERE parked_at < ?";
constexpr const char* kDeleteParkedBefore = "DELETE FROM sync_parked WHERE parked_at < ?";
constexpr const char* kAllParked = "SELECT entity, uid FROM sync_parked";
constexpr const char* kClearParked = "DELETE FROM sync_parked";
constexpr const char* kClearMeta = "DELETE FROM sync_meta";

[[noreturn]] void badRow(const char* table, const char* column) {
    throw SyncFormatException(QString::fromUtf8(table) + QStringLiteral(": coluna ") +
                              QString::fromUtf8(column) + QStringLiteral(" de outro tipo"));
}

QString textColumn(Statement& s, int column, const char* table, const char* name) {
    // SQLite can store a value of another type than the column declares, so the type is checked
    // instead of letting the value be converted.
    const SqlValue value = s.value(column);
    if (const auto* text = std::get_if<QString>(&value)) return *text;
    badRow(table, name);
}

OutboxEntry readOutboxEntry(Statement& s) {
    OutboxEntry entry;
    entry.entity = textColumn(s, 0, "sync_outbox", "entity");
    entry.uid = textColumn(s, 1, "sync_outbox", "uid");
    // The time is not kept in the entry, but a row with a wrong type there still fails the read,
    // as its place in the order depends on it.
    if (!std::holds_alternative<qint64>(s.value(2))) badRow("sync_outbox", "enqueued_at");
    if (!s.isNull(3)) entry.batchId = textColumn(s, 3, "sync_outbox", "batch_id");
    return entry;
}

std::vector<OutboxEntry> readOutboxEntries(Statement& s) {
    std::vector<OutboxEntry> entries;
    while (s.step()) entries.push_back(readOutboxEntry(s));
    return entries;
}

// A stored payload must be a JSON object; anything else fails the read with the parser's error.
ParkedRecord readParked(Statement& s) {
    ParkedRecord record;
    record.entity = s.text(0);
    record.uid = s.text(1);
    record.hlc = s.text(2);
    // NULL is the mark of a tombstone and leaves the payload unset; an empty object is still a
    // live record.
    if (!s.isNull(3)) {
        Json payload = Json::parse(toJsonText(s.text(3)));
        if (!payload.is_object()) {
            throw SyncFormatException(QStringLiteral("sync_parked: payload não é um objeto"));
        }
        record.payload = std::move(payload);
    }
    record.parkedAt = s.int64(4);
    return record;
}

// placeholders(3) gives "?, ?, ?".
QString placeholders(std::size_t count) {
    QString text;
    for (std::size_t i = 0; i < count; ++i) text += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
    return text;
}

}  // namespace

QString OutboxEntry::toString() const {
    return QStringLiteral("OutboxEntry(") + entity + u':' + uid + QStringLiteral(" batch=") +
           (batchId ? *batchId : QStringLiteral("null")) + u')';
}

// Tells only whether a payload is present, so the content of a note does not end up in the text.
QString ParkedRecord::toString() const {
    return QStringLiteral("ParkedRecord(") + entity + u':' + uid + u' ' +
           (payload ? QStringLiteral("vivo") : QStringLiteral("lápide")) + u')';
}

bool SyncMetaStore::isMissingTable(const data::SqliteException& error) {
    return data::SyncTables::isMissingTable(error);
}

void SyncMetaStore::ensureTables(Connection& c) {
    if (tablesReady_) return;
    data::SyncTables::create(c);
    // Set only after creation succeeds; if create throws, the next operation tries again.
    tablesReady_ = true;
}

// ---- metadata ----

std::optional<QString> SyncMetaStore::get(Connection& c, const QString& key) {
    return withTables(c, [&] { return data::SyncTables::getMeta(c, key); });
}

void SyncMetaStore::set(Connection& c, const QString& key, const std::optional<QString>& value) {
    withTables(c, [&] { data::SyncTables::setMeta(c, key, value); });
}

void SyncMetaStore::clearMetaExcept(Connection& c, const std::set<QString>& keep) {
    withTables(c, [&] {
        // With no keys to keep there is nothing to list in NOT IN, so the whole table is cleared.
        if (keep.empty()) {
            c.execute(kClearMeta);
            return;
        }
        // Only the number of keys shapes the SQL; the keys themselves are bound. Two keys give
        // "NOT IN (?, ?)".
        const QString sql =
            QStringLiteral("DELETE FROM sync_meta WHERE key NOT IN (") + placeholders(keep.size()) + u')';
        auto statement = c.prepare(sql.toStdString());
        int index = 0;
        // Bind positions start at 1, hence the increment before use.
        for (const auto& key : keep) statement.bind(++index, key);
        statement.run();
    });
}

SyncStartState SyncMetaStore::readStartState(Connection& c) {
    const auto number = [&](const char* key) -> std::optional<qint64> {
        const auto text = get(c, QString::fromUtf8(key));
        if (!text) return std::nullopt;
        bool ok = false;
        const qint64 value = text->toLongLong(&ok);
        // A damaged value such as "12x" counts as absent: the cursor then falls back to 0 and the
        // last sync time to none.
        return ok ? std::optional(value) : std::nullopt;
    };
    return SyncStartState{number("cursor").value_or(0), number("last_sync_at"), countPending(c)};
}

// ---- outbox ----

void SyncMetaStore::enqueue(Connection& c, const QString& entity, const QString& uid, qint64 atMs) {
    withTables(c, [&] { data::SyncTables::enqueue(c, entity, uid, atMs); });
}

void SyncMetaStore::enqueueAll(Connection& c, const QString& entity, const QStringList& uids, qint64 atMs) {
    withTables(c, [&] { data::SyncTables::enqueueAll(c, entity, uids, atMs); });
}

qint64 SyncMetaStore::countPending(Connection& c) {
    return withTables(c, [&] { return c.queryInt64(kCountPending).value_or(0); });
}

std::vector<OutboxEntry> SyncMetaStore::inFlightBatch(Connection& c) {
    return withTables(c, [&]() -> std::vector<OutboxEntry> {
        std::optional<QString> batch;
        {
            auto s = c.prepare(kOldestBatch);
            // Batch X with rows queued at 3 and 9 comes before batch Y with a row at 5, and both
            // rows of X are returned. No row here means that nothing is in flight.
            if (s.step()) batch = s.text(0);
        }
        if (!batch) return {};
        auto s = c.prepare(kBatchRows);
        s.bindAll(*batch);
        return readOutboxEntries(s);
    });
}

std::vector<OutboxEntry> SyncMetaStore::unbatched(Connection& c, int limit) {
    return withTables(c, [&] {
        auto s = c.prepare(kUnbatched);
        // A limit of 0 gives no rows; SQLite takes a negative one as no limit.
        s.bindAll(limit);
        return readOutboxEntries(s);
    });
}

void SyncMetaStore::assignBatch(Connection& c, const QString& batchId,
                                const std::vector<OutboxEntry>& entries) {
    if (entries.empty()) return;
    withTables(c, [&] {
        // The transaction lies inside withTables, so a repeat after a missing table begins a new
        // one. An entry whose row has gone in the meantime updates nothing and raises no error.
        c.transaction([&] {
            auto s = c.prepare(kAssignBatch);
            for (const auto& entry : entries) {
                // The entry's own batchId is not looked at: a row already in another batch moves
                // to this one.
                s.bindAll(batchId, entry.entity, entry.uid);
                s.run();
                s.reset();
            }
        });
    });
}

// The rows keep their enqueued_at, so they return to their old place in the order that unbatched
// uses.
void SyncMetaStore::releaseBatch(Connection& c, const QString& batchId) {
    withTables(c, [&] { c.run(kReleaseBatch, batchId); });
}

void SyncMetaStore::finishBatch(Connection& c, const QString& batchId) {
    withTables(c, [&] {
        c.transaction([&] {
            // The delete must come first: releasing clears both batch_id and the flag, after which
            // confirmed rows could no longer be found and would be sent again. With row A
            // unchanged and row B changed after sending, A is deleted and B goes back to the
            // queue.
            c.run(kDeleteConfirmed, batchId);
            c.run(kReleaseBatch, batchId);
        });
    });
}

// Removes the row whatever its batch or flag, so a change not yet sent is dropped from the queue
// too.
void SyncMetaStore::dropOutboxRow(Connection& c, const QString& entity, const QString& uid) {
    withTables(c, [&] { c.run(kDropOutboxRow, entity, uid); });
}

// Includes rows in flight as well as those still waiting.
std::set<QString> SyncMetaStore::queuedUids(Connection& c, const QString& entity) {
    return withTables(c, [&] {
        std::set<QString> uids;
        auto s = c.prepare(kQueuedUids);
        s.bindAll(entity);
        while (s.step()) uids.insert(s.text(0));
        return uids;
    });
}

void SyncMetaStore::clearOutbox(Connection& c) {
    withTables(c, [&] { c.execute(kClearOutbox); });
}

// ---- parked records ----

void SyncMetaStore::park(Connection& c, const ParkedRecord& record) {
    // Made before withTables, so a repeated run reuses the text. Invalid UTF-8 is replaced here
    // because dump would otherwise throw and the record would not be parked.
    const std::optional<QString> payload = record.payload
                                               ? std::optional<QString>(fromJsonText(record.payload->dump(
                                                     -1, ' ', false, Json::error_handler_t::replace)))
                                               : std::nullopt;
    withTables(c, [&] { c.run(kPark, record.entity, record.uid, record.hlc, payload, record.parkedAt); });
}

std::optional<ParkedRecord> SyncMetaStore::parked(Connection& c, const QString& entity, const QString& uid) {
    return withTables(c, [&]() -> std::optional<ParkedRecord> {
        auto s = c.prepare(kParked);
        s.bindAll(entity, uid);
        // No row gives none, while a parked tombstone gives a record without a payload; callers
        // must tell the two apart.
        if (!s.step()) return std::nullopt;
        return readParked(s);
    });
}

std::vector<ParkedRecord> SyncMetaStore::parkedLive(Connection& c) {
    return withTables(c, [&] {
        std::vector<ParkedRecord> records;
        // One unreadable payload makes the whole call throw; no partial list is returned.
        auto s = c.prepare(kParkedLive);
        while (s.step()) records.push_back(readParked(s));
        return records;
    });
}

void SyncMetaStore::unpark(Connection& c, const QString& entity, const QString& uid) {
    withTables(c, [&] { c.run(kUnpark, entity, uid); });
}

qint64 SyncMetaStore::purgeParkedBefore(Connection& c, qint64 cutoffMs) {
    return withTables(c, [&] {
        // The comparison is strict: with a cut-off of 1000, a row parked at 999 goes and one at
        // 1000 stays.
        const qint64 count = c.queryInt64(kCountParkedBefore, cutoffMs).value_or(0);
        if (count > 0) c.run(kDeleteParkedBefore, cutoffMs);
        return count;
    });
}

qint64 SyncMetaStore::unparkAllExcept(Connection& c, const std::map<QString, std::set<QString>>& keep) {
    return withTables(c, [&] {
        // The rows to delete are collected first, so the table is not changed while the select is
        // still stepping through it.
        std::vector<std::pair<QString, QString>> doomed;
        {
            auto s = c.prepare(kAllParked);
            while (s.step()) {
                QString entity = s.text(0);
                QString uid = s.text(1);
                const auto listed = keep.find(entity);
                // An entity missing from `keep` loses all its rows. Keeping only note a, the rows
                // note a, note b and tag t lead to two deletions; an empty map removes everything.
                if (listed == keep.end() || !listed->second.contains(uid)) {
                    doomed.emplace_back(std::move(entity), std::move(uid));
                }
            }
        }
        // These deletes open no transaction of their own; they take effect as a unit only inside
        // the caller's.
        for (const auto& [entity, uid] : doomed) c.run(kUnpark, entity, uid);
        return static_cast<qint64>(doomed.size());
    });
}

void SyncMetaStore::clearParked(Connection& c) {
    withTables(c, [&] { c.execute(kClearParked); });
}

}  // namespace pebbla::sync
