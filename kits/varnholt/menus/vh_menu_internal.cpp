/*
 * Tracks pointer presses across the application, so that a press outside an open context menu
 * closes it and the menu's opener can tell that this same press did so; small text, curve and
 * placement helpers sit beside it. PointerRoute sees mouse events before their widgets do, numbers
 * the presses and dismisses the open menu's route. When a menu closes during a press inside its
 * opener, recordClosingPress keeps the opener and the press number in the shared globals.
 * ensurePointerRoute has to run before a menu relies on any of this, since no press is recorded
 * until then.
 */
#include "kits/varnholt/menus/vh_menu_internal.h"

#include "kits/brisquel/scope/bq_motion.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "kits/varnholt/controls/vh_interactive.h"
#include "kits/varnholt/input/vh_keys.h"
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

namespace pebbla::varnholt::menus_detail {

QEasingCurve cubic(double x1, double y1, double x2, double y2) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The segment starts at (0, 0) by default and ends at (1, 1), so the two given points are its
    // control points.
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

QString labelOf(const VhMenuEntry& e) {
    if (const auto* a = std::get_if<VhMenuAction>(&e)) return a->label;
    if (const auto* s = std::get_if<VhSubmenu>(&e)) return s->label;
    return {};
}

// What a menu entry shows of its shortcut: the key caps for the platform of the place.
QString keysOf(const VhMenuEntry& e, const QWidget* place) {
    const auto* a = std::get_if<VhMenuAction>(&e);
    if (!a || !a->shortcut) return {};
    return shortcutText(*a->shortcut, place);
}

namespace {

class PointerRoute : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto& g = globals();
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                const quint64 id = pointerPressId(mouse);
                // The same press passes here once for every widget it propagates through.
                if (id == g.lastPressId && g.pressInProgress) break;
                // A repeated id is skipped only while a button is held; after the release the same
                // id would count as a new press.
                g.lastPressId = id;
                // The count rises before the dismissal below, so a close caused by this press is
                // recorded under this press's own number.
                ++g.pressCount;
                g.pressInProgress = true;
                g.pressGlobal = mouse->globalPosition().toPoint();
                g.pressButtons = mouse->buttons();
                // A press anywhere outside the open menu closes it before the press is handled, so
                // that the element under the pointer can tell it was this press that closed it.
                if (g.current && g.current->route.isOpen() && !g.current->containsGlobal(g.pressGlobal)) {
                    auto* target = qobject_cast<QWidget*>(watched);
                    const bool onLayer = target && (target == g.current || g.current->isAncestorOf(target));
                    if (!onLayer || !g.current->containsGlobal(g.pressGlobal)) {
                        BqRoute r = g.current->route;
                        r.dismiss();
                    }
                }
                break;
            }
            case QEvent::MouseButtonRelease: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                // On a release, buttons() holds the buttons still down. With left and right both
                // held, letting go of one keeps the press in progress.
                if (mouse->buttons() == Qt::NoButton) g.pressInProgress = false;
                break;
            }
            default:
                break;
        }
        // The filter only watches: the event still goes on to its widget, even when it closed a
        // menu.
        return false;
    }
};

}  // namespace

MenuGlobals& globals() {
    static MenuGlobals g;
    return g;
}

void ensurePointerRoute() {
    auto& g = globals();
    if (g.installed) return;
    g.installed = true;
    // Lives as long as the application object.
    qApp->installEventFilter(new PointerRoute(qApp));
}

void recordClosingPress(QWidget* opener) {
    auto& g = globals();
    // A click on an entry normally leaves no record, because the filter clears pressInProgress at
    // the release before the panel activates the entry.
    if (!opener || !g.pressInProgress) return;
    // The test uses the point where the press began, not where the pointer is now.
    if (!opener->rect().contains(opener->mapFromGlobal(g.pressGlobal))) return;
    g.recordOpener = opener;
    g.recordCount = g.pressCount;
}

QPoint placeInside(const QPoint& wanted, const QSize& size, const QSize& area) {
    // The inner max keeps the upper bound from falling below 0, which std::clamp does not allow. A
    // 308 wide panel wanted at x 600 in an 800 wide area lands at 492; in a 200 wide area it lands
    // at 0 and runs over the far edge.
    return {std::clamp(wanted.x(), 0, std::max(0, area.width() - size.width())),
            std::clamp(wanted.y(), 0, std::max(0, area.height() - size.height()))};
}

}  // namespace pebbla::varnholt::menus_detail
