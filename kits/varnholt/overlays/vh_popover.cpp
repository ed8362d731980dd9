/*
 * Opens popovers and tooltips as routes on the overlay host, and measures, animates and paints
 * what they show. A popover starts as an empty frame: it is pushed first, then settled into its
 * overlay, and then gets its content and a second layout, because the content builder needs the
 * finished route. One animation controller drives the frame's entry (mask, opacity, shadow) and a
 * second one blends its colours when the palette changes. A tooltip hint filters its control's
 * events, waits on a timer and keeps the route of the bubble it opened, so that it can dismiss it.
 */
#include "kits/varnholt/overlays/vh_popover.h"

#include "kits/brisquel/scope/bq_motion.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "kits/varnholt/overlays/vh_surface_shadow.h"
#include "kits/varnholt/vh_motion.h"
#include "l10n/varnholt_localizations.h"
#include "platform/runtime/boundary.h"

#include <QEasingCurve>
#include <QEvent>
#include <QFontMetricsF>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

namespace pebbla::varnholt {

using brisquel::BqColor;
using brisquel::BqPalette;
using brisquel::BqRoute;

// For a 300x200 overlay, a requested width of 320 and content 500 high, the result is 284x184. The
// outer max with 0 matters for overlays smaller than 16 px, where the subtraction goes negative
// and std::clamp would get an upper bound below its lower one.
QSize popoverSize(const QSize& overlay, int requestedWidth, int contentHeight) {
    const int width = std::max(0, std::min(requestedWidth, overlay.width() - 16));
    const int maxHeight = std::max(0, std::min(kPopoverMaxHeight, overlay.height() - 16));
    return {width, std::clamp(contentHeight, 0, maxHeight)};
}

// Example: overlay 400x300, size 200x100, anchor at (350, 220) sized 40x20. Below would be y 244
// and end at 344, past the limit of 292; above gives y 116, which fits. The left edge 350 is
// pulled back to 192, so the result is (192, 116).
QPoint popoverPosition(const QSize& overlay, const QSize& size, const QRect& anchor) {
    const int W = overlay.width();
    const int H = overlay.height();
    const int w = size.width();
    const int h = size.height();
    // QRect's bottom() is one short of the edge; the anchor's edge is top + height.
    const int anchorBottom = anchor.top() + anchor.height();
    const int below = anchorBottom + 4;
    const int above = anchor.top() - 4 - h;
    const bool belowFits = anchorBottom + 4 + h <= H - 8;
    const bool aboveFits = above >= 8;
    const int y = belowFits ? below : (aboveFits ? above : below);
    // The inner max keeps each upper bound at 8 or more, as std::clamp requires. A popover too
    // large for the overlay therefore sits at 8 and runs over the far edge.
    return {std::clamp(anchor.left(), 8, std::max(8, W - w - 8)), std::clamp(y, 8, std::max(8, H - h - 8))};
}

namespace {
// The curve starts at (0, 0) implicitly and ends at (1, 1), so the arguments are just the two
// control points.
QEasingCurve cubic(double x1, double y1, double x2, double y2) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

QPainterPath roundedPath(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}
}  // namespace

// ---- VhPopoverFrame ----

VhPopoverLook VhPopoverLook::of(const BqPalette& palette) {
    VhPopoverLook look;
    look.background = palette.background;
    look.border = palette.highContrast ? palette.text : palette.text.withAlpha(0.14);
    look.borderWidth = palette.highContrast ? 1.5 : 1.0;
    // The zero alpha in high contrast makes the shadow widget hide itself, since it shows only
    // when some shadow colour has an alpha above 0. The full-strength, thicker border then marks
    // the edge alone.
    look.shadow = palette.highContrast ? palette.text.withAlpha(0) : palette.text.withAlpha(0.3);
    return look;
}

// The border width is blended like the colours: halfway between 1.0 and 1.5 it is 1.25.
VhPopoverLook VhPopoverLook::lerp(const VhPopoverLook& a, const VhPopoverLook& b, double t) {
    return {BqColor::lerp(a.background, b.background, t), BqColor::lerp(a.border, b.border, t),
            a.borderWidth + (b.borderWidth - a.borderWidth) * t, BqColor::lerp(a.shadow, b.shadow, t)};
}

VhPopoverFrame::VhPopoverFrame(QWidget* content, QString semanticsLabel, int width, bool animate,
                               QWidget* parent)
    : QWidget(parent),
      content_(content),
      width_(width),
      entry_(new brisquel::BqAnimationController(kPopoverDuration, animate ? 0.0 : 1.0, this)),
      opacity_(new QGraphicsOpacityEffect(this)),
      surfaceChange_(new brisquel::BqAnimationController(kPopoverSurfaceChange, 1.0, this)) {
    setObjectName(QStringLiteral("vh-popover"));
    // This look is provisional, as the frame may not have a parent yet; settleInOverlay() reads
    // the palette again once it does.
    from_ = to_ = VhPopoverLook::of(BqPalette::of(this));
    setAccessibleName(semanticsLabel);
    setAttribute(Qt::WA_NoSystemBackground);
    auto* layout = new QVBoxLayout(this);
    // The 1 px margin on each side is the 2 px that sizeHint() and the placement callback take off
    // the width and add to the height. Change them together.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    if (content_) layout->addWidget(content_);
    setGraphicsEffect(opacity_);
    connect(
        entry_, &brisquel::BqAnimationController::valueChanged, this,
        runtime::guarded(runtime::area::varnholt, u"popover entry animation", [this] { applyProgress(); }));
    connect(surfaceChange_, &brisquel::BqAnimationController::valueChanged, this,
            runtime::guarded(runtime::area::varnholt, u"popover surface animation", [this] {
                // The shadow's colour comes from look(), so it has to be fetched again on each
                // step of the colour change.
                if (shadow_) shadow_->refresh();
                update();
            }));
    brisquel::BqThemeHub::restyleOnChange(this, [this] { onScopeChanged(); });
    entryPending_ = animate;
    // Sets the starting state before the first paint: fully transparent when the entry will
    // animate, or complete with the effect switched off when it will not.
    applyProgress();
}

// The flag is cleared before the animation starts, so hiding and showing the frame again does not
// replay the entry. Without animation it was never set and the controller stays at 1.
void VhPopoverFrame::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!entryPending_) return;
    entryPending_ = false;
    entry_->forward(0.0);
}

