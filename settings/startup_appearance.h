#pragma once

#include "kits/brisquel/theme/bq_theme.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "l10n/app_languages.h"
#include "settings/settings_state.h"
#include "settings/settings_store.h"

#include <QList>
#include <QStringView>

namespace pebbla::settings {

// What the first frame needs, read before it is drawn, so the first window already has the user's look
// and language. No field is ever none.
struct StartupAppearance {
    brisquel::BqThemeMode themeMode = brisquel::BqThemeMode::system;
    l10n::AppLanguages language = l10n::AppLanguages::english;
    brisquel::BqThemeVariant lightThemeVariant = brisquel::BqThemeVariant::standard;
    brisquel::BqThemeVariant darkThemeVariant = brisquel::BqThemeVariant::standard;
    brisquel::BqFontFamily fontFamily = brisquel::BqFontFamily::notoSans;

    SettingsStarted startedEvent() const {
        return {themeMode, language, lightThemeVariant, darkThemeVariant, fontFamily};
    }
    friend bool operator==(const StartupAppearance&, const StartupAppearance&) = default;
};

// Never fails: a value that cannot be read takes its default with one "sementes" line naming the
// error's type. The language is the stored one, else the first supported preferred locale, else the
// platform's locale name ("pt_BR.UTF-8"), else english.
StartupAppearance readStartupAppearance(SettingsStore& store, const QList<l10n::AppLocale>& preferredLocales,
                                        const QString& localeName);
// The same with the platform's own locales.
StartupAppearance readStartupAppearance(SettingsStore& store);

// The app language in force, for work outside the windows: the stored language, else the platform's
// preferred locales at the time of the call, else its locale name, else english. A failure of the
// store reaches the caller.
l10n::AppLanguages resolveAppLanguage(SettingsStore& store, const QList<l10n::AppLocale>& preferredLocales,
                                      const QString& localeName);
l10n::AppLanguages resolveAppLanguage(SettingsStore& store);

// The language of a fresh start without a stored choice: the platform's preferred locales, else its
// locale name, else english.
l10n::AppLanguages platformAppLanguage();

}  // namespace pebbla::settings
