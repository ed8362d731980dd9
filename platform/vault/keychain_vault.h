#pragma once

#include "platform/runtime/scheduler.h"
#include "platform/vault/secret_vault.h"

#include <chrono>
#include <memory>

namespace pebbla::platform {

// One operation of the platform's secure key-value store.
struct SecureStoreResult {
    enum class Status { ok, notFound, noBackend, failed };
    Status status = Status::ok;
    QString code;  // the platform's error code, for the log (never the secret)
    std::optional<QString> text;
};

// The platform's secure key-value store: texts under keys, readable while the session is unlocked.
class SecureStore {
  public:
    virtual ~SecureStore() = default;
    virtual QCoro::Task<SecureStoreResult> read(QString key) = 0;
    virtual QCoro::Task<SecureStoreResult> write(QString key, QString value) = 0;
    virtual QCoro::Task<SecureStoreResult> remove(QString key) = 0;
};

// The Secret Service through qtkeychain, under the service name "Pebbla". Its insecure fallback (a
// plain file when no keyring answers) stays off: no keyring means no secrets.
class QtKeychainStore final : public SecureStore {
  public:
    static inline const QString kService = QStringLiteral("Pebbla");
    QCoro::Task<SecureStoreResult> read(QString key) override;
    QCoro::Task<SecureStoreResult> write(QString key, QString value) override;
    QCoro::Task<SecureStoreResult> remove(QString key) override;
};

// The vault over the secure store: every write and delete step within 10 s, failures as
// VaultUnavailableException, reads that never fail, and the probe.
class KeychainSecretVault final : public SecretVault {
  public:
    static constexpr std::chrono::milliseconds kStepLimit{10000};

    explicit KeychainSecretVault(std::shared_ptr<SecureStore> store = std::make_shared<QtKeychainStore>(),
                                 runtime::Scheduler& scheduler = runtime::systemScheduler());

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;
    QCoro::Task<VaultStatus> probe() override;

  private:
    QCoro::Task<std::optional<SecureStoreResult>> limited(QCoro::Task<SecureStoreResult> step);
    // Throws VaultUnavailableException after logging "<failed>" + the code or "<late>" + the kind.
    QCoro::Task<void> removeStep(QString key, QString failedLine, QString lateLine);

    std::shared_ptr<SecureStore> store_;
    runtime::Scheduler& scheduler_;
};

}  // namespace pebbla::platform
