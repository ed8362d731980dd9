// The account actions and dialogs over the real account service and sync engine, against the in-process
// test server and its fake OAuth provider, with the test acting as the browser; time is virtual.
#include "board/views/account_actions.h"
#include "board/views/sign_in_dialog.h"
#include "data/note_store.h"
#include "data/notes_database.h"
#include "data/repositories.h"
#include "data/use_cases.h"
#include "kestrune_sync/account/account_service.h"
#include "kestrune_sync/account/google_desktop_sign_in.h"
#include "kestrune_sync/engine/account_sync_link.h"
#include "kestrune_sync/engine/sync_engine.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/dialogs/vh_dialogs.h"
#include "kits/varnholt/fields/vh_text_field.h"
#include "kits/varnholt/overlays/vh_toasts.h"
#include "tests/board/views/account_view_helpers.h"
#include "tests/kestrune_sync/account/account_fixtures.h"
#include "tests/support/gallery_root.h"
#include "tests/support/temp_xdg.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QUrlQuery>

namespace pebbla::test {
namespace {

using account::MemoryStore;
using account::rawGet;
using account::ServerFixture;
using account::ServerJson;
using account::waitFor;
using sync::SyncState;

// Runs a flow and keeps its answer where the test can read it.
QStringList labelsOf(QWidget* dialog) {
    // findChildren() searches the whole tree below the dialog, so callers look for one exact full
    // text with contains() instead of comparing the list, which holds other labels too.
    QStringList texts;
    for (auto* label : dialog->findChildren<QLabel*>()) texts << label->text();
    return texts;
}

// A browser provider wired to the fake OAuth server, the account service over it with its session in
// memory, and the app's sync engine over its own notes database; the window with its toasts and the
// account actions.
struct AccountFlowRig {
    // Declared first because members initialise in order and `toasts` dereferences it in its own
    // initialiser. For the same reason it is destroyed last, after the objects that were handed a
    // bare reference or pointer to it.
    std::shared_ptr<FakeTime> time = std::make_shared<FakeTime>();
    std::unique_ptr<ServerFixture> server = std::make_unique<ServerFixture>();
    std::unique_ptr<QWidget> root = std::make_unique<QWidget>();
    // Grows by one for each page the sign-in asks to open and is not emptied between sign-ins, so
    // tests note its size beforehand and wait for it to grow.
    std::vector<QUrl> opened;
    std::shared_ptr<sync::GoogleDesktopSignIn> google;
    // Tests read the saved session and device id from here, and set `failWrites` to play a machine
    // that cannot store a session.
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    std::shared_ptr<sync::AccountService> account;
    std::shared_ptr<data::NotesDatabase> database;
    std::shared_ptr<data::HybridLogicalClock> hlc;
    std::shared_ptr<data::OutboxChangeRecorder> recorder;
    std::unique_ptr<data::NoteStore> noteStore;
    std::unique_ptr<data::NoteRepository> notes;
    std::shared_ptr<sync::SyncEngine> engine;
    std::shared_ptr<varnholt::VhToastQueue> toasts = std::make_shared<varnholt::VhToastQueue>(*time);
    std::shared_ptr<board::AccountActions> actions;

