/*
 * Works out where a keyboard cursor goes in a grid with rows of uneven length and drives that from
 * key presses. A key press reaches handleKeyPress() through the event filter or a direct call,
 * gridMoveForKey() turns it into a move, and gridStep() finds the target index, using rowStep()
 * for moves between rows. The navigator reports the target through its callback but does not store
 * it, so the owner has to hand the new position back with setCurrentIndex().
 */
#include "kits/varnholt/vh_grid.h"

#include "kits/brisquel/scope/bq_scope.h"
#include "kits/varnholt/input/vh_keys.h"
#include "platform/runtime/boundary.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include <algorithm>

namespace pebbla::varnholt {

// Lengths {5, 3, 4} give rows starting at 0, 5 and 8 and an itemCount of 12.
VhGridLayout VhGridLayout::fromRowLengths(std::initializer_list<int> lengths) {
    VhGridLayout layout;
    for (int length : lengths) {
        layout.rows.push_back({layout.itemCount, length});
        layout.itemCount += length;
    }
    return layout;
}

std::optional<VhGridMove> gridMoveForKey(int qtKey) {
    switch (qtKey) {
        case Qt::Key_Left:
            return VhGridMove::left;
        case Qt::Key_Right:
            return VhGridMove::right;
        case Qt::Key_Up:
            return VhGridMove::up;
        case Qt::Key_Down:
            return VhGridMove::down;
        case Qt::Key_Home:
            return VhGridMove::home;
        case Qt::Key_End:
            return VhGridMove::end;
        case Qt::Key_PageUp:
            return VhGridMove::pageUp;
        case Qt::Key_PageDown:
            return VhGridMove::pageDown;
        default:
            return std::nullopt;
    }
}

namespace {
// Moves p by delta rows and keeps its column where the target row is long enough. With rows of 5,
// 3 and 4 items, one step down from index 4 (column 4) lands on 5 + min(4, 2) = 7. No column is
// remembered between calls, so the next step down goes from column 2 to index 10.
int rowStep(const VhGridLayout& layout, int p, int delta) {
    const auto& rows = layout.rows;
    if (rows.empty()) return p;
    // The last row whose first index is at most p.
    auto it = std::upper_bound(rows.begin(), rows.end(), p, [](int value, const VhGridLayout::Row& row) {
        return value < row.firstIndex;
    });
    // upper_bound gives the row after the one holding p, hence the minus one. A p before the first
    // row counts as being in row 0.
    const int r = it == rows.begin() ? 0 : static_cast<int>(it - rows.begin()) - 1;
    const int g = std::clamp(r + delta, 0, static_cast<int>(rows.size()) - 1);
    if (g == r) return p;
    const auto& from = rows[r];
    const auto& to = rows[g];
    // A row of no items cannot be landed on; the owner lists only item rows.
    if (to.count < 1) return p;
    return to.firstIndex + std::min(p - from.firstIndex, to.count - 1);
}
}  // namespace

int gridStep(const VhGridLayout& layout, int index, VhGridMove move, int pageStep) {
    const int n = layout.itemCount;
    if (n < 1) return index;
    const int last = n - 1;
    // A stale index, such as one kept from a longer list, is brought into range before the move is
    // applied.
    const int p = std::clamp(index, 0, last);
    const int page = std::max(1, pageStep);
    switch (move) {
        case VhGridMove::left:
            return std::max(0, p - 1);
        case VhGridMove::right:
            return std::min(last, p + 1);
        case VhGridMove::home:
            return 0;
        case VhGridMove::end:
            return last;
        case VhGridMove::up:
            return rowStep(layout, p, -1);
        case VhGridMove::down:
            return rowStep(layout, p, +1);
        case VhGridMove::pageUp:
            return rowStep(layout, p, -page);
        case VhGridMove::pageDown:
            return rowStep(layout, p, +page);
    }
    return p;
}

// The focus widget is also the QObject parent, so the navigator is deleted with it. With a null
// widget no filter is installed, and key presses have to be passed to handleKeyPress() directly.
VhGridNavigator::VhGridNavigator(QWidget* focusWidget, MoveCallback onMove, ActivateCallback onActivate,
                                 int pageStep)
    : QObject(focusWidget),
      focusWidget_(focusWidget),
      onMove_(std::move(onMove)),
      onActivate_(std::move(onActivate)),
      pageStep_(std::max(1, pageStep)) {
    VhKeyState::ensureInstalled();
    if (focusWidget) focusWidget->installEventFilter(this);
}

bool VhGridNavigator::eventFilter(QObject* watched, QEvent* event) {
    if (watched == focusWidget_ && event->type() == QEvent::KeyPress) {
        // Returning true keeps a taken key from reaching the focus widget itself.
        if (handleKeyPress(static_cast<QKeyEvent*>(event))) return true;
    }
    return QObject::eventFilter(watched, event);
}

bool VhGridNavigator::handleKeyPress(QKeyEvent* event) {
    if (!event || event->type() != QEvent::KeyPress) return false;
    if (isMetaHeld() || isControlHeld() || isAltHeld() || isTextFieldFocused()) return false;
    const int n = layout_.itemCount;
    if (n <= 0) return false;
    // The stored index may be older than the current layout, so it is clamped here; with no
    // current item it stays empty.
    const std::optional<int> c =
        current_ ? std::optional<int>(std::clamp(*current_, 0, n - 1)) : std::nullopt;

    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        if (!c) return false;
        // A repeat from a held key is still taken, but it does not activate the item again.
        if (!VhKeyState::instance().isRepeat(event) && onActivate_)
            runtime::runGuarded(runtime::area::varnholt, u"grid activate", [&] { onActivate_(*c); });
        return true;
    }

    std::optional<VhGridMove> move = gridMoveForKey(key);
    if (!move) return false;
    // In a right-to-left layout the next item lies to the left, so the two arrows swap. The other
    // moves are unaffected.
    if (brisquel::BqScope::textDirectionOf(focusWidget_) == Qt::RightToLeft) {
        if (*move == VhGridMove::left) {
            move = VhGridMove::right;
        } else if (*move == VhGridMove::right) {
            move = VhGridMove::left;
        }
    }
    const bool extend = isShiftHeld();
    // With no current item there is nothing to step from: End goes to the last item, every other
    // move to the first.
    if (!c) {
        if (onMove_)
            runtime::runGuarded(runtime::area::varnholt, u"grid move",
                                [&] { onMove_(*move == VhGridMove::end ? n - 1 : 0, extend); });
        return true;
    }
    // The rows come from the owner and might not add up to itemCount, so the target is clamped
    // once more before it is reported.
    const int t = std::clamp(gridStep(layout_, *c, *move, pageStep_), 0, n - 1);
    // At the edge of the grid the target equals the current index: the callback is not run, yet
    // the key still counts as taken.
    if (t != *c && onMove_)
        runtime::runGuarded(runtime::area::varnholt, u"grid move", [&] { onMove_(t, extend); });
    return true;
}

}  // namespace pebbla::varnholt
