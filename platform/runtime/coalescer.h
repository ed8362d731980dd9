#pragma once

#include "platform/runtime/shared_result.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace pebbla::runtime {

// Runs `body` one run at a time. A request while a run is in progress asks for exactly one more run after
// it, however many requests arrive meanwhile; each request completes when a run that began after it has
// ended, with that run's error if it failed.
class Coalescer {
  public:
    using Body = std::function<QCoro::Task<void>()>;
    explicit Coalescer(Body body);

    QCoro::Task<void> request();
    bool running() const { return state_->running; }

  private:
    struct State {
        Body body;
        bool running = false;
        bool again = false;
        SharedResult<void> current;
        SharedResult<void> next;
    };
    static QCoro::Task<void> drive(std::shared_ptr<State> state);

    std::shared_ptr<State> state_;
};

}  // namespace pebbla::runtime