    AccountFlowRig() {
        // Dialogs and buttons are found by their English wording throughout, so the language is
        // fixed here.
        showGalleryRoot(root.get(), QStringLiteral("en"), gallery::GalleryMode::light, {720, 560});

        sync::GoogleDesktopSettings settings;
        settings.clientId = QStringLiteral("pebbla-test-client.apps.googleusercontent.com");
        settings.clientSecret = QStringLiteral("GOCSPX-pebblatestsecret000000000000");
        // Both endpoints take the running server's address, so consent and the token exchange stay
        // inside the test process. The server therefore has to exist before these settings are
        // filled in.
        settings.authorizationEndpoint = server->url() + QStringLiteral("/o/oauth2/v2/auth");
        settings.tokenEndpoint = server->url() + QStringLiteral("/token");
        sync::GoogleDesktopSignIn::Inputs browser;
        browser.settings = settings;
        // No browser starts: the URL is only recorded, and true tells the sign-in that the page
        // opened. The flow then waits until actAsBrowser() follows that URL. The lambda captures
        // `this`, so the rig must stay where it was built.
        browser.openUrl = [this](QUrl url) -> QCoro::Task<bool> {
            opened.push_back(url);
            co_return true;
        };
        browser.pageTexts = [] {
            return sync::LoopbackPageTexts{QStringLiteral("en"), QStringLiteral("Pebbla"),
                                           QStringLiteral("Done."), QStringLiteral("Canceled.")};
        };
        // A bare pointer that shares no ownership, unlike the engine's `clock` and `scheduler`;
        // the destructor drops `google` while `time` is still held.
        browser.scheduler = time.get();
        google = std::make_shared<sync::GoogleDesktopSignIn>(std::move(browser));

        // No photo folder: the provider's photo address is never fetched from here.
        account = account::accountOver(
            server->url(), *time, store, google, std::make_shared<sync::ProfilePhotoCache>(QString()),
            sync::DeviceDescriptor::forThisDevice(QStringLiteral("Desk"), QString()));

        database = std::make_shared<data::NotesDatabase>(TempXdg::current().dataHome() +
                                                         QStringLiteral("/notes.sqlite"));
        // One clock and one recorder serve both the note store and the engine from makeEngine().
        // That is how notes written by createNotes() turn up among the changes the engine counts
        // as pending.
        hlc = std::make_shared<data::HybridLogicalClock>(*time);
        recorder = std::make_shared<data::OutboxChangeRecorder>(*hlc, *time);
        noteStore = std::make_unique<data::NoteStore>(*database, *time, *recorder);
        notes = std::make_unique<data::NoteRepository>(*noteStore);
        engine = makeEngine();
        // Initialisation runs to its end before the actions are built over the controller. The
        // actions stay bound to this first engine; one made later with makeEngine() is not reached
        // through them.
        runTask(engine->controller().initialise());
        actions = std::make_shared<board::AccountActions>(
            std::make_shared<board::EngineAccountBackend>(account, engine->controller()), toasts);
    }
    // Everything that may hold a timer of the virtual time goes (deferred deletions included) while the
    // time still exists.
    ~AccountFlowRig() {
        (void)waitFor([&] { return !controller().passRunning(); });
        // The wait above ignores its result, so teardown goes on even if a pass never ends. With
        // the socket stopped, server messages can't start new work while the parts below are taken
        // down.
        engine->controller().socket().stop();
        // The window takes its open dialogs along while the actions, account and engine they use
        // are still there.
        root.reset();
        // A test may end with a sign-in still waiting for its browser. Canceling and then pumping
        // events lets that flow finish before the account service goes.
        google->cancel();
        pumpEvents();
        // The actions hold a backend over the account and the engine's controller, so they go
        // before either of them.
        actions.reset();
        toasts.reset();
        engine.reset();
        // Shut down explicitly, after the engine has been let go: the note store built over the
        // database lives on until the members are destroyed, so dropping a pointer here would not
        // be enough.
        database->shutDown();
        account.reset();
        google.reset();
        // Does nothing when the test has already reset the server to play an outage.
        server.reset();
        // Deferred deletions are sent by hand, as pumping events outside a running event loop may
        // leave them queued. Deleting one object can queue further events or deletions, hence
        // several rounds.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            pumpEvents();
        }
    }

    // The rig's first engine only; a test that builds a second one has to ask that engine for its
    // own controller.
    sync::SyncController& controller() { return engine->controller(); }
    // The app's engine over the rig's database and account (a second one stands for the next start).
    std::shared_ptr<sync::SyncEngine> makeEngine() {
        // Database, clocks, recorder and account service are shared with the earlier engine, while
        // listeners, preferences and the account link are new. What a second engine knows about
        // unfinished work therefore comes from the database, as after a real restart, and not from
        // the first engine's memory.
        sync::SyncEngine::Inputs parts;
        parts.database = database;
        parts.listeners = std::make_shared<data::DataChangeListeners>();
        parts.clock = time;
        parts.scheduler = time;
        parts.hlc = hlc;
        parts.recorder = recorder;
        parts.preferences = std::make_shared<platform::MemoryPreferenceStore>();
        parts.account = std::make_shared<sync::AccountSyncLink>(account);
        return std::make_shared<sync::SyncEngine>(std::move(parts));
    }
    std::optional<QString> meta(const QString& key) {
        // An absent row gives nullopt, which lets a test tell a removed key from one that still
        // has a value.
        return runTask(database->run([key](data::Connection& c) -> std::optional<QString> {
            auto s = c.prepare("SELECT value FROM sync_meta WHERE key = ?");
            s.bindAll(key);
            if (!s.step()) return std::nullopt;
            return s.text(0);
        }));
    }

