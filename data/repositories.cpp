/*
 * Turns notes, tags and board cards between domain values and store rows, and keeps the list of
 * callbacks that wait for a commit. The overloads taking a Connection do the work synchronously
 * inside a database job; those without one queue such a job and return a task for its result.
 * Statements mostly belong to NoteStore, while values derived from text, such as search text and
 * tag keys, are computed here before each write. Methods that make several store calls open no
 * transaction themselves, so callers group them with runInTransaction.
 */
#include "data/repositories.h"

#include "data/text_normalizer.h"

#include <stdexcept>
#include <unordered_map>

namespace pebbla::data {

// ---- after-commit scopes (one stack per database thread) ----

namespace detail {
namespace {
// The innermost unfinished scope of this thread, or null outside a transaction. The scopes live on
// the C++ stack and are linked through `outer`, so nothing is allocated for them and no lock is
// needed.
thread_local AfterCommitScope* currentScope = nullptr;
}

AfterCommitScope::AfterCommitScope() : outer(currentScope) {
    currentScope = this;
}

// On failure finish() is never reached, so this alone unlinks the scope, and its callbacks die
// with it. After finish() the assignment merely repeats the value already set.
AfterCommitScope::~AfterCommitScope() {
    currentScope = outer;
}

// A nested scope hands its callbacks on instead of running them, because the enclosing transaction
// can still roll back. Example: the outer action adds A, a nested one adds B and finishes, then
// the outer adds C; the outer list is A, B, C and runs in that order after the outer commit. Had
// the nested one failed, only A and C would run.
void AfterCommitScope::finish() {
    // Unlinked before any callback runs: a callback that opens a transaction starts a fresh
    // outermost one, and one that calls addAfterCommit directly gets the logic_error instead of
    // joining a list that is already being run.
    currentScope = outer;
    finished = true;
    if (outer) {
        for (auto& callback : callbacks) outer->callbacks.push_back(std::move(callback));
        callbacks.clear();
        return;
    }
    auto pending = std::move(callbacks);
    for (auto& callback : pending) callback();
}
}  // namespace detail

// Throws when no scope is open, since the callback would otherwise wait for a commit that never
// comes.
void addAfterCommit(std::function<void()> callback) {
    if (!detail::currentScope) throw std::logic_error("addAfterCommit outside runInTransaction");
    detail::currentScope->callbacks.push_back(std::move(callback));
}

// ---- notes ----

qint64 NoteRepository::createNote(Connection& c, const NoteDraft& draft, qint64 now) {
    // `now` is passed twice, as creation time and as update time, so a new note starts with both
    // equal.
    const auto record =
        NoteModelCompanion::insert(newRandomUid(), draft.title, draft.content,
                                   TextNormalizer::noteSearchText(draft.title, draft.content), now, now,
                                   draft.color.toStorageText(), draft.isPinned, draft.isPrivate);
    const qint64 id = store_.insertNote(c, record);
    // Tags come second because their links need the id that the insert has just produced.
    if (!draft.tagIds.empty()) store_.replaceNoteTags(c, id, draft.tagIds);
    return id;
}

void NoteRepository::updateNoteContent(Connection& c, qint64 id, const QString& title, const QString& content,
                                       qint64 now) {
    // Only the fields assigned here are handed to the store. searchText is derived from both title
    // and content, so the three are set together; changing one alone would leave search matching
    // the old text.
    NoteModelCompanion record;
    record.title = title;
    record.content = content;
    record.searchText = TextNormalizer::noteSearchText(title, content);
    record.updatedAt = now;
    store_.updateNote(c, id, record);
}

// Sets no updatedAt, so a move into or out of the Trash is not passed on as an edit of the text.
void NoteRepository::setNoteTrashedAt(Connection& c, qint64 id, std::optional<qint64> trashedAt) {
    NoteModelCompanion record;
    record.trashedAt = trashedAt;
    store_.updateNote(c, id, record);
}

void NoteRepository::replaceNoteTags(Connection& c, qint64 id, const std::vector<qint64>& tagIds) {
    store_.replaceNoteTags(c, id, tagIds);
}

// This and the two methods below share one store path and differ only in the condition that
// selects the notes. The store leaves tombstones, which loadNoteSnapshot can still read by id.
int NoteRepository::deleteNoteForever(Connection& c, qint64 id, qint64 now) {
    return store_.tombstoneNotesWhere(c, NoteCondition::IdIs{id}, now);
}

int NoteRepository::purgeTrashBefore(Connection& c, qint64 cutoff, qint64 now) {
    return store_.tombstoneNotesWhere(c, NoteCondition::TrashedBefore{cutoff}, now);
}

int NoteRepository::emptyTrash(Connection& c, qint64 now) {
    return store_.tombstoneNotesWhere(c, NoteCondition::InTrash{}, now);
}

// Unlike createNote, keeps the uid, the times and the Trash state that the note brings. Its search
// text is computed afresh, and its tags are not written: the caller links them with
// replaceNoteTags, using the returned id.
qint64 NoteRepository::insertCompleteNote(Connection& c, const Note& note) {
    const auto record = NoteModelCompanion::insert(note.uid, note.title, note.content,
                                                   TextNormalizer::noteSearchText(note.title, note.content),
                                                   note.createdAt, note.updatedAt, note.color.toStorageText(),
                                                   note.isPinned, note.isPrivate, note.trashedAt);
    return store_.insertNote(c, record);
}

// Leaves uid, creation time and tags out of the record. updatedAt comes from the given note, not
// from the clock, so the copied note keeps its own edit time.
void NoteRepository::replaceNoteFields(Connection& c, qint64 id, const Note& note) {
    NoteModelCompanion record;
    record.title = note.title;
    record.content = note.content;
    record.searchText = TextNormalizer::noteSearchText(note.title, note.content);
    record.color = note.color.toStorageText();
    record.isPinned = note.isPinned;
    record.isPrivate = note.isPrivate;
    record.updatedAt = note.updatedAt;
    record.trashedAt = note.trashedAt;
    store_.updateNote(c, id, record);
}

std::optional<NoteWithTags> NoteRepository::findNote(Connection& c, qint64 id) {
    return withTags(c, store_.findNoteRow(c, id));
}

// Takes a row already read, so loadNoteSnapshot can look at the row's hlc without fetching the
// note twice. No row gives no note, and then the tags are not queried.
std::optional<NoteWithTags> NoteRepository::withTags(Connection& c, const std::optional<NoteModelData>& row) {
    if (!row) return std::nullopt;
    return NoteWithTags::fromRows(*row, store_.tagsOfNote(c, row->id));
}

std::vector<NoteWithTags> NoteRepository::listNotesWithTags(Connection& c) {
    std::vector<NoteWithTags> notes;
    std::vector<NoteRowWithTags> rows = store_.listNotesRows(c);
    notes.reserve(rows.size());
    // Bound by reference so that the reset below empties the row inside `rows`; on a copy it would
    // release nothing.
    for (auto& [row, tags] : rows) {
        notes.push_back(NoteWithTags::fromRows(row, tags));
        row = NoteModelData();  // its texts now live in the note only
    }
    return notes;
}

qint64 NoteRepository::countPrivateNotes(Connection& c, bool includeTrashed) {
    return store_.countPrivateNotes(c, includeTrashed);
}

// Has three outcomes: a found note with its hlc, a found note whose empty hlc becomes nullopt, or
// no note together with whatever hlc the store holds for a tombstone of that id.
NoteSnapshot NoteRepository::loadNoteSnapshot(Connection& c, qint64 id) {
    if (const auto row = store_.findNoteRow(c, id)) {
        return NoteSnapshot{id, withTags(c, row),
                            row->hlc.isEmpty() ? std::nullopt : std::optional<QString>(row->hlc)};
    }
    return NoteSnapshot{id, std::nullopt, store_.tombstoneHlc(c, id)};
}

// SQLite limits the bound parameters of a statement, hence the slices: 1200 ids make three
// statements of 500, 500 and 200. An empty list runs none.
std::vector<NoteText> NoteRepository::readNoteTexts(Connection& c, const std::vector<qint64>& ids) {
    std::unordered_map<qint64, NoteText> found;
    for (std::size_t start = 0; start < ids.size(); start += kTextReadSlice) {
        const std::size_t end = std::min(ids.size(), start + std::size_t(kTextReadSlice));
        std::string sql = "SELECT id, title, content FROM note_model WHERE deleted_at IS NULL AND id IN (";
        for (std::size_t i = start; i < end; ++i) sql += i == start ? "?" : ",?";
        sql += ")";
        auto statement = c.prepare(sql);
        // Parameters count from 1 within each statement: in the second slice, i = 500 and start =
        // 500 bind parameter 1.
        for (std::size_t i = start; i < end; ++i) statement.bind(int(i - start + 1), ids[i]);
        while (statement.step())
            found.emplace(statement.int64(0),
                          NoteText{statement.int64(0), statement.text(1), statement.text(2)});
    }
    std::vector<NoteText> texts;
    texts.reserve(found.size());
    // SQL promises no row order for IN, so the order of `ids` is restored here through the map. An
    // id given twice yields its text twice.
    for (qint64 id : ids) {
        const auto hit = found.find(id);
        if (hit != found.end()) texts.push_back(hit->second);
    }
    return texts;
}

// The ids move into the job because this call returns before the job has run. The job also holds
// `this`, so the repository must outlive it; the same goes for the other awaitable forms.
QCoro::Task<std::vector<NoteText>> NoteRepository::readNoteTexts(std::vector<qint64> ids) {
    return store_.database().run(
        [this, ids = std::move(ids)](Connection& c) { return readNoteTexts(c, ids); });
}

QCoro::Task<std::optional<NoteWithTags>> NoteRepository::findNote(qint64 id) {
    return store_.database().run([this, id](Connection& c) { return findNote(c, id); });
}

QCoro::Task<std::vector<NoteWithTags>> NoteRepository::listNotesWithTags() {
    return store_.database().run([this](Connection& c) { return listNotesWithTags(c); });
}

QCoro::Task<qint64> NoteRepository::countPrivateNotes(bool includeTrashed) {
    return store_.database().run(
        [this, includeTrashed](Connection& c) { return countPrivateNotes(c, includeTrashed); });
}

QCoro::Task<bool> NoteRepository::anyPrivateNote() {
    return store_.database().run([this](Connection& c) { return store_.anyPrivateNote(c); });
}

QCoro::Task<NoteSnapshot> NoteRepository::loadNoteSnapshot(qint64 id) {
    return store_.database().run([this, id](Connection& c) { return loadNoteSnapshot(c, id); });
}

Subscription NoteRepository::tableChanges(std::function<void(const TableUpdates&)> listener) {
    return store_.database().subscribe(std::move(listener));
}

// ---- tags ----

Tag TagRepository::createTag(Connection& c, const QString& name, qint64 createdAt,
                             std::optional<QString> uid) {
    // The key is computed from the cleaned name, not from the raw input, so the stored name and
    // its key always describe the same text.
    const QString stored = TextNormalizer::collapseWhitespace(TextNormalizer::wellFormed(name));
    const auto record = TagModelCompanion::insert(uid.value_or(newRandomUid()), stored,
                                                  TextNormalizer::tagKey(stored), createdAt);
    const qint64 id = store_.insertTag(c, record);
    // Read back so that the returned tag is what the database holds, including its new id.
    const auto row = store_.findTagRow(c, id);
    if (!row) throw std::logic_error("tag vanished after insert");
    return tagFromRow(*row);
}

// The tag is looked up whether or not the rename wrote anything, so a returned tag does not prove
// a change; `wrote`, which may be null, tells that.
std::optional<Tag> TagRepository::renameTag(Connection& c, qint64 id, const QString& name, bool* wrote) {
    const QString stored = TextNormalizer::collapseWhitespace(TextNormalizer::wellFormed(name));
    const bool changed = store_.renameTag(c, id, stored, TextNormalizer::tagKey(stored));
    if (wrote) *wrote = changed;
    return findTag(c, id);
}

void TagRepository::deleteTagById(Connection& c, qint64 id, qint64 now) {
    store_.deleteTag(c, id, now);
}

std::optional<Tag> TagRepository::findTag(Connection& c, qint64 id) {
    const auto row = store_.findTagRow(c, id);
    if (!row) return std::nullopt;
    return tagFromRow(*row);
}

// Matches on the normalized key, not on the name as displayed.
std::optional<Tag> TagRepository::findTagByName(Connection& c, const QString& name) {
    const auto row =
        store_.findTagByNormalizedName(c, TextNormalizer::tagKey(TextNormalizer::wellFormed(name)));
    if (!row) return std::nullopt;
    return tagFromRow(*row);
}

std::vector<Tag> TagRepository::listTags(Connection& c) {
    std::vector<Tag> tags;
    for (const auto& row : store_.listTagRows(c)) tags.push_back(tagFromRow(row));
    return tags;
}

std::map<qint64, qint64> TagRepository::tagUsageCounts(Connection& c) {
    return store_.tagUsageCounts(c);
}

qint64 TagRepository::countNotesWithTag(Connection& c, qint64 tagId) {
    return store_.countNotesWithTag(c, tagId);
}

QCoro::Task<std::optional<Tag>> TagRepository::findTag(qint64 id) {
    return store_.database().run([this, id](Connection& c) { return findTag(c, id); });
}

QCoro::Task<std::vector<Tag>> TagRepository::listTags() {
    return store_.database().run([this](Connection& c) { return listTags(c); });
}

QCoro::Task<qint64> TagRepository::countNotesWithTag(qint64 tagId) {
    return store_.database().run([this, tagId](Connection& c) { return countNotesWithTag(c, tagId); });
}

// Calls the listener at most once per event, even if several updates name the tag table, and not
// at all for writes to other tables. The literal has to follow the table's name in the schema, or
// the events stop without an error.
Subscription TagRepository::tagTableChanges(std::function<void()> listener) {
    return store_.database().subscribe([listener = std::move(listener)](const TableUpdates& updates) {
        for (const auto& update : updates) {
            if (update.table == u"tag_model") {
                listener();
                return;
            }
        }
    });
}

// ---- board ----

std::vector<BoardIdRow> BoardRepository::boardIds(Connection& c, bool trash, std::optional<qint64> tagId,
                                                  const QStringList& terms, bool includePrivate) {
    return store_.boardNoteIds(c, trash, tagId, terms, includePrivate);
}

std::vector<NoteSummary> BoardRepository::summaries(Connection& c, const std::vector<qint64>& ids) {
    std::vector<NoteSummary> cards;
    auto rows = store_.noteSummaries(c, ids);
    cards.reserve(rows.size());
    for (auto& row : rows) {
        // The values are positional and must keep the order of NoteSummary's fields. The rows are
        // local and discarded afterwards, so texts and tag ids are moved out; the color is only
        // read, to be parsed.
        cards.push_back(NoteSummary{row.id, std::move(row.uid), std::move(row.title), std::move(row.preview),
                                    row.longer, PostItColor::parse(QStringView(row.color)), row.isPinned,
                                    row.isPrivate, row.updatedAt, row.trashedAt, std::move(row.hlc),
                                    std::move(row.tagIds)});
    }
    return cards;
}

}  // namespace pebbla::data