// Needs a non-null widget, which the layout reparents to the frame. The frame may be on screen
// already, and a widget reparented into a visible parent stays hidden until it is shown.
void VhPopoverFrame::setContent(QWidget* content) {
    content_ = content;
    static_cast<QVBoxLayout*>(layout())->addWidget(content);
    content->show();
}

double VhPopoverFrame::progress() const {
    return entry_->value();
}

// The content is measured inside the 1 px margins: with a width of 240 it gets 238, and a content
// height of 100 gives 240x102. An empty frame reports a height of 2.
QSize VhPopoverFrame::sizeHint() const {
    const int height = content_ ? (content_->hasHeightForWidth() ? content_->heightForWidth(width_ - 2)
                                                                 : content_->sizeHint().height())
                                : 0;
    return {width_, height + 2};
}

VhPopoverLook VhPopoverFrame::look() const {
    static const QEasingCurve ease = cubic(0.4, 0.0, 0.2, 1.0);
    const double t = surfaceChange_->value();
    // At rest the target is returned exactly, without going through the curve. onScopeChanged()
    // relies on this to start a new change from the settled look.
    return t >= 1 ? to_ : VhPopoverLook::lerp(from_, to_, ease.valueForProgress(t));
}

// Must run after the push: the shadow is created as a sibling, so attach() returns null while the
// frame has no parent. Setting settled_ is what lets later palette changes animate instead of
// applying at once.
void VhPopoverFrame::settleInOverlay() {
    from_ = to_ = VhPopoverLook::of(BqPalette::of(this));
    surfaceChange_->jumpTo(1.0);
    settled_ = true;
    if (!shadow_) {
        // The shadow is owned by the frame's parent and goes away through deleteLater, so it can
        // still ask for a shape after the frame is gone. It then gets an empty one, which draws
        // nothing.
        QPointer<VhPopoverFrame> self(this);
        shadow_ = VhSurfaceShadow::attach(this, [self]() {
            VhSurfaceShape shape;
            if (!self) return shape;
            // The height follows the same factor as the mask in applyProgress(), so the shadow
            // grows downward together with the visible part.
            shape.rect = QRectF(0, 0, self->width(), self->height() * self->visibleFactor());
            shape.radius = 8;
            const BqColor colour = self->look().shadow;
            shape.shadows = VhSurfaceShadow::atElevation(colour, kPopoverElevation);
            // The frame's opacity effect does not reach a sibling widget, so the fade has to be
            // passed on to the shadow separately.
            shape.opacity = self->entryOpacity();
            return shape;
        });
    }
    update();
}

