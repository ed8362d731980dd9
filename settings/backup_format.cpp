#include "settings/backup_format.h"

#include "kestrune_sync/iso_time.h"
#include "kestrune_sync/json.h"

#include <cstring>
#include <istream>
#include <limits>

namespace pebbla::settings {

using sync::Json;

namespace {

[[noreturn]] void reject(BackupFileError kind, QString detail) {
    throw BackupFormatException(kind, std::move(detail));
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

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

namespace {

// One value as the whole document's dump writes it, at the depth of a list item ("    " deeper than the
// root): the same bytes as dumping the tree at once. Line breaks inside strings are escaped, so every
// raw line break is one of the layout's own.
void writeItem(std::string& out, const Json& item) {
    // replace: a byte sequence that is not UTF-8 becomes U+FFFD instead of throwing for the whole board.
    const std::string text = item.dump(2, ' ', false, Json::error_handler_t::replace);
    out += "    ";
    for (const char c : text) {
        out += c;
        if (c == '\n') out += "    ";
    }
}

template <typename Items, typename ToJson>
void writeList(const BackupSink& sink, std::string& piece, const Items& items, ToJson toJson) {
    if (items.empty()) {
        piece += "[]";
        return;
    }
    piece += "[\n";
    bool first = true;
    for (const auto& item : items) {
        if (!first) piece += ",\n";
        first = false;
        writeItem(piece, toJson(item));
        // Handed on in pieces of about 64 KiB: neither one write per note nor the whole board at once.
        if (piece.size() >= (1u << 16)) {
            sink(piece);
            piece.clear();
        }
    }
    piece += "\n  ]";
}

}  // namespace

void BackupDocumentWriter::encodeTo(const std::vector<data::NoteWithTags>& notes,
                                    const std::vector<data::Tag>& tags, UtcMicros exportedAt,
                                    const BackupSink& sink) {
    const auto dumped = [](const Json& value) {
        return value.dump(2, ' ', false, Json::error_handler_t::replace);
    };
    std::string piece =
        "{\n  \"app\": " + dumped(Json("pebbla")) + ",\n  \"version\": " + dumped(Json(1)) +
        ",\n  \"exportedAt\": " + dumped(Json(sync::toJsonText(sync::formatIsoTime(exportedAt)))) +
        ",\n  \"tags\": ";
    writeList(sink, piece, tags, [](const data::Tag& tag) { return sync::tagToPayload(tag); });
    piece += ",\n  \"notes\": ";
    writeList(sink, piece, notes, [](const data::NoteWithTags& note) { return sync::noteToPayload(note); });
    piece += "\n}";
    sink(piece);
}

QByteArray BackupDocumentWriter::encodeBytes(const std::vector<data::NoteWithTags>& notes,
                                             const std::vector<data::Tag>& tags, UtcMicros exportedAt) {
    QByteArray bytes;
    encodeTo(notes, tags, exportedAt, [&bytes](std::string_view piece) {
        bytes.append(piece.data(), static_cast<qsizetype>(piece.size()));
    });
    return bytes;
}

QString BackupDocumentWriter::encode(const std::vector<data::NoteWithTags>& notes,
                                     const std::vector<data::Tag>& tags, UtcMicros exportedAt) {
    const QByteArray bytes = encodeBytes(notes, tags, exportedAt);
    return sync::fromJsonText(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

namespace {

// A time no date text can give: it marks notes whose times fall back to the export time, which may come
// later in the file than the notes.
const UtcMicros kFallbackMark{std::chrono::microseconds(std::numeric_limits<std::int64_t>::min())};

// Reads the document event by event: each tag and note is built as a small JSON value of its own,
// turned into its entry at once and dropped, so only the entries are ever held, never the whole tree.
// The rules still decide in their fixed order: a syntax error anywhere wins, then the root, "app",
// "version", "exportedAt", the tags and the notes, each list by its first faulty item, however the
// keys are ordered in the file. A key given twice counts by its last value, as in the JSON tree.
class DocumentReader : public nlohmann::json_sax<Json> {
  public:
    using string_t = Json::string_t;
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using binary_t = Json::binary_t;

    explicit DocumentReader(const runtime::Clock& clock) : clock_(clock) {}

    bool null() override { return value(Json(nullptr)); }
    bool boolean(bool v) override { return value(Json(v)); }
    bool number_integer(number_integer_t v) override { return value(Json(v)); }
    bool number_unsigned(number_unsigned_t v) override { return value(Json(v)); }
    bool number_float(number_float_t v, const string_t&) override { return value(Json(v)); }
    bool string(string_t& v) override { return value(Json(std::move(v))); }
    bool binary(binary_t&) override { return true; }  // never produced by the text reader

    bool start_object(std::size_t) override { return open(Json::object()); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }

    bool key(string_t& k) override {
        if (skipping_ > 0) return true;
        if (building_.empty()) {
            // depth 1: a member of the root
            rootKey_ = std::move(k);
            beginRootMember();
            return true;
        }
        pendingKey_ = std::move(k);
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
        if (const auto* syntax = dynamic_cast<const Json::parse_error*>(&error)) {
            // The reader's own message quotes the bytes it read; the log gets the place and the kind only.
            syntax_ = QStringLiteral("JSON malformado (erro ") + QString::number(syntax->id) +
                      QStringLiteral(" no byte ") + QString::number(syntax->byte) + u')';
        } else {
            // A number too large for a double (out_of_range 406) fails while reading too: the file is broken.
            syntax_ = QStringLiteral("JSON malformado (erro ") + QString::number(error.id) + u')';
        }
        return false;
    }

    BackupDocument finish() {
        if (syntax_) reject(BackupFileError::invalid, *syntax_);
        if (!rootIsObject_) reject(BackupFileError::invalid, QStringLiteral("a raiz não é um objeto"));

        const Json* app = sync::member(root_, "app");
        if (app == nullptr || !app->is_string())
            reject(BackupFileError::invalid, QStringLiteral("sem \"app\""));
        const std::string& appText = app->get_ref<const std::string&>();
        if (appText != "pebbla")
            reject(BackupFileError::otherApp, sanitizedForLog(sync::fromJsonText(appText)));

        BackupDocument document;
        const Json* version = sync::member(root_, "version");
        if (version != nullptr && version->is_number_unsigned() &&
            version->get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) {
            reject(BackupFileError::futureVersion, QString::number(version->get<std::uint64_t>()));
        }
        const auto number = version ? sync::jsonInteger(*version) : std::nullopt;
        if (!number || *number < 1) reject(BackupFileError::invalid, QStringLiteral("versão"));
        if (*number > 1) reject(BackupFileError::futureVersion, QString::number(*number));
        document.version = *number;

        document.exportedAt = sync::readEntryDate(root_, "exportedAt");

        if (tags_.error) std::rethrow_exception(tags_.error);
        if (notes_.error) std::rethrow_exception(notes_.error);
        document.tags = std::move(tags_.tags);
        document.notes = std::move(notes_.notes);
        if (notes_.needFallback) {
            // One reading of the clock for the whole file, so entries without times agree with each other.
            const UtcMicros fallback = document.exportedAt
                                           ? *document.exportedAt
                                           : UtcMicros(std::chrono::duration_cast<std::chrono::microseconds>(
                                                 std::chrono::milliseconds(clock_.nowMs())));
            for (auto& note : document.notes) {
                if (note.createdAt == kFallbackMark) note.createdAt = fallback;
                if (note.updatedAt == kFallbackMark) note.updatedAt = fallback;
            }
        }
        return document;
    }

  private:
    enum class Member { other, scalar, tags, notes };

    struct List {
        std::vector<BackupTagEntry> tags;
        std::vector<BackupNoteEntry> notes;
        std::exception_ptr error;
        bool needFallback = false;
        void reset() { *this = List{}; }
    };

    List& listOf(Member member) { return member == Member::tags ? tags_ : notes_; }
    const char* nameOf(Member member) const { return member == Member::tags ? "tags" : "notes"; }

    void fail(List& list, BackupFileError kind, QString detail) {
        if (!list.error) list.error = std::make_exception_ptr(BackupFormatException(kind, std::move(detail)));
    }

    void beginRootMember() {
        if (rootKey_ == "tags") {
            member_ = Member::tags;
        } else if (rootKey_ == "notes") {
            member_ = Member::notes;
        } else if (rootKey_ == "app" || rootKey_ == "version" || rootKey_ == "exportedAt") {
            member_ = Member::scalar;
        } else {
            member_ = Member::other;
        }
        // The last value of a key counts.
        if (member_ == Member::tags || member_ == Member::notes) listOf(member_).reset();
        inList_ = false;
    }

    // depth_: containers open around the next value (0: the root value itself).
    bool value(Json v) {
        if (skipping_ > 0) return true;
        if (!building_.empty()) {
            place(std::move(v));
            return true;
        }
        if (depth_ == 0) return true;  // a root that is not an object
        if (depth_ == 1) {
            if (member_ == Member::scalar) {
                root_[rootKey_] = std::move(v);
            } else if (member_ == Member::tags || member_ == Member::notes) {
                if (!v.is_null())
                    fail(listOf(member_), BackupFileError::invalid,
                         u'"' + QString::fromLatin1(nameOf(member_)) + QStringLiteral("\" não é uma lista"));
            }
            return true;
        }
        if (depth_ == 2 && inList_) {
            fail(listOf(member_), BackupFileError::invalid,
                 QStringLiteral("um item de \"") + QString::fromLatin1(nameOf(member_)) +
                     QStringLiteral("\" não é um objeto"));
        }
        return true;
    }

    bool open(Json container) {
        if (skipping_ > 0) {
            ++skipping_;
            return true;
        }
        if (!building_.empty()) {
            building_.push_back(&place(std::move(container)));
            return true;
        }
        if (depth_ == 0) {
            rootIsObject_ = container.is_object();
            if (!rootIsObject_) {
                skipping_ = 1;  // only the syntax counts from here
                return true;
            }
            depth_ = 1;
            return true;
        }
        if (depth_ == 1) {
            if (member_ == Member::tags || member_ == Member::notes) {
                if (container.is_array()) {
                    inList_ = true;
                    depth_ = 2;
                    return true;
                }
                fail(listOf(member_), BackupFileError::invalid,
                     u'"' + QString::fromLatin1(nameOf(member_)) + QStringLiteral("\" não é uma lista"));
            } else if (member_ == Member::scalar) {
                // Only its kind matters: "app" or "version" given as an object or a list is refused.
                root_[rootKey_] = container.is_object() ? Json::object() : Json::array();
            }
            skipping_ = 1;
            return true;
        }
        // depth 2: an item of "tags" or "notes"
        List& list = listOf(member_);
        if (!container.is_object()) {
            fail(list, BackupFileError::invalid,
                 QStringLiteral("um item de \"") + QString::fromLatin1(nameOf(member_)) +
                     QStringLiteral("\" não é um objeto"));
            skipping_ = 1;
            return true;
        }
        if (list.error) {  // the list is refused already: its later items are only read past
            skipping_ = 1;
            return true;
        }
        item_ = Json::object();
        building_.push_back(&item_);
        return true;
    }

    bool close() {
        if (skipping_ > 0) {
            --skipping_;
            return true;
        }
        if (!building_.empty()) {
            building_.pop_back();
            if (building_.empty()) takeItem();
            return true;
        }
        // The end of a list of the root, or of the root itself.
        if (depth_ == 2) {
            inList_ = false;
            depth_ = 1;
        } else if (depth_ == 1) {
            depth_ = 0;
        }
        return true;
    }

    // Adds a value to the container being built, as the JSON tree does (a repeated key keeps its place and
    // takes the new value).
    Json& place(Json v) {
        Json& top = *building_.back();
        if (top.is_array()) {
            top.push_back(std::move(v));
            return top.back();
        }
        Json& slot = top[pendingKey_];
        slot = std::move(v);
        return slot;
    }

    void takeItem() {
        List& list = listOf(member_);
        try {
            if (member_ == Member::tags) {
                list.tags.push_back(BackupTagEntry::fromMap(item_));
            } else {
                BackupNoteEntry note = BackupNoteEntry::fromMap(item_, kFallbackMark, clock_);
                if (note.createdAt == kFallbackMark || note.updatedAt == kFallbackMark)
                    list.needFallback = true;
                list.notes.push_back(std::move(note));
            }
        } catch (const BackupFormatException&) {
            list.error = std::current_exception();
        }
        item_ = Json();
    }

    const runtime::Clock& clock_;
    std::optional<QString> syntax_;
    bool rootIsObject_ = false;
    int depth_ = 0;
    int skipping_ = 0;
    std::string rootKey_;
    Member member_ = Member::other;
    bool inList_ = false;
    Json root_ = Json::object();  // "app", "version", "exportedAt" as read
    List tags_;
    List notes_;
    Json item_;
    std::vector<Json*> building_;
    std::string pendingKey_;
};

}  // namespace

void SurrogateEscapeMender::reset() {
    inString_ = false;
}

std::size_t SurrogateEscapeMender::mend(char* text, std::size_t size, bool atEnd) {
    const auto unitAt = [&](std::size_t at) -> int {
        if (at + 6 > size || text[at] != '\\' || text[at + 1] != 'u') return -1;
        int unit = 0;
        for (std::size_t i = at + 2; i < at + 6; ++i) {
            const int digit = hexValue(text[i]);
            if (digit < 0) return -1;
            unit = unit * 16 + digit;
        }
        return unit;
    };
    const auto replaceAt = [&](std::size_t at) { std::memcpy(text + at, "\\uFFFD", 6); };
    std::size_t i = 0;
    while (i < size) {
        const char c = text[i];
        if (!inString_) {
            if (c == '"') inString_ = true;
            ++i;
            continue;
        }
        if (c == '"') {
            inString_ = false;
            ++i;
            continue;
        }
        if (c != '\\') {
            ++i;
            continue;
        }
        // An escape: decided only once all the bytes it may span are here.
        if (!atEnd && i + 12 > size) return i;
        const int unit = unitAt(i);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            const int next = unitAt(i + 6);
            if (next >= 0xDC00 && next <= 0xDFFF) {
                i += 12;
            } else {
                replaceAt(i);
                i += 6;
            }
            continue;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
            replaceAt(i);
            i += 6;
            continue;
        }
        // Any other escape: the backslash and the character it escapes, so an escaped quote does not end
        // the string here.
        i += 2;
    }
    return std::min(i, size);
}

std::string replaceLoneSurrogateEscapes(std::string json) {
    SurrogateEscapeMender mender;
    mender.mend(json.data(), json.size(), true);
    return json;
}

BackupDocument BackupFileParser::parse(const QString& text, const runtime::Clock& clock) {
    return parseUtf8(sync::toJsonText(text), clock);
}

BackupDocument BackupFileParser::parseUtf8(std::string utf8, const runtime::Clock& clock) {
    // The mending keeps every length, so it is done in place.
    SurrogateEscapeMender mender;
    mender.mend(utf8.data(), utf8.size(), true);
    DocumentReader reader(clock);
    Json::sax_parse(utf8.data(), utf8.data() + utf8.size(), &reader);
    return reader.finish();
}

BackupDocument BackupFileParser::parseBytes(QByteArray utf8, const runtime::Clock& clock) {
    char* text = utf8.data();  // the only holder: no copy
    const auto size = static_cast<std::size_t>(utf8.size());
    SurrogateEscapeMender mender;
    mender.mend(text, size, true);
    DocumentReader reader(clock);
    Json::sax_parse(text, text + size, &reader);
    return reader.finish();
}

BackupDocument BackupFileParser::parseStream(std::istream& input, const runtime::Clock& clock) {
    DocumentReader reader(clock);
    Json::sax_parse(input, &reader);
    return reader.finish();
}

}  // namespace pebbla::settings
