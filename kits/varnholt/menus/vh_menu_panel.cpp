// One level of a menu: layout, keys, type-ahead, painting and its accessible entries.
#include "kits/varnholt/menus/vh_menus.h"

#include "kits/brisquel/scope/bq_motion.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "kits/varnholt/controls/vh_interactive.h"
#include "kits/varnholt/input/vh_keys.h"
#include "kits/varnholt/menus/vh_menu_internal.h"
#include "kits/varnholt/overlays/vh_popover.h"
#include "kits/varnholt/overlays/vh_surface_shadow.h"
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

// ---- accessibility of the painted entries ----

namespace {
// One painted entry as assistive technology sees it: a menu item (or separator) with its label, its key caps,
// the reason it is disabled, its checked state and a press action.
class MenuEntryAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
  public:
    // Only the panel and an index are kept. Label, state and rectangle are read from the panel at
    // each query, so they follow its current items.
    MenuEntryAccessible(VhMenuPanel* panel, int index) : panel_(panel), index_(index) {}

    // The weak pointer turns null when the panel is destroyed, so an interface still held by a
    // client reports itself invalid instead of reading freed items.
    bool isValid() const override { return panel_ && index_ < int(panel_->items().size()); }
    // Entries are painted, not widgets, so there is no object to return; clients reach them as
    // children of the panel.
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
        // Focused needs the panel to hold keyboard focus, selected does not. While a focused
        // submenu is open, its entry in the parent panel stays selected without being focused.
        s.focused = panel_->hasFocus() && panel_->currentIndex() == index_;
        s.selected = panel_->currentIndex() == index_;
        // An action is checkable only when checked holds a value; the value itself then gives the
        // checked state.
        if (const auto* a = std::get_if<VhMenuAction>(item.entry); a && a->checked) {
            s.checkable = true;
            s.checked = *a->checked;
        }
        s.hasPopup = std::holds_alternative<VhSubmenu>(*item.entry);
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // Qt asks for the press action through this cast, and without it the entry could be read
        // but not triggered.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override {
        return isValid() && panel_->items()[index_].enabled ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& name) override {
        // activate tests the range and the enabled flag again, so a late request for a disabled
        // entry does nothing.
        if (name == pressAction() && panel_) panel_->activate(index_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

  private:
    QPointer<VhMenuPanel> panel_;
    int index_;
};

}  // namespace