void VhPopoverFrame::onScopeChanged() {
    const VhPopoverLook next = VhPopoverLook::of(BqPalette::of(this));
    if (!settled_) {
        from_ = to_ = next;
        update();
        return;
    }
    // A restyle that leaves the colours alone must not restart the animation.
    if (next == to_) return;
    // Read before to_ is overwritten. In the middle of a change this captures the blend on screen,
    // so a second palette change carries on from there without a jump; with to_ set first, look()
    // would already use the new target.
    from_ = look();
    to_ = next;
    // With reduced motion the duration comes back as zero, and the controller goes straight to its
    // end value.
    if (reducedMotionDuration(this, kPopoverSurfaceChange).count() == 0) {
        surfaceChange_->jumpTo(1.0);
    } else {
        surfaceChange_->forward(0.0);
    }
    if (shadow_) shadow_->refresh();
    update();
}

// The share of the frame's height that is uncovered. The curve rises steeply at first, so most of
// the frame shows early in the entry.
double VhPopoverFrame::visibleFactor() const {
    static const QEasingCurve grow = cubic(0.05, 0.7, 0.1, 1.0);
    const double t = entry_->value();
    return t >= 1 ? 1.0 : grow.valueForProgress(t);
}

double VhPopoverFrame::entryOpacity() const {
    static const QEasingCurve fade = cubic(0.0, 0.0, 0.58, 1.0);
    const double t = entry_->value();
    // The fade uses the first 60 % of the entry: progress 0.3 is the fade's midpoint, and from 0.6
    // on the frame is opaque while it may still be growing.
    return t >= 1 ? 1.0 : fade.valueForProgress(std::min(t / 0.6, 1.0));
}

// Brings effect, mask and shadow in line with the entry controller and the current size. It runs
// at construction, on each animation step and on each resize.
void VhPopoverFrame::applyProgress() {
    const double t = entry_->value();
    opacity_->setOpacity(entryOpacity());
    // An enabled effect renders the frame and its children through an offscreen pixmap, so it is
    // switched off once the entry is complete.
    opacity_->setEnabled(t < 1);
    const double factor = visibleFactor();
    // Clipped to the rounded shape, and during the entry to its top part, which grows downward.
    const QRectF visible(0, 0, width(), height() * factor);
    // With a height of 200 and a factor of 0.5, the rounded outline is cut to its top 100 px. The
    // rounding always follows the full frame, so the lower corners appear only as the cut reaches
    // them.
    QPainterPath clip = roundedPath(rect(), 8).intersected([&] {
        QPainterPath p;
        p.addRect(visible);
        return p;
    }());
    // The mask clips the child widgets as well as the frame's own painting, and keeps the mouse
    // off the part not uncovered yet.
    setMask(QRegion(clip.toFillPolygon().toPolygon()));
    if (shadow_) shadow_->refresh();
    update();
}

// The mask is computed from the size; without this a frame that grows would stay cut to its old
// outline.
void VhPopoverFrame::resizeEvent(QResizeEvent*) {
    applyProgress();
}

void VhPopoverFrame::paintEvent(QPaintEvent*) {
    // Taken once, so background, border and width belong to the same moment of a colour change.
    const VhPopoverLook shown = look();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double border = shown.borderWidth;
    p.setBrush(shown.background.toQColor());
    p.setPen(QPen(shown.border.toQColor(), border));
    // The pen is centred on its path. Moving the path in by half the width, 0.75 for a 1.5 border,
    // keeps the whole stroke inside the widget.
    const double inset = border / 2;
    p.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 8, 8);
}

// ---- opening ----

