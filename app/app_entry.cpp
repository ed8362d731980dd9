#include "app/app_entry.h"

#include "platform/embedding/messenger.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log_areas.h"
#include "shell/home/home_services.h"
#include "shell/service_modules.h"
#include "shell/service_registry.h"
#include "shell/startup_sequence.h"

#ifdef PEBBLA_WITH_DEVELOPER_HARNESS
#include "devhooks/dev_harness.h"
#include "devhooks/menu_recorder.h"
#endif

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

namespace {

using namespace pebbla;

// What the App keeps for the life of the process: its services. They are torn down when the event loop
// has stopped, before the host's window and application object go.
struct AppRuntime {
    shell::ServiceRegistry registry;
};

// Start-up, and in a harness build the developer extensions at its very end, once the window is shown.
QCoro::Task<void> start(shell::ServiceRegistry& registry, QWidget* window, embedding::Messenger* messenger) {
#ifdef PEBBLA_WITH_DEVELOPER_HARNESS
    // Before anything builds a menu, so the recorder sees every list the app sets.
    auto menus = std::make_shared<devhooks::MenuRecorder>();
    shell::installPlatformMenuDelegate(menus);
#endif
    auto starting = shell::runStartupSequence(registry, window, messenger);
    [[maybe_unused]] const bool started = co_await std::move(starting);
#ifdef PEBBLA_WITH_DEVELOPER_HARNESS
    const QPointer<QWidget> alive(window);
    if (started && alive) devhooks::startDeveloperHarness(registry, window, messenger, menus);
#endif
}

}  // namespace

extern "C" int pebblaAppMain(pebbla::embedding::HostContext* context) {
    if (!context || !context->window || !context->messenger) return 2;
    context->window->setObjectName(QStringLiteral("pebbla-main-window"));

    auto* app = new AppRuntime;
    const bool configured = runtime::runGuarded(runtime::area::app, u"falha ao registrar os serviços", [&] {
        shell::configureServices(app->registry, {context->window, context->messenger});
        shell::registerHomeServices(app->registry);
    });
    if (!configured) {
        delete app;
        return 3;
    }
    // After the event loop has stopped and before the host's window goes: the database finishes its
    // queued jobs while their services exist, then the services go, the last built first.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [app] {
        runtime::runGuarded(runtime::area::app, u"falha ao encerrar",
                            [&] { shell::shutDownServices(app->registry); });
        delete app;
    });

    runtime::startDetached(runtime::area::app.toString(), QStringLiteral("falha ao iniciar"),
                           start(app->registry, context->window, context->messenger));
    return 0;
}
