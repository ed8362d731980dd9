/*
 * Runs the sync of the local notes and settings with the signed-in account. bindUser ties the
 * database to a user, wiping or claiming its data first when the owner differs, and then opens the
 * way for passes; a pass fills the outbox on the first sync, pushes it, pulls the server's changes
 * and settles the settings. One pass runs at a time, and requests made meanwhile share a following
 * one. Database work goes through jobs on parts_.database, while cursor_, status_ and the flags
 * live in this object and are brought in line after the jobs. initialise() must have finished
 * before requests have an effect.
 */
#include "kestrune_sync/engine/sync_controller.h"

#include "kestrune_sync/engine/settings_sync.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/event_loop.h"
#include "platform/runtime/log.h"
#include "platform/runtime/log_areas.h"

#include <QDateTime>

#include <set>
#include <stdexcept>
#include <tuple>

namespace pebbla::sync {

namespace area = runtime::area;
using data::Connection;

namespace {

const QString kApp = QStringLiteral("pebbla");
const QString kSettingsEntity = QStringLiteral("settings");
// Decimal text of the last server sequence this device has taken in; missing or unreadable text
// counts as 0.
const QString kCursorKey = QStringLiteral("cursor");
// Absent until firstSyncEnqueue has queued the local records; bindUser removes it when a new owner
// claims the data, so that they are queued again.
const QString kFirstSyncDoneKey = QStringLiteral("first_sync_done");
// While this is "1", firstSyncEnqueue leaves the settings kind out.
const QString kSettingsAdoptKey = QStringLiteral("settings_adopt");
const QString kSettingsLeftKey = QStringLiteral("settings_left_by_owner");
// "1" makes the next pull begin with a snapshot, also after a restart, which the member
// snapshotNeeded_ would not survive.
const QString kSnapshotPendingKey = QStringLiteral("snapshot_pending");
// The user the local data belongs to. Without it the data is unclaimed and goes to the next user
// that binds.
const QString kOwnerKey = QStringLiteral("owner_user_id");
// Read when there is no "owner_user_id"; bindUser moves its value there and removes this key.
const QString kOldOwnerKey = QStringLiteral("user_id");
// Present from before a wipe begins until its last write, so finding it at a bind means a reset is
// still owed.
const QString kClearPendingKey = QStringLiteral("clear_pending");
const QString kLastSyncAtKey = QStringLiteral("last_sync_at");
const QString kHlcDeviceKey = QStringLiteral("hlc_device");
// "1" once the server ended the owner's session (device revoked, account deleted, refresh refused): the
// notes here may then be the only copy left, so another account does not take them over unasked.
const QString kOwnerSessionLostKey = QStringLiteral("owner_session_lost");
const QString kOne = QStringLiteral("1");

// For requests that have nothing to wait for: the result is already fulfilled when it is handed
// out.
runtime::SharedResult<> completed() {
    runtime::SharedResult<> done;
    done.setValue();
    return done;
}

QDateTime localTimeOf(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms);
}

SyncError internalError(const std::exception_ptr& failure) {
    return {QStringLiteral("internal"), runtime::errorKindName(failure), {}};
}

// Missing text, text with other characters such as "12a" and numbers beyond 64 bits all give 0,
// the cursor of a device that has seen nothing.
qint64 parseCursor(const std::optional<QString>& text) {
    bool ok = false;
    const qint64 value = text ? text->toLongLong(&ok) : 0;
    return ok ? value : 0;
}

// Clears a flag when it goes out of scope, also when the work between fails.
struct FlagGuard {
    bool& flag;
    explicit FlagGuard(bool& f) : flag(f) { flag = true; }
    ~FlagGuard() { flag = false; }
};

}  // namespace

QString PendingAccountSwitch::toString() const {
    return QStringLiteral("PendingAccountSwitch(unsent=") + QString::number(unsent) + QLatin1Char(')');
}

QString toString(SignOutStatus status) {
    switch (status) {
        case SignOutStatus::notSignedIn:
            return QStringLiteral("SignOutStatus.notSignedIn");
        case SignOutStatus::signedOut:
            return QStringLiteral("SignOutStatus.signedOut");
        case SignOutStatus::unsentChanges:
            return QStringLiteral("SignOutStatus.unsentChanges");
    }
    return {};
}

// Gives for example "SignOutResult(SignOutStatus.signedOut unsent=0 offline=false cleared=true)".
// The call is written sync::toString because the member of the same name would hide the free
// function.
QString SignOutResult::toString() const {
    const auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("SignOutResult(") + sync::toString(status) + QStringLiteral(" unsent=") +
           QString::number(unsent) + QStringLiteral(" offline=") + flag(offline) +
           QStringLiteral(" cleared=") + flag(cleared) + QLatin1Char(')');
}

SyncController::SyncController(SyncEngineParts parts, QObject* parent) : QObject(parent), parts_(parts) {
    SyncSocket::Hooks hooks;
    hooks.hello = [this](qint64 seq, qint64 maxSchema) { onHello(seq, maxSchema); };
    hooks.changed = [this](qint64 seq) { onChanged(seq); };
    hooks.mediaChanged = [this](qint64 seq) { emit mediaChanged(seq); };
    hooks.realtime = [this](bool realtime) { publish({.realtime = realtime}); };
    // The hooks hold `this` as a raw pointer; the socket that keeps them belongs to the
    // controller.
    socket_ = std::make_unique<SyncSocket>(parts_.account, parts_.scheduler, std::move(hooks));
}

// Coroutines such as runPass and bindUser keep their own copy of the alive flag and leave without
// touching members once it is false. The timers' callbacks hold `this` directly, hence the
// cancelling.
SyncController::~SyncController() {
    *alive_ = false;
    cancelTimers();
}

// ---- status ----

void SyncController::publish(const SyncStatusChange& change) {
    publishStatus(status_.copyWith(change));
}

void SyncController::publishStatus(const SyncStatus& status) {
    // An equal status is not announced. Otherwise status_ changes at once, but the signal goes
    // through the event loop with its own copy, so a listener can receive a value that status_ has
    // already moved on from. The QPointer is null if the controller went away before delivery.
    if (status == status_) return;
    status_ = status;
    runtime::post([self = QPointer<SyncController>(this), status] {
        if (self) emit self->statusChanged(status);
    });
}

QCoro::Task<qint64> SyncController::countPending() {
    auto job = parts_.database.run([this](Connection& c) { return parts_.meta.countPending(c); });
    co_return co_await std::move(job);
}

