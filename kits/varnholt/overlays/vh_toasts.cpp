/*
 * Queues short notices and shows them as a column of widgets in one overlay layer. The queue's
 * list is the source of truth: showing or dismissing publishes a changed copy, which stores the
 * list, lets the stack match its widgets to it by id, and then signals the change. Timers, close
 * buttons and actions come back to the queue with an id, so a late or repeated dismissal finds
 * nothing and does nothing. Showing a notice opens the layer before publishing, because the stack
 * is what creates the widgets; dismissing the last one removes the layer.
 */
#include "kits/varnholt/overlays/vh_toasts.h"

#include "kits/brisquel/icons/bq_icons.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/overlays/vh_surface_shadow.h"
#include "l10n/varnholt_localizations.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace pebbla::varnholt {

using brisquel::BqColor;
using brisquel::BqIcons;
using brisquel::BqPalette;
using brisquel::BqRoute;
namespace BqTypography = brisquel::BqTypography;

namespace {
constexpr int kPad = 12;
constexpr int kIcon = 16;
constexpr int kGap = 8;
constexpr int kEdge = 16;
// The room the stack keeps around its toasts for their shadows: the layer takes input wherever it lies,
// and what lies outside it is not drawn.
int shadowRoom() {
    // Measured from one fixed palette instead of the widget's own, so the size hint, the
    // arrangement and the layer's placement all work with the same number.
    return VhSurfaceShadow::reachOf(BqPalette::builtInLight().elevationShadows());
}

BqIcons iconOf(VhToastKind kind) {
    switch (kind) {
        case VhToastKind::success:
            return BqIcons::success;
        case VhToastKind::error:
            return BqIcons::warning;
        case VhToastKind::info:
            break;
    }
    return BqIcons::info;
}

// The text cut to `maxLines` lines at `width`; the last kept line ends in an ellipsis when cut.
QString cutToLines(const QString& text, const QFont& font, double width, int maxLines) {
    if (width <= 0 || maxLines <= 0) return text;
    // The text layout breaks lines only at the Unicode line separator.
    const QString laid = QString(text).replace(QChar('\n'), QChar::LineSeparator);
    QTextLayout layout(laid, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    std::vector<std::pair<int, int>> lines;  // start, length
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        lines.emplace_back(line.textStart(), line.textLength());
    }
    layout.endLayout();
    // Text that fits goes back with its own line breaks, and the label wraps it again itself.
    if (int(lines.size()) <= maxLines) return text;
    QStringList kept;
    for (int i = 0; i < maxLines - 1; ++i) kept << laid.mid(lines[i].first, lines[i].second).trimmed();
    // Everything from the last kept line on is joined before it is measured: four one-letter lines
    // a, b, c, d with a limit of three leave "c d" as the last line, elided only if that is wider
    // than `width`.
    QString rest = laid.mid(lines[maxLines - 1].first).simplified();
    kept << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
    return kept.join(QChar('\n'));
}
}  // namespace

// The column of toasts in the bottom-right corner, newest at the bottom.
class VhToastStack : public QWidget {
  public:
    explicit VhToastStack(VhToastQueue& queue) : queue_(queue) {
        setObjectName(QStringLiteral("vh-toast-stack"));
        setAttribute(Qt::WA_NoSystemBackground);
    }

    // A toast that is still listed keeps its widget, and with it the running timer and hover
    // state; the others are created or dropped.
    void sync(const std::vector<VhToast>& toasts) {
        std::map<qint64, VhToastWidget*> kept;
        for (const auto& t : toasts) {
            auto it = widgets_.find(t.id);
            if (it != widgets_.end() && it->second) {
                kept[t.id] = it->second;
            } else {
                auto* w = new VhToastWidget(queue_, t, this);
                // A child added to a parent that is already visible stays hidden until it is
                // shown.
                w->show();
                kept[t.id] = w;
            }
        }
        for (auto& [id, w] : widgets_) {
            if (w && !kept.count(id)) {
                w->hide();
                // The dismissal may come from this toast's own button, whose handler is still
                // running, so deletion waits for the event loop.
                w->deleteLater();
            }
        }
        widgets_.clear();
        for (auto& [id, w] : kept) widgets_[id] = w;
        order_.clear();
        for (const auto& t : toasts) order_.push_back(t.id);
        arrange();
        // The size hint has changed with the toasts, so the host must place the layer again.
        if (auto* host = brisquel::BqOverlayHost::find(this)) host->relayout();
    }

    VhToastWidget* widgetFor(qint64 id) const {
        auto it = widgets_.find(id);
        return it == widgets_.end() ? nullptr : it->second.data();
    }

