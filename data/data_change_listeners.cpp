/*
 * Keeps callbacks under increasing ids and calls them from a snapshot, so a listener may add or
 * remove others during a round.
 */
#include "data/data_change_listeners.h"

#include "platform/runtime/boundary.h"

#include <vector>

namespace pebbla::data {

quint64 DataChangeListeners::add(Listener listener) {
    const quint64 id = nextId_++;
    listeners_.emplace(id, std::make_shared<Listener>(std::move(listener)));
    return id;
}

void DataChangeListeners::remove(quint64 id) {
    listeners_.erase(id);
}

void DataChangeListeners::notifyAll() {
    changed_ = true;
    std::vector<std::pair<quint64, std::shared_ptr<Listener>>> snapshot(listeners_.begin(), listeners_.end());
    // Not a structured binding: clang 14 cannot capture one in the lambda.
    for (const auto& entry : snapshot) {
        // One removed earlier in this round is skipped; one added during it waits for the next.
        // The snapshot's shared pointer keeps a listener alive even if it removes itself.
        if (!listeners_.contains(entry.first)) continue;
        const Listener& listener = *entry.second;
        runtime::runGuarded(runtime::area::sync, u"falha de um ouvinte dos dados", [&] { listener(); });
    }
}

}  // namespace pebbla::data