    // The browser at the fake provider, then at the app's loopback callback.
    void actAsBrowser(std::size_t openedBefore) {
        // `openedBefore` must be read before the sign-in starts. After one earlier sign-in the
        // size is 1, so the caller passes 1 and the wait ends at 2; a size read too late would
        // already include the new page and the wait would never be met.
        ASSERT_TRUE(waitFor([&] { return opened.size() > openedBefore; }));
        // The newest entry belongs to the sign-in under test; earlier ones carry the details of
        // flows that are over.
        const QUrl authorize = opened.back();
        // Without scheme and authority, path and query remain, which is what a request line needs.
        // The encoded form keeps the percent escapes in the query intact.
        const account::RawAnswer consent =
            rawGet(server->server->port(), authorize.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority));
        // The redirect is not followed automatically: its Location header holds the loopback
        // address, including the port the app is listening on, and the next request goes there.
        ASSERT_EQ(consent.status, 302);
        const QUrl callback = QUrl::fromEncoded(consent.header("Location"));
        EXPECT_EQ(
            rawGet(callback.port(), callback.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority)).status,
            200);
    }
    // Signs in without the dialog and waits for the first pass to end.
    void signIn() {
        // Taken before signIn() starts, as actAsBrowser() requires.
        const std::size_t before = opened.size();
        // Only started here, not run to its end: the sign-in can't finish until the browser step
        // below has delivered the callback.
        auto signing = account::start(account->signIn(QStringLiteral("google")));
        actAsBrowser(before);
        ASSERT_TRUE(waitFor([&] { return signing->done; }));
        ASSERT_EQ(signing->value->status, sync::SignInStatus::ok);
        // A successful sign-in does not mean that syncing is over, so the engine's return to idle
        // is awaited as well. On failure the full status is printed.
        ASSERT_TRUE(waitFor([&] { return controller().status().state == SyncState::idle; }))
            << controller().status().toString().toStdString();
        settle();
    }
    void settle() {
        // One finished pass can set off more work, so the sequence is repeated. qWait() spends
        // real milliseconds, which socket traffic needs and virtual time can't give. A wait that
        // runs out is no failure here; callers check the state they need afterwards.
        for (int i = 0; i < 3; ++i) {
            QTest::qWait(5);
            (void)waitFor([&] { return !controller().passRunning(); });
            // The empty task takes each round once through the database before the events are
            // pumped.
            runTask(database->run([](data::Connection&) {}));
            pumpEvents();
        }
    }
    void createNotes(int n) {
        // Read once, so all notes of one call carry the same time.
        const qint64 now = time->nowSeconds();
        // Capturing by reference is fine because runTask() returns only after the task has ended,
        // while `n`, `now` and `notes` still exist.
        runTask(database->run([&](data::Connection& c) {
            for (int i = 0; i < n; ++i) {
                const data::NoteDraft draft{
                    QStringLiteral("Note ") + QString::number(i), {}, data::PostItColor(), {}, false, false};
                // Each note gets its own transaction, as separate user edits would. createNotes(3)
                // thus leaves the three pending changes that the dialogs later report as "3".
                data::runInTransaction(c, [&] { return notes->createNote(c, draft, now); });
            }
        }));
    }
    qint64 noteCount() {
        return runTask(database->run([](data::Connection& c) {
            // -1 stands for a query without an answer, so that it can't pass for an empty table,
            // which gives 0.
            return c.queryInt64("SELECT count(*) FROM note_model").value_or(-1);
        }));
    }

    // Waits for an open dialog titled `title` (any when empty).
    varnholt::VhDialog* dialogTitled(const QString& title) {
        varnholt::VhDialog* found = nullptr;
        (void)waitFor([&] {
            // Flows open their dialogs from queued events, so every poll has to let those run
            // first.
            pumpEvents();
            found = openDialog(root.get());
            return found && (title.isEmpty() || found->title() == title);
        });
        // Checked again because the wait may run out while `found` still points to a dialog with
        // another title. Callers then get null rather than the wrong dialog.
        return found && (title.isEmpty() || found->title() == title) ? found : nullptr;
    }
    // Presses the button `label` of the open dialog once it shows; false when none comes.
    bool press(const QString& label) {
        varnholt::VhButton* target = nullptr;
        (void)waitFor([&] {
            pumpEvents();
            // Cleared on every poll: a button found earlier may belong to a dialog that has since
            // closed.
            target = nullptr;
            if (auto* dialog = openDialog(root.get()))
                for (auto* button : dialog->actionButtons())
                    if (button->label() == label) target = button;
            return target != nullptr;
        });
        // Returning false instead of failing here lets the caller's ASSERT_TRUE stop the test at
        // the step that went wrong.
        if (!target) return false;
        // A real mouse event, so the press takes the same path as a user's click.
        QTest::mouseClick(target, Qt::LeftButton);
        pumpEvents();
        return true;
    }
    std::vector<QString> toastTexts() const { return toastMessages(*toasts); }
    std::vector<QString> buttonsOf(const QString& title) {
        // Stays empty when the dialog never shows, so a comparison with the expected labels fails
        // without touching a null pointer.
        std::vector<QString> labels;
        if (auto* dialog = dialogTitled(title))
            for (auto* button : dialog->actionButtons()) labels.push_back(button->label());
        return labels;
    }
};