    // Each toast adds its height and a gap, and the last gap is taken off again: two toasts of 52
    // give 120 - 8 = 112, plus the shadow room on both sides.
    QSize sizeHint() const override {
        int h = 0;
        for (qint64 id : order_) {
            if (auto* w = widgetFor(id)) h += w->heightForWidth(kToastWidth) + kGap;
        }
        const int room = shadowRoom();
        return {kToastWidth + 2 * room, std::max(0, h - kGap) + 2 * room};
    }

  protected:
    void resizeEvent(QResizeEvent*) override { arrange(); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const auto shadows = BqPalette::of(this).elevationShadows();
        for (qint64 id : order_) {
            auto* w = widgetFor(id);
            if (!w || !w->isVisible()) continue;
            VhSurfaceShadow::paint(p, VhSurfaceShape{QRectF(0, 0, w->width(), w->height()), 8, shadows, 1},
                                   QPointF(w->pos()));
        }
    }

  private:
    void arrange() {
        const int room = shadowRoom();
        int y = room;
        for (qint64 id : order_) {
            auto* w = widgetFor(id);
            if (!w) continue;
            const int h = w->heightForWidth(kToastWidth);
            // Placed from the right edge, so a layer too narrow for a toast cuts its left side
            // first. A changed size makes the toast lay out its parts.
            w->setGeometry(width() - room - kToastWidth, y, kToastWidth, h);
            y += h + kGap;
        }
        // The stack paints the shadows itself, so they must be redrawn when the toasts move.
        update();
    }

    VhToastQueue& queue_;
    std::map<qint64, QPointer<VhToastWidget>> widgets_;
    std::vector<qint64> order_;
};

// ---- VhToastQueue ----

VhToastQueue::VhToastQueue(runtime::Scheduler& scheduler, QObject* parent)
    : QObject(parent), scheduler_(scheduler) {}

VhToastQueue::~VhToastQueue() {
    // The toasts' timers and buttons point at this queue: they go with it, not with a later event.
    QPointer<VhToastStack> stack = stack_;
    // This clears `stack_`, which is why the pointer was copied first. The copy turns null if
    // closing the layer already destroyed the stack, and deleting null does nothing.
    removeOverlay();
    delete stack.data();
}

// Returns -1 without a context; real ids count up from 0.
qint64 VhToastQueue::show(QWidget* context, QString message, VhToastOptions options) {
    if (!context) return -1;
    auto& overlay = brisquel::BqOverlayHost::of(context);
    VhToast toast;
    toast.id = nextId_++;
    toast.message = std::move(message);
    toast.onAction = std::move(options.onAction);
    toast.actionLabel = std::move(options.actionLabel);
    toast.kind = options.kind;
    toast.duration = options.duration;
    const qint64 id = toast.id;

    std::vector<VhToast> next = toasts_;
    next.push_back(std::move(toast));
    // The list runs from oldest to newest, so a fourth toast pushes out the first. Its widget goes
    // when the list is published.
    if (int(next.size()) > maxVisible) next.erase(next.begin(), next.end() - maxVisible);

    // One layer serves one host. Moving to another keeps the list, so the new stack builds fresh
    // widgets for the older toasts too, and their timers start over.
    if (layer_.isOpen() && overlay_ != &overlay) removeOverlay();
    if (!layer_.isOpen()) {
        overlay_ = &overlay;
        auto* stack = new VhToastStack(*this);
        stack_ = stack;
        QPointer<VhToastStack> weak(stack);
        brisquel::BqRouteOptions routeOptions;
        routeOptions.kind = brisquel::BqRouteKind::toastLayer;
        routeOptions.openedFrom = context;
        routeOptions.placement = [weak](const QSize& size, const QSize&) {
            const QSize stackSize = weak ? weak->sizeHint() : QSize();
            // The toasts keep their distance from the window's edges; their shadows' room reaches past it.
            const int room = shadowRoom();
            const int w = std::min(stackSize.width(), std::max(0, size.width() - 2 * kEdge + 2 * room));
            const int h = std::min(stackSize.height(), std::max(0, size.height() - 2 * kEdge + 2 * room));
            // With a room of 20, a window of 1000 by 800 and a stack of 400 by 92, the layer
            // starts at (604, 712). Its toast then ends at 984 and 784, 16 short of both window
            // edges.
            return QRect(size.width() - kEdge + room - w, size.height() - kEdge + room - h, w, h);
        };
        layer_ = overlay.push(stack, routeOptions);
        layer_.onClosed([this, weak](const BqRoute::Result&) {
            // By the time an old layer reports that it closed, a new stack may have taken its
            // place and must not be cleared.
            if (stack_ == weak) stack_ = nullptr;
        });
    }
    publish(std::move(next));
    if (auto* w = widgetFor(id); w && QAccessible::isActive()) {
        // Qt 6.4 has no polite announcement; an alert on the new toast is what screen readers pick up.
        QAccessibleEvent event(w, QAccessible::Alert);
        QAccessible::updateAccessibility(&event);
    }
    return id;
}

