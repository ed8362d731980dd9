#pragma once

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <deque>
#include <memory>
#include <type_traits>

namespace pebbla::runtime {

namespace detail {
template <typename>
struct TaskValue;
template <typename T>
struct TaskValue<QCoro::Task<T>> {
    using type = T;
};
}  // namespace detail

// Runs asynchronous jobs one at a time, in the order they were submitted. A job that fails hands its
// error to its own awaiter and the queue goes on with the next one.
class SerialQueue {
    struct State {
        bool busy = false;
        std::deque<std::coroutine_handle<>> waiting;
    };

  public:
    SerialQueue() : state_(std::make_shared<State>()) {}

    // `job` is a callable returning QCoro::Task<R>; the result is the job's own.
    template <typename Job>
    auto run(Job job) -> QCoro::Task<typename detail::TaskValue<std::invoke_result_t<Job&>>::type> {
        auto state = state_;
        // Named, not a braced temporary: GCC 12 destroys aggregate temporaries inside co_await twice.
        Turn turn{state};
        co_await turn;
        Release release{state};
        co_return co_await job();
    }

    bool busy() const { return state_->busy; }
    std::size_t pending() const { return state_->waiting.size(); }

  private:
    struct Turn {
        std::shared_ptr<State> state;
        bool await_ready() {
            if (state->busy) return false;
            state->busy = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> handle) { state->waiting.push_back(handle); }
        void await_resume() const noexcept {}
    };
    struct Release {
        std::shared_ptr<State> state;
        ~Release();
    };

    std::shared_ptr<State> state_;
};

}  // namespace pebbla::runtime
