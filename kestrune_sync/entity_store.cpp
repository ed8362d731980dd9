/*
 * Turns note and tag rows into sync records and writes received records back into the tables.
 * Reading yields a stamp with a JSON payload, or a stamp alone for a tombstone; applying parses
 * the payload first, then updates or inserts the row and rebuilds a note's links. The apply
 * methods work on the caller's connection, declare the tables they changed and end in
 * changedAfterCommit, which turns the writes of one transaction into a single posted notice. The
 * registry owns the store and wraps it in one kind object for tags and one for notes, so callers
 * reach both through the same interface.
 */
#include "kestrune_sync/entity_store.h"

#include "data/maintenance.h"
#include "data/rows.h"
#include "data/schema.h"
#include "data/text_normalizer.h"
#include "kestrune_sync/entries.h"
#include "kestrune_sync/iso_time.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/event_loop.h"
#include "platform/runtime/log.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>

namespace pebbla::sync {

using data::Connection;
using data::UpdateKind;

namespace {

// Bounds the variables bound in one statement, because SQLite limits them. The link insert binds
// one more than this for the note id, so 501 at most.
constexpr int kUidsPerStatement = 500;
const QString kNoteTable = QStringLiteral("note_model");
const QString kTagTable = QStringLiteral("tag_model");
const QString kLinkTable = QStringLiteral("note_tag_model");

// Goes through the same conversion as the payload dates, so a job time and a received date are cut
// to seconds in the same way.
qint64 secondsOf(qint64 millis) {
    return toUnixSeconds(fromUnixMillis(millis));
}

// Tombstones are returned too, since the query does not look at deleted_at. The apply path relies
// on this to bring a deleted row back instead of inserting a second one with the same uid.
std::optional<data::TagModelData> tagRow(Connection& c, const QString& uid) {
    auto s = c.prepare("SELECT * FROM tag_model WHERE uid = ?");
    s.bindAll(uid);
    if (!s.step()) return std::nullopt;
    return data::TagRowReader(s).read();
}

// Finds tombstones as well as live notes, so callers must check deletedAt themselves.
std::optional<data::NoteModelData> noteRow(Connection& c, const QString& uid) {
    auto s = c.prepare("SELECT * FROM note_model WHERE uid = ?");
    s.bindAll(uid);
    if (!s.step()) return std::nullopt;
    return data::NoteRowReader(s).read();
}

// The statement must select the uid as its first column. Without an ORDER BY the order is whatever
// SQLite yields.
QStringList uidsOf(Connection& c, const char* sql) {
    QStringList uids;
    auto s = c.prepare(sql);
    while (s.step()) uids.push_back(s.text(0));
    return uids;
}

// A count of 3 gives "?, ?, ?" and a count of 0 gives an empty text. The values themselves are
// bound separately and never become part of the SQL.
QString placeholders(qsizetype count) {
    QString text;
    for (qsizetype i = 0; i < count; ++i) text += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
    return text;
}

void logUnreadable(const char* what, const BackupFormatException& error) {
    runtime::logRawLine(runtime::area::sync.toString() + QStringLiteral(": ") + QString::fromUtf8(what) +
                        QStringLiteral(" (") + error.toString() + u')');
}

}  // namespace

QString SyncParent::toString() const {
    return QStringLiteral("SyncParent(") + entity + u'.' + field + (many ? QStringLiteral("[]") : QString()) +
           (optional ? QStringLiteral("?") : QString()) + u')';
}

// Reads leniently: a missing payload, a missing field or one that is not an array gives an empty
// list, and unusable elements are skipped. For example ["a", "", 5, "b"] gives a and b. Duplicates
// are kept and the texts are not trimmed.
QStringList parentUids(const std::optional<Json>& payload, const SyncParent& parent) {
    QStringList uids;
    if (!payload) return uids;
    const Json* field = member(*payload, toJsonText(parent.field).c_str());
    if (field == nullptr || !field->is_array()) return uids;
    for (const auto& element : *field) {
        if (!element.is_string() || element.get_ref<const std::string&>().empty()) continue;
        uids.push_back(fromJsonText(element.get_ref<const std::string&>()));
    }
    return uids;
}

QStringList noteParentUids(const std::optional<Json>& payload) {
    return parentUids(payload, SyncParent{QStringLiteral("tag"), QStringLiteral("tags"), true, false});
}

// ---- notices after commit ----

struct SyncEntityStore::Notifier {
    // Guards only the listeners pointer; the posted flag is atomic and needs no lock. The struct
    // is held by shared_ptr because a queued notice can outlive the store.
    std::mutex mutex;
    data::DataChangeListeners* listeners = nullptr;
    std::atomic<bool> posted{false};
};

SyncEntityStore::SyncEntityStore(data::DataChangeListeners& listeners)
    : notifier_(std::make_shared<Notifier>()) {
    notifier_->listeners = &listeners;
}

// A notice that is still queued keeps the Notifier alive, finds the null pointer here and does
// nothing. The lock orders this write against a notice that is just reading the pointer.
SyncEntityStore::~SyncEntityStore() {
    std::lock_guard lock(notifier_->mutex);
    notifier_->listeners = nullptr;
}

void SyncEntityStore::changedAfterCommit(Connection& c) {
    // Runs only once the outermost transaction has committed (dropped on rollback), so listeners never
    // see data that may still vanish. The action holds the token until it has run or been dropped, so the
    // writes of one transaction register it once.
    if (!pendingNotice_.expired()) return;
    auto token = std::make_shared<int>(0);
    pendingNotice_ = token;
    c.afterCommit([notifier = notifier_, token] {
        // Merges notices across commits: if an earlier commit has already queued a task that has
        // not started, that task will cover this commit too. The token above merges only the
        // writes within one transaction.
        if (notifier->posted.exchange(true)) return;
        runtime::post([notifier] {
            // Cleared before the listeners run, so a commit that lands during notifyAll queues
            // another notice. Clearing it afterwards could swallow that later change.
            notifier->posted = false;
            runtime::runGuarded(runtime::area::sync, u"aviso de dados sincronizados", [&] {
                data::DataChangeListeners* listeners = nullptr;
                {
                    // The lock covers only the copy of the pointer. Holding it during notifyAll
                    // would block a listener that destroys the store, because the destructor takes
                    // the same mutex.
                    std::lock_guard lock(notifier->mutex);
                    listeners = notifier->listeners;
                }
                if (listeners != nullptr) listeners->notifyAll();
            });
        });
    });
}

// ---- tags ----

std::optional<LocalSyncRecord> SyncEntityStore::readTag(Connection& c, const QString& uid) {
    const auto row = tagRow(c, uid);
    if (!row) return std::nullopt;
    // A tombstone carries its stamp but no payload; its name has been blanked and there is nothing
    // left to send.
    if (row->deletedAt) return LocalSyncRecord{row->hlc, true, std::nullopt};
    return LocalSyncRecord{row->hlc, false,
                           tagToPayload(data::tagFromRow(*row), fromUnixSeconds(row->createdAt))};
}

// Compares no stamps: the received hlc replaces the stored one, so the choice of which version
// wins is not made here. The row is found and written by the uid argument, while the uid inside
// the payload only has to be readable.
bool SyncEntityStore::applyTag(Connection& c, const QString& uid, bool deleted, const QString& hlc,
                               const std::optional<Json>& payload, qint64 nowMs) {
    const auto existing = tagRow(c, uid);
    if (!deleted) {
        BackupTagEntry entry;
        try {
            // A live record without a payload is read as an empty object, which fromMap rejects
            // for its missing uid. It therefore ends as an unreadable record and returns false
            // without a write.
            entry = BackupTagEntry::fromMap(payload ? *payload : Json::object());
        } catch (const BackupFormatException& error) {
            logUnreadable("etiqueta ilegível ignorada", error);
            return false;
        }
        // Runs of whitespace are collapsed before the test, so a name made only of blanks counts
        // as empty and the tag is refused.
        const QString name = data::TextNormalizer::collapseWhitespace(entry.name);
        if (name.isEmpty()) return false;
        const auto created = BackupTagEntry::readCreatedAt(payload ? &*payload : nullptr);
        // The payload's date wins, then the date already stored, then the job time. A payload
        // without a date thus leaves the creation time of a known tag as it was.
        const qint64 createdAt = created    ? toUnixSeconds(*created)
                                 : existing ? existing->createdAt
                                            : secondsOf(nowMs);
        // Setting deleted_at to null is what revives a tombstone when a live version arrives for
        // it.
        const data::ColumnMap columns{
            {QStringLiteral("uid"), uid},
            {QStringLiteral("name"), name},
            {QStringLiteral("normalized_name"), data::TextNormalizer::tagKey(name)},
            {QStringLiteral("created_at"), createdAt},
            {QStringLiteral("hlc"), hlc},
            {QStringLiteral("deleted_at"), data::SqlNull{}},
        };
        // Updating in place keeps the row id, which note_tag_model refers to, so the tag's
        // existing links still point at it.
        if (existing) {
            data::updateRecordById(c, data::tagTableSchema(), columns, existing->id);
            c.declareChanged(kTagTable, UpdateKind::update);
        } else {
            data::insertRecord(c, data::tagTableSchema(), columns);
            c.declareChanged(kTagTable, UpdateKind::insert);
        }
        changedAfterCommit(c);
        return true;
    }
    // A deletion of an unknown tag leaves no trace: no tombstone row is created for it.
    if (!existing) return false;
    // Links go first and for good. If the tag is revived later, they come back only when the notes
    // that name it are applied again.
    c.run("DELETE FROM note_tag_model WHERE tag_id = ?", existing->id);
    c.declareChanged(kLinkTable, UpdateKind::remove);
    // The row stays as a tombstone with its texts blanked and the new stamp. A deletion time
    // already present is kept, so receiving the same deletion twice does not make the tombstone
    // look younger.
    const data::ColumnMap columns{
        {QStringLiteral("name"), QString()},
        {QStringLiteral("normalized_name"), QString()},
        {QStringLiteral("hlc"), hlc},
        {QStringLiteral("deleted_at"), existing->deletedAt ? *existing->deletedAt : secondsOf(nowMs)},
    };
    data::updateRecordById(c, data::tagTableSchema(), columns, existing->id);
    c.declareChanged(kTagTable, UpdateKind::update);
    changedAfterCommit(c);
    return true;
}

QStringList SyncEntityStore::listTagUids(Connection& c) {
    return uidsOf(c, "SELECT uid FROM tag_model");
}

// ---- notes ----

std::optional<LocalSyncRecord> SyncEntityStore::readNote(Connection& c, const QString& uid) {
    const auto row = noteRow(c, uid);
    if (!row) return std::nullopt;
    if (row->deletedAt) return LocalSyncRecord{row->hlc, true, std::nullopt};
    std::vector<data::TagModelData> tags;
    {
        // Only live tags enter the payload, the same condition applyNote uses when it inserts
        // links.
        auto s = c.prepare(
            "SELECT t.* FROM tag_model t JOIN note_tag_model nt ON nt.tag_id = t.id WHERE nt.note_id = ? AND "
            "t.deleted_at IS NULL");
        s.bindAll(row->id);
        const data::TagRowReader reader(s);
        while (s.step()) tags.push_back(reader.read());
    }
    // Tags in uid order (UTF-16 code units): an unchanged note has the same payload on every device.
    std::sort(tags.begin(), tags.end(), [](const auto& a, const auto& b) { return a.uid < b.uid; });
    return LocalSyncRecord{row->hlc, false, noteToPayload(data::NoteWithTags::fromRows(*row, tags))};
}

// Follows the same path as applyTag, with the links as an extra step: the note row must be written
// first because the links need its id.
bool SyncEntityStore::applyNote(Connection& c, const QString& uid, bool deleted, const QString& hlc,
                                const std::optional<Json>& payload, qint64 nowMs) {
    const auto existing = noteRow(c, uid);
    if (!deleted) {
        BackupNoteEntry entry;
        try {
            // The job time stands in for dates the payload lacks, so the result depends on nowMs
            // and not on a second look at the clock.
            entry = BackupNoteEntry::fromMap(payload ? *payload : Json::object(), fromUnixMillis(nowMs));
        } catch (const BackupFormatException& error) {
            logUnreadable("anotação ilegível ignorada", error);
            return false;
        }
        // search_text is derived here from the received title and content, as the payload does not
        // carry it. trashed_at is separate from deleted_at: a note in the trash is still a live
        // record with a full payload.
        const data::ColumnMap columns{
            {QStringLiteral("uid"), uid},
            {QStringLiteral("title"), entry.title},
            {QStringLiteral("content"), entry.content},
            {QStringLiteral("search_text"), data::TextNormalizer::noteSearchText(entry.title, entry.content)},
            {QStringLiteral("color"), entry.color.toStorageText()},
            {QStringLiteral("is_pinned"), qint64(entry.pinned ? 1 : 0)},
            {QStringLiteral("is_private"), qint64(entry.isPrivate ? 1 : 0)},
            {QStringLiteral("created_at"), toUnixSeconds(entry.createdAt)},
            {QStringLiteral("updated_at"), toUnixSeconds(entry.updatedAt)},
            {QStringLiteral("trashed_at"), entry.trashedAt ? data::SqlValue(toUnixSeconds(*entry.trashedAt))
                                                           : data::SqlValue(data::SqlNull{})},
            {QStringLiteral("hlc"), hlc},
            {QStringLiteral("deleted_at"), data::SqlNull{}},
        };
        qint64 noteId = 0;
        if (existing) {
            noteId = existing->id;
            data::updateRecordById(c, data::noteTableSchema(), columns, noteId);
            c.declareChanged(kNoteTable, UpdateKind::update);
        } else {
            noteId = data::insertRecord(c, data::noteTableSchema(), columns);
            c.declareChanged(kNoteTable, UpdateKind::insert);
        }
        // The received tag list replaces the old links entirely, so tags removed on another device
        // disappear here as well.
        c.run("DELETE FROM note_tag_model WHERE note_id = ?", noteId);
        // Links only to live tags this device has; unknown or deleted ones are left out (the applier
        // parks the note until they arrive).
        QStringList tagUids;
        // Drops repeated uids while keeping the first occurrence in place: a, b, a becomes a, b.
        // The set only remembers what was seen, since its own order is sorted.
        std::set<QString> seen;
        for (const auto& tagUid : entry.tagUids) {
            if (seen.insert(tagUid).second) tagUids.push_back(tagUid);
        }
        // 1,200 uids run as slices of 500, 500 and 200. An empty list runs no statement, which
        // leaves the note without links after the delete above.
        for (qsizetype start = 0; start < tagUids.size(); start += kUidsPerStatement) {
            const QStringList slice = tagUids.mid(start, kUidsPerStatement);
            const QString sql =
                QStringLiteral(
                    "INSERT OR IGNORE INTO note_tag_model (note_id, tag_id) SELECT ?, id FROM tag_model "
                    "WHERE deleted_at IS NULL AND uid IN (") +
                placeholders(slice.size()) + u')';
            auto s = c.prepare(sql.toStdString());
            // Parameters count from 1 and the first is the note id in the SELECT list. The uids
            // therefore start at 2, which is why index is raised before each bind.
            s.bind(1, noteId);
            int index = 1;
            for (const auto& tagUid : slice) s.bind(++index, tagUid);
            s.run();
        }
        // One declaration covers both the delete and the inserts, and it is made even if the set
        // of links ended up the same.
        c.declareChanged(kLinkTable, UpdateKind::update);
        changedAfterCommit(c);
        return true;
    }
    // As with tags, deleting a note that is not stored writes nothing and reports false.
    if (!existing) return false;
    c.run("DELETE FROM note_tag_model WHERE note_id = ?", existing->id);
    c.declareChanged(kLinkTable, UpdateKind::remove);
    // Blanks the title, the content and the search text derived from them, so the deleted text is
    // no longer in these columns. The first deletion time is kept if the note was already a
    // tombstone.
    const data::ColumnMap columns{
        {QStringLiteral("title"), QString()},
        {QStringLiteral("content"), QString()},
        {QStringLiteral("search_text"), QString()},
        {QStringLiteral("hlc"), hlc},
        {QStringLiteral("deleted_at"), existing->deletedAt ? *existing->deletedAt : secondsOf(nowMs)},
    };
    data::updateRecordById(c, data::noteTableSchema(), columns, existing->id);
    c.declareChanged(kNoteTable, UpdateKind::update);
    changedAfterCommit(c);
    return true;
}

QStringList SyncEntityStore::listNoteUids(Connection& c) {
    return uidsOf(c, "SELECT uid FROM note_model");
}

// ---- tombstones ----

std::vector<std::pair<QString, qint64>> SyncEntityStore::tombstones(Connection& c, TombstoneTable table) {
    auto s = c.prepare(table == TombstoneTable::note
                           ? "SELECT uid, deleted_at FROM note_model WHERE deleted_at IS NOT NULL"
                           : "SELECT uid, deleted_at FROM tag_model WHERE deleted_at IS NOT NULL");
    std::vector<std::pair<QString, qint64>> rows;
    while (s.step()) rows.emplace_back(s.text(0), s.int64(1));
    return rows;
}

void SyncEntityStore::deleteTombstones(Connection& c, TombstoneTable table, const QStringList& uids) {
    const QString& name = table == TombstoneTable::note ? kNoteTable : kTagTable;
    for (qsizetype start = 0; start < uids.size(); start += kUidsPerStatement) {
        const QStringList slice = uids.mid(start, kUidsPerStatement);
        // The deleted_at condition protects a record that was revived after its uid was collected:
        // it is live again and stays. Only the table name is joined into the text, and it comes
        // from the two constants.
        const QString sql = QStringLiteral("DELETE FROM ") + name +
                            QStringLiteral(" WHERE deleted_at IS NOT NULL AND uid IN (") +
                            placeholders(slice.size()) + u')';
        std::vector<data::SqlValue> arguments(slice.begin(), slice.end());
        // The table change is passed along with the statement instead of through declareChanged.
        // No changedAfterCommit follows, so a purge alone does not call the data-change listeners.
        c.runStatement(sql.toStdString(), arguments, data::TableUpdate{name, UpdateKind::remove});
    }
}

// ---- the kinds and the registry ----

namespace {

// Holds no state of its own and forwards to the shared store, which must outlive it.
class TagKind final : public SyncableKind {
  public:
    explicit TagKind(SyncEntityStore& store) : store_(store) {}
    QString entity() const override { return QStringLiteral("tag"); }
    QStringList listUids(Connection& c) override { return store_.listTagUids(c); }
    std::optional<LocalSyncRecord> read(Connection& c, const QString& uid) override {
        return store_.readTag(c, uid);
    }
    bool apply(Connection& c, const QString& uid, bool deleted, const QString& hlc,
               const std::optional<Json>& payload, qint64 nowMs) override {
        return store_.applyTag(c, uid, deleted, hlc, payload, nowMs);
    }

