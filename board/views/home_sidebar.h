#pragma once

#include "board/board_controller.h"
#include "board/board_pane_models.h"
#include "board/views/note_command_port.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace pebbla::varnholt {
class VhSidebar;
class VhSidebarItem;
class VhWindow;
}  // namespace pebbla::varnholt

namespace pebbla::board {

// The home window's left pane: the board and the Trash with their counts, then every tag with the number
// of live notes that carry it, and the account card at the bottom. A view over the board controller,
// rebuilt when what it shows changes; the tag menu's rename and delete go to the note commands.
class HomeSidebar : public QWidget {
    Q_OBJECT
  public:
    // `footer` (the account card) is taken over; none leaves the footer empty.
    HomeSidebar(varnholt::VhWindow* window, BoardController& board, NoteCommandPort& commands,
                QWidget* footer = nullptr, QWidget* parent = nullptr);

    void sync();
    const SidebarModel& model() const { return model_; }
    varnholt::VhSidebar* sidebar() const { return sidebar_; }

  private:
    void rebuild();
    // Sets the counts and the selection of `model_` on the rows shown, when those are all that changed.
    bool refreshRows();

    varnholt::VhWindow* window_;
    BoardController& board_;
    NoteCommandPort& commands_;
    QWidget* footer_;
    std::optional<SidebarModel> shown_;
    SidebarModel model_;
    varnholt::VhSidebar* sidebar_ = nullptr;
    std::vector<QPointer<varnholt::VhSidebarItem>> rows_;  // the fixed entries', then the tags'
};

}  // namespace pebbla::board
