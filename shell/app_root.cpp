#include "shell/app_root.h"

#include "data/repositories.h"
#include "kestrune_sync/engine/sync_fronts.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_style.h"
#include "kits/varnholt/overlays/vh_toasts.h"
#include "kits/varnholt/window/vh_widget_window.h"
#include "kits/varnholt/window/vh_window.h"
#include "kits/varnholt/window/vh_window_chrome.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "l10n/qt_translations.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/log.h"
#include "platform/runtime/log_areas.h"
#include "settings/privacy_auto_hide.h"
#include "shell/board_preparation.h"
#include "shell/close_guards.h"
#include "shell/first_paint.h"
#include "shell/home_screen.h"
#include "shell/input_areas.h"
#include "shell/link_launcher.h"
#include "shell/service_modules.h"
#include "shell/service_registry.h"
#include "shell/startup_error_view.h"
#include "shell/window_bounds_saver.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <sqlite3.h>

#include <exception>
#include <utility>
#include <vector>

namespace pebbla::shell {

using brisquel::BqBrightness;
using brisquel::BqEffectiveMode;
using brisquel::BqPalette;
using brisquel::BqThemeMode;
using settings::SettingsBloc;
using settings::SettingsReloadRequested;
using settings::SettingsState;

namespace {

BqBrightness brightnessOf(BqEffectiveMode mode, BqBrightness system) {
    switch (mode) {
        case BqEffectiveMode::light:
            return BqBrightness::light;
        case BqEffectiveMode::dark:
            return BqBrightness::dark;
        case BqEffectiveMode::system:
            break;
    }
    return system;
}

// The application-support folder, created with its parents, opened in the file manager. A failure is
// logged; when the folder did not open and the view is still there, a toast says so.
QCoro::Task<void> openDataFolder(ServiceRegistry& registry, QPointer<QWidget> context) {
    bool opened = false;
    try {
        const QString folder = registry.resolve<AppFolders>()->applicationSupport();
        if (folder.isEmpty() || !QDir().mkpath(folder)) throw std::runtime_error("no data folder");
        auto opening = registry.resolve<LinkLauncher>()->openFolder(folder);
        opened = co_await std::move(opening);
    } catch (...) {
        runtime::logFailure(runtime::area::configuracoes, u"falha ao mostrar a pasta de dados",
                            runtime::errorKindName(std::current_exception()));
    }
    if (opened || !context) co_return;
    registry.resolve<varnholt::VhToastQueue>()->show(
        context, l10n::AppLocalizations::of(context).openDataFolderFailed(),
        varnholt::VhToastOptions{varnholt::VhToastKind::error, {}, std::nullopt});
}

}  // namespace

BqPalette startupBackgroundPalette(const settings::StartupAppearance& seeds, const runtime::Clock& clock,
                                   BqBrightness systemBrightness, bool highContrast) {
    if (highContrast) return BqPalette::highContrastPalette();
    const BqBrightness brightness =
        brightnessOf(brisquel::effectiveMode(seeds.themeMode, clock), systemBrightness);
    const auto variant = brightness == BqBrightness::dark ? seeds.darkThemeVariant : seeds.lightThemeVariant;
    return brisquel::ThemeBuilder::paletteFor(brightness, variant);
}

AppRoot::AppRoot(ServiceRegistry& registry, settings::StartupAppearance seeds,
                 varnholt::VhWindowLayout layout, varnholt::VhWindow& window,
                 AccessibilityFlagsHolder& accessibility, runtime::Clock& clock,
                 runtime::Scheduler& scheduler, QWidget* parent)
    : QWidget(parent),
      registry_(registry),
      seeds_(seeds),
      window_(window),
      accessibility_(accessibility),
      clock_(clock),
      scheduler_(scheduler) {
    setObjectName(QStringLiteral("app-root"));
    showDataFolder = [this](QWidget* context) {
        runtime::startDetached(runtime::area::configuracoes.toString(),
                               QStringLiteral("falha ao mostrar a pasta de dados"),
                               openDataFolder(registry_, QPointer<QWidget>(context)));
    };
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Everything the window shows lies inside this boundary, which the developer capture renders.
    content_ = new QWidget(this);
    content_->setObjectName(kCaptureKey);
    auto* inner = new QVBoxLayout(content_);
    inner->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(content_);
    // A frameless window needs something to move it by and its own controls, until the home window's
    // title strip takes over.
    if (window_.titleBarHidden()) {
        auto* strip = new QWidget(content_);
        startupStrip_ = strip;
        strip->setObjectName(QStringLiteral("startup-title-strip"));
        strip->setFixedHeight(static_cast<int>(varnholt::VhWindow::kTitleStripHeight) + 16);
        auto* row = new QHBoxLayout(strip);
        row->setContentsMargins(8, 0, 8, 0);
        row->addStretch();
        if (auto* native = dynamic_cast<varnholt::VhWidgetNativeWindow*>(window_.nativeWindow().get()))
            row->addWidget(new varnholt::VhWindowControls(native, strip));
        new TitleBarDragArea(strip, window_, scheduler_);
        inner->addWidget(strip);
    }

    settings_ = registry_.resolve<SettingsBloc>();
    connect(
        settings_.get(), &SettingsBloc::stateChanged, this,
        runtime::guarded(runtime::area::app.toString(), QStringLiteral("falha ao aplicar as preferências"),
                         [this](const SettingsState& previous, const SettingsState& current) {
                             onSettingsChanged(previous, current);
                         }));

    // The bounds are the first flush guard of the program: on close and quit they are written before
    // anything else runs.
    closeGuards_ = registry_.resolve<CloseGuards>();
    closeGuards_->attach();
    // The saver itself starts with the home window: moves while the board is prepared, or while the
    // error view shows, are not stored. Until then the guard has nothing to write.
    startLayout_ = std::move(layout);
    boundsGuard_ = closeGuards_->addFlushGuard([self = QPointer<AppRoot>(this)] {
        return self && self->boundsSaver_ ? self->boundsSaver_->saveBoundsBeforeExit()
                                          : []() -> QCoro::Task<bool> { co_return true; }();
    });

    autoHide_ = registry_.resolve<settings::PrivacyAutoHide>();
    activity_ = new ActivityListener(
        [autoHide = QPointer<settings::PrivacyAutoHide>(autoHide_.get())] {
            if (autoHide) autoHide->recordActivity();
        },
        this);

    // A synced setting that arrived from another device reloads the settings.
    syncedKeys_ = registry_.resolve<kestrune_sync::SettingsSyncTracker>()->subscribe(
        [settings = std::weak_ptr<SettingsBloc>(settings_)](const QString&) {
            if (auto alive = settings.lock()) alive->add(SettingsReloadRequested{});
        });

    rebuild();  // the seeds' look before the first state arrives
    settings_->add(seeds_.startedEvent());

    lifecycle_ = connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                         runtime::guarded(runtime::area::app.toString(), QStringLiteral("falha ao retomar"),
                                          [this](Qt::ApplicationState state) {
                                              if (state == Qt::ApplicationActive) onResume();
                                          }));
    accessibilityListener_ = connect(
        &accessibility_, &AccessibilityFlagsHolder::changed, this,
        runtime::guarded(runtime::area::app.toString(), QStringLiteral("falha ao aplicar a acessibilidade"),
                         [this](const AccessibilityFlags&) { rebuild(); }));

