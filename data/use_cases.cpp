/*
 * Carries out the user's actions on notes, tags, the board and the Trash. The use cases pair a
 * synchronous run, which works on a given Connection, with a call that queues that run on the
 * database; this lets the bulk action chain the single-note runs inside one transaction. A run
 * that wrote something calls hook_.notifyChanged(), and one that found nothing to change returns
 * without it. The board load keeps a memo of each section between calls, and NoteWatch reloads one
 * note when the tables report a change.
 */
#include "data/use_cases.h"

#include "data/text_normalizer.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log.h"
#include "platform/runtime/log_areas.h"

#include <QDateTime>

#include <algorithm>
#include <set>
#include <unordered_set>

namespace pebbla::data {

namespace {

std::vector<qint64> distinctInOrder(const std::vector<qint64>& ids) {
    std::vector<qint64> unique;
    std::unordered_set<qint64> seen;
    for (const qint64 id : ids) {
        if (seen.insert(id).second) unique.push_back(id);
    }
    return unique;
}

// Sorted and free of duplicates, so two id lists can be compared whatever their order: {3, 1, 3}
// equals {1, 3}.
std::set<qint64> asSet(const std::vector<qint64>& ids) {
    return std::set<qint64>(ids.begin(), ids.end());
}

std::vector<qint64> tagIdsOf(const NoteWithTags& note) {
    std::vector<qint64> ids;
    for (const auto& tag : note.tags) ids.push_back(tag.id);
    return ids;
}

}  // namespace

// ---- notes ----

SaveNoteResult SaveNoteUseCase::run(Connection& c, const SaveNoteRequest& request, qint64 now) {
    if (!request.noteId) {
        if (request.draft.isBlank()) return {SaveNoteStatus::skippedEmpty, std::nullopt};
        // The hook comes after the transaction has returned, so a creation that throws notifies
        // nobody.
        const qint64 id = runInTransaction(c, [&] { return notes_.createNote(c, request.draft, now); });
        hook_.notifyChanged();
        return {SaveNoteStatus::created, id};
    }
    const qint64 id = *request.noteId;
    const auto stored = notes_.findNote(c, id);
    if (!stored) return {SaveNoteStatus::notFound, std::nullopt};
    // The stored text is well formed (no lone surrogates): compare the draft as it would be stored, or an
    // identical re-save would count as a change every time.
    if (stored->note.title == TextNormalizer::wellFormed(request.draft.title) &&
        stored->note.content == TextNormalizer::wellFormed(request.draft.content)) {
        return {SaveNoteStatus::unchanged, id};
    }
    notes_.updateNoteContent(c, id, request.draft.title, request.draft.content, now);
    hook_.notifyChanged();
    return {SaveNoteStatus::updated, id};
}

// The time is read before the work is queued, so the note carries the moment of the request and
// not that of its turn on the database. The lambda holds this, so the use case has to outlive the
// queued work; the same goes for the other call methods.
QCoro::Task<SaveNoteResult> SaveNoteUseCase::call(SaveNoteRequest request) {
    const qint64 now = clock_.nowSeconds();
    return notes_.store().database().run(
        [this, request = std::move(request), now](Connection& c) { return run(c, request, now); });
}

// Saves only while the stored note still matches what the caller put in the guard. The check and
// the write share one database job. On a mismatch nothing is written, and the current snapshot
// goes back in place of a save result. A request for a new note has nothing to compare and goes
// straight to run.
GuardedSaveResult SaveNoteUseCase::runGuarded(Connection& c, const SaveNoteRequest& request,
                                              const SaveNoteGuard& guard, qint64 now) {
    if (!request.noteId) return {run(c, request, now), std::nullopt};
    NoteSnapshot current = notes_.loadNoteSnapshot(c, *request.noteId);
    // current.note is tested first because the later terms dereference it. A note that is gone or
    // in the Trash therefore fails the guard and never reaches run, even when its text still
    // matches.
    const bool holds = current.note && !current.note->note.trashedAt && current.stamp == guard.stamp &&
                       current.note->note.title == guard.title && current.note->note.content == guard.content;
    if (!holds) return {std::nullopt, std::move(current)};
    return {run(c, request, now), std::nullopt};
}

QCoro::Task<GuardedSaveResult> SaveNoteUseCase::callGuarded(SaveNoteRequest request, SaveNoteGuard guard) {
    const qint64 now = clock_.nowSeconds();
    return notes_.store().database().run([this, request = std::move(request), guard = std::move(guard),
                                          now](Connection& c) { return runGuarded(c, request, guard, now); });
}

std::optional<NoteWithTags> UpdateNoteAttributesUseCase::run(Connection& c,
                                                             const NoteAttributesChange& change, qint64 now) {
    const auto note = notes_.findNote(c, change.noteId);
    if (!note) return std::nullopt;
    // These stay empty both for what was not asked for and for what already has the wanted value,
    // so a set one always means a real change to write.
    std::optional<bool> pinned;
    std::optional<bool> isPrivate;
    std::optional<PostItColor> color;
    std::optional<std::vector<qint64>> tagIds;
    if (change.isPinned && *change.isPinned != note->note.isPinned) pinned = change.isPinned;
    if (change.isPrivate && *change.isPrivate != note->note.isPrivate) isPrivate = change.isPrivate;
    if (change.color && *change.color != note->note.color) color = change.color;
    if (change.tagIds) {
        // Only live tags can be linked; an id of a deleted or unknown tag is no change.
        const auto live = notes_.store().liveTagIds(c, distinctInOrder(*change.tagIds));
        // Order and repeats do not count: asking for tags {2, 1} on a note that has {1, 2} writes
        // nothing.
        if (asSet(live) != asSet(tagIdsOf(*note))) tagIds = live;
    }
    // Nothing differs: the note goes back as read, with no write and no notification.
    if (!pinned && !isPrivate && !color && !tagIds) return note;

    std::optional<qint64> updatedAt;
    // Pinning alone leaves updatedAt as it was. The board orders by pin and then by updatedAt, so
    // a note that is pinned and unpinned returns to its old place instead of rising as if it had
    // been edited.
    if (isPrivate || color || tagIds) updatedAt = now;
    runInTransaction(c, [&] {
        // A change of tags alone also comes through here, because the links are written apart from
        // the row but the row still needs its new updatedAt.
        if (pinned || isPrivate || color || updatedAt) {
            NoteModelCompanion record;
            record.isPinned = pinned;
            record.isPrivate = isPrivate;
            if (color) record.color = color->toStorageText();
            record.updatedAt = updatedAt;
            notes_.store().updateNote(c, change.noteId, record);
        }
        if (tagIds) notes_.replaceNoteTags(c, change.noteId, *tagIds);
    });
    hook_.notifyChanged();
    // Read again so that the caller gets what is now stored, tags included.
    return notes_.findNote(c, change.noteId);
}

QCoro::Task<std::optional<NoteWithTags>> UpdateNoteAttributesUseCase::call(NoteAttributesChange change) {
    const qint64 now = clock_.nowSeconds();
    return notes_.store().database().run(
        [this, change = std::move(change), now](Connection& c) { return run(c, change, now); });
}

bool TrashNoteUseCase::run(Connection& c, qint64 id, qint64 now) {
    const auto note = notes_.store().findNoteRow(c, id);  // the row alone: its tags play no part here
    // A note already in the Trash keeps its first trash time; writing now again would put off its
    // purge.
    if (!note || note->trashedAt) return false;
    notes_.setNoteTrashedAt(c, id, now);
    hook_.notifyChanged();
    return true;
}

QCoro::Task<bool> TrashNoteUseCase::call(qint64 id) {
    const qint64 now = clock_.nowSeconds();
    return notes_.store().database().run([this, id, now](Connection& c) { return run(c, id, now); });
}

bool RestoreNoteUseCase::run(Connection& c, qint64 id) {
    const auto note = notes_.store().findNoteRow(c, id);
    if (!note || !note->trashedAt) return false;
    notes_.setNoteTrashedAt(c, id, std::nullopt);
    hook_.notifyChanged();
    return true;
}

QCoro::Task<bool> RestoreNoteUseCase::call(qint64 id) {
    return notes_.store().database().run([this, id](Connection& c) { return run(c, id); });
}

// Deletes the note whether or not it is in the Trash. A caller that wants only trashed notes gone
// has to check that first, as the bulk action does.
bool DeleteNoteForeverUseCase::run(Connection& c, qint64 id, qint64 now) {
    if (!notes_.store().findNoteRow(c, id)) return false;
    notes_.deleteNoteForever(c, id, now);
    hook_.notifyChanged();
    return true;
}

QCoro::Task<bool> DeleteNoteForeverUseCase::call(qint64 id) {
    const qint64 now = notes_.store().clock().nowSeconds();
    return notes_.store().database().run([this, id, now](Connection& c) { return run(c, id, now); });
}

bool DiscardBlankNoteUseCase::run(Connection& c, qint64 id, qint64 now) {
    const auto note = notes_.findNote(c, id);
    // The stored note decides, not what the caller believes it holds: if text was saved in the
    // meantime, the note stays and the result is false.
    if (!note || !NoteDraft::of(*note).isBlank()) return false;
    notes_.deleteNoteForever(c, id, now);
    hook_.notifyChanged();
    return true;
}

QCoro::Task<bool> DiscardBlankNoteUseCase::call(qint64 id) {
    const qint64 now = notes_.store().clock().nowSeconds();
    return notes_.store().database().run([this, id, now](Connection& c) { return run(c, id, now); });
}

int EmptyTrashUseCase::run(Connection& c, qint64 now) {
    const int count = notes_.emptyTrash(c, now);
    if (count > 0) hook_.notifyChanged();
    return count;
}

QCoro::Task<int> EmptyTrashUseCase::call() {
    const qint64 now = notes_.store().clock().nowSeconds();
    return notes_.store().database().run([this, now](Connection& c) { return run(c, now); });
}

std::vector<NoteWithTags> BoardWarmUpUseCase::run(Connection& c) {
    std::vector<NoteWithTags> notes;
    for (const auto& [row, tags] : notes_.store().searchNotesWithTags(c, {}, false)) {
        notes.push_back(NoteWithTags::fromRows(row, tags));
    }
    return notes;
}

QCoro::Task<std::vector<NoteWithTags>> BoardWarmUpUseCase::call() {
    return notes_.store().database().run([this](Connection& c) { return run(c); });
}

// ---- tags ----

SaveTagResult SaveTagUseCase::run(Connection& c, const SaveTagRequest& request, qint64 now) {
    const QString name = TextNormalizer::collapseWhitespace(request.name);
    if (name.isEmpty()) return {SaveTagStatus::nameRequired, std::nullopt};
    const auto holder = tags_.findTagByName(c, name);
    // Finding the tag being renamed as the holder of the name is no conflict, so a tag can be
    // saved under its own name. This comes before the lookup by id, so a taken name is reported
    // even when the tag to rename no longer exists.
    if (holder && (!request.tagId || holder->id != *request.tagId)) return {SaveTagStatus::nameTaken, holder};
    if (!request.tagId) {
        const Tag tag = tags_.createTag(c, name, now);
        hook_.notifyChanged();
        return {SaveTagStatus::saved, tag};
    }
    if (!tags_.findTag(c, *request.tagId)) return {SaveTagStatus::notFound, std::nullopt};
    // renameTag tells through wrote whether it changed anything; a rename that did not still
    // counts as saved but notifies nobody.
    bool wrote = false;
    const auto tag = tags_.renameTag(c, *request.tagId, name, &wrote);
    if (wrote) hook_.notifyChanged();
    return {SaveTagStatus::saved, tag};
}

QCoro::Task<SaveTagResult> SaveTagUseCase::call(SaveTagRequest request) {
    const qint64 now = clock_.nowSeconds();
    return tags_.store().database().run(
        [this, request = std::move(request), now](Connection& c) { return run(c, request, now); });
}

bool DeleteTagUseCase::run(Connection& c, qint64 id, qint64 now) {
    if (!tags_.findTag(c, id)) return false;
    tags_.deleteTagById(c, id, now);
    hook_.notifyChanged();
    return true;
}

QCoro::Task<bool> DeleteTagUseCase::call(qint64 id) {
    const qint64 now = tags_.store().clock().nowSeconds();
    return tags_.store().database().run([this, id, now](Connection& c) { return run(c, id, now); });
}

TagList ListTagsUseCase::run(Connection& c, bool withCounts) {
    TagList list{tags_.listTags(c), {}};
    // Without the request the counts stay empty, which spares the second query.
    if (withCounts) list.counts = tags_.tagUsageCounts(c);
    return list;
}

QCoro::Task<TagList> ListTagsUseCase::call(bool withCounts) {
    return tags_.store().database().run([this, withCounts](Connection& c) { return run(c, withCounts); });
}

// ---- board ----

namespace {
// A query of every card of its section: nothing but the section and the cards to reuse set. Compared as
// a whole, so that any way of narrowing a query keeps it from standing for its section.
bool readsWholeSection(const NoteSearchQuery& query) {
    NoteSearchQuery whole;
    whole.trash = query.trash;
    whole.includePrivate = query.includePrivate;
    whole.previous = query.previous;
    return query == whole;
}
}  // namespace

// Builds the board in one of two ways. A plain search on an unchanged database is answered from
// the section's memo and the text index, without visiting the board's rows. Otherwise the rows are
// visited in board order, cards of the previous result are reused where the stamp still matches,
// and only the rest are loaded. sections_ is the one state that lasts between loads, and the end
// of this method is where it is replaced.
BoardNotes LoadBoardUseCase::run(Connection& c, const NoteSearchQuery& query) {
    const QStringList terms = TextNormalizer::searchTerms(query.text);
    const Connection::DataVersion version = board_.store().dataVersion(c);
    SectionMemo& section = sections_[query.trash ? 1 : 0];
    // The memo holds for just the data version it was made from, so any other version makes it
    // stale. A tag filter or a limit also goes the long way, as searchedSection knows neither.
    if (!terms.isEmpty() && !query.tagId && !query.limit && section.version == version) {
        // No value means that the index cannot answer these terms, and the visit of the rows below
        // does the search instead. An empty list is an answer: nothing was found.
        if (const auto hits = board_.store().indexedNoteIds(c, terms)) {
            BoardNotes found = searchedSection(section, *hits, query.includePrivate);
            found.index = std::make_shared<const BoardCardIndex>(indexBoardCards(found.cards));
            return found;
        }
    }
    const std::vector<NoteSummaryPtr>* previous = query.previous ? &query.previous->cards : nullptr;

    // Earlier cards come back in the same order, with gaps where the query skips some (a search) or
    // notes changed: a cursor walks them alongside the rows by their place in the order. An unchanged
    // note keeps its place, so it is found where it was without any index of all the earlier cards; a
    // note that moved has a new stamp and is read again anyway.
    std::size_t cursor = 0;
    // Has to give the same order as the one visitBoardNoteIds reports, or the cursor would run
    // past cards that could be reused. In the Trash the time of trashing leads; on the board the
    // pin does, then updatedAt, with the id to settle ties.
    auto orderOf = [trash = query.trash](const NoteSummary& card) {
        return trash ? BoardOrder{card.trashedAt.value_or(0), 0, card.id}
                     : BoardOrder{card.isPinned ? 1 : 0, card.updatedAt, card.id};
    };
    // Must be called with rows in board order, since the cursor only moves forward. With earlier
    // cards A, B, C and rows A, C, the first call returns A and the second steps over B and
    // returns C. A row that is new or has moved finds another id at the cursor and gets null,
    // without using that card up.
    auto earlierCard = [&](const BoardOrder& order) -> const NoteSummaryPtr* {
        if (!previous) return nullptr;
        while (cursor < previous->size() && orderOf(*(*previous)[cursor]).before(order)) ++cursor;
        if (cursor < previous->size() && (*previous)[cursor]->id == order.id) return &(*previous)[cursor++];
        return nullptr;
    };

    BoardNotes result;
    // Rows that need loading get an empty slot in the cards, so the order is kept while their
    // summaries are read together. With rows 7, 9, 4, of which only 9 changed, the cards are 7,
    // empty, 4 and this holds (1, 9).
    std::vector<std::pair<std::size_t, qint64>> toLoad;  // (slot in the cards, note id)
    board_.store().visitBoardNoteIds(
        c, query.trash, query.tagId, terms, query.includePrivate,
        [&](const BoardOrder& order, QLatin1StringView hlc) {
            const qint64 id = order.id;
            const NoteSummaryPtr* earlier = earlierCard(order);
            // An equal stamp is taken as proof that the card is still current; the same pointer is
            // then shared between the old result and the new one.
            if (earlier && (*earlier)->hlc.equalsUtf8(QByteArrayView(hlc.data(), hlc.size()))) {
                result.cards.push_back(*earlier);
            } else {
                toLoad.emplace_back(result.cards.size(), id);
                result.cards.emplace_back();
            }
        },
        query.limit);
    if (!toLoad.empty()) {
        std::vector<qint64> ids;
        ids.reserve(toLoad.size());
        for (const auto& [slot, id] : toLoad) ids.push_back(id);
        // Keyed by id, so the slots are filled correctly whatever order the summaries come back
        // in.
        std::unordered_map<qint64, NoteSummaryPtr> loaded;
        loaded.reserve(ids.size());
        for (auto& summary : board_.summaries(c, ids)) {
            const qint64 id = summary.id;
            loaded.emplace(id, std::make_shared<const NoteSummary>(std::move(summary)));
        }
        for (const auto& [slot, id] : toLoad) {
            if (auto found = loaded.find(id); found != loaded.end())
                result.cards[slot] = std::move(found->second);
        }
        // A row without a card (it has no live row any more) is skipped.
        std::erase_if(result.cards, [](const NoteSummaryPtr& card) { return !card; });
    }
    for (auto& tag : tags_.listTags(c)) result.tagsById.emplace(tag.id, std::move(tag));
    // Built only now, after the empty slots are gone: the index gives places in the cards, and
    // removing a card later would shift them.
    result.index = std::make_shared<const BoardCardIndex>(indexBoardCards(result.cards));
    if (readsWholeSection(query)) section = SectionMemo{version, result.cards, result.tagsById, result.index};
    return result;
}

// Picks the hits out of the memo's cards and keeps the board's order. With 1000 cards, 126 hits
// take the walk over the cards and 125 take the lookup by place, since 125 * 8 is not above 1000.
// The tags are those of the whole memo, even when no card is found.
BoardNotes LoadBoardUseCase::searchedSection(const SectionMemo& section, const std::vector<qint64>& hits,
                                             bool includePrivate) {
    BoardNotes found;
    found.tagsById = section.tagsById;
    auto keep = [&](const NoteSummaryPtr& card) { return includePrivate || !card->isPrivate; };
    // Has to come before the first and last hit are read below.
    if (hits.empty()) return found;
    // Many hits: one walk of the cards, each looked up among the hits. Few: their places, sorted, so a
    // rare term costs what it finds.
    if (hits.size() * 8 > section.cards.size()) {
        // Ids are dense enough for a table indexed by id (they almost always are: the store numbers notes).
        const qint64 tableLimit = qint64(section.cards.size()) * 4 + 4096;
        found.cards.reserve(hits.size());
        // The hits must be in ascending order: front and back stand for the smallest and largest
        // id, and the other branch uses a binary search. For 1000 cards the limit is 8096, so the
        // table has at most 8097 bits; one very large id would otherwise make it huge.
        if (hits.front() >= 0 && hits.back() <= tableLimit) {
            std::vector<bool> hit(std::size_t(hits.back()) + 1);
            for (const qint64 id : hits) hit[std::size_t(id)] = true;
            for (const NoteSummaryPtr& card : section.cards)
                if (card->id >= 0 && card->id <= hits.back() && hit[std::size_t(card->id)] && keep(card))
                    found.cards.push_back(card);
        } else {
            for (const NoteSummaryPtr& card : section.cards)
                if (keep(card) && std::binary_search(hits.begin(), hits.end(), card->id))
                    found.cards.push_back(card);
        }
        return found;
    }
    std::vector<int> places;
    places.reserve(hits.size());
    const auto& positionOf = section.index->positionOf;
    // A hit that has no card in this section has no place either and is dropped here.
    for (const qint64 id : hits)
        if (const auto at = positionOf.constFind(id); at != positionOf.constEnd()) places.push_back(*at);
    // Places in ascending order are the board's order, which the order of ids is not: hits 4, 7, 9
    // at places 12, 3, 8 come out as 7, 9, 4.
    std::sort(places.begin(), places.end());
    for (const int place : places)
        if (keep(section.cards[std::size_t(place)])) found.cards.push_back(section.cards[std::size_t(place)]);
    return found;
}

QCoro::Task<BoardNotes> LoadBoardUseCase::call(NoteSearchQuery query) {
    return board_.store().database().run(
        [this, query = std::move(query)](Connection& c) { return run(c, query); });
}

// ---- trash purge ----

qint64 TrashPurgeUseCase::cutoffFor(qint64 nowMs) {
    // Calendar days on the local clock, not 720 hours: across a daylight-saving change these differ.
    return QDateTime::fromMSecsSinceEpoch(nowMs, Qt::LocalTime).addDays(-30).toSecsSinceEpoch();
}

int TrashPurgeUseCase::run(Connection& c, qint64 nowMs) {
    // Both times come from one reading: the cutoff needs milliseconds for its calendar step, and
    // the purge itself is dated in whole seconds.
    const int count = notes_.purgeTrashBefore(c, cutoffFor(nowMs), runtime::Clock::floorSeconds(nowMs));
    if (count > 0) hook_.notifyChanged();
    return count;
}

QCoro::Task<int> TrashPurgeUseCase::call() {
    const qint64 nowMs = clock_.nowMs();
    return notes_.store().database().run([this, nowMs](Connection& c) { return run(c, nowMs); });
}

namespace {
// Shared by the purge and its timer. finished keeps a late timer quiet, and reported holds the two
// of them to one log line, whichever fails first.
struct PurgeRun {
    bool finished = false;
    bool reported = false;
    runtime::TimerHandle timer;
};

void reportPurgeFailure(PurgeRun& run, const QString& error) {
    if (run.reported) return;
    run.reported = true;
    runtime::logFailure(runtime::area::splash, u"falha ao limpar a Lixeira", error);
}

// Takes the shared state by value, so it lives in the coroutine until the end. The use case is a
// bare pointer and has to outlive the purge.
QCoro::Task<void> purgeInBackground(TrashPurgeUseCase* purge, std::shared_ptr<PurgeRun> run) {
    try {
        auto task = purge->call();
        co_await task;
    } catch (...) {
        reportPurgeFailure(*run, runtime::describeError(std::current_exception()));
    }
    // Reached after success and failure alike, as the catch above swallows the error once it is
    // logged.
    run->finished = true;
    run->timer.cancel();
}
}  // namespace

// The limit does not stop the purge; it only logs that the time is up while the work goes on. If
// the purge fails after that, reported is already set and no second line is written.
void TrashPurgeUseCase::runAtStartup(runtime::Scheduler& scheduler, std::chrono::milliseconds limit) {
    auto run = std::make_shared<PurgeRun>();
    run->timer = scheduler.singleShot(limit, [run, limit] {
        if (!run->finished) reportPurgeFailure(*run, PurgeTimeoutError(limit.count()).toString());
    });
    // Detached: it finishes by itself and reports its own failure in the line's fixed wording.
    runtime::startDetached(runtime::area::splash, u"falha ao limpar a Lixeira", purgeInBackground(this, run));
}

// ---- watch ----

struct NoteWatch::State {
    // Not owned: the repository has to outlive the watch and any pass still loading.
    NoteRepository* notes = nullptr;
    qint64 noteId = 0;
    SnapshotListener onSnapshot;
    ErrorListener onError;
    Subscription subscription;
    std::optional<NoteSnapshot> last;
    // running means that a pass is under way, and again that a change arrived during it, so there
    // is never more than one pass at a time.
    bool running = false;
    bool again = false;
    bool closed = false;
};

namespace {
// Loads the note and tells the listener, repeating while changes came in during the load. It holds
// the state by shared_ptr, so the state stays valid when the NoteWatch is destroyed in the middle
// of a load.
QCoro::Task<void> watchPasses(std::shared_ptr<NoteWatch::State> state) {
    do {
        // Cleared before the load and not after it: a change that arrives while the load waits
        // sets it again and brings another pass, as the snapshot may be older than that change.
        state->again = false;
        try {
            auto load = state->notes->loadNoteSnapshot(state->noteId);
            NoteSnapshot snapshot = co_await load;
            // The watch may have been closed during the wait, and a closed watch calls no
            // listener.
            if (state->closed) break;
            // A table change often concerns other notes, so an equal snapshot is not reported
            // again. The first one always is, even when the note does not exist.
            if (!state->last || *state->last != snapshot) {
                state->last = snapshot;
                if (state->onSnapshot) state->onSnapshot(snapshot);
            }
        } catch (...) {
            const std::exception_ptr error = std::current_exception();
            if (!state->closed && state->onError) {
                // An exception thrown by onSnapshot also ends up here; one thrown by onError
                // itself is held by runGuarded, so running is still reset below.
                runtime::runGuarded(runtime::area::editor, u"falha de um ouvinte da nota",
                                    [&] { state->onError(error); });
            }
            break;
        }
    } while (state->again && !state->closed);
    state->running = false;
}

// Joins changes together: three table updates during one load set again three times but cause a
// single further pass.
void startPass(const std::shared_ptr<NoteWatch::State>& state) {
    if (state->closed) return;
    if (state->running) {
        state->again = true;
        return;
    }
    state->running = true;
    runtime::startDetached(runtime::area::editor, u"falha ao acompanhar a nota", watchPasses(state));
}
}  // namespace

NoteWatch::NoteWatch(NoteRepository& notes, qint64 noteId, SnapshotListener onSnapshot, ErrorListener onError)
    : state_(std::make_shared<State>()) {
    state_->notes = &notes;
    state_->noteId = noteId;
    state_->onSnapshot = std::move(onSnapshot);
    state_->onError = std::move(onError);
    // The subscription lives in the state, so a strong pointer in its callback would make the
    // state keep itself alive.
    std::weak_ptr<State> weak = state_;
    state_->subscription = notes.tableChanges([weak](const TableUpdates&) {
        if (auto state = weak.lock()) startPass(state);
    });
    // The first load starts after subscribing, so a change between the two is noticed and not
    // lost.
    startPass(state_);
}

NoteWatch::~NoteWatch() {
    close();
}

// May be called more than once. closed is set before the subscription is cancelled, so a pass
// already under way also stops at its next check.
void NoteWatch::close() {
    if (!state_ || state_->closed) return;
    state_->closed = true;
    state_->subscription.cancel();
}

std::unique_ptr<NoteWatch> WatchNoteUseCase::watch(qint64 noteId, NoteWatch::SnapshotListener onSnapshot,
                                                   NoteWatch::ErrorListener onError) {
    return std::make_unique<NoteWatch>(notes_, noteId, std::move(onSnapshot), std::move(onError));
}

// ---- bulk actions ----

BulkNoteResult BulkNoteActionUseCase::run(Connection& c, const BulkNoteCommand& command, qint64 now) {
    const auto ids = distinctInOrder(command.noteIds);
    BulkNoteResult result;
    if (ids.empty()) return result;

    // What each changed note had before, gathered for the undo command.
    std::map<qint64, PostItColor> previousColours;
    std::map<qint64, std::vector<qint64>> previousTags;
    // One transaction around the whole list, so the notes change together or, if one throws, not
    // at all. The single-note runs may open their own transaction inside it.
    runInTransaction(c, [&] {
        for (const qint64 id : ids) {
            bool changed = false;
            // A return inside the visitor ends the work on this note alone; changed stays false
            // and the loop goes on with the next id.
            std::visit(
                [&](const auto& action) {
                    using A = std::decay_t<decltype(action)>;
                    namespace B = BulkNoteAction;
                    if constexpr (std::is_same_v<A, B::MoveToTrash>) {
                        changed = trash_.run(c, id, now);
                    } else if constexpr (std::is_same_v<A, B::Restore>) {
                        changed = restore_.run(c, id);
                    } else if constexpr (std::is_same_v<A, B::DeleteForever>) {
                        const auto note = notes_.store().findNoteRow(c, id);
                        // The single delete takes any note, so the limit to trashed notes is kept
                        // here: a live note in the selection is left as it is.
                        if (!note || !note->trashedAt) return;
                        changed = deleteForever_.run(c, id, now);
                    } else if constexpr (std::is_same_v<A, B::SetPinned>) {
                        const auto note = notes_.findNote(c, id);
                        // Trashed notes are passed over for pin, colour and tag changes, but not
                        // for the private mark below.
                        if (!note || note->note.trashedAt || note->note.isPinned == action.value) return;
                        attributes_.run(c, NoteAttributesChange{id, action.value, {}, {}, {}}, now);
                        changed = true;
                    } else if constexpr (std::is_same_v<A, B::SetPrivate>) {
                        const auto note = notes_.findNote(c, id);
                        if (!note || note->note.isPrivate == action.value) return;
                        attributes_.run(c, NoteAttributesChange{id, {}, action.value, {}, {}}, now);
                        changed = true;
                    } else if constexpr (std::is_same_v<A, B::SetColour>) {
                        const auto note = notes_.findNote(c, id);
                        if (!note || note->note.trashedAt || note->note.color == action.color) return;
                        // Saved before the write and only for notes that really change, so the
                        // undo does not touch a note that already had the colour.
                        previousColours[id] = note->note.color;
                        attributes_.run(c, NoteAttributesChange{id, {}, {}, action.color, {}}, now);
                        changed = true;
                    } else if constexpr (std::is_same_v<A, B::RestoreColours>) {
                        const auto colour = action.colours.find(id);
                        if (colour == action.colours.end()) return;
                        const auto note = notes_.findNote(c, id);
                        if (!note || note->note.color == colour->second) return;
                        attributes_.run(c, NoteAttributesChange{id, {}, {}, colour->second, {}}, now);
                        changed = true;
                    } else if constexpr (std::is_same_v<A, B::ChangeTags>) {
                        const auto note = notes_.findNote(c, id);
                        if (!note || note->note.trashedAt) return;
                        const auto present = tagIdsOf(*note);
                        std::vector<qint64> wanted = present;
                        for (const qint64 tag : action.add) wanted.push_back(tag);
                        const std::set<qint64> removed(action.remove.begin(), action.remove.end());
                        // Removal comes after adding, so a tag in both lists ends up removed:
                        // present {1, 2}, add {3}, remove {1, 3} gives {2}.
                        std::erase_if(wanted, [&](qint64 tag) { return removed.contains(tag); });
                        // Deleted tags are filtered out before the comparison, so adding only such
                        // a tag is no change and leaves nothing to undo.
                        wanted = notes_.store().liveTagIds(c, distinctInOrder(wanted));
                        if (asSet(wanted) == asSet(present)) return;
                        previousTags[id] = present;
                        attributes_.run(c, NoteAttributesChange{id, {}, {}, {}, wanted}, now);
                        changed = true;
                    } else if constexpr (std::is_same_v<A, B::RestoreTags>) {
                        const auto tags = action.tags.find(id);
                        if (tags == action.tags.end()) return;
                        if (!notes_.findNote(c, id)) return;
                        changed = attributes_.run(c, NoteAttributesChange{id, {}, {}, {}, tags->second}, now)
                                      .has_value();
                    }
                },
                command.action);
            if (changed) result.changedIds.push_back(id);
        }
    });

    // Undo exists for moving to the Trash, colours and tags; the other actions return with none.
    // It names the changed notes only, so a note that was already in the Trash is not restored by
    // undoing a later bulk move.
    if (result.changedIds.empty()) return result;
    if (std::holds_alternative<BulkNoteAction::MoveToTrash>(command.action)) {
        result.undo = BulkNoteCommand{result.changedIds, BulkNoteAction::Restore{}};
    } else if (std::holds_alternative<BulkNoteAction::SetColour>(command.action)) {
        result.undo = BulkNoteCommand{result.changedIds, BulkNoteAction::RestoreColours{previousColours}};
    } else if (std::holds_alternative<BulkNoteAction::ChangeTags>(command.action)) {
        result.undo = BulkNoteCommand{result.changedIds, BulkNoteAction::RestoreTags{previousTags}};
    }
    return result;
}

QCoro::Task<BulkNoteResult> BulkNoteActionUseCase::call(BulkNoteCommand command) {
    const qint64 now = notes_.store().clock().nowSeconds();
    return notes_.store().database().run(
        [this, command = std::move(command), now](Connection& c) { return run(c, command, now); });
}

}  // namespace pebbla::data