// Goes through the whole chain: confirm, "Unsent changes", a failed retry, "Unsent changes" again,
// then "Lose the changes?". The notes must survive up to the last answer.
TEST(AccountFlows, SignOutWithUnsentChangesWhileTheServerIsDownLosesThemOnlyAfterTheSecondQuestion) {
    AccountFlowRig rig;
    rig.signIn();
    ASSERT_EQ(rig.controller().status().state, SyncState::idle);
    rig.server.reset();  // the server is down from here on
    // Made after the server has gone, so none of the three can be sent; this is the count both
    // texts below must show.
    rig.createNotes(3);
    rig.settle();

    // Stays empty while the flow waits for an answer and gets its value when the flow returns, so
    // has_value() tells whether sign-out is over.
    std::optional<bool> done;
    auto run = keep(rig.actions->signOut(rig.root.get()), &done);
    // Each question names its own way back rather than the kit's generic "Cancel".
    EXPECT_EQ(rig.buttonsOf(QStringLiteral("Sign out on this computer?")),
              (std::vector<QString>{QStringLiteral("Stay"), QStringLiteral("Sign out on this computer")}));
    ASSERT_TRUE(rig.press(QStringLiteral("Sign out on this computer")));
    auto* unsent = rig.dialogTitled(QStringLiteral("Unsent changes"));
    ASSERT_NE(unsent, nullptr);
    EXPECT_TRUE(labelsOf(unsent).contains(QStringLiteral(
        "3 changes haven’t been sent yet. Connect to the internet to send them before signing out.")));
    ASSERT_TRUE(rig.press(QStringLiteral("Try sending now")));
    // Still nothing sent: the question comes again.
    ASSERT_NE(rig.dialogTitled(QStringLiteral("Unsent changes")), nullptr);
    EXPECT_FALSE(done.has_value());
    ASSERT_TRUE(rig.press(QStringLiteral("Sign out anyway")));
    auto* lose = rig.dialogTitled(QStringLiteral("Lose the changes?"));
    ASSERT_NE(lose, nullptr);
    EXPECT_TRUE(labelsOf(lose).contains(QStringLiteral(
        "3 unsent changes will be lost and can’t be recovered. Everything else stays in your account.")));
    // The last question is on screen and nothing has been deleted yet: the wipe may only follow
    // its answer.
    EXPECT_EQ(rig.noteCount(), 3);
    EXPECT_EQ(rig.buttonsOf(QStringLiteral("Lose the changes?")),
              (std::vector<QString>{QStringLiteral("Go back"), QStringLiteral("Sign out and lose them")}));
    ASSERT_TRUE(rig.press(QStringLiteral("Sign out and lose them")));
    ASSERT_TRUE(waitFor([&] { return done.has_value(); }));
    EXPECT_EQ(done, true);
    EXPECT_EQ(rig.toastTexts(), std::vector<QString>{QStringLiteral("You signed out on this computer.")});
    // The sign-out must have cleared every place that remembers the account: notes, current user,
    // stored session and engine state.
    EXPECT_EQ(rig.noteCount(), 0);
    EXPECT_FALSE(rig.account->currentUser());
    EXPECT_FALSE(rig.store->stored);
    EXPECT_EQ(rig.controller().status().state, SyncState::signedOut);
}

