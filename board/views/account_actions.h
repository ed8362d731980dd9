#pragma once

#include "kestrune_sync/account/account_service.h"
#include "kestrune_sync/engine/sync_controller.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pebbla::varnholt {
class VhToastQueue;
}

namespace pebbla::board {

// What the account actions ask of the account and the sync engine.
class AccountActionsBackend {
  public:
    virtual ~AccountActionsBackend() = default;
    virtual std::optional<sync::AccountUser> currentUser() const = 0;
    virtual QCoro::Task<sync::SignOutResult> signOut(bool force) = 0;
    virtual QCoro::Task<std::optional<sync::PendingAccountSwitch>> pendingSwitch() = 0;
    virtual QCoro::Task<void> acceptPendingSwitch() = 0;
    virtual QCoro::Task<void> cancelPendingSwitch() = 0;
    virtual QCoro::Task<void> requestSync() = 0;
    virtual QCoro::Task<void> revokeDevice(QString deviceId) = 0;
    virtual QCoro::Task<QString> deleteAccount(QString confirm) = 0;
};

// The backend over the process's account service and sync engine.
class EngineAccountBackend final : public AccountActionsBackend {
  public:
    EngineAccountBackend(std::shared_ptr<sync::AccountService> account, sync::SyncController& controller)
        : account_(std::move(account)), controller_(controller) {}
    std::optional<sync::AccountUser> currentUser() const override { return account_->currentUser(); }
    QCoro::Task<sync::SignOutResult> signOut(bool force) override;
    QCoro::Task<std::optional<sync::PendingAccountSwitch>> pendingSwitch() override;
    QCoro::Task<void> acceptPendingSwitch() override;
    QCoro::Task<void> cancelPendingSwitch() override;
    QCoro::Task<void> requestSync() override;
    QCoro::Task<void> revokeDevice(QString deviceId) override;
    QCoro::Task<QString> deleteAccount(QString confirm) override;

  private:
    std::shared_ptr<sync::AccountService> account_;
    sync::SyncController& controller_;
};

// The text the delete-account dialog asks for and the server is sent: the e-mail, else the user id.
QString deleteAccountConfirmText(const sync::AccountUser& user);

// The window's entry point for what the user does with the account: each flow asks its confirmations,
// runs the account-change guards, calls the account and the engine and reports the outcome as a toast.
// A flow whose window has gone while it waited ends quietly with false.
class AccountActions {
  public:
    using Guard = std::function<QCoro::Task<bool>()>;
    // The delete-account dialog: true when the person confirmed with the right text (the kit dialog when
    // none is given).
    using DeleteDialog = std::function<QCoro::Task<bool>(QWidget* context, sync::AccountUser user)>;

    AccountActions(std::shared_ptr<AccountActionsBackend> backend,
                   std::shared_ptr<varnholt::VhToastQueue> toasts, DeleteDialog deleteDialog = {});

    QCoro::Task<bool> signOut(QWidget* context);
    QCoro::Task<bool> resolvePendingSwitch(QWidget* context);
    QCoro::Task<bool> syncNow();
    QCoro::Task<bool> runGuards(QWidget* context);
    QCoro::Task<bool> revokeDevice(QWidget* context, sync::AccountDevice device);
    QCoro::Task<bool> deleteAccount(QWidget* context);

    // A guard runs before the account changes (the editor saves the open note); the id removes it.
    qint64 addGuard(Guard guard);
    void removeGuard(qint64 id);

  private:
    void toast(const QPointer<QWidget>& context, const QString& message, bool success);
    void failed(const QPointer<QWidget>& context, QStringView what, const std::exception_ptr& error);

    std::shared_ptr<AccountActionsBackend> backend_;
    std::shared_ptr<varnholt::VhToastQueue> toasts_;
    DeleteDialog deleteDialog_;
    std::vector<std::pair<qint64, Guard>> guards_;
    qint64 nextGuard_ = 1;
};

// The desktop kit's confirmation as a modal dialog: true only when confirmed.
QCoro::Task<bool> showConfirmDialog(QWidget* context, QString title, QString message, QString confirmLabel,
                                    std::optional<QString> cancelLabel = std::nullopt);

}  // namespace pebbla::board
