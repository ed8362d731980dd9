// Shortcuts while typing, and the text-editing roles of menu entries.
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

// ---- typing and text editing ----

bool isReservedWhileTyping(const VhKeyActivator& activator, BqTargetPlatform platform) {
    // True makes rewriteEntries drop the key from an entry without a text-editing role while the
    // user types; the entry keeps its action and can still be chosen. The keys listed first are
    // reserved whatever modifiers are held, so Ctrl+Left and Ctrl+Backspace stay with the field as
    // well.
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
            // Plain, Shift or Alt paging belongs to the field, while Ctrl+PageDown stays free for
            // a menu entry.
            return !activator.meta && !activator.control;
        default:
            break;
    }
    const bool apple = brisquel::isApplePlatform(platform);
    const bool primary = apple ? activator.meta : activator.control;
    // Shift is not looked at, so Ctrl+Shift+Z is reserved just like Ctrl+Z. With Alt held the
    // combination is left to the menus.
    if (primary && !activator.alt &&
        (k == Qt::Key_Z || k == Qt::Key_X || k == Qt::Key_C || k == Qt::Key_V || k == Qt::Key_A)) {
        return true;
    }
    if (!apple && activator.control && !activator.alt && k == Qt::Key_Y) return true;
    // Control is not the primary modifier on Apple platforms; there it drives the text system's
    // own caret and deletion keys. Control+K is therefore reserved on macOS, but stays a menu
    // shortcut on Linux.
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
        // A spin box lacks most of the editing slots itself, so its inner line edit stands in for
        // it. The result is null if it has none.
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(w)) return spin->findChild<QLineEdit*>();
        if (w->isWindow()) break;
    }
    return nullptr;
}
}  // namespace

bool performTextEditingRole(VhTextEditingRole role, QWidget* rememberedNode) {
    // The remembered field goes first because an open menu holds the keyboard focus itself. If it
    // is null or no longer counts as a text field, the focused widget is tried.
    QWidget* target = (rememberedNode && isFocusNodeInTextField(rememberedNode))
                          ? rememberedNode
                          : QApplication::focusWidget();
    if (!target || !isFocusNodeInTextField(target)) return false;
    QWidget* editor = editorOf(target);
    if (!editor) return false;
    // The slot is looked up by name at run time, so each string must match a slot that all the
    // editor classes share. A new role needs its own case, or the name stays null.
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
    // True means the slot was found and called, not that the text changed: undo with an empty
    // history still gives true.
    return QMetaObject::invokeMethod(editor, slot);
}

// Returns true only when the typing state flips; onFocusChanged then rewrites the entries and
// binds the shortcuts again.
bool TypingFocusTracker::refresh(WindowMenuBar& bar) {
    QWidget* focus = QApplication::focusWidget();
    auto& g = globals();
    if (focus) {
        // Focus inside the open menu or the bar leaves the state untouched. Otherwise opening Edit
        // from a text field would end typing and take the role entries off that field before one
        // could be chosen.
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

}  // namespace pebbla::varnholt
