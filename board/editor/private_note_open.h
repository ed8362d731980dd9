#pragma once

#include "board/editor/editor_services.h"
#include "board/editor/note_editor_controller.h"
#include "l10n/pebbla_core_localizations.h"

#include <qcoro/qcorotask.h>

namespace pebbla::board {

// Opening a masked private note: asks for access with the catalogue's reason and, when granted and the
// editor still shows that note masked, reveals it on the editor's queue and waits for it. The flag that
// hides private notes stays as it is; a refusal is the caller's to show.
QCoro::Task<PrivateAccess> requestPrivateNoteOpen(NoteEditorController& editor, PrivateAccessGate& gate,
                                                  const l10n::PebblaCoreLocalizations& texts, qint64 noteId);

}  // namespace pebbla::board
