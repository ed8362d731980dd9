#include "board/editor/private_note_open.h"

#include <QPointer>

namespace pebbla::board {

QCoro::Task<PrivateAccess> requestPrivateNoteOpen(NoteEditorController& editor, PrivateAccessGate& gate,
                                                  const l10n::PebblaCoreLocalizations& texts, qint64 noteId) {
    // The access check may wait for the user for as long as they like: the editor can be gone by then.
    QPointer<NoteEditorController> alive(&editor);
    auto asking = gate.check(texts.authReasonOpenPrivate());
    const PrivateAccess access = co_await std::move(asking);
    if (access != PrivateAccess::granted) co_return access;
    // Whether the editor still shows that note masked is asked on its queue: a card opened from the board
    // queues its load just before this, and the note is masked only once that load has run.
    if (!alive || alive->disposed()) co_return access;
    auto revealing = alive->openRevealed(noteId);
    co_await std::move(revealing);
    co_return access;
}

}  // namespace pebbla::board