TEST(AccountFlows, SigningInOverAnotherAccountsChangesAndDecliningUndoesTheSignIn) {
    AccountFlowRig rig;
    rig.signIn();
    // Copied, because currentUser() is empty once the session has ended, and the id is needed to
    // revoke it.
    const sync::AccountUser first = *rig.account->currentUser();
    // Three notes the server refuses for now, then the session ends on the server's side.
    rig.server->inject({{"endpoint", "pebbla/push"}, {"status", 503}, {"times", 20}});
    // The injected 503 answers keep these notes from being pushed, so they are still pending when
    // the session ends.
    rig.createNotes(3);
    rig.settle();
    // Lifted before the revocation, so that the next sync meets the ended session and not another
    // 503.
    rig.server->admin("POST", "clear_injections");
    rig.server->admin(
        "POST", "revoke",
        {{"user_id", first.id.toStdString()}, {"device_id", rig.store->storedDeviceId.toStdString()}});
    // The revocation happens on the server alone; this device learns of it from the answer to its
    // next request.
    runTask(rig.controller().requestSync());
    rig.settle();
    ASSERT_FALSE(rig.account->currentUser());
    ASSERT_EQ(rig.controller().status().state, SyncState::signedOut);
    // Starts the count afresh, so the single logout checked at the end can only come from the
    // undone sign-in.
    rig.server->admin("POST", "reset_counters");

    // Someone else signs in here through the dialog, and declines to lose the first account's changes.
    rig.server->admin("POST", "config",
                      {{"oauth_identity", {{"sub", "test-subject-2"}, {"email", "other@example.com"}}}});
    std::optional<bool> signedIn;
    auto dialog = keep(board::showSignInDialog(
                           rig.root.get(), board::makeSignInDialogPort(rig.account, rig.google, rig.actions)),
                       &signedIn);
    // An empty title accepts whichever dialog opens.
    ASSERT_NE(rig.dialogTitled({}), nullptr);
    auto* view = openDialog(rig.root.get())->findChild<board::SignInView*>();
    ASSERT_NE(view, nullptr);
    const std::size_t before = rig.opened.size();
    view->pressGoogle();
    rig.actAsBrowser(before);
    auto* question = rig.dialogTitled(QStringLiteral("Data from another account"));
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(labelsOf(question).contains(QStringLiteral(
        "3 changes to the previous account's notes haven't been sent yet. If you continue, they will be lost "
        "and the previous account's notes will be removed from this computer; if you cancel, this account is "
        "signed out of this computer and everything stays as it was.")));
    // The second account has signed in, but syncing is held until the question is answered, so its
    // notes can't mix with the first account's.
    EXPECT_EQ(rig.controller().status().state, SyncState::accountSwitchPending);
    ASSERT_TRUE(rig.press(QStringLiteral("Cancel")));
    ASSERT_TRUE(waitFor([&] { return signedIn.has_value(); }));
    EXPECT_EQ(signedIn, false);
    EXPECT_EQ(rig.toastTexts(), std::vector<QString>{QStringLiteral(
                                    "Sign-in undone. The other account’s data is still on this device.")});
    EXPECT_FALSE(rig.account->currentUser());
    // Declining also ends the new session on the server, exactly once, rather than just forgetting
    // it here.
    EXPECT_EQ(rig.server->counter("auth/logout"), 1);
    // The first account's three unsent notes are untouched, so that account can still sign in
    // again and send them.
    EXPECT_EQ(rig.noteCount(), 3);
    EXPECT_EQ(openDialog(rig.root.get()), nullptr);
}

