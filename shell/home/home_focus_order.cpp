/*
 * Replaces Qt's Tab walk on the home page with one that follows the parts the caller lists. An
 * application-wide event filter picks out Tab and Shift+Tab on the focused widget, collects the
 * stops afresh and moves the focus, wrapping at both ends. A press it does not take goes on to
 * Qt's usual handling, as when the page is hidden, a modal overlay is up or there are no stops.
 */
#include "shell/home/home_focus_order.h"

#include "kits/brisquel/overlays/bq_overlay.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log_areas.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollArea>

#include <algorithm>
#include <set>

namespace pebbla::shell {

namespace {

bool isTabStop(const QWidget* w, const QWidget* window) {
    // A widget with a focus proxy is left out. Its target is a stop of its own when it passes this
    // same test.
    return w->isVisibleTo(window) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
}

// The part's stops in Qt's chain order (the order they were made in).
std::vector<QWidget*> stopsOf(QWidget* root) {
    std::vector<QWidget*> out;
    QWidget* window = root->window();
    if (!root->isVisibleTo(window)) return out;
    if (isTabStop(root, window)) out.push_back(root);
    // The focus chain is a ring through the whole window, so the walk ends on coming back to the
    // root, and the ancestor test drops the widgets of other parts.
    for (QWidget* w = root->nextInFocusChain(); w && w != root; w = w->nextInFocusChain()) {
        if (root->isAncestorOf(w) && isTabStop(w, window)) out.push_back(w);
    }
    return out;
}

}  // namespace

std::vector<QWidget*> homeTabStops(const std::vector<HomeFocusPart>& parts) {
    std::vector<QWidget*> out;
    std::set<QWidget*> taken;
    for (const auto& part : parts) {
        if (!part.root) continue;
        auto stops = stopsOf(part.root);
        // Stops can sit in different containers, so their positions compare only in window
        // coordinates.
        const auto at = [&part](const QWidget* w) { return w->mapTo(part.root->window(), QPoint(0, 0)); };
        if (part.reading == HomeFocusPart::Reading::row) {
            std::stable_sort(stops.begin(), stops.end(),
                             [&](QWidget* a, QWidget* b) { return at(a).x() < at(b).x(); });
        } else if (part.reading == HomeFocusPart::Reading::column) {
            std::stable_sort(stops.begin(), stops.end(), [&](QWidget* a, QWidget* b) {
                const QPoint pa = at(a), pb = at(b);
                // Rows are told apart by exact y: stops at (40, 10), (0, 12) and (0, 10) are read
                // as (0, 10), (40, 10), (0, 12).
                return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
            });
        }
        for (QWidget* w : stops) {
            if (taken.insert(w).second) out.push_back(w);
        }
    }
    return out;
}

HomeFocusOrder::HomeFocusOrder(QWidget* page, std::function<std::vector<HomeFocusPart>()> parts)
    : QObject(page), page_(page), parts_(std::move(parts)) {
    // A filter on the application sees the press before the focused widget can use it.
    qApp->installEventFilter(this);
}

HomeFocusOrder::~HomeFocusOrder() {
    if (qApp) qApp->removeEventFilter(this);
}

std::vector<QWidget*> HomeFocusOrder::stops() const {
    return parts_ ? homeTabStops(parts_()) : std::vector<QWidget*>{};
}

bool HomeFocusOrder::move(bool forward) {
    const auto all = stops();
    if (all.empty()) return false;
    QWidget* focus = QApplication::focusWidget();
    // A control inside a stop (the line of a field, a chip's close button) counts as that stop.
    auto it = std::find(all.begin(), all.end(), focus);
    if (it == all.end() && focus) {
        it = std::find_if(all.begin(), all.end(), [focus](QWidget* w) { return w->isAncestorOf(focus); });
    }
    const int n = int(all.size());
    int index;
    if (it == all.end()) {
        index = forward ? 0 : n - 1;
    } else {
        // Adding n - 1 steps back without going below zero: with 5 stops, back from 0 is (0 + 4) %
        // 5 = 4, and forward from 4 is 5 % 5 = 0.
        index = (int(it - all.begin()) + (forward ? 1 : n - 1)) % n;
    }
    QWidget* next = all[index];
    next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // A row further down a scrolled list comes into view, as Qt's own walk would bring it.
    for (QWidget* w = next->parentWidget(); w && !w->isWindow(); w = w->parentWidget()) {
        if (auto* scroll = qobject_cast<QScrollArea*>(w)) scroll->ensureWidgetVisible(next);
    }
    return true;
}

bool HomeFocusOrder::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // The keypad flag is dropped so that it does not make a plain Tab look modified.
    const auto mods = key->modifiers() & ~Qt::KeypadModifier;
    const bool tab = key->key() == Qt::Key_Tab && mods == Qt::NoModifier;
    const bool backtab =
        key->key() == Qt::Key_Backtab || (key->key() == Qt::Key_Tab && mods == Qt::ShiftModifier);
    if (!tab && !backtab) return false;
    bool consumed = false;
    runtime::runGuarded(runtime::area::janela, u"falha ao mover o foco", [&] {
        auto* target = qobject_cast<QWidget*>(watched);
        // Only the widget the key is meant for: the filter sees the press again on each parent it climbs to.
        if (!page_ || !page_->isVisible() || !target || target != QApplication::focusWidget()) return;
        if (target->window() != page_->window() || !(target == page_ || page_->isAncestorOf(target))) return;
        if (const auto* host = brisquel::BqOverlayHost::find(page_); host && host->topModal()) return;
        consumed = move(tab);
    });
    return consumed;
}

}  // namespace pebbla::shell
