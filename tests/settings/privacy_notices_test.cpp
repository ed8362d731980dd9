/*
 * Runs the commands that ask for access to private notes and tell the user how it went: showing
 * them, making one public and offering protection. A test builds an access for a chosen system and
 * stored mode, runs a command against the fixture's window and toast queue, and compares the
 * answer with the toasts, the prompts counted and the preferences written. Where a command has to
 * wait for a dialog or a prompt, it is started first, then answered through events or fake time,
 * and only then finished with runTask().
 */
#include "settings/privacy_notices.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/dialogs/vh_dialogs.h"
#include "kits/varnholt/overlays/vh_toasts.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "settings/local_auth.h"
#include "settings/private_notes_access.h"
#include "settings/settings_keys.h"
#include "settings/settings_store.h"
#include "tests/kits/overlays/common.h"
#include "tests/settings/settings_fixture.h"
#include "tests/support/fake_time.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace pebbla;
using namespace pebbla::settings;
using namespace std::chrono_literals;
using test::runTask;

// Answers after a while, so a test can close the view while the system's prompt is open.
class SlowLocalAuth final : public LocalAuthService {
  public:
    explicit SlowLocalAuth(runtime::Scheduler& scheduler) : scheduler_(scheduler) {}
    // Answers without waiting, so the whole delay lies in authenticate().
    QCoro::Task<std::optional<LocalAuthAvailability>> availability() override {
        co_return LocalAuthAvailability::available;
    }
    // Counts the call before it waits, then fails with a lockout after 5 s of the scheduler's
    // time. The failure is stored before the throw, so whoever catches the error can already read
    // it from lastFailure().
    QCoro::Task<void> authenticate(QString) override {
        ++calls;
        auto waiting = runtime::sleepFor(scheduler_, 5s);
        co_await waiting;
        lastFailure_ = LocalAuthOutcome::lockedOut;
        throw LocalAuthError(localAuthCode::biometricLockout);
    }
    std::optional<LocalAuthOutcome> lastFailure() const override { return lastFailure_; }
    QString typeName() const override { return QStringLiteral("SlowLocalAuth"); }
    int calls = 0;

  private:
    runtime::Scheduler& scheduler_;
    std::optional<LocalAuthOutcome> lastFailure_;
};

// A shown window in a language of the test's choice, with the app's toasts and one access over it.
class NoticesTest : public testing::Test {
  protected:
    // Members are built in this order: preferences must exist before the store, and time before
    // the toast queue.
    test::FakeTime time;
    test::PickyPreferenceStore preferences;
    SettingsStore store{preferences};
    ScriptedLocalAuth auth;
    // Held by pointer so that a test can destroy the window while a command is still running.
    std::unique_ptr<TestWindow> w = std::make_unique<TestWindow>();
    varnholt::VhToastQueue toasts{time};

    // Writes the mode into the shared preferences before it builds the access. A second call
    // overwrites the first one's mode, so finish with one access before making the next. Without a
    // service, the fixture's scripted one answers.
    PrivateNotesAccess makeAccess(ProtectionSystem system, PrivacyMode stored,
                                  LocalAuthService* service = nullptr) {
        preferences.values.insert(keys::privacyMode, memberName(stored));
        return PrivateNotesAccess(store, service ? *service : auth, system);
    }
    // Tests that don't call this get the English texts.
    void speak(const char* language) {
        l10n::LocalizationScope::install(&w->window, l10n::AppLocale(QString::fromLatin1(language)));
    }
    // The prefix makes the kind of toast part of the comparison: an error shown as a plain message
    // would not match.
    QStringList shown() const {
        QStringList messages;
        for (const auto& toast : toasts.toasts())
            messages.append((toast.kind == varnholt::VhToastKind::error ? "error: " : "") + toast.message);
        return messages;
    }
    // A QPointer turns null when its widget is destroyed, which lets a waiting command notice that
    // the window is gone.
    QPointer<QWidget> view() { return &w->window; }
    // Toasts go first, while the window still exists. A test may have reset the window already; a
    // second reset does nothing.
    void TearDown() override {
        toasts.dismissAll();
        w.reset();
    }
};

