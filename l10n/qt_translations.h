#pragma once

#include "l10n/app_locale.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace pebbla::l10n {

// Qt's own texts (the file dialog's "Save", "Look in", "File name"...) come from Qt's catalogues, not
// ours: "qtbase_<language>.qm" in Qt's translations folder (Debian: qt6-translations-l10n).

// The file names to try for a locale, most specific first: "qtbase_pt_PT", then "qtbase_pt".
QStringList qtTranslationNames(const AppLocale& locale);

// The first of those that exists in `folder`, as a full path; none when Qt has no texts in that language
// (Esperanto, European Portuguese), so Qt's own English stays.
std::optional<QString> findQtTranslation(const QString& folder, const AppLocale& locale);

// Qt's translations folder as Qt was built to find it.
QString qtTranslationsFolder();

// Puts Qt's texts of `locale` in force for the whole application, replacing those of the language
// before; with none for it, Qt speaks English again. Loading the same file twice does nothing. Answers
// the file in force, or none.
std::optional<QString> followQtTranslations(const AppLocale& locale,
                                            const QString& folder = qtTranslationsFolder());

}  // namespace pebbla::l10n
