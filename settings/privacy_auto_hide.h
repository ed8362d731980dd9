#pragma once

// Qt first: moc cannot read the standard library's <coroutine> unless Qt's headers came before it.
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include "platform/runtime/clock.h"
#include "platform/runtime/scheduler.h"
#include "settings/privacy_types.h"

#include <chrono>
#include <functional>
#include <map>
#include <optional>

namespace pebbla::settings {

class PrivateNotesAccess;

// The guard against private notes left on screen: while something private is visible it arms a 300 s
// idle timer that every input restarts, and checks every 15 s whether the wall clock jumped by more than
// 300 s since the previous check. A suspended machine's timers stop while the wall clock runs on, so
// such a gap can only be sleep. Hiding never needs authentication. One per application.
class PrivacyAutoHide final : public QObject {
    Q_OBJECT

  public:
    using Duration = std::chrono::milliseconds;
    static constexpr Duration kIdleLimit{300000};
    static constexpr Duration kSleepGapLimit{300000};
    static constexpr Duration kCheckPeriod{15000};

    using VisibilityTest = std::function<bool()>;
    using HideAction = std::function<void()>;

    PrivacyAutoHide(PrivateNotesAccess& access, runtime::Clock& clock, runtime::Scheduler& scheduler,
                    QObject* parent = nullptr);
    ~PrivacyAutoHide() override;

    // The home window, when it opens: `visible` answers whether private content is shown (the reveal
    // flag, or a private note open in the editor); `hide` hides all of it (and masks the editor's note).
    // Re-evaluates on every change of the reveal flag and, when given, on every `changed` of
    // `editorState`. Detaches first, so attaching again replaces the earlier window.
    template <typename Sender, typename Signal>
    void attach(Sender* editorState, Signal changed, VisibilityTest visible, HideAction hide) {
        detach();
        if (editorState) {
            editorConnection_ = connect(editorState, changed, this, [this] { evaluateGuarded(); });
        }
        attachCore(std::move(visible), std::move(hide));
    }
    void attach(VisibilityTest visible, HideAction hide) {
        detach();
        attachCore(std::move(visible), std::move(hide));
    }
    // The home window, when it closes: forgets what attach() gave and disarms.
    void detach();
    bool attached() const { return attached_; }
    // Raised by every attach(), so a window that goes away can tell whether a later one took over.
    quint64 attachment() const { return attachment_; }

    PrivateNotesAccess& access() { return access_; }

    // Arms while private content is visible, disarms otherwise; a running guard is not restarted.
    void evaluate();
    // User input anywhere in the window. A check runs first, so the first input after a long absence
    // still hides for sleep or idle instead of counting as presence.
    void recordActivity();
    // One check: more than 300 s since the previous check is sleep; otherwise 300 s or more since the
    // last input is idle. Does nothing while disarmed.
    void tick();
    // Hides for `reason`; counted only when something private was visible.
    void hideNow(PrivateHideReason reason);

    // The auto-hide's time: the clock's plus the developer hooks' offset.
    qint64 nowMs() const;
    Duration idleFor() const { return Duration(nowMs() - lastActivityMs_); }
    bool armed() const { return idleTimeout_.has_value(); }

    const std::map<PrivateHideReason, int>& hideCounts() const { return counts_; }
    int hideCount(PrivateHideReason reason) const { return counts_.at(reason); }
    std::optional<PrivateHideReason> lastReason() const { return lastReason_; }

    // For the developer hooks only: time away without waiting for it.
    Duration testOffset() const { return offset_; }
    void addTestOffset(Duration by) { offset_ += by; }
    std::optional<qint64> lastCheckMs() const { return lastCheckMs_; }
    void setLastCheckMs(qint64 ms) {
        if (lastCheckMs_) lastCheckMs_ = ms;
    }

  private:
    void attachCore(VisibilityTest visible, HideAction hide);
    void evaluateGuarded();
    bool privateVisible() const;
    void arm();
    void disarm();
    void restartIdleTimer();

    PrivateNotesAccess& access_;
    runtime::Clock& clock_;
    runtime::Scheduler& scheduler_;
    Duration offset_{0};

    VisibilityTest visible_;
    HideAction hide_;
    bool attached_ = false;
    quint64 attachment_ = 0;
    QMetaObject::Connection revealConnection_;
    QMetaObject::Connection editorConnection_;

    // The idle timer: armed while the timeout is set.
    std::optional<Duration> idleTimeout_;
    runtime::TimerHandle idleTimer_;
    qint64 lastActivityMs_ = 0;

    runtime::TimerHandle checkTimer_;
    std::optional<qint64> lastCheckMs_;

    std::map<PrivateHideReason, int> counts_;
    std::optional<PrivateHideReason> lastReason_;
};

}  // namespace pebbla::settings
