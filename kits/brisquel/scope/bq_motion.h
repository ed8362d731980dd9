#pragma once

#include "kits/brisquel/theme/bq_theme.h"
#include "platform/runtime/scheduler.h"

#include <QObject>

#include <chrono>

class QWidget;

namespace pebbla::runtime {
class Clock;
}

namespace pebbla::brisquel {

// True when the media flags in force at the place ask for no animations.
bool animationsDisabled(const QWidget* place);
BqTargetPlatform targetPlatformOf(const QWidget* place);
bool isApplePlatform(BqTargetPlatform platform);
bool isApplePlatform(const QWidget* place);

// A value from 0 to 1 that runs over a duration, driven by the clock and scheduler of the kit scope of
// its nearest widget ancestor (a frame tick every 16 ms while it runs), looked up when a run starts, so
// tests move it by advancing the virtual time they placed in the scope.
class BqAnimationController : public QObject {
    Q_OBJECT
  public:
    enum class Status { dismissed, forward, reverse, completed };

    explicit BqAnimationController(std::chrono::milliseconds duration, double initialValue = 0.0,
                                   QObject* parent = nullptr);
    ~BqAnimationController() override;

    double value() const { return value_; }
    Status status() const { return status_; }
    bool isAnimating() const { return ticker_.active(); }
    bool isRepeating() const { return repeating_; }
    std::chrono::milliseconds duration() const { return duration_; }

    // Runs towards 1 (forward) or 0 (reverse) from the current value; `from` sets the start first.
    void forward(std::optional<double> from = std::nullopt);
    void reverse(std::optional<double> from = std::nullopt);
    // Loops from 0 to 1 until stopped.
    void repeat();
    void stop();
    // Jumps to a value without animating.
    void jumpTo(double value);

  signals:
    void valueChanged(double value);
    void statusChanged(pebbla::brisquel::BqAnimationController::Status status);

  private:
    void start(double target);
    void tick();
    void setValue(double v);
    void setStatus(Status s);

    std::chrono::milliseconds duration_;
    // The clock of the running run (the one it started with).
    runtime::Clock* clock_ = nullptr;
    double value_;
    Status status_;
    double startValue_ = 0;
    double target_ = 1;
    qint64 startedAtMs_ = 0;
    qint64 lastNowMs_ = 0;
    bool repeating_ = false;
    runtime::TimerHandle ticker_;
};

// Keeps a repeating 1.5 s loop alive exactly while it is wanted: not while animations are disabled
// at the place (and, for the optional form, only while `wanted` is true).
class BqLoopingAnimation : public QObject {
    Q_OBJECT
  public:
    static constexpr std::chrono::milliseconds kPeriod{1500};
    explicit BqLoopingAnimation(QWidget* owner);

    // Re-evaluates; call when the owner's configuration or scope changes (the owner's scope changes
    // are followed on their own).
    void sync(bool wanted = true);
    BqAnimationController* controller() const { return controller_; }
    // 0 while absent.
    double value() const;

  signals:
    void ticked();

  private:
    QWidget* owner_;
    bool wanted_ = true;
    BqAnimationController* controller_ = nullptr;
};

// The 250 ms entry animation: starts at 1 when the owner asks for no entrance and at 0 when it does;
// play() jumps to 1 with animations disabled, else runs forward from 0 once.
class BqEntryAnimation : public QObject {
    Q_OBJECT
  public:
    static constexpr std::chrono::milliseconds kDuration{250};
    BqEntryAnimation(QWidget* owner, bool entrance);
    void play();
    BqAnimationController& controller() { return *controller_; }

  private:
    QWidget* owner_;
    bool played_ = false;
    BqAnimationController* controller_;
};

}  // namespace pebbla::brisquel
