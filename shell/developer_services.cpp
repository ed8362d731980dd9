#include "pebbla_build_switches.h"
#include "platform/vault/file_vault.h"
#include "settings/local_auth.h"
#include "shell/clipboard_service.h"
#include "shell/link_launcher.h"
#include "shell/service_modules.h"

namespace pebbla::shell {

// Developer builds keep their secrets, clipboard and opened links in files of the developer data folder, so
// an automated run needs no keyring and opens nothing outside; local authentication answers a fixed outcome.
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
    // The outcome is fixed when the app is built; the configuration refuses a name that is no outcome.
    registry.registerLazySingleton<settings::LocalAuthService>([](ServiceRegistry&) {
        const auto outcome = settings::devAuthOutcomeFromText(QString::fromUtf8(build::devAuthOutcome));
        return std::make_shared<settings::ScriptedLocalAuth>(
            outcome.value_or(settings::DevAuthOutcome::pass));
    });
}

}  // namespace pebbla::shell
