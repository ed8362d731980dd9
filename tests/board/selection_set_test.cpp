/*
 * Drives SelectionSet through clicks, keyboard moves, rubber bands and changes of the visible
 * notes, and checks the selected ids together with the anchor and the focus. Ranges run from the
 * anchor to the target in visible order, which is why setVisible comes before the other calls.
 * Members are handed out as a shared set object, and the tests compare its identity as well as its
 * contents to catch needless replacement. The last tests compare two ways of passing the visible
 * order and check sorting within a large board.
 */
#include "board/selection_set.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>

using pebbla::board::SelectionSet;

namespace {

// Puts the ids in numeric order, so that expectations do not depend on how the set iterates. Board
// order has tests of its own below.
std::vector<qint64> sorted(const SelectionSet::IdSet& ids) {
    std::vector<qint64> out(ids.begin(), ids.end());
    std::sort(out.begin(), out.end());
    return out;
}

// Visible ids 1..10 in board order.
class Selection : public testing::Test {
  protected:
    // The spy is already listening when this runs, yet later counts start from 0: showing notes
    // while nothing is selected must not notify.
    Selection() { set.setVisible({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}); }
    std::vector<qint64> selected() const { return sorted(*set.selected()); }

    // Declared before the spy, which connects to it while being constructed.
    SelectionSet set;
    QSignalSpy spy{&set, &SelectionSet::changed};
};

}  // namespace

TEST_F(Selection, ClicksKeysAndRangesFollowTheAnchor) {
    using Ids = std::vector<qint64>;
    using Opt = std::optional<qint64>;
    struct Step {
        const char* what;
        std::function<void(SelectionSet&)> act;
        Ids selected;
        Opt anchor;
        Opt focus;
    };
    // The steps share one set, so each row starts from the state the row above left, and moving a
    // row changes what follows. Indices are places on the board: index 9 is id 10 and index 4 is
    // id 5. Shift+right after the clear finds no anchor, takes the focus 9 as the new one and
    // selects 9 to 10. The plain arrow moves the focus and leaves selection and anchor alone.
    // Index 10 is one past the end and is ignored.
    const Step steps[] = {
        {"click 3", [](SelectionSet& s) { s.selectOnly(3); }, {3}, 3, 3},
        {"shift-click 6", [](SelectionSet& s) { s.selectRange(6); }, {3, 4, 5, 6}, 3, 6},
        // The anchor stays: a further shift-click on 2 selects 2..3, not 2..6.
        {"shift-click 2", [](SelectionSet& s) { s.selectRange(2); }, {2, 3}, 3, 2},
        {"toggle 9", [](SelectionSet& s) { s.toggle(9); }, {2, 3, 9}, 9, 9},
        {"toggle 9 again", [](SelectionSet& s) { s.toggle(9); }, {2, 3}, 9, 9},
        {"toggle hidden id", [](SelectionSet& s) { s.toggle(42); }, {2, 3}, 9, 9},
        // clear keeps the focus, so the next Shift+arrow starts its range at the focus.
        {"clear", [](SelectionSet& s) { s.clear(); }, {}, std::nullopt, 9},
        {"shift+right", [](SelectionSet& s) { s.moveFocusToIndex(9, true); }, {9, 10}, 9, 10},
        {"plain arrow", [](SelectionSet& s) { s.moveFocusToIndex(4, false); }, {9, 10}, 9, 5},
        {"index past the end", [](SelectionSet& s) { s.moveFocusToIndex(10, false); }, {9, 10}, 9, 5},
        {"select all", [](SelectionSet& s) { s.selectAll(); }, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 9, 5},
        {"reset", [](SelectionSet& s) { s.reset(); }, {}, std::nullopt, std::nullopt},
        // No anchor and no focus: the range is the id alone and it becomes the anchor.
        {"shift-click 4 from nothing", [](SelectionSet& s) { s.selectRange(4); }, {4}, 4, 4},
    };
    for (const Step& step : steps) {
        step.act(set);
        EXPECT_EQ(selected(), step.selected) << step.what;
        EXPECT_EQ(set.anchor(), step.anchor) << step.what;
        EXPECT_EQ(set.focus(), step.focus) << step.what;
    }
}

