/*
 * Wires the developer harness to the running app and opens it to clients. Start-up fills one
 * context per kind of hook, mostly with weak references to services resolved from the registry,
 * and hands it to the groups that register their hooks in the harness's extension registry. The
 * window, board, editor and account groups share one context, while privacy and dictation share
 * one settings-store source that a flag switches off when the application quits. Listening comes
 * last, once every group is registered.
 */
#include "devhooks/dev_harness.h"

#include "devhooks/dev_frames.h"
#include "devhooks/dev_transport.h"
#include "dictation/dictation_controller.h"
#include "dictation/dictation_gate.h"
#include "dictation/dictation_recorder.h"
#include "dictation/transcription_service.h"
#include "kestrune_sync/account/session_store.h"
#include "kits/varnholt/window/vh_window.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log.h"
#include "platform/vault/secret_vault.h"
#include "settings/privacy_auto_hide.h"
#include "settings/private_notes_access.h"
#include "settings/settings_state.h"
#include "settings/settings_store.h"
#include "settings/views/backup_flow.h"
#include "shell/close_guards.h"
#include "shell/host_channels.h"
#include "shell/service_modules.h"
#include "shell/service_registry.h"

#include <QDir>
#include <QHostAddress>
#include <QWidget>

#include <cxxabi.h>

#include <cstdlib>

