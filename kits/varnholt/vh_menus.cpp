#include "kits/varnholt/vh_menus.h"

#include "kits/brisquel/bq_motion.h"
#include "kits/brisquel/bq_palette.h"
#include "kits/brisquel/bq_scope.h"
#include "kits/brisquel/bq_typography.h"
#include "kits/varnholt/vh_interactive.h"
#include "kits/varnholt/vh_keys.h"
#include "kits/varnholt/vh_motion.h"
#include "kits/varnholt/vh_popover.h"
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

QString toString(VhTextEditingRole role) {
    switch (role) {
        case VhTextEditingRole::undo:
            return QStringLiteral("VhTextEditingRole.undo");
        case VhTextEditingRole::redo:
            return QStringLiteral("VhTextEditingRole.redo");
        case VhTextEditingRole::cut:
            return QStringLiteral("VhTextEditingRole.cut");
        case VhTextEditingRole::copy:
            return QStringLiteral("VhTextEditingRole.copy");
        case VhTextEditingRole::paste:
            return QStringLiteral("VhTextEditingRole.paste");
        case VhTextEditingRole::selectAll:
            return QStringLiteral("VhTextEditingRole.selectAll");
    }
    return {};
}

QString toString(VhProvidedMenuItemType type) {
    static const char* const names[] = {"about",           "quit",      "services", "hide",
                                        "hideOthers",      "showAll",   "minimize", "zoom",
                                        "bringAllToFront", "fullScreen"};
    return QStringLiteral("VhProvidedMenuItemType.") + QLatin1String(names[static_cast<int>(type)]);
}

std::vector<VhMenuEntry> cleanMenuEntries(const std::vector<VhMenuEntry>& entries) {
    std::vector<VhMenuEntry> out;
    for (const auto& e : entries) {
        if (std::holds_alternative<VhProvidedMenuItem>(e)) continue;
        if (std::holds_alternative<VhMenuDivider>(e)) {
            if (out.empty() || std::holds_alternative<VhMenuDivider>(out.back())) continue;
        }
        out.push_back(e);
    }
    while (!out.empty() && std::holds_alternative<VhMenuDivider>(out.back())) out.pop_back();
    return out;
}

bool hasLeadingColumn(const std::vector<VhMenuEntry>& entries) {
    return std::any_of(entries.begin(), entries.end(), [](const VhMenuEntry& e) {
        const auto* a = std::get_if<VhMenuAction>(&e);
        return a && (a->icon || a->checked);
    });
}

namespace {
constexpr int kEntryWidth = 300;
constexpr int kEntryHeight = 28;
constexpr int kDividerHeight = 9;
constexpr int kPanelPadding = 4;
constexpr int kShortcutGap = 24;
constexpr std::chrono::milliseconds kTypeAheadReset{1000};

runtime::Scheduler* g_typeAheadScheduler = nullptr;
runtime::Scheduler& typeAheadScheduler() {
    return g_typeAheadScheduler ? *g_typeAheadScheduler : runtime::systemScheduler();
}

QEasingCurve cubic(double x1, double y1, double x2, double y2) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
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
    return shortcutText(*a->shortcut, brisquel::BqScope::targetPlatformOf(place));
}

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

MenuGlobals& globals() {
    static MenuGlobals g;
    return g;
}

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
                g.lastPressId = id;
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
                if (mouse->buttons() == Qt::NoButton) g.pressInProgress = false;
                break;
            }
            default:
                break;
        }
        return false;
    }
};

void ensurePointerRoute() {
    auto& g = globals();
    if (g.installed) return;
    g.installed = true;
    // Lives as long as the application object.
    qApp->installEventFilter(new PointerRoute(qApp));
}

// Closing a menu: when a press in progress (of any button: a right-click on the opener must not
// reopen the menu it closes) lies inside the opener, remember it.
void recordClosingPress(QWidget* opener) {
    auto& g = globals();
    if (!opener || !g.pressInProgress) return;
    if (!opener->rect().contains(opener->mapFromGlobal(g.pressGlobal))) return;
    g.recordOpener = opener;
    g.recordCount = g.pressCount;
}

QPoint placeInside(const QPoint& wanted, const QSize& size, const QSize& area) {
    return {std::clamp(wanted.x(), 0, std::max(0, area.width() - size.width())),
            std::clamp(wanted.y(), 0, std::max(0, area.height() - size.height()))};
}
}  // namespace

quint64 contextMenuPressCount() {
    return globals().pressCount;
}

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

// ---- accessibility of the painted entries ----

namespace {
// One painted entry as assistive technology sees it: a menu item (or separator) with its label, its key caps,
// the reason it is disabled, its checked state and a press action.
class MenuEntryAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    MenuEntryAccessible(VhMenuPanel* panel, int index) : panel_(panel), index_(index) {}

