/*
 * Formats dates along two routes. A locale name found in the custom registry is expanded here,
 * field by field, from its own symbols and patterns; for other names ICU supplies both the pattern
 * for a skeleton and the text. A skeleton is first turned into a pattern, and from there on it is
 * handled like an explicit one. The custom route still hands ICU the fields it has no names for,
 * such as time zones. The registry and the pattern cache are shared between threads under a mutex
 * each, while finished ICU formats are kept per thread.
 */
#include "l10n/date_format.h"

#include <QMutex>
#include <QTimeZone>

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace pebbla::l10n {

namespace {

struct CustomLocale {
    DateSymbols symbols;
    QHash<QString, QString> patterns;
};

// A function-local static is built on first use, so registration works even if it runs while other
// statics are still being set up.
QMutex& registryMutex() {
    static QMutex mutex;
    return mutex;
}

// Takes no lock itself: the caller must hold registryMutex() for as long as it uses the reference
// or an iterator into the table.
QHash<QString, CustomLocale>& customLocales() {
    static QHash<QString, CustomLocale> locales;
    return locales;
}

std::optional<CustomLocale> customLocale(QStringView name) {
    QMutexLocker lock(&registryMutex());
    const auto found = customLocales().constFind(name.toString());
    if (found == customLocales().cend()) return std::nullopt;
    // The copy is made before the lock is released, so the caller can go on formatting while
    // another thread replaces the entry. Qt's implicit sharing keeps the copy cheap.
    return *found;
}

icu::UnicodeString toIcu(QStringView text) {
    // The length is passed because a QStringView need not end in a null character. This
    // constructor copies the characters, so the result does not depend on the view's lifetime.
    return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// European Portuguese is "pt" to the catalogues but "pt_PT" to ICU, whose "pt" is Brazilian.
icu::Locale icuLocaleFor(QStringView localeName) {
    if (localeName == QLatin1StringView("pt")) return icu::Locale("pt", "PT");
    return icu::Locale(localeName.toString().toLatin1().constData());
}

// The ICU time zone that shows `when` at the same wall-clock time as the QDateTime does: its zone's id, and
// the offset that stands in when there is no id or ICU does not know it.
struct ZoneChoice {
    QByteArray id;
    int offset = 0;
};

ZoneChoice zoneChoiceFor(const QDateTime& when) {
    ZoneChoice choice;
    switch (when.timeSpec()) {
        case Qt::UTC:
            choice.id = "UTC";
            break;
        case Qt::TimeZone:
            choice.id = when.timeZone().id();
            break;
        case Qt::LocalTime:
            choice.id = QTimeZone::systemTimeZoneId();
            break;
        // A plain offset has no zone id. The empty id is what sends icuZoneFor to its fixed-offset
        // branch.
        case Qt::OffsetFromUTC:
            break;
    }
    // Filled in for every kind of time, since an id that ICU does not know also ends up using the
    // offset. It is the offset in force at `when`, daylight saving included.
    choice.offset = when.offsetFromUtc();
    return choice;
}

std::unique_ptr<icu::TimeZone> icuZoneFor(const ZoneChoice& choice) {
    if (!choice.id.isEmpty()) {
        std::unique_ptr<icu::TimeZone> zone(
            icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(choice.id.constData())));
        // For an id it does not know, createTimeZone returns the "unknown" zone rather than null,
        // and that zone behaves like GMT. Without this comparison such a date would be shown in
        // GMT instead of at its own wall-clock time.
        if (zone && *zone != icu::TimeZone::getUnknown()) return zone;
    }
    // An offset, or a zone ICU does not know: a fixed offset gives the same wall-clock time.
    const int minutes = std::abs(choice.offset) / 60;
    // The sign comes from the original offset because minutes is already absolute. An offset of
    // -12600 seconds gives 210 minutes and so "GMT-03:30"; seconds beyond a whole minute are
    // dropped.
    const QByteArray custom = QByteArray("GMT") + (choice.offset < 0 ? "-" : "+") +
                              QByteArray::number(minutes / 60).rightJustified(2, '0') + ":" +
                              QByteArray::number(minutes % 60).rightJustified(2, '0');
    return std::unique_ptr<icu::TimeZone>(
        icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(custom.constData())));
}

// Making a SimpleDateFormat loads its locale's symbols and its zone's rules, a good part of a millisecond,
// and the board formats a date for every card it draws: each thread keeps the formats it made, one for each
// pattern, locale and zone (the offset is part of the key only because a zone ICU does not know falls back
// to it). A format is not safe to share between threads, so none is.
QString icuFormatPattern(const QDateTime& when, const icu::UnicodeString& pattern,
                         const icu::Locale& locale) {
    constexpr std::size_t kKept = 64;
    thread_local std::unordered_map<std::string, std::unique_ptr<icu::SimpleDateFormat>> formats;
    const ZoneChoice zone = zoneChoiceFor(when);
    // The newlines keep neighbouring parts of the key from running together, so two different
    // combinations cannot produce the same key by shifting characters from one part to the next.
    std::string key;
    pattern.toUTF8String(key);
    key += '\n';
    key += locale.getName();
    key += '\n';
    key += zone.id.toStdString();
    key += '\n';
    // A zone with daylight saving takes up to two entries per pattern and locale: Europe/Berlin
    // has one for 3600 and one for 7200.
    key += std::to_string(zone.offset);
    auto found = formats.find(key);
    if (found == formats.end()) {
        UErrorCode status = U_ZERO_ERROR;
        auto format = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
        // A failure gives a null QString and stores nothing, so the next call with the same key
        // tries again.
        if (U_FAILURE(status)) return QString();
        // The format takes ownership of the zone, hence the release().
        format->adoptTimeZone(icuZoneFor(zone).release());
        // When 64 formats are held, the next new key empties the whole map, which keeps memory
        // bounded without tracking use. The clear must come before emplace, or `found` would point
        // at a removed entry.
        if (formats.size() >= kKept) formats.clear();
        found = formats.emplace(std::move(key), std::move(format)).first;
    }
    icu::UnicodeString out;
    // UDate counts milliseconds since the epoch, as toMSecsSinceEpoch does. The instant itself
    // carries no zone; the format's own zone turns it into wall-clock time.
    found->second->format(UDate(when.toMSecsSinceEpoch()), out);
    return fromIcu(out);
}

// Skeleton to pattern per locale: building a pattern generator loads a locale's data, so each
// (locale, skeleton) pair is resolved once.
icu::UnicodeString icuPatternFor(QStringView skeleton, QStringView localeName) {
    static QMutex mutex;
    static QHash<QString, QString> cache;
    const QString cacheKey = localeName.toString() + QLatin1Char('\n') + skeleton.toString();
    {
        QMutexLocker lock(&mutex);
        const auto found = cache.constFind(cacheKey);
        if (found != cache.cend()) return toIcu(*found);
    }
    // The generator is built without holding the lock, so a slow load does not block threads whose
    // pattern is already cached. Two threads may resolve the same pair at once; the second insert
    // then just replaces an equal value.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icuLocaleFor(localeName), status));
    // The skeleton itself is the fallback pattern if ICU reports an error. The fallback is cached
    // too, so a failed pair is not tried again.
    icu::UnicodeString pattern = toIcu(skeleton);
    if (U_SUCCESS(status) && generator) {
        const icu::UnicodeString best = generator->getBestPattern(toIcu(skeleton), status);
        if (U_SUCCESS(status)) pattern = best;
    }
    QMutexLocker lock(&mutex);
    cache.insert(cacheKey, fromIcu(pattern));
    return pattern;
}

// Pads on the left but never cuts: 5 at width 2 gives "05", and 2024 at width 1 stays "2024".
QString padded(qint64 value, int width) {
    return QString::number(value).rightJustified(width, QLatin1Char('0'));
}

// An index outside the list gives an empty text, so a custom locale with a short or empty list
// loses that field instead of reading past the end.
QString pick(const QStringList& list, int index) {
    return index >= 0 && index < list.size() ? list[index] : QString();
}

// One field of a pattern in a custom locale's symbols.
QString customField(const QDateTime& when, QChar letter, int count, const DateSymbols& symbols) {
    const QDate date = when.date();
    const QTime time = when.time();
    const int month = date.month() - 1;
    // Qt numbers Monday 1 to Sunday 7. The remainder turns Sunday into 0 and leaves the other days
    // at 1 to 6, which matches the order of the weekday lists.
    const int weekday = date.dayOfWeek() % 7;  // Sunday first
    switch (letter.unicode()) {
        case 'G':
            // The era lists hold the era before Christ at 0 and the one after at 1. Only a count
            // of exactly 4 takes the full name; any other takes the short one.
            return pick(count == 4 ? symbols.erasFull : symbols.erasShort, date.year() > 0 ? 1 : 0);
        case 'y': {
            // The year of the era. Qt has no year 0 (1 BC is year -1), so its years before Christ are
            // already era years.
            const int year = date.year() > 0 ? date.year() : -date.year();
            // Two letters mean the last two digits, so 2005 gives "05". Other counts are a minimum
            // width: "y" prints 987 as "987" and "yyyy" as "0987".
            if (count == 2) return padded(year % 100, 2);
            return padded(year, count);
        }
        case 'M':
        case 'L': {
            const bool alone = letter == QLatin1Char('L');
            // One or two letters print the number, so March is "3" for "M" and "03" for "MM".
            // Longer runs print a name, and there `month`, which starts at 0, is the list index.
            if (count <= 2) return padded(month + 1, count);
            if (count == 3) return pick(alone ? symbols.standaloneMonthsShort : symbols.monthsShort, month);
            if (count == 4) return pick(alone ? symbols.standaloneMonthsFull : symbols.monthsFull, month);
            return pick(alone ? symbols.standaloneMonthsNarrow : symbols.monthsNarrow, month);
        }
        case 'd':
            return padded(date.day(), count);
        case 'E':
            if (count <= 3) return pick(symbols.weekdaysShort, weekday);
            if (count == 4) return pick(symbols.weekdaysFull, weekday);
            return pick(symbols.weekdaysNarrow, weekday);
        case 'c':
            // The numeric form uses Qt's own number, Monday 1 to Sunday 7, and not the
            // Sunday-first index that the name lists need.
            if (count <= 2) return padded(date.dayOfWeek(), count);
            if (count == 3) return pick(symbols.standaloneWeekdaysShort, weekday);
            if (count == 4) return pick(symbols.standaloneWeekdaysFull, weekday);
            return pick(symbols.standaloneWeekdaysNarrow, weekday);
        case 'Q':
        case 'q': {
            // Months 0 to 11 fall into quarters 0 to 3: May is month 4, so its quarter is 1 and it
            // prints as 2.
            const int quarter = month / 3;
            if (count <= 2) return padded(quarter + 1, count);
            return pick(count == 3 ? symbols.quartersShort : symbols.quartersFull, quarter);
        }
        case 'a':
            return pick(symbols.dayPeriods, time.hour() < 12 ? 0 : 1);
        case 'h':
            // The 12-hour clock runs from 1 to 12: both 0 and 12 print as 12, and 15 prints as 3.
            return padded(time.hour() % 12 == 0 ? 12 : time.hour() % 12, count);
        case 'H':
            return padded(time.hour(), count);
        case 'k':
            // This clock runs from 1 to 24, so midnight is 24 and not 0.
            return padded(time.hour() == 0 ? 24 : time.hour(), count);
        case 'K':
            // This one runs from 0 to 11, so both midnight and noon print as 0.
            return padded(time.hour() % 12, count);
        case 'm':
            return padded(time.minute(), count);
        case 's':
            return padded(time.second(), count);
        case 'S':
            // A fraction of a second, cut and not rounded, with zeros added on the right. For 45
            // ms the digits are "045": "S" gives "0", "SS" gives "04" and "SSSS" gives "0450".
            return padded(time.msec(), 3).left(count).leftJustified(count, QLatin1Char('0'));
        // Leaves the switch for the ICU call at the end, where the letter repeated `count` times
        // serves as a complete pattern.
        default:
            break;
    }
    // Zone fields, and anything else, in ICU's root conventions: the custom locale has no zone names.
    return icuFormatPattern(when, toIcu(QString(count, letter)), icu::Locale::getRoot());
}

// Walks the pattern once from left to right, and each branch moves `i` past what it used. With the
// Esperanto symbols, "d MMM y" for 5 March 2024 gives "5 mar 2024", and "'la' d-'a' 'de' MMMM"
// gives "la 5-a de marto".
QString formatCustomPattern(const QDateTime& when, QStringView pattern, const DateSymbols& symbols) {
    QString out;
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar c = pattern[i];
        if (c == QLatin1Char('\'')) {
            // '' is an apostrophe; text between quotes is literal.
            if (i + 1 < pattern.size() && pattern[i + 1] == QLatin1Char('\'')) {
                out.append(QLatin1Char('\''));
                i += 2;
                continue;
            }
            ++i;
            while (i < pattern.size()) {
                if (pattern[i] == QLatin1Char('\'')) {
                    // A doubled quote inside quoted text is an apostrophe and does not end the
                    // text: 'o''clock' gives o'clock.
                    if (i + 1 < pattern.size() && pattern[i + 1] == QLatin1Char('\'')) {
                        out.append(QLatin1Char('\''));
                        i += 2;
                        continue;
                    }
                    break;
                }
                out.append(pattern[i]);
                ++i;
            }
            // Steps over the closing quote. If the pattern ends before one is found, the rest has
            // been copied as literal text and `i` lands one past the size, which still ends the
            // outer loop.
            ++i;
            continue;
        }
        // Only ASCII letters are fields. Digits, spaces, punctuation and letters such as "ŭ" are
        // copied as they stand, even outside quotes.
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
            (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))) {
            // A run of the same letter is one field and its length selects the style, so "MMM" is
            // one call with count 3, not three calls.
            int count = 1;
            while (i + count < pattern.size() && pattern[i + count] == c) ++count;
            out.append(customField(when, c, count, symbols));
            i += count;
            continue;
        }
        out.append(c);
        ++i;
    }
    return out;
}

}  // namespace

