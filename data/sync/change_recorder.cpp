/*
 * Queues changed records in the sync outbox and keeps the clock's state in the database. Recording
 * writes through the caller's connection, so the outbox rows share that write's transaction, while
 * listeners are told after the commit. On the clock side, a change marks the state dirty and posts
 * one save job, or waits for the batch to end. A mutex guards those flags and is released before
 * anything is written.
 */
#include "data/sync/change_recorder.h"

#include "data/notes_database.h"
#include "data/sync/sync_tables.h"

namespace pebbla::data {

OutboxChangeRecorder::OutboxChangeRecorder(HybridLogicalClock& clock, runtime::Clock& wallClock)
    : clock_(clock), wallClock_(wallClock), outboxChanged_(ListenerHub<>::create()) {}

void OutboxChangeRecorder::ensureReady(Connection& connection) {
    // The flag is set after the tables are created, so a throw leaves it false and the next call
    // tries again.
    if (ready_.load()) return;
    SyncTables::create(connection);
    ready_.store(true);
}

QString OutboxChangeRecorder::newStamp() {
    return clock_.nextStampText();
}

void OutboxChangeRecorder::record(Connection& connection, const QString& entity, const QString& uid,
                                  std::optional<qint64>) {
    // The queue time is the raw wall clock, without the server offset that the hybrid clock adds.
    SyncTables::enqueue(connection, entity, uid, wallClock_.nowMs());
    noticeAfterCommit(connection);
}

void OutboxChangeRecorder::recordMany(Connection& connection, const QString& entity,
                                      const QStringList& uids) {
    if (uids.isEmpty()) return;
    SyncTables::enqueueAll(connection, entity, uids, wallClock_.nowMs());
    noticeAfterCommit(connection);
}

void OutboxChangeRecorder::recordNotes(Connection& connection, const QStringList& uids) {
    SyncTables::enqueueAll(connection, QStringLiteral("note"), uids, wallClock_.nowMs());
    noticeAfterCommit(connection);
}

void OutboxChangeRecorder::noticeAfterCommit(Connection& connection) {
    // The hub's address is the key, so several record calls in one transaction post once. The
    // action holds its own reference to the hub, which keeps it alive until the commit.
    connection.afterCommitOnce(outboxChanged_.get(), [hub = outboxChanged_] { hub->post(); });
}

// ---- clock persistence ----

ClockPersistence::ClockPersistence(HybridLogicalClock& clock, NotesDatabase& database)
    : clock_(clock), database_(database) {
    clock_.setPersistenceHook([this] { changed(); });
    // The saved clock is read as the database opens, so no job stamps a row from a clock that has not
    // been restored yet.
    database_.onOpen([&clock = clock_, alive = alive_](Connection& connection) {
        if (*alive) load(connection, clock);
    });
}

// Posted jobs and the open callback share ownership of alive_, so they can still read it once this
// object is gone, and then do nothing.
ClockPersistence::~ClockPersistence() {
    clock_.setPersistenceHook({});
    *alive_ = false;
}

void ClockPersistence::load(Connection& connection, HybridLogicalClock& clock) {
    const auto last = SyncTables::getMeta(connection, QStringLiteral("hlc_last"));
    const auto offset = SyncTables::getMeta(connection, QStringLiteral("hlc_offset_ms"));
    const auto state = parseClockState(last, offset);
    clock.restore(state.lastMillis, state.counter, state.offsetMs);
}

void ClockPersistence::save(Connection& connection) {
    {
        std::lock_guard lock(mutex_);
        // Cleared before the state is read: a stamp taken during the write sets it again and gets
        // its own save, where clearing it afterwards would lose that change.
        dirty_ = false;
    }
    const auto state = clock_.state();
    try {
        SyncTables::setMeta(connection, QStringLiteral("hlc_last"),
                            formatHlcLast(state.lastMillis, state.counter));
        SyncTables::setMeta(connection, QStringLiteral("hlc_offset_ms"), QString::number(state.offsetMs));
    } catch (...) {
        // Swallowed on purpose: the state is written again at the next change.
    }
}

void ClockPersistence::changed() {
    {
        std::lock_guard lock(mutex_);
        dirty_ = true;
        // Within a batch the dirty mark is enough, since leaveBatch saves. Otherwise a job already
        // waiting will read the newest state when it runs.
        if (batchDepth_ >= 1 || saveScheduled_) return;
        saveScheduled_ = true;
    }
    // The job runs behind the one that is taking stamps, so a burst of stamps leads to one write.
    database_.post([this, alive = alive_](Connection& connection) {
        if (*alive) scheduledSave(connection);
    });
}

void ClockPersistence::scheduledSave(Connection& connection) {
    {
        std::lock_guard lock(mutex_);
        // Reset even when the job then returns early, or no later change could post another.
        saveScheduled_ = false;
        if (batchDepth_ != 0 || !dirty_) return;
    }
    save(connection);
}

void ClockPersistence::enterBatch() {
    std::lock_guard lock(mutex_);
    ++batchDepth_;
}

void ClockPersistence::leaveBatch(Connection& connection) {
    bool saveNow = false;
    {
        std::lock_guard lock(mutex_);
        // Compares the depth before the decrement: leaving an inner batch at depth 2 gives false,
        // leaving the last at depth 1 saves if dirty. The save comes after the block because it
        // locks mutex_ itself.
        saveNow = batchDepth_-- == 1 && dirty_;
    }
    if (saveNow) save(connection);
}

}  // namespace pebbla::data
