/*
 * Frames method calls and their results by placing StandardCodec values one after another in a
 * single buffer. The decoders walk that buffer with one running position, so values must be read
 * in the order they were written, and a decoded message must end exactly at the buffer's size.
 */
#include "platform/embedding/method_codec.h"

namespace pebbla::embedding {

MethodResult MethodResult::success(EncodableValue value) {
    MethodResult result;
    result.kind = Kind::success;
    result.value = std::move(value);
    return result;
}

MethodResult MethodResult::error(std::string code, std::string message, EncodableValue details) {
    MethodResult result;
    result.kind = Kind::error;
    result.errorCode = std::move(code);
    result.errorMessage = std::move(message);
    result.errorDetails = std::move(details);
    return result;
}

MethodResult MethodResult::notImplemented() {
    // Relies on the default member initializer of kind, which is notImplemented.
    return {};
}

QByteArray MethodCodec::encodeCall(const MethodCall& call) {
    QByteArray out;
    StandardCodec::write(out, EncodableValue(call.method));
    StandardCodec::write(out, call.arguments);
    return out;
}

MethodCall MethodCodec::decodeCall(const QByteArray& bytes) {
    // With method "ping" and null arguments the bytes are 07 04 70 69 6E 67 00: reading the name
    // moves position to 6, reading the arguments moves it to 7, the full size.
    qsizetype position = 0;
    EncodableValue method = StandardCodec::read(bytes, position);
    if (!method.is<std::string>()) throw CodecException(QStringLiteral("method name is not text"));
    EncodableValue arguments = StandardCodec::read(bytes, position);
    if (position != bytes.size()) throw CodecException(QStringLiteral("trailing bytes at %1").arg(position));
    return {method.as<std::string>(), std::move(arguments)};
}

QByteArray MethodCodec::encodeResult(const MethodResult& result) {
    QByteArray out;
    switch (result.kind) {
        case MethodResult::Kind::notImplemented:
            break;
        case MethodResult::Kind::success:
            out.append('\0');
            StandardCodec::write(out, result.value);
            break;
        case MethodResult::Kind::error:
            out.append('\1');
            StandardCodec::write(out, EncodableValue(result.errorCode));
            // An empty message is written as null, not left out, because the decoder reads three
            // values after the marker byte; it turns null back into an empty string.
            StandardCodec::write(
                out, result.errorMessage.empty() ? EncodableValue() : EncodableValue(result.errorMessage));
            StandardCodec::write(out, result.errorDetails);
            break;
    }
    return out;
}

MethodResult MethodCodec::decodeResult(const QByteArray& bytes) {
    if (bytes.isEmpty()) return MethodResult::notImplemented();
    // Skips the marker byte but keeps reading in the whole buffer: float64 padding counts from the
    // buffer's start, so a slice without the marker would shift it.
    qsizetype position = 1;
    MethodResult result;
    if (bytes[0] == '\0') {
        result = MethodResult::success(StandardCodec::read(bytes, position));
    } else if (bytes[0] == '\1') {
        EncodableValue code = StandardCodec::read(bytes, position);
        EncodableValue message = StandardCodec::read(bytes, position);
        EncodableValue details = StandardCodec::read(bytes, position);
        if (!code.is<std::string>()) throw CodecException(QStringLiteral("error code is not text"));
        if (!message.isNull() && !message.is<std::string>())
            throw CodecException(QStringLiteral("error message is not text"));
        result = MethodResult::error(code.as<std::string>(),
                                     message.isNull() ? std::string() : message.as<std::string>(),
                                     std::move(details));
    } else {
        // Goes through uint8_t so that a byte such as 0xFF is reported as 255, not as a negative
        // number.
        throw CodecException(QStringLiteral("unknown reply envelope %1").arg(int(std::uint8_t(bytes[0]))));
    }
    if (position != bytes.size()) throw CodecException(QStringLiteral("trailing bytes at %1").arg(position));
    return result;
}

}  // namespace pebbla::embedding
