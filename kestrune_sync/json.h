#pragma once

#include <nlohmann/json.hpp>

#include <QString>

#include <optional>
#include <string>

namespace pebbla::sync {

// JSON values of the sync wire and of the note and tag entries. Ordered: written objects keep the key
// order their writer gives, and numbers keep their kind (1.0 is not the integer 1).
using Json = nlohmann::ordered_json;

// UTF-8 text of a JSON string <-> QString. Decoding keeps a leading U+FEFF (a note may start with one).
QString fromJsonText(const std::string& text);
std::string toJsonText(const QString& text);

// The value under `key` of an object, or null when `value` is not an object or has no such key.
const Json* member(const Json& value, const char* key);

// An integer that fits in 64 bits (never a real such as 1.0, never a text such as "1").
std::optional<qint64> jsonInteger(const Json& value);

// The compact JSON text of `value` with the keys of every object sorted by UTF-16 code units at every
// depth; lists keep their order. Two values are the same for sync when these texts are equal.
QString canonicalJson(const Json& value);

}  // namespace pebbla::sync
