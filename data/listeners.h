#pragma once

#include "platform/runtime/boundary.h"
#include "platform/runtime/event_loop.h"

#include <QtGlobal>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace pebbla::data {

// A registration with a listener hub; dropping it (or cancel()) ends the deliveries.
class Subscription {
  public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    ~Subscription() { cancel(); }
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, {})) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            cancel();
            cancel_ = std::exchange(other.cancel_, {});
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    void cancel() {
        if (auto cancel = std::exchange(cancel_, {})) cancel();
    }
    bool active() const { return static_cast<bool>(cancel_); }

  private:
    std::function<void()> cancel_;
};

// Listeners on the UI thread, called in registration order. Other threads hand their events over with
// post(), which delivers them later on the UI thread.
template <typename... Args>
class ListenerHub : public std::enable_shared_from_this<ListenerHub<Args...>> {
  public:
    using Listener = std::function<void(const Args&...)>;

    static std::shared_ptr<ListenerHub> create() { return std::shared_ptr<ListenerHub>(new ListenerHub()); }

    Subscription subscribe(Listener listener) {
        const quint64 id = nextId_++;
        listeners_.emplace(id, std::make_shared<Listener>(std::move(listener)));
        return Subscription([hub = this->weak_from_this(), id] {
            if (auto alive = hub.lock()) alive->listeners_.erase(id);
        });
    }

    // Calls every listener now (UI thread). A listener may subscribe or cancel others while it runs.
    void notify(const Args&... args) {
        std::vector<std::pair<quint64, std::shared_ptr<Listener>>> snapshot(listeners_.begin(),
                                                                            listeners_.end());
        // Not a structured binding: clang 14 cannot capture one in the lambda.
        for (const auto& entry : snapshot) {
            if (!listeners_.contains(entry.first)) continue;
            const Listener& listener = *entry.second;
            runtime::runGuarded(runtime::area::banco, u"falha de um ouvinte", [&] { listener(args...); });
        }
    }

    // From any thread: delivers on the UI thread, later.
    void post(Args... args) {
        runtime::post([hub = this->weak_from_this(), ... args = std::move(args)] {
            if (auto alive = hub.lock()) alive->notify(args...);
        });
    }

    bool empty() const { return listeners_.empty(); }

  private:
    ListenerHub() = default;
    std::map<quint64, std::shared_ptr<Listener>> listeners_;
    quint64 nextId_ = 1;
};

}  // namespace pebbla::data
