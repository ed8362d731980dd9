/*
 * Brings sync up in the background, keeps its follow-up tasks in order, and marks the time of an
 * account's first download. startOnce() runs start(), which listens to the controller and the
 * account before calling startEngine(), so a status change or sign-in during the first try is
 * seen. Failures in startEngine() lead to a timer that calls it again, while purges pass through
 * enqueue() into one serial chain. FirstPullGuard listens to the same status signal and holds a
 * shared result open while the first pass runs.
 */
#include "kestrune_sync/engine/sync_coordinator.h"

#include "kestrune_sync/account/session_store.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log.h"
#include "platform/runtime/log_areas.h"

#include <QPointer>

namespace pebbla::sync {

namespace area = runtime::area;

SyncCoordinator::SyncCoordinator(SyncController& controller, SyncAccount& account, QObject* parent)
    : QObject(parent), controller_(controller), account_(account) {}

// Coroutines may still be suspended here. start() and startEngine() hold their own copy of this
// shared flag and return on false before touching a member.
SyncCoordinator::~SyncCoordinator() {
    *alive_ = false;
    startRetry_.cancel();
    disconnect(statusConnection_);
}

runtime::SharedResult<> SyncCoordinator::startOnce() {
    if (start_) return *start_;
    runtime::SharedResult<> done;
    // Stored before start() is called, because a QCoro task runs at once up to its first
    // suspension. A nested startOnce() then finds the result instead of starting again.
    start_ = done;
    runtime::startDetached(area::sync, u"falha ao começar", start(done));
    return done;
}

QCoro::Task<void> SyncCoordinator::start(runtime::SharedResult<> done) {
    const std::shared_ptr<bool> alive = alive_;
    // Seeds the comparison below. Only syncing followed by idle queues a purge: idle to idle or
    // syncing to signedOut does not.
    lastState_ = controller_.status().state;
    statusConnection_ =
        connect(&controller_, &SyncController::statusChanged, this,
                runtime::guarded(area::sync, u"estado da sincronização", [this](const SyncStatus& status) {
                    const std::optional<SyncState> previous = std::exchange(lastState_, status.state);
                    if (previous == SyncState::syncing && status.state == SyncState::idle) enqueuePurge();
                }));
    // A sign-in while the engine could not start is the moment to try again.
    userSubscription_ = account_.subscribeUsers(
        runtime::guarded(area::sync, u"falha ao começar", [this](const std::optional<QString>& user) {
            if (!user || controller_.initialised()) return;
            // The waiting try is replaced by this one, but startRetryDelay_ is kept. If the wait
            // was 8 s and this try fails too, the next wait is 16 s.
            startRetry_.cancel();
            runtime::startDetached(area::sync, u"falha ao começar", startEngine());
        }));
    auto starting = startEngine();
    co_await std::move(starting);
    if (!*alive) co_return;
    // Start goes on either way: the purge below needs no session.
    enqueuePurge();
    if (lastTask_) {
        // Copied, since enqueue() may replace lastTask_ during the wait. Afterwards only the
        // coroutine's own `done` is used, so no alive check is needed.
        auto last = *lastTask_;
        co_await last;
    }
    // Set even when the engine failed to start, because startEngine() keeps its failures to
    // itself. Callers who need to know must ask engineStarted().
    done.setValue();
}

QCoro::Task<void> SyncCoordinator::startEngine() {
    // The first start, the retry timer and a sign-in can all arrive here; engineStarting_ lets one
    // attempt run at a time.
    if (controller_.initialised() || engineStarting_) co_return;
    const std::shared_ptr<bool> alive = alive_;
    engineStarting_ = true;
    std::exception_ptr failure;
    try {
        auto restoring = account_.restoreSession();
        co_await std::move(restoring);
        if (!*alive) co_return;
        auto initialising = controller_.initialise();
        co_await std::move(initialising);
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure can also arrive after the coordinator is gone, so the flag is checked again before
    // any member is written.
    if (!*alive) co_return;
    engineStarting_ = false;
    if (!failure) {
        startRetry_.cancel();
        // Zero means no back-off, so a later scheduleStartRetry() would begin at the first delay
        // again.
        startRetryDelay_ = std::chrono::milliseconds(0);
        co_return;
    }
    runtime::logFailure(area::sync, u"falha ao começar", failure);
    // Without any keyring no try can succeed, and one a minute would only fill the log; a sign-in (which
    // needs a keyring too) still starts the engine.
    try {
        // Rethrown only to sort it by type. Anything but a missing keyring falls through to the
        // retry.
        std::rethrow_exception(failure);
    } catch (const KeychainException& error) {
        if (error.noKeyring()) co_return;
    } catch (...) {
    }
    scheduleStartRetry();
}

void SyncCoordinator::scheduleStartRetry() {
    // With 2 s and 60 s as limits the waits run 2, 4, 8, 16, 32, 60, 60: doubling 32 gives 64,
    // which is cut to 60.
    startRetryDelay_ = startRetryDelay_.count() == 0
                           ? SyncController::kFirstRetryDelay
                           : std::min(startRetryDelay_ * 2, SyncController::kLongestRetryDelay);
    startRetry_.cancel();
    startRetry_ = controller_.scheduler().singleShot(
        startRetryDelay_, runtime::guarded(area::sync, u"falha ao começar", [this] {
            // Drops the fired timer first, so startRetryPending() is false while the new try runs.
            startRetry_ = {};
            runtime::startDetached(area::sync, u"falha ao começar", startEngine());
        }));
}

void SyncCoordinator::enqueuePurge() {
    enqueue([this]() -> QCoro::Task<void> {
        // Caught here rather than left to runTask(), so the log names the purge and not just a
        // queued task.
        std::exception_ptr failure;
        try {
            auto purging = controller_.pages().purgeTombstones();
            co_await std::move(purging);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) runtime::logFailure(area::sync, u"falha ao purgar as lápides", failure);
    });
}

void SyncCoordinator::enqueue(std::function<QCoro::Task<void>()> task) {
    runtime::SharedResult<> done;
    // Tasks run in sequence, so waiting for the newest result also waits for those queued before
    // it.
    lastTask_ = done;
    // The lambda takes what it needs as parameters, because a coroutine copies those into its
    // frame. Captures would live in the temporary lambda object, which is gone after this
    // statement while the task may still be suspended.
    runtime::startDetached(area::sync, u"falha no acerto",
                           [](SyncCoordinator* self, std::function<QCoro::Task<void>()> task,
                              runtime::SharedResult<> done) -> QCoro::Task<void> {
                               auto running = self->runTask(std::move(task));
                               co_await std::move(running);
                               done.setValue();
                           }(this, std::move(task), done));
}

QCoro::Task<void> SyncCoordinator::runTask(std::function<QCoro::Task<void>()> task) {
    auto queued = chain_.run([task = std::move(task)]() -> QCoro::Task<void> {
        std::exception_ptr failure;
        try {
            auto running = task();
            co_await std::move(running);
        } catch (...) {
            failure = std::current_exception();
        }
        // One failing task does not stop the ones after it.
        if (failure) runtime::logFailure(area::sync, u"falha no acerto", failure);
    });
    co_await std::move(queued);
}

FirstPullGuard::FirstPullGuard(SyncController& controller, SyncAccount& account, KeepAwake keepAwake,
                               QObject* parent)
    : QObject(parent), controller_(controller), account_(account), keepAwake_(std::move(keepAwake)) {}

FirstPullGuard::~FirstPullGuard() {
    disconnect(statusConnection_);
    // Lets the waiting task finish, so the keep-awake activity does not outlive the guard. No
    // signal is sent on this path.
    if (active_) active_->setValue();
}

void FirstPullGuard::start() {
    if (started_) return;
    started_ = true;
    statusConnection_ = connect(&controller_, &SyncController::statusChanged, this,
                                runtime::guarded(area::sync, u"primeira descida",
                                                 [this](const SyncStatus& status) { onStatus(status); }));
}

void FirstPullGuard::onStatus(const SyncStatus& status) {
    const std::optional<QString> user = account_.currentUserId();
    if (status.state == SyncState::syncing) {
        if (active_ || controller_.cursor() != 0 || !user) return;
        // An account with no data can end its pass with the cursor still at 0. Without this test
        // each later pass would count as a first download again.
        if (user == finishedUser_) return;
        runtime::SharedResult<> guard;
        // Set before the signal, so a receiver that asks firstPullRunning() gets true.
        active_ = guard;
        ++guardsStarted_;
        emit firstPullActiveChanged(true);
        runtime::startDetached(area::sync, u"a primeira descida terminou com erro",
                               [](KeepAwake keepAwake, runtime::SharedResult<> guard) -> QCoro::Task<void> {
                                   auto waiting = [](runtime::SharedResult<> g) -> QCoro::Task<void> {
                                       co_await g;
                                   }(guard);
                                   // Without a keep-awake function the task merely waits for the
                                   // guard to end; with one, the wait itself is the work that
                                   // function wraps.
                                   if (!keepAwake) {
                                       co_await std::move(waiting);
                                       co_return;
                                   }
                                   auto awake = keepAwake(std::move(waiting));
                                   co_await std::move(awake);
                               }(keepAwake_, guard));
        return;
    }
    // Must come before endGuard(), which empties active_. A pass that ends in another state does
    // not mark the user, so the next pass at cursor 0 is guarded again.
    if (status.state == SyncState::idle && active_) finishedUser_ = user;
    // Forgetting the user on sign-out lets the same account be guarded again after its next
    // sign-in.
    if (status.state == SyncState::signedOut || !user) finishedUser_.reset();
    endGuard();
}

void FirstPullGuard::endGuard() {
    if (!active_) return;
    // active_ is emptied before the signal and before waiters resume, so both see the guard as
    // ended and a nested call returns early.
    auto guard = std::exchange(active_, std::nullopt);
    emit firstPullActiveChanged(false);
    guard->setValue();
}

}  // namespace pebbla::sync
