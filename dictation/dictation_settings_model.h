#pragma once

#include "dictation/ai_provider.h"
#include "dictation/dictation_recorder.h"
#include "platform/vault/secret_vault.h"
#include "settings/settings_store.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace pebbla::dictation {

class DictationGate;

// One added provider as the settings section shows it.
struct ProviderRow {
    AiProvider provider = AiProvider::openai;
    bool enabled = true;
    std::optional<QString> apiKey;
    std::optional<QString> model;
    bool hasKey() const { return apiKey && !apiKey->isEmpty(); }
    // On and with a key: what the provider drop-down offers.
    bool ready() const { return enabled && hasKey(); }
    friend bool operator==(const ProviderRow&, const ProviderRow&) = default;
};

enum class ProviderSaveResult { saved, failed, vaultFailed };

// The state behind the dictation settings section. Every change is written at once, re-read and
// followed by a gate refresh, so the section never shows a write that failed and the editor's dictate
// action follows at once. Listeners hear `changed` after each step until the model is disposed.
class DictationSettingsModel : public QObject {
    Q_OBJECT
  public:
    DictationSettingsModel(settings::SettingsStore store, platform::SecretVault& vault,
                           std::shared_ptr<DictationRecorder> recorder, DictationGate* gate,
                           QObject* parent = nullptr);
    ~DictationSettingsModel() override;

    bool loaded() const { return loaded_; }
    bool failed() const { return failed_; }
    bool dictationEnabled() const { return dictationEnabled_; }
    const QList<ProviderRow>& rows() const { return rows_; }
    const ProviderRow* rowFor(AiProvider provider) const;
    const std::optional<AiProvider>& chosenProvider() const { return chosen_; }
    const std::optional<RecorderCheck>& recorderCheck() const { return recorderCheck_; }
    const std::optional<platform::VaultStatus>& vaultStatus() const { return vaultStatus_; }
    bool disposed() const { return disposed_; }
    // The providers not added yet, in provider order.
    QList<AiProvider> providersNotAdded() const;

    QCoro::Task<void> load();
    QCoro::Task<void> reload();
    // Runs the change, then reloads; false when the change failed (logged).
    QCoro::Task<bool> runAndReload(std::function<QCoro::Task<void>()> change);
    QCoro::Task<ProviderSaveResult> saveProvider(AiProvider provider, QString keyText, QString modelText);
    QCoro::Task<ProviderSaveResult> removeProviderData(AiProvider provider);

    // The section's changes, each through runAndReload.
    QCoro::Task<bool> setDictationEnabled(bool enabled);
    QCoro::Task<bool> setProviderEnabled(AiProvider provider, bool enabled);
    // none is Automatic.
    QCoro::Task<bool> chooseProvider(std::optional<AiProvider> provider);

    // Stops telling listeners; the dialog's closing calls it.
    void dispose();

  signals:
    void changed();

  private:
    struct Snapshot {
        QList<ProviderRow> rows;
        std::optional<AiProvider> chosen;
    };
    static QCoro::Task<Snapshot> readRows(settings::SettingsStore store);
    void notify();
    void markVaultUnavailable();

    settings::SettingsStore store_;
    platform::SecretVault* vault_;
    std::shared_ptr<DictationRecorder> recorder_;
    QPointer<DictationGate> gate_;
    bool loaded_ = false;
    bool failed_ = false;
    bool dictationEnabled_ = true;
    QList<ProviderRow> rows_;
    std::optional<AiProvider> chosen_;
    std::optional<RecorderCheck> recorderCheck_;
    std::optional<platform::VaultStatus> vaultStatus_;
    bool disposed_ = false;
};

}  // namespace pebbla::dictation