BqRoute pushAnchoredPopover(QWidget* context, std::optional<QRect> anchor, VhPopoverBuilder builder,
                            QString semanticsLabel, int width) {
    // The empty route tests false, which showAnchoredPopover() turns into an empty result.
    if (!context || !builder) return {};
    auto& host = brisquel::BqOverlayHost::of(context);
    QWidget* window = context->window();
    // The anchor is converted again at every layout, so the popover follows its control when the window
    // is resized; the last known place is kept when the control goes away.
    QPointer<QWidget> place(context);
    // The last rectangle is held by shared pointer because the callback gets copied into other
    // callables, and the copies have to share one remembered place.
    auto anchorInOverlay = [place, anchor, window, last = std::make_shared<QRect>()]() {
        // mapTo() needs the window to be an ancestor, so a control that has moved to another
        // window counts as gone.
        if (place && place->window() == window) {
            const QRect local = anchor.value_or(QRect(QPoint(0, 0), place->size()));
            // Both corners are mapped, the second from left + width and top + height. An 80x24
            // anchor whose top left lands on (110, 55) gets (190, 79) as its far corner and keeps
            // its size of 80x24.
            const QPoint topLeft = place->mapTo(window, local.topLeft());
            const QPoint bottomRight =
                place->mapTo(window, local.topLeft() + QPoint(local.width(), local.height()));
            *last = QRect(topLeft, QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y()));
        }
        return *last;
    };
    // The animation setting is read from the context, since the new frame has no place in the
    // widget tree to read it from.
    auto* frame = new VhPopoverFrame(nullptr, semanticsLabel, width, !brisquel::animationsDisabled(context));
    QPointer<VhPopoverFrame> weakFrame(frame);
    brisquel::BqRouteOptions options;
    options.kind = brisquel::BqRouteKind::popover;
    options.barrier = {BqColor::transparent(), true, l10n::VarnholtLocalizations::of(context).close()};
    options.openedFrom = context;
    options.placement = [weakFrame, width, anchorInOverlay](const QSize& overlay, const QSize&) {
        int contentHeight = 0;
        if (weakFrame && weakFrame->content()) {
            QWidget* c = weakFrame->content();
            // The height is measured at the width the popover will really get. If 320 is requested
            // in a 300 px overlay, the frame is 284 wide and the content is measured at 282. The
            // second popoverSize() call then limits the height.
            const int w = popoverSize(overlay, width, 0).width() - 2;
            contentHeight = (c->hasHeightForWidth() ? c->heightForWidth(w) : c->sizeHint().height()) + 2;
        }
        const QSize size = popoverSize(overlay, width, contentHeight);
        return QRect(popoverPosition(overlay, size, anchorInOverlay()), size);
    };
    BqRoute route = host.push(frame, options);
    frame->settleInOverlay();
    // The content is built once the route exists, so it can close its own popover.
    QWidget* content = builder(route);
    if (content && weakFrame && route.isOpen()) {
        weakFrame->setContent(content);
        // Layouts before this point saw an empty frame and gave it a height of 0; this one
        // measures the real content.
        host.relayout();
        // Focus goes to the content itself if it accepts any, else to the next widget in the focus
        // chain. The chain runs on past the content, so the ancestor check keeps focus from
        // landing outside the popover.
        if (content->focusPolicy() != Qt::NoFocus) {
            content->setFocus(Qt::OtherFocusReason);
        } else if (QWidget* first = content->nextInFocusChain(); first && content->isAncestorOf(first)) {
            first->setFocus(Qt::TabFocusReason);
        }
    } else {
        delete content;
    }
    return route;
}

QCoro::Task<std::optional<QVariant>> showAnchoredPopover(QWidget* context, std::optional<QRect> anchor,
                                                         VhPopoverBuilder builder, QString semanticsLabel,
                                                         int width) {
    BqRoute route =
        pushAnchoredPopover(context, anchor, std::move(builder), std::move(semanticsLabel), width);
    // A popover that could not be opened gives the same empty result as one that was dismissed.
    if (!route) co_return std::nullopt;
    auto result = route.result();
    co_return co_await result;
}

// ---- TooltipHint ----

