#pragma once

#include "kits/varnholt/window/vh_window_records.h"
#include "platform/runtime/scheduler.h"

#include <qcoro/qcorotask.h>

#include <QObject>

#include <chrono>
#include <memory>
#include <optional>

namespace pebbla::varnholt {
class VhWindow;
}

namespace pebbla::shell {

// The home window's layout in force, and the persistence of the window bounds: written 500 ms after
// the last move or resize, and at once by the flush guard before the window closes or the program quits.
class WindowBoundsSaver : public QObject {
    Q_OBJECT
  public:
    static constexpr std::chrono::milliseconds kDebounce{500};

    WindowBoundsSaver(varnholt::VhWindowLayout layout, std::shared_ptr<varnholt::WindowLayoutPrefs> prefs,
                      varnholt::VhWindow& window, runtime::Scheduler& scheduler = runtime::systemScheduler(),
                      QObject* parent = nullptr);
    ~WindowBoundsSaver() override;

    const varnholt::VhWindowLayout& layout() const { return layout_; }

    // The pane setters: a value that differs replaces the current one, `layoutChanged` is emitted and the
    // changed field is stored under its "desktop_" key (started, not awaited; a failed write goes to the
    // preferences' reporter). An equal value does nothing; a NaN width differs from everything.
    void setSidebarWidth(double width);
    void setInspectorWidth(double width);
    void setSidebarVisible(bool visible);
    void setInspectorVisible(bool visible);
    void toggleSidebar() { setSidebarVisible(!layout_.sidebarVisible); }

    // The window reported new bounds.
    void onBounds(const varnholt::VhWindowBounds& bounds);
    // Writes pending bounds now; nothing when none are pending.
    QCoro::Task<void> flush();
    // The flush guard: flushes, and never holds the close or the quit back.
    QCoro::Task<bool> saveBoundsBeforeExit();
    // Stops listening; bounds still pending are not written (the flush guard has written them).
    void dispose();

  signals:
    void layoutChanged();

  private:
    void store(QStringView name, QString text);

    varnholt::VhWindowLayout layout_;
    std::shared_ptr<varnholt::WindowLayoutPrefs> prefs_;
    runtime::Scheduler& scheduler_;
    QMetaObject::Connection boundsSubscription_;
    runtime::TimerHandle timer_;
    std::optional<varnholt::VhWindowBounds> pendingBounds_;
};

}  // namespace pebbla::shell
