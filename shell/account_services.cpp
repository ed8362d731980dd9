/*
 * Wires the account services into the registry as factories that resolve what they need from the
 * registry when they run. Resolving the account service therefore pulls in the API client, session
 * store, device descriptor, both sign-in providers and photo cache. The order of the rows here
 * does not matter, but AppFolders, LinkLauncher and runtime::Clock are not registered here and
 * must be available by the time a factory asks for them.
 */
#include "shell/account_services.h"

#include "kestrune_sync/account/account_service.h"
#include "kestrune_sync/account/device_name_directory.h"
#include "kestrune_sync/account/google_desktop_sign_in.h"
#include "kestrune_sync/account/server_settings.h"
#include "kestrune_sync/account/session_store.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/scheduler.h"
#include "shell/computer_name.h"
#include "shell/link_launcher.h"
#include "shell/service_modules.h"

#include <QSysInfo>

namespace pebbla::shell {

namespace {

// Both providers are registered under the same type, so the key alone tells them apart;
// registration and resolve must use the same one.
const QString kGoogle = QStringLiteral("google");
const QString kApple = QStringLiteral("apple");

}  // namespace

void registerAccountServices(ServiceRegistry& registry) {
    using R = ServiceRegistry;
    using namespace pebbla::sync;
    registry.registerLazySingleton<ServerApiSettings>(
        [](R&) { return std::make_shared<ServerApiSettings>(ServerApiSettings::fromBuild()); });
    registry.registerLazySingleton<GoogleDesktopSettings>(
        [](R&) { return std::make_shared<GoogleDesktopSettings>(GoogleDesktopSettings::fromBuild()); });
    registry.registerLazySingleton<AccountApiClient>([](R& r) {
        const auto settings = r.resolve<ServerApiSettings>();
        return std::make_shared<AccountApiClient>(
            ApiClientConfig{.baseUrl = settings->baseUrl, .timeout = settings->timeout});
    });
    registry.registerLazySingleton<SessionStore>([](R&) { return std::make_shared<KeychainSessionStore>(); });
    // Built once, from the name start-up read before anything was registered.
    registry.registerLazySingleton<DeviceDescriptor>([](R&) {
        return std::make_shared<DeviceDescriptor>(
            DeviceDescriptor::forThisDevice(computerName(), QSysInfo::machineHostName()));
    });
    registry.registerLazySingleton<SignInProvider>(
        [](R& r) -> std::shared_ptr<SignInProvider> {
            GoogleDesktopSignIn::Inputs inputs;
            inputs.settings = *r.resolve<GoogleDesktopSettings>();
            // Held weakly so that the sign-in provider does not keep the launcher alive.
            std::weak_ptr<LinkLauncher> launcher = r.resolve<LinkLauncher>();
            inputs.openUrl = [launcher](QUrl url) -> QCoro::Task<bool> {
                // The capture is read before the first suspension. After that the coroutine relies
                // on this local, which keeps the launcher alive until the opening has finished. A
                // launcher that is already gone gives false, as a result and not an exception.
                const std::shared_ptr<LinkLauncher> alive = launcher.lock();
                if (!alive) co_return false;
                auto opening = alive->openLink(std::move(url));
                co_return co_await std::move(opening);
            };
            return std::make_shared<GoogleDesktopSignIn>(std::move(inputs));
        },
        kGoogle);
    registry.registerLazySingleton<SignInProvider>(
        [](R&) -> std::shared_ptr<SignInProvider> { return std::make_shared<AppleSignInProvider>(); },
        kApple);
    registry.registerLazySingleton<ProfilePhotoCache>([](R& r) {
        return std::make_shared<ProfilePhotoCache>(r.resolve<AppFolders>()->applicationSupport());
    });
    registry.registerLazySingleton<AccountService>([](R& r) {
        AccountService::Inputs inputs;
        inputs.api = r.resolve<AccountApiClient>();
        inputs.store = r.resolve<SessionStore>();
        inputs.device = *r.resolve<DeviceDescriptor>();
        // The providers fill separate slots, and both are resolved here, even if the user signs in
        // with just one.
        inputs.google = r.resolve<SignInProvider>(kGoogle);
        inputs.apple = r.resolve<SignInProvider>(kApple);
        inputs.photos = r.resolve<ProfilePhotoCache>();
        return std::make_shared<AccountService>(std::move(inputs));
    });
    // What the sync engine sees of the account: the same service.
    registry.registerLazySingleton<AccountCalls>(
        [](R& r) -> std::shared_ptr<AccountCalls> { return r.resolve<AccountService>(); });
    registry.registerLazySingleton<DeviceNameDirectory>([](R& r) {
        auto directory =
            std::make_shared<DeviceNameDirectory>(r.resolve<AccountService>(), *r.resolve<runtime::Clock>());
        // Started inside the factory, so whoever resolves the directory gets it already started
        // and need not call start.
        directory->start();
        return directory;
    });
}

}  // namespace pebbla::shell
