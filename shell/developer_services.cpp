#include "platform/vault/file_vault.h"
#include "shell/clipboard_service.h"
#include "shell/link_launcher.h"
#include "shell/service_modules.h"

namespace pebbla::shell {

// Developer builds keep their secrets, clipboard and opened links in files of the developer data folder, so
// an automated run needs no keyring and opens nothing outside.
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
}

}  // namespace pebbla::shell
