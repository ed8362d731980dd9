#pragma once

#include "kestrune_sync/iso_time.h"
#include "kits/brisquel/theme/bq_theme.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "l10n/app_languages.h"
#include "platform/preferences/preference_store.h"
#include "platform/runtime/named_error.h"
#include "settings/privacy_types.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>

#include <optional>

namespace pebbla::kestrune_sync {
class SettingsSyncSource;
}
namespace pebbla::platform {
class SecretVault;
}

namespace pebbla::settings {

struct ScrollHidePrefs {
    bool hideFloatingButtons = false;
    bool hideAppBar = false;
    friend bool operator==(const ScrollHidePrefs&, const ScrollHidePrefs&) = default;
};

// The layout of one of the two synced bars (editor, account).
struct ToolbarLayoutPrefs {
    QStringList actions;
    QStringList hidden;
    bool keepInMenu = false;
    QStringList menuOrder;

    static ToolbarLayoutPrefs editorBarDefault() {
        return {{QStringLiteral("dictate"), QStringLiteral("pin")}, {}, false, {}};
    }
    static ToolbarLayoutPrefs accountBarDefault() { return {{QStringLiteral("sync")}, {}, false, {}}; }
    friend bool operator==(const ToolbarLayoutPrefs&, const ToolbarLayoutPrefs&) = default;
};

// A key of the secret vault was used while no vault is wired in: refused rather than written to the
// preferences, where it would lie in the clear.
class SecretVaultMissingError : public runtime::NamedError {
  public:
    QString typeName() const override { return QStringLiteral("SecretVaultMissingError"); }
};

// The one way the app reads and writes its settings. It keeps no state of its own: the registry makes a
// new one at every lookup, all of them over the same preferences and the same settings-sync notice.
//
// The typed readers decode by each key's stored form and never fail on bad stored text (an unknown
// member, unreadable JSON, a wrong JSON type give the key's default); a failure of the preferences store
// itself (PreferenceStoreException) reaches the caller, which logs it and falls back.
//
// Keys that begin with "ai_api_key_" (exactly, case-sensitively) live in the secret vault and every other
// key in the preferences; read, write and remove route alike, so a key is read from where it was written.
// The store never logs a value it reads or writes.
class SettingsStore {
  public:
    // Without a vault, the vault's keys are refused (SecretVaultMissingError).
    explicit SettingsStore(platform::PreferenceStore& preferences,
                           kestrune_sync::SettingsSyncSource* changeNotifier = nullptr);
    SettingsStore(platform::PreferenceStore& preferences, platform::SecretVault* vault,
                  kestrune_sync::SettingsSyncSource* changeNotifier);

    QCoro::Task<std::optional<QString>> read(QString key);
    // Stores without telling settings sync, whatever the key.
    QCoro::Task<void> write(QString key, QString text);
    QCoro::Task<void> remove(QString key);
    // Stores like write() (so a vault key still goes to the vault), then hands a synced key to settings
    // sync and waits for it. A failed write ends here with its error and tells nobody.
    QCoro::Task<void> writeSynced(QString key, QString text);

    // none when absent; a text that names no member reads as system.
    std::optional<brisquel::BqThemeMode> readThemeMode();
    brisquel::BqThemeVariant readLightThemeVariant();
    brisquel::BqThemeVariant readDarkThemeVariant();
    brisquel::BqFontFamily readFontFamily();
    // none when absent or when the text names no language (the platform locale then decides).
    std::optional<l10n::AppLanguages> readAppLanguage();
    ScrollHidePrefs readScrollHidePrefs();
    ToolbarLayoutPrefs readEditorBarPrefs();
    ToolbarLayoutPrefs readAccountBarPrefs();
    QStringList readRecentColors();
    QStringList readSavedColors();
    // The stored mode as it stands; PrivateNotesAccess decides what a mode means on this system.
    PrivacyMode readPrivacyMode();
    bool protectionOfferSeen();
    // The time of the last backup export; none when absent or not an ISO-8601 date and time.
    std::optional<sync::UtcMicros> readLastExportAt();
    // Dictation is on unless stored as exactly "false" (absent is on).
    bool readDictationEnabled();

    // The time of a saved export as the backup file's UTC date text; local to this computer.
    QCoro::Task<void> writeLastExportAt(sync::UtcMicros time);
    QCoro::Task<void> writeThemeMode(brisquel::BqThemeMode mode);
    QCoro::Task<void> writeLightThemeVariant(brisquel::BqThemeVariant variant);
    QCoro::Task<void> writeDarkThemeVariant(brisquel::BqThemeVariant variant);
    QCoro::Task<void> writeAppLanguage(l10n::AppLanguages language);
    QCoro::Task<void> writeFontFamily(brisquel::BqFontFamily family);
    // Local to this computer: plain writes, never synced.
    QCoro::Task<void> writePrivacyMode(PrivacyMode mode);
    QCoro::Task<void> markProtectionOfferSeen();
    // The dictation group, local to this computer. A provider is named by its member name ("groq"), the
    // suffix of its keys.
    QCoro::Task<void> writeDictationEnabled(bool enabled);
    QCoro::Task<void> writeProviderEnabled(QString provider, bool enabled);
    // An empty or absent model removes the key, so the provider's default applies.
    QCoro::Task<void> writeProviderModel(QString provider, std::optional<QString> model);
    // A non-empty key goes to the vault; an empty or absent one is removed from it.
    QCoro::Task<void> writeProviderApiKey(QString provider, std::optional<QString> key);
    // The member names joined with ",".
    QCoro::Task<void> writeAddedProviders(QStringList providers);
    // The chosen provider's member name; none (Automatic) removes the key.
    QCoro::Task<void> writeDictationProvider(std::optional<QString> provider);

    // Stored forms, shared with whoever writes or reads lists and flags of these keys.
    static bool decodeFlag(const std::optional<QString>& text);
    // The dictation group's flags: on unless the text is exactly "false".
    static bool decodeFlagOnUnlessFalse(const std::optional<QString>& text);
    // A JSON array of texts; anything else (not JSON, not an array, a member that is not a text) gives
    // the empty list.
    static QStringList decodeTextList(const QString& text);
    static QString encodeTextList(const QStringList& list);
    // Upper-cased, kept only when "#RRGGBB", later repeats dropped, stored order kept.
    static QStringList decodeColorList(const std::optional<QString>& text);

  private:
    std::optional<QString> readPreference(const QString& key);
    ToolbarLayoutPrefs readBarPrefs(const QString& actionsKey, const QString& hiddenKey,
                                    const QString& keepInMenuKey, const QString& menuOrderKey,
                                    const ToolbarLayoutPrefs& defaults);

    platform::PreferenceStore* preferences_;
    platform::SecretVault* vault_ = nullptr;
    kestrune_sync::SettingsSyncSource* changeNotifier_;
};

}  // namespace pebbla::settings
