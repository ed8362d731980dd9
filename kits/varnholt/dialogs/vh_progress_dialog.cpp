// The progress dialog of a long operation and its delayed showing.
#include "kits/varnholt/dialogs/vh_dialogs.h"

#include "kits/brisquel/controls/bq_painters.h"
#include "kits/brisquel/scope/bq_motion.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/dialogs/vh_dialog_internal.h"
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

// ---- progress ----

void VhProgressHandle::setMessage(QString message) {
    message_ = std::move(message);
    emit changed();
}

// Has no way back: once set, the flag stays set for the life of the handle, which is what limits a
// cancel request to one.
void VhProgressHandle::setCancelling() {
    cancelling_ = true;
    emit changed();
}

namespace {
VhDialog::Options progressOptions(const QString& title, QWidget* content) {
    VhDialog::Options s;
    s.title = title;
    s.content = content;
    s.size = VhDialogSize::small;
    // A close button would end the dialog while the operation still runs, so the header has none.
    s.showCloseButton = false;
    return s;
}

// Builds the body and hands the message label back through messageLabel, so that later messages
// can replace its text.
QWidget* progressContent(const QString& title, const QString& message, QLabel** messageLabel) {
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kGap);
    auto* label = plainLabel(message, &BqTypography::body14, content);
    label->setObjectName(QStringLiteral("vh-progress-message"));
    column->addWidget(label);
    column->addWidget(new brisquel::BqLinearProgress(title, content));
    *messageLabel = label;
    return content;
}
}  // namespace

// messageLabel_ is filled while the base's arguments are evaluated, before the members are
// initialized. It therefore has no initializer in the class; giving it one would overwrite the
// pointer after the base is built. A null handle gives an empty message.
VhProgressDialog::VhProgressDialog(VhProgressHandle* handle, QString title, std::function<void()> onCancel,
                                   QWidget* parent)
    : VhDialog(progressOptions(
                   title, progressContent(title, handle ? handle->message() : QString(), &messageLabel_)),
               parent),
      handle_(handle),
      onCancel_(std::move(onCancel)) {
    setObjectName(QStringLiteral("vh-progress-dialog"));
    if (handle_)
        connect(handle_, &VhProgressHandle::changed, this,
                runtime::guarded(runtime::area::varnholt, u"progress change", [this] { refresh(); }));
    // Again once placed, where the cancel label's catalogue is known.
    brisquel::BqThemeHub::restyleOnChange(this, [this] { refresh(); });
}

// Copies the handle's state into the label and rebuilds the action row; it runs on each change of
// the handle and on restyling. Without a cancel callback the row is empty.
void VhProgressDialog::refresh() {
    if (handle_) messageLabel_->setText(handle_->message());
    if (!onCancel_) {
        setActions({});
        return;
    }
    const auto& kit = VarnholtLocalizations::of(this);
    const bool cancelling = handle_ && handle_->cancelling();
    VhDialogAction cancel;
    cancel.kind = VhButtonKind::secondary;
    cancel.label = cancelling ? kit.progressCancelling() : kit.cancel();
    // Once cancelling, the action keeps no callback, which leaves the button disabled under its
    // new label.
    if (!cancelling) cancel.onPressed = [this](const BqRoute&) { requestCancel(); };
    setActions({cancel});
}

void VhProgressDialog::requestCancel() {
    if (!onCancel_ || !handle_ || handle_->cancelling()) return;
    // Marked before the callback runs: the change signal swaps the button first, and a second
    // request made from within the callback stops at the check above.
    handle_->setCancelling();
    // The copy keeps the callable alive even if running it destroys this dialog.
    auto callback = onCancel_;
    runtime::runGuarded(runtime::area::varnholt, u"progress cancel", callback);
}