    bool isValid() const override { return panel_ && index_ < int(panel_->items().size()); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return panel_ ? panel_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(panel_.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override { return isValid() ? panel_->globalEntryRect(index_) : QRect(); }

    QString text(QAccessible::Text t) const override {
        if (!isValid()) return {};
        const VhMenuEntry& e = *panel_->items()[index_].entry;
        switch (t) {
            case QAccessible::Name:
                return labelOf(e);
            case QAccessible::Description:
                return panel_->entryDescription(index_);
            case QAccessible::Accelerator:
                return panel_->entryKeys(index_);
            default:
                return {};
        }
    }
    QAccessible::Role role() const override {
        if (isValid() && std::holds_alternative<VhMenuDivider>(*panel_->items()[index_].entry)) {
            return QAccessible::Separator;
        }
        return QAccessible::MenuItem;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const auto& item = panel_->items()[index_];
        s.disabled = !item.enabled;
        s.focusable = item.enabled;
        s.focused = panel_->hasFocus() && panel_->currentIndex() == index_;
        s.selected = panel_->currentIndex() == index_;
        if (const auto* a = std::get_if<VhMenuAction>(item.entry); a && a->checked) {
            s.checkable = true;
            s.checked = *a->checked;
        }
        s.hasPopup = std::holds_alternative<VhSubmenu>(*item.entry);
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override {
        return isValid() && panel_->items()[index_].enabled ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override {
        if (name == pressAction() && panel_) panel_->activate(index_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

  private:
    QPointer<VhMenuPanel> panel_;
    int index_;
};

class MenuPanelAccessible : public QAccessibleWidget {
  public:
    explicit MenuPanelAccessible(VhMenuPanel* panel) : QAccessibleWidget(panel, QAccessible::PopupMenu) {}
    VhMenuPanel* panel() const { return static_cast<VhMenuPanel*>(widget()); }
    int childCount() const override { return int(panel()->items().size()); }
    QAccessibleInterface* child(int index) const override { return panel()->accessibleEntry(index); }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < childCount(); ++i) {
            if (panel()->accessibleEntry(i) == child) return i;
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        for (int i = 0; i < childCount(); ++i) {
            if (panel()->globalEntryRect(i).contains(x, y)) return panel()->accessibleEntry(i);
        }
        return nullptr;
    }
};

QAccessibleInterface* menuAccessibleFactory(const QString&, QObject* object) {
    if (auto* panel = qobject_cast<VhMenuPanel*>(object)) return new MenuPanelAccessible(panel);
    return nullptr;
}
}  // namespace

QAccessibleInterface* VhMenuPanel::accessibleEntry(int index) const {
    if (index < 0 || index >= int(items_.size())) return nullptr;
    if (accessibleIds_.size() != items_.size()) {
        for (unsigned id : accessibleIds_) QAccessible::deleteAccessibleInterface(id);
        accessibleIds_.clear();
        for (int i = 0; i < int(items_.size()); ++i) {
            accessibleIds_.push_back(QAccessible::registerAccessibleInterface(
                new MenuEntryAccessible(const_cast<VhMenuPanel*>(this), i)));
        }
    }
    return QAccessible::accessibleInterface(accessibleIds_[index]);
}

QRect VhMenuPanel::globalEntryRect(int index) const {
    if (index < 0 || index >= int(items_.size())) return {};
    return QRect(mapToGlobal(items_[index].rect.topLeft()), items_[index].rect.size());
}

QString VhMenuPanel::entryDescription(int index) const {
    if (index < 0 || index >= int(items_.size())) return {};
    const auto* a = std::get_if<VhMenuAction>(items_[index].entry);
    return a && !a->action && a->disabledReason ? *a->disabledReason : QString();
}

QString VhMenuPanel::entryKeys(int index) const {
    if (index < 0 || index >= int(items_.size())) return {};
    return keysOf(*items_[index].entry, this);
}

// ---- VhMenuPanel ----

void VhMenuPanel::setTypeAheadScheduler(runtime::Scheduler* scheduler) {
    g_typeAheadScheduler = scheduler;
}

VhMenuPanel::VhMenuPanel(std::vector<VhMenuEntry> entries, bool animate, QWidget* parent)
    : QWidget(parent), reveal_(nullptr) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&menuAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(QStringLiteral("vh-menu-panel"));
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    leading_ = hasLeadingColumn(entries);
    entries_ = cleanMenuEntries(entries);
    reveal_ = new VhRevealAnimation(this, animate);
    connect(reveal_, &VhRevealAnimation::progressChanged, this, [this] { update(); });
    layoutItems();
    resize(sizeHint());
    reveal_->ensureStarted();
    brisquel::BqThemeHub::repaintOnChange(this);
}

VhMenuPanel::~VhMenuPanel() {
    for (unsigned id : accessibleIds_) QAccessible::deleteAccessibleInterface(id);
    typedReset_.cancel();
    hoverHint_.cancel();
    hintRoute_.dismiss();
}

double VhMenuPanel::revealProgress() const {
    return reveal_->progress();
}

void VhMenuPanel::layoutItems() {
    items_.clear();
    const QFontMetricsF fm(BqTypography::body14(this).font);
    const QFontMetricsF small(BqTypography::style(this, 12).font);
    int width = kEntryWidth;
    for (const auto& e : entries_) {
        double w = 12 + (leading_ ? 16 + 8 : 0) + fm.horizontalAdvance(labelOf(e)) + 12;
        const QString keys = keysOf(e, this);
        if (!keys.isEmpty()) w += kShortcutGap + small.horizontalAdvance(keys);
        if (std::holds_alternative<VhSubmenu>(e)) w += kShortcutGap + 16;
        width = std::max(width, int(std::ceil(w)));
    }
    int y = kPanelPadding;
    for (const auto& e : entries_) {
        Item item;
        item.entry = &e;
        const bool divider = std::holds_alternative<VhMenuDivider>(e);
        const int h = divider ? kDividerHeight : kEntryHeight;
        item.rect = QRect(kPanelPadding, y, width, h);
        if (const auto* a = std::get_if<VhMenuAction>(&e)) item.enabled = static_cast<bool>(a->action);
        if (std::holds_alternative<VhSubmenu>(e)) item.enabled = true;
        items_.push_back(item);
        y += h;
    }
}

QSize VhMenuPanel::sizeHint() const {
    int width = kEntryWidth;
    int height = 0;
    for (const auto& item : items_) {
        width = std::max(width, item.rect.width());
        height = item.rect.bottom() + 1;
    }
    return {width + 2 * kPanelPadding, std::max(height, kPanelPadding) + kPanelPadding};
}

QString VhMenuPanel::currentLabel() const {
    if (current_ < 0 || current_ >= int(items_.size())) return {};
    return labelOf(*items_[current_].entry);
}

VhMenuPanel* VhMenuPanel::openSubmenu() const {
    return submenu_;
}

int VhMenuPanel::indexAt(const QPoint& pos) const {
    for (int i = 0; i < int(items_.size()); ++i) {
        if (items_[i].rect.contains(pos)) return i;
    }
    return -1;
}

void VhMenuPanel::setCurrentIndex(int index) {
    if (index >= int(items_.size())) index = -1;
    if (index >= 0 && !items_[index].enabled) index = -1;
    if (current_ == index) return;
    current_ = index;
    if (current_ >= 0 && QAccessible::isActive()) {
        // The highlighted entry is where assistive technology's focus goes.
        QAccessibleEvent ev(this, QAccessible::Focus);
        ev.setChild(current_);
        QAccessible::updateAccessibility(&ev);
    }
    update();
}

void VhMenuPanel::moveCurrent(int step) {
    const int n = int(items_.size());
    if (n == 0) return;
    int i = current_;
    for (int tries = 0; tries < n; ++tries) {
        i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
        if (items_[i].enabled) {
            setCurrentIndex(i);
            return;
        }
    }
}

void VhMenuPanel::typeAhead(const QString& text) {
    typed_ += text.toCaseFolded();
    typedReset_.cancel();
    QPointer<VhMenuPanel> self(this);
    typedReset_ = typeAheadScheduler().singleShot(kTypeAheadReset, [self] {
        if (self) self->typed_.clear();
    });
    const int n = int(items_.size());
    auto search = [&](const QString& prefix, int from) {
        for (int k = 0; k < n; ++k) {
            const int i = (from + k + n) % n;
            if (!items_[i].enabled) continue;
            QString label = labelOf(*items_[i].entry);
            label.remove(QChar('&'));
            if (label.toCaseFolded().startsWith(prefix)) return i;
        }
        return -1;
    };
    // A longer prefix stays on the current entry when it still matches; one letter moves on.
    int found = search(typed_, typed_.size() == 1 ? current_ + 1 : std::max(current_, 0));
    const bool sameLetter =
        std::all_of(typed_.begin(), typed_.end(), [&](QChar c) { return c == typed_.front(); });
    if (found < 0 && sameLetter) found = search(typed_.left(1), current_ + 1);
    if (found >= 0) setCurrentIndex(found);
}

void VhMenuPanel::activate(int index) {
    if (index < 0 || index >= int(items_.size()) || !items_[index].enabled) return;
    const VhMenuEntry& e = *items_[index].entry;
    if (std::holds_alternative<VhSubmenu>(e)) {
        openSubmenuAt(index, true);
        return;
    }
    const auto* a = std::get_if<VhMenuAction>(&e);
    if (!a || !a->action) return;
    auto action = a->action;
    auto chosen = onChosen;
    runtime::runGuarded(u"varnholt", u"menu entry", [&] {
        if (chosen) {
            chosen(std::move(action));
        } else {
            action();
        }
    });
}

void VhMenuPanel::openSubmenuAt(int index, bool focusIt) {
    if (submenu_ && submenuIndex_ == index) {
        if (focusIt) {
            submenu_->setFocus(Qt::OtherFocusReason);
            if (submenu_->current_ < 0) submenu_->moveCurrent(1);
        }
        return;
    }
    closeSubmenu();
    const auto* s = std::get_if<VhSubmenu>(items_[index].entry);
    if (!s || !parentWidget()) return;
    auto* panel = new VhMenuPanel(s->entries, false, parentWidget());
    panel->parent_ = this;
    panel->onChosen = onChosen;
    panel->onCloseAll = onCloseAll;
    const QRect item = items_[index].rect.translated(pos());
    const QSize area = parentWidget()->size();
    QPoint wanted(geometry().right() + 1 - 2, item.top() - kPanelPadding);
    if (wanted.x() + panel->width() > area.width()) wanted.setX(x() - panel->width() + 2);
    panel->move(placeInside(wanted, panel->size(), area));
    panel->show();
    panel->raise();
    submenu_ = panel;
    submenuIndex_ = index;
    setCurrentIndex(index);
    if (focusIt) {
        panel->setFocus(Qt::OtherFocusReason);
        panel->moveCurrent(1);
    }
}

void VhMenuPanel::closeSubmenu() {
    if (submenu_) {
        submenu_->closeSubmenu();
        submenu_->hide();
        submenu_->deleteLater();
    }
    submenu_ = nullptr;
    submenuIndex_ = -1;
}

void VhMenuPanel::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    const bool plain = mods == Qt::NoModifier;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int forwardKey = rtl ? Qt::Key_Left : Qt::Key_Right;
    const int backKey = rtl ? Qt::Key_Right : Qt::Key_Left;
    if (plain && key == Qt::Key_Down) {
        moveCurrent(1);
    } else if (plain && key == Qt::Key_Up) {
        moveCurrent(-1);
    } else if (plain && (key == Qt::Key_Home || key == Qt::Key_PageUp)) {
        current_ = -1;
        moveCurrent(1);
    } else if (plain && (key == Qt::Key_End || key == Qt::Key_PageDown)) {
        current_ = -1;
        moveCurrent(-1);
    } else if (plain && key == forwardKey) {
        if (current_ >= 0 && std::holds_alternative<VhSubmenu>(*items_[current_].entry)) {
            openSubmenuAt(current_, true);
        } else if (!parent_ && onSwitchMenu) {
            runtime::runGuarded(u"varnholt", u"menu switch", [this] { onSwitchMenu(+1); });
        }
    } else if (plain && key == backKey) {
        if (parent_) {
            VhMenuPanel* up = parent_;
            up->closeSubmenu();
            up->setFocus(Qt::OtherFocusReason);
        } else if (onSwitchMenu) {
            runtime::runGuarded(u"varnholt", u"menu switch", [this] { onSwitchMenu(-1); });
        }
    } else if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
               typed_.isEmpty()) {
        activate(current_);
    } else if (plain && key == Qt::Key_Escape) {
        if (parent_) {
            VhMenuPanel* up = parent_;
            up->closeSubmenu();
            up->setFocus(Qt::OtherFocusReason);
        } else if (onCloseAll) {
            runtime::runGuarded(u"varnholt", u"menu close", onCloseAll);
        }
    } else if (!(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
               !event->text().isEmpty() && event->text().at(0).isPrint()) {
        typeAhead(event->text());
    } else {
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

bool VhMenuPanel::event(QEvent* event) {
    // Tab stays in the menu rather than leaving it for the window's controls.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            moveCurrent(key->key() == Qt::Key_Tab ? 1 : -1);
            return true;
        }
    }
    return QWidget::event(event);
}

void VhMenuPanel::updateHoverHint(int index) {
    hoverHint_.cancel();
    hintRoute_.dismiss();
    hintRoute_ = {};
    if (index < 0) return;
    const auto* a = std::get_if<VhMenuAction>(items_[index].entry);
    if (!a || a->action || !a->disabledReason) return;
    QPointer<VhMenuPanel> self(this);
    const QRect rect = items_[index].rect;
    const QString reason = *a->disabledReason;
    hoverHint_ = tooltipScheduler().singleShot(kTooltipDelay, [self, rect, reason] {
        if (self) self->hintRoute_ = showTooltipBubble(self, rect, reason, {}, false);
    });
}

void VhMenuPanel::mouseMoveEvent(QMouseEvent* event) {
    const int index = indexAt(event->position().toPoint());
    if (index != hoverIndex_) updateHoverHint(index);
    hoverIndex_ = index;
    setCurrentIndex(index);
    if (index >= 0 && items_[index].enabled && std::holds_alternative<VhSubmenu>(*items_[index].entry)) {
        openSubmenuAt(index, false);
    } else if (index >= 0 && submenu_ && index != submenuIndex_) {
        closeSubmenu();
    }
    event->accept();
}

void VhMenuPanel::leaveEvent(QEvent* event) {
    updateHoverHint(-1);
    hoverIndex_ = -2;
    if (!submenu_) setCurrentIndex(-1);
    QWidget::leaveEvent(event);
}

void VhMenuPanel::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

void VhMenuPanel::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    activate(indexAt(event->position().toPoint()));
}

void VhMenuPanel::paintEvent(QPaintEvent*) {
    const auto theme = brisquel::BqScope::themeOf(this);
    const BqPalette palette = BqPalette::of(this);
    const double t = reveal_->progress();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double fillAlpha = std::min(1.0, 3 * t);
    // Only a built theme carries menu looks (a scope copied into an overlay may leave them unset).
    const bool themed = theme.menu.cornerRadius > 0;
    const auto& look = theme.menu;
    const double radius = themed && look.cornerRadius > 0 ? look.cornerRadius : 8;
    const BqColor fill = themed ? look.fill : palette.background;
    const BqColor border = themed && look.borderColor ? *look.borderColor : palette.text.withAlpha(0.14);
    p.setBrush(fill.withAlpha(fill.a * fillAlpha).toQColor());
    const double bw = themed && look.borderWidth > 0 ? look.borderWidth : palette.borderWidth();
    p.setPen(QPen(border.withAlpha(border.a * fillAlpha).toQColor(), bw));
    p.drawRoundedRect(QRectF(rect()).adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2), radius, radius);

