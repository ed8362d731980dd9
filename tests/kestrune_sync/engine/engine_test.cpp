/*
 * Puts two simulated devices, a and b, through tagging, racing edits, wrong clocks, server data
 * loss, lost answers, sign-outs and account changes against one test server. A test shapes the
 * server through admin calls such as inject, config, reset and compact, acts on the devices, then
 * reads the server's counters, batches and log to see what really arrived. Stamps and retries
 * follow the shared time and each device's clock offset, so a test advances time instead of
 * sleeping. Where the devices should agree at the end, expectConverged compares them after the
 * last sync.
 */
#include "platform/runtime/log.h"
#include "tests/kestrune_sync/engine/engine_fixture.h"

#include <algorithm>

using namespace pebbla::sync;
using namespace pebbla::test;
using namespace std::chrono_literals;

namespace {

class TwoDevices : public EngineTest {
  protected:
    // An endpoint missing from the server's answer counts as 0, so the difference of two readings
    // also holds when the first was taken before any call.
    qint64 counter(const std::string& name) {
        const Json counters = admin("GET", QStringLiteral("counters"))["counters"];
        return counters.contains(name) ? counters[name].get<qint64>() : 0;
    }
    Json batches() { return admin("GET", QStringLiteral("batches?user_id=") + kUser)["batches"]; }
    // Both sync until neither has anything left to send or fetch.
    void syncBoth() {
        // One round is not enough: A goes first and cannot yet fetch what B sends after it. The
        // second round brings B's changes to A.
        for (int round = 0; round < 2; ++round) {
            a->sync();
            b->sync();
        }
    }
};

}  // namespace

TEST_F(TwoDevices, ATagAndANoteReachTheOtherDeviceThroughTheSocket) {
    startBoth();
    ASSERT_EQ(a->state(), SyncState::idle);
    // Both sockets must be up before the change is made. B is never told to sync in this test, so
    // a notice sent before its socket was connected would leave it waiting in vain.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return a->controller->status().realtime && b->controller->status().realtime; }, 5000));

    const QString tag = a->createTag(QStringLiteral("Work"));
    const QString note = a->createNote(QStringLiteral("Plan"), QStringLiteral("Steps"), {tag});
    a->sync();
    EXPECT_EQ(a->outboxCount(), 0);
    // B learns of it from the socket's notice alone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return b->titleOf(note) == QStringLiteral("Plan"); }, 5000));
    // The title can be readable while B's pass is still running. Settling lets the pass end before
    // tags are counted and the devices compared.
    b->settle();
    EXPECT_EQ(b->liveRecords(QStringLiteral("tag")).size(), 1u);
    expectConverged();
}

// Two devices change one note; both end with the change of the later stamp.
struct RaceCase {
    const char* name;
    bool aDeletes;   // A deletes the note for good instead of editing it
    bool aIsLater;   // A's change carries the later stamp
    bool noteLives;  // the note is live on both afterwards
    const char* title;
};

class NoteRaces : public TwoDevices, public testing::WithParamInterface<RaceCase> {};

TEST_P(NoteRaces, BothDevicesKeepTheLaterChange) {
    const RaceCase& c = GetParam();
    startBoth();
    // Both devices must hold the same synced note first, or B would have nothing to edit and there
    // would be no race.
    const QString note = a->createNote(QStringLiteral("First"), QStringLiteral("body"));
    syncBoth();
    ASSERT_EQ(b->titleOf(note), QStringLiteral("First"));

    // Offline while both change it, so neither hears of the other's change first.
    a->account.setOffline(true);
    b->account.setOffline(true);
    const auto changeA = [&] {
        if (c.aDeletes)
            a->deleteNote(note);
        else
            a->editNote(note, QStringLiteral("From A"));
    };
    const auto changeB = [&] { b->editNote(note, QStringLiteral("From B")); };
    // The order of the calls, with one second between them, decides which change has the later
    // stamp. In deleteAgainstLaterEdit A deletes first and B edits a second later, so the note has
    // to come back on A with the title "From B".
    if (c.aIsLater) {
        changeB();
        time.advance(1s);
        changeA();
    } else {
        changeA();
        time.advance(1s);
        changeB();
    }
    a->account.setOffline(false);
    b->account.setOffline(false);
    // syncBoth asks A first in every case. With aIsLater, B's older change is therefore offered
    // after A's newer one, and it still has to lose: the stamp decides, not the order of arrival.
    syncBoth();

    EXPECT_EQ(a->titleOf(note).has_value(), c.noteLives);
    EXPECT_EQ(b->titleOf(note).has_value(), c.noteLives);
    // The expected title has a meaning only while the note lives, so laterDeleteAgainstEdit leaves
    // it empty and stops at the has_value checks.
    if (c.noteLives) {
        EXPECT_EQ(a->titleOf(note), QString::fromUtf8(c.title));
        EXPECT_EQ(b->titleOf(note), QString::fromUtf8(c.title));
    }
    expectConverged();
}

