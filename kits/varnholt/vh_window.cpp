/*
 * Sets up the app's main window, shows and hides it, and passes native events and host calls on to
 * handlers and signals. setUp() has to find a native window first; until then showing, hiding and
 * reading bounds do nothing. Native events then enter through handleEvent() and host calls through
 * serveCall(), and both may wait on an asynchronous handler. Coroutines keep their own copies of
 * what they need across such a wait, and callbacks hold the window through a QPointer in case it
 * is gone.
 */
#include "kits/varnholt/vh_window.h"

#include "kits/varnholt/vh_errors.h"
#include "platform/embedding/method_channel.h"
#include "platform/runtime/boundary.h"

#include <QPointer>

#include <algorithm>

namespace pebbla::varnholt {

namespace {
VhRect toRect(const VhNativeRect& r) {
    return VhRect::fromXywh(r.x, r.y, r.width, r.height);
}

struct Overlap {
    double left, top, right, bottom;
    // Written as a negated test so that NaN edges count as empty; rectangles that merely touch are
    // empty too.
    bool empty() const { return !(left < right && top < bottom); }
    // Meaningful only when empty() is false: with both sides negative the product would come out
    // positive.
    double area() const { return (right - left) * (bottom - top); }
};
Overlap intersect(const VhRect& a, const VhRect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}
}  // namespace

// Keeps a reference to the window system, which therefore has to outlive this object.
VhWindow::VhWindow(VhNativeWindowSystem& system, QObject* parent) : QObject(parent), system_(system) {}

// Defined here because the header only forward-declares MethodChannel, and destroying the
// unique_ptr needs the complete type.
VhWindow::~VhWindow() = default;

bool VhWindow::boundsFitDisplays(const VhWindowBounds& bounds, const std::vector<VhRect>& workAreas) {
    const VhRect& w = bounds.rect;
    if (!(w.left < w.right) || !(w.top < w.bottom) || workAreas.empty()) return false;
    const double area = w.width() * w.height();
    const VhRect titleStrip{w.left, w.top, w.right, w.top + kTitleStripHeight};
    bool enoughOnOne = false;
    bool titleReachable = false;
    for (const VhRect& display : workAreas) {
        // Displays are judged one at a time and their shares are not added up. For an 800 by 600
        // window at left 1400 on a 1920 by 1040 display, 520 by 600 is visible: 312000 against the
        // required 120000, so it passes. At left 1800 just 72000 remains and it fails.
        const Overlap body = intersect(display, w);
        if (!body.empty() && body.area() >= area / 4) enoughOnOne = true;
        if (!intersect(display, titleStrip).empty()) titleReachable = true;
    }
    return enoughOnOne && titleReachable;
}

std::vector<VhRect> VhWindow::workAreas() {
    try {
        std::vector<VhRect> areas;
        for (const VhNativeRect& r : system_.displayWorkAreas()) areas.push_back(toRect(r));
        return areas;
    } catch (...) {
        logLine(QStringLiteral("VhWindow: telas indisponíveis (") + errorTypeName(std::current_exception()) +
                u')');
        return {VhRect{-1e9, -1e9, 1e9, 1e9}};
    }
}

std::optional<VhWindowBounds> VhWindow::readBounds() const {
    if (!native_) return std::nullopt;
    return VhWindowBounds{toRect(native_->bounds()), native_->isMaximized()};
}

QCoro::Task<void> VhWindow::setUp(std::optional<VhWindowBounds> initialBounds, QSizeF defaultSize,
                                  QSizeF minimumSize, QString title, VhTitleBarStyle titleBarStyle,
                                  embedding::Messenger* messenger) {
    // The Qt application object is the toolkit binding; it exists before any window object.
    std::shared_ptr<VhNativeWindow> window = system_.current();
    if (!window) co_return;
    native_ = window;
    window->setTitle(title);
    window->setMinimumSize(minimumSize.width(), minimumSize.height());

    bool placed = false;
    if (initialBounds && boundsFitDisplays(*initialBounds, workAreas())) {
        const VhRect& r = initialBounds->rect;
        // Bounds go in before maximizing, so the window has its saved normal size to return to
        // when it is restored.
        window->setBounds(r.left, r.top, r.width(), r.height());
        if (initialBounds->maximized) window->maximize();
        placed = true;
    }
    if (!placed) {
        window->setSize(defaultSize.width(), defaultSize.height());
        window->center();
    }

    // Applied before the window is first shown by this method, since changing the frame of a
    // visible window can make it vanish and reappear.
    window->setTitleBarStyle(titleBarStyle);
    window->setControlButtonsVisible(true);
    titleBarHidden_ = titleBarStyle == VhTitleBarStyle::hidden;
    ready_ = true;

    // Guards against a repeated setUp() registering a second listener, which would handle every
    // event twice.
    if (!listenerId_) {
        QPointer<VhWindow> self(this);
        listenerId_ = window->addEventListener([self](const VhWindowEvent& event) {
            if (self)
                runtime::startDetached(QStringLiteral("janela"), QStringLiteral("window event"),
                                       self->handleEvent(event));
        });
    }
    installChannel(messenger);

    window->show();
    window->focus();
    co_return;
}

QCoro::Task<void> VhWindow::showAndFocus() {
    if (!native_) co_return;
    const bool wasVisible = native_->isVisible();
    native_->show();
    native_->focus();
    // Emitted just for a change from hidden to visible; showing the window from setUp() does not
    // emit it.
    if (!wasVisible) emit shown(true);
    co_return;
}

void VhWindow::hide() {
    if (!native_) return;
    const bool wasVisible = native_->isVisible();
    native_->hide();
    if (wasVisible) emit shown(false);
}

QCoro::Task<void> VhWindow::handleEvent(VhWindowEvent event) {
    switch (event.kind) {
        case VhWindowEvent::kCloseRequest: {
            if (!closeRequestHandler_) {
                if (event.answerClose) event.answerClose(true);
                co_return;
            }
            // The copy keeps the handler and its captures alive while the coroutine is suspended,
            // even if setCloseRequestHandler() replaces the member meanwhile.
            const Handler handler = closeRequestHandler_;
            bool proceed = false;
            try {
                proceed = co_await handler();
            } catch (...) {
                // A close that could not be decided keeps the window.
                logLine(QStringLiteral("VhWindow: pedido de fechar (") +
                        errorTypeName(std::current_exception()) + u')');
                proceed = false;
            }
            // Has to be reached after a failure too: the native layer holds the close until it is
            // answered, and VhWidgetNativeWindow asks nothing new in the meantime.
            if (event.answerClose) event.answerClose(proceed);
            co_return;
        }
        case VhWindowEvent::kMoved:
        case VhWindowEvent::kMovedEnd:
        case VhWindowEvent::kMovedOther:
        case VhWindowEvent::kResized: {
            // Reads the bounds afresh, so several queued moves all report where the window is now,
            // not where it was at each event.
            if (const auto bounds = readBounds()) emit boundsChanged(*bounds);
            co_return;
        }
        default:
            co_return;
    }
}

QCoro::Task<QString> VhWindow::answerExitRequest() {
    if (!exitRequestHandler_) co_return QStringLiteral("exit");
    const Handler handler = exitRequestHandler_;
    try {
        const bool quit = co_await handler();
        co_return quit ? QStringLiteral("exit") : QStringLiteral("cancel");
    } catch (...) {
        logLine(QStringLiteral("VhWindow: pedido de sair (") + errorTypeName(std::current_exception()) +
                u')');
    }
    // A failing handler lets the app quit, the opposite of a failing close request, which keeps
    // the window open.
    co_return QStringLiteral("exit");
}

// Static and given a QPointer, so a call arriving after the window object is gone still gets a
// reply.
QCoro::Task<embedding::MethodResult> VhWindow::serveCall(QPointer<VhWindow> self,
                                                         embedding::MethodCall call) {
    if (!self) co_return embedding::MethodResult::success();
    if (call.method == "reopen") {
        emit self->reopenRequested();
        co_return embedding::MethodResult::success();
    }
    if (call.method == "exitRequested") {
        const QString answer = co_await self->answerExitRequest();
        co_return embedding::MethodResult::success(embedding::EncodableValue(answer));
    }
    // Unknown method names are answered with an empty success, not an error.
    co_return embedding::MethodResult::success();
}

void VhWindow::installChannel(embedding::Messenger* messenger) {
    if (!messenger) return;
    channel_ = std::make_unique<embedding::MethodChannel>(*messenger, kChannel);
    QPointer<VhWindow> self(this);
    // The handler only forwards to a coroutine that takes everything by value, so nothing it needs lives
    // in the handler object while a call is suspended.
    channel_->setCallHandler([self](embedding::MethodCall call) { return serveCall(self, std::move(call)); });
}

}  // namespace pebbla::varnholt
