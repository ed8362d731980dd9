#pragma once

#include "settings/private_notes_access.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>

class QWidget;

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

}  // namespace pebbla::settings
