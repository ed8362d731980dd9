#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace pebbla::dictation {

// A one-shot signal without a value: fired once, it stays fired. Copies share it. Listeners run inside
// fire(), in the order they were added; one added after the signal fired runs at once.
class StopSignal {
  public:
    StopSignal() : state_(std::make_shared<State>()) {}

    void fire();
    bool fired() const { return state_->fired; }

    // An id for removeListener.
    int onFire(std::function<void()> listener);
    void removeListener(int id);

  private:
    struct State {
        bool fired = false;
        int nextId = 0;
        std::vector<std::pair<int, std::function<void()>>> listeners;
    };
    std::shared_ptr<State> state_;
};

}  // namespace pebbla::dictation