namespace {
// The tooltip's own bubble: the message, two spaces, then the key caps in muted text, wrapping as one
// text. It keeps room around itself for its shadow, since the layer clips what lies outside it.
class TooltipBubble : public QWidget {
  public:
    TooltipBubble(QString message, QString keys, bool hiddenFromAccessibility)
        : message_(std::move(message)), keys_(std::move(keys)) {
        setObjectName(QStringLiteral("vh-tooltip"));
        setAttribute(Qt::WA_NoSystemBackground);
        // A hidden bubble just gets no accessible name.
        if (!hiddenFromAccessibility) setAccessibleName(text());
    }
    // A long text wraps at this width instead of running past the window's edge.
    static constexpr int kMaxTextWidth = 320;
    // Static, because the placement callback needs it without a bubble at hand. sizeHint(),
    // bubble() and that callback must use the same value, or the box would be drawn away from its
    // computed position.
    static int shadowRoom() { return VhSurfaceShadow::reachOf(BqPalette::builtInLight().elevationShadows()); }

    QSize sizeHint() const override {
        const auto look = brisquel::BqScope::themeOf(this).tooltip;
        const QSizeF text = laidOut()->boundingRect().size();
        // Rounded up so that no fraction of the text is cut off. Text 100.2 wide with a padding of
        // 8 and a room of 10 gives 117 + 1 + 20 = 138.
        return {int(std::ceil(text.width() + 2 * look.paddingHorizontal)) + 1 + 2 * shadowRoom(),
                int(std::ceil(text.height() + 2 * look.paddingVertical)) + 2 * shadowRoom()};
    }
    // Used for both measuring and drawing, so the two agree on where lines break.
    QFont font() const { return brisquel::BqTypography::small12(this).font; }
    // The bubble itself, inside the shadow's room.
    QRectF bubble() const {
        const int room = shadowRoom();
        return QRectF(rect()).adjusted(room, room, -room, -room);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const auto theme = brisquel::BqScope::themeOf(this);
        const auto& look = theme.tooltip;
        const BqPalette palette = BqPalette::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = bubble();
        VhSurfaceShadow::paint(p,
                               VhSurfaceShape{QRectF(QPointF(0, 0), box.size()), look.cornerRadius,
                                              palette.elevationShadows(), 1},
                               box.topLeft());
        p.setBrush(look.fill.toQColor());
        // A pen of width 0 still draws a hairline in Qt, so a look without a border needs NoPen.
        p.setPen(look.borderWidth > 0 ? QPen(look.border.toQColor(), look.borderWidth) : QPen(Qt::NoPen));
        const double inset = look.borderWidth / 2;
        p.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), look.cornerRadius, look.cornerRadius);
        auto layout = laidOut();
        QTextLayout::FormatRange keys;
        // The muted range starts right after the message and includes the two spaces. For "Copy"
        // and "Ctrl+C" it starts at 4 and is 8 long. Without keys the length is 0 and no range is
        // passed.
        keys.start = int(message_.size());
        keys.length = int(text().size() - message_.size());
        keys.format.setForeground(palette.mutedText.toQColor());
        p.setPen(look.text.toQColor());
        layout->draw(
            &p, box.topLeft() + QPointF(look.paddingHorizontal, look.paddingVertical),
            keys.length > 0 ? QList<QTextLayout::FormatRange>{keys} : QList<QTextLayout::FormatRange>{});
    }

  private:
    QString text() const { return keys_.isEmpty() ? message_ : message_ + QStringLiteral("  ") + keys_; }
    std::unique_ptr<QTextLayout> laidOut() const {
        auto layout = std::make_unique<QTextLayout>(text(), font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout->setTextOption(option);
        const QFontMetricsF fm(font());
        // The extra pixel keeps a short text from wrapping through rounding. A text measuring 150
        // is laid out at 151, one measuring 1000 at 320.
        const double width = std::min<double>(kMaxTextWidth, fm.horizontalAdvance(text()) + 1);
        double y = 0;
        layout->beginLayout();
        // createLine() returns an invalid line once the text is used up. The width must be set
        // before the height is read, because setting it is what lays out the line.
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout->endLayout();
        return layout;
    }

    QString message_;
    QString keys_;
};
}  // namespace

runtime::Scheduler& tooltipScheduler(const QWidget* place) {
    return brisquel::BqScope::schedulerOf(place);
}