    showScreenForStatus();
    runtime::startDetached(runtime::area::app.toString(), QStringLiteral("falha ao preparar o mural"),
                           prepareBoard(QPointer<AppRoot>(this)));
}

AppRoot::~AppRoot() {
    // The home window uses the bounds saver and the guards until it goes: it goes first.
    delete screen_.data();
    disconnect(accessibilityListener_);
    if (themeTimer_) themeTimer_->cancel();
    purgeFallback_.cancel();
    disconnect(lifecycle_);
    if (boundsGuard_) closeGuards_->removeFlushGuard(*boundsGuard_);
    syncedKeys_.cancel();
    if (boundsSaver_) boundsSaver_->dispose();
}

namespace {
// SQLite's own verdict on the file: not a database at all, or damaged inside. Anything else (a folder
// in the way, a lock, a full disk) may pass, so a retry is offered.
StartupErrorKind startupErrorKindOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const data::SqliteException& sqlite) {
        const int code = sqlite.primaryCode();
        if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) return StartupErrorKind::damaged;
    } catch (...) {
    }
    return StartupErrorKind::unavailable;
}
}  // namespace

QCoro::Task<void> AppRoot::prepareBoard(QPointer<AppRoot> self) {
    if (!self) co_return;
    ServiceRegistry& registry = self->registry_;
    bool failed = false;
    try {
        // The first query opens the database: a file that cannot be opened or read fails here.
        auto notes = registry.resolve<data::NoteRepository>();
        auto count = notes->countPrivateNotes(false);
        co_await std::move(count);
        if (!self) co_return;
        self->purge_ = registry.resolve<StartupTrashPurge>();
    } catch (...) {
        runtime::logFailure(runtime::area::app, u"falha ao preparar o mural",
                            runtime::errorKindName(std::current_exception()));
        failed = true;
        if (self) self->failure_ = startupErrorKindOf(std::current_exception());
    }
    if (!self) co_return;
    if (!failed) {
        // Neither is awaited, and neither can change the status.
        runtime::runGuarded(runtime::area::app, u"falha ao iniciar a sincronização", [&registry] {
            registry.resolve<kestrune_sync::FirstPullGuard>()->start();
            registry.resolve<kestrune_sync::SyncCoordinator>()->startOnce();
        });
    }
    self->setStatus(failed ? AppRootStatus::failed : AppRootStatus::ready);
    if (!failed) self->purgeAfterFirstFrame();
}

