#pragma once

#include "platform/vault/secret_vault.h"

#include <QHash>

namespace pebbla::platform {

// Developer builds only: the vault as a JSON object of texts in one file ("secrets.json" in the
// developer data folder), readable by its owner alone. The delivered build does not contain it.
class FileSecretVault final : public SecretVault {
  public:
    explicit FileSecretVault(QString filePath);

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;
    QCoro::Task<VaultStatus> probe() override;

    const QString& filePath() const { return filePath_; }

  private:
    QHash<QString, QString> load() const;
    // Throws VaultUnavailableException when the file cannot be written.
    void save(const QHash<QString, QString>& entries) const;

    QString filePath_;
};

}  // namespace pebbla::platform
