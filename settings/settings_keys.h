#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace pebbla::settings {

// The preference keys of the app's settings, as stored. The shell and the board keep keys of their own
// in the same store (window layout, section, editor text scale); they name those themselves.
namespace keys {
inline const QString themeMode = QStringLiteral("theme_mode");
inline const QString lightThemeVariant = QStringLiteral("light_theme_variant");
inline const QString darkThemeVariant = QStringLiteral("dark_theme_variant");
inline const QString fontFamily = QStringLiteral("font_family");
inline const QString appLanguage = QStringLiteral("app_language");
inline const QString scrollingHideFloatingButtons = QStringLiteral("scrolling_hide_floating_buttons");
inline const QString scrollingHideAppBar = QStringLiteral("scrolling_hide_app_bar");
inline const QString editorBarActions = QStringLiteral("editor_bar_actions");
inline const QString editorBarHidden = QStringLiteral("editor_bar_hidden");
inline const QString editorBarKeepInMenu = QStringLiteral("editor_bar_keep_in_menu");
inline const QString editorBarMenuOrder = QStringLiteral("editor_bar_menu_order");
inline const QString accountBarActions = QStringLiteral("account_bar_actions");
inline const QString accountBarHidden = QStringLiteral("account_bar_hidden");
inline const QString accountBarKeepInMenu = QStringLiteral("account_bar_keep_in_menu");
inline const QString accountBarMenuOrder = QStringLiteral("account_bar_menu_order");
inline const QString recentColors = QStringLiteral("recent_colors");
inline const QString savedColors = QStringLiteral("saved_colors");
inline const QString privacyMode = QStringLiteral("privacy_mode");
inline const QString privacyOfferSeen = QStringLiteral("privacy_offer_seen");
inline const QString lastExportAt = QStringLiteral("last_export_at");

// Voice dictation and its speech-to-text providers; the provider's member name follows each prefix
// ("ai_stt_model_groq"). Flags of this group are on unless stored as exactly "false".
inline const QString dictationEnabled = QStringLiteral("dictation_enabled");
inline const QString dictationProvider = QStringLiteral("dictation_provider");
inline const QString aiAddedProviders = QStringLiteral("ai_added_providers");
inline const QString aiProviderEnabledPrefix = QStringLiteral("ai_provider_enabled_");
inline const QString aiSttModelPrefix = QStringLiteral("ai_stt_model_");

// Keys that start with this go to the secret vault and never touch the preferences.
inline const QString secretPrefix = QStringLiteral("ai_api_key_");

// The per-provider keys: prefix + the provider's member name.
inline QString aiProviderEnabled(QStringView provider) {
    return aiProviderEnabledPrefix + provider.toString();
}
inline QString aiSttModel(QStringView provider) {
    return aiSttModelPrefix + provider.toString();
}
inline QString aiApiKey(QStringView provider) {
    return secretPrefix + provider.toString();
}
}  // namespace keys

// The settings that follow the account, in the order every walk of the list uses.
const std::array<QString, 17>& syncedSettingKeys();
bool isSyncedSettingKey(QStringView key);
// Case-sensitive, from the first character: "AI_API_KEY_groq" is an ordinary preference.
bool isSecretSettingKey(QStringView key);

// The sync id of a key: the first 32 lower-case hex digits of the SHA-256 of its UTF-8 bytes.
QString settingSyncId(QStringView key);
// The synced key with that sync id, tried in list order, or none.
std::optional<QString> syncedSettingKeyForId(QStringView id);

}  // namespace pebbla::settings
