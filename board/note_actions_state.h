#pragma once

#include <optional>

namespace pebbla::board {

class BoardController;

// What the board's menus, status strip and summary read of the note actions: the value a pin or
// private command would set on the current targets, and the size of a long bulk command while it runs.
class NoteActionsState {
  public:
    virtual ~NoteActionsState() = default;
    // True when the pin command would pin (some target is not pinned), false when it would unpin.
    virtual bool pinTargetValue() const = 0;
    // The same on the private flag.
    virtual bool privateTargetValue() const = 0;
    // The number of notes of a running bulk command over 200 notes; none otherwise.
    virtual std::optional<int> progressCount() const = 0;
};

// The board's own half of the rule, for a board without an editor in front of it: the target cards of
// the controller decide, and no bulk command runs unless a test says so.
class BoardNoteActionsState final : public NoteActionsState {
  public:
    explicit BoardNoteActionsState(const BoardController& board) : board_(board) {}

    bool pinTargetValue() const override;
    bool privateTargetValue() const override;
    std::optional<int> progressCount() const override { return progress; }

    std::optional<int> progress;

  private:
    const BoardController& board_;
};

}  // namespace pebbla::board
