/*
 * Carries a caught signal out of the handler and onto the Qt event loop. The handler writes a byte
 * to one end of a socket pair; the notifier on the other end wakes the loop, reads it and emits
 * terminateRequested.
 */
#include "host/quit_on_signal.h"

#include "platform/runtime/boundary.h"

#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>
#include <csignal>

namespace pebbla::host {

namespace {
int signalPipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}
}  // namespace

QuitOnSignal::QuitOnSignal(QObject* parent) : QObject(parent) {
    // On failure the handlers below are not installed, so the signals keep the effect they had.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
    notifier_ = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this,
            runtime::guarded(runtime::area::app, QStringLiteral("sinal de término"), [this](auto&&...) {
                char byte;
                [[maybe_unused]] const ssize_t got = ::read(signalPipe[1], &byte, 1);
                emit terminateRequested();
            }));
    // Installed last, so the pair and its notifier exist before a handler can write.
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

QuitOnSignal::~QuitOnSignal() {
    ::signal(SIGTERM, SIG_DFL);
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGHUP, SIG_DFL);
}

}  // namespace pebbla::host
