/*
 * Converts between microsecond instants and ISO text with integer calendar arithmetic. Writing
 * splits the count into days, second of day and fraction, then turns the days into a civil date.
 * Reading runs the other way: a pattern picks out the fields, range checks refuse impossible ones,
 * and a text with a zone goes through the day count while one without goes through Qt's local
 * time. Both directions rely on floor division, so instants before 1970 keep a non-negative time
 * of day and fraction.
 */
#include "kestrune_sync/iso_time.h"

#include <QDateTime>
#include <QRegularExpression>

namespace pebbla::sync {

namespace {

constexpr qint64 kMicrosPerSecond = 1'000'000;
constexpr qint64 kSecondsPerDay = 86'400;

// C++ division rounds towards zero, so a negative quotient with a remainder is stepped down:
// floorDiv(-1, 86400) is -1, not 0, which leaves second 86399 of the day before.
qint64 floorDiv(qint64 a, qint64 b) {
    qint64 q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's civil calendar algorithms).
qint64 daysFromCivil(qint64 y, int m, int d) {
    // Years run from March here, so the leap day comes last; January and February count to the
    // year before.
    y -= m <= 2;
    const qint64 era = floorDiv(y, 400);
    const qint64 yoe = y - era * 400;
    const qint64 doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const qint64 doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 1970-01-01 gives era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 - 719468 is 0,
    // the epoch day.
    return era * 146097 + doe - 719468;
}

struct Civil {
    qint64 year;
    int month;
    int day;
};

Civil civilFromDays(qint64 z) {
    z += 719468;
    const qint64 era = floorDiv(z, 146097);
    const qint64 doe = z - era * 146097;
    // The corrections take out leap days, so the last day of an era stays in its last year: doe
    // 146096 gives 145999 / 365 = 399, not 400.
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // mp counts from March, so 10 and 11 are January and February and belong to the next civil
    // year.
    return Civil{yoe + era * 400 + (month <= 2), month, day};
}

bool isLeap(qint64 y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Needs m in 1..12, as it indexes the table; parseIsoTime tests the month first.
int daysInMonth(qint64 y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

QString digits(qint64 value, int width) {
    QString text = QString::number(value);
    if (text.size() < width) text.prepend(QString(width - text.size(), u'0'));
    return text;
}

}  // namespace

UtcMicros fromUnixSeconds(qint64 seconds) {
    return UtcMicros(std::chrono::microseconds(seconds * kMicrosPerSecond));
}

UtcMicros fromUnixMillis(qint64 millis) {
    return UtcMicros(std::chrono::microseconds(millis * 1000));
}

qint64 toUnixSeconds(UtcMicros time) {
    return floorDiv(time.time_since_epoch().count(), kMicrosPerSecond);
}

QString formatIsoTime(UtcMicros time) {
    const qint64 micros = time.time_since_epoch().count();
    const qint64 seconds = floorDiv(micros, kMicrosPerSecond);
    const qint64 fraction = micros - seconds * kMicrosPerSecond;
    const qint64 days = floorDiv(seconds, kSecondsPerDay);
    const qint64 secondOfDay = seconds - days * kSecondsPerDay;
    const Civil date = civilFromDays(days);

    QString text;
    text.reserve(30);
    const qint64 year = date.year;
    // Years beyond four digits need a sign and six digits, such as "+010000" for 10000.
    if (year >= -9999 && year <= 9999) {
        if (year < 0) text += u'-';
        text += digits(year < 0 ? -year : year, 4);
    } else {
        text += year < 0 ? u'-' : u'+';
        text += digits(year < 0 ? -year : year, 6);
    }
    text += u'-';
    text += digits(date.month, 2);
    text += u'-';
    text += digits(date.day, 2);
    text += u'T';
    text += digits(secondOfDay / 3600, 2);
    text += u':';
    text += digits(secondOfDay / 60 % 60, 2);
    text += u':';
    text += digits(secondOfDay % 60, 2);
    text += u'.';
    text += digits(fraction / 1000, 3);
    // The zero padding matters: 1005 microseconds give "001" and then "005".
    if (fraction % 1000 != 0) text += digits(fraction % 1000, 3);
    text += u'Z';
    return text;
}

std::optional<UtcMicros> parseIsoTime(QStringView text) {
    // The grammar of the phone app's date parser, so both read the same texts. [0-9], not \d: \d would
    // take digits of other scripts. \A and \z: "$" would also match before a final line break.
    static const QRegularExpression pattern(
        QStringLiteral("\\A([+-]?[0-9]{4,6})-?([0-9]{2})-?([0-9]{2})"
                       "(?:[ T]([0-9]{2})(?::?([0-9]{2})(?::?([0-9]{2})(?:[.,]([0-9]+))?)?)?"
                       "( ?[zZ]| ?([-+])([0-9]{2})(?::?([0-9]{2}))?)?)?\\z"));
    const auto match = pattern.match(text.toString());
    if (!match.hasMatch()) return std::nullopt;
    // A group that took no part in the match reads as 0, so a date alone means midnight.
    const auto number = [&](int group) { return match.capturedView(group).toLongLong(); };

    const qint64 year = number(1);
    const int month = static_cast<int>(number(2));
    const int day = static_cast<int>(number(3));
    const int hour = static_cast<int>(number(4));
    const int minute = static_cast<int>(number(5));
    const int second = static_cast<int>(number(6));
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month)) return std::nullopt;
    if (hour > 23 || minute > 59 || second > 59) return std::nullopt;

    // Microseconds: the first six digits of the fraction; the rest is cut off.
    qint64 micros = 0;
    const QStringView fraction = match.capturedView(7);
    // Missing digits count as zeros: ".5" gives 500000, and ".1234567" gives 123456.
    for (int i = 0; i < 6; ++i)
        micros = micros * 10 + (i < fraction.size() ? fraction[i].unicode() - u'0' : 0);

    qint64 seconds = 0;
    if (match.hasCaptured(8)) {
        qint64 offset = 0;
        if (match.hasCaptured(9)) {
            const qint64 zoneHours = number(10);
            const qint64 zoneMinutes = number(11);
            if (zoneHours > 23 || zoneMinutes > 59) return std::nullopt;
            // The offset is subtracted below: 12:00+02:00 has offset 7200 and becomes 10:00 UTC.
            // With "Z" it stays 0.
            offset = (zoneHours * 3600 + zoneMinutes * 60) * (match.capturedView(9) == u"-" ? -1 : 1);
        }
        seconds =
            daysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second - offset;
    } else {
        if (year < -9999 || year > 999999) return std::nullopt;
        const QDateTime local(QDate(static_cast<int>(year), month, day), QTime(hour, minute, second),
                              Qt::LocalTime);
        if (!local.isValid()) return std::nullopt;
        seconds = local.toSecsSinceEpoch();
    }
    return UtcMicros(std::chrono::microseconds(seconds * kMicrosPerSecond + micros));
}

}  // namespace pebbla::sync
