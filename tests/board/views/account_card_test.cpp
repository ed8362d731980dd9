/*
 * Tests the account area of the board from small text helpers up to whole dialog flows.
 * SyncStatusPresenter turns raw sync states into what is shown, driven by a fake clock, and
 * AccountCard takes its subtitle and menu from that presenter. The dialog flows are coroutines: a
 * test starts one, pumps events until its dialog is open, clicks buttons by label and then reads
 * the result from an optional that stays empty while the flow is waiting. FakeBackend and
 * FakeBrowser stand in for the server and the browser.
 */
#include "board/views/account_card.h"
#include "board/views/account_actions.h"
#include "board/views/delete_account_dialog.h"
#include "board/views/sign_in_dialog.h"
#include "board/views/sync_status.h"
#include "kestrune_sync/account/session_store.h"
#include "kits/gallery/gallery_stage.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/dialogs/vh_dialogs.h"
#include "kits/varnholt/fields/vh_text_field.h"
#include "kits/varnholt/overlays/vh_toasts.h"
#include "l10n/catalogues.h"
#include "platform/runtime/log.h"
#include "platform/runtime/shared_result.h"
#include "tests/board/views/account_view_helpers.h"
#include "tests/support/fake_time.h"
#include "tests/support/gallery_root.h"
#include "tests/support/temp_xdg.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace pebbla::test {
namespace {

using board::AccountCard;
using board::HomeSyncStatusValue;
using board::SyncStatusPresenter;
using board::UnsentChoice;
using sync::SyncState;
using sync::SyncStatus;
using namespace std::chrono_literals;

SyncStatus statusOf(SyncState state) {
    SyncStatus s;
    s.state = state;
    return s;
}

// Empty when the presenter shows nothing, so a test can compare either outcome in one expectation.
std::optional<SyncState> shownState(const SyncStatusPresenter& p) {
    return p.value().shown ? std::optional(p.value().shown->state) : std::nullopt;
}

TEST(SyncStatusTextTest, TruncatesElapsedTimeToWholeUnits) {
    const auto& en = l10n::KestruneSyncLocalizations::forLocale(l10n::CatalogueLocale::en);
    // A fixed instant, so the elapsed times below are exact to the millisecond.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1780315200000, Qt::UTC);
    struct Case {
        qint64 agoMs;
        const char* text;
    };
    // Units are cut off, never rounded up: one millisecond short of an hour is still 59 minutes,
    // and one short of a day is still 23 hours. 49 hours hold two whole days and give "2 days".
    const Case cases[] = {{59'999, "Synced just now"},
                          {61'000, "Synced 1 min ago"},
                          {59 * 60'000, "Synced 59 min ago"},
                          {61 * 60'000, "Synced 1 h ago"},
                          {3'600'000 - 1, "Synced 59 min ago"},
                          {25 * 3'600'000, "Synced 1 day ago"},
                          {24 * 3'600'000 - 1, "Synced 23 h ago"},
                          {49 * 3'600'000, "Synced 2 days ago"}};
    for (const Case& c : cases) {
        SyncStatus s = statusOf(SyncState::idle);
        s.lastSyncAt = now.addMSecs(-c.agoMs);
        EXPECT_EQ(board::syncStatusText(en, s, now), QString::fromUtf8(c.text)) << c.agoMs;
    }
    // Idle without a lastSyncAt means no pass has finished so far, which needs words of its own
    // instead of an elapsed time.
    EXPECT_EQ(board::syncStatusText(en, statusOf(SyncState::idle), now), QStringLiteral("Not synced yet"));
    EXPECT_EQ(board::syncStatusText(en, statusOf(SyncState::syncing), now), QStringLiteral("Syncing…"));
    EXPECT_EQ(board::syncStatusText(en, statusOf(SyncState::offline), now),
              QStringLiteral("No connection. We will sync when it is back."));
    EXPECT_EQ(board::syncStatusText(en, statusOf(SyncState::accountSwitchPending), now),
              QStringLiteral("Waiting for confirmation: changes from another account"));
}

TEST(SyncStatusPresenterTest, AShortPassShowsNothing) {
    FakeTime time;
    SyncStatusPresenter presenter(statusOf(SyncState::idle), time);
    int changes = 0;
    QObject::connect(&presenter, &SyncStatusPresenter::valueChanged, [&] { ++changes; });
    presenter.update(statusOf(SyncState::syncing));
    // Still inside the 500 ms that a pass may last before it is shown.
    time.advance(300ms);
    EXPECT_EQ(shownState(presenter), std::nullopt);
    presenter.update(statusOf(SyncState::idle));
    time.advance(2s);
    EXPECT_EQ(shownState(presenter), std::nullopt);
    // Nothing became visible, so listeners must not be woken either, and no timer may be left
    // behind.
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(time.pendingTimers(), 0u);
}

TEST(SyncStatusPresenterTest, ALongerPassShowsSyncingForAtLeastOneSecond) {
    FakeTime time;
    SyncStatusPresenter presenter(statusOf(SyncState::idle), time);
    // Time 0 of the pass. "Syncing" appears at 500 ms and then stays for at least a second, until
    // 1500 ms, even though the pass ends at 700.
    presenter.update(statusOf(SyncState::syncing));
    time.advance(499ms);
    EXPECT_EQ(shownState(presenter), std::nullopt);
    time.advance(1ms);
    EXPECT_EQ(shownState(presenter), SyncState::syncing);
    time.advance(200ms);  // the pass ends at 700 ms
    presenter.update(statusOf(SyncState::idle));
    EXPECT_EQ(shownState(presenter), SyncState::syncing);
    // 700 + 799 = 1499 ms, the last moment of the hold.
    time.advance(799ms);
    EXPECT_EQ(shownState(presenter), SyncState::syncing);
    time.advance(1ms);  // 1.5 s
    EXPECT_EQ(shownState(presenter), std::nullopt);
    EXPECT_TRUE(presenter.value().canRefresh);
}

TEST(SyncStatusPresenterTest, ProblemsShowAtOnceAlsoDuringTheHold) {
    FakeTime time;
    // A presenter that starts out in the syncing state waits the same 500 ms, so after 600 it
    // shows the pass.
    SyncStatusPresenter presenter(statusOf(SyncState::syncing), time);
    time.advance(600ms);
    ASSERT_EQ(shownState(presenter), SyncState::syncing);
    // The hold would last until 1.5 s, but a problem replaces it at once, without any time
    // passing.
    presenter.update(statusOf(SyncState::offline));
    EXPECT_EQ(shownState(presenter), SyncState::offline);
    presenter.update(statusOf(SyncState::signedOut));
    // Signed out, there is nothing to show and nothing to refresh.
    EXPECT_EQ(shownState(presenter), std::nullopt);
    EXPECT_FALSE(presenter.value().canRefresh);
}

TEST(SyncStatusPresenterTest, DisposedPresenterIgnoresTimersAndStatuses) {
    FakeTime time;
    SyncStatusPresenter presenter(statusOf(SyncState::idle), time);
    presenter.update(statusOf(SyncState::syncing));
    // Called while the delay for showing the pass is still running. Neither that timer nor a later
    // error may change the value afterwards.
    presenter.dispose();
    time.advance(2s);
    presenter.update(statusOf(SyncState::error));
    EXPECT_EQ(shownState(presenter), std::nullopt);
    EXPECT_EQ(HomeSyncStatusValue{}.toString(),
              QStringLiteral("HomeSyncStatusValue(shown: null, canRefresh: false, pulled: false)"));
}

TEST(AccountCardTitleTest, FallsBackFromNameToEmailToUserId) {
    struct Case {
        std::optional<QString> name;
        std::optional<QString> email;
        const char* title;
    };
    // Blank counts as missing after trimming, and an empty email is treated like none. The last
    // resort is the first eight characters of the user id, so "0123abcd9999" gives "0123abcd".
    const Case cases[] = {{QStringLiteral("  Ana Lima "), QStringLiteral("ana@example.com"), "Ana Lima"},
                          {QStringLiteral("   "), QStringLiteral("ana@example.com"), "ana@example.com"},
                          {QStringLiteral(" "), std::nullopt, "0123abcd"},
                          {std::nullopt, QString(), "0123abcd"}};
    for (const Case& c : cases)
        EXPECT_EQ(board::accountDisplayTitle({QStringLiteral("0123abcd9999"), c.name, c.email}),
                  QString::fromUtf8(c.title));
    // Upper case depends on the language: Turkish turns i into a dotted capital İ, English into I.
    EXPECT_EQ(board::accountInitial(QStringLiteral("ilkay"), QLocale(QStringLiteral("tr"))),
              QStringLiteral("İ"));
    EXPECT_EQ(board::accountInitial(QStringLiteral("ilkay"), QLocale(QStringLiteral("en"))),
              QStringLiteral("I"));
    // The letter is an e followed by a combining accent, two code units for one visible character.
    // Taking just the first unit would lose the accent.
    EXPECT_EQ(board::accountInitial(QStringLiteral("e\u0301mile"), QLocale(QStringLiteral("fr"))),
              QStringLiteral("E\u0301"));
}

// Owns the window the widgets under test live in. The root is held by pointer so that a test can
// destroy it in the middle of a flow.
struct Stage {
    std::unique_ptr<QWidget> root = std::make_unique<QWidget>();
    explicit Stage(const QString& locale = QStringLiteral("en"),
                   gallery::GalleryMode mode = gallery::GalleryMode::light) {
        showGalleryRoot(root.get(), locale, mode, {720, 520});
    }
};

std::unique_ptr<SyncStatusPresenter> presenterAt(FakeTime& time, SyncState state) {
    return std::make_unique<SyncStatusPresenter>(statusOf(state), time);
}

sync::AccountProfile profileOf(const char* name) {
    return {{QStringLiteral("u-1234567890"), QString::fromUtf8(name), QStringLiteral("ana@example.com")},
            {},
            false};
}

TEST(AccountCardTest, MenuFollowsTheShownStateAndSubtitleTheFirstPull) {
    // Declared before the stage and so destroyed after it: the card under the root has a presenter
    // that runs on this clock.
    FakeTime time;
    Stage stage;
    bool firstPull = false;
    AccountCard::Inputs inputs;
    inputs.presenter = presenterAt(time, SyncState::accountSwitchPending);
    inputs.firstPullRunning = [&] { return firstPull; };
    // Parented to the root, which deletes it, so there is no delete here. The same goes for the
    // other cards below.
    auto* card = new AccountCard(std::move(inputs), stage.root.get());
    EXPECT_EQ(card->objectName(), QStringLiteral("sidebar-account-card"));
    EXPECT_EQ(card->title(), QStringLiteral("Sign in"));
    EXPECT_EQ(card->subtitle(), QString());
    EXPECT_EQ(card->accessibleDescription(), QString());  // signed out, a press only signs in
    // The status was there from the start, but the signed-out card above showed no subtitle; it
    // appears once there is a profile.
    card->setProfile(profileOf("Ana"));
    EXPECT_EQ(card->title(), QStringLiteral("Ana"));
    EXPECT_EQ(card->accessibleDescription(), QStringLiteral("Account options"));
    EXPECT_EQ(card->subtitle(), QStringLiteral("Waiting for confirmation: changes from another account"));
    const std::vector<QString> pending{QStringLiteral("Decide now"),
                                       QStringLiteral("-"),
                                       QStringLiteral("Sync now"),
                                       QStringLiteral("Account…"),
                                       QStringLiteral("Settings…"),
                                       QStringLiteral("-"),
                                       QStringLiteral("Sign out on this computer…")};
    EXPECT_EQ(card->menuLabels(), pending);
    // A problem state needs no waiting, so the menu can be read straight after the update. Its own
    // entry takes the first place, and with idle "Sync now" moves up to the front.
    card->presenter().update(statusOf(SyncState::needsUpdate));
    EXPECT_EQ(card->menuLabels().front(), QStringLiteral("Update Pebbla"));
    card->presenter().update(statusOf(SyncState::idle));
    EXPECT_EQ(card->menuLabels().front(), QStringLiteral("Sync now"));
    EXPECT_EQ(card->subtitle(), QString());
    // The state stays idle and just the error is set, so the subtitle has to look at both. The
    // next plain idle status clears it again.
    SyncStatus refused = statusOf(SyncState::idle);
    refused.error = sync::SyncError::recordRejected(QStringLiteral("too_large"));
    card->presenter().update(refused);
    EXPECT_EQ(card->subtitle(), QStringLiteral("Some changes could not be synced."));
    card->presenter().update(statusOf(SyncState::idle));
    EXPECT_EQ(card->subtitle(), QString());
    firstPull = true;
    // The flag is a plain bool behind a callback and announces nothing, so the card has to be told
    // to ask again.
    card->refresh();
    EXPECT_EQ(card->subtitle(), QStringLiteral("Bringing your notes from your account…"));
}

TEST(AccountCardTest, SignedOutClickOpensSignInAndSignedInClickOpensTheMenu) {
    FakeTime time;
    Stage stage;
    int signIns = 0;
    int syncs = 0;
    AccountCard::Inputs inputs;
    inputs.presenter = presenterAt(time, SyncState::idle);
    inputs.actions.openSignIn = [&] { ++signIns; };
    inputs.actions.syncNow = [&] { ++syncs; };
    auto* card = new AccountCard(std::move(inputs), stage.root.get());
    card->setGeometry(0, 400, 240, 52);
    card->show();
    QTest::mouseClick(card, Qt::LeftButton);
    EXPECT_EQ(signIns, 1);
    // The same click now means something else: with a profile it opens the menu and must not call
    // openSignIn again.
    card->setProfile(profileOf("Ana"));
    QTest::mouseClick(card, Qt::LeftButton);
    pumpEvents();
    const auto menu = varnholt::currentContextMenu();
    ASSERT_TRUE(menu && menu->panel);
    // In the idle state the first entry is "Sync now", as the menu test above shows.
    menu->panel->activate(0);
    pumpEvents();
    pumpEvents();
    EXPECT_EQ(syncs, 1);
    EXPECT_EQ(signIns, 1);
}

// A photo file in the test's folder: a wide picture, left half red and right half blue.
QString writePhoto(const QString& name) {
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::red);
    for (int y = 0; y < 100; ++y)
        for (int x = 100; x < 200; ++x) image.setPixel(x, y, qRgb(0, 0, 255));
    const QString path = TempXdg::current().root() + QLatin1Char('/') + name;
    // PNG is lossless, so the pure red and blue can be checked exactly away from the seam.
    image.save(path, "PNG");
    return path;
}

TEST(AccountAvatarTest, DecodesThePhotoAtTheTargetSizeAndRefusesWhatIsNotAnImage) {
    // The 200 by 100 picture has to become a square. A centred crop takes x from 50 to 150, half
    // red and half blue; a crop from the left edge would take 0 to 100 and be red throughout.
    const QImage photo = board::decodeAvatarPhoto(writePhoto(QStringLiteral("wide.png")), 84);
    ASSERT_FALSE(photo.isNull());
    EXPECT_EQ(photo.size(), QSize(84, 84));
    // Centred: the left edge is red, the right edge blue.
    EXPECT_EQ(QColor(photo.pixel(2, 42)).red(), 255);
    EXPECT_EQ(QColor(photo.pixel(81, 42)).blue(), 255);
    const QString junk = TempXdg::current().root() + QStringLiteral("/junk");
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    // A file that exists but holds no image gives a null image, not an exception.
    EXPECT_TRUE(board::decodeAvatarPhoto(junk, 84).isNull());
}

TEST(AccountAvatarTest, TheCardShowsTheCachedPhotoUnlessHiddenAndTheInitialOtherwise) {
    FakeTime time;
    Stage stage;
    sync::ProfilePhotoCache photos(TempXdg::current().root());
    const QString url = QStringLiteral("https://photos.example.com/ana.png");
    // Files the picture under its address in advance, so the card finds it in the cache.
    photos.remember(url, writePhoto(QStringLiteral("ana.png")));
    const QString broken = QStringLiteral("https://photos.example.com/broken.png");
    // The cache knows this address, but the file it names does not exist, so decoding has to fail.
    photos.remember(broken, TempXdg::current().root() + QStringLiteral("/missing.png"));
    AccountCard::Inputs inputs;
    inputs.presenter = presenterAt(time, SyncState::idle);
    inputs.photos = &photos;
    auto* card = new AccountCard(std::move(inputs), stage.root.get());
    sync::AccountProfile profile = profileOf("Ana");
    card->setProfile(profile);
    EXPECT_FALSE(card->showsPhoto());
    profile.photoUrl = url;
    card->setProfile(profile);
    // The photo is not expected straight after setProfile; events have to run before it shows.
    // Hiding it below takes effect without waiting.
    for (int i = 0; i < 3; ++i) pumpEvents();
    EXPECT_TRUE(card->showsPhoto());
    profile.photoHidden = true;
    card->setProfile(profile);
    EXPECT_FALSE(card->showsPhoto());
    profile.photoHidden = false;
    // Changes the address while a good photo was in use before. The card must fall back to the
    // initial, not keep the old picture for the new address.
    profile.photoUrl = broken;
    card->setProfile(profile);
    for (int i = 0; i < 3; ++i) pumpEvents();
    EXPECT_FALSE(card->showsPhoto());
    profile.photoUrl.reset();
    card->setProfile(profile);
    EXPECT_FALSE(card->showsPhoto());
}

// Runs the dialog and keeps its answer where the test can read it.
QCoro::Task<void> askUnsent(QWidget* context, qint64 n, std::optional<std::optional<UnsentChoice>>* answer) {
    // The outer optional stays empty until the dialog has answered; the inner one is empty for
    // Cancel. The answer is written when the dialog closes, so the caller's variable has to live
    // until then.
    auto shown = board::UnsentChangesDialog::show(context, n);
    *answer = co_await std::move(shown);
}

// Null both when no dialog is open and when the open one is not a sign-in dialog.
board::SignInView* openSignInView(QWidget* root) {
    auto* dialog = openDialog(root);
    return dialog ? dialog->findChild<board::SignInView*>() : nullptr;
}

TEST(UnsentChangesDialogTest, ButtonsAnswerInOrderAndTheCountPicksThePlural) {
    struct Case {
        int button;
        std::optional<UnsentChoice> choice;
    };
    // The index is the button's place from left to right, as the label checks below fix it. Cancel
    // answers with no choice.
    const Case cases[] = {{0, std::nullopt}, {1, UnsentChoice::discard}, {2, UnsentChoice::retry}};
    for (const Case& c : cases) {
        Stage stage;
        std::optional<std::optional<UnsentChoice>> answer;
        // The Cancel case runs with one change to get the singular text, the other two with three
        // to get the plural.
        auto task = askUnsent(stage.root.get(), c.button == 0 ? 1 : 3, &answer);
        pumpEvents();
        auto* dialog = openDialog(stage.root.get());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->title(), QStringLiteral("Unsent changes"));
        const auto labels = dialog->findChildren<QLabel*>();
        const QString expected =
            c.button == 0
                ? QStringLiteral(
                      "1 change hasn’t been sent yet. Connect to the internet to send it before signing out.")
                : QStringLiteral(
                      "3 changes haven’t been sent yet. Connect to the internet to send them before signing "
                      "out.");
        // Searched among the dialog's labels, so the test does not depend on where the sentence
        // sits in the layout.
        EXPECT_TRUE(
            std::any_of(labels.begin(), labels.end(), [&](QLabel* l) { return l->text() == expected; }));
        ASSERT_EQ(dialog->actionButtons().size(), 3u);
        EXPECT_EQ(dialog->actionButtons()[0]->label(), QStringLiteral("Cancel"));
        EXPECT_EQ(dialog->actionButtons()[1]->label(), QStringLiteral("Sign out anyway"));
        EXPECT_EQ(dialog->actionButtons()[2]->label(), QStringLiteral("Try sending now"));
        QTest::mouseClick(dialog->actionButtons()[c.button], Qt::LeftButton);
        for (int i = 0; i < 4; ++i) pumpEvents();
        // Separates a dialog that has not answered from one that answered "no choice"; reading the
        // value below needs the first check.
        ASSERT_TRUE(answer.has_value());
        EXPECT_EQ(*answer, c.choice);
    }
}

// ---- account actions ----

// The engine and the account as the actions see them: sign-out answers from a script, calls counted.
struct FakeBackend final : board::AccountActionsBackend {
    // Has a name but no email, which the deletion test relies on.
    std::optional<sync::AccountUser> user =
        sync::AccountUser{QStringLiteral("user-42"), QStringLiteral("Ana"), {}};
    // One answer for each expected sign-out call, used in order.
    std::vector<sync::SignOutResult> signOutAnswers;
    // Records the force flag of each call, so its size is also the number of sign-out attempts.
    std::vector<bool> forces;
    std::optional<sync::PendingAccountSwitch> pending;
    int accepted = 0, cancelled = 0, syncs = 0;
    std::vector<QString> revoked, deleted;
    bool failRevoke = false;

    std::optional<sync::AccountUser> currentUser() const override { return user; }
    QCoro::Task<sync::SignOutResult> signOut(bool force) override {
        forces.push_back(force);
        // The call was recorded just above, so size - 1 is its own index. A flow that asks more
        // often than the script allows gets an out_of_range exception from at().
        const auto answer = signOutAnswers.at(forces.size() - 1);
        co_return answer;
    }
    QCoro::Task<std::optional<sync::PendingAccountSwitch>> pendingSwitch() override {
        // Copied into a local before the coroutine returns it; the member stays in place for a
        // later call.
        const auto answer = pending;
        co_return answer;
    }
    QCoro::Task<void> acceptPendingSwitch() override {
        ++accepted;
        co_return;
    }
    QCoro::Task<void> cancelPendingSwitch() override {
        ++cancelled;
        co_return;
    }
    QCoro::Task<void> requestSync() override {
        ++syncs;
        co_return;
    }
    QCoro::Task<void> revokeDevice(QString id) override {
        // Thrown before the id is recorded, so a failed call does not count as a revoked device.
        if (failRevoke) throw sync::SyncApiException(503);
        revoked.push_back(id);
        co_return;
    }
    QCoro::Task<QString> deleteAccount(QString confirm) override {
        deleted.push_back(confirm);
        co_return QString();
    }
};

sync::SignOutResult unsent(qint64 n) {
    return {sync::SignOutStatus::unsentChanges, n, true, false};
}
sync::SignOutResult signedOut() {
    return {sync::SignOutStatus::signedOut, 0, false, true};
}

// Presses the button with `label` on the open dialog; false when no dialog shows that button.
bool press(QWidget* root, const QString& label) {
    // Events run before the search, so that a dialog the flow has just asked for can open, and
    // again after the click, so that the flow can reach its next step. That lets tests chain
    // presses without pumping in between.
    for (int i = 0; i < 3; ++i) pumpEvents();
    auto* dialog = openDialog(root);
    if (!dialog) return false;
    for (auto* button : dialog->actionButtons()) {
        // Matches the whole translated label, so the caller has to use the language of the stage.
        if (button->label() != label) continue;
        QTest::mouseClick(button, Qt::LeftButton);
        for (int i = 0; i < 3; ++i) pumpEvents();
        return true;
    }
    return false;
}

// Member order matters: the toast queue is built on the clock, and the actions on the backend and
// the queue, so those come first and are destroyed later.
struct ActionsRig {
    FakeTime time;
    Stage stage;
    std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
    std::shared_ptr<varnholt::VhToastQueue> toasts = std::make_shared<varnholt::VhToastQueue>(time);
    // The last argument is a question about the user that answers true without opening a dialog,
    // so account deletion can run here with no press.
    board::AccountActions actions{backend, toasts,
                                  [](QWidget*, sync::AccountUser) -> QCoro::Task<bool> { co_return true; }};
    std::vector<QString> toastTexts() const { return toastMessages(*toasts); }
};

TEST(AccountActionsTest, SignOutWithUnsentChangesRetriesThenLosesThemAfterTheSecondConfirmation) {
    ActionsRig rig;
    // Two refusals, one for the first attempt and one for the retry, then success for the forced
    // call.
    rig.backend->signOutAnswers = {unsent(3), unsent(3), signedOut()};
    std::optional<bool> done;
    auto run = keep(rig.actions.signOut(rig.stage.root.get()), &done);
    ASSERT_TRUE(press(rig.stage.root.get(), QStringLiteral("Sign out on this computer")));
    ASSERT_TRUE(press(rig.stage.root.get(), QStringLiteral("Try sending now")));
    // This does not reach the backend yet. A second question comes first, and just its
    // confirmation sends the call with force set, which is why the recorded flags are false,
    // false, true.
    ASSERT_TRUE(press(rig.stage.root.get(), QStringLiteral("Sign out anyway")));
    auto* dialog = openDialog(rig.stage.root.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), QStringLiteral("Lose the changes?"));
    ASSERT_TRUE(press(rig.stage.root.get(), QStringLiteral("Sign out and lose them")));
    ASSERT_EQ(done, true);
    EXPECT_EQ(rig.backend->forces, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(rig.toastTexts(), std::vector<QString>{QStringLiteral("You signed out on this computer.")});
}

TEST(AccountActionsTest, DecliningAnyStepKeepsEverything) {
    // The labels are pressed in order and the last one declines. The count is how many sign-out
    // calls may have happened by then.
    struct Case {
        std::vector<const char*> presses;
        std::size_t signOutCalls;
    };
    // The first question's way back is "Stay", the unsent dialog's the kit's "Cancel", the loss
    // confirmation's its own "Go back".
    const Case cases[] = {{{"Stay"}, 0},
                          {{"Sign out on this computer", "Cancel"}, 1},
                          {{"Sign out on this computer", "Sign out anyway", "Go back"}, 1}};
    for (const Case& c : cases) {
        ActionsRig rig;
        // The second answer is there so that an unwanted extra call would succeed and show up in
        // the count and the toast, instead of ending in an exception from the script.
        rig.backend->signOutAnswers = {unsent(1), signedOut()};
        std::optional<bool> done;
        auto run = keep(rig.actions.signOut(rig.stage.root.get()), &done);
        for (const char* label : c.presses)
            ASSERT_TRUE(press(rig.stage.root.get(), QString::fromUtf8(label))) << label;
        // Equal to false means the flow finished and reported no sign-out; a flow still waiting
        // would leave the optional empty.
        EXPECT_EQ(done, false);
        EXPECT_EQ(rig.backend->forces.size(), c.signOutCalls);
        EXPECT_TRUE(rig.toastTexts().empty());
    }
}

TEST(AccountActionsTest, AFailingGuardStopsSignOutBeforeTheServer) {
    ActionsRig rig;
    rig.backend->signOutAnswers = {signedOut()};
    int guardRuns = 0;
    // Guards run after the user has confirmed and before the backend is called, so one that
    // returns false leaves the account signed in and the backend untouched.
    rig.actions.addGuard([&]() -> QCoro::Task<bool> {
        ++guardRuns;
        co_return false;
    });
    std::optional<bool> done;
    auto run = keep(rig.actions.signOut(rig.stage.root.get()), &done);
    ASSERT_TRUE(press(rig.stage.root.get(), QStringLiteral("Sign out on this computer")));
    EXPECT_EQ(done, false);
    EXPECT_EQ(guardRuns, 1);
    EXPECT_TRUE(rig.backend->forces.empty());
    EXPECT_EQ(rig.toastTexts(),
              std::vector<QString>{QStringLiteral(
                  "The open note couldn't be saved. It's still on screen; sign out after saving it.")});
}

TEST(AccountActionsTest, ADeclinedPendingSwitchIsUndoneWithItsToast) {
    ActionsRig rig;
    rig.backend->pending = sync::PendingAccountSwitch{2};
    std::optional<bool> done;
    auto run = keep(rig.actions.resolvePendingSwitch(rig.stage.root.get()), &done);
    // Declining is an action of its own: the backend has to be told to cancel the switch, and the
    // user gets a toast saying so.
    ASSERT_TRUE(press(rig.stage.root.get(), QStringLiteral("Cancel")));
    EXPECT_EQ(done, false);
    EXPECT_EQ(rig.backend->cancelled, 1);
    EXPECT_EQ(rig.backend->accepted, 0);
    EXPECT_EQ(rig.toastTexts(), std::vector<QString>{QStringLiteral(
                                    "Sign-in undone. The other account’s data is still on this device.")});
}

TEST(AccountActionsTest, RevokeReportsFailureByTypeNameAndDeleteSendsTheUserIdWithoutEmail) {
    ActionsRig rig;
    std::vector<QString> lines;
    // Collects log lines in the local vector so the failure text can be checked.
    runtime::setLogSink([&](const QString& line) { lines.push_back(line); });
    rig.backend->failRevoke = true;
    sync::AccountDevice phone{QStringLiteral("d1"),
                              QStringLiteral("pebbla"),
                              QStringLiteral("ios"),
                              QStringLiteral("Ana’s phone"),
                              {},
                              false};
    std::optional<bool> done;
    auto run = keep(rig.actions.revokeDevice(rig.stage.root.get(), phone), &done);
    ASSERT_TRUE(press(rig.stage.root.get(), QStringLiteral("Sign out")));
    EXPECT_EQ(done, false);
    EXPECT_EQ(rig.toastTexts(), std::vector<QString>{QStringLiteral("That did not work. Please try again.")});
    // The log names the exception's type, while the toast above stays general. The message is
    // matched literally, so changing its words means changing this test.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) {
        return l.contains(QStringLiteral("conta: falha ao sair de outro aparelho: SyncApiException"));
    }));
    // Takes the sink away again, because it refers to a vector that ends with this test.
    runtime::setLogSink({});

