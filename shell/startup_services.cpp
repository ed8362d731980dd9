#include "shell/startup_services.h"

#include "data/use_cases.h"
#include "kestrune_sync/engine/sync_fronts.h"
#include "platform/preferences/preference_store.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/scheduler.h"
#include "platform/vault/secret_vault.h"
#include "settings/settings_state.h"
#include "settings/settings_store.h"
#include "shell/board_preparation.h"
#include "shell/service_registry.h"

namespace pebbla::shell {

namespace {

template <typename T, typename Build>
void lazyUnlessThere(ServiceRegistry& registry, Build build) {
    if (!registry.isRegistered<T>()) registry.registerLazySingleton<T>(std::move(build));
}
template <typename T, typename Build>
void factoryUnlessThere(ServiceRegistry& registry, Build build) {
    if (!registry.isRegistered<T>()) registry.registerFactory<T>(std::move(build));
}

// A product that keeps the shared services it refers to alive for as long as it lives itself.
template <typename T, typename... Inputs>
std::shared_ptr<T> holding(std::shared_ptr<T> product, std::shared_ptr<Inputs>... inputs) {
    auto keep =
        std::make_shared<std::tuple<std::shared_ptr<T>, std::shared_ptr<Inputs>...>>(product, inputs...);
    return std::shared_ptr<T>(keep, product.get());
}

}  // namespace

void registerStartupServices(ServiceRegistry& r) {
    using R = ServiceRegistry;
    lazyUnlessThere<runtime::Scheduler>(
        r, [](R&) { return std::shared_ptr<runtime::Scheduler>(&runtime::systemScheduler(), [](auto*) {}); });

    // Settings.
    lazyUnlessThere<kestrune_sync::SettingsSyncTracker>(
        r, [](R&) { return std::make_shared<kestrune_sync::SettingsSyncTracker>(); });
    factoryUnlessThere<settings::SettingsStore>(r, [](R& r) {
        auto preferences = r.resolve<platform::PreferenceStore>();
        auto vault = r.resolve<platform::SecretVault>();
        auto tracker = r.resolve<kestrune_sync::SettingsSyncTracker>();
        return holding(std::make_shared<settings::SettingsStore>(*preferences, vault.get(), tracker.get()),
                       preferences, vault, tracker);
    });
    // One settings state for the whole app: the root's themes and locale, the window and the settings
    // dialog all follow it, so what the dialog saves and reloads reaches the window at once.
    lazyUnlessThere<settings::SettingsBloc>(r, [](R& r) {
        auto store = r.resolve<settings::SettingsStore>();
        auto clock = r.resolve<runtime::Clock>();
        return holding(std::make_shared<settings::SettingsBloc>(*store, *clock), store, clock);
    });

    // The board preparation's purge, with its 10 s limit.
    factoryUnlessThere<StartupTrashPurge>(r, [](R& r) {
        return std::make_shared<StartupTrashPurge>(r.resolve<data::TrashPurgeUseCase>(),
                                                   *r.resolve<runtime::Scheduler>());
    });

    // Sync: fronts without an engine, unless the sync services registered theirs.
    lazyUnlessThere<kestrune_sync::FirstPullGuard>(
        r, [](R&) { return std::make_shared<kestrune_sync::FirstPullGuard>(); });
    lazyUnlessThere<kestrune_sync::SyncCoordinator>(
        r, [](R&) { return std::make_shared<kestrune_sync::SyncCoordinator>(); });
}

}  // namespace pebbla::shell
