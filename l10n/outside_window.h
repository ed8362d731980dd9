#pragma once

// Texts shown outside any window: the pages the browser shows at the end of a sign-in are built while
// no widget tree is at hand, so they cannot ask a LocalizationScope for their catalogue.

#include "l10n/app_locale.h"
#include "l10n/kestrune_sync_localizations.h"

#include <QStringView>

#include <optional>

namespace pebbla::l10n {

// The locale the app root last built with; before its first build the system's locale as written
// (`systemName`, "pt" or "pt_PT.UTF-8": a bare "pt" is European Portuguese, not the Brazil QLocale would
// fill in); English when the sync catalogue does not have that language.
AppLocale outsideWindowLocale(const std::optional<AppLocale>& current, QStringView systemName);

// The sync catalogue for that locale, with currentAppLocale() and the system's first interface
// language. Its sign-in page
// messages take the product name, which each language's text already carries.
const KestruneSyncLocalizations& kestruneSyncLocalizationsOutsideWindows();

}  // namespace pebbla::l10n
