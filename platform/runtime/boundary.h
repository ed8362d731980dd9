#pragma once

#include "platform/runtime/log.h"
#include "platform/runtime/log_areas.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringView>

#include <cstddef>
#include <exception>
#include <tuple>
#include <type_traits>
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

namespace detail {
// The most leading arguments `F` accepts: Qt hands a generic functor every signal argument (a private
// signal's QPrivateSignal tag included), as a slot taking fewer arguments expects to get only the first.
template <typename F, typename Tuple, std::size_t N>
constexpr std::size_t acceptedLeading() {
    constexpr bool accepts = []<std::size_t... I>(std::index_sequence<I...>) {
        return std::is_invocable_v<F&, std::tuple_element_t<I, Tuple>...>;
    }
    (std::make_index_sequence<N>{});
    if constexpr (accepts) {
        return N;
    } else {
        static_assert(N > 0, "the callback accepts none of the arguments it is called with");
        return acceptedLeading<F, Tuple, N - 1>();
    }
}

template <typename F, typename... Args>
void callWithLeading(F& fn, Args&&... args) {
    using Tuple = std::tuple<Args&&...>;
    constexpr std::size_t count = acceptedLeading<F, Tuple, sizeof...(Args)>();
    Tuple all(std::forward<Args>(args)...);
    [&]<std::size_t... I>(std::index_sequence<I...>) {
        fn(std::get<I>(std::move(all))...);
    }
    (std::make_index_sequence<count>{});
}
}  // namespace detail

// A callable that runs `fn` guarded on every call, for connect(), timers and std::function callbacks.
// Arguments beyond those `fn` takes are dropped, as Qt does for a slot with fewer parameters.
template <typename F>
auto guarded(QString area, QString what, F fn) {
    return [area = std::move(area), what = std::move(what), fn = std::move(fn)](auto&&... args) mutable {
        runGuarded(area, what, [&] { detail::callWithLeading(fn, std::forward<decltype(args)>(args)...); });
    };
}
// The same for the area constants of log_areas.h and u"" literals.
template <typename F>
auto guarded(QStringView area, QStringView what, F fn) {
    return guarded(area.toString(), what.toString(), std::move(fn));
}

// Starts a task that nobody awaits. Its failure is logged instead of vanishing with the task.
void startDetached(QString area, QString what, QCoro::Task<void> task);
inline void startDetached(QStringView area, QStringView what, QCoro::Task<void> task) {
    startDetached(area.toString(), what.toString(), std::move(task));
}

}  // namespace pebbla::runtime
