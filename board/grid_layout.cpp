/*
 * Stacks titles and card rows from top to bottom without holes, then answers every question about
 * the grid from those rows. Down the list, y grows and first indices never fall; the lookups by
 * point, rectangle, index and vertical range are binary searches that depend on this order, so
 * adding or moving rows must keep it. revealOffset builds on cellRect to turn a card index into a
 * scroll position.
 */
#include "board/grid_layout.h"

#include <algorithm>
#include <cmath>

namespace pebbla::board {

GridLayout computeGridLayout(double width, int pinnedCount, int otherCount, bool expanded) {
    GridLayout layout;
    layout.width = width;
    layout.pinnedCount = std::max(0, pinnedCount);
    layout.otherCount = std::max(0, otherCount);
    layout.expanded = expanded;

    const double usable = std::max(0.0, width - 2 * grid::margin);
    if (expanded) {
        layout.columns = 1;
        layout.cellWidth = usable;
        layout.cellHeight = grid::expandedCellHeight;
    } else {
        // The last column needs no gap after it, so one gap is added before dividing. A width of
        // 800 leaves 768 usable: 780 / 192 is 4.06, hence 4 columns, each (768 - 36) / 4 = 183
        // wide. The minimum of one column also keeps the division by c valid.
        layout.columns = std::max(1, int(std::floor((usable + grid::gap) / grid::minColumnStep)));
        const int c = layout.columns;
        layout.cellWidth = std::min(grid::maxCellWidth, (usable - (c - 1) * grid::gap) / c);
        // A single column narrower than a gap would come out negative.
        layout.cellWidth = std::max(0.0, layout.cellWidth);
        layout.cellHeight = layout.cellWidth;
    }

    double y = grid::margin;
    // The gap below the cells belongs to the row's band, so neighbouring bands touch; code that
    // wants the cells alone must use cellHeight.
    const double cardRowHeight = layout.cellHeight + grid::gap;
    auto addTitle = [&](GridRowKind kind, int firstIndex) {
        layout.rows.push_back({kind, y, grid::titleHeight, firstIndex, 0});
        y += grid::titleHeight;
    };
    auto addCards = [&](int first, int count) {
        for (int start = 0; start < count; start += layout.columns) {
            layout.rows.push_back({GridRowKind::cards, y, cardRowHeight, first + start,
                                   std::min(layout.columns, count - start)});
            y += cardRowHeight;
        }
    };
    if (layout.pinnedCount > 0) addTitle(GridRowKind::pinnedTitle, 0);
    addCards(0, layout.pinnedCount);
    // The second title appears only when both groups have cards, so a board without pinned cards
    // has no titles at all.
    if (layout.pinnedCount > 0 && layout.otherCount > 0)
        addTitle(GridRowKind::othersTitle, layout.pinnedCount);
    addCards(layout.pinnedCount, layout.otherCount);
    layout.contentHeight = y + grid::margin;
    return layout;
}

namespace {
// The row whose band [y, y + height) holds `y`, or rows.size().
std::size_t rowAt(const std::vector<GridRow>& rows, double y) {
    auto after =
        std::upper_bound(rows.begin(), rows.end(), y, [](double v, const GridRow& row) { return v < row.y; });
    if (after == rows.begin()) return rows.size();
    const auto row = std::prev(after);
    if (y >= row->y + row->height) return rows.size();
    return std::size_t(row - rows.begin());
}
}  // namespace

std::optional<int> GridLayout::hitTest(QPointF point) const {
    const std::size_t r = rowAt(rows, point.y());
    if (r == rows.size()) return std::nullopt;
    const GridRow& row = rows[r];
    if (row.kind != GridRowKind::cards) return std::nullopt;
    if (point.y() >= row.y + cellHeight) return std::nullopt;  // the gap below the cells
    const double x = point.x() - grid::margin;
    // Must come before the column tests: with cells 183 wide, x = -100 would give column -1, pass
    // both of them and return the index before the row's first.
    if (x < 0) return std::nullopt;
    const double step = cellWidth + grid::gap;
    const int column = int(std::floor(x / step));
    if (column >= row.count) return std::nullopt;
    if (x - column * step >= cellWidth) return std::nullopt;  // the gap right of the cell
    return row.firstIndex + column;
}

std::vector<int> GridLayout::cardsInRect(const QRectF& rect) const {
    std::vector<int> found;
    // A rectangle dragged up or left has negative sizes; the edge tests below need left before
    // right and top before bottom.
    const QRectF r = rect.normalized();
    if (rows.empty()) return found;
    const double step = cellWidth + grid::gap;
    // Columns whose cell [left, left + cellWidth] meets [r.left, r.right].
    int firstColumn = std::max(0, int(std::ceil((r.left() - grid::margin - cellWidth) / step)));
    // With cells 183 wide, a rectangle from 210 to 211 gives ceil(11 / 195) = 1 and floor(195 /
    // 195) = 1: column 1 alone, touched at its left edge.
    int lastColumn = int(std::floor((r.right() - grid::margin) / step));
    if (lastColumn < firstColumn) return found;
    // Rows: the first whose cells may reach the top edge.
    auto it = std::lower_bound(rows.begin(), rows.end(), r.top(),
                               [this](const GridRow& row, double top) { return row.y + cellHeight < top; });
    for (; it != rows.end() && it->y <= r.bottom(); ++it) {
        if (it->kind != GridRowKind::cards) continue;
        if (it->y + cellHeight < r.top()) continue;
        // A group's last row may be short; without this limit it would yield indices of the next
        // group or past the end.
        const int last = std::min(lastColumn, it->count - 1);
        for (int column = firstColumn; column <= last; ++column) found.push_back(it->firstIndex + column);
    }
    return found;
}

std::optional<std::size_t> GridLayout::rowOf(int index) const {
    if (index < 0 || index >= cardCount()) return std::nullopt;
    // First indices never decrease down the rows; a title carries the first index of the group below it,
    // so the last row starting at or before `index` may be a title: step back over it.
    auto after = std::upper_bound(rows.begin(), rows.end(), index,
                                  [](int i, const GridRow& row) { return i < row.firstIndex; });
    // With 5 pinned cards, 4 columns and a second group, index 4 stops the search at the title
    // starting at 5; one step back is the card row starting at 4.
    while (after != rows.begin()) {
        const auto row = std::prev(after);
        if (row->kind == GridRowKind::cards) return std::size_t(row - rows.begin());
        after = row;
    }
    return std::nullopt;
}

QRectF GridLayout::cellRect(int index) const {
    const auto r = rowOf(index);
    if (!r) return {};
    const GridRow& row = rows[*r];
    const int column = index - row.firstIndex;
    return QRectF(grid::margin + column * (cellWidth + grid::gap), row.y, cellWidth, cellHeight);
}

std::vector<GridRow> GridLayout::cardRows() const {
    std::vector<GridRow> cards;
    for (const GridRow& row : rows)
        if (row.kind == GridRowKind::cards) cards.push_back(row);
    return cards;
}

std::pair<std::size_t, std::size_t> GridLayout::rowsBetween(double top, double bottom) const {
    auto first = std::lower_bound(rows.begin(), rows.end(), top,
                                  [](const GridRow& row, double t) { return row.y + row.height <= t; });
    // Starting from `first` keeps the pair ordered even when bottom lies above top; the second
    // position is one past the last row.
    auto last =
        std::lower_bound(first, rows.end(), bottom, [](const GridRow& row, double b) { return row.y < b; });
    return {std::size_t(first - rows.begin()), std::size_t(last - rows.begin())};
}

std::optional<double> revealOffset(const GridLayout& layout, int index, double offset,
                                   double viewportHeight) {
    const QRectF cell = layout.cellRect(index);
    if (cell.isNull()) return std::nullopt;
    const double maxOffset = std::max(0.0, layout.contentHeight - viewportHeight);
    double target = offset;
    // The top edge is tested first, so it wins when the viewport is too low for the cell and both
    // margins. A cell from 243 to 426 in a viewport of 400 at offset 0 needs 442, so the target is
    // 42.
    if (cell.top() - grid::margin < offset)
        target = cell.top() - grid::margin;
    else if (cell.bottom() + grid::margin > offset + viewportHeight)
        target = cell.bottom() + grid::margin - viewportHeight;
    // Also pulls an offset outside the scroll range back into it, even when the cell already
    // shows.
    target = std::clamp(target, 0.0, maxOffset);
    if (target == offset) return std::nullopt;
    return target;
}

}  // namespace pebbla::board
