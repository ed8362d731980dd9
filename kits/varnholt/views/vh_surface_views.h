#pragma once

#include "kits/brisquel/icons/bq_icons.h"
#include "kits/brisquel/theme/bq_color.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_theme.h"
#include "kits/brisquel/theme/bq_typography.h"

#include <QRectF>
#include <QString>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

class QPainter;
class QWidget;

namespace pebbla::varnholt {

class VhRevealAnimation;

// The desktop kit's surfaces drawn apart from their widgets, in the way of the component kit's views
// (kits/brisquel/views): a view paints one visual into a rectangle from its state and a plain style
// read from the palette and theme once per theme change; the widget that handles input owns both.

// A rounded surface with a border (menus, the select list, toasts).
struct VhSurfaceStyle {
    brisquel::BqColor fill;
    brisquel::BqColor border;
    double borderWidth = 1;
    double radius = 8;
    // What the floating surface casts on what lies under it (`VhSurfaceShadow` draws it).
    std::vector<brisquel::BqShadow> shadows;
};

// Fills and strokes the surface inside `rect` (the border inset by half its width); `opacity` fades
// both while the surface grows in.
void paintSurface(QPainter& painter, const QRectF& rect, const VhSurfaceStyle& style, double opacity = 1.0);

// ---- menu panel ----

struct VhMenuStyle {
    VhSurfaceStyle surface;
    brisquel::BqMenuItemLook item;
    brisquel::BqColor divider;
    brisquel::BqColor icon;
    brisquel::BqTextStyle label;
    brisquel::BqTextStyle keys;
    // From the menu looks of the place's theme, or the palette where the theme carries none (a scope
    // copied into an overlay may leave them unset).
    static VhMenuStyle of(const QWidget* place);
};

// One row of a menu as the view draws it.
struct VhMenuRow {
    enum class Kind { action, divider, submenu };
    QRectF rect;
    Kind kind = Kind::action;
    bool enabled = true;
    bool current = false;
    QString label;
    QString keys;
    // A check mark column entry: shown when true, an empty slot when false.
    std::optional<bool> checked;
    std::optional<brisquel::BqIcons> icon;
};

// The menu's surface and rows with their 250 ms reveal: while it runs the rows grow in from the top
// and fade in one after the other.
class VhMenuPanelView {
  public:
    static constexpr double kShortcutGap = 24;

    // `owner` repaints as the reveal runs, decides (through its scope) whether it may animate, and is
    // the place the icons are drawn for (pixel ratio, icon settings).
    VhMenuPanelView(QWidget* owner, bool animate);

    // Starts the reveal once (at its end at once where animations are off).
    void reveal();
    // 0 at the start of the reveal, 1 at its end.
    double progress() const;
    // How opaque the surface (and with it its shadow) is at `progress`.
    static double surfaceOpacity(double progress) { return std::min(1.0, 3 * progress); }
    // Runs `changed` on the owner's thread at every step of the reveal.
    void onProgress(std::function<void()> changed);
    void paint(QPainter& painter, const QRectF& rect, const std::vector<VhMenuRow>& rows, bool leadingColumn,
               const VhMenuStyle& style) const;

  private:
    QWidget* owner_;
    VhRevealAnimation* reveal_;
};

// ---- select list ----

struct VhSelectMenuStyle {
    VhSurfaceStyle surface;
    static VhSelectMenuStyle of(const brisquel::BqPalette& palette);
};

// The select's list surface; its rows are the entries' own widgets. `surfaceOpacity` fades it in.
struct VhSelectMenuView {
    static void paint(QPainter& painter, const QRectF& rect, double surfaceOpacity,
                      const VhSelectMenuStyle& style);
};

// ---- toast ----

struct VhToastStyle {
    VhSurfaceStyle surface;
    brisquel::BqColor text;
    static VhToastStyle of(const brisquel::BqPalette& palette);
};

// The toast's surface and its kind's icon at `iconRect`; the message, action and close button are the
// toast's own widgets.
class VhToastView {
  public:
    explicit VhToastView(const QWidget* owner) : owner_(owner) {}
    void paint(QPainter& painter, const QRectF& rect, const QRectF& iconRect, brisquel::BqIcons icon,
               const VhToastStyle& style) const;

  private:
    const QWidget* owner_;
};

// ---- sidebar ----

struct VhSidebarStyle {
    brisquel::BqColor background;
    brisquel::BqColor divider;
    static VhSidebarStyle of(const brisquel::BqPalette& palette);
};

// The sidebar's background and, where it has one, its divider line.
struct VhSidebarView {
    static void paint(QPainter& painter, const QRectF& rect, const std::optional<QRectF>& divider,
                      const VhSidebarStyle& style);
};

}  // namespace pebbla::varnholt
