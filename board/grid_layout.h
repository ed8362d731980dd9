#pragma once

#include <QPointF>
#include <QRectF>

#include <optional>
#include <vector>

namespace pebbla::board {

// The board grid's geometry as a pure function of the width, the two group sizes and the expanded-view
// flag. The view builds only the rows near its viewport and knows each row's height before it builds
// it; the keyboard navigator walks the card rows; the rubber band and the pointer ask the hit tests.
// All coordinates are the content's (scroll offset added).
namespace grid {
inline constexpr double margin = 16;  // around the content
inline constexpr double gap = 12;     // between cells, across and down
inline constexpr double titleHeight = 32;
inline constexpr double minColumnStep = 192;  // a cell of at least 180 plus a gap
inline constexpr double maxCellWidth = 240;
inline constexpr double expandedCellHeight = 104;
}  // namespace grid

enum class GridRowKind { pinnedTitle, othersTitle, cards };

struct GridRow {
    GridRowKind kind = GridRowKind::cards;
    double y = 0;
    double height = 0;
    int firstIndex = 0;  // of the first card, counted over both groups, pinned first
    int count = 0;       // cards in the row; 0 for a title
    friend bool operator==(const GridRow&, const GridRow&) = default;
};

class GridLayout {
  public:
    double width = 0;
    int pinnedCount = 0;
    int otherCount = 0;
    bool expanded = false;
    int columns = 1;
    double cellWidth = 0;
    double cellHeight = 0;
    std::vector<GridRow> rows;
    double contentHeight = 0;

    int cardCount() const { return pinnedCount + otherCount; }

    // The card under a point, or none: above the first row, on a group title, in the gaps, left of the
    // margin, past a row's last card or below the content.
    std::optional<int> hitTest(QPointF point) const;
    // Every card whose cell overlaps the rectangle, in index order; touching edges count.
    std::vector<int> cardsInRect(const QRectF& rect) const;
    // The cell of a card, or an empty rectangle for an index outside the grid.
    QRectF cellRect(int index) const;
    // The card row holding an index, as a position in `rows`.
    std::optional<std::size_t> rowOf(int index) const;
    // The card rows only (index of first card and count), what the keyboard navigator walks.
    std::vector<GridRow> cardRows() const;
    // The rows overlapping [top, bottom), as positions in `rows`: what a view builds for its viewport.
    std::pair<std::size_t, std::size_t> rowsBetween(double top, double bottom) const;

    friend bool operator==(const GridLayout&, const GridLayout&) = default;
};

GridLayout computeGridLayout(double width, int pinnedCount, int otherCount, bool expanded);

// Where the viewport must scroll so that a card's cell shows with 16 px to spare, or none when it shows
// already. `offset` and `viewportHeight` describe the viewport; the answer stays within the scroll range.
std::optional<double> revealOffset(const GridLayout& layout, int index, double offset, double viewportHeight);

}  // namespace pebbla::board
