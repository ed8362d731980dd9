/*
 * Reads and writes notes, tags and their links in SQLite. The writes share one path: the recorder
 * is made ready, then a single transaction changes the rows, gives them a new stamp, records their
 * uids and declares the changed tables. Deleted notes and tags stay as blanked rows with
 * deleted_at set, so most reads filter on that column. Searches split their terms between the
 * full-text index and LIKE scans, and the board and search queries build their SQL and bind values
 * in the same order. Long id lists are cut into slices, one statement per slice.
 */
#include "data/note_store.h"

#include "data/notes_database.h"
#include "data/schema.h"
#include "data/search_index.h"
#include "data/text_normalizer.h"
#include "platform/runtime/log.h"

#include <sqlite3.h>

#include <algorithm>
#include <optional>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace pebbla::data {

namespace {

// The first three are the table names declared to change listeners; kNote and kTag are the record
// kinds handed to the recorder.
const QString kNoteTable = QStringLiteral("note_model");
const QString kTagTable = QStringLiteral("tag_model");
const QString kLinkTable = QStringLiteral("note_tag_model");
const QString kNote = QStringLiteral("note");
const QString kTag = QStringLiteral("tag");

// Placeholders for an IN list: 3 gives "?, ?, ?". Zero gives an empty string, but callers pass
// slices that hold at least one id.
std::string marks(std::size_t count) {
    std::string text;
    text.reserve(count * 3);
    for (std::size_t i = 0; i < count; ++i) text += i == 0 ? "?" : ", ?";
    return text;
}

// Keeps the first occurrence of each value in the order given: 5, 3, 5 becomes 5, 3.
template <typename T>
std::vector<T> withoutRepeats(const std::vector<T>& values) {
    std::vector<T> unique;
    std::unordered_set<T> seen;
    for (const T& value : values) {
        if (seen.insert(value).second) unique.push_back(value);
    }
    return unique;
}

// Calls `work(slice)` for consecutive slices of at most 500 ids, in order.
template <typename Work>
void inSlices(const std::vector<qint64>& ids, Work&& work) {
    // With slices of 500, 1200 ids give calls with 500, 500 and 200. An empty list makes no call,
    // so work() never sees an empty slice.
    for (std::size_t start = 0; start < ids.size(); start += kIdsPerStatement) {
        const std::size_t end = std::min(ids.size(), start + kIdsPerStatement);
        work(std::vector<qint64>(ids.begin() + qsizetype(start), ids.begin() + qsizetype(end)));
    }
}

// Parameters count from 1. Statements that bind other values ahead of the IN list pass the first
// free position, such as 3 after a stamp and a time.
void bindIds(Statement& statement, const std::vector<qint64>& ids, int first = 1) {
    for (std::size_t i = 0; i < ids.size(); ++i) statement.bind(first + int(i), ids[i]);
}

constexpr const char* kNoteColumns =
    "id, uid, title, content, search_text, color, is_pinned, is_private, created_at, updated_at, trashed_at, "
    "hlc, "
    "deleted_at";

// The SQL must take the key as its only parameter. Only the first row is read, and no row gives
// nullopt.
std::optional<NoteModelData> oneNote(Connection& c, const std::string& sql, const SqlValue& key) {
    auto statement = c.prepare(sql);
    statement.bind(1, key);
    if (!statement.step()) return std::nullopt;
    return NoteRowReader(statement).read();
}

std::optional<TagModelData> oneTag(Connection& c, const std::string& sql, const SqlValue& key) {
    auto statement = c.prepare(sql);
    statement.bind(1, key);
    if (!statement.step()) return std::nullopt;
    return TagRowReader(statement).read();
}

// Name order (TextNormalizer::compareNames), with each name's folded and lower-cased forms made once
// instead of once per comparison.
std::vector<TagModelData> sortedByName(std::vector<TagModelData> tags) {
    if (tags.size() < 2) return tags;
    struct Keyed {
        QString folded;
        QString lower;
        std::size_t index;
    };
    // The keys are sorted, not the tags. The comparator still looks names up in `tags` by index,
    // so nothing may be moved out of `tags` until the sort is over.
    std::vector<Keyed> keys;
    keys.reserve(tags.size());
    for (std::size_t i = 0; i < tags.size(); ++i) {
        keys.push_back({TextNormalizer::fold(tags[i].name), TextNormalizer::lowerCase(tags[i].name), i});
    }
    // Folded names decide first, then lower-cased ones, then the names as typed. Tags with
    // identical names keep their incoming order because the sort is stable.
    std::stable_sort(keys.begin(), keys.end(), [&](const Keyed& a, const Keyed& b) {
        if (const int c = QString::compare(a.folded, b.folded, Qt::CaseSensitive); c != 0) return c < 0;
        if (const int c = QString::compare(a.lower, b.lower, Qt::CaseSensitive); c != 0) return c < 0;
        return QString::compare(tags[a.index].name, tags[b.index].name, Qt::CaseSensitive) < 0;
    });
    std::vector<TagModelData> sorted;
    sorted.reserve(tags.size());
    for (const auto& key : keys) sorted.push_back(std::move(tags[key.index]));
    return sorted;
}

// The WHERE clause of the board and search queries, appended to `sql`; terms bind after the tag id.
// The index's MATCH expression when the index can answer part of the search: a term of three characters
// or more is in a note's text exactly when the index finds it there, so only the shorter terms still need
// the LIKE of each note's text.
struct IndexMatch {
    QString expression;
    QStringList scanned;  // the terms the index cannot take
};

// Nullopt means every term must be scanned with LIKE: there are no terms, the index is not ready
// yet, or no term is long enough for it. Otherwise the terms are divided, so "ab" and "nota" leave
// "ab" in `scanned` and put "nota" in the expression.
std::optional<IndexMatch> indexMatch(Connection& c, const QStringList& terms, SearchIndex& index) {
    if (terms.isEmpty()) return std::nullopt;
    // Each search with terms gives the index a chance to catch up. Until it is ready the search
    // still answers, through the slower scan.
    index.startCatchUp(c);
    if (!index.ready()) return std::nullopt;
    QStringList indexable;
    IndexMatch match;
    for (const QString& term : terms) (SearchIndex::indexable(term) ? indexable : match.scanned) << term;
    if (indexable.isEmpty()) return std::nullopt;
    match.expression = SearchIndex::matchExpression(indexable);
    return match;
}

// "FROM ... WHERE " of a note query: with a match, the index's hits drive the query (SQLite would rather
// walk the whole board index in order and test each note against them).
std::string notesFrom(const std::optional<IndexMatch>& match) {
    // Both forms end where a condition is expected, so the caller appends one without a leading
    // AND. With a match, the expression is the statement's first parameter. SQLite keeps the table
    // order of a CROSS JOIN, which is what makes the index the outer loop.
    return match ? " FROM search.note_search CROSS JOIN main.note_model ON note_model.id = note_search.rowid "
                   "WHERE note_search MATCH ? AND "
                 : " FROM note_model WHERE ";
}

// The terms each note's text is scanned for.
const QStringList& scannedTerms(const QStringList& terms, const std::optional<IndexMatch>& match) {
    return match ? match->scanned : terms;
}

// Expects at least one condition in `sql` already, since everything it adds starts with AND. Each
// scanned term adds one placeholder, and a note must contain all of them.
void appendSearchConditions(std::string& sql, const QStringList& terms,
                            const std::optional<IndexMatch>& match, bool includePrivate) {
    // The privacy filter belongs to searching: with no terms, private notes stay in the result
    // whatever includePrivate says.
    if (!terms.isEmpty() && !includePrivate) sql += " AND is_private = 0";
    for (qsizetype i = 0; i < scannedTerms(terms, match).size(); ++i)
        sql += " AND search_text LIKE ? ESCAPE '\\'";
}

}  // namespace

