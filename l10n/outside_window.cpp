#include "l10n/outside_window.h"

#include "l10n/app_languages.h"

#include <QLocale>
#include <QStringList>

namespace pebbla::l10n {

AppLocale outsideWindowLocale(const std::optional<AppLocale>& current, QStringView systemName) {
    AppLocale locale = current && !current->isEmpty() ? *current : localeOfName(systemName);
    if (!KestruneSyncLocalizations::supportsLocale(locale)) return AppLocale(QStringLiteral("en"));
    return locale;
}

const KestruneSyncLocalizations& kestruneSyncLocalizationsOutsideWindows() {
    // The first interface language keeps what the user wrote (LANGUAGE=pt_PT:fr gives "pt-PT", LANG=pt
    // gives "pt"), where QLocale::system().name() would already have a region filled in.
    const QStringList languages = QLocale::system().uiLanguages();
    return KestruneSyncLocalizations::lookup(outsideWindowLocale(
        currentAppLocale(), languages.isEmpty() ? QStringView() : QStringView(languages.first())));
}

}  // namespace pebbla::l10n
