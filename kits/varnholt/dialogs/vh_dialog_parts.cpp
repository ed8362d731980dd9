// The dialog's parts that every dialog shares: labels, entry fade and shadow, barrier and placement.
#include "kits/varnholt/dialogs/vh_dialogs.h"

#include "kits/brisquel/controls/bq_painters.h"
#include "kits/brisquel/scope/bq_motion.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/dialogs/vh_dialog_internal.h"
#include "kits/varnholt/input/vh_keys.h"
#include "kits/varnholt/overlays/vh_surface_shadow.h"
#include "kits/varnholt/panels/vh_panels.h"
#include "kits/varnholt/vh_motion.h"
#include "l10n/varnholt_localizations.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log.h"

#include <QApplication>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace pebbla::varnholt {

using brisquel::BqColor;
using brisquel::BqPalette;
using brisquel::BqRoute;
namespace BqTypography = brisquel::BqTypography;
using l10n::VarnholtLocalizations;
using namespace dialogs_detail;

namespace {

// Supplies what the dialogs share: styled labels, measuring, centred placement, the barrier, the
// first focus, and the entry fade with its shadow. A presented surface owns a DialogEntry as a
// direct child, which the shadow callback and dialogEntryProgress() find by object name; where
// there is none, the surface counts as fully shown. While the fade runs, each change of value sets
// the surface's opacity and refreshes the shadow, which reads the same eased opacity back, so the
// two stay in step.
class DialogEntry : public QObject {
  public:
    // The surface is also the QObject parent, so the entry goes when the surface goes. Without
    // animation the controller starts at 1.0 and no effect is installed, so opacity() is 1 from
    // the start.
    DialogEntry(QWidget* surface, bool animate)
        : QObject(surface),
          surface_(surface),
          controller_(new brisquel::BqAnimationController(kDialogEntryDuration, animate ? 0.0 : 1.0, this)) {
        setObjectName(QStringLiteral("vh-dialog-entry"));
        if (!animate) return;
        effect_ = new QGraphicsOpacityEffect(surface);
        // The surface takes ownership of the effect here.
        surface->setGraphicsEffect(effect_);
        connect(controller_, &brisquel::BqAnimationController::valueChanged, this,
                runtime::guarded(runtime::area::varnholt, u"dialog entry animation", [this] { apply(); }));
        controller_->forward(0.0);
        // Sets the starting opacity at once: a new QGraphicsOpacityEffect stands at 0.7, not at
        // the start of the fade.
        apply();
    }
    double progress() const { return controller_->value(); }
    double opacity() const {
        static const QEasingCurve ease = [] {
            QEasingCurve curve(QEasingCurve::BezierSpline);
            // An ease-out curve: the opacity rises quickly at first and levels off towards the
            // end. It is built once and shared by all entries.
            curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
            return curve;
        }();
        const double t = controller_->value();
        // The end is exactly 1, not whatever the spline evaluates to there.
        return t >= 1 ? 1.0 : ease.valueForProgress(t);
    }

  private:
    void apply() {
        if (effect_) {
            effect_->setOpacity(opacity());
            if (controller_->value() >= 1) {
                // Drawn plainly once it is in. A scrolling strip inside the surface (the picker's format
                // tabs) is left out of the repaint the effect asks for as it goes, so the frame under the
                // dialog would show through it until something else repainted it: every part is drawn
                // again.
                surface_->setGraphicsEffect(nullptr);
                // Removing the effect from the surface has deleted it, so the pointer is cleared;
                // later calls of apply() then only refresh the shadow.
                effect_ = nullptr;
                surface_->update();
                for (QWidget* child : surface_->findChildren<QWidget*>()) child->update();
            }
        }
        if (auto* shadow = VhSurfaceShadow::of(surface_)) shadow->refresh();
    }

    QWidget* surface_;
    brisquel::BqAnimationController* controller_;
    QGraphicsOpacityEffect* effect_ = nullptr;
};

}  // namespace