    static const QEasingCurve grow = cubic(0.05, 0.7, 0.1, 1.0);
    static const QEasingCurve fade = cubic(0.0, 0.0, 0.58, 1.0);
    if (t < 1 && !items_.empty()) p.setClipRect(QRectF(0, 0, width(), height() * grow.valueForProgress(t)));

    brisquel::BqMenuItemLook itemLook = theme.menuItem;
    if (!themed) {
        itemLook.foreground = palette.text;
        itemLook.disabledForeground = palette.mutedText;
        itemLook.hoverOverlay = palette.hoverOverlay();
    }
    const auto labelStyle = BqTypography::body14(this);
    const QFontMetricsF fm(labelStyle.font);
    const auto keyStyle = BqTypography::style(this, 12, 400, palette.mutedText);
    const int n = int(items_.size());
    const double step = n > 1 ? 0.6 / (n - 1) : 0.0;
    for (int i = 0; i < n; ++i) {
        const Item& item = items_[i];
        const double local = t >= 1 ? 1.0 : std::clamp((t - i * step) / 0.4, 0.0, 1.0);
        p.setOpacity(t >= 1 ? 1.0 : fade.valueForProgress(local));
        const QRectF r = item.rect;
        if (std::holds_alternative<VhMenuDivider>(*item.entry)) {
            p.setPen(QPen((palette.highContrast ? palette.dividerStrong : palette.divider).toQColor(), 1));
            p.drawLine(QPointF(r.left() + 8, r.center().y()), QPointF(r.right() - 8, r.center().y()));
            continue;
        }
        if (i == current_) {
            p.setPen(Qt::NoPen);
            p.setBrush(itemLook.hoverOverlay.toQColor());
            p.drawRoundedRect(r, itemLook.cornerRadius, itemLook.cornerRadius);
        }
        const BqColor fg = item.enabled ? itemLook.foreground : itemLook.disabledForeground;
        double x = r.left() + 12;
        const auto* a = std::get_if<VhMenuAction>(item.entry);
        if (leading_) {
            const QRectF box(x, r.center().y() - 8, 16, 16);
            if (a && a->checked) {
                if (*a->checked)
                    brisquel::BqIcon::sized(this, brisquel::BqIcons::check, 16, palette.icon).paint(p, box);
            } else if (a && a->icon) {
                brisquel::BqIcon::sized(this, *a->icon, 16, item.enabled ? palette.icon : palette.mutedText)
                    .paint(p, box);
            }
            x += 16 + 8;
        }
        const QString keys = keysOf(*item.entry, this);
        double right = r.right() - 12;
        if (std::holds_alternative<VhSubmenu>(*item.entry)) {
            brisquel::BqIcon::sized(this, brisquel::BqIcons::chevronRight, 16, palette.icon)
                .paint(p, QRectF(right - 16, r.center().y() - 8, 16, 16));
            right -= 16 + kShortcutGap;
        }
        if (!keys.isEmpty()) {
            const QFontMetricsF kfm(keyStyle.font);
            const double kw = kfm.horizontalAdvance(keys);
            p.setFont(keyStyle.font);
            p.setPen(keyStyle.color.toQColor());
            p.drawText(QRectF(right - kw, r.top(), kw + 1, r.height()), Qt::AlignVCenter | Qt::AlignRight,
                       keys);
            right -= kw + kShortcutGap;
        }
        p.setFont(labelStyle.font);
        p.setPen(fg.toQColor());
        const QString label = fm.elidedText(labelOf(*item.entry), Qt::ElideRight, std::max(0.0, right - x));
        p.drawText(QRectF(x, r.top(), std::max(0.0, right - x), r.height()), Qt::AlignVCenter | Qt::AlignLeft,
                   label);
    }
}

