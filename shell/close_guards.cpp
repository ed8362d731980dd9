/*
 * Decides whether a window may close or the program may end by running two lists of asynchronous
 * guards: first those that may cancel, then those that store. A close request ends in a hidden
 * window or in a quit request, depending on the close action, while an exit request goes straight
 * to the quit request. Both look at approved_ first and pass without running guards once it is
 * true. This object may be destroyed while a coroutine waits, so the coroutines hold a QPointer
 * and test it before they touch members again.
 */
#include "shell/close_guards.h"

#include "kits/varnholt/window/vh_window.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log.h"

#include <algorithm>

namespace pebbla::shell {

namespace {
const QString kArea = runtime::area::janela.toString();
}

CloseGuards::CloseGuards(varnholt::VhWindow& window, varnholt::VhCloseAction closeAction,
                         ErrorReporter reportError, QObject* parent)
    : QObject(parent), window_(window), closeAction_(closeAction), reportError_(std::move(reportError)) {}

CloseGuards::~CloseGuards() {
    QObject::disconnect(reopenSubscription_);
}

CloseGuards::ErrorReporter CloseGuards::defaultErrorReporter() {
    return [](std::exception_ptr error) {
        runtime::logFailure(kArea, u"falha ao gravar antes de fechar", runtime::errorKindName(error));
    };
}

void CloseGuards::report(std::exception_ptr error) const {
    // A reporter that throws must not turn a logged guard failure into an escaped one.
    runtime::runGuarded(kArea, u"falha ao gravar antes de fechar", [&] {
        if (reportError_) reportError_(std::move(error));
    });
}

void CloseGuards::attach() {
    if (attached_) return;
    attached_ = true;
    // The handlers are handed to the window, which may outlive this object; once the guards are
    // gone they answer true and block nothing.
    QPointer<CloseGuards> self(this);
    window_.setCloseRequestHandler([self]() -> QCoro::Task<bool> {
        if (!self) co_return true;
        co_return co_await self->onCloseRequest();
    });
    if (closeAction_ == varnholt::VhCloseAction::hide) {
        reopenSubscription_ =
            connect(&window_, &varnholt::VhWindow::reopenRequested, this,
                    runtime::guarded(kArea, QStringLiteral("reabrir"), [self] {
                        if (!self) return;
                        auto shown = self->window_.showAndFocus();
                        runtime::startDetached(kArea, QStringLiteral("reabrir"), std::move(shown));
                    }));
    }
    window_.setExitRequestHandler([self]() -> QCoro::Task<bool> {
        if (!self) co_return true;
        co_return co_await self->requestQuit();
    });
}

CloseGuards::GuardId CloseGuards::addFlushGuard(FlushGuard guard) {
    // Both lists draw from one counter, so an id names one guard across the two, and 0 is free to
    // mean no guard.
    flushGuards_.push_back({nextId_, std::move(guard)});
    return nextId_++;
}

void CloseGuards::removeFlushGuard(GuardId id) {
    std::erase_if(flushGuards_, [id](const auto& entry) { return entry.id == id; });
}

CloseGuards::GuardId CloseGuards::addDecisionGuard(DecisionGuard guard) {
    decisionGuards_.push_back({nextId_, std::move(guard)});
    return nextId_++;
}

void CloseGuards::removeDecisionGuard(GuardId id) {
    std::erase_if(decisionGuards_, [id](const auto& entry) { return entry.id == id; });
}

QCoro::Task<bool> CloseGuards::runFlushGuards() {
    // A copy: guards may add or remove guards while they run (a closing window removes its own).
    const auto guards = flushGuards_;
    QPointer<CloseGuards> self(this);
    bool ok = true;
    for (const auto& entry : guards) {
        try {
            // The call itself is inside the try as well: a guard that throws before it returns a
            // task counts as failed, like one that throws later.
            auto run = entry.guard();
            const bool stored = co_await std::move(run);
            // One false sticks, yet the loop goes on: the answers true, false, true give false,
            // and the third guard has still run.
            ok = ok && stored;
        } catch (...) {
            ok = false;
            if (self) self->report(std::current_exception());
        }
    }
    co_return ok;
}

QCoro::Task<bool> CloseGuards::runDecisionGuards() {
    // Also a copy, so a guard removed during the run is still called; what it captured must stay
    // valid until the run ends.
    const auto guards = decisionGuards_;
    QPointer<CloseGuards> self(this);
    for (const auto& entry : guards) {
        try {
            auto run = entry.guard();
            const std::optional<varnholt::VhCloseAnswer> answer = co_await std::move(run);
            if (answer == varnholt::VhCloseAnswer::cancel) co_return false;
        } catch (...) {
            if (self) self->report(std::current_exception());
            co_return false;
        }
    }
    co_return true;
}

QCoro::Task<bool> CloseGuards::runAllGuards() {
    QPointer<CloseGuards> self(this);
    auto decisions = runDecisionGuards();
    const bool go = co_await std::move(decisions);
    // A cancel leaves before any flush guard has run, so a refused quit stores and hides nothing.
    if (!go || !self) co_return false;
    auto flushes = self->runFlushGuards();
    co_return co_await std::move(flushes);
}

// Static, with its state passed by value: the run can still answer its waiters when the object is
// destroyed meanwhile.
QCoro::Task<void> CloseGuards::runQuit(QPointer<CloseGuards> self, runtime::SharedResult<bool> result) {
    bool answer = false;
    try {
        if (self) {
            auto guards = self->runAllGuards();
            answer = co_await std::move(guards);
        }
    } catch (...) {
        // runAllGuards reports the guards' own failures; this is the run itself failing.
        runtime::logCurrentException(kArea, u"falha ao gravar antes de fechar");
        answer = false;
    }
    if (self) {
        // Both members settle before setValue wakes the waiters. A waiter that asks again at once
        // then finds the approval or, after a refusal, starts a new run instead of joining the
        // finished one.
        if (answer) self->approved_ = true;
        self->pendingQuit_.reset();
    }
    result.setValue(answer);
}

QCoro::Task<bool> CloseGuards::requestQuit() {
    if (approved_) co_return true;
    runtime::SharedResult<bool> shared;
    if (pendingQuit_) {
        shared = *pendingQuit_;
    } else {
        // Stored before the run starts: a run whose guards all answer at once completes inside this call.
        pendingQuit_ = shared;
        runtime::startDetached(kArea, QStringLiteral("pedido de sair"), runQuit(QPointer(this), shared));
    }
    // Waits on the local copy, because the run may already have finished and reset pendingQuit_.
    auto waiting = shared.wait();
    co_return co_await waiting;
}

QCoro::Task<void> CloseGuards::closeWindow() {
    QPointer<CloseGuards> self(this);
    auto guards = runAllGuards();
    const bool ok = co_await std::move(guards);
    if (!ok || !self) co_return;
    // Set before close(), whose close request comes back through onCloseRequest: unapproved, it
    // would run guards again and, in hide mode, only hide the window.
    self->approved_ = true;
    QObject::disconnect(self->reopenSubscription_);
    self->window_.close();
}

QCoro::Task<bool> CloseGuards::onCloseRequest() {
    if (approved_) co_return true;
    if (closeAction_ == varnholt::VhCloseAction::quit) {
        auto quit = requestQuit();
        co_return co_await std::move(quit);
    }
    QPointer<CloseGuards> self(this);
    // Hiding ends nothing, so no decision guard is asked, and the flush answer is dropped: the
    // window hides even when storing failed. The false below then keeps it from closing for real.
    auto flushes = runFlushGuards();
    co_await std::move(flushes);
    if (self) {
        auto hidden = self->hideWindow();
        co_await std::move(hidden);
    }
    co_return false;
}

QCoro::Task<void> CloseGuards::hideWindow() {
    window_.hide();
    co_return;
}

}  // namespace pebbla::shell
