#pragma once

#include "data/rows.h"
#include "kestrune_sync/iso_time.h"
#include "kestrune_sync/json.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/named_error.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace pebbla::sync {

// The note entry and the tag entry: the maps of a backup file and the payloads of "note" and "tag" sync
// changes. One writer and one reader for both uses, so a change here changes the sync wire too.

enum class BackupFileError { invalid, otherApp, futureVersion };
QString toString(BackupFileError kind);  // "BackupFileError.invalid"

// A rule of the entry (or file) form broken. The detail names the key, never a value of the user's.
class BackupFormatException : public runtime::NamedError {
  public:
    BackupFormatException(BackupFileError kind, QString detail) : kind_(kind), detail_(std::move(detail)) {}

    QString typeName() const override { return QStringLiteral("BackupFormatException"); }
    // "invalid: sem \"uid\"": the text form is "BackupFormatException(invalid: sem \"uid\")".
    QString detail() const override;

    BackupFileError kind() const { return kind_; }
    const QString& reason() const { return detail_; }

  private:
    BackupFileError kind_;
    QString detail_;
};

struct BackupTagEntry {
    QString uid;   // trimmed, never empty
    QString name;  // as given (not trimmed)

    // Throws BackupFormatException (invalid).
    static BackupTagEntry fromMap(const Json& map);
    // The "createdAt" of a tag payload; none when the map or the value is absent, not a text or not a
    // date. Never throws.
    static std::optional<UtcMicros> readCreatedAt(const Json* map);

    bool operator==(const BackupTagEntry&) const = default;
};

struct BackupNoteEntry {
    QString uid;  // trimmed, never empty
    QString title;
    QString content;
    data::PostItColor color;
    bool pinned = false;
    bool isPrivate = false;
    QStringList tagUids;  // trimmed, non-empty, in the given order, repeats kept
    UtcMicros createdAt;
    UtcMicros updatedAt;
    std::optional<UtcMicros> trashedAt;

    // Throws BackupFormatException (invalid). Missing times fall back to each other, then to `fallback`,
    // then to the clock's current time.
    static BackupNoteEntry fromMap(const Json& map, std::optional<UtcMicros> fallback,
                                   const runtime::Clock& clock = runtime::systemClock());

    bool operator==(const BackupNoteEntry&) const = default;
};

// The date rule for key `key` of `map`: absent or null gives none, a date text its time; anything else
// throws (invalid, "\"key\" não é uma data").
std::optional<UtcMicros> readEntryDate(const Json& map, const char* key);

// {"uid", "title", "content", "color", "pinned", "private", "tags", "createdAt", "updatedAt",
// "trashedAt"}: "tags" lists the uids of the note's tags in the order given.
Json noteToPayload(const data::NoteWithTags& note);
// {"uid", "name"} and "createdAt" only when a creation time is given (sync carries it, backups do not).
Json tagToPayload(const data::Tag& tag, std::optional<UtcMicros> createdAt = std::nullopt);

}  // namespace pebbla::sync