// ---- showVhContextMenu ----

QCoro::Task<void> showVhContextMenu(QWidget* opener, std::vector<VhMenuEntry> entries, QPoint globalPos) {
    ensurePointerRoute();
    auto& g = globals();
    if (!opener) co_return;
    // The press being handled is the very one that just closed this opener's menu: leave it closed.
    const QPointer<QWidget> recorded = g.recordOpener;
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
    panel->move(placeInside(host.mapFromGlobal(globalPos), panel->size(), host.size()));
    QPointer<MenuLayer> weakLayer(layer);
    panel->onCloseAll = [weakLayer] {
        if (weakLayer) {
            BqRoute r = weakLayer->route;
            r.dismiss();
        }
    };
    panel->onChosen = [weakLayer](std::function<void()> action) {
        if (weakLayer) {
            BqRoute r = weakLayer->route;
            r.dismiss();
        }
        action();
    };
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
    route.onClosed([weakOpener](const BqRoute::Result&) { recordClosingPress(weakOpener); });

    auto result = route.result();
    co_await result;
}

// ---- typing and text editing ----

bool isReservedWhileTyping(const VhKeyActivator& activator, BqTargetPlatform platform) {
    const int k = activator.key;
    switch (k) {
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
        case Qt::Key_Home:
        case Qt::Key_End:
        case Qt::Key_Tab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
        case Qt::Key_Escape:
            return true;
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            return !activator.meta && !activator.control;
        default:
            break;
    }
    const bool apple = brisquel::isApplePlatform(platform);
    const bool primary = apple ? activator.meta : activator.control;
    if (primary && !activator.alt &&
        (k == Qt::Key_Z || k == Qt::Key_X || k == Qt::Key_C || k == Qt::Key_V || k == Qt::Key_A)) {
        return true;
    }
    if (!apple && activator.control && !activator.alt && k == Qt::Key_Y) return true;
    if (apple && activator.control && !activator.meta && !activator.alt) {
        static const int keys[] = {Qt::Key_A, Qt::Key_E, Qt::Key_K, Qt::Key_H, Qt::Key_D, Qt::Key_F,
                                   Qt::Key_B, Qt::Key_N, Qt::Key_P, Qt::Key_T, Qt::Key_O, Qt::Key_Y};
        if (std::find(std::begin(keys), std::end(keys), k) != std::end(keys)) return true;
    }
    return false;
}

