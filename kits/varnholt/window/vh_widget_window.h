#pragma once

#include "kits/varnholt/window/vh_window.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace pebbla::varnholt {

// The native window layer over a Qt top-level widget, the Linux form of the window: the hidden title
// bar style makes it frameless (the window then draws its own title strip and control buttons, and
// moves and resizes through the window manager's system move and resize), moves, resizes and state
// changes become window events, and a close request is held open until every delivery of it has
// completed: Qt's close event is synchronous, so it is refused first and repeated once the request
// completes without having been cancelled.
class VhWidgetNativeWindow : public QObject, public VhNativeWindow {
    Q_OBJECT
  public:
    explicit VhWidgetNativeWindow(QWidget* window);
    ~VhWidgetNativeWindow() override;

    QString title() const override;
    void setTitle(const QString& title) override;
    void setMinimumSize(double width, double height) override;
    void setSize(double width, double height) override;
    void center() override;
    void setBounds(double x, double y, double width, double height) override;
    void maximize() override;
    void unmaximize() override;
    void setTitleBarStyle(VhTitleBarStyle style) override;
    void setControlButtonsVisible(bool visible) override;
    std::int64_t addEventListener(VhWindowListener listener) override;
    void removeEventListener(std::int64_t key);
    bool isVisible() const override;
    void show() override;
    void hide() override;
    void focus() override;
    VhNativeRect bounds() const override;
    bool isMaximized() const override;
    void close() override;
    void minimize() override;
    bool isFullScreen() const override;
    void setFullScreen(bool fullScreen) override;
    void startDragging() override;
    void performTitleBarDoubleClick() override;

    QWidget* widget() const { return window_; }
    VhTitleBarStyle titleBarStyle() const { return titleBarStyle_; }
    // Whether the window's own title strip shows its minimise, maximise and close controls.
    bool controlButtonsVisible() const { return controlButtonsVisible_; }

  signals:
    void controlButtonsVisibleChanged(bool visible);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct CloseRequestState;
    class Delivery;
    // Hands the event to every listener on a later turn of the event loop, one delivery each.
    void post(const VhNativeEventData& data, std::shared_ptr<CloseRequestState> close = nullptr);
    void settleCloseRequest(const std::shared_ptr<CloseRequestState>& state);

    QPointer<QWidget> window_;
    std::vector<std::int64_t> listeners_;
    quint64 nextCloseRequestId_ = 1;
    VhTitleBarStyle titleBarStyle_ = VhTitleBarStyle::normal;
    bool controlButtonsVisible_ = true;
    // Set once the window object let a close through, so the repeated close is not asked about again.
    bool closeApproved_ = false;
    bool closeAsked_ = false;
};

// The layer's window system: the host's main window and the screens' work areas.
class VhWidgetWindowSystem : public VhNativeWindowSystem {
  public:
    explicit VhWidgetWindowSystem(QWidget* mainWindow);
    std::shared_ptr<VhNativeWindow> current() override;
    std::vector<VhNativeRect> displayWorkAreas() override;

  private:
    QPointer<QWidget> mainWindow_;
    std::shared_ptr<VhWidgetNativeWindow> native_;
};

}  // namespace pebbla::varnholt
