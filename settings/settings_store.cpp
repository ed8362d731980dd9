/*
 * Reads and writes settings as text under their keys, and converts between that text and typed
 * values. Writes from the typed methods end in write or remove, which send secret keys to the
 * vault and the others to the preferences; settings that follow the account go through
 * writeSynced, which also tells the change notifier. The typed readers go straight to the
 * preferences and so answer without suspending. Bad stored text mostly falls back to a default or
 * an empty list instead of failing.
 */
#include "settings/settings_store.h"

#include "kestrune_sync/settings_sync_source.h"
#include "platform/vault/secret_vault.h"
#include "settings/settings_keys.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace pebbla::settings {

// Leaves the vault unset: ordinary settings work as usual, while any secret key throws
// SecretVaultMissingError.
SettingsStore::SettingsStore(platform::PreferenceStore& preferences,
                             kestrune_sync::SettingsSyncSource* changeNotifier)
    : preferences_(&preferences), changeNotifier_(changeNotifier) {}

SettingsStore::SettingsStore(platform::PreferenceStore& preferences, platform::SecretVault* vault,
                             kestrune_sync::SettingsSyncSource* changeNotifier)
    : preferences_(&preferences), vault_(vault), changeNotifier_(changeNotifier) {}

// Only a secret key can suspend here; the preferences answer at once.
QCoro::Task<std::optional<QString>> SettingsStore::read(QString key) {
    if (isSecretSettingKey(key)) {
        // Throws rather than answering "none", which a caller would take for a key that was never
        // stored.
        if (!vault_) throw SecretVaultMissingError();
        auto reading = vault_->read(key);
        co_return co_await std::move(reading);
    }
    co_return preferences_->read(key);
}

QCoro::Task<void> SettingsStore::write(QString key, QString text) {
    if (isSecretSettingKey(key)) {
        if (!vault_) throw SecretVaultMissingError();
        auto writing = vault_->write(key, text);
        co_await std::move(writing);
        co_return;
    }
    preferences_->write(key, text);
}

QCoro::Task<void> SettingsStore::remove(QString key) {
    if (isSecretSettingKey(key)) {
        if (!vault_) throw SecretVaultMissingError();
        auto removing = vault_->remove(key);
        co_await std::move(removing);
        co_return;
    }
    preferences_->remove(key);
}

QCoro::Task<void> SettingsStore::writeSynced(QString key, QString text) {
    // Routed like any write: a vault key handed here by mistake must not land in the preferences.
    auto writing = write(key, text);
    // The notice must follow the finished write, so that whoever reacts to it finds the new value.
    // If the write throws, no notice goes out.
    co_await std::move(writing);
    // A key outside the synced list is still written, just without a notice, and so is every key
    // when there is no notifier.
    if (!isSyncedSettingKey(key) || !changeNotifier_) co_return;
    auto notice = changeNotifier_->onLocalSettingChanged(key);
    co_await std::move(notice);
}

// Bypasses the secret check in read, so it must only be given preference keys.
std::optional<QString> SettingsStore::readPreference(const QString& key) {
    return preferences_->read(key);
}

// None means that nothing is stored, which leaves the choice of a default to the caller. The
// variant and font readers below decode an absent value as empty text instead.
std::optional<brisquel::BqThemeMode> SettingsStore::readThemeMode() {
    const auto text = readPreference(keys::themeMode);
    if (!text) return std::nullopt;
    return brisquel::themeModeFromStored(*text);
}

brisquel::BqThemeVariant SettingsStore::readLightThemeVariant() {
    return brisquel::themeVariantFromStored(readPreference(keys::lightThemeVariant).value_or(QString()));
}

brisquel::BqThemeVariant SettingsStore::readDarkThemeVariant() {
    return brisquel::themeVariantFromStored(readPreference(keys::darkThemeVariant).value_or(QString()));
}

brisquel::BqFontFamily SettingsStore::readFontFamily() {
    return brisquel::fontFamilyFromStored(readPreference(keys::fontFamily).value_or(QString()));
}

std::optional<l10n::AppLanguages> SettingsStore::readAppLanguage() {
    const auto text = readPreference(keys::appLanguage);
    if (!text) return std::nullopt;
    try {
        return l10n::appLanguageFromStoredName(*text);
    } catch (const std::invalid_argument&) {
        // A stored name that is not a known language counts as absent, so the caller's default
        // language applies.
        return std::nullopt;
    }
}

