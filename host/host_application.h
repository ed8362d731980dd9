#pragma once

#include "host/host_channels.h"
#include "host/quit_on_signal.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QWidget;

namespace pebbla::host {

// The host program's part of the run: the channels it serves, and the two moments only it sees. Every
// request to end (SIGTERM, SIGINT, SIGHUP, the session manager, the main window really closing, the
// developer channel) becomes one "exitRequested" to the App, and only the answer "cancel" keeps the
// process; a second launch becomes a raised window and a "reopen".
class HostApplication : public QObject {
    Q_OBJECT
  public:
    // Background-only: `PEBBLA_PROVA_FUNDO` is exactly "1"; always false in the delivered build.
    static bool backgroundOnly();

    HostApplication(QWidget& window, embedding::Messenger& messenger, bool backgroundOnly,
                    QObject* parent = nullptr);
    ~HostApplication() override;

    // Asks the App whether the process may end; one request at a time.
    void requestExit();
    // A second launch or the developer channel: shows and raises the window, and tells the App when no
    // window was visible.
    void reopen();

    // What ends the process once the App agreed (QCoreApplication::exit(0) unless replaced, for tests).
    void setExit(std::function<void()> exit) { exit_ = std::move(exit); }

    // Gives the window its background-only form: never mapped, so no taskbar entry and no input.
    static void makeBackgroundOnly(QWidget& window);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    static QCoro::Task<void> askApp(QPointer<HostApplication> self, embedding::MethodChannel channel);

    QPointer<QWidget> window_;
    QPointer<embedding::Messenger> messenger_;
    bool backgroundOnly_;
    bool exitPending_ = false;
    std::function<void()> exit_;
    QuitOnSignal signals_;
    DesktopAppearanceSource appearanceSource_;
    AppearanceChannelHost appearance_;
    ActivityChannelHost activity_;
    MicrophoneChannelHost microphone_;
    // The developer channel, only in developer-harness builds (the delivered host has no such type).
    std::shared_ptr<void> dev_;
};

}  // namespace pebbla::host
