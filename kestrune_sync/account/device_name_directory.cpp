/*
 * Caches the device names of one user and refills them from the account service. start() refreshes
 * on each user change, name() answers from the map and may start a background fetch, and refresh()
 * replaces the map. userId_ says whose names are held, so it is compared with the current user
 * before they are used. The object must be owned by a shared_ptr, because it reaches itself
 * through weak_from_this().
 */
#include "kestrune_sync/account/device_name_directory.h"

#include "platform/runtime/boundary.h"
#include "platform/runtime/log.h"

namespace pebbla::sync {

DeviceNameDirectory::DeviceNameDirectory(std::shared_ptr<AccountService> account, runtime::Clock& clock)
    : account_(std::move(account)), clock_(clock) {}

void DeviceNameDirectory::start() {
    // A strong pointer here would be held by the object's own subscription and could keep it alive
    // for good.
    std::weak_ptr<DeviceNameDirectory> weak = weak_from_this();
    userChanges_ = account_->onUserChanged([weak](const std::optional<AccountUser>&) {
        if (auto self = weak.lock())
            runtime::startDetached(runtime::area::conta, u"falha ao ler os aparelhos", self->refresh());
    });
    if (account_->currentUser())
        runtime::startDetached(runtime::area::conta, u"falha ao ler os aparelhos", refresh());
}

std::optional<QString> DeviceNameDirectory::name(const QString& deviceId) {
    const std::optional<AccountUser> user = account_->currentUser();
    if (!user) return std::nullopt;
    if (userId_ == user->id) {
        if (const auto found = names_.find(deviceId); found != names_.end()) return found->second;
    }
    // The throttle holds only for the same user: an unknown id 10 s after a fetch gives none
    // without a new one, while a changed user is fetched at once.
    const bool throttled =
        userId_ == user->id && lastFetchMs_ && clock_.nowMs() - *lastFetchMs_ < kRefreshThrottle.count();
    if (!throttled) runtime::startDetached(runtime::area::conta, u"falha ao ler os aparelhos", refresh());
    return std::nullopt;
}

QCoro::Task<void> DeviceNameDirectory::refresh() {
    // Keeps the object alive across the co_await below, even if its owner lets go meanwhile.
    const std::shared_ptr<DeviceNameDirectory> keep = weak_from_this().lock();
    const std::optional<AccountUser> user = account_->currentUser();
    const std::optional<QString> userId = user ? std::optional<QString>(user->id) : std::nullopt;
    if (userId != userId_) {
        names_.clear();
        userId_ = userId;
        lastFetchMs_.reset();
    }
    if (!userId) co_return;
    // Set before the wait, so lookups during a fetch do not start another, and a failed fetch also
    // counts for the throttle.
    lastFetchMs_ = clock_.nowMs();
    try {
        auto listing = account_->listDevices();
        const std::vector<AccountDevice> devices = co_await std::move(listing);
        const std::optional<AccountUser> now = account_->currentUser();
        // The user may have changed during the wait; a list that belongs to the earlier one is
        // dropped.
        if (!now || now->id != *userId || userId_ != userId) co_return;
        names_.clear();
        for (const AccountDevice& device : devices) names_[device.id] = device.name;
    } catch (...) {
        // Logs only the kind of the error, not its text.
        runtime::logFailure(runtime::area::conta, u"falha ao ler os aparelhos",
                            runtime::errorKindName(std::current_exception()));
    }
}

}  // namespace pebbla::sync
