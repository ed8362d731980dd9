#pragma once

#include "data/listeners.h"
#include "kits/brisquel/theme/bq_scheduled_theme.h"
#include "kits/brisquel/theme/bq_theme.h"
#include "kits/varnholt/window/vh_window_records.h"
#include "platform/runtime/scheduler.h"
#include "settings/settings_state.h"
#include "settings/startup_appearance.h"
#include "shell/host_channels.h"
#include "shell/startup_error_view.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace pebbla::runtime {
class Clock;
class Scheduler;
}  // namespace pebbla::runtime

namespace pebbla::settings {
class PrivacyAutoHide;
}
namespace pebbla::varnholt {
class VhWindow;
}

namespace pebbla::shell {

class ActivityListener;
class CloseGuards;
class ServiceRegistry;
class StartupTrashPurge;
class WindowBoundsSaver;

enum class AppRootStatus { preparing, ready, failed };

// The root view: it prepares the board before the home window may show (preparing, then ready or
// failed with a retry), turns the settings into the themes and the locale of the window (light, dark,
// high contrast, the scheduled theme and its timer), applies the accessibility flags to everything below
// it, and makes the window bounds the first thing stored when the window closes or the program quits.
class AppRoot : public QWidget {
    Q_OBJECT
  public:
    // The view key of the boundary the developer capture hook renders.
    static inline const QString kCaptureKey = QStringLiteral("desktop-app-capture");

    AppRoot(ServiceRegistry& registry, settings::StartupAppearance seeds, varnholt::VhWindowLayout layout,
            varnholt::VhWindow& window, AccessibilityFlagsHolder& accessibility, runtime::Clock& clock,
            runtime::Scheduler& scheduler, QWidget* parent = nullptr);
    ~AppRoot() override;

    AppRootStatus status() const { return status_; }
    // From failed only: back to preparing, then the preparation runs again.
    void retry();
    // The application became active again (after being inactive or hidden).
    void onResume();
    // The system's own brightness, which the `system` theme mode follows (the host reports it).
    void setSystemBrightness(brisquel::BqBrightness brightness);

    // What the window shows for the status now.
    QWidget* screen() const { return screen_; }
    const brisquel::BqTheme& lightTheme() const { return lightTheme_; }
    const brisquel::BqTheme& darkTheme() const { return darkTheme_; }
    // The brightness of the theme in force.
    brisquel::BqBrightness brightness() const { return brightness_; }
    l10n::AppLocale locale() const { return locale_; }
    settings::SettingsBloc& settings() const { return *settings_; }
    bool themeTimerArmed() const { return themeTimer_ && themeTimer_->armed(); }

    // Opens the folder of the notes database for the error view; replaceable in tests.
    std::function<void(QWidget* context)> showDataFolder;

  signals:
    void statusChanged(pebbla::shell::AppRootStatus status);
    // The themes, palettes or locale were applied again.
    void rebuilt();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    static QCoro::Task<void> prepareBoard(QPointer<AppRoot> self);
    void purgeAfterFirstFrame();
    void setStatus(AppRootStatus status);
    void showScreenForStatus();
    void onSettingsChanged(const settings::SettingsState& previous, const settings::SettingsState& current);
    void followThemeSchedule(const settings::SettingsState& state);
    void rebuild();

    ServiceRegistry& registry_;
    settings::StartupAppearance seeds_;
    varnholt::VhWindow& window_;
    AccessibilityFlagsHolder& accessibility_;
    runtime::Clock& clock_;
    runtime::Scheduler& scheduler_;

    std::shared_ptr<settings::SettingsBloc> settings_;
    std::shared_ptr<CloseGuards> closeGuards_;
    // Every pointer and key event under the root restarts the private notes' idle time.
    std::shared_ptr<settings::PrivacyAutoHide> autoHide_;
    QPointer<ActivityListener> activity_;
    // The layout read at start-up, until the bounds saver takes it over with the first home window.
    varnholt::VhWindowLayout startLayout_;
    std::unique_ptr<WindowBoundsSaver> boundsSaver_;
    std::optional<quint64> boundsGuard_;
    data::Subscription syncedKeys_;
    QMetaObject::Connection lifecycle_;
    QMetaObject::Connection accessibilityListener_;
    std::unique_ptr<brisquel::BqScheduledThemeTimer> themeTimer_;
    // The purge goes on in the background after the preparation and uses its use case until it ends.
    std::shared_ptr<StartupTrashPurge> purge_;
    static constexpr std::chrono::seconds kPurgeAfterFrameLimit{5};
    runtime::TimerHandle purgeFallback_;

    AppRootStatus status_ = AppRootStatus::preparing;
    // Why the last preparation failed; read by the error view.
    StartupErrorKind failure_ = StartupErrorKind::unavailable;
    QWidget* content_ = nullptr;
    QPointer<QWidget> startupStrip_;
    QPointer<QWidget> screen_;
    brisquel::BqTheme lightTheme_;
    brisquel::BqTheme darkTheme_;
    brisquel::BqBrightness brightness_ = brisquel::BqBrightness::light;
    brisquel::BqBrightness systemBrightness_ = brisquel::BqBrightness::light;
    l10n::AppLocale locale_;
};

// The palette the window is filled with before anything is drawn: the seeds' theme at this moment.
brisquel::BqPalette startupBackgroundPalette(const settings::StartupAppearance& seeds,
                                             const runtime::Clock& clock,
                                             brisquel::BqBrightness systemBrightness, bool highContrast);

}  // namespace pebbla::shell
