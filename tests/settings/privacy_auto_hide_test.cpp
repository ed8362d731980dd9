#include "settings/privacy_auto_hide.h"
#include "settings/local_auth.h"
#include "settings/private_notes_access.h"
#include "settings/settings_keys.h"
#include "tests/settings/settings_fixture.h"
#include "tests/support/fake_time.h"

#include <gtest/gtest.h>

namespace {

using namespace pebbla;
using namespace pebbla::settings;
using namespace std::chrono_literals;
using test::runTask;

// The application's pieces around one auto-hide: unprotected, so showing needs no prompt.
class AutoHideTest : public testing::Test {
  protected:
    AutoHideTest() { show(); }

    void show() { EXPECT_EQ(runTask(access.requestShow("To show private notes")), PrivateAccess::granted); }
    // What the home window hands over: the reveal flag or a private note open alone in the editor.
    void attach() {
        autoHide.attach([this] { return access.reveal().shown() || editorPrivate; },
                        [this] {
                            ++hideActions;
                            editorPrivate = false;
                            access.reveal().hide();
                        });
    }
    int count(PrivateHideReason reason) const { return autoHide.hideCount(reason); }
    int total() const {
        int sum = 0;
        for (const auto& [reason, n] : autoHide.hideCounts()) sum += n;
        return sum;
    }

