#pragma once

#include "l10n/locales.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <initializer_list>

namespace pebbla::l10n {

// The names a date pattern prints for one locale. Lists of months run January to December, lists of
// weekdays Sunday to Saturday; "standalone" lists are those of a month or weekday shown on its own.
struct DateSymbols {
    QString localeName;
    QStringList erasShort, erasFull;
    QStringList monthsNarrow, monthsFull, monthsShort;
    QStringList standaloneMonthsNarrow, standaloneMonthsFull, standaloneMonthsShort;
    QStringList weekdaysFull, weekdaysShort, weekdaysNarrow;
    QStringList standaloneWeekdaysFull, standaloneWeekdaysShort, standaloneWeekdaysNarrow;
    QStringList quartersShort, quartersFull;
    QStringList dayPeriods;  // before noon, after noon
};

// Formats `when` (in its own time zone) with a CLDR skeleton such as "jm", "MMMEd" or "yMMMMd", in
// the conventions of a catalogue locale name ("de", "pt_BR" ...). ICU's data serves every locale but
// those registered with registerCustomDateLocale, which use their own symbols and skeleton table (a
// skeleton missing from such a table is used as the pattern itself).
QString formatDateSkeleton(const QDateTime& when, QStringView skeleton, QStringView localeName);
QString formatDateSkeleton(const QDateTime& when, QStringView skeleton, CatalogueLocale locale);

// A date and a time: each skeleton formatted on its own, joined by one space ("yMd" then "Hm").
QString formatDateSkeletons(const QDateTime& when, std::initializer_list<QStringView> skeletons,
                            QStringView localeName);

// Formats with an explicit pattern (CLDR field letters, quoted literals) using a custom locale's
// symbols, or ICU's for any other locale.
QString formatDatePattern(const QDateTime& when, QStringView pattern, QStringView localeName);

// Adds a locale to the date formatting. Throws std::invalid_argument when the pattern table is empty
// or the symbols name another locale.
void registerCustomDateLocale(const QString& localeName, const DateSymbols& symbols,
                              const QHash<QString, QString>& patterns);
bool hasCustomDateLocale(QStringView localeName);

// Esperanto's names and patterns: year-month-day numeric dates and a 24-hour clock for every hour
// skeleton, in place of ICU's own Esperanto data. Start-up registers them before the first window.
const DateSymbols& esperantoDateSymbols();
const QHash<QString, QString>& esperantoDatePatterns();
void registerEsperantoDateFormats();

}  // namespace pebbla::l10n
