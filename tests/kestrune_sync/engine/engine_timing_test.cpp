/*
 * Checks when the engine runs a pass, how long it waits after failures, how it cuts changes into
 * batches and what it does with refusals, mostly on the single device a. The fixture signs a in
 * and lets its first sync finish, so a test starts from idle and compares server counters before
 * and after its own steps. Faults and delays are injected into the server ahead of the action they
 * should meet. Waiting is done by advancing the shared time and settling the device, so a minute's
 * delay costs no real minute.
 */
#include "kestrune_sync/engine/sync_coordinator.h"

#include <algorithm>
#include <set>
#include "tests/kestrune_sync/engine/engine_fixture.h"

using namespace pebbla::sync;
using namespace pebbla::test;
using namespace std::chrono_literals;

namespace {

class EngineTiming : public EngineTest {
  protected:
    void SetUp() override {
        a->account.signIn(kUser);
        a->start();
        a->settle();
        // A test that began with the first pass still running would count that pass's requests as
        // its own.
        ASSERT_EQ(a->state(), SyncState::idle);
    }
    qint64 count(const char* endpoint) {
        const Json counters = admin("GET", QStringLiteral("counters"))["counters"];
        return counters.contains(endpoint) ? counters[endpoint].get<qint64>() : 0;
    }
    qint64 pulls() { return count("pebbla/pull"); }
    qint64 pushes() { return count("pebbla/push"); }
    // Settling after the step lets whatever became due run to its end, so the caller sees the
    // result and not a pass halfway through.
    void advance(std::chrono::milliseconds by) {
        time.advance(by);
        a->settle();
    }
    // Syncs and answers every status published meanwhile: a pass's error lives for that pass only, and
    // the socket's notice of the push may start another pass before the test looks.
    std::vector<SyncStatus> syncWatching() {
        std::vector<SyncStatus> seen;
        // The slot writes into the local list by reference, so it is connected before the pass and
        // disconnected before the list is returned.
        const auto connection = QObject::connect(a->controller.get(), &SyncController::statusChanged,
                                                 [&](const SyncStatus& status) { seen.push_back(status); });
        a->sync();
        QObject::disconnect(connection);
        return seen;
    }
    // State, code and message must match in one and the same status. The whole list is searched
    // because a later pass may already have published a status without the error.
    static bool endedIdleWith(const std::vector<SyncStatus>& seen, const QString& code,
                              const QString& message) {
        return std::any_of(seen.begin(), seen.end(), [&](const SyncStatus& status) {
            return status.state == SyncState::idle && status.error && status.error->code == code &&
                   status.error->message == message;
        });
    }
};

}  // namespace

TEST_F(EngineTiming, NetworkFailuresInARowWaitLongerEachTimeUpToAMinute) {
    a->account.setOffline(true);
    a->sync();
    std::vector<qint64> waits;
    for (int i = 0; i < 7; ++i) {
        ASSERT_EQ(a->state(), SyncState::offline);
        ASSERT_TRUE(a->controller->retryPending());
        waits.push_back(a->controller->retryDelay().count());
        // Stops one millisecond short of the retry. An early attempt would fail and raise the
        // delay, which the next check would notice; the last millisecond then starts the attempt
        // that sets the next wait.
        advance(a->controller->retryDelay() - 1ms);
        // Not a moment early.
        EXPECT_EQ(a->controller->retryDelay().count(), waits.back());
        advance(1ms);
    }
    // The wait doubles from 2 s. After 32 s it would be 64 s, but the limit holds it at 60 s, and
    // the seventh value shows that it stays there.
    EXPECT_EQ(waits, (std::vector<qint64>{2000, 4000, 8000, 16000, 32000, 60000, 60000}));

    // A success starts the next series from 2 s again.
    a->account.setOffline(false);
    // The loop's last failure left one more retry pending. Letting that delay run out with the
    // network back gives the success that ends the series.
    advance(a->controller->retryDelay());
    EXPECT_EQ(a->state(), SyncState::idle);
    EXPECT_FALSE(a->controller->retryPending());
    a->account.setOffline(true);
    a->sync();
    EXPECT_EQ(a->controller->retryDelay(), 2s);
}

struct ServerErrorCase {
    const char* name;
    int status;
    // Whole seconds, sent with the injected answer. Without a value the answer names no waiting
    // time and the engine uses its own.
    std::optional<int> retryAfter;
    std::optional<std::chrono::milliseconds> retry;  // none: no retry is scheduled
};

