/*
 * Keeps the dictation settings as last read from the store and writes the user's changes back.
 * load fills the rows, then asks the recorder and the vault, with a signal after each step so that
 * a dialog can show what is known so far. Changes do not patch rows_: they write to the store and
 * then go through reload, which reads the rows afresh and refreshes the gate. Failed writes come
 * back as a bool or a ProviderSaveResult. Coroutines work on copies and test a QPointer after a
 * wait before they touch the model again.
 */
#include "dictation/dictation_settings_model.h"

#include "dictation/dictation_gate.h"
#include "platform/runtime/log.h"
#include "platform/runtime/log_areas.h"
#include "settings/settings_keys.h"

#include <exception>

namespace pebbla::dictation {

namespace {

// Call it only from inside a catch block: it takes the error from std::current_exception, which is
// null elsewhere. What it passes to the log is the name of the error's kind.
void logError(QStringView what) {
    runtime::logFailure(runtime::area::ditado, what, runtime::errorKindName(std::current_exception()));
}

// Text of blanks alone counts as no entry: "  " gives none, " abc " gives "abc".
std::optional<QString> trimmedOrNone(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    return trimmed;
}

}  // namespace

// The vault is kept as a bare pointer and must outlive the model. The recorder and the gate may be
// null; load and reload test for that.
DictationSettingsModel::DictationSettingsModel(settings::SettingsStore store, platform::SecretVault& vault,
                                               std::shared_ptr<DictationRecorder> recorder,
                                               DictationGate* gate, QObject* parent)
    : QObject(parent),
      store_(std::move(store)),
      vault_(&vault),
      recorder_(std::move(recorder)),
      gate_(gate) {}

DictationSettingsModel::~DictationSettingsModel() {
    dispose();
}

// The pointer leads into rows_ and is good only until load or reload replaces the list, so don't
// keep it across a wait. Null means the provider has not been added.
const ProviderRow* DictationSettingsModel::rowFor(AiProvider provider) const {
    for (const auto& row : rows_)
        if (row.provider == provider) return &row;
    return nullptr;
}

QList<AiProvider> DictationSettingsModel::providersNotAdded() const {
    QList<AiProvider> out;
    for (const AiProvider provider : allAiProviders())
        if (!rowFor(provider)) out << provider;
    return out;
}

void DictationSettingsModel::dispose() {
    // Silences the signal only: a coroutine already running goes on, and still updates the fields
    // while the object exists.
    disposed_ = true;
}

void DictationSettingsModel::notify() {
    if (!disposed_) emit changed();
}

void DictationSettingsModel::markVaultUnavailable() {
    // A write that the vault refused already shows its state, so the status is set without another
    // probe.
    vaultStatus_ = platform::VaultStatus{platform::VaultProblem::unavailable};
    notify();
}

// Every await below runs on copies held by the coroutine, never on the model, which the dialog may
// destroy meanwhile; the model is touched again only while the guard says it is alive.
QCoro::Task<DictationSettingsModel::Snapshot> DictationSettingsModel::readRows(
    settings::SettingsStore store) {
    // Everything is gathered in a separate snapshot, so a read that throws halfway leaves the
    // model's rows as they were. Rows follow the order of the parsed provider list.
    Snapshot out;
    auto readingAdded = store.read(settings::keys::aiAddedProviders);
    const std::optional<QString> added = co_await std::move(readingAdded);
    for (const AiProvider provider : parseAddedProviders(added)) {
        ProviderRow row;
        row.provider = provider;
        auto readingEnabled = store.read(providerEnabledKey(provider));
        const std::optional<QString> enabled = co_await std::move(readingEnabled);
        row.enabled = readsAsOn(enabled);
        auto readingKey = store.read(apiKeyKey(provider));
        row.apiKey = co_await std::move(readingKey);
        auto readingModel = store.read(sttModelKey(provider));
        row.model = co_await std::move(readingModel);
        out.rows << row;
    }
    auto readingChosen = store.read(settings::keys::dictationProvider);
    const std::optional<QString> chosen = co_await std::move(readingChosen);
    if (chosen) out.chosen = aiProviderFromName(*chosen);
    co_return out;
}

QCoro::Task<void> DictationSettingsModel::load() {
    QPointer<DictationSettingsModel> self(this);
    auto store = store_;
    auto recorder = recorder_;
    auto* vault = vault_;
    try {
        // Read now but assigned only after the rows have arrived, so the switch, rows and choice
        // change together or not at all.
        const bool enabled = store.readDictationEnabled();
        auto reading = readRows(store);
        Snapshot snapshot = co_await std::move(reading);
        if (!self) co_return;
        dictationEnabled_ = enabled;
        rows_ = std::move(snapshot.rows);
        chosen_ = snapshot.chosen;
        loaded_ = true;
        failed_ = false;
    } catch (...) {
        // Logging uses nothing of the model and so may come before the guard; the members below
        // may not.
        logError(u"as configurações não foram lidas");
        if (!self) co_return;
        // Earlier rows and loaded_ are left alone. The recorder and vault checks below still run,
        // as neither depends on the settings.
        failed_ = true;
    }
    notify();

    if (recorder) {
        // The local shared_ptr keeps the recorder alive during the check even if the model goes
        // away.
        auto checking = recorder->check();
        const RecorderCheck check = co_await std::move(checking);
        if (!self) co_return;
        recorderCheck_ = check;
        notify();
    }

    auto probing = vault->probe();
    const platform::VaultStatus status = co_await std::move(probing);
    if (!self) co_return;
    vaultStatus_ = status;
    notify();
}

QCoro::Task<void> DictationSettingsModel::reload() {
    QPointer<DictationSettingsModel> self(this);
    auto store = store_;
    try {
        auto reading = readRows(store);
        Snapshot snapshot = co_await std::move(reading);
        if (!self) co_return;
        rows_ = std::move(snapshot.rows);
        chosen_ = snapshot.chosen;
    } catch (...) {
        // Unlike load, a failure here does not set failed_: the old rows stay on show, and the
        // gate is still refreshed.
        logError(u"as configurações não foram lidas");
        if (!self) co_return;
    }
    notify();
    // Comes after the writes, so the gate refreshes against what is now stored. Nothing of the
    // model is used after this wait, hence no further guard.
    if (QPointer<DictationGate> gate = gate_) {
        auto refreshing = gate->refresh();
        co_await refreshing;
    }
}

// Runs one change, then reloads even if it threw, because some of its steps may already be stored.
// The answer speaks of the change alone; a failed reload does not alter it.
QCoro::Task<bool> DictationSettingsModel::runAndReload(std::function<QCoro::Task<void>()> change) {
    QPointer<DictationSettingsModel> self(this);
    bool ok = true;
    try {
        // The parameter lives in this coroutine's frame until the end. That matters because a
        // lambda coroutine reads its captures from the closure object, which must outlast its
        // waits.
        auto running = change();
        co_await std::move(running);
    } catch (...) {
        logError(u"falha ao gravar");
        ok = false;
    }
    if (!self) co_return ok;
    auto reloading = reload();
    co_await std::move(reloading);
    co_return ok;
}

QCoro::Task<ProviderSaveResult> DictationSettingsModel::saveProvider(AiProvider provider, QString keyText,
                                                                     QString modelText) {
    QPointer<DictationSettingsModel> self(this);
    auto store = store_;
    const QString name = memberName(provider);
    const std::optional<QString> key = trimmedOrNone(keyText);
    std::optional<QString> model = trimmedOrNone(modelText);
    // The default is never stored, so a later change of the default reaches this provider too.
    if (model == defaultModel(provider)) model.reset();

    // An empty key field leaves the stored key untouched. The key goes first, so when it cannot be
    // written the model and the provider list are not changed either.
    if (key) {
        try {
            auto writing = store.writeProviderApiKey(name, key);
            co_await std::move(writing);
        } catch (const platform::VaultUnavailableException&) {
            if (self) markVaultUnavailable();
            co_return ProviderSaveResult::vaultFailed;
        } catch (...) {
            logError(u"a chave não foi gravada");
            co_return ProviderSaveResult::failed;
        }
    }

    bool ok = true;
    try {
        auto writingModel = store.writeProviderModel(name, model);
        co_await std::move(writingModel);
        auto readingAdded = store.read(settings::keys::aiAddedProviders);
        const std::optional<QString> stored = co_await std::move(readingAdded);
        QList<AiProvider> added = parseAddedProviders(stored);
        // A provider already listed keeps its switch and place. A new one is switched on first and
        // listed second, so it is not listed if the switch cannot be written; with A stored,
        // saving B then writes the names of A and B.
        if (!added.contains(provider)) {
            auto switching = store.writeProviderEnabled(name, true);
            co_await std::move(switching);
            added << provider;
            QStringList names;
            for (const AiProvider p : added) names << memberName(p);
            auto listing = store.writeAddedProviders(names);
            co_await std::move(listing);
        }
    } catch (...) {
        logError(u"o provedor não foi gravado");
        ok = false;
    }
    // With the model gone the writes above have still finished; only the reload is skipped.
    if (!self) co_return ok ? ProviderSaveResult::saved : ProviderSaveResult::failed;
    auto reloading = reload();
    co_await std::move(reloading);
    co_return ok ? ProviderSaveResult::saved : ProviderSaveResult::failed;
}

QCoro::Task<ProviderSaveResult> DictationSettingsModel::removeProviderData(AiProvider provider) {
    QPointer<DictationSettingsModel> self(this);
    auto store = store_;
    const QString name = memberName(provider);
    // The key is removed first: if that fails, the provider stays listed with its model and the
    // user can try again.
    try {
        auto removing = store.writeProviderApiKey(name, std::nullopt);
        co_await std::move(removing);
    } catch (const platform::VaultUnavailableException&) {
        if (self) markVaultUnavailable();
        co_return ProviderSaveResult::vaultFailed;
    } catch (...) {
        logError(u"a chave não foi apagada");
        co_return ProviderSaveResult::failed;
    }
    if (!self) co_return ProviderSaveResult::saved;
    // The provider's switch stays stored, so adding it again later starts from the user's last choice.
    auto running = runAndReload([store, name, provider]() mutable -> QCoro::Task<void> {
        auto removingModel = store.writeProviderModel(name, std::nullopt);
        co_await std::move(removingModel);
        auto readingAdded = store.read(settings::keys::aiAddedProviders);
        const std::optional<QString> stored = co_await std::move(readingAdded);
        QStringList names;
        for (const AiProvider p : parseAddedProviders(stored))
            if (p != provider) names << memberName(p);
        auto listing = store.writeAddedProviders(names);
        co_await std::move(listing);
        auto readingChosen = store.read(settings::keys::dictationProvider);
        const std::optional<QString> chosen = co_await std::move(readingChosen);
        // The choice is cleared only if it names this provider; removing another one leaves it
        // alone.
        if (chosen && aiProviderFromName(*chosen) == provider) {
            auto clearing = store.writeDictationProvider(std::nullopt);
            co_await std::move(clearing);
        }
    });
    const bool ok = co_await std::move(running);
    co_return ok ? ProviderSaveResult::saved : ProviderSaveResult::failed;
}

QCoro::Task<bool> DictationSettingsModel::setDictationEnabled(bool enabled) {
    QPointer<DictationSettingsModel> self(this);
    auto store = store_;
    auto running = runAndReload([self, store, enabled]() mutable -> QCoro::Task<void> {
        auto writing = store.writeDictationEnabled(enabled);
        co_await std::move(writing);
        // Read back from the store, because reload does not cover this switch. If the write
        // throws, the old value stays; the signal from reload announces either case.
        const bool stored = store.readDictationEnabled();
        if (self) self->dictationEnabled_ = stored;
    });
    co_return co_await std::move(running);
}

QCoro::Task<bool> DictationSettingsModel::setProviderEnabled(AiProvider provider, bool enabled) {
    // No guard is needed here: after this copy the method touches no member, and runAndReload has
    // its own.
    auto store = store_;
    auto running = runAndReload([store, provider, enabled]() mutable -> QCoro::Task<void> {
        auto writing = store.writeProviderEnabled(memberName(provider), enabled);
        co_await std::move(writing);
    });
    co_return co_await std::move(running);
}

QCoro::Task<bool> DictationSettingsModel::chooseProvider(std::optional<AiProvider> provider) {
    auto store = store_;
    auto running = runAndReload([store, provider]() mutable -> QCoro::Task<void> {
        std::optional<QString> name;
        // No provider is written as none, which clears the stored choice.
        if (provider) name = memberName(*provider);
        auto writing = store.writeDictationProvider(name);
        co_await std::move(writing);
    });
    co_return co_await std::move(running);
}

}  // namespace pebbla::dictation
