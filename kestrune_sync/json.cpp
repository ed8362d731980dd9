/*
 * Bridges Qt strings and JSON values, and gives values a canonical text for comparison. The text
 * conversions meet UTF-8 at the JSON side and repair broken UTF-16 on the way out. The lookups
 * report absence or a wrong kind through their result, so callers can apply their own rules. The
 * canonical writer walks a value recursively into one shared output string, sorting each object's
 * keys as it goes.
 */
#include "kestrune_sync/json.h"

#include "data/sql/connection.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace pebbla::sync {

QString fromJsonText(const std::string& text) {
    return data::decodeUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string toJsonText(const QString& text) {
    // A lone surrogate (text pasted from a broken source) has no UTF-8 form; Qt would write "?". It
    // becomes U+FFFD, the one replacement readers recognise, instead of failing or changing silently.
    bool wellFormed = true;
    for (qsizetype i = 0; i < text.size() && wellFormed; ++i) {
        const QChar ch = text[i];
        if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            // Skips the low half of a valid pair; looked at alone, it would count as a lone
            // surrogate.
            ++i;
        } else if (ch.isSurrogate()) {
            wellFormed = false;
        }
    }
    if (!wellFormed) {
        QString fixed;
        fixed.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar ch = text[i];
            if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                fixed += ch;
                fixed += text[++i];
            } else {
                // One replacement per lone half, so the length in code units does not change.
                fixed += ch.isSurrogate() ? QChar(QChar::ReplacementCharacter) : ch;
            }
        }
        const QByteArray bytes = fixed.toUtf8();
        return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

// The pointer refers into `value` and must not outlive it or a change to it. A key holding JSON
// null gives a pointer to that null, not nullptr.
const Json* member(const Json& value, const char* key) {
    if (!value.is_object()) return nullptr;
    const auto found = value.find(key);
    return found == value.end() ? nullptr : &*found;
}

std::optional<qint64> jsonInteger(const Json& value) {
    // Must come before the integer test, which is also true for unsigned numbers.
    // 9223372036854775808 is one too large and gives none instead of wrapping to a negative.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) return std::nullopt;
        return static_cast<qint64>(number);
    }
    if (value.is_number_integer()) return value.get<std::int64_t>();
    return std::nullopt;
}

namespace {

// UTF-8 keys compared by UTF-16 code units: above U+FFFF the two orders differ (a surrogate pair sorts
// before U+E000..U+FFFF, its UTF-8 form after).
bool utf16Less(const std::string& a, const std::string& b) {
    return QString::fromUtf8(a.data(), static_cast<qsizetype>(a.size())) <
           QString::fromUtf8(b.data(), static_cast<qsizetype>(b.size()));
}

void writeScalar(const Json& value, std::string& out) {
    // Compact, with non-ASCII text left unescaped; invalid UTF-8 is replaced, where the default
    // handler would throw.
    out += value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

void writeCanonical(const Json& value, std::string& out) {
    if (value.is_object()) {
        std::vector<std::pair<const std::string*, const Json*>> members;
        members.reserve(value.size());
        for (auto it = value.begin(); it != value.end(); ++it) members.emplace_back(&it.key(), &it.value());
        // ordered_json iterates in insertion order, so without this {"b":1,"a":2} and
        // {"a":2,"b":1} would give different texts.
        std::stable_sort(members.begin(), members.end(),
                         [](const auto& a, const auto& b) { return utf16Less(*a.first, *b.first); });
        out += '{';
        bool first = true;
        for (const auto& [key, member] : members) {
            if (!first) out += ',';
            first = false;
            // Wrapping the key as a JSON string gives it the same quoting and escaping as a text
            // value.
            writeScalar(Json(*key), out);
            out += ':';
            writeCanonical(*member, out);
        }
        out += '}';
    } else if (value.is_array()) {
        out += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!first) out += ',';
            first = false;
            writeCanonical(element, out);
        }
        out += ']';
    } else {
        writeScalar(value, out);
    }
}

}  // namespace

QString canonicalJson(const Json& value) {
    std::string out;
    writeCanonical(value, out);
    return fromJsonText(out);
}

}  // namespace pebbla::sync
