/*
 * Paints a switch and a check box whose looks follow an animated value between 0 (off) and 1 (on).
 * A setter stores the new state at once and sends the animation towards it; each value change asks
 * the owner widget to repaint, and paint blends colours and positions from the value reached so
 * far. The stored state and the drawn one therefore differ while an animation runs. Constructors
 * start at the end value, so a new toggle appears at rest.
 */
#include "kits/brisquel/views/bq_toggle_views.h"

#include "kits/brisquel/controls/bq_controls.h"
#include "kits/brisquel/scope/bq_motion.h"

#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <chrono>

namespace pebbla::brisquel {

namespace {

void fillRounded(QPainter& p, const QRectF& r, double radius, const BqColor& colour) {
    // The check box relies on this at rest: its fill alpha is multiplied by the animated value and
    // is 0 while inactive.
    if (colour.a <= 0) return;
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    p.fillPath(path, colour.toQColor());
}

QRectF centredRect(const QRectF& area, const QSizeF& size) {
    return {area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(),
            size.height()};
}

void animateTo(BqAnimationController* motion, const QWidget* owner, bool on) {
    if (animationsDisabled(owner)) {
        motion->jumpTo(on ? 1.0 : 0.0);
    } else if (on) {
        motion->forward();
    } else {
        motion->reverse();
    }
}

}  // namespace

// ---- switch ----

BqSwitchStyle BqSwitchStyle::of(const BqPalette& palette) {
    return {palette.switchTrackOff, palette.switchTrackOn, palette.switchThumb,
            palette.background.withAlpha(0.5)};
}

// In m and s the thumb is 6 px lower than the track, which leaves the 3 px gap that paint also
// uses at the sides. Track and thumb radii differ by that same gap, so their corners run parallel.
// A new size should keep these relations.
BqSwitchView::Metrics BqSwitchView::metrics(BqSwitchSize size) {
    switch (size) {
        case BqSwitchSize::m:
            return {{52, 30}, 10, {24, 24}, 7};
        case BqSwitchSize::s:
            return {{52, 27}, 9, {21, 21}, 6};
        case BqSwitchSize::xs:
            return {{40.8, 24.3}, 8.1, {18.9, 18.9}, 5.4};
    }
    return {};
}

BqSwitchView::BqSwitchView(QWidget* owner, BqSwitchSize size, bool value)
    : owner_(owner),
      size_(size),
      value_(value),
      motion_(new BqAnimationController(std::chrono::milliseconds(200), value ? 1.0 : 0.0, owner)) {
    // QWidget::update has several overloads; the empty qOverload picks the one without arguments,
    // which repaints the whole widget.
    QObject::connect(motion_, &BqAnimationController::valueChanged, owner, qOverload<>(&QWidget::update));
}

void BqSwitchView::setValue(bool value) {
    if (value == value_) return;
    value_ = value;
    animateTo(motion_, owner_, value);
}

double BqSwitchView::position() const {
    static const QEasingCurve curve = cubicCurve(0.42, 0, 0.58, 1);
    return curve.valueForProgress(motion_->value());
}

void BqSwitchView::paint(QPainter& p, const QRectF& rect, bool enabled, Qt::LayoutDirection direction,
                         const BqSwitchStyle& style) const {
    const Metrics m = metrics();
    const double t = position();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track = centredRect(rect, m.track);
    fillRounded(p, track, m.trackRadius, BqColor::lerp(style.trackOff, style.trackOn, t));
    constexpr double inset = 3;
    // The distance the thumb's left edge can move. For size m it is 52 - 6 - 24 = 22, so the thumb
    // goes from 3 to 25 px inside the track and stands at 14 halfway. Right-to-left text mirrors
    // this by using 1 - t.
    const double travel = m.track.width() - 2 * inset - m.thumb.width();
    const double along = direction == Qt::RightToLeft ? 1.0 - t : t;
    const QRectF thumb(track.left() + inset + travel * along, track.center().y() - m.thumb.height() / 2,
                       m.thumb.width(), m.thumb.height());
    fillRounded(p, thumb, m.thumbRadius, style.thumb);
    // Painted last so that it dims the track and the thumb together.
    if (!enabled) fillRounded(p, track, m.trackRadius, style.disabledVeil);
    p.restore();
}

// ---- check box ----

BqCheckStyle BqCheckStyle::of(const BqPalette& palette) {
    return {palette.accent, palette.text, palette.onAccent};
}

BqCheckView::BqCheckView(QWidget* owner, bool checked, bool mixed)
    : owner_(owner),
      checked_(checked),
      mixed_(mixed),
      motion_(
          new BqAnimationController(std::chrono::milliseconds(150), (checked || mixed) ? 1.0 : 0.0, owner)) {
    QObject::connect(motion_, &BqAnimationController::valueChanged, owner, qOverload<>(&QWidget::update));
}

void BqCheckView::setState(bool checked, bool mixed) {
    if (checked == checked_ && mixed == mixed_) return;
    const bool wasActive = checked_ || mixed_;
    checked_ = checked;
    mixed_ = mixed;
    const bool active = checked_ || mixed_;
    // Checked and mixed both count as active, so going from one to the other starts no animation
    // and requests no repaint here; the new mark appears when the owner next paints.
    if (active != wasActive) animateTo(motion_, owner_, active);
}

double BqCheckView::activeAmount() const {
    return motion_->value();
}

void BqCheckView::paint(QPainter& p, const QRectF& rect, const BqCheckStyle& style) const {
    const double t = activeAmount();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn at the natural 24 px and scaled, so a smaller box keeps the mark's proportions.
    p.translate(rect.topLeft());
    // Scaling comes after the translation, otherwise the rectangle's offset would be scaled too.
    // Strokes shrink along: in a 12 px box the 1.5 px border becomes 0.75 px.
    p.scale(rect.width() / kSide, rect.height() / kSide);
    const QRectF box(0, 0, kSide, kSide);
    constexpr double border = 1.5;
    fillRounded(p, box, kRadius, style.fill.withAlpha(style.fill.a * t));
    // A pen is centred on its path, so the border is inset by half its width to stay inside the
    // box, and its radius drops from 6 to 5.25.
    const QRectF inner = box.adjusted(border / 2, border / 2, -border / 2, -border / 2);
    QPen edge(BqColor::lerp(style.border, style.fill, t).toQColor(), border);
    edge.setJoinStyle(Qt::RoundJoin);
    p.setPen(edge);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(inner, kRadius - border / 2, kRadius - border / 2);
    if (t > 0) {
        // The mark in an 18 px box, drawn with round caps and joins like the toolkit's rounded icons.
        const QRectF mark = centredRect(box, {18, 18});
        QPen pen(style.mark.withAlpha(style.mark.a * t).toQColor(), 2.25, Qt::SolidLine, Qt::RoundCap,
                 Qt::RoundJoin);
        p.setPen(pen);
        if (mixed_) {
            p.drawLine(QPointF(mark.left() + 4, mark.center().y()),
                       QPointF(mark.right() - 4, mark.center().y()));
        } else {
            QPainterPath check;
            check.moveTo(mark.left() + 3.5, mark.top() + 9.5);
            check.lineTo(mark.left() + 7.25, mark.top() + 13);
            check.lineTo(mark.left() + 14.5, mark.top() + 5.5);
            p.drawPath(check);
        }
    }
    p.restore();
}

}  // namespace pebbla::brisquel