ScrollHidePrefs SettingsStore::readScrollHidePrefs() {
    ScrollHidePrefs prefs;
    prefs.hideFloatingButtons = decodeFlag(readPreference(keys::scrollingHideFloatingButtons));
    prefs.hideAppBar = decodeFlag(readPreference(keys::scrollingHideAppBar));
    return prefs;
}

ToolbarLayoutPrefs SettingsStore::readBarPrefs(const QString& actionsKey, const QString& hiddenKey,
                                               const QString& keepInMenuKey, const QString& menuOrderKey,
                                               const ToolbarLayoutPrefs& defaults) {
    ToolbarLayoutPrefs prefs;
    // Only an absent list takes the bar's defaults: a stored "[]" is the user's empty bar.
    const auto actions = readPreference(actionsKey);
    prefs.actions = actions ? decodeTextList(*actions) : defaults.actions;
    // An absent value becomes empty text, which is not valid JSON and so decodes to an empty list.
    // Unlike the actions, these lists take nothing from `defaults`.
    prefs.hidden = decodeTextList(readPreference(hiddenKey).value_or(QString()));
    prefs.keepInMenu = decodeFlag(readPreference(keepInMenuKey));
    prefs.menuOrder = decodeTextList(readPreference(menuOrderKey).value_or(QString()));
    return prefs;
}

ToolbarLayoutPrefs SettingsStore::readEditorBarPrefs() {
    return readBarPrefs(keys::editorBarActions, keys::editorBarHidden, keys::editorBarKeepInMenu,
                        keys::editorBarMenuOrder, ToolbarLayoutPrefs::editorBarDefault());
}

ToolbarLayoutPrefs SettingsStore::readAccountBarPrefs() {
    return readBarPrefs(keys::accountBarActions, keys::accountBarHidden, keys::accountBarKeepInMenu,
                        keys::accountBarMenuOrder, ToolbarLayoutPrefs::accountBarDefault());
}

QStringList SettingsStore::readRecentColors() {
    return decodeColorList(readPreference(keys::recentColors));
}

QStringList SettingsStore::readSavedColors() {
    return decodeColorList(readPreference(keys::savedColors));
}

PrivacyMode SettingsStore::readPrivacyMode() {
    const auto text = readPreference(keys::privacyMode);
    // Without a stored mode the app counts as unprotected.
    return text ? privacyModeFromStored(*text) : PrivacyMode::unprotected;
}

bool SettingsStore::protectionOfferSeen() {
    return decodeFlag(readPreference(keys::privacyOfferSeen));
}

std::optional<sync::UtcMicros> SettingsStore::readLastExportAt() {
    const auto text = readPreference(keys::lastExportAt);
    if (!text) return std::nullopt;
    return sync::parseIsoTime(*text);
}

bool SettingsStore::readDictationEnabled() {
    return decodeFlagOnUnlessFalse(readPreference(keys::dictationEnabled));
}

// Uses write, not writeSynced: the privacy, dictation, provider and export settings stay on this
// device. Returning the task without awaiting it is fine for the arguments, since write takes them
// by value, but the store itself must live until the task ends.
QCoro::Task<void> SettingsStore::writePrivacyMode(PrivacyMode mode) {
    return write(keys::privacyMode, memberName(mode));
}

QCoro::Task<void> SettingsStore::markProtectionOfferSeen() {
    return write(keys::privacyOfferSeen, QStringLiteral("true"));
}

QCoro::Task<void> SettingsStore::writeDictationEnabled(bool enabled) {
    return write(keys::dictationEnabled, enabled ? QStringLiteral("true") : QStringLiteral("false"));
}

QCoro::Task<void> SettingsStore::writeProviderEnabled(QString provider, bool enabled) {
    return write(keys::aiProviderEnabled(provider),
                 enabled ? QStringLiteral("true") : QStringLiteral("false"));
}

QCoro::Task<void> SettingsStore::writeProviderModel(QString provider, std::optional<QString> model) {
    // No model and an empty one mean the same: the key is removed, so no empty text is left
    // behind.
    if (!model || model->isEmpty()) return remove(keys::aiSttModel(provider));
    return write(keys::aiSttModel(provider), *model);
}

