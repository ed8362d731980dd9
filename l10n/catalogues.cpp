/*
 * Holds the one list of catalogue descriptions and looks a catalogue up in it by its exact class
 * name, giving nullptr for a name not in the list.
 */
#include "l10n/catalogues.h"

namespace pebbla::l10n {

const QList<const CatalogueInfo*>& allCatalogues() {
    static const QList<const CatalogueInfo*> catalogues = {
        &AppLocalizations::info(),      &PebblaCoreLocalizations::info(),   &VarnholtLocalizations::info(),
        &BrisquelLocalizations::info(), &KestruneSyncLocalizations::info(),
    };
    return catalogues;
}

const CatalogueInfo* findCatalogue(QStringView className) {
    for (const CatalogueInfo* info : allCatalogues())
        if (className == QLatin1StringView(info->className)) return info;
    return nullptr;
}

}  // namespace pebbla::l10n