  private:
    SyncEntityStore& store_;
};

class NoteKind final : public SyncableKind {
  public:
    explicit NoteKind(SyncEntityStore& store) : store_(store) {}
    QString entity() const override { return QStringLiteral("note"); }
    // The field name must stay the key that noteToPayload writes and readTagUids reads;
    // noteParentUids repeats the same description.
    std::vector<SyncParent> parents() const override {
        return {SyncParent{QStringLiteral("tag"), QStringLiteral("tags"), true, false}};
    }
    QStringList listUids(Connection& c) override { return store_.listNoteUids(c); }
    std::optional<LocalSyncRecord> read(Connection& c, const QString& uid) override {
        return store_.readNote(c, uid);
    }
    bool apply(Connection& c, const QString& uid, bool deleted, const QString& hlc,
               const std::optional<Json>& payload, qint64 nowMs) override {
        return store_.applyNote(c, uid, deleted, hlc, payload, nowMs);
    }

  private:
    SyncEntityStore& store_;
};

}  // namespace

// The store is built before the kinds that refer to it. Tags are added ahead of notes because
// applyNote links only to tags already present.
SyncEntityRegistry::SyncEntityRegistry(data::NotesDatabase& database, data::DataChangeListeners& listeners)
    : database_(database), listeners_(listeners), store_(listeners) {
    addKind(std::make_unique<TagKind>(store_));
    addKind(std::make_unique<NoteKind>(store_));
}

// Members are destroyed in reverse order of declaration, so the owned kinds go before the store
// they refer to.
SyncEntityRegistry::~SyncEntityRegistry() = default;

// The raw pointer is taken before the move, which empties the unique_ptr. kinds_ gives the order
// for both owned and borrowed kinds, while owned_ only keeps objects alive.
void SyncEntityRegistry::addKind(std::unique_ptr<SyncableKind> kind) {
    kinds_.push_back(kind.get());
    owned_.push_back(std::move(kind));
}

void SyncEntityRegistry::addKind(SyncableKind& kind) {
    kinds_.push_back(&kind);
}

void SyncEntityRegistry::attachAll(data::HybridLogicalClock& clock, data::SyncChangeRecorder& recorder,
                                   SyncMetaStore& meta) {
    for (SyncableKind* kind : kinds_) kind->attach(clock, recorder, meta);
}

// Returns null for an entity name no kind claims, so the caller must check. If two kinds share a
// name, the one added later is never reached.
SyncableKind* SyncEntityRegistry::kindFor(QStringView entity) const {
    for (SyncableKind* kind : kinds_) {
        if (kind->entity() == entity) return kind;
    }
    return nullptr;
}

QCoro::Task<void> SyncEntityRegistry::wipeLocalData() {
    // The task lives in this coroutine's frame until it finishes. Nothing of the registry is used
    // after the await.
    auto wipe = data::wipeLocalNotesData(database_, listeners_);
    co_await std::move(wipe);
}

}  // namespace pebbla::sync