namespace {
// The editor widget that carries the standard editing slots, at or above the node.
QWidget* editorOf(QWidget* node) {
    for (QWidget* w = node; w; w = w->parentWidget()) {
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w))
            return w;
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) return spin->findChild<QLineEdit*>();
        if (w->isWindow()) break;
    }
    return nullptr;
}
}  // namespace

bool performTextEditingRole(VhTextEditingRole role, QWidget* rememberedNode) {
    QWidget* target = (rememberedNode && isFocusNodeInTextField(rememberedNode))
                          ? rememberedNode
                          : QApplication::focusWidget();
    if (!target || !isFocusNodeInTextField(target)) return false;
    QWidget* editor = editorOf(target);
    if (!editor) return false;
    const char* slot = nullptr;
    switch (role) {
        case VhTextEditingRole::undo:
            slot = "undo";
            break;
        case VhTextEditingRole::redo:
            slot = "redo";
            break;
        case VhTextEditingRole::cut:
            slot = "cut";
            break;
        case VhTextEditingRole::copy:
            slot = "copy";
            break;
        case VhTextEditingRole::paste:
            slot = "paste";
            break;
        case VhTextEditingRole::selectAll:
            slot = "selectAll";
            break;
    }
    if (QApplication::focusWidget() != target) target->setFocus(Qt::ShortcutFocusReason);
    return QMetaObject::invokeMethod(editor, slot);
}

