#pragma once

#include "shell/service_registry.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <memory>
#include <tuple>
#include <utility>

class QWidget;

namespace pebbla::embedding {
class Messenger;
}

namespace pebbla::shell {

// What the host hands the App: its main window and the App's side of the channel link.
struct HostServices {
    QWidget* window = nullptr;
    embedding::Messenger* messenger = nullptr;
};

// The application's folders: application support (the notes database, the developer data) and the
// system's temporary folder.
class AppFolders {
  public:
    // "$XDG_DATA_HOME/Pebbla"; empty when the system names no data folder.
    QString applicationSupport() const;
    QString temporary() const;
    // Developer builds: where the file-backed stores keep their files.
    QString developerData() const;
};

// Where the notes database lives.
class DatabaseLocation {
  public:
    QString notesDatabasePath() const;
};

// Registers the platform layer, then the app layer, of the rows whose subsystems exist. Nothing is
// built here; every service is built when first resolved.
void configureServices(ServiceRegistry& registry, HostServices host);
void registerPlatformServices(ServiceRegistry& registry, HostServices host);
void registerAppServices(ServiceRegistry& registry);
// Voice dictation: providers and transcription, the recorder of this computer, the gate and the controller.
// Developer builds take the API base override and the recorder choice from the environment.
void registerDictationServices(ServiceRegistry& registry);
// Private-note access, local authentication and the auto-hide (shell/privacy_services.cpp).
void registerPrivacyServices(ServiceRegistry& registry);
// The account service and the sync engine, with the start-up fronts over it (shell/sync_services.cpp).
void registerSyncServices(ServiceRegistry& registry);
// Developer builds replace the keychain, the clipboard and the launcher with file-backed stand-ins; the
// delivered build contains none of them and this does nothing.
void registerDeveloperReplacements(ServiceRegistry& registry);
// Developer builds, right after the services are registered: makes the developer data folder (0700, as
// its parent), then plants the developer seed named by PEBBLA_DEV_SEED_FILE into the file-backed session
// store. True when it planted a session; throws for a malformed seed, which ends the start of the
// developer build. The delivered build does nothing and answers false.
QCoro::Task<bool> plantDeveloperSeed(ServiceRegistry& registry);
// Developer builds: the host keeps the computer awake for the whole run ("Pebbla: build de prova"),
// begun without waiting and never ended. The delivered build does nothing.
void beginDeveloperKeepAwake(ServiceRegistry& registry);
inline const QString kDeveloperKeepAwakeReason = QStringLiteral("Pebbla: build de prova");

// The end of the process, after the event loop stopped: the database stops taking jobs and finishes the
// queued ones while everything they use still exists, their waiters are resumed, and then the registry
// destroys its services, the last built first.
void shutDownServices(ServiceRegistry& registry);

// A product that keeps the services it was built from alive as long as itself, so a factory's cheap
// object over shared singletons never holds a dangling reference.
template <typename T, typename... Inputs>
std::shared_ptr<T> buildOver(std::shared_ptr<Inputs>... inputs) {
    struct Holder {
        explicit Holder(std::shared_ptr<Inputs>... in) : held(in...), value(*in...) {}
        std::tuple<std::shared_ptr<Inputs>...> held;
        T value;
    };
    auto holder = std::make_shared<Holder>(std::move(inputs)...);
    return std::shared_ptr<T>(holder, &holder->value);
}

// A product built apart (a derived type, a constructor buildOver cannot call) that keeps the services it
// refers to alive as long as itself.
template <typename T, typename U, typename... Inputs>
std::shared_ptr<T> buildHolding(std::shared_ptr<U> product, std::shared_ptr<Inputs>... inputs) {
    auto keep =
        std::make_shared<std::tuple<std::shared_ptr<U>, std::shared_ptr<Inputs>...>>(product, inputs...);
    return std::shared_ptr<T>(keep, static_cast<T*>(product.get()));
}
template <typename U, typename... Inputs>
std::shared_ptr<U> buildHolding(std::shared_ptr<U> product, std::shared_ptr<Inputs>... inputs) {
    return buildHolding<U, U>(std::move(product), std::move(inputs)...);
}

}  // namespace pebbla::shell
