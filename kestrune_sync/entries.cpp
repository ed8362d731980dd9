/*
 * Converts between JSON payloads and note or tag entries. The fromMap readers check each field
 * through small helpers that throw BackupFormatException with a Portuguese detail, except where a
 * bad value is simply replaced by a default. In the other direction, noteToPayload and
 * tagToPayload write the same keys, with stored seconds turned into ISO dates.
 */
#include "kestrune_sync/entries.h"

namespace pebbla::sync {

namespace {

// Never returns, so a helper can end with this call instead of a return value, and the code after
// a failed check can rely on the checked type.
[[noreturn]] void invalid(const QString& detail) {
    throw BackupFormatException(BackupFileError::invalid, detail);
}

QString quotedKey(const char* key) {
    return u'"' + QString::fromUtf8(key) + u'"';
}

// Treats a missing key and an explicit null alike. After it returns false the pointer can be
// dereferenced.
bool absentOrNull(const Json* value) {
    return value == nullptr || value->is_null();
}

// The uid is the one field that must be present. It is trimmed, so " a1 " becomes "a1" and a text
// of blanks alone is refused.
QString readUid(const Json& map) {
    const Json* value = member(map, "uid");
    if (value != nullptr && value->is_string()) {
        const QString uid = fromJsonText(value->get_ref<const std::string&>()).trimmed();
        if (!uid.isEmpty()) return uid;
    }
    invalid(QStringLiteral("sem \"uid\""));
}

// Absent or null gives "", a text is taken as it is.
QString readText(const Json& map, const char* key) {
    const Json* value = member(map, key);
    if (absentOrNull(value)) return QString();
    if (!value->is_string()) invalid(quotedKey(key) + QStringLiteral(" não é texto"));
    return fromJsonText(value->get_ref<const std::string&>());
}

// Only a real JSON boolean is accepted; 0, 1 or "true" make the entry invalid.
bool readFlag(const Json& map, const char* key) {
    const Json* value = member(map, key);
    if (absentOrNull(value)) return false;
    if (!value->is_boolean()) invalid(quotedKey(key) + QStringLiteral(" não é verdadeiro/falso"));
    return value->get<bool>();
}

// One bad item rejects the whole entry, whereas parentUids skips it. Duplicates pass through and
// are removed when applyNote builds the links.
QStringList readTagUids(const Json& map) {
    const Json* value = member(map, "tags");
    if (absentOrNull(value)) return {};
    if (!value->is_array()) invalid(QStringLiteral("\"tags\" não é uma lista"));
    QStringList uids;
    for (const auto& element : *value) {
        QString uid;
        if (element.is_string()) uid = fromJsonText(element.get_ref<const std::string&>()).trimmed();
        if (uid.isEmpty()) invalid(QStringLiteral("um item de \"tags\" não é um uid"));
        uids.push_back(uid);
    }
    return uids;
}

UtcMicros nowOf(const runtime::Clock& clock) {
    return fromUnixMillis(clock.nowMs());
}

}  // namespace

QString toString(BackupFileError kind) {
    switch (kind) {
        case BackupFileError::invalid:
            return QStringLiteral("BackupFileError.invalid");
        case BackupFileError::otherApp:
            return QStringLiteral("BackupFileError.otherApp");
        case BackupFileError::futureVersion:
            return QStringLiteral("BackupFileError.futureVersion");
    }
    // Reached only for a value outside the enumerators. With no default case, compilers can warn
    // when a new enumerator is not handled.
    return QString();
}

// Cuts the enum prefix from the kind's name, so an invalid entry with the detail "x" reads
// "invalid: x".
QString BackupFormatException::detail() const {
    return sync::toString(kind_).mid(QStringLiteral("BackupFileError.").size()) + QStringLiteral(": ") +
           detail_;
}

// Absent or null means no date, but a text that does not parse falls through to the same error as
// a value of the wrong type.
std::optional<UtcMicros> readEntryDate(const Json& map, const char* key) {
    const Json* value = member(map, key);
    if (absentOrNull(value)) return std::nullopt;
    if (value->is_string()) {
        if (auto time = parseIsoTime(fromJsonText(value->get_ref<const std::string&>()))) return time;
    }
    invalid(quotedKey(key) + QStringLiteral(" não é uma data"));
}

BackupTagEntry BackupTagEntry::fromMap(const Json& map) {
    BackupTagEntry entry;
    entry.uid = readUid(map);
    const Json* name = member(map, "name");
    // A missing name is not an error here; applyTag refuses the tag later if its name is empty.
    if (!absentOrNull(name)) {
        if (!name->is_string()) invalid(QStringLiteral("\"name\" não é texto"));
        entry.name = fromJsonText(name->get_ref<const std::string&>());
    }
    return entry;
}

// Unlike readEntryDate, it reports a bad date as no date, so a faulty createdAt does not cost the
// tag and applyTag uses its next choice.
std::optional<UtcMicros> BackupTagEntry::readCreatedAt(const Json* map) {
    if (map == nullptr) return std::nullopt;
    const Json* value = member(*map, "createdAt");
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return parseIsoTime(fromJsonText(value->get_ref<const std::string&>()));
}

BackupNoteEntry BackupNoteEntry::fromMap(const Json& map, std::optional<UtcMicros> fallback,
                                         const runtime::Clock& clock) {
    // The order of the checks decides which fault a broken entry reports.
    const auto created = readEntryDate(map, "createdAt");
    const auto updated = readEntryDate(map, "updatedAt");
    // The clock is read only when the caller gave no fallback.
    const UtcMicros otherwise = fallback ? *fallback : nowOf(clock);

    BackupNoteEntry entry;
    const Json* color = member(map, "color");
    // A color that is missing or not a text leaves the entry's default instead of failing the
    // note.
    if (color != nullptr && color->is_string()) {
        entry.color = data::PostItColor::parse(fromJsonText(color->get_ref<const std::string&>()));
    }
    entry.uid = readUid(map);
    entry.title = readText(map, "title");
    entry.content = readText(map, "content");
    entry.pinned = readFlag(map, "pinned");
    entry.isPrivate = readFlag(map, "private");
    entry.tagUids = readTagUids(map);
    entry.trashedAt = readEntryDate(map, "trashedAt");
    // Each date borrows from the other before using the fallback. With only updatedAt given, both
    // take its value; with neither, both take the fallback and are equal.
    entry.createdAt = created ? *created : updated ? *updated : otherwise;
    entry.updatedAt = updated ? *updated : created ? *created : otherwise;
    return entry;
}

Json noteToPayload(const data::NoteWithTags& noteWithTags) {
    const data::Note& note = noteWithTags.note;
    Json tags = Json::array();
    // Keeps the order it is given; readNote sorts the tags beforehand so that equal notes give
    // equal lists.
    for (const auto& tag : noteWithTags.tags) tags.push_back(toJsonText(tag.uid));
    Json map = Json::object();
    map["uid"] = toJsonText(note.uid);
    map["title"] = toJsonText(note.title);
    map["content"] = toJsonText(note.content);
    map["color"] = toJsonText(note.color.toStorageText());
    map["pinned"] = note.isPinned;
    map["private"] = note.isPrivate;
    map["tags"] = std::move(tags);
    map["createdAt"] = toJsonText(formatIsoTime(fromUnixSeconds(note.createdAt)));
    map["updatedAt"] = toJsonText(formatIsoTime(fromUnixSeconds(note.updatedAt)));
    // The key is written even for a note outside the trash, as an explicit null, which
    // readEntryDate reads back as no date.
    map["trashedAt"] =
        note.trashedAt ? Json(toJsonText(formatIsoTime(fromUnixSeconds(*note.trashedAt)))) : Json(nullptr);
    return map;
}

Json tagToPayload(const data::Tag& tag, std::optional<UtcMicros> createdAt) {
    Json map = Json::object();
    map["uid"] = toJsonText(tag.uid);
    map["name"] = toJsonText(tag.name);
    // Left out rather than written as null when unknown; readCreatedAt treats a missing key as no
    // date.
    if (createdAt) map["createdAt"] = toJsonText(formatIsoTime(*createdAt));
    return map;
}

}  // namespace pebbla::sync
