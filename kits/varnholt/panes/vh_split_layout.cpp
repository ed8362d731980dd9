/*
 * Places a sidebar, a content area and an inspector by hand instead of through a Qt layout.
 * relayout is the centre: it combines the two animation values, the wanted or dragged widths and
 * the available width into geometry for panes, dividers and handles, and it runs again on each
 * resize, settings change, animation step and drag step. Handles report only horizontal deltas;
 * the layout turns them into live widths that override the settings until a different width is
 * set. Dragging a pane shut merely asks for it through a callback, and the pane closes once
 * setSettings brings the new visibility.
 */
#include "kits/varnholt/panes/vh_split_layout.h"

#include "kits/brisquel/scope/bq_motion.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/varnholt/vh_motion.h"
#include "kits/varnholt/vh_paint.h"
#include "l10n/retranslate.h"
#include "l10n/varnholt_localizations.h"
#include "platform/runtime/boundary.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pebbla::varnholt {

using brisquel::BqAnimationController;

namespace {

const QEasingCurve& paneCurve() {
    // Built on first use and then shared by all split layouts.
    static const QEasingCurve curve = cubicCurve(0.645, 0.045, 0.355, 1);
    return curve;
}

}  // namespace

// --- VhResizeHandle ---

VhResizeHandle::VhResizeHandle(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::SplitHCursor);
    l10n::retranslateOnChange(
        this, [this] { setAccessibleName(l10n::VarnholtLocalizations::of(this).resizePanel()); });
}

void VhResizeHandle::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || dragging_) {
        event->ignore();
        return;
    }
    dragging_ = true;
    // Global coordinates are needed because the handle moves along with the drag; a position
    // relative to it would shift under the pointer.
    lastX_ = event->globalPosition().x();
    event->accept();
    if (onDragStart_) runtime::runGuarded(runtime::area::varnholt, u"resize start", onDragStart_);
}

void VhResizeHandle::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_) {
        event->ignore();
        return;
    }
    const double x = event->globalPosition().x();
    // The step since the previous event, not since the press: pointer positions 500, 503, 501
    // report +3 and then -2. Purely vertical movement gives 0 and is not reported.
    const double dx = x - lastX_;
    lastX_ = x;
    event->accept();
    if (dx != 0 && onDragUpdate_)
        runtime::runGuarded(runtime::area::varnholt, u"resize drag", [&] { onDragUpdate_(dx); });
}

void VhResizeHandle::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !dragging_) {
        event->ignore();
        return;
    }
    event->accept();
    finish();
}

bool VhResizeHandle::event(QEvent* event) {
    // A drag that loses its pointer (the handle hidden mid-drag, a grab taken by a popup) ends as a
    // cancel, which the panes treat like a release.
    if (dragging_ && (event->type() == QEvent::Hide || event->type() == QEvent::UngrabMouse)) finish();
    return QWidget::event(event);
}

void VhResizeHandle::finish() {
    // Cleared before the callback, since that may hide the handle and so send a Hide event back
    // into event(). With the flag down, a drag ends exactly once.
    dragging_ = false;
    if (onDragEnd_) runtime::runGuarded(runtime::area::varnholt, u"resize end", onDragEnd_);
}

// --- widths ---

