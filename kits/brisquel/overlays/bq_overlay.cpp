/*
 * Runs the layer of dialogs, sheets, menus, tooltips and toasts that floats over a window.
 * BqOverlayHost is a child widget spread over the window that keeps a stack of shared
 * BqRoute::State objects, bottom to top; push adds to it, while close, dismiss, Escape, a click on
 * the barrier and loss of the content all end in remove. BqRoute is a handle on the same state and
 * stays usable after closing. Modal routes get a BarrierWidget, and onFocusChanged,
 * focusNextPrevChild and eventFilter keep focus, Tab and shortcuts within the topmost one.
 */
#include "kits/brisquel/overlays/bq_overlay.h"

#include "kits/brisquel/scope/bq_scope.h"
#include "l10n/retranslate.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QShortcut>
#include <QTimer>

#include <algorithm>

namespace pebbla::brisquel {

// Without a default case, a compiler that checks enum switches can point at a kind added without a
// name. The empty string is left for a value that has no case.
QString toString(BqRouteKind kind) {
    switch (kind) {
        case BqRouteKind::modalDialog:
            return QStringLiteral("BqRouteKind.modalDialog");
        case BqRouteKind::sheet:
            return QStringLiteral("BqRouteKind.sheet");
        case BqRouteKind::popover:
            return QStringLiteral("BqRouteKind.popover");
        case BqRouteKind::menu:
            return QStringLiteral("BqRouteKind.menu");
        case BqRouteKind::selectList:
            return QStringLiteral("BqRouteKind.selectList");
        case BqRouteKind::tooltip:
            return QStringLiteral("BqRouteKind.tooltip");
        case BqRouteKind::toastLayer:
            return QStringLiteral("BqRouteKind.toastLayer");
    }
    return {};
}

// Defined by exclusion: a kind added later is modal, with barrier and focus capture, unless it is
// listed here. bandOf puts unlisted kinds into band 0 in the same way, and the two have to agree.
bool isModalKind(BqRouteKind kind) {
    return kind != BqRouteKind::tooltip && kind != BqRouteKind::toastLayer;
}

namespace BqPlacements {
// Limits the content to the overlay, then lifts negative extents to 0, because a widget without a
// size hint reports (-1, -1). In an overlay of 800 by 600, a preferred 300 by 900 becomes 300 by
// 600 at (250, 0).
QRect centred(const QSize& overlay, const QSize& preferred) {
    const QSize size = preferred.boundedTo(overlay).expandedTo(QSize(0, 0));
    return {(overlay.width() - size.width()) / 2, (overlay.height() - size.height()) / 2, size.width(),
            size.height()};
}
// Takes only the height from the content. With maxWidth 640, an overlay of 1000 by 600 and a
// preferred height of 300, the rectangle is 640 by 300 at ((1000 - 640) / 2, 600 - 300) = (180,
// 300).
BqPlacement bottom(int maxWidth) {
    return [maxWidth](const QSize& overlay, const QSize& preferred) {
        const int width = std::min(overlay.width(), maxWidth);
        const int height = std::clamp(preferred.height(), 0, overlay.height());
        return QRect((overlay.width() - width) / 2, overlay.height() - height, width, height);
    };
}
QRect fill(const QSize& overlay, const QSize&) {
    return {QPoint(0, 0), overlay};
}
}  // namespace BqPlacements

namespace {

// Painted in the barrier's colour; takes every pointer event aimed at what lies below the route.
class BarrierWidget : public QWidget {
  public:
    BarrierWidget(QWidget* parent, const BqBarrier& barrier, std::function<void()> onDismiss)
        : QWidget(parent), barrier_(barrier), onDismiss_(std::move(onDismiss)) {
        setObjectName(QStringLiteral("bq-overlay-barrier"));
        setAccessibleName(barrier.accessibleLabel);
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_NoSystemBackground);
        if (barrier_.at) {
            auto follow = [this] {
                // The result of at replaces the whole barrier_, the stored function included, so
                // the function is copied first and put back; otherwise the next theme or language
                // change could find nothing to call.
                auto at = barrier_.at;
                barrier_ = at(this);
                barrier_.at = std::move(at);
                setAccessibleName(barrier_.accessibleLabel);
                update();
            };
            BqThemeHub::restyleOnChange(this, follow);
            l10n::retranslateOnChange(this, follow);
        }
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        // A fully transparent barrier paints nothing but still takes the pointer events.
        if (barrier_.color.a <= 0) return;
        QPainter p(this);
        p.fillRect(rect(), barrier_.color.toQColor());
    }
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        pressed_ = true;
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        event->accept();
        // Dismiss on the release of a press that began on the barrier, so a drag that started inside
        // the route and ended outside does not close it.
        if (pressed_ && barrier_.dismissible && rect().contains(event->position().toPoint()) && onDismiss_) {
            pressed_ = false;
            // Copied and called last: the callback takes the route down and runs outside code, so
            // no member is touched after it.
            auto dismiss = onDismiss_;
            dismiss();
            return;
        }
        pressed_ = false;
    }
    // The default handler would forward a double click to mousePressEvent. Here the second press
    // of a fast pair leaves pressed_ false, so its release dismisses nothing.
    void mouseDoubleClickEvent(QMouseEvent* event) override { event->accept(); }
    void wheelEvent(QWheelEvent* event) override { event->accept(); }