void VhProgressDialog::keyPressEvent(QKeyEvent* event) {
    // The keypad flag is ignored, but Escape with another modifier, such as Shift, goes on to
    // VhDialog.
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Escape is the cancel button; without one it does nothing, since the operation decides.
        requestCancel();
        event->accept();
        return;
    }
    // Enter is consumed here, so it doesn't reach the base class, where it would run a default
    // action.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    VhDialog::keyPressEvent(event);
}

// The scheduler is kept by reference and must outlive this object.
VhDelayedProgress::VhDelayedProgress(runtime::Scheduler& scheduler, QObject* parent)
    : QObject(parent), scheduler_(scheduler) {}

VhDelayedProgress::~VhDelayedProgress() {
    // The timer's callback captures this object, so it must be cancelled before the members go. An
    // open dialog is dismissed too, since its cancel callback also points here.
    timer_.cancel();
    if (handle_ && handle_->shown()) {
        // A copy, because closing the route makes the handle forget its own.
        BqRoute route = handle_->route();
        route.dismiss();
    }
}

void VhDelayedProgress::start(QWidget* context, QString title, QString message, bool cancellable) {
    if (started_) {
        // A programming error, but never worth bringing down a running import or export for.
        runtime::logFailure(runtime::area::varnholt, u"progresso iniciado duas vezes",
                            std::logic_error("VhDelayedProgress.start called twice"));
        Q_ASSERT_X(false, "VhDelayedProgress::start", "start may be called only once");
        return;
    }
    started_ = true;
    context_ = context;
    title_ = std::move(title);
    message_ = std::move(message);
    cancellable_ = cancellable;
    cancelRequested_ = false;
    finished_ = false;
    // An operation that finishes after 300 ms cancels this timer and never shows a dialog; one
    // still running at 400 ms gets it.
    timer_ = scheduler_.singleShot(kProgressDelay, [this] { showDialog(); });
}

void VhDelayedProgress::showDialog() {
    // The context is held weakly, so if it was destroyed during the delay nothing is shown.
    if (finished_ || !context_) return;
    // Uses the current message, including one set during the delay.
    auto* handle = new VhProgressHandle(message_);
    handle->setParent(this);
    handle_ = handle;
    std::function<void()> onCancel;
    // Cancelling only raises a flag; the operation has to read cancelRequested() and stop by
    // itself. The dialog stays open until finish().
    if (cancellable_) onCancel = [this] { cancelRequested_ = true; };
    auto* dialog = new VhProgressDialog(handle, title_, std::move(onCancel));
    brisquel::BqRouteOptions options;
    options.kind = brisquel::BqRouteKind::modalDialog;
    options.barrier = kitBarrier(context_, false);
    // The route leaves Escape to the dialog, whose key handler turns it into a cancel request.
    options.dismissOnEscape = false;
    options.openedFrom = context_;
    options.placement = dialogPlacement(dialog, VhDialogSize::small);
    BqRoute route = brisquel::BqOverlayHost::of(context_).push(dialog, options);
    presentVhDialogSurface(dialog, context_);
    dialog->attach(route);
    // Without the focus the dialog's key handler would not receive Escape.
    dialog->setFocus(Qt::OtherFocusReason);
    handle->setRoute(route);
    QPointer<VhProgressHandle> weak(handle);
    // The route can close after the handle is gone, hence the weak pointer. Forgetting the route
    // makes shown() false, so later messages are stored but no longer sent to the dialog.
    route.onClosed([weak, route](const BqRoute::Result&) {
        if (weak && weak->route() == route) {
            weak->forgetRoute();
            emit weak->changed();
        }
    });
}

void VhDelayedProgress::setMessage(QString message) {
    message_ = std::move(message);
    if (handle_ && handle_->shown()) handle_->setMessage(message_);
}

void VhDelayedProgress::finish() {
    // showDialog() checks this flag as well, so a late timer call opens nothing.
    finished_ = true;
    timer_.cancel();
    if (handle_ && handle_->shown()) {
        BqRoute route = handle_->route();
        route.dismiss();
    }
}

}  // namespace pebbla::varnholt
