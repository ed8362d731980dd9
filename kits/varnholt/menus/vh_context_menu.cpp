// The context menu: its layer over the window and the state the hooks read.
#include "kits/varnholt/menus/vh_menus.h"

#include "kits/brisquel/scope/bq_motion.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "kits/varnholt/controls/vh_interactive.h"
#include "kits/varnholt/input/vh_keys.h"
#include "kits/varnholt/menus/vh_menu_internal.h"
#include "kits/varnholt/overlays/vh_popover.h"
#include "kits/varnholt/vh_motion.h"
#include "l10n/varnholt_localizations.h"
#include "platform/runtime/boundary.h"

#include <QAbstractSpinBox>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QEasingCurve>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QShortcut>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pebbla::varnholt {

using brisquel::BqColor;
using brisquel::BqPalette;
using brisquel::BqRoute;
using brisquel::BqTargetPlatform;
namespace BqTypography = brisquel::BqTypography;
using namespace menus_detail;

// Rises once per press, however many widgets that press passes through, and stays 0 until
// ensurePointerRoute has installed the filter.
quint64 contextMenuPressCount() {
    return globals().pressCount;
}

// The layer pointer is weak and the route is asked as well, so a menu that is closed but not yet
// destroyed counts as no menu. Submenu panels are siblings of the first panel under the same
// layer; the one without a parent panel is the root.
std::optional<VhContextMenuState> currentContextMenu() {
    auto& g = globals();
    if (!g.current || !g.current->route.isOpen()) return std::nullopt;
    VhContextMenuState state;
    state.route = g.current->route;
    for (QObject* child : g.current->children()) {
        if (auto* panel = qobject_cast<VhMenuPanel*>(child); panel && !panel->parentPanel())
            state.panel = panel;
    }
    return state;
}

// ---- showVhContextMenu ----

QCoro::Task<void> showVhContextMenu(QWidget* opener, std::vector<VhMenuEntry> entries, QPoint globalPos) {
    ensurePointerRoute();
    auto& g = globals();
    if (!opener) co_return;
    // The press being handled is the very one that just closed this opener's menu: leave it closed.
    const QPointer<QWidget> recorded = g.recordOpener;
    // The record is taken and cleared before it is compared, so it can hold back one opening at
    // most. If press 7 closed the menu, a request during press 7 stops here, while a request
    // during press 8 compares 7 with 8 and opens.
    const std::optional<quint64> recordedCount = g.recordCount;
    g.recordOpener = nullptr;
    g.recordCount.reset();
    if (recorded == opener && recordedCount == g.pressCount) co_return;

    if (g.current && g.current->route.isOpen()) {
        BqRoute previous = g.current->route;
        previous.dismiss();
    }

    auto& host = brisquel::BqOverlayHost::of(opener);
    auto* layer = new MenuLayer();
    layer->opener = opener;
    // The panel exists before the route is pushed, so the route's focus lands on it directly.
    auto* panel = new VhMenuPanel(std::move(entries), !brisquel::animationsDisabled(opener), layer);
    // The panel sized itself in its constructor, so its size can already be used to keep it inside
    // the host.
    panel->move(placeInside(host.mapFromGlobal(globalPos), panel->size(), host.size()));
    QPointer<MenuLayer> weakLayer(layer);
    panel->setOnCloseAll([weakLayer] {
        if (weakLayer) {
            BqRoute r = weakLayer->route;
            r.dismiss();
        }
    });
    // The menu is dismissed before the action runs, and the action still runs when the layer is
    // already gone.
    panel->setOnChosen([weakLayer](std::function<void()> action) {
        if (weakLayer) {
            BqRoute r = weakLayer->route;
            r.dismiss();
        }
        action();
    });
    brisquel::BqRouteOptions options;
    options.kind = brisquel::BqRouteKind::menu;
    options.barrier = {BqColor::transparent(), true, {}};
    options.placement = brisquel::BqPlacements::fill;
    options.openedFrom = opener;
    g.current = layer;
    BqRoute route = host.push(layer, options);
    layer->route = route;
    panel->setFocus(Qt::OtherFocusReason);
    QPointer<QWidget> weakOpener(opener);
    // When a press inside the opener closes the menu, this leaves the record that the next call
    // reads at its start.
    route.onClosed([weakOpener](const BqRoute::Result&) { recordClosingPress(weakOpener); });

    // The coroutine ends only once the route has a result, so an awaiting caller goes on after the
    // menu has closed. The early returns above end at once with nothing shown.
    auto result = route.result();
    co_await result;
}

}  // namespace pebbla::varnholt
