#pragma once

#include "platform/runtime/event_loop.h"

#include <coroutine>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <variant>

namespace pebbla::runtime {

// A result that any number of coroutines can await. Waiters are resumed on the event loop, in the order
// they started waiting; a waiter that arrives after completion (with nobody queued) gets the value at
// once. Copies share one result.
template <typename T = void>
class SharedResult {
    using Stored = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    struct State {
        std::optional<Stored> value;
        std::exception_ptr error;
        std::deque<std::coroutine_handle<>> waiters;
        bool resumePosted = false;
        bool done() const { return value.has_value() || error != nullptr; }
    };

  public:
    SharedResult() : state_(std::make_shared<State>()) {}

    bool isDone() const { return state_->done(); }

    template <typename U = T>
    requires(!std::is_void_v<U>) void setValue(U value) {
        if (state_->done()) return;
        state_->value.emplace(std::move(value));
        scheduleResume();
    }
    template <typename U = T>
    requires std::is_void_v<U>
    void setValue() {
        if (state_->done()) return;
        state_->value.emplace();
        scheduleResume();
    }
    void setError(std::exception_ptr error) {
        if (state_->done()) return;
        state_->error = error ? std::move(error) : std::make_exception_ptr(std::logic_error("empty error"));
        scheduleResume();
    }

    // Holds the state by plain pointer, so it is trivially destructible: GCC 12 destroys an awaiter twice
    // when its await_resume throws, which for an awaiter owning a reference (a shared_ptr) would release
    // it twice. The state stays alive without it: the awaited result holds it while the waiter is
    // suspended, and the pass that resumes waiters holds it while they run.
    class Awaiter {
      public:
        explicit Awaiter(State* state) : state_(state) {}
        bool await_ready() const noexcept {
            return state_->done() && state_->waiters.empty() && !state_->resumePosted;
        }
        void await_suspend(std::coroutine_handle<> handle) { state_->waiters.push_back(handle); }
        T await_resume() const {
            if (state_->error) std::rethrow_exception(state_->error);
            if constexpr (!std::is_void_v<T>) return *state_->value;
        }

      private:
        State* state_;
    };
    static_assert(std::is_trivially_destructible_v<Awaiter>);

    // `co_await result.wait()`; also `co_await result` directly.
    Awaiter wait() const { return Awaiter(state_.get()); }
    Awaiter operator co_await() const { return wait(); }

  private:
    void scheduleResume() {
        if (state_->resumePosted) return;
        state_->resumePosted = true;
        post([state = state_] {
            // Waiters that join while earlier ones run are served in this same pass, behind them.
            while (!state->waiters.empty()) {
                auto next = state->waiters.front();
                state->waiters.pop_front();
                next.resume();
            }
            state->resumePosted = false;
        });
    }

    std::shared_ptr<State> state_;
};

}  // namespace pebbla::runtime
