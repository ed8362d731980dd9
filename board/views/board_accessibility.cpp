/*
 * Presents the painted board to assistive technology as a list with one item per card. The
 * canvas's interface makes card interfaces on demand and remembers them by card id, while each
 * card finds its data through that parent whenever it is asked. The list's children are the cards
 * of the rows on screen, so scrolling changes both their count and their positions. The factory
 * has to be installed before Qt is first asked for the canvas's interface.
 */
#include "board/views/board_accessibility.h"

#include "board/views/board_grid_view.h"

#include <QAccessibleWidget>
#include <QPointer>
#include <QScrollBar>

#include <map>

namespace pebbla::board {

namespace {

class CanvasAccessible;

// One card on screen. It has no object of its own: it reads the grid each time it is asked.
class CardAccessible final : public QAccessibleInterface {
  public:
    CardAccessible(CanvasAccessible* parent, qint64 id) : parent_(parent), id_(id) {}

    // A card that has left the grid's list turns invalid, though its interface stays registered
    // until the canvas's one is destroyed.
    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override;

  private:
    BoardGridView* grid() const;
    std::optional<int> index() const;
    // A plain pointer is enough: the parent's destructor deletes its cards, so none outlives it.
    CanvasAccessible* parent_;
    qint64 id_;
};

class CanvasAccessible final : public QAccessibleWidget {
  public:
    explicit CanvasAccessible(BoardCanvas* canvas)
        : QAccessibleWidget(canvas, QAccessible::List), canvas_(canvas) {}
    // Cards have no QObject whose end would remove them from Qt's registry, so they are deleted
    // here, while their parent_ still points to a living object.
    ~CanvasAccessible() override {
        for (const auto& [id, accessibleId] : cards_) QAccessible::deleteAccessibleInterface(accessibleId);
    }

    // Null once the canvas is gone; callers test for it because an interface can be asked late.
    BoardGridView* grid() const { return canvas_ ? &canvas_->grid() : nullptr; }
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name && canvas_) return canvas_->accessibleName();
        return QAccessibleWidget::text(t);
    }
    // The cards of the rows on screen, in board order.
    std::vector<qint64> shownIds() const {
        std::vector<qint64> ids;
        BoardGridView* g = grid();
        if (!g) return ids;
        const GridLayout& layout = g->layout();
        const double top = g->scrollController()->value();
        const auto [first, last] = layout.rowsBetween(top, top + g->canvas()->viewport()->height());
        for (std::size_t r = first; r < last; ++r) {
            const GridRow& row = layout.rows[r];
            for (int k = 0; k < row.count; ++k) {
                const auto& visible = g->selectionIds();
                const int index = row.firstIndex + k;
                // The layout may count more cards than there are ids: a row starting at 6 with 3
                // cards, over 8 ids, adds 6 and 7 and skips 8.
                if (index < int(visible.size())) ids.push_back(visible[std::size_t(index)]);
            }
        }
        return ids;
    }
    int childCount() const override { return int(shownIds().size()); }
    // The index counts cards on screen, not on the board: with 40 cards scrolled away above, child
    // 0 is the forty-first.
    QAccessibleInterface* child(int i) const override {
        const auto ids = shownIds();
        if (i < 0 || i >= int(ids.size())) return nullptr;
        return cardFor(ids[std::size_t(i)]);
    }
    // Looks among the interfaces made so far and makes none: one that was never made cannot be the
    // child asked about. A card scrolled out of sight gives -1.
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto ids = shownIds();
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const auto found = cards_.find(ids[i]);
            if (found != cards_.end() && QAccessible::accessibleInterface(found->second) == child)
                return int(i);
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        BoardGridView* g = grid();
        if (!g) return nullptr;
        // Qt asks in screen coordinates, while the grid looks for cards in those of the viewport.
        const QPoint local = g->canvas()->viewport()->mapFromGlobal(QPoint(x, y));
        const auto id = g->cardAt(local);
        return id ? cardFor(*id) : nullptr;
    }
    // No card is reported unless the canvas has the keyboard focus. The card is found by its id,
    // so it may lie outside the rows on screen.
    QAccessibleInterface* focusChild() const override {
        BoardGridView* g = grid();
        if (!g || !g->canvas()->hasFocus()) return nullptr;
        const auto focus = g->focusId();
        return focus ? cardFor(*focus) : nullptr;
    }

    // Returns the same interface for an id each time, which indexOfChild relies on when it
    // compares pointers. Registering hands the new object to Qt; the map keeps just its id.
    QAccessibleInterface* cardFor(qint64 id) const {
        const auto found = cards_.find(id);
        if (found != cards_.end()) return QAccessible::accessibleInterface(found->second);
        auto* card = new CardAccessible(const_cast<CanvasAccessible*>(this), id);
        cards_[id] = QAccessible::registerAccessibleInterface(card);
        return card;
    }

  private:
    QPointer<BoardCanvas> canvas_;
    mutable std::map<qint64, QAccessible::Id> cards_;
};

BoardGridView* CardAccessible::grid() const {
    return parent_->grid();
}

// Searched on each call and not stored, as a card's place changes when the list does.
std::optional<int> CardAccessible::index() const {
    BoardGridView* g = grid();
    if (!g) return std::nullopt;
    const auto& ids = g->selectionIds();
    for (std::size_t i = 0; i < ids.size(); ++i) {
        if (ids[i] == id_) return int(i);
    }
    return std::nullopt;
}

bool CardAccessible::isValid() const {
    return index().has_value();
}

QWindow* CardAccessible::window() const {
    return parent_->window();
}

QAccessibleInterface* CardAccessible::parent() const {
    return parent_;
}

QString CardAccessible::text(QAccessible::Text t) const {
    if (t != QAccessible::Name) return {};
    const auto i = index();
    if (!i) return {};
    return grid()->cardModel(*i).accessibilityLabel;
}

// In screen coordinates; empty when the grid has no cell for the card.
QRect CardAccessible::rect() const {
    BoardGridView* g = grid();
    if (!g) return {};
    const auto cell = g->cellRectInViewport(id_);
    if (!cell) return {};
    return QRect(g->canvas()->viewport()->mapToGlobal(cell->topLeft()), cell->size());
}

// A card no longer in the list reports invalid and nothing else. Focused needs both the canvas's
// keyboard focus and the grid's focus on this card.
QAccessible::State CardAccessible::state() const {
    QAccessible::State s;
    BoardGridView* g = grid();
    if (!g || !index()) {
        s.invalid = true;
        return s;
    }
    s.selectable = true;
    s.focusable = true;
    s.multiSelectable = true;
    s.selected = g->isCardSelected(id_);
    s.focused = g->canvas()->hasFocus() && g->focusId() == id_;
    return s;
}

QAccessibleInterface* factory(const QString& className, QObject* object) {
    // Has to equal the class's full name as Qt's meta-object gives it; after a rename of class or
    // namespace this would quietly stop matching. The null result below leaves other objects to
    // other factories.
    if (className == QLatin1String("pebbla::board::BoardCanvas")) {
        if (auto* canvas = qobject_cast<BoardCanvas*>(object)) return new CanvasAccessible(canvas);
    }
    return nullptr;
}

}  // namespace

void installBoardAccessibility() {
    // A local static runs its initialiser once, so repeated calls do not install the factory
    // again.
    static const bool installed = [] {
        QAccessible::installFactory(factory);
        return true;
    }();
    (void)installed;
}

}  // namespace pebbla::board
