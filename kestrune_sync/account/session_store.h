#pragma once

#include "kestrune_sync/account/session_record.h"
#include "platform/runtime/named_error.h"
#include "platform/runtime/scheduler.h"
#include "platform/vault/keychain_vault.h"

#include <qcoro/qcorotask.h>

#include <chrono>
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

// The keychain refused, failed or did not answer in time. The sign-in screen tells the no-keyring case
// apart; the code is the platform's error name ("NoBackendAvailable", "timeout"), never a secret.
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
// every failure reaches the caller. A step that does not answer within 10 s fails, so a stuck keyring
// cannot hold start-up or the sign-in screen.
class KeychainSessionStore final : public SessionStore {
  public:
    static constexpr std::chrono::milliseconds kStepLimit{10000};

    explicit KeychainSessionStore(
        std::shared_ptr<platform::SecureStore> store = std::make_shared<platform::QtKeychainStore>(),
        runtime::Scheduler& scheduler = runtime::systemScheduler());

    QCoro::Task<std::optional<SessionRecord>> readSession() override;
    QCoro::Task<void> writeSession(SessionRecord session) override;
    QCoro::Task<void> clearSession() override;
    QCoro::Task<QString> deviceId() override;

  private:
    enum class Step { read, write, remove };
    // Throws KeychainException for a failure or a step past its limit; a missing entry is no failure.
    QCoro::Task<std::optional<QString>> run(Step step, QString key, QString value = {});

    std::shared_ptr<platform::SecureStore> store_;
    runtime::Scheduler& scheduler_;
};

}  // namespace pebbla::sync
