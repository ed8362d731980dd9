/*
 * Maps each provider to its fixed texts and builds its settings keys by putting its stored name
 * after a prefix. Reading goes the other way: a stored name is compared with the same texts, over
 * the one list of providers. The remaining functions turn an app language into the code a request
 * carries and an error kind into the text its exception shows. Nothing here keeps state beyond
 * constant tables.
 */
#include "dictation/ai_provider.h"

#include "settings/settings_keys.h"

namespace pebbla::dictation {

const QList<AiProvider>& allAiProviders() {
    static const QList<AiProvider> all{AiProvider::openai, AiProvider::groq, AiProvider::mistral};
    return all;
}

// These texts end the settings keys and are what the stored provider list is matched against, so
// changing one cuts the app off from what was saved under the old text.
QString memberName(AiProvider provider) {
    switch (provider) {
        case AiProvider::openai:
            return QStringLiteral("openai");
        case AiProvider::groq:
            return QStringLiteral("groq");
        case AiProvider::mistral:
            return QStringLiteral("mistral");
    }
    // Reached only by a value outside the enum. With no default case, the compiler can warn when a
    // new provider has no text here.
    return {};
}

// The match is exact and case-sensitive: "groq" is found, "Groq" and " groq" are not. A provider
// left out of allAiProviders() could not be read back, even with a name of its own.
std::optional<AiProvider> aiProviderFromName(const QString& name) {
    for (const AiProvider provider : allAiProviders()) {
        if (memberName(provider) == name) return provider;
    }
    return std::nullopt;
}

QString displayName(AiProvider provider) {
    switch (provider) {
        case AiProvider::openai:
            return QStringLiteral("OpenAI");
        case AiProvider::groq:
            return QStringLiteral("Groq");
        case AiProvider::mistral:
            return QStringLiteral("Mistral");
    }
    return {};
}

QString defaultModel(AiProvider provider) {
    switch (provider) {
        case AiProvider::openai:
            return QStringLiteral("gpt-4o-mini-transcribe");
        case AiProvider::groq:
            return QStringLiteral("whisper-large-v3-turbo");
        case AiProvider::mistral:
            return QStringLiteral("voxtral-mini-latest");
    }
    return {};
}

// The addresses end without a slash, so a path added to one has to bring its own.
QString defaultApiBase(AiProvider provider) {
    switch (provider) {
        case AiProvider::openai:
            return QStringLiteral("https://api.openai.com/v1");
        case AiProvider::groq:
            return QStringLiteral("https://api.groq.com/openai/v1");
        case AiProvider::mistral:
            return QStringLiteral("https://api.mistral.ai/v1");
    }
    return {};
}

QString apiKeyKey(AiProvider provider) {
    return settings::keys::secretPrefix + memberName(provider);
}

QString sttModelKey(AiProvider provider) {
    return settings::keys::aiSttModelPrefix + memberName(provider);
}

QString providerEnabledKey(AiProvider provider) {
    return settings::keys::aiProviderEnabledPrefix + memberName(provider);
}

QList<AiProvider> parseAddedProviders(const std::optional<QString>& stored) {
    QList<AiProvider> providers;
    if (!stored || stored->isEmpty()) return providers;
    // Names are not trimmed and repeats are kept: "groq, openai" gives groq alone, because "
    // openai" matches nothing, and "groq,groq" gives groq twice.
    for (const QString& name : stored->split(QLatin1Char(','))) {
        if (const auto provider = aiProviderFromName(name)) providers.append(*provider);
    }
    return providers;
}

bool readsAsOn(const std::optional<QString>& stored) {
    // A missing value counts as on, and so do an empty text, "0" and "False".
    return !stored || *stored != QStringLiteral("false");
}

std::optional<QString> transcriptionLanguageCode(l10n::AppLanguages language) {
    using L = l10n::AppLanguages;
    switch (language) {
        case L::portuguese:
        // Both Portuguese variants send the same code, so the request does not tell them apart.
        case L::brazillianPortuguese:
            return QStringLiteral("pt");
        case L::english:
            return QStringLiteral("en");
        case L::french:
            return QStringLiteral("fr");
        case L::spanish:
            return QStringLiteral("es");
        case L::deutsch:
            return QStringLiteral("de");
        case L::esperanto:
            return std::nullopt;
        case L::italian:
            return QStringLiteral("it");
        case L::dutch:
            return QStringLiteral("nl");
        case L::turkish:
            return QStringLiteral("tr");
        case L::finnish:
            return QStringLiteral("fi");
        case L::polish:
            return QStringLiteral("pl");
        case L::russian:
            return QStringLiteral("ru");
        case L::ukrainian:
            return QStringLiteral("uk");
        case L::japanese:
            return QStringLiteral("ja");
    }
    return std::nullopt;
}

QString memberName(AiClientErrorKind kind) {
    using K = AiClientErrorKind;
    switch (kind) {
        case K::cancelled:
            return QStringLiteral("cancelled");
        case K::noApiKey:
            return QStringLiteral("noApiKey");
        case K::noConnection:
            return QStringLiteral("noConnection");
        case K::providerKeyRejected:
            return QStringLiteral("providerKeyRejected");
        case K::providerLimitReached:
            return QStringLiteral("providerLimitReached");
        case K::requestFailed:
            return QStringLiteral("requestFailed");
        case K::sttNotSupported:
            return QStringLiteral("sttNotSupported");
        case K::timedOut:
            return QStringLiteral("timedOut");
    }
    return {};
}

}  // namespace pebbla::dictation