// A failed wipe leaves a mark in the database, and a second engine over the same database has to
// act on it.
TEST(AccountFlows, ASignOutWhoseWipeFailsSaysSoAndTheWipeRunsAtTheNextStart) {
    AccountFlowRig rig;
    rig.signIn();
    rig.createNotes(2);
    runTask(rig.controller().requestSync());
    rig.settle();
    // With nothing pending, sign-out asks just its first question, so one button press below is
    // enough.
    ASSERT_EQ(rig.controller().status().pending, 0);
    // The database refuses to delete notes for now.
    runTask(rig.database->run([](data::Connection& c) {
        // The trigger aborts any statement that would delete a row from note_model, which makes
        // the wipe fail while reads and other writes still work. Being TEMP, it belongs to the
        // connection and not to the database file.
        c.execute(
            "CREATE TEMP TRIGGER no_wipe BEFORE DELETE ON note_model BEGIN SELECT RAISE(ABORT, 'no'); END");
    }));

    std::optional<bool> done;
    auto run = keep(rig.actions->signOut(rig.root.get()), &done);
    ASSERT_TRUE(rig.press(QStringLiteral("Sign out on this computer")));
    ASSERT_TRUE(waitFor([&] { return done.has_value(); }));
    EXPECT_EQ(done, false);
    EXPECT_EQ(rig.toastTexts(), std::vector<QString>{QStringLiteral("That did not work. Please try again.")});
    EXPECT_EQ(rig.noteCount(), 2);
    // This row is what carries the owed wipe over to the next start; without it the second engine
    // would have no reason to delete the notes.
    EXPECT_EQ(rig.meta(QStringLiteral("clear_pending")), QStringLiteral("1"));
    EXPECT_EQ(rig.controller().status().state, SyncState::error);
    ASSERT_TRUE(rig.controller().status().error.has_value());
    EXPECT_EQ(rig.controller().status().error->code, QStringLiteral("clear_failed"));

    // The next start, signed out, finishes the wipe it owes.
    runTask(rig.database->run([](data::Connection& c) { c.execute("DROP TRIGGER no_wipe"); }));
    // The first engine still exists, so its socket is stopped before another engine works on the
    // same database.
    rig.controller().socket().stop();
    auto next = rig.makeEngine();
    runTask(next->controller().initialise());
    ASSERT_TRUE(waitFor([&] { return next->controller().status().state == SyncState::signedOut; }))
        << next->controller().status().toString().toStdString();
    EXPECT_EQ(rig.noteCount(), 0);
    EXPECT_FALSE(rig.meta(QStringLiteral("clear_pending")).has_value());
    // With the owner gone as well as the mark, the database is no longer tied to the old account.
    EXPECT_FALSE(rig.meta(QStringLiteral("owner_user_id")).has_value());
    // The rig's destructor stops only its own engine's socket, so this one is stopped by hand.
    // `next` is destroyed before `rig`, while database and time are still there.
    next->controller().socket().stop();
    pumpEvents();
}

