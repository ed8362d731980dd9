/*
 * Moves and resizes of the window change the layout in memory at once, while their write waits for
 * a pause; a changed pane width or visibility is written without waiting. The timer and the exit
 * guard both go through flush(), which empties the single pending slot, so whichever comes first
 * does the write and the other finds nothing. Disposal ends both the listening and the timer.
 */
#include "shell/window_bounds_saver.h"

#include "kits/varnholt/window/vh_window.h"
#include "platform/runtime/boundary.h"

#include <QPointer>

namespace pebbla::shell {

namespace {
const QString kArea = runtime::area::janela.toString();
}

WindowBoundsSaver::WindowBoundsSaver(varnholt::VhWindowLayout layout,
                                     std::shared_ptr<varnholt::WindowLayoutPrefs> prefs,
                                     varnholt::VhWindow& window, runtime::Scheduler& scheduler,
                                     QObject* parent)
    : QObject(parent), layout_(std::move(layout)), prefs_(std::move(prefs)), scheduler_(scheduler) {
    boundsSubscription_ =
        connect(&window, &varnholt::VhWindow::boundsChanged, this,
                runtime::guarded(kArea, QStringLiteral("limites da janela"),
                                 [this](const varnholt::VhWindowBounds& bounds) { onBounds(bounds); }));
}

WindowBoundsSaver::~WindowBoundsSaver() {
    dispose();
}

void WindowBoundsSaver::onBounds(const varnholt::VhWindowBounds& bounds) {
    pendingBounds_ = bounds;
    layout_ = layout_.copyWith(bounds);
    // Restarts the pause at every report: with reports at 0, 200 and 400 ms, the write starts at
    // about 900 ms and holds just the last bounds.
    timer_.cancel();
    // Becomes null when the saver is destroyed, so a callback that outlives it returns without
    // touching it.
    QPointer<WindowBoundsSaver> self(this);
    timer_ = scheduler_.singleShot(kDebounce, [self] {
        if (!self) return;
        runtime::startDetached(kArea, QStringLiteral("limites da janela"), self->flush());
    });
}

QCoro::Task<void> WindowBoundsSaver::flush() {
    timer_.cancel();
    timer_ = {};
    // Taken before the write is awaited, so the timer's flush and the guard's never write the same bounds.
    const std::optional<varnholt::VhWindowBounds> bounds = std::exchange(pendingBounds_, std::nullopt);
    if (!bounds) co_return;
    // The coroutine's own reference keeps the preferences alive until the write ends, even if the
    // saver goes first; no member is used after the await.
    const auto prefs = prefs_;
    auto write = prefs->writeBounds(*bounds);
    co_await std::move(write);
}

QCoro::Task<bool> WindowBoundsSaver::saveBoundsBeforeExit() {
    auto flushing = flush();
    co_await std::move(flushing);
    co_return true;
}

void WindowBoundsSaver::setSidebarWidth(double width) {
    // Written so that NaN, which equals nothing, always counts as a change.
    if (width == layout_.sidebarWidth) return;
    // Set before the signal, so that a slot reading layout() already sees the new width.
    layout_.sidebarWidth = width;
    emit layoutChanged();
    store(u"sidebar_width", varnholt::decimalText(width));
}

void WindowBoundsSaver::setInspectorWidth(double width) {
    if (width == layout_.inspectorWidth) return;
    layout_.inspectorWidth = width;
    emit layoutChanged();
    store(u"inspector_width", varnholt::decimalText(width));
}

void WindowBoundsSaver::setSidebarVisible(bool visible) {
    if (visible == layout_.sidebarVisible) return;
    layout_.sidebarVisible = visible;
    emit layoutChanged();
    store(u"sidebar_visible", visible ? QStringLiteral("true") : QStringLiteral("false"));
}

void WindowBoundsSaver::setInspectorVisible(bool visible) {
    if (visible == layout_.inspectorVisible) return;
    layout_.inspectorVisible = visible;
    emit layoutChanged();
    store(u"inspector_visible", visible ? QStringLiteral("true") : QStringLiteral("false"));
}

void WindowBoundsSaver::store(QStringView name, QString text) {
    // The preferences' writer reports its own failures and never throws.
    runtime::startDetached(kArea, QStringLiteral("leiaute da janela"),
                           prefs_->writeString(varnholt::WindowLayoutPrefs::key(name), std::move(text)));
}

// Runs again from the destructor after an explicit call, so both steps must stay repeatable.
// pendingBounds_ is left as it is: a later flush() would still write it.
void WindowBoundsSaver::dispose() {
    timer_.cancel();
    QObject::disconnect(boundsSubscription_);
}

}  // namespace pebbla::shell
