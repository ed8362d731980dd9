/*
 * Gives start-up tests what an AppRoot needs, wired to objects that the fixture owns. SetUp builds
 * the database, store, repository and purge, then registers rows that either build a service on
 * demand or lend out one of those objects. A test gets its root from makeRoot, and TearDown drops
 * the stored root first, lets waiting database work finish and only then releases the data
 * objects. One fake time acts as clock and scheduler throughout, so a test moves both with a
 * single advance.
 */
#pragma once

#include "data/note_store.h"
#include "data/notes_database.h"
#include "data/repositories.h"
#include "data/use_cases.h"
#include "kestrune_sync/engine/sync_fronts.h"
#include "kits/varnholt/window/vh_widget_window.h"
#include "kits/varnholt/window/vh_window.h"
#include "platform/preferences/preference_store.h"
#include "settings/settings_state.h"
#include "shell/app_root.h"
#include "shell/board_preparation.h"
#include "shell/close_guards.h"
#include "shell/host_channels.h"
#include "shell/service_modules.h"
#include "shell/service_registry.h"
#include "tests/data/support/fake_change_recorder.h"
#include "tests/support/fake_time.h"
#include "tests/support/temp_xdg.h"

#include <QDir>
#include <QFile>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace pebbla::test {

// The services the app root resolves, over memory preferences, a notes database in the test's data
// folder and fake time, in a registry of their own.
class StartupTest : public testing::Test {
  protected:
    // The time, the preferences and the window stand before the registry because its builders and
    // services refer to them; members are destroyed in reverse, so the registry goes first.
    FakeTime time;
    platform::MemoryPreferenceStore preferences;
    QWidget hostWindow;
    varnholt::VhWidgetWindowSystem windowSystem{&hostWindow};
    varnholt::VhWindow window{windowSystem};
    shell::AccessibilityFlagsHolder accessibility{{}};
    shell::ServiceRegistry registry;
    FakeChangeRecorder recorder;
    data::DataChangeHook hook;
    std::unique_ptr<data::NotesDatabase> database;
    std::unique_ptr<data::NoteStore> store;
    std::unique_ptr<data::NoteRepository> notes;
    std::unique_ptr<data::TrashPurgeUseCase> purge;

    QString dataFolder() const { return TempXdg::current().dataHome() + QStringLiteral("/Pebbla"); }