void AppRoot::purgeAfterFirstFrame() {
    // The purge is one database job over the whole Trash: started before the board's first frame, or
    // before the rest of a board whose first cards are already painted, the board's own queries would
    // wait behind it. It goes once the home page has painted its first board and read the whole of it
    // (the ready screen's first paint for a page without one), on the next turn when nothing is on screen
    // to paint, and at the latest after a limit (a window that opens minimised never paints).
    purgeFallback_.cancel();
    auto started = std::make_shared<bool>(false);
    auto start = runtime::guarded(runtime::area::app, u"falha ao limpar a Lixeira",
                                  [purge = std::weak_ptr<StartupTrashPurge>(purge_), started] {
                                      if (std::exchange(*started, true)) return;
                                      if (auto alive = purge.lock()) alive->run();
                                  });
    purgeFallback_ = scheduler_.singleShot(kPurgeAfterFrameLimit, start);
    if (screen_ && screen_->isVisible()) {
        if (!onSignalOnce(screen_, "boardSettled()", start)) afterFirstPaint(screen_, start);
    } else {
        QMetaObject::invokeMethod(this, start, Qt::QueuedConnection);
    }
}

void AppRoot::retry() {
    if (status_ != AppRootStatus::failed) return;
    setStatus(AppRootStatus::preparing);
    runtime::startDetached(runtime::area::app.toString(), QStringLiteral("falha ao preparar o mural"),
                           prepareBoard(QPointer<AppRoot>(this)));
}

void AppRoot::onResume() {
    settings_->add(SettingsReloadRequested{});
    // A switch time that passed while the machine slept is caught here too.
    if (themeTimer_) themeTimer_->recheck();
    // With an engine running, the socket reconnects at once and a pass is asked for.
    registry_.resolve<kestrune_sync::SyncCoordinator>()->onAppResumed();
}

void AppRoot::setSystemBrightness(BqBrightness brightness) {
    if (brightness == systemBrightness_) return;
    systemBrightness_ = brightness;
    rebuild();
}

void AppRoot::setStatus(AppRootStatus status) {
    if (status == status_) return;
    status_ = status;
    showScreenForStatus();
    emit statusChanged(status_);
}

void AppRoot::showScreenForStatus() {
    QWidget* next = nullptr;
    switch (status_) {
        case AppRootStatus::preparing:
            next = new StartupPlaceholderView(content_);
            break;
        case AppRootStatus::ready:
            // The home window draws its own title strip.
            if (!boundsSaver_)
                boundsSaver_ = std::make_unique<WindowBoundsSaver>(
                    startLayout_, registry_.resolve<varnholt::WindowLayoutPrefs>(), window_, scheduler_);
            if (registry_.isRegistered<HomeScreenFactory>()) {
                next = registry_.resolve<HomeScreenFactory>()->create(*boundsSaver_, window_, content_);
            } else {
                next = new PlaceholderHomeView(content_);
            }
            break;
        case AppRootStatus::failed:
            next = new StartupErrorView([this] { retry(); },
                                        [this] {
                                            if (showDataFolder) showDataFolder(this);
                                        },
                                        failure_, content_);
            break;
    }
    // The old screen may be the one whose button is being handled right now: it goes when the event
    // loop is back.
    if (screen_) {
        screen_->hide();
        screen_->deleteLater();
    }
    screen_ = next;
    if (startupStrip_)
        startupStrip_->setVisible(status_ != AppRootStatus::ready ||
                                  !registry_.isRegistered<HomeScreenFactory>());
    content_->layout()->addWidget(next);
    next->show();
}

