#pragma once

#include "dictation/ai_provider.h"
#include "dictation/stop_signal.h"
#include "dictation/transcription_client.h"
#include "l10n/app_languages.h"
#include "platform/runtime/scheduler.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace pebbla::platform {
class SecretVault;
}
namespace pebbla::settings {
class SettingsStore;
}

namespace pebbla::dictation {

// Developer builds: the API base that PEBBLA_DEV_AI_BASE_URL names, for every provider. Only an https
// address, or an http one on the loopback interface (the local test servers), is taken; anything else
// gives none. The delivered build never reads it.
inline constexpr const char* kDeveloperAiBaseVariable = "PEBBLA_DEV_AI_BASE_URL";
std::optional<QString> parseApiBaseOverride(const QString& value);

// The stored provider preferences, read by their rules.
struct AiProviderPrefs {
    bool dictationEnabled = true;
    std::optional<AiProvider> chosen;
    QList<AiProvider> added;
};

// Picks the provider a dictation uses and builds its client. Preferences come from the settings store;
// the providers' keys from the secret vault, and no key is ever logged.
class AiProviderResolver {
  public:
    AiProviderResolver(std::function<std::shared_ptr<settings::SettingsStore>()> settings,
                       platform::SecretVault& vault, runtime::Scheduler& scheduler,
                       std::optional<QString> apiBaseOverride);
    ~AiProviderResolver();

    QCoro::Task<AiProviderPrefs> readPrefs();
    // In the added list, switched on, with a key that is present and not empty.
    QCoro::Task<bool> isUsable(AiProvider provider);
    // The chosen provider when usable, else the first usable one of the added list; none when none is.
    QCoro::Task<std::optional<AiProvider>> resolve();
    // Throws AiClientException(noApiKey) when no provider is usable.
    QCoro::Task<TranscriptionClient> buildClient();

    const std::optional<QString>& apiBaseOverride() const { return apiBaseOverride_; }
    std::shared_ptr<settings::SettingsStore> settings() const { return settings_(); }

  private:
    QNetworkAccessManager& http();

    std::function<std::shared_ptr<settings::SettingsStore>()> settings_;
    platform::SecretVault& vault_;
    runtime::Scheduler& scheduler_;
    std::optional<QString> apiBaseOverride_;
    std::unique_ptr<QNetworkAccessManager> http_;
};

// Transcribes a recording with the resolved provider in the app's language.
class TranscriptionService {
  public:
    explicit TranscriptionService(AiProviderResolver& resolver);
    virtual ~TranscriptionService() = default;

    AiProviderResolver& resolver() { return resolver_; }
    // The stored app language, else the platform's preferred locales, else English.
    QCoro::Task<l10n::AppLanguages> appLanguage();
    // Throws AiClientException, or passes other errors on.
    virtual QCoro::Task<QString> transcribe(QString filePath, StopSignal stop);

  private:
    AiProviderResolver& resolver_;
};

}  // namespace pebbla::dictation
