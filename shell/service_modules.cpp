/*
 * Tells the registry how to build the app's services and stops them again at the end. Registration
 * only stores factories, and each resolves what it needs when its service is built, so one group
 * may use types that a later group registers. What must be shared, such as the notes database, its
 * store and the change hook, is a singleton; repositories and use cases are made anew over it.
 * Shutdown stops the database, lets waiting work run and then tears the registry down.
 */
#include "shell/service_modules.h"

#include "pebbla_build_switches.h"

#include "data/data_change_listeners.h"
#include "data/note_store.h"
#include "data/notes_database.h"
#include "data/repositories.h"
#include "data/sync/change_recorder.h"
#include "data/sync/hlc.h"
#include "data/use_cases.h"
#include "kits/varnholt/overlays/vh_toasts.h"
#include "kits/varnholt/window/vh_widget_window.h"
#include "kits/varnholt/window/vh_window.h"
#include "kits/varnholt/window/vh_window_records.h"
#include "platform/embedding/messenger.h"
#include "platform/preferences/ini_preference_store.h"
#include "platform/runtime/clock.h"
#include "platform/vault/keychain_vault.h"
#include "settings/backup_export.h"
#include "settings/backup_import.h"
#include "shell/account_services.h"
#include "shell/clipboard_service.h"
#include "shell/close_guards.h"
#include "shell/host_channels.h"
#include "shell/link_launcher.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QStandardPaths>