void SyncController::refreshPending() {
    // The lambda takes the controller as a parameter instead of capturing it: parameters are
    // copied into the coroutine's frame, whereas captures live in the lambda object, which is gone
    // once the call has returned.
    runtime::startDetached(area::sync, u"falha ao contar as alterações",
                           [](SyncController* self) -> QCoro::Task<void> {
                               const std::shared_ptr<bool> alive = self->alive_;
                               qint64 pending = 0;
                               try {
                                   auto counting = self->countPending();
                                   pending = co_await std::move(counting);
                               } catch (...) {
                                   co_return;  // the figure is only shown; a failure keeps the last one
                               }
                               // The flag is tested before `self` is used, since the controller
                               // may have been destroyed during the count.
                               if (*alive) self->publish({.pending = pending});
                           }(this));
}

// ---- initialisation ----

QCoro::Task<void> SyncController::initialise() {
    // A call made while another is under way returns at once and does not wait for it. After a
    // failure initialising_ is false again, so a later call starts from the beginning.
    if (initialised_ || initialising_) co_return;
    initialising_ = true;
    const std::shared_ptr<bool> alive = alive_;

    std::exception_ptr failure;
    try {
        auto tables = parts_.database.run([this](Connection& c) { parts_.meta.ensureTables(c); });
        co_await std::move(tables);
        auto asking = parts_.account.deviceId();
        QString deviceId = co_await std::move(asking);
        if (!*alive) co_return;
        deviceId_ = std::move(deviceId);
        // The clock needs this device as its node before it gives out stamps, so this comes ahead
        // of attaching the kinds and of the first bind.
        parts_.hlc.setNode(deviceId_);

        auto loading = parts_.database.run([this](Connection& c) {
            const SyncStartState start = parts_.meta.readStartState(c);
            parts_.meta.set(c, kHlcDeviceKey, deviceId_);
            return start;
        });
        const SyncStartState start = co_await std::move(loading);
        if (!*alive) co_return;
        cursor_ = start.cursor;
        SyncStatusChange loaded{.pending = start.pending};
        if (start.lastSyncAtMs) loaded.lastSyncAt = localTimeOf(*start.lastSyncAtMs);
        publish(loaded);

        auto purging = parts_.pages.purgeOldParked();
        co_await std::move(purging);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) co_return;
    initialising_ = false;
    // Leaving here keeps initialised_ false and comes before the subscriptions, so a repeated
    // initialise() does not subscribe twice.
    if (failure) std::rethrow_exception(failure);
    initialised_ = true;
    parts_.applier.markParkedRetryDue();

    // Attaching can record changes right away, as the settings do with the keys changed before,
    // and these need the clock's node and the tables prepared above.
    parts_.registry.attachAll(parts_.hlc, parts_.recorder, parts_.meta);
    outboxSubscription_ = parts_.recorder.onOutboxChanged(
        runtime::guarded(area::sync, u"alteração local", [this] { onLocalChange(); }));
    userSubscription_ = parts_.account.subscribeUsers(
        runtime::guarded(area::sync, u"mudança de sessão",
                         [this](std::optional<QString> user) { bind(std::move(user), false); }));

    // Covers a user who was signed in before the subscription existed. If the subscription has
    // already asked for the same user, bind() returns that request's result instead of binding
    // twice.
    auto binding = bind(parts_.account.currentUserId(), false);
    co_await binding;
}

bool SyncController::signedIn() const {
    return parts_.account.currentUserId().has_value();
}

// ---- passes ----

QCoro::Task<void> SyncController::requestSync() {
    auto result = requestSyncResult();
    co_await result;
}

// The result says when the work ended, not how: a failed pass shows in the status. Requests made
// before initialisation, while signed out, in needsUpdate or while blocked are fulfilled at once
// without a pass.
runtime::SharedResult<> SyncController::requestSyncResult() {
    const auto user = parts_.account.currentUserId();
    if (!initialised_ || !user || status_.state == SyncState::needsUpdate) return completed();
    if (resetFailed_ && !accountOperation_) return bind(user, true);  // retries the reset
    if (isBlocked()) return completed();
    if (!running_) return startPass();
    // The running pass may already have read the outbox or the last page, so a request made now is
    // owed a new pass. Three requests during one pass share one result and lead to one further
    // pass.
    runAgain_ = true;
    if (!runAgainWaiters_) runAgainWaiters_ = runtime::SharedResult<>();
    return *runAgainWaiters_;
}

// Passes need the signed-in user to be the one the data is bound to. bindUser empties boundUserId_
// while it works, which holds them back; the last test covers being signed out, where both ids are
// empty and therefore equal.
bool SyncController::isBlocked() const {
    return accountOperation_ || pendingSwitch_.has_value() || resetFailed_ ||
           parts_.account.currentUserId() != boundUserId_ || !boundUserId_;
}

// running_ is set before the coroutine starts, so a request made from inside it joins the waiters.
// The waiters so far are handed to this pass and the member is emptied; later requests get a
// result of their own.
runtime::SharedResult<> SyncController::startPass() {
    running_ = true;
    runtime::SharedResult<> done;
    currentPass_ = done;
    auto handed = std::exchange(runAgainWaiters_, std::nullopt);
    runtime::startDetached(area::sync, u"falha no passe", runPass(done, std::move(handed)));
    return done;
}

QCoro::Task<void> SyncController::runPass(runtime::SharedResult<> done,
                                          std::optional<runtime::SharedResult<>> handed) {
    const std::shared_ptr<bool> alive = alive_;
    // This pass takes the place of the retry that was waiting.
    retryTimer_.cancel();
    // A refused record's error belongs to the pass that refused it.
    passError_.reset();
    publish({.state = SyncState::syncing, .clearError = true});

    std::exception_ptr failure;
    try {
        auto body = passBody();
        co_await std::move(body);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!*alive) co_return;

    if (!failure) {
        try {
            const qint64 nowMs = parts_.clock.nowMs();
            auto finishing = parts_.database.run([this, nowMs](Connection& c) {
                parts_.meta.set(c, kLastSyncAtKey, QString::number(nowMs));
                return parts_.meta.countPending(c);
            });
            const qint64 pending = co_await std::move(finishing);
            if (!*alive) co_return;
            // A completed pass ends the row of failures, so the next one waits the first retry
            // delay again.
            retryDelay_ = std::chrono::milliseconds(0);
            // Refused records do not make the pass fail: it ends idle, with the last refusal as
            // its error.
            SyncStatusChange idle{
                .state = SyncState::idle, .lastSyncAt = localTimeOf(nowMs), .pending = pending};
            if (passError_)
                idle.error = passError_;
            else
                idle.clearError = true;
            publish(idle);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!*alive) co_return;
    }
    // Reached when the body failed or when writing the final figures did. The exception was kept
    // because co_await is not allowed inside a catch block and counting needs it; it is rethrown
    // here just to learn its type.
    if (failure) {
        std::optional<qint64> pending;
        try {
            std::rethrow_exception(failure);
        } catch (const SyncSchemaTooNewException&) {
            pending = -1;  // counted below
        } catch (...) {
        }
        if (pending) {
            try {
                auto counting = countPending();
                pending = co_await std::move(counting);
            } catch (...) {
                pending = status_.pending;
            }
            if (!*alive) co_return;
            // No retry is scheduled: requestSyncResult turns requests away while the state is
            // needsUpdate, so the same data would not be tried over and over.
            publish({.state = SyncState::needsUpdate, .pending = *pending, .clearError = true});
        } else {
            passFailed(failure);
        }
    }

    // Cleared before the results are fulfilled, because quiesce() tests running_ again when its
    // wait for the pass is over.
    running_ = false;
    done.setValue();
    if (handed) handed->setValue();
    afterPassEnded();
}

