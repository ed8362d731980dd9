#pragma once

#include "platform/embedding/standard_codec.h"

#include <string>

namespace pebbla::embedding {

struct MethodCall {
    std::string method;
    EncodableValue arguments;
};

// The answer to a method call: a value, an error (code, message, details), or "not implemented".
struct MethodResult {
    enum class Kind { success, error, notImplemented };
    Kind kind = Kind::notImplemented;
    EncodableValue value;
    std::string errorCode;
    std::string errorMessage;  // empty when the peer sent none
    EncodableValue errorDetails;

    static MethodResult success(EncodableValue value = {});
    static MethodResult error(std::string code, std::string message = {}, EncodableValue details = {});
    static MethodResult notImplemented();
};

// Envelopes over the standard encoding: a call is the method name followed by its arguments; a reply is
// byte 0 and the value, byte 1 and code, message, details, or no bytes at all for "not implemented".
class MethodCodec {
  public:
    static QByteArray encodeCall(const MethodCall& call);
    static MethodCall decodeCall(const QByteArray& bytes);  // throws CodecException
    static QByteArray encodeResult(const MethodResult& result);
    static MethodResult decodeResult(const QByteArray& bytes);  // throws CodecException
};

}  // namespace pebbla::embedding
