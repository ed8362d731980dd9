/*
 * Moves a value between 0 and 1 over a set duration, and builds a looping and a one-shot entry
 * animation on top of that. Forward, reverse and repeating runs all go through `start()`, which
 * takes clock and scheduler from the scope of the nearest owning widget. `tick()` then derives the
 * value from elapsed clock time instead of counting frames, so late frames do not slow a run.
 * Changes pass through `setValue` and `setStatus`, which signal only when something really
 * changed.
 */
#include "kits/brisquel/scope/bq_motion.h"

#include "kits/brisquel/scope/bq_scope.h"
#include "platform/runtime/clock.h"

#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace pebbla::brisquel {

namespace {
constexpr std::chrono::milliseconds kFrame{16};

// The widget whose kit scope times an animation: the nearest widget among its owners.
const QWidget* placeOf(const QObject* object) {
    for (const QObject* o = object; o; o = o->parent())
        if (o->isWidgetType()) return static_cast<const QWidget*>(o);
    return nullptr;
}
}  // namespace

bool animationsDisabled(const QWidget* place) {
    return BqScope::mediaOf(place).disableAnimations;
}
BqTargetPlatform targetPlatformOf(const QWidget* place) {
    return BqScope::targetPlatformOf(place);
}
bool isApplePlatform(BqTargetPlatform platform) {
    return platform == BqTargetPlatform::macOS || platform == BqTargetPlatform::iOS;
}
bool isApplePlatform(const QWidget* place) {
    return isApplePlatform(targetPlatformOf(place));
}

// Only an initial value of 1 counts as completed; anything lower, such as 0.5, starts as
// dismissed.
BqAnimationController::BqAnimationController(std::chrono::milliseconds duration, double initialValue,
                                             QObject* parent)
    : QObject(parent),
      duration_(duration),
      value_(std::clamp(initialValue, 0.0, 1.0)),
      status_(value_ >= 1.0 ? Status::completed : Status::dismissed) {}

BqAnimationController::~BqAnimationController() {
    ticker_.cancel();
}

void BqAnimationController::forward(std::optional<double> from) {
    repeating_ = false;
    // Must come before `start()`, which takes the current value as the starting point of the run.
    if (from) setValue(*from);
    start(1.0);
}

void BqAnimationController::reverse(std::optional<double> from) {
    repeating_ = false;
    if (from) setValue(*from);
    start(0.0);
}

void BqAnimationController::repeat() {
    repeating_ = true;
    setValue(0.0);
    start(1.0);
}

void BqAnimationController::stop() {
    ticker_.cancel();
    repeating_ = false;
}

void BqAnimationController::jumpTo(double v) {
    stop();
    setValue(v);
    // A value strictly between the ends leaves the status as it was.
    setStatus(value_ >= 1.0 ? Status::completed : (value_ <= 0.0 ? Status::dismissed : status_));
}

void BqAnimationController::start(double target) {
    ticker_.cancel();
    target_ = target;
    startValue_ = value_;
    // Looked up on each start, so a controller whose owner has moved uses the scope of its new
    // place.
    const QWidget* place = placeOf(this);
    clock_ = &BqScope::clockOf(place);
    startedAtMs_ = clock_->nowMs();
    lastNowMs_ = startedAtMs_;
    // Nothing to animate, so the run ends without a ticker. This also keeps a zero duration from
    // reaching the divisions in `tick()`.
    if (duration_.count() <= 0 || startValue_ == target_) {
        setValue(target_);
        setStatus(target_ >= 1.0 ? Status::completed : Status::dismissed);
        if (repeating_ && duration_.count() > 0) {
            setValue(0.0);
            start(1.0);
        }
        return;
    }
    setStatus(target_ >= 1.0 ? Status::forward : Status::reverse);
    QPointer<BqAnimationController> self(this);
    ticker_ = BqScope::schedulerOf(place).periodic(kFrame, [self] {
        if (self) self->tick();
    });
}

