/*
 * Ties each app language to its stored name, locale codes and catalogue through one table, and
 * decides which language is in force. resolveAppLanguage takes a stored value, a list of preferred
 * locales and a platform locale name, and asks each in turn. systemPreferredLocales and
 * systemLocaleName gather the last two kinds of input from the platform. Lookups by language index
 * the table directly, while lookups by name or code search for a match.
 */
#include "l10n/app_languages.h"

#include <QLocale>

#include <stdexcept>

namespace pebbla::l10n {

namespace {

struct LanguageEntry {
    AppLanguages language;
    QLatin1StringView name;
    QLatin1StringView code;
    QLatin1StringView region;
    CatalogueLocale catalogueLocale;
};

// Row order must match the order of AppLanguages, because entryOf uses the enumerator's value as
// the index: english is 2 and so must be the third row. Only brazillianPortuguese has a region;
// every other row leaves it empty.
constexpr LanguageEntry entries[] = {
    {AppLanguages::portuguese,
     QLatin1StringView("portuguese"),
     QLatin1StringView("pt"),
     {},
     CatalogueLocale::pt},
    {AppLanguages::brazillianPortuguese, QLatin1StringView("brazillianPortuguese"), QLatin1StringView("pt"),
     QLatin1StringView("BR"), CatalogueLocale::pt_BR},
    {AppLanguages::english, QLatin1StringView("english"), QLatin1StringView("en"), {}, CatalogueLocale::en},
    {AppLanguages::french, QLatin1StringView("french"), QLatin1StringView("fr"), {}, CatalogueLocale::fr},
    {AppLanguages::spanish, QLatin1StringView("spanish"), QLatin1StringView("es"), {}, CatalogueLocale::es},
    {AppLanguages::deutsch, QLatin1StringView("deutsch"), QLatin1StringView("de"), {}, CatalogueLocale::de},
    {AppLanguages::esperanto,
     QLatin1StringView("esperanto"),
     QLatin1StringView("eo"),
     {},
     CatalogueLocale::eo},
    {AppLanguages::italian, QLatin1StringView("italian"), QLatin1StringView("it"), {}, CatalogueLocale::it},
    {AppLanguages::dutch, QLatin1StringView("dutch"), QLatin1StringView("nl"), {}, CatalogueLocale::nl},
    {AppLanguages::turkish, QLatin1StringView("turkish"), QLatin1StringView("tr"), {}, CatalogueLocale::tr},
    {AppLanguages::finnish, QLatin1StringView("finnish"), QLatin1StringView("fi"), {}, CatalogueLocale::fi},
    {AppLanguages::polish, QLatin1StringView("polish"), QLatin1StringView("pl"), {}, CatalogueLocale::pl},
    {AppLanguages::russian, QLatin1StringView("russian"), QLatin1StringView("ru"), {}, CatalogueLocale::ru},
    {AppLanguages::ukrainian,
     QLatin1StringView("ukrainian"),
     QLatin1StringView("uk"),
     {},
     CatalogueLocale::uk},
    {AppLanguages::japanese, QLatin1StringView("japanese"), QLatin1StringView("ja"), {}, CatalogueLocale::ja},
};

// There is no range check, so language must be a declared enumerator.
const LanguageEntry& entryOf(AppLanguages language) {
    return entries[static_cast<int>(language)];
}

// The order in which a language code is matched after Portuguese: en, fr, es, de, eo, it, nl, tr, fi,
// pl, ru, uk, ja.
constexpr AppLanguages codeOrder[] = {
    AppLanguages::english,   AppLanguages::french,  AppLanguages::spanish, AppLanguages::deutsch,
    AppLanguages::esperanto, AppLanguages::italian, AppLanguages::dutch,   AppLanguages::turkish,
    AppLanguages::finnish,   AppLanguages::polish,  AppLanguages::russian, AppLanguages::ukrainian,
    AppLanguages::japanese,
};

}  // namespace

const std::array<AppLanguages, 15>& allAppLanguages() {
    static const std::array<AppLanguages, 15> all = [] {
        std::array<AppLanguages, 15> list{};
        // 15 is the row count of the table and also the array size in the signature; a new
        // language has to raise both along with the enum.
        for (int i = 0; i < 15; ++i) list[i] = entries[i].language;
        return list;
    }();
    return all;
}

QString appLanguageName(AppLanguages language) {
    return QString(entryOf(language).name);
}

QString appLanguageText(AppLanguages language) {
    return QStringLiteral("AppLanguages.") + appLanguageName(language);
}

AppLocale appLanguageLocale(AppLanguages language) {
    const LanguageEntry& entry = entryOf(language);
    return AppLocale(QString(entry.code), QString(entry.region));
}

CatalogueLocale appLanguageCatalogueLocale(AppLanguages language) {
    return entryOf(language).catalogueLocale;
}

AppLanguages appLanguageFromStoredName(QStringView stored) {
    // AppLanguages.french has its last dot at index 12, so the name starts at 13. Without a dot
    // the whole text is the name; a trailing dot leaves an empty name, which matches no row and
    // throws.
    const qsizetype dot = stored.lastIndexOf(QLatin1Char('.'));
    const QStringView name = dot < 0 ? stored : stored.mid(dot + 1);
    for (const LanguageEntry& entry : entries)
        if (name == entry.name) return entry.language;
    throw std::invalid_argument("no app language has this stored name");
}

std::optional<AppLanguages> appLanguageOfLocale(QStringView languageCode, QStringView regionCode) {
    const QString language = languageCode.toString().toLower();
    const QString region = regionCode.toString().toUpper();
    // Portuguese is settled before the loop because two rows share the code pt and only the region
    // tells them apart. Anything but BR, an empty region included, means portuguese.
    if (language == QLatin1StringView("pt"))
        return region == QLatin1StringView("BR") ? AppLanguages::brazillianPortuguese
                                                 : AppLanguages::portuguese;
    // The codes here are distinct, so at most one candidate matches, and the region is ignored:
    // en_US and en_GB both give english.
    for (AppLanguages candidate : codeOrder)
        if (language == entryOf(candidate).code) return candidate;
    return std::nullopt;
}

std::optional<AppLanguages> appLanguageOfLocale(const AppLocale& locale) {
    return appLanguageOfLocale(locale.languageCode(), locale.regionCode());
}

std::optional<AppLanguages> parseLocaleLanguage(QStringView text) {
    // Whatever follows a full stop (the encoding) or an at sign (a modifier) plays no part.
    qsizetype cut = text.size();
    // The cut comes before the split, since the hyphen in UTF-8 would otherwise count as a
    // separator.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('.') || text[i] == QLatin1Char('@')) {
            cut = i;
            break;
        }
    }
    const QStringView head = text.left(cut);
    QList<QStringView> parts;
    qsizetype start = 0;
    // The index runs one past the last character so that the final part is appended too. For
    // pt_BR.UTF-8 the head is pt_BR and the parts are pt and BR; an empty head gives one empty
    // part, which the test below turns into none.
    for (qsizetype i = 0; i <= head.size(); ++i) {
        if (i == head.size() || head[i] == QLatin1Char('_') || head[i] == QLatin1Char('-')) {
            parts.append(head.mid(start, i - start));
            start = i + 1;
        }
    }
    if (parts.isEmpty() || parts.first().isEmpty()) return std::nullopt;
    const QStringView region = parts.size() > 1 ? parts[1] : QStringView();
    return appLanguageOfLocale(parts.first(), region);
}