TEST_F(Selection, AdditiveRangeKeepsWhatWasSelected) {
    set.selectOnly(10);
    // Puts the anchor at 3 although 3 is not selected, and the focus at 10. The additive range
    // then joins 3 to 7 with the 10 that was there; without the flag the 10 would go.
    set.setSelection(SelectionSet::IdSet{10}, 3, 10);
    set.selectRange(7, true);
    EXPECT_EQ(selected(), (std::vector<qint64>{3, 4, 5, 6, 7, 10}));
    EXPECT_EQ(set.anchor(), 3);
    EXPECT_EQ(set.focus(), 7);
}

TEST_F(Selection, NotifiesOnlyRealChangesAndKeepsTheSetObject) {
    set.selectOnly(2);
    ASSERT_EQ(spy.count(), 1);
    // Holding this pointer keeps the old set object alive, so the comparisons below really tell
    // whether the same object is still in use.
    const auto before = set.selected();
    const int revision = set.revision();

    // These three calls change neither members, anchor nor focus, so neither the signal count nor
    // the revision may move.
    set.setSelection(SelectionSet::IdSet{2}, 2, 2);  // same members in another set
    set.selectOnly(2);
    set.setVisible({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});  // nothing selected dropped
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(set.revision(), revision);
    EXPECT_EQ(set.selected(), before);

    // Same members with another focus: notifies once, still the same set object.
    set.setSelection(SelectionSet::IdSet{2}, 2, 5);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(set.selected(), before);
    // The revision counts notified changes, not changes of membership: moving the focus from 2 to
    // 5 is enough to raise it.
    EXPECT_EQ(set.revision(), revision + 1);

    // A set that already holds every visible id is kept by selectAll.
    set.setVisible({2});
    const auto all = set.selected();
    set.selectAll();
    EXPECT_EQ(set.selected(), all);
}

TEST_F(Selection, SelectAllOnAnEmptyAndAOneCardBoard) {
    SelectionSet empty;
    QSignalSpy emptySpy(&empty, &SelectionSet::changed);
    // With no visible ids there is nothing to select and nothing to announce.
    empty.selectAll();
    EXPECT_EQ(emptySpy.count(), 0);

    SelectionSet one;
    one.setVisible({7});
    one.selectAll();
    EXPECT_EQ(sorted(*one.selected()), std::vector<qint64>{7});
    // With neither anchor nor focus set before, selecting everything gives both to the one card.
    // In the step table above they already had values and kept them.
    EXPECT_EQ(one.anchor(), 7);
    EXPECT_EQ(one.focus(), 7);
}

TEST_F(Selection, HiddenNotesLeaveSelectionAnchorFocusAndSnapshot) {
    set.setSelection(SelectionSet::IdSet{2, 4, 6}, 4, 6);
    // Takes a snapshot of 2, 4 and 6 before two of them disappear, so setVisible has to prune both
    // the live selection and the snapshot.
    set.startRubberBand();
    set.setVisible({1, 2, 3, 5, 7});  // 4 and 6 gone
    EXPECT_EQ(selected(), std::vector<qint64>{2});
    EXPECT_EQ(set.anchor(), std::nullopt);
    EXPECT_EQ(set.focus(), std::nullopt);
    set.applyRubberBand({7}, true);
    EXPECT_EQ(selected(), (std::vector<qint64>{2, 7}));  // the snapshot lost 4 and 6 too
    // Ends the band by going back to the snapshot, so 7 is dropped and the pruned {2} is left.
    // Hidden notes must not return this way.
    set.commitPending();
    EXPECT_EQ(selected(), std::vector<qint64>{2});
}

