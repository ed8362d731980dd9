/*
 * Keeps a board selection as immutable shared sets and replaces them instead of editing them. The
 * user operations compute a new set, anchor and focus and pass them to setSelection, which
 * compares them with the current state, raises the revision and emits. A new visible order comes
 * in through setVisible, which prunes the state against it. During a rubber-band drag, a snapshot
 * holds the starting selection until the drag is ended or cancelled.
 */
#include "board/selection_set.h"
#include "board/card_group.h"

#include <algorithm>

namespace pebbla::board {

namespace {

// The shared empties stand in for null, so the members can be dereferenced without a check. Only
// snapshot_ may be null, which means that no drag is under way.
const SelectionSet::IdSetPtr& emptySet() {
    static const SelectionSet::IdSetPtr empty = std::make_shared<const SelectionSet::IdSet>();
    return empty;
}

const std::shared_ptr<const std::vector<qint64>>& noIds() {
    static const auto none = std::make_shared<const std::vector<qint64>>();
    return none;
}

const std::shared_ptr<const SelectionSet::Positions>& noPositions() {
    static const auto none = std::make_shared<const SelectionSet::Positions>();
    return none;
}

// Sets hold no duplicates, so with equal sizes a one-way check is enough: {1,2} against {2,3}
// already fails at 1.
bool sameMembers(const SelectionSet::IdSet& a, const SelectionSet::IdSet& b) {
    if (a.size() != b.size()) return false;
    for (qint64 id : a)
        if (!b.contains(id)) return false;
    return true;
}

}  // namespace

SelectionSet::SelectionSet(QObject* parent)
    : QObject(parent), visibleIds_(noIds()), positions_(noPositions()), selected_(emptySet()) {}

// Null ids mean an empty selection. The new state is complete before the signal goes out, so a
// listener reads the new values.
void SelectionSet::setSelection(IdSetPtr ids, std::optional<qint64> anchor, std::optional<qint64> focus) {
    if (!ids) ids = emptySet();
    const bool same = ids == selected_ || sameMembers(*ids, *selected_);
    if (same && anchor == anchor_ && focus == focus_) return;
    // With equal members the old object stays, so a pointer read earlier still compares equal even
    // if anchor or focus moved.
    if (!same) selected_ = std::move(ids);
    anchor_ = anchor;
    focus_ = focus;
    ++revision_;
    // After dispose the state and the revision still change, but silently.
    if (!disposed_) emit changed();
}

void SelectionSet::setSelection(IdSet ids, std::optional<qint64> anchor, std::optional<qint64> focus) {
    if (sameMembers(ids, *selected_)) {
        setSelection(selected_, anchor, focus);
        return;
    }
    setSelection(std::make_shared<const IdSet>(std::move(ids)), anchor, focus);
}

void SelectionSet::setVisible(std::vector<qint64> ids) {
    auto positions = std::make_shared<Positions>();
    positions->reserve(qsizetype(ids.size()));
    for (int i = 0; i < int(ids.size()); ++i) {
        // The first index wins for an id listed twice.
        const qint64 id = ids[std::size_t(i)];
        if (!positions->contains(id)) positions->insert(id, i);
    }
    // The places were counted in this very order, so there is no move to apply.
    setVisible(VisibleOrder{std::make_shared<const std::vector<qint64>>(std::move(ids)), std::move(positions),
                            std::nullopt});
}

// The new order must be in place before anything is pruned, because isSelectable reads positions_.
// An order that leaves selection, anchor and focus as they were emits nothing.
void SelectionSet::setVisible(VisibleOrder order) {
    visibleIds_ = order.ids ? std::move(order.ids) : noIds();
    positions_ = order.positions ? std::move(order.positions) : noPositions();
    moved_ = order.moved;

    // Only the selected ids are looked up, so a reload costs what is selected, not what is shown.
    auto keepVisible = [this](const IdSetPtr& set) -> IdSetPtr {
        if (!set) return set;
        bool allVisible = true;
        for (qint64 id : *set)
            if (!isSelectable(id)) {
                allVisible = false;
                break;
            }
        // Handing back the same pointer lets setSelection skip the member comparison.
        if (allVisible) return set;
        IdSet kept;
        for (qint64 id : *set)
            if (isSelectable(id)) kept.insert(id);
        return std::make_shared<const IdSet>(std::move(kept));
    };
    snapshot_ = keepVisible(snapshot_);
    IdSetPtr selected = keepVisible(selected_);
    auto visibleOrNone = [this](std::optional<qint64> id) {
        return id && isSelectable(*id) ? id : std::nullopt;
    };
    setSelection(std::move(selected), visibleOrNone(anchor_), visibleOrNone(focus_));
}

std::vector<qint64> SelectionSet::selectedInBoardOrder() const {
    if (selected_->isEmpty()) return {};
    if (selected_->size() == 1) return {*selected_->begin()};
    std::vector<qint64> ordered;
    ordered.reserve(std::size_t(selected_->size()));
    // A few among many are put in order by their places rather than by a walk over the whole board.
    const bool unique = std::size_t(positions_->size()) == visibleIds_->size();
    // With 1,000 visible ids, 62 selected ones are sorted (62 * 16 = 992) and 63 take the walk
    // (1,008). Fewer positions than ids means that some id repeats, and then the walk is used
    // whatever the count.
    if (unique && std::size_t(selected_->size()) * 16 < visibleIds_->size()) {
        std::vector<std::pair<int, qint64>> placed;
        placed.reserve(std::size_t(selected_->size()));
        for (qint64 id : *selected_)
            if (const auto index = indexOf(id)) placed.emplace_back(*index, id);
        std::sort(placed.begin(), placed.end());
        for (const auto& [index, id] : placed) ordered.push_back(id);
        return ordered;
    }
    for (qint64 id : *visibleIds_)
        if (selected_->contains(id)) ordered.push_back(id);
    return ordered;
}

// The stored places predate the move, while visibleIds_ is already the order after it. For a move
// from 1 to 3, the id stored at 1 is now at 3, and those stored at 2 and 3 are at 1 and 2.
std::optional<int> SelectionSet::indexOf(qint64 id) const {
    const auto found = positions_->constFind(id);
    if (found == positions_->constEnd()) return std::nullopt;
    return moved_ ? placeAfterMove(*found, moved_->from, moved_->to) : *found;
}

std::optional<int> SelectionSet::focusIndex() const {
    if (!focus_) return std::nullopt;
    return indexOf(*focus_);
}

void SelectionSet::selectOnly(qint64 id) {
    if (!isSelectable(id)) return;
    setSelection(IdSet{id}, id, id);
}

// The id becomes the anchor even when this call deselects it: toggling 7 in {4,7} leaves {4} with
// anchor and focus on 7.
void SelectionSet::toggle(qint64 id) {
    if (!isSelectable(id)) return;
    IdSet next = *selected_;
    if (!next.remove(id)) next.insert(id);
    setSelection(std::move(next), id, id);
}

// In the order 10, 20, 30, 40 with the anchor on 40, a range to 20 selects 20, 30 and 40. The
// anchor stays on 40, so a following range to 30 shrinks the selection to 30 and 40 unless
// additive is set.
void SelectionSet::selectRange(qint64 id, bool additive) {
    const auto end = indexOf(id);
    if (!end) return;
    const std::optional<qint64> start = anchor_ ? anchor_ : focus_;
    const std::optional<int> startIndex = start ? indexOf(*start) : std::nullopt;
    IdSet next = additive ? *selected_ : IdSet();
    std::optional<qint64> anchor;
    // Without a visible starting point the id is selected alone and becomes the anchor for the
    // next range.
    if (!startIndex) {
        next.insert(id);
        anchor = id;
    } else {
        const int from = std::min(*startIndex, *end);
        const int to = std::max(*startIndex, *end);
        next.reserve(next.size() + (to - from + 1));
        for (int i = from; i <= to; ++i) next.insert((*visibleIds_)[std::size_t(i)]);
        anchor = start;
    }
    setSelection(std::move(next), anchor, id);
}

// Without extend the focus moves alone; the selection and the anchor stay.
void SelectionSet::moveFocusTo(qint64 id, bool extend) {
    if (!isSelectable(id)) return;
    if (!extend) {
        setSelection(selected_, anchor_, id);
        return;
    }
    // A first extending move fixes the range at the old focus, or at the target itself when there
    // is no focus.
    if (!anchor_ || !isSelectable(*anchor_)) anchor_ = focus_ ? focus_ : std::optional<qint64>(id);
    selectRange(id, false);
}

void SelectionSet::moveFocusToIndex(int index, bool extend) {
    if (index < 0 || index >= int(visibleIds_->size())) return;
    moveFocusTo((*visibleIds_)[std::size_t(index)], extend);
}

void SelectionSet::selectAll() {
    if (visibleIds_->empty()) return;
    const std::optional<qint64> anchor = anchor_ ? anchor_ : visibleIds_->front();
    const std::optional<qint64> focus = focus_ ? focus_ : visibleIds_->back();
    // Every selected id is visible, so a set as large as the visible list already holds all of them.
    if (selected_->size() == positions_->size()) {
        setSelection(selected_, anchor, focus);
        return;
    }
    IdSet all;
    all.reserve(qsizetype(visibleIds_->size()));
    for (qint64 id : *visibleIds_) all.insert(id);
    setSelection(std::make_shared<const IdSet>(std::move(all)), anchor, focus);
}

void SelectionSet::clear() {
    setSelection(emptySet(), std::nullopt, focus_);
}

void SelectionSet::reset() {
    snapshot_ = nullptr;
    setSelection(emptySet(), std::nullopt, std::nullopt);
}

void SelectionSet::startRubberBand() {
    snapshot_ = selected_;
}

// Each step starts again from the snapshot, not from the previous step, so a shrinking band lets
// go of notes. With snapshot {1} and unite, a band over 2 and 3 gives {1,2,3}, and pulled back to
// 2 it gives {1,2}.
void SelectionSet::applyRubberBand(const std::vector<qint64>& ids, bool unite) {
    IdSet next = unite && snapshot_ ? *snapshot_ : IdSet();
    for (qint64 id : ids)
        if (isSelectable(id)) next.insert(id);
    setSelection(std::move(next), anchor_, focus_);
}

void SelectionSet::endRubberBand() {
    snapshot_ = nullptr;
}

void SelectionSet::commitPending() {
    // The snapshot is taken out first, so hasSnapshot is already false when listeners hear of the
    // restored selection. Without a snapshot nothing happens.
    IdSetPtr snapshot = std::exchange(snapshot_, nullptr);
    if (snapshot) setSelection(std::move(snapshot), anchor_, focus_);
}

void SelectionSet::dispose() {
    disposed_ = true;
    // This cuts the present connections; the flag above also keeps the signal from anyone who
    // connects later.
    disconnect(this, &SelectionSet::changed, nullptr, nullptr);
}

}  // namespace pebbla::board
