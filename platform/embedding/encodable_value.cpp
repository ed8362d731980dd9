/*
 * Reads typed values out of an encoded message without throwing: a value of another type gives
 * nullopt, or a shared null when looked up by key.
 */
#include "platform/embedding/encodable_value.h"

#include <QStringDecoder>

namespace pebbla::embedding {

std::optional<std::int64_t> EncodableValue::toInt64() const {
    if (const auto* v = tryAs<std::int32_t>()) return *v;
    if (const auto* v = tryAs<std::int64_t>()) return *v;
    return std::nullopt;
}

std::optional<QString> EncodableValue::toQString() const {
    if (const auto* v = tryAs<std::string>()) return utf8ToQString(*v);
    return std::nullopt;
}

const EncodableValue& EncodableValue::operator[](const std::string& key) const {
    // Static so the returned reference stays valid. Since a null value also answers null, lookups
    // can be chained through absent keys.
    static const EncodableValue null;
    const auto* map = tryAs<EncodableMap>();
    if (!map) return null;
    const auto it = map->find(key);
    return it == map->end() ? null : it->second;
}

QString utf8ToQString(const std::string& utf8) {
    // The flag makes the bytes EF BB BF at the start come out as U+FEFF.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
}

}  // namespace pebbla::embedding
