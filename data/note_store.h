#pragma once

#include "data/note_values.h"
#include "data/notes_database.h"
#include "data/rows.h"
#include "data/sync/change_recorder.h"
#include "platform/runtime/clock.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

namespace pebbla::data {

// Which notes a tombstoning write takes: a closed set of conditions rendered to fixed SQL with bound
// values, so no SQL text ever comes from a caller.
namespace NoteCondition {
struct IdIs {
    qint64 id;
};
struct TrashedBefore {
    qint64 cutoff;  // Unix seconds; strictly before
};
struct InTrash {};
}  // namespace NoteCondition
using NoteConditionValue =
    std::variant<NoteCondition::IdIs, NoteCondition::TrashedBefore, NoteCondition::InTrash>;

// (id, hlc) of a note, in board order.
struct BoardIdRow {
    qint64 id = 0;
    QString hlc;
    bool operator==(const BoardIdRow&) const = default;
};

// The card data of one note, read for the board.
struct NoteSummaryRow {
    qint64 id = 0;
    CompactText uid;
    QString title;
    CompactText preview;  // the first 300 characters of the content
    bool longer = false;
    QString color;
    bool isPinned = false;
    bool isPrivate = false;
    qint64 createdAt = 0;
    qint64 updatedAt = 0;
    std::optional<qint64> trashedAt;
    CompactText hlc;
    std::vector<qint64> tagIds;
};

using NoteRowWithTags = std::pair<NoteModelData, std::vector<TagModelData>>;

inline constexpr int kIdsPerStatement = 500;
inline constexpr int kPreviewLength = 300;

// The one layer that writes notes, tags and links. Every write runs in its own transaction (a savepoint
// of the caller's, when there is one), stamps each row it changes and queues it for sync inside that same
// transaction, and names the tables it wrote. Deleting keeps the row as a tombstone so the deletion syncs.
// All calls run on the database thread with the connection of the running job.
// Where a note sits in its section's order: the section's sort columns (trashed_at for the Trash,
// is_pinned and updated_at otherwise) and the id, all descending.
struct BoardOrder {
    qint64 first = 0;
    qint64 second = 0;
    qint64 id = 0;
    bool before(const BoardOrder& other) const {
        return std::tie(first, second, id) > std::tie(other.first, other.second, other.id);
    }
};

class NoteStore {
  public:
    NoteStore(NotesDatabase& database, runtime::Clock& clock, SyncChangeRecorder& recorder)
        : database_(database), clock_(clock), recorder_(recorder) {}

    NotesDatabase& database() const { return database_; }
    runtime::Clock& clock() const { return clock_; }

    // ---- writes ----
    qint64 insertNote(Connection& c, const NoteModelCompanion& record);
    void updateNote(Connection& c, qint64 id, const NoteModelCompanion& record);
    void replaceNoteTags(Connection& c, qint64 noteId, const std::vector<qint64>& tagIds);
    void touchNotesForSync(Connection& c, const std::vector<qint64>& noteIds);
    // `now` (Unix seconds) is read by the caller before its job: the database thread reads no clock.
    int tombstoneNotesWhere(Connection& c, const NoteConditionValue& condition, qint64 now);
    qint64 insertTag(Connection& c, const TagModelCompanion& record);
    // True when something was written (a rename to the very same name and key writes nothing).
    bool renameTag(Connection& c, qint64 id, const QString& name, const QString& key);
    void deleteTag(Connection& c, qint64 id, qint64 now);

    // ---- reads (live rows unless said otherwise) ----
    std::optional<NoteModelData> findNoteRow(Connection& c, qint64 id);
    std::optional<NoteModelData> findNoteByUid(Connection& c, const QString& uid);
    std::optional<QString> tombstoneHlc(Connection& c, qint64 id);
    std::vector<TagModelData> tagsOfNote(Connection& c, qint64 noteId);
    std::vector<NoteRowWithTags> attachTags(Connection& c, std::vector<NoteModelData> rows);
    // Every live note by id with its tags; the rows carry no search text (the whole board is read for its
    // domain values, and the search text is as large as the notes).
    std::vector<NoteRowWithTags> listNotesRows(Connection& c);
    std::vector<NoteModelData> allNoteRows(Connection& c);  // tombstones included, by id
    std::optional<TagModelData> findTagRow(Connection& c, qint64 id);
    std::optional<TagModelData> findTagByUid(Connection& c, const QString& uid);
    std::vector<TagModelData> listTagRows(Connection& c);
    std::vector<TagModelData> allTagRows(Connection& c);  // tombstones included, by id
    std::optional<TagModelData> findTagByNormalizedName(Connection& c, const QString& key);
    // The given ids that belong to live tags, in the given order.
    std::vector<qint64> liveTagIds(Connection& c, const std::vector<qint64>& tagIds);
    qint64 countPrivateNotes(Connection& c, bool includeTrashed = false);
    // Some live note, in the Trash or not, is private: stops at the first one.
    bool anyPrivateNote(Connection& c);
    std::map<qint64, qint64> tagUsageCounts(Connection& c);
    qint64 countNotesWithTag(Connection& c, qint64 tagId);
    std::vector<BoardIdRow> boardNoteIds(Connection& c, bool trash, std::optional<qint64> tagId,
                                         const QStringList& terms, bool includePrivate);
    // The same query, handing each row to `visit(order, hlc)` without keeping the rows (the stamp text is
    // only valid during the call): the board reload compares stamps without materialising them.
    // With a limit, only the first rows in board order.
    void visitBoardNoteIds(Connection& c, bool trash, std::optional<qint64> tagId, const QStringList& terms,
                           bool includePrivate,
                           const std::function<void(const BoardOrder&, QLatin1StringView)>& visit,
                           std::optional<int> limit = std::nullopt);
    // The connection's data version, less what the search index's catch-up wrote to its own cache.
    Connection::DataVersion dataVersion(Connection& c);
    // The ids, ascending, of every note (live, trashed, private, tombstone alike) whose text holds all
    // the terms, when the search index can answer for each of them; none when the scan has to.
    std::optional<std::vector<qint64>> indexedNoteIds(Connection& c, const QStringList& terms);
    std::vector<NoteSummaryRow> noteSummaries(Connection& c, const std::vector<qint64>& noteIds);
    std::vector<NoteRowWithTags> searchNotesWithTags(Connection& c, const QStringList& terms,
                                                     bool includePrivate);

  private:
    void touchNotes(Connection& c, const std::vector<qint64>& noteIds);

    NotesDatabase& database_;
    runtime::Clock& clock_;
    SyncChangeRecorder& recorder_;
};

// "%" + the term with \ % _ escaped + "%", for LIKE ... ESCAPE '\'.
QString likePattern(const QString& term);

}  // namespace pebbla::data