  private:
    BqBarrier barrier_;
    std::function<void()> onDismiss_;
    bool pressed_ = false;
};

// Sort key of the stack: modal routes at the bottom, toasts above them, tooltips on top.
int bandOf(BqRouteKind kind) {
    switch (kind) {
        case BqRouteKind::toastLayer:
            return 1;
        case BqRouteKind::tooltip:
            return 2;
        default:
            return 0;
    }
}

// The container counts as inside itself, and null on either side gives false, so the result of
// QApplication::focusWidget() can be passed unchecked.
bool isInside(const QWidget* widget, const QWidget* container) {
    return widget && container && (widget == container || container->isAncestorOf(widget));
}

// A widget with a focus proxy is left out, because setFocus on it would land on the proxy.
// isVisible also requires visible parents, so content not yet shown has no tab stops.
bool takesTabFocus(const QWidget* w) {
    return w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
}

// The widgets of `content` that Tab visits, in focus-chain order.
std::vector<QWidget*> tabChainOf(QWidget* content) {
    std::vector<QWidget*> chain;
    if (takesTabFocus(content)) chain.push_back(content);
    // The focus chain is a ring through the whole window, so the walk also meets widgets outside
    // the content, and it ends on coming back to content.
    for (QWidget* w = content->nextInFocusChain(); w && w != content; w = w->nextInFocusChain()) {
        if (isInside(w, content) && takesTabFocus(w)) chain.push_back(w);
    }
    return chain;
}

const char* const kHostProperty = "_bq_overlay_host";

}  // namespace

// Shared by the host's stack and the BqRoute handles. Widgets and host are held by QPointer, which
// turns null when they are destroyed, so a handle may outlive them.
struct BqRoute::State {
    BqRouteKind kind = BqRouteKind::modalDialog;
    BqBarrier barrier;
    BqPlacement placement;
    bool escapeDismisses = true;
    QPointer<QWidget> content;
    QPointer<QWidget> barrierWidget;
    QPointer<BqOverlayHost> host;
    // Recorded by onFocusChanged while this is the top modal route; focus returns here when a
    // route above it closes.
    QPointer<QWidget> lastFocus;
    // Goes to false once and never back. remove and the host's destructor test it, so a route ends
    // a single time even if several closers compete.
    bool open = true;
    Result closedWith;
    quint64 order = 0;
    runtime::SharedResult<Result> result;
    std::vector<std::function<void(const Result&)>> closed;
};

