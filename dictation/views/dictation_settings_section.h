#pragma once

#include "dictation/ai_provider.h"
#include "dictation/dictation_recorder.h"
#include "dictation/dictation_settings_model.h"
#include "kits/brisquel/icons/bq_icons.h"
#include "kits/brisquel/overlays/bq_overlay.h"
#include "l10n/app_localizations.h"
#include "platform/vault/secret_vault.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace pebbla::varnholt {
class VhTextField;
class VhToastQueue;
}  // namespace pebbla::varnholt

namespace pebbla::dictation {

// The system this build runs on, as the section words its lines.
DictationSystem runningDictationSystem();

// The key storage line for a vault status; empty while the status is not known.
QString vaultStatusText(const std::optional<platform::VaultStatus>& status, DictationSystem system,
                        const l10n::AppLocalizations& texts);
// The microphone status line for a readiness check.
QString recorderStatusText(const RecorderCheck& check, DictationSystem system,
                           const l10n::AppLocalizations& texts);
// The hint of an empty key field: where the provider's keys begin, then an ellipsis.
QString keyFormatHint(AiProvider provider);

// A toast of the window's queue: error when `error`, else success.
void showOutcomeToast(varnholt::VhToastQueue* toasts, QWidget* context, const QString& message, bool error);

struct DictationSectionServices {
    DictationSettingsModel* model = nullptr;
    varnholt::VhToastQueue* toasts = nullptr;
    std::function<QCoro::Task<bool>(QUrl)> openLink;
    DictationSystem system = runningDictationSystem();
};

// The dictation section of the settings dialog. Every change is written at once and re-read; nothing
// waits for a Save of the whole section.
class DictationSection : public QWidget {
    Q_OBJECT
  public:
    explicit DictationSection(DictationSectionServices services, QWidget* parent = nullptr);

    DictationSettingsModel& model() const { return *services_.model; }

    QCoro::Task<void> addProvider();
    QCoro::Task<void> editProvider(AiProvider provider, bool isNew);
    QCoro::Task<void> removeProvider(AiProvider provider);
    // Runs a change and tells the user when it failed.
    QCoro::Task<void> runOrToast(QCoro::Task<bool> change);

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void refresh();
    void rebuild();
    void restoreFocus(const QString& key);
    void start(QCoro::Task<void> task, QStringView what);
    QWidget* statusLine(bool good, brisquel::BqIcons goodIcon, const QString& text, const QString& key);
    QWidget* providerRow(const ProviderRow& row);

    DictationSectionServices services_;
    QVBoxLayout* column_ = nullptr;
};

// The provider dialog's content: the key and model fields and their help. The dialog's buttons follow
// `canSave()` and `saving()`.
class DictationProviderDialog : public QWidget {
    Q_OBJECT
  public:
    struct Options {
        AiProvider provider = AiProvider::openai;
        bool isNew = false;
        bool hasSavedKey = false;
        std::optional<QString> savedModel;
        std::function<QCoro::Task<ProviderSaveResult>(QString key, QString model)> save;
        // The vault status to word a vault failure with.
        std::function<std::optional<platform::VaultStatus>()> vaultStatus;
        DictationSystem system = runningDictationSystem();
    };

    DictationProviderDialog(Options options, const l10n::AppLocalizations& texts, QWidget* parent = nullptr);

    const Options& options() const { return options_; }
    varnholt::VhTextField* keyField() const { return key_; }
    varnholt::VhTextField* modelField() const { return model_; }
    bool saving() const { return saving_; }
    const std::optional<QString>& errorText() const { return error_; }
    bool canSave() const;
    // Saves when allowed; closes the dialog's route with true once saved.
    QCoro::Task<void> save();
    void attach(const brisquel::BqRoute& route) { route_ = route; }

    // Opens the dialog over `context`; true when it closed after a save.
    static QCoro::Task<bool> show(QWidget* context, Options options);

  signals:
    void changed();

  private:
    void setError(std::optional<QString> error);

    Options options_;
    const l10n::AppLocalizations* texts_;
    varnholt::VhTextField* key_ = nullptr;
    varnholt::VhTextField* model_ = nullptr;
    bool saving_ = false;
    std::optional<QString> error_;
    brisquel::BqRoute route_;
};

// The section the settings dialog shows for dictation, over a model it owns with the dialog: built on
// first use, loaded once, disposed when the dialog goes.
QWidget* buildDictationSection(QWidget* dialog,
                               std::function<DictationSettingsModel*(QObject* owner)> makeModel,
                               DictationSectionServices services, QWidget* parent);

}  // namespace pebbla::dictation
