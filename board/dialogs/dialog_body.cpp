/*
 * Passes a layout request of this widget on to the nearest VhDialog above it, posted rather than
 * sent, so the dialog handles it from the event loop after this call has returned.
 */
#include "board/dialogs/dialog_body.h"

#include "kits/varnholt/vh_dialogs.h"

#include <QCoreApplication>
#include <QEvent>

namespace pebbla::board {

bool DialogBody::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::LayoutRequest) {
        for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
            if (auto* dialog = qobject_cast<varnholt::VhDialog*>(up)) {
                QCoreApplication::postEvent(dialog, new QEvent(QEvent::LayoutRequest));
                break;
            }
        }
    }
    return handled;
}

}  // namespace pebbla::board
