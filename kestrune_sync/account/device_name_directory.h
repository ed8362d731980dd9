#pragma once

#include "kestrune_sync/account/account_service.h"

#include <map>

namespace pebbla::sync {

// The names of the account's devices by device id, for the notices about changes made on another device.
// Follows the signed-in user: a change of user drops the names at once and fetches the new list.
class DeviceNameDirectory : public std::enable_shared_from_this<DeviceNameDirectory> {
  public:
    static constexpr std::chrono::milliseconds kRefreshThrottle{30000};

    DeviceNameDirectory(std::shared_ptr<AccountService> account, runtime::Clock& clock);

    // Follows the account's user stream and fetches the list for the user signed in now.
    void start();
    // Signed in: the cached name, or none; an unknown id fetches the list in the background unless a
    // fetch started less than 30 s ago. Signed out: none.
    std::optional<QString> name(const QString& deviceId);
    // One fetch of the list. A failure is logged and keeps the names.
    QCoro::Task<void> refresh();

    const std::optional<QString>& heldUserId() const { return userId_; }

  private:
    std::shared_ptr<AccountService> account_;
    runtime::Clock& clock_;
    std::optional<QString> userId_;
    std::map<QString, QString> names_;
    std::optional<qint64> lastFetchMs_;
    data::Subscription userChanges_;
};

}  // namespace pebbla::sync
