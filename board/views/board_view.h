#pragma once

#include "board/board_controller.h"
#include "board/board_pane_models.h"
#include "board/views/note_command_port.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QLabel;
class QStackedLayout;

namespace pebbla::runtime {
class Clock;
}
namespace pebbla::shell {
class TitleBarDragArea;
}
namespace pebbla::varnholt {
class VhButton;
class VhIconButton;
class VhSearchField;
class VhSkeletonList;
class VhTextController;
class VhWindow;
}  // namespace pebbla::varnholt

namespace pebbla::board {

class BoardGridView;
class BoardStatusStrip;
class ElidedLine;
class EmptyBoardPanel;

// What the window shell hands the board pane.
struct BoardViewInputs {
    BoardController& board;
    NoteCommandPort& commands;
    runtime::Clock& clock;
    // The shell's sidebar toggle and the room kept for the window's title-bar buttons, in front of the title.
    std::vector<QWidget*> leadingItems;
    // For the toolbar's title-bar behaviour; none: the toolbar does not move the window.
    varnholt::VhWindow* window = nullptr;
    std::function<void()> newNote;
};

// The middle pane: the toolbar (title, search, show private notes, the section's action), the content
// (loading placeholder, the grid, or an empty state, with the hidden-private-notes notice above) and the
// status strip. It keeps nothing but the search text's controller; it reads the board controller in one
// sync whenever the controller notifies.
class BoardView : public QWidget {
    Q_OBJECT
  public:
    BoardView(BoardViewInputs inputs, QWidget* parent = nullptr);
    ~BoardView() override;

    // The sign-in action is given only while no account is signed in.
    void setAccount(bool signedIn, std::function<void()> signIn);
    // The first download of a newly signed-in account's notes runs.
    void setFirstDownload(bool running);

    void sync();
    // Empties the search field and the controller's search, and gives the board the keyboard focus.
    void clearSearch();
    // Where the keyboard focus goes for the board (the grid's canvas).
    QWidget* boardFocusNode() const;
    void focusBoard();

    varnholt::VhSearchField* searchField() const { return search_; }
    BoardGridView* grid() const { return grid_; }
    BoardStatusStrip* statusStrip() const { return status_; }
    EmptyBoardPanel* emptyBoard() const { return emptyBoard_; }
    QWidget* toolbar() const { return toolbar_; }
    const BoardToolbarModel& toolbarModel() const { return toolbarModel_; }
    const BoardContentModel& contentModel() const { return contentModel_; }

    // Forwarded to the grid: a private card was opened while private notes are hidden.
    void setOnPrivateCardOpened(std::function<void(qint64)> callback);

  protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void syncToolbar();
    void syncContent();
    void showEmptyState(const BoardContentModel& model);

    BoardController& board_;
    NoteCommandPort& commands_;
    std::function<void()> newNote_;

    QWidget* toolbar_;
    ElidedLine* title_;
    varnholt::VhTextController* searchText_;
    varnholt::VhSearchField* search_;
    varnholt::VhIconButton* reveal_;
    varnholt::VhIconButton* newNoteButton_;
    varnholt::VhIconButton* emptyTrashIcon_;
    varnholt::VhButton* emptyTrashText_;
    shell::TitleBarDragArea* dragArea_ = nullptr;

    QLabel* notice_;
    QWidget* content_;
    QStackedLayout* stack_;
    QWidget* loadingHost_;
    varnholt::VhSkeletonList* skeleton_ = nullptr;
    int skeletonRows_ = 0;
    BoardGridView* grid_;
    QWidget* emptyHost_;
    EmptyBoardPanel* emptyBoard_;
    std::optional<BoardContentModel> shownEmpty_;
    BoardStatusStrip* status_;

    BoardToolbarModel toolbarModel_;
    BoardContentModel contentModel_;
};

}  // namespace pebbla::board
