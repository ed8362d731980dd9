/*
 * Turns animation values into painted shapes: an indeterminate bar, shimmering placeholder bones
 * and a scrolling row of tabs. The bar and the tabs hand their painting to view objects and keep a
 * palette style that the theme callback refreshes; bones ask their area for colours when they
 * paint. An area owns one loop and passes its ticks on, so the bones attached to it move in step.
 * The row holds no selection of its own: a tap calls the owner, and the highlight moves once the
 * owner calls refresh() with a new predicate. Scrolling to a tab waits for the next event-loop
 * turn, when the layout has settled.
 */
#include "kits/brisquel/controls/bq_painters.h"

#include "kits/brisquel/scope/bq_motion.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "platform/runtime/boundary.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace pebbla::brisquel {

namespace {
double clamp01(double v) {
    return std::clamp(v, 0.0, 1.0);
}
const BqColor kFlatBone = BqColor::fromRgb24(0xE0E0E0);
}  // namespace

// ---- progress ----

BqProgressSegment progressSegment(std::optional<double> determinate, std::optional<double> animation) {
    // A determinate value wins over an animation value, and is clamped: 1.2 fills the whole track.
    if (determinate) return {0.0, clamp01(*determinate)};
    // The bar slides in at the start and out at the end: t = 0.2 gives 0 to 0.27, t = 0.5 gives
    // 0.325 to 0.675, t = 0.9 gives 0.865 to 1. At both ends of the loop the segment is empty, so
    // the wrap from 1 to 0 makes no jump.
    if (animation) return {clamp01(1.35 * *animation - 0.35), clamp01(1.35 * *animation)};
    return {0.325, 0.675};
}

// Draws from the painter's origin, so a caller wanting another place translates first. Hints, pen,
// brush and clip changed here are undone by the final restore().
void paintProgress(QPainter& p, const QSizeF& size, const BqProgressLook& look) {
    const double radius = size.height() / 2;
    QPainterPath track;
    track.addRoundedRect(QRectF(QPointF(0, 0), size), radius, radius);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(track, look.track.toQColor());
    const BqProgressSegment seg = progressSegment(look.value, look.animation);
    // An empty segment is skipped, so a value of 0 leaves the bare track.
    if (seg.start < seg.end) {
        const double w = size.width();
        // Right to left mirrors the segment: on a 200 px track, 0 to 0.25 starts at 150 and is 50
        // wide, touching the right end.
        const double left = look.direction == Qt::RightToLeft ? w * (1 - seg.end) : w * seg.start;
        QPainterPath bar;
        bar.addRoundedRect(QRectF(left, 0, w * (seg.end - seg.start), size.height()), radius, radius);
        // The clip holds the bar inside the track's rounded ends. It is switched off again before
        // the border, whose stroke would otherwise be cut by the same path.
        p.setClipPath(track);
        p.fillPath(bar, look.bar.toQColor());
        p.setClipping(false);
    }
    if (look.border) {
        p.setPen(QPen(look.border->toQColor(), 1));
        p.setBrush(Qt::NoBrush);
        // The half-pixel inset puts a 1 px stroke wholly inside the box; on the box's edge, half
        // of it would fall outside.
        p.drawRoundedRect(QRectF(QPointF(0, 0), size).adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }
    p.restore();
}

BqLinearProgress::BqLinearProgress(QString label, QWidget* parent)
    : BqControl(parent), view_(std::make_unique<BqProgressView>(this)) {
    setObjectName(QStringLiteral("bq-linear-progress"));
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(4);
    // style_ is assigned in this callback alone, and paintEvent() paints with whatever it last
    // stored.
    BqThemeHub::restyleOnChange(this, [this] {
        style_ = BqProgressStyle::of(kitPalette());
        update();
    });
}

BqLinearProgress::~BqLinearProgress() = default;

void BqLinearProgress::changeEvent(QEvent* event) {
    // Moved under another scope: animations may be allowed or not there.
    if (event->type() == QEvent::ParentChange) view_->sync();
    BqControl::changeEvent(event);
}

// The bar has no value to report, so it is announced as busy.
QAccessible::State BqLinearProgress::accessibleState() const {
    QAccessible::State s;
    s.busy = true;
    return s;
}

// Reads the palette afresh instead of using style_, and leaves value unset, so progressSegment()
// picks the animated or the still bar for this look.
BqProgressLook BqLinearProgress::look() const {
    const BqProgressStyle style = BqProgressStyle::of(kitPalette());
    BqProgressLook look;
    look.animation = view_->animationValue();
    look.track = style.track;
    look.bar = style.bar;
    look.border = style.border;
    look.direction = BqScope::textDirectionOf(this);
    return look;
}

void BqLinearProgress::paintEvent(QPaintEvent*) {
    QPainter p(this);
    view_->paint(p, QRectF(rect()), std::nullopt, BqScope::textDirectionOf(this), style_);
}

// ---- skeleton ----

BqSkeletonArea::BqSkeletonArea(QString label, bool animate, QWidget* parent)
    : BqControl(parent), loop_(new BqLoopingAnimation(this)), animate_(animate) {
    setObjectName(QStringLiteral("bq-skeleton-area"));
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(label);
    // Bones connect to the area's own signal, so they need not know whether a loop is running.
    connect(loop_, &BqLoopingAnimation::ticked, this, &BqSkeletonArea::ticked);
    loop_->sync(animate_);
}

void BqSkeletonArea::setAnimate(bool on) {
    animate_ = on;
    loop_->sync(on);
    // A stopped loop sends no ticks, so this one makes the bones repaint in their still form.
    emit ticked();
}

// The search starts at the parent, so an area passed as `place` finds the one around it, not
// itself. A null place gives null.
BqSkeletonArea* BqSkeletonArea::of(const QWidget* place) {
    for (QWidget* w = place ? place->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<BqSkeletonArea*>(w)) return area;
    }
    return nullptr;
}

