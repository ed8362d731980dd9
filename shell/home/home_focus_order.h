#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace pebbla::shell {

// One region of the window in the keyboard's walk, and how its controls are read: a toolbar from its
// leading edge on, a column from the top, anything else in the order its controls were made.
struct HomeFocusPart {
    enum class Reading { row, column, made };
    QPointer<QWidget> root;
    Reading reading = Reading::made;
};

// The window's Tab stops in the order the parts give, each control once (the first part that holds it
// claims it): what is on show, enabled and reached by Tab, with a focus proxy followed to its target.
std::vector<QWidget*> homeTabStops(const std::vector<HomeFocusPart>& parts);

// Walks Tab and Shift+Tab through the window's panes in reading order, and round again from the last
// stop to the first: Qt's own chain follows the order widgets were made in, which a pane built again
// later (the editor of the next note) would move to the end. A dialog over the window keeps Tab to
// itself.
class HomeFocusOrder : public QObject {
    Q_OBJECT
  public:
    // `parts` is asked at every Tab: the panes change as notes open and close.
    HomeFocusOrder(QWidget* page, std::function<std::vector<HomeFocusPart>()> parts);
    ~HomeFocusOrder() override;

    std::vector<QWidget*> stops() const;
    // Moves the focus to the next (or previous) stop; false when the window has none.
    bool move(bool forward);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPointer<QWidget> page_;
    std::function<std::vector<HomeFocusPart>()> parts_;
};

}  // namespace pebbla::shell
