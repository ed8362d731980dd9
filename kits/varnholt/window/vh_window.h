#pragma once

#include "kits/varnholt/vh_enums.h"
#include "kits/varnholt/window/vh_window_records.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QSizeF>

#include <cstdint>
#include <functional>
#include <map>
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

// The value records exchanged with the native window layer, in its field order.
struct VhNativeRect {
    double x = 0, y = 0, width = 0, height = 0;
    // "Rectangle(x: 1.0, y: 2.0, width: 3.0, height: 4.0)".
    QString toString() const;
    // Equal when every field is (a NaN field never is).
    friend bool operator==(const VhNativeRect&, const VhNativeRect&) = default;
};
struct VhNativeSize {
    double width = 0, height = 0;
    QString toString() const;
    friend bool operator==(const VhNativeSize&, const VhNativeSize&) = default;
};
struct VhNativePoint {
    double x = 0, y = 0;
    QString toString() const;
    friend bool operator==(const VhNativePoint&, const VhNativePoint&) = default;
};

// A close request of the native window. The layer keeps it open until the event's delivery completes;
// cancel() before that refuses it.
class VhWindowCloseRequest {
  public:
    VhWindowCloseRequest(quint64 id, std::function<void()> cancel) : id_(id), cancel_(std::move(cancel)) {}
    quint64 id() const { return id_; }
    void cancel() const {
        if (cancel_) cancel_();
    }

  private:
    quint64 id_;
    std::function<void()> cancel_;
};

// The native layer's event as it lies in memory: a 32-bit kind at offset 0, the payload at offset 8
// (a point or a size as two doubles, or a 64-bit close-request id).
struct VhNativeEventData {
    std::int32_t kind = 0;
    std::int32_t padding = 0;
    unsigned char payload[16] = {};
};
static_assert(sizeof(VhNativeEventData) == 24);

// One decoded event of the native window. Kinds 0 to 15 exist; 3 and 4 change the bounds, 5 is a move
// (with the new position), 6 a resize (with the new size), 11 a close request. The app re-reads the
// bounds on 3 to 6 instead of trusting the payload.
struct VhWindowEvent {
    static constexpr int kBoundsChanged = 3;
    static constexpr int kBoundsSettled = 4;
    static constexpr int kMoved = 5;
    static constexpr int kResized = 6;
    static constexpr int kCloseRequest = 11;
    static constexpr int kLastKind = 15;

    int kind = 0;
    std::optional<VhNativePoint> position;             // kMoved
    std::optional<VhNativeSize> size;                  // kResized
    std::optional<VhWindowCloseRequest> closeRequest;  // kCloseRequest

    bool changesBounds() const { return kind >= kBoundsChanged && kind <= kResized; }

    // None for a kind the layer does not know (the delivery then completes as not handled).
    // `cancelClose` refuses the close request of a kind 11 event.
    static std::optional<VhWindowEvent> fromNative(const VhNativeEventData& data,
                                                   std::function<void()> cancelClose = {});
    static VhNativeEventData toNative(int kind, double a = 0, double b = 0);
    static VhNativeEventData closeRequestData(quint64 requestId);
};

// A listener of the native window's events. The layer keeps each event's delivery open until the
// returned task completes.
using VhWindowListener = std::function<QCoro::Task<void>(VhWindowEvent event)>;

// One event's delivery: the layer asks whether it is still wanted and is told when it is done.
class VhEventDelivery {
  public:
    virtual ~VhEventDelivery() = default;
    virtual bool isActive() const = 0;
    virtual void complete(bool handled) = 0;
};

// The process's registry of native listeners: keys made of a random salt drawn once per process in
// the high 32 bits and a counter in the low ones, so a stale key from another run never matches.
class VhNativeCallbacks {
  public:
    static VhNativeCallbacks& instance();

    std::uint32_t salt() const { return salt_; }
    std::int64_t add(VhWindowListener listener);
    // The layer revokes a listener it no longer calls; false when the key was unknown.
    bool revoke(std::int64_t key);
    VhWindowListener find(std::int64_t key) const;

    // Runs one delivery on the UI event loop: an inactive delivery or an unknown event completes as not
    // handled; otherwise the listener runs and the delivery completes as handled. A listener that throws
    // completes it as not handled, and its error is logged instead of ending the program.
    static QCoro::Task<void> deliverEvent(std::shared_ptr<VhEventDelivery> delivery,
                                          std::optional<VhWindowEvent> event, VhWindowListener listener);

  private:
    VhNativeCallbacks();
    std::uint32_t salt_;
    std::uint32_t counter_ = 0;
    std::map<std::int64_t, VhWindowListener> listeners_;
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
    // Events arrive on the UI event loop; returns the listener's key in VhNativeCallbacks.
    virtual std::int64_t addEventListener(VhWindowListener listener) = 0;
    virtual bool isVisible() const = 0;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void focus() = 0;
    virtual VhNativeRect bounds() const = 0;
    virtual bool isMaximized() const = 0;
    // Asks the window to close: the layer raises the same close request as the window's close button.
    virtual void close() = 0;
    virtual void minimize() = 0;
    virtual bool isFullScreen() const = 0;
    virtual void setFullScreen(bool fullScreen) = 0;
    // Hands the pointer's drag to the window system, which moves the window.
    virtual void startDragging() = 0;
    // What a double click on a title bar does (the window manager's zoom: maximise or restore).
    virtual void performTitleBarDoubleClick() = 0;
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
    // Each a no-op without a native window. close() goes through the close request (and so the guards).
    void close();
    void minimize();
    void toggleFullScreen();
    void startDragging();
    void performTitleBarDoubleClick();
    // Hides the window (the close guards' hide-on-close), reporting false on the shown sequence when it
    // was visible.
    void hide();

    // Saved bounds fit when at least a quarter of the window lies on some work area and its top 28 px
    // meet some work area (not necessarily the same).
    static bool boundsFitDisplays(const VhWindowBounds& bounds, const std::vector<VhRect>& workAreas);

    // The displays' work areas; when they cannot be read, one huge area so that saved bounds are kept.
    std::vector<VhRect> workAreas();
    std::optional<VhWindowBounds> readBounds() const;
    // Native window events: a close request goes through the close-request handler and is cancelled
    // unless it answers true; moves, resizes and state changes become bounds changes.
    QCoro::Task<void> handleEvent(VhWindowEvent event);

    void setCloseRequestHandler(Handler handler) { closeRequestHandler_ = std::move(handler); }
    void setExitRequestHandler(Handler handler) { exitRequestHandler_ = std::move(handler); }

    bool ready() const { return ready_; }
    bool titleBarHidden() const { return titleBarHidden_; }
    std::shared_ptr<VhNativeWindow> nativeWindow() const { return native_; }
    std::optional<std::int64_t> listenerId() const { return listenerId_; }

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
    std::optional<std::int64_t> listenerId_;
    Handler closeRequestHandler_;
    Handler exitRequestHandler_;
    bool ready_ = false;
    bool titleBarHidden_ = false;
    std::unique_ptr<embedding::MethodChannel> channel_;
};

}  // namespace pebbla::varnholt