// The board's show command: each outcome of the system's prompt, the flag and the toast in the window's
// language.
TEST_F(NoticesTest, ShowingPrivateNotesTellsWhyItWasRefused) {
    speak("de");
    const auto& german = l10n::AppLocalizations::of(&w->window);
    // If both languages had the same text, the comparisons below couldn't tell a German toast from
    // an English one.
    ASSERT_NE(german.authLockedOut(), l10n::AppLocalizations::english().authLockedOut());
    // The first two cases are scripted to fail if asked, so granted with 0 prompts shows that
    // unprotected mode, and Linux even with protected mode stored, skip the prompt. Cancelling
    // denies without a toast, a lockout denies with one, and a missing setup has its own answer
    // and a text per system.
    const struct {
        ProtectionSystem system;
        PrivacyMode mode;
        DevAuthOutcome outcome;
        PrivateAccess access;
        QStringList toasts;
        int prompts;
    } cases[] = {
        {ProtectionSystem::mac,
         PrivacyMode::unprotected,
         DevAuthOutcome::lockedOut,
         PrivateAccess::granted,
         {},
         0},
        {ProtectionSystem::linux,
         PrivacyMode::protected_,
         DevAuthOutcome::notConfigured,
         PrivateAccess::granted,
         {},
         0},
        {ProtectionSystem::mac, PrivacyMode::protected_, DevAuthOutcome::pass, PrivateAccess::granted, {}, 1},
        {ProtectionSystem::mac,
         PrivacyMode::protected_,
         DevAuthOutcome::cancel,
         PrivateAccess::denied,
         {},
         1},
        {ProtectionSystem::mac,
         PrivacyMode::protected_,
         DevAuthOutcome::lockedOut,
         PrivateAccess::denied,
         {"error: " + german.authLockedOut()},
         1},
        {ProtectionSystem::mac,
         PrivacyMode::protected_,
         DevAuthOutcome::notConfigured,
         PrivateAccess::notConfigured,
         {"error: " + german.privacyMacNoPassword()},
         1},
        {ProtectionSystem::windows,
         PrivacyMode::protected_,
         DevAuthOutcome::notConfigured,
         PrivateAccess::notConfigured,
         {"error: " + german.authNotConfiguredWindows()},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << memberName(c.system).toStdString() << " " << memberName(c.mode).toStdString() << " "
                     << memberName(c.outcome).toStdString());
        // The queue is shared by all cases; a message left from the case before would appear in
        // shown().
        toasts.dismissAll();
        // A new service per case starts its count at 0. It is declared before the access that uses
        // it, so it is also destroyed after it.
        ScriptedLocalAuth scripted(c.outcome);
        PrivateNotesAccess access = makeAccess(c.system, c.mode, &scripted);
        EXPECT_EQ(runTask(showPrivateNotes(view(), toasts, access)), c.access);
        EXPECT_EQ(access.reveal().shown(), c.access == PrivateAccess::granted);
        EXPECT_EQ(shown(), c.toasts);
        EXPECT_EQ(scripted.calls(), c.prompts);
        // A reason exists only if the prompt was opened. The German text shows that the prompt,
        // too, follows the window's language.
        if (c.prompts) {
            EXPECT_EQ(scripted.lastReason(), QStringLiteral("Um private Notizen anzuzeigen"));
        }
    }
}

// The view closed while the prompt was open: the command stops, and nothing is shown over a window
// that is gone.
TEST_F(NoticesTest, AViewGoneDuringThePromptStopsMakingPublic) {
    SlowLocalAuth slow(time);
    PrivateNotesAccess access = makeAccess(ProtectionSystem::mac, PrivacyMode::protected_, &slow);
    // The task runs at once as far as the 5 s wait, so the window is destroyed with the prompt
    // open. Advancing the time then lets the prompt fail.
    auto asking = confirmMakePublic(view(), toasts, access);
    w.reset();
    time.advance(5s);
    EXPECT_FALSE(runTask(std::move(asking)));
    EXPECT_EQ(slow.calls, 1);
    // A lockout normally brings an error toast, so the empty queue comes from the missing view,
    // not from a silent outcome.
    EXPECT_TRUE(toasts.toasts().empty());
}

