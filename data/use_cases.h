#pragma once

#include "data/note_values.h"
#include "data/repositories.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/named_error.h"
#include "platform/runtime/scheduler.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>

namespace pebbla::data {

// Told after every use-case call that wrote something. Completes at once and does nothing in this build;
// it may be called on the database thread.
class DataChangeHook {
  public:
    virtual ~DataChangeHook() = default;
    virtual void notifyChanged() {}
};

// Every use case has a synchronous form for the database thread (`run`, given the running job's
// connection; the bulk action composes them inside its one transaction) and an awaitable form for the UI
// (`call`), which is one database job. `call` reads the time on the calling thread and hands it to `run`
// (Unix seconds, `now`): the database thread reads no clock.

class SaveNoteUseCase {
  public:
    SaveNoteUseCase(NoteRepository& notes, DataChangeHook& hook, runtime::Clock& clock)
        : notes_(notes), hook_(hook), clock_(clock) {}
    SaveNoteResult run(Connection& c, const SaveNoteRequest& request, qint64 now);
    QCoro::Task<SaveNoteResult> call(SaveNoteRequest request);
    // Compares and writes in one job, so nothing can land between the caller's comparison and its write
    // and be overwritten unseen. A request without a note id creates the note as `run` does.
    GuardedSaveResult runGuarded(Connection& c, const SaveNoteRequest& request, const SaveNoteGuard& guard,
                                 qint64 now);
    QCoro::Task<GuardedSaveResult> callGuarded(SaveNoteRequest request, SaveNoteGuard guard);

  private:
    NoteRepository& notes_;
    DataChangeHook& hook_;
    runtime::Clock& clock_;
};

class UpdateNoteAttributesUseCase {
  public:
    UpdateNoteAttributesUseCase(NoteRepository& notes, DataChangeHook& hook, runtime::Clock& clock)
        : notes_(notes), hook_(hook), clock_(clock) {}
    std::optional<NoteWithTags> run(Connection& c, const NoteAttributesChange& change, qint64 now);
    QCoro::Task<std::optional<NoteWithTags>> call(NoteAttributesChange change);

  private:
    NoteRepository& notes_;
    DataChangeHook& hook_;
    runtime::Clock& clock_;
};

class TrashNoteUseCase {
  public:
    TrashNoteUseCase(NoteRepository& notes, DataChangeHook& hook, runtime::Clock& clock)
        : notes_(notes), hook_(hook), clock_(clock) {}
    bool run(Connection& c, qint64 id, qint64 now);
    QCoro::Task<bool> call(qint64 id);

  private:
    NoteRepository& notes_;
    DataChangeHook& hook_;
    runtime::Clock& clock_;
};

class RestoreNoteUseCase {
  public:
    RestoreNoteUseCase(NoteRepository& notes, DataChangeHook& hook) : notes_(notes), hook_(hook) {}
    bool run(Connection& c, qint64 id);
    QCoro::Task<bool> call(qint64 id);

  private:
    NoteRepository& notes_;
    DataChangeHook& hook_;
};

class DeleteNoteForeverUseCase {
  public:
    DeleteNoteForeverUseCase(NoteRepository& notes, DataChangeHook& hook) : notes_(notes), hook_(hook) {}
    bool run(Connection& c, qint64 id, qint64 now);
    QCoro::Task<bool> call(qint64 id);

  private:
    NoteRepository& notes_;
    DataChangeHook& hook_;
};

// Deletes a note for good only when it is blank (title and content empty after trimming).
class DiscardBlankNoteUseCase {
  public:
    DiscardBlankNoteUseCase(NoteRepository& notes, DataChangeHook& hook) : notes_(notes), hook_(hook) {}
    bool run(Connection& c, qint64 id, qint64 now);
    QCoro::Task<bool> call(qint64 id);

  private:
    NoteRepository& notes_;
    DataChangeHook& hook_;
};

class EmptyTrashUseCase {
  public:
    EmptyTrashUseCase(NoteRepository& notes, DataChangeHook& hook) : notes_(notes), hook_(hook) {}
    int run(Connection& c, qint64 now);
    QCoro::Task<int> call();

  private:
    NoteRepository& notes_;
    DataChangeHook& hook_;
};

class GetNoteUseCase {
  public:
    explicit GetNoteUseCase(NoteRepository& notes) : notes_(notes) {}
    std::optional<NoteWithTags> run(Connection& c, qint64 id) { return notes_.findNote(c, id); }
    QCoro::Task<std::optional<NoteWithTags>> call(qint64 id) { return notes_.findNote(id); }

  private:
    NoteRepository& notes_;
};

// Private notes, those in the Trash included (what a backup export would hold).
class CountPrivateNotesUseCase {
  public:
    explicit CountPrivateNotesUseCase(NoteRepository& notes) : notes_(notes) {}
    QCoro::Task<qint64> call() { return notes_.countPrivateNotes(true); }

  private:
    NoteRepository& notes_;
};

// A board listing with an empty search (the developer hooks use it to warm the database up).
class BoardWarmUpUseCase {
  public:
    explicit BoardWarmUpUseCase(NoteRepository& notes) : notes_(notes) {}
    std::vector<NoteWithTags> run(Connection& c);
    QCoro::Task<std::vector<NoteWithTags>> call();

  private:
    NoteRepository& notes_;
};

class SaveTagUseCase {
  public:
    SaveTagUseCase(TagRepository& tags, DataChangeHook& hook, runtime::Clock& clock)
        : tags_(tags), hook_(hook), clock_(clock) {}
    SaveTagResult run(Connection& c, const SaveTagRequest& request, qint64 now);
    QCoro::Task<SaveTagResult> call(SaveTagRequest request);

