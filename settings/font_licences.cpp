/*
 * Builds the font licence list on first request and hands it out through the registry only after
 * registration has set a process-wide flag; registering by itself reads no licence text.
 */
#include "settings/font_licences.h"

#include "kits/brisquel/theme/bq_typography.h"

#include <mutex>

namespace pebbla::settings {

namespace {
bool& registered() {
    static bool flag = false;
    return flag;
}
}  // namespace

std::vector<LicenceEntry> fontLicenceEntries() {
    static std::once_flag once;
    static std::vector<LicenceEntry> entries;
    std::call_once(once, [] {
        for (const brisquel::BqFontFamily family :
             {brisquel::BqFontFamily::notoSans, brisquel::BqFontFamily::ibmPlexSans,
              brisquel::BqFontFamily::manrope})
            entries.push_back({{brisquel::fontFamilyName(family)}, brisquel::BqFonts::licenceText(family)});
    });
    // Returns a copy, so a caller may alter its list without touching the one kept here.
    return entries;
}

void registerFontLicences() {
    registered() = true;
}

bool fontLicencesRegistered() {
    return registered();
}

std::vector<LicenceEntry> registeredLicences() {
    if (!registered()) return {};
    return fontLicenceEntries();
}

}  // namespace pebbla::settings