// Makes a "contains" pattern in which the term's own wildcards are literal: 50% becomes %50\%%.
// The queries using it must declare the backslash as their ESCAPE character.
QString likePattern(const QString& term) {
    QString escaped = term;
    // Backslashes go first; done later, this would double the ones added to escape % and _.
    escaped.replace(u'\\', QStringLiteral("\\\\"));
    escaped.replace(u'%', QStringLiteral("\\%"));
    escaped.replace(u'_', QStringLiteral("\\_"));
    return u'%' + escaped + u'%';
}

// ---- writes ----

qint64 NoteStore::insertNote(Connection& c, const NoteModelCompanion& record) {
    recorder_.ensureReady(c);
    return c.transaction([&] {
        // When a deleted note comes back under its old uid, the tombstone is removed first so that
        // it does not remain beside the new row. A live note with that uid is not touched.
        if (record.uid) c.run("DELETE FROM note_model WHERE uid = ? AND deleted_at IS NOT NULL", *record.uid);
        const auto full = record.forInsertion(recorder_.newStamp(), std::nullopt);
        const qint64 id = insertRecord(c, noteTableSchema(), full.columnMap());
        recorder_.record(c, kNote, full.uid.value_or(QString()), id);
        c.declareChanged(kNoteTable, UpdateKind::insert);
        return id;
    });
}