    std::optional<bool> deleted;
    auto removal = keep(rig.actions.deleteAccount(rig.stage.root.get()), &deleted);
    for (int i = 0; i < 3; ++i) pumpEvents();
    EXPECT_EQ(deleted, true);
    // The confirmation sent to the server is the user id, since this user has no email.
    EXPECT_EQ(rig.backend->deleted, std::vector<QString>{QStringLiteral("user-42")});
    // Looks at the newest toast, as the one from the failed revocation came earlier in the same
    // queue.
    EXPECT_EQ(rig.toastTexts().back(), QStringLiteral("Account deleted."));
}

TEST(AccountActionsTest, AFlowWhoseWindowHasGoneEndsQuietly) {
    ActionsRig rig;
    rig.backend->signOutAnswers = {unsent(3)};
    std::optional<bool> done;
    auto run = keep(rig.actions.signOut(rig.stage.root.get()), &done);
    ASSERT_TRUE(press(rig.stage.root.get(), QStringLiteral("Sign out on this computer")));
    ASSERT_NE(openDialog(rig.stage.root.get()), nullptr);
    // Destroys the window, and the open dialog with it, while the flow is waiting for an answer.
    // The flow has to resume, report false and touch neither the dialog nor the toasts.
    rig.stage.root.reset();
    for (int i = 0; i < 3; ++i) pumpEvents();
    EXPECT_EQ(done, false);
    EXPECT_TRUE(rig.toastTexts().empty());
}

