/*
 * Gathers the theme mode, theme variants, font and language before the first frame, and settles
 * the app language for work outside windows. The startup read puts each group in its own try
 * block, so one failed read does not cost the others. Every language path ends in localeLanguage
 * when no choice is stored, and the overloads without locale arguments fetch the system's locales
 * and forward.
 */
#include "settings/startup_appearance.h"

#include "platform/runtime/log.h"
#include "platform/runtime/log_areas.h"

#include <exception>

namespace pebbla::settings {

using brisquel::BqThemeVariant;

namespace {
// Call only from inside a catch block: std::current_exception() is null anywhere else.
void logSeedFailure(QStringView what) {
    runtime::logFailure(runtime::area::sementes, what, runtime::errorKindName(std::current_exception()));
}

l10n::AppLanguages localeLanguage(const QList<l10n::AppLocale>& preferredLocales, const QString& localeName) {
    if (auto language = l10n::firstSupportedAppLanguage(preferredLocales)) return *language;
    if (auto language = l10n::parseLocaleLanguage(localeName)) return *language;
    return l10n::AppLanguages::english;
}
}  // namespace

StartupAppearance readStartupAppearance(SettingsStore& store, const QList<l10n::AppLocale>& preferredLocales,
                                        const QString& localeName) {
    StartupAppearance seeds;
    try {
        seeds.themeMode = store.readThemeMode().value_or(brisquel::BqThemeMode::system);
    } catch (...) {
        logSeedFailure(u"falha ao ler o tema");
    }
    // A failed light read leaves both variants standard and the dark one unread.
    try {
        seeds.lightThemeVariant = store.readLightThemeVariant();
        seeds.darkThemeVariant = store.readDarkThemeVariant();
    } catch (...) {
        seeds.darkThemeVariant = BqThemeVariant::standard;
        logSeedFailure(u"falha ao ler as variantes do tema");
    }
    // The font has its own block, so a failed theme read above does not stop it from being read.
    try {
        seeds.fontFamily = store.readFontFamily();
    } catch (...) {
        logSeedFailure(u"falha ao ler a fonte");
    }
    // Set before the store is read, so an absent or failed stored choice leaves the locale's
    // language in place.
    seeds.language = localeLanguage(preferredLocales, localeName);
    try {
        if (auto stored = store.readAppLanguage()) seeds.language = *stored;
    } catch (...) {
        logSeedFailure(u"falha ao ler o idioma");
    }
    return seeds;
}

StartupAppearance readStartupAppearance(SettingsStore& store) {
    return readStartupAppearance(store, l10n::systemPreferredLocales(), l10n::systemLocaleName());
}

// Locales stand in for an absent choice here, not for a failed read.
l10n::AppLanguages resolveAppLanguage(SettingsStore& store, const QList<l10n::AppLocale>& preferredLocales,
                                      const QString& localeName) {
    if (auto stored = store.readAppLanguage()) return *stored;
    return localeLanguage(preferredLocales, localeName);
}

l10n::AppLanguages resolveAppLanguage(SettingsStore& store) {
    return resolveAppLanguage(store, l10n::systemPreferredLocales(), l10n::systemLocaleName());
}

l10n::AppLanguages platformAppLanguage() {
    return localeLanguage(l10n::systemPreferredLocales(), l10n::systemLocaleName());
}

}  // namespace pebbla::settings
