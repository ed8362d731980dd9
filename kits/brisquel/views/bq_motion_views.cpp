/*
 * Paints a progress bar, a skeleton placeholder and a segment tab with two faces, and runs the
 * animations behind the bar and the tab. Each animation is created with the owner widget, and its
 * ticks only ask that widget for a repaint; the paint methods then read the current value. State
 * changes therefore set a target and draw nothing themselves. The skeleton keeps no state: its
 * caller passes the loop value and the bone's place in the area with each call.
 */
#include "kits/brisquel/views/bq_motion_views.h"

#include "kits/brisquel/controls/bq_controls.h"
#include "kits/brisquel/controls/bq_painters.h"
#include "kits/brisquel/scope/bq_motion.h"
#include "platform/runtime/boundary.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <chrono>

namespace pebbla::brisquel {

// ---- progress ----

BqProgressStyle BqProgressStyle::of(const BqPalette& palette) {
    BqProgressStyle s{palette.skeletonBase, palette.progressBar, std::nullopt};
    if (palette.highContrast) s.border = palette.text;
    return s;
}

BqProgressView::BqProgressView(QWidget* owner) : loop_(new BqLoopingAnimation(owner)) {
    // The owner is also the connection's context object, so Qt drops the connection when the
    // widget is destroyed and the captured pointer is not used afterwards.
    QObject::connect(
        loop_, &BqLoopingAnimation::ticked, owner,
        runtime::guarded(runtime::area::brisquel, u"progress tick", [owner] { owner->update(); }));
    loop_->sync(true);
}

void BqProgressView::sync() {
    loop_->sync(true);
}

std::optional<double> BqProgressView::animationValue() const {
    if (!loop_->controller()) return std::nullopt;
    return loop_->value();
}

void BqProgressView::paint(QPainter& painter, const QRectF& rect, std::optional<double> value,
                           Qt::LayoutDirection direction, const BqProgressStyle& style) const {
    BqProgressLook look;
    look.value = value;
    look.animation = animationValue();
    look.track = style.track;
    look.bar = style.bar;
    look.border = style.border;
    look.direction = direction;
    painter.save();
    painter.translate(rect.topLeft());
    paintProgress(painter, rect.size(), look);
    painter.restore();
}

// ---- skeleton ----

BqSkeletonStyle BqSkeletonStyle::of(const BqPalette& palette) {
    return {palette.skeletonBase, palette.skeletonHighlight};
}

// The band moves from one area width left of the area (t = 0) to one width right of it (t = 1).
// For an area 300 wide and a bone 100 into it, x is -400 at 0, -100 at 0.5, which is the area's
// own left edge, and 200 at 1.
QRectF BqSkeletonView::bandRect(double t, double areaWidth, double offsetInArea, double height) {
    return {(2 * t - 1) * areaWidth - offsetInArea, 0, areaWidth, height};
}

void BqSkeletonView::paint(QPainter& painter, const QRectF& rect, std::optional<double> t, double areaWidth,
                           double offsetInArea, const BqSkeletonStyle& style) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect, kRadius, kRadius);
    if (!t || areaWidth <= 0) {
        painter.fillPath(shape, style.base.toQColor());
        painter.restore();
        return;
    }
    const QRectF band = bandRect(*t, areaWidth, offsetInArea, rect.height()).translated(rect.topLeft());
    QLinearGradient gradient(band.topLeft(), band.topRight());
    const QColor b = style.base.toQColor();
    // Only the middle 30 % is lit, and PadSpread continues the base colour beyond both ends. At t
    // = 0 and t = 1 the lit part lies outside the area, so the loop restarts without a visible
    // jump.
    gradient.setColorAt(0, b);
    gradient.setColorAt(0.35, b);
    gradient.setColorAt(0.5, style.highlight.toQColor());
    gradient.setColorAt(0.65, b);
    gradient.setColorAt(1, b);
    gradient.setSpread(QGradient::PadSpread);
    painter.fillPath(shape, gradient);
    painter.restore();
}

// ---- segmented tab ----