QString formatDatePattern(const QDateTime& when, QStringView pattern, QStringView localeName) {
    // The registry is asked first on every call, so a registered locale takes precedence over
    // ICU's data for the same name.
    if (auto custom = customLocale(localeName)) return formatCustomPattern(when, pattern, custom->symbols);
    return icuFormatPattern(when, toIcu(pattern), icuLocaleFor(localeName));
}

QString formatDateSkeleton(const QDateTime& when, QStringView skeleton, QStringView localeName) {
    if (auto custom = customLocale(localeName)) {
        const QString pattern = custom->patterns.value(skeleton.toString(), skeleton.toString());
        return formatCustomPattern(when, pattern, custom->symbols);
    }
    return icuFormatPattern(when, icuPatternFor(skeleton, localeName), icuLocaleFor(localeName));
}

QString formatDateSkeleton(const QDateTime& when, QStringView skeleton, CatalogueLocale locale) {
    const std::string_view name = catalogueLocaleName(locale);
    // The size is passed along because a std::string_view does not promise a terminating null.
    return formatDateSkeleton(when, skeleton, QString::fromLatin1(name.data(), qsizetype(name.size())));
}

QString formatDateSkeletons(const QDateTime& when, std::initializer_list<QStringView> skeletons,
                            QStringView localeName) {
    QString out;
    for (QStringView skeleton : skeletons) {
        // The space is added only once there is some text, so a first skeleton that formats to
        // nothing leaves no leading space.
        if (!out.isEmpty()) out.append(QLatin1Char(' '));
        out.append(formatDateSkeleton(when, skeleton, localeName));
    }
    return out;
}

