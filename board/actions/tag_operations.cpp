/*
 * Runs the tag dialogs as coroutines on a shared command context; deletion goes through count,
 * confirmation, delete and board reload in that order, and each step waits for the one before.
 */
#include "board/actions/tag_operations.h"

#include "platform/runtime/log.h"
#include "platform/runtime/log_areas.h"

#include <QPointer>

#include <exception>

namespace pebbla::board {

// The context and tag live in the coroutine frame, but the repository and use case are references
// that must outlive the wait on the dialog.
QCoro::Task<void> confirmAndDeleteTag(CommandContextPtr context, BoardController* board, Tag tag,
                                      data::TagRepository& tags, data::DeleteTagUseCase& deleteTag) {
    // Becomes null if the controller is destroyed during an await, which the raw pointer cannot
    // show.
    const QPointer<BoardController> boardAlive(board);
    std::exception_ptr failure;
    try {
        auto counting = tags.countNotesWithTag(tag.id);
        const qint64 carrying = co_await std::move(counting);
        // The screen may have gone during the count; stop before asking anything.
        if (!context->mounted()) co_return;
        const auto& texts = context->appTexts();
        auto asking = context->confirmDeleteTag(texts.deleteTagConfirmTitle(tag.name),
                                                texts.deleteTagConfirmMessage(carrying));
        if (!co_await std::move(asking)) co_return;
        auto deleting = deleteTag.call(tag.id);
        co_await std::move(deleting);
        // The tag is already deleted here; a missing or disposed board only skips the reload.
        if (board && boardAlive && !boardAlive->disposed()) {
            auto reloading = boardAlive->reload();
            co_await std::move(reloading);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        runtime::logFailure(runtime::area::barraLateral, u"falha ao excluir a etiqueta",
                            runtime::errorKindName(failure));
}

QCoro::Task<void> openRenameTagDialog(CommandContextPtr context, Tag tag) {
    auto showing = context->openTagNameDialog(std::move(tag));
    co_await std::move(showing);
}

QCoro::Task<void> openNewTagDialog(CommandContextPtr context) {
    // No tag means a new one; renaming passes the existing tag.
    auto showing = context->openTagNameDialog(std::nullopt);
    co_await std::move(showing);
}

}  // namespace pebbla::board
