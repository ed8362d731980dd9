#pragma once

#include "platform/runtime/named_error.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <atomic>
#include <optional>

namespace pebbla::platform {

// Why secrets cannot be kept: the system has no keyring service at all, or the one it has failed.
enum class VaultProblem { noKeyring, unavailable };
QString memberName(VaultProblem problem);

// The probe's answer: no problem means the vault works.
struct VaultStatus {
    std::optional<VaultProblem> problem;
    bool ok() const { return !problem; }
    // "ok", or "unavailable(" + the problem's name + ")".
    QString toString() const;
    friend bool operator==(const VaultStatus&, const VaultStatus&) = default;
};

// A write or delete that failed. Its text form is always "VaultUnavailableException(unavailable)"; the
// no-keyring case is only told apart for the probe.
class VaultUnavailableException : public runtime::NamedError {
  public:
    explicit VaultUnavailableException(bool noKeyring = false) : noKeyring_(noKeyring) {}
    QString typeName() const override { return QStringLiteral("VaultUnavailableException"); }
    QString detail() const override { return QStringLiteral("unavailable"); }
    bool noKeyring() const { return noKeyring_; }

  private:
    bool noKeyring_;
};

// Small secrets of the app (the AI providers' keys) in the system's secure store.
class SecretVault {
  public:
    static inline const QString kProbeKey = QStringLiteral("pebbla_vault_probe");

    virtual ~SecretVault() = default;
    // Never fails: a failure is logged and reads as none.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    // Throw VaultUnavailableException.
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    virtual QCoro::Task<void> remove(QString key) = 0;
    // Never fails.
    virtual QCoro::Task<VaultStatus> probe() = 0;
};

// Process-wide counts for the developer hooks' state dump.
struct VaultCounters {
    static std::atomic<int> keychainVaultsConstructed;
    static std::atomic<int> keychainCalls;
    static std::atomic<int> fileVaultReads;
};

}  // namespace pebbla::platform