QCoro::Task<void> SettingsStore::writeProviderApiKey(QString provider, std::optional<QString> key) {
    // The key built here starts with the secret prefix, so both the removal and the write go to
    // the vault and throw without one.
    if (!key || key->isEmpty()) return remove(keys::aiApiKey(provider));
    return write(keys::aiApiKey(provider), *key);
}

QCoro::Task<void> SettingsStore::writeAddedProviders(QStringList providers) {
    // Joined with commas, not stored as JSON like the colour and toolbar lists. An empty list is
    // written as empty text; the key is not removed.
    return write(keys::aiAddedProviders, providers.join(u','));
}

QCoro::Task<void> SettingsStore::writeDictationProvider(std::optional<QString> provider) {
    // Only a missing provider removes the key; an empty name would be written as it is.
    if (!provider) return remove(keys::dictationProvider);
    return write(keys::dictationProvider, *provider);
}

QCoro::Task<void> SettingsStore::writeLastExportAt(sync::UtcMicros time) {
    return write(keys::lastExportAt, sync::formatIsoTime(time));
}

// This and the next four writers go through writeSynced, since their keys are in the synced list.
QCoro::Task<void> SettingsStore::writeThemeMode(brisquel::BqThemeMode mode) {
    return writeSynced(keys::themeMode, brisquel::memberName(mode));
}

QCoro::Task<void> SettingsStore::writeLightThemeVariant(brisquel::BqThemeVariant variant) {
    return writeSynced(keys::lightThemeVariant, brisquel::memberName(variant));
}

QCoro::Task<void> SettingsStore::writeDarkThemeVariant(brisquel::BqThemeVariant variant) {
    return writeSynced(keys::darkThemeVariant, brisquel::memberName(variant));
}

QCoro::Task<void> SettingsStore::writeAppLanguage(l10n::AppLanguages language) {
    return writeSynced(keys::appLanguage, l10n::appLanguageName(language));
}

QCoro::Task<void> SettingsStore::writeFontFamily(brisquel::BqFontFamily family) {
    return writeSynced(keys::fontFamily, brisquel::memberName(family));
}

bool SettingsStore::decodeFlag(const std::optional<QString>& text) {
    // Exactly "true" turns the flag on; "TRUE", "1" and an absent value are all off.
    return text && *text == QLatin1StringView("true");
}

bool SettingsStore::decodeFlagOnUnlessFalse(const std::optional<QString>& text) {
    // The reverse default: absent, empty or even "False" is on, and only the exact "false" turns
    // it off.
    return !text || *text != QLatin1StringView("false");
}

QStringList SettingsStore::decodeTextList(const QString& text) {
    const QByteArray utf8 = text.toUtf8();
    // The last argument turns exceptions off: malformed text gives a discarded value, which is not
    // an array and so ends as an empty list.
    const nlohmann::json value = nlohmann::json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
    if (!value.is_array()) return {};
    QStringList list;
    for (const auto& item : value) {
        // One item that is not a text voids the whole list: ["a", 1] gives an empty list, not "a".
        if (!item.is_string()) return {};
        list.append(QString::fromStdString(item.get<std::string>()));
    }
    return list;
}

// An empty list becomes "[]", which readBarPrefs tells apart from an absent value.
QString SettingsStore::encodeTextList(const QStringList& list) {
    nlohmann::json value = nlohmann::json::array();
    for (const QString& item : list) value.push_back(item.toStdString());
    return QString::fromStdString(value.dump());
}

namespace {
// Accepts "#" and six upper-case hex digits, seven characters in all. Lower-case digits fail, so
// the caller converts the text first.
bool isStoredColor(const QString& text) {
    if (text.size() != 7 || text.front() != QLatin1Char('#')) return false;
    for (qsizetype i = 1; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c >= QLatin1Char('A') && c <= QLatin1Char('F'))))
            return false;
    }
    return true;
}
}  // namespace

// Bad entries are dropped one by one and the first of equal colours keeps its place: ["#ff8800",
// "red", "#FF8800"] gives just "#FF8800". Duplicates are looked for after the change to upper
// case, or the two spellings would both stay.
QStringList SettingsStore::decodeColorList(const std::optional<QString>& text) {
    QStringList kept;
    if (!text) return kept;
    for (const QString& entry : decodeTextList(*text)) {
        const QString upper = entry.toUpper();
        if (isStoredColor(upper) && !kept.contains(upper)) kept.append(upper);
    }
    return kept;
}

}  // namespace pebbla::settings