// Applies the fields set in the record to the row with this id. An unknown id changes nothing: no
// stamp is taken, nothing is recorded and no listener hears of it.
void NoteStore::updateNote(Connection& c, qint64 id, const NoteModelCompanion& record) {
    recorder_.ensureReady(c);
    c.transaction([&] {
        auto statement = c.prepare("SELECT uid FROM note_model WHERE id = ?");
        statement.bindAll(id);
        if (!statement.step()) return;
        const QString uid = statement.text(0);
        NoteModelCompanion changes = record;
        // The id argument chooses the row, so an id carried in the record must not be written over
        // it.
        changes.id.reset();
        // Replaces any stamp the caller put in the record, so the written row carries a new one.
        changes.hlc = recorder_.newStamp();
        updateRecordById(c, noteTableSchema(), changes.columnMap(), id);
        recorder_.record(c, kNote, uid);
        c.declareChanged(kNoteTable, UpdateKind::update);
    });
}

// Makes the given tags the note's whole set; an empty list leaves it with none. The change is
// recorded on the note itself, through touchNotes.
void NoteStore::replaceNoteTags(Connection& c, qint64 noteId, const std::vector<qint64>& tagIds) {
    recorder_.ensureReady(c);
    c.transaction([&] {
        c.run("DELETE FROM note_tag_model WHERE note_id = ?", noteId);
        // Links only to live tags: a link to a deleted or unknown tag would be counted and could later
        // re-attach the note to a tag that sync brings back.
        const auto live = liveTagIds(c, tagIds);
        if (!live.empty()) {
            auto insert = c.prepare("INSERT INTO note_tag_model (note_id, tag_id) VALUES (?, ?)");
            for (const qint64 tagId : live) {
                insert.bindAll(noteId, tagId);
                insert.run();
                // SQLite refuses new bindings on a statement that has been stepped until it is
                // reset.
                insert.reset();
            }
        }
        c.declareChanged(kLinkTable, UpdateKind::update);
        touchNotes(c, {noteId});
    });
}

void NoteStore::touchNotesForSync(Connection& c, const std::vector<qint64>& noteIds) {
    // A public entry of its own: without a transaction a failure could leave a stamp without its outbox row.
    recorder_.ensureReady(c);
    c.transaction([&] { touchNotes(c, noteIds); });
}

// Stamps the notes and records them for sync without changing their content. It neither readies
// the recorder nor opens a transaction, so callers must have done both. Repeated ids count once,
// and an empty list takes no stamp.
void NoteStore::touchNotes(Connection& c, const std::vector<qint64>& noteIds) {
    const auto ids = withoutRepeats(noteIds);
    if (ids.empty()) return;
    // One stamp serves the whole batch, across all its slices.
    const QString stamp = recorder_.newStamp();
    QStringList uids;
    inSlices(ids, [&](const std::vector<qint64>& slice) {
        auto update = c.prepare("UPDATE note_model SET hlc = ? WHERE id IN (" + marks(slice.size()) + ")");
        update.bind(1, stamp);
        bindIds(update, slice, 2);
        update.run();
        // The recorder works with uids, so they are read back for the ids just stamped. An id with
        // no row adds nothing.
        auto read = c.prepare("SELECT uid FROM note_model WHERE id IN (" + marks(slice.size()) + ")");
        bindIds(read, slice);
        while (read.step()) uids << read.text(0);
    });
    recorder_.recordMany(c, kNote, uids);
    c.declareChanged(kNoteTable, UpdateKind::update);
}