TEST(DeleteAccountDialogTest, DeleteIsEnabledOnlyWhileTheTypedTextMatches) {
    // Spaces around the text and upper or lower case do not matter; a missing last letter does, as
    // the next check shows.
    EXPECT_TRUE(board::deleteAccountTextMatches(QStringLiteral("  Ana@Example.COM "),
                                                QStringLiteral("ana@example.com")));
    EXPECT_FALSE(
        board::deleteAccountTextMatches(QStringLiteral("ana@example.co"), QStringLiteral("ana@example.com")));
    Stage stage;
    std::optional<bool> answer;
    auto run =
        keep(board::showDeleteAccountDialog(stage.root.get(), QStringLiteral("ana@example.com")), &answer);
    for (int i = 0; i < 3; ++i) pumpEvents();
    auto* dialog = openDialog(stage.root.get());
    ASSERT_NE(dialog, nullptr);
    auto* field = dialog->findChild<varnholt::VhTextField*>(QStringLiteral("account-delete-email"));
    ASSERT_NE(field, nullptr);
    // A button without a press action is a disabled one. Asked anew on each call, because it
    // changes with the typed text.
    const auto deleteEnabled = [&] { return dialog->actionButtons().at(1)->hasPressAction(); };
    EXPECT_FALSE(deleteEnabled());
    field->lineEdit()->setText(QStringLiteral("ana@"));
    // Return must not get round the disabled button: with half the address typed, the dialog stays
    // open without an answer.
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    pumpEvents();
    EXPECT_FALSE(answer.has_value());
    EXPECT_FALSE(deleteEnabled());
    field->lineEdit()->setText(QStringLiteral(" ANA@example.com  "));
    EXPECT_TRUE(deleteEnabled());
    // With matching text Return confirms, just as the delete button would.
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    for (int i = 0; i < 3; ++i) pumpEvents();
    EXPECT_EQ(answer, true);
}

