#pragma once

#include "kits/varnholt/vh_enums.h"
#include "kits/varnholt/vh_window_records.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pebbla::embedding {
class Messenger;
class MethodChannel;
struct MethodCall;
struct MethodResult;
}  // namespace pebbla::embedding

namespace pebbla::varnholt {

// A rectangle as the native window layer reports it.
struct VhNativeRect {
    double x = 0, y = 0, width = 0, height = 0;
};

// One event of the native window. Kinds 3, 4 and 5 are moves, 6 a resize, 11 a request to close.
struct VhWindowEvent {
    static constexpr int kMoved = 3;
    static constexpr int kMovedEnd = 4;
    static constexpr int kMovedOther = 5;
    static constexpr int kResized = 6;
    static constexpr int kCloseRequest = 11;

    int kind = 0;
    // For a close request: the native layer holds the close pending until this is called; false keeps
    // the window open, true lets it close.
    std::function<void(bool proceed)> answerClose;
};

// The one native window, as the window object needs it. The application shell implements it over its
// native window layer; on Linux that is a frameless window drawing its own title strip and controls.
class VhNativeWindow {
  public:
    virtual ~VhNativeWindow() = default;
    virtual QString title() const = 0;
    virtual void setTitle(const QString& title) = 0;
    virtual void setMinimumSize(double width, double height) = 0;
    virtual void setSize(double width, double height) = 0;
    virtual void center() = 0;
    virtual void setBounds(double x, double y, double width, double height) = 0;
    virtual void maximize() = 0;
    virtual void unmaximize() = 0;
    virtual void setTitleBarStyle(VhTitleBarStyle style) = 0;
    virtual void setControlButtonsVisible(bool visible) = 0;
    // Events arrive on the UI event loop; returns the listener's id.
    virtual int addEventListener(std::function<void(const VhWindowEvent&)> listener) = 0;
    virtual bool isVisible() const = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void focus() = 0;
    virtual VhNativeRect bounds() const = 0;
    virtual bool isMaximized() const = 0;
};

// The native layer's entry points that are not about one window.
class VhNativeWindowSystem {
  public:
    virtual ~VhNativeWindowSystem() = default;
    // The current window of the process, or none.
    virtual std::shared_ptr<VhNativeWindow> current() = 0;
    // One work area per display, in the layer's display order; throws when the displays cannot be read.
    virtual std::vector<VhNativeRect> displayWorkAreas() = 0;
};

// The app's one main window: its set-up before the first frame, its events, and the host's calls on
// "varnholt/window" ("reopen", "exitRequested").
class VhWindow : public QObject {
    Q_OBJECT
  public:
    static inline const QString kChannel = QStringLiteral("varnholt/window");
    static constexpr double kTitleStripHeight = 28;

    using Handler = std::function<QCoro::Task<bool>()>;

    explicit VhWindow(VhNativeWindowSystem& system, QObject* parent = nullptr);
    ~VhWindow() override;

    // Configures and shows the window; does nothing when there is no native window. `messenger` is the
    // App's side of the host link (none: the channel is not served).
    QCoro::Task<void> setUp(std::optional<VhWindowBounds> initialBounds, QSizeF defaultSize,
                            QSizeF minimumSize, QString title, VhTitleBarStyle titleBarStyle,
                            embedding::Messenger* messenger);
    QCoro::Task<void> showAndFocus();
    // Hides the window (the close guards' hide-on-close), reporting false on the shown sequence when it
    // was visible.
    void hide();

    // Saved bounds fit when at least a quarter of the window lies on some work area and its top 28 px
    // meet some work area (not necessarily the same).
    static bool boundsFitDisplays(const VhWindowBounds& bounds, const std::vector<VhRect>& workAreas);

    // The displays' work areas; when they cannot be read, one huge area so that saved bounds are kept.
    std::vector<VhRect> workAreas();
    std::optional<VhWindowBounds> readBounds() const;
    // Native window events: close requests go through the close-request handler, moves and resizes
    // become bounds changes.
    QCoro::Task<void> handleEvent(VhWindowEvent event);

    void setCloseRequestHandler(Handler handler) { closeRequestHandler_ = std::move(handler); }
    void setExitRequestHandler(Handler handler) { exitRequestHandler_ = std::move(handler); }

    bool ready() const { return ready_; }
    bool titleBarHidden() const { return titleBarHidden_; }
    std::shared_ptr<VhNativeWindow> nativeWindow() const { return native_; }
    std::optional<int> listenerId() const { return listenerId_; }

    // The answer to one "exitRequested": "exit" or "cancel".
    QCoro::Task<QString> answerExitRequest();

  signals:
    void boundsChanged(const pebbla::varnholt::VhWindowBounds& bounds);
    void shown(bool visible);
    void reopenRequested();

  private:
    void installChannel(embedding::Messenger* messenger);
    static QCoro::Task<embedding::MethodResult> serveCall(QPointer<VhWindow> self,
                                                          embedding::MethodCall call);

    VhNativeWindowSystem& system_;
    std::shared_ptr<VhNativeWindow> native_;
    std::optional<int> listenerId_;
    Handler closeRequestHandler_;
    Handler exitRequestHandler_;
    bool ready_ = false;
    bool titleBarHidden_ = false;
    std::unique_ptr<embedding::MethodChannel> channel_;
};

}  // namespace pebbla::varnholt