VhPaneWidths splitPaneWidths(double available, double sidebarWanted, double inspectorWanted, double s,
                             double i, double contentMinWidth) {
    VhPaneWidths w;
    // The wanted widths are brought into range first. std::clamp hands a NaN back unchanged
    // because its comparisons are false, so the NaN tests have to follow it.
    w.sidebar = std::clamp(sidebarWanted, VhSplitLayout::kSidebarMin, VhSplitLayout::kSidebarMax);
    w.inspector = std::clamp(inspectorWanted, VhSplitLayout::kInspectorMin, VhSplitLayout::kInspectorMax);
    // A NaN width from a broken caller must not spread into every geometry below.
    if (std::isnan(w.sidebar)) w.sidebar = VhSplitLayout::kSidebarMin;
    if (std::isnan(w.inspector)) w.inspector = VhSplitLayout::kInspectorMin;
    // What the visible parts, both 1-pixel dividers and the content's minimum need beyond the
    // space there is. The dividers count even when a pane is closed. Were the open panes 260 and
    // 320 wide with a content minimum of 400 in 900, the overflow would be 260 + 320 + 2 + 400 -
    // 900 = 82.
    double overflow = w.sidebar * s + w.inspector * i + 2 + contentMinWidth - available;
    if (overflow > 0 && i > 0) {
        // The inspector gives way first, down to its minimum. Only the fraction i of a cut shows
        // on screen, so freeing 30 pixels at i = 0.5 takes a cut of 60. The test for i > 0 also
        // prevents a division by zero.
        const double cut = std::min(overflow / i, w.inspector - VhSplitLayout::kInspectorMin);
        w.inspector -= cut;
        overflow -= cut * i;
    }
    if (overflow > 0 && s > 0) {
        // The sidebar covers only what the inspector could not. If both reach their minimum and
        // overflow is left, the content becomes narrower than its minimum.
        const double cut = std::min(overflow / s, w.sidebar - VhSplitLayout::kSidebarMin);
        w.sidebar -= cut;
    }
    return w;
}

// --- VhSplitLayout ---

VhSplitLayout::VhSplitLayout(QWidget* sidebar, QWidget* content, QWidget* inspector,
                             const VhSplitSettings& settings, QWidget* parent)
    : QWidget(parent),
      sidebar_(sidebar),
      content_(content),
      inspector_(inspector),
      settings_(settings),
      sidebarController_(new BqAnimationController(kPaneDuration, settings.sidebarVisible ? 1.0 : 0.0, this)),
      inspectorController_(
          new BqAnimationController(kPaneDuration, inspector && settings.inspectorVisible ? 1.0 : 0.0, this)),
      sidebarHandle_(new VhResizeHandle(this)),
      inspectorHandle_(new VhResizeHandle(this)) {
    // Any of the three may be null. The others become children of this widget, which therefore
    // deletes them with itself.
    for (QWidget* pane : {sidebar, content, inspector}) {
        if (pane) pane->setParent(this);
    }
    brisquel::BqThemeHub::repaintOnChange(this);
    connect(sidebarController_, &BqAnimationController::valueChanged, this,
            runtime::guarded(runtime::area::varnholt, u"pane animation", [this] { relayout(); }));
    connect(inspectorController_, &BqAnimationController::valueChanged, this,
            runtime::guarded(runtime::area::varnholt, u"pane animation", [this] { relayout(); }));
    sidebarHandle_->setOnDragStart([this] { dragStart(Side::sidebar); });
    sidebarHandle_->setOnDragUpdate([this](double dx) { dragUpdate(Side::sidebar, dx); });
    sidebarHandle_->setOnDragEnd([this] { dragEnd(Side::sidebar); });
    inspectorHandle_->setOnDragStart([this] { dragStart(Side::inspector); });
    inspectorHandle_->setOnDragUpdate([this](double dx) { dragUpdate(Side::inspector, dx); });
    inspectorHandle_->setOnDragEnd([this] { dragEnd(Side::inspector); });
    // The inspector's controller was started from the settings alone. Beginning with true lets
    // relayout notice a width that is too small and queue the closing animation.
    inspectorMayShow_ = true;
    relayout();
}

VhSplitLayout::~VhSplitLayout() = default;

double VhSplitLayout::sidebarFraction() const {
    return paneCurve().valueForProgress(sidebarController_->value());
}

double VhSplitLayout::inspectorFraction() const {
    return inspector_ ? paneCurve().valueForProgress(inspectorController_->value()) : 0.0;
}