// A browser sign-in that waits until the test, acting as the browser, answers or the dialog cancels it.
struct FakeBrowser {
    // Copies share one result, so setting it here wakes the sign-in waiting on its own copy. Until
    // then that coroutine stays suspended.
    runtime::SharedResult<> answered;
    sync::SignInStatus answer = sync::SignInStatus::ok;
    int cancels = 0;
    // The callbacks keep a pointer to this object, so it has to outlive the dialog that gets the
    // port.
    board::SignInDialogPort port() {
        board::SignInDialogPort p;
        p.isConfigured = [] { return true; };
        p.signIn = [this]() -> QCoro::Task<sync::SignInResult> {
            runtime::SharedResult<> waiting = answered;
            co_await waiting;
            // The answer is read after the wait, not before it, so whatever was set last counts.
            co_return sync::SignInResult{answer, {}, {}};
        };
        p.cancelBrowser = [this] {
            ++cancels;
            // Set before the result is released, because the release may resume the waiting
            // sign-in, which then reads this field.
            answer = sync::SignInStatus::canceled;
            answered.setValue();
        };
        p.resolvePendingSwitch = [](QWidget*) -> QCoro::Task<bool> { co_return true; };
        return p;
    }
};

TEST(SignInDialogTest, BrowserFlowWaitsCancelsAndOnlyOneDialogOpens) {
    Stage stage;
    FakeBrowser browser;
    std::optional<bool> first;
    auto run = keep(board::showSignInDialog(stage.root.get(), browser.port()), &first);
    for (int i = 0; i < 3; ++i) pumpEvents();
    auto* view = openSignInView(stage.root.get());
    ASSERT_NE(view, nullptr);
    std::optional<bool> second;
    auto again = keep(board::showSignInDialog(stage.root.get(), browser.port()), &second);
    // The second request is turned down at once, with no events pumped, and leaves the first
    // dialog as the single one.
    EXPECT_EQ(second, false);
    EXPECT_EQ(stage.root->findChildren<board::SignInView*>().size(), 1);

    view->pressGoogle();
    pumpEvents();
    EXPECT_TRUE(view->findChild<QLabel*>(QStringLiteral("sign-in-waiting"))->isVisibleTo(view));
    // While the browser is awaited, Cancel ends just the browser sign-in and the dialog stays with
    // a message. The same button pressed again closes the dialog with false.
    ASSERT_TRUE(press(stage.root.get(), QStringLiteral("Cancel")));
    EXPECT_EQ(browser.cancels, 1);
    EXPECT_EQ(view->message(), QStringLiteral("Sign-in canceled."));
    EXPECT_FALSE(first.has_value());
    ASSERT_TRUE(press(stage.root.get(), QStringLiteral("Cancel")));
    EXPECT_EQ(first, false);

    std::optional<bool> third;
    // A fresh browser, as the first one's result is already set and would no longer make the
    // sign-in wait.
    FakeBrowser ok;
    auto signIn = keep(board::showSignInDialog(stage.root.get(), ok.port()), &third);
    for (int i = 0; i < 3; ++i) pumpEvents();
    openSignInView(stage.root.get())->pressGoogle();
    ok.answered.setValue();
    for (int i = 0; i < 4; ++i) pumpEvents();
    EXPECT_EQ(third, true);
}

