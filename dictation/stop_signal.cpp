/*
 * Keeps a one-shot flag and its listeners in state shared by all copies, and hands the listeners
 * to runGuarded when the signal fires.
 */
#include "dictation/stop_signal.h"

#include "platform/runtime/boundary.h"

namespace pebbla::dictation {

void StopSignal::fire() {
    if (state_->fired) return;
    state_->fired = true;
    // Moved out before the loop, so a listener that calls onFire() or removeListener() does not
    // alter the vector being walked.
    auto listeners = std::move(state_->listeners);
    state_->listeners.clear();
    for (auto& [id, listener] : listeners) {
        runtime::runGuarded(runtime::area::ditado, u"sinal de parada", listener);
    }
}

int StopSignal::onFire(std::function<void()> listener) {
    const int id = ++state_->nextId;
    if (state_->fired) {
        runtime::runGuarded(runtime::area::ditado, u"sinal de parada", listener);
        return id;
    }
    state_->listeners.emplace_back(id, std::move(listener));
    return id;
}

void StopSignal::removeListener(int id) {
    auto& listeners = state_->listeners;
    std::erase_if(listeners, [id](const auto& entry) { return entry.first == id; });
}

}  // namespace pebbla::dictation
