/*
 * Checks the binary value codec and the method-call envelopes built on it. Values are encoded,
 * decoded and compared with a strict equality that also tells number types apart. Hand-written
 * byte sequences pin down the layout and the inputs that must be refused with a CodecException.
 * The envelope test does the same one level up, for calls, successes, errors and the empty reply.
 */
#include "platform/embedding/method_codec.h"
#include "platform/embedding/standard_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace pebbla::embedding;

namespace {

// Value equality that treats doubles bit for bit, so -0.0 and NaN round trips are checked exactly.
bool sameValue(const EncodableValue& a, const EncodableValue& b) {
    // An int32 1 and an int64 1 count as different. Past this line both sides hold the same type,
    // which the b.as<T>() calls below rely on.
    if (a.index() != b.index()) return false;
    if (const auto* x = a.tryAs<double>()) {
        const double y = b.as<double>();
        return std::memcmp(x, &y, sizeof(double)) == 0;
    }
    if (const auto* x = a.tryAs<EncodableList>()) {
        const auto& y = b.as<EncodableList>();
        if (x->size() != y.size()) return false;
        // Elements are compared by recursion because the list's own == would compare nested
        // doubles by value, where NaN differs from itself and -0.0 equals 0.0.
        for (std::size_t i = 0; i < x->size(); ++i)
            if (!sameValue((*x)[i], y[i])) return false;
        return true;
    }
    if (const auto* x = a.tryAs<EncodableMap>()) {
        const auto& y = b.as<EncodableMap>();
        if (x->size() != y.size()) return false;
        // Both maps are walked in step; the size check above keeps j from running past its end.
        for (auto i = x->begin(), j = y.begin(); i != x->end(); ++i, ++j)
            if (i->first != j->first || !sameValue(i->second, j->second)) return false;
        return true;
    }
    // Only null, bool, integers, text and byte arrays get here, where plain == is exact. The casts
    // select the comparison of the underlying variant.
    return static_cast<const EncodableVariant&>(a) == static_cast<const EncodableVariant&>(b);
}

QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values) out.append(char(v));
    return out;
}

}  // namespace

TEST(StandardCodec, RoundTripsEveryKindOfValue) {
    const std::string longText(70000, 'x');  // a size field of five bytes
    const std::string mediumText(300, 'y');  // three bytes
    const std::vector<EncodableValue> cases = {
        EncodableValue(),
        true,
        false,
        std::int32_t(0),
        std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::max(),
        std::numeric_limits<std::int64_t>::min(),
        std::numeric_limits<std::int64_t>::max(),
        0.0,
        -0.0,
        std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::denorm_min(),
        "",
        "Olá, 世界 🌍",
        "\xEF\xBB\xBFstarts with a byte-order mark",
        mediumText,
        longText,
        ByteArray{},
        ByteArray{0, 255, 7},
        EncodableList{},
        EncodableMap{},
        EncodableList{1.5, EncodableList{EncodableMap{{"a", EncodableList{}}}}, "x", std::int64_t(-1)},
        EncodableMap{{"", EncodableValue()}, {"ключ", EncodableMap{{"n", 2.25}}}, {"z", ByteArray{1}}},
    };
    for (const auto& value : cases) {
        const QByteArray encoded = StandardCodec::encode(value);
        // The printed index is the variant alternative the value holds, not its position in the
        // list of cases.
        EXPECT_TRUE(sameValue(StandardCodec::decode(encoded), value)) << "index " << value.index();
    }
}

TEST(StandardCodec, DoublesAreAlignedToEightBytesInsideContainers) {
    const QByteArray encoded = StandardCodec::encode(EncodableList{std::int32_t(1), 2.0});
    // list tag, count, int32 tag + 4 bytes, float tag, then padding up to offset 8.
    EXPECT_EQ(encoded.size(), 16);
    EXPECT_EQ(encoded.mid(0, 3), bytes({12, 2, 3}));
    // The float tag sits at offset 7, directly before the aligned payload.
    EXPECT_EQ(encoded[7], char(6));
}

TEST(StandardCodec, MalformedBytesGiveADecodingError) {
    QByteArray deep;
    // Each round wraps one more single-element list around the null added at the end. The bytes
    // are well formed at all 100 levels, so only a depth limit can refuse them.
    for (int i = 0; i < 100; ++i) deep += bytes({12, 1});
    deep += bytes({0});
    // Apart from the cut-off inputs, a case breaks one rule and is otherwise well formed. The map
    // with a bad key has one complete entry, int32 1 to null, and 0x28 cannot follow 0xC3 in
    // UTF-8. The huge counts claim 2147483647 and 4294967295 entries with no bytes behind them. In
    // size fields, 254 announces two more bytes and 255 four.
    const struct {
        const char* name;
        QByteArray input;
    } cases[] = {
        {"empty", QByteArray()},
        {"unknown tag", bytes({42})},
        {"truncated int32", bytes({3, 1, 2})},
        {"truncated int64", bytes({4, 1, 2, 3, 4})},
        {"truncated double", bytes({6, 0, 0})},
        {"text past the end", bytes({7, 5, 'a'})},
        {"truncated size field", bytes({7, 254, 1})},
        {"huge list count", bytes({12, 255, 0xff, 0xff, 0xff, 0x7f})},
        {"huge map count", bytes({13, 255, 0xff, 0xff, 0xff, 0xff})},
        {"map key not text", bytes({13, 1, 3, 1, 0, 0, 0, 0})},
        {"invalid UTF-8", bytes({7, 2, 0xC3, 0x28})},
        {"trailing bytes", bytes({0, 0})},
        {"nesting too deep", deep},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(StandardCodec::decode(c.input), CodecException) << c.name;
    }
}

TEST(MethodCodec, EnvelopesRoundTripAndRejectGarbage) {
    const MethodCall call{"getFlags", EncodableMap{{"x", 1.0}}};
    const MethodCall decoded = MethodCodec::decodeCall(MethodCodec::encodeCall(call));
    EXPECT_EQ(decoded.method, "getFlags");
    EXPECT_TRUE(sameValue(decoded.arguments, call.arguments));

    const auto ok = MethodCodec::decodeResult(MethodCodec::encodeResult(MethodResult::success("exit")));
    EXPECT_EQ(ok.kind, MethodResult::Kind::success);
    EXPECT_EQ(ok.value.as<std::string>(), "exit");

    const auto err = MethodCodec::decodeResult(
        MethodCodec::encodeResult(MethodResult::error("denied", "no", EncodableList{std::int32_t(3)})));
    EXPECT_EQ(err.kind, MethodResult::Kind::error);
    EXPECT_EQ(err.errorCode, "denied");
    EXPECT_EQ(err.errorMessage, "no");
    EXPECT_TRUE(sameValue(err.errorDetails, EncodableList{std::int32_t(3)}));

    // An empty reply is a valid envelope meaning "not implemented", although the value codec
    // refuses empty input.
    EXPECT_EQ(MethodCodec::decodeResult({}).kind, MethodResult::Kind::notImplemented);
    // The first byte of a result is 0 for success or 1 for an error, so 2 is refused even with a
    // valid null after it.
    EXPECT_THROW(MethodCodec::decodeResult(bytes({2, 0})), CodecException);
    // An error envelope with all three parts present, but its code is int32 1 where text is
    // required.
    EXPECT_THROW(MethodCodec::decodeResult(bytes({1, 3, 1, 0, 0, 0, 0, 0})), CodecException);
    // The method name is int32 1, not text; the null arguments after it are fine.
    EXPECT_THROW(MethodCodec::decodeCall(bytes({3, 1, 0, 0, 0, 0})), CodecException);
}
