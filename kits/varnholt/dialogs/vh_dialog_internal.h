#pragma once

// What the dialog files share: the dialog's metrics, its labels, its barrier and placement, and the
// surface it is presented on. Not part of the kit's interface.

#include "kits/brisquel/overlays/bq_overlay.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "kits/varnholt/dialogs/vh_dialogs.h"

#include <QPointer>

#include <functional>

class QLabel;

namespace pebbla::varnholt::dialogs_detail {

inline constexpr int kPadding = 20;
inline constexpr int kGap = 12;

// A wrapping plain-text label in a kit style that follows the scope the label ends up in (dialogs are
// built before they are placed in their window).
QLabel* plainLabel(const QString& text, std::function<brisquel::BqTextStyle(const QWidget*)> style,
                   QWidget* parent);
// The height a widget wants at a width (its height for width when it has one).
int preferredHeight(const QWidget* w, int width);
// A dialog surface that has just been pushed: its shadow (the theme's dialog elevation) and its fade.
void presentDialogSurfaceImpl(QWidget* surface, QWidget* context);
brisquel::BqBarrier kitBarrier(const QWidget* place, bool dismissible);
brisquel::BqPlacement dialogPlacement(QPointer<QWidget> dialog, VhDialogSize size);
// After the first frame: the dialog itself takes the focus, so Enter reaches its default action, unless
// the focus already sits inside it (its first field).
void focusSoon(QWidget* widget);
// A dialog that has just opened: its first text field takes the focus, so typing goes there at once;
// without one, the dialog itself.
void focusDialogStart(QWidget* dialog);

}  // namespace pebbla::varnholt::dialogs_detail
