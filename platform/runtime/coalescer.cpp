/*
 * Shares runs of one body among overlapping requests: the first starts a detached loop, later ones
 * set a flag and wait on the next result, and the loop repeats while that flag is set.
 */
#include "platform/runtime/coalescer.h"

#include "platform/runtime/boundary.h"

namespace pebbla::runtime {

Coalescer::Coalescer(Body body) : state_(std::make_shared<State>()) {
    state_->body = std::move(body);
}

QCoro::Task<void> Coalescer::request() {
    // The coroutine keeps its own reference, so the state outlives a Coalescer destroyed while
    // this request is suspended.
    auto state = state_;
    if (state->running) {
        state->again = true;
        co_await state->next.wait();
        co_return;
    }
    state->current = SharedResult<void>();
    auto mine = state->current;
    // Detached; its end resolves `mine`. A run's own failure goes to its waiters, anything else is logged.
    startDetached(area::appBloc, u"coalesced run", drive(state));
    co_await mine.wait();
}

QCoro::Task<void> Coalescer::drive(std::shared_ptr<State> state) {
    state->running = true;
    for (;;) {
        auto run = state->current;
        try {
            auto body = state->body();
            co_await std::move(body);
            run.setValue();
        } catch (...) {
            run.setError(std::current_exception());
        }
        if (!state->again) break;
        state->again = false;
        // Requests waiting on `next` become the waiters of the coming run; a fresh `next` collects
        // those that arrive during it.
        state->current = state->next;
        state->next = SharedResult<void>();
    }
    state->running = false;
}

}  // namespace pebbla::runtime