    void SetUp() override {
        // Each of these four is built on the one before it, so the order is fixed.
        database = std::make_unique<data::NotesDatabase>(dataFolder() + QStringLiteral("/pebbla.sqlite"));
        store = std::make_unique<data::NoteStore>(*database, time, recorder);
        notes = std::make_unique<data::NoteRepository>(*store);
        purge = std::make_unique<data::TrashPurgeUseCase>(*notes, hook, time);

        // A singleton because the settings bloc and the settings store below must report to the
        // same tracker. They take a bare pointer from it, which stays valid because the registry
        // keeps the tracker alive.
        registry.registerLazySingleton<kestrune_sync::SettingsSyncTracker>(
            [](shell::ServiceRegistry&) { return std::make_shared<kestrune_sync::SettingsSyncTracker>(); });
        registry.registerFactory<settings::SettingsBloc>([this](shell::ServiceRegistry& r) {
            return std::make_shared<settings::SettingsBloc>(
                settings::SettingsStore(preferences, r.resolve<kestrune_sync::SettingsSyncTracker>().get()),
                time);
        });
        registry.registerFactory<settings::SettingsStore>([this](shell::ServiceRegistry& r) {
            return std::make_shared<settings::SettingsStore>(
                preferences, r.resolve<kestrune_sync::SettingsSyncTracker>().get());
        });
        registry.registerLazySingleton<runtime::Clock>([this](shell::ServiceRegistry&) {
            // The empty deleter makes this a loan: time is a member of the fixture and must not be
            // deleted when the last shared pointer goes.
            return std::shared_ptr<runtime::Clock>(&time, [](runtime::Clock*) {});
        });
        registry.registerLazySingleton<runtime::Scheduler>([this](shell::ServiceRegistry&) {
            return std::shared_ptr<runtime::Scheduler>(&time, [](runtime::Scheduler*) {});
        });
        shell::registerPrivacyServices(registry);
        registry.registerLazySingleton<shell::CloseGuards>([this](shell::ServiceRegistry&) {
            return std::make_shared<shell::CloseGuards>(window, varnholt::VhCloseAction::quit);
        });
        // Reads the same in-memory preferences as the settings rows, so a value a test puts there
        // reaches the layout too.
        registry.registerLazySingleton<varnholt::WindowLayoutPrefs>([this](shell::ServiceRegistry&) {
            return std::make_shared<varnholt::WindowLayoutPrefs>(
                [this](QString key) -> QCoro::Task<std::optional<QString>> {
                    co_return preferences.read(key);
                });
        });
        // Borrowed: the fixture keeps the repository and the use case alive for the whole test.
        registry.registerFactory<data::NoteRepository>([this](shell::ServiceRegistry&) {
            return std::shared_ptr<data::NoteRepository>(notes.get(), [](data::NoteRepository*) {});
        });
        // The factory makes a new StartupTrashPurge per resolve, but each one wraps the fixture's
        // single purge use case.
        registry.registerFactory<shell::StartupTrashPurge>([this](shell::ServiceRegistry&) {
            return std::make_shared<shell::StartupTrashPurge>(
                std::shared_ptr<data::TrashPurgeUseCase>(purge.get(), [](data::TrashPurgeUseCase*) {}), time);
        });
        registry.registerLazySingleton<kestrune_sync::FirstPullGuard>(
            [](shell::ServiceRegistry&) { return std::make_shared<kestrune_sync::FirstPullGuard>(); });
        registry.registerLazySingleton<kestrune_sync::SyncCoordinator>(
            [](shell::ServiceRegistry&) { return std::make_shared<kestrune_sync::SyncCoordinator>(); });
    }

    void TearDown() override {
        // The root goes before the wait below, so work that finishes late meets a root that no
        // longer exists.
        root.reset();
        // A preparation still waiting for the database finishes (and finds its root gone).
        runTask(database->run([](data::Connection&) {}));
        // Delivers what the finished database work queued for this thread, while the data objects
        // are still there.
        pumpEvents();
        // Jobs still queued run while the database closes; what they use must still be there.
        database.reset();
        // Released against the build order: the purge uses the repository, and the repository uses
        // the store.
        purge.reset();
        notes.reset();
        store.reset();
    }

    // The caller owns the root, which must not outlive the fixture: it refers to the registry, the
    // window and the accessibility holder. Time is passed twice, once for each of its two roles.
    std::unique_ptr<shell::AppRoot> makeRoot(settings::StartupAppearance seeds = {}) {
        return std::make_unique<shell::AppRoot>(registry, seeds, varnholt::VhWindowLayout{}, window,
                                                accessibility, time, time, &hostWindow);
    }

    // The data folder cannot be created while a plain file stands in its place.
    void blockDataFolder() {
        // Only the parent folder is made, since the file cannot be created without it. The helper
        // needs the data folder itself to be absent: opening a directory for writing fails.
        QDir().mkpath(TempXdg::current().dataHome());
        QFile blocker(dataFolder());
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    // Removes a file and never a folder, so it succeeds only after blockDataFolder.
    void unblockDataFolder() { ASSERT_TRUE(QFile::remove(dataFolder())); }

    // The coordinator is a singleton, so a test sees the same object that the root resolves.
    std::shared_ptr<kestrune_sync::SyncCoordinator> coordinator() {
        return registry.resolve<kestrune_sync::SyncCoordinator>();
    }

    std::unique_ptr<shell::AppRoot> root;
};

}  // namespace pebbla::test
