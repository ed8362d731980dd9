#pragma once

#include "data/note_store.h"
#include "data/note_values.h"

#include <qcoro/qcorotask.h>

#include <functional>

namespace pebbla::data {

// Runs `action` as one transaction of the connection; a call inside another joins it as a savepoint.
// Callbacks added with addAfterCommit while the action runs run after the outermost successful commit, in
// the order they were added; a failure drops them. Database thread only.
template <typename Action>
auto runInTransaction(Connection& connection, Action&& action) -> std::invoke_result_t<Action&>;
void addAfterCommit(std::function<void()> callback);

namespace detail {
struct AfterCommitScope {
    AfterCommitScope();
    ~AfterCommitScope();
    void finish();  // after a successful commit: hand over to the enclosing scope, or run
    std::vector<std::function<void()>> callbacks;
    AfterCommitScope* outer;
    bool finished = false;
};
}  // namespace detail

template <typename Action>
auto runInTransaction(Connection& connection, Action&& action) -> std::invoke_result_t<Action&> {
    using Result = std::invoke_result_t<Action&>;
    detail::AfterCommitScope scope;
    if constexpr (std::is_void_v<Result>) {
        connection.transaction(action);
        scope.finish();
    } else {
        Result result = connection.transaction(action);
        scope.finish();
        return result;
    }
}

// The database the use cases open their transactions on.
class TransactionRunner {
  public:
    explicit TransactionRunner(NotesDatabase& database) : database_(database) {}
    NotesDatabase& database() const { return database_; }

    template <typename Action>
    auto run(Connection& connection, Action&& action) {
        return runInTransaction(connection, std::forward<Action>(action));
    }

  private:
    NotesDatabase& database_;
};

// Notes for the use cases, the editor, backup and sync. The methods taking a Connection run on the
// database thread inside a job; the others are the UI side's awaitable forms (one job each).
// A note's own text, as a copy takes it.
struct NoteText {
    qint64 id = 0;
    QString title;
    QString content;
    bool operator==(const NoteText&) const = default;
};

class NoteRepository {
  public:
    explicit NoteRepository(NoteStore& store) : store_(store) {}
    NoteStore& store() const { return store_; }

    qint64 createNote(Connection& c, const NoteDraft& draft, qint64 now);
    void updateNoteContent(Connection& c, qint64 id, const QString& title, const QString& content,
                           qint64 now);
    void setNoteTrashedAt(Connection& c, qint64 id, std::optional<qint64> trashedAt);
    void replaceNoteTags(Connection& c, qint64 id, const std::vector<qint64>& tagIds);
    int deleteNoteForever(Connection& c, qint64 id, qint64 now);
    int purgeTrashBefore(Connection& c, qint64 cutoff, qint64 now);
    int emptyTrash(Connection& c, qint64 now);
    qint64 insertCompleteNote(Connection& c, const Note& note);
    void replaceNoteFields(Connection& c, qint64 id, const Note& note);

    std::optional<NoteWithTags> findNote(Connection& c, qint64 id);
    std::optional<NoteWithTags> withTags(Connection& c, const std::optional<NoteModelData>& row);
    std::vector<NoteWithTags> listNotesWithTags(Connection& c);
    qint64 countPrivateNotes(Connection& c, bool includeTrashed = false);
    NoteSnapshot loadNoteSnapshot(Connection& c, qint64 id);

    QCoro::Task<std::optional<NoteWithTags>> findNote(qint64 id);
    QCoro::Task<std::vector<NoteWithTags>> listNotesWithTags();
    // The first call opens the database, so opening failures come out of it.
    QCoro::Task<qint64> countPrivateNotes(bool includeTrashed = false);
    // Some live note, in the Trash or not, is private.
    QCoro::Task<bool> anyPrivateNote();
    QCoro::Task<NoteSnapshot> loadNoteSnapshot(qint64 id);
    // The title and content of the live notes among `ids`, in the order of `ids` (missing and deleted
    // notes left out), in one job with one statement per slice of ids.
    static constexpr int kTextReadSlice = 500;
    std::vector<NoteText> readNoteTexts(Connection& c, const std::vector<qint64>& ids);
    QCoro::Task<std::vector<NoteText>> readNoteTexts(std::vector<qint64> ids);
    // One event (the tables written) after each committed write; delivered on the UI thread.
    Subscription tableChanges(std::function<void(const TableUpdates&)> listener);

  private:
    NoteStore& store_;
};

class TagRepository {
  public:
    explicit TagRepository(NoteStore& store) : store_(store) {}
    NoteStore& store() const { return store_; }

    Tag createTag(Connection& c, const QString& name, qint64 createdAt,
                  std::optional<QString> uid = std::nullopt);
    // The live tag after the rename, or none.
    std::optional<Tag> renameTag(Connection& c, qint64 id, const QString& name, bool* wrote = nullptr);
    void deleteTagById(Connection& c, qint64 id, qint64 now);

    std::optional<Tag> findTag(Connection& c, qint64 id);
    std::optional<Tag> findTagByName(Connection& c, const QString& name);
    std::vector<Tag> listTags(Connection& c);
    std::map<qint64, qint64> tagUsageCounts(Connection& c);
    qint64 countNotesWithTag(Connection& c, qint64 tagId);

    QCoro::Task<std::optional<Tag>> findTag(qint64 id);
    QCoro::Task<std::vector<Tag>> listTags();
    QCoro::Task<qint64> countNotesWithTag(qint64 tagId);
    // Events of writes that touched the tag table.
    Subscription tagTableChanges(std::function<void()> listener);

  private:
    NoteStore& store_;
};

class BoardRepository {
  public:
    explicit BoardRepository(NoteStore& store) : store_(store) {}
    NoteStore& store() const { return store_; }

    std::vector<BoardIdRow> boardIds(Connection& c, bool trash, std::optional<qint64> tagId,
                                     const QStringList& terms, bool includePrivate);
    std::vector<NoteSummary> summaries(Connection& c, const std::vector<qint64>& ids);

  private:
    NoteStore& store_;
};

}  // namespace pebbla::data