bool TypingFocusTracker::refresh(WindowMenuBar& bar) {
    QWidget* focus = QApplication::focusWidget();
    auto& g = globals();
    if (focus) {
        const bool inMenu = g.current && (g.current == focus || g.current->isAncestorOf(focus));
        const bool inBar = bar.bar_ && (bar.bar_ == focus || bar.bar_->isAncestorOf(focus));
        if (inMenu || inBar) return false;
    }
    const bool typing = isFocusNodeInTextField(focus);
    if (typing) bar.remembered_ = focus;
    if (typing == bar.typing_) return false;
    bar.typing_ = typing;
    return true;
}

// ---- WindowMenuBar ----

namespace {
// One drop-down button of the in-window bar.
class MenuBarButton : public VhInteractive {
  public:
    MenuBarButton(QString label, QWidget* parent) : VhInteractive(parent), label_(std::move(label)) {
        setObjectName(QStringLiteral("vh-menu-bar-button"));
        setSemanticLabel(label_);
        setFixedHeight(28);
    }
    QSize sizeHint() const override {
        const QFontMetricsF fm(BqTypography::body14(this).font);
        return {int(std::ceil(fm.horizontalAdvance(label_))) + 20, 28};
    }

  protected:
    void paintInteractive(QPainter& p, VhInteractionStates s) override {
        const BqPalette palette = BqPalette::of(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (s.testFlag(VhInteractionState::pressed) || s.testFlag(VhInteractionState::hovered) ||
            isSelected()) {
            p.setPen(Qt::NoPen);
            p.setBrush(
                (s.testFlag(VhInteractionState::pressed) ? palette.pressedOverlay() : palette.hoverOverlay())
                    .toQColor());
            p.drawRoundedRect(QRectF(rect()), 6, 6);
        }
        p.setFont(BqTypography::body14(this).font);
        p.setPen(palette.text.toQColor());
        p.drawText(rect(), Qt::AlignCenter, label_);
    }

  private:
    QString label_;
};

class MenuBarStrip : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        const BqPalette palette = BqPalette::of(this);
        QPainter p(this);
        p.fillRect(rect(), palette.background.toQColor());
        p.fillRect(QRect(0, height() - 1, width(), 1),
                   (palette.highContrast ? palette.dividerStrong : palette.divider).toQColor());
    }
};