// Turns the matching notes into tombstones and returns how many there were. The rows stay with id,
// uid and a new stamp, while title, content and search text are blanked and the tag links deleted.
// Notes already deleted are left out, so a second call does not stamp them again.
int NoteStore::tombstoneNotesWhere(Connection& c, const NoteConditionValue& condition, qint64 now) {
    recorder_.ensureReady(c);
    return c.transaction([&]() -> int {
        std::string sql = "SELECT id, uid FROM note_model WHERE deleted_at IS NULL AND ";
        // Stays null for the condition without a parameter; the test before bind() relies on that.
        SqlValue bound = SqlNull{};
        std::visit(
            [&](const auto& cond) {
                using C = std::decay_t<decltype(cond)>;
                if constexpr (std::is_same_v<C, NoteCondition::IdIs>) {
                    sql += "id = ?";
                    bound = cond.id;
                } else if constexpr (std::is_same_v<C, NoteCondition::TrashedBefore>) {
                    // Strictly before: with a cutoff of 1000, a note trashed at 999 goes and one
                    // trashed at 1000 stays. Notes outside the trash have a null trashed_at, which
                    // the comparison never matches.
                    sql += "trashed_at < ?";
                    bound = cond.cutoff;
                } else {
                    // This branch takes every remaining condition type. A new one needs its own
                    // branch above, or it would delete everything in the trash.
                    sql += "trashed_at IS NOT NULL";
                }
            },
            condition);
        sql += " ORDER BY id";
        // Ids and uids are collected in full before the first write, since the updates change the
        // very columns the select filters on.
        std::vector<qint64> ids;
        QStringList uids;
        {
            auto select = c.prepare(sql);
            if (!std::holds_alternative<SqlNull>(bound)) select.bind(1, bound);
            while (select.step()) {
                ids.push_back(select.int64(0));
                uids << select.text(1);
            }
        }
        // With nothing matched, no stamp is used and no table is declared changed.
        if (ids.empty()) return 0;
        const QString stamp = recorder_.newStamp();
        inSlices(ids, [&](const std::vector<qint64>& slice) {
            auto unlink =
                c.prepare("DELETE FROM note_tag_model WHERE note_id IN (" + marks(slice.size()) + ")");
            // The ids start at parameter 1 here but at 3 in the update below, where the stamp and
            // the time come first.
            bindIds(unlink, slice);
            unlink.run();
            auto blank = c.prepare(
                "UPDATE note_model SET title = '', content = '', search_text = '', hlc = ?, deleted_at = ? "
                "WHERE id IN (" +
                marks(slice.size()) + ")");
            blank.bind(1, stamp);
            blank.bind(2, now);
            bindIds(blank, slice, 3);
            blank.run();
        });
        recorder_.recordMany(c, kNote, uids);
        c.declareChanged(kLinkTable, UpdateKind::remove);
        c.declareChanged(kNoteTable, UpdateKind::update);
        return int(ids.size());
    });
}

qint64 NoteStore::insertTag(Connection& c, const TagModelCompanion& record) {
    recorder_.ensureReady(c);
    return c.transaction([&] {
        // As with notes, a tombstone holding this uid gives way to the new row.
        if (record.uid) c.run("DELETE FROM tag_model WHERE uid = ? AND deleted_at IS NOT NULL", *record.uid);
        const auto full = record.forInsertion(recorder_.newStamp());
        const qint64 id = insertRecord(c, tagTableSchema(), full.columnMap());
        recorder_.record(c, kTag, full.uid.value_or(QString()), id);
        c.declareChanged(kTagTable, UpdateKind::insert);
        return id;
    });
}

// Returns false for an unknown id, with nothing written. The caller supplies the normalized key
// along with the name, and both are stored together because lookups by name use the key.
bool NoteStore::renameTag(Connection& c, qint64 id, const QString& name, const QString& key) {
    recorder_.ensureReady(c);
    return c.transaction([&] {
        auto statement = c.prepare("SELECT uid FROM tag_model WHERE id = ?");
        statement.bindAll(id);
        if (!statement.step()) return false;
        const QString uid = statement.text(0);
        // Even the same name is stamped and sent: a rename here must win over an older rename made
        // elsewhere, which a skipped write would let through.
        c.run("UPDATE tag_model SET name = ?, normalized_name = ?, hlc = ? WHERE id = ?", name, key,
              recorder_.newStamp(), id);
        recorder_.record(c, kTag, uid);
        c.declareChanged(kTagTable, UpdateKind::update);
        return true;
    });
}

// Leaves the tag as a blanked tombstone, removes its links and marks the notes that carried it as
// changed. An unknown id does nothing.
void NoteStore::deleteTag(Connection& c, qint64 id, qint64 now) {
    recorder_.ensureReady(c);
    c.transaction([&] {
        auto statement = c.prepare("SELECT uid FROM tag_model WHERE id = ?");
        statement.bindAll(id);
        if (!statement.step()) return;
        const QString uid = statement.text(0);
        // The note ids must be read before the links are deleted; afterwards nothing would tell
        // which notes had the tag.
        std::vector<qint64> noteIds;
        {
            auto links = c.prepare("SELECT note_id FROM note_tag_model WHERE tag_id = ?");
            links.bindAll(id);
            while (links.step()) noteIds.push_back(links.int64(0));
        }
        c.run("DELETE FROM note_tag_model WHERE tag_id = ?", id);
        c.run("UPDATE tag_model SET name = '', normalized_name = '', hlc = ?, deleted_at = ? WHERE id = ?",
              recorder_.newStamp(), now, id);
        recorder_.record(c, kTag, uid);
        c.declareChanged(kLinkTable, UpdateKind::remove);
        c.declareChanged(kTagTable, UpdateKind::update);
        touchNotes(c, noteIds);  // a second stamp, newer than the tag's
    });
}

