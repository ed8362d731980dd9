#pragma once

#include "data/listeners.h"
#include "kestrune_sync/account/account_calls.h"
#include "kestrune_sync/account/api_client.h"
#include "kestrune_sync/account/device_descriptor.h"
#include "kestrune_sync/account/profile_photo_cache.h"
#include "kestrune_sync/account/session_store.h"
#include "kestrune_sync/account/sign_in.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/scheduler.h"
#include "platform/runtime/serial_queue.h"
#include "platform/runtime/shared_result.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pebbla::sync {

struct AccountProfile {
    AccountUser user;
    std::optional<QString> photoUrl;
    bool photoHidden = false;

    static AccountProfile of(const SessionRecord& session) {
        return {session.user, session.photoUrl, session.photoHidden};
    }
    bool operator==(const AccountProfile&) const = default;
};

// One of the account's devices, as the devices list shows it.
struct AccountDevice {
    QString id;
    QString appId;
    QString platform;
    QString name;
    UtcMicros lastSeenAt{};
    bool current = false;

    // Every key is required; throws SyncFormatException.
    static AccountDevice fromJson(const Json& json);
    bool operator==(const AccountDevice&) const = default;
};

// The process-wide owner of the signed-in account: it restores the stored session, signs in, hands out
// access tokens through one shared refresh, runs the account's server calls and publishes the user and
// the profile. Every write and clear of the stored session runs on its one-at-a-time chain.
//
// A session generation, raised by sign-in, adoption and clearing, ties each refresh to the session it
// began with: a refresh that completes after a sign-out, or after another sign-in, neither writes nor
// adopts its tokens.
class AccountService final : public AccountCalls, public std::enable_shared_from_this<AccountService> {
  public:
    static constexpr std::chrono::milliseconds kRefreshMargin{60000};
    static constexpr std::chrono::milliseconds kProviderSignOutLimit{2000};

    struct Inputs {
        std::shared_ptr<AccountApiClient> api;
        std::shared_ptr<SessionStore> store;
        DeviceDescriptor device;
        std::shared_ptr<SignInProvider> google;
        std::shared_ptr<SignInProvider> apple = std::make_shared<AppleSignInProvider>();
        std::shared_ptr<ProfilePhotoCache> photos;
        runtime::Clock* clock = nullptr;          // the system clock when none
        runtime::Scheduler* scheduler = nullptr;  // the system scheduler when none
    };
    explicit AccountService(Inputs inputs);

    // Loads the stored session once; later calls do nothing. A keychain failure reaches the caller and a
    // later call tries again.
    QCoro::Task<void> restore() override;
    bool restored() const { return restored_; }
    QCoro::Task<SignInResult> signIn(QString provider);
    QCoro::Task<QString> deviceId() override;

    const std::optional<SessionRecord>& currentSession() const { return current_; }
    std::optional<AccountUser> currentUser() const override;
    QString serverBaseUrl() const override { return api_->baseUrl(); }
    const DeviceDescriptor& device() const { return device_; }
    AccountApiClient& api() { return *api_; }
    ProfilePhotoCache* photos() const { return photos_.get(); }

    // Changes only; no replay of the last value.
    data::Subscription onUserChanged(
        std::function<void(const std::optional<AccountUser>&)> listener) override;
    data::Subscription onProfileChanged(std::function<void(const std::optional<AccountProfile>&)> listener);

    QCoro::Task<void> setPhotoHidden(bool hidden);
    // Without a native Google component the photo address comes with the sign-in: nothing to restore.
    QCoro::Task<void> restorePhoto();
    // Both providers sign out at once; the wait ends after at most 2 s. Never fails.
    QCoro::Task<void> signOutProviders();

    // ---- tokens and authorised calls ----
    QCoro::Task<QString> accessToken(bool force = false) override;
    QCoro::Task<QString> refreshShared();
    // call(token); a 401 "token_expired" refreshes once and retries; any other 401 ends the session
    // (SyncSessionLostException). Account variant: a 401 of the retry reaches the caller.
    QCoro::Task<ApiResponse> authorized(Call call);
    // The sync engine's variant: a 401 of the retry also ends the session.
    QCoro::Task<ApiResponse> authorizedSync(Call call) override;
    // method and path as AccountApiClient::request, with the bearer token filled in (sync variant).
    QCoro::Task<ApiResponse> syncRequest(QByteArray method, QString path, ApiRequestOptions options) override;
    QCoro::Task<void> sessionLost(QString reason);
    // Drops the session here and in the store and empties the photo cache. Both streams hear "none" also
    // when the keychain refuses the delete; the error then reaches the caller.
    QCoro::Task<void> clearLocalSession();
    QCoro::Task<void> runSerially(std::function<QCoro::Task<void>()> operation);

    // ---- leaving the account and its devices ----
    QCoro::Task<void> logout() override;
    QCoro::Task<QString> deleteAccount(QString confirm) override;
    QCoro::Task<std::vector<AccountDevice>> listDevices();
    QCoro::Task<void> revokeDevice(QString deviceId);

    quint64 sessionGeneration() const { return generation_; }

  private:
    QCoro::Task<QString> refresh();
    QCoro::Task<void> runRefresh(runtime::SharedResult<QString> result, quint64 id);
    QCoro::Task<ApiResponse> authorizedCall(Call call, bool syncVariant);
    // sessionLost, but only while the session of `generation` is still the current one.
    QCoro::Task<void> sessionLostSince(QString reason, quint64 generation);
    QString tokenOfChangedSession(const SessionRecord& old) const;
    void publish();

    std::shared_ptr<AccountApiClient> api_;
    std::shared_ptr<SessionStore> store_;
    DeviceDescriptor device_;
    std::shared_ptr<SignInProvider> google_;
    std::shared_ptr<SignInProvider> apple_;
    std::shared_ptr<ProfilePhotoCache> photos_;
    runtime::Clock& clock_;
    runtime::Scheduler& scheduler_;

    std::optional<SessionRecord> current_;
    quint64 generation_ = 0;
    bool restored_ = false;
    std::optional<runtime::SharedResult<void>> restoring_;
    std::optional<runtime::SharedResult<QString>> pendingRefresh_;
    quint64 pendingRefreshId_ = 0;
    QString pendingRefreshUser_;  // whose session the pending refresh renews
    runtime::SerialQueue chain_;
    std::shared_ptr<data::ListenerHub<std::optional<AccountUser>>> users_ =
        data::ListenerHub<std::optional<AccountUser>>::create();
    std::shared_ptr<data::ListenerHub<std::optional<AccountProfile>>> profiles_ =
        data::ListenerHub<std::optional<AccountProfile>>::create();
};

}  // namespace pebbla::sync
