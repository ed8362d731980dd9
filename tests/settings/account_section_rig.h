#pragma once

// The account section over the real account service, signed in through the in-process test server on
// fake time, in a stage of the gallery's look: shared by the section's tests and the screens gallery.

#include "board/views/account_actions.h"
#include "kits/varnholt/overlays/vh_toasts.h"
#include "settings/views/account_section.h"
#include "tests/kestrune_sync/account/account_fixtures.h"
#include "tests/kestrune_sync/account/photo_server.h"
#include "tests/support/gallery_root.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace pebbla::test {

using account::FakeProvider;
using account::MemoryStore;
using account::ServerFixture;
using account::ServerJson;

// What the actions need beyond the account: nothing of the engine is reached by these tests.
struct AccountOnlyBackend final : board::AccountActionsBackend {
    explicit AccountOnlyBackend(std::shared_ptr<sync::AccountService> account)
        : account(std::move(account)) {}
    std::shared_ptr<sync::AccountService> account;
    std::optional<sync::AccountUser> currentUser() const override { return account->currentUser(); }
    QCoro::Task<sync::SignOutResult> signOut(bool) override { co_return sync::SignOutResult{}; }
    QCoro::Task<std::optional<sync::PendingAccountSwitch>> pendingSwitch() override {
        co_return std::nullopt;
    }
    QCoro::Task<void> acceptPendingSwitch() override { co_return; }
    QCoro::Task<void> cancelPendingSwitch() override { co_return; }
    QCoro::Task<void> requestSync() override { co_return; }
    QCoro::Task<void> revokeDevice(QString id) override {
        auto revoking = account->revokeDevice(std::move(id));
        co_await std::move(revoking);
    }
    QCoro::Task<QString> deleteAccount(QString) override { co_return QString(); }
};

// Answers from the local server: waited for on the wall clock, not a count of event-loop turns, which a
// busy machine runs through before the server has replied.
inline void waitForServer(const std::function<bool()>& done) {
    const QDeadlineTimer deadline(10000);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct SectionRig : account::ServedAccount {
    std::shared_ptr<varnholt::VhToastQueue> toasts = std::make_shared<varnholt::VhToastQueue>(time);
    std::unique_ptr<board::AccountActions> actions;
    std::unique_ptr<QWidget> root = std::make_unique<QWidget>();
    int signInsOpened = 0;

    explicit SectionRig(const QString& locale = QStringLiteral("en"),
                        gallery::GalleryMode mode = gallery::GalleryMode::light) {
        account =
            account::accountOver(server.url(), time, store, google,
                                 std::make_shared<sync::ProfilePhotoCache>(sync::ProfilePhotoCache::Inputs{
                                     support.path(), account::directNetwork(), &time}));
        actions =
            std::make_unique<board::AccountActions>(std::make_shared<AccountOnlyBackend>(account), toasts);
        showGalleryRoot(root.get(), locale, mode, {640, 760});
    }
    QString userId() const { return account->currentUser()->id; }
    settings::AccountSettingsSection* open() {
        settings::AccountSectionServices services;
        services.account = account.get();
        services.actions = actions.get();
        services.clock = &time;
        services.openSignIn = [this](QWidget*) { ++signInsOpened; };
        auto* section = new settings::AccountSettingsSection(std::move(services), root.get());
        section->setGeometry(24, 24, root->width() - 48, root->height() - 48);
        section->show();
        settleDevices(section);
        return section;
    }
    void settleDevices(settings::AccountSettingsSection* section) {
        // Signed out, the section asks for no list.
        if (section->signedIn())
            waitForServer([section] { return section->devices() || section->devicesFailed(); });
        pumpEvents();
    }
};

inline QString textOf(QWidget* root, const QString& key) {
    auto* label = root->findChild<QLabel*>(key);
    return label ? label->text() : QString();
}

inline ServerJson deviceJson(const char* id, const char* app, const char* platform, const char* name,
                             const char* seen, bool current) {
    return {{"id", id},
            {"app_id", app},
            {"platform", platform},
            {"name", name},
            {"app_version", "0.1.0"},
            {"created_at", "2026-01-01T00:00:00Z"},
            {"last_seen_at", seen},
            {"current", current}};
}

// This app's devices only, the current one first even though another was seen later, then the newest.
inline ServerJson mixedDevices() {
    return {{"devices",
             {deviceJson("aaa1", "pebbla", "ios", "Ana’s phone", "2026-06-01T12:00:00Z", false),
              deviceJson("ccc3", "pebbla", "linux", "Test Laptop", "2026-05-01T12:00:00Z", true),
              deviceJson("ddd4", "otherapp", "android", "Other app", "2026-07-01T12:00:00Z", false),
              deviceJson("bbb2", "pebbla", "macos", "Office Mac", "2026-06-15T08:30:00Z", false)}}};
}

}  // namespace pebbla::test
