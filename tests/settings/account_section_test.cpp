// The account section of the settings over the real account service and the in-process test server,
// on fake time: signed out and signed in, the devices in their order with their lines, and a device
// signed out from its row.

#include "settings/views/account_section.h"
#include "board/views/account_card.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/dialogs/vh_dialogs.h"
#include "l10n/catalogues.h"
#include "l10n/date_format.h"
#include "tests/board/views/account_view_helpers.h"
#include "tests/settings/account_section_rig.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>

namespace pebbla::test {
namespace {

using namespace pebbla::test::account;
using sync::AccountDevice;

TEST(AccountSectionTest, SignedOutOffersSignInAndLoadsNoDevices) {
    SectionRig rig;
    // Signed out, open() does not wait for a list, so the zero below is read after one round of
    // pumped events.
    auto* section = rig.open();
    EXPECT_FALSE(section->signedIn());
    EXPECT_EQ(rig.server.counter("me/devices"), 0);
    auto* signIn = section->findChild<varnholt::VhButton*>(QStringLiteral("settings-account-sign-in"));
    ASSERT_NE(signIn, nullptr);
    EXPECT_EQ(signIn->label(), QStringLiteral("Sign in"));
    QTest::mouseClick(signIn, Qt::LeftButton);
    // The rig's openSignIn callback only counts its calls; no sign-in window appears.
    EXPECT_EQ(rig.signInsOpened, 1);
    // The list is not even built when signed out, rather than built and hidden.
    EXPECT_EQ(section->findChild<QWidget*>(QStringLiteral("settings-account-devices")), nullptr);
}

TEST(AccountSectionTest, SignedInListsThisAppsDevicesCurrentFirstWithTheirLines) {
    SectionRig rig;
    rig.signIn("ana", "ana@example.test");
    // Injected before open(), since opening the section is what requests the list.
    rig.server.inject({{"endpoint", "me/devices"}, {"status", 200}, {"body", mixedDevices()}});
    auto* section = rig.open();
    ASSERT_TRUE(section->devices().has_value());
    std::vector<QString> ids;
    for (const auto& d : *section->devices()) ids.push_back(d.id);
    // ccc3 leads because it is the current device, though it was seen in May; bbb2 (15 June) then
    // comes before aaa1 (1 June). ddd4 was seen last of all, in July, but belongs to another app
    // and is left out.
    EXPECT_EQ(ids, (std::vector<QString>{"ccc3", "bbb2", "aaa1"}));

    EXPECT_EQ(textOf(section, QStringLiteral("settings-account-name")), QStringLiteral("ana"));
    EXPECT_EQ(textOf(section, QStringLiteral("settings-account-email")), QStringLiteral("ana@example.test"));
    // No status has been handed to the section here, so this is the text it starts with.
    EXPECT_EQ(textOf(section, QStringLiteral("settings-account-status")), QStringLiteral("Off"));
    auto* devices = section->findChild<QWidget*>(QStringLiteral("settings-account-devices"));
    ASSERT_NE(devices, nullptr);
    const auto& en = l10n::KestruneSyncLocalizations::forLocale(l10n::CatalogueLocale::en);
    struct Row {
        const char* id;
        // Only the start of the line is compared, because the rest is a date in the machine's time
        // zone; the Mac's whole line is checked at the end.
        QString seenStart;
        bool badge;
    };
    // The iOS phone's line has no platform word and begins directly with "Seen on", while "macos"
    // is shown as "Mac".
    const Row rows[] = {{"ccc3", QStringLiteral("Linux · Seen on "), true},
                        {"bbb2", QStringLiteral("Mac · Seen on "), false},
                        {"aaa1", QStringLiteral("Seen on "), false}};
    for (const Row& r : rows) {
        auto* row = devices->findChild<QWidget*>(QStringLiteral("settings-account-device-") + r.id);
        ASSERT_NE(row, nullptr) << r.id;
        EXPECT_TRUE(textOf(row, QStringLiteral("settings-account-device-seen")).startsWith(r.seenStart))
            << r.id;
        auto* badge = row->findChild<QLabel*>(QStringLiteral("settings-account-device-current"));
        // The badge and the revoke button exclude each other: the current device has the badge and
        // cannot be signed out from its own row.
        EXPECT_EQ(badge != nullptr, r.badge) << r.id;
        if (badge) EXPECT_EQ(badge->text(), en.thisComputer());
        EXPECT_EQ(
            row->findChild<varnholt::VhButton*>(QStringLiteral("settings-account-revoke-") + r.id) != nullptr,
            !r.badge)
            << r.id;
    }
    EXPECT_EQ(devices->findChild<QWidget*>(QStringLiteral("settings-account-device-ddd4")), nullptr);
    // The line is the catalogue's over the two skeletons, in the app's locale.
    const AccountDevice mac = (*section->devices())[1];
    // lastSeenAt counts microseconds and fromMSecsSinceEpoch() wants milliseconds, hence the
    // division by 1000. Index 1 is the Mac only because of the order checked above.
    EXPECT_EQ(settings::deviceSeenLine(mac, en, u"en"),
              QStringLiteral("Mac · Seen on ") +
                  l10n::formatDateSkeletons(
                      QDateTime::fromMSecsSinceEpoch(mac.lastSeenAt.time_since_epoch().count() / 1000)
                          .toLocalTime(),
                      {u"yMd", u"Hm"}, u"en"));
}

// The status row for each state: its text, the pending count (never while a switch waits), the line for
// refused records, and which button it offers.
TEST(AccountSectionTest, TheStatusRowFollowsTheState) {
    // One section goes through all the cases, so each status must also undo what the one before it
    // showed: the refused-records line of the third case has to be gone in the fourth.
    SectionRig rig;
    rig.signIn("ana", "ana@example.test");
    auto* section = rig.open();
    struct Case {
        sync::SyncState state;
        qint64 pending;
        bool rejected;
        const char* text;
        const char* pendingLine;  // "" when hidden
        bool rejectedLine;
        bool resolve;
        bool syncEnabled;
    };
    // Counts 1 and 3 cover the singular and the plural. The last case has 4 changes waiting but
    // expects no pending line, as the account switch comes first.
    const Case cases[] = {
        {sync::SyncState::idle, 1, false, "Not synced yet", "1 change to send", false, false, true},
        {sync::SyncState::offline, 3, false, "No connection. We will sync when it is back.",
         "3 changes to send", false, false, true},
        {sync::SyncState::idle, 0, true, "Not synced yet", "", true, false, true},
        {sync::SyncState::needsUpdate, 0, false, "Update Pebbla to keep syncing.", "", false, false, false},
        {sync::SyncState::accountSwitchPending, 4, false,
         "Waiting for confirmation: changes from another account", "", false, true, false},
    };
    for (const Case& c : cases) {
        sync::SyncStatus status;
        status.state = c.state;
        status.pending = c.pending;
        if (c.rejected) status.error = sync::SyncError{QStringLiteral("record_rejected"), {}, {}};
        section->showStatus(status);
        // Names the failing case by the state's number and the pending count, such as "0/1" for a
        // state numbered 0 with one change.
        const QString label = QString::number(int(c.state)) + QLatin1Char('/') + QString::number(c.pending);
        EXPECT_EQ(textOf(section, QStringLiteral("settings-account-status")), QString::fromUtf8(c.text))
            << label.toStdString();
        auto* pending = section->findChild<QLabel*>(QStringLiteral("settings-account-pending"));
        // A hidden label may still hold an earlier text, so hidden counts as empty here.
        EXPECT_EQ(pending->isVisibleTo(section) ? pending->text() : QString(),
                  QString::fromUtf8(c.pendingLine))
            << label.toStdString();
        auto* rejected = section->findChild<QLabel*>(QStringLiteral("settings-account-rejected"));
        EXPECT_EQ(rejected->isVisibleTo(section), c.rejectedLine) << label.toStdString();
        if (c.rejectedLine) EXPECT_EQ(rejected->text(), QStringLiteral("Some changes could not be synced."));
        auto* resolve = section->findChild<varnholt::VhButton*>(QStringLiteral("settings-account-resolve"));
        auto* syncNow = section->findChild<varnholt::VhButton*>(QStringLiteral("settings-account-sync-now"));
        EXPECT_EQ(resolve->isVisibleTo(section), c.resolve) << label.toStdString();
        // Exactly one of the two buttons is offered: resolve while an account switch waits, sync
        // now otherwise. Being offline keeps sync now enabled, but needing an update disables it.
        EXPECT_EQ(syncNow->isVisibleTo(section), !c.resolve) << label.toStdString();
        if (!c.resolve) EXPECT_EQ(syncNow->isEnabled(), c.syncEnabled) << label.toStdString();
    }
}

TEST(AccountSectionTest, AFailedListOffersRetryAndRevokeFromARowReachesTheServer) {
    SectionRig rig;
    rig.signIn("ana", "ana@example.test");
    const QString phone = QStringLiteral("fedcba9876543210fedcba9876543210");
    // Gives the same user a second device on the server, so that there is a row other than the
    // current one to sign out.
    rig.server.admin("POST", "mint",
                     {{"user_id", rig.userId().toStdString()},
                      {"device_id", phone.toStdString()},
                      {"device_name", "Ana’s phone"},
                      {"platform", "ios"}});
    // The injected 503 answers the first load only; the retry below gets the server's real list
    // with no further setup.
    rig.server.inject({{"endpoint", "me/devices"}, {"status", 503}, {"body", {{"error", "unavailable"}}}});
    auto* section = rig.open();
    EXPECT_TRUE(section->devicesFailed());
    EXPECT_EQ(textOf(section, QStringLiteral("settings-account-devices-failed")),
              QStringLiteral("Couldn't load your devices. Try again."));
    auto* retry = section->findChild<varnholt::VhButton*>(QStringLiteral("settings-account-devices-retry"));
    ASSERT_NE(retry, nullptr);
    QTest::mouseClick(retry, Qt::LeftButton);
    rig.settleDevices(section);
    // settleDevices() also returns when loading fails, so this check is what proves that the retry
    // worked.
    ASSERT_TRUE(section->devices().has_value());
    ASSERT_EQ(section->devices()->size(), 2u);
    EXPECT_TRUE(section->devices()->front().current);

    auto* revoke =
        section->findChild<varnholt::VhButton*>(QStringLiteral("settings-account-revoke-") + phone);
    ASSERT_NE(revoke, nullptr);
    // The row's button opens a confirmation dialog; the request is expected only after its "Sign
    // out" button is clicked.
    QTest::mouseClick(revoke, Qt::LeftButton);
    pumpEvents();
    varnholt::VhDialog* dialog = openDialog(rig.root.get());
    ASSERT_NE(dialog, nullptr);
    // The button is found by its English label. If none matched, nothing would be clicked and the
    // wait below would run to its ten-second deadline, leaving the count at 0.
    for (auto* button : dialog->actionButtons())
        if (button->label() == QStringLiteral("Sign out")) QTest::mouseClick(button, Qt::LeftButton);
    waitForServer([&] { return rig.server.counter("me/devices/revoke") != 0; });
    // waitForServer() returns silently on timeout, so the count has to be checked after it.
    EXPECT_EQ(rig.server.counter("me/devices/revoke"), 1);
    // The toast, then the list loaded again.
    waitForServer([&] { return !rig.toasts->toasts().empty() && section->devices(); });
    ASSERT_FALSE(rig.toasts->toasts().empty());
    EXPECT_TRUE(section->devices().has_value());
    // Three loads: the failed one, the retry, and the reload after the device was signed out.
    EXPECT_EQ(rig.server.counter("me/devices"), 3);
    EXPECT_EQ(rig.toasts->toasts().back().message,
              QStringLiteral("Ana’s phone was signed out of your account."));
}

// The header's avatar shows the provider's photo once it is served, the initial while the person hides
// it, and the photo again from the cache without a second download.
TEST(AccountSectionTest, TheAvatarShowsTheServedPhotoUnlessHidden) {
    // The trust and the photo server come before the rig so that they outlive it and whatever it
    // still has loading.
    TrustTestCertificate trust;
    PhotoServer photos;
    // A photo of one flat colour lets a single pixel tell whether it is being drawn.
    photos.next.body = pngOf(Qt::blue);
    SectionRig rig;
    rig.signIn("ana", "ana@example.test", photos.url(QStringLiteral("/ana.png")));
    auto* section = rig.open();
    auto* button = section->findChild<QAbstractButton*>(QStringLiteral("settings-account-avatar"));
    ASSERT_NE(button, nullptr);
    auto* avatar = button->findChild<board::AccountAvatar*>();
    ASSERT_NE(avatar, nullptr);
    EXPECT_EQ(avatar->accessibleName(), QStringLiteral("Profile image"));
    ASSERT_TRUE(waitFor([&] { return avatar->showsPhoto(); }));
    // Beside the letter, where the photo or the avatar colour shows.
    const auto bluePainted = [&] {
        // grab() paints the avatar afresh, so this checks what is really drawn, apart from what
        // showsPhoto() reports.
        return QColor(avatar->grab().toImage().pixel(4, 24)) == QColor(Qt::blue);
    };
    EXPECT_TRUE(bluePainted());
    // The initial is kept while the photo shows, ready for when it is hidden.
    EXPECT_EQ(avatar->initial(), QStringLiteral("A"));
    // The same button works as a toggle: the first click hides the photo and the second brings it
    // back.
    for (const bool shown : {false, true}) {
        QTest::mouseClick(button, Qt::LeftButton);
        pumpEvents();
        EXPECT_EQ(avatar->showsPhoto(), shown);
        EXPECT_EQ(bluePainted(), shown);
    }
    EXPECT_EQ(photos.requests, 1);
}

}  // namespace
}  // namespace pebbla::test
