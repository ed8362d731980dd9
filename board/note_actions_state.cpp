/*
 * Decides which way the pin and private commands go: one target card still lacking the flag makes
 * the answer true, and with no targets both answers are false.
 */
#include "board/note_actions_state.h"

#include "board/board_controller.h"

#include <algorithm>

namespace pebbla::board {

bool BoardNoteActionsState::pinTargetValue() const {
    const auto targets = board_.targetCards();
    return std::any_of(targets.begin(), targets.end(),
                       [](const NoteSummaryPtr& card) { return !card->isPinned; });
}

bool BoardNoteActionsState::privateTargetValue() const {
    const auto targets = board_.targetCards();
    return std::any_of(targets.begin(), targets.end(),
                       [](const NoteSummaryPtr& card) { return !card->isPrivate; });
}

}  // namespace pebbla::board
