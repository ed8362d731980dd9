/*
 * Hides private content when input stops for too long or when two checks lie too far apart. Each
 * change of visibility leads to evaluate, which arms or disarms a single-shot idle timer and a
 * periodic check. Both timers end in hideNow, which counts the reason, disarms and runs the
 * attached window's hide action.
 */
#include "settings/privacy_auto_hide.h"

#include "platform/runtime/boundary.h"
#include "settings/private_notes_access.h"

namespace pebbla::settings {

PrivacyAutoHide::PrivacyAutoHide(PrivateNotesAccess& access, runtime::Clock& clock,
                                 runtime::Scheduler& scheduler, QObject* parent)
    : QObject(parent), access_(access), clock_(clock), scheduler_(scheduler) {
    for (PrivateHideReason reason : kPrivateHideReasons) counts_[reason] = 0;
    lastActivityMs_ = nowMs();
}

PrivacyAutoHide::~PrivacyAutoHide() {
    detach();
}

// arm, recordActivity and tick all read the time here, so offset_ shifts them alike.
qint64 PrivacyAutoHide::nowMs() const {
    return clock_.nowMs() + offset_.count();
}

void PrivacyAutoHide::attachCore(VisibilityTest visible, HideAction hide) {
    visible_ = std::move(visible);
    hide_ = std::move(hide);
    attached_ = true;
    ++attachment_;
    revealConnection_ =
        connect(&access_.reveal(), &board::PrivateReveal::changed, this, [this] { evaluateGuarded(); });
    // Private content may already be showing, and then no change signal would come to start the
    // timers.
    evaluate();
}

void PrivacyAutoHide::detach() {
    disconnect(revealConnection_);
    disconnect(editorConnection_);
    visible_ = nullptr;
    hide_ = nullptr;
    attached_ = false;
    disarm();
}

void PrivacyAutoHide::evaluateGuarded() {
    runtime::runGuarded(runtime::area::privacidade, u"falha ao reavaliar a ocultação",
                        [this] { evaluate(); });
}

bool PrivacyAutoHide::privateVisible() const {
    return visible_ && visible_();
}

void PrivacyAutoHide::evaluate() {
    if (!privateVisible()) {
        disarm();
        return;
    }
    // Timers already running are left alone, so a change signal while content stays visible does
    // not extend the idle time.
    if (armed()) return;
    arm();
}

void PrivacyAutoHide::arm() {
    recordActivity();  // not armed yet: only sets the time of the last input
    // Must be set before restartIdleTimer, which dereferences it.
    idleTimeout_ = kIdleLimit;
    restartIdleTimer();
    lastCheckMs_ = nowMs();
    checkTimer_.cancel();
    checkTimer_ = scheduler_.periodic(
        kCheckPeriod,
        runtime::guarded(runtime::area::privacidade, u"falha na conferência periódica", [this] { tick(); }));
}

void PrivacyAutoHide::disarm() {
    checkTimer_.cancel();
    checkTimer_ = {};
    lastCheckMs_.reset();
    idleTimer_.cancel();
    idleTimer_ = {};
    idleTimeout_.reset();
}

void PrivacyAutoHide::restartIdleTimer() {
    idleTimer_.cancel();
    idleTimer_ = scheduler_.singleShot(
        *idleTimeout_,
        runtime::guarded(runtime::area::privacidade, u"falha ao ocultar por inatividade", [this] {
            idleTimer_ = {};
            idleTimeout_.reset();
            hideNow(PrivateHideReason::idle);
        }));
}

void PrivacyAutoHide::recordActivity() {
    // The check runs before the new input is recorded; otherwise the first input after a long
    // pause would erase the idle time it should be judged by. It may hide and disarm, hence the
    // second armed() test below.
    if (armed()) tick();
    lastActivityMs_ = nowMs();
    if (armed()) restartIdleTimer();
}

void PrivacyAutoHide::tick() {
    if (!armed()) return;
    const qint64 now = nowMs();
    const std::optional<qint64> previous = lastCheckMs_;
    lastCheckMs_ = now;
    // The gap is tested first, so a pause that exceeds both limits is reported as sleep. A gap of
    // exactly the limit does not count, while idle time of exactly its limit does.
    if (previous && Duration(now - *previous) > kSleepGapLimit) {
        hideNow(PrivateHideReason::sleep);
    } else if (idleFor() >= kIdleLimit) {
        hideNow(PrivateHideReason::idle);
    }
}

// Only a hide that finds something showing is counted, but the hide action runs either way. With
// no window attached, the reveal flag alone is tested and cleared.
void PrivacyAutoHide::hideNow(PrivateHideReason reason) {
    const bool shown = visible_ ? visible_() : access_.reveal().shown();
    if (shown) {
        ++counts_[reason];
        lastReason_ = reason;
    }
    disarm();
    if (hide_) {
        // Copied: the action may detach us (a window closing) and drop the stored one under our feet.
        const HideAction hide = hide_;
        hide();
    } else {
        access_.reveal().hide();
    }
}

}  // namespace pebbla::settings