INSTANTIATE_TEST_SUITE_P(Engine, NoteRaces,
                         testing::Values(RaceCase{"editAgainstLaterEdit", false, false, true, "From B"},
                                         RaceCase{"laterEditAgainstEdit", false, true, true, "From A"},
                                         RaceCase{"deleteAgainstLaterEdit", true, false, true, "From B"},
                                         RaceCase{"laterDeleteAgainstEdit", true, true, false, ""}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TwoDevices, AClockTwoHoursFastIsAdjustedToTheServersTime) {
    startBoth();
    // Only A's clock moves, by 7,200,000 ms. The server and B stay on the shared time, which is
    // why A's first stamps are refused.
    a->clock.offsetMs = 2 * 3600 * 1000;
    const QString note = a->createNote(QStringLiteral("From the future"));
    a->sync();
    EXPECT_EQ(a->state(), SyncState::idle) << a->controller->status().toString().toStdString();
    EXPECT_EQ(a->outboxCount(), 0);
    // The batch was refused once, re-stamped and accepted under the same id.
    const Json sent = batches();
    ASSERT_GE(sent.size(), 1u);
    EXPECT_EQ(sent.size(), 1u);
    b->sync();
    EXPECT_EQ(b->titleOf(note), QStringLiteral("From the future"));
    expectConverged();
}

TEST_F(TwoDevices, ANoteStampedDaysAheadIsLeftOutByADeviceWhoseClockWillNotFollowIt) {
    startBoth();
    std::vector<QString> lines;
    pebbla::runtime::setLogSink([&](const QString& line) { lines.push_back(line); });
    // Taken before A does anything, as the base for the check that B's clock stayed near its own
    // time.
    const auto clockBefore = b->hlc.state();
    // A's clock runs three days fast, and so does the server's (so it takes the note).
    const qint64 threeDays = 3LL * 24 * 3600 * 1000;
    a->clock.offsetMs = threeDays;
    admin("POST", QStringLiteral("config"), Json{{"clock_offset_ms", threeDays}});
    const QString note = a->createNote(QStringLiteral("From three days ahead"));
    a->sync();
    ASSERT_EQ(a->outboxCount(), 0);
    // The server goes back to the shared time before B pulls, so the note's stamp is the one thing
    // B meets that lies three days ahead.
    admin("POST", QStringLiteral("config"), Json{{"clock_offset_ms", 0}});

    b->sync();
    pebbla::runtime::setLogSink({});
    EXPECT_EQ(b->state(), SyncState::idle) << b->controller->status().toString().toStdString();
    // Not applied, and B's clock did not jump: B's own edits keep winning where they should.
    EXPECT_FALSE(b->titleOf(note).has_value());
    // Half of three days is 129,600,000 ms. Ordinary steps of B's clock stay far below that, while
    // following the note's stamp would add about 259,200,000 ms and fail.
    EXPECT_LT(b->hlc.state().lastMillis, clockBefore.lastMillis + threeDays / 2);
    // A note left out must still be reported. Just the prefix and the note's id at the end are
    // compared, so the wording between them is free to change.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
        return line.startsWith(QStringLiteral("sync: ")) && line.endsWith(QStringLiteral("note ") + note);
    }));
}