void VhSplitLayout::setSettings(const VhSplitSettings& settings) {
    // A dragged width survives unrelated changes. With 260 in the settings and 300 dragged, new
    // settings that still say 260 keep the 300; once they say 300 the live value is dropped and
    // the setting takes over.
    if (settings.sidebarWidth != settings_.sidebarWidth) liveSidebar_.reset();
    if (settings.inspectorWidth != settings_.inspectorWidth) liveInspector_.reset();
    settings_ = settings;
    // This uses the inspectorMayShow_ of the last layout. If the new settings change the minimum
    // layout width, the relayout below notices and queues another run.
    animateTowardsTargets();
    relayout();
}

void VhSplitLayout::animateTowardsTargets() {
    animate(*sidebarController_, settings_.sidebarVisible ? 1.0 : 0.0);
    // Lack of room is kept apart from the user's setting, so the inspector returns by itself when
    // the layout grows wide enough again.
    animate(*inspectorController_, inspector_ && settings_.inspectorVisible && inspectorMayShow_ ? 1.0 : 0.0);
}

void VhSplitLayout::animate(BqAnimationController& controller, double target) {
    // The value alone is not enough: an animation that has just set off from the target still
    // equals it and has to be turned round.
    if (controller.value() == target && !controller.isAnimating()) return;
    if (reducedMotionDuration(this, kPaneDuration).count() == 0) {
        controller.jumpTo(target);
        return;
    }
    if (target >= 1.0) {
        controller.forward();
    } else {
        controller.reverse();
    }
}

void VhSplitLayout::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void VhSplitLayout::relayout() {
    const double W = width();
    const bool mayShow = W >= settings_.inspectorMinLayoutWidth;
    if (mayShow != inspectorMayShow_) {
        inspectorMayShow_ = mayShow;
        // Not from inside a layout pass: the animation starts once this frame is done.
        QMetaObject::invokeMethod(
            this, [this] { animateTowardsTargets(); }, Qt::QueuedConnection);
    }
    const double s = sidebarFraction();
    const double i = inspectorFraction();
    // A live width from a drag takes precedence over the one in the settings.
    widths_ =
        splitPaneWidths(W, liveSidebar_.value_or(settings_.sidebarWidth),
                        liveInspector_.value_or(settings_.inspectorWidth), s, i, settings_.contentMinWidth);
    const int h = height();
    // For a sidebar 260 wide at s = 0.25, 65 pixels show: the pane sits at x = -195, its divider
    // at 65 and the content starts at 66.
    const double sidebarShown = widths_.sidebar * s;
    const double inspectorShown = widths_.inspector * i;
    // Visibility is decided on the controller's raw value, so pane and divider stay until the
    // closing animation has run out completely.
    const bool sidebarDivider = sidebarController_->value() > 0;
    const bool inspectorDivider = inspector_ && inspectorController_->value() > 0;

    if (sidebar_) {
        // Drawn at its full width and anchored at its right edge, so it slides in from the left.
        sidebar_->setGeometry(int(std::lround(sidebarShown - widths_.sidebar)), 0,
                              int(std::lround(widths_.sidebar)), h);
        sidebar_->setVisible(sidebarController_->value() > 0);
    }
    double x = sidebarShown;
    // -1 stands for no divider; paintEvent skips negative positions.
    sidebarDividerX_ = sidebarDivider ? x : -1;
    if (sidebarDivider) x += 1;
    double right = W - inspectorShown;
    inspectorDividerX_ = inspectorDivider ? right - 1 : -1;
    if (inspectorDivider) right -= 1;
    // The content gets what lies between the dividers. At width 1000 with panes of 260 and 300
    // fully open, it runs from 261 to 699, so it is 438 wide. Where the panes leave no room, the
    // width stops at 0.
    if (content_) content_->setGeometry(int(std::lround(x)), 0, std::max(0, int(std::lround(right - x))), h);
    if (inspector_) {
        inspector_->setGeometry(int(std::lround(W - inspectorShown)), 0, int(std::lround(widths_.inspector)),
                                h);
        inspector_->setVisible(inspectorController_->value() > 0);
    }

    // A handle appears only on a fully open pane, so no drag begins while the pane slides. One
    // already being dragged stays visible, because hiding it would end the drag through
    // VhResizeHandle::event.
    const bool sidebarHandleOn = sidebarController_->value() == 1.0 && sidebar_;
    sidebarHandle_->setVisible(sidebarHandleOn || sidebarHandle_->isDragging());
    if (sidebarHandleOn) {
        sidebarHandle_->setGeometry(int(std::floor(sidebarDividerX_ + 0.5 - kHandleWidth / 2.0)), 0,
                                    kHandleWidth, h);
        // The handle overlaps the panes on both sides of the divider and must lie above them to
        // receive the mouse.
        sidebarHandle_->raise();
    }
    const bool inspectorHandleOn = inspector_ && inspectorController_->value() == 1.0;
    inspectorHandle_->setVisible(inspectorHandleOn || inspectorHandle_->isDragging());
    if (inspectorHandleOn) {
        inspectorHandle_->setGeometry(int(std::floor(inspectorDividerX_ + 0.5 - kHandleWidth / 2.0)), 0,
                                      kHandleWidth, h);
        inspectorHandle_->raise();
    }
    update();
}