// Sorts a failure into a state and decides about a retry. Network failures, statuses 429 and 500
// upwards and unexpected exceptions are retried by timer; a status such as 403 waits for the next
// request, and a missing or lost session for a sign-in.
void SyncController::passFailed(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const SyncSignedOutException&) {
        publish({.state = SyncState::signedOut, .realtime = false});
    } catch (const SyncSessionLostException& e) {
        publish(
            {.state = SyncState::signedOut, .realtime = false, .error = SyncError::sessionLost(e.reason())});
        noteOwnerSessionLost();
    } catch (const SyncNetworkException& e) {
        publish({.state = SyncState::offline, .error = SyncError::network(e.reason())});
        scheduleRetry();
    } catch (const SyncApiException& e) {
        publish({.state = SyncState::error, .error = SyncError::api(e.status(), e.message())});
        // With status 429 and a retry-after of 120 seconds the next pass is due in 120,000 ms;
        // without one the growing delay applies.
        if (e.status() == 429 || e.status() >= 500) {
            if (e.retryAfter())
                scheduleRetry(std::chrono::duration_cast<std::chrono::milliseconds>(*e.retryAfter()));
            else
                scheduleRetry();
        }
    } catch (...) {
        publish({.state = SyncState::error, .error = internalError(failure)});
        scheduleRetry();
    }
}

void SyncController::noteOwnerSessionLost() {
    // Over the database and the metadata store only, which outlive the controller.
    runtime::startDetached(area::sync, u"falha ao anotar o fim da sessão",
                           [](data::NotesDatabase& database, SyncMetaStore& meta) -> QCoro::Task<void> {
                               auto marking = database.run([&meta](Connection& c) {
                                   // Without an owner the data is unclaimed and there is no one to
                                   // protect it for. bindUser reads the flag and asks before
                                   // another account takes the data over.
                                   if (meta.get(c, kOwnerKey)) meta.set(c, kOwnerSessionLostKey, kOne);
                               });
                               co_await std::move(marking);
                           }(parts_.database, parts_.meta));
}

void SyncController::afterPassEnded() {
    if (!runAgain_) return;
    runAgain_ = false;
    // The next pass starts from the event loop rather than inside the end of this one, so the
    // state has to be tested anew when the call arrives.
    runtime::post([self = QPointer<SyncController>(this)] {
        if (!self) return;
        // Someone else started a pass in the meantime; the wish is kept for the end of that one.
        if (self->running_) {
            self->runAgain_ = true;
            return;
        }
        if (self->initialised_ && self->signedIn() && !self->isBlocked()) {
            self->startPass();
        } else if (auto waiters = std::exchange(self->runAgainWaiters_, std::nullopt)) {
            // No pass can start any more, for instance after a sign-out, so those waiting are
            // released instead of being left hanging.
            waiters->setValue();
        }
    });
}

void SyncController::scheduleRetry(std::optional<std::chrono::milliseconds> explicitDelay) {
    if (!initialised_ || isBlocked()) return;
    std::chrono::milliseconds delay;
    if (explicitDelay) {
        delay = *explicitDelay;  // the server's wish, not capped
    } else {
        // Doubles from the first delay up to the longest one. A delay named by the server becomes
        // the base as well: after 40 seconds from the server, the next plain failure waits 80
        // seconds, or the longest delay if that is shorter.
        delay = retryDelay_.count() == 0 ? kFirstRetryDelay : std::min(retryDelay_ * 2, kLongestRetryDelay);
    }
    retryDelay_ = delay;
    retryTimer_.cancel();
    retryTimer_ = parts_.scheduler.singleShot(delay, runtime::guarded(area::sync, u"nova tentativa", [this] {
                                                  retryTimer_ = {};
                                                  requestSyncResult();
                                              }));
}

// Restarting the timer at each change gathers a burst of edits into one pass. The pending figure
// is refreshed even when no pass may run, so that changes made while signed out are counted too.
void SyncController::onLocalChange() {
    if (initialised_ && signedIn() && !isBlocked()) {
        localChangeTimer_.cancel();
        localChangeTimer_ = parts_.scheduler.singleShot(
            kLocalChangeDelay, runtime::guarded(area::sync, u"alteração local", [this] {
                localChangeTimer_ = {};
                requestSyncResult();
            }));
    }
    refreshPending();
}

void SyncController::onHello(qint64 seq, qint64 maxSchemaVersion) {
    if (maxSchemaVersion > kSchemaVersion) {
        // In this state requestSyncResult starts no pass, which keeps this schema version from
        // exchanging records with a newer one.
        publish({.state = SyncState::needsUpdate});
        return;
    }
    // With the cursor at 40, a sequence of 42 means two changes are still to come and starts a
    // pass; a sequence of 40 does not.
    if (cursor_ < seq) requestSyncResult();
}

void SyncController::onChanged(qint64 seq) {
    // An announcement at or below the cursor starts nothing, for instance one for this device's
    // own push after the push moved the cursor past it.
    if (cursor_ < seq) requestSyncResult();
}

void SyncController::onAppResumed() {
    if (!initialised_ || !signedIn()) return;
    if (!isBlocked()) socket_->reconnectNow();
    // Asked for even when blocked, because this request is also what retries a failed reset.
    requestSyncResult();
}

void SyncController::cancelTimers() {
    localChangeTimer_.cancel();
    retryTimer_.cancel();
}

// ---- the pass body ----

QCoro::Task<void> SyncController::passBody() {
    // The order matters: the first sync's records must be in the outbox before the push, the push
    // comes ahead of the pull so that its answer can move the cursor past our own changes, and the
    // settings are settled once the account's values have arrived. An exception in one step skips
    // the rest.
    auto enqueueing = firstSyncEnqueue();
    co_await std::move(enqueueing);
    auto pushing = push();
    co_await std::move(pushing);
    auto pulling = pull();
    co_await std::move(pulling);
    auto finishing = afterPull();
    co_await std::move(finishing);
}

