#include "app/app_entry.h"

#include "kits/brisquel/bq_style.h"
#include "kits/brisquel/bq_theme.h"
#include "kits/varnholt/vh_widget_window.h"
#include "kits/varnholt/vh_window.h"
#include "kits/varnholt/vh_window_chrome.h"
#include "kits/varnholt/vh_window_records.h"
#include "platform/embedding/messenger.h"
#include "platform/runtime/boundary.h"
#include "shell/close_guards.h"
#include "shell/host_channels.h"
#include "shell/input_areas.h"
#include "shell/service_modules.h"
#include "shell/service_registry.h"
#include "shell/window_bounds_saver.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace {

using namespace pebbla;

const QString kArea = QStringLiteral("app");

// What the App keeps for the life of the process: its services and the window's persistence. It is
// torn down when the event loop has stopped, before the host's window and application object go.
struct AppRuntime {
    shell::ServiceRegistry registry;
    std::shared_ptr<shell::WindowBoundsSaver> boundsSaver;
};

// The window's own title strip with its controls, over the content that exists so far.
void buildChrome(QWidget& window, varnholt::VhNativeWindowSystem& system, varnholt::VhWindow& vhWindow) {
    const auto current = system.current();
    auto* native = dynamic_cast<varnholt::VhWidgetNativeWindow*>(current.get());
    if (!native) return;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* strip = new QWidget(&window);
    strip->setObjectName(QStringLiteral("window-title-strip"));
    strip->setFixedHeight(static_cast<int>(varnholt::VhWindow::kTitleStripHeight) + 16);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(8, 0, 8, 0);
    row->addStretch();
    row->addWidget(new varnholt::VhWindowControls(native, strip));
    column->addWidget(strip);
    // The strip stands where the hidden title bar would be, so it moves and zooms the window like one.
    new shell::TitleBarDragArea(strip, vhWindow);
    column->addStretch();
    new varnholt::VhEdgeResizer(&window);
}

QCoro::Task<void> startShell(AppRuntime* app, QPointer<QWidget> window) {
    auto& registry = app->registry;
    const auto prefs = registry.resolve<varnholt::WindowLayoutPrefs>();
    auto loading = prefs->load();
    const varnholt::VhWindowLayout layout = co_await std::move(loading);

    const auto vhWindow = registry.resolve<varnholt::VhWindow>();
    const auto guards = registry.resolve<shell::CloseGuards>();
    guards->attach();
    // Created before the window is placed, so the first bounds after start-up are saved too.
    app->boundsSaver = std::make_shared<shell::WindowBoundsSaver>(layout, prefs, *vhWindow);
    const std::weak_ptr<shell::WindowBoundsSaver> saver = app->boundsSaver;
    guards->addFlushGuard([saver]() -> QCoro::Task<bool> {
        const auto alive = saver.lock();
        if (!alive) co_return true;
        auto saving = alive->saveBoundsBeforeExit();
        co_return co_await std::move(saving);
    });

    if (window) buildChrome(*window, *registry.resolve<varnholt::VhNativeWindowSystem>(), *vhWindow);
    auto placing =
        vhWindow->setUp(layout.bounds, QSizeF(1280, 820), QSizeF(900, 600), QStringLiteral("Pebbla"),
                        varnholt::VhTitleBarStyle::hidden, registry.resolve<embedding::Messenger>().get());
    co_await std::move(placing);

    const auto appearance = registry.resolve<shell::AppearanceChannelClient>();
    auto asking = appearance->listenAndQuery(*registry.resolve<shell::AccessibilityFlagsHolder>(),
                                             *registry.resolve<shell::SystemBrightness>());
    co_await std::move(asking);
}

}  // namespace

extern "C" int pebblaAppMain(pebbla::embedding::HostContext* context) {
    if (!context || !context->window || !context->messenger) return 2;
    context->window->setObjectName(QStringLiteral("pebbla-main-window"));

    auto* app = new AppRuntime;
    const bool configured = runtime::runGuarded(kArea, u"falha ao registrar os serviços", [&] {
        shell::configureServices(app->registry, {context->window, context->messenger});
    });
    if (!configured) {
        delete app;
        return 3;
    }
    // After the event loop has stopped and before the host's window goes: the database finishes its
    // queued jobs while their services exist, then the services go, the last built first.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [app] {
        runtime::runGuarded(kArea, u"falha ao encerrar", [&] {
            if (app->boundsSaver) app->boundsSaver->dispose();
            app->boundsSaver.reset();
            shell::shutDownServices(app->registry);
        });
        delete app;
    });

    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        using namespace pebbla::brisquel;
        applyThemeToApplication(*application,
                                ThemeBuilder::buildTheme(
                                    BqBrightness::light, BqFontFamily::notoSans,
                                    ThemeBuilder::paletteFor(BqBrightness::light, BqThemeVariant::standard)));
    }
    runtime::startDetached(kArea, QStringLiteral("falha ao abrir a janela"),
                           startShell(app, QPointer<QWidget>(context->window)));
    return 0;
}
