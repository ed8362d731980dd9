#include "platform/runtime/boundary.h"

namespace pebbla::runtime {

void logCurrentException(QStringView area, QStringView what) noexcept {
    try {
        const std::exception_ptr error = std::current_exception();
        try {
            std::rethrow_exception(error);
        } catch (const std::exception&) {
            logFailure(area, what, errorKindName(error));
        } catch (...) {
            logFailure(area, what, u"unknown");
        }
    } catch (...) {
        // Logging itself failed (out of memory): nothing more can be said safely.
    }
}

namespace {
// Awaits the task inside a coroutine of our own, so its end (value or exception) is always observed.
QCoro::Task<void> watch(QString area, QString what, QCoro::Task<void> task) {
    try {
        co_await std::move(task);
    } catch (...) {
        logCurrentException(area, what);
    }
}
}  // namespace

void startDetached(QString area, QString what, QCoro::Task<void> task) {
    runGuarded(area, what, [&] { watch(std::move(area), std::move(what), std::move(task)); });
}

}  // namespace pebbla::runtime
