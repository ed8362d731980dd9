/*
 * Stores the sync outbox and key/value settings in tables that may not exist yet. Each read or
 * write goes through withTables, which on a missing table calls create and runs the same work
 * again, so the work handed to it must bear a second run.
 */
#include "data/sync/sync_tables.h"

namespace pebbla::data::SyncTables {

void create(Connection& connection) {
    connection.execute(kCreateOutbox);
    connection.execute(kCreateMeta);
    connection.execute(kCreateParked);
}

// Judged by the message text: SQLite's own for a SqliteException, what() for anything else.
bool isMissingTable(const std::exception& error) {
    if (const auto* sqlite = dynamic_cast<const SqliteException*>(&error)) {
        return sqlite->message().contains(u"no such table");
    }
    return QString::fromUtf8(error.what()).contains(u"no such table");
}

void enqueue(Connection& connection, const QString& entity, const QString& uid, qint64 atMs) {
    withTables(connection, [&] { connection.run(kEnqueue, entity, uid, atMs); });
}

void enqueueAll(Connection& connection, const QString& entity, const QStringList& uids, qint64 atMs) {
    if (uids.isEmpty()) return;
    // The transaction sits inside withTables, so a failed first attempt has left it before create
    // runs, and the second attempt starts again from the first uid.
    withTables(connection, [&] {
        connection.transaction([&] {
            auto statement = connection.prepare(kEnqueue);
            for (const auto& uid : uids) {
                statement.bindAll(entity, uid, atMs);
                statement.run();
                statement.reset();
            }
        });
    });
}

std::optional<QString> getMeta(Connection& connection, const QString& key) {
    return withTables(connection, [&]() -> std::optional<QString> {
        auto statement = connection.prepare(kMetaGet);
        statement.bindAll(key);
        if (!statement.step()) return std::nullopt;
        return statement.text(0);
    });
}

void setMeta(Connection& connection, const QString& key, const std::optional<QString>& value) {
    withTables(connection, [&] {
        if (value) {
            connection.run(kMetaSet, key, *value);
        } else {
            connection.run(kMetaDelete, key);
        }
    });
}

}  // namespace pebbla::data::SyncTables