BqColor BqSkeletonArea::base() const {
    return kitPalette().skeletonBase;
}
BqColor BqSkeletonArea::highlight() const {
    return kitPalette().skeletonHighlight;
}

std::optional<double> BqSkeletonArea::animationValue() const {
    // Without a controller there is no running loop, and its value would be taken for a real phase
    // of the shimmer.
    if (!loop_->controller()) return std::nullopt;
    return loop_->value();
}

BqSkeletonBone::BqSkeletonBone(std::optional<int> width, int height, QWidget* parent)
    : QWidget(parent), width_(width), height_(height) {
    setObjectName(QStringLiteral("bq-skeleton-bone"));
    // Without a width the bone takes all the width it is given; with one, that width within limits.
    setSizePolicy(width ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(height);
    if (width) setFixedWidth(*width);
    // A parent given to the constructor brings no ParentChange to this class's handler, so the
    // first lookup is made here.
    follow();
}

QRectF BqSkeletonBone::bandRect(double t, double areaWidth, double offsetInArea, double height) {
    return BqSkeletonView::bandRect(t, areaWidth, offsetInArea, height);
}

void BqSkeletonBone::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ParentChange) follow();
    QWidget::changeEvent(event);
}

// Moves the tick subscription from the old area to the new one. The early return keeps a repeated
// call from connecting twice; without the disconnect, a bone moved elsewhere would go on
// repainting for its former area.
void BqSkeletonBone::follow() {
    BqSkeletonArea* area = BqSkeletonArea::of(this);
    if (area == area_) return;
    disconnect(tick_);
    area_ = area;
    if (area) tick_ = connect(area, &BqSkeletonArea::ticked, this, qOverload<>(&QWidget::update));
}

void BqSkeletonBone::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // With no area there is no shared band, so base and highlight get the same colour and the bone
    // is flat.
    if (!area_) {
        BqSkeletonView::paint(p, QRectF(rect()), std::nullopt, 0, 0, {kFlatBone, kFlatBone});
        return;
    }
    // The bone's offset lets it show its own part of a band measured across the whole area, so
    // neighbours look lit by one light. mapTo() needs an ancestor, which is what follow() looks
    // for.
    const double x = mapTo(area_.data(), QPoint(0, 0)).x();
    BqSkeletonView::paint(p, QRectF(rect()), area_->animationValue(), area_->width(), x,
                          {area_->base(), area_->highlight()});
}

// ---- segmented row ----

QString toString(BqTagSweep sweep) {
    return sweep == BqTagSweep::toRight ? QStringLiteral("BqTagSweep.toRight")
                                        : QStringLiteral("BqTagSweep.toLeft");
}

namespace {
// The row scrolls a newly selected tab into view over the same time the highlight sweeps.
constexpr std::chrono::milliseconds kSweep{360};
}  // namespace