void registerCustomDateLocale(const QString& localeName, const DateSymbols& symbols,
                              const QHash<QString, QString>& patterns) {
    // Both checks come before the lock and the insert, so a refused registration leaves the
    // registry as it was. The lengths of the symbol lists are not checked here.
    if (patterns.isEmpty()) throw std::invalid_argument("a custom date locale needs its pattern table");
    if (symbols.localeName != localeName) throw std::invalid_argument("the date symbols name another locale");
    QMutexLocker lock(&registryMutex());
    // Registering a name a second time replaces its earlier symbols and patterns.
    customLocales().insert(localeName, CustomLocale{symbols, patterns});
}

bool hasCustomDateLocale(QStringView localeName) {
    return customLocale(localeName).has_value();
}

// Built once, by the first caller; later callers get a reference to the same object. The position
// in each list matters, because customField selects names by index alone.
const DateSymbols& esperantoDateSymbols() {
    static const DateSymbols symbols = [] {
        DateSymbols s;
        s.localeName = QStringLiteral("eo");
        s.erasShort = {QStringLiteral("aK"), QStringLiteral("pK")};
        s.erasFull = {QStringLiteral("antaŭ Kristo"), QStringLiteral("post Kristo")};
        s.monthsNarrow = {QStringLiteral("J"), QStringLiteral("F"), QStringLiteral("M"), QStringLiteral("A"),
                          QStringLiteral("M"), QStringLiteral("J"), QStringLiteral("J"), QStringLiteral("A"),
                          QStringLiteral("S"), QStringLiteral("O"), QStringLiteral("N"), QStringLiteral("D")};
        s.monthsFull = {QStringLiteral("januaro"), QStringLiteral("februaro"), QStringLiteral("marto"),
                        QStringLiteral("aprilo"),  QStringLiteral("majo"),     QStringLiteral("junio"),
                        QStringLiteral("julio"),   QStringLiteral("aŭgusto"),  QStringLiteral("septembro"),
                        QStringLiteral("oktobro"), QStringLiteral("novembro"), QStringLiteral("decembro")};
        s.monthsShort = {QStringLiteral("jan"), QStringLiteral("feb"), QStringLiteral("mar"),
                         QStringLiteral("apr"), QStringLiteral("maj"), QStringLiteral("jun"),
                         QStringLiteral("jul"), QStringLiteral("aŭg"), QStringLiteral("sep"),
                         QStringLiteral("okt"), QStringLiteral("nov"), QStringLiteral("dec")};
        // The standalone names are the same words here, but the lists must still be filled: "LLL"
        // and "ccc" read them, and an empty list would print nothing.
        s.standaloneMonthsNarrow = s.monthsNarrow;
        s.standaloneMonthsFull = s.monthsFull;
        s.standaloneMonthsShort = s.monthsShort;
        s.weekdaysFull = {QStringLiteral("dimanĉo"),  QStringLiteral("lundo"), QStringLiteral("mardo"),
                          QStringLiteral("merkredo"), QStringLiteral("ĵaŭdo"), QStringLiteral("vendredo"),
                          QStringLiteral("sabato")};
        s.weekdaysShort = {QStringLiteral("di"), QStringLiteral("lu"), QStringLiteral("ma"),
                           QStringLiteral("me"), QStringLiteral("ĵa"), QStringLiteral("ve"),
                           QStringLiteral("sa")};
        s.weekdaysNarrow = {QStringLiteral("D"), QStringLiteral("L"), QStringLiteral("M"),
                            QStringLiteral("M"), QStringLiteral("Ĵ"), QStringLiteral("V"),
                            QStringLiteral("S")};
        s.standaloneWeekdaysFull = s.weekdaysFull;
        s.standaloneWeekdaysShort = s.weekdaysShort;
        s.standaloneWeekdaysNarrow = s.weekdaysNarrow;
        s.quartersShort = {QStringLiteral("K1"), QStringLiteral("K2"), QStringLiteral("K3"),
                           QStringLiteral("K4")};
        s.quartersFull = {QStringLiteral("1-a kvaronjaro"), QStringLiteral("2-a kvaronjaro"),
                          QStringLiteral("3-a kvaronjaro"), QStringLiteral("4-a kvaronjaro")};
        // Used only by the "a" field. No pattern in esperantoDatePatterns has one, so these appear
        // only when a caller's own pattern or an unlisted skeleton asks for them.
        s.dayPeriods = {QStringLiteral("atm"), QStringLiteral("ptm")};
        return s;
    }();
    return symbols;
}