TEST(AccountFlows, AnotherAccountAsksFirstWhenTheServerEndedThePreviousOnesSession) {
    AccountFlowRig rig;
    rig.signIn();
    const sync::AccountUser first = *rig.account->currentUser();
    rig.createNotes(3);
    runTask(rig.controller().requestSync());
    rig.settle();
    // The difference from the test with refused pushes: all three notes have reached the server,
    // so the question can't be due to unsent changes.
    ASSERT_EQ(rig.controller().status().pending, 0);
    // The account is deleted on another device: this one's session ends at its next call.
    rig.server->admin(
        "POST", "revoke",
        {{"user_id", first.id.toStdString()}, {"device_id", rig.store->storedDeviceId.toStdString()}});
    // Coming back to the foreground triggers the request that finds the session ended.
    rig.controller().onAppResumed();
    rig.settle();
    ASSERT_TRUE(waitFor([&] { return !rig.account->currentUser(); }));
    ASSERT_EQ(rig.controller().status().state, SyncState::signedOut);

    // Nothing is unsent, but these notes may be the last copy: the sign-in asks before wiping them.
    rig.server->admin("POST", "config",
                      {{"oauth_identity", {{"sub", "test-subject-2"}, {"email", "other@example.com"}}}});
    std::optional<bool> signedIn;
    auto dialog = keep(board::showSignInDialog(
                           rig.root.get(), board::makeSignInDialogPort(rig.account, rig.google, rig.actions)),
                       &signedIn);
    ASSERT_NE(rig.dialogTitled({}), nullptr);
    auto* view = openDialog(rig.root.get())->findChild<board::SignInView*>();
    ASSERT_NE(view, nullptr);
    const std::size_t before = rig.opened.size();
    view->pressGoogle();
    rig.actAsBrowser(before);
    auto* question = rig.dialogTitled(QStringLiteral("Data from another account"));
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(labelsOf(question).contains(
        QStringLiteral("No changes from the previous account are waiting to be sent.")));
    // Still there while the question is open; the sign-in itself must not have removed anything.
    EXPECT_EQ(rig.noteCount(), 3);
    ASSERT_TRUE(rig.press(QStringLiteral("Cancel")));
    ASSERT_TRUE(waitFor([&] { return signedIn.has_value(); }));
    EXPECT_EQ(signedIn, false);
    EXPECT_EQ(rig.noteCount(), 3);
    EXPECT_FALSE(rig.account->currentUser());
}

TEST(AccountFlows, RevokesADeviceAndDeletesTheAccountOnTheServer) {
    AccountFlowRig rig;
    rig.signIn();
    const sync::AccountUser user = *rig.account->currentUser();
    // An id of its own, so the minted session counts as a second device of the same user.
    const QString phone = QStringLiteral("fedcba9876543210fedcba9876543210");
    rig.server->admin("POST", "mint",
                      {{"user_id", user.id.toStdString()},
                       {"device_id", phone.toStdString()},
                       {"device_name", "Ana’s phone"},
                       {"platform", "ios"}});
    const auto devices = runTask(rig.account->listDevices());
    // Looked up by id, so the test does not depend on the order of the list.
    const auto other =
        std::find_if(devices.begin(), devices.end(), [&](const auto& d) { return d.id == phone; });
    ASSERT_NE(other, devices.end());

    std::optional<bool> revoked;
    auto revoking = keep(rig.actions->revokeDevice(rig.root.get(), *other), &revoked);
    ASSERT_NE(rig.dialogTitled(QStringLiteral("Sign out of Ana’s phone?")), nullptr);
    ASSERT_TRUE(rig.press(QStringLiteral("Sign out")));
    ASSERT_TRUE(waitFor([&] { return revoked.has_value(); }));
    EXPECT_EQ(revoked, true);
    EXPECT_EQ(rig.server->counter("me/devices/revoke"), 1);
    // Only the newest message is compared, since the queue can still hold earlier ones.
    EXPECT_EQ(rig.toastTexts().back(), QStringLiteral("Ana’s phone was signed out of your account."));

    std::optional<bool> deleted;
    auto deleting = keep(rig.actions->deleteAccount(rig.root.get()), &deleted);
    auto* confirm = rig.dialogTitled(QStringLiteral("Delete the account?"));
    ASSERT_NE(confirm, nullptr);
    auto* field = confirm->findChild<varnholt::VhTextField*>(QStringLiteral("account-delete-email"));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(user.email);
    field->lineEdit()->setText(QStringLiteral("  ") + user.email->toUpper());
    ASSERT_TRUE(rig.press(QStringLiteral("Delete account")));
    ASSERT_TRUE(waitFor([&] { return deleted.has_value(); }));
    EXPECT_EQ(deleted, true);
    EXPECT_EQ(rig.toastTexts().back(), QStringLiteral("Account deleted."));
    EXPECT_EQ(rig.server->counter("me/delete"), 1);
    EXPECT_FALSE(rig.account->currentUser());
}