std::vector<VhMenuEntry> rewriteEntries(const std::vector<VhMenuEntry>& entries, bool typing, bool apple,
                                        QWidget* remembered) {
    std::vector<VhMenuEntry> out;
    const BqTargetPlatform platform = apple ? BqTargetPlatform::macOS : BqTargetPlatform::linuxDesktop;
    for (const auto& e : entries) {
        if (const auto* s = std::get_if<VhSubmenu>(&e)) {
            out.push_back(VhSubmenu{s->label, rewriteEntries(s->entries, typing, apple, remembered)});
        } else if (const auto* a = std::get_if<VhMenuAction>(&e)) {
            VhMenuAction copy = *a;
            if (typing && copy.textEditingRole) {
                QPointer<QWidget> node(remembered);
                const VhTextEditingRole role = *copy.textEditingRole;
                copy.action = [node, role] { performTextEditingRole(role, node); };
            } else if (typing && !copy.textEditingRole && copy.shortcut &&
                       isReservedWhileTyping(copy.shortcut->forPlatform(platform), platform)) {
                copy.shortcut.reset();
            }
            out.push_back(std::move(copy));
        } else {
            out.push_back(e);
        }
    }
    return out;
}

void collectShortcuts(const std::vector<VhMenuEntry>& entries, std::vector<const VhMenuAction*>& out) {
    for (const auto& e : entries) {
        if (const auto* s = std::get_if<VhSubmenu>(&e)) collectShortcuts(s->entries, out);
        if (const auto* a = std::get_if<VhMenuAction>(&e); a && a->shortcut && a->action) out.push_back(a);
    }
}
}  // namespace

WindowMenuBar::WindowMenuBar(std::vector<VhSubmenu> menus, QWidget* content, QWidget* parent)
    : QWidget(parent), menus_(std::move(menus)), content_(content), layout_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("vh-window-menu-bar"));
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    if (content_) layout_->addWidget(content_, 1);
    connect(qApp, &QApplication::focusChanged, this, [this] { onFocusChanged(); });
    TypingFocusTracker::refresh(*this);
    rebuild();
}

WindowMenuBar::~WindowMenuBar() {
    delete platformBar_;
}

void WindowMenuBar::setMenus(std::vector<VhSubmenu> menus) {
    menus_ = std::move(menus);
    rebuild();
}

void WindowMenuBar::onFocusChanged() {
    if (TypingFocusTracker::refresh(*this)) rebuild();
}

bool WindowMenuBar::event(QEvent* event) {
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
        const bool apple = brisquel::isApplePlatform(brisquel::BqScope::targetPlatformOf(this));
        if (apple != apple_) rebuild();
    }
    return QWidget::event(event);
}

void WindowMenuBar::rebuild() {
    ++rebuildCounter_;
    apple_ = brisquel::isApplePlatform(brisquel::BqScope::targetPlatformOf(this));
    rewrite();
    bindShortcuts();
    buildBar();
}

void WindowMenuBar::rewrite() {
    effective_.clear();
    for (const auto& m : menus_) {
        effective_.push_back(VhSubmenu{m.label, rewriteEntries(m.entries, typing_, apple_, remembered_)});
    }
}

void WindowMenuBar::bindShortcuts() {
    // On Apple platforms the operating system's menu items carry the shortcuts themselves.
    // Disabled at once (two live shortcuts on one key would both be ambiguous), deleted later since a
    // rebuild can come from inside one of their own activations.
    for (auto* s : shortcuts_) {
        s->setEnabled(false);
        s->deleteLater();
    }
    shortcuts_.clear();
    std::vector<const VhMenuAction*> actions;
    if (!apple_) {
        for (const auto& m : effective_) collectShortcuts(m.entries, actions);
    }
    const BqTargetPlatform platform = brisquel::BqScope::targetPlatformOf(this);
    for (const auto* a : actions) {
        auto* shortcut = new QShortcut(a->shortcut->forPlatform(platform).keySequence(), this);
        shortcut->setContext(Qt::WindowShortcut);
        shortcut->setAutoRepeat(true);
        auto action = a->action;
        connect(shortcut, &QShortcut::activated, this,
                runtime::guarded(QStringLiteral("varnholt"), QStringLiteral("menu shortcut"),
                                 [action] { action(); }));
        shortcuts_.push_back(shortcut);
    }
}

