#pragma once

#include "kestrune_sync/account/account_calls.h"
#include "kestrune_sync/engine/sync_account.h"

#include <memory>

namespace pebbla::sync {

// The sync engine's view of the signed-in account, over the account service: the user and its changes,
// the device id, and requests made with the session's token under the sync rules.
class AccountSyncLink final : public SyncAccount {
  public:
    explicit AccountSyncLink(std::shared_ptr<AccountCalls> account) : account_(std::move(account)) {}

    std::optional<QString> currentUserId() const override;
    data::Subscription subscribeUsers(std::function<void(std::optional<QString>)> listener) override;
    QCoro::Task<QString> deviceId() override;
    QCoro::Task<void> restoreSession() override;
    QUrl baseUrl() const override;
    // Answers of status 400 and above arrive as the account service's SyncApiException.
    QCoro::Task<SyncHttpReply> authorised(SyncHttpRequest request) override;
    QCoro::Task<QString> accessToken() override;
    QCoro::Task<void> logout() override;
    QCoro::Task<QString> deleteAccount(QString confirm) override;

  private:
    std::shared_ptr<AccountCalls> account_;
};

}  // namespace pebbla::sync