TEST(AccountFlows, TheSignInDialogRunsTheBrowserFlowOneDialogAtATime) {
    AccountFlowRig rig;
    const board::SignInDialogPort port = board::makeSignInDialogPort(rig.account, rig.google, rig.actions);
    std::optional<bool> result;
    auto dialog = keep(board::showSignInDialog(rig.root.get(), port), &result);
    ASSERT_NE(rig.dialogTitled({}), nullptr);
    // A QPointer turns null when the view is destroyed, so the steps below can notice a dialog
    // that closed too early instead of using a dangling pointer.
    QPointer<board::SignInView> view = openDialog(rig.root.get())->findChild<board::SignInView*>();
    ASSERT_TRUE(view);
    std::optional<bool> second;
    auto again = keep(board::showSignInDialog(rig.root.get(), port), &second);
    // Checked without waiting: a second request is turned down at once while the first dialog is
    // open, and the view count shows that no other was built.
    EXPECT_EQ(second, false);
    EXPECT_EQ(rig.root->findChildren<board::SignInView*>().size(), 1);

    {
        SCOPED_TRACE("no keyring: the message shows and the dialog stays");
        // The browser part and the server's answer succeed; only saving the session fails. The
        // sign-in must then leave no user behind.
        rig.store->failWrites = true;
        const std::size_t before = rig.opened.size();
        view->pressGoogle();
        rig.actAsBrowser(before);
        ASSERT_TRUE(waitFor([&] { return !view->busy(); }));
        EXPECT_EQ(view->message(),
                  QStringLiteral("To keep you signed in, Pebbla needs a system keyring (GNOME "
                                 "Keyring or KWallet). Install one and try again."));
        EXPECT_FALSE(result.has_value());
        EXPECT_FALSE(rig.account->currentUser());
        // Restored so the later blocks, which use the same dialog, can store their session.
        rig.store->failWrites = false;
    }
    {
        SCOPED_TRACE("Escape while the browser is out cancels the sign-in, not the dialog");
        const std::size_t before = rig.opened.size();
        view->pressGoogle();
        // The page is opened but never followed, which leaves the sign-in waiting for a callback
        // that does not come.
        ASSERT_TRUE(waitFor([&] { return rig.opened.size() > before; }));
        EXPECT_TRUE(view->findChild<QLabel*>(QStringLiteral("sign-in-waiting"))->isVisibleTo(view));
        QTest::keyClick(openDialog(rig.root.get()), Qt::Key_Escape);
        // Also ends when the view is gone, so a closed dialog is reported by the next line and not
        // by a null dereference.
        ASSERT_TRUE(waitFor([&] { return !view || !view->busy(); }));
        ASSERT_TRUE(view) << "Escape closed the dialog";
        EXPECT_EQ(view->message(), QStringLiteral("Sign-in canceled."));
        // The provider has stopped waiting too, so the next attempt starts fresh.
        EXPECT_FALSE(rig.google->waiting());
        EXPECT_FALSE(result.has_value());
        ASSERT_NE(openDialog(rig.root.get()), nullptr);
    }
    {
        SCOPED_TRACE("the browser flow signs in and closes the dialog");
        const std::size_t before = rig.opened.size();
        view->pressGoogle();
        rig.actAsBrowser(before);
        ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
        EXPECT_EQ(result, true);
        ASSERT_TRUE(rig.account->currentUser());
        EXPECT_EQ(rig.account->currentUser()->email, QStringLiteral("tester@example.com"));
        // Counts the keyring block and this one, 1 + 1. The canceled attempt adds nothing, as its
        // browser never came back with a code.
        EXPECT_EQ(rig.server->counter("auth/google"), 2);  // the refused session was one too
    }
    {
        SCOPED_TRACE("Escape in an idle dialog closes it with false");
        std::optional<bool> closed;
        // The earlier dialog closed with its sign-in, so the same port can open a new one.
        auto next = keep(board::showSignInDialog(rig.root.get(), port), &closed);
        ASSERT_NE(rig.dialogTitled({}), nullptr);
        QTest::keyClick(openDialog(rig.root.get()), Qt::Key_Escape);
        ASSERT_TRUE(waitFor([&] { return closed.has_value(); }));
        EXPECT_EQ(closed, false);
    }
    // Lets the sync work set off by the successful sign-in come to rest before the rig is torn
    // down.
    rig.settle();
}

}  // namespace
}  // namespace pebbla::test
