#include "kits/varnholt/window/vh_widget_window.h"

#include "platform/runtime/boundary.h"
#include "platform/runtime/event_loop.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <stdexcept>

#include <cmath>

namespace pebbla::varnholt {

namespace {
int px(double v) {
    return static_cast<int>(std::lround(v));
}
}  // namespace

struct VhWidgetNativeWindow::CloseRequestState {
    quint64 id = 0;
    int pendingDeliveries = 0;
    bool cancelled = false;
};

class VhWidgetNativeWindow::Delivery final : public VhEventDelivery {
  public:
    Delivery(QPointer<VhWidgetNativeWindow> window, std::shared_ptr<CloseRequestState> close)
        : window_(std::move(window)), close_(std::move(close)) {}
    ~Delivery() override {
        // A delivery dropped without completing still settles its close request.
        if (!completed_) complete(false);
    }
    bool isActive() const override { return !completed_ && window_; }
    void complete(bool) override {
        if (completed_) return;
        completed_ = true;
        if (close_ && window_) {
            --close_->pendingDeliveries;
            window_->settleCloseRequest(close_);
        }
    }

  private:
    QPointer<VhWidgetNativeWindow> window_;
    std::shared_ptr<CloseRequestState> close_;
    bool completed_ = false;
};

VhWidgetNativeWindow::VhWidgetNativeWindow(QWidget* window) : window_(window) {
    if (window_) window_->installEventFilter(this);
}

VhWidgetNativeWindow::~VhWidgetNativeWindow() {
    if (window_) window_->removeEventFilter(this);
    for (const std::int64_t key : listeners_) VhNativeCallbacks::instance().revoke(key);
}

QString VhWidgetNativeWindow::title() const {
    return window_ ? window_->windowTitle() : QString();
}

void VhWidgetNativeWindow::unmaximize() {
    if (window_ && window_->isMaximized()) window_->showNormal();
}

void VhWidgetNativeWindow::hide() {
    if (window_) window_->hide();
}

void VhWidgetNativeWindow::setTitle(const QString& title) {
    if (window_) window_->setWindowTitle(title);
}

void VhWidgetNativeWindow::setMinimumSize(double width, double height) {
    if (window_)
        window_->setMinimumSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
}

void VhWidgetNativeWindow::setSize(double width, double height) {
    if (window_) window_->resize(px(width), px(height));
}

void VhWidgetNativeWindow::center() {
    if (!window_) return;
    QScreen* screen = window_->screen() ? window_->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame(QPoint(), window_->size());
    frame.moveCenter(screen->availableGeometry().center());
    window_->move(frame.topLeft());
}

void VhWidgetNativeWindow::setBounds(double x, double y, double width, double height) {
    if (!window_) return;
    window_->move(px(x), px(y));
    window_->resize(px(width), px(height));
}

void VhWidgetNativeWindow::maximize() {
    if (!window_) return;
    if (window_->isVisible()) {
        window_->showMaximized();
    } else {
        // Applied when the window is shown.
        window_->setWindowState(window_->windowState() | Qt::WindowMaximized);
    }
}

void VhWidgetNativeWindow::setTitleBarStyle(VhTitleBarStyle style) {
    titleBarStyle_ = style;
    if (!window_) return;
    const bool frameless = style == VhTitleBarStyle::hidden;
    if (window_->windowFlags().testFlag(Qt::FramelessWindowHint) == frameless) return;
    // Changing the flags of a shown window hides it; show it again as it was.
    const bool wasVisible = window_->isVisible();
    window_->setWindowFlag(Qt::FramelessWindowHint, frameless);
    if (wasVisible) window_->show();
}

void VhWidgetNativeWindow::setControlButtonsVisible(bool visible) {
    if (controlButtonsVisible_ == visible) return;
    controlButtonsVisible_ = visible;
    emit controlButtonsVisibleChanged(visible);
}

std::int64_t VhWidgetNativeWindow::addEventListener(VhWindowListener listener) {
    const std::int64_t key = VhNativeCallbacks::instance().add(std::move(listener));
    listeners_.push_back(key);
    return key;
}

void VhWidgetNativeWindow::removeEventListener(std::int64_t key) {
    std::erase(listeners_, key);
    VhNativeCallbacks::instance().revoke(key);
}

bool VhWidgetNativeWindow::isVisible() const {
    return window_ && window_->isVisible();
}

void VhWidgetNativeWindow::show() {
    if (!window_) return;
    if (window_->isMinimized()) window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
    window_->show();
}

void VhWidgetNativeWindow::focus() {
    if (!window_) return;
    window_->raise();
    window_->activateWindow();
}

VhNativeRect VhWidgetNativeWindow::bounds() const {
    if (!window_) return {};
    const QRect g = window_->geometry();
    return {static_cast<double>(g.x()), static_cast<double>(g.y()), static_cast<double>(g.width()),
            static_cast<double>(g.height())};
}

bool VhWidgetNativeWindow::isMaximized() const {
    return window_ && window_->isMaximized();
}

void VhWidgetNativeWindow::close() {
    // The same road as the close button: the close event becomes the close request.
    if (window_) window_->close();
}

void VhWidgetNativeWindow::minimize() {
    if (window_) window_->showMinimized();
}

bool VhWidgetNativeWindow::isFullScreen() const {
    return window_ && window_->isFullScreen();
}

void VhWidgetNativeWindow::setFullScreen(bool fullScreen) {
    if (!window_) return;
    if (fullScreen) {
        window_->showFullScreen();
    } else if (window_->isFullScreen()) {
        window_->showNormal();
    }
}

void VhWidgetNativeWindow::startDragging() {
    if (!window_) return;
    if (QWindow* handle = window_->windowHandle()) handle->startSystemMove();
}

void VhWidgetNativeWindow::performTitleBarDoubleClick() {
    // Window managers zoom on a title bar double click by default.
    if (!window_) return;
    if (window_->isMaximized()) {
        window_->showNormal();
    } else {
        window_->showMaximized();
    }
}

void VhWidgetNativeWindow::post(const VhNativeEventData& data, std::shared_ptr<CloseRequestState> close) {
    // Native events reach the listeners on a later turn of the event loop, never inside Qt's own
    // handling of the move or close.
    QPointer<VhWidgetNativeWindow> self(this);
    const std::vector<std::int64_t> keys = listeners_;
    if (close) close->pendingDeliveries = static_cast<int>(keys.size());
    for (const std::int64_t key : keys) {
        runtime::post([self, key, data, close] {
            if (!self) return;
            auto delivery = std::make_shared<Delivery>(self, close);
            std::function<void()> cancel;
            if (close) cancel = [close] { close->cancelled = true; };
            runtime::startDetached(
                runtime::area::janela, QStringLiteral("evento da janela"),
                VhNativeCallbacks::deliverEvent(delivery, VhWindowEvent::fromNative(data, cancel),
                                                VhNativeCallbacks::instance().find(key)));
        });
    }
    if (close && keys.empty()) settleCloseRequest(close);
}

void VhWidgetNativeWindow::settleCloseRequest(const std::shared_ptr<CloseRequestState>& state) {
    if (state->pendingDeliveries > 0) return;
    closeAsked_ = false;
    if (state->cancelled || !window_) return;
    closeApproved_ = true;
    window_->close();
}

bool VhWidgetNativeWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) return QObject::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::Move: {
            const QPoint at = static_cast<QMoveEvent*>(event)->pos();
            post(VhWindowEvent::toNative(VhWindowEvent::kMoved, at.x(), at.y()));
            break;
        }
        case QEvent::Resize: {
            const QSize size = static_cast<QResizeEvent*>(event)->size();
            post(VhWindowEvent::toNative(VhWindowEvent::kResized, size.width(), size.height()));
            break;
        }
        case QEvent::WindowStateChange:
            post(VhWindowEvent::toNative(VhWindowEvent::kBoundsChanged));
            break;
        case QEvent::Close:
            if (closeApproved_) {
                closeApproved_ = false;
                break;
            }
            // Held until the request's deliveries complete; a second click meanwhile asks nothing new.
            event->ignore();
            if (!closeAsked_) {
                closeAsked_ = true;
                auto state = std::make_shared<CloseRequestState>();
                state->id = nextCloseRequestId_++;
                post(VhWindowEvent::closeRequestData(state->id), state);
            }
            return true;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

VhWidgetWindowSystem::VhWidgetWindowSystem(QWidget* mainWindow) : mainWindow_(mainWindow) {}

std::shared_ptr<VhNativeWindow> VhWidgetWindowSystem::current() {
    if (!mainWindow_) return nullptr;
    if (!native_ || native_->widget() != mainWindow_)
        native_ = std::make_shared<VhWidgetNativeWindow>(mainWindow_);
    return native_;
}

std::vector<VhNativeRect> VhWidgetWindowSystem::displayWorkAreas() {
    // No screen at all is a failure to read them: the window object then keeps any saved bounds.
    if (QGuiApplication::screens().isEmpty()) throw std::runtime_error("no screens");
    std::vector<VhNativeRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect a = screen->availableGeometry();
        areas.push_back({static_cast<double>(a.x()), static_cast<double>(a.y()),
                         static_cast<double>(a.width()), static_cast<double>(a.height())});
    }
    return areas;
}

}  // namespace pebbla::varnholt