BqSegmentedTab::BqSegmentedTab(QString label, bool selected, BqTagSweep sweep, QWidget* parent)
    : BqControl(parent),
      label_(std::move(label)),
      sweep_(sweep),
      view_(std::make_unique<BqSegmentView>(
          this, selected, selected ? sweep == BqTagSweep::toRight : sweep != BqTagSweep::toRight)) {
    setObjectName(QStringLiteral("bq-segmented-tab"));
    // The parameter has been moved from by now, so the body reads label_.
    setAccessibleName(label_);
    setFixedHeight(kHeight);
    // As wide as the label needs: a row too narrow for its tabs scrolls rather than squeezing them.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    BqThemeHub::restyleOnChange(this, [this] {
        style_ = BqSegmentStyle::of(kitPalette());
        update();
    });
}

BqSegmentedTab::~BqSegmentedTab() = default;

// Call setSweep() first, since sweep_ picks the side. On a rightward sweep the tab gaining the
// selection passes true and the one losing it false; leftward swaps them, so both faces move as
// one highlight.
void BqSegmentedTab::setSelected(bool selected) {
    view_->setSelected(selected, selected ? sweep_ == BqTagSweep::toRight : sweep_ != BqTagSweep::toRight);
}

double BqSegmentedTab::reveal() const {
    return view_->reveal();
}

QRectF BqSegmentedTab::sweepClip() const {
    return view_->sweepClip(QRectF(rect()), layoutDirection());
}

QSize BqSegmentedTab::sizeHint() const {
    BqTextStyle style = BqTypography::regular12(this);
    style.font.setWeight(QFont::DemiBold);  // wide enough for the selected face
    // The heavier face is measured whether or not the tab is selected, so a change of selection
    // never shifts the neighbours. The width is rounded up: an advance of 50.2 gives 83.
    return {int(std::ceil(QFontMetricsF(style.font).horizontalAdvance(label_) + 32)), kHeight};
}

QAccessible::State BqSegmentedTab::accessibleState() const {
    QAccessible::State s;
    s.selectable = true;
    s.selected = isSelected();
    return s;
}

void BqSegmentedTab::paintEvent(QPaintEvent*) {
    QPainter p(this);
    view_->paint(p, QRectF(rect()), label_, BqTypography::regular12(this), layoutDirection(), style_);
    // Painted last, so the selected face cannot cover the ring.
    paintFocusRing(p, QRectF(rect()), BqSegmentView::kRadius);
}

