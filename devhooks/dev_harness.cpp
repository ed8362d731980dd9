#include "devhooks/dev_harness.h"

#include "devhooks/dev_transport.h"
#include "kits/varnholt/window/vh_window.h"
#include "platform/runtime/log.h"
#include "shell/close_guards.h"
#include "shell/service_modules.h"
#include "shell/service_registry.h"

#include <QDir>
#include <QHostAddress>
#include <QWidget>

namespace pebbla::devhooks {

DevHarness::DevHarness(QObject* parent)
    : QObject(parent), transport_(std::make_unique<DevTransport>(extensions_, this)) {}

DevHarness::~DevHarness() = default;

bool DevHarness::start(const QString& dataFolder) {
    QHostAddress address(QHostAddress::LocalHost);
    if (const QString asked = qEnvironmentVariable("PEBBLA_DEV_ADDRESS"); !asked.isEmpty())
        address = QHostAddress(asked);
    bool portOk = true;
    const QString portText = qEnvironmentVariable("PEBBLA_DEV_PORT");
    const uint port = portText.isEmpty() ? 0 : portText.toUInt(&portOk);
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

void startDeveloperHarness(shell::ServiceRegistry& registry, QWidget* mainWindow,
                           embedding::Messenger* messenger) {
    const QString dataFolder = registry.resolve<shell::AppFolders>()->developerData();
    // Lives as long as the application object; extensions are never unregistered.
    auto* harness = new DevHarness(qApp);

    auto window = std::make_shared<WindowHookContext>();
    window->dataFolder = dataFolder;
    window->mainWindow = mainWindow;
    window->window = registry.resolve<varnholt::VhWindow>();
    window->closeGuards = registry.resolve<shell::CloseGuards>();
    window->messenger = messenger;
    window->flushers = std::make_shared<FlushersLog>(dataFolder + QStringLiteral("/flushers.log"));
    DevServiceExtensions::registerWindow(harness->extensions(), window);
    DevServiceExtensions::registerBoard(harness->extensions());
    DevServiceExtensions::registerEditor(harness->extensions(), window);
    DevServiceExtensions::registerUiAndFiles(harness->extensions());

    harness->start(dataFolder);
}

}  // namespace pebbla::devhooks
