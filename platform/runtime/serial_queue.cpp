#include "platform/runtime/serial_queue.h"

#include "platform/runtime/event_loop.h"

namespace pebbla::runtime {

SerialQueue::Release::~Release() {
    if (state->waiting.empty()) {
        state->busy = false;
        return;
    }
    // The queue stays busy and hands its turn straight to the next job, resumed from the event loop so
    // that it never runs inside the stack of the job that just ended.
    auto next = state->waiting.front();
    state->waiting.pop_front();
    post([next] { next.resume(); });
}

}  // namespace pebbla::runtime
