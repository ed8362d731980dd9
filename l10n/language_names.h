/*
 * Turns an interface language into the text that names it, by calling the matching getter on the
 * catalogue passed in. The catalogue decides which language the name is written in and the enum
 * value decides which language is named, so the two vary independently.
 */
#pragma once

// The name that the language setting shows for each interface language, in the catalogue's own
// language (so the list reads "Deutsch, Englisch, …" in German and "saksa, englanti, …" in Finnish).

#include "l10n/app_languages.h"
#include "l10n/pebbla_core_localizations.h"

namespace pebbla::l10n {

inline QString appLanguageDisplayName(const PebblaCoreLocalizations& catalogue, AppLanguages language) {
    // There is no default label, so a compiler that checks enum switches can report an enumerator
    // added without a case here.
    switch (language) {
        case AppLanguages::portuguese:
            return catalogue.languagePortuguese();
        case AppLanguages::brazillianPortuguese:
            return catalogue.languagePortugueseBrazil();
        case AppLanguages::english:
            return catalogue.languageEnglish();
        case AppLanguages::french:
            return catalogue.languageFrench();
        case AppLanguages::spanish:
            return catalogue.languageSpanish();
        case AppLanguages::deutsch:
            return catalogue.languageGerman();
        case AppLanguages::esperanto:
            return catalogue.languageEsperanto();
        case AppLanguages::italian:
            return catalogue.languageItalian();
        case AppLanguages::dutch:
            return catalogue.languageDutch();
        case AppLanguages::turkish:
            return catalogue.languageTurkish();
        case AppLanguages::finnish:
            return catalogue.languageFinnish();
        case AppLanguages::polish:
            return catalogue.languagePolish();
        case AppLanguages::russian:
            return catalogue.languageRussian();
        case AppLanguages::ukrainian:
            return catalogue.languageUkrainian();
        case AppLanguages::japanese:
            return catalogue.languageJapanese();
    }
    // Reached when the value matches no case, such as an integer cast to the enum; the caller then
    // still gets a text, the one for English.
    return catalogue.languageEnglish();
}

}  // namespace pebbla::l10n