    test::FakeTime time;
    test::PickyPreferenceStore preferences;
    ScriptedLocalAuth auth{DevAuthOutcome::cancel};
    PrivateNotesAccess access{SettingsStore(preferences), auth, ProtectionSystem::linux};
    PrivacyAutoHide autoHide{access, time, time};
    bool editorPrivate = false;
    int hideActions = 0;
};

TEST_F(AutoHideTest, SilenceHidesWithReasonIdle) {
    attach();
    EXPECT_TRUE(autoHide.armed());
    time.advance(299999ms);
    EXPECT_TRUE(access.reveal().shown());
    time.advance(1ms);
    EXPECT_FALSE(access.reveal().shown());
    EXPECT_EQ(count(PrivateHideReason::idle), 1);
    EXPECT_EQ(total(), 1);
    EXPECT_EQ(autoHide.lastReason(), PrivateHideReason::idle);
    EXPECT_FALSE(autoHide.armed());
    EXPECT_EQ(time.pendingTimers(), 0u);
    EXPECT_EQ(auth.calls(), 0);  // hiding never asks
}

TEST_F(AutoHideTest, InputEveryMinuteKeepsThemShown) {
    attach();
    for (int minute = 0; minute < 30; ++minute) {
        time.advance(60s);
        autoHide.recordActivity();
    }
    EXPECT_TRUE(access.reveal().shown());
    EXPECT_EQ(total(), 0);
    time.advance(300s);
    EXPECT_EQ(count(PrivateHideReason::idle), 1);
}

// The check runs every 15 s; a gap between two checks longer than the limit can only be a suspended
// machine. Exactly the limit is not sleep; one more millisecond (the clock's resolution) is.
TEST_F(AutoHideTest, CheckGapBeyondTheLimitIsSleep) {
    struct Case {
        std::chrono::milliseconds gap;
        bool recentInput;
        std::optional<PrivateHideReason> reason;
    };
    const std::vector<Case> cases = {
        {300000ms, true, std::nullopt},
        {300000ms, false, PrivateHideReason::idle},
        {300001ms, true, PrivateHideReason::sleep},
        {600000ms, false, PrivateHideReason::sleep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gap.count());
        test::FakeTime clock;
        test::PickyPreferenceStore prefs;
        ScriptedLocalAuth scripted;
        PrivateNotesAccess gate(SettingsStore(prefs), scripted, ProtectionSystem::linux);
        PrivacyAutoHide guard(gate, clock, clock);
        runTask(gate.requestShow("To show private notes"));
        guard.attach([&] { return gate.reveal().shown(); }, nullptr);
        // Steps "now" the way the developer hooks do (no timer fires): with input just now, only the check
        // gap decides; without, the last input lies a whole gap back.
        if (!c.recentInput) guard.addTestOffset(c.gap);
        guard.setLastCheckMs(guard.nowMs() - c.gap.count());
        guard.tick();
        EXPECT_EQ(guard.lastReason(), c.reason);
        EXPECT_EQ(gate.reveal().shown(), !c.reason.has_value());
    }
}

TEST_F(AutoHideTest, FirstInputAfterSleepReportsSleep) {
    attach();
    time.advance(30s);
    time.suspend(10min);
    autoHide.recordActivity();
    EXPECT_FALSE(access.reveal().shown());
    EXPECT_EQ(count(PrivateHideReason::sleep), 1);
    EXPECT_EQ(count(PrivateHideReason::idle), 0);
    EXPECT_FALSE(autoHide.armed());
}

TEST_F(AutoHideTest, PeriodicCheckCatchesSleepWithoutInput) {
    attach();
    time.advance(10s);
    time.suspend(6min);
    time.advance(5s);  // the next check falls due
    EXPECT_EQ(autoHide.lastReason(), PrivateHideReason::sleep);
    EXPECT_FALSE(access.reveal().shown());
}

TEST_F(AutoHideTest, HideWhileHiddenCountsNothing) {
    attach();
    autoHide.hideNow(PrivateHideReason::minimize);
    EXPECT_EQ(count(PrivateHideReason::minimize), 1);
    autoHide.hideNow(PrivateHideReason::window);
    autoHide.hideNow(PrivateHideReason::account);
    EXPECT_EQ(total(), 1);
    EXPECT_EQ(autoHide.lastReason(), PrivateHideReason::minimize);
    EXPECT_FALSE(access.reveal().shown());
    EXPECT_FALSE(autoHide.armed());
    EXPECT_EQ(hideActions, 3);  // the action still runs: hiding twice is harmless
}

TEST_F(AutoHideTest, EditorNoteAloneIsGuardedAndMaskedOnHide) {
    access.reveal().hide();
    attach();
    EXPECT_FALSE(autoHide.armed());
    editorPrivate = true;
    autoHide.evaluate();
    EXPECT_TRUE(autoHide.armed());
    autoHide.hideNow(PrivateHideReason::window);
    EXPECT_FALSE(editorPrivate);
    EXPECT_EQ(count(PrivateHideReason::window), 1);
}

TEST_F(AutoHideTest, ShowingAgainRearmsWithAFreshLimit) {
    attach();
    time.advance(300s);
    EXPECT_FALSE(autoHide.armed());
    time.advance(1h);
    show();  // the reveal flag's change re-evaluates
    EXPECT_TRUE(autoHide.armed());
    time.advance(299s);
    EXPECT_TRUE(access.reveal().shown());
    time.advance(1s);
    EXPECT_EQ(count(PrivateHideReason::idle), 2);
}

TEST_F(AutoHideTest, ReevaluatingDoesNotRestartARunningGuard) {
    attach();
    time.advance(200s);
    autoHide.evaluate();
    time.advance(100s);
    EXPECT_FALSE(access.reveal().shown());
}

TEST_F(AutoHideTest, DetachDisarmsAndForgets) {
    attach();
    autoHide.detach();
    EXPECT_FALSE(autoHide.armed());
    EXPECT_EQ(time.pendingTimers(), 0u);
    time.advance(1h);
    EXPECT_TRUE(access.reveal().shown());
    // Without a window the reveal flag decides and is cleared directly.
    autoHide.hideNow(PrivateHideReason::account);
    EXPECT_FALSE(access.reveal().shown());
    EXPECT_EQ(count(PrivateHideReason::account), 1);
    EXPECT_EQ(hideActions, 0);
    show();
    EXPECT_FALSE(autoHide.armed());  // nothing listens after detach
}

}  // namespace
