#pragma once

#include "kestrune_sync/engine/sync_controller.h"
#include "platform/runtime/serial_queue.h"
#include "platform/runtime/shared_result.h"

#include <qcoro/qcorotask.h>

#include <QMetaObject>
#include <QObject>

#include <chrono>

#include <functional>
#include <memory>
#include <optional>

namespace pebbla::sync {

// Starts the engine once per process (restore the session, then initialise the controller) and runs the
// tombstone purge at start and after each pass that ended idle. Its tasks run one after another; a failing
// task is logged and the next one still runs.
//
// A start that fails (the keychain refused the session or the device id) is tried again with the
// engine's back-off, 2 s doubling to 60 s, and at once when a user signs in meanwhile, so sync never
// stays off for the rest of the run.
class SyncCoordinator : public QObject {
    Q_OBJECT
  public:
    SyncCoordinator(SyncController& controller, SyncAccount& account, QObject* parent = nullptr);
    ~SyncCoordinator() override;

    // The first call starts; later calls return the same result.
    runtime::SharedResult<> startOnce();
    bool started() const { return start_.has_value(); }
    bool engineStarted() const { return controller_.initialised(); }
    // The wait before the next try of a failed start; 0 when none is pending.
    std::chrono::milliseconds startRetryDelay() const { return startRetryDelay_; }
    bool startRetryPending() const { return startRetry_.active(); }
    void enqueue(std::function<QCoro::Task<void>()> task);

    // The window became active again (the machine may have slept): the socket reconnects at once and a
    // pass is requested.
    void onAppResumed() { controller_.onAppResumed(); }
    void reconnectNow() { controller_.reconnectNow(); }

    SyncController& controller() { return controller_; }

  private:
    QCoro::Task<void> start(runtime::SharedResult<> done);
    // Restore and initialise; a failure is logged and the next try scheduled.
    QCoro::Task<void> startEngine();
    void scheduleStartRetry();
    QCoro::Task<void> runTask(std::function<QCoro::Task<void>()> task);
    void enqueuePurge();

    SyncController& controller_;
    SyncAccount& account_;
    std::optional<runtime::SharedResult<>> start_;
    std::optional<SyncState> lastState_;
    runtime::SerialQueue chain_;
    std::optional<runtime::SharedResult<>> lastTask_;
    QMetaObject::Connection statusConnection_;
    data::Subscription userSubscription_;
    bool engineStarting_ = false;
    runtime::TimerHandle startRetry_;
    std::chrono::milliseconds startRetryDelay_{0};
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// Keeps the computer awake while a newly signed-in account downloads its data for the first time: from
// the first pass with cursor 0 until the state leaves syncing. `keepAwake` runs a task inside the
// platform's keep-awake activity.
class FirstPullGuard : public QObject {
    Q_OBJECT
  public:
    using KeepAwake = std::function<QCoro::Task<void>(QCoro::Task<void>)>;
    FirstPullGuard(SyncController& controller, SyncAccount& account, KeepAwake keepAwake,
                   QObject* parent = nullptr);
    ~FirstPullGuard() override;

    // Subscribes once to the controller's status.
    void start();
    bool started() const { return started_; }
    bool firstPullRunning() const { return active_.has_value(); }
    int guardsStarted() const { return guardsStarted_; }

  signals:
    void firstPullActiveChanged(bool active);

  private:
    void onStatus(const SyncStatus& status);
    void endGuard();

    SyncController& controller_;
    SyncAccount& account_;
    KeepAwake keepAwake_;
    bool started_ = false;
    std::optional<runtime::SharedResult<>> active_;
    std::optional<QString> finishedUser_;
    int guardsStarted_ = 0;
    QMetaObject::Connection statusConnection_;
};

}  // namespace pebbla::sync
