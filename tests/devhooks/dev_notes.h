#pragma once

// Notes written into a developer build's database before it starts, as an earlier run left them.

#include "data/note_store.h"
#include "data/notes_database.h"
#include "data/repositories.h"
#include "data/sync/change_recorder.h"
#include "data/sync/hlc.h"
#include "platform/runtime/clock.h"
#include "tests/support/fake_time.h"

#include <QDir>

#include <vector>

namespace pebbla::devhooks::test {

// Writes `drafts` in one transaction into the database of the build whose folders `home` holds.
inline bool writeNotes(const QString& home, const std::vector<data::NoteDraft>& drafts) {
    const QString folder = home + QStringLiteral("/data/Pebbla");
    if (!QDir().mkpath(folder)) return false;
    data::NotesDatabase database(folder + QStringLiteral("/pebbla.sqlite"));
    data::HybridLogicalClock hlc(runtime::systemClock());
    data::OutboxChangeRecorder recorder(hlc, runtime::systemClock());
    data::NoteStore store(database, runtime::systemClock(), recorder);
    data::NoteRepository notes(store);
    const qint64 now = runtime::systemClock().nowSeconds();
    pebbla::test::runTask(database.run([&](data::Connection& c) {
        data::runInTransaction(c, [&] {
            for (const data::NoteDraft& draft : drafts) notes.createNote(c, draft, now);
        });
    }));
    database.shutDown();
    return true;
}

}  // namespace pebbla::devhooks::test
