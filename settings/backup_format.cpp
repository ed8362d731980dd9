#include "settings/backup_format.h"

#include "kestrune_sync/iso_time.h"
#include "kestrune_sync/json.h"

namespace pebbla::settings {

using sync::Json;

namespace {

[[noreturn]] void reject(BackupFileError kind, QString detail) {
    throw BackupFormatException(kind, std::move(detail));
}

// The list rule: absent or null is empty; anything but an array of objects is refused.
const Json* readList(const Json& root, const char* key) {
    const Json* value = sync::member(root, key);
    if (value == nullptr || value->is_null()) return nullptr;
    const QString name = QString::fromLatin1(key);
    if (!value->is_array())
        reject(BackupFileError::invalid, u'"' + name + QStringLiteral("\" não é uma lista"));
    return value;
}

const Json& objectItem(const Json& element, const char* key) {
    if (!element.is_object()) {
        reject(BackupFileError::invalid, QStringLiteral("um item de \"") + QString::fromLatin1(key) +
                                             QStringLiteral("\" não é um objeto"));
    }
    return element;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code unit of a "\uXXXX" escape starting at `at` (the backslash), or -1.
int escapedUnit(const std::string& text, std::size_t at) {
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
    int unit = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const int digit = hexValue(text[i]);
        if (digit < 0) return -1;
        unit = unit * 16 + digit;
    }
    return unit;
}

}  // namespace

std::string replaceLoneSurrogateEscapes(std::string json) {
    // Most files have no surrogate escape at all: leave them as they are without copying.
    if (json.find("\\u") == std::string::npos && json.find("\\U") == std::string::npos) return json;
    std::string out;
    out.reserve(json.size());
    bool inString = false;
    std::size_t i = 0;
    while (i < json.size()) {
        const char c = json[i];
        if (!inString) {
            if (c == '"') inString = true;
            out += c;
            ++i;
            continue;
        }
        if (c == '"') {
            inString = false;
            out += c;
            ++i;
            continue;
        }
        if (c != '\\') {
            out += c;
            ++i;
            continue;
        }
        const int unit = escapedUnit(json, i);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const int next = escapedUnit(json, i + 6);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                out.append(json, i, 12);
                i += 12;
            } else {
                out += "\\uFFFD";
                i += 6;
            }
            continue;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            out += "\\uFFFD";
            i += 6;
            continue;
        }
        // Any other escape: copy the backslash and the character it escapes, so an escaped quote does not
        // end the string here.
        out += c;
        if (i + 1 < json.size()) out += json[i + 1];
        i += 2;
    }
    return out;
}

QString sanitizedForLog(const QString& text) {
    constexpr qsizetype kLimit = 40;
    QString out;
    for (const QChar ch : text) {
        if (out.size() >= kLimit) {
            out += QChar(0x2026);
            break;
        }
        const char16_t u = ch.unicode();
        const bool control = u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0) || u == 0x2028 || u == 0x2029;
        out += control ? QChar(u'?') : ch;
    }
    return out;
}

QByteArray BackupDocumentWriter::encodeBytes(const std::vector<data::NoteWithTags>& notes,
                                             const std::vector<data::Tag>& tags, UtcMicros exportedAt) {
    Json document = Json::object();
    document["app"] = "pebbla";
    document["version"] = 1;
    document["exportedAt"] = sync::toJsonText(sync::formatIsoTime(exportedAt));
    Json tagList = Json::array();
    for (const auto& tag : tags) tagList.push_back(sync::tagToPayload(tag));
    Json noteList = Json::array();
    for (const auto& note : notes) noteList.push_back(sync::noteToPayload(note));
    document["tags"] = std::move(tagList);
    document["notes"] = std::move(noteList);
    // replace: a byte sequence that is not UTF-8 becomes U+FFFD instead of throwing for the whole board.
    const std::string text = document.dump(2, ' ', false, Json::error_handler_t::replace);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

QString BackupDocumentWriter::encode(const std::vector<data::NoteWithTags>& notes,
                                     const std::vector<data::Tag>& tags, UtcMicros exportedAt) {
    const QByteArray bytes = encodeBytes(notes, tags, exportedAt);
    return sync::fromJsonText(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

BackupDocument BackupFileParser::parse(const QString& text, const runtime::Clock& clock) {
    return parseUtf8(sync::toJsonText(text), clock);
}

BackupDocument BackupFileParser::parseUtf8(std::string utf8, const runtime::Clock& clock) {
    Json root;
    try {
        root = Json::parse(replaceLoneSurrogateEscapes(std::move(utf8)));
    } catch (const Json::parse_error& error) {
        // The reader's own message quotes the bytes it read; the log gets the place and the kind only.
        reject(BackupFileError::invalid, QStringLiteral("JSON malformado (erro ") +
                                             QString::number(error.id) + QStringLiteral(" no byte ") +
                                             QString::number(error.byte) + u')');
    } catch (const Json::exception& error) {
        // A number too large for a double (out_of_range 406) fails while reading too: the file is broken.
        reject(BackupFileError::invalid,
               QStringLiteral("JSON malformado (erro ") + QString::number(error.id) + u')');
    }
    if (!root.is_object()) reject(BackupFileError::invalid, QStringLiteral("a raiz não é um objeto"));

    const Json* app = sync::member(root, "app");
    if (app == nullptr || !app->is_string()) reject(BackupFileError::invalid, QStringLiteral("sem \"app\""));
    const std::string& appText = app->get_ref<const std::string&>();
    if (appText != "pebbla") reject(BackupFileError::otherApp, sanitizedForLog(sync::fromJsonText(appText)));

    BackupDocument document;
    const Json* version = sync::member(root, "version");
    if (version != nullptr && version->is_number_unsigned() &&
        version->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) {
        reject(BackupFileError::futureVersion, QString::number(version->get<std::uint64_t>()));
    }
    const auto number = version ? sync::jsonInteger(*version) : std::nullopt;
    if (!number || *number < 1) reject(BackupFileError::invalid, QStringLiteral("versão"));
    if (*number > 1) reject(BackupFileError::futureVersion, QString::number(*number));
    document.version = *number;

    document.exportedAt = sync::readEntryDate(root, "exportedAt");

    if (const Json* tags = readList(root, "tags")) {
        document.tags.reserve(tags->size());
        for (const Json& element : *tags)
            document.tags.push_back(BackupTagEntry::fromMap(objectItem(element, "tags")));
    }
    if (const Json* notes = readList(root, "notes")) {
        // One reading of the clock for the whole file, so entries without times agree with each other.
        const UtcMicros fallback = document.exportedAt
                                       ? *document.exportedAt
                                       : UtcMicros(std::chrono::duration_cast<std::chrono::microseconds>(
                                             std::chrono::milliseconds(clock.nowMs())));
        document.notes.reserve(notes->size());
        for (const Json& element : *notes)
            document.notes.push_back(BackupNoteEntry::fromMap(objectItem(element, "notes"), fallback, clock));
    }
    return document;
}

}  // namespace pebbla::settings
