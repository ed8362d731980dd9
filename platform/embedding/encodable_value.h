#pragma once

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace pebbla::embedding {

class EncodableValue;
using EncodableList = std::vector<EncodableValue>;
using EncodableMap = std::map<std::string, EncodableValue>;
using ByteArray = std::vector<std::uint8_t>;

// A value of the standard message encoding: null, bool, 32- and 64-bit integers, double, UTF-8 text,
// bytes, lists and string-keyed maps. Text is kept as UTF-8 bytes so it passes through unchanged.
using EncodableVariant = std::variant<std::monostate, bool, std::int32_t, std::int64_t, double, std::string,
                                      ByteArray, EncodableList, EncodableMap>;

class EncodableValue : public EncodableVariant {
  public:
    using EncodableVariant::EncodableVariant;
    EncodableValue() = default;
    // Without this a string literal would become a bool.
    EncodableValue(const char* text) : EncodableVariant(std::string(text)) {}
    EncodableValue(const QString& text) : EncodableVariant(text.toStdString()) {}

    bool isNull() const { return std::holds_alternative<std::monostate>(*this); }
    template <typename T>
    bool is() const {
        return std::holds_alternative<T>(*this);
    }
    template <typename T>
    const T& as() const {
        return std::get<T>(*this);
    }
    template <typename T>
    const T* tryAs() const {
        return std::get_if<T>(this);
    }

    // Either integer width as 64 bits; nullopt for anything else.
    std::optional<std::int64_t> toInt64() const;
    // Text decoded with a leading U+FEFF kept; nullopt when the value is not text.
    std::optional<QString> toQString() const;
    // Looks up `key` in a map value; null when absent or when this is not a map.
    const EncodableValue& operator[](const std::string& key) const;
};

// Decodes UTF-8 into a QString keeping a leading byte-order mark (QString::fromUtf8 drops it).
QString utf8ToQString(const std::string& utf8);

}  // namespace pebbla::embedding