class ServerErrors : public EngineTiming, public testing::WithParamInterface<ServerErrorCase> {};

TEST_P(ServerErrors, OnlyOverloadAndServerFaultsAreRetried) {
    const ServerErrorCase& c = GetParam();
    Json injection{{"endpoint", "pebbla/pull"}, {"status", c.status}, {"body", Json{{"message", "nope"}}}};
    if (c.retryAfter) injection["retry_after"] = *c.retryAfter;
    admin("POST", QStringLiteral("inject"), injection);
    a->sync();
    // The server did answer, so this is an error and not the offline state, even where a retry
    // follows.
    EXPECT_EQ(a->state(), SyncState::error);
    ASSERT_TRUE(a->controller->status().error.has_value());
    EXPECT_EQ(a->controller->status().error->code, QStringLiteral("api"));
    // A retry is pending exactly when the case names a delay, so the cases without one also prove
    // that nothing was scheduled.
    EXPECT_EQ(a->controller->retryPending(), c.retry.has_value());
    if (c.retry) {
        EXPECT_EQ(a->controller->retryDelay(), *c.retry);
    }
}

// A waiting time named by the server wins over the engine's own: 120 gives 120 s, not 2 s, and may
// exceed the one-minute limit of network failures. Statuses 429 and 500 without one begin at 2 s,
// while 400 and 403 wait for no retry at all.
INSTANTIATE_TEST_SUITE_P(Engine, ServerErrors,
                         testing::Values(ServerErrorCase{"unavailableWithRetryAfter", 503, 120, 120s},
                                         ServerErrorCase{"tooManyRequests", 429, std::nullopt, 2s},
                                         ServerErrorCase{"internal", 500, std::nullopt, 2s},
                                         ServerErrorCase{"badRequest", 400, std::nullopt, std::nullopt},
                                         ServerErrorCase{"forbidden", 403, std::nullopt, std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTiming, ThreeRequestsDuringAPassGiveExactlyOneMorePass) {
    const qint64 before = pulls();
    // The pull answers late, so the pass is still running when the requests arrive.
    admin("POST", QStringLiteral("inject"), Json{{"endpoint", "pebbla/pull"}, {"delay_ms", 1000}});
    auto first = a->controller->requestSyncResult();
    // Checked before the three further requests are made, since they only count as arriving during
    // a pass if the first one has really begun.
    ASSERT_TRUE(a->controller->passRunning());
    std::vector<pebbla::runtime::SharedResult<>> during;
    for (int i = 0; i < 3; ++i) during.push_back(a->controller->requestSyncResult());
    // The server holds the answer once the request has arrived.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pulls() > before; }, 5000));
    // The held answer is released by the shared time. Advancing before the request had arrived
    // would start the delay too late and leave the pass hanging.
    advance(1s);
    // Each request made during the pass must complete, not just the first. The waiter is passed by
    // value so that the coroutine keeps its own copy while it is suspended.
    for (auto& waiter : during)
        runTask([](pebbla::runtime::SharedResult<> w) -> QCoro::Task<void> { co_await w; }(waiter));
    a->settle();
    // Two pulls: one by the pass that was running and one by the single pass that serves all three
    // later requests.
    EXPECT_EQ(pulls() - before, 2);
    EXPECT_FALSE(a->controller->passRunning());
}

TEST_F(EngineTiming, TenEditsASecondApartGiveOnePassTwoSecondsAfterTheLast) {
    const QString note = a->createNote(QStringLiteral("Draft"));
    advance(5s);  // the creation's own pass
    // Pushes count the passes that sent the edits (the socket's notice of our own push may add a pull).
    const qint64 before = pushes();
    for (int i = 0; i < 10; ++i) {
        a->editNote(note, QStringLiteral("Draft ") + QString::number(i));
        a->settle();
        // The gap of 1 s is shorter than the 2 s wait, so each edit starts the wait over. No time
        // passes after the tenth edit, so the steps below are measured from it.
        if (i < 9) advance(1s);
    }
    // At 1,999 ms nothing may have been sent. One more millisecond completes the two seconds, and
    // the ten edits leave in a single push.
    advance(1999ms);
    EXPECT_EQ(pushes(), before);
    advance(1ms);
    EXPECT_EQ(pushes() - before, 1);
    EXPECT_EQ(a->outboxCount(), 0);
}

TEST_F(EngineTiming, RequestsAreIgnoredWhileSignedOutOrBeforeStart) {
    const qint64 before = pulls();
    a->account.dropSession();
    a->settle();
    EXPECT_EQ(a->state(), SyncState::signedOut);
    a->sync();
    // This device is signed in but its controller is never started, so the missing start is the
    // only reason left for ignoring the request.
    Device fresh(QStringLiteral("fresh"), QStringLiteral("cccccccccccccccccccccccccccccccc"), time, *server);
    fresh.account.signIn(kUser);
    fresh.controller = std::make_unique<SyncController>(SyncEngineParts{
        fresh.database, fresh.clock, time, fresh.hlc, fresh.persistence, fresh.recorder, fresh.meta,
        fresh.registry, fresh.applier, fresh.pages, fresh.account, fresh.api, &fresh.settings});
    runTask(fresh.controller->requestSync());  // not initialised: completes without a pass
    // The counter is not kept by user or device, so this one comparison covers both the signed-out
    // a and the device that was not started.
    EXPECT_EQ(pulls(), before);
}

TEST_F(EngineTiming, TheFirstPullOfANewAccountKeepsTheComputerAwakeOnce) {
    Device fresh(QStringLiteral("fresh"), QStringLiteral("cccccccccccccccccccccccccccccccc"), time, *server);
    fresh.controller = std::make_unique<SyncController>(SyncEngineParts{
        fresh.database, fresh.clock, time, fresh.hlc, fresh.persistence, fresh.recorder, fresh.meta,
        fresh.registry, fresh.applier, fresh.pages, fresh.account, fresh.api, &fresh.settings});
    int awakeRuns = 0;
    int awakeNow = 0;
    // The wrapper stands in for the system call that keeps the computer awake. One counter only
    // rises and gives the number of runs; the other returns to 0 only if the wrapped task came to
    // its end.
    FirstPullGuard guard(*fresh.controller, fresh.account, [&](QCoro::Task<void> task) -> QCoro::Task<void> {
        ++awakeRuns;
        ++awakeNow;
        co_await std::move(task);
        --awakeNow;
    });
    // The guard must be watching before the sign-in below, or it could miss the start of the first
    // pull.
    guard.start();
    SyncCoordinator coordinator(*fresh.controller, fresh.account);
    // Puts a note on the server beforehand, so the new device's first pull has something to bring.
    a->createNote(QStringLiteral("Waiting on the server"));
    a->sync();

    fresh.account.signIn(kUser);
    // The coordinator comes in as a parameter and not as a capture, because a coroutine's captures
    // live in the lambda object, which may be gone when it resumes.
    runTask([](SyncCoordinator& c) -> QCoro::Task<void> {
        auto starting = c.startOnce();
        co_await starting;
    }(coordinator));
    fresh.settle();
    EXPECT_EQ(fresh.state(), SyncState::idle);
    EXPECT_EQ(awakeRuns, 1);
    EXPECT_EQ(awakeNow, 0);
    EXPECT_FALSE(guard.firstPullRunning());
    EXPECT_EQ(fresh.noteCount(), 1);

    // A later pass of the same account is not a first pull.
    fresh.sync();
    // The count is still 1 after a second pass, so the guard follows the account's first pull and
    // not every pass.
    EXPECT_EQ(guard.guardsStarted(), 1);
    EXPECT_TRUE(coordinator.engineStarted());
}

TEST_F(EngineTiming, ThreeConflictsInARowEndThePassAsAServerError) {
    // The conflict is answered three times in a row. A fourth push within the same pass would get
    // through, so ending in the error state shows that the engine gives up after the third.
    admin(
        "POST", QStringLiteral("inject"),
        Json{
            {"endpoint", "pebbla/push"}, {"status", 409}, {"body", Json{{"message", "busy"}}}, {"times", 3}});
    a->createNote(QStringLiteral("Contested"));
    a->sync();
    EXPECT_EQ(a->state(), SyncState::error);
    ASSERT_TRUE(a->controller->status().error.has_value());
    EXPECT_EQ(a->controller->status().error->status, 409);
    // The note stays queued, so a later pass can still send it.
    EXPECT_EQ(a->outboxCount(), 1);  // nothing is lost
    // Three different batch ids were tried, none twice.
    const Json sent = admin("GET", QStringLiteral("batches?user_id=") + kUser)["batches"];
    // A set drops repeats, so equal sizes mean that no id occurs twice in the server's list.
    std::set<std::string> ids;
    for (const Json& batch : sent) ids.insert(batch["batch_id"].get<std::string>());
    EXPECT_EQ(ids.size(), sent.size());
}

TEST_F(EngineTiming, ARefusedRecordIsShownForThePassThatRefusedItOnly) {
    // The index points at the refused record within the batch. The batch holds one note, so 0
    // names it.
    admin("POST", QStringLiteral("inject"),
          Json{{"endpoint", "pebbla/push"},
               {"status", 400},
               {"body", Json{{"error", "bad_request"}, {"message", "too_odd"}, {"index", 0}}}});
    a->createNote(QStringLiteral("Refused"));
    a->sync();
    // An answer that names a record does not fail the pass: the record leaves the outbox, the pass
    // goes on to idle, and the reason stays in the status.
    EXPECT_EQ(a->state(), SyncState::idle);
    ASSERT_TRUE(a->controller->status().error.has_value());
    EXPECT_EQ(a->controller->status().error->code, QStringLiteral("record_rejected"));
    EXPECT_EQ(a->controller->status().error->message, QStringLiteral("too_odd"));
    EXPECT_EQ(a->outboxCount(), 0);

    // The next pass starts without it and, refusing nothing, ends without it: it is not published again.
    const std::vector<SyncStatus> seen = syncWatching();
    EXPECT_EQ(a->state(), SyncState::idle);
    EXPECT_FALSE(a->controller->status().error.has_value());
    // Without this check an empty list would let the loop below pass without looking at anything.
    ASSERT_FALSE(seen.empty());
    for (const SyncStatus& status : seen)
        EXPECT_FALSE(status.error.has_value()) << status.toString().toStdString();
}

TEST_F(EngineTiming, AFirstSyncOf250NotesIsSentInBatchesOf100) {
    // Offline until all 250 notes are stored, so no pass can send part of them and change the
    // sizes of the batches.
    a->account.setOffline(true);
    a->onDatabase([&](pebbla::data::Connection& c) {
        pebbla::data::runInTransaction(c, [&] {
            for (int i = 0; i < 250; ++i) {
                const pebbla::data::NoteDraft draft{
                    QStringLiteral("n") + QString::number(i), {}, {}, {}, false, false};
                a->notes.createNote(c, draft, a->clock.nowSeconds());
            }
        });
    });
    a->account.setOffline(false);
    a->sync();
    std::vector<qint64> sizes;
    const Json batches = admin("GET", QStringLiteral("batches?user_id=") + kUser)["batches"];
    for (const Json& batch : batches) sizes.push_back(batch["size"].get<qint64>());
    // 100 + 100 + 50 makes 250: full batches go first and the rest follows, all within one sync.
    EXPECT_EQ(sizes, (std::vector<qint64>{100, 100, 50}));
    EXPECT_EQ(a->outboxCount(), 0);
}

TEST_F(EngineTiming, FivePayloadsOf60000BytesGoAsFourAndOneToStayWithin256KiBABatch) {
    a->account.setOffline(true);
    // Measures the payload as JSON text in bytes, so titles, field names and quotes count as well
    // as the content.
    const auto payloadSize = [&](const QString& uid) {
        return a->onDatabase([&](pebbla::data::Connection& c) {
            return static_cast<qint64>(a->registry.store().readNote(c, uid)->payload->dump().size());
        });
    };
    for (int i = 0; i < 5; ++i) {
        const QString uid = a->createNote(QStringLiteral("big"), QStringLiteral("a"));
        const qint64 base = payloadSize(uid);
        // The base was measured with one letter of content, and each further plain letter adds one
        // byte. With a base of 300 the content becomes 59,701 letters, and 300 - 1 + 59,701 gives
        // 60,000.
        a->editNote(uid, QStringLiteral("big"), QString(1 + 60'000 - base, QLatin1Char('a')));
        ASSERT_EQ(payloadSize(uid), 60'000);
    }
    // All five notes must be waiting before the network returns, or the first ones could leave
    // early in a batch of their own.
    a->account.setOffline(false);
    a->sync();
    // 4 x 60,000 = 240,000 fits; a fifth would make 300,000, above 262,144.
    std::vector<qint64> sizes;
    const Json batches = admin("GET", QStringLiteral("batches?user_id=") + kUser)["batches"];
    for (const Json& batch : batches) sizes.push_back(batch["size"].get<qint64>());
    EXPECT_EQ(sizes, (std::vector<qint64>{4, 1}));
    EXPECT_EQ(a->outboxCount(), 0);
}

TEST_F(EngineTiming, APayloadOfExactly64KiBIsSentAndOneByteMoreIsRefusedHere) {
    const QString fits = a->createNote(QStringLiteral("fits"));
    const QString over = a->createNote(QStringLiteral("over"));
    // Sends both notes under their first titles, so a change titled "x" in the log can only come
    // from the edits below.
    a->sync();
    // Pad each note's content so its payload's JSON text has the wanted size.
    const auto payloadSize = [&](const QString& uid) {
        return a->onDatabase([&](pebbla::data::Connection& c) {
            return static_cast<qint64>(a->registry.store().readNote(c, uid)->payload->dump().size());
        });
    };
    for (const auto& [uid, wanted] : {std::pair{fits, qint64(65536)}, std::pair{over, qint64(65537)}}) {
        // The title is set to its final "x" before measuring, since its length is part of the
        // size. Both edits happen without time passing, so the short one is not sent by itself.
        a->editNote(uid, QStringLiteral("x"), QString(1, QLatin1Char('a')));
        const qint64 base = payloadSize(uid);
        a->editNote(uid, QStringLiteral("x"), QString(1 + wanted - base, QLatin1Char('a')));
        ASSERT_EQ(payloadSize(uid), wanted);
    }
    // The oversized payload is refused on the device, yet the pass ends idle and the note that
    // fits still goes out with it.
    EXPECT_TRUE(endedIdleWith(syncWatching(), QStringLiteral("record_rejected"),
                              QStringLiteral("payload_too_large")));
    const Json log = admin("GET", QStringLiteral("log?user_id=") + kUser)["changes"];
    int fitsSent = 0;
    int overSent = 0;
    for (const Json& change : log) {
        // The log also holds each note's first version, so the uid alone would count too much. The
        // title singles out the padded edit.
        if (change["uid"] == fits.toStdString() && change["payload"]["title"] == "x") ++fitsSent;
        if (change["uid"] == over.toStdString() && change["payload"]["title"] == "x") ++overSent;
    }
    EXPECT_EQ(fitsSent, 1);
    EXPECT_EQ(overSent, 0);
}

TEST_F(EngineTiming, AServerWithNewerDataStopsTheEngine) {
    // The server now announces version 2 for this data, which the engine does not handle. It stops
    // in needsUpdate instead of reading or sending on.
    admin("POST", QStringLiteral("config"), Json{{"max_schema_version", Json{{"pebbla", 2}}}});
    a->createNote(QStringLiteral("Any"));
    a->sync();
    EXPECT_EQ(a->state(), SyncState::needsUpdate);
    const qint64 before = pulls();
    a->sync();  // requests are ignored meanwhile
    EXPECT_EQ(pulls(), before);
}

TEST_F(EngineTiming, AnInterruptedResetIsFinishedByTheNextStart) {
    a->createNote(QStringLiteral("On the server"));
    a->sync();
    // The engine is stopped first, so the next note stays unsent and exists on this device alone.
    a->stop();
    // Unsent here, and lost with the reset that was cut short.
    const QString local = a->createNote(QStringLiteral("Only here"));
    // Writes the mark by hand to give the state of a reset that began and did not finish. The next
    // start has to find it and run the reset again.
    a->onDatabase([&](pebbla::data::Connection& c) {
        a->meta.set(c, QStringLiteral("clear_pending"), QStringLiteral("1"));
    });
    const qint64 snapshotsBefore = count("pebbla/snapshot");
    a->start();
    a->settle();
    EXPECT_EQ(a->state(), SyncState::idle);
    EXPECT_FALSE(a->metaValue(QStringLiteral("clear_pending")).has_value());
    // The reset clears the owner too, so finding kUser here means that the signed-in account took
    // the device over again after it.
    EXPECT_EQ(a->metaValue(QStringLiteral("owner_user_id")), kUser);
    // The reset ran again, and the account's data came back through a snapshot.
    EXPECT_EQ(count("pebbla/snapshot") - snapshotsBefore, 1);
    EXPECT_FALSE(a->titleOf(local).has_value());
    // The one note is the server's copy. The unsent one went with the reset, and the empty outbox
    // shows that it will not be sent later either.
    EXPECT_EQ(a->noteCount(), 1);
    EXPECT_EQ(a->outboxCount(), 0);
}
