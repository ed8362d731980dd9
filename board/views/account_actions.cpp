/*
 * Runs the account flows as coroutines between the user, the registered guards and a backend that
 * forwards to the account service and the sync controller. A flow that changes something asks
 * first, then calls the backend, and turns an exception into a log entry, an error toast and
 * false. Signing out and accepting an account switch also need the guards to agree before the
 * backend is called. The window may close during any wait, so flows hold it in a QPointer and test
 * it again before using it.
 */
#include "board/views/account_actions.h"

#include "board/views/account_card.h"
#include "board/views/delete_account_dialog.h"
#include "kits/varnholt/dialogs/vh_dialogs.h"
#include "kits/varnholt/overlays/vh_toasts.h"
#include "l10n/catalogues.h"
#include "platform/runtime/log.h"
#include "platform/runtime/log_areas.h"

#include <algorithm>

namespace pebbla::board {

using sync::SignOutStatus;

QCoro::Task<sync::SignOutResult> EngineAccountBackend::signOut(bool force) {
    auto task = controller_.signOut(force);
    co_return co_await std::move(task);
}
QCoro::Task<std::optional<sync::PendingAccountSwitch>> EngineAccountBackend::pendingSwitch() {
    auto task = controller_.pendingSwitch();
    co_return co_await std::move(task);
}
QCoro::Task<void> EngineAccountBackend::acceptPendingSwitch() {
    auto task = controller_.acceptPendingSwitch();
    co_await std::move(task);
}
QCoro::Task<void> EngineAccountBackend::cancelPendingSwitch() {
    auto task = controller_.cancelPendingSwitch();
    co_await std::move(task);
}
QCoro::Task<void> EngineAccountBackend::requestSync() {
    auto task = controller_.requestSync();
    co_await std::move(task);
}
// Revoking a device goes straight to the account service, unlike the other calls here, which go
// through the sync controller.
QCoro::Task<void> EngineAccountBackend::revokeDevice(QString deviceId) {
    auto task = account_->revokeDevice(std::move(deviceId));
    co_await std::move(task);
}
QCoro::Task<QString> EngineAccountBackend::deleteAccount(QString confirm) {
    auto task = controller_.deleteAccount(std::move(confirm));
    co_return co_await std::move(task);
}

// A missing or empty e-mail falls back to the user id. The default dialog and the backend call
// both take their text from here, so what is typed and what is sent cannot drift apart.
QString deleteAccountConfirmText(const sync::AccountUser& user) {
    if (user.email && !user.email->isEmpty()) return *user.email;
    return user.id;
}

QCoro::Task<bool> showConfirmDialog(QWidget* context, QString title, QString message, QString confirmLabel,
                                    std::optional<QString> cancelLabel) {
    // The dialog lives in this coroutine's frame, so it stays alive until the answer has arrived.
    varnholt::VhConfirmDialog dialog{std::move(title), std::move(message), std::move(confirmLabel),
                                     std::move(cancelLabel)};
    auto shown = dialog.show(context);
    co_return co_await std::move(shown);
}

AccountActions::AccountActions(std::shared_ptr<AccountActionsBackend> backend,
                               std::shared_ptr<varnholt::VhToastQueue> toasts, DeleteDialog deleteDialog)
    : backend_(std::move(backend)), toasts_(std::move(toasts)), deleteDialog_(std::move(deleteDialog)) {
    if (!deleteDialog_)
        deleteDialog_ = [](QWidget* context, sync::AccountUser user) {
            return showDeleteAccountDialog(context, deleteAccountConfirmText(user));
        };
}

// Ids count up from 1 and are not reused, so a late removeGuard cannot hit a newer guard. Removing
// an unknown id does nothing.
qint64 AccountActions::addGuard(Guard guard) {
    const qint64 id = nextGuard_++;
    guards_.emplace_back(id, std::move(guard));
    return id;
}

void AccountActions::removeGuard(qint64 id) {
    std::erase_if(guards_, [id](const auto& entry) { return entry.first == id; });
}

// Without a window or a toast queue the message is dropped; the flow's result does not depend on
// it.
void AccountActions::toast(const QPointer<QWidget>& context, const QString& message, bool success) {
    if (!context || !toasts_) return;
    varnholt::VhToastOptions options;
    options.kind = success ? varnholt::VhToastKind::success : varnholt::VhToastKind::error;
    toasts_->show(context, message, options);
}

void AccountActions::failed(const QPointer<QWidget>& context, QStringView what,
                            const std::exception_ptr& error) {
    // The log gets the kind of error and the user a generic text. Logging comes before the window
    // check, so a failure is recorded even after the window has closed.
    runtime::logFailure(runtime::area::conta, what, runtime::errorKindName(error));
    if (context) toast(context, l10n::KestruneSyncLocalizations::of(context).genericFailure(), false);
}

// Guards run one after another in the order they were added. The first one that returns false
// stops the run, and what earlier guards did is not undone.
QCoro::Task<bool> AccountActions::runGuards(QWidget* place) {
    QPointer<QWidget> context(place);
    // The copy also keeps each callable alive while its coroutine is suspended. A guard removed
    // meanwhile still runs this time, and one added waits for the next run.
    const auto guards = guards_;  // a guard may add or remove guards while it runs
    for (const auto& [id, guard] : guards) {
        auto running = guard();
        const bool ok = co_await std::move(running);
        if (!ok) {
            if (context) toast(context, l10n::AppLocalizations::of(context).signOutGuardFailed(), false);
            co_return false;
        }
    }
    co_return true;
}

// The guards run once, after the confirmation and before the first attempt, so a retry does not
// repeat them.
QCoro::Task<bool> AccountActions::signOut(QWidget* place) {
    QPointer<QWidget> context(place);
    if (!context) co_return false;
    const auto& app = l10n::AppLocalizations::of(context);
    auto confirming = showConfirmDialog(context, app.signOutConfirmTitle(), app.signOutConfirmMessage(),
                                        app.signOutOnThisComputer(),
                                        l10n::KestruneSyncLocalizations::of(context).staySignedIn());
    if (!co_await std::move(confirming) || !context) co_return false;
    auto guarding = runGuards(context);
    if (!co_await std::move(guarding) || !context) co_return false;
    // The first attempt is never forced. If it reports 3 unsent changes, the user may retry, still
    // unforced, or choose to lose them; a second confirmation is then needed before force becomes
    // true and the loop calls the backend again.
    bool force = false;
    for (;;) {
        std::optional<sync::SignOutResult> result;
        std::exception_ptr error;
        try {
            auto signingOut = backend_->signOut(force);
            result = co_await std::move(signingOut);
        } catch (...) {
            error = std::current_exception();
        }
        // The result is empty only when an exception was caught, so past this check it holds a
        // value.
        if (error) {
            failed(context, u"falha ao sair", error);
            co_return false;
        }
        // Any other status counts as signed out.
        if (result->status != SignOutStatus::unsentChanges) break;
        if (!context) co_return false;
        auto asking = UnsentChangesDialog::show(context, result->unsent);
        const std::optional<UnsentChoice> choice = co_await std::move(asking);
        // A dialog that closes without a choice ends the flow, and the unsent changes are not
        // given up.
        if (!choice || !context) co_return false;
        if (*choice == UnsentChoice::retry) continue;
        const auto& sync = l10n::KestruneSyncLocalizations::of(context);
        auto losing = showConfirmDialog(
            context, sync.loseUnsentChangesTitle(), sync.loseUnsentChangesMessage(result->unsent),
            sync.signOutAndLoseChangesAction(), sync.loseUnsentChangesGoBackAction());
        if (!co_await std::move(losing) || !context) co_return false;
        force = true;
    }
    // From here the result is true even if the window has closed; just the toast is skipped.
    if (context) toast(context, l10n::AppLocalizations::of(context).signedOutToast(), true);
    co_return true;
}

// True means that the way is clear: no switch was pending, or it has been accepted. A refusal
// gives false even when undoing the switch succeeded.
QCoro::Task<bool> AccountActions::resolvePendingSwitch(QWidget* place) {
    QPointer<QWidget> context(place);
    std::optional<sync::PendingAccountSwitch> pending;
    std::exception_ptr error;
    try {
        auto reading = backend_->pendingSwitch();
        pending = co_await std::move(reading);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        failed(context, u"falha ao resolver a troca de conta", error);
        co_return false;
    }
    if (!pending) co_return true;
    // With no window to ask in, the switch is neither accepted nor cancelled here.
    if (!context) co_return false;
    const auto& sync = l10n::KestruneSyncLocalizations::of(context);
    auto asking = showConfirmDialog(context, sync.accountSwitchTitle(),
                                    l10n::AppLocalizations::of(context).accountSwitchMessage(pending->unsent),
                                    sync.accountSwitchContinueAction(), sync.accountSwitchCancelAction());
    const bool confirmed = co_await std::move(asking);
    // The refusal is handled before the window is looked at, so the switch is undone even if the
    // window closed during the question.
    if (!confirmed) {
        try {
            auto cancelling = backend_->cancelPendingSwitch();
            co_await std::move(cancelling);
        } catch (...) {
            error = std::current_exception();
        }
        if (error) {
            failed(context, u"falha ao desfazer a troca de conta", error);
            co_return false;
        }
        if (context)
            toast(context, l10n::KestruneSyncLocalizations::of(context).accountSwitchUndoneToast(), true);
        co_return false;
    }
    if (!context) co_return false;
    auto guarding = runGuards(context);
    // A guard that refuses leaves the switch pending, with no call to cancel it. Once the guards
    // agree, the switch is accepted whether or not the window is still there.
    if (!co_await std::move(guarding)) co_return false;
    try {
        auto accepting = backend_->acceptPendingSwitch();
        co_await std::move(accepting);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        failed(context, u"falha ao aceitar a troca de conta", error);
        co_return false;
    }
    co_return true;
}

// This flow has no window, so a failure is logged without a toast. Being signed out gives false
// without a log entry.
QCoro::Task<bool> AccountActions::syncNow() {
    if (!backend_->currentUser()) co_return false;
    std::exception_ptr error;
    try {
        auto syncing = backend_->requestSync();
        co_await std::move(syncing);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        runtime::logFailure(runtime::area::conta, u"falha ao sincronizar agora",
                            runtime::errorKindName(error));
        co_return false;
    }
    co_return true;
}

// The device is taken by value because its id and name are still needed after the waits.
QCoro::Task<bool> AccountActions::revokeDevice(QWidget* place, sync::AccountDevice device) {
    QPointer<QWidget> context(place);
    if (!context) co_return false;
    const auto& sync = l10n::KestruneSyncLocalizations::of(context);
    auto asking =
        showConfirmDialog(context, sync.deviceSignOutTitle(device.name), sync.deviceSignOutMessage(),
                          sync.deviceSignOutConfirm(), sync.deviceSignOutCancel());
    if (!co_await std::move(asking) || !context) co_return false;
    std::exception_ptr error;
    try {
        auto revoking = backend_->revokeDevice(device.id);
        co_await std::move(revoking);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        failed(context, u"falha ao sair de outro aparelho", error);
        co_return false;
    }
    if (context) toast(context, l10n::AppLocalizations::of(context).deviceSignedOut(device.name), true);
    co_return true;
}

QCoro::Task<bool> AccountActions::deleteAccount(QWidget* place) {
    QPointer<QWidget> context(place);
    // The user is read once, before the dialog. The text sent later belongs to the account the
    // dialog was opened for, even if the current user changes during the wait.
    const auto user = backend_->currentUser();
    if (!user || !context || !deleteDialog_) co_return false;
    auto asking = deleteDialog_(context, *user);
    if (!co_await std::move(asking) || !context) co_return false;
    std::exception_ptr error;
    try {
        auto deleting = backend_->deleteAccount(deleteAccountConfirmText(*user));
        // The returned string is not used; completing without an exception counts as success.
        co_await std::move(deleting);
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        failed(context, u"falha ao excluir a conta", error);
        co_return false;
    }
    if (context) toast(context, l10n::KestruneSyncLocalizations::of(context).accountDeletedToast(), true);
    co_return true;
}

}  // namespace pebbla::board
