/*
 * Builds failure lines and hands them to one process-wide sink, or to qWarning when none is set.
 * The logFailure overloads reduce an exception to text through describeError, join the parts with
 * formatFailure and end in logRawLine.
 */
#include "platform/runtime/log.h"

#include "platform/runtime/named_error.h"

#include <QDebug>

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <typeinfo>

namespace pebbla::runtime {

namespace {
// Function-local statics are built on first use, so logging also works during the static
// initialisation of other units.
std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}
LogSink& sinkSlot() {
    static LogSink sink;
    return sink;
}

// Applies `describe` to a stored exception; "unknown" for none or for something not derived from
// std::exception.
template <typename Describe>
QString describeStored(const std::exception_ptr& error, Describe describe) {
    if (!error) return QStringLiteral("unknown");
    try {
        // Rethrowing is how the object behind an exception_ptr is reached; `describe` runs inside
        // the handler, while the reference is valid.
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return describe(e);
    } catch (...) {
        return QStringLiteral("unknown");
    }
}

QString demangledTypeName(const std::exception& error) {
    const char* mangled = typeid(error).name();
    int status = 0;
    // __cxa_demangle allocates its result with malloc, so the owner releases it with free; if it
    // fails, the mangled name is used.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    return QString::fromLatin1(status == 0 && demangled ? demangled.get() : mangled);
}
}  // namespace

QString formatFailure(QStringView area, QStringView what, QStringView error) {
    QString line;
    // The extra 4 covers two separators of two characters: "sync", "pull" and "X" need 4 + 4 + 1 +
    // 4 = 13, the length of "sync: pull: X".
    line.reserve(area.size() + what.size() + error.size() + 4);
    line += area;
    line += u": ";
    line += what;
    line += u": ";
    line += error;
    return line;
}

QString describeError(const std::exception& error) {
    if (const auto* named = dynamic_cast<const NamedError*>(&error)) return named->toString();
    return demangledTypeName(error);
}

QString errorKindName(const std::exception& error) {
    if (const auto* named = dynamic_cast<const NamedError*>(&error)) return named->typeName();
    return demangledTypeName(error);
}

QString errorKindName(const std::exception_ptr& error) {
    return describeStored(error, [](const std::exception& e) { return errorKindName(e); });
}

QString describeError(const std::exception_ptr& error) {
    return describeStored(error, [](const std::exception& e) { return describeError(e); });
}

void logFailure(QStringView area, QStringView what, QStringView error) {
    logRawLine(formatFailure(area, what, error));
}

void logRawLine(const QString& line) {
    // The sink runs while this non-recursive lock is held, so a sink must not log or call
    // setLogSink itself.
    std::lock_guard lock(sinkMutex());
    if (sinkSlot()) {
        sinkSlot()(line);
    } else {
        qWarning().noquote() << line;
    }
}

void logFailure(QStringView area, QStringView what, const std::exception& error) {
    logFailure(area, what, describeError(error));
}

void logFailure(QStringView area, QStringView what, const std::exception_ptr& error) {
    logFailure(area, what, describeError(error));
}

void setLogSink(LogSink sink) {
    std::lock_guard lock(sinkMutex());
    sinkSlot() = std::move(sink);
}

}  // namespace pebbla::runtime
