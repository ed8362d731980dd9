/*
 * Checks how SettingsStore turns stored text into typed settings and back. Tests plant raw text
 * straight into preferences.values, so readers meet text that no writer need have produced, and
 * writes are checked as raw text in the same map. Reads and writes that are coroutines run through
 * runTask, while a recording sync source shows which writes announce their key. Keys with the
 * vault prefix take another path: the fixture's store has no vault, so the routing tests build
 * their own. The last test fixes the list of synced keys and the ids derived from them.
 */
#include "settings/settings_store.h"
#include "settings/settings_keys.h"
#include "tests/settings/settings_fixture.h"
#include "tests/support/fake_time.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace {

using namespace pebbla;
using namespace pebbla::settings;
using brisquel::BqFontFamily;
using brisquel::BqThemeMode;
using brisquel::BqThemeVariant;
using test::runTask;

class SettingsStoreTest : public testing::Test {
  protected:
    test::PickyPreferenceStore preferences;
    test::RecordingSyncSource sync;
    // Declared last because it is built from the two members above: they must exist before it and
    // outlive it. No vault is passed, which SecretKeysNeverReachThePreferences relies on.
    SettingsStore store{preferences, &sync};

    // Bypasses the store, so planting a value sends no sync notice. Inserting replaces whatever
    // the key held before.
    void put(const QString& key, const QString& text) { preferences.values.insert(key, text); }
};

TEST_F(SettingsStoreTest, ThemeModeReadsMemberNamesOnly) {
    // Absence and bad text differ for this key: with nothing stored the result is nullopt, while
    // text that is present but unknown, even empty, gives system.
    EXPECT_EQ(store.readThemeMode(), std::nullopt);
    const std::vector<std::pair<QString, BqThemeMode>> cases = {
        {"dark", BqThemeMode::dark},           {"BqThemeMode.dark", BqThemeMode::dark},
        {"scheduled", BqThemeMode::scheduled}, {"", BqThemeMode::system},
        {"Dark", BqThemeMode::system},         {"purple", BqThemeMode::system},
    };
    for (const auto& [stored, expected] : cases) {
        put(keys::themeMode, stored);
        EXPECT_EQ(store.readThemeMode(), expected) << stored.toStdString();
    }
}

// Covers both outcomes for text that names no member: a variant falls back to standard, but the
// language has no fallback and reads as nullopt, which leaves the choice to the caller.
TEST_F(SettingsStoreTest, VariantsFontAndLanguageFallBack) {
    EXPECT_EQ(store.readLightThemeVariant(), BqThemeVariant::standard);
    EXPECT_EQ(store.readFontFamily(), BqFontFamily::notoSans);
    EXPECT_EQ(store.readAppLanguage(), std::nullopt);
    put(keys::lightThemeVariant, "nope");
    put(keys::darkThemeVariant, "BqThemeVariant.midnight");
    put(keys::fontFamily, "manrope");
    put(keys::appLanguage, "klingon");
    EXPECT_EQ(store.readLightThemeVariant(), BqThemeVariant::standard);
    EXPECT_EQ(store.readDarkThemeVariant(), BqThemeVariant::midnight);
    EXPECT_EQ(store.readFontFamily(), BqFontFamily::manrope);
    EXPECT_EQ(store.readAppLanguage(), std::nullopt);
    put(keys::appLanguage, "brazillianPortuguese");
    EXPECT_EQ(store.readAppLanguage(), l10n::AppLanguages::brazillianPortuguese);
}

