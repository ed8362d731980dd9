/*
 * Follows the local clock and announces when the scheduled brightness flips between light and
 * dark. A one-shot timer aimed at the next switch and a periodic look at the clock share last_,
 * the brightness last seen, so recheck() stays silent about a switch that onDue() has already
 * announced.
 */
#include "kits/brisquel/theme/bq_scheduled_theme.h"

#include "platform/runtime/clock.h"

#include <QDateTime>
#include <QPointer>

namespace pebbla::brisquel {

BqScheduledThemeTimer::BqScheduledThemeTimer(runtime::Clock& clock, runtime::Scheduler& scheduler,
                                             QObject* parent)
    : QObject(parent), clock_(clock), scheduler_(scheduler) {}

BqScheduledThemeTimer::~BqScheduledThemeTimer() {
    cancel();
}

// Strictly later than nowMs: 07:59 gives 08:00 the same day, 08:00 gives 18:00, and 18:00 gives
// 08:00 the next day.
qint64 BqScheduledThemeTimer::nextSwitchMs(qint64 nowMs) {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs).toLocalTime();
    const int hour = now.time().hour();
    QDate day = now.date();
    QTime at(8, 0);
    if (hour >= 8 && hour <= 17) {
        at = QTime(18, 0);
    } else if (hour >= 18) {
        day = day.addDays(1);
    }
    return QDateTime(day, at).toMSecsSinceEpoch();
}

BqEffectiveMode BqScheduledThemeTimer::current() const {
    return effectiveMode(BqThemeMode::scheduled, clock_);
}

void BqScheduledThemeTimer::arm() {
    if (armed_ && switchTimer_.active()) return;
    armed_ = true;
    last_ = current();
    aim();
    // The guarded pointer turns a callback that outlives this object into a no-op.
    QPointer<BqScheduledThemeTimer> self(this);
    watch_.cancel();
    watch_ = scheduler_.periodic(kWallClockCheck, [self] {
        if (self) self->recheck();
    });
}

void BqScheduledThemeTimer::cancel() {
    armed_ = false;
    switchTimer_.cancel();
    watch_.cancel();
}

void BqScheduledThemeTimer::aim() {
    switchTimer_.cancel();
    const qint64 now = clock_.nowMs();
    const qint64 delay = std::max<qint64>(0, nextSwitchMs(now) - now);
    QPointer<BqScheduledThemeTimer> self(this);
    switchTimer_ = scheduler_.singleShot(std::chrono::milliseconds(delay), [self] {
        if (self) self->onDue();
    });
}

void BqScheduledThemeTimer::onDue() {
    if (!armed_) return;
    last_ = current();
    aim();
    emit switchDue(last_);
}

void BqScheduledThemeTimer::recheck() {
    if (!armed_) return;
    const BqEffectiveMode now = current();
    // Re-aim in any case: after a sleep the pending timer still counts the time it had left.
    aim();
    if (now == last_) return;
    // Stored before the emit, so a slot that calls recheck() again finds nothing changed and does
    // not emit twice.
    last_ = now;
    emit switchDue(now);
}

}  // namespace pebbla::brisquel
