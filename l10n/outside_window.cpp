#include "l10n/outside_window.h"

namespace pebbla::l10n {

AppLocale outsideWindowLocale(const std::optional<AppLocale>& current, const QLocale& system) {
    AppLocale locale = current && !current->isEmpty() ? *current : AppLocale::fromQLocale(system);
    if (!KestruneSyncLocalizations::supportsLocale(locale)) return AppLocale(QStringLiteral("en"));
    return locale;
}

const KestruneSyncLocalizations& kestruneSyncLocalizationsOutsideWindows() {
    return KestruneSyncLocalizations::lookup(outsideWindowLocale(currentAppLocale(), QLocale::system()));
}

}  // namespace pebbla::l10n