TEST_F(TwoDevices, AServerThatLostItsDataIsRebuiltFromASnapshotOnBothDevices) {
    startBoth();
    // More changes before the loss than after it, so that each device's push finds the server's numbering
    // at or below its cursor.
    for (int i = 0; i < 3; ++i) a->createNote(QStringLiteral("Old ") + QString::number(i));
    syncBoth();
    admin("POST", QStringLiteral("reset"), Json{{"user_id", kUser.toStdString()}});

    // After the loss each device makes one note, fewer than the three synced before, so the
    // emptied server's new numbers stay within the range both cursors have already passed.
    const QString fresh = a->createNote(QStringLiteral("New"));
    b->createNote(QStringLiteral("Also new"));
    const qint64 snapshotsBefore = counter("pebbla/snapshot");
    syncBoth();
    // A's push saw first_seq at or below its cursor; B's pull got 410 for a cursor beyond the head.
    EXPECT_GE(counter("pebbla/snapshot") - snapshotsBefore, 2);
    // The note was made after the loss and before A's rebuild, so finding it on B shows that the
    // snapshot did not cost A its own new change.
    EXPECT_EQ(b->titleOf(fresh), QStringLiteral("New"));
    expectConverged();
}

TEST_F(TwoDevices, ABatchCommittedButNeverAnsweredIsSentAgainUnderTheSameId) {
    startBoth();
    // The server stores the batch and then drops the connection, so A cannot tell a lost request
    // from a lost answer and has to send again.
    admin("POST", QStringLiteral("inject"), Json{{"endpoint", "pebbla/push"}, {"drop_after_commit", true}});
    const QString note = a->createNote(QStringLiteral("Once"));
    a->sync();
    // Qt's network stack may itself resend a request whose connection closed before any answer;
    // otherwise the retry after 2 s sends it again.
    if (a->state() == SyncState::offline) {
        EXPECT_EQ(a->controller->retryDelay(), 2s);
        // The retry waits on the shared time, so advancing exactly its delay starts it without a
        // real pause.
        time.advance(2s);
        a->settle();
    }
    EXPECT_EQ(a->state(), SyncState::idle);

    const Json sent = batches();
    // The list holds both deliveries, the stored one and the repeat. The shared id is what lets
    // the server mark the second as replayed instead of storing it anew.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["batch_id"], sent[1]["batch_id"]);
    EXPECT_TRUE(sent[1]["replayed"].get<bool>());
    const Json log = admin("GET", QStringLiteral("log?user_id=") + kUser)["changes"];
    // Two deliveries must leave one change for this note in the log. A count of 2 would mean the
    // repeat was applied as a new change.
    int copies = 0;
    for (const Json& change : log)
        if (change["uid"] == note.toStdString()) ++copies;
    EXPECT_EQ(copies, 1);
    b->sync();
    expectConverged();
}

TEST_F(TwoDevices, ACompactedLogGivesOneSnapshotAndPagesOfOneParkTheNoteUntilItsTag) {
    // Only A starts here. B has to stay away until the log is compacted, or it would fetch the
    // changes the ordinary way and need no snapshot.
    a->account.signIn(kUser);
    a->start();
    const QString tag = a->createTag(QStringLiteral("Home"));
    const QString note = a->createNote(QStringLiteral("Garden"), {}, {tag});
    a->sync();
    const qint64 head = admin("GET", QStringLiteral("log?user_id=") + kUser)["head"].get<qint64>();
    // The bound is exclusive, so head + 1 drops the change numbered head as well: with a head of
    // 7, below is 8 and nothing up to 7 is left for B to pull.
    admin("POST", QStringLiteral("compact"), Json{{"user_id", kUser.toStdString()}, {"below", head + 1}});
    admin("POST", QStringLiteral("config"), Json{{"page_limit", 1}});

    const qint64 snapshotsBefore = counter("pebbla/snapshot");
    b->account.signIn(kUser);
    b->start();
    b->settle();
    EXPECT_EQ(b->state(), SyncState::idle) << b->controller->status().toString().toStdString();
    // One snapshot of one record a page; notes come before tags in its order, so the note waited
    // parked for its tag.
    EXPECT_EQ(counter("pebbla/snapshot") - snapshotsBefore, static_cast<qint64>(serverLive().size()));
    EXPECT_EQ(b->titleOf(note), QStringLiteral("Garden"));
    // An empty parking table shows that the note was released once its tag came. A query without a
    // result gives -1, which cannot pass for an empty table.
    EXPECT_EQ(b->onDatabase([](pebbla::data::Connection& c) {
        return c.queryInt64("SELECT count(*) FROM sync_parked").value_or(-1);
    }),
              0);
    expectConverged();
}

