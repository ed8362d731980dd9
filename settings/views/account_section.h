#pragma once

// moc reads the compiler's predefined macros, among them `linux`, which the account headers use as a name.
#ifndef Q_MOC_RUN
#include "kestrune_sync/account/account_service.h"
#include "kestrune_sync/wire.h"
#endif

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QVBoxLayout;

namespace pebbla::board {
class AccountActions;
}
namespace pebbla::l10n {
class KestruneSyncLocalizations;
}
namespace pebbla::runtime {
class Clock;
}
namespace pebbla::sync {
class SyncController;
}

namespace pebbla::settings {

// What the account section reaches: the account and its status, the window's account actions and the
// sign-in dialog.
struct AccountSectionServices {
    sync::AccountService* account = nullptr;
    sync::SyncController* controller = nullptr;
    board::AccountActions* actions = nullptr;
    std::function<void(QWidget* context)> openSignIn;
    runtime::Clock* clock = nullptr;  // the status line's "now"; the system clock when none
};

// The devices the section lists: only this app's, the current device first, then newest seen first.
std::vector<sync::AccountDevice> listedDevices(std::vector<sync::AccountDevice> devices);
// "Seen on 31/12/2026 21:04", with "Mac · " (or Windows, Linux) in front for a computer.
QString deviceSeenLine(const sync::AccountDevice& device, const l10n::KestruneSyncLocalizations& texts,
                       QStringView localeName);
// Whether a device is a computer (a laptop icon, "This computer").
bool isDesktopDevice(const sync::AccountDevice& device);

// The account section of the settings: the signed-in account with its sync status, its devices and the
// rows to sign out and to delete the account; signed out, the sign-in.
class AccountSettingsSection : public QWidget {
    Q_OBJECT
  public:
    AccountSettingsSection(AccountSectionServices services, QWidget* parent = nullptr);
    ~AccountSettingsSection() override;

    // None while loading.
    const std::optional<std::vector<sync::AccountDevice>>& devices() const { return devices_; }
    bool devicesFailed() const { return devicesFailed_; }
    bool syncingNow() const { return syncingNow_; }
    bool signedIn() const { return profile_.has_value(); }
    QCoro::Task<void> loadDevices();
    // A new sync status (the controller's stream arrives here).
    void showStatus(const sync::SyncStatus& status);

  signals:
    // The devices list was shown anew (loaded, failed or cleared).
    void devicesShown();

  private:
    void rebuild();
    void rebuildDevices();
    void refreshStatus();
    QCoro::Task<void> runSyncNow();
    QCoro::Task<void> runResolve();
    QCoro::Task<void> runRevoke(sync::AccountDevice device);
    QWidget* buildSignedIn();
    QWidget* buildSignedOut();
    QWidget* buildDeviceRow(const sync::AccountDevice& device, QWidget* parent);

    AccountSectionServices services_;
    std::optional<sync::AccountProfile> profile_;
    sync::SyncStatus status_;
    std::optional<std::vector<sync::AccountDevice>> devices_;
    bool devicesFailed_ = false;
    bool syncingNow_ = false;
    quint64 loads_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    data::Subscription profileSubscription_;
    QMetaObject::Connection statusConnection_;
    QVBoxLayout* column_ = nullptr;
    QPointer<QWidget> content_;
    QPointer<QWidget> devicesBox_;
    QPointer<QWidget> statusRow_;
};

}  // namespace pebbla::settings