void AppRoot::onSettingsChanged(const SettingsState& previous, const SettingsState& current) {
    if (previous.themeMode != current.themeMode) followThemeSchedule(current);
    if (previous.resolvedThemeMode != current.resolvedThemeMode || previous.language != current.language ||
        previous.lightThemeVariant != current.lightThemeVariant ||
        previous.darkThemeVariant != current.darkThemeVariant || previous.fontFamily != current.fontFamily)
        rebuild();
}

void AppRoot::followThemeSchedule(const SettingsState& state) {
    if (state.themeMode != BqThemeMode::scheduled) {
        if (themeTimer_) themeTimer_->cancel();
        themeTimer_.reset();
        return;
    }
    if (!themeTimer_) {
        themeTimer_ = std::make_unique<brisquel::BqScheduledThemeTimer>(clock_, scheduler_);
        connect(themeTimer_.get(), &brisquel::BqScheduledThemeTimer::switchDue, this,
                runtime::guarded(runtime::area::app.toString(), QStringLiteral("falha ao trocar o tema"),
                                 [this](BqEffectiveMode) { settings_->add(SettingsReloadRequested{}); }));
    }
    themeTimer_->arm();  // keeps a timer that is still pending
}

void AppRoot::rebuild() {
    const SettingsState& state = settings_->state();
    const l10n::AppLanguages language = state.language.value_or(seeds_.language);
    const BqEffectiveMode mode =
        state.resolvedThemeMode.value_or(brisquel::effectiveMode(seeds_.themeMode, clock_));
    const brisquel::BqFontFamily family = state.fontFamily.value_or(seeds_.fontFamily);

    locale_ = l10n::appLanguageLocale(language);
    l10n::setCurrentAppLocale(locale_);
    // Qt's own texts (the file dialogs' buttons and labels) in the same language, at start and on a change.
    l10n::followQtTranslations(locale_);
    const QLocale qtLocale(locale_.toString());

    const BqPalette& lightPalette = brisquel::ThemeBuilder::paletteFor(
        BqBrightness::light, state.lightThemeVariant.value_or(seeds_.lightThemeVariant));
    const BqPalette& darkPalette = brisquel::ThemeBuilder::paletteFor(
        BqBrightness::dark, state.darkThemeVariant.value_or(seeds_.darkThemeVariant));
    const AccessibilityFlags flags = accessibility_.value();
    const bool highContrast = flags.increaseContrast;

    if (highContrast) {
        lightTheme_ = brisquel::ThemeBuilder::buildHighContrastTheme(family, qtLocale);
        darkTheme_ = lightTheme_;
    } else {
        lightTheme_ = brisquel::ThemeBuilder::buildTheme(BqBrightness::light, family, qtLocale, lightPalette);
        darkTheme_ = brisquel::ThemeBuilder::buildTheme(BqBrightness::dark, family, qtLocale, darkPalette);
    }
    brightness_ = brightnessOf(mode, systemBrightness_);
    const brisquel::BqTheme& theme = brightness_ == BqBrightness::dark ? darkTheme_ : lightTheme_;

    // The root's scope holds for every screen and every overlay opened from one (they copy it), and the
    // window's for the chrome around the root; the themes carry the palettes of the user's variants.
    QWidget* top = window();
    std::vector<QWidget*> places{this};
    if (top && top != this) places.push_back(top);
    for (QWidget* place : places) {
        auto& scope = brisquel::BqScopeProvider::on(place);
        scope.setSettings(brisquel::BqSettings::forApplication(family));
        scope.setMedia(brisquel::BqMediaFlags{highContrast, flags.reduceMotion});
        scope.setTheme(theme);
        scope.setClock(&clock_);
        scope.setScheduler(&scheduler_);
    }
    setPalette(theme.qtPalette());
    // Qt's own parts (tooltips, text fields, scroll bars) follow the same theme and font.
    if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
        brisquel::applyThemeToApplication(*application, theme);
    if (top && top != this) {
        top->setPalette(theme.qtPalette());
        l10n::LocalizationScope::install(top, locale_);
    } else {
        l10n::LocalizationScope::install(this, locale_);
    }
    update();
    emit rebuilt();
}

void AppRoot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), BqPalette::of(this).background.toQColor());
}

}  // namespace pebbla::shell