namespace {
constexpr std::chrono::milliseconds kSweep{360};
}

BqSegmentStyle BqSegmentStyle::of(const BqPalette& palette) {
    BqSegmentStyle s{palette.segmentBackground, palette.segmentText, palette.segmentSelectedBackground,
                     palette.segmentSelectedText, std::nullopt};
    if (palette.highContrast) s.border = palette.text;
    return s;
}

BqSegmentView::BqSegmentView(QWidget* owner, bool selected, bool revealFromStart)
    : owner_(owner),
      selected_(selected),
      revealFromStart_(revealFromStart),
      motion_(new BqAnimationController(kSweep, selected ? 1.0 : 0.0, owner)) {
    QObject::connect(
        motion_, &BqAnimationController::valueChanged, owner,
        runtime::guarded(runtime::area::brisquel, u"segment sweep", [owner] { owner->update(); }));
}

void BqSegmentView::setSelected(bool selected, bool revealFromStart) {
    if (selected == selected_) return;
    selected_ = selected;
    // Has to be asked before forward or reverse starts a new sweep. Changing the edge during a
    // running one would make the partly revealed face jump to the other side.
    if (!motion_->isAnimating()) revealFromStart_ = revealFromStart;
    if (animationsDisabled(owner_)) {
        motion_->jumpTo(selected ? 1.0 : 0.0);
    } else if (selected) {
        motion_->forward();
    } else {
        motion_->reverse();
    }
    owner_->update();
}

double BqSegmentView::reveal() const {
    static const QEasingCurve curve = cubicCurve(0.83, 0, 0.17, 1);
    return curve.valueForProgress(motion_->value());
}

QRectF BqSegmentView::sweepClip(const QRectF& rect, Qt::LayoutDirection direction) const {
    // With a rectangle from 100 to 300 and a reveal of 0.25, w is 50: the clip covers 100 to 150
    // when anchored left and 250 to 300 when anchored right. Right-to-left text swaps the two.
    const double w = rect.width() * reveal();
    // The start edge is the left one in left-to-right text.
    const bool anchorLeft = revealFromStart_ != (direction == Qt::RightToLeft);
    return anchorLeft ? QRectF(rect.left(), rect.top(), w, rect.height())
                      : QRectF(rect.right() - w, rect.top(), w, rect.height());
}

void BqSegmentView::paintFace(QPainter& p, const QRectF& rect, const QString& label, BqTextStyle text,
                              bool selected, const BqSegmentStyle& style) const {
    if (selected) text.font.setWeight(QFont::DemiBold);
    p.fillRect(rect, (selected ? style.selectedBackground : style.background).toQColor());
    p.setFont(text.font);
    p.setPen((selected ? style.selectedText : style.text).toQColor());
    p.drawText(rect.adjusted(16, 6, -16, -6), Qt::AlignCenter | Qt::TextSingleLine, label);
}

void BqSegmentView::paint(QPainter& p, const QRectF& rect, const QString& label, const BqTextStyle& text,
                          Qt::LayoutDirection direction, const BqSegmentStyle& style) const {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect, kRadius, kRadius);
    p.setClipPath(shape);
    const double x = reveal();
    // At rest only one face is painted. During a sweep the selected face covers the unselected
    // one, and both centre the label in the full rectangle.
    if (x < 1) paintFace(p, rect, label, text, false, style);
    if (x > 0) {
        p.save();
        p.setClipRect(sweepClip(rect, direction), Qt::IntersectClip);
        paintFace(p, rect, label, text, true, style);
        p.restore();
    }
    // The rounded clip would trim the outline's antialiased edge, so it ends first. The 1.5 px
    // stroke is inset by half its width to stay inside the rectangle, with the radius reduced to
    // match.
    p.setClipping(false);
    if (style.border) {
        p.setPen(QPen(style.border->toQColor(), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(rect.adjusted(0.75, 0.75, -0.75, -0.75), kRadius - 0.75, kRadius - 0.75);
    }
    p.restore();
}

}  // namespace pebbla::brisquel
