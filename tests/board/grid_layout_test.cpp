/*
 * Feeds computeGridLayout a width, a count of pinned cards, a count of other cards and the
 * expanded flag, then compares the returned GridLayout with numbers worked out by hand. The same
 * layout of 7 pinned and 3 other cards at width 1000 serves the row, hit-test, rectangle and cell
 * tests, so their coordinates can be read against one another. Card indices run through the pinned
 * cards first and on into the others, while row indices count title rows too. No widget is
 * created.
 */
#include "board/grid_layout.h"

#include <gtest/gtest.h>

using namespace pebbla::board;

TEST(GridLayoutGeometry, ColumnsAndCellsAtSeveralWidths) {
    struct Case {
        double width;
        bool expanded;
        int columns;
        double cellWidth;
        double cellHeight;
    };
    // The margins take 32 off the width, a column needs at least 180 plus a 12 gap, and the gaps
    // come off before the cells share the rest. At 1000 that gives 980 / 192, so 5 columns, and
    // (968 - 4 * 12) / 5 = 184. At 2000 it gives 10 columns of (1968 - 9 * 12) / 10 = 186.
    const Case cases[] = {
        {0, false, 1, 0, 0},        // the narrowest: nothing left for a card
        {20, false, 1, 0, 0},       // narrower than the margins
        {400, false, 1, 240, 240},  // 368 + 12 < 384: one column, capped at 240
        {403, false, 1, 240, 240},  // 371 + 12 < 384
        {404, false, 2, 180, 180},  // 372 + 12 = 384: two columns of the smallest cell
        {416, false, 2, 186, 186},   {1000, false, 5, 184, 184},  // 968 + 12 = 980: five columns
        {2000, false, 10, 186, 186}, {1000, true, 1, 968, 104},   // the expanded view: one full-width column
        {10, true, 1, 0, 104},
    };
    for (const Case& c : cases) {
        const GridLayout layout = computeGridLayout(c.width, 0, 3, c.expanded);
        EXPECT_EQ(layout.columns, c.columns) << c.width;
        EXPECT_DOUBLE_EQ(layout.cellWidth, c.cellWidth) << c.width;
        EXPECT_DOUBLE_EQ(layout.cellHeight, c.cellHeight) << c.width;
    }
}

TEST(GridLayoutGeometry, RowsCarryKindPlaceAndCards) {
    using K = GridRowKind;
    // Width 1000: five columns of 184, card rows 196 high.
    const GridLayout both = computeGridLayout(1000, 7, 3, false);
    // A row holds kind, top, height, first card and card count. A card row's height includes the
    // gap below it, 184 + 12 = 196, so each top is the previous top plus the previous height: 16,
    // 48, 244, 440, 472. A title row has count 0 and names the card that follows it.
    EXPECT_EQ(both.rows, (std::vector<GridRow>{{K::pinnedTitle, 16, 32, 0, 0},
                                               {K::cards, 48, 196, 0, 5},
                                               {K::cards, 244, 196, 5, 2},
                                               {K::othersTitle, 440, 32, 7, 0},
                                               {K::cards, 472, 196, 7, 3}}));
    // The last row ends at 472 + 196 = 668, and the bottom margin adds 16.
    EXPECT_DOUBLE_EQ(both.contentHeight, 684);

    // No pinned cards: no titles at all. Only pinned cards: only "Pinned".
    const GridLayout others = computeGridLayout(1000, 0, 6, false);
    EXPECT_EQ(others.rows, (std::vector<GridRow>{{K::cards, 16, 196, 0, 5}, {K::cards, 212, 196, 5, 1}}));
    const GridLayout pinned = computeGridLayout(1000, 2, 0, false);
    EXPECT_EQ(pinned.rows, (std::vector<GridRow>{{K::pinnedTitle, 16, 32, 0, 0}, {K::cards, 48, 196, 0, 2}}));

    const GridLayout empty = computeGridLayout(1000, 0, 0, false);
    EXPECT_TRUE(empty.rows.empty());
    // Without rows just the top and bottom margins are left, 16 + 16.
    EXPECT_DOUBLE_EQ(empty.contentHeight, 32);

    // Expanded rows are 104 + 12 = 116 high with one card apiece, so the second title starts at 48
    // + 116 = 164.
    const GridLayout list = computeGridLayout(1000, 1, 1, true);
    EXPECT_EQ(list.rows, (std::vector<GridRow>{{K::pinnedTitle, 16, 32, 0, 0},
                                               {K::cards, 48, 116, 0, 1},
                                               {K::othersTitle, 164, 32, 1, 0},
                                               {K::cards, 196, 116, 1, 1}}));
    EXPECT_EQ(both.cardRows().size(), 3u);
}

