#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace pebbla::settings {

// One licence the about screen's credits list: the packages it covers and its text.
struct LicenceEntry {
    QStringList packages;
    QString text;
};

// The licences of the kit's three font families, in the order Noto Sans, IBM Plex Sans, Manrope, each
// under the family's name, with the text of its licence file. Produced when first asked for; the texts
// are read from the kit's resources once and kept.
std::vector<LicenceEntry> fontLicenceEntries();

// The licence registry that the credits read: start-up registers the font licences here before the first
// frame; nothing is produced until someone lists them.
void registerFontLicences();
bool fontLicencesRegistered();
std::vector<LicenceEntry> registeredLicences();

}  // namespace pebbla::settings
