/*
 * Draws a row of bars whose heights glide from a start set to a target set, blended by one shared
 * animation value. New levels become targets, the heights on screen become the start, and each
 * tick repaints the owner. The widget only hands its rectangle, layout direction and palette to
 * the view.
 */
#include "dictation/views/dictation_level_meter.h"

#include "kits/brisquel/scope/bq_motion.h"
#include "kits/brisquel/scope/bq_scope.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <chrono>

namespace pebbla::dictation {

namespace {
constexpr std::chrono::milliseconds kHeightChange{60};
}

DictationLevelMeterStyle DictationLevelMeterStyle::of(const brisquel::BqPalette& palette) {
    return {palette.icon};
}

// Level 0.5 gives 13.5 px; levels outside 0..1 are clamped, and silence still leaves a 3 px stub.
double DictationLevelMeterView::barHeight(double level) {
    return std::clamp(level, 0.0, 1.0) * 21 + 3;
}

double DictationLevelMeterView::targetHeight(const QList<double>& levels, int bar) {
    return barHeight(bar < levels.size() ? levels[bar] : 0.0);
}

DictationLevelMeterView::DictationLevelMeterView(QWidget* owner)
    : owner_(owner), motion_(new brisquel::BqAnimationController(kHeightChange, 1.0, owner)) {
    // With start and target equal, the row shows silence whatever the animation value is.
    from_.fill(barHeight(0));
    to_.fill(barHeight(0));
    QObject::connect(motion_, &brisquel::BqAnimationController::valueChanged, owner,
                     [owner] { owner->update(); });
}

void DictationLevelMeterView::setLevels(const QList<double>& levels) {
    std::array<double, kBars> next{};
    for (int i = 0; i < kBars; ++i) next[std::size_t(i)] = targetHeight(levels, i);
    // Compared with the targets, not the drawn heights, so repeating the same levels mid-motion
    // does not restart the easing.
    if (next == to_) return;
    // A change while bars still move starts from where they are drawn now.
    for (int i = 0; i < kBars; ++i) from_[std::size_t(i)] = shownHeight(i);
    // Must follow the loop above, because shownHeight() still blends with the old targets.
    to_ = next;
    if (brisquel::animationsDisabled(owner_)) {
        motion_->jumpTo(1.0);
    } else {
        // Restarting at 0 draws exactly the start heights just saved, so nothing jumps.
        motion_->forward(0.0);
    }
    owner_->update();
}

double DictationLevelMeterView::shownHeight(int bar) const {
    const double t = motion_->value();
    const auto i = std::size_t(bar);
    return from_[i] + (to_[i] - from_[i]) * t;
}

bool DictationLevelMeterView::isAnimating() const {
    return motion_->isAnimating();
}

void DictationLevelMeterView::paint(QPainter& painter, const QRectF& rect, Qt::LayoutDirection direction,
                                    const DictationLevelMeterStyle& style) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(style.bar.toQColor());
    const bool rtl = direction == Qt::RightToLeft;
    // The row ends at the trailing edge; each bar has its gap before it.
    const double rowStart = rtl ? rect.left() : rect.right() - kWidth;
    const double centre = rect.center().y();
    for (int i = 0; i < kBars; ++i) {
        const double h = shownHeight(i);
        const int slot = rtl ? kBars - 1 - i : i;
        // Left to right, bar 24 starts at right - 125 + 120 + 2 = right - 3 and ends on the edge.
        // Right to left, it takes slot 0 at the left edge.
        const double x = rowStart + slot * (kBarWidth + kGap) + (rtl ? 0 : kGap);
        painter.drawRoundedRect(QRectF(x, centre - h / 2, kBarWidth, h), kRadius, kRadius);
    }
    painter.restore();
}

DictationLevelMeter::DictationLevelMeter(QWidget* parent) : BqControl(parent), view_(this) {
    setObjectName(QStringLiteral("dictation-level-meter"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    brisquel::BqThemeHub::repaintOnChange(this);
}

void DictationLevelMeter::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // QRectF's right() is the true edge, while QRect's lies one pixel short of it.
    view_.paint(p, QRectF(rect()), layoutDirection(), DictationLevelMeterStyle::of(kitPalette()));
}

}  // namespace pebbla::dictation
