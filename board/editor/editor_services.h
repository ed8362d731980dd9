#pragma once

#include "data/listeners.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace pebbla::board {

// Whether private notes are shown (false: hidden). Hidden at every start of the app.
class PrivateReveal {
  public:
    virtual ~PrivateReveal() = default;
    virtual bool isShown() const = 0;
    virtual void hide() = 0;
    // Told after every change of the flag, with the new value.
    virtual data::Subscription subscribe(std::function<void(bool)> listener) = 0;
};

// The flag kept in memory, until the privacy layer provides the real one.
class MemoryPrivateReveal final : public PrivateReveal {
  public:
    bool isShown() const override { return shown_; }
    void hide() override { setShown(false); }
    void setShown(bool shown) {
        if (shown == shown_) return;
        shown_ = shown;
        hub_->notify(shown);
    }
    data::Subscription subscribe(std::function<void(bool)> listener) override {
        return hub_->subscribe(std::move(listener));
    }

  private:
    bool shown_ = false;
    std::shared_ptr<data::ListenerHub<bool>> hub_ = data::ListenerHub<bool>::create();
};

enum class PrivateAccess { granted, notConfigured, denied };

// Asks for access to private content with a reason shown by the system's authentication.
class PrivateAccessGate {
  public:
    virtual ~PrivateAccessGate() = default;
    virtual QCoro::Task<PrivateAccess> check(QString reason) = 0;
};

// Answers a fixed access, until the privacy layer provides the real check (granted matches this
// platform, where private notes are never protected by local authentication).
class FixedPrivateAccessGate final : public PrivateAccessGate {
  public:
    explicit FixedPrivateAccessGate(PrivateAccess answer = PrivateAccess::granted) : answer(answer) {}
    QCoro::Task<PrivateAccess> check(QString reason) override {
        reasons.push_back(std::move(reason));
        co_return answer;
    }
    PrivateAccess answer;
    std::vector<QString> reasons;
};

// The name of the device with a sync node id (32 lower-case hex digits), or none when it is not known.
class DeviceNameLookup {
  public:
    virtual ~DeviceNameLookup() = default;
    virtual std::optional<QString> nameFor(const QString& deviceId) = 0;
};

// Knows no device: the answer of a computer that is not signed in, until sync provides the account's list.
class NoDeviceNames final : public DeviceNameLookup {
  public:
    std::optional<QString> nameFor(const QString&) override { return std::nullopt; }
};

}  // namespace pebbla::board
