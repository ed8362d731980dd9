#pragma once

#include "platform/runtime/log.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringView>

#include <exception>
#include <utility>

namespace pebbla::runtime {

// Where the event loop, a timer, a thread or a kit calls back into our code. Anything thrown there would
// reach Qt (undefined) or std::terminate, so every such entry runs through these helpers: they catch
// everything and log one line "area: what: <kind>" (the kind only; a foreign message may quote user data).
// A step whose log wording is fixed elsewhere catches on its own and still ends in a boundary.

// Logs the exception currently being handled; call only inside a catch block.
void logCurrentException(QStringView area, QStringView what) noexcept;

// Runs `fn` guarded; true when it returned normally.
template <typename F>
bool runGuarded(QStringView area, QStringView what, F&& fn) noexcept {
    try {
        std::forward<F>(fn)();
        return true;
    } catch (...) {
        logCurrentException(area, what);
        return false;
    }
}

// A callable that runs `fn` guarded on every call, for connect(), timers and std::function callbacks.
template <typename F>
auto guarded(QString area, QString what, F fn) {
    return [area = std::move(area), what = std::move(what), fn = std::move(fn)](auto&&... args) mutable {
        runGuarded(area, what, [&] { fn(std::forward<decltype(args)>(args)...); });
    };
}

// Starts a task that nobody awaits. Its failure is logged instead of vanishing with the task.
void startDetached(QString area, QString what, QCoro::Task<void> task);

}  // namespace pebbla::runtime
