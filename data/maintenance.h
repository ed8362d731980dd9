#pragma once

#include "data/data_change_listeners.h"
#include "data/notes_database.h"

#include <qcoro/qcorotask.h>

namespace pebbla::data {

// "VACUUM" then "PRAGMA wal_checkpoint(TRUNCATE)" (database thread). Throws the failure.
void compactDatabase(Connection& connection);

// The compaction as a job of the database; a failure is logged with the error's type name and swallowed.
QCoro::Task<void> DatabaseCompaction(NotesDatabase& database);

// Deletes every note, tag and link in one transaction, tells the data-change listeners, then compacts.
QCoro::Task<void> wipeLocalNotesData(NotesDatabase& database, DataChangeListeners& listeners);

}  // namespace pebbla::data
