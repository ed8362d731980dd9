#include "data/maintenance.h"

#include "platform/runtime/log.h"
#include "platform/runtime/log_areas.h"
#include "platform/runtime/named_error.h"

namespace pebbla::data {

void compactDatabase(Connection& connection) {
    connection.execute("VACUUM");
    // The search index's cache holds note text too: merging its segments drops what deleted notes left
    // in them, and VACUUM drops the freed pages.
    if (connection.queryInt64("SELECT COUNT(*) FROM pragma_database_list WHERE name = 'search'").value_or(0) >
        0) {
        connection.execute("INSERT INTO search.note_search (note_search) VALUES ('optimize');");
        connection.execute("VACUUM search");
    }
    connection.execute("PRAGMA wal_checkpoint(TRUNCATE)");
}

QCoro::Task<void> DatabaseCompaction(NotesDatabase& database) {
    try {
        co_await database.run([](Connection& connection) { compactDatabase(connection); });
    } catch (const runtime::NamedError& error) {
        runtime::logFailure(runtime::area::sync, u"não deu para compactar o banco", error.typeName());
    } catch (const std::exception& error) {
        runtime::logFailure(runtime::area::sync, u"não deu para compactar o banco",
                            runtime::describeError(error));
    }
}

QCoro::Task<void> wipeLocalNotesData(NotesDatabase& database, DataChangeListeners& listeners) {
    co_await database.run([](Connection& connection) {
        connection.transaction([&] {
            connection.execute("DELETE FROM note_tag_model");
            connection.execute("DELETE FROM note_model");
            connection.execute("DELETE FROM tag_model");
            // Listeners hear only what a write declares, so the wipe names each table it emptied.
            connection.declareChanged(QStringLiteral("note_tag_model"), UpdateKind::remove);
            connection.declareChanged(QStringLiteral("note_model"), UpdateKind::remove);
            connection.declareChanged(QStringLiteral("tag_model"), UpdateKind::remove);
        });
    });
    listeners.notifyAll();
    co_await DatabaseCompaction(database);
}

}  // namespace pebbla::data
