#pragma once

// The five message catalogues of the app, for code that includes them all or addresses one by name.

#include "l10n/app_localizations.h"
#include "l10n/brisquel_localizations.h"
#include "l10n/kestrune_sync_localizations.h"
#include "l10n/pebbla_core_localizations.h"
#include "l10n/varnholt_localizations.h"

#include <QList>

namespace pebbla::l10n {

// In the order the app installs them: app, core, desktop kit, component kit, sync.
const QList<const CatalogueInfo*>& allCatalogues();
const CatalogueInfo* findCatalogue(QStringView className);

}  // namespace pebbla::l10n
