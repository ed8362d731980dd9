/*
 * Builds the application's service registry and checks which rows share an instance, how the
 * account rows fit together and what shutdown does with queued database work. The tests configure
 * a registry, resolve services through it and shut it down explicitly while it is still in scope.
 * Only the first passes a window and a messenger; the others configure with empty host values.
 */
#include "shell/service_modules.h"
#include "data/data_change_listeners.h"
#include "data/note_store.h"
#include "data/notes_database.h"
#include "data/repositories.h"
#include "data/use_cases.h"
#include "kestrune_sync/account/account_service.h"
#include "kestrune_sync/account/device_name_directory.h"
#include "kits/varnholt/overlays/vh_toasts.h"
#include "kits/varnholt/window/vh_window.h"
#include "kits/varnholt/window/vh_window_records.h"
#include "platform/embedding/messenger.h"
#include "platform/preferences/preference_store.h"
#include "platform/vault/secret_vault.h"
#include "shell/clipboard_service.h"
#include "shell/close_guards.h"
#include "shell/computer_name.h"
#include "shell/host_channels.h"
#include "shell/link_launcher.h"
#include "tests/support/fake_time.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <atomic>
#include <thread>

using namespace pebbla;
using pebbla::shell::ServiceRegistry;
using pebbla::test::runTask;

TEST(ServiceModules, EveryRowResolvesAndFactoriesShareTheirSingletons) {
    // The window and the messenger pair come before the registry, which is handed pointers to
    // them, so they outlive it.
    QWidget window;
    embedding::MessengerPair link;
    ServiceRegistry registry;
    shell::configureServices(registry, {&window, &link.app});
    // Once configured, the registry is locked again, so a later duplicate registration is refused
    // instead of replacing a row.
    EXPECT_FALSE(registry.reassignmentAllowed());

    EXPECT_EQ(registry.resolve<varnholt::VhWindow>(), registry.resolve<varnholt::VhWindow>());
    EXPECT_EQ(registry.resolve<shell::CloseGuards>()->closeAction(), varnholt::VhCloseAction::quit);
    EXPECT_EQ(registry.resolve<embedding::Messenger>().get(), &link.app);
    const auto firstStore = registry.resolve<platform::PreferenceStore>();
    const auto secondStore = registry.resolve<platform::PreferenceStore>();
    // Two store objects over one set of values: what the first writes, the second reads.
    EXPECT_NE(firstStore, secondStore);
    firstStore->write("shared_key", "seen by both");
    EXPECT_EQ(secondStore->read("shared_key"), QString("seen by both"));

    const auto notes = registry.resolve<data::NoteRepository>();
    const auto again = registry.resolve<data::NoteRepository>();
    EXPECT_NE(notes, again);
    // The repositories come from a factory and differ, but both must sit on the one store, or they
    // would work on separate state.
    EXPECT_EQ(&notes->store(), &again->store());
    EXPECT_EQ(&notes->store(), registry.resolve<data::NoteStore>().get());

    // The results are dropped on purpose: resolving is the check, as a missing row or a dependency
    // cycle would throw.
    registry.resolve<data::BulkNoteActionUseCase>();
    registry.resolve<data::LoadBoardUseCase>();
    registry.resolve<varnholt::WindowLayoutPrefs>();
    registry.resolve<shell::KeepAwakeBridge>();
    registry.resolve<shell::MicrophoneBridge>();
    registry.resolve<shell::LinkLauncher>();
    registry.resolve<platform::SecretVault>();
    registry.resolve<shell::ClipboardService>();
    registry.resolve<varnholt::VhToastQueue>();
    shell::shutDownServices(registry);
}