TEST_F(TwoDevices, SigningOutOfflineWithUnsentChangesAsksFirstAndThenWipesOnlyThisDevice) {
    startBoth();
    const QString kept = a->createNote(QStringLiteral("On the server"));
    syncBoth();
    a->account.setOffline(true);
    a->createNote(QStringLiteral("Unsent"));

    // Without confirmation signOut only reports. The single unsent change is the second note,
    // since the first was synced, and both notes are still there afterwards.
    const SignOutResult asked = runTask(a->controller->signOut(false));
    EXPECT_EQ(asked.status, SignOutStatus::unsentChanges);
    EXPECT_EQ(asked.unsent, 1);
    EXPECT_TRUE(asked.offline);
    EXPECT_EQ(a->noteCount(), 2);

    // With confirmation it goes ahead although the device is offline, and the unsent note is given
    // up with the rest of the local data.
    const SignOutResult done = runTask(a->controller->signOut(true));
    EXPECT_EQ(done.status, SignOutStatus::signedOut);
    EXPECT_TRUE(done.cleared);
    a->settle();
    EXPECT_EQ(a->state(), SyncState::signedOut);
    EXPECT_EQ(a->noteCount(), 0);
    EXPECT_EQ(a->outboxCount(), 0);
    EXPECT_FALSE(a->metaValue(QStringLiteral("owner_user_id")).has_value());
    // The account's data stays on the server.
    EXPECT_EQ(serverLive().size(), b->liveRecords().size());
    EXPECT_EQ(b->titleOf(kept), QStringLiteral("On the server"));
}

// The parameter is the user's answer: true accepts the switch and gives up the unsent changes,
// false cancels it and keeps them.
class AccountSwitch : public TwoDevices, public testing::WithParamInterface<bool> {};

TEST_P(AccountSwitch, AnotherUserOverUnsentChangesWaitsForTheDecision) {
    const bool confirm = GetParam();
    const QString other = QStringLiteral("user-2");
    // A belongs to the other user and holds a note there.
    a->account.signIn(other);
    a->start();
    const QString othersNote = a->createNote(QStringLiteral("Other's note"));
    a->sync();

    b->account.signIn(kUser);
    b->start();
    b->settle();
    b->account.setOffline(true);
    for (int i = 0; i < 3; ++i) b->createNote(QStringLiteral("Unsent ") + QString::number(i));
    b->settle();
    b->account.setOffline(false);
    // Read just before the other user signs in, so any later request by B would belong to the new
    // account.
    const int requestsBefore = b->account.requests;

    b->account.signIn(other);
    b->settle();
    EXPECT_EQ(b->state(), SyncState::accountSwitchPending);
    EXPECT_EQ(b->controller->status().pending, 3);
    EXPECT_EQ(b->controller->currentPendingSwitch(), PendingAccountSwitch{3});
    // Five seconds is longer than the two-second wait after an edit, so a pass that was merely
    // postponed would have run and raised the request count by now.
    time.advance(5s);
    b->settle();
    EXPECT_EQ(b->account.requests, requestsBefore) << "no pass ran for the new user";

    if (confirm) {
        // Accepting drops the three unsent notes and then syncs as the new user, which leaves the
        // one note that A holds in that account.
        runTask(b->controller->acceptPendingSwitch());
        b->settle();
        EXPECT_EQ(b->state(), SyncState::idle) << b->controller->status().toString().toStdString();
        EXPECT_EQ(b->noteCount(), 1);
        EXPECT_EQ(b->titleOf(othersNote), QStringLiteral("Other's note"));
        EXPECT_EQ(b->liveRecords(QStringLiteral("note")), a->liveRecords(QStringLiteral("note")));
    } else {
        // Cancelling signs the new user out again and touches nothing local: three notes, three
        // queued changes and the former owner all remain.
        runTask(b->controller->cancelPendingSwitch());
        b->settle();
        EXPECT_EQ(b->state(), SyncState::signedOut);
        EXPECT_FALSE(b->account.currentUserId().has_value());
        EXPECT_EQ(b->noteCount(), 3);
        EXPECT_EQ(b->outboxCount(), 3);
        EXPECT_EQ(b->metaValue(QStringLiteral("owner_user_id")), kUser);
    }
}