// An absent key takes the bar's default, but a key that is present and unusable gives an empty
// list. Falling back to the default there would also override a user's deliberate "[]", a bar with
// no actions.
TEST_F(SettingsStoreTest, BarsTakeTheirDefaultsOnlyWhenAbsent) {
    EXPECT_EQ(store.readEditorBarPrefs(), ToolbarLayoutPrefs::editorBarDefault());
    EXPECT_EQ(store.readAccountBarPrefs().actions, QStringList{"sync"});
    put(keys::editorBarActions, "[]");
    EXPECT_TRUE(store.readEditorBarPrefs().actions.isEmpty());
    put(keys::editorBarActions, "not json");
    EXPECT_TRUE(store.readEditorBarPrefs().actions.isEmpty());
    // One element of the wrong type spoils the whole list: "pin" is not kept when 3 stands beside
    // it.
    put(keys::editorBarActions, R"(["pin", 3])");
    EXPECT_TRUE(store.readEditorBarPrefs().actions.isEmpty());
    put(keys::editorBarActions, R"({"a": "b"})");
    EXPECT_TRUE(store.readEditorBarPrefs().actions.isEmpty());
    put(keys::editorBarActions, R"(["pin","dictate"])");
    put(keys::editorBarKeepInMenu, "true");
    put(keys::editorBarHidden, R"(["tags"])");
    const ToolbarLayoutPrefs prefs = store.readEditorBarPrefs();
    EXPECT_EQ(prefs.actions, (QStringList{"pin", "dictate"}));
    EXPECT_EQ(prefs.hidden, QStringList{"tags"});
    EXPECT_TRUE(prefs.keepInMenu);
    // The flag is compared with its case, so "TRUE" counts as off even though the lists stored
    // beside it still read normally.
    put(keys::editorBarKeepInMenu, "TRUE");
    EXPECT_FALSE(store.readEditorBarPrefs().keepInMenu);
}