BqRoute showTooltipBubble(QWidget* place, const QRect& rect, const QString& message, const QString& keys,
                          bool hiddenFromAccessibility) {
    if (!place) return {};
    auto* bubble = new TooltipBubble(message, keys, hiddenFromAccessibility);
    QWidget* window = place->window();
    // Computed once, unlike a popover's anchor: a later layout keeps the bubble at this point even
    // if the control has moved.
    const QPoint below = place->mapTo(window, QPoint(rect.left(), rect.top() + rect.height()));
    brisquel::BqRouteOptions options;
    options.kind = brisquel::BqRouteKind::tooltip;
    options.openedFrom = place;
    options.placement = [below](const QSize& overlay, const QSize& preferred) {
        // Placed by its bubble; the shadow's room around it may reach past the window's margins.
        const int room = TooltipBubble::shadowRoom();
        // The preferred size includes the shadow's room, so that is removed before the margins
        // apply. expandedTo() keeps the result from going negative in a tiny overlay.
        const QSize bubble = (preferred - QSize(2 * room, 2 * room))
                                 .boundedTo(overlay - QSize(16, 16))
                                 .expandedTo(QSize(0, 0));
        const int x = std::clamp(below.x(), 8, std::max(8, overlay.width() - bubble.width() - 8));
        int y = below.y() + 4;
        // A bubble that does not fit is pushed up instead of flipped above the control. In a 300
        // px high overlay, a 24 px bubble meant for y 294 lands at 268 and may cover the control.
        if (y + bubble.height() > overlay.height() - 8)
            y = std::max(8, overlay.height() - bubble.height() - 8);
        return QRect(QPoint(x - room, y - room), bubble + QSize(2 * room, 2 * room));
    };
    return brisquel::BqOverlayHost::of(place).push(bubble, options);
}

TooltipHint::TooltipHint(QWidget* control, QString message, std::optional<VhPlatformShortcut> shortcut,
                         bool kitOwned)
    : QObject(control),
      control_(control),
      message_(std::move(message)),
      shortcut_(shortcut),
      kitOwned_(kitOwned) {
    // Makes Qt send the control the hover events that eventFilter() handles beside Enter and
    // Leave.
    control->setAttribute(Qt::WA_Hover);
    control->installEventFilter(this);
}

// The timer's callback holds a bare pointer to this object, so it must not outlive it. Dismissing
// the route takes down a bubble that is still open.
TooltipHint::~TooltipHint() {
    timer_.cancel();
    route_.dismiss();
}

// Takes effect at the next showing, as an open bubble holds its own copy of the text.
void TooltipHint::setMessage(QString message) {
    message_ = std::move(message);
}
void TooltipHint::setShortcut(std::optional<VhPlatformShortcut> shortcut) {
    shortcut_ = shortcut;
}

QString TooltipHint::text() const {
    if (!shortcut_ || !control_) return message_;
    return message_ + QStringLiteral("  ") + shortcutText(*shortcut_, control_.data());
}

// Also called when nothing is pending or open, since each press or leave event ends up here
// without a check.
void TooltipHint::hideNow() {
    timer_.cancel();
    route_.dismiss();
    route_ = {};
}

bool TooltipHint::eventFilter(QObject* watched, QEvent* event) {
    if (watched != control_) return false;
    switch (event->type()) {
        case QEvent::Enter:
        case QEvent::HoverEnter:
            // One arrival of the pointer can bring both Enter and HoverEnter; the active timer
            // makes the second a no-op instead of restarting the delay.
            if (!timer_.active() && !route_.isOpen() && !message_.isEmpty()) {
                timer_ = tooltipScheduler(control_).singleShot(kTooltipDelay, [this] { showNow(); });
            }
            break;
        case QEvent::Leave:
        case QEvent::HoverLeave:
        // A press also cancels a pending tooltip, and it takes a new enter event to start the
        // delay again.
        case QEvent::MouseButtonPress:
        case QEvent::Hide:
        case QEvent::WindowDeactivate:
            hideNow();
            break;
        default:
            break;
    }
    // The event is only observed, so the control still handles it.
    return false;
}

void TooltipHint::showNow() {
    // Checked again because the control may have been hidden or the message cleared during the
    // delay.
    if (!control_ || !control_->isVisible() || message_.isEmpty()) return;
    const QString keys = shortcut_ ? shortcutText(*shortcut_, control_.data()) : QString();
    route_ = showTooltipBubble(control_, control_->rect(), message_, keys, kitOwned_);
}

}  // namespace pebbla::varnholt
