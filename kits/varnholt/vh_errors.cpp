#include "kits/varnholt/vh_errors.h"

#include "platform/runtime/log.h"
#include "platform/runtime/named_error.h"

#include <QDebug>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace pebbla::varnholt {

QString errorTypeName(const std::exception& error) {
    if (const auto* named = dynamic_cast<const runtime::NamedError*>(&error)) return named->typeName();
    const char* mangled = typeid(error).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    return QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
}

QString errorTypeName(const std::exception_ptr& error) {
    if (!error) return QStringLiteral("unknown");
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return errorTypeName(e);
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

void logLine(const QString& line) {
    // The window's own lines have their own shape ("VhWindow: pedido de sair (Kind)"), not "area: what: error".
    runtime::logRawLine(line);
}

}  // namespace pebbla::varnholt
