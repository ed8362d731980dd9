#pragma once

#include "data/sql/connection.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace pebbla::data {

// The sync engine's own tables in the notes database. They are not part of the versioned schema: the
// engine makes them itself, once per run.
namespace SyncTables {

inline constexpr const char* kCreateOutbox =
    "CREATE TABLE IF NOT EXISTS sync_outbox (entity TEXT NOT NULL, uid TEXT NOT NULL, enqueued_at INTEGER "
    "NOT NULL, "
    "batch_id TEXT NULL, changed_after_send INTEGER NOT NULL DEFAULT 0 CHECK (changed_after_send IN (0, 1)), "
    "PRIMARY KEY (entity, uid))";
inline constexpr const char* kCreateMeta =
    "CREATE TABLE IF NOT EXISTS sync_meta (key TEXT NOT NULL, value TEXT NOT NULL, PRIMARY KEY (key))";
inline constexpr const char* kCreateParked =
    "CREATE TABLE IF NOT EXISTS sync_parked (entity TEXT NOT NULL, uid TEXT NOT NULL, hlc TEXT NOT NULL, "
    "payload TEXT NULL, parked_at INTEGER NOT NULL, PRIMARY KEY (entity, uid))";

inline constexpr const char* kEnqueue =
    "INSERT INTO sync_outbox (entity, uid, enqueued_at, batch_id, changed_after_send) VALUES (?, ?, ?, NULL, "
    "0) "
    "ON CONFLICT (entity, uid) DO UPDATE SET enqueued_at = excluded.enqueued_at, changed_after_send = "
    "CASE WHEN sync_outbox.batch_id IS NULL THEN 0 ELSE 1 END";
inline constexpr const char* kMetaGet = "SELECT value FROM sync_meta WHERE key = ?";
inline constexpr const char* kMetaSet =
    "INSERT INTO sync_meta (key, value) VALUES (?, ?) ON CONFLICT (key) DO UPDATE SET value = excluded.value";
inline constexpr const char* kMetaDelete = "DELETE FROM sync_meta WHERE key = ?";

// The three tables, in the order outbox, meta, parked; idempotent.
void create(Connection& connection);
// True for the failure of a statement on a sync table that does not exist (yet).
bool isMissingTable(const std::exception& error);

// Runs `work`; when it fails on a missing sync table, makes the tables and runs it once more.
template <typename Work>
auto withTables(Connection& connection, Work&& work) -> decltype(work()) {
    try {
        return work();
    } catch (const SqliteException& error) {
        if (!isMissingTable(error)) throw;
    }
    create(connection);
    return work();
}

// The outbox upsert of one record, and of many in one transaction (nothing for an empty list).
void enqueue(Connection& connection, const QString& entity, const QString& uid, qint64 atMs);
void enqueueAll(Connection& connection, const QString& entity, const QStringList& uids, qint64 atMs);

std::optional<QString> getMeta(Connection& connection, const QString& key);
// A value of none removes the key.
void setMeta(Connection& connection, const QString& key, const std::optional<QString>& value);

}  // namespace SyncTables

}  // namespace pebbla::data
