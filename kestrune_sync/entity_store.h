#pragma once

#include "data/data_change_listeners.h"
#include "data/notes_database.h"
#include "data/sync/change_recorder.h"
#include "data/sync/hlc.h"
#include "kestrune_sync/json.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace pebbla::sync {

class SyncMetaStore;

// A local record as sync sees it.
struct LocalSyncRecord {
    QString hlc;
    bool deleted = false;
    std::optional<Json> payload;  // none when deleted

    bool operator==(const LocalSyncRecord&) const = default;
};

// A kind's dependency on records of another kind: the payload field that lists their uids.
struct SyncParent {
    QString entity;
    QString field;
    bool many = false;
    bool optional = false;

    // "SyncParent(tag.tags[])": "[]" for many, "?" for optional.
    QString toString() const;
    bool operator==(const SyncParent&) const = default;
};

// One kind of synced record. Everything runs on the database thread, with the connection of the job
// that applies a page, so a page and everything it writes commit or roll back together.
class SyncableKind {
  public:
    virtual ~SyncableKind() = default;

    virtual QString entity() const = 0;
    virtual std::vector<SyncParent> parents() const { return {}; }
    // Every uid, live records and tombstones alike.
    virtual QStringList listUids(data::Connection& c) = 0;
    virtual std::optional<LocalSyncRecord> read(data::Connection& c, const QString& uid) = 0;
    // Writes a record received from the server with its stamp. False when nothing was written (a payload
    // the kind cannot read, a tombstone of a record it does not have). `nowMs` is the time of the job.
    virtual bool apply(data::Connection& c, const QString& uid, bool deleted, const QString& hlc,
                       const std::optional<Json>& payload, qint64 nowMs) = 0;
    // Given once when the engine starts; the note and tag kinds need nothing of it.
    virtual void attach(data::HybridLogicalClock&, data::SyncChangeRecorder&, SyncMetaStore&) {}
};

// The two tables whose tombstones sync purges: a closed set, so no table name comes from a caller.
enum class TombstoneTable { note, tag };

// Reads and writes notes, tags and their links as sync sees them, over the store's statements. Writes
// name the tables they change and tell the data-change listeners, both only after the commit of the
// transaction they ran in (never for one rolled back); all notices of one commit reach the listeners
// as one call.
class SyncEntityStore {
  public:
    explicit SyncEntityStore(data::DataChangeListeners& listeners);
    ~SyncEntityStore();
    SyncEntityStore(const SyncEntityStore&) = delete;
    SyncEntityStore& operator=(const SyncEntityStore&) = delete;

    std::optional<LocalSyncRecord> readTag(data::Connection& c, const QString& uid);
    std::optional<LocalSyncRecord> readNote(data::Connection& c, const QString& uid);
    bool applyTag(data::Connection& c, const QString& uid, bool deleted, const QString& hlc,
                  const std::optional<Json>& payload, qint64 nowMs);
    bool applyNote(data::Connection& c, const QString& uid, bool deleted, const QString& hlc,
                   const std::optional<Json>& payload, qint64 nowMs);
    QStringList listTagUids(data::Connection& c);
    QStringList listNoteUids(data::Connection& c);

    // (uid, deleted_at in seconds) of every tombstone of the table, in table order.
    std::vector<std::pair<QString, qint64>> tombstones(data::Connection& c, TombstoneTable table);
    // Deletes those tombstones for good, 500 uids a statement; nothing for an empty list.
    void deleteTombstones(data::Connection& c, TombstoneTable table, const QStringList& uids);

  private:
    void changedAfterCommit(data::Connection& c);

    struct Notifier;
    std::shared_ptr<Notifier> notifier_;
    // Alive while a notice waits for the commit of the running transaction (database thread only): one
    // notice per commit, whatever the number of writes.
    std::weak_ptr<void> pendingNotice_;
};

// The parent uids a note payload names: the non-empty texts of its "tags" list, in order.
QStringList noteParentUids(const std::optional<Json>& payload);
// The same for any parent field.
QStringList parentUids(const std::optional<Json>& payload, const SyncParent& parent);

// The kinds of synced records, in the order the engine attaches them and queues their uids on a first
// sync: tag, note, then whatever the engine adds (its settings source).
class SyncEntityRegistry {
  public:
    SyncEntityRegistry(data::NotesDatabase& database, data::DataChangeListeners& listeners);
    ~SyncEntityRegistry();

    SyncEntityStore& store() { return store_; }
    // Adds a kind after the built-in ones. Before the engine applies anything: the registry is read on the
    // database thread without a lock.
    void addKind(std::unique_ptr<SyncableKind> kind);
    // The same for a kind its caller owns (and keeps alive as long as the registry).
    void addKind(SyncableKind& kind);
    // Hands every kind, in registry order, what it needs of the engine (once, when the engine starts).
    void attachAll(data::HybridLogicalClock& clock, data::SyncChangeRecorder& recorder, SyncMetaStore& meta);
    const std::vector<SyncableKind*>& kinds() const { return kinds_; }
    // The first kind whose entity name is `entity`.
    SyncableKind* kindFor(QStringView entity) const;

    // Deletes every note, tag and link, tells the data-change listeners, then compacts the database (a
    // failure of the compaction is logged and not passed on).
    QCoro::Task<void> wipeLocalData();

  private:
    data::NotesDatabase& database_;
    data::DataChangeListeners& listeners_;
    SyncEntityStore store_;
    std::vector<std::unique_ptr<SyncableKind>> owned_;
    std::vector<SyncableKind*> kinds_;
};

}  // namespace pebbla::sync
