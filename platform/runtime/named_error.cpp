/*
 * Builds a named failure's text from its kind and detail, and serves it as UTF-8 through what().
 */
#include "platform/runtime/named_error.h"

namespace pebbla::runtime {

QString NamedError::toString() const {
    QString text = typeName();
    text += u'(';
    text += detail();
    text += u')';
    return text;
}

const char* NamedError::what() const noexcept {
    try {
        // Kept in a member because the returned pointer must outlive this call.
        whatCache_ = toString().toUtf8();
        return whatCache_.constData();
    } catch (...) {
        return "NamedError";
    }
}

}  // namespace pebbla::runtime
