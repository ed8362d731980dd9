/*
 * Drives a QWidget through the VhNativeWindow interface and turns its Qt events into VhWindowEvent
 * calls to listeners. eventFilter() catches moves, resizes, state changes and closes, and post()
 * delivers them through the event loop. A close that listeners agree to passes the filter twice:
 * it is first held while they are asked, then their yes sets closeApproved_ and calls close()
 * again, which is let through. VhWidgetWindowSystem keeps an adapter for the main window and lists
 * the screens' work areas.
 */
#include "kits/varnholt/vh_widget_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>

namespace pebbla::varnholt {

namespace {
// Rounds to the nearest pixel, halves away from zero: 10.5 gives 11 and -10.5 gives -11.
int px(double v) {
    return static_cast<int>(std::lround(v));
}
}  // namespace

VhWidgetNativeWindow::VhWidgetNativeWindow(QWidget* window) : window_(window) {
    if (window_) window_->installEventFilter(this);
}

VhWidgetNativeWindow::~VhWidgetNativeWindow() {
    if (window_) window_->removeEventFilter(this);
}

QString VhWidgetNativeWindow::title() const {
    return window_ ? window_->windowTitle() : QString();
}

void VhWidgetNativeWindow::unmaximize() {
    // showNormal() also makes a window visible, so it is skipped unless there is a maximized state
    // to leave.
    if (window_ && window_->isMaximized()) window_->showNormal();
}

void VhWidgetNativeWindow::hide() {
    if (window_) window_->hide();
}

void VhWidgetNativeWindow::setTitle(const QString& title) {
    if (window_) window_->setWindowTitle(title);
}

void VhWidgetNativeWindow::setMinimumSize(double width, double height) {
    // Rounded up, so the limit never falls below the one asked for: 380.2 becomes 381.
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
    // Centres the window in the area left free by panels and taskbars. A 1000 by 600 window in a
    // 1920 by 1040 area starting at 0,0 lands at 460,220.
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
    // showMaximized() would make a hidden window appear at once, so a hidden one just gets the
    // state.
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
    // Leaving early when the flag already matches spares a visible window the hide and show below.
    if (window_->windowFlags().testFlag(Qt::FramelessWindowHint) == frameless) return;
    // Changing the flags of a shown window hides it; show it again as it was.
    const bool wasVisible = window_->isVisible();
    window_->setWindowFlag(Qt::FramelessWindowHint, frameless);
    if (wasVisible) window_->show();
}

void VhWidgetNativeWindow::setControlButtonsVisible(bool visible) {
    if (controlButtonsVisible_ == visible) return;
    // The widget is not touched here; the change goes out through the signal alone, and repeating
    // the same value emits nothing.
    controlButtonsVisible_ = visible;
    emit controlButtonsVisibleChanged(visible);
}

int VhWidgetNativeWindow::addEventListener(std::function<void(const VhWindowEvent&)> listener) {
    listeners_.push_back(std::move(listener));
    // The id is the list's size after adding, so the first listener gets 1 and the second 2.
    return static_cast<int>(listeners_.size());
}

bool VhWidgetNativeWindow::isVisible() const {
    return window_ && window_->isVisible();
}

void VhWidgetNativeWindow::show() {
    if (!window_) return;
    // Clearing just the minimized bit keeps the others, so a window that was maximized before
    // being minimized comes back maximized.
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

void VhWidgetNativeWindow::post(int kind) {
    // Native events reach the window object on a later turn of the event loop, never inside Qt's own
    // handling of the move or close.
    QPointer<VhWidgetNativeWindow> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, kind] {
            if (!self) return;
            VhWindowEvent event{kind, {}};
            if (kind == VhWindowEvent::kCloseRequest) {
                event.answerClose = [self](bool proceed) {
                    if (!self) return;
                    // Cleared for a no as well as a yes, so that a later close attempt can ask
                    // again.
                    self->closeAsked_ = false;
                    if (!proceed || !self->window_) return;
                    // Must be set before close(), which sends its close event right away; without
                    // it the filter would hold that event as a new request.
                    self->closeApproved_ = true;
                    self->window_->close();
                };
            }
            // Iterates over a copy, so a listener that registers another one during the call does
            // not disturb the loop.
            const auto listeners = self->listeners_;
            for (const auto& listener : listeners) listener(event);
            if (kind == VhWindowEvent::kCloseRequest && listeners.empty() && self->window_) {
                // Nobody to ask: the close goes ahead.
                self->closeAsked_ = false;
                self->closeApproved_ = true;
                self->window_->close();
            }
        },
        Qt::QueuedConnection);
}

bool VhWidgetNativeWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) return QObject::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::Move:
            post(VhWindowEvent::kMoved);
            break;
        case QEvent::Resize:
        case QEvent::WindowStateChange:
            // State changes are reported as resizes so that maximizing and restoring also reach
            // listeners, which can then read the new state.
            post(VhWindowEvent::kResized);
            break;
        case QEvent::Close:
            if (closeApproved_) {
                closeApproved_ = false;
                break;
            }
            // Held until the window object answers; a second click meanwhile asks nothing new.
            event->ignore();
            if (!closeAsked_) {
                closeAsked_ = true;
                post(VhWindowEvent::kCloseRequest);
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
    // The adapter is reused while the widget stays the same, because it carries the listeners and
    // the state of a pending close.
    if (!native_ || native_->widget() != mainWindow_)
        native_ = std::make_shared<VhWidgetNativeWindow>(mainWindow_);
    return native_;
}

std::vector<VhNativeRect> VhWidgetWindowSystem::displayWorkAreas() {
    std::vector<VhNativeRect> areas;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect a = screen->availableGeometry();
        areas.push_back({static_cast<double>(a.x()), static_cast<double>(a.y()),
                         static_cast<double>(a.width()), static_cast<double>(a.height())});
    }
    return areas;
}

}  // namespace pebbla::varnholt
