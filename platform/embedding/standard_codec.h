#pragma once

#include "platform/embedding/encodable_value.h"
#include "platform/runtime/named_error.h"

#include <QByteArray>

namespace pebbla::embedding {

// Bytes that are not a well-formed message: truncated, an unknown type tag, a size past the end, a map
// key that is not text, invalid UTF-8, nesting too deep, or bytes left over.
class CodecException : public runtime::NamedError {
  public:
    explicit CodecException(QString reason) : reason_(std::move(reason)) {}
    QString typeName() const override { return QStringLiteral("CodecException"); }
    QString detail() const override { return reason_; }

  private:
    QString reason_;
};

// The standard binary message encoding (little-endian; tags 0 null, 1 true, 2 false, 3 int32, 4 int64,
// 6 float64 aligned to 8 bytes, 7 UTF-8 text, 8 bytes, 12 list, 13 map; sizes in 1, 3 or 5 bytes).
class StandardCodec {
  public:
    static QByteArray encode(const EncodableValue& value);
    static EncodableValue decode(const QByteArray& bytes);

    // Streaming forms for envelopes that hold several values in a row.
    static void write(QByteArray& out, const EncodableValue& value);
    static EncodableValue read(const QByteArray& bytes, qsizetype& position);
};

}  // namespace pebbla::embedding
