#pragma once

#include "kestrune_sync/account/session_record.h"
#include "platform/runtime/named_error.h"
#include "platform/vault/keychain_vault.h"

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace pebbla::sync {

// Where the session and this installation's device id live between runs. The account service is its only
// writer and orders every write and clear.
class SessionStore {
  public:
    static inline const QString kSessionKey = QStringLiteral("kestrune_sync.session");
    static inline const QString kDeviceIdKey = QStringLiteral("kestrune_sync.device_id");

    virtual ~SessionStore() = default;
    // None when nothing is stored or the stored session is damaged.
    virtual QCoro::Task<std::optional<SessionRecord>> readSession() = 0;
    virtual QCoro::Task<void> writeSession(SessionRecord session) = 0;
    virtual QCoro::Task<void> clearSession() = 0;
    // The stored device id, made and stored on first use (and when the stored one is not well formed).
    virtual QCoro::Task<QString> deviceId() = 0;
};

// The keychain refused or failed. The sign-in screen tells the no-keyring case apart; the code is the
// platform's error name ("NoBackendAvailable", "AccessDenied"), never a secret.
class KeychainException : public runtime::NamedError {
  public:
    KeychainException(QString code, bool noKeyring) : code_(std::move(code)), noKeyring_(noKeyring) {}
    QString typeName() const override { return QStringLiteral("KeychainException"); }
    QString detail() const override { return code_; }
    const QString& code() const { return code_; }
    bool noKeyring() const { return noKeyring_; }

  private:
    QString code_;
    bool noKeyring_;
};

// The store in the system keychain, directly over the platform's secure store: unlike the secret vault,
// every failure reaches the caller. No step has a time limit: a locked keyring answers only once the user
// has dealt with its unlock prompt, and a session read given up early would leave sync off for the run.
class KeychainSessionStore final : public SessionStore {
  public:
    explicit KeychainSessionStore(
        std::shared_ptr<platform::SecureStore> store = std::make_shared<platform::QtKeychainStore>());

    QCoro::Task<std::optional<SessionRecord>> readSession() override;
    QCoro::Task<void> writeSession(SessionRecord session) override;
    QCoro::Task<void> clearSession() override;
    QCoro::Task<QString> deviceId() override;

  private:
    enum class Step { read, write, remove };
    // Throws KeychainException for a failure; a missing entry is no failure.
    QCoro::Task<std::optional<QString>> run(Step step, QString key, QString value = {});

    std::shared_ptr<platform::SecureStore> store_;
};

}  // namespace pebbla::sync