std::optional<AppLanguages> firstSupportedAppLanguage(const QList<AppLocale>& preferredLocales) {
    // The order of preference decides: sv, fr, en gives french, as sv has no row.
    for (const AppLocale& locale : preferredLocales)
        if (auto language = appLanguageOfLocale(locale)) return language;
    return std::nullopt;
}

AppLanguages resolveAppLanguage(const std::optional<QString>& storedValue,
                                const QList<AppLocale>& preferredLocales, QStringView platformLocaleName) {
    if (storedValue) {
        try {
            return appLanguageFromStoredName(*storedValue);
        } catch (const std::invalid_argument&) {
            // A value that names no language is as good as none: the platform decides.
        }
    }
    if (auto language = firstSupportedAppLanguage(preferredLocales)) return *language;
    // Reached when no preferred locale matched. A platform name of C or POSIX matches no code
    // either, which leaves english.
    if (auto language = parseLocaleLanguage(platformLocaleName)) return *language;
    return AppLanguages::english;
}

AppLocale localeOfName(QStringView name) {
    qsizetype cut = name.size();
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name[i] == QLatin1Char('.') || name[i] == QLatin1Char('@')) {
            cut = i;
            break;
        }
    }
    QList<QStringView> parts;
    const QStringView head = name.left(cut);
    qsizetype start = 0;
    for (qsizetype i = 0; i <= head.size(); ++i) {
        if (i == head.size() || head[i] == QLatin1Char('_') || head[i] == QLatin1Char('-')) {
            parts.append(head.mid(start, i - start));
            start = i + 1;
        }
    }
    if (parts.isEmpty() || parts.first().isEmpty()) return AppLocale();
    // "zh-Hant-TW": the script sits between language and region.
    QString region;
    // Two characters, or three starting with a digit, mark a region: Hant is skipped, while TW and
    // the 419 of es-419 are taken. If several parts fit, the last wins.
    for (qsizetype i = 1; i < parts.size(); ++i)
        if (parts[i].size() == 2 || (parts[i].size() == 3 && parts[i].front().isDigit()))
            region = parts[i].toString();
    return AppLocale(parts.first().toString(), region);
}

QList<AppLocale> systemPreferredLocales() {
    QList<AppLocale> locales;
    for (const QString& name : QLocale::system().uiLanguages()) {
        AppLocale locale = localeOfName(name);
        if (!locale.isEmpty()) locales.append(std::move(locale));
    }
    return locales;
}

QString systemLocaleName() {
    // The variables are tried in POSIX order of precedence, and an empty one counts as unset. The
    // value is returned raw, encoding included; parseLocaleLanguage strips that itself.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString value = qEnvironmentVariable(variable);
        if (!value.isEmpty()) return value;
    }
    return QLocale::system().name();
}

}  // namespace pebbla::l10n
