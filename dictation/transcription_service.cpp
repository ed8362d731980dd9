/*
 * Picks a provider from stored preferences and keys, builds a client for it and sends a recording
 * through that client. A transcription first asks the resolver for a client; the resolver tests
 * candidates one by one, then gathers model, base address and key for the winner. Preferences and
 * keys are read afresh on each call, so a change counts from the next transcription. The clients
 * share one HTTP manager owned by the resolver, which therefore has to outlive them.
 */
#include "dictation/transcription_service.h"

#include "platform/vault/secret_vault.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"

#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QUrl>

namespace pebbla::dictation {

// Blank text gives none, and so does an address with user info, a query or a fragment: a path
// could not simply be appended to those last two.
std::optional<QString> parseApiBaseOverride(const QString& value) {
    const QString trimmed = value.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() ||
        url.hasFragment())
        return std::nullopt;
    // QUrl has already lowercased scheme and host, so plain comparisons are enough.
    const QString scheme = url.scheme();
    if (scheme == QStringLiteral("http")) {
        const QString host = url.host();
        const QHostAddress address(host);
        // QHostAddress parses numeric addresses and looks up no names, so "localhost" needs its
        // own comparison.
        const bool loopback =
            host == QStringLiteral("localhost") || (!address.isNull() && address.isLoopback());
        if (!loopback) return std::nullopt;
    } else if (scheme != QStringLiteral("https")) {
        return std::nullopt;
    }
    // Trailing slashes go, so that a path starting with "/" can follow without doubling it.
    QString base = url.toString(QUrl::FullyEncoded);
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    return base;
}

AiProviderResolver::AiProviderResolver(std::function<std::shared_ptr<settings::SettingsStore>()> settings,
                                       platform::SecretVault& vault, runtime::Scheduler& scheduler,
                                       std::optional<QString> apiBaseOverride)
    : settings_(std::move(settings)),
      vault_(vault),
      scheduler_(scheduler),
      apiBaseOverride_(std::move(apiBaseOverride)) {}

AiProviderResolver::~AiProviderResolver() = default;

QNetworkAccessManager& AiProviderResolver::http() {
    if (!http_) http_ = std::make_unique<QNetworkAccessManager>();
    return *http_;
}

// The local shared pointer keeps the store alive while the reads are suspended.
QCoro::Task<AiProviderPrefs> AiProviderResolver::readPrefs() {
    const auto store = settings_();
    AiProviderPrefs prefs;
    auto readingEnabled = store->read(settings::keys::dictationEnabled);
    const std::optional<QString> enabled = co_await std::move(readingEnabled);
    prefs.dictationEnabled = readsAsOn(enabled);
    auto readingChosen = store->read(settings::keys::dictationProvider);
    const std::optional<QString> chosen = co_await std::move(readingChosen);
    if (chosen) prefs.chosen = aiProviderFromName(*chosen);
    auto readingAdded = store->read(settings::keys::aiAddedProviders);
    const std::optional<QString> added = co_await std::move(readingAdded);
    prefs.added = parseAddedProviders(added);
    co_return prefs;
}

// Stops at the first no, so the vault is read only for a provider that is added and switched on.
QCoro::Task<bool> AiProviderResolver::isUsable(AiProvider provider) {
    const auto store = settings_();
    auto readingAdded = store->read(settings::keys::aiAddedProviders);
    const std::optional<QString> added = co_await std::move(readingAdded);
    if (!parseAddedProviders(added).contains(provider)) co_return false;
    auto readingEnabled = store->read(providerEnabledKey(provider));
    const std::optional<QString> enabled = co_await std::move(readingEnabled);
    if (!readsAsOn(enabled)) co_return false;
    auto readingKey = vault_.read(apiKeyKey(provider));
    const std::optional<QString> key = co_await std::move(readingKey);
    co_return key && !key->isEmpty();
}

// An unusable choice is no error. With B chosen but lacking a key, and A (off), B and C added, the
// answer is C if that one is usable. The dictationEnabled preference plays no part here.
QCoro::Task<std::optional<AiProvider>> AiProviderResolver::resolve() {
    auto readingPrefs = readPrefs();
    const AiProviderPrefs prefs = co_await std::move(readingPrefs);
    if (prefs.chosen) {
        auto checking = isUsable(*prefs.chosen);
        const bool usable = co_await std::move(checking);
        if (usable) co_return prefs.chosen;
    }
    for (const AiProvider provider : prefs.added) {
        auto checking = isUsable(provider);
        const bool usable = co_await std::move(checking);
        if (usable) co_return provider;
    }
    co_return std::nullopt;
}

QCoro::Task<TranscriptionClient> AiProviderResolver::buildClient() {
    auto resolving = resolve();
    const std::optional<AiProvider> provider = co_await std::move(resolving);
    if (!provider) throw AiClientException(AiClientErrorKind::noApiKey);
    const auto store = settings_();
    auto readingModel = store->read(sttModelKey(*provider));
    std::optional<QString> model = co_await std::move(readingModel);
    if (!model || model->isEmpty()) model = defaultModel(*provider);
    // The override replaces the address alone; model and key still belong to the picked provider.
    const QString base = apiBaseOverride_ ? *apiBaseOverride_ : defaultApiBase(*provider);
    // isUsable() answers only yes or no, so the key is read again. If it was removed in between,
    // the client is built without one.
    auto readingKey = vault_.read(apiKeyKey(*provider));
    std::optional<QString> key = co_await std::move(readingKey);
    co_return TranscriptionClient(http(), scheduler_, base, std::move(key), *model);
}

TranscriptionService::TranscriptionService(AiProviderResolver& resolver) : resolver_(resolver) {}

QCoro::Task<l10n::AppLanguages> TranscriptionService::appLanguage() {
    const auto store = resolver_.settings();
    if (const auto stored = store->readAppLanguage()) co_return *stored;
    co_return l10n::resolveAppLanguage(std::nullopt, l10n::systemPreferredLocales(),
                                       l10n::systemLocaleName());
}

// The client lives in this coroutine's frame, so it outlasts the upload awaited at the end.
QCoro::Task<QString> TranscriptionService::transcribe(QString filePath, StopSignal stop) {
    auto building = resolver_.buildClient();
    TranscriptionClient client = co_await std::move(building);
    auto reading = appLanguage();
    const l10n::AppLanguages language = co_await std::move(reading);
    auto transcribing =
        client.transcribe(std::move(filePath), std::move(stop), transcriptionLanguageCode(language));
    co_return co_await std::move(transcribing);
}

}  // namespace pebbla::dictation
