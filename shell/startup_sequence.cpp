#include "shell/startup_sequence.h"

#include "pebbla_build_switches.h"

#include "dictation/recordings_folder.h"
#include "kits/brisquel/theme/bq_theme.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "kits/varnholt/window/vh_window.h"
#include "kits/varnholt/window/vh_window_chrome.h"
#include "l10n/date_format.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/log.h"
#include "platform/runtime/log_areas.h"
#include "platform/runtime/scheduler.h"
#include "settings/font_licences.h"
#include "settings/settings_store.h"
#include "settings/startup_appearance.h"
#include "shell/app_root.h"
#include "shell/computer_name.h"
#include "shell/first_paint.h"
#include "shell/host_channels.h"
#include "shell/service_modules.h"
#include "shell/service_registry.h"
#include "shell/startup_services.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QPointer>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <exception>

namespace pebbla::shell {

QElapsedTimer& launchStopwatch() {
    static QElapsedTimer stopwatch;
    return stopwatch;
}

namespace {

void watchForReadyFrame(AppRoot* root) {
    if (!qEnvironmentVariableIsSet(kStartupMarkVariable)) return;
    auto mark = [root] {
        if (root->status() != AppRootStatus::ready || !root->screen()) return;
        // A home page that loads a board tells when the board has painted it: a second line.
        onSignalOnce(root->screen(), "boardPainted()",
                     runtime::guarded(runtime::area::app, u"marca do primeiro mural", [] {
                         std::printf("pebbla-startup-mark first-board-ms=%lld\n",
                                     static_cast<long long>(launchStopwatch().elapsed()));
                         std::fflush(stdout);
                     }));
        // Printed once the ready screen's first frame is out.
        afterFirstPaint(root->screen(), runtime::guarded(runtime::area::app, u"marca do primeiro quadro", [] {
                            std::printf("pebbla-startup-mark first-frame-ms=%lld\n",
                                        static_cast<long long>(launchStopwatch().elapsed()));
                            std::fflush(stdout);
                        }));
    };
    QObject::connect(
        root, &AppRoot::statusChanged, root,
        runtime::guarded(runtime::area::app.toString(), QStringLiteral("marca do primeiro quadro"),
                         [mark](AppRootStatus) { mark(); }));
    mark();
}

// The window's colour before its first frame: the seeds' theme as it stands now.
void paintBackgroundEarly(QWidget* window, const settings::StartupAppearance& seeds,
                          const AccessibilityFlags& flags, bool systemDark) {
    const brisquel::BqPalette palette = startupBackgroundPalette(
        seeds, runtime::systemClock(),
        systemDark ? brisquel::BqBrightness::dark : brisquel::BqBrightness::light, flags.increaseContrast);
    QPalette qt = window->palette();
    qt.setColor(QPalette::Window, palette.background.toQColor());
    window->setPalette(qt);
    window->setAutoFillBackground(true);
}

}  // namespace

QCoro::Task<bool> runStartupSequence(ServiceRegistry& registry, QWidget* mainWindow,
                                     embedding::Messenger* messenger) {
    // 1-2: the toolkit exists (the host made the application object); the stopwatch starts now.
    launchStopwatch().start();
    const QPointer<QWidget> window(mainWindow);

    // 4: the computer's name, for the device descriptor (none on failure; start-up goes on).
    {
        auto reading = readComputerName();
        setComputerName(co_await std::move(reading));
    }

    // 6: every registration before anything is built.
    registerStartupServices(registry);

    // 7: a developer build signs itself in from its seed before anything reads the session. A seed that
    // cannot be used ends the start of the build: a run that was meant to be signed in must not go on
    // signed out.
    if constexpr (build::developerBuild) {
        std::exception_ptr refused;
        try {
            auto planting = plantDeveloperSeed(registry);
            co_await std::move(planting);
        } catch (...) {
            refused = std::current_exception();
        }
        if (refused) {
            runtime::logFailure(runtime::area::conta, u"a semente de prova foi recusada", refused);
            // Queued: start-up may still be running before the event loop, which would lose the exit.
            QMetaObject::invokeMethod(
                qApp, [] { QCoreApplication::exit(kSeedRefusedExitCode); }, Qt::QueuedConnection);
            co_return false;
        }
    }

    // 9: leftover recordings go alongside the remaining steps.
    QThreadPool::globalInstance()->start([folder = dictation::runtimeTemporaryFolder()] {
        runtime::runGuarded(runtime::area::ditado, u"limpeza das gravações",
                            [&] { dictation::purgeDictationRecordings([&] { return folder; }); });
    });

    // 10: a developer build keeps the computer awake for its whole run.
    if constexpr (build::developerBuild) beginDeveloperKeepAwake(registry);

    // 11-13: fonts come only from the kit's own files (nothing is fetched); their licences are listed for
    // the credits; the Esperanto date data is in place before the first date is formatted.
    settings::registerFontLicences();
    l10n::registerEsperantoDateFormats();

    // 14: the start settings, each with its own fallback.
    const settings::StartupAppearance seeds =
        settings::readStartupAppearance(*registry.resolve<settings::SettingsStore>());

    // 15: the chosen family in the four weights, so the first frame needs no font swap. The other two
    // families are parsed only when something shows them (the font choice of the settings).
    brisquel::BqFonts::ensureFamilyLoaded(seeds.fontFamily);
    for (const int weight : {400, 500, 600, 700}) {
        const brisquel::BqTextStyle& style =
            brisquel::BqTypography::cachedWeightedStyle(seeds.fontFamily, weight);
        QFontMetricsF(style.font).height();
    }

    // 16: the saved layout (the default one when nothing valid is stored).
    auto layoutPrefs = registry.resolve<varnholt::WindowLayoutPrefs>();
    auto loading = layoutPrefs->load();
    const varnholt::VhWindowLayout layout = co_await std::move(loading);
    if (!window) co_return false;

    // 18: build-time overrides merged with what the host reports, now and on every change. Asked before
    // the window is shown: with theme mode "system" the first frame needs the desktop's brightness, or a
    // dark desktop would see a light frame first.
    const auto accessibility = registry.resolve<AccessibilityFlagsHolder>();
    const auto brightness = registry.resolve<SystemBrightness>();
    {
        auto query = registry.resolve<AppearanceChannelClient>()->listenAndQuery(*accessibility, *brightness);
        co_await std::move(query);
    }
    if (!window) co_return false;

    // The first frame the window manager shows is already the theme's background, not white.
    paintBackgroundEarly(window, seeds, accessibility->value(), brightness->dark());
    // The frameless window's invisible edge margin hands resizing to the window manager.
    new varnholt::VhEdgeResizer(window);

    // 17: bounds, sizes, title and the hidden title bar; the window is shown and focused.
    auto vhWindow = registry.resolve<varnholt::VhWindow>();
    auto settingUp = vhWindow->setUp(layout.bounds, QSizeF(1280, 820), QSizeF(900, 600),
                                     QStringLiteral("Pebbla"), varnholt::VhTitleBarStyle::hidden, messenger);
    co_await std::move(settingUp);
    if (!window) co_return false;

    // 19: the root view; the toolkit schedules the first frame.
    auto* root = new AppRoot(registry, seeds, layout, *vhWindow, *accessibility, runtime::systemClock(),
                             runtime::systemScheduler(), window);
    root->setSystemBrightness(brightness->dark() ? brisquel::BqBrightness::dark
                                                 : brisquel::BqBrightness::light);
    QObject::connect(brightness.get(), &SystemBrightness::changed, root,
                     runtime::guarded(runtime::area::app.toString(),
                                      QStringLiteral("falha ao seguir o sistema"), [root](bool dark) {
                                          root->setSystemBrightness(dark ? brisquel::BqBrightness::dark
                                                                         : brisquel::BqBrightness::light);
                                      }));
    if (!window->layout()) {
        auto* fill = new QVBoxLayout(window);
        fill->setContentsMargins(0, 0, 0, 0);
    }
    window->layout()->addWidget(root);
    // The frameless window's own controls stay above the screens.
    for (QWidget* controls : window->findChildren<varnholt::VhWindowControls*>(Qt::FindDirectChildrenOnly))
        controls->raise();
    root->show();
    watchForReadyFrame(root);
    co_return true;
}

}  // namespace pebbla::shell
