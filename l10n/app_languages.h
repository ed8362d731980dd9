#pragma once

#include "l10n/app_locale.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace pebbla::l10n {

// The interface languages, in declaration order. Stored by member name under "app_language";
// `brazillianPortuguese` keeps the spelling that stored preferences and synced settings already use.
enum class AppLanguages {
    portuguese,
    brazillianPortuguese,
    english,
    french,
    spanish,
    deutsch,
    esperanto,
    italian,
    dutch,
    turkish,
    finnish,
    polish,
    russian,
    ukrainian,
    japanese,
};

const std::array<AppLanguages, 15>& allAppLanguages();

// The member name, "brazillianPortuguese".
QString appLanguageName(AppLanguages language);
// The text form, "AppLanguages.brazillianPortuguese".
QString appLanguageText(AppLanguages language);

// The locale the app requests for a language: pt with region BR for brazillianPortuguese, the bare
// language code otherwise.
AppLocale appLanguageLocale(AppLanguages language);
CatalogueLocale appLanguageCatalogueLocale(AppLanguages language);

// The member a stored value names: the text after its last "." (so the bare name and the text form
// both work), compared exactly. Throws std::invalid_argument when no member has that name.
AppLanguages appLanguageFromStoredName(QStringView stored);

// Language code (any case) and region code (any case, may be empty) to an app language, or none.
std::optional<AppLanguages> appLanguageOfLocale(QStringView languageCode, QStringView regionCode);
std::optional<AppLanguages> appLanguageOfLocale(const AppLocale& locale);

// A platform locale text such as "pt_BR.UTF-8", "pt-br" or "en_US@euro" to an app language, or none.
std::optional<AppLanguages> parseLocaleLanguage(QStringView text);

// The app language of the first locale in the list that has one.
std::optional<AppLanguages> firstSupportedAppLanguage(const QList<AppLocale>& preferredLocales);

// The language in force: the stored value when it names a member, else the platform's preferred
// locales, else the platform's locale name, else english. A stored value that names no member counts
// as none.
AppLanguages resolveAppLanguage(const std::optional<QString>& storedValue,
                                const QList<AppLocale>& preferredLocales, QStringView platformLocaleName);

// A locale name as written ("pt", "pt_PT.UTF-8", "zh-Hant-TW") to its language and region, without the
// region QLocale would fill in for a bare language (QLocale("pt") is Brazil). A script part is skipped.
AppLocale localeOfName(QStringView name);

// What the platform reports: its preferred interface locales in order, and its locale name
// ("pt_BR.UTF-8") from the environment.
QList<AppLocale> systemPreferredLocales();
QString systemLocaleName();

}  // namespace pebbla::l10n