BqRouteKind BqRoute::kind() const {
    return state_ ? state_->kind : BqRouteKind::modalDialog;
}
bool BqRoute::isOpen() const {
    return state_ && state_->open;
}
QWidget* BqRoute::content() const {
    return state_ ? state_->content.data() : nullptr;
}
// Returns a reference, so an empty handle needs an object that outlives the call.
const BqBarrier& BqRoute::barrier() const {
    static const BqBarrier none;
    return state_ ? state_->barrier : none;
}

// Even an invalid QVariant counts as a value here, which sets this apart from dismiss, whose
// result is nullopt. On a closed route both do nothing.
void BqRoute::close(QVariant value) {
    if (!state_ || !state_->open) return;
    if (state_->host) {
        state_->host->remove(state_, std::move(value));
    }
}

void BqRoute::dismiss() {
    if (!state_ || !state_->open) return;
    if (state_->host) state_->host->remove(state_, std::nullopt);
}

runtime::SharedResult<BqRoute::Result> BqRoute::result() const {
    return state_ ? state_->result : runtime::SharedResult<Result>();
}

// Before closing, the callback is stored; afterwards it runs inside this call, so the caller must
// be ready for that.
void BqRoute::onClosed(std::function<void(const Result&)> callback) {
    if (!state_ || !callback) return;
    if (!state_->open) {
        // Already closed: the answer is known, report it at once.
        runtime::runGuarded(runtime::area::brisquel, u"route closed callback",
                            [&] { callback(state_->closedWith); });
        return;
    }
    state_->closed.push_back(std::move(callback));
}

BqOverlayHost::BqOverlayHost(QWidget* window) : QWidget(window), window_(window) {
    setObjectName(QStringLiteral("bq-overlay-host"));
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(window->rect());
    hide();
    window->installEventFilter(this);
    window->setProperty(kHostProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &BqOverlayHost::onFocusChanged);
}

// Routes still open when the host goes away are answered with nullopt, so that nobody waits for a
// result forever.
BqOverlayHost::~BqOverlayHost() {
    auto open = std::move(stack_);
    stack_.clear();
    for (const auto& state : open) {
        if (!state->open) continue;
        // Marked closed before its callbacks run, so a close from one of them has no effect. It
        // also stops the handlers of the destroyed signal, which fire when ~QWidget deletes the
        // contents, from calling remove on a half-destroyed host.
        state->open = false;
        state->closedWith = std::nullopt;
        state->result.setValue(std::nullopt);
        auto callbacks = std::move(state->closed);
        for (auto& cb : callbacks)
            runtime::runGuarded(runtime::area::brisquel, u"route closed callback", [&] { cb(std::nullopt); });
    }
}

BqOverlayHost* BqOverlayHost::find(const QWidget* place) {
    if (!place) return nullptr;
    const QWidget* window = place->window();
    return qobject_cast<BqOverlayHost*>(window->property(kHostProperty).value<QObject*>());
}

// The new host is a child of the window, which owns and deletes it. Unlike in find, place must not
// be null.
BqOverlayHost& BqOverlayHost::of(QWidget* place) {
    if (BqOverlayHost* host = find(place)) return *host;
    return *new BqOverlayHost(place->window());
}

