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
