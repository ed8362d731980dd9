#include "kestrune_sync/account/dev_seed.h"
#include "kestrune_sync/account/device_name_directory.h"
#include "kestrune_sync/account/json_file_session_store.h"
#include "kestrune_sync/account/server_settings.h"
#include "pebbla_build_switches.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/log_areas.h"
#include "platform/vault/file_vault.h"
#include "settings/local_auth.h"
#include "shell/clipboard_service.h"
#include "shell/dev_device_names.h"
#include "shell/host_channels.h"
#include "shell/link_launcher.h"
#include "shell/service_modules.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace pebbla::shell {

namespace {

// A value the developer's environment gives, else the build's.
QString fromEnvironment(const char* name, const QString& fallback) {
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

}  // namespace

// Developer builds keep their secrets, clipboard, opened links and session in files of the developer data
// folder, so an automated run needs no keyring and opens nothing outside; local authentication answers a
// fixed outcome, and the server comes from the environment.
void registerDeveloperReplacements(ServiceRegistry& registry) {
    registry.registerLazySingleton<platform::SecretVault>([](ServiceRegistry& r) {
        return std::make_shared<platform::FileSecretVault>(r.resolve<AppFolders>()->developerData() +
                                                           QStringLiteral("/secrets.json"));
    });
    registry.registerLazySingleton<ClipboardService>([](ServiceRegistry& r) {
        return std::make_shared<FileClipboard>(r.resolve<AppFolders>()->developerData() +
                                               QStringLiteral("/clipboard.txt"));
    });
    registry.registerLazySingleton<LinkLauncher>([](ServiceRegistry& r) {
        return std::make_shared<LauncherLog>(r.resolve<AppFolders>()->developerData() +
                                             QStringLiteral("/launcher.log"));
    });
    // The session and the device id in the developer data folder, so an automated run needs no keyring;
    // the start-up plants the developer seed into it (plantDeveloperSeed).
    registry.registerLazySingleton<sync::SessionStore>([](ServiceRegistry& r) {
        return std::make_shared<sync::JsonFileStore>(r.resolve<AppFolders>()->developerData() +
                                                     QStringLiteral("/session.json"));
    });
    // The server and the OAuth client are chosen at run time, for example the local test server.
    registry.registerLazySingleton<sync::ServerApiSettings>([](ServiceRegistry&) {
        auto settings = std::make_shared<sync::ServerApiSettings>(sync::ServerApiSettings::fromBuild());
        settings->baseUrl = fromEnvironment("PEBBLA_SERVER_BASE_URL", settings->baseUrl);
        return settings;
    });
    registry.registerLazySingleton<sync::GoogleDesktopSettings>([](ServiceRegistry&) {
        auto settings =
            std::make_shared<sync::GoogleDesktopSettings>(sync::GoogleDesktopSettings::fromBuild());
        settings->clientId = fromEnvironment("PEBBLA_GOOGLE_DESKTOP_CLIENT_ID", settings->clientId);
        settings->clientSecret =
            fromEnvironment("PEBBLA_GOOGLE_DESKTOP_CLIENT_SECRET", settings->clientSecret);
        settings->authorizationEndpoint =
            fromEnvironment("PEBBLA_GOOGLE_AUTHORIZATION_ENDPOINT", settings->authorizationEndpoint);
        settings->tokenEndpoint = fromEnvironment("PEBBLA_GOOGLE_TOKEN_ENDPOINT", settings->tokenEndpoint);
        return settings;
    });
    // The account's device names with a table in front, which the remote-change hook fills for the device
    // it simulates.
    registry.registerLazySingleton<board::DeviceNameLookup>([](ServiceRegistry& r) {
        std::weak_ptr<sync::DeviceNameDirectory> directory = r.resolve<sync::DeviceNameDirectory>();
        return std::make_shared<DevDeviceNames>([directory](const QString& id) -> std::optional<QString> {
            const auto alive = directory.lock();
            return alive ? alive->name(id) : std::nullopt;
        });
    });
    // The outcome is fixed when the app is built; the configuration refuses a name that is no outcome.
    registry.registerLazySingleton<settings::LocalAuthService>([](ServiceRegistry&) {
        const auto outcome = settings::devAuthOutcomeFromText(QString::fromUtf8(build::devAuthOutcome));
        return std::make_shared<settings::ScriptedLocalAuth>(
            outcome.value_or(settings::DevAuthOutcome::pass));
    });
}

// The seed comes from the file PEBBLA_DEV_SEED_FILE names (0600, read at run time, never from the command
// line or built in, since it holds a live refresh token); no variable or a blank file means no seed.
QCoro::Task<bool> plantDeveloperSeed(ServiceRegistry& registry) {
    // The folder of every developer file: the session, the vault, the clipboard and the logs.
    const QString folder = registry.resolve<AppFolders>()->developerData();
    if (folder.isEmpty() || !QDir().mkpath(folder) ||
        ::chmod(QFile::encodeName(folder).constData(), 0700) != 0)
        throw sync::SessionFileException(QStringLiteral("developer folder"));
    const auto store = std::dynamic_pointer_cast<sync::JsonFileStore>(registry.resolve<sync::SessionStore>());
    if (!store) co_return false;
    std::optional<sync::DevSeed> seed = sync::readDevSeedFile(qEnvironmentVariable("PEBBLA_DEV_SEED_FILE"));
    if (!seed) co_return false;
    auto planting = sync::applyDevSessionSeed(*store, std::move(*seed), *registry.resolve<runtime::Clock>());
    co_return co_await std::move(planting);
}

void beginDeveloperKeepAwake(ServiceRegistry& registry) {
    // The token is dropped: the activity lasts until the process ends.
    runtime::startDetached(runtime::area::sistema.toString(),
                           QStringLiteral("falha ao pedir para não dormir"),
                           [](std::shared_ptr<ActivityClient> client) -> QCoro::Task<void> {
                               auto beginning = client->begin(kDeveloperKeepAwakeReason);
                               (void)(co_await std::move(beginning));
                           }(registry.resolve<ActivityClient>()));
}

}  // namespace pebbla::shell