TEST(ServiceModules, TheAccountRowsShareOneServiceNamedAfterTheComputer) {
    // Set before the account service is built. The outer spaces go and the three inner ones shrink
    // to one, which gives the device name expected below.
    shell::setComputerName(QStringLiteral("  Ana's   Laptop "));
    ServiceRegistry registry;
    shell::configureServices(registry, {});
    const auto account = registry.resolve<sync::AccountService>();
    // Both types must lead to the same object, so the pointers are compared rather than any
    // values.
    EXPECT_EQ(registry.resolve<sync::AccountCalls>().get(), account.get());
    EXPECT_EQ(account->device().name, "Ana's Laptop");
    EXPECT_EQ(account->device().platform, sync::DevicePlatform::linux);
    EXPECT_EQ(registry.resolve<sync::SignInProvider>(QStringLiteral("google")),
              registry.resolve<sync::SignInProvider>(QStringLiteral("google")));
    // The row exists and resolves even though the provider has no configuration.
    EXPECT_FALSE(registry.resolve<sync::SignInProvider>(QStringLiteral("apple"))->isConfigured());
    registry.resolve<sync::DeviceNameDirectory>();
    shell::shutDownServices(registry);
    // The name is process-wide state, so it is cleared before other tests run.
    shell::setComputerName(std::nullopt);
}

// The database thread is held while jobs queue up behind it; quitting then must finish them while the
// services they use still exist, resume their waiters, and refuse anything later.
TEST(ServiceModules, QuittingWithJobsQueuedFinishesThemBeforeTheServicesGo) {
    ServiceRegistry registry;
    shell::configureServices(registry, {});
    auto database = registry.resolve<data::NotesDatabase>();
    // Read now, because the file is opened again after the registry's database is gone.
    const QString path = database->filePath();

    std::atomic<bool> release = false;
    // This job occupies the database thread until the flag flips, so the five saves and the posted
    // job pile up behind it.
    database->post([&release](data::Connection&) {
        while (!release) std::this_thread::yield();
    });
    // Kept beside the tasks so that no use case is destroyed while its save is still suspended.
    std::vector<std::shared_ptr<data::SaveTagUseCase>> useCases;
    std::vector<QCoro::Task<data::SaveTagResult>> saves;
    for (int i = 0; i < 5; ++i) {
        useCases.push_back(registry.resolve<data::SaveTagUseCase>());
        saves.push_back(useCases.back()->call({QStringLiteral("tag %1").arg(i), std::nullopt}));
    }
    // A job that holds a bare pointer to a singleton only the registry owns, as the store's own jobs do.
    data::DataChangeListeners* listeners = registry.resolve<data::DataChangeListeners>().get();
    bool postedRan = false;
    database->post([listeners, &postedRan](data::Connection& c) {
        listeners->notifyAll();
        // True only if the listeners were still alive and the connection still answered a query
        // when the job ran.
        postedRan = listeners->changed() && c.queryInt64("SELECT 1") == 1;
    });
    // Gives up the test's own share, so that it does not keep the database alive through shutdown.
    database.reset();

    // Must come before shutdown, which waits for the queue: with the flag still false, the first
    // job would spin for ever.
    release = true;
    shell::shutDownServices(registry);
    EXPECT_TRUE(postedRan);
    for (auto& save : saves) {
        // Readiness is checked before runTask, so the credit for finishing goes to shutdown alone.
        ASSERT_TRUE(save.isReady()) << "every waiter resumed before the services went";
        EXPECT_EQ(runTask(std::move(save)).status, data::SaveTagStatus::saved);
    }
    // A use case a screen still holds is refused now, instead of reaching a closed database.
    EXPECT_THROW(runTask(useCases.front()->call({QStringLiteral("late"), std::nullopt})),
                 data::SqliteException);
    useCases.clear();

    // A second database on the same file shows that the saves reached the disk: tags 0 to 4 make
    // five, and the refused one is not among them.
    data::NotesDatabase reopened(path);
    EXPECT_EQ(runTask(reopened.run([](data::Connection& c) {
                  return c.queryInt64("SELECT COUNT(*) FROM tag_model WHERE deleted_at IS NULL");
              })),
              std::optional<qint64>(5));
}
