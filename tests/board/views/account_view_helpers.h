#pragma once

// What the account views' tests read and drive: the open dialog, a dialog's answer, the toasts.

#include "kits/varnholt/dialogs/vh_dialogs.h"
#include "kits/varnholt/overlays/vh_toasts.h"

#include <qcoro/qcorotask.h>

#include <QWidget>

#include <optional>
#include <vector>

namespace pebbla::test {

// The dialog open now: closed ones may wait for their deletion a while longer.
inline varnholt::VhDialog* openDialog(QWidget* root) {
    varnholt::VhDialog* open = nullptr;
    for (auto* dialog : root->window()->findChildren<varnholt::VhDialog*>())
        if (dialog->isVisible() && dialog->route().isOpen()) open = dialog;
    return open;
}

// Runs a yes-or-no task and keeps its answer where the test can read it.
inline QCoro::Task<void> keep(QCoro::Task<bool> task, std::optional<bool>* result) {
    *result = co_await std::move(task);
}

// The toasts' messages, oldest first.
inline std::vector<QString> toastMessages(const varnholt::VhToastQueue& toasts) {
    std::vector<QString> texts;
    for (const auto& t : toasts.toasts()) texts.push_back(t.message);
    return texts;
}

}  // namespace pebbla::test
