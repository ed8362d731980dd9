#include "kits/varnholt/window/vh_window.h"

#include "kits/varnholt/vh_errors.h"
#include "kits/varnholt/window/vh_window_records.h"
#include "platform/embedding/method_channel.h"
#include "platform/runtime/boundary.h"

#include <QPointer>
#include <QRandomGenerator>

#include <algorithm>
#include <cstring>

namespace pebbla::varnholt {

namespace {
VhRect toRect(const VhNativeRect& r) {
    return VhRect::fromXywh(r.x, r.y, r.width, r.height);
}

struct Overlap {
    double left, top, right, bottom;
    bool empty() const { return !(left < right && top < bottom); }
    double area() const { return (right - left) * (bottom - top); }
};
Overlap intersect(const VhRect& a, const VhRect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}
}  // namespace

QString VhNativeRect::toString() const {
    return QStringLiteral("Rectangle(x: ") + decimalText(x) + QStringLiteral(", y: ") + decimalText(y) +
           QStringLiteral(", width: ") + decimalText(width) + QStringLiteral(", height: ") +
           decimalText(height) + u')';
}

QString VhNativeSize::toString() const {
    return QStringLiteral("Size(width: ") + decimalText(width) + QStringLiteral(", height: ") +
           decimalText(height) + u')';
}

QString VhNativePoint::toString() const {
    return QStringLiteral("Point(x: ") + decimalText(x) + QStringLiteral(", y: ") + decimalText(y) + u')';
}

std::optional<VhWindowEvent> VhWindowEvent::fromNative(const VhNativeEventData& data,
                                                       std::function<void()> cancelClose) {
    if (data.kind < 0 || data.kind > kLastKind) return std::nullopt;
    VhWindowEvent event;
    event.kind = data.kind;
    double pair[2];
    std::memcpy(pair, data.payload, sizeof pair);
    if (data.kind == kMoved) event.position = VhNativePoint{pair[0], pair[1]};
    if (data.kind == kResized) event.size = VhNativeSize{pair[0], pair[1]};
    if (data.kind == kCloseRequest) {
        quint64 id = 0;
        std::memcpy(&id, data.payload, sizeof id);
        event.closeRequest.emplace(id, std::move(cancelClose));
    }
    return event;
}

VhNativeEventData VhWindowEvent::toNative(int kind, double a, double b) {
    VhNativeEventData data;
    data.kind = kind;
    const double pair[2] = {a, b};
    std::memcpy(data.payload, pair, sizeof pair);
    return data;
}

VhNativeEventData VhWindowEvent::closeRequestData(quint64 requestId) {
    VhNativeEventData data;
    data.kind = kCloseRequest;
    std::memcpy(data.payload, &requestId, sizeof requestId);
    return data;
}

VhNativeCallbacks::VhNativeCallbacks()
    : salt_(static_cast<std::uint32_t>(QRandomGenerator::system()->bounded(1, 0x7fffffff))) {}

VhNativeCallbacks& VhNativeCallbacks::instance() {
    static VhNativeCallbacks callbacks;
    return callbacks;
}

std::int64_t VhNativeCallbacks::add(VhWindowListener listener) {
    const std::int64_t key = (static_cast<std::int64_t>(salt_) << 32) | ++counter_;
    listeners_[key] = std::move(listener);
    return key;
}

bool VhNativeCallbacks::revoke(std::int64_t key) {
    return listeners_.erase(key) != 0;
}

VhWindowListener VhNativeCallbacks::find(std::int64_t key) const {
    const auto found = listeners_.find(key);
    return found == listeners_.end() ? VhWindowListener() : found->second;
}

QCoro::Task<void> VhNativeCallbacks::deliverEvent(std::shared_ptr<VhEventDelivery> delivery,
                                                  std::optional<VhWindowEvent> event,
                                                  VhWindowListener listener) {
    if (!delivery->isActive() || !event || !listener) {
        delivery->complete(false);
        co_return;
    }
    bool handled = false;
    try {
        auto handling = listener(std::move(*event));
        co_await std::move(handling);
        handled = true;
    } catch (...) {
        // Passing the error on would end the program from the event loop: the delivery completes as not
        // handled, the line is logged, and the window goes on.
        runtime::logCurrentException(runtime::area::janela, u"o evento da janela falhou");
    }
    delivery->complete(handled);
}

VhWindow::VhWindow(VhNativeWindowSystem& system, QObject* parent) : QObject(parent), system_(system) {}

VhWindow::~VhWindow() = default;

bool VhWindow::boundsFitDisplays(const VhWindowBounds& bounds, const std::vector<VhRect>& workAreas) {
    const VhRect& w = bounds.rect;
    if (!(w.left < w.right) || !(w.top < w.bottom) || workAreas.empty()) return false;
    const double area = w.width() * w.height();
    const VhRect titleStrip{w.left, w.top, w.right, w.top + kTitleStripHeight};
    bool enoughOnOne = false;
    bool titleReachable = false;
    for (const VhRect& display : workAreas) {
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
        logLine(runtime::vhWindowPrefix.toString() + QStringLiteral("telas indisponíveis (") +
                errorTypeName(std::current_exception()) + u')');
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
        window->setBounds(r.left, r.top, r.width(), r.height());
        if (initialBounds->maximized) window->maximize();
        placed = true;
    }
    if (!placed) {
        window->setSize(defaultSize.width(), defaultSize.height());
        window->center();
    }

    window->setTitleBarStyle(titleBarStyle);
    window->setControlButtonsVisible(true);
    titleBarHidden_ = titleBarStyle == VhTitleBarStyle::hidden;
    ready_ = true;

    if (!listenerId_) {
        QPointer<VhWindow> self(this);
        listenerId_ = window->addEventListener([self](VhWindowEvent event) -> QCoro::Task<void> {
            if (!self) co_return;
            auto handling = self->handleEvent(std::move(event));
            co_await std::move(handling);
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
    if (!wasVisible) emit shown(true);
    co_return;
}

void VhWindow::hide() {
    if (!native_) return;
    const bool wasVisible = native_->isVisible();
    native_->hide();
    if (wasVisible) emit shown(false);
}

void VhWindow::close() {
    if (native_) native_->close();
}

void VhWindow::minimize() {
    if (native_) native_->minimize();
}

void VhWindow::toggleFullScreen() {
    if (native_) native_->setFullScreen(!native_->isFullScreen());
}

void VhWindow::startDragging() {
    if (native_) native_->startDragging();
}

void VhWindow::performTitleBarDoubleClick() {
    if (native_) native_->performTitleBarDoubleClick();
}

QCoro::Task<void> VhWindow::handleEvent(VhWindowEvent event) {
    if (event.kind == VhWindowEvent::kCloseRequest) {
        // Without a handler the close goes ahead.
        if (!closeRequestHandler_ || !event.closeRequest) co_return;
        const Handler handler = closeRequestHandler_;
        const VhWindowCloseRequest request = *event.closeRequest;
        bool proceed = false;
        try {
            auto deciding = handler();
            proceed = co_await std::move(deciding);
        } catch (...) {
            // A close that could not be decided keeps the window.
            logLine(runtime::vhWindowPrefix.toString() + QStringLiteral("pedido de fechar (") +
                    errorTypeName(std::current_exception()) + u')');
            proceed = false;
        }
        if (!proceed) request.cancel();
        co_return;
    }
    if (event.changesBounds()) {
        if (const auto bounds = readBounds()) emit boundsChanged(*bounds);
    }
}

QCoro::Task<QString> VhWindow::answerExitRequest() {
    if (!exitRequestHandler_) co_return QStringLiteral("exit");
    const Handler handler = exitRequestHandler_;
    try {
        const bool quit = co_await handler();
        co_return quit ? QStringLiteral("exit") : QStringLiteral("cancel");
    } catch (...) {
        logLine(runtime::vhWindowPrefix.toString() + QStringLiteral("pedido de sair (") +
                errorTypeName(std::current_exception()) + u')');
    }
    co_return QStringLiteral("exit");
}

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