void WindowMenuBar::buildBar() {
    if (bar_) {
        layout_->removeWidget(bar_);
        bar_->hide();
        bar_->deleteLater();
        bar_ = nullptr;
    }
    // On Apple platforms the operating system's menu bar carries the menus.
    buildPlatformBar();
    if (apple_) return;
    auto* strip = new MenuBarStrip(this);
    strip->setObjectName(QStringLiteral("vh-menu-bar"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(6, 2, 6, 3);
    row->setSpacing(2);
    for (int i = 0; i < int(effective_.size()); ++i) {
        auto* button = new MenuBarButton(effective_[i].label, strip);
        button->setOnPressed([this, i] { openMenu(i); });
        row->addWidget(button);
    }
    row->addStretch(1);
    bar_ = strip;
    layout_->insertWidget(0, strip);
}

namespace {
void fillPlatformMenu(QMenu* menu, const std::vector<VhMenuEntry>& entries,
                      const l10n::VarnholtLocalizations& kit) {
    for (const auto& e : entries) {
        if (std::holds_alternative<VhMenuDivider>(e)) {
            menu->addSeparator();
        } else if (const auto* s = std::get_if<VhSubmenu>(&e)) {
            fillPlatformMenu(menu->addMenu(s->label), s->entries, kit);
        } else if (const auto* a = std::get_if<VhMenuAction>(&e)) {
            // `&` would be taken for a mnemonic.
            QAction* item = menu->addAction(QString(a->label).replace(QChar('&'), QStringLiteral("&&")));
            if (a->shortcut)
                item->setShortcut(a->shortcut->forPlatform(BqTargetPlatform::macOS).keySequence());
            item->setEnabled(static_cast<bool>(a->action));
            if (a->action)
                QObject::connect(item, &QAction::triggered, item,
                                 runtime::guarded(QStringLiteral("varnholt"), QStringLiteral("menu entry"),
                                                  [run = a->action](bool) { run(); }));
        } else if (const auto* provided = std::get_if<VhProvidedMenuItem>(&e)) {
            // Qt places the application menu's own items; the window items are plain actions.
            switch (provided->type) {
                case VhProvidedMenuItemType::about:
                    menu->addAction(QString())->setMenuRole(QAction::AboutRole);
                    break;
                case VhProvidedMenuItemType::quit: {
                    QAction* quit = menu->addAction(kit.menuQuit());
                    quit->setMenuRole(QAction::QuitRole);
                    QObject::connect(quit, &QAction::triggered, qApp, &QCoreApplication::quit);
                    break;
                }
                case VhProvidedMenuItemType::minimize:
                    QObject::connect(menu->addAction(kit.menuMinimize()), &QAction::triggered, menu, [] {
                        if (QWidget* w = QApplication::activeWindow()) w->showMinimized();
                    });
                    break;
                case VhProvidedMenuItemType::fullScreen:
                    QObject::connect(menu->addAction(kit.menuFullScreen()), &QAction::triggered, menu, [] {
                        if (QWidget* w = QApplication::activeWindow()) {
                            w->isFullScreen() ? w->showNormal() : w->showFullScreen();
                        }
                    });
                    break;
                default:
                    // Offered by the operating system itself (services, hide, zoom...) or not at all.
                    break;
            }
        }
    }
}
}  // namespace

void WindowMenuBar::buildPlatformBar() {
    delete platformBar_;
    platformBar_ = nullptr;
    if (!apple_) return;
    // A menu bar without a parent is the application's global one on macOS.
    platformBar_ = new QMenuBar(nullptr);
    platformBar_->setObjectName(QStringLiteral("vh-platform-menu-bar"));
    const auto& kit = l10n::VarnholtLocalizations::of(this);
    for (const auto& m : effective_) fillPlatformMenu(platformBar_->addMenu(m.label), m.entries, kit);
}

std::vector<QWidget*> WindowMenuBar::menuButtons() const {
    std::vector<QWidget*> out;
    if (!bar_) return out;
    for (QObject* child : bar_->children()) {
        if (auto* w = qobject_cast<VhInteractive*>(child)) out.push_back(w);
    }
    return out;
}

void WindowMenuBar::openMenu(int index) {
    const auto buttons = menuButtons();
    if (index < 0 || index >= int(buttons.size()) || index >= int(effective_.size())) return;
    QWidget* button = buttons[index];
    openMenu_ = index;
    // The open menu's title stays highlighted while its drop-down is shown.
    for (int i = 0; i < int(buttons.size()); ++i) {
        if (auto* b = qobject_cast<VhInteractive*>(buttons[i])) b->setSelected(i == index);
    }
    auto task = showVhContextMenu(button, effective_[index].entries,
                                  button->mapToGlobal(QPoint(0, button->height())));
    if (auto menu = currentContextMenu(); menu && menu->panel) {
        QPointer<VhInteractive> opened(qobject_cast<VhInteractive*>(button));
        menu->route.onClosed([opened](const brisquel::BqRoute::Result&) {
            if (opened) opened->setSelected(false);
        });
        menu->panel->moveCurrent(1);
        QPointer<WindowMenuBar> self(this);
        const int count = int(effective_.size());
        menu->panel->onSwitchMenu = [self, index, count](int step) {
            if (!self || count == 0) return;
            const int next = (index + step + count) % count;
            QTimer::singleShot(0, self, [self, next] {
                if (self) self->openMenu(next);
            });
        };
    }
}

}  // namespace pebbla::varnholt