QAccessibleInterface* VhMenuPanel::accessibleEntry(int index) const {
    if (index < 0 || index >= int(items_.size())) return nullptr;
    // The interfaces are made together at the first request and then found again by id, so an
    // entry keeps the same interface between queries. If the number of items differs from the
    // number of ids, the old ones are deleted and all are made anew.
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

int VhMenuPanel::accessibleChildCount() const {
    return int(items_.size());
}

QAccessibleInterface* VhMenuPanel::accessibleChild(int index) const {
    return accessibleEntry(index);
}

QAccessibleInterface* VhMenuPanel::accessibleChildAt(QPoint global) const {
    for (int i = 0; i < int(items_.size()); ++i) {
        if (globalEntryRect(i).contains(global)) return accessibleEntry(i);
    }
    // The padding around the entries belongs to no entry, so a point there gives null.
    return nullptr;
}

QRect VhMenuPanel::globalEntryRect(int index) const {
    if (index < 0 || index >= int(items_.size())) return {};
    return QRect(mapToGlobal(items_[index].rect.topLeft()), items_[index].rect.size());
}

QString VhMenuPanel::entryDescription(int index) const {
    if (index < 0 || index >= int(items_.size())) return {};
    const auto* a = std::get_if<VhMenuAction>(items_[index].entry);
    // A reason counts only while the action has no callback; an enabled entry hides a reason that
    // is still set.
    return a && !a->action && a->disabledReason ? *a->disabledReason : QString();
}

QString VhMenuPanel::entryKeys(int index) const {
    if (index < 0 || index >= int(items_.size())) return {};
    return keysOf(*items_[index].entry, this);
}

// ---- VhMenuPanel ----

VhMenuPanel::VhMenuPanel(std::vector<VhMenuEntry> entries, bool animate, QWidget* parent)
    : QWidget(parent), view_(std::make_unique<VhMenuPanelView>(this, animate)) {
    brisquel::installBqAccessibility();
    setObjectName(QStringLiteral("vh-menu-panel"));
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events arrive only while a button is held, and hovering would neither
    // highlight entries nor open submenus.
    setMouseTracking(true);
    // The order of these steps matters: layoutItems reads leading_ and stores pointers into
    // entries_, and sizeHint reads the items it builds.
    leading_ = hasLeadingColumn(entries);
    entries_ = cleanMenuEntries(entries);
    layoutItems();
    resize(sizeHint());
    brisquel::BqThemeHub::restyleOnChange(this, [this] {
        style_ = VhMenuStyle::of(this);
        if (auto* shadow = VhSurfaceShadow::of(this)) shadow->refresh();
        update();
    });
    // The shadow asks for its shape through a callback, so the panel is held weakly there, and an
    // empty shape is returned once it is gone.
    QPointer<VhMenuPanel> self(this);
    if (auto* shadow = VhSurfaceShadow::attach(this, [self] {
            VhSurfaceShape shape;
            if (!self) return shape;
            shape.rect = QRectF(self->rect());
            shape.radius = self->style_.surface.radius;
            shape.shadows = self->style_.surface.shadows;
            shape.opacity = VhMenuPanelView::surfaceOpacity(self->revealProgress());
            return shape;
        })) {
        QPointer<VhSurfaceShadow> weak(shadow);
        // Each step of the reveal refreshes the shadow, whose opacity is computed from the same
        // progress as the panel's.
        view_->onProgress([weak] {
            if (weak) weak->refresh();
        });
    }
}

VhMenuPanel::~VhMenuPanel() {
    // The ids were registered with Qt's accessibility cache, so they have to be released by hand;
    // the panel does not own them as child objects.
    for (unsigned id : accessibleIds_) QAccessible::deleteAccessibleInterface(id);
    typedReset_.cancel();
    hoverHint_.cancel();
    // A hint bubble still showing is closed here so that it does not outlive the panel it
    // explains.
    hintRoute_.dismiss();
}

double VhMenuPanel::revealProgress() const {
    return view_->progress();
}

void VhMenuPanel::layoutItems() {
    items_.clear();
    const QFontMetricsF fm(BqTypography::body14(this).font);
    const QFontMetricsF small(BqTypography::style(this, 12).font);
    int width = kEntryWidth;
    for (const auto& e : entries_) {
        // The widest entry sets the width of the whole level, never below kEntryWidth. With a
        // leading column, a 250 wide label and 30 wide keys the sum is 12 + 24 + 250 + 12 + 24 +
        // 30 = 352, while a bare label of 100 needs 124 and leaves 300.
        double w = 12 + (leading_ ? 16 + 8 : 0) + fm.horizontalAdvance(labelOf(e)) + 12;
        const QString keys = keysOf(e, this);
        if (!keys.isEmpty()) w += kShortcutGap + small.horizontalAdvance(keys);
        if (std::holds_alternative<VhSubmenu>(e)) w += kShortcutGap + 16;
        width = std::max(width, int(std::ceil(w)));
    }
    // Rows are stacked without gaps: action, divider, action start at y 4, 32 and 41, and the last
    // one ends at 69.
    int y = kPanelPadding;
    for (const auto& e : entries_) {
        Item item;
        // The item points into entries_, so that vector must not change without another
        // layoutItems; otherwise the pointers would dangle.
        item.entry = &e;
        const bool divider = std::holds_alternative<VhMenuDivider>(e);
        const int h = divider ? kDividerHeight : kEntryHeight;
        item.rect = QRect(kPanelPadding, y, width, h);
        // An action without a callback is disabled, while a submenu is enabled even when its own
        // list is empty.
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
        // QRect::bottom() is the last pixel inside the rectangle, hence the + 1. Rows ending at 69
        // give a height of 73 with the lower padding, and a level with no rows gives 8.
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
    // A disabled entry, or an index past the end, means no highlight, so current_ is either -1 or
    // an enabled entry.
    if (index >= int(items_.size())) index = -1;
    if (index >= 0 && !items_[index].enabled) index = -1;
    // Stopping here when nothing changed saves a repaint and keeps assistive technology from
    // hearing the same entry again at each mouse move.
    if (current_ == index) return;
    current_ = index;
    if (current_ >= 0 && QAccessible::isActive()) {
        // The highlighted entry is where assistive technology's focus goes.
        QAccessibleEvent ev(this, QAccessible::Focus);
        // The child number is the index in items_, the same numbering that accessibleChild uses.
        ev.setChild(current_);
        QAccessible::updateAccessibility(&ev);
    }
    update();
}

void VhMenuPanel::moveCurrent(int step) {
    const int n = int(items_.size());
    if (n == 0) return;
    int i = current_;
    // At most n steps are tried, so a level with no enabled entry ends the loop and keeps current_
    // as it was.
    for (int tries = 0; tries < n; ++tries) {
        // With no current entry the search starts at the first or last row, by direction.
        // Otherwise it wraps: with 5 rows, 4 + 1 goes to 0, and 0 - 1 goes to 4, where the added n
        // keeps the remainder from being negative.
        i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
        if (items_[i].enabled) {
            setCurrentIndex(i);
            return;
        }
    }
}

void VhMenuPanel::typeAhead(const QString& text) {
    typed_ += text.toCaseFolded();
    // Each typed character restarts the wait; an older timer left running would clear the prefix
    // in the middle of a word.
    typedReset_.cancel();
    QPointer<VhMenuPanel> self(this);
    typedReset_ = brisquel::BqScope::schedulerOf(this).singleShot(kTypeAheadReset, [self] {
        if (self) self->typed_.clear();
    });
    const int n = int(items_.size());
    auto search = [&](const QString& prefix, int from) {
        for (int k = 0; k < n; ++k) {
            // The search wraps and visits each row once: with 5 rows and row 4 current, a start of
            // 5 looks at row 0 first.
            const int i = (from + k + n) % n;
            if (!items_[i].enabled) continue;
            QString label = labelOf(*items_[i].entry);
            // The mnemonic marker is not part of what the user reads, so "&Open" is found by
            // typing o.
            label.remove(QChar('&'));
            if (label.toCaseFolded().startsWith(prefix)) return i;
        }
        return -1;
    };
    // A longer prefix stays on the current entry when it still matches; one letter moves on.
    int found = search(typed_, typed_.size() == 1 ? current_ + 1 : std::max(current_, 0));
    // Repeating one letter walks through the entries that begin with it. With Save, Select and
    // Share, the first s picks Save; ss matches no label, so the search falls back to s after Save
    // and picks Select.
    const bool sameLetter =
        std::all_of(typed_.begin(), typed_.end(), [&](QChar c) { return c == typed_.front(); });
    if (found < 0 && sameLetter) found = search(typed_.left(1), current_ + 1);
    if (found >= 0) setCurrentIndex(found);
}

void VhMenuPanel::activate(int index) {
    // Takes -1 as well, so callers may pass the result of indexAt or an unset current_ directly.
    if (index < 0 || index >= int(items_.size()) || !items_[index].enabled) return;
    const VhMenuEntry& e = *items_[index].entry;
    if (std::holds_alternative<VhSubmenu>(e)) {
        openSubmenuAt(index, true);
        return;
    }
    const auto* a = std::get_if<VhMenuAction>(&e);
    if (!a || !a->action) return;
    // Both callbacks are copied out first, because choosing closes the menu and may destroy the
    // panel, together with the entry that holds the action.
    auto action = a->action;
    auto chosen = onChosen_;
    runtime::runGuarded(runtime::area::varnholt, u"menu entry", [&] {
        if (chosen) {
            chosen(std::move(action));
        } else {
            // Without a chosen handler the action runs directly and the panel does not close
            // itself.
            action();
        }
    });
}

// The index must be a valid row. Hovering opens without focus, so the keyboard stays with this
// panel; a key or a click passes true and moves focus into the submenu.
void VhMenuPanel::openSubmenuAt(int index, bool focusIt) {
    // The pointer moving within the same entry comes here again and again, so an open submenu is
    // kept rather than rebuilt.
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
    // The submenu is a sibling of this panel, not its child: it is not clipped to this panel, and
    // MenuLayer counts a press inside it as inside the menu.
    auto* panel = new VhMenuPanel(s->entries, false, parentWidget());
    panel->parent_ = this;
    // Sharing the callbacks lets an entry chosen at any depth close the whole menu, not just its
    // own level.
    panel->setOnChosen(onChosen_);
    panel->setOnCloseAll(onCloseAll_);
    const QRect item = items_[index].rect.translated(pos());
    const QSize area = parentWidget()->size();
    // The submenu overlaps this panel by 2 pixels, and going up by the padding puts its first row
    // level with the entry that opened it.
    QPoint wanted(geometry().right() + 1 - 2, item.top() - kPanelPadding);
    // When the right side lacks room, the submenu moves to the left. A panel at x 400, 308 wide,
    // wants its submenu at 706; with a width of 308 that reaches 1014, so in a 1000 wide area it
    // goes to 400 - 308 + 2 = 94.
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
        // Deeper levels are siblings too and would not go away with their parent panel, so they
        // are closed first, one inside the other.
        submenu_->closeSubmenu();
        submenu_->hide();
        // The submenu may be handling the very key that closes it, so it is hidden now and deleted
        // later from the event loop.
        submenu_->deleteLater();
    }
    submenu_ = nullptr;
    submenuIndex_ = -1;
}

void VhMenuPanel::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // The keypad flag is dropped so that keypad Enter and arrows count as plain keys.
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
        // Clearing current_ makes moveCurrent start from the edge, which lands on the first
        // enabled row here and on the last one for End.
        current_ = -1;
        moveCurrent(1);
    } else if (plain && (key == Qt::Key_End || key == Qt::Key_PageDown)) {
        current_ = -1;
        moveCurrent(-1);
    } else if (plain && key == forwardKey) {
        if (current_ >= 0 && std::holds_alternative<VhSubmenu>(*items_[current_].entry)) {
            openSubmenuAt(current_, true);
        } else if (!parent_ && onSwitchMenu_) {
            // Only the root panel switches menus. The argument follows the reading direction, +1
            // for the forward key and -1 for the back key, whichever arrow that is.
            runtime::runGuarded(runtime::area::varnholt, u"menu switch", [this] { onSwitchMenu_(+1); });
        }
    } else if (plain && key == backKey) {
        if (parent_) {
            VhMenuPanel* up = parent_;
            up->closeSubmenu();
            up->setFocus(Qt::OtherFocusReason);
        } else if (onSwitchMenu_) {
            runtime::runGuarded(runtime::area::varnholt, u"menu switch", [this] { onSwitchMenu_(-1); });
        }
    } else if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) &&
               typed_.isEmpty()) {
        // With type-ahead text pending this branch is skipped, so a space typed inside a label
        // extends the search instead of choosing an entry.
        activate(current_);
    } else if (plain && key == Qt::Key_Escape) {
        // Escape goes back one level at a time; only at the root does it close the whole menu.
        if (parent_) {
            VhMenuPanel* up = parent_;
            up->closeSubmenu();
            up->setFocus(Qt::OtherFocusReason);
        } else if (onCloseAll_) {
            runtime::runGuarded(runtime::area::varnholt, u"menu close", onCloseAll_);
        }
    } else if (!(mods & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
               !event->text().isEmpty() && event->text().at(0).isPrint()) {
        // Shift is not among the excluded modifiers, so capitals reach the search, which ignores
        // case.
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
        // This has to happen here and not in keyPressEvent, because QWidget::event uses Tab to
        // move focus before it calls that handler.
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            moveCurrent(key->key() == Qt::Key_Tab ? 1 : -1);
            return true;
        }
    }
    return QWidget::event(event);
}