void VhToastQueue::dismiss(qint64 id) {
    const auto it =
        std::find_if(toasts_.begin(), toasts_.end(), [id](const VhToast& t) { return t.id == id; });
    // The timer, the close button and the action can all name the same toast; whichever comes
    // second ends here.
    if (it == toasts_.end()) return;
    std::vector<VhToast> next = toasts_;
    next.erase(next.begin() + (it - toasts_.begin()));
    publish(std::move(next));
    // Checked on the member after publishing, since a listener to the change signal may have
    // queued a new toast that still needs the layer.
    if (toasts_.empty()) removeOverlay();
}

void VhToastQueue::dismissAll() {
    publish({});
    removeOverlay();
}

void VhToastQueue::removeOverlay() {
    // The members are cleared before the layer is dismissed, so anything that runs while it closes
    // sees a queue without a layer. The list of toasts is left as it is.
    BqRoute layer = layer_;
    layer_ = {};
    stack_ = nullptr;
    overlay_ = nullptr;
    layer.dismiss();
}

VhToastWidget* VhToastQueue::widgetFor(qint64 id) const {
    return stack_ ? stack_->widgetFor(id) : nullptr;
}

void VhToastQueue::publish(std::vector<VhToast> toasts) {
    toasts_ = std::move(toasts);
    // The widgets are matched before the signal goes out, so listeners find the list and
    // `widgetFor` in agreement.
    if (stack_) stack_->sync(toasts_);
    emit toastsChanged();
}

// ---- VhToastWidget ----

VhToastWidget::VhToastWidget(VhToastQueue& queue, VhToast toast, QWidget* parent)
    : QWidget(parent), queue_(queue), toast_(std::move(toast)) {
    setObjectName(QStringLiteral("vh-toast"));
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_Hover);
    setAccessibleName(toast_.message);
    setAccessibleDescription(QStringLiteral("alert"));
    const auto& kit = l10n::VarnholtLocalizations::of(parent ? parent : this);

    text_ = new QLabel(this);
    text_->setObjectName(QStringLiteral("vh-toast-message"));
    text_->setTextFormat(Qt::PlainText);
    text_->setWordWrap(true);
    text_->setFont(BqTypography::body14(parent ? parent : this).font);

    // The handlers hold the queue and the id, not this widget, and the queue looks the toast up
    // again on each call.
    const qint64 id = toast_.id;
    VhToastQueue* q = &queue_;
    if (toast_.onAction) {
        // Shared, because copies of the handler must all see the same flag.
        auto acted = std::make_shared<bool>(false);
        action_ = new VhButton(
            toast_.actionLabel.value_or(kit.toastDefaultActionLabel()),
            [q, id, acted, action = toast_.onAction] {
                // The toast goes away with its action: a second press before that
                // happens must not run the action again.
                if (*acted) return;
                *acted = true;
                action();
                q->dismiss(id);
            },
            VhButtonKind::text, this);
        action_->setObjectName(QStringLiteral("vh-toast-action"));
    }
    close_ = new VhIconButton(
        BqIcons::close, kit.toastCloseLabel(), [q, id] { q->dismiss(id); }, 28, this);
    close_->setObjectName(QStringLiteral("vh-toast-close"));
    brisquel::BqThemeHub::restyleOnChange(this, [this] {
        style_ = VhToastStyle::of(BqPalette::of(this));
        // The label draws its own text and takes its colour from the palette; the rest is painted
        // from `style_`.
        QPalette pal = text_->palette();
        pal.setColor(QPalette::WindowText, style_.text.toQColor());
        text_->setPalette(pal);
        update();
    });
    // Cuts the message now, so `shownMessage` is right before the first resize.
    layoutParts(kToastWidth);
    startTimer();
}

VhToastWidget::~VhToastWidget() {
    timer_.cancel();
}

void VhToastWidget::startTimer() {
    // Replaces a running timer, so each start counts the full duration again. With 5000 ms, a
    // toast left after four seconds of waiting and a hover stays another five.
    timer_.cancel();
    if (toast_.duration.count() <= 0) return;
    VhToastQueue* q = &queue_;
    const qint64 id = toast_.id;
    timer_ = queue_.scheduler().singleShot(toast_.duration, [q, id] { q->dismiss(id); });
}

