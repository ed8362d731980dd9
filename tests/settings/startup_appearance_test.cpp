/*
 * Checks the settings gathered for startup: theme mode, language, light and dark variants, and
 * font. readStartupAppearance goes through a SettingsStore over preferences that the tests fill or
 * break, and takes the preferred locales and a locale name for when no language is stored. It
 * absorbs read failures, logging a line for each group of settings that fails and putting defaults
 * in their place. resolveAppLanguage makes the same language choice on its own but lets a failure
 * through to its caller.
 */
#include "settings/startup_appearance.h"
#include "settings/settings_keys.h"
#include "tests/settings/settings_fixture.h"

#include <gtest/gtest.h>

namespace {

using namespace pebbla;
using namespace pebbla::settings;
using brisquel::BqFontFamily;
using brisquel::BqThemeMode;
using brisquel::BqThemeVariant;
using l10n::AppLanguages;
using l10n::AppLocale;

// Builds the list in order of preference. A region may be empty, as in {"pt", ""}, for a locale
// that names a language alone.
QList<AppLocale> locales(std::initializer_list<std::pair<const char*, const char*>> list) {
    QList<AppLocale> out;
    for (const auto& [language, region] : list) out.append(AppLocale(language, region));
    return out;
}

class StartupAppearanceTest : public testing::Test {
  protected:
    test::PickyPreferenceStore preferences;
    // Built from the preferences alone, with neither sync source nor vault, since these tests only
    // read. It must stay below the preferences it uses.
    SettingsStore store{preferences};
};

TEST_F(StartupAppearanceTest, LanguageResolutionTable) {
    struct Case {
        QList<AppLocale> preferred;
        QString localeName;
        std::optional<QString> stored;
        AppLanguages expected;
    };
    // The order of choice is the stored language, then the first supported preferred locale, then
    // the locale name, then English. With zh_CN and ko preferred, neither is supported, so
    // "de_DE.UTF-8" decides and gives deutsch. The region matters for Portuguese: BR gives the
    // Brazilian form, while PT or no region gives the other. "martian" is unknown, so the choice
    // moves on to the preferred Italian.
    const std::vector<Case> cases = {
        {locales({{"fr", "CA"}, {"en", "US"}}), "en_US.UTF-8", std::nullopt, AppLanguages::french},
        {locales({{"pt", "BR"}}), "", std::nullopt, AppLanguages::brazillianPortuguese},
        {locales({{"pt", "PT"}}), "", std::nullopt, AppLanguages::portuguese},
        {locales({{"pt", ""}}), "", std::nullopt, AppLanguages::portuguese},
        {locales({{"zh", "CN"}, {"ko", ""}}), "de_DE.UTF-8", std::nullopt, AppLanguages::deutsch},
        {locales({{"zh", "CN"}}), "pt_BR.UTF-8", std::nullopt, AppLanguages::brazillianPortuguese},
        {{}, "C", std::nullopt, AppLanguages::english},
        {{}, "", std::nullopt, AppLanguages::english},
        {locales({{"en", "US"}}), "", QString("japanese"), AppLanguages::japanese},
        {locales({{"en", "US"}}), "", QString("AppLanguages.esperanto"), AppLanguages::esperanto},
        {locales({{"it", ""}}), "", QString("martian"), AppLanguages::italian},
    };
    for (const Case& c : cases) {
        preferences.values.clear();
        if (c.stored) preferences.values.insert(keys::appLanguage, *c.stored);
        const std::string label = c.localeName.toStdString() + " / " + c.stored.value_or("-").toStdString();
        // Both entry points get the same input, so the language used at startup cannot drift from
        // the one resolved separately.
        EXPECT_EQ(readStartupAppearance(store, c.preferred, c.localeName).language, c.expected) << label;
        EXPECT_EQ(resolveAppLanguage(store, c.preferred, c.localeName), c.expected) << label;
    }
}

TEST_F(StartupAppearanceTest, EmptyPreferencesGiveTheDefaults) {
    const StartupAppearance seeds = readStartupAppearance(store, locales({{"fr", "CA"}, {"en", "US"}}), "");
    EXPECT_EQ(seeds, (StartupAppearance{BqThemeMode::system, AppLanguages::french, BqThemeVariant::standard,
                                        BqThemeVariant::standard, BqFontFamily::notoSans}));
}

TEST_F(StartupAppearanceTest, EachUnreadableSettingTakesItsDefault) {
    // Each value here is present but names no member, including the empty dark variant. The
    // language default is not fixed: "klingon" is passed over and the preferred nl_NL gives Dutch.
    preferences.values = {{keys::themeMode, "Dark"},
                          {keys::lightThemeVariant, "sunset"},
                          {keys::darkThemeVariant, ""},
                          {keys::fontFamily, "Comic Sans"},
                          {keys::appLanguage, "klingon"}};
    test::LogCapture log;
    const StartupAppearance seeds = readStartupAppearance(store, locales({{"nl", "NL"}}), "");
    EXPECT_EQ(seeds, (StartupAppearance{BqThemeMode::system, AppLanguages::dutch, BqThemeVariant::standard,
                                        BqThemeVariant::standard, BqFontFamily::notoSans}));
    EXPECT_TRUE(log.lines().isEmpty());  // bad stored text is not a failure

    preferences.values = {{keys::themeMode, "dark"},
                          {keys::lightThemeVariant, "sage"},
                          {keys::darkThemeVariant, "midnight"},
                          {keys::fontFamily, "manrope"},
                          {keys::appLanguage, "ukrainian"}};
    // With no preferred locale and no locale name, Ukrainian can only have come from the stored
    // value.
    EXPECT_EQ(readStartupAppearance(store, {}, ""),
              (StartupAppearance{BqThemeMode::dark, AppLanguages::ukrainian, BqThemeVariant::sage,
                                 BqThemeVariant::midnight, BqFontFamily::manrope}));
}

TEST_F(StartupAppearanceTest, FailingReadsFallBackOneByOne) {
    preferences.values = {{keys::themeMode, "dark"},
                          {keys::lightThemeVariant, "sage"},
                          {keys::darkThemeVariant, "midnight"},
                          {keys::fontFamily, "manrope"},
                          {keys::appLanguage, "ukrainian"}};
    {
        test::LogCapture log;
        // The light variant is read before the dark one, so it has already been kept when the dark
        // read fails. Only the dark one drops to standard, and the pair is reported in a single
        // line.
        preferences.failingKeys = {keys::darkThemeVariant};
        const StartupAppearance seeds = readStartupAppearance(store, {}, "");
        EXPECT_EQ(seeds.lightThemeVariant, BqThemeVariant::sage);  // the light one keeps what was read
        EXPECT_EQ(seeds.darkThemeVariant, BqThemeVariant::standard);
        EXPECT_EQ(seeds.themeMode, BqThemeMode::dark);
        EXPECT_EQ(
            log.lines(),
            QStringList{
                "sementes: falha ao ler as variantes do tema: pebbla::platform::PreferenceStoreException"});
    }
    {
        // Replaces the earlier set, so the dark variant is readable again and "midnight" is still
        // stored. It comes out as standard all the same, because a failing light read ends the
        // step for both.
        preferences.failingKeys = {keys::lightThemeVariant};
        // Restarts the count so that it covers this call alone; the read that fails is counted as
        // well.
        preferences.reads = 0;
        const StartupAppearance seeds = readStartupAppearance(store, {}, "");
        EXPECT_EQ(seeds.lightThemeVariant, BqThemeVariant::standard);
        EXPECT_EQ(seeds.darkThemeVariant, BqThemeVariant::standard);
        EXPECT_EQ(preferences.reads, 4);  // theme, light, font, language: the dark one is not read
    }
}

TEST_F(StartupAppearanceTest, AStoreThatFailsEntirelyGivesTheDefaultsWithFourLines) {
    preferences.failReads = true;
    test::LogCapture log;
    // A failed language read does not mean English: the preferred es_MX is still consulted and
    // gives Spanish.
    const StartupAppearance seeds = readStartupAppearance(store, locales({{"es", "MX"}}), "");
    EXPECT_EQ(seeds, (StartupAppearance{BqThemeMode::system, AppLanguages::spanish, BqThemeVariant::standard,
                                        BqThemeVariant::standard, BqFontFamily::notoSans}));
    // Five settings make four lines because the two variants share one. The lines follow the order
    // of reading and name the exception type.
    EXPECT_EQ(log.lines(),
              (QStringList{
                  "sementes: falha ao ler o tema: pebbla::platform::PreferenceStoreException",
                  "sementes: falha ao ler as variantes do tema: pebbla::platform::PreferenceStoreException",
                  "sementes: falha ao ler a fonte: pebbla::platform::PreferenceStoreException",
                  "sementes: falha ao ler o idioma: pebbla::platform::PreferenceStoreException"}));
    // No fallback here: a caller of resolveAppLanguage has to handle a broken store itself.
    EXPECT_THROW(resolveAppLanguage(store, {}, ""), platform::PreferenceStoreException);
}

}  // namespace
