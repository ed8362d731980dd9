#pragma once

#include "board/board_controller.h"
#include "board/board_pane_models.h"
#include "board/views/note_command_port.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QScrollArea;

namespace pebbla::varnholt {
class VhStatusBar;
}

namespace pebbla::board {

// The status strip at the bottom of the board pane: counts or the selection or a long command's
// progress on the left, where the notes live on the right.
class BoardStatusStrip : public QWidget {
    Q_OBJECT
  public:
    BoardStatusStrip(BoardController& board, NoteCommandPort& commands, QWidget* parent = nullptr);

    void setSignedIn(bool signedIn);
    void setFirstDownload(bool running);
    void sync();

    const StatusStripModel& model() const { return model_; }
    varnholt::VhStatusBar* bar() const { return bar_; }

  private:
    BoardController& board_;
    NoteCommandPort& commands_;
    bool signedIn_ = false;
    bool firstDownload_ = false;
    std::optional<StatusStripModel> shown_;
    StatusStripModel model_;
    varnholt::VhStatusBar* bar_ = nullptr;
};

// What the board pane shows while the board has no notes at all.
class EmptyBoardPanel : public QWidget {
    Q_OBJECT
  public:
    EmptyBoardPanel(std::function<void()> newNote, QWidget* parent = nullptr);

    // The sign-in action is present only while no account is signed in.
    void setAccount(bool signedIn, std::function<void()> signIn);
    void setFirstDownload(bool running);
    const EmptyBoardModel& model() const { return model_; }

  private:
    void rebuild();

    std::function<void()> newNote_;
    std::function<void()> signIn_;
    EmptyBoardInput input_;
    std::optional<EmptyBoardModel> shown_;
    EmptyBoardModel model_;
};

// The summary of a multi-selection: how many, their colours, how many private, and the commands.
class SelectionSummaryPanel : public QWidget {
    Q_OBJECT
  public:
    SelectionSummaryPanel(BoardController& board, NoteCommandPort& commands, QWidget* parent = nullptr);
    void sync();
    const SelectionSummaryModel& model() const { return model_; }

  private:
    BoardController& board_;
    NoteCommandPort& commands_;
    QWidget* body_;
    std::optional<SelectionSummaryModel> shown_;
    SelectionSummaryModel model_;
};

}  // namespace pebbla::board
