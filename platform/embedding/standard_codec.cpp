/*
 * Converts EncodableValue trees to tagged bytes and back. Writing is recursive: writeValue appends
 * a tag and then the payload, calling itself for list and map items. Reading mirrors it: Reader
 * takes a tag, picks the matching case and advances the caller's position past what it consumed,
 * so that envelopes can read several values in a row. Malformed input ends in a CodecException.
 */
#include "platform/embedding/standard_codec.h"

#include <bit>
#include <cstring>

namespace pebbla::embedding {

namespace {

// These numbers go on the wire, so both sides must agree on them; a new tag needs a branch in
// writeValue and a case in Reader::value.
enum Tag : std::uint8_t {
    kNull = 0,
    kTrue = 1,
    kFalse = 2,
    kInt32 = 3,
    kInt64 = 4,
    kFloat64 = 6,
    kString = 7,
    kBytes = 8,
    kList = 12,
    kMap = 13,
};

// Deeper nesting than any real message has; a hostile one must not exhaust the stack.
constexpr int kMaxDepth = 64;

template <typename T>
void putLittleEndian(QByteArray& out, T value) {
    static_assert(std::endian::native == std::endian::little, "the wire format is little-endian");
    char raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    out.append(raw, qsizetype(sizeof(T)));
}

void putSize(QByteArray& out, std::size_t size) {
    // A first byte below 254 is the size itself; 254 and 255 announce a 16-bit or 32-bit size. So
    // 253 becomes FD, 254 becomes FE FE 00, and 65536 becomes FF 00 00 01 00.
    if (size < 254) {
        out.append(char(size));
    } else if (size <= 0xffff) {
        out.append(char(254));
        putLittleEndian(out, std::uint16_t(size));
    } else {
        out.append(char(255));
        putLittleEndian(out, std::uint32_t(size));
    }
}

void writeValue(QByteArray& out, const EncodableValue& value);

void writeText(QByteArray& out, const std::string& text) {
    out.append(char(kString));
    putSize(out, text.size());
    out.append(text.data(), qsizetype(text.size()));
}

void writeValue(QByteArray& out, const EncodableValue& value) {
    std::visit(
        [&out](const auto& v) {
            using V = std::decay_t<decltype(v)>;
            // A new alternative of the variant needs its own branch: without one this chain still
            // compiles but appends nothing for the value, not even a tag.
            if constexpr (std::is_same_v<V, std::monostate>) {
                out.append(char(kNull));
            } else if constexpr (std::is_same_v<V, bool>) {
                out.append(char(v ? kTrue : kFalse));
            } else if constexpr (std::is_same_v<V, std::int32_t>) {
                out.append(char(kInt32));
                putLittleEndian(out, v);
            } else if constexpr (std::is_same_v<V, std::int64_t>) {
                out.append(char(kInt64));
                putLittleEndian(out, v);
            } else if constexpr (std::is_same_v<V, double>) {
                // The padding comes after the tag and counts from the start of out, including what
                // an envelope wrote before. In a success reply the marker is byte 0 and the tag
                // byte 1, so six zeros fill bytes 2 to 7 and the number starts at 8.
                out.append(char(kFloat64));
                while (out.size() % 8 != 0) out.append('\0');
                putLittleEndian(out, v);
            } else if constexpr (std::is_same_v<V, std::string>) {
                writeText(out, v);
            } else if constexpr (std::is_same_v<V, ByteArray>) {
                out.append(char(kBytes));
                putSize(out, v.size());
                out.append(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
            } else if constexpr (std::is_same_v<V, EncodableList>) {
                out.append(char(kList));
                putSize(out, v.size());
                for (const auto& item : v) writeValue(out, item);
            } else if constexpr (std::is_same_v<V, EncodableMap>) {
                out.append(char(kMap));
                putSize(out, v.size());
                for (const auto& [key, item] : v) {
                    // Keys carry a string tag like any other text, which is why the reader can
                    // fetch them through value().
                    writeText(out, key);
                    writeValue(out, item);
                }
            }
        },
        static_cast<const EncodableVariant&>(value));
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isValidUtf8(const unsigned char* s, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t extra;
        char32_t cp;
        // C0 and C1 are left out because they could only start overlong two-byte forms; 80 to BF
        // are continuation bytes and cannot start a character.
        if (c >= 0xC2 && c <= 0xDF) {
            extra = 1;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            extra = 2;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            extra = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The lead byte and its continuation bytes must all fit: with two bytes left and extra at
        // 2, the sequence is cut off.
        if (n - i <= extra) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Catches what the lead byte alone cannot: E0 80 80 gives 0, below 0x800, and F4 90 80 80
        // gives 0x110000, above the limit. E2 82 AC gives 0x20AC and passes.
        if ((extra == 2 && cp < 0x800) || (extra == 3 && cp < 0x10000) || cp > 0x10FFFF ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

// A cursor over bytes it does not own. It holds references to both the buffer and the caller's
// position, so both must outlive it, and after a failure the position stays where reading stopped.
class Reader {
  public:
    Reader(const QByteArray& bytes, qsizetype& position) : bytes_(bytes), pos_(position) {}

    EncodableValue value(int depth) {
        // The outermost value has depth 0, so a value inside 64 containers is still read and one
        // inside 65 is refused.
        if (depth > kMaxDepth) fail(QStringLiteral("nesting deeper than 64"));
        const qsizetype at = pos_;
        const auto tag = std::uint8_t(take(1)[0]);
        switch (tag) {
            case kNull:
                return {};
            case kTrue:
                return true;
            case kFalse:
                return false;
            case kInt32:
                return fixed<std::int32_t>();
            case kInt64:
                return fixed<std::int64_t>();
            // Mirrors the writer's padding, counted from the start of the buffer; the skipped
            // bytes are not checked for zero.
            case kFloat64:
                while (pos_ % 8 != 0) take(1);
                return fixed<double>();
            case kString:
                return text();
            case kBytes: {
                const std::size_t size = sizeField();
                const char* raw = take(size);
                return ByteArray(reinterpret_cast<const std::uint8_t*>(raw),
                                 reinterpret_cast<const std::uint8_t*>(raw) + size);
            }
            case kList: {
                const std::size_t count = sizeField();
                // Every element takes at least one byte, so a count past the end is malformed at once.
                if (count > std::size_t(bytes_.size() - pos_))
                    fail(QStringLiteral("list count past the end"));
                EncodableList list;
                list.reserve(count);
                for (std::size_t i = 0; i < count; ++i) list.push_back(value(depth + 1));
                return list;
            }
            case kMap: {
                const std::size_t count = sizeField();
                // An entry is a key and a value of at least one byte each, so ten remaining bytes
                // can hold at most five entries.
                if (count > std::size_t(bytes_.size() - pos_) / 2)
                    fail(QStringLiteral("map count past the end"));
                EncodableMap map;
                for (std::size_t i = 0; i < count; ++i) {
                    const qsizetype keyAt = pos_;
                    EncodableValue key = value(depth + 1);
                    if (!key.is<std::string>()) fail(QStringLiteral("map key is not text at %1").arg(keyAt));
                    // When a key occurs twice, the later value wins.
                    map.insert_or_assign(key.as<std::string>(), value(depth + 1));
                }
                return map;
            }
            default:
                fail(QStringLiteral("unknown type %1 at %2").arg(tag).arg(at));
        }
    }

  private:
    [[noreturn]] void fail(const QString& reason) { throw CodecException(reason); }

    const char* take(std::size_t count) {
        // Compares with the bytes that remain instead of adding count to the position, so a huge
        // size cannot overflow. This needs a position between 0 and the buffer's size.
        if (count > std::size_t(bytes_.size() - pos_)) fail(QStringLiteral("truncated at %1").arg(pos_));
        const char* start = bytes_.constData() + pos_;
        pos_ += qsizetype(count);
        return start;
    }

    template <typename T>
    T fixed() {
        T value;
        // memcpy because the source may be unaligned; the bytes are taken in host order, which the
        // assertion in putLittleEndian ties to little-endian.
        std::memcpy(&value, take(sizeof(T)), sizeof(T));
        return value;
    }

    std::size_t sizeField() {
        const auto first = std::uint8_t(take(1)[0]);
        if (first < 254) return first;
        if (first == 254) return fixed<std::uint16_t>();
        return fixed<std::uint32_t>();
    }

    std::string text() {
        const std::size_t size = sizeField();
        const char* raw = take(size);
        if (!isValidUtf8(reinterpret_cast<const unsigned char*>(raw), size))
            fail(QStringLiteral("invalid UTF-8 at %1").arg(pos_ - qsizetype(size)));
        return std::string(raw, size);
    }

    const QByteArray& bytes_;
    qsizetype& pos_;
};

}  // namespace

void StandardCodec::write(QByteArray& out, const EncodableValue& value) {
    writeValue(out, value);
}

EncodableValue StandardCodec::read(const QByteArray& bytes, qsizetype& position) {
    return Reader(bytes, position).value(0);
}

QByteArray StandardCodec::encode(const EncodableValue& value) {
    QByteArray out;
    writeValue(out, value);
    return out;
}

EncodableValue StandardCodec::decode(const QByteArray& bytes) {
    qsizetype position = 0;
    EncodableValue value = read(bytes, position);
    // read stops after one value; only this check rejects a message with more bytes behind it.
    if (position != bytes.size()) throw CodecException(QStringLiteral("trailing bytes at %1").arg(position));
    return value;
}

}  // namespace pebbla::embedding