INSTANTIATE_TEST_SUITE_P(Engine, AccountSwitch, testing::Bool(),
                         [](const auto& info) { return info.param ? "confirm" : "cancel"; });

TEST_F(TwoDevices, AThemeChosenOnOneDeviceBecomesTheOthersPreference) {
    startBoth();
    std::vector<QString> reloaded;
    const auto subscription = b->settings.subscribe([&](const QString& key) { reloaded.push_back(key); });
    // Storing the preference and telling the sync side about it are two separate steps, and the
    // test makes both itself.
    a->preferences.write(QStringLiteral("theme_mode"), QStringLiteral("dark"));
    runTask(a->settings.onLocalSettingChanged(QStringLiteral("theme_mode")));
    syncBoth();
    EXPECT_EQ(b->preferences.read(QStringLiteral("theme_mode")), QStringLiteral("dark"));
    // The stored value alone would not show that listeners were told. The search allows for other
    // keys and repeats in the list.
    EXPECT_NE(std::find(reloaded.begin(), reloaded.end(), QStringLiteral("theme_mode")), reloaded.end());
    expectConverged();
}

TEST_F(TwoDevices, AResetLeavesNothingQueuedForTheNextOwner) {
    startBoth();
    a->preferences.write(QStringLiteral("theme_mode"), QStringLiteral("dark"));
    runTask(a->settings.onLocalSettingChanged(QStringLiteral("theme_mode")));
    a->createNote(QStringLiteral("Mine"));
    a->sync();
    const SignOutResult done = runTask(a->controller->signOut(true));
    ASSERT_TRUE(done.cleared);
    // Clearing the theme and the note must not count as local changes. Were they queued, the next
    // owner would send them to another account.
    EXPECT_EQ(a->outboxCount(), 0);
    EXPECT_FALSE(a->preferences.read(QStringLiteral("theme_mode")).has_value());
    EXPECT_EQ(a->metaValue(QStringLiteral("snapshot_pending")), QStringLiteral("1"));
}

TEST_F(TwoDevices, DeletingTheAccountKeepsTheNotesHereWithoutAnOwner) {
    startBoth();
    a->createNote(QStringLiteral("Kept here"));
    a->sync();
    // Unlike a confirmed sign-out, deleting the account leaves the local note in place and removes
    // only its tie to the account.
    const QString job = runTask(a->controller->deleteAccount(kUser));
    EXPECT_FALSE(job.isEmpty());
    a->settle();
    EXPECT_EQ(a->state(), SyncState::signedOut);
    EXPECT_EQ(a->noteCount(), 1);
    EXPECT_FALSE(a->metaValue(QStringLiteral("owner_user_id")).has_value());
    // The cursor is a position in the deleted account's log and means nothing elsewhere, so it
    // goes and reads as 0. The hlc_device entry stays, so the metadata is cleared by key and not
    // as a whole.
    EXPECT_FALSE(a->metaValue(QStringLiteral("cursor")).has_value());
    EXPECT_TRUE(a->metaValue(QStringLiteral("hlc_device")).has_value());
    EXPECT_EQ(a->controller->cursor(), 0);
}
