/*
 * Keeps the running session and the registered start path, and sends toggle and cancel to
 * whichever applies. Setting the same session again emits no signal.
 */
#include "dictation/dictation_controller.h"

#include "platform/runtime/boundary.h"
#include "platform/runtime/log_areas.h"

namespace pebbla::dictation {

void DictationController::setActiveSession(std::shared_ptr<DictationSession> session) {
    if (active_ == session) return;
    active_ = std::move(session);
    emit activeSessionChanged();
}

int DictationController::registerStart(StartFunction start) {
    start_ = std::move(start);
    return ++startToken_;
}

void DictationController::removeStart(int token) {
    // If one editor got token 1 and the next got 2, a late removal with 1 matches nothing and the
    // newer start path stays.
    if (token == startToken_) start_ = nullptr;
}

void DictationController::openSettings() const {
    if (openSettings_) runtime::runGuarded(runtime::area::ditado, u"abrir as configurações", openSettings_);
}

QCoro::Task<void> DictationController::toggle() {
    // The local pointer keeps the session alive across the wait, even if active_ is replaced
    // meanwhile.
    if (const auto session = active_) {
        auto stopping = session->stopAndTranscribe();
        co_await std::move(stopping);
        co_return;
    }
    if (!start_) co_return;
    // A copy: the editor may remove its start path while it runs.
    const StartFunction start = start_;
    auto starting = start();
    co_await std::move(starting);
}

QCoro::Task<void> DictationController::cancelActive() {
    if (const auto session = active_) {
        auto cancelling = session->cancel();
        co_await std::move(cancelling);
    }
}

}  // namespace pebbla::dictation
