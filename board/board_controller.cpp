#include "board/board_controller.h"

#include "data/notes_database.h"
#include "data/text_normalizer.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log.h"

#include <algorithm>

namespace pebbla::board {

namespace {

constexpr QStringView muralArea = runtime::area::mural;

void logMural(QStringView what, const std::exception_ptr& error) {
    runtime::logFailure(muralArea, what, runtime::errorKindName(error));
}

std::shared_ptr<const BoardNotes> emptyBoard() {
    static const auto empty = [] {
        BoardNotes notes;
        notes.index = std::make_shared<const data::BoardCardIndex>();
        return std::make_shared<const BoardNotes>(std::move(notes));
    }();
    return empty;
}

}  // namespace

std::shared_ptr<const BoardNotes> BoardController::withIndex(BoardNotes notes) {
    // The store's lists come indexed from the database thread; only a list made by hand is indexed here.
    if (!notes.index)
        notes.index = std::make_shared<const data::BoardCardIndex>(data::indexBoardCards(notes.cards));
    return std::make_shared<const BoardNotes>(std::move(notes));
}

BoardController::IndexedCards BoardController::indexedCards(const std::shared_ptr<const BoardNotes>& notes) {
    auto index = notes->index;
    if (!index) index = std::make_shared<const data::BoardCardIndex>(data::indexBoardCards(notes->cards));
    return {std::shared_ptr<const std::vector<NoteSummaryPtr>>(notes, &notes->cards), std::move(index)};
}

NoteSummaryPtr BoardController::IndexedCards::find(qint64 id) const {
    if (!index) return nullptr;
    const auto found = index->positionOf.constFind(id);
    return found == index->positionOf.constEnd() ? nullptr : (*cards)[std::size_t(*found)];
}

BoardController::IndexedCards BoardController::taggedCards(qint64 tagId) {
    if (tagged_ && tagged_->from == active_ && tagged_->tagId == tagId) return tagged_->cards;
    auto cards = std::make_shared<std::vector<NoteSummaryPtr>>();
    const IndexedCards live = indexedCards(active_);
    const auto& byTag = live.index->placesByTag;
    if (const auto places = byTag.find(tagId); places != byTag.end()) {
        cards->reserve(places->second.size());
        for (int place : places->second) cards->push_back(active_->cards[std::size_t(place)]);
    }
    auto index = std::make_shared<const data::BoardCardIndex>(data::indexBoardCards(*cards));
    tagged_ = TaggedCards{active_, tagId, IndexedCards{std::move(cards), std::move(index)}};
    return tagged_->cards;
}

BoardQuery boardQueryThrough(data::BoardQueryUseCase& useCase) {
    return [&useCase](NoteSearchQuery query) { return useCase.call(std::move(query)); };
}

BoardController::BoardController(BoardControllerServices services, QObject* parent)
    : QObject(parent),
      services_(services),
      privateReveal_(services.privateReveal),
      active_(emptyBoard()),
      trash_(emptyBoard()),
      reloadTimer_(services.scheduler, reloadDelay),
      searchTimer_(services.scheduler, searchDelay),
      memoryRelease_(services.scheduler, memoryReleaseDelay),
      reloads_([this, life = life_.watch()]() -> QCoro::Task<void> {
          // A run asked for before the dispose still comes round; it finds the controller gone.
          if (!life || disposed_) return []() -> QCoro::Task<void> { co_return; }();
          return loadOnce();
      }) {}

BoardController::~BoardController() {
    dispose();
}

QCoro::Task<void> BoardController::start() {
    auto life = life_.watch();
    try {
        expandedView_ = services_.options.readExpandedView();
        tagsVisible_ = services_.options.readTagsVisible();
        const StoredSection stored = parseStoredSection(services_.options.readSection());
        if (stored.kind == MuralSectionKind::trash)
            section_ = MuralSection::trash();
        else if (stored.kind == MuralSectionKind::tag)
            pendingTagUid_ = stored.tagUid;
    } catch (...) {
        logMural(u"falha ao ler as opções", std::current_exception());
    }

    tableChanges_ = services_.notes.tableChanges(
        runtime::guarded(muralArea.toString(), QStringLiteral("mudança no banco"),
                         [this](const data::TableUpdates&) { onTableChange(); }));
    revealConnection_ =
        connect(&privateReveal_, &PrivateReveal::changed, this,
                runtime::guarded(muralArea.toString(), QStringLiteral("notas privadas"), [this] {
                    if (disposed_) return;
                    if (hasSearch())
                        runtime::startDetached(muralArea.toString(), QStringLiteral("busca"), runSearch());
                    notify();
                }));

    // Both queries go to the store at once: the first page comes back in a few milliseconds and is
    // painted while the whole board is still being read. A stored tag section's page reads the tags
    // first, to know which tag the uid names, and still goes before the whole load.
    std::optional<QCoro::Task<void>> page;
    if (pendingTagUid_) {
        auto tagPage = loadFirstPage();
        co_await std::move(tagPage);
        if (!life) co_return;
    } else {
        page.emplace(loadFirstPage());
    }
    auto first = reload();
    if (page) co_await std::move(*page);
    if (!life) co_return;
    co_await std::move(first);
    if (!life) co_return;
}

QCoro::Task<void> BoardController::loadFirstPage() {
    auto life = life_.watch();
    try {
        // Whether any note is private, known before the page: the toolbar's private-notes button shows
        // with the first cards, not when the rest comes in.
        auto probing = services_.notes.anyPrivateNote();
        if (pendingTagUid_) {
            // A page of no cards brings every live tag. A uid that none carries leaves the board on its
            // first section, and the whole load forgets it.
            const MuralSection before = section_;
            NoteSearchQuery tagsOnly;
            tagsOnly.limit = 0;
            auto reading = services_.boardQuery(std::move(tagsOnly));
            const BoardNotes tags = co_await std::move(reading);
            if (!life) co_return;
            if (disposed_ || complete_ || section_ != before || !pendingTagUid_) co_return;
            for (const auto& [id, tag] : tags.tagsById) {
                if (tag.uid == *pendingTagUid_) {
                    section_ = MuralSection::tag(id);
                    pendingTagUid_.reset();
                    break;
                }
            }
        }
        const MuralSection section = section_;
        NoteSearchQuery query;
        query.trash = section.isTrash();
        query.tagId = section.tagId();
        query.limit = firstPageSize;
        auto task = services_.boardQuery(std::move(query));
        const bool anyPrivate = co_await std::move(probing);
        if (!life) co_return;
        auto page = withIndex(co_await std::move(task));
        if (!life) co_return;
        // Shown only while nothing better is: not after the whole load, nor for a section left meanwhile
        // (the other section's cards are not read yet, and it would look empty).
        if (disposed_ || complete_ || section_ != section) co_return;
        if (section.isTrash()) {
            // The live board's tags come with the Trash's page; its cards come with the whole load.
            BoardNotes tagsOnly;
            tagsOnly.tagsById = page->tagsById;
            active_ = withIndex(std::move(tagsOnly));
            trash_ = std::move(page);
        } else {
            active_ = std::move(page);
        }
        pageSection_ = section;
        pageAnyPrivate_ = anyPrivate;
        rebuildVisible();
    } catch (...) {
        // Nothing to say: the whole load follows and logs what fails, once.
    }
}

void BoardController::onTableChange() {
    if (disposed_ || reloadTimer_.pending()) return;
    reloadTimer_.start(runtime::guarded(muralArea.toString(), QStringLiteral("recarregar"), [this] {
        runtime::startDetached(muralArea.toString(), QStringLiteral("recarregar"), reload());
    }));
}

QCoro::Task<void> BoardController::reload() {
    return reloads_.request();
}

NoteSearchQuery BoardController::sectionSearchQuery(std::shared_ptr<const BoardNotes> previous) const {
    NoteSearchQuery query;
    query.trash = section_.isTrash();
    query.text = searchText_;
    query.tagId = section_.tagId();
    query.includePrivate = privateReveal_.shown();
    query.previous = std::move(previous);
    return query;
}

QCoro::Task<void> BoardController::loadOnce() {
    auto life = life_.watch();
    const int n = loadCounter_;
    loadCounter_ = n + 1;
    try {
        NoteSearchQuery liveQuery;
        liveQuery.previous = active_;
        auto liveTask = services_.boardQuery(std::move(liveQuery));
        auto live = withIndex(co_await std::move(liveTask));
        if (!life) co_return;

        NoteSearchQuery trashQuery;
        trashQuery.trash = true;
        trashQuery.previous = trash_;
        auto trashTask = services_.boardQuery(std::move(trashQuery));
        auto trashed = withIndex(co_await std::move(trashTask));
        if (!life) co_return;

        std::shared_ptr<const BoardNotes> found;
        if (hasSearch()) {
            auto previous = searchResults_ ? searchResults_ : (section_.isTrash() ? trashed : live);
            auto searchTask = services_.boardQuery(sectionSearchQuery(std::move(previous)));
            found = withIndex(co_await std::move(searchTask));
            if (!life) co_return;
        }
        if (disposed_) co_return;

        std::vector<std::shared_ptr<const BoardNotes>> replaced{std::move(active_), std::move(trash_)};
        active_ = std::move(live);
        trash_ = std::move(trashed);
        if (hasSearch()) {
            replaced.push_back(std::move(searchResults_));
            searchResults_ = std::move(found);
        }
        complete_ = true;

        if (pendingTagUid_) {
            const QString uid = *std::exchange(pendingTagUid_, std::nullopt);
            for (const auto& [id, tag] : active_->tagsById) {
                if (tag.uid == uid) {
                    section_ = MuralSection::tag(id);
                    break;
                }
            }
        }
        if (released_ && releasedAt_ < n + 1) {
            released_ = false;
            focusMemo_.reset();
        }
        rebuildVisible();
        releaseElsewhere(std::move(replaced));
    } catch (...) {
        if (!life) co_return;
        logMural(u"falha ao ler o mural", std::current_exception());
        notify();
    }
}

void BoardController::releaseElsewhere(std::vector<std::shared_ptr<const BoardNotes>> lists) {
    // Once the rebuild has let go of them, these are mostly the last holds on the lists a reload
    // replaced: 100,000 cards to count down and an index to free, milliseconds the UI thread need not
    // spend. The database thread drops them between its jobs.
    data::NotesDatabase& database = services_.notes.store().database();
    database.postUnlessClosed([lists = std::move(lists)](data::Connection&) {});
    // The heap keeps what a free leaves below memory still in use, and the page cache what the loads
    // read: after a burst of reloads (start-up's first load and the purge's, a run of autosaves) both go
    // back to the system, once, rather than after every reload.
    memoryRelease_.call(runtime::guarded(muralArea.toString(), QStringLiteral("devolver a memória"),
                                         [&database] { database.postMemoryRelease(); }));
}

void BoardController::rebuildVisible() {
    if (disposed_) return;
    // A tag section whose tag is gone falls back to the whole board, and says so in the preferences.
    if (section_.isTag() && !active_->tagsById.contains(*section_.tagId())) {
        section_ = MuralSection::mural();
        saveSection();
    }

    // Everything below reads the source list's index, so a rebuild costs what changed on screen, not the
    // size of the board: the groups are runs of the list, the places come from the index.
    IndexedCards source;
    if (hasSearch() && searchResults_)
        source = indexedCards(searchResults_);
    else if (section_.isTrash())
        source = indexedCards(trash_);
    else if (section_.isTag())
        source = taggedCards(*section_.tagId());
    else
        source = indexedCards(active_);
    // Only the section on show keeps its tagged list; an older live list goes with it.
    if (!section_.isTag() || (hasSearch() && searchResults_)) tagged_.reset();

    const bool inTrash = section_.isTrash();
    if (!inTrash && !source.index->pinnedFirst) {
        // Not a list the store orders (pinned first): the groups are put together once, in a list of
        // their own.
        auto grouped = std::make_shared<std::vector<NoteSummaryPtr>>();
        grouped->reserve(source.cards->size());
        for (const NoteSummaryPtr& card : *source.cards)
            if (card->isPinned) grouped->push_back(card);
        for (const NoteSummaryPtr& card : *source.cards)
            if (!card->isPinned) grouped->push_back(card);
        auto index = std::make_shared<const data::BoardCardIndex>(data::indexBoardCards(*grouped));
        source = IndexedCards{std::move(grouped), std::move(index)};
    }
    const data::BoardCardIndex& index = *source.index;
    const std::size_t total = source.cards->size();
    // In the Trash pinned notes are not set apart: one group.
    const std::size_t pinnedCount = inTrash ? 0 : std::size_t(index.pinnedCount);
    auto placeOf = [&](qint64 id) -> std::optional<std::size_t> {
        const auto found = index.positionOf.constFind(id);
        if (found == index.positionOf.constEnd()) return std::nullopt;
        return std::size_t(*found);
    };

    // The focused card keeps the place it had when it was focused, while its note stays open.
    std::optional<CardGroup::Move> pinnedMove;
    std::optional<CardGroup::Move> otherMove;
    const std::optional<std::size_t> focusPlace = focusedId_ ? placeOf(*focusedId_) : std::nullopt;
    if (focusMemo_ && focusPlace) {
        const bool inPinned = *focusPlace < pinnedCount;
        if (inPinned == focusMemo_->inPinnedGroup) {
            const std::size_t groupSize = inPinned ? pinnedCount : total - pinnedCount;
            const std::size_t at = inPinned ? *focusPlace : *focusPlace - pinnedCount;
            const auto to = std::size_t(std::clamp(focusMemo_->index, 0, int(groupSize) - 1));
            if (int(at) != focusMemo_->index && at != to)
                (inPinned ? pinnedMove : otherMove) = CardGroup::Move{at, to};
        }
    }
    pinnedCards_ = CardGroup(source.cards, 0, pinnedCount, pinnedMove);
    otherCards_ = CardGroup(source.cards, pinnedCount, total - pinnedCount, otherMove);
    source_ = source;

    if (focusedId_) {
        if (!focusPlace) {
            focusMemo_.reset();
        } else if (!focusMemo_ && !released_) {
            const bool inPinned = *focusPlace < pinnedCount;
            focusMemo_ = FocusMemo{int(inPinned ? *focusPlace : *focusPlace - pinnedCount), inPinned};
        }
    }

    // The visible ids are the list's own, in the same order but for the focused card held in its place.
    SelectionSet::VisibleOrder order;
    order.positions = std::shared_ptr<const SelectionSet::Positions>(source.index, &index.positionOf);
    const std::optional<CardGroup::Move> move = pinnedMove ? pinnedMove : otherMove;
    if (!move) {
        order.ids = std::shared_ptr<const std::vector<qint64>>(source.index, &index.ids);
    } else {
        const std::size_t offset = pinnedMove ? 0 : pinnedCount;
        const std::size_t from = offset + move->from;
        const std::size_t to = offset + move->to;
        auto ids = std::make_shared<std::vector<qint64>>(index.ids);
        if (from < to)
            std::rotate(ids->begin() + std::ptrdiff_t(from), ids->begin() + std::ptrdiff_t(from) + 1,
                        ids->begin() + std::ptrdiff_t(to) + 1);
        else
            std::rotate(ids->begin() + std::ptrdiff_t(to), ids->begin() + std::ptrdiff_t(from),
                        ids->begin() + std::ptrdiff_t(from) + 1);
        order.ids = std::move(ids);
        order.moved = SelectionSet::VisibleOrder::Move{int(from), int(to)};
    }
    selection_.setVisible(std::move(order));

    if (pendingSelectId_ && placeOf(*pendingSelectId_)) {
        const qint64 id = *std::exchange(pendingSelectId_, std::nullopt);
        if (focusedId_ == id && selection_.count() <= 1) selection_.selectOnly(id);
    }
    notify();
}

void BoardController::setSearchQuery(const QString& text) {
    if (disposed_ || text == searchText_) return;
    searchText_ = text;
    selection_.clear();
    searchTimer_.cancel();
    if (hasSearch()) {
        searchTimer_.call(runtime::guarded(muralArea.toString(), QStringLiteral("busca"), [this] {
            runtime::startDetached(muralArea.toString(), QStringLiteral("busca"), runSearch());
        }));
    } else {
        searchResults_.reset();
        rebuildVisible();
    }
}

QCoro::Task<void> BoardController::runSearch() {
    auto life = life_.watch();
    if (disposed_) co_return;
    const int m = ++searchCounter_;
    runningSearch_ = m;
    try {
        auto task = services_.boardQuery(sectionSearchQuery(section_.isTrash() ? trash_ : active_));
        auto found = withIndex(co_await std::move(task));
        if (!life) co_return;
        if (runningSearch_ == m) runningSearch_ = 0;
        if (disposed_ || searchCounter_ != m || !hasSearch()) co_return;
        std::vector<std::shared_ptr<const BoardNotes>> replaced{
            std::exchange(searchResults_, std::move(found))};
        rebuildVisible();
        releaseElsewhere(std::move(replaced));
    } catch (...) {
        if (!life) co_return;
        if (runningSearch_ == m) runningSearch_ = 0;
        if (!disposed_) logMural(u"falha na busca", std::current_exception());
    }
}

void BoardController::showSection(const MuralSection& section) {
    if (disposed_ || section == section_) return;
    section_ = section;
    const bool wasFocused = focusedId_.has_value();
    focusedId_.reset();
    focusMemo_.reset();
    selection_.reset();
    saveSection();
    if (hasSearch()) {
        searchResults_.reset();
        runtime::startDetached(muralArea.toString(), QStringLiteral("busca"), runSearch());
    }
    rebuildVisible();
    if (wasFocused) callFocusChanged(std::nullopt);
}

void BoardController::saveSection() {
    try {
        services_.options.writeSection(storedSectionText(section_, active_->tagsById));
    } catch (...) {
        logMural(u"falha ao gravar a seção", std::current_exception());
    }
}

void BoardController::focusNote(qint64 id) {
    if (disposed_ || !source_.find(id) || focusedId_ == id) return;
    focusedId_ = id;
    focusMemo_.reset();
    rebuildVisible();
    callFocusChanged(id);
}

void BoardController::clearFocus() {
    if (disposed_ || !focusedId_) return;
    focusedId_.reset();
    focusMemo_.reset();
    rebuildVisible();
    callFocusChanged(std::nullopt);
}

void BoardController::followEditorNote(std::optional<qint64> id) {
    if (disposed_ || id == focusedId_) return;
    focusedId_ = id;
    focusMemo_.reset();
    pendingSelectId_ = id;
    rebuildVisible();
}

void BoardController::leaveOpenNote() {
    if (disposed_ || !focusedId_) return;
    focusMemo_.reset();
    released_ = true;
    releasedAt_ = loadCounter_;
    rebuildVisible();
    runtime::startDetached(muralArea.toString(), QStringLiteral("recarregar"), reload());
}

void BoardController::setTagsVisible(bool value) {
    if (disposed_ || value == tagsVisible_) return;
    tagsVisible_ = value;
    notify();
    try {
        services_.options.setTagsVisible(value);
    } catch (...) {
        logMural(u"falha ao gravar as opções", std::current_exception());
    }
}

void BoardController::setExpandedView(bool value) {
    if (disposed_ || value == expandedView_) return;
    expandedView_ = value;
    notify();
    try {
        services_.options.setExpandedView(value);
    } catch (...) {
        logMural(u"falha ao gravar as opções", std::current_exception());
    }
}

void BoardController::callFocusChanged(std::optional<qint64> id) {
    if (!onFocusChanged) return;
    runtime::runGuarded(muralArea, u"foco", [&] { onFocusChanged(id); });
}

void BoardController::notify() {
    if (disposed_) return;
    ++revision_;
    emit changed();
}

void BoardController::dispose() {
    if (disposed_) return;
    disposed_ = true;
    life_.end();
    tableChanges_.cancel();
    reloadTimer_.cancel();
    searchTimer_.cancel();
    memoryRelease_.cancel();
    if (revealConnection_) disconnect(revealConnection_);
    selection_.dispose();
    disconnect(this, &BoardController::changed, nullptr, nullptr);
}

// ---- queries ----

int BoardController::pinnedCount() const {
    return indexedCards(active_).index->pinnedCount;
}

bool BoardController::hasPrivateNotes() const {
    // While only a first page is in, the store's answer stands for the cards not read yet.
    if (!complete_ && pageSection_) return pageAnyPrivate_;
    return indexedCards(active_).index->privateCount > 0 || indexedCards(trash_).index->privateCount > 0;
}

NoteSummaryPtr BoardController::noteById(qint64 id) const {
    return source_.find(id);
}

NoteSummaryPtr BoardController::cardById(qint64 id) const {
    if (NoteSummaryPtr card = source_.find(id)) return card;
    for (const auto* notes : {&active_, &trash_})
        if (NoteSummaryPtr card = indexedCards(*notes).find(id)) return card;
    return nullptr;
}

std::vector<NoteSummaryPtr> BoardController::targetCards() const {
    std::vector<NoteSummaryPtr> cards;
    if (!selection_.isEmpty()) {
        for (qint64 id : selection_.selectedInBoardOrder())
            if (NoteSummaryPtr card = source_.find(id)) cards.push_back(std::move(card));
        return cards;
    }
    if (focusedId_)
        if (NoteSummaryPtr card = cardById(*focusedId_)) cards.push_back(std::move(card));
    return cards;
}

std::vector<Tag> BoardController::tagsByName() const {
    std::vector<Tag> tags;
    tags.reserve(active_->tagsById.size());
    for (const auto& [id, tag] : active_->tagsById) tags.push_back(tag);
    data::sortByTagName(tags);
    return tags;
}

std::map<qint64, int> BoardController::tagUsageCounts() const {
    return indexedCards(active_).index->tagUsage;
}

}  // namespace pebbla::board
