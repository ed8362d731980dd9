#pragma once

#include <QString>
#include <QStringView>

#include <chrono>
#include <optional>

namespace pebbla::sync {

// An instant to the microsecond, as the note and tag entries carry it.
using UtcMicros = std::chrono::sys_time<std::chrono::microseconds>;

UtcMicros fromUnixSeconds(qint64 seconds);
UtcMicros fromUnixMillis(qint64 millis);
// Whole seconds, rounded down (also before 1970): the notes tables keep seconds.
qint64 toUnixSeconds(UtcMicros time);

// "2026-06-01T12:00:00.000Z": UTC, milliseconds always, three more digits only for a non-zero
// microsecond part. Our own writer: Qt's would drop the microseconds.
QString formatIsoTime(UtcMicros time);

// An ISO-8601 date or date-time: a date alone ("2026-06-01", "20260601"), a time after "T" or a space
// with optional seconds and fraction ("." or ","), an optional "Z" or numeric offset. A text without a
// zone is a local time. Fractions beyond microseconds are cut off, never rounded up (Qt's parser turns
// 05.9999 into the next second). None for anything else, out-of-range fields included.
std::optional<UtcMicros> parseIsoTime(QStringView text);

}  // namespace pebbla::sync
