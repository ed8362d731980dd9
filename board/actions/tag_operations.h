#pragma once

#include "board/actions/command_context.h"
#include "board/board_controller.h"
#include "data/repositories.h"
#include "data/use_cases.h"

#include <qcoro/qcorotask.h>

#include <optional>

namespace pebbla::board {

// Deleting a tag from the sidebar or the settings' tag list: counts the notes that carry it (those in
// the Trash included), asks, deletes, then reloads the board when one is given. A failure is logged and
// otherwise silent; a tag deleted elsewhere meanwhile is simply not there to delete.
QCoro::Task<void> confirmAndDeleteTag(CommandContextPtr context, BoardController* board, Tag tag,
                                      data::TagRepository& tags, data::DeleteTagUseCase& deleteTag);

// The tag name dialog, to rename a tag or create one; each completes when the dialog closes. The board
// picks the new name up through its reload on table changes.
QCoro::Task<void> openRenameTagDialog(CommandContextPtr context, Tag tag);
QCoro::Task<void> openNewTagDialog(CommandContextPtr context);

}  // namespace pebbla::board
