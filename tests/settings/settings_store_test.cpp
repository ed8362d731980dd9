#include "settings/settings_store.h"
#include "settings/settings_keys.h"
#include "tests/settings/settings_fixture.h"
#include "tests/support/fake_time.h"

#include <gtest/gtest.h>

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
    SettingsStore store{preferences, &sync};

    void put(const QString& key, const QString& text) { preferences.values.insert(key, text); }
};

TEST_F(SettingsStoreTest, ThemeModeReadsMemberNamesOnly) {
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

TEST_F(SettingsStoreTest, BarsTakeTheirDefaultsOnlyWhenAbsent) {
    EXPECT_EQ(store.readEditorBarPrefs(), ToolbarLayoutPrefs::editorBarDefault());
    EXPECT_EQ(store.readAccountBarPrefs().actions, QStringList{"sync"});
    put(keys::editorBarActions, "[]");
    EXPECT_TRUE(store.readEditorBarPrefs().actions.isEmpty());
    put(keys::editorBarActions, "not json");
    EXPECT_TRUE(store.readEditorBarPrefs().actions.isEmpty());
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
    put(keys::editorBarKeepInMenu, "TRUE");
    EXPECT_FALSE(store.readEditorBarPrefs().keepInMenu);
}

TEST_F(SettingsStoreTest, ColourListsAreNormalised) {
    put(keys::recentColors, R"(["#ff0000", "#FF0000", "red", "#00ff00aa", "#0a0B0c"])");
    EXPECT_EQ(store.readRecentColors(), (QStringList{"#FF0000", "#0A0B0C"}));
    put(keys::savedColors, "{");
    EXPECT_TRUE(store.readSavedColors().isEmpty());
}

TEST_F(SettingsStoreTest, SyncedWritesTellSettingsSyncOfSyncedKeysOnly) {
    runTask(store.writeThemeMode(BqThemeMode::dark));
    runTask(store.writeSynced(keys::privacyMode, "protected"));
    runTask(store.write(keys::fontFamily, "manrope"));
    EXPECT_EQ(preferences.values.value(keys::themeMode), "dark");
    EXPECT_EQ(preferences.values.value(keys::privacyMode), "protected");
    EXPECT_EQ(sync.keys, QStringList{keys::themeMode});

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
    for (const auto& [stored, expected] : modes) {
        put(keys::privacyMode, stored);
        EXPECT_EQ(store.readPrivacyMode(), expected) << stored.toStdString();
    }
    put(keys::privacyOfferSeen, "yes");
    EXPECT_FALSE(store.protectionOfferSeen());
    put(keys::lastExportAt, "yesterday");
    EXPECT_EQ(store.readLastExportAt(), std::nullopt);
    put(keys::lastExportAt, "2026-05-31T09:30:00.000Z");
    EXPECT_TRUE(store.readLastExportAt().has_value());

    runTask(store.writePrivacyMode(PrivacyMode::protected_));
    runTask(store.markProtectionOfferSeen());
    EXPECT_EQ(preferences.values.value(keys::privacyMode), "protected");
    EXPECT_TRUE(store.protectionOfferSeen());
    EXPECT_TRUE(sync.keys.isEmpty());
}

// Where each key goes for read, write and remove: the vault only for the exact, case-sensitive prefix.
TEST(SettingsStoreRoutingTest, OnlyTheExactPrefixGoesToTheVault) {
    const std::vector<std::pair<QString, bool>> cases = {
        {"ai_api_key_groq", true}, {"ai_api_key_", true},         {"AI_API_KEY_groq", false},
        {"xai_api_key_x", false},  {"dictation_provider", false},
    };
    for (const auto& [key, inVault] : cases) {
        SCOPED_TRACE(key.toStdString());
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
        EXPECT_EQ(vault.asked.size(), inVault ? 4 : 0);
        EXPECT_TRUE(sync.keys.isEmpty());
    }
}

TEST(SettingsStoreRoutingTest, VaultFailuresReachTheCallerAndTellNobody) {
    test::PickyPreferenceStore preferences;
    test::MemoryVault vault;
    test::RecordingSyncSource sync;
    SettingsStore store(preferences, &vault, &sync);
    vault.failing = true;
    EXPECT_THROW(runTask(store.write("ai_api_key_groq", "sk-1")), platform::VaultUnavailableException);
    EXPECT_THROW(runTask(store.remove("ai_api_key_groq")), platform::VaultUnavailableException);
    EXPECT_THROW(runTask(store.writeSynced("ai_api_key_groq", "sk-1")), platform::VaultUnavailableException);
    EXPECT_TRUE(preferences.values.isEmpty());
    EXPECT_TRUE(sync.keys.isEmpty());
}

TEST_F(SettingsStoreTest, SecretKeysNeverReachThePreferences) {
    EXPECT_THROW(runTask(store.write("ai_api_key_groq", "sk-secret")), SecretVaultMissingError);
    EXPECT_FALSE(preferences.values.contains("ai_api_key_groq"));
    runTask(store.write("AI_API_KEY_groq", "plain"));
    EXPECT_EQ(runTask(store.read("AI_API_KEY_groq")), QString("plain"));
}

TEST(SettingsKeysTest, SyncIdsNameTheirKeys) {
    EXPECT_EQ(syncedSettingKeys().size(), 17u);
    EXPECT_EQ(settingSyncId(keys::savedColors).size(), 32);
    EXPECT_EQ(syncedSettingKeyForId(settingSyncId(keys::savedColors)), keys::savedColors);
    EXPECT_EQ(syncedSettingKeyForId(QString(32, QLatin1Char('0'))), std::nullopt);
    EXPECT_EQ(syncedSettingKeyForId(settingSyncId(keys::privacyMode)), std::nullopt);
}

}  // namespace