namespace pebbla::devhooks {

// Demangles through the C++ ABI and falls back to the raw `type.name()` when that fails, so the
// result is never left empty by an unreadable name.
QString typeNameOf(const std::type_info& type) {
    int status = 0;
    char* plain = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    const QString name = QString::fromUtf8(status == 0 && plain ? plain : type.name());
    // `__cxa_demangle` returns malloc'ed memory that the caller owns. It is freed only after
    // `name` has taken its copy, and freeing null after a failure does nothing.
    std::free(plain);
    return name;
}

// `extensions_` is declared before `transport_`, so the registry exists when the transport
// receives it and is destroyed after the transport.
DevHarness::DevHarness(QObject* parent)
    : QObject(parent), transport_(std::make_unique<DevTransport>(extensions_, this)) {}

// Defined here because the header only forward-declares DevTransport, and deleting it through the
// unique_ptr needs the complete type.
DevHarness::~DevHarness() = default;

// Checks the port, listens, then writes the endpoint file. The first step that fails logs a line
// and ends the start, so the file is not written unless listening succeeded.
bool DevHarness::start(const QString& dataFolder) {
    QHostAddress address(QHostAddress::LocalHost);
    if (const QString asked = qEnvironmentVariable("PEBBLA_DEV_ADDRESS"); !asked.isEmpty())
        address = QHostAddress(asked);
    bool portOk = true;
    const QString portText = qEnvironmentVariable("PEBBLA_DEV_PORT");
    // An unset variable gives port 0 and leaves `portOk` true; text such as "abc" or "-1" makes it
    // false.
    const uint port = portText.isEmpty() ? 0 : portText.toUInt(&portOk);
    // The range must be checked before the cast to quint16 below, which would silently wrap: 70000
    // would become 4464.
    if (!portOk || port > 65535) {
        runtime::logRawLine(QStringLiteral("prova: a porta do harness não é um número"));
        return false;
    }
    if (!transport_->listen(address, static_cast<quint16>(port))) {
        runtime::logRawLine(QStringLiteral("prova: o harness não conseguiu escutar"));
        return false;
    }
    QDir().mkpath(dataFolder);
    if (!transport_->writeEndpointFile(endpointFilePath(dataFolder))) {
        runtime::logRawLine(QStringLiteral("prova: o arquivo do harness não foi gravado"));
        return false;
    }
    return true;
}

// `registry` is captured by reference in the settings-store source and kept as a pointer in the
// window context, so it must outlive every hook call that uses them.
void startDeveloperHarness(shell::ServiceRegistry& registry, QWidget* mainWindow,
                           embedding::Messenger* messenger, std::shared_ptr<MenuRecorder> menus) {
    const QString dataFolder = registry.resolve<shell::AppFolders>()->developerData();
    // Lives as long as the application object; extensions are never unregistered.
    auto* harness = new DevHarness(qApp);
    // The window whose frames the hooks wait for.
    setFrameWindow(mainWindow);

    auto window = std::make_shared<WindowHookContext>();
    window->dataFolder = dataFolder;
    window->mainWindow = mainWindow;
    window->window = registry.resolve<varnholt::VhWindow>();
    window->closeGuards = registry.resolve<shell::CloseGuards>();
    window->messenger = messenger;
    window->flushers = std::make_shared<FlushersLog>(dataFolder + QStringLiteral("/flushers.log"));
    window->menus = std::move(menus);
    window->services = &registry;
    DevServiceExtensions::registerWindow(harness->extensions(), window);
    DevServiceExtensions::registerBoard(harness->extensions(), window);
    DevServiceExtensions::registerEditor(harness->extensions(), window);

    auto uiHooks = std::make_shared<UiHookContext>();
    uiHooks->dataFolder = dataFolder;
    uiHooks->mainWindow = mainWindow;
    uiHooks->backup = registry.resolve<settings::BackupFlow>();
    uiHooks->fileDialogs = registry.resolve<settings::BackupDialogs>();
    DevServiceExtensions::registerUiAndFiles(harness->extensions(), uiHooks);

    auto privacyHooks = std::make_shared<PrivacyHookContext>();
    privacyHooks->autoHide = registry.resolve<settings::PrivacyAutoHide>();
    privacyHooks->access = registry.resolve<settings::PrivateNotesAccess>();
    // The services end once the event loop has stopped; from then on no hook runs, and none may reach
    // the registry.
    auto servicesUp = std::make_shared<bool>(true);
    // With `harness` as the context object, Qt drops this connection when the harness is
    // destroyed.
    QObject::connect(
        qApp, &QCoreApplication::aboutToQuit, harness,
        runtime::guarded(runtime::area::prova, u"fim dos serviços", [servicesUp] { *servicesUp = false; }));
    // After the flag falls this yields null without touching the registry, so callers must handle
    // a missing store; the privacy dump then reports its mode and offer as null.
    privacyHooks->settingsStore = [servicesUp, &registry]() -> std::shared_ptr<settings::SettingsStore> {
        return *servicesUp ? registry.resolve<settings::SettingsStore>() : nullptr;
    };
    DevServiceExtensions::registerPrivacy(harness->extensions(), privacyHooks);

    auto dictationHooks = std::make_shared<DictationHookContext>();
    dictationHooks->aiBaseOverride =
        dictation::parseApiBaseOverride(qEnvironmentVariable(dictation::kDeveloperAiBaseVariable));
    // The copied function captures the same `servicesUp` flag, so one quit signal closes the store
    // to both groups.
    dictationHooks->settingsStore = privacyHooks->settingsStore;
    dictationHooks->controller = registry.resolve<dictation::DictationController>();
    dictationHooks->gate = registry.resolve<dictation::DictationGate>();
    dictationHooks->recorder = registry.resolve<dictation::DictationRecorder>();
    dictationHooks->vault = registry.resolve<platform::SecretVault>();
    // Asks only for a session store that already exists, so starting the harness does not build
    // one. The name is taken once: a store built later leaves this field unset.
    if (const auto sessions = registry.resolveIfBuilt<sync::SessionStore>())
        dictationHooks->secureStorageType = typeNameOf(typeid(*sessions));
    std::weak_ptr<shell::MicrophoneBridge> microphone = registry.resolve<shell::MicrophoneBridge>();
    dictationHooks->microphoneStatus = [microphone]() -> QCoro::Task<QString> {
        // The locked pointer stays in the coroutine frame across the await, so the bridge cannot
        // be destroyed while its answer is pending.
        const auto bridge = microphone.lock();
        if (!bridge) throw std::runtime_error("the microphone bridge is gone");
        auto asking = bridge->status();
        co_return shell::memberName(co_await std::move(asking));
    };
    dictationHooks->microphoneChannelCalls = [] { return shell::MicrophoneBridge::channelCalls.load(); };
    DevServiceExtensions::registerDictation(harness->extensions(), dictationHooks);
    DevServiceExtensions::registerAccount(harness->extensions(), window);

    // A failed start is already logged, and the app carries on without a listening harness.
    harness->start(dataFolder);
}

}  // namespace pebbla::devhooks