TEST_F(SettingsStoreTest, ColourListsAreNormalised) {
    // Traced through: "#ff0000" becomes "#FF0000", the second entry is then a duplicate and is
    // dropped, "red" and the eight-digit "#00ff00aa" are not six-digit colours, and "#0a0B0c"
    // becomes "#0A0B0C". The order of the survivors is kept.
    put(keys::recentColors, R"(["#ff0000", "#FF0000", "red", "#00ff00aa", "#0a0B0c"])");
    EXPECT_EQ(store.readRecentColors(), (QStringList{"#FF0000", "#0A0B0C"}));
    put(keys::savedColors, "{");
    EXPECT_TRUE(store.readSavedColors().isEmpty());
}

TEST_F(SettingsStoreTest, SyncedWritesTellSettingsSyncOfSyncedKeysOnly) {
    runTask(store.writeThemeMode(BqThemeMode::dark));
    runTask(store.writeSynced(keys::privacyMode, "protected"));
    // Two conditions must both hold for a notice. privacyMode goes through writeSynced but is not
    // a synced key; fontFamily is a synced key but goes through plain write. Both values are
    // stored, yet only the theme mode is announced.
    runTask(store.write(keys::fontFamily, "manrope"));
    EXPECT_EQ(preferences.values.value(keys::themeMode), "dark");
    EXPECT_EQ(preferences.values.value(keys::privacyMode), "protected");
    EXPECT_EQ(sync.keys, QStringList{keys::themeMode});

    // With the write failing, the exception reaches the caller and the key list stays as it was,
    // so sync is not told of a value that was not stored.
    preferences.failWrites = true;
    EXPECT_THROW(runTask(store.writeSynced(keys::fontFamily, "ibmPlexSans")),
                 platform::PreferenceStoreException);
    EXPECT_EQ(sync.keys, QStringList{keys::themeMode});
}

TEST_F(SettingsStoreTest, PrivacyKeysReadTolerantlyAndStayLocal) {
    EXPECT_EQ(store.readPrivacyMode(), PrivacyMode::unprotected);
    EXPECT_FALSE(store.protectionOfferSeen());
    EXPECT_EQ(store.readLastExportAt(), std::nullopt);
    const std::vector<std::pair<QString, PrivacyMode>> modes = {
        {"protected", PrivacyMode::protected_},  {"PrivacyMode.protected", PrivacyMode::protected_},
        {"Protected", PrivacyMode::unprotected}, {"", PrivacyMode::unprotected},
        {"locked", PrivacyMode::unprotected},    {"protected.", PrivacyMode::unprotected},
    };
    // A name must match exactly after the last dot: "protected." leaves an empty name and
    // "Protected" differs in case, so both read as unprotected.
    for (const auto& [stored, expected] : modes) {
        put(keys::privacyMode, stored);
        EXPECT_EQ(store.readPrivacyMode(), expected) << stored.toStdString();
    }
    put(keys::privacyOfferSeen, "yes");
    EXPECT_FALSE(store.protectionOfferSeen());
    // A time that cannot be parsed reads like one that was never stored, instead of raising an
    // error.
    put(keys::lastExportAt, "yesterday");
    EXPECT_EQ(store.readLastExportAt(), std::nullopt);
    put(keys::lastExportAt, "2026-05-31T09:30:00.000Z");
    EXPECT_TRUE(store.readLastExportAt().has_value());

    // 1780000000 seconds is 20:26:40 UTC on 28 May 2026, and 250000 microseconds add the .250. The
    // stored text carries three decimals, so the exact round trip below depends on the value being
    // a whole number of milliseconds.
    const sync::UtcMicros exported = sync::fromUnixSeconds(1780000000) + std::chrono::microseconds(250000);
    runTask(store.writeLastExportAt(exported));
    EXPECT_EQ(preferences.values.value(keys::lastExportAt), "2026-05-28T20:26:40.250Z");
    EXPECT_EQ(store.readLastExportAt(), exported);

    runTask(store.writePrivacyMode(PrivacyMode::protected_));
    runTask(store.markProtectionOfferSeen());
    EXPECT_EQ(preferences.values.value(keys::privacyMode), "protected");
    EXPECT_TRUE(store.protectionOfferSeen());
    // Covers the whole test: the typed privacy and export writers store their values without a
    // single notice.
    EXPECT_TRUE(sync.keys.isEmpty());
}

// Every enumeration key reads the name after the last ".", case-sensitively; anything else gives the
// key's fallback ("<none>" where the key has none).
TEST_F(SettingsStoreTest, EnumerationsReadTheNameAfterTheLastDot) {
    // Maps each key to a reader that returns a member name as text, so that one table can cover
    // enumerations of different types. The lambdas capture the fixture by reference and read the
    // store when called, after the case has been planted.
    const std::map<QString, std::function<QString()>> readers = {
        {keys::themeMode,
         [&] {
             const auto mode = store.readThemeMode();
             return mode ? brisquel::memberName(*mode) : QString("<none>");
         }},
        {keys::lightThemeVariant, [&] { return brisquel::memberName(store.readLightThemeVariant()); }},
        {keys::darkThemeVariant, [&] { return brisquel::memberName(store.readDarkThemeVariant()); }},
        {keys::fontFamily, [&] { return brisquel::memberName(store.readFontFamily()); }},
        {keys::appLanguage,
         [&] {
             const auto language = store.readAppLanguage();
             return language ? l10n::appLanguageName(*language) : QString("<none>");
         }},
        {keys::privacyMode, [&] { return memberName(store.readPrivacyMode()); }},
    };
    struct Case {
        QString key;
        std::optional<QString> stored;
        QString expected;
    };
    // "a.b.scheduled" shows that the last dot counts, not the first, and "dark." that an empty
    // final name is not rescued by what precedes it. " protected" fails because the text is not
    // trimmed.
    const std::vector<Case> cases = {
        {keys::themeMode, std::nullopt, "<none>"},
        {keys::themeMode, "BqThemeMode.light", "light"},
        {keys::themeMode, "a.b.scheduled", "scheduled"},
        {keys::themeMode, "dark.", "system"},
        {keys::lightThemeVariant, std::nullopt, "standard"},
        {keys::lightThemeVariant, "BqThemeVariant.nope", "standard"},
        {keys::darkThemeVariant, "MIDNIGHT", "standard"},
        {keys::fontFamily, std::nullopt, "notoSans"},
        {keys::fontFamily, "BqFontFamily.ibmPlexSans", "ibmPlexSans"},
        {keys::fontFamily, "Manrope", "notoSans"},
        {keys::appLanguage, std::nullopt, "<none>"},
        {keys::appLanguage, "AppLanguages.japanese", "japanese"},
        {keys::appLanguage, "Japanese", "<none>"},
        {keys::appLanguage, "", "<none>"},
        {keys::privacyMode, std::nullopt, "unprotected"},
        {keys::privacyMode, " protected", "unprotected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toStdString() + " = " + c.stored.value_or("<absent>").toStdString());
        // The cases share one fixture, so a case with nothing stored would otherwise read the text
        // left by an earlier case for the same key.
        preferences.values.remove(c.key);
        if (c.stored) put(c.key, *c.stored);
        EXPECT_EQ(readers.at(c.key)(), c.expected);
    }
}

// The flags of each kind as stored: "true" alone is on for the synced bars and scrolling, "false" alone
// is off for dictation; absence takes the kind's default.
TEST_F(SettingsStoreTest, FlagsReadByTheirKind) {
    struct Case {
        std::optional<QString> stored;
        bool plainFlag;
        bool onUnlessFalse;
    };
    // The two kinds part ways on everything but the exact words. "TRUE", "1" and the empty text
    // are off for a plain flag, as they are not "true", yet on for dictation, as they are not
    // "false".
    const std::vector<Case> cases = {
        {std::nullopt, false, true}, {"true", true, true}, {"false", false, false}, {"TRUE", false, true},
        {"", false, true},           {"1", false, true},   {" true", false, true},  {"False", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.value_or("<absent>").toStdString());
        preferences.values.clear();
        if (c.stored) {
            put(keys::scrollingHideFloatingButtons, *c.stored);
            put(keys::scrollingHideAppBar, *c.stored);
            put(keys::accountBarKeepInMenu, *c.stored);
            put(keys::privacyOfferSeen, *c.stored);
            put(keys::dictationEnabled, *c.stored);
        }
        EXPECT_EQ(store.readScrollHidePrefs(), (ScrollHidePrefs{c.plainFlag, c.plainFlag}));
        EXPECT_EQ(store.readAccountBarPrefs().keepInMenu, c.plainFlag);
        EXPECT_EQ(store.protectionOfferSeen(), c.plainFlag);
        EXPECT_EQ(store.readDictationEnabled(), c.onUnlessFalse);
    }
}

// A broken preferences store is not bad stored text: its failure reaches the caller of every reader.
TEST_F(SettingsStoreTest, PreferenceFailuresReachTheCaller) {
    // One failing key is enough to fail a reader that combines several: only the hidden list of
    // the account bar is broken here, yet readAccountBarPrefs throws. The editor bar reads none of
    // these keys and still succeeds.
    preferences.failingKeys = {keys::themeMode, keys::accountBarHidden, keys::savedColors, keys::privacyMode};
    EXPECT_THROW(store.readThemeMode(), platform::PreferenceStoreException);
    EXPECT_THROW(store.readAccountBarPrefs(), platform::PreferenceStoreException);
    EXPECT_THROW(store.readSavedColors(), platform::PreferenceStoreException);
    EXPECT_THROW(store.readPrivacyMode(), platform::PreferenceStoreException);
    EXPECT_THROW(runTask(store.read(keys::themeMode)), platform::PreferenceStoreException);
    EXPECT_NO_THROW(store.readEditorBarPrefs());
}

// Settings sync reads the new value when it is told: the notice comes after the write, never before.
TEST(SettingsStoreSyncTest, NoticeFollowsTheStoredValue) {
    // Reads the preferences at the moment of the notice and records what it finds. A notice sent
    // before the write would show up as "<absent>" in the recorded text.
    class CheckingSource : public kestrune_sync::SettingsSyncSource {
      public:
        explicit CheckingSource(platform::PreferenceStore& preferences) : preferences(preferences) {}
        QCoro::Task<void> onLocalSettingChanged(QString key) override {
            seen.append(key + "=" + preferences.read(key).value_or("<absent>"));
            co_return;
        }
        platform::PreferenceStore& preferences;
        QStringList seen;
    };
    test::PickyPreferenceStore preferences;
    CheckingSource sync(preferences);
    SettingsStore store(preferences, &sync);
    runTask(store.writeSynced(keys::savedColors, SettingsStore::encodeTextList({"#00AA11"})));
    runTask(store.writeFontFamily(BqFontFamily::ibmPlexSans));
    runTask(store.writeAppLanguage(l10n::AppLanguages::japanese));
    // Writing the value that is also the default is still a real write: it is stored and announced
    // rather than skipped.
    runTask(store.writeLightThemeVariant(BqThemeVariant::standard));
    EXPECT_EQ(sync.seen, (QStringList{R"(saved_colors=["#00AA11"])", "font_family=ibmPlexSans",
                                      "app_language=japanese", "light_theme_variant=standard"}));
}

// Where each key goes for read, write and remove: the vault only for the exact, case-sensitive prefix.
TEST(SettingsStoreRoutingTest, OnlyTheExactPrefixGoesToTheVault) {
    // The bare prefix with nothing after it already counts as a vault key, while "xai_api_key_x"
    // only contains the prefix and does not start with it.
    const std::vector<std::pair<QString, bool>> cases = {
        {"ai_api_key_groq", true}, {"ai_api_key_", true},         {"AI_API_KEY_groq", false},
        {"xai_api_key_x", false},  {"dictation_provider", false},
    };
    for (const auto& [key, inVault] : cases) {
        SCOPED_TRACE(key.toStdString());
        // Built anew for each key, so the count of vault calls below starts from nothing.
        test::PickyPreferenceStore preferences;
        test::MemoryVault vault;
        test::RecordingSyncSource sync;
        SettingsStore store(preferences, &vault, &sync);

        runTask(store.write(key, "value"));
        EXPECT_EQ(vault.values.contains(key), inVault);
        EXPECT_EQ(preferences.values.contains(key), !inVault);
        EXPECT_EQ(runTask(store.read(key)), QString("value"));
        runTask(store.remove(key));
        EXPECT_EQ(runTask(store.read(key)), std::nullopt);
        EXPECT_FALSE(vault.values.contains(key));
        EXPECT_FALSE(preferences.values.contains(key));
        // The four calls are the write, the read, the removal and the second read. For other keys
        // the vault is not consulted at all, not even as a fallback when the preferences hold
        // nothing.
        EXPECT_EQ(vault.asked.size(), inVault ? 4 : 0);
        EXPECT_TRUE(sync.keys.isEmpty());
    }
}

TEST(SettingsStoreRoutingTest, VaultFailuresReachTheCallerAndTellNobody) {
    test::PickyPreferenceStore preferences;
    test::MemoryVault vault;
    test::RecordingSyncSource sync;
    SettingsStore store(preferences, &vault, &sync);
    // A failing vault must not divert the value into the preferences, where it would lie as
    // ordinary text. The writeSynced call also shows that no notice goes out when the vault
    // refuses.
    vault.failing = true;
    EXPECT_THROW(runTask(store.write("ai_api_key_groq", "sk-1")), platform::VaultUnavailableException);
    EXPECT_THROW(runTask(store.remove("ai_api_key_groq")), platform::VaultUnavailableException);
    EXPECT_THROW(runTask(store.writeSynced("ai_api_key_groq", "sk-1")), platform::VaultUnavailableException);
    EXPECT_TRUE(preferences.values.isEmpty());
    EXPECT_TRUE(sync.keys.isEmpty());
}

TEST_F(SettingsStoreTest, SecretKeysNeverReachThePreferences) {
    // Without a vault the write is refused outright. The upper-case spelling below is not a vault
    // key, so the same store keeps it in the preferences as usual.
    EXPECT_THROW(runTask(store.write("ai_api_key_groq", "sk-secret")), SecretVaultMissingError);
    EXPECT_FALSE(preferences.values.contains("ai_api_key_groq"));
    runTask(store.write("AI_API_KEY_groq", "plain"));
    EXPECT_EQ(runTask(store.read("AI_API_KEY_groq")), QString("plain"));
}

TEST(SettingsKeysTest, SyncIdsNameTheirKeys) {
    const QStringList expected = {
        "theme_mode",
        "light_theme_variant",
        "dark_theme_variant",
        "font_family",
        "app_language",
        "scrolling_hide_floating_buttons",
        "scrolling_hide_app_bar",
        "editor_bar_actions",
        "editor_bar_hidden",
        "editor_bar_keep_in_menu",
        "editor_bar_menu_order",
        "account_bar_actions",
        "account_bar_hidden",
        "account_bar_keep_in_menu",
        "account_bar_menu_order",
        "recent_colors",
        "saved_colors",
    };
    // The order is compared too, so adding, removing or moving a synced key means changing this
    // list. The two calls must hand out iterators into the same sequence for the range to be
    // valid.
    EXPECT_EQ(QStringList(syncedSettingKeys().begin(), syncedSettingKeys().end()), expected);
    // The first 32 lower-case hex digits of SHA-256 over the key's UTF-8 bytes.
    EXPECT_EQ(settingSyncId(keys::savedColors), "e5ed82273509fff9da974f6874df06cd");
    EXPECT_EQ(settingSyncId(keys::themeMode), "dac62bf4410148ecc9977c19510334cd");
    // Ids are matched with their case: the same digits in upper case find nothing.
    EXPECT_EQ(syncedSettingKeyForId(QStringLiteral("E5ED82273509FFF9DA974F6874DF06CD")), std::nullopt);
    EXPECT_EQ(syncedSettingKeyForId(settingSyncId(keys::savedColors)), keys::savedColors);
    EXPECT_EQ(syncedSettingKeyForId(QString(32, QLatin1Char('0'))), std::nullopt);
    // An id can be computed for any key, but the lookup covers the synced keys alone, so a local
    // key's id leads nowhere.
    EXPECT_EQ(syncedSettingKeyForId(settingSyncId(keys::privacyMode)), std::nullopt);
}

}  // namespace
