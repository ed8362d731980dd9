#pragma once

#include "data/listeners.h"
#include "data/sql/connection.h"
#include "data/sync/hlc.h"
#include "platform/runtime/clock.h"

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>

namespace pebbla::data {

class NotesDatabase;

// What the note store needs of sync: every write stamps its rows and queues them for sync inside its own
// transaction. Called on the database thread, with the connection of the running job.
class SyncChangeRecorder {
  public:
    virtual ~SyncChangeRecorder() = default;

    // Makes the recorder's own tables exist; after the first success in a run it returns at once.
    virtual void ensureReady(Connection& connection) = 0;
    // A stamp text greater than every stamp this device made before. Does no database work itself.
    virtual QString newStamp() = 0;
    // Queues (entity, uid) for sync; the row id is not stored.
    virtual void record(Connection& connection, const QString& entity, const QString& uid,
                        std::optional<qint64> rowId = std::nullopt) = 0;
    // Queues many records under one entity; an empty list does nothing.
    virtual void recordMany(Connection& connection, const QString& entity, const QStringList& uids) = 0;
};

// The recorder over the sync outbox and the hybrid logical clock.
class OutboxChangeRecorder final : public SyncChangeRecorder {
  public:
    OutboxChangeRecorder(HybridLogicalClock& clock, runtime::Clock& wallClock);

    void ensureReady(Connection& connection) override;
    QString newStamp() override;
    void record(Connection& connection, const QString& entity, const QString& uid,
                std::optional<qint64> rowId = std::nullopt) override;
    void recordMany(Connection& connection, const QString& entity, const QStringList& uids) override;
    // Queues many notes for the sync engine; tells the listeners even when the list is empty.
    void recordNotes(Connection& connection, const QStringList& uids);

    // UI-thread listeners told that the outbox changed, after the commit of the write that queued rows
    // (never for a write that was rolled back).
    Subscription onOutboxChanged(std::function<void()> listener) {
        return outboxChanged_->subscribe([listener = std::move(listener)] { listener(); });
    }

  private:
    void noticeAfterCommit(Connection& connection);

    HybridLogicalClock& clock_;
    runtime::Clock& wallClock_;
    std::atomic<bool> ready_{false};
    std::shared_ptr<ListenerHub<>> outboxChanged_;
};

// Keeps the clock's state in sync_meta. Many stamps taken in one go lead to one write: a change marks the
// state dirty and queues one save on the database thread behind the running job; inside a batch the save
// waits for the outermost batch to end.
class ClockPersistence {
  public:
    ClockPersistence(HybridLogicalClock& clock, NotesDatabase& database);
    ~ClockPersistence();

    // Reads "hlc_last" and "hlc_offset_ms" and restores the clock (unreadable values become 0; the clock
    // never moves back). Also run by itself whenever the database opens, before any job can take a stamp.
    static void load(Connection& connection, HybridLogicalClock& clock);
    // Writes "hlc_last" then "hlc_offset_ms"; failures are swallowed (the clock in memory stays the truth,
    // and the next change writes again).
    void save(Connection& connection);

    // Runs `work` on the database thread with saving deferred until the outermost batch ends, also when it
    // fails.
    template <typename Work>
    auto batch(Connection& connection, Work&& work) -> decltype(work()) {
        enterBatch();
        struct Leave {
            ClockPersistence* self;
            Connection& connection;
            ~Leave() { self->leaveBatch(connection); }
        } leave{this, connection};
        return work();
    }

  private:
    void changed();
    void enterBatch();
    void leaveBatch(Connection& connection);
    void scheduledSave(Connection& connection);

    HybridLogicalClock& clock_;
    NotesDatabase& database_;
    std::mutex mutex_;
    bool dirty_ = false;
    bool saveScheduled_ = false;
    int batchDepth_ = 0;
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace pebbla::data
