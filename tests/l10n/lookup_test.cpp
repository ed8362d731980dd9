/*
 * Covers the way from a language setting to a catalogue. One group of tests maps a language and
 * region to a catalogue locale and checks the error raised when none fits. The other handles
 * AppLanguages: reading system locale names and stored names, converting to and from locales, and
 * choosing the language to start with from a stored choice, the preferred locales and a locale
 * name. The last test checks the current locale, which is set and read through free functions.
 */
#include "l10n/app_languages.h"
#include "l10n/catalogues.h"
#include "l10n/sample_localizations.h"

#include "tests/l10n/qstring_printer.h"

#include <gtest/gtest.h>

#include <optional>

namespace pebbla::l10n {
namespace {

// An empty region means none was given. An empty localeName marks a locale that must be refused.
struct LookupCase {
    const char* language;
    const char* region;
    const char* localeName;
};

// The region matters only for pt with BR; otherwise the language decides, so de with AT gives de.
// Matching is by exact case, which is why PT is refused. The language br is not the region BR and
// has no catalogue.
const LookupCase kLookups[] = {
    {"pt", "BR", "pt_BR"}, {"pt", "PT", "pt"}, {"pt", "", "pt"},   {"pt", "AO", "pt"}, {"de", "AT", "de"},
    {"de", "", "de"},      {"en", "GB", "en"}, {"en", "US", "en"}, {"eo", "", "eo"},   {"es", "MX", "es"},
    {"fi", "FI", "fi"},    {"fr", "CA", "fr"}, {"it", "", "it"},   {"ja", "JP", "ja"}, {"nl", "BE", "nl"},
    {"pl", "", "pl"},      {"ru", "UA", "ru"}, {"tr", "", "tr"},   {"uk", "UA", "uk"}, {"br", "BR", ""},
    {"zh", "", ""},        {"PT", "BR", ""},   {"", "", ""},
};

TEST(CatalogueLookup, LanguageAndRegionToLocaleName) {
    for (const LookupCase& c : kLookups) {
        const AppLocale locale(QString::fromLatin1(c.language), QString::fromLatin1(c.region));
        const QString expected = QString::fromLatin1(c.localeName);
        EXPECT_EQ(supportsLocale(locale), !expected.isEmpty()) << c.language << "_" << c.region;
        // A refused locale yields no catalogue, so the name checks below do not apply to it.
        if (expected.isEmpty()) {
            EXPECT_THROW(SampleLocalizations::lookup(locale), UnsupportedLocaleError);
            continue;
        }
        EXPECT_EQ(SampleLocalizations::lookup(locale).localeName(), expected)
            << c.language << "_" << c.region;
        // The kit catalogues do not keep a locale name, so their choice is read from the enum
        // value instead. Both kinds must choose alike.
        EXPECT_EQ(catalogueLocaleText(VarnholtLocalizations::lookup(locale).catalogueLocale()), expected);
    }
}

TEST(CatalogueLookup, UnsupportedLocaleNamesTheCatalogueAndTheLocale) {
    const AppLocale chinese(QStringLiteral("zh"), QStringLiteral("TW"));
    struct Catalogue {
        const char* name;
        // The lambdas capture nothing, so they convert to this plain pointer. They also drop the
        // result, which lets lookups with different return types share one table.
        void (*lookup)(const AppLocale&);
    };
    const Catalogue catalogues[] = {
        {"AppLocalizations", [](const AppLocale& l) { lookupAppLocalizations(l); }},
        {"PebblaCoreLocalizations", [](const AppLocale& l) { lookupPebblaCoreLocalizations(l); }},
        {"KestruneSyncLocalizations", [](const AppLocale& l) { lookupKestruneSyncLocalizations(l); }},
        {"VarnholtLocalizations", [](const AppLocale& l) { lookupVarnholtLocalizations(l); }},
        {"BrisquelLocalizations", [](const AppLocale& l) { lookupBrisquelLocalizations(l); }},
    };
    for (const Catalogue& catalogue : catalogues) {
        // Written as try and catch because the message is examined too, which EXPECT_THROW alone
        // does not allow.
        try {
            catalogue.lookup(chinese);
            ADD_FAILURE() << catalogue.name << " accepted zh_TW";
        } catch (const UnsupportedLocaleError& error) {
            // Only the beginning is fixed, so the message may go on with further advice.
            EXPECT_TRUE(error.message().startsWith(
                QString::fromLatin1(catalogue.name) +
                QStringLiteral(".delegate failed to load unsupported locale \"zh_TW\"")))
                << error.message().toStdString();
            EXPECT_EQ(error.typeName(), QStringLiteral("UnsupportedLocaleError"));
        }
    }
}

TEST(CatalogueLookup, DeprecatedCodesAreReplacedFirst) {
    // The constructor already swaps old codes for current ones: iw becomes he, and the region DD
    // becomes DE. This happens even for Hebrew, which is not among the supported locales.
    EXPECT_EQ(AppLocale(QStringLiteral("iw")).languageCode(), QStringLiteral("he"));
    EXPECT_EQ(AppLocale(QStringLiteral("de"), QStringLiteral("DD")).regionCode(), QStringLiteral("DE"));
    EXPECT_EQ(AppLocale::fromQLocale(QLocale(QLocale::Portuguese, QLocale::Brazil)).toString(),
              QStringLiteral("pt_BR"));
}

TEST(CatalogueLookup, SupportedLocalesInDeclaredOrder) {
    QStringList names;
    for (const AppLocale& locale : supportedAppLocales()) names.append(locale.toString());
    // pt stands before pt_BR. This order is separate from that of allAppLanguages(), which begins
    // with Portuguese.
    EXPECT_EQ(names.join(u','), QStringLiteral("de,en,eo,es,fi,fr,it,ja,nl,pl,pt,pt_BR,ru,tr,uk"));
}

TEST(CatalogueLookup, KitCataloguesKeepNoLocaleNameButCountCataloguesDo) {
    // Count messages need the kept name, and the generator refuses them in a catalogue without it.
    EXPECT_TRUE(AppLocalizations::info().keepsLocaleName);
    EXPECT_TRUE(PebblaCoreLocalizations::info().keepsLocaleName);
    EXPECT_TRUE(KestruneSyncLocalizations::info().keepsLocaleName);
    EXPECT_FALSE(VarnholtLocalizations::info().keepsLocaleName);
    EXPECT_FALSE(BrisquelLocalizations::info().keepsLocaleName);
    // Compares addresses: the search must return the very object that info() refers to, and a null
    // pointer for an unknown name.
    EXPECT_EQ(findCatalogue(u"VarnholtLocalizations"), &VarnholtLocalizations::info());
    EXPECT_EQ(findCatalogue(u"NoSuchLocalizations"), nullptr);
}

using Lang = std::optional<AppLanguages>;

// Case is ignored, "-" works like "_", and what follows "." or "@" has no influence. With no
// usable language, as in "C", "POSIX" or "_BR", the result is empty rather than English; the
// fallback is left to the caller.
TEST(AppLanguageFunctions, ParseLocaleLanguage) {
    const struct {
        const char* text;
        Lang expected;
    } cases[] = {
        {"pt_BR.UTF-8", AppLanguages::brazillianPortuguese},
        {"pt-br", AppLanguages::brazillianPortuguese},
        {"pt_PT", AppLanguages::portuguese},
        {"pt", AppLanguages::portuguese},
        {"en_US@euro", AppLanguages::english},
        {"EN", AppLanguages::english},
        {"ja", AppLanguages::japanese},
        {"de_DE.UTF-8", AppLanguages::deutsch},
        {"uk_UA", AppLanguages::ukrainian},
        {"", std::nullopt},
        {"C", std::nullopt},
        {"C.UTF-8", std::nullopt},
        {"_BR", std::nullopt},
        {"zh_Hant_TW", std::nullopt},
        {"POSIX", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseLocaleLanguage(QString::fromLatin1(c.text)), c.expected) << c.text;
}

// Stored names are accepted with or without the "AppLanguages." prefix, but the spelling must
// match exactly. The double l in brazillianPortuguese is part of the stored form, so correcting it
// would make saved settings unreadable.
TEST(AppLanguageFunctions, StoredNames) {
    EXPECT_EQ(appLanguageFromStoredName(u"esperanto"), AppLanguages::esperanto);
    EXPECT_EQ(appLanguageFromStoredName(u"AppLanguages.esperanto"), AppLanguages::esperanto);
    EXPECT_EQ(appLanguageFromStoredName(u"brazillianPortuguese"), AppLanguages::brazillianPortuguese);
    EXPECT_THROW(appLanguageFromStoredName(u"Esperanto"), std::invalid_argument);
    EXPECT_THROW(appLanguageFromStoredName(u"brazilianPortuguese"), std::invalid_argument);
    EXPECT_THROW(appLanguageFromStoredName(u""), std::invalid_argument);
    // Both written forms must read back to the same value, so a newly added language is checked
    // here as well.
    for (AppLanguages language : allAppLanguages()) {
        EXPECT_EQ(appLanguageFromStoredName(appLanguageName(language)), language);
        EXPECT_EQ(appLanguageFromStoredName(appLanguageText(language)), language);
    }
}

TEST(AppLanguageFunctions, LanguagesAndTheirLocales) {
    QStringList names, locales;
    for (AppLanguages language : allAppLanguages()) {
        names.append(appLanguageName(language));
        locales.append(appLanguageLocale(language).toString());
        // Going to the locale and back must give the same language, so no two languages may share
        // a locale.
        EXPECT_EQ(appLanguageOfLocale(appLanguageLocale(language)), language);
        // There are two ways to the catalogue locale, through the AppLocale or directly from the
        // language, and they must not drift apart.
        EXPECT_EQ(catalogueLocaleFor(appLanguageLocale(language)), appLanguageCatalogueLocale(language));
    }
    // Fixes the order as well as the names. The list of locales below follows the same order, so
    // entries match by position: deutsch is sixth, and so is de.
    EXPECT_EQ(names.join(u','),
              QStringLiteral("portuguese,brazillianPortuguese,english,french,spanish,deutsch,"
                             "esperanto,italian,dutch,turkish,finnish,polish,russian,ukrainian,japanese"));
    EXPECT_EQ(locales.join(u','), QStringLiteral("pt,pt_BR,en,fr,es,de,eo,it,nl,tr,fi,pl,ru,uk,ja"));
    EXPECT_EQ(appLanguageText(AppLanguages::japanese), QStringLiteral("AppLanguages.japanese"));
    // Unlike the catalogue lookup, this one ignores case.
    EXPECT_EQ(appLanguageOfLocale(u"PT", u"br"), AppLanguages::brazillianPortuguese);
    EXPECT_EQ(appLanguageOfLocale(u"zh", u""), std::nullopt);
}

// Shortens the tables below; without a second argument the locale has no region.
AppLocale loc(const char* language, const char* region = "") {
    return AppLocale(QString::fromLatin1(language), QString::fromLatin1(region));
}

// The sources are tried in turn: the stored name, the preferred locales in order, the system
// locale name, then English. An unknown or empty stored name is passed over without an exception,
// although appLanguageFromStoredName throws for it. With "klingon" stored and zh and it preferred,
// zh is skipped too and the answer is Italian.
TEST(AppLanguageFunctions, ResolveAppLanguage) {
    const struct {
        std::optional<QString> stored;
        QList<AppLocale> preferred;
        const char* localeName;
        AppLanguages expected;
    } cases[] = {
        {std::nullopt, {loc("fr", "CA"), loc("en", "US")}, "", AppLanguages::french},
        {std::nullopt, {loc("pt", "BR")}, "", AppLanguages::brazillianPortuguese},
        {std::nullopt, {loc("pt", "PT")}, "", AppLanguages::portuguese},
        {std::nullopt, {loc("zh"), loc("ko")}, "de_DE.UTF-8", AppLanguages::deutsch},
        {std::nullopt, {loc("zh")}, "C", AppLanguages::english},
        {std::nullopt, {}, "", AppLanguages::english},
        {QStringLiteral("japanese"), {loc("en", "US")}, "", AppLanguages::japanese},
        {QStringLiteral("AppLanguages.dutch"), {loc("en", "US")}, "fr_FR", AppLanguages::dutch},
        {QStringLiteral("klingon"), {loc("zh"), loc("it")}, "", AppLanguages::italian},
        {QStringLiteral(""), {}, "ru_RU.UTF-8", AppLanguages::russian},
    };
    for (const auto& c : cases)
        EXPECT_EQ(resolveAppLanguage(c.stored, c.preferred, QString::fromLatin1(c.localeName)), c.expected)
            << c.stored.value_or(QStringLiteral("<none>")).toStdString() << " " << c.localeName;
}

TEST(AppLanguageFunctions, FirstSupportedSkipsUnknownLocales) {
    // The order of the list decides: zh and xx are skipped, and tr wins because it comes before
    // de.
    EXPECT_EQ(firstSupportedAppLanguage({loc("zh"), loc("xx"), loc("tr"), loc("de")}), AppLanguages::turkish);
    // No English fallback at this level; resolveAppLanguage adds it.
    EXPECT_EQ(firstSupportedAppLanguage({loc("zh")}), std::nullopt);
}

TEST(CurrentAppLocale, HoldsTheLastBuiltLocale) {
    setCurrentAppLocale(loc("pt", "BR"));
    EXPECT_EQ(currentAppLocale(), loc("pt", "BR"));
    // A second call replaces the first value completely, so the region BR must not survive. The
    // locale ja stays set when the test ends, so later tests should not count on an unset one.
    setCurrentAppLocale(loc("ja"));
    EXPECT_EQ(currentAppLocale()->toString(), QStringLiteral("ja"));
}

}  // namespace
}  // namespace pebbla::l10n