void VhMenuPanel::updateHoverHint(int index) {
    // The waiting hint and the visible one are both dropped first, so a panel has one hint at most
    // and -1 simply clears it.
    hoverHint_.cancel();
    hintRoute_.dismiss();
    hintRoute_ = {};
    if (index < 0) return;
    const auto* a = std::get_if<VhMenuAction>(items_[index].entry);
    if (!a || a->action || !a->disabledReason) return;
    QPointer<VhMenuPanel> self(this);
    // The rectangle and the text are copied, so the delayed callback does not read items_ again.
    const QRect rect = items_[index].rect;
    const QString reason = *a->disabledReason;
    hoverHint_ = tooltipScheduler(this).singleShot(kTooltipDelay, [self, rect, reason] {
        if (self) self->hintRoute_ = showTooltipBubble(self, rect, reason, {}, false);
    });
}

void VhMenuPanel::mouseMoveEvent(QMouseEvent* event) {
    const int index = indexAt(event->position().toPoint());
    // The hint restarts only when the entry changes; restarting at each move would keep putting
    // off its delay while the pointer drifts over one row.
    if (index != hoverIndex_) updateHoverHint(index);
    hoverIndex_ = index;
    setCurrentIndex(index);
    if (index >= 0 && items_[index].enabled && std::holds_alternative<VhSubmenu>(*items_[index].entry)) {
        openSubmenuAt(index, false);
    } else if (index >= 0 && submenu_ && index != submenuIndex_) {
        // Moving to another row closes the submenu, a divider or disabled row included. Over the
        // padding the index is -1 and the submenu stays, so the pointer can cross the panel's edge
        // to reach it.
        closeSubmenu();
    }
    event->accept();
}