TEST_F(Selection, ExtendingAfterTheAnchorWasDroppedStartsAtTheFocus) {
    set.setSelection(SelectionSet::IdSet{5}, 5, 3);
    set.setVisible({1, 2, 3, 4, 6, 7, 8, 9, 10});  // the anchor 5 is gone, the focus 3 stays
    // With the anchor gone the range starts at the focus 3, which becomes the new anchor. It
    // follows the visible order, so the hidden 5 is left out between 4 and 6.
    set.moveFocusTo(7, true);
    EXPECT_EQ(selected(), (std::vector<qint64>{3, 4, 6, 7}));
    EXPECT_EQ(set.anchor(), 3);
    EXPECT_EQ(set.focus(), 7);
}

TEST_F(Selection, RubberBandUnionAndCancel) {
    struct Case {
        const char* what;
        bool unite;
        bool cancel;
        std::vector<qint64> after;
    };
    // The band starts with 1 selected. Without union the cards under the band replace it, with
    // union they join it, and cancelling restores {1} in both modes.
    const Case cases[] = {
        {"replace, ends", false, false, {5, 6, 7}},
        {"union, ends", true, false, {1, 5, 6, 7}},
        {"replace, cancelled", false, true, {1}},
        {"union, cancelled", true, true, {1}},
    };
    for (const Case& c : cases) {
        SelectionSet band;
        band.setVisible({1, 2, 3, 4, 5, 6, 7});
        band.selectOnly(1);
        band.startRubberBand();
        // An earlier stage of the same drag, including an id that must not reach the selection;
        // the next call then reports the band's larger extent.
        band.applyRubberBand({5, 99}, c.unite);  // 99 is not on the board
        band.applyRubberBand({5, 6, 7}, c.unite);
        // commitPending is the cancelling way out and endRubberBand the accepting one. Both must
        // drop the snapshot, and neither moves the anchor that selectOnly put on 1.
        if (c.cancel)
            band.commitPending();
        else
            band.endRubberBand();
        EXPECT_EQ(sorted(*band.selected()), c.after) << c.what;
        EXPECT_FALSE(band.hasSnapshot()) << c.what;
        EXPECT_EQ(band.anchor(), 1) << c.what;
    }
}

TEST_F(Selection, BoardOrderIsNeverClickOrder) {
    set.toggle(9);
    set.toggle(2);
    set.toggle(5);
    EXPECT_EQ(set.selectedInBoardOrder(), (std::vector<qint64>{2, 5, 9}));
    // Reversing the board reorders the result without touching the selection: the ids 9, 5, 2 now
    // follow the new places, and the focused 5 is at index 1.
    set.setVisible({9, 5, 2, 1});
    EXPECT_EQ(set.selectedInBoardOrder(), (std::vector<qint64>{9, 5, 2}));
    EXPECT_EQ(set.focusIndex(), 1);  // the focus 5 moved with the board
}

TEST_F(Selection, DisposeDropsTheListeners) {
    set.dispose();
    // After dispose the call is still allowed, but the spy must hear nothing.
    set.selectOnly(1);
    EXPECT_EQ(spy.count(), 0);
}