// ---- reads ----

std::optional<NoteModelData> NoteStore::findNoteRow(Connection& c, qint64 id) {
    return oneNote(
        c, std::string("SELECT ") + kNoteColumns + " FROM note_model WHERE id = ? AND deleted_at IS NULL",
        id);
}

std::optional<NoteModelData> NoteStore::findNoteByUid(Connection& c, const QString& uid) {
    return oneNote(
        c, std::string("SELECT ") + kNoteColumns + " FROM note_model WHERE uid = ? AND deleted_at IS NULL",
        uid);
}

// The stamp of a deleted note. Nullopt covers a live note, an unknown id and a tombstone with an
// empty stamp alike.
std::optional<QString> NoteStore::tombstoneHlc(Connection& c, qint64 id) {
    auto statement = c.prepare("SELECT hlc FROM note_model WHERE id = ? AND deleted_at IS NOT NULL");
    statement.bindAll(id);
    if (!statement.step()) return std::nullopt;
    QString hlc = statement.text(0);
    if (hlc.isEmpty()) return std::nullopt;
    return hlc;
}

std::vector<TagModelData> NoteStore::tagsOfNote(Connection& c, qint64 noteId) {
    auto statement = c.prepare(
        "SELECT t.id, t.uid, t.name, t.normalized_name, t.created_at, t.hlc, t.deleted_at FROM tag_model t "
        "JOIN note_tag_model l ON l.tag_id = t.id WHERE l.note_id = ? AND t.deleted_at IS NULL");
    statement.bindAll(noteId);
    TagRowReader reader(statement);
    std::vector<TagModelData> tags;
    while (statement.step()) tags.push_back(reader.read());
    return sortedByName(std::move(tags));
}

// Pairs each row with its live tags, keeping the order of the rows. Tags are fetched per slice of
// notes instead of per note, grouped by note id and then put in name order.
std::vector<NoteRowWithTags> NoteStore::attachTags(Connection& c, std::vector<NoteModelData> rows) {
    std::vector<NoteRowWithTags> result;
    if (rows.empty()) return result;
    std::vector<qint64> ids;
    ids.reserve(rows.size());
    for (const auto& row : rows) ids.push_back(row.id);
    std::unordered_map<qint64, std::vector<TagModelData>> tagsByNote;
    std::unordered_map<qint64, TagModelData> tagById;
    // Each note id is queried once. The same id in two slices would append its tags twice.
    inSlices(withoutRepeats(ids), [&](const std::vector<qint64>& slice) {
        auto statement = c.prepare(
            "SELECT l.note_id AS note_id, t.id, t.uid, t.name, t.normalized_name, t.created_at, t.hlc, "
            "t.deleted_at "
            "FROM note_tag_model l JOIN tag_model t ON t.id = l.tag_id WHERE t.deleted_at IS NULL AND "
            "l.note_id IN (" +
            marks(slice.size()) + ")");
        bindIds(statement, slice);
        TagRowReader reader(statement);
        const int noteColumn = statement.column("note_id");
        while (statement.step()) {
            // One copy of each tag's texts for all its notes, not one per link.
            TagModelData tag = reader.read();
            // try_emplace keeps the tag read first, and the copies made from it share its string
            // data, as QString does.
            const auto known = tagById.try_emplace(tag.id, std::move(tag)).first;
            tagsByNote[statement.int64(noteColumn)].push_back(known->second);
        }
    });
    result.reserve(rows.size());
    for (auto& row : rows) {
        auto found = tagsByNote.find(row.id);
        std::vector<TagModelData> tags =
            found == tagsByNote.end() ? std::vector<TagModelData>{} : std::move(found->second);
        result.emplace_back(std::move(row), sortedByName(std::move(tags)));
    }
    return result;
}

std::vector<NoteRowWithTags> NoteStore::listNotesRows(Connection& c) {
    // The whole board, for its domain values: the search text (as large as the notes) is not read.
    auto statement = c.prepare(
        "SELECT id, uid, title, content, '' AS search_text, color, is_pinned, is_private, created_at, "
        "updated_at, trashed_at, hlc, deleted_at FROM note_model WHERE deleted_at IS NULL ORDER BY id");
    NoteRowReader reader(statement);
    std::vector<NoteModelData> rows;
    while (statement.step()) rows.push_back(reader.read());
    return attachTags(c, std::move(rows));
}

