#pragma once

#include <QHash>
#include <QObject>
#include <QSet>

#include <memory>
#include <optional>
#include <vector>

namespace pebbla::board {

// The board's multi-selection: the visible note ids in board order, the selected ids, the anchor (the
// fixed end of a range) and the focus (the grid's keyboard cursor, which Enter opens; not the note open
// in the editor). It knows notes only by their ids.
//
// The selected set is handed out read-only and never changed in place: every change makes a new set
// (or keeps the old object when the members stay), so a listener may hold on to what it read. Every
// change goes through setSelection, which notifies only when members, anchor or focus really changed.
class SelectionSet : public QObject {
    Q_OBJECT

  public:
    using IdSet = QSet<qint64>;
    using IdSetPtr = std::shared_ptr<const IdSet>;

    using Positions = QHash<qint64, int>;

    // The visible ids with their places worked out already, shared rather than copied: at 100,000 cards
    // a new hash of them on every reload would hold the UI thread for milliseconds.
    struct VisibleOrder {
        // One entry of an order taken out at `from` and put back at `to` (the rest closing up).
        struct Move {
            int from = 0;
            int to = 0;
        };
        std::shared_ptr<const std::vector<qint64>> ids;
        // Each id's first place in the order before `moved`; exactly the ids of `ids`.
        std::shared_ptr<const Positions> positions;
        std::optional<Move> moved;
    };

    explicit SelectionSet(QObject* parent = nullptr);

    // ---- core ----
    void setSelection(IdSetPtr ids, std::optional<qint64> anchor, std::optional<qint64> focus);
    void setSelection(IdSet ids, std::optional<qint64> anchor, std::optional<qint64> focus);
    // The visible ids in board order (pinned group first). Drops whatever is no longer visible from the
    // selection, the rubber-band snapshot, the anchor and the focus.
    void setVisible(std::vector<qint64> ids);
    // The same with the places given; only the selection, the snapshot, anchor and focus are looked at.
    void setVisible(VisibleOrder order);

    // ---- queries ----
    const std::vector<qint64>& visibleIds() const { return *visibleIds_; }
    bool isSelectable(qint64 id) const { return positions_->contains(id); }
    bool isSelected(qint64 id) const { return selected_->contains(id); }
    const IdSetPtr& selected() const { return selected_; }
    int count() const { return int(selected_->size()); }
    bool isEmpty() const { return selected_->isEmpty(); }
    // Always board order, never the order of the clicks.
    std::vector<qint64> selectedInBoardOrder() const;
    std::optional<qint64> anchor() const { return anchor_; }
    std::optional<qint64> focus() const { return focus_; }
    std::optional<int> focusIndex() const;
    std::optional<int> indexOf(qint64 id) const;
    bool hasSnapshot() const { return snapshot_ != nullptr; }
    int revision() const { return revision_; }

    // ---- changes ----
    void selectOnly(qint64 id);
    void toggle(qint64 id);
    // From the anchor (or the focus when there is no anchor) to `id`, both included, in either direction;
    // additive keeps what was selected besides.
    void selectRange(qint64 id, bool additive = false);
    void moveFocusTo(qint64 id, bool extend);
    // The grid's keyboard moves; an index outside the visible ids does nothing.
    void moveFocusToIndex(int index, bool extend);
    void selectAll();
    // Empties the selection and the anchor; the focus stays, so the next Shift+arrow starts there.
    void clear();
    // Nothing selected, no anchor, no focus, no rubber-band snapshot.
    void reset();

    // ---- rubber band ----
    // Remembers the selection the drag starts from. No notification.
    void startRubberBand();
    // The visible ones among `ids`, joined with the remembered selection when `unite` is set.
    void applyRubberBand(const std::vector<qint64>& ids, bool unite);
    // Keeps what the drag selected. No notification.
    void endRubberBand();
    // A cancelled drag: the selection it started from comes back.
    void commitPending();

    // Drops every listener; the owner calls it when it goes away.
    void dispose();

  signals:
    void changed();

  private:
    std::shared_ptr<const std::vector<qint64>> visibleIds_;
    std::shared_ptr<const Positions> positions_;
    std::optional<VisibleOrder::Move> moved_;
    IdSetPtr selected_;
    std::optional<qint64> anchor_;
    std::optional<qint64> focus_;
    IdSetPtr snapshot_;
    int revision_ = 0;
    bool disposed_ = false;
};

}  // namespace pebbla::board