QCoro::Task<void> SyncController::firstSyncEnqueue() {
    const qint64 nowMs = parts_.clock.nowMs();
    auto job = parts_.database.run([this, nowMs](Connection& c) -> std::optional<qint64> {
        if (parts_.meta.get(c, kFirstSyncDoneKey) == kOne) return std::nullopt;
        const bool adopting = parts_.meta.get(c, kSettingsAdoptKey) == kOne;
        // The records and the flag are written together: an interruption in between would
        // otherwise leave records unqueued with the flag set.
        c.transaction([&] {
            for (SyncableKind* kind : parts_.registry.kinds()) {
                // While the account's settings are being adopted, local ones are not pushed.
                if (adopting && kind->entity() == kSettingsEntity) continue;
                parts_.meta.enqueueAll(c, kind->entity(), kind->listUids(c), nowMs);
            }
            parts_.meta.set(c, kFirstSyncDoneKey, kOne);
        });
        // The count is returned when something may have been queued; the early return above leaves
        // the status alone.
        return parts_.meta.countPending(c);
    });
    const std::optional<qint64> pending = co_await std::move(job);
    if (pending) publish({.pending = *pending});
}

// Builds the change from the record as it is now, not as it was when queued, so several edits of
// one record travel as its latest state. An outbox row of an unregistered kind is dropped, or the
// push would meet it again in turn after turn.
std::optional<SyncChange> SyncController::buildChange(Connection& c, const OutboxEntry& row,
                                                      std::vector<Rejection>& rejections) {
    SyncableKind* kind = parts_.registry.kindFor(row.entity);
    if (!kind) {
        parts_.meta.dropOutboxRow(c, row.entity, row.uid);
        rejections.push_back({row.entity, row.uid, QStringLiteral("entity_unknown")});
        return std::nullopt;
    }
    const auto local = kind->read(c, row.uid);
    if (!local) {
        // Gone for good here: the server learns of it as a tombstone.
        return SyncChange{row.entity, row.uid,        parts_.hlc.nextStampText(),
                          true,       kSchemaVersion, std::nullopt};
    }
    return SyncChange{row.entity,     row.uid,        local->hlc,
                      local->deleted, kSchemaVersion, local->deleted ? std::nullopt : local->payload};
}

void SyncController::noteRejections(const std::vector<Rejection>& rejections) {
    for (const Rejection& rejection : rejections) {
        // Entity, uid and reason only: never the record's content.
        runtime::logFailure(
            area::sync, u"o servidor recusou um registro",
            rejection.entity + QLatin1Char(' ') + rejection.uid + QStringLiteral(": ") + rejection.reason);
        // Also kept in passError_, because the status published at the end of the pass would
        // otherwise clear the error. With several refusals the last reason stays.
        passError_ = SyncError::recordRejected(rejection.reason);
        publish({.error = passError_});
    }
}

namespace {

// What one turn of the push found in the outbox.
struct PushTurn {
    // "done" means the outbox is empty, "again" that it must be read anew, and "send" that the
    // batch in flight is ready to go.
    enum class Kind { done, again, send } kind = Kind::done;
    QString batchId;
    // Runs parallel to `changes`: entry i of both is the same record, which lets an index in the
    // server's answer be traced back to its outbox row.
    std::vector<OutboxEntry> sent;
    std::vector<SyncChange> changes;
    bool carriesSettings = false;
};

}  // namespace