// Every row, tombstones included, unlike listNotesRows(), and with the search text.
std::vector<NoteModelData> NoteStore::allNoteRows(Connection& c) {
    auto statement = c.prepare(std::string("SELECT ") + kNoteColumns + " FROM note_model ORDER BY id");
    NoteRowReader reader(statement);
    std::vector<NoteModelData> rows;
    while (statement.step()) rows.push_back(reader.read());
    return rows;
}

std::optional<TagModelData> NoteStore::findTagRow(Connection& c, qint64 id) {
    return oneTag(c, "SELECT * FROM tag_model WHERE id = ? AND deleted_at IS NULL", id);
}

std::optional<TagModelData> NoteStore::findTagByUid(Connection& c, const QString& uid) {
    return oneTag(c, "SELECT * FROM tag_model WHERE uid = ? AND deleted_at IS NULL", uid);
}

std::vector<TagModelData> NoteStore::listTagRows(Connection& c) {
    auto statement = c.prepare("SELECT * FROM tag_model WHERE deleted_at IS NULL");
    TagRowReader reader(statement);
    std::vector<TagModelData> tags;
    while (statement.step()) tags.push_back(reader.read());
    return sortedByName(std::move(tags));
}

// Includes tombstones and orders by id, not by name as listTagRows() does.
std::vector<TagModelData> NoteStore::allTagRows(Connection& c) {
    auto statement = c.prepare("SELECT * FROM tag_model ORDER BY id");
    TagRowReader reader(statement);
    std::vector<TagModelData> tags;
    while (statement.step()) tags.push_back(reader.read());
    return tags;
}

// Several live tags can share a key. The oldest wins and the uid breaks a tie, so databases
// holding the same rows pick the same tag.
std::optional<TagModelData> NoteStore::findTagByNormalizedName(Connection& c, const QString& key) {
    return oneTag(c,
                  "SELECT * FROM tag_model WHERE normalized_name = ? AND deleted_at IS NULL "
                  "ORDER BY created_at ASC, uid ASC LIMIT 1",
                  key);
}

// Keeps the ids of tags that exist and are not deleted, in the order given. For 7, 9, 9 with 9
// deleted, it returns 7 and logs one dropped tag, since the dropped ids are counted without
// repeats.
std::vector<qint64> NoteStore::liveTagIds(Connection& c, const std::vector<qint64>& tagIds) {
    std::unordered_set<qint64> live;
    inSlices(withoutRepeats(tagIds), [&](const std::vector<qint64>& slice) {
        auto statement = c.prepare("SELECT id FROM tag_model WHERE deleted_at IS NULL AND id IN (" +
                                   marks(slice.size()) + ")");
        bindIds(statement, slice);
        while (statement.step()) live.insert(statement.int64(0));
    });
    std::vector<qint64> kept;
    std::unordered_set<qint64> dropped;
    for (const qint64 id : tagIds) {
        if (live.contains(id))
            kept.push_back(id);
        else
            dropped.insert(id);
    }
    // A link to a tag deleted meanwhile (on another device, say) cannot be shown, so it goes; one line
    // says so, or a note that lost a tag mid-edit would have no explanation.
    if (!dropped.empty())
        runtime::logRawLine(
            QStringLiteral("banco: ligações a etiquetas apagadas descartadas: %1").arg(dropped.size()));
    return kept;
}

// Tombstones never count; notes in the trash count only on request.
qint64 NoteStore::countPrivateNotes(Connection& c, bool includeTrashed) {
    const char* sql =
        includeTrashed ? "SELECT COUNT(id) FROM note_model WHERE deleted_at IS NULL AND is_private = 1"
                       : "SELECT COUNT(id) FROM note_model WHERE deleted_at IS NULL AND is_private = 1 AND "
                         "trashed_at IS NULL";
    return c.queryInt64(sql).value_or(0);
}

bool NoteStore::anyPrivateNote(Connection& c) {
    return c.queryInt64(
                "SELECT EXISTS (SELECT 1 FROM note_model WHERE deleted_at IS NULL AND is_private = 1)")
               .value_or(0) != 0;
}

