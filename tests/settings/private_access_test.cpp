/*
 * Checks the path from the system's authentication answer to the access the app gives to private
 * notes, with a scripted client in place of the system prompt. A fixture chains preferences,
 * store, PlatformLocalAuth and PrivateNotesAccess, so one check() or requestShow() runs through
 * them and leaves its traces in the client's reasons, the auth's last failure and the captured
 * log. One test swaps in ScriptedLocalAuth for the platform service, and a derived fixture adds
 * the callbacks through which protection is offered. The client reads its script when it is asked,
 * so a test sets the answer before it runs the task.
 */
#include "l10n/app_localizations.h"
#include "platform/local_auth/local_auth_client.h"
#include "settings/local_auth.h"
#include "settings/private_notes_access.h"
#include "settings/settings_keys.h"
#include "tests/settings/settings_fixture.h"
#include "tests/support/fake_time.h"

#include <gtest/gtest.h>

#include <memory>
#include <variant>

namespace {

using namespace pebbla;
using namespace pebbla::settings;
using platform::LocalAuthErrorKind;
using test::runTask;

const l10n::AppLocalizations& english() {
    return l10n::AppLocalizations::english();
}

// The system's authentication as a test scripts it: passes, ends without an answer, or fails with a kind.
class FakeLocalAuthClient final : public platform::LocalAuthClient {
  public:
    // Counts the probe before it can fail, so probes == 0 in a test means the system was not asked
    // at all. The co_return makes this a coroutine: the throw is kept in the returned task and
    // surfaces where that task is awaited.
    QCoro::Task<bool> canAuthenticate() override {
        ++probes;
        if (probeFails) throw std::runtime_error("probe broke");
        co_return canAuth;
    }
    // The reason is recorded first, so a prompt that fails or is cancelled still counts as shown.
    // A set failure wins over passes, and its message is a fixed text that the log test can prove
    // absent.
    QCoro::Task<bool> authenticate(QString reason) override {
        reasons.append(reason);
        if (failure) throw platform::LocalAuthPlatformError(*failure, QStringLiteral("system wording"));
        co_return passes;
    }
    bool canAuth = true;
    bool probeFails = false;
    bool passes = true;
    // While this is empty the prompt ends with the value of passes; a set kind is thrown on each
    // call until the test resets it.
    std::optional<LocalAuthErrorKind> failure;
    int probes = 0;
    QStringList reasons;
};

// The whole chain under test. Members are built in the order they are declared, so the
// preferences, vault and sync source must stay above the store, the client above the auth, and the
// store and auth above the access.
struct AccessFixture {
    explicit AccessFixture(ProtectionSystem system, PrivacyMode stored = PrivacyMode::protected_)
        : store(preferences, &vault, &sync), auth(client), access(store, auth, system) {
        // The mode is stored after the access has been built, so the tests depend on it being read
        // when an answer is needed and not at construction.
        preferences.values.insert(keys::privacyMode, memberName(stored));
    }
    // Declared first, so capturing starts before the other members exist and ends after they are
    // destroyed.
    test::LogCapture logs;
    test::PickyPreferenceStore preferences;
    test::MemoryVault vault;
    test::RecordingSyncSource sync;
    SettingsStore store;
    std::shared_ptr<FakeLocalAuthClient> client = std::make_shared<FakeLocalAuthClient>();
    PlatformLocalAuth auth;
    PrivateNotesAccess access;
};

// From what the system answers to the access the app gives and the toast it shows, on a Mac and on
// Windows (the two systems whose local authentication the app can ask).
TEST(PrivateAccessTest, SystemAnswersMapToAccessAndToast) {
    struct Case {
        std::variant<bool, LocalAuthErrorKind> answer;  // bool: the prompt's own true or false
        PrivateAccess access;
        std::optional<LocalAuthOutcome> lastFailure;
        QString macToast;  // empty: no toast
        QString windowsToast;
    };
    // The two "not configured" texts come from the localizations, while the lockout and failure
    // texts are spelled out, so a change to the English wording of those two fails here.
    const QString noPassword = english().privacyMacNoPassword();
    const QString hello = english().authNotConfiguredWindows();
    const QString locked = "Too many attempts. Wait a moment and try again.";
    const QString failed = "Couldn't confirm it's you. Nothing changed.";
    // Four error kinds and a plain false all count as cancelled, which stays silent because the
    // user or the system ended the prompt. The three notConfigured rows are the ones whose toast
    // differs between the two systems; lockouts and other failures read the same on both.
    const std::vector<Case> cases = {
        {true, PrivateAccess::granted, std::nullopt, "", ""},
        {false, PrivateAccess::denied, LocalAuthOutcome::cancelled, "", ""},
        {LocalAuthErrorKind::userCancel, PrivateAccess::denied, LocalAuthOutcome::cancelled, "", ""},
        {LocalAuthErrorKind::systemCancel, PrivateAccess::denied, LocalAuthOutcome::cancelled, "", ""},
        {LocalAuthErrorKind::timeout, PrivateAccess::denied, LocalAuthOutcome::cancelled, "", ""},
        {LocalAuthErrorKind::userFallback, PrivateAccess::denied, LocalAuthOutcome::cancelled, "", ""},
        {LocalAuthErrorKind::passcodeNotSet, PrivateAccess::notConfigured, LocalAuthOutcome::notConfigured,
         noPassword, hello},
        {LocalAuthErrorKind::biometryNotAvailable, PrivateAccess::notConfigured,
         LocalAuthOutcome::notConfigured, noPassword, hello},
        {LocalAuthErrorKind::biometryNotEnrolled, PrivateAccess::notConfigured,
         LocalAuthOutcome::notConfigured, noPassword, hello},
        {LocalAuthErrorKind::biometryLockout, PrivateAccess::denied, LocalAuthOutcome::lockedOut, locked,
         locked},
        {LocalAuthErrorKind::biometryTemporaryLockout, PrivateAccess::denied, LocalAuthOutcome::lockedOut,
         locked, locked},
        {LocalAuthErrorKind::authenticationFailed, PrivateAccess::denied, LocalAuthOutcome::other, failed,
         failed},
        {LocalAuthErrorKind::invalidContext, PrivateAccess::denied, LocalAuthOutcome::other, failed, failed},
    };
    for (const auto& c : cases) {
        for (ProtectionSystem system : {ProtectionSystem::mac, ProtectionSystem::windows}) {
            // A new fixture for each pair of case and system, since reasons and the last failure
            // pile up or linger from one check to the next.
            AccessFixture f(system);
            if (const bool* passes = std::get_if<bool>(&c.answer)) {
                f.client->passes = *passes;
                SCOPED_TRACE(*passes ? "passes" : "no answer");
            } else {
                f.client->failure = std::get<LocalAuthErrorKind>(c.answer);
            }
            SCOPED_TRACE(textForm(system).toStdString());
            const PrivateAccess access = runTask(f.access.check("To show private notes"));
            EXPECT_EQ(access, c.access);
            EXPECT_EQ(f.auth.lastFailure(), c.lastFailure);
            // Comparing the whole list checks two things at once: the prompt came exactly once,
            // and the caller's reason reached it unchanged.
            EXPECT_EQ(f.client->reasons, QStringList{"To show private notes"});
            const QString expected = system == ProtectionSystem::mac ? c.macToast : c.windowsToast;
            // Granted and cancelled answers yield no text. Qt treats a null and an empty string as
            // equal, so the fallback QString() matches the "" in the table.
            EXPECT_EQ(f.access.accessFailureText(access, english()).value_or(QString()), expected);
        }
    }
}

// A denial leaves two lines, one naming the error kind and one from the access check. Because the
// whole list is compared, the client's "system wording" would fail the test if it turned up in
// either.
TEST(PrivateAccessTest, DenialsAreLoggedByKindWithoutTheSystemsWording) {
    AccessFixture f(ProtectionSystem::mac);
    f.client->failure = LocalAuthErrorKind::authenticationFailed;
    EXPECT_EQ(runTask(f.access.check("To show private notes")), PrivateAccess::denied);
    EXPECT_EQ(test::LogCapture::lines(),
              (QStringList{"privacidade: a autenticação não passou (authenticationFailed)",
                           "privacidade: biometria negada: LocalAuthError(authenticationFailed)"}));
    // A device without credentials is not a refusal worth a log line of the access check.
    test::LogCapture::lines().clear();
    // The log was emptied just above, so the single line expected below belongs to this check
    // alone. Access is notConfigured here, not denied, and the second line is left out.
    f.client->failure = LocalAuthErrorKind::biometryNotEnrolled;
    EXPECT_EQ(runTask(f.access.check("To show private notes")), PrivateAccess::notConfigured);
    EXPECT_EQ(test::LogCapture::lines(),
              QStringList{"privacidade: a autenticação não passou (biometryNotEnrolled)"});
}

TEST(PrivateAccessTest, UnprotectedNeverAsksAndShowingSetsTheFlag) {
    for (ProtectionSystem system :
         {ProtectionSystem::mac, ProtectionSystem::windows, ProtectionSystem::linux}) {
        SCOPED_TRACE(textForm(system).toStdString());
        AccessFixture f(system, PrivacyMode::unprotected);
        // A prompt would now end in denied, so the granted answers below can come about only if
        // the client is not asked.
        f.client->passes = false;
        EXPECT_FALSE(f.access.reveal().shown());
        EXPECT_EQ(runTask(f.access.check("To make this note public")), PrivateAccess::granted);
        // Here requestShow() goes further than a granted answer: it also turns on the reveal flag,
        // which was off at the start and which hide() turns off again.
        EXPECT_EQ(runTask(f.access.requestShow("To show private notes")), PrivateAccess::granted);
        EXPECT_TRUE(f.access.reveal().shown());
        EXPECT_TRUE(f.client->reasons.isEmpty());
        f.access.reveal().hide();
        EXPECT_FALSE(f.access.reveal().shown());
    }
}

// The reveal flag follows the answer: a cancelled prompt leaves it off, and a later pass on the
// same objects turns it on. That pass also clears the failure recorded by the first try.
TEST(PrivateAccessTest, RefusedShowLeavesNotesHidden) {
    AccessFixture f(ProtectionSystem::mac);
    f.client->failure = LocalAuthErrorKind::userCancel;
    EXPECT_EQ(runTask(f.access.requestShow("To show private notes")), PrivateAccess::denied);
    EXPECT_FALSE(f.access.reveal().shown());
    f.client->failure.reset();
    EXPECT_EQ(runTask(f.access.requestShow("To show private notes")), PrivateAccess::granted);
    EXPECT_TRUE(f.access.reveal().shown());
    EXPECT_EQ(f.auth.lastFailure(), std::nullopt);
}

// A protected mode stored on Linux (hand edit, another build) would refuse everything for good: it reads
// as unprotected, is logged once and the stored text stays.
TEST(PrivateAccessTest, ProtectedModeOnLinuxReadsAsUnprotected) {
    AccessFixture f(ProtectionSystem::linux, PrivacyMode::protected_);
    // If the client were asked it would report a missing passcode, and the access would be
    // notConfigured. Granted therefore shows that the prompt is skipped on this system.
    f.client->failure = LocalAuthErrorKind::passcodeNotSet;
    EXPECT_EQ(runTask(f.access.check("To export private notes")), PrivateAccess::granted);
    EXPECT_EQ(runTask(f.access.requestShow("To show private notes")), PrivateAccess::granted);
    EXPECT_TRUE(f.client->reasons.isEmpty());
    EXPECT_EQ(f.access.mode(), PrivacyMode::unprotected);
    // The effective mode and the stored one part here: mode() answers unprotected while the
    // preference keeps its text, so reading must not write the corrected value back.
    EXPECT_EQ(f.preferences.values.value(keys::privacyMode), "protected");
    // Two checks and one mode() call have read the stored value by now, yet a single line is
    // expected, so the notice must not be repeated on each read.
    EXPECT_EQ(test::LogCapture::lines().size(), 1);
    EXPECT_TRUE(test::LogCapture::lines().value(0).startsWith("privacidade: "));
    // On Linux the answer is settled from the system alone, which is why the probe count stays at
    // zero.
    EXPECT_EQ(runTask(f.access.localAuthAvailability()), LocalAuthAvailability::unsupported);
    EXPECT_EQ(f.client->probes, 0);
}

// The stored mode is unprotected, but reading its key fails. The access must then take the
// stricter reading and prompt: the cancelled prompt gives denied, and the one recorded reason
// proves it was shown. Treating a failed read as unprotected would open the notes.
TEST(PrivateAccessTest, BrokenPreferencesCountAsProtected) {
    AccessFixture f(ProtectionSystem::mac, PrivacyMode::unprotected);
    f.preferences.failingKeys.insert(keys::privacyMode);
    f.client->failure = LocalAuthErrorKind::userCancel;
    EXPECT_EQ(runTask(f.access.check("To show private notes")), PrivateAccess::denied);
    EXPECT_EQ(f.client->reasons.size(), 1);
}

// Three probe results in turn: true gives available, false gives notConfigured, and an exception
// gives available again plus a log line.
TEST(PrivateAccessTest, AvailabilityProbe) {
    AccessFixture f(ProtectionSystem::mac);
    EXPECT_EQ(runTask(f.access.localAuthAvailability()), LocalAuthAvailability::available);
    f.client->canAuth = false;
    EXPECT_EQ(runTask(f.access.localAuthAvailability()), LocalAuthAvailability::notConfigured);
    // A broken probe must not hide the protected option.
    f.client->probeFails = true;
    EXPECT_EQ(runTask(f.access.localAuthAvailability()), LocalAuthAvailability::available);
    // The line carries the exception's type and not its message "probe broke". value(0) yields an
    // empty string for an empty list, so a missing line fails the comparison without reading past
    // the end.
    EXPECT_EQ(test::LogCapture::lines().value(0),
              "privacidade: falha ao conferir a autenticação (std::runtime_error)");
}

// Goes one level below the access: the auth service itself reports notConfigured with this client,
// whereas PrivateNotesAccess on Linux answers unsupported.
TEST(PrivateAccessTest, LinuxClientAnswersNoCredentials) {
    auto client = std::make_shared<platform::UnsupportedLocalAuthClient>();
    PlatformLocalAuth auth(client);
    EXPECT_EQ(runTask(auth.availability()), LocalAuthAvailability::notConfigured);
    try {
        runTask(auth.authenticate("To show private notes"));
        // Reached only if authenticate() returns normally. GoogleTest records the failure and goes
        // on, and an exception of another type would leave the try block and fail the test as
        // well.
        ADD_FAILURE() << "authentication passed on Linux";
    } catch (const LocalAuthError& error) {
        EXPECT_EQ(error.code(), localAuthCode::noCredentialsSet);
    }
    // The outcome stays readable after the exception has been handled; callers use it to tell why
    // access was refused.
    EXPECT_EQ(auth.lastFailure(), LocalAuthOutcome::notConfigured);
}

// The scripted service drives the protected paths on Linux: each outcome's code, record and access.
TEST(PrivateAccessTest, ScriptedOutcomes) {
    struct Case {
        DevAuthOutcome outcome;
        LocalAuthAvailability availability;
        PrivateAccess access;
        std::optional<LocalAuthOutcome> lastFailure;
    };
    const std::vector<Case> cases = {
        {DevAuthOutcome::pass, LocalAuthAvailability::available, PrivateAccess::granted, std::nullopt},
        {DevAuthOutcome::cancel, LocalAuthAvailability::available, PrivateAccess::denied,
         LocalAuthOutcome::cancelled},
        {DevAuthOutcome::notConfigured, LocalAuthAvailability::notConfigured, PrivateAccess::notConfigured,
         LocalAuthOutcome::notConfigured},
        {DevAuthOutcome::lockedOut, LocalAuthAvailability::available, PrivateAccess::denied,
         LocalAuthOutcome::lockedOut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(memberName(c.outcome).toStdString());
        test::PickyPreferenceStore preferences;
        preferences.values.insert(keys::privacyMode, "protected");
        ScriptedLocalAuth auth(c.outcome);
        // The system is given as a Mac although no Mac is needed, because the Linux setting would
        // grant access without asking the scripted service.
        PrivateNotesAccess access(SettingsStore(preferences), auth, ProtectionSystem::mac);
        EXPECT_EQ(runTask(auth.availability()), c.availability);
        EXPECT_EQ(runTask(access.check("To open this private note")), c.access);
        // availability() ran just before, so a count of one also shows that a probe is not counted
        // as a prompt.
        EXPECT_EQ(auth.calls(), 1);
        EXPECT_EQ(auth.lastReason(), "To open this private note");
        EXPECT_EQ(auth.lastFailure(), c.lastFailure);
    }
    EXPECT_EQ(devAuthOutcomeFromText(u""), DevAuthOutcome::pass);
    // The enumerator is accepted with its type name in front. An unknown word such as "fail" gives
    // no outcome instead of falling back to one of them.
    EXPECT_EQ(devAuthOutcomeFromText(u"DevAuthOutcome.lockedOut"), DevAuthOutcome::lockedOut);
    EXPECT_EQ(devAuthOutcomeFromText(u"fail"), std::nullopt);
}

// Starts unprotected, the state in which an offer makes sense, and records what the offer shows.
// The callbacks hold a pointer to this fixture, so it must outlive the ui object it returns.
struct OfferFixture : AccessFixture {
    explicit OfferFixture(ProtectionSystem system) : AccessFixture(system, PrivacyMode::unprotected) {}
    ProtectionOfferUi ui(bool answer) {
        ProtectionOfferUi ui;
        ui.mounted = [this] { return mounted; };
        // Titles are appended, so their number tells how often the question came, while labels
        // keep the last pair of buttons. The body has no co_await and finishes within the call.
        ui.confirm = [this, answer](QString title, QString, QString confirm,
                                    QString cancel) -> QCoro::Task<bool> {
            titles.append(title);
            labels = {confirm, cancel};
            co_return answer;
        };
        // The prefix lets a test tell an error toast from a plain one by comparing texts.
        ui.toast = [this](QString message, bool error) { toasts.append((error ? "error: " : "") + message); };
        return ui;
    }
    bool mounted = true;
    QStringList titles, labels, toasts;
};

// The offer stops before the probe and the question, and leaves the "seen" mark unset.
TEST(ProtectionOfferTest, NeverOnLinux) {
    OfferFixture f(ProtectionSystem::linux);
    EXPECT_FALSE(runTask(f.access.offerProtection(f.ui(true), english())));
    EXPECT_TRUE(f.titles.isEmpty());
    EXPECT_EQ(f.client->probes, 0);
    EXPECT_FALSE(f.store.protectionOfferSeen());
}

TEST(ProtectionOfferTest, ComesOnceAndTurnsProtectionOnAfterAuthentication) {
    OfferFixture f(ProtectionSystem::mac);
    // True means that the question was shown, not that protection is now on: the declined and the
    // locked-out offers below return true as well.
    EXPECT_TRUE(runTask(f.access.offerProtection(f.ui(true), english())));
    EXPECT_EQ(f.titles, QStringList{"Protect private notes with Touch ID or this Mac's password?"});
    EXPECT_EQ(f.labels, (QStringList{"Protect", "Not now"}));
    EXPECT_EQ(f.client->reasons, QStringList{english().authReasonChangePrivacyMode()});
    EXPECT_EQ(f.preferences.values.value(keys::privacyMode), "protected");
    EXPECT_EQ(f.toasts, QStringList{"Protected mode on."});
    // Both the mode and the "seen" mark were written through a store that has a sync source, and
    // neither key was passed on to it.
    EXPECT_TRUE(f.sync.keys.isEmpty());

    // Puts the mode back by hand, so that the "seen" mark alone can hold back the second question.
    // Without this line the protected mode could be the reason.
    f.preferences.values.insert(keys::privacyMode, "unprotected");
    EXPECT_FALSE(runTask(f.access.offerProtection(f.ui(true), english())));
    EXPECT_EQ(f.titles.size(), 1);
}

// Four ways an offer ends without protection, each with its own fixture. Together they fix the
// order of steps: mounted check, probe, question, prompt, and the write last.
TEST(ProtectionOfferTest, DeclinedOrUnavailable) {
    {
        OfferFixture f(ProtectionSystem::windows);
        EXPECT_TRUE(runTask(f.access.offerProtection(f.ui(false), english())));
        EXPECT_EQ(f.titles, QStringList{"Protect private notes with Windows Hello?"});
        EXPECT_TRUE(f.store.protectionOfferSeen());
        EXPECT_EQ(f.preferences.values.value(keys::privacyMode), "unprotected");
        EXPECT_TRUE(f.client->reasons.isEmpty());
    }
    {
        OfferFixture f(ProtectionSystem::mac);
        // A device that cannot authenticate gets no question, and the offer is not marked as seen,
        // so it can still come once a password is set.
        f.client->canAuth = false;
        EXPECT_FALSE(runTask(f.access.offerProtection(f.ui(true), english())));
        EXPECT_FALSE(f.store.protectionOfferSeen());
    }
    {
        OfferFixture f(ProtectionSystem::mac);
        // The user agreed, but the prompt failed. The mode must stay as it was, and the reason is
        // shown as an error toast.
        f.client->failure = LocalAuthErrorKind::biometryLockout;
        EXPECT_TRUE(runTask(f.access.offerProtection(f.ui(true), english())));
        EXPECT_EQ(f.preferences.values.value(keys::privacyMode), "unprotected");
        EXPECT_EQ(f.toasts, QStringList{"error: Too many attempts. Wait a moment and try again."});
    }
    {
        OfferFixture f(ProtectionSystem::mac);
        // With its place in the window gone the offer ends before the probe, so nothing is asked
        // of the system for a dialog that could not appear.
        f.mounted = false;
        EXPECT_FALSE(runTask(f.access.offerProtection(f.ui(true), english())));
        EXPECT_EQ(f.client->probes, 0);
    }
}

}  // namespace