void VhSplitLayout::paintEvent(QPaintEvent*) {
    const brisquel::BqPalette palette = brisquel::BqPalette::of(this);
    const QColor colour = (palette.highContrast ? palette.dividerStrong : palette.divider).toQColor();
    QPainter painter(this);
    if (sidebarDividerX_ >= 0) painter.fillRect(QRectF(sidebarDividerX_, 0, 1, height()), colour);
    if (inspectorDividerX_ >= 0) painter.fillRect(QRectF(inspectorDividerX_, 0, 1, height()), colour);
}

void VhSplitLayout::dragStart(Side side) {
    // Starts from the width on screen, which may have been squeezed below the wanted one, so the
    // divider does not jump on the first move.
    dragStartWidth_ = side == Side::sidebar ? widths_.sidebar : widths_.inspector;
    dragAccumulated_ = 0;
    collapsedByDrag_ = false;
}

void VhSplitLayout::dragUpdate(Side side, double dx) {
    if (collapsedByDrag_) return;
    // Dragging the inspector's divider to the left widens it.
    dragAccumulated_ += side == Side::sidebar ? dx : -dx;
    // The sum is left unclamped, so the divider stays under the pointer after an overshoot. From
    // 300 with a maximum of 400, dragging +150 shows 400, and coming back by 30 gives 420, still
    // shown as 400.
    const double candidate = dragStartWidth_ + dragAccumulated_;
    const double minimum = side == Side::sidebar ? kSidebarMin : kInspectorMin;
    const double maximum = side == Side::sidebar ? kSidebarMax : kInspectorMax;
    // Just below the minimum the pane holds at its minimum; only beyond the slack does it
    // collapse. Were the minimum 200 and the slack 40, a candidate of 170 would show 200 and one
    // of 150 would collapse it.
    if (candidate >= minimum - kCollapseSlack) {
        (side == Side::sidebar ? liveSidebar_ : liveInspector_) = std::clamp(candidate, minimum, maximum);
        relayout();
        return;
    }
    // Ends this drag's effect: further moves are ignored, the callback runs once, and dragEnd
    // reports no width.
    collapsedByDrag_ = true;
    const auto& callback = side == Side::sidebar ? onSidebarVisibleChanged_ : onInspectorVisibleChanged_;
    if (callback) runtime::runGuarded(runtime::area::varnholt, u"pane visibility", [&] { callback(false); });
}

void VhSplitLayout::dragEnd(Side side) {
    if (collapsedByDrag_) return;
    const std::optional<double>& live = side == Side::sidebar ? liveSidebar_ : liveInspector_;
    const auto& callback = side == Side::sidebar ? onSidebarWidthChanged_ : onInspectorWidthChanged_;
    // A press without movement reports a width as well: the live one if an earlier drag left it,
    // otherwise the width at the start.
    if (callback)
        runtime::runGuarded(runtime::area::varnholt, u"pane width",
                            [&] { callback(live.value_or(dragStartWidth_)); });
}

}  // namespace pebbla::varnholt