// Counts links without looking at the tags or notes behind them. Deleting a tag or a note in this
// class removes its links, while a trashed note keeps them and still counts. A tag with no links
// is absent from the map instead of being zero.
std::map<qint64, qint64> NoteStore::tagUsageCounts(Connection& c) {
    std::map<qint64, qint64> counts;
    auto statement = c.prepare("SELECT tag_id, COUNT(note_id) FROM note_tag_model GROUP BY tag_id");
    while (statement.step()) counts[statement.int64(0)] = statement.int64(1);
    return counts;
}

qint64 NoteStore::countNotesWithTag(Connection& c, qint64 tagId) {
    return c.queryInt64("SELECT COUNT(note_id) FROM note_tag_model WHERE tag_id = ?", tagId).value_or(0);
}

namespace {
// Builds and binds the query behind both board listings; the caller steps it. Its columns are id,
// hlc, is_pinned, updated_at and trashed_at, and the callers read them by those positions.
Statement boardIdsStatement(Connection& c, bool trash, std::optional<qint64> tagId, const QStringList& terms,
                            bool includePrivate, SearchIndex& searchIndex,
                            std::optional<int> limit = std::nullopt) {
    const auto match = indexMatch(c, terms, searchIndex);
    std::string sql =
        "SELECT id, hlc, is_pinned, updated_at, trashed_at" + notesFrom(match) + "deleted_at IS NULL AND ";
    sql += trash ? "trashed_at IS NOT NULL" : "trashed_at IS NULL";
    if (tagId) sql += " AND id IN (SELECT note_id FROM note_tag_model WHERE tag_id = ?)";
    appendSearchConditions(sql, terms, match, includePrivate);
    // The id settles ties, so notes with equal times keep a fixed order between runs.
    sql +=
        trash ? " ORDER BY trashed_at DESC, id DESC" : " ORDER BY is_pinned DESC, updated_at DESC, id DESC";
    if (limit) sql += " LIMIT ?";
    auto statement = c.prepare(sql);
    // Values are bound in the order their placeholders were appended: match expression, tag,
    // scanned terms, limit. A new condition has to take the same place in both sequences.
    int index = 0;
    if (match) statement.bind(++index, match->expression);
    if (tagId) statement.bind(++index, *tagId);
    for (const auto& term : scannedTerms(terms, match)) statement.bind(++index, likePattern(term));
    // SQLite reads a negative LIMIT as no limit at all, so -1 is raised to 0 and returns no rows.
    if (limit) statement.bind(++index, qint64(std::max(0, *limit)));
    return statement;
}
}  // namespace

std::vector<BoardIdRow> NoteStore::boardNoteIds(Connection& c, bool trash, std::optional<qint64> tagId,
                                                const QStringList& terms, bool includePrivate) {
    auto statement = boardIdsStatement(c, trash, tagId, terms, includePrivate, database_.searchIndex());
    std::vector<BoardIdRow> rows;
    while (statement.step()) rows.push_back(BoardIdRow{statement.int64(0), statement.text(1)});
    return rows;
}

// The same listing as boardNoteIds(), handed out row by row without building a string for each
// stamp. The stamp passed to `visit` points into SQLite's buffer and is valid only during that
// call, so a visitor that needs it later must copy it.
void NoteStore::visitBoardNoteIds(Connection& c, bool trash, std::optional<qint64> tagId,
                                  const QStringList& terms, bool includePrivate,
                                  const std::function<void(const BoardOrder&, QLatin1StringView)>& visit,
                                  std::optional<int> limit) {
    auto statement =
        boardIdsStatement(c, trash, tagId, terms, includePrivate, database_.searchIndex(), limit);
    while (statement.step()) {
        // The text is asked for before its size, because sqlite3_column_bytes then reports the
        // length of that UTF-8 form.
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement.handle(), 1));
        const int size = sqlite3_column_bytes(statement.handle(), 1);
        // Carries the same values as the query's ORDER BY: the trash sorts by trashed_at and id,
        // with 0 in the unused middle place, and the board by pin, updated_at and id.
        const BoardOrder order = trash
                                     ? BoardOrder{statement.int64(4), 0, statement.int64(0)}
                                     : BoardOrder{statement.int64(2), statement.int64(3), statement.int64(0)};
        // Stamps are ASCII; anything else simply never equals a card's stamp, so the card is read again.
        visit(order, QLatin1StringView(bytes ? bytes : "", bytes ? size : 0));
    }
}

Connection::DataVersion NoteStore::dataVersion(Connection& c) {
    Connection::DataVersion version = c.dataVersion();
    // The search index writes through the database too. Taking its changes out keeps its catching
    // up from looking like a change to the notes.
    version.ownChanges -= database_.searchIndex().ownChanges();
    return version;
}