TEST(SignInDialogTest, NoKeyringShowsTheKeyringMessageAndKeepsTheDialog) {
    Stage stage;
    board::SignInDialogPort port;
    port.isConfigured = [] { return true; };
    port.signIn = []() -> QCoro::Task<sync::SignInResult> {
        // The co_return behind the throw is never reached, but it makes the lambda a coroutine.
        // The exception then reaches whoever awaits the task instead of escaping from the call
        // itself.
        throw sync::KeychainException(QStringLiteral("no_backend"), true);
        co_return sync::SignInResult{};
    };
    std::optional<bool> result;
    auto run = keep(board::showSignInDialog(stage.root.get(), port), &result);
    for (int i = 0; i < 3; ++i) pumpEvents();
    auto* view = openSignInView(stage.root.get());
    ASSERT_NE(view, nullptr);
    view->pressGoogle();
    for (int i = 0; i < 3; ++i) pumpEvents();
    EXPECT_EQ(view->message(),
              QStringLiteral("To keep you signed in, Pebbla needs a system keyring (GNOME Keyring or "
                             "KWallet). Install one and try again."));
    // The dialog has to be usable again, so the user can retry after installing a keyring; no
    // result has been given yet.
    EXPECT_FALSE(view->busy());
    EXPECT_FALSE(result.has_value());
    ASSERT_TRUE(press(stage.root.get(), QStringLiteral("Cancel")));
    EXPECT_EQ(result, false);
}