BqSegmentedRow::BqSegmentedRow(QStringList labels, IsSelected isSelected, std::function<void(int)> onTap,
                               double sideInset, QWidget* parent)
    : QWidget(parent),
      labels_(std::move(labels)),
      isSelected_(std::move(isSelected)),
      onTap_(std::move(onTap)),
      scroll_(new QScrollArea(this)),
      strip_(new QWidget),
      scrollMotion_(new BqAnimationController(kSweep, 0.0, this)),
      sideInset_(sideInset) {
    setObjectName(QStringLiteral("bq-segmented-row"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // The tabs take the focus; the strip that scrolls them is no stop of its own.
    scroll_->setFocusPolicy(Qt::NoFocus);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidgetResizable(true);
    scroll_->viewport()->setAutoFillBackground(false);
    strip_->setAutoFillBackground(false);
    // The scroll area takes ownership of strip_, which was created without a parent.
    scroll_->setWidget(strip_);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll_);
    setFixedHeight(BqSegmentedTab::kHeight);
    // The controller's value is the share of time passed; the curve turns it into a share of the
    // distance. Going from 40 to 140, the halfway point sets the bar to 90.
    connect(scrollMotion_, &BqAnimationController::valueChanged, this,
            runtime::guarded(runtime::area::brisquel, u"segment scroll", [this](double v) {
                static const QEasingCurve curve = cubicCurve(0.42, 0, 0.58, 1);
                const double eased = curve.valueForProgress(v);
                scroll_->horizontalScrollBar()->setValue(
                    int(std::lround(scrollFrom_ + (scrollTo_ - scrollFrom_) * eased)));
            }));
    // Must come before the loop below, because count() counts the tabs built here.
    rebuild();
    for (int i = 0; i < count(); ++i) {
        if (isSelected_(i)) lastSelected_.push_back(i);
    }
    if (lastSelected_.size() == 1) {
        const int index = lastSelected_.front();
        // The tabs have no final geometry until the layout has run, so the scroll waits one turn.
        // Passing `this` as context drops the call if the row is destroyed first. With no selected
        // tab, or several, there is no single place to scroll to.
        QTimer::singleShot(0, this, [this, index] { scrollToTab(index, false); });
    }
}

QSize BqSegmentedRow::sizeHint() const {
    return {strip_->sizeHint().width(), BqSegmentedTab::kHeight};
}

BqSegmentedTab* BqSegmentedRow::tab(int index) const {
    return index >= 0 && index < count() ? tabs_[std::size_t(index)] : nullptr;
}

void BqSegmentedRow::rebuild() {
    // A tap can lead the owner to refresh() with new labels while the tapped tab is still handling
    // its event, so the old tabs are deleted later, not here.
    for (auto* t : tabs_) t->deleteLater();
    tabs_.clear();
    // A widget holds one layout at a time, so the old one must go before the new one is installed.
    // On the first call this deletes null.
    delete strip_->layout();
    auto* row = new QHBoxLayout(strip_);
    row->setContentsMargins(int(sideInset_), 0, int(sideInset_), 0);
    row->setSpacing(8);
    for (int i = 0; i < labels_.size(); ++i) {
        auto* t = new BqSegmentedTab(labels_[i], isSelected_(i), sweep_, strip_);
        t->setObjectName(QStringLiteral("bq-segmented-tab-") + QString::number(i));
        t->setOnPressed([this, i] {
            // Calls a local copy, which stays alive even if the owner's handler destroys the row.
            if (const auto tap = onTap_) tap(i);
        });
        row->addWidget(t);
        tabs_.push_back(t);
    }
    // Takes up spare width, keeping the tabs packed at the leading edge.
    row->addStretch(1);
}

void BqSegmentedRow::refresh(QStringList labels, IsSelected isSelected) {
    // The new predicate goes in first, because rebuild() and the loops below ask it about indices
    // in the new labels. It must be callable: an empty std::function would throw.
    isSelected_ = std::move(isSelected);
    std::vector<int> selected;
    for (int i = 0; i < labels.size(); ++i) {
        if (isSelected_(i)) selected.push_back(i);
    }
    if (labels != labels_) {
        // New labels: remember them, no sweep; a single selected tab comes into view at once.
        labels_ = std::move(labels);
        rebuild();
        lastSelected_ = selected;
        if (selected.size() == 1) {
            const int index = selected.front();
            QTimer::singleShot(0, this, [this, index] { scrollToTab(index, false); });
        }
        return;
    }
    std::vector<int> left, joined;
    // set_difference() needs sorted input, which the ascending loops provide. From {1} to {3},
    // left is {1} and joined is {3}: a move to the right. From {1} to {1, 3}, left is empty, so
    // the old sweep direction stays and nothing scrolls.
    std::set_difference(lastSelected_.begin(), lastSelected_.end(), selected.begin(), selected.end(),
                        std::back_inserter(left));
    std::set_difference(selected.begin(), selected.end(), lastSelected_.begin(), lastSelected_.end(),
                        std::back_inserter(joined));
    const bool moved = left.size() == 1 && joined.size() == 1;
    if (moved) sweep_ = left.front() < joined.front() ? BqTagSweep::toRight : BqTagSweep::toLeft;
    for (int i = 0; i < count(); ++i) {
        // The direction goes in before the selection, which reads it.
        tabs_[std::size_t(i)]->setSweep(sweep_);
        tabs_[std::size_t(i)]->setSelected(isSelected_(i));
    }
    lastSelected_ = selected;
    if (moved) {
        const int index = joined.front();
        const bool animate = !animationsDisabled(this);
        QTimer::singleShot(0, this, [this, index, animate] { scrollToTab(index, animate); });
    }
}

void BqSegmentedRow::scrollToTab(int index, bool animate) {
    BqSegmentedTab* t = tab(index);
    // The call may arrive a turn late, after a rebuild with fewer tabs, so the index is checked
    // again.
    if (!t) return;
    QScrollBar* bar = scroll_->horizontalScrollBar();
    const int centre = t->geometry().center().x();
    // Centres the tab as far as the bar's range allows: in a 200 px viewport, a tab centred at 300
    // gives 200, and one at 50 gives -50, clamped to the minimum.
    const int target = std::clamp(centre - scroll_->viewport()->width() / 2, bar->minimum(), bar->maximum());
    if (!animate) {
        // A motion still running would overwrite the new position on its next tick.
        scrollMotion_->stop();
        bar->setValue(target);
        return;
    }
    // Starting from the bar's present value lets a scroll that interrupts another carry on from
    // where it stands.
    scrollFrom_ = bar->value();
    scrollTo_ = target;
    scrollMotion_->forward(0.0);
}

}  // namespace pebbla::brisquel
