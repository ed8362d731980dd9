#pragma once

#include "kits/brisquel/theme/bq_theme.h"
#include "platform/runtime/scheduler.h"

#include <QObject>

namespace pebbla::runtime {
class Clock;
}

namespace pebbla::brisquel {

// Drives the `scheduled` theme mode: says when the theme must be rebuilt because local time crossed
// 08:00 or 18:00. A one-shot timer aims at the next switch; since timers do not count while the
// machine sleeps, a minute-by-minute look at the wall clock (and recheck(), for a resume notice)
// catches a switch that passed during a suspend or a change of the system time.
class BqScheduledThemeTimer : public QObject {
    Q_OBJECT
  public:
    static constexpr std::chrono::minutes kWallClockCheck{1};

    BqScheduledThemeTimer(runtime::Clock& clock, runtime::Scheduler& scheduler, QObject* parent = nullptr);
    ~BqScheduledThemeTimer() override;

    // Starts (or restarts) following the schedule; harmless while armed.
    void arm();
    void cancel();
    bool armed() const { return armed_; }
    // Looks at the wall clock now; emits switchDue when the side of the schedule changed.
    void recheck();

    // The next 08:00 or 18:00 after `nowMs`, local time, in milliseconds since the epoch.
    static qint64 nextSwitchMs(qint64 nowMs);
    // The brightness the scheduled mode gives now.
    BqEffectiveMode current() const;

  signals:
    // The effective brightness of `scheduled` changed: rebuild the theme.
    void switchDue(pebbla::brisquel::BqEffectiveMode mode);

  private:
    void aim();
    void onDue();

    runtime::Clock& clock_;
    runtime::Scheduler& scheduler_;
    runtime::TimerHandle switchTimer_;
    runtime::TimerHandle watch_;
    BqEffectiveMode last_ = BqEffectiveMode::light;
    bool armed_ = false;
};

}  // namespace pebbla::brisquel