// The board hands over its list's own places and the one card held out of place; that must read exactly
// like the same order given as a plain list.
TEST(SelectionOrderTest, GivenPlacesWithAHeldCardReadLikeThePlainList) {
    using Move = SelectionSet::VisibleOrder::Move;
    // A move takes the card out at `from` and puts it back at `to`, counted after the removal. {0,
    // 5} on 1 to 8 gives 2, 3, 4, 5, 6, 1, 7, 8.
    struct Case {
        std::vector<qint64> base;  // the list's order
        std::optional<Move> moved;
    };
    const std::vector<Case> cases{
        {{1, 2, 3, 4, 5, 6, 7, 8}, std::nullopt}, {{1, 2, 3, 4, 5, 6, 7, 8}, Move{0, 5}},
        {{1, 2, 3, 4, 5, 6, 7, 8}, Move{6, 2}},   {{1, 2, 3, 4, 5, 6, 7, 8}, Move{7, 0}},
        {{1, 2, 3, 4, 5, 6, 7, 8}, Move{0, 7}},   {{8, 2, 6, 4, 1}, Move{4, 1}},  // 3, 5 and 7 gone
    };
    for (const Case& c : cases) {
        std::vector<qint64> shown = c.base;
        if (c.moved) {
            const qint64 held = shown[std::size_t(c.moved->from)];
            shown.erase(shown.begin() + c.moved->from);
            shown.insert(shown.begin() + c.moved->to, held);
        }
        // The positions describe the list before the move, not the order shown. Lookups through
        // them have to correct for the held card, and that correction is what the comparison with
        // the plain set checks.
        auto positions = std::make_shared<SelectionSet::Positions>();
        for (int i = 0; i < int(c.base.size()); ++i) positions->insert(c.base[std::size_t(i)], i);

        SelectionSet given;
        SelectionSet plain;
        // Both sets start with the same selection on the full board, so the next setVisible also
        // has to prune alike. In the last case 5 and 7 are gone, which leaves 2 selected and no
        // anchor or focus.
        for (SelectionSet* set : {&given, &plain}) {
            set->setVisible({1, 2, 3, 4, 5, 6, 7, 8});
            set->setSelection(SelectionSet::IdSet{2, 5, 7}, 5, 7);
        }
        given.setVisible(SelectionSet::VisibleOrder{std::make_shared<const std::vector<qint64>>(shown),
                                                    positions, c.moved});
        plain.setVisible(shown);

        EXPECT_EQ(given.visibleIds(), plain.visibleIds());
        // 0 and 9 are on none of the boards, so unknown ids are compared as well as the hidden
        // ones.
        for (qint64 id = 0; id <= 9; ++id) {
            EXPECT_EQ(given.indexOf(id), plain.indexOf(id)) << id;
            EXPECT_EQ(given.isSelectable(id), plain.isSelectable(id)) << id;
        }
        EXPECT_EQ(sorted(*given.selected()), sorted(*plain.selected()));
        EXPECT_EQ(given.anchor(), plain.anchor());
        EXPECT_EQ(given.focus(), plain.focus());
        EXPECT_EQ(given.selectedInBoardOrder(), plain.selectedInBoardOrder());
        for (SelectionSet* set : {&given, &plain}) {
            // Selects from the second shown card to the last but one, a range whose ends depend on
            // the move. The last case shows 8, 1, 2, 6, 4, so the range is 1, 2, 6.
            set->selectOnly(shown[1]);
            set->selectRange(shown[shown.size() - 2]);
        }
        EXPECT_EQ(sorted(*given.selected()), sorted(*plain.selected()));
        EXPECT_EQ(given.selectedInBoardOrder(), plain.selectedInBoardOrder());
        for (SelectionSet* set : {&given, &plain}) set->selectAll();
        EXPECT_EQ(given.count(), int(shown.size()));
        EXPECT_EQ(given.selectedInBoardOrder(), shown);
    }
}

// A few selected among many come out in board order without a walk over the board.
TEST(SelectionOrderTest, AFewSelectedAmongManyComeOutInBoardOrder) {
    SelectionSet set;
    std::vector<qint64> ids;
    // 1009 is prime, so the thousand products leave distinct remainders, and the ids do not follow
    // their places on the board.
    for (qint64 id = 1000; id > 0; --id) ids.push_back(id * 7 % 1009);
    set.setVisible(ids);
    set.setSelection(SelectionSet::IdSet{ids[900], ids[3], ids[500]}, std::nullopt, std::nullopt);
    // By number the order would be ids[500] = 473, ids[900] = 700, ids[3] = 925, so sorting by id
    // instead of by place fails here.
    EXPECT_EQ(set.selectedInBoardOrder(), (std::vector<qint64>{ids[3], ids[500], ids[900]}));
}