// Each turn either forms a batch or sends the one in flight, until the outbox is empty. A new
// batch is first stored under its id and goes out in the following turn; if the answer is lost or
// the program ends, the next push finds the batch in flight and sends it under the same id.
QCoro::Task<void> SyncController::push() {
    int futureRetries = 0;
    int conflicts = 0;
    // Once true, answers no longer move the cursor for the rest of this push, and the pull has to
    // fetch the changes instead.
    bool echo = false;
    for (;;) {
        std::vector<Rejection> rejections;
        auto building = parts_.database.run([this, &rejections](Connection& c) {
            PushTurn turn;
            std::vector<OutboxEntry> rows = parts_.meta.inFlightBatch(c);
            std::optional<QString> batchId;
            if (!rows.empty()) {
                batchId = rows.front().batchId;
            } else {
                rows = parts_.meta.unbatched(c, kRowsPerRead);
            }
            if (rows.empty()) return turn;
            turn.batchId = batchId.value_or(data::newRandomHexId());
            // Payload bytes so far; a tombstone counts 0. If the batch limit were 100 and 90 were
            // taken, a record of 20 would end the batch and stay in the outbox for a later one.
            // The first record goes in without that test, so a batch cannot stay empty because of
            // its size.
            qint64 total = 0;
            parts_.persistence.batch(c, [&] {
                for (const OutboxEntry& row : rows) {
                    auto change = buildChange(c, row, rejections);
                    if (!change) continue;
                    const qint64 size =
                        change->payload ? static_cast<qint64>(change->payload->dump().size()) : 0;
                    // Applies to a batch in flight as well: the row is dropped and reported, since
                    // it would otherwise hold up the outbox.
                    if (size > kBytesPerPayload) {
                        parts_.meta.dropOutboxRow(c, row.entity, row.uid);
                        rejections.push_back({row.entity, row.uid, QStringLiteral("payload_too_large")});
                        continue;
                    }
                    // The limits shape new batches only: one in flight is sent again whole.
                    if (!batchId && !turn.sent.empty() &&
                        (static_cast<int>(turn.changes.size()) >= kChangesPerBatch ||
                         total + size > kBytesPerBatch))
                        break;
                    total += size;
                    if (change->entity == kSettingsEntity) turn.carriesSettings = true;
                    turn.changes.push_back(std::move(*change));
                    turn.sent.push_back(row);
                }
            });
            if (turn.changes.empty()) {
                // Every row was dropped, so the id is released and the next turn reads the outbox
                // afresh.
                if (batchId) parts_.meta.releaseBatch(c, *batchId);
                turn.kind = PushTurn::Kind::again;
                return turn;
            }
            if (!batchId) {
                // Sent in the next turn, rebuilt from the then current records.
                parts_.meta.assignBatch(c, turn.batchId, turn.sent);
                turn.kind = PushTurn::Kind::again;
                return turn;
            }
            turn.kind = PushTurn::Kind::send;
            return turn;
        });
        PushTurn turn = co_await std::move(building);
        noteRejections(rejections);
        if (turn.kind == PushTurn::Kind::done) co_return;
        if (turn.kind == PushTurn::Kind::again) continue;
        // The same values also travel through the shared space, so sent settings make that
        // exchange due in afterPull.
        if (turn.carriesSettings) familySyncDue_ = true;

        SyncPushRequest request{turn.batchId, cursor_, turn.changes};
        std::exception_ptr failure;
        SyncPushResponse answer;
        try {
            auto sending = parts_.api.pushBatch(kApp, std::move(request));
            answer = co_await std::move(sending);
        } catch (...) {
            failure = std::current_exception();
        }

        if (failure) {
            enum class Next { restamp, conflict, index, fail } next = Next::fail;
            qint64 serverTime = 0;
            qint64 index = -1;
            QString message;
            try {
                std::rethrow_exception(failure);
            } catch (const SyncApiException& e) {
                message = e.message();
                const Json* indexValue = member(e.details(), "index");
                const auto at = indexValue ? jsonInteger(*indexValue) : std::nullopt;
                if (e.status() == 400 && e.message() == QLatin1String("hlc_in_future") &&
                    futureRetries < kFutureRestamps) {
                    // The count runs over the whole push and is not reset by a success, so a clock
                    // that stays wrong ends in a failure instead of an endless loop.
                    next = Next::restamp;
                    const Json* time = member(e.details(), "server_time");
                    const auto given = time ? jsonInteger(*time) : std::nullopt;
                    serverTime = given.value_or(parts_.clock.nowMs());
                } else if (e.status() == 409 && conflicts + 1 < kConflictsPerPush) {
                    // With a limit of 3, two conflicts in a row are retried and the third fails
                    // the pass; an accepted batch sets the count back to 0.
                    next = Next::conflict;
                } else if ((e.status() == 400 || e.status() == 413) && at && *at >= 0 &&
                           *at < static_cast<qint64>(turn.sent.size())) {
                    next = Next::index;
                    // The server named the one record it refuses, so only that one is given up. An
                    // answer without an index, or with one outside the batch, fails the pass
                    // instead.
                    index = *at;
                }
            } catch (...) {
            }
            if (next == Next::fail) std::rethrow_exception(failure);
            if (next == Next::restamp) {
                // The clock is corrected first, so that the stamps drawn below come from the
                // adjusted time. The records are then written back with their content unchanged
                // and a new stamp.
                parts_.hlc.adjustToServerTime(serverTime);
                ++futureRetries;
                const qint64 nowMs = parts_.clock.nowMs();
                auto restamping = parts_.database.run([this, sent = turn.sent, nowMs](Connection& c) {
                    parts_.persistence.batch(c, [&] {
                        c.transaction([&] {
                            for (const OutboxEntry& row : sent) {
                                SyncableKind* kind = parts_.registry.kindFor(row.entity);
                                if (!kind) continue;
                                const auto local = kind->read(c, row.uid);
                                // A record that no longer exists needs nothing here: buildChange
                                // draws a fresh stamp for its tombstone at each build.
                                if (!local) continue;
                                kind->apply(c, row.uid, local->deleted, parts_.hlc.nextStampText(),
                                            local->deleted ? std::nullopt : local->payload, nowMs);
                            }
                        });
                    });
                });
                co_await std::move(restamping);
                continue;
            }
            if (next == Next::conflict) {
                // A new batch id for the same rows.
                ++conflicts;
                echo = true;
                auto releasing = parts_.database.run(
                    [this, id = turn.batchId](Connection& c) { parts_.meta.releaseBatch(c, id); });
                co_await std::move(releasing);
                continue;
            }
            const OutboxEntry refused = turn.sent[static_cast<std::size_t>(index)];
            auto releasing = parts_.database.run([this, id = turn.batchId, refused](Connection& c) {
                // One transaction, so the refused row is gone in the same moment as the others
                // become free for a new batch.
                c.transaction([&] {
                    parts_.meta.releaseBatch(c, id);
                    parts_.meta.dropOutboxRow(c, refused.entity, refused.uid);
                });
            });
            co_await std::move(releasing);
            noteRejections({{refused.entity, refused.uid, message}});
            continue;
        }

        conflicts = 0;
        // New changes received numbers at or below the cursor, for example 12 with the cursor at
        // 50. The server's numbering is behind this device, a pull from 50 would miss changes, and
        // so the coming pull starts with a snapshot.
        if (!answer.replayed && cursor_ >= answer.firstSeq) snapshotNeeded_ = true;
        std::optional<qint64> newCursor;
        // With the cursor at 40, a batch numbered 41 to 43 follows directly and moves the cursor
        // to 43. If it starts at 45, then 41 to 44 are not ours and the cursor stays at 40.
        if (echo || answer.firstSeq != cursor_ + 1)
            echo = true;  // others' changes lie between; the next pull fetches them with ours
        else
            newCursor = answer.acceptedUntilSeq;
        std::vector<OutboxEntry> refused;
        // The numbers are positions in the sent batch; one outside it is ignored.
        for (const qint64 i : answer.rejected) {
            if (i >= 0 && i < static_cast<qint64>(turn.sent.size()))
                refused.push_back(turn.sent[static_cast<std::size_t>(i)]);
        }
        auto confirming = parts_.database.run([this, id = turn.batchId, refused, newCursor](Connection& c) {
            // Batch and cursor change together: after an interruption the batch is either still in
            // flight with the old cursor or finished with the new one. The member cursor_ follows
            // once this is stored.
            c.transaction([&] {
                for (const OutboxEntry& row : refused) parts_.meta.dropOutboxRow(c, row.entity, row.uid);
                parts_.meta.finishBatch(c, id);
                if (newCursor) parts_.meta.set(c, kCursorKey, QString::number(*newCursor));
            });
            return parts_.meta.countPending(c);
        });
        const qint64 pending = co_await std::move(confirming);
        if (newCursor) cursor_ = *newCursor;
        std::vector<Rejection> listed;
        for (const OutboxEntry& row : refused)
            listed.push_back({row.entity, row.uid, QStringLiteral("rejected")});
        noteRejections(listed);
        publish({.pending = pending});
        // Comes after the answer has been recorded, so an accepted batch is not sent again even if
        // this check ends the pass.
        checkSchemaVersion(answer.maxSchemaVersion);
    }
}

// runSnapshot fetches its pages through the callback; afterwards cursor_ is taken from the stored
// value, which replaces the one the member held.
QCoro::Task<void> SyncController::snapshot() {
    auto running = parts_.pages.runSnapshot(
        [this](std::optional<QString> after) { return parts_.api.snapshotPage(kApp, std::move(after)); });
    co_await std::move(running);
    auto reading = parts_.database.run([this](Connection& c) { return parts_.meta.get(c, kCursorKey); });
    cursor_ = parseCursor(co_await std::move(reading));
}

