#include "host/host_application.h"

#ifdef PEBBLA_WITH_DEVELOPER_HARNESS
#include "host/dev_channel_host.h"
#endif
#include "platform/runtime/boundary.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QSessionManager>
#include <QWidget>

namespace pebbla::host {

namespace {
const QString kArea = runtime::area::app.toString();
const QString kWindowChannel = QStringLiteral("varnholt/window");
}  // namespace

bool HostApplication::backgroundOnly() {
#ifdef PEBBLA_BACKGROUND_ONLY_SWITCH
    // Exactly the one-character text "1": "01", " 1", "yes" and an empty value do not count.
    return qEnvironmentVariableIsSet("PEBBLA_PROVA_FUNDO") && qgetenv("PEBBLA_PROVA_FUNDO") == "1";
#else
    // A switch for automation: the delivered program does not read it, so no environment can keep its
    // window from showing.
    return false;
#endif
}

void HostApplication::makeBackgroundOnly(QWidget& window) {
    // Qt keeps treating the window as shown, so the App runs as usual, but it never reaches the screen.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.setAttribute(Qt::WA_TransparentForMouseEvents);
    window.setWindowOpacity(0.0);
}

HostApplication::HostApplication(QWidget& window, embedding::Messenger& messenger, bool backgroundOnly,
                                 QObject* parent)
    : QObject(parent),
      window_(&window),
      messenger_(&messenger),
      backgroundOnly_(backgroundOnly),
      appearance_(messenger, appearanceSource_),
      activity_(messenger),
      microphone_(messenger),
      exit_([] { QCoreApplication::exit(0); }) {
#ifdef PEBBLA_WITH_DEVELOPER_HARNESS
    dev_ = std::make_shared<DevChannelHost>(
        messenger, &window, backgroundOnly,
        DevChannelHost::Actions{[this] { requestExit(); }, [this] { reopen(); }});
#endif
    if (backgroundOnly_) makeBackgroundOnly(window);
    connect(&signals_, &QuitOnSignal::terminateRequested, this,
            runtime::guarded(kArea, QStringLiteral("pedido de sair"), [this] { requestExit(); }));
    // The desktop session ends: the App stores what it must through the same quit path.
    connect(qGuiApp, &QGuiApplication::commitDataRequest, this,
            runtime::guarded(kArea, QStringLiteral("pedido de sair"),
                             [this](QSessionManager&) { requestExit(); }));
    window.installEventFilter(this);
}

HostApplication::~HostApplication() {
    if (window_) window_->removeEventFilter(this);
}

bool HostApplication::eventFilter(QObject* watched, QEvent* event) {
    // The App's window layer holds a close until its guards agreed; a close that gets here closes the
    // window for real, which ends the program once it is gone.
    if (watched == window_ && event->type() == QEvent::Close) {
        QPointer<HostApplication> self(this);
        runtime::post([self] {
            if (self && self->window_ && !self->window_->isVisible()) self->requestExit();
        });
    }
    return QObject::eventFilter(watched, event);
}

void HostApplication::requestExit() {
    if (exitPending_ || !messenger_) return;
    exitPending_ = true;
    runtime::startDetached(kArea, QStringLiteral("pedido de sair"),
                           askApp(QPointer(this), embedding::MethodChannel(*messenger_, kWindowChannel)));
}

QCoro::Task<void> HostApplication::askApp(QPointer<HostApplication> self, embedding::MethodChannel channel) {
    QString answer;
    try {
        auto asking = channel.invoke("exitRequested");
        const embedding::EncodableValue reply = co_await std::move(asking);
        answer = reply.toQString().value_or(QString());
    } catch (...) {
        // No handler, an error or no usable answer: consent, as with any other reply but "cancel".
    }
    if (self) self->exitPending_ = false;
    if (answer == QStringLiteral("cancel")) {
        // The window may have closed on the way; a process without it would linger unseen.
        if (self && self->window_ && !self->window_->isVisible() && !self->backgroundOnly_)
            self->window_->show();
        co_return;
    }
    if (self && self->exit_) self->exit_();
}

void HostApplication::reopen() {
    if (!window_ || !messenger_) return;
    const bool wasVisible = window_->isVisible();
    if (!backgroundOnly_) {
        if (window_->isMinimized()) window_->setWindowState(window_->windowState() & ~Qt::WindowMinimized);
        window_->show();
        window_->raise();
        window_->activateWindow();
    }
    if (wasVisible) return;
    embedding::MethodChannel channel(*messenger_, kWindowChannel);
    auto telling = [](embedding::MethodChannel c) -> QCoro::Task<void> {
        try {
            auto call = c.invoke("reopen");
            co_await std::move(call);
        } catch (const embedding::ChannelException&) {
        }
    };
    runtime::startDetached(kArea, QStringLiteral("reabrir"), telling(channel));
}

}  // namespace pebbla::host
