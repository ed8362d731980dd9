#pragma once

// Neutral stand-ins for the account services the home window attaches to, which another part of the
// program will provide. They offer nothing the program cannot do yet (no account), so the window shows
// those commands disabled with the "Coming in a future version." hint and binds none of their keys; what
// they do is harmless, and nothing claims to have happened that did not. The real services replace this
// file under the same names.

#include <qcoro/qcorotask.h>

#include <QObject>

#include <functional>
#include <optional>

namespace pebbla::shell {

// The signed-in account. Nobody signs in yet, so there is never a session.
class AccountService : public QObject {
    Q_OBJECT
  public:
    bool hasSession() const { return false; }

  signals:
    void changed();
};

// Account operations. A switch guard runs before the signed-in account changes; none ever does yet.
class AccountActions {
  public:
    using SwitchGuard = std::function<QCoro::Task<bool>()>;
    void addSwitchGuard(SwitchGuard guard) { guard_ = std::move(guard); }
    void removeSwitchGuard() { guard_ = {}; }
    bool hasSwitchGuard() const { return static_cast<bool>(guard_); }
    // What an account change runs first (tests call it).
    QCoro::Task<bool> runSwitchGuard() {
        if (!guard_) co_return true;
        auto running = guard_();
        co_return co_await std::move(running);
    }

  private:
    SwitchGuard guard_;
};

}  // namespace pebbla::shell
