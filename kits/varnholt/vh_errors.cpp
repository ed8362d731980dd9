#include "kits/varnholt/vh_errors.h"

#include "platform/runtime/log.h"

namespace pebbla::varnholt {

QString errorTypeName(const std::exception& error) {
    return runtime::errorKindName(error);
}

QString errorTypeName(const std::exception_ptr& error) {
    return runtime::errorKindName(error);
}

void logLine(const QString& line) {
    // The window's own lines have their own shape ("VhWindow: pedido de sair (Kind)"), not "area: what:
    // error".
    runtime::logRawLine(line);
}

}  // namespace pebbla::varnholt
