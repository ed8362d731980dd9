#pragma once

#include "kits/brisquel/theme/bq_color.h"
#include "kits/brisquel/theme/bq_theme.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "l10n/app_languages.h"
#include "settings/settings_store.h"

#include <QObject>
#include <QStringList>

#include <optional>
#include <variant>

namespace pebbla::runtime {
class Clock;
}

namespace pebbla::settings {

enum class SettingsLoadStatus { initial, loaded };

// The app-wide settings as the running app holds them. Equal when all twelve fields are equal.
struct SettingsState {
    SettingsLoadStatus status = SettingsLoadStatus::initial;
    // What the windows show: light, dark or whatever the system shows; scheduled resolves by the hour.
    std::optional<brisquel::BqEffectiveMode> resolvedThemeMode;
    std::optional<brisquel::BqThemeMode> themeMode;
    std::optional<brisquel::BqThemeVariant> lightThemeVariant;
    std::optional<brisquel::BqThemeVariant> darkThemeVariant;
    std::optional<l10n::AppLanguages> language;
    std::optional<brisquel::BqFontFamily> fontFamily;
    ScrollHidePrefs scrolling;
    ToolbarLayoutPrefs editorBar = ToolbarLayoutPrefs::editorBarDefault();
    ToolbarLayoutPrefs accountBar = ToolbarLayoutPrefs::accountBarDefault();
    QStringList recentColors;
    QStringList savedColors;

    friend bool operator==(const SettingsState&, const SettingsState&) = default;
};

// The values read before the first frame.
struct SettingsStarted {
    brisquel::BqThemeMode themeMode = brisquel::BqThemeMode::system;
    l10n::AppLanguages language = l10n::AppLanguages::english;
    brisquel::BqThemeVariant lightThemeVariant = brisquel::BqThemeVariant::standard;
    brisquel::BqThemeVariant darkThemeVariant = brisquel::BqThemeVariant::standard;
    brisquel::BqFontFamily fontFamily = brisquel::BqFontFamily::notoSans;
};
// Re-reads the stored settings (a synced key arrived, a scheduled switch time passed, the app resumed,
// the appearance section saved).
struct SettingsReloadRequested {};
struct RecentColorsChanged {
    QStringList colors;
};
struct SavedColorsChanged {
    QStringList colors;
};
using SettingsEvent =
    std::variant<SettingsStarted, SettingsReloadRequested, RecentColorsChanged, SavedColorsChanged>;

namespace RecentColors {
// The colour made opaque first, then the earlier entries without any of the same ARGB value, at most 8.
// Entries are read by the kit's lenient hex parser ("#" optional, three digits doubled); unreadable
// ones are dropped.
QStringList push(const QStringList& colors, const brisquel::BqColor& color);
}  // namespace RecentColors

// The state holder of the app-wide settings. The app root looks one up and hands that instance to every
// screen. A state is published only when it differs from the current one (the first always goes out).
class SettingsBloc : public QObject {
    Q_OBJECT
  public:
    explicit SettingsBloc(SettingsStore store, runtime::Clock& clock, QObject* parent = nullptr);

    const SettingsState& state() const { return state_; }
    // Runs the event's handler. Reads finish before it returns (the preferences answer at once); the
    // colour lists' writes go on in the background.
    void add(const SettingsEvent& event);

  signals:
    void stateChanged(const pebbla::settings::SettingsState& previous,
                      const pebbla::settings::SettingsState& current);

  private:
    // `absent` gives the values the store does not hold, `failed` those whose read fails.
    void load(const SettingsStarted& absent, const SettingsStarted& failed);
    void publish(SettingsState next);
    void storeColors(const QString& key, const QStringList& colors);

    SettingsStore store_;
    runtime::Clock& clock_;
    SettingsState state_;
    bool published_ = false;
};

}  // namespace pebbla::settings