// Starts with a snapshot when one is owed, then reads pages from the cursor onwards. A 410 leads
// to a snapshot too, but not after one has already run in this pull: the second time the pass
// fails instead of rebuilding in a loop.
QCoro::Task<void> SyncController::pull() {
    bool snapshotDone = false;
    auto reading =
        parts_.database.run([this](Connection& c) { return parts_.meta.get(c, kSnapshotPendingKey); });
    const bool snapshotPending = co_await std::move(reading) == kOne;
    if (snapshotNeeded_ || snapshotPending) {
        snapshotNeeded_ = false;
        auto rebuilding = snapshot();
        co_await std::move(rebuilding);
        snapshotDone = true;
    }
    for (;;) {
        const qint64 since = cursor_;
        std::exception_ptr failure;
        SyncPullPage page;
        try {
            auto fetching = parts_.api.pullPage(kApp, since);
            page = co_await std::move(fetching);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            bool gone = false;
            try {
                std::rethrow_exception(failure);
            } catch (const SyncApiException& e) {
                gone = e.status() == 410;
            } catch (...) {
            }
            if (!gone || snapshotDone) std::rethrow_exception(failure);
            // The server no longer holds the changes after the cursor: rebuild from its state, once.
            auto rebuilding = snapshot();
            co_await std::move(rebuilding);
            snapshotDone = true;
            continue;
        }
        checkSchemaVersion(page.maxSchemaVersion);
        auto applying = parts_.pages.applyPullPage(page, deviceId_);
        const PullPageResult result = co_await std::move(applying);
        if (result.settingsApplied) familySyncDue_ = true;
        // Moved after the page has been applied, so a failure while applying leaves the same page
        // to be fetched again.
        cursor_ = page.nextCursor;
        // The second test ends the loop when the server reports more but its cursor does not
        // advance, such as 40 after 40; the same page would otherwise be requested forever.
        if (!page.hasMore || since >= page.nextCursor) break;
    }
}

QCoro::Task<void> SyncController::afterPull() {
    SettingsSync* settings = parts_.settings;
    const bool familyExists = settings && settings->hasFamilyKeys();
    if (familyExists && !familySyncDisabled_) {
        const qint64 nowMs = parts_.clock.nowMs();
        // Settings that were pushed or pulled make the exchange due at once; otherwise it runs
        // again after a minute. With the last one 30 seconds ago and no settings moved, it is
        // skipped.
        const bool due = familySyncDue_ || !lastFamilyExchangeMs_ || nowMs - *lastFamilyExchangeMs_ >= 60'000;
        if (due) {
            // Noted before the attempt, so failed attempts count for the minute as well. An
            // exchange that settings made due keeps familySyncDue_ after a failure and is repeated
            // at the next pass regardless.
            lastFamilyExchangeMs_ = nowMs;
            std::exception_ptr failure;
            try {
                auto exchanging = settings->exchangeFamily(parts_.api, deviceId_);
                co_await std::move(exchanging);
                familySyncDue_ = false;
            } catch (...) {
                failure = std::current_exception();
            }
            // API and network errors stop here and leave the pass successful; other exceptions
            // leave this function and fail it.
            if (failure) {
                try {
                    std::rethrow_exception(failure);
                } catch (const SyncApiException& e) {
                    // No shared space for this account: the app's own settings sync goes on.
                    if (e.status() == 403 || e.status() == 404) familySyncDisabled_ = true;
                } catch (const SyncNetworkException&) {
                    // Tried again at a later pass.
                }
            }
        }
    }
    if (settings) {
        // Runs after the shared exchange and looks at the flag again, since that exchange may just
        // have switched itself off.
        auto adopting = settings->adopt(familyExists && !familySyncDisabled_);
        co_await std::move(adopting);
    }
    if (parts_.pages.parkedPurgeDue()) {
        auto purging = parts_.pages.purgeOldParked();
        co_await std::move(purging);
    }
}

// ---- binding and reset ----

runtime::SharedResult<> SyncController::bind(std::optional<QString> userId, bool force) {
    // A repeated request for the same user shares the earlier result, finished or not; `force` is
    // for binding again after a change the user id does not show. bindRequested_ tells "nothing
    // asked yet" from "asked for no user".
    if (!force && bindRequested_ && requestedUserId_ == userId) return lastBind_;
    bindRequested_ = true;
    requestedUserId_ = userId;
    runtime::SharedResult<> done;
    lastBind_ = done;
    runtime::startDetached(area::sync, u"falha ao vincular", bindTask(std::move(userId), done));
    return done;
}

QCoro::Task<void> SyncController::bindTask(std::optional<QString> userId, runtime::SharedResult<> done) {
    auto queued = bindQueue_.run([this, userId] { return bindUser(userId); });
    // bindUser turns its own failures into an error status, so `done` is fulfilled for a failed
    // binding too.
    co_await std::move(queued);
    done.setValue();
}

QCoro::Task<void> SyncController::quiesce() {
    cancelTimers();
    // A loop, because another pass may have begun by the time the wait is over. The callers block
    // new passes beforehand, through accountOperation_ or an empty boundUserId_, and the timers
    // are cancelled first so that none of them starts one.
    while (running_) {
        auto pass = currentPass_;
        co_await pass;
    }
}

