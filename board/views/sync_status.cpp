/*
 * Words a sync status as one line of text and smooths the raw status stream for display. In
 * SyncStatusPresenter, update stores the raw status and recompute decides what to show from it,
 * from the value now displayed and from two timers: a delay before syncing appears and a hold that
 * keeps it up. Both timers lead back into recompute, and show is the single place that changes the
 * displayed value and signals it.
 */
#include "board/views/sync_status.h"

#include "kestrune_sync/engine/sync_controller.h"
#include "l10n/catalogues.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log_areas.h"

namespace pebbla::board {

using sync::SyncState;
using sync::SyncStatus;

namespace {

constexpr qint64 kMinuteUs = 60'000'000;
constexpr qint64 kHourUs = 3'600'000'000;
constexpr qint64 kDayUs = 86'400'000'000;

// These states skip both the delay and the hold in recompute.
bool isAttention(SyncState state) {
    return state == SyncState::offline || state == SyncState::error || state == SyncState::needsUpdate ||
           state == SyncState::accountSwitchPending;
}

}  // namespace

QString syncStatusText(const l10n::KestruneSyncLocalizations& texts, const SyncStatus& status,
                       std::optional<QDateTime> now) {
    switch (status.state) {
        case SyncState::off:
        case SyncState::signedOut:
            return texts.syncOff();
        case SyncState::syncing:
            return texts.syncInProgress();
        case SyncState::offline:
            return texts.syncOffline();
        case SyncState::needsUpdate:
            return texts.syncNeedsUpdate(u"Pebbla");
        case SyncState::error:
            return texts.syncFailed();
        case SyncState::accountSwitchPending:
            return texts.syncWaitingForConfirmation();
        case SyncState::idle:
            break;
    }
    // Only idle gets this far.
    if (!status.lastSyncAt) return texts.notSyncedYet();
    const QDateTime at = now.value_or(QDateTime::currentDateTimeUtc());
    // QDateTime keeps milliseconds; the difference in microseconds keeps the unit boundaries exact.
    const qint64 elapsedUs = status.lastSyncAt->msecsTo(at) * 1000;
    // A last sync later than `now` gives a negative difference and also reads as just now.
    // Division drops the remainder: 90 minutes is 5,400,000,000 µs, which gives 1 hour.
    if (elapsedUs < kMinuteUs) return texts.syncedJustNow();
    if (elapsedUs < kHourUs) return texts.syncedMinutesAgo(elapsedUs / kMinuteUs);
    if (elapsedUs < kDayUs) return texts.syncedHoursAgo(elapsedUs / kHourUs);
    return texts.syncedDaysAgo(elapsedUs / kDayUs);
}

QString HomeSyncStatusValue::toString() const {
    const auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("HomeSyncStatusValue(shown: ") +
           (shown ? sync::syncStateName(shown->state) : QStringLiteral("null")) +
           QStringLiteral(", canRefresh: ") + flag(canRefresh) + QStringLiteral(", pulled: ") + flag(pulled) +
           QLatin1Char(')');
}

SyncStatusPresenter::SyncStatusPresenter(const SyncStatus& initial, runtime::Scheduler& scheduler,
                                         QObject* parent)
    : QObject(parent), scheduler_(scheduler), raw_(initial) {
    recompute();
}

SyncStatusPresenter::SyncStatusPresenter(sync::SyncController& controller, runtime::Scheduler& scheduler,
                                         QObject* parent)
    : SyncStatusPresenter(controller.status(), scheduler, parent) {
    // The delegated constructor has already taken the current status, so the subscription only has
    // to bring later ones.
    subscription_ = connect(&controller, &sync::SyncController::statusChanged, this,
                            runtime::guarded(runtime::area::sync, u"estado para o cartão da conta",
                                             [this](const SyncStatus& status) { update(status); }));
}

SyncStatusPresenter::~SyncStatusPresenter() {
    dispose();
}

void SyncStatusPresenter::dispose() {
    disposed_ = true;
    delay_.cancel();
    hold_.cancel();
    disconnect(subscription_);
}

void SyncStatusPresenter::update(const SyncStatus& raw) {
    if (disposed_) return;
    raw_ = raw;
    // The displayed value is settled first, so a rawChanged listener reads a value() that already
    // matches the new raw status.
    recompute();
    emit rawChanged();
}

bool syncRecordsRejected(const sync::SyncStatus& status) {
    return status.error && status.error->code == QStringLiteral("record_rejected");
}

bool SyncStatusPresenter::recordsRejected() const {
    return syncRecordsRejected(raw_);
}

// Looks at what is displayed, not at raw_; the two differ during the delay and the hold.
bool SyncStatusPresenter::syncingShown() const {
    return value_.shown && value_.shown->state == SyncState::syncing;
}

void SyncStatusPresenter::recompute() {
    if (disposed_) return;
    if (raw_.state != SyncState::syncing) {
        // A pass that ends after 300 ms stops here with its 500 ms delay still pending, so syncing
        // never appears for it.
        delay_.cancel();
        syncingConfirmed_ = false;
        if (isAttention(raw_.state)) {
            hold_.cancel();
            show(raw_);
        } else if (syncingShown() && hold_.active()) {
            show(value_.shown);
        } else {
            hold_.cancel();
            show(std::nullopt);
        }
        return;
    }
    // A new pass that starts during the hold continues the display without a fresh delay, and the
    // running hold is not extended.
    if (syncingShown()) {
        show(raw_);
        return;
    }
    if (syncingConfirmed_) {
        delay_.cancel();
        hold_.cancel();
        // The hold is armed before show emits, so a status sent in from a valueChanged listener
        // already finds it active.
        hold_ = scheduler_.singleShot(
            kSyncingHold, runtime::guarded(runtime::area::sync, u"fim da espera do estado", [this] {
                // Cleared first so that recompute sees no active hold and can drop the syncing
                // display if the pass has ended.
                hold_ = {};
                recompute();
            }));
        show(raw_);
        return;
    }
    // Further syncing statuses must not restart the delay, or a pass that reports often would
    // never be shown.
    if (!delay_.active())
        delay_ = scheduler_.singleShot(kSyncingDelay,
                                       runtime::guarded(runtime::area::sync, u"atraso do estado", [this] {
                                           delay_ = {};
                                           if (disposed_) return;
                                           syncingConfirmed_ = true;
                                           recompute();
                                       }));
    // Until the delay runs out the previous display stays, for example the error of the pass
    // before.
    show(value_.shown);
}

void SyncStatusPresenter::show(const std::optional<SyncStatus>& status) {
    HomeSyncStatusValue next;
    // Callers may pass value_.shown itself, so it is copied into `next` before value_ is
    // overwritten.
    next.shown = status;
    next.canRefresh = raw_.state != SyncState::off && raw_.state != SyncState::signedOut;
    if (next == value_) return;
    value_ = next;
    emit valueChanged();
}

}  // namespace pebbla::board