// Takes over the content: it becomes a child of the host and is deleted when the route closes. The
// order of steps matters: the old focus is noted before the new state joins the stack, geometry is
// set before the content shows, and focus moves only after that.
BqRoute BqOverlayHost::push(QWidget* content, BqRouteOptions options) {
    static quint64 counter = 0;
    auto state = std::make_shared<BqRoute::State>();
    state->kind = options.kind;
    state->barrier = options.barrier;
    state->placement = options.placement ? options.placement : BqPlacement(BqPlacements::centred);
    // Unless told otherwise, Escape follows the barrier: if a click on it dismisses the route, so
    // does the key.
    state->escapeDismisses = options.dismissOnEscape.value_or(options.barrier.dismissible);
    state->content = content;
    state->host = this;
    state->order = ++counter;

    const QWidget* from = options.openedFrom ? options.openedFrom.data() : window_.data();
    BqScope::followFrom(content, from);

    const bool modal = isModalKind(options.kind);
    if (modal) {
        std::weak_ptr<BqRoute::State> weak = state;
        auto* barrier = new BarrierWidget(this, options.barrier, [this, weak] {
            if (auto s = weak.lock()) remove(s, std::nullopt);
        });
        barrier->setGeometry(rect());
        barrier->show();
        state->barrierWidget = barrier;
        // Noted only for the first modal route. When a menu opens over a dialog, this remains the
        // widget focused before the dialog, and the dialog's lastFocus serves when the menu
        // closes.
        if (!topModalState()) {
            QWidget* focused = QApplication::focusWidget();
            focusBeforeModal_ = (focused && focused->window() == window_) ? focused : nullptr;
        }
    } else {
        // Tooltips and toasts never take the keyboard from what the user is working in.
        content->setFocusPolicy(Qt::NoFocus);
        if (options.kind == BqRouteKind::tooltip) content->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Changing the parent hides a widget, so the later show() is needed even for content that was
    // visible before.
    content->setParent(this);
    {
        std::weak_ptr<BqRoute::State> weak = state;
        connect(content, &QObject::destroyed, this,
                runtime::guarded(runtime::area::brisquel, u"route content gone", [this, weak] {
                    // Content deleted by its owner: the route ends without a value.
                    if (auto s = weak.lock(); s && s->open) remove(s, std::nullopt);
                }));
    }
    stack_.push_back(state);
    // A stable sort keeps the order of opening within a band: dialog, toast and then a menu become
    // dialog, menu, toast.
    std::stable_sort(stack_.begin(), stack_.end(),
                     [](const auto& a, const auto& b) { return bandOf(a->kind) < bandOf(b->kind); });

    show();
    raise();
    relayout();
    content->show();
    restack();

    // The second test covers a route that was closed, or covered by another, while its content was
    // being shown.
    if (modal && topModalState() == state) {
        const auto chain = tabChainOf(content);
        if (!chain.empty()) {
            chain.front()->setFocus(Qt::TabFocusReason);
        } else {
            // Content without tab stops has to take the focus itself, since keyPressEvent gives
            // Escape only to a route that holds the focus.
            if (content->focusPolicy() == Qt::NoFocus) content->setFocusPolicy(Qt::StrongFocus);
            content->setFocus(Qt::OtherFocusReason);
        }
    }
    emit routesChanged();
    return BqRoute(state);
}

std::vector<BqRoute> BqOverlayHost::routes() const {
    std::vector<BqRoute> out;
    out.reserve(stack_.size());
    for (const auto& s : stack_) out.push_back(BqRoute(s));
    return out;
}

// Skips toasts and tooltips, which lie above the modal routes without taking over the keyboard.
std::shared_ptr<BqRoute::State> BqOverlayHost::topModalState() const {
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
        if (isModalKind((*it)->kind)) return *it;
    }
    return nullptr;
}

BqRoute BqOverlayHost::topModal() const {
    auto s = topModalState();
    return s ? BqRoute(s) : BqRoute();
}

void BqOverlayHost::relayout() {
    if (window_) setGeometry(window_->rect());
    QRegion passThrough;
    for (const auto& s : stack_) {
        if (s->barrierWidget) s->barrierWidget->setGeometry(rect());
        if (s->content) {
            s->content->setGeometry(s->placement(size(), s->content->sizeHint()));
            if (!isModalKind(s->kind)) {
                // A layer may mark the part of itself that takes input; the rest lets the window through.
                const QRegion own = s->content->mask();
                passThrough +=
                    own.isEmpty() ? QRegion(s->content->geometry()) : own.translated(s->content->pos());
            }
        }
    }
    // Without a modal route only the non-modal contents take input; the rest of the window is reached
    // through the host as if it were not there.
    const bool modal = topModalState() != nullptr;
    setAttribute(Qt::WA_TransparentForMouseEvents, !modal && passThrough.isEmpty());
    // A mask cuts painting as well as input. With a single unmasked toast of 200 by 40 at (600,
    // 20), the host exists only in that rectangle and a click at (100, 100) reaches the window.
    // Under a modal route the mask has to go, or the barrier would be cut off.
    if (modal || passThrough.isEmpty()) {
        clearMask();
    } else {
        setMask(passThrough);
    }
}