TEST(GridLayoutGeometry, HitTestFindsCardsAndNothingInGapsAndTitles) {
    const GridLayout layout = computeGridLayout(1000, 7, 3, false);
    struct Case {
        const char* what;
        QPointF point;
        std::optional<int> card;
    };
    // Cells start every 196 pixels from x = 16 and are 184 wide, so the first covers 16 to 200 and
    // the next starts at 212. The second pinned row holds cards 5 and 6 alone; a point in its
    // third column must give no card rather than run on to card 7.
    const Case cases[] = {
        {"above the first row", {20, 10}, std::nullopt},
        {"on the pinned title", {20, 30}, std::nullopt},
        {"top-left corner of the first card", {16, 48}, 0},
        {"left of the margin", {15.9, 100}, std::nullopt},
        {"right edge inside the first card", {199.9, 100}, 0},
        {"gap between two cards", {201, 100}, std::nullopt},
        {"second card", {212, 100}, 1},
        {"fifth card", {16 + 4 * 196 + 100, 100}, 4},
        {"gap below a card row", {20, 48 + 184 + 1}, std::nullopt},
        {"past a short row's last card", {16 + 2 * 196 + 10, 254}, std::nullopt},
        {"second row", {16 + 196 + 10, 254}, 6},
        {"on the others title", {20, 450}, std::nullopt},
        {"first other card", {20, 480}, 7},
        {"below the content", {20, 684}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(layout.hitTest(c.point), c.card) << c.what;

    const GridLayout narrow = computeGridLayout(400, 0, 2, false);
    EXPECT_EQ(narrow.hitTest({20, 20}), 0);
    EXPECT_EQ(narrow.hitTest({20, 16 + 240 + 5}), std::nullopt);
    EXPECT_EQ(narrow.hitTest({20, 270}), 1);
    EXPECT_EQ(narrow.hitTest({16 + 240 + 1, 20}), std::nullopt);

    // At width 0 the cells have no width, so even the point on the first cell's corner must find
    // no card.
    const GridLayout nothing = computeGridLayout(0, 1, 1, false);
    EXPECT_EQ(nothing.hitTest({16, 50}), std::nullopt);
    EXPECT_EQ(nothing.hitTest({0, 0}), std::nullopt);
}

TEST(GridLayoutGeometry, RectangleQueryCountsTouchingEdges) {
    const GridLayout layout = computeGridLayout(1000, 7, 3, false);
    struct Case {
        const char* what;
        QRectF rect;
        std::vector<int> cards;
    };
    // The first cell ends at x = 200 and the second starts at 212, so a rectangle from 200 to 212
    // touches both, while 201 to 211 touches neither. The negative size covers 100 to 300 both
    // ways, the same area as the first case. The other cards end at 16 + 2 * 196 + 184 = 592, left
    // of the last rectangle.
    const Case cases[] = {
        {"two columns over two pinned rows", {100, 100, 200, 200}, {0, 1, 5, 6}},
        {"touching two cells across a gap", {200, 60, 12, 10}, {0, 1}},
        {"inside a gap", {201, 60, 10, 10}, {}},
        {"inside a title", {20, 441, 300, 20}, {}},
        {"dragged upwards (negative size)", {300, 300, -200, -200}, {0, 1, 5, 6}},
        {"everything", {0, 0, 1000, 700}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"past the last card of a row", {600, 480, 300, 10}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(layout.cardsInRect(c.rect), c.cards) << c.what;
}

TEST(GridLayoutGeometry, CellsAndTheirRows) {
    const GridLayout layout = computeGridLayout(1000, 7, 3, false);
    EXPECT_EQ(layout.cellRect(0), QRectF(16, 48, 184, 184));
    EXPECT_EQ(layout.cellRect(6), QRectF(212, 244, 184, 184));
    EXPECT_EQ(layout.cellRect(7), QRectF(16, 472, 184, 184));
    // Indices 0 to 9 exist, so 10 is the first one past the end and gives a null rectangle.
    EXPECT_EQ(layout.cellRect(10), QRectF());
    EXPECT_EQ(layout.rowOf(7), 4u);
    EXPECT_EQ(layout.rowOf(-1), std::nullopt);
    // The rows a viewport from 230 to 460 needs: both pinned card rows and the others title.
    EXPECT_EQ(layout.rowsBetween(230, 460), (std::pair<std::size_t, std::size_t>{1, 4}));
}

TEST(GridLayoutGeometry, RevealScrollsWithSixteenPixelsToSpare) {
    // Ten rows of five, 196 apart from 16; content 1992 high; a 500 px viewport.
    const GridLayout layout = computeGridLayout(1000, 0, 50, false);
    struct Case {
        const char* what;
        int index;
        double offset;
        std::optional<double> target;
    };
    // A card below the viewport is brought up until 16 pixels show under it: card 12 is in the
    // third row, at 16 + 2 * 196 = 408, which gives 408 + 184 + 16 - 500 = 108. A card above it is
    // brought down until 16 pixels show over it. No value means no scrolling, both for a card in
    // view and for an index outside the grid.
    const Case cases[] = {
        {"first card already in view", 0, 0, std::nullopt},
        {"third row below the viewport", 12, 0, 408 + 184 + 16 - 500},
        {"last row", 49, 0, 1780 + 184 + 16 - 500},
        {"first card above the viewport", 0, 1480, 0},
        {"a row partly above", 5, 220, 212 - 16},
        {"outside the grid", 50, 0, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(revealOffset(layout, c.index, c.offset, 500), c.target) << c.what;
}