QCoro::Task<void> SyncController::bindUser(std::optional<QString> userId) {
    if (!initialised_) co_return;
    const std::shared_ptr<bool> alive = alive_;
    // Blocks new passes until the binding has succeeded; an early return below leaves them
    // blocked.
    boundUserId_.reset();
    std::exception_ptr failure;
    try {
        if (!userId) {
            pendingSwitch_.reset();
            confirmedUserId_.reset();
            socket_->stop();
            cancelTimers();
            // During signOut and deleteAccount the operation itself decides what is wiped. signOut
            // has already set "clear_pending" at this point and runs the reset after this binding.
            if (!accountOperation_) {
                // A sign-out whose wipe failed left it owed: the notes of an account that signed out
                // must not stay on the computer, so the next start (or session change) tries again.
                auto reading = parts_.database.run(
                    [this](Connection& c) { return parts_.meta.get(c, kClearPendingKey).has_value(); });
                const bool clearPending = co_await std::move(reading);
                if (!*alive) co_return;
                if (clearPending) {
                    auto resetting = finishOwedReset();
                    // finishOwedReset has published the error by now, and the signed-out status
                    // below would cover it up.
                    if (!co_await std::move(resetting)) co_return;
                }
            }
            auto counting = countPending();
            const qint64 pending = co_await std::move(counting);
            if (!*alive) co_return;
            publish(
                {.state = SyncState::signedOut, .pending = pending, .realtime = false, .clearError = true});
            co_return;
        }
        auto reading = parts_.database.run([this, user = *userId](Connection& c) {
            const bool clearPending = parts_.meta.get(c, kClearPendingKey).has_value();
            std::optional<QString> owner = parts_.meta.get(c, kOwnerKey);
            if (!owner) {
                if (auto older = parts_.meta.get(c, kOldOwnerKey)) {
                    c.transaction([&] {
                        parts_.meta.set(c, kOwnerKey, *older);
                        parts_.meta.set(c, kOldOwnerKey, std::nullopt);
                    });
                    owner = older;
                }
            }
            bool ownerGone = parts_.meta.get(c, kOwnerSessionLostKey) == kOne;
            if (ownerGone && owner == user) {
                // The owner is back: the data is theirs again, and the server holds it.
                parts_.meta.set(c, kOwnerSessionLostKey, std::nullopt);
                ownerGone = false;
            }
            return std::make_tuple(clearPending, owner, ownerGone);
        });
        auto [clearPending, owner, ownerGone] = co_await std::move(reading);
        if (!*alive) co_return;
        if (clearPending) {
            // A reset was interrupted: finish it before anything else.
            auto resetting = finishOwedReset();
            if (!co_await std::move(resetting)) co_return;
            // The reset removed the stored owner, so the empty database is claimed below like a
            // new one.
            owner.reset();
        }
        // Example: the data is A's and B signs in. With three unsent changes the switch waits for
        // an answer; with none, and A's session not lost, A's data is wiped at once. After
        // acceptPendingSwitch confirmedUserId_ is B and the reset goes ahead.
        if (owner && owner != userId) {
            auto counting = countPending();
            const qint64 unsent = co_await std::move(counting);
            if (!*alive) co_return;
            // Unsent changes would be lost; so would everything when the server said the owner's account or
            // device is gone, since these notes may then be the last copy. Either way, ask first.
            if ((unsent > 0 || ownerGone) && confirmedUserId_ != userId) {
                pendingSwitch_ = PendingAccountSwitch{unsent};
                cancelTimers();
                socket_->stop();
                publish({.state = SyncState::accountSwitchPending,
                         .pending = unsent,
                         .realtime = false,
                         .clearError = true});
                co_return;
            }
            auto resetting = finishOwedReset();
            if (!co_await std::move(resetting)) co_return;
            owner.reset();
        }
        pendingSwitch_.reset();
        confirmedUserId_.reset();
        if (!owner) {
            cursor_ = 0;
            auto claiming = parts_.database.run([this, user = *userId](Connection& c) {
                // Claims the data in one step: the cursor at 0 pulls the account from the start,
                // the missing first-sync flag queues the local records, and the adoption flag
                // keeps local settings from being queued with them.
                c.transaction([&] {
                    parts_.meta.set(c, kCursorKey, QStringLiteral("0"));
                    parts_.meta.set(c, kFirstSyncDoneKey, std::nullopt);
                    parts_.meta.set(c, kSettingsAdoptKey, kOne);
                    parts_.meta.set(c, kOwnerKey, user);
                });
            });
            co_await std::move(claiming);
            if (!*alive) co_return;
        }
        // From here on isBlocked() can be false, so this comes after the data has been claimed.
        boundUserId_ = userId;
        familySyncDue_ = true;
        auto counting = countPending();
        const qint64 pending = co_await std::move(counting);
        if (!*alive) co_return;
        // Published ahead of the request below, because a needsUpdate left over from earlier would
        // make that request return without a pass.
        publish({.state = SyncState::idle, .pending = pending, .clearError = true});
        socket_->start();
        requestSyncResult();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && *alive) publish({.state = SyncState::error, .error = internalError(failure)});
}

QCoro::Task<bool> SyncController::resetLocal() {
    const std::shared_ptr<bool> alive = alive_;
    bool ok = true;
    try {
        auto starting = parts_.database.run([this](Connection& c) {
            // Marked before anything is removed, so a wipe that is interrupted at whatever step is
            // found and repeated.
            parts_.meta.set(c, kClearPendingKey, kOne);
            parts_.meta.clearOutbox(c);
        });
        co_await std::move(starting);
        auto wiping = parts_.registry.wipeLocalData();
        co_await std::move(wiping);
        // What clearing the metadata leaves in place. The clock's entries and the device id
        // outlast the reset; the owner and "clear_pending" entries stay just until the final
        // writes of the last job remove them.
        std::set<QString> keep{QStringLiteral("hlc_last"),
                               QStringLiteral("hlc_offset_ms"),
                               kHlcDeviceKey,
                               kOwnerKey,
                               kOldOwnerKey,
                               kClearPendingKey};
        if (SettingsSync* settings = parts_.settings) {
            // Only the reload notice: nothing is recorded, so the next owner cannot receive deletions.
            auto removing = settings->removeLocalValues();
            co_await std::move(removing);
            for (const QString& key : settings->seenKeys()) keep.insert(key);
        }
        auto finishing = parts_.database.run([this, keep](Connection& c) {
            parts_.meta.clearParked(c);
            parts_.persistence.save(c);
            c.transaction([&] {
                parts_.meta.clearMetaExcept(c, keep);
                // Prepares for the next owner: local settings are held back from the first push,
                // and the first pull starts with a snapshot.
                parts_.meta.set(c, kSettingsAdoptKey, kOne);
                parts_.meta.set(c, kSettingsLeftKey, kOne);
                parts_.meta.set(c, kSnapshotPendingKey, kOne);
            });
            // "clear_pending" goes last: a reset interrupted before here runs again at the next bind.
            parts_.meta.set(c, kOwnerKey, std::nullopt);
            parts_.meta.set(c, kOldOwnerKey, std::nullopt);
            parts_.meta.set(c, kClearPendingKey, std::nullopt);
        });
        co_await std::move(finishing);
    } catch (const std::exception& error) {
        runtime::logFailure(area::sync, u"falha ao limpar os dados locais", error);
        // Kept so that signOut can pass the original failure on to its caller.
        lastResetError_ = std::current_exception();
        ok = false;
    } catch (...) {
        lastResetError_ = std::current_exception();
        ok = false;
    }
    // False also when the controller is gone, so that the callers stop there; the members below
    // are brought in line with the store only after success.
    if (!ok || !*alive) co_return false;
    lastResetError_ = nullptr;
    cursor_ = 0;
    snapshotNeeded_ = false;
    resetFailed_ = false;
    familySyncDue_ = true;
    publish({.clearLastSyncAt = true, .pending = 0, .clearError = true});
    co_return true;
}

