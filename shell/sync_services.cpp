#include "kestrune_sync/engine/account_sync_link.h"
#include "kestrune_sync/engine/sync_fronts.h"
#include "settings/settings_keys.h"
#include "shell/host_channels.h"
#include "shell/service_modules.h"

namespace pebbla::shell {

namespace {

using R = ServiceRegistry;

QStringList syncedKeys() {
    QStringList keys;
    for (const QString& key : settings::syncedSettingKeys()) keys.push_back(key);
    return keys;
}

}  // namespace

// The sync engine over the app's database, clock and outbox recorder and the account's calls, and the
// start-up fronts that hand over to it.
void registerSyncServices(ServiceRegistry& registry) {
    registry.registerLazySingleton<sync::SyncAccount>([](R& r) -> std::shared_ptr<sync::SyncAccount> {
        return std::make_shared<sync::AccountSyncLink>(r.resolve<sync::AccountCalls>());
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
