#pragma once

#include "board/board_values.h"

#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace pebbla::board {

// Where the entry at `place` of an order shows once the entry at `from` is taken out and put back at
// `to`, the entries between closing up.
template <typename Place>
Place placeAfterMove(Place place, Place from, Place to) {
    if (place == from) return to;
    if (from < to && place > from && place <= to) return place - 1;
    if (from > to && place >= to && place < from) return place + 1;
    return place;
}

// One visible group of cards: a run of a loaded card list, seen in place rather than copied (a copy of
// 100,000 shared cards costs the UI thread milliseconds on every reload), with at most one card shown at
// another place than in the list: the focused card holding its place. Read-only, cheap to copy; it keeps
// the list it shows alive.
class CardGroup {
  public:
    using value_type = NoteSummaryPtr;
    using size_type = std::size_t;

    // The card at `from` in the run is shown at `to`, the cards between closing up.
    struct Move {
        std::size_t from = 0;
        std::size_t to = 0;
        friend bool operator==(const Move&, const Move&) = default;
    };

    class const_iterator {
      public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = NoteSummaryPtr;
        using difference_type = std::ptrdiff_t;
        using pointer = const NoteSummaryPtr*;
        using reference = const NoteSummaryPtr&;

        const_iterator() = default;
        const_iterator(const CardGroup* group, std::ptrdiff_t at) : group_(group), at_(at) {}
        reference operator*() const { return (*group_)[std::size_t(at_)]; }
        pointer operator->() const { return &**this; }
        reference operator[](difference_type n) const { return (*group_)[std::size_t(at_ + n)]; }
        const_iterator& operator++() { return ++at_, *this; }
        const_iterator operator++(int) { return {group_, at_++}; }
        const_iterator& operator--() { return --at_, *this; }
        const_iterator operator--(int) { return {group_, at_--}; }
        const_iterator& operator+=(difference_type n) { return at_ += n, *this; }
        const_iterator& operator-=(difference_type n) { return at_ -= n, *this; }
        friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
        friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
        friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const const_iterator& a, const const_iterator& b) {
            return a.at_ - b.at_;
        }
        friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.at_ == b.at_; }
        friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.at_ <=> b.at_; }

      private:
        const CardGroup* group_ = nullptr;
        std::ptrdiff_t at_ = 0;
    };
    using iterator = const_iterator;

    CardGroup() = default;
    // The `count` cards of `list` from `first` on, the card at `moved->from` shown at `moved->to`.
    CardGroup(std::shared_ptr<const std::vector<NoteSummaryPtr>> list, std::size_t first, std::size_t count,
              std::optional<Move> moved = std::nullopt)
        : list_(std::move(list)), first_(first), count_(count), moved_(moved) {}

    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    const NoteSummaryPtr& operator[](std::size_t i) const { return (*list_)[first_ + placeInRun(i)]; }
    const NoteSummaryPtr& at(std::size_t i) const {
        if (i >= count_) throw std::out_of_range("CardGroup::at");
        return (*this)[i];
    }
    const NoteSummaryPtr& front() const { return (*this)[0]; }
    const NoteSummaryPtr& back() const { return (*this)[count_ - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, std::ptrdiff_t(count_)}; }

    // A copy of the cards, for readers that want a list of their own.
    std::vector<NoteSummaryPtr> toVector() const { return {begin(), end()}; }
    operator std::vector<NoteSummaryPtr>() const { return toVector(); }

    // Where the card shown at `i` stands in the run, and the other way round.
    std::size_t placeInRun(std::size_t i) const {
        if (!moved_) return i;
        const auto [from, to] = *moved_;
        if (i == to) return from;
        if (from < to && i >= from && i < to) return i + 1;
        if (from > to && i > to && i <= from) return i - 1;
        return i;
    }
    std::size_t shownAt(std::size_t place) const {
        return moved_ ? placeAfterMove(place, moved_->from, moved_->to) : place;
    }
    std::optional<Move> moved() const { return moved_; }

  private:
    std::shared_ptr<const std::vector<NoteSummaryPtr>> list_;
    std::size_t first_ = 0;
    std::size_t count_ = 0;
    std::optional<Move> moved_;
};

}  // namespace pebbla::board
