// The kit's scroll bar and the scroll behaviour that installs it.
#include "kits/varnholt/panels/vh_panels.h"

#include "kits/brisquel/scope/bq_scope.h"
#include "kits/varnholt/panels/vh_panel_parts.h"

namespace pebbla::varnholt {

using brisquel::BqColor;
using brisquel::BqPalette;
namespace Ty = brisquel::BqTypography;
using namespace panels_detail;

// --- VhScrollbar ---

namespace {
constexpr std::chrono::milliseconds kFadeDuration{300};
constexpr std::chrono::milliseconds kFadeDelay{2000};
}  // namespace

VhScrollbar::VhScrollbar(QWidget* parent)
    : QScrollBar(Qt::Vertical, parent), fade_(new brisquel::BqAnimationController(kFadeDuration, 0.0, this)) {
    // Each step of the fade repaints the bar; the controller starts at 0, so a new bar is
    // invisible until something wakes it.
    connect(fade_, &brisquel::BqAnimationController::valueChanged, this, qOverload<>(&QWidget::update));
    // QScrollBar sets this attribute itself. The translucent thumb covers just part of the bar, so
    // Qt has to paint what lies behind it first or old pixels would stay.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    setMouseTracking(true);
    brisquel::BqThemeHub::repaintOnChange(this);
}

VhScrollbar::~VhScrollbar() {
    idle_.cancel();
}

double VhScrollbar::opacity() const {
    return fade_->value();
}

// Shows the bar and restarts the idle countdown. Because the earlier timer is cancelled, scrolls
// at 0 s and 1.5 s start the fade-out at 3.5 s.
void VhScrollbar::wake() {
    if (brisquel::animationsDisabled(this)) {
        fade_->jumpTo(1.0);
    } else if (fade_->value() < 1.0) {
        fade_->forward();
    }
    idle_.cancel();
    // While hovered or dragged no timer runs and the bar stays up; leaving or releasing calls wake
    // again, which starts it.
    if (hovered_ || grabOffset_) return;
    QPointer<VhScrollbar> self(this);
    idle_ = brisquel::BqScope::schedulerOf(this).singleShot(kFadeDelay, [self] {
        if (!self) return;
        // Asked again because the setting may have changed during the delay.
        if (brisquel::animationsDisabled(self)) {
            self->fade_->jumpTo(0.0);
        } else {
            self->fade_->reverse();
        }
    });
}

QRectF VhScrollbar::thumbRect() const {
    const double track = height();
    const double span = maximum() - minimum();
    // An empty rectangle means there is nothing to scroll; painting and presses check for it.
    if (span <= 0 || track <= 0) return {};
    const double page = std::max(1, pageStep());
    // A track of 400, a range of 0 to 1200 and a page of 400 give a thumb of 100; at value 600 it
    // starts at 150.
    const double length = std::clamp(track * page / (span + page), double(kMinThumbLength), track);
    const double pos = (value() - minimum()) / span * (track - length);
    return QRectF(width() - kCrossMargin - kThickness, pos, kThickness, length);
}

void VhScrollbar::paintEvent(QPaintEvent*) {
    const QRectF thumb = thumbRect();
    if (thumb.isEmpty() || opacity() <= 0) return;
    QPainter p(this);
    const BqPalette palette = BqPalette::of(this);
    vhpaint::fillRounded(p, thumb, 4, palette.mutedText.withAlpha(palette.mutedText.a * 0.4 * opacity()));
}

void VhScrollbar::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    wake();
    QScrollBar::enterEvent(event);
}

void VhScrollbar::leaveEvent(QEvent* event) {
    hovered_ = false;
    wake();
    QScrollBar::leaveEvent(event);
}

void VhScrollbar::mousePressEvent(QMouseEvent* event) {
    const QRectF thumb = thumbRect();
    if (event->button() != Qt::LeftButton || thumb.isEmpty()) return;
    const double y = event->position().y();
    // Just the height is compared, so a press in the margin beside the thumb grabs it too.
    if (thumb.contains(QPointF(thumb.center().x(), y))) {
        grabOffset_ = y - thumb.top();
    } else {
        // A press on the track pages towards it.
        setValue(value() + (y < thumb.top() ? -pageStep() : pageStep()));
    }
    wake();
}

void VhScrollbar::mouseMoveEvent(QMouseEvent* event) {
    if (!grabOffset_) return;
    const QRectF thumb = thumbRect();
    const double free = height() - thumb.height();
    if (free <= 0) return;
    // The inverse of thumbRect: grabbed 20 px below its top and dragged to y = 200, that thumb's
    // top is 180 and the value 720.
    const double top = std::clamp(event->position().y() - *grabOffset_, 0.0, free);
    setValue(minimum() + int(std::lround(top / free * (maximum() - minimum()))));
}

void VhScrollbar::mouseReleaseEvent(QMouseEvent*) {
    // Must come before wake, which starts no countdown while a grab is held.
    grabOffset_.reset();
    wake();
}

void VhScrollbar::sliderChange(SliderChange change) {
    QScrollBar::sliderChange(change);
    // Range and step changes repaint the bar without waking it.
    if (change == SliderValueChange) wake();
    update();
}

void applyKitScrollBehaviour(QAbstractScrollArea* area) {
    using brisquel::BqTargetPlatform;
    const BqTargetPlatform platform = brisquel::BqScope::targetPlatformOf(area);
    const bool desktop = platform == BqTargetPlatform::linuxDesktop || platform == BqTargetPlatform::macOS ||
                         platform == BqTargetPlatform::windows;
    if (!desktop || qobject_cast<VhScrollbar*>(area->verticalScrollBar())) return;
    // The area takes ownership, deletes its former bar and carries that bar's range and value
    // over.
    area->setVerticalScrollBar(new VhScrollbar);
}

}  // namespace pebbla::varnholt
