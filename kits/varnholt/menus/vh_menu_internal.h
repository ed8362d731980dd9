#pragma once

// What the menu files share: the entry metrics, the open context menu's layer and the process-wide
// record of pointer presses. Not part of the kit's interface.

#include "kits/brisquel/overlays/bq_overlay.h"
#include "kits/varnholt/menus/vh_menus.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include <optional>

namespace pebbla::varnholt::menus_detail {

using brisquel::BqRoute;

inline constexpr int kEntryWidth = 300;
inline constexpr int kEntryHeight = 28;
inline constexpr int kDividerHeight = 9;
inline constexpr int kPanelPadding = 4;
inline constexpr int kShortcutGap = 24;
inline constexpr std::chrono::milliseconds kTypeAheadReset{1000};

QEasingCurve cubic(double x1, double y1, double x2, double y2);
QString labelOf(const VhMenuEntry& e);
// What a menu entry shows of its shortcut: the key caps for the platform of the place.
QString keysOf(const VhMenuEntry& e, const QWidget* place);

// ---- the open context menu, and the global pointer route ----

// The full-window layer of an open context menu: it holds the menu's panels (the menu and its open
// submenus) and closes the menu at a press outside them.
class MenuLayer : public QWidget {
  public:
    MenuLayer() {
        setObjectName(QStringLiteral("vh-context-menu"));
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }
    BqRoute route;
    QPointer<QWidget> opener;

    bool containsGlobal(const QPoint& global) const {
        for (const QObject* child : children()) {
            const auto* panel = qobject_cast<const VhMenuPanel*>(child);
            if (panel && panel->isVisible() && panel->geometry().contains(mapFromGlobal(global))) return true;
        }
        return false;
    }

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        event->accept();
        BqRoute r = route;
        r.dismiss();
    }
};

struct MenuGlobals {
    bool installed = false;
    quint64 pressCount = 0;
    quint64 lastPressId = 0;
    bool pressInProgress = false;
    QPoint pressGlobal;
    Qt::MouseButtons pressButtons;
    // The opener whose menu the press in progress closed, with the press count at that moment.
    QPointer<QWidget> recordOpener;
    std::optional<quint64> recordCount;
    QPointer<MenuLayer> current;
};

MenuGlobals& globals();
// Installs the application-wide filter that sees every press first (once).
void ensurePointerRoute();
// Closing a menu: when a press in progress (of any button: a right-click on the opener must not
// reopen the menu it closes) lies inside the opener, remember it.
void recordClosingPress(QWidget* opener);
QPoint placeInside(const QPoint& wanted, const QSize& size, const QSize& area);

}  // namespace pebbla::varnholt::menus_detail