// raise puts a widget above its siblings, so walking the stack upwards leaves a barrier directly
// under its own content and above the routes below.
void BqOverlayHost::restack() {
    for (const auto& s : stack_) {
        if (s->barrierWidget) s->barrierWidget->raise();
        if (s->content) s->content->raise();
    }
}

// Stack and focus are settled before the callbacks run, so a callback sees the state after closing
// and can push another route.
void BqOverlayHost::remove(const std::shared_ptr<BqRoute::State>& state, BqRoute::Result result) {
    if (!state->open) return;
    state->open = false;
    const bool wasTopModal = topModalState() == state;
    // Off the stack before focus moves: onFocusChanged looks up the top modal route and would pull
    // the focus back into this one if it were still listed.
    stack_.erase(std::remove(stack_.begin(), stack_.end(), state), stack_.end());

    // The content may be deleted by its owner during the callbacks; hide it now and delete it later,
    // since the close often comes from one of its own buttons.
    if (state->barrierWidget) state->barrierWidget->deleteLater();
    if (state->content) {
        QWidget* content = state->content;
        const bool hadFocus = isInside(QApplication::focusWidget(), content);
        // Focus moves first: hiding a focused widget would let Qt hand the focus to the first tab stop of
        // the window, and the route below would take that for its own last focus.
        if (hadFocus || wasTopModal) {
            if (auto next = topModalState()) {
                QWidget* target = next->lastFocus ? next->lastFocus.data() : nullptr;
                // Without a usable last focus, the first tab stop of the content is taken, and
                // without one the content itself.
                if (!target || !isInside(target, next->content)) {
                    const auto chain = next->content ? tabChainOf(next->content) : std::vector<QWidget*>{};
                    target = chain.empty() ? next->content.data() : chain.front();
                }
                if (target) target->setFocus(Qt::OtherFocusReason);
            } else if (focusBeforeModal_) {
                focusBeforeModal_->setFocus(Qt::OtherFocusReason);
                focusBeforeModal_ = nullptr;
            }
        }
        content->hide();
        content->deleteLater();
    }
    if (stack_.empty()) {
        hide();
    } else {
        relayout();
    }

    // Stored before the callbacks, so an onClosed made from within one of them gets the right
    // result.
    state->closedWith = result;
    state->result.setValue(result);
    auto callbacks = std::move(state->closed);
    state->closed.clear();
    for (auto& cb : callbacks)
        runtime::runGuarded(runtime::area::brisquel, u"route closed callback", [&] { cb(result); });
    emit routesChanged();
}

// Records the focus inside the top modal route and brings it back when it strays. now is null when
// the application loses focus; that case and other windows are left alone.
void BqOverlayHost::onFocusChanged(QWidget*, QWidget* now) {
    auto top = topModalState();
    if (!top || !top->content || !now || now->window() != window_) return;
    if (isInside(now, top->content)) {
        top->lastFocus = now;
        return;
    }
    // Focus must not leave the top modal route (a click cannot reach below it, but code or a shortcut
    // can move focus): bring it back.
    QWidget* target =
        top->lastFocus && isInside(top->lastFocus, top->content) ? top->lastFocus.data() : nullptr;
    if (!target) {
        const auto chain = tabChainOf(top->content);
        target = chain.empty() ? top->content.data() : chain.front();
    }
    // Put off to the event loop, because this runs in the middle of a focus change. With target as
    // context, the call is dropped if the widget is deleted first.
    QTimer::singleShot(0, target, [target] { target->setFocus(Qt::OtherFocusReason); });
}