TEST_F(NoticesTest, MakingPublicGoesOnOnlyWhenGranted) {
    PrivateNotesAccess open = makeAccess(ProtectionSystem::mac, PrivacyMode::unprotected);
    EXPECT_TRUE(runTask(confirmMakePublic(view(), toasts, open)));
    // In unprotected mode the answer is yes without a prompt.
    EXPECT_EQ(auth.calls(), 0);

    auth.setOutcome(DevAuthOutcome::lockedOut);
    PrivateNotesAccess guarded = makeAccess(ProtectionSystem::mac, PrivacyMode::protected_);
    EXPECT_FALSE(runTask(confirmMakePublic(view(), toasts, guarded)));
    // The reason names this action, not the showing of private notes.
    EXPECT_EQ(auth.lastReason(), QStringLiteral("To make this note public"));
    EXPECT_EQ(shown(), QStringList{"error: Too many attempts. Wait a moment and try again."});
    EXPECT_FALSE(guarded.reveal().shown());  // making public never shows the board's private notes
}

// The offer as the user meets it: the kit's confirm dialog over the window, answered with a click.
TEST_F(NoticesTest, TheOfferAsksInTheKitsDialogAndTurnsProtectionOn) {
    PrivateNotesAccess access = makeAccess(ProtectionSystem::mac, PrivacyMode::unprotected);
    auto offering = offerProtection(view(), toasts, access);
    // The command is now waiting for an answer; handling events lets its dialog appear on the
    // window.
    test::pumpEvents();
    auto* dialog = qobject_cast<varnholt::VhDialog*>(w->top().content());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), QStringLiteral("Protect private notes with Touch ID or this Mac's password?"));
    // Found by its label, so the order of the buttons doesn't matter.
    varnholt::VhButton* protect = nullptr;
    for (auto* button : dialog->actionButtons())
        if (button->label() == QStringLiteral("Protect")) protect = button;
    ASSERT_NE(protect, nullptr);
    QTest::mouseClick(protect, Qt::LeftButton);
    EXPECT_TRUE(runTask(std::move(offering)));
    // The click alone isn't enough: the reason checked below comes from the system's prompt, which
    // stands between the answer and the stored mode.
    EXPECT_EQ(preferences.values.value(keys::privacyMode), QStringLiteral("protected"));
    EXPECT_EQ(preferences.values.value(keys::privacyOfferSeen), QStringLiteral("true"));
    EXPECT_EQ(shown(), QStringList{"Protected mode on."});
    EXPECT_EQ(auth.lastReason(), l10n::AppLocalizations::english().authReasonChangePrivacyMode());
}

TEST_F(NoticesTest, TheOfferDismissedStillCountsAsSeen) {
    PrivateNotesAccess access = makeAccess(ProtectionSystem::windows, PrivacyMode::unprotected);
    auto offering = offerProtection(view(), toasts, access);
    test::pumpEvents();
    ASSERT_TRUE(w->top().isOpen());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // True means that the offer was made, not that it was accepted: Escape leaves the mode
    // unprotected and asks for no prompt. The second call finds the offer marked as seen and
    // returns false.
    EXPECT_TRUE(runTask(std::move(offering)));
    EXPECT_EQ(preferences.values.value(keys::privacyOfferSeen), QStringLiteral("true"));
    EXPECT_EQ(preferences.values.value(keys::privacyMode), QStringLiteral("unprotected"));
    EXPECT_EQ(auth.calls(), 0);
    EXPECT_TRUE(toasts.toasts().empty());
    EXPECT_FALSE(runTask(offerProtection(view(), toasts, access)));  // once per computer
}

TEST_F(NoticesTest, NoOfferOnLinux) {
    PrivateNotesAccess access = makeAccess(ProtectionSystem::linux, PrivacyMode::unprotected);
    EXPECT_FALSE(runTask(offerProtection(view(), toasts, access)));
    EXPECT_FALSE(w->top().isOpen());
    // Linux doesn't use up the offer: the key is not written at all, not even as "false".
    EXPECT_FALSE(preferences.values.contains(keys::privacyOfferSeen));
}

}  // namespace