namespace pebbla::shell {

using R = ServiceRegistry;

// The check keeps a missing data location apart from a real one: "/data" gives "/data/Pebbla", but
// no location stays empty, where plain joining would give "/Pebbla" at the root of the file
// system.
QString AppFolders::applicationSupport() const {
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return home.isEmpty() ? QString() : home + QStringLiteral("/Pebbla");
}

QString AppFolders::temporary() const {
    return QDir::tempPath();
}

QString AppFolders::developerData() const {
    const QString support = applicationSupport();
    return support.isEmpty() ? QString() : support + QStringLiteral("/dev");
}

QString DatabaseLocation::notesDatabasePath() const {
    return data::defaultNotesDatabasePath();
}

namespace {

// A service the registry hands out but does not own (the process-wide clock, the host's messenger).
template <typename T>
std::shared_ptr<T> unowned(T& service) {
    // The empty deleter makes the last release do nothing, so the object itself must outlive each
    // pointer made here.
    return std::shared_ptr<T>(&service, [](T*) {});
}

}  // namespace

// The factories may run long after this call, so they capture QPointers to the host's objects.
// These turn null when the object is destroyed and are read only when a service is built.
void registerPlatformServices(ServiceRegistry& registry, HostServices host) {
    QPointer<QWidget> window(host.window);
    QPointer<embedding::Messenger> messenger(host.messenger);
    // The host's link; without one (tests, tools) the App talks to nobody, which every client treats as
    // a host without the channel.
    registry.registerLazySingleton<embedding::Messenger>([messenger](R&) {
        // The choice is made once, at the first resolve. From then on the QPointer guards nothing,
        // so the host's messenger has to stay alive as long as the clients built over it.
        if (messenger) return unowned(*messenger);
        return std::make_shared<embedding::Messenger>();
    });
    registry.registerLazySingleton<platform::SecretVault>(
        [](R&) { return std::make_shared<platform::KeychainSecretVault>(); });
    registry.registerLazySingleton<LinkLauncher>([](R&) { return std::make_shared<SystemLinkLauncher>(); });
    registry.registerLazySingleton<ClipboardService>([](R&) { return std::make_shared<SystemClipboard>(); });
    // The widget is read at the first resolve: null when the host gave none or it has been
    // destroyed by then.
    registry.registerLazySingleton<varnholt::VhNativeWindowSystem>(
        [window](R&) { return std::make_shared<varnholt::VhWidgetWindowSystem>(window.data()); });
    registry.registerLazySingleton<varnholt::VhWindow>(
        [](R& r) { return buildOver<varnholt::VhWindow>(r.resolve<varnholt::VhNativeWindowSystem>()); });
    registry.registerLazySingleton<varnholt::VhToastQueue>(
        [](R&) { return std::make_shared<varnholt::VhToastQueue>(); });
    registry.registerLazySingleton<AppFolders>([](R&) { return std::make_shared<AppFolders>(); });
    registry.registerLazySingleton<DatabaseLocation>([](R&) { return std::make_shared<DatabaseLocation>(); });
    registry.registerLazySingleton<data::DataChangeHook>(
        [](R&) { return std::make_shared<data::DataChangeHook>(); });
    // The build-time overrides are the holder's own flags: the host's reports can add to them, never clear
    // them.
    registry.registerLazySingleton<AccessibilityFlagsHolder>([](R&) {
        return std::make_shared<AccessibilityFlagsHolder>(
            AccessibilityFlags::fromOverrides(QString::fromUtf8(build::accessibilityOverrides)));
    });
    registry.registerLazySingleton<SystemBrightness>([](R&) { return std::make_shared<SystemBrightness>(); });
    // This client and the two after it resolve the same Messenger, so they share one link to the
    // host whichever is built first.
    registry.registerLazySingleton<AppearanceChannelClient>(
        [](R& r) { return buildOver<AppearanceChannelClient>(r.resolve<embedding::Messenger>()); });
    registry.registerLazySingleton<ActivityClient>(
        [](R& r) { return buildOver<ActivityClient>(r.resolve<embedding::Messenger>()); });
    registry.registerLazySingleton<MicrophoneBridge>(
        [](R& r) { return buildOver<MicrophoneBridge>(r.resolve<embedding::Messenger>()); });
    registry.registerLazySingleton<KeepAwakeBridge>(
        [](R& r) { return std::make_shared<KeepAwakeBridge>(r.resolve<ActivityClient>()); });
    // Linux has no Dock to bring a hidden window back: closing the window quits.
    registry.registerLazySingleton<CloseGuards>([](R& r) {
        // CloseGuards is built from a dereferenced window, so this struct holds the window's owner
        // beside it. The window must stay declared first: the guards are then built after it and
        // destroyed before it. The aliasing pointer returned below keeps the whole struct alive
        // for whoever holds the guards.
        struct GuardsOfWindow {
            explicit GuardsOfWindow(std::shared_ptr<varnholt::VhWindow> w)
                : window(std::move(w)), guards(*window, varnholt::VhCloseAction::quit) {}
            std::shared_ptr<varnholt::VhWindow> window;
            CloseGuards guards;
        };
        auto holder = std::make_shared<GuardsOfWindow>(r.resolve<varnholt::VhWindow>());
        return std::shared_ptr<CloseGuards>(holder, &holder->guards);
    });
    // PreferenceStore is registered only by the next function, which works because this body runs
    // at the first resolve.
    registry.registerLazySingleton<varnholt::WindowLayoutPrefs>(
        [](R& r) { return varnholt::WindowLayoutPrefs::overStore(r.resolve<platform::PreferenceStore>()); });
}

// Goes from the database and clocks to the store, then to repositories, use cases and backup. The
// three repositories all stand on the one NoteStore, so a repository made anew for each request
// still works on the same data.
void registerAppServices(ServiceRegistry& registry) {
    registry.registerLazySingleton<data::DataChangeListeners>(
        [](R&) { return std::make_shared<data::DataChangeListeners>(); });
    registry.registerLazySingleton<runtime::Clock>([](R&) { return unowned(runtime::systemClock()); });
    registry.registerFactory<platform::PreferenceStore>(
        [](R&) { return std::make_shared<platform::IniPreferenceStore>(); });
    // The path is asked for once, when the database is first built. Another DatabaseLocation must
    // therefore be registered before anything resolves the database or a service that stands on
    // it.
    registry.registerLazySingleton<data::NotesDatabase>([](R& r) {
        return std::make_shared<data::NotesDatabase>(r.resolve<DatabaseLocation>()->notesDatabasePath());
    });
    registry.registerFactory<data::TransactionRunner>(
        [](R& r) { return buildOver<data::TransactionRunner>(r.resolve<data::NotesDatabase>()); });
    // Until the sync engine exists, local changes are stamped with a clock of this run and queued in the
    // outbox; the account and sync layer replaces both with its persisted clock.
    registry.registerLazySingleton<data::HybridLogicalClock>(
        [](R& r) { return buildOver<data::HybridLogicalClock>(r.resolve<runtime::Clock>()); });
    // Registered under the base type that NoteStore asks for, so another recorder can take this
    // place without a change there.
    registry.registerLazySingleton<data::SyncChangeRecorder>([](R& r) {
        return std::static_pointer_cast<data::SyncChangeRecorder>(buildOver<data::OutboxChangeRecorder>(
            r.resolve<data::HybridLogicalClock>(), r.resolve<runtime::Clock>()));
    });
    registry.registerLazySingleton<data::NoteStore>([](R& r) {
        return buildOver<data::NoteStore>(r.resolve<data::NotesDatabase>(), r.resolve<runtime::Clock>(),
                                          r.resolve<data::SyncChangeRecorder>());
    });
    registry.registerFactory<data::TagRepository>(
        [](R& r) { return buildOver<data::TagRepository>(r.resolve<data::NoteStore>()); });
    registry.registerFactory<data::DeleteTagUseCase>([](R& r) {
        return buildOver<data::DeleteTagUseCase>(r.resolve<data::TagRepository>(),
                                                 r.resolve<data::DataChangeHook>());
    });
    registry.registerFactory<data::NoteRepository>(
        [](R& r) { return buildOver<data::NoteRepository>(r.resolve<data::NoteStore>()); });
    registry.registerFactory<data::BoardRepository>(
        [](R& r) { return buildOver<data::BoardRepository>(r.resolve<data::NoteStore>()); });
    registry.registerFactory<data::SaveTagUseCase>([](R& r) {
        return buildOver<data::SaveTagUseCase>(
            r.resolve<data::TagRepository>(), r.resolve<data::DataChangeHook>(), r.resolve<runtime::Clock>());
    });
    // Built over a repository alone: this one and the get, warm-up, watch, list and load use cases
    // receive no DataChangeHook, so they have none to report a change through. One that starts to
    // write needs the hook added to its factory.
    registry.registerFactory<data::CountPrivateNotesUseCase>(
        [](R& r) { return buildOver<data::CountPrivateNotesUseCase>(r.resolve<data::NoteRepository>()); });
    registry.registerFactory<data::GetNoteUseCase>(
        [](R& r) { return buildOver<data::GetNoteUseCase>(r.resolve<data::NoteRepository>()); });
    registry.registerFactory<data::BoardWarmUpUseCase>(
        [](R& r) { return buildOver<data::BoardWarmUpUseCase>(r.resolve<data::NoteRepository>()); });
    registry.registerFactory<data::WatchNoteUseCase>(
        [](R& r) { return buildOver<data::WatchNoteUseCase>(r.resolve<data::NoteRepository>()); });
    registry.registerFactory<data::TrashPurgeUseCase>([](R& r) {
        return buildOver<data::TrashPurgeUseCase>(r.resolve<data::NoteRepository>(),
                                                  r.resolve<data::DataChangeHook>(),
                                                  r.resolve<runtime::Clock>());
    });
    registry.registerFactory<data::TrashNoteUseCase>([](R& r) {
        return buildOver<data::TrashNoteUseCase>(r.resolve<data::NoteRepository>(),
                                                 r.resolve<data::DataChangeHook>(),
                                                 r.resolve<runtime::Clock>());
    });
    registry.registerFactory<data::ListTagsUseCase>(
        [](R& r) { return buildOver<data::ListTagsUseCase>(r.resolve<data::TagRepository>()); });
    registry.registerFactory<data::SaveNoteUseCase>([](R& r) {
        return buildOver<data::SaveNoteUseCase>(r.resolve<data::NoteRepository>(),
                                                r.resolve<data::DataChangeHook>(),
                                                r.resolve<runtime::Clock>());
    });
    registry.registerFactory<data::LoadBoardUseCase>([](R& r) {
        return buildOver<data::LoadBoardUseCase>(r.resolve<data::BoardRepository>(),
                                                 r.resolve<data::TagRepository>());
    });
    registry.registerFactory<data::DeleteNoteForeverUseCase>([](R& r) {
        return buildOver<data::DeleteNoteForeverUseCase>(r.resolve<data::NoteRepository>(),
                                                         r.resolve<data::DataChangeHook>());
    });
    registry.registerFactory<data::DiscardBlankNoteUseCase>([](R& r) {
        return buildOver<data::DiscardBlankNoteUseCase>(r.resolve<data::NoteRepository>(),
                                                        r.resolve<data::DataChangeHook>());
    });
    registry.registerFactory<data::EmptyTrashUseCase>([](R& r) {
        return buildOver<data::EmptyTrashUseCase>(r.resolve<data::NoteRepository>(),
                                                  r.resolve<data::DataChangeHook>());
    });
    registry.registerFactory<data::RestoreNoteUseCase>([](R& r) {
        return buildOver<data::RestoreNoteUseCase>(r.resolve<data::NoteRepository>(),
                                                   r.resolve<data::DataChangeHook>());
    });
    registry.registerFactory<data::UpdateNoteAttributesUseCase>([](R& r) {
        return buildOver<data::UpdateNoteAttributesUseCase>(r.resolve<data::NoteRepository>(),
                                                            r.resolve<data::DataChangeHook>(),
                                                            r.resolve<runtime::Clock>());
    });
    // Works through the single-note use cases and takes no hook of its own; each of them brings
    // the shared one. One resolve makes five NoteRepository objects, one passed directly and one
    // inside each of the four use cases, all over the same NoteStore.
    registry.registerFactory<data::BulkNoteActionUseCase>([](R& r) {
        return buildOver<data::BulkNoteActionUseCase>(
            r.resolve<data::NoteRepository>(), r.resolve<data::UpdateNoteAttributesUseCase>(),
            r.resolve<data::TrashNoteUseCase>(), r.resolve<data::RestoreNoteUseCase>(),
            r.resolve<data::DeleteNoteForeverUseCase>());
    });
    registry.registerFactory<settings::ExportBackup>([](R& r) {
        return buildOver<settings::ExportBackup>(
            r.resolve<data::NoteRepository>(), r.resolve<data::TagRepository>(), r.resolve<runtime::Clock>());
    });
    registry.registerFactory<settings::PreviewBackupImport>([](R& r) {
        return buildOver<settings::PreviewBackupImport>(
            r.resolve<data::NoteRepository>(), r.resolve<data::TagRepository>(), r.resolve<runtime::Clock>());
    });
    // Unlike the export and the preview, this one gets a TransactionRunner and the hook. The
    // runner and, through NoteStore, both repositories reach the same NotesDatabase singleton;
    // over separate databases, a transaction could not cover what the repositories write.
    registry.registerFactory<settings::ApplyBackupImport>([](R& r) {
        return buildOver<settings::ApplyBackupImport>(
            r.resolve<data::TransactionRunner>(), r.resolve<data::NoteRepository>(),
            r.resolve<data::TagRepository>(), r.resolve<data::DataChangeHook>(), r.resolve<runtime::Clock>());
    });
    // Part of this group, so a registry filled by registerAppServices alone has the dictation
    // services too.
    registerDictationServices(registry);
}

// Has to finish before the first resolve, since factories reach across the groups. The developer
// replacements stay last because they act on registrations that are already there.
void configureServices(ServiceRegistry& registry, HostServices host) {
    registerPlatformServices(registry, host);
    registerAppServices(registry);
    registerPrivacyServices(registry);
    registerAccountServices(registry);
    registerSyncServices(registry);
    registry.replaceRegistration([](ServiceRegistry& r) { registerDeveloperReplacements(r); });
}

// Each step relies on the one before. Tearing down first would let the waiters of finished jobs
// resume in services that no longer exist.
void shutDownServices(ServiceRegistry& registry) {
    // Only what was built needs stopping; resolving here would open a database nobody used.
    if (const auto database = registry.resolveIfBuilt<data::NotesDatabase>()) database->shutDown();
    // The finished jobs' waiters resume now, while the services they run in still exist; a resumed chain
    // may post its next step (a job refused by the closed database answers through one), so this drains
    // a few rounds.
    for (int round = 0; round < 8; ++round) QCoreApplication::sendPostedEvents();
    // The database pointer above ended with its if statement, so this function holds no reference
    // to it here. Steps posted after the eighth round are not waited for.
    registry.tearDown();
}

}  // namespace pebbla::shell