// Lookup is by the exact skeleton text, so the order of letters counts: "Hm" is found here, while
// "mH" is not and would be used as a pattern itself.
const QHash<QString, QString>& esperantoDatePatterns() {
    // Every hour skeleton, the twelve-hour "h" and the locale-preferred "j" included, is a 24-hour clock.
    static const QHash<QString, QString> patterns = [] {
        // A month or weekday shown alone maps to the standalone letters, as "MMM" does to "LLL"
        // and "E" to "ccc"; beside a day, as in "MMMd", it keeps the ordinary ones. The "v", "z"
        // and "Z" fields are passed on to ICU by customField.
        static constexpr struct {
            const char16_t* skeleton;
            const char16_t* pattern;
        } table[] = {
            {u"d", u"d"},
            {u"E", u"ccc"},
            {u"Ed", u"E d"},
            {u"Ehm", u"E HH:mm"},
            {u"EHm", u"E HH:mm"},
            {u"Ehms", u"E HH:mm:ss"},
            {u"EHms", u"E HH:mm:ss"},
            {u"Gy", u"y G"},
            {u"GyMMM", u"MMM y G"},
            {u"GyMMMd", u"d MMM y G"},
            {u"GyMMMEd", u"E, d MMM y G"},
            {u"h", u"HH"},
            {u"H", u"HH"},
            {u"hm", u"HH:mm"},
            {u"Hm", u"HH:mm"},
            {u"hms", u"HH:mm:ss"},
            {u"Hms", u"HH:mm:ss"},
            {u"hmsv", u"HH:mm:ss v"},
            {u"Hmsv", u"HH:mm:ss v"},
            {u"hmv", u"HH:mm v"},
            {u"Hmv", u"HH:mm v"},
            {u"j", u"HH"},
            {u"jm", u"HH:mm"},
            {u"jms", u"HH:mm:ss"},
            {u"jmv", u"HH:mm v"},
            {u"jmz", u"HH:mm z"},
            {u"jz", u"HH z"},
            {u"m", u"m"},
            {u"ms", u"mm:ss"},
            {u"s", u"s"},
            {u"v", u"v"},
            {u"z", u"z"},
            {u"zzzz", u"zzzz"},
            {u"ZZZZ", u"ZZZZ"},
            {u"M", u"L"},
            {u"Md", u"MM-dd"},
            {u"MEd", u"E, MM-dd"},
            {u"MMM", u"LLL"},
            {u"MMMM", u"LLLL"},
            {u"MMMd", u"d MMM"},
            {u"MMMEd", u"E, d MMM"},
            {u"MMMMd", u"'la' d-'a' 'de' MMMM"},
            {u"MMMMEEEEd", u"EEEE, 'la' d-'a' 'de' MMMM"},
            {u"y", u"y"},
            {u"yM", u"y-MM"},
            {u"yMd", u"y-MM-dd"},
            {u"yMEd", u"E, y-MM-dd"},
            {u"yMMM", u"MMM y"},
            {u"yMMMd", u"d MMM y"},
            {u"yMMMEd", u"E, d MMM y"},
            {u"yMMMM", u"MMMM y"},
            {u"yMMMMd", u"'la' d-'a' 'de' MMMM y"},
            {u"yMMMMEEEEd", u"EEEE, 'la' d-'a' 'de' MMMM y"},
            {u"yQQQ", u"QQQ y"},
            {u"yQQQQ", u"QQQQ y"},
            {u"Q", u"Q"},
            {u"QQQ", u"QQQ"},
            {u"QQQQ", u"QQQQ"},
        };
        QHash<QString, QString> map;
        for (const auto& entry : table)
            map.insert(QString::fromUtf16(entry.skeleton), QString::fromUtf16(entry.pattern));
        return map;
    }();
    return patterns;
}

// Until this has run, "eo" is formatted from ICU's data. ICU patterns cached for "eo" before then
// do no harm, since the registry is consulted ahead of that cache.
void registerEsperantoDateFormats() {
    registerCustomDateLocale(QStringLiteral("eo"), esperantoDateSymbols(), esperantoDatePatterns());
}

}  // namespace pebbla::l10n
