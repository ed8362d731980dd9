#pragma once

#include "settings/private_notes_access.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>

class QWidget;

namespace pebbla::board {
class NoteEditorController;
}
namespace pebbla::varnholt {
class VhToastQueue;
}

namespace pebbla::settings {

// The error toast for a refused access over the window of `context`, in its language; nothing for
// granted or a cancelled prompt.
void showAccessFailure(QWidget* context, varnholt::VhToastQueue& toasts, const PrivateNotesAccess& access,
                       PrivateAccess result);

// Asks for access and, when refused and the view still exists, shows why. True when granted.
QCoro::Task<bool> requestPrivateAccess(QPointer<QWidget> context, varnholt::VhToastQueue& toasts,
                                       PrivateNotesAccess& access, QString reason);

// The board's show command: asks with "To show private notes"; granted shows them, a refusal is told
// while the view still exists.
QCoro::Task<PrivateAccess> showPrivateNotes(QPointer<QWidget> context, varnholt::VhToastQueue& toasts,
                                            PrivateNotesAccess& access);

// Making notes public asks first ("To make this note public"); true when the command may go on. A
// refusal changes nothing and is told while the view still exists; a view gone by then stops it too.
QCoro::Task<bool> confirmMakePublic(QPointer<QWidget> context, varnholt::VhToastQueue& toasts,
                                    PrivateNotesAccess& access);

// The editor's "Show this private note": asks with "To open this private note" and, when granted and
// the editor still shows that note masked, opens it unmasked (private notes stay hidden on the board).
// A refusal is told while the view still exists.
QCoro::Task<PrivateAccess> unmaskPrivateNote(QPointer<QWidget> context, varnholt::VhToastQueue& toasts,
                                             PrivateNotesAccess& access, board::NoteEditorController& editor,
                                             qint64 noteId);

// The one-time offer to protect private notes after the user first makes one private: the kit's
// confirm dialog over `context`, the toasts of its outcome. Never on Linux. True when it was shown.
QCoro::Task<bool> offerProtection(QPointer<QWidget> context, varnholt::VhToastQueue& toasts,
                                  PrivateNotesAccess& access);

}  // namespace pebbla::settings