void VhToastWidget::enterEvent(QEnterEvent* event) {
    timer_.cancel();
    QWidget::enterEvent(event);
}

void VhToastWidget::leaveEvent(QEvent* event) {
    startTimer();
    QWidget::leaveEvent(event);
}

QString VhToastWidget::shownMessage() const {
    return text_->text();
}

namespace {
// The width beside the icon and the close button.
int freeWidth(int width) {
    // What is left for message and action: at 360 this is 360 - 24 - 16 - 8 - 28 - 8 = 276.
    return std::max(0, width - 2 * kPad - kIcon - kGap - 28 - kGap);
}

// An action that would take more than half the free width goes on a line of its own under the message,
// so a long action label never squeezes the message into a narrow column.
bool actionBelow(int width, const VhButton* action) {
    // At 360 the limit is 138: an action 130 wide needs exactly 138 with its gap and stays beside
    // the message, one of 131 moves below.
    return action && action->sizeHint().width() + kGap > freeWidth(width) / 2;
}

int messageWidth(int width, const VhButton* action) {
    int w = freeWidth(width);
    if (action && !actionBelow(width, action)) w -= action->sizeHint().width() + kGap;
    return std::max(0, w);
}

constexpr int kActionHeight = 32;
constexpr int kActionGap = 4;
}  // namespace

void VhToastWidget::layoutParts(int width) {
    const int textWidth = messageWidth(width, action_);
    // Cut from the full message, not from the label's text, so a wider toast gets back words that
    // a narrower one lost.
    text_->setText(cutToLines(toast_.message, text_->font(), textWidth, 3));
    const int textHeight = text_->heightForWidth(textWidth);
    const int rowTop = kPad;
    const int rowHeight = std::max(28, textHeight);
    int x = kPad + kIcon + kGap;
    text_->setGeometry(x, rowTop + (rowHeight - textHeight) / 2, textWidth, textHeight);
    x += textWidth + kGap;
    if (action_ && actionBelow(width, action_)) {
        // Under the message, ending at the toast's right padding: the row below the close button is free,
        // so a long label gets the whole width beside the icon before it is cut.
        const int room = std::max(0, width - 2 * kPad - kIcon - kGap);
        // At 360 the room is 312, so a label that wants 400 is cut to 312 and starts at 36, in
        // line with the message.
        const int aw = std::min(action_->sizeHint().width(), room);
        action_->setGeometry(width - kPad - aw, rowTop + rowHeight + kActionGap, aw, kActionHeight);
    } else if (action_) {
        const int aw = action_->sizeHint().width();
        // The button is taller than the smallest row: in a row of 28 it starts 2 above and ends 2
        // below, inside the padding.
        action_->setGeometry(x, rowTop + (rowHeight - kActionHeight) / 2, aw, kActionHeight);
    }
    close_->move(width - kPad - 28, rowTop + (rowHeight - 28) / 2);
}

int VhToastWidget::heightForWidth(int width) const {
    // Must follow the same width and action rules as `layoutParts`, or the parts would not fit the
    // height the stack gives.
    const int textWidth = messageWidth(width, action_);
    const QString cut = cutToLines(toast_.message, text_->font(), textWidth, 3);
    const QFontMetricsF fm(text_->font());
    const int lines = int(cut.count(QChar('\n'))) + 1;
    const int textHeight =
        std::max(text_->heightForWidth(textWidth), int(std::ceil(fm.lineSpacing() * std::min(lines, 3))));
    // The text is capped at three lines plus 2, and the row is at least as tall as the close
    // button. With a line spacing of 20 and three lines measuring 60, the toast is 60 + 24 = 84
    // high, or 120 with the action below.
    const int row = std::max(28, std::min(textHeight, int(std::ceil(fm.lineSpacing() * 3)) + 2));
    return row + (actionBelow(width, action_) ? kActionGap + kActionHeight : 0) + 2 * kPad;
}

QSize VhToastWidget::sizeHint() const {
    return {kToastWidth, heightForWidth(kToastWidth)};
}

void VhToastWidget::resizeEvent(QResizeEvent*) {
    layoutParts(width());
}

void VhToastWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Beside the message's first row, also when the action sits under it.
    const QRectF icon(kPad, close_->geometry().center().y() + 0.5 - kIcon / 2.0, kIcon, kIcon);
    view_.paint(p, QRectF(rect()), icon, iconOf(toast_.kind), style_);
}

}  // namespace pebbla::varnholt