  private:
    TagRepository& tags_;
    DataChangeHook& hook_;
    runtime::Clock& clock_;
};

class DeleteTagUseCase {
  public:
    DeleteTagUseCase(TagRepository& tags, DataChangeHook& hook) : tags_(tags), hook_(hook) {}
    bool run(Connection& c, qint64 id, qint64 now);
    QCoro::Task<bool> call(qint64 id);

  private:
    TagRepository& tags_;
    DataChangeHook& hook_;
};

struct TagList {
    std::vector<Tag> tags;            // name order
    std::map<qint64, qint64> counts;  // tag id -> links; empty unless asked for
};

class ListTagsUseCase {
  public:
    explicit ListTagsUseCase(TagRepository& tags) : tags_(tags) {}
    TagList run(Connection& c, bool withCounts = false);
    QCoro::Task<TagList> call(bool withCounts = false);

  private:
    TagRepository& tags_;
};

// The board query: ids and stamps of the section in board order, summaries only for new or changed cards.
class LoadBoardUseCase {
  public:
    LoadBoardUseCase(BoardRepository& board, TagRepository& tags) : board_(board), tags_(tags) {}
    BoardNotes run(Connection& c, const NoteSearchQuery& query);
    QCoro::Task<BoardNotes> call(NoteSearchQuery query);

  private:
    // The last whole section read, live board or Trash (database thread). Until the data changes, a search
    // of the section is its cards that the index finds, in the same order: no note is read again.
    struct SectionMemo {
        std::optional<Connection::DataVersion> version;
        std::vector<NoteSummaryPtr> cards;
        std::map<qint64, Tag> tagsById;
        std::shared_ptr<const BoardCardIndex> index;  // the cards' own, each id's place among them
    };
    BoardNotes searchedSection(const SectionMemo& section, const std::vector<qint64>& hits,
                               bool includePrivate);

    BoardRepository& board_;
    TagRepository& tags_;
    SectionMemo sections_[2];  // live, Trash
};
using BoardQueryUseCase = LoadBoardUseCase;

// Purges notes that have been in the Trash for more than 30 calendar days.
class TrashPurgeUseCase {
  public:
    TrashPurgeUseCase(NoteRepository& notes, DataChangeHook& hook, runtime::Clock& clock)
        : notes_(notes), hook_(hook), clock_(clock) {}
    // The same local wall-clock time on the date 30 days before now, in Unix seconds.
    static qint64 cutoffFor(qint64 nowMs);
    int run(Connection& c, qint64 nowMs);
    QCoro::Task<int> call();
    // Starts the purge and returns at once. A failure, or not having finished within `limit`, is logged;
    // a purge still running at the limit goes on in the background.
    void runAtStartup(runtime::Scheduler& scheduler,
                      std::chrono::milliseconds limit = std::chrono::seconds(10));

  private:
    NoteRepository& notes_;
    DataChangeHook& hook_;
    runtime::Clock& clock_;
};

class PurgeTimeoutError : public runtime::NamedError {
  public:
    explicit PurgeTimeoutError(qint64 limitMs) : limitMs_(limitMs) {}
    QString typeName() const override { return QStringLiteral("TimeoutException"); }
    QString detail() const override { return QString::number(limitMs_) + QStringLiteral(" ms"); }

  private:
    qint64 limitMs_;
};

// A live sequence of snapshots of one note, read again after every committed write. One read at a time;
// events during a read cause exactly one more; an unchanged snapshot is not delivered again; a read error
// is delivered and the sequence goes on. Destroying (or close()) ends it.
class NoteWatch {
  public:
    using SnapshotListener = std::function<void(const NoteSnapshot&)>;
    using ErrorListener = std::function<void(std::exception_ptr)>;

    NoteWatch(NoteRepository& notes, qint64 noteId, SnapshotListener onSnapshot, ErrorListener onError);
    ~NoteWatch();
    NoteWatch(const NoteWatch&) = delete;
    NoteWatch& operator=(const NoteWatch&) = delete;
    void close();

    struct State;

  private:
    std::shared_ptr<State> state_;
};

class WatchNoteUseCase {
  public:
    explicit WatchNoteUseCase(NoteRepository& notes) : notes_(notes) {}
    std::unique_ptr<NoteWatch> watch(qint64 noteId, NoteWatch::SnapshotListener onSnapshot,
                                     NoteWatch::ErrorListener onError = {});

  private:
    NoteRepository& notes_;
};

// One action over many notes, in one transaction, with the command that undoes it where there is one.
class BulkNoteActionUseCase {
  public:
    BulkNoteActionUseCase(NoteRepository& notes, UpdateNoteAttributesUseCase& attributes,
                          TrashNoteUseCase& trash, RestoreNoteUseCase& restore,
                          DeleteNoteForeverUseCase& deleteForever)
        : notes_(notes),
          attributes_(attributes),
          trash_(trash),
          restore_(restore),
          deleteForever_(deleteForever) {}
    BulkNoteResult run(Connection& c, const BulkNoteCommand& command, qint64 now);
    // One job on the database thread: no other statement interleaves, and the UI keeps running.
    QCoro::Task<BulkNoteResult> call(BulkNoteCommand command);

  private:
    NoteRepository& notes_;
    UpdateNoteAttributesUseCase& attributes_;
    TrashNoteUseCase& trash_;
    RestoreNoteUseCase& restore_;
    DeleteNoteForeverUseCase& deleteForever_;
};

}  // namespace pebbla::data
