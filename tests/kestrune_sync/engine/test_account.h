#pragma once

#include "kestrune_sync/account/low_delay_http.h"
#include "kestrune_sync/engine/sync_account.h"
#include "kestrune_sync/json.h"

#include <QNetworkAccessManager>

#include <memory>
#include <optional>

namespace pebbla::test {

// The account side for engine tests: a session minted by the test server's admin API, the authorised
// call with one refresh on an expired token, and switches for going offline. Session loss clears the
// session and tells the engine, as the account service does.
class TestSyncAccount final : public sync::SyncAccount {
  public:
    TestSyncAccount(QUrl base, std::string adminToken, QString deviceId);

    // Mints tokens for (user, this device) and signs in; the engine hears of the new user.
    void signIn(const QString& userId);
    // Forgets the session here only (as a session the server refused would).
    void dropSession();
    void setOffline(bool offline) { offline_ = offline; }

    std::optional<QString> currentUserId() const override;
    data::Subscription subscribeUsers(std::function<void(std::optional<QString>)> listener) override;
    QCoro::Task<QString> deviceId() override;
    QCoro::Task<void> restoreSession() override { co_return; }
    QUrl baseUrl() const override { return base_; }
    QCoro::Task<sync::SyncHttpReply> authorised(sync::SyncHttpRequest request) override;
    QCoro::Task<QString> accessToken() override;
    QCoro::Task<void> logout() override;
    QCoro::Task<QString> deleteAccount(QString confirm) override;

    // Authorised calls that reached the network.
    int requests = 0;

    // A blocking admin call (test set-up only).
    sync::Json admin(const QByteArray& method, const QString& call,
                     const sync::Json& body = sync::Json::object());

  private:
    struct Session {
        QString userId;
        QString access;
        QString refresh;
    };
    QCoro::Task<sync::SyncHttpReply> send(sync::SyncHttpRequest request, QString token);
    QCoro::Task<void> refresh();
    void setSession(std::optional<Session> session);

    QUrl base_;
    std::string adminToken_;
    QString deviceId_;
    bool offline_ = false;
    std::optional<Session> session_;
    std::shared_ptr<data::ListenerHub<std::optional<QString>>> users_ =
        data::ListenerHub<std::optional<QString>>::create();
    QNetworkAccessManager network_;  // the admin calls
    sync::LowDelayHttpClient http_;
};

}  // namespace pebbla::test