QCoro::Task<bool> SyncController::finishOwedReset() {
    // A pass still running could write pulled records into data that has just been wiped, so it
    // has to end first.
    auto quiet = quiesce();
    co_await std::move(quiet);
    auto resetting = resetLocal();
    if (co_await std::move(resetting)) co_return true;
    onResetFailed();
    co_return false;
}

void SyncController::onResetFailed() {
    // Blocks passes until a reset succeeds. The next requestSyncResult outside an account
    // operation binds again by force, which finds "clear_pending" and repeats the reset.
    resetFailed_ = true;
    cancelTimers();
    socket_->stop();
    publish({.state = SyncState::error, .realtime = false, .error = SyncError::clearFailed()});
}

// ---- account operations ----

QCoro::Task<SignOutResult> SyncController::signOut(bool force) {
    if (!signedIn()) co_return SignOutResult{};
    // The signed-in account has not taken over the data here, so just its session ends. The notes
    // belong to the earlier owner and stay, which is why `cleared` is false.
    if (pendingSwitch_) {
        auto cancelling = cancelPendingSwitch();
        co_await std::move(cancelling);
        co_return SignOutResult{SignOutStatus::signedOut, 0, false, false};
    }
    auto counting = countPending();
    qint64 unsent = co_await std::move(counting);
    bool offline = false;
    // One pass is tried to get the changes out. The status it leaves tells the caller whether
    // being offline is why some remain.
    if (unsent > 0) {
        auto syncing = requestSync();
        co_await std::move(syncing);
        auto recount = countPending();
        unsent = co_await std::move(recount);
        offline = status_.state == SyncState::offline;
    }
    // Returns before anything has been touched: the session and the notes are as they were, and
    // the caller can ask and call again with `force`.
    if (unsent > 0 && !force) co_return SignOutResult{SignOutStatus::unsentChanges, unsent, offline, false};

    // Holds back new passes for the rest of the sign-out and keeps bindUser from running the owed
    // reset itself.
    FlagGuard operation(accountOperation_);
    auto quiet = quiesce();
    co_await std::move(quiet);
    // Marked before the session ends: if the program stops between logout and wipe, the next start
    // finds no user and an owed reset, and removes the notes.
    auto marking = parts_.database.run([this](Connection& c) { parts_.meta.set(c, kClearPendingKey, kOne); });
    co_await std::move(marking);
    std::exception_ptr failure;
    try {
        auto leaving = parts_.account.logout();
        co_await std::move(leaving);
    } catch (...) {
        failure = std::current_exception();
    }
    // The user is still signed in, so the mark has to go, or the next binding would wipe notes
    // that are in use.
    if (failure) {
        auto unmarking = parts_.database.run(
            [this](Connection& c) { parts_.meta.set(c, kClearPendingKey, std::nullopt); });
        co_await std::move(unmarking);
        std::rethrow_exception(failure);
    }
    // Takes the signed-out path first, which stops the socket and leaves no bound user while the
    // data is being wiped.
    auto unbinding = bind(std::nullopt, true);
    co_await unbinding;
    auto resetting = resetLocal();
    const bool cleared = co_await std::move(resetting);
    if (!cleared) {
        // The session is gone but the notes are still here: that is no finished sign-out. The reset stays
        // owed ("clear_pending") and runs again at the next start.
        onResetFailed();
        if (lastResetError_) std::rethrow_exception(lastResetError_);
        throw std::runtime_error("local reset failed");
    }
    // `unsent` is the number of changes given up: a forced sign-out with three left returns
    // signedOut with unsent=3.
    co_return SignOutResult{SignOutStatus::signedOut, unsent, offline, cleared};
}

// Ends the account but leaves the notes on the device. Only the sync metadata is forgotten, the
// owner with it, so the next user who signs in claims the notes as unowned data.
QCoro::Task<QString> SyncController::deleteAccount(QString confirm) {
    std::exception_ptr failure;
    QString jobId;
    {
        FlagGuard operation(accountOperation_);
        try {
            auto quiet = quiesce();
            co_await std::move(quiet);
            auto deleting = parts_.account.deleteAccount(std::move(confirm));
            jobId = co_await std::move(deleting);
            auto unbinding = bind(std::nullopt, true);
            co_await unbinding;
            std::set<QString> keep{QStringLiteral("hlc_last"), QStringLiteral("hlc_offset_ms"),
                                   kHlcDeviceKey};
            if (parts_.settings)
                for (const QString& key : parts_.settings->seenKeys()) keep.insert(key);
            auto forgetting = parts_.database.run([this, keep](Connection& c) {
                // A reset owed from before must stay recorded together with its owner entry, so
                // nothing is forgotten in that case.
                if (parts_.meta.get(c, kClearPendingKey)) return;
                parts_.persistence.save(c);
                parts_.meta.clearMetaExcept(c, keep);
            });
            co_await std::move(forgetting);
            cursor_ = 0;
            snapshotNeeded_ = false;
            publish({.clearLastSyncAt = true});
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // Still signed in means the deletion did not go through. The guard above has already ended, so
    // this request is not blocked by it and resumes the work whose timers quiesce() cancelled.
    if (signedIn()) requestSyncResult();
    if (failure) std::rethrow_exception(failure);
    co_return jobId;
}

QCoro::Task<std::optional<PendingAccountSwitch>> SyncController::pendingSwitch() {
    if (!initialised_) co_return std::nullopt;
    // Waits for the binding of the present user, under way or finished, so the answer reflects its
    // decision and not an earlier state.
    auto binding = bind(parts_.account.currentUserId(), false);
    co_await binding;
    // Named first: GCC 12 moves from a member named in co_return.
    std::optional<PendingAccountSwitch> pending = pendingSwitch_;
    co_return pending;
}

QCoro::Task<void> SyncController::acceptPendingSwitch() {
    const auto user = parts_.account.currentUserId();
    if (!pendingSwitch_ || !user) co_return;
    // The recorded consent lets bindUser go past its question. The binding has to be forced, as
    // the user is the same one that was last asked for.
    confirmedUserId_ = user;
    auto binding = bind(user, true);
    co_await binding;
}

QCoro::Task<void> SyncController::cancelPendingSwitch() {
    if (!pendingSwitch_) co_return;
    // Ends the session of the account that wanted to take over; the earlier owner's data is not
    // touched. If the logout throws, the switch stays pending.
    auto leaving = parts_.account.logout();
    co_await std::move(leaving);
    auto unbinding = bind(std::nullopt, true);
    co_await unbinding;
    pendingSwitch_.reset();
    confirmedUserId_.reset();
}

}  // namespace pebbla::sync
