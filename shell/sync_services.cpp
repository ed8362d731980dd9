#include "kestrune_sync/account/account_service.h"
#include "kestrune_sync/account/google_desktop_sign_in.h"
#include "kestrune_sync/account/profile_photo_cache.h"
#include "kestrune_sync/account/server_settings.h"
#include "kestrune_sync/account/session_store.h"
#include "kestrune_sync/engine/account_sync_link.h"
#include "kestrune_sync/engine/sync_fronts.h"
#include "pebbla_build_switches.h"
#include "settings/settings_keys.h"
#include "shell/computer_name.h"
#include "shell/host_channels.h"
#include "shell/link_launcher.h"
#include "shell/service_modules.h"

#if PEBBLA_HAS_JSON_FILE_SESSION_STORE
#include "kestrune_sync/account/dev_seed.h"
#include "kestrune_sync/account/json_file_session_store.h"
#endif

#include <QSysInfo>

namespace pebbla::shell {

namespace {

using R = ServiceRegistry;

QStringList syncedKeys() {
    QStringList keys;
    for (const QString& key : settings::syncedSettingKeys()) keys.push_back(key);
    return keys;
}

}  // namespace

// The account and the sync engine: the account service over the server client and the session store, and
// one engine over the app's database, clock and outbox recorder. The start-up fronts hand over to it.
void registerSyncServices(ServiceRegistry& registry) {
    registry.registerLazySingleton<sync::AccountApiClient>([](R& r) {
        sync::ApiClientConfig config;
        const sync::ServerApiSettings server = sync::ServerApiSettings::fromBuild();
        config.baseUrl = server.baseUrl;
        config.timeout = server.timeout;
        return std::make_shared<sync::AccountApiClient>(config, *r.resolve<runtime::Scheduler>());
    });
    registry.registerLazySingleton<sync::SessionStore>([](R& r) -> std::shared_ptr<sync::SessionStore> {
#if PEBBLA_HAS_JSON_FILE_SESSION_STORE
        // Developer builds keep the session in a file of the developer data folder, like their secrets. A
        // developer seed named by PEBBLA_DEV_SEED_FILE (a 0600 file) signs them in; a malformed seed
        // fails here, loudly, and an empty one means none.
        auto store = std::make_shared<sync::JsonFileStore>(r.resolve<AppFolders>()->developerData() +
                                                           QStringLiteral("/session.json"));
        if (const auto seed = sync::readDevSeedFile(qEnvironmentVariable("PEBBLA_DEV_SEED_FILE")))
            sync::applyDevSessionSeed(*store, *seed);
        return store;
#else
        return std::make_shared<sync::KeychainSessionStore>(std::make_shared<platform::QtKeychainStore>(),
                                                            *r.resolve<runtime::Scheduler>());
#endif
    });
    registry.registerLazySingleton<sync::AccountService>([](R& r) {
        sync::AccountService::Inputs inputs;
        inputs.api = r.resolve<sync::AccountApiClient>();
        inputs.store = r.resolve<sync::SessionStore>();
        inputs.device = sync::DeviceDescriptor::forThisDevice(computerName(), QSysInfo::machineHostName());
        sync::GoogleDesktopSignIn::Inputs google;
        google.settings = sync::GoogleDesktopSettings::fromBuild();
        google.openUrl = [launcher = r.resolve<LinkLauncher>()](QUrl url) { return launcher->openLink(url); };
        google.scheduler = r.resolve<runtime::Scheduler>().get();
        inputs.google = std::make_shared<sync::GoogleDesktopSignIn>(std::move(google));
        inputs.photos =
            std::make_shared<sync::ProfilePhotoCache>(r.resolve<AppFolders>()->applicationSupport());
        inputs.clock = r.resolve<runtime::Clock>().get();
        inputs.scheduler = r.resolve<runtime::Scheduler>().get();
        return std::make_shared<sync::AccountService>(std::move(inputs));
    });
    registry.registerLazySingleton<sync::SyncAccount>([](R& r) -> std::shared_ptr<sync::SyncAccount> {
        return std::make_shared<sync::AccountSyncLink>(r.resolve<sync::AccountService>());
    });
    registry.registerLazySingleton<sync::SyncEngine>([](R& r) {
        sync::SyncEngine::Inputs inputs;
        inputs.database = r.resolve<data::NotesDatabase>();
        inputs.listeners = r.resolve<data::DataChangeListeners>();
        inputs.clock = r.resolve<runtime::Clock>();
        inputs.scheduler = r.resolve<runtime::Scheduler>();
        inputs.hlc = r.resolve<data::HybridLogicalClock>();
        // The app's recorder is the outbox recorder (registered under its interface).
        inputs.recorder =
            std::static_pointer_cast<data::OutboxChangeRecorder>(r.resolve<data::SyncChangeRecorder>());
        inputs.preferences = r.resolve<platform::PreferenceStore>();
        inputs.account = r.resolve<sync::SyncAccount>();
        inputs.syncedKeys = syncedKeys();
        inputs.familyKeys = syncedKeys();  // no key is kept to this app alone
        inputs.keepAwake = [bridge = r.resolve<KeepAwakeBridge>()](QCoro::Task<void> task) {
            return bridge->runKeepingAwake(std::move(task));
        };
        return std::make_shared<sync::SyncEngine>(std::move(inputs));
    });
    registry.registerLazySingleton<kestrune_sync::SettingsSyncTracker>([](R& r) {
        auto tracker = std::make_shared<kestrune_sync::SettingsSyncTracker>();
        auto engine = r.resolve<sync::SyncEngine>();
        tracker->attach(engine->settings());
        // The tracker hears the engine's settings for as long as it lives.
        return std::shared_ptr<kestrune_sync::SettingsSyncTracker>(
            std::make_shared<std::pair<std::shared_ptr<sync::SyncEngine>,
                                       std::shared_ptr<kestrune_sync::SettingsSyncTracker>>>(engine, tracker),
            tracker.get());
    });
    registry.registerLazySingleton<kestrune_sync::FirstPullGuard>(
        [](R& r) { return std::make_shared<kestrune_sync::FirstPullGuard>(r.resolve<sync::SyncEngine>()); });
    registry.registerLazySingleton<kestrune_sync::SyncCoordinator>(
        [](R& r) { return std::make_shared<kestrune_sync::SyncCoordinator>(r.resolve<sync::SyncEngine>()); });
}

}  // namespace pebbla::shell