// The provider's name comes from the catalogue, which carries the language's article where it needs one.
TEST(SignInDialogTest, TheNotConfiguredNoteNamesTheProviderInTheLanguagesOwnWords) {
    const std::pair<const char*, const char*> cases[] = {
        {"en", "Signing in with Google is not available in this version yet."},
        {"pt", "com o Google"},
    };
    for (const auto& [locale, expected] : cases) {
        // The stage sets the language, and the view takes its texts from the window it is placed
        // in.
        Stage stage{QString::fromLatin1(locale)};
        board::SignInDialogPort port;
        port.isConfigured = [] { return false; };
        // Built directly, without a dialog around it, because the note is there as soon as the
        // view exists.
        auto* view = new board::SignInView(std::move(port), stage.root.get());
        auto* note = view->findChild<QLabel*>(QStringLiteral("sign-in-not-configured"));
        ASSERT_NE(note, nullptr);
        // A fragment is enough for Portuguese, where the point is the article "o" before the name.
        EXPECT_TRUE(note->text().contains(QString::fromUtf8(expected)))
            << locale << ": " << note->text().toStdString();
    }
}

// The unsent dialog and the sign-in dialog in each look and in a long and a wide-glyph language (the
// card's pictures are the screens gallery's); the pictures stay in the build folder.
TEST(AccountCardPicturesTest, TheUnsentAndSignInDialogs) {
    const QString folder = QStringLiteral(PEBBLA_TEST_PICTURES);
    QDir().mkpath(folder);
    for (const GalleryLook& look : kGalleryLooks) {
        for (const char* locale : kGalleryLocales) {
            FakeTime time;
            const QString name =
                QString::fromLatin1(look.name) + QLatin1Char('-') + QString::fromLatin1(locale);
            Stage dialogStage(QString::fromLatin1(locale), look.mode);
            std::optional<std::optional<UnsentChoice>> answer;
            auto task = askUnsent(dialogStage.root.get(), 3, &answer);
            for (int i = 0; i < 3; ++i) pumpEvents();
            time.advance(1s);
            auto* dialog = openDialog(dialogStage.root.get());
            ASSERT_NE(dialog, nullptr);
            // A button narrower than its size hint would cut its label, which long translations
            // bring out first.
            for (auto* button : dialog->actionButtons())
                EXPECT_GE(button->width(), button->sizeHint().width()) << name.toStdString();
            // The picture is for looking at; the save is not checked and no comparison is made.
            dialogStage.root->grab().save(folder + QStringLiteral("/unsent-dialog-") + name +
                                          QStringLiteral(".png"));
            // Answers the first dialog before the sign-in dialog opens on the same window.
            QTest::mouseClick(dialog->actionButtons()[0], Qt::LeftButton);
            for (int i = 0; i < 3; ++i) pumpEvents();

            FakeBrowser browser;
            std::optional<bool> signedIn;
            auto signIn = keep(board::showSignInDialog(dialogStage.root.get(), browser.port()), &signedIn);
            for (int i = 0; i < 3; ++i) pumpEvents();
            dialogStage.root->grab().save(folder + QStringLiteral("/sign-in-") + name +
                                          QStringLiteral(".png"));
            // The English label is tried first. In another language press finds no such button and
            // returns false, and then the translated one is pressed.
            ASSERT_TRUE(press(dialogStage.root.get(), QStringLiteral("Cancel")) ||
                        press(dialogStage.root.get(),
                              l10n::VarnholtLocalizations::of(dialogStage.root.get()).cancel()));
            for (int i = 0; i < 3; ++i) pumpEvents();
        }
    }
}

}  // namespace
}  // namespace pebbla::test