namespace dialogs_detail {

QLabel* plainLabel(const QString& text, std::function<brisquel::BqTextStyle(const QWidget*)> style,
                   QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Markup in the text is shown literally, never interpreted.
    label->setTextFormat(Qt::PlainText);
    // Wrapping gives the label a height for width, which the dialogs' measuring relies on.
    label->setWordWrap(true);
    brisquel::BqThemeHub::restyleOnChange(label, [label, style = std::move(style)] {
        const brisquel::BqTextStyle s = style(label);
        label->setFont(s.font);
        QPalette pal = label->palette();
        // QLabel draws its text in the WindowText role; the rest of the palette is kept.
        pal.setColor(QPalette::WindowText, s.color.toQColor());
        label->setPalette(pal);
    });
    return label;
}

int preferredHeight(const QWidget* w, int width) {
    // isHidden() and not !isVisible(): the children of a dialog that is not shown yet are not
    // visible, but they must still be measured.
    if (!w || w->isHidden()) return 0;
    return w->hasHeightForWidth() ? w->heightForWidth(width) : w->sizeHint().height();
}

// The dialog's action buttons: a row aligned to the end that wraps onto more rows, 8 px apart.

void presentDialogSurfaceImpl(QWidget* surface, QWidget* context) {
    if (!surface) return;
    QPointer<QWidget> weak(surface);
    VhSurfaceShadow::attach(surface, [weak]() {
        VhSurfaceShape shape;
        if (!weak) return shape;
        const auto theme = brisquel::BqScope::themeOf(weak);
        const BqPalette palette = BqPalette::of(weak);
        const bool themed = theme.dialog.cornerRadius > 0;
        // Without a dialog theme the shadow is the text colour at 30 %, or fully transparent in
        // high contrast.
        const BqColor colour =
            themed ? theme.dialog.shadow
                   : (palette.highContrast ? palette.text.withAlpha(0) : palette.text.withAlpha(0.3));
        const double elevation = themed ? theme.dialog.elevation : 12.0;
        shape.rect = QRectF(weak->rect());
        shape.radius = themed ? theme.dialog.cornerRadius : 12.0;
        shape.shadows = VhSurfaceShadow::atElevation(colour, elevation);
        // Only direct children are searched, so the entry of another surface nested inside this
        // one is not taken by mistake.
        const auto* entry =
            weak->findChild<DialogEntry*>(QStringLiteral("vh-dialog-entry"), Qt::FindDirectChildrenOnly);
        shape.opacity = entry ? entry->opacity() : 1.0;
        return shape;
    });
    // Created after the shadow is attached, because the entry's first apply() looks the shadow up
    // to refresh it. A reduced duration of zero makes the surface appear at once.
    new DialogEntry(surface, reducedMotionDuration(context, kDialogEntryDuration).count() > 0);
}

brisquel::BqBarrier kitBarrier(const QWidget* place, bool dismissible) {
    // Colour and label are read from the place once, when the barrier is made.
    return {BqPalette::of(place).dialogBarrierColor(), dismissible, VarnholtLocalizations::of(place).close()};
}

brisquel::BqPlacement dialogPlacement(QPointer<QWidget> dialog, VhDialogSize size) {
    return [dialog, size](const QSize& overlay, const QSize& preferred) {
        const int width = dialogWidthIn(size, overlay.width());
        const int wanted = dialog ? dialog->heightForWidth(width) : preferred.height();
        // dialogMaxHeightIn() never returns less than 0, which std::clamp needs for its bounds to
        // be in order.
        const int height = std::clamp(wanted, 0, dialogMaxHeightIn(overlay.height()));
        return QRect((overlay.width() - width) / 2, (overlay.height() - height) / 2, width, height);
    };
}

void focusSoon(QWidget* widget) {
    QPointer<QWidget> target(widget);
    // After the first frame: the dialog itself takes the focus, so Enter reaches its default action.
    QTimer::singleShot(0, widget, [target] {
        if (!target || !target->isVisible() || target->hasFocus()) return;
        // A field that focusDialogStart() has chosen keeps the focus. If nothing has the focus,
        // isAncestorOf(nullptr) is false and the target takes it.
        if (target->isAncestorOf(QApplication::focusWidget())) return;
        target->setFocus(Qt::OtherFocusReason);
    });
}

void focusDialogStart(QWidget* dialog) {
    if (!dialog) return;
    for (QWidget* w = dialog->nextInFocusChain(); w && w != dialog; w = w->nextInFocusChain()) {
        // The focus chain is a ring that can run through widgets outside the dialog, hence the
        // ancestor check. A widget with a focus proxy is passed over, as it would hand the focus
        // on to another.
        if (dialog->isAncestorOf(w) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) &&
            !w->focusProxy() && isFocusNodeInTextField(w)) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    dialog->setFocus(Qt::OtherFocusReason);
}

}  // namespace dialogs_detail

std::function<void(const BqRoute&)> VhDialogAction::closeWith(QVariant value) {
    return [value](const BqRoute& dialog) {
        // The route arrives const, so a copy is closed; copies of a route act on the same open
        // dialog.
        BqRoute own = dialog;
        own.close(value);
    };
}

std::function<void(const BqRoute&)> VhDialogAction::closeWithNoValue() {
    return [](const BqRoute& dialog) {
        BqRoute own = dialog;
        // The same call that Escape and the close button make, so a waiting caller cannot tell
        // this action from those.
        own.dismiss();
    };
}

void presentVhDialogSurface(QWidget* surface, QWidget* context) {
    presentDialogSurfaceImpl(surface, context);
}

double dialogEntryProgress(const QWidget* surface) {
    const auto* entry = surface ? surface->findChild<DialogEntry*>(QStringLiteral("vh-dialog-entry"),
                                                                   Qt::FindDirectChildrenOnly)
                                : nullptr;
    // This is the controller's plain progress, not the eased opacity that is painted.
    return entry ? entry->progress() : 1.0;
}

int dialogWidthIn(VhDialogSize size, int windowWidth) {
    const int width = dialogWidth(size);
    // Both branches meet at the limit, so the width does not jump: a window 10 px narrower than
    // the full width plus both margins gives a dialog 10 px narrower.
    if (windowWidth > width + 2 * kDialogMargin) return width;
    return std::max(0, windowWidth - 2 * kDialogMargin);
}

int dialogMaxHeightIn(int windowHeight) {
    // A window smaller than its two margins gives 0, not a negative height.
    return std::max(0, windowHeight - 2 * kDialogMargin);
}

}  // namespace pebbla::varnholt