// Answers a search from the index alone, as ascending ids. Nullopt means it cannot, which is
// different from an empty list: there are no terms, the index is not ready, or some term is too
// short for it. Only the match is tested, so whether a note is private or trashed is for the
// caller to check.
std::optional<std::vector<qint64>> NoteStore::indexedNoteIds(Connection& c, const QStringList& terms) {
    const auto match = indexMatch(c, terms, database_.searchIndex());
    if (!match || !match->scanned.isEmpty()) return std::nullopt;
    auto statement = c.prepare("SELECT rowid FROM search.note_search WHERE note_search MATCH ?");
    statement.bind(1, match->expression);
    std::vector<qint64> ids;
    while (statement.step()) ids.push_back(statement.int64(0));
    // The index hands its rows out in rowid order, but nothing promises it.
    if (!std::is_sorted(ids.begin(), ids.end())) std::sort(ids.begin(), ids.end());
    return ids;
}

// Reads what a card needs without loading whole contents. Deleted or unknown ids are missing from
// the result, and rows come in the order SQLite returns them, so callers must match them by id,
// not by position.
std::vector<NoteSummaryRow> NoteStore::noteSummaries(Connection& c, const std::vector<qint64>& noteIds) {
    std::vector<NoteSummaryRow> result;
    if (noteIds.empty()) return result;
    result.reserve(noteIds.size());
    inSlices(noteIds, [&](const std::vector<qint64>& slice) {
        // Links are read first, per slice, so each note's tag ids are ready when its row arrives.
        // The join drops links to deleted tags.
        std::unordered_map<qint64, std::vector<qint64>> tagIds;
        {
            auto links = c.prepare(
                "SELECT l.note_id, l.tag_id FROM note_tag_model l JOIN tag_model t ON t.id = l.tag_id "
                "WHERE t.deleted_at IS NULL AND l.note_id IN (" +
                marks(slice.size()) + ")");
            bindIds(links, slice);
            while (links.step()) tagIds[links.int64(0)].push_back(links.int64(1));
        }
        auto statement = c.prepare(
            "SELECT id, uid, title, SUBSTR(content, 1, 300), LENGTH(content), color, is_pinned, is_private, "
            "created_at, updated_at, trashed_at, hlc FROM note_model WHERE deleted_at IS NULL AND id IN (" +
            marks(slice.size()) + ")");
        bindIds(statement, slice);
        while (statement.step()) {
            NoteSummaryRow row;
            row.id = statement.int64(0);
            row.uid = CompactText::fromUtf8(statement.utf8(1));
            row.title = statement.text(2);
            if (!statement.isNull(3)) row.preview = CompactText::fromUtf8(statement.utf8(3));
            row.longer = (statement.isNull(4) ? 0 : statement.int64(4)) > kPreviewLength;
            row.color = statement.text(5);
            row.isPinned = statement.int64(6) != 0;
            row.isPrivate = statement.int64(7) != 0;
            row.createdAt = statement.int64(8);
            row.updatedAt = statement.int64(9);
            row.trashedAt = statement.optionalInt64(10);
            row.hlc = CompactText::fromUtf8(statement.utf8(11));
            if (auto found = tagIds.find(row.id); found != tagIds.end())
                row.tagIds = std::move(found->second);
            result.push_back(std::move(row));
        }
    });
    return result;
}

// Searches live notes outside the trash and returns full rows with their tags, in the board's
// order: pinned first, then the most recently updated.
std::vector<NoteRowWithTags> NoteStore::searchNotesWithTags(Connection& c, const QStringList& terms,
                                                            bool includePrivate) {
    const auto match = indexMatch(c, terms, database_.searchIndex());
    std::string sql = std::string("SELECT ") + kNoteColumns + notesFrom(match) +
                      "deleted_at IS NULL AND trashed_at IS NULL";
    appendSearchConditions(sql, terms, match, includePrivate);
    sql += " ORDER BY is_pinned DESC, updated_at DESC, id DESC";
    auto statement = c.prepare(sql);
    // As in the board query, the match expression comes first and the scanned terms follow in the
    // order their LIKE conditions were added.
    int index = 0;
    if (match) statement.bind(++index, match->expression);
    for (const auto& term : scannedTerms(terms, match)) statement.bind(++index, likePattern(term));
    NoteRowReader reader(statement);
    std::vector<NoteModelData> rows;
    while (statement.step()) rows.push_back(reader.read());
    return attachTags(c, std::move(rows));
}

}  // namespace pebbla::data