void BqAnimationController::tick() {
    // The clock is wall time: when it is set back, carry on from where the run was instead of stalling
    // until the clock catches up again.
    const qint64 now = clock_->nowMs();
    // Shifting the start by the same step keeps the elapsed time. Started at 1000 and last seen at
    // 1100, a clock set back to 600 moves the start to 500, so 100 ms still count as elapsed.
    if (now < lastNowMs_) startedAtMs_ -= lastNowMs_ - now;
    lastNowMs_ = now;
    // Time runs at the same speed whichever way the value goes: a full sweep takes the whole duration.
    const double elapsed = static_cast<double>(now - startedAtMs_);
    const double span = std::abs(target_ - startValue_);
    // A partial run takes a proportional share: from 0.4 to 1 with a duration of 200 ms needs 120
    // ms, and after 60 ms the value is 0.7.
    const double needed = span * static_cast<double>(duration_.count());
    if (elapsed >= needed) {
        if (repeating_) {
            // Keep the loop's phase tied to the clock so dropped frames do not slow it down.
            const double period = static_cast<double>(duration_.count());
            // With a period of 1000 ms and 2250 ms elapsed, 250 ms are left over: the value
            // becomes 0.25 and the start is set 250 ms before now.
            const double over = std::fmod(elapsed - needed, period);
            startValue_ = 0.0;
            startedAtMs_ = now - static_cast<qint64>(over);
            setValue(over / period);
            return;
        }
        // Cancelled before the signals go out, so a listener that starts another run on
        // `statusChanged` keeps its new ticker.
        ticker_.cancel();
        setValue(target_);
        setStatus(target_ >= 1.0 ? Status::completed : Status::dismissed);
        return;
    }
    const double progressed = elapsed / static_cast<double>(duration_.count());
    setValue(target_ > startValue_ ? startValue_ + progressed : startValue_ - progressed);
}

void BqAnimationController::setValue(double v) {
    v = std::clamp(v, 0.0, 1.0);
    if (v == value_) return;
    value_ = v;
    emit valueChanged(value_);
}

void BqAnimationController::setStatus(Status s) {
    if (s == status_) return;
    status_ = s;
    emit statusChanged(s);
}

BqLoopingAnimation::BqLoopingAnimation(QWidget* owner) : QObject(owner), owner_(owner) {
    // An owner built before it is placed learns only then whether animations are off where it lives.
    QPointer<BqLoopingAnimation> self(this);
    BqThemeHub::restyleOnChange(owner, [self] {
        if (self) self->sync(self->wanted_);
    });
}

// Can be called repeatedly: it acts only when the loop has to begin or end. The request is kept in
// `wanted_` so that a restyle can apply it again under the current animation setting.
void BqLoopingAnimation::sync(bool wanted) {
    wanted_ = wanted;
    const bool want = wanted && !animationsDisabled(owner_);
    if (want && !controller_) {
        controller_ = new BqAnimationController(kPeriod, 0.0, this);
        connect(controller_, &BqAnimationController::valueChanged, this, &BqLoopingAnimation::ticked);
        controller_->repeat();
    } else if (!want && controller_) {
        controller_->stop();
        delete controller_;
        controller_ = nullptr;
        // `value()` is 0 again without a controller; this last signal lets listeners pick that up.
        emit ticked();
    }
}

double BqLoopingAnimation::value() const {
    return controller_ ? controller_->value() : 0.0;
}

BqEntryAnimation::BqEntryAnimation(QWidget* owner, bool entrance)
    : QObject(owner),
      owner_(owner),
      controller_(new BqAnimationController(kDuration, entrance ? 0.0 : 1.0, this)) {}

void BqEntryAnimation::play() {
    // The entry plays at most once per object; later calls do nothing.
    if (played_) return;
    played_ = true;
    if (animationsDisabled(owner_)) {
        // With animations off the end state is reached at once, and the controller reports
        // completed.
        controller_->jumpTo(1.0);
    } else {
        controller_->forward(0.0);
    }
}

}  // namespace pebbla::brisquel
