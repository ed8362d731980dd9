/*
 * Normalises language and region codes, matches them against the catalogues and remembers the
 * app's current locale. An AppLocale swaps the deprecated codes listed here as it is built, before
 * any lookup sees them. supportsLocale and resolveCatalogueLocale both rest on catalogueLocaleFor
 * and differ in how they answer a miss, with false or an exception. The current locale lives in
 * one process-wide slot that stays empty until setCurrentAppLocale is called.
 */
#include "l10n/app_locale.h"

#include <utility>

namespace pebbla::l10n {

namespace {

struct Replacement {
    QLatin1StringView from;
    QLatin1StringView to;
};

constexpr Replacement deprecatedLanguages[] = {
    {QLatin1StringView("in"), QLatin1StringView("id")}, {QLatin1StringView("iw"), QLatin1StringView("he")},
    {QLatin1StringView("ji"), QLatin1StringView("yi")}, {QLatin1StringView("jw"), QLatin1StringView("jv")},
    {QLatin1StringView("mo"), QLatin1StringView("ro")}, {QLatin1StringView("tl"), QLatin1StringView("fil")},
};

constexpr Replacement deprecatedRegions[] = {
    {QLatin1StringView("BU"), QLatin1StringView("MM")}, {QLatin1StringView("DD"), QLatin1StringView("DE")},
    {QLatin1StringView("FX"), QLatin1StringView("FR")}, {QLatin1StringView("TP"), QLatin1StringView("TL")},
    {QLatin1StringView("YD"), QLatin1StringView("YE")}, {QLatin1StringView("ZR"), QLatin1StringView("CD")},
};

// One pass with an exact, case-sensitive match; a code without a row, the empty one included,
// comes back unchanged. Languages and regions need separate tables: the language tl becomes fil,
// while the region TP becomes TL and must stay so.
template <std::size_t N>
QString replaced(QString code, const Replacement (&table)[N]) {
    for (const Replacement& r : table)
        if (code == r.from) return QString(r.to);
    return code;
}

// The fourteen language codes in the order the lookup tests them (after Brazilian Portuguese).
constexpr CatalogueLocale languageOrder[] = {
    CatalogueLocale::de, CatalogueLocale::en, CatalogueLocale::eo, CatalogueLocale::es, CatalogueLocale::fi,
    CatalogueLocale::fr, CatalogueLocale::it, CatalogueLocale::ja, CatalogueLocale::nl, CatalogueLocale::pl,
    CatalogueLocale::pt, CatalogueLocale::ru, CatalogueLocale::tr, CatalogueLocale::uk,
};

// A function-local static is built on first use, so the slot is ready even for calls made during
// static initialisation.
std::optional<AppLocale>& currentLocaleSlot() {
    static std::optional<AppLocale> slot;
    return slot;
}

}  // namespace

AppLocale::AppLocale(QString languageCode, QString regionCode)
    : language_(replaced(std::move(languageCode), deprecatedLanguages)),
      region_(replaced(std::move(regionCode), deprecatedRegions)) {}

AppLocale AppLocale::fromQLocale(const QLocale& locale) {
    QString region;
    // AnyTerritory means no region, and leaving it empty keeps toString from adding an underscore.
    if (locale.territory() != QLocale::AnyTerritory) region = QLocale::territoryToCode(locale.territory());
    return AppLocale(QLocale::languageToCode(locale.language()), region);
}

QString AppLocale::toString() const {
    if (region_.isEmpty()) return language_;
    return language_ + QLatin1Char('_') + region_;
}

const QList<AppLocale>& supportedAppLocales() {
    static const QList<AppLocale> locales = {
        AppLocale(QStringLiteral("de")), AppLocale(QStringLiteral("en")),
        AppLocale(QStringLiteral("eo")), AppLocale(QStringLiteral("es")),
        AppLocale(QStringLiteral("fi")), AppLocale(QStringLiteral("fr")),
        AppLocale(QStringLiteral("it")), AppLocale(QStringLiteral("ja")),
        AppLocale(QStringLiteral("nl")), AppLocale(QStringLiteral("pl")),
        AppLocale(QStringLiteral("pt")), AppLocale(QStringLiteral("pt"), QStringLiteral("BR")),
        AppLocale(QStringLiteral("ru")), AppLocale(QStringLiteral("tr")),
        AppLocale(QStringLiteral("uk")),
    };
    return locales;
}

std::optional<CatalogueLocale> catalogueLocaleFor(const AppLocale& locale) {
    const QString& language = locale.languageCode();
    // Must come before the loop: languageOrder holds plain pt, which would match pt_BR as well.
    if (language == QLatin1StringView("pt") && locale.regionCode() == QLatin1StringView("BR"))
        return CatalogueLocale::pt_BR;
    for (CatalogueLocale candidate : languageOrder) {
        const std::string_view name = catalogueLocaleName(candidate);
        // A string_view need not end in a zero, so its length is passed along. The comparison is
        // case-sensitive, unlike the one in appLanguageOfLocale.
        if (language == QLatin1StringView(name.data(), qsizetype(name.size()))) return candidate;
    }
    return std::nullopt;
}

bool supportsLocale(const AppLocale& locale) {
    return catalogueLocaleFor(locale).has_value();
}

QString catalogueLocaleText(CatalogueLocale locale) {
    const std::string_view name = catalogueLocaleName(locale);
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

// locale_ is declared before message_ and so is initialised first; the message must read locale_,
// because the parameter has been moved from by then.
UnsupportedLocaleError::UnsupportedLocaleError(QString className, AppLocale locale)
    : locale_(std::move(locale)),
      message_(className + QStringLiteral(".delegate failed to load unsupported locale \"") +
               locale_.toString() +
               QStringLiteral("\". This means the message catalogues were generated without this language; "
                              "please report it to the Pebbla developers with the catalogue generator's "
                              "output.")) {}

CatalogueLocale resolveCatalogueLocale(const AppLocale& locale, const QString& className) {
    if (auto resolved = catalogueLocaleFor(locale)) return *resolved;
    throw UnsupportedLocaleError(className, locale);
}

// Returns a copy, so a later setCurrentAppLocale does not change what a caller holds.
std::optional<AppLocale> currentAppLocale() {
    return currentLocaleSlot();
}

void setCurrentAppLocale(const AppLocale& locale) {
    currentLocaleSlot() = locale;
}

}  // namespace pebbla::l10n