void VhMenuPanel::leaveEvent(QEvent* event) {
    updateHoverHint(-1);
    // indexAt never returns -2, so the first move after coming back counts as a change, even onto
    // the same row.
    hoverIndex_ = -2;
    // With a submenu open, the highlight stays while the pointer travels into it.
    if (!submenu_) setCurrentIndex(-1);
    QWidget::leaveEvent(event);
}

void VhMenuPanel::mousePressEvent(QMouseEvent* event) {
    // An ignored press would pass on to the parent MenuLayer, whose handler dismisses the menu, so
    // presses on padding, dividers and disabled rows are accepted as well.
    event->accept();
}

void VhMenuPanel::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton) return;
    // Entries are chosen at the release. Letting go away from the rows gives -1, so dragging off
    // an entry cancels the click.
    activate(indexAt(event->position().toPoint()));
}

void VhMenuPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The reveal starts when the panel is shown, not when it is built.
    view_->reveal();
}

void VhMenuPanel::paintEvent(QPaintEvent*) {
    // The rows are built again for each paint from the current items, so the view needs no access
    // to the entries.
    std::vector<VhMenuRow> rows;
    rows.reserve(items_.size());
    for (int i = 0; i < int(items_.size()); ++i) {
        const Item& item = items_[std::size_t(i)];
        VhMenuRow row;
        row.rect = item.rect;
        row.enabled = item.enabled;
        row.current = i == current_;
        // A divider row carries no label, keys or icon; its kind and rectangle are enough.
        if (std::holds_alternative<VhMenuDivider>(*item.entry)) {
            row.kind = VhMenuRow::Kind::divider;
        } else {
            if (std::holds_alternative<VhSubmenu>(*item.entry)) row.kind = VhMenuRow::Kind::submenu;
            row.label = labelOf(*item.entry);
            row.keys = keysOf(*item.entry, this);
            if (const auto* a = std::get_if<VhMenuAction>(item.entry)) {
                row.checked = a->checked;
                row.icon = a->icon;
            }
        }
        rows.push_back(std::move(row));
    }
    QPainter p(this);
    view_->paint(p, QRectF(rect()), rows, leading_, style_);
}

}  // namespace pebbla::varnholt
