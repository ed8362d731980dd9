#pragma once

#include "l10n/app_languages.h"
#include "platform/runtime/named_error.h"

#include <QList>
#include <QString>

#include <optional>

namespace pebbla::dictation {

// The speech-to-text providers, in this order everywhere they are listed. All three speak the same
// OpenAI-style "/audio/transcriptions" request.
enum class AiProvider { openai, groq, mistral };

const QList<AiProvider>& allAiProviders();
QString memberName(AiProvider provider);  // "groq"
std::optional<AiProvider> aiProviderFromName(const QString& name);
QString displayName(AiProvider provider);  // "Groq"
QString defaultModel(AiProvider provider);
// The provider's public API address followed by its path part ("https://api.groq.com/openai/v1").
QString defaultApiBase(AiProvider provider);

// The stored keys of one provider.
QString apiKeyKey(AiProvider provider);           // "ai_api_key_groq" (secret vault)
QString sttModelKey(AiProvider provider);         // "ai_stt_model_groq"
QString providerEnabledKey(AiProvider provider);  // "ai_provider_enabled_groq"

// "groq,nope,openai" gives groq, openai: unknown names are dropped, the stored order is kept.
QList<AiProvider> parseAddedProviders(const std::optional<QString>& stored);
// On unless the stored text is exactly "false" (dictation_enabled and every provider's switch).
bool readsAsOn(const std::optional<QString>& stored);

// The language code sent for an app language; none for Esperanto, which the services do not take, so
// the request leaves the field out and lets the service detect the language.
std::optional<QString> transcriptionLanguageCode(l10n::AppLanguages language);

enum class AiClientErrorKind {
    cancelled,
    noApiKey,
    noConnection,
    providerKeyRejected,
    providerLimitReached,
    requestFailed,
    sttNotSupported,
    timedOut
};
QString memberName(AiClientErrorKind kind);

// The one failure of a transcription; its text form is "AiClientException(kind)" and never holds the
// key, the address or the answer.
class AiClientException : public runtime::NamedError {
  public:
    explicit AiClientException(AiClientErrorKind kind) : kind_(kind) {}
    QString typeName() const override { return QStringLiteral("AiClientException"); }
    QString detail() const override { return memberName(kind_); }
    AiClientErrorKind kind() const { return kind_; }

  private:
    AiClientErrorKind kind_;
};

}  // namespace pebbla::dictation