// Returns true even with nothing to visit: Tab then counts as handled and focus does not leave the
// route.
bool BqOverlayHost::moveFocusWithin(QWidget* content, bool forward) {
    const auto chain = tabChainOf(content);
    if (chain.empty()) return true;
    QWidget* current = QApplication::focusWidget();
    const auto it = std::find(chain.begin(), chain.end(), current);
    int index;
    if (it == chain.end()) {
        index = forward ? 0 : int(chain.size()) - 1;
    } else {
        const int n = int(chain.size());
        // Adding n - 1 steps back without going negative. With 3 stops, backwards from 0 gives (0
        // + 2) % 3 = 2 and forwards from 2 gives (2 + 1) % 3 = 0.
        index = (int(it - chain.begin()) + (forward ? 1 : n - 1)) % n;
    }
    chain[index]->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void BqOverlayHost::keyPressEvent(QKeyEvent* event) {
    // Reached when the focused control inside a route left Escape alone (a field may use it first).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        QWidget* focused = QApplication::focusWidget();
        for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
            // A copy, not a reference: remove takes the state by reference and erases the stack
            // entry that a reference would point into.
            const auto s = *it;
            if (s->content && isInside(focused, s->content)) {
                if (s->escapeDismisses) {
                    remove(s, std::nullopt);
                    event->accept();
                    return;
                }
                // Only the route holding the focus is a candidate, so the search ends here and the
                // key gets the default handling.
                break;
            }
        }
    }
    QWidget::keyPressEvent(event);
}

// QWidget hands a Tab up through the parents, so one pressed inside a route arrives here and is
// kept in the top modal route.
bool BqOverlayHost::focusNextPrevChild(bool next) {
    auto top = topModalState();
    if (top && top->content) return moveFocusWithin(top->content, next);
    return QWidget::focusNextPrevChild(next);
}

bool BqOverlayHost::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_) {
        switch (event->type()) {
            case QEvent::Resize:
                relayout();
                break;
            case QEvent::ChildAdded:
                // Widgets added to the window later must not cover its routes.
                if (!stack_.empty()) QTimer::singleShot(0, this, [this] { raise(); });
                break;
            default:
                break;
        }
        return false;
    }
    auto top = topModalState();
    if (!top || !top->content) return false;

    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* target = qobject_cast<QWidget*>(watched);
        // Key events also pass through objects that are not widgets, such as the native window.
        // They are let through, so the decision falls on the widget that receives the key.
        if (!target || target->window() != window_) return false;
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            // Tab inside the route is handled through focusNextPrevChild; anywhere else in the window
            // it is redirected into the route.
            if (!isInside(target, top->content) && !(key->modifiers() & Qt::ControlModifier)) {
                moveFocusWithin(top->content,
                                key->key() == Qt::Key_Tab && !(key->modifiers() & Qt::ShiftModifier));
                return true;
            }
        }
        return false;
    }
    if (event->type() == QEvent::Shortcut) {
        // Window shortcuts of the content below must not fire while a modal route covers it.
        if (auto* shortcut = qobject_cast<QShortcut*>(watched)) {
            auto* owner = qobject_cast<QWidget*>(shortcut->parent());
            // Shortcuts of other windows and of the route's own widgets pass; returning true
            // swallows the event.
            if (owner && owner->window() == window_ && !isInside(owner, top->content)) return true;
        } else if (auto* action = qobject_cast<QAction*>(watched)) {
            // An action fires for the window when a widget of the window carries it (menu bar, window).
            bool below = false, inside = false;
            for (QObject* object : action->associatedObjects()) {
                auto* widget = qobject_cast<QWidget*>(object);
                if (!widget || widget->window() != window_) continue;
                (isInside(widget, top->content) ? inside : below) = true;
            }
            // An action carried on both sides, say by the menu bar and by a button in the dialog,
            // still fires.
            if (below && !inside) return true;
        }
    }
    return false;
}

}  // namespace pebbla::brisquel
