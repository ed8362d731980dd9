#pragma once

#include "kits/varnholt/vh_enums.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>
#include <vector>

class QKeyEvent;
class QWidget;

namespace pebbla::varnholt {

// The items of a grid in rows of varying length, in visual order. Rows are contiguous and their first
// indices increase; rows without items (headings) are not listed.
struct VhGridLayout {
    struct Row {
        int firstIndex = 0;
        int count = 0;
    };
    int itemCount = 0;
    std::vector<Row> rows;

    // Rows of the given lengths, one after the other from index 0.
    static VhGridLayout fromRowLengths(std::initializer_list<int> lengths);
};

std::optional<VhGridMove> gridMoveForKey(int qtKey);

// The target of one move from `index`. Left and right go through the index order, across rows; up and
// down keep the column, landing on the last item of a shorter row; page moves go `pageStep` rows
// (at least one); the target row is clamped to the first and last row.
int gridStep(const VhGridLayout& layout, int index, VhGridMove move, int pageStep = 3);

// Moves a keyboard cursor through a grid from the key events reaching its focus widget: arrows, Home,
// End, Page Up and Page Down move (Shift extends), Enter and Space activate. It stands back while a text
// field has the focus or Control, Alt or Meta is held.
class VhGridNavigator : public QObject {
    Q_OBJECT
  public:
    using MoveCallback = std::function<void(int index, bool extend)>;
    using ActivateCallback = std::function<void(int index)>;

    // Watches `focusWidget`'s key presses (it must accept the focus for them to arrive).
    VhGridNavigator(QWidget* focusWidget, MoveCallback onMove, ActivateCallback onActivate, int pageStep = 3);

    void setLayout(VhGridLayout layout) { layout_ = std::move(layout); }
    void setCurrentIndex(std::optional<int> index) { current_ = index; }
    const VhGridLayout& layout() const { return layout_; }

    // Whether the key press was taken; also what the event filter answers.
    bool handleKeyPress(QKeyEvent* event);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPointer<QWidget> focusWidget_;
    MoveCallback onMove_;
    ActivateCallback onActivate_;
    int pageStep_;
    VhGridLayout layout_;
    std::optional<int> current_;
};

}  // namespace pebbla::varnholt
