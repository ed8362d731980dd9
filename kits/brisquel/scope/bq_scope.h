#pragma once

#include "kits/brisquel/theme/bq_theme.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "platform/runtime/scheduler.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

class QWidget;

namespace pebbla::runtime {
class Clock;
}

namespace pebbla::brisquel {

enum class BqHandedness { rightHanded, leftHanded };
enum class BqCorner { topLeft, topRight, bottomLeft, bottomRight };
enum class BqIconRendering { raster, vector };

// The kit settings placed above a subtree. Only appLogo, scale, fontFamily, iconRendering and
// smallIcons are read by controls; the flags, handedness and corner are carried with their defaults.
struct BqSettings {
    std::optional<BqIconData> appLogo;
    double scale = 1.0;
    bool flag1 = false;
    bool flag2 = false;
    BqHandedness handedness = BqHandedness::rightHanded;
    bool flag3 = false;
    BqCorner corner = BqCorner::bottomLeft;
    bool flag4 = true;
    bool flag5 = false;
    bool flag6 = false;
    BqFontFamily fontFamily = BqFontFamily::notoSans;
    BqIconRendering iconRendering = BqIconRendering::raster;
    bool smallIcons = false;

    // Whether dependants must rebuild: the fields that controls read differ.
    bool differsForDependants(const BqSettings& other) const;
    // What the application installs above its views, with the user's font family.
    static BqSettings forApplication(BqFontFamily family);
    // The nearest settings above the place, else the kit defaults.
    static BqSettings of(const QWidget* place);
    static BqFontFamily fontFamilyOf(const QWidget* place);
    friend bool operator==(const BqSettings&, const BqSettings&) = default;
};

// Media flags set by the application root for its whole tree.
struct BqMediaFlags {
    bool highContrast = false;
    bool disableAnimations = false;
    friend bool operator==(const BqMediaFlags&, const BqMediaFlags&) = default;
};

// One layer of kit scope, attached to a widget as a direct child object. Each field it sets applies to
// the widget and everything below it until a lower layer sets the same field; fields left unset are
// taken from further up. Changes are announced through the theme hub.
class BqScopeProvider : public QObject {
    Q_OBJECT
  public:
    // The widget's layer, created on first use.
    static BqScopeProvider& on(QWidget* widget);
    static BqScopeProvider* find(const QWidget* widget);
    ~BqScopeProvider() override;

    const std::optional<BqTheme>& theme() const { return theme_; }
    const std::optional<BqSettings>& settings() const { return settings_; }
    const std::optional<Qt::LayoutDirection>& textDirection() const { return direction_; }
    const std::optional<BqMediaFlags>& media() const { return media_; }

    void setTheme(std::optional<BqTheme> theme);
    // Stores the settings; dependants are told only when a field they read changed.
    void setSettings(std::optional<BqSettings> settings);
    void setTextDirection(std::optional<Qt::LayoutDirection> direction);
    void setMedia(std::optional<BqMediaFlags> media);
    // The clock and scheduler behind the subtree's animations and delays (tooltips, type-ahead, long
    // press); the application's root hands in its own, tests their fake time. Not owned; nullptr:
    // taken from further up.
    runtime::Scheduler* scheduler() const { return scheduler_; }
    void setScheduler(runtime::Scheduler* scheduler) { scheduler_ = scheduler; }
    runtime::Clock* clock() const { return clock_; }
    void setClock(runtime::Clock* clock) { clock_ = clock; }
    // Both from one time source (the fake time of tests is both).
    template <typename Time>
    void setTime(Time* time) {
        setClock(time);
        setScheduler(time);
    }

  private:
    explicit BqScopeProvider(QWidget* owner);
    QWidget* owner() const;

    std::optional<BqTheme> theme_;
    std::optional<BqSettings> settings_;
    std::optional<Qt::LayoutDirection> direction_;
    std::optional<BqMediaFlags> media_;
    runtime::Scheduler* scheduler_ = nullptr;
    runtime::Clock* clock_ = nullptr;
    const QObject* key_;  // the owner, which the layer never changes
};

// Everything the kit reads from the place of a widget, resolved through its parent chain.
struct BqScopeSnapshot {
    BqTheme theme;
    BqSettings settings;
    Qt::LayoutDirection textDirection = Qt::LeftToRight;
    BqMediaFlags media;
};

namespace BqScope {
// The nearest theme above the place; without one, a light theme that carries no palette.
BqTheme themeOf(const QWidget* place);
// The same without copying: the nearest layer's theme, or nullptr (painting code asks this often).
const BqTheme* findTheme(const QWidget* place);
BqSettings settingsOf(const QWidget* place);
// The nearest direction set by a scope layer, else Qt's own layout direction of the widget.
Qt::LayoutDirection textDirectionOf(const QWidget* place);
BqMediaFlags mediaOf(const QWidget* place);
BqTargetPlatform targetPlatformOf(const QWidget* place);
// The nearest scheduler and clock set by a scope layer, else the system ones.
runtime::Scheduler& schedulerOf(const QWidget* place);
runtime::Clock& clockOf(const QWidget* place);
BqScopeSnapshot snapshotOf(const QWidget* place);
// Overlays (popups, dialogs, tooltips) take the scope of the place that opened them, as it is at
// that moment: every field is copied into a layer on the overlay.
void copyInto(QWidget* overlay, const QWidget* openedFrom);
// The same copy, kept in step while both live: an open dialog or menu follows a later change of the
// place it came from (a new theme, font or contrast), so it never stays in the look the window has
// left. Routes of the overlay host open this way.
void followFrom(QWidget* overlay, const QWidget* openedFrom);
}  // namespace BqScope

inline BqFontFamily fontFamilyOf(const QWidget* place) {
    return BqScope::settingsOf(place).fontFamily;
}

// Tells kit widgets that something of the scope changed: a layer's field or a default palette.
class BqThemeHub : public QObject {
    Q_OBJECT
  public:
    static BqThemeHub& instance();
    // `root` is the widget whose subtree is affected; nullptr means every widget.
    void announce(QWidget* root);
    // Repaints `widget` (update()) on every announcement that reaches it, for the widget's lifetime.
    static void repaintOnChange(QWidget* widget);
    // The one way a kit widget follows its scope: runs `restyle` now, on every announcement that
    // reaches `widget`, and whenever the widget is re-parented or shown. A widget built before it is
    // placed (dialog and popover content) thus takes the theme of the scope it ends up in. `restyle`
    // runs guarded, for the widget's lifetime.
    static void restyleOnChange(QWidget* widget, std::function<void()> restyle);
    static bool reaches(const QWidget* root, const QWidget* widget);

  signals:
    void scopeChanged(QWidget* root);

  private:
    BqThemeHub() = default;
};

}  // namespace pebbla::brisquel
