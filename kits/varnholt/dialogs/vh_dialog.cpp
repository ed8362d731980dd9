// The dialog itself, its presenting, and the confirmation and leave-without-saving dialogs.
#include "kits/varnholt/dialogs/vh_dialogs.h"

#include "kits/brisquel/controls/bq_interactive.h"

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

namespace {

class ActionRow : public QWidget {
  public:
    using QWidget::QWidget;
    std::vector<VhButton*> buttons;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(width, false); }
    QSize sizeHint() const override {
        int w = 0;
        for (auto* b : buttons) w += b->sizeHint().width() + 8;
        return {std::max(0, w - 8), arrange(std::max(0, w - 8), false)};
    }

  protected:
    void resizeEvent(QResizeEvent*) override { arrange(width(), true); }

  private:
    // Lays the buttons out in rows from the end edge; returns the height used.
    int arrange(int width, bool apply) const {
        std::vector<std::vector<VhButton*>> rows(1);
        int used = 0;
        for (auto* b : buttons) {
            const int bw = b->sizeHint().width();
            if (!rows.back().empty() && used + 8 + bw > width) {
                rows.emplace_back();
                used = 0;
            }
            used += (rows.back().empty() ? 0 : 8) + bw;
            rows.back().push_back(b);
        }
        int y = 0;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        for (const auto& row : rows) {
            if (row.empty()) continue;
            int total = 0;
            for (auto* b : row) total += b->sizeHint().width();
            total += 8 * int(row.size() - 1);
            int x = rtl ? 0 : std::max(0, width - total);
            for (auto* b : row) {
                const int bw = std::min(b->sizeHint().width(), width);
                if (apply) b->setGeometry(x, y, bw, 32);
                x += bw + 8;
            }
            y += 32 + 8;
        }
        return std::max(0, y - 8);
    }
};

// The fade of a dialog that opens; the shadow under it fades with it.

}  // namespace

// ---- VhDialog ----

VhDialog::VhDialog(Options options, QWidget* parent)
    : QWidget(parent),
      title_(std::move(options.title)),
      size_(options.size),
      actions_(std::move(options.actions)) {
    setObjectName(QStringLiteral("vh-dialog"));
    setAccessibleName(title_);
    // Focus is given on purpose after the dialog opens; Tab starts at its controls.
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_NoSystemBackground);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    column->setSpacing(kGap);

    auto* header = new QHBoxLayout();
    header->setSpacing(8);
    titleLabel_ = plainLabel(title_, &BqTypography::heading17, this);
    titleLabel_->setObjectName(QStringLiteral("vh-dialog-title"));
    titleLabel_->setAccessibleDescription(QStringLiteral("heading"));
    header->addWidget(titleLabel_, 1, Qt::AlignTop);
    if (options.showCloseButton) {
        closeButton_ = new VhIconButton(
            brisquel::BqIcons::close, VarnholtLocalizations::of(this).close(), [this] { route_.dismiss(); },
            28, this);
        closeButton_->setObjectName(QStringLiteral("vh-dialog-close"));
        // The dialog is built before it is placed: its catalogue is known only once it is shown.
        brisquel::BqThemeHub::restyleOnChange(closeButton_, [button = closeButton_] {
            button->setTooltip(VarnholtLocalizations::of(button).close());
        });
        header->addWidget(closeButton_, 0, Qt::AlignTop);
    }
    column->addLayout(header);

    auto* body = new QWidget();
    body->setObjectName(QStringLiteral("vh-dialog-body"));
    auto* bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(kGap);
    if (options.message) {
        auto* message = plainLabel(*options.message, &BqTypography::body14, body);
        message->setObjectName(QStringLiteral("vh-dialog-message"));
        bodyColumn->addWidget(message);
    }
    if (options.content) {
        content_ = options.content;
        bodyColumn->addWidget(content_);
    }
    bodyColumn->addStretch(1);
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidget(body);
    // The body sits in a scroll area, where a change of its height (a message restyled once the dialog
    // is placed, a line shown under a field) would stop: the dialog listens and sizes itself again.
    body->installEventFilter(this);
    // The body is read, not operated: Tab goes from control to control, never to the scroll area.
    scroll_->setFocusPolicy(Qt::NoFocus);
    applyKitScrollBehaviour(scroll_);
    scroll_->viewport()->setAutoFillBackground(false);
    body->setAutoFillBackground(false);
    scroll_->setVisible(options.message.has_value() || options.content);
    // The body takes what is left once the header and the actions have their height; it scrolls
    // when that is not enough.
    scroll_->setMinimumSize(0, 0);
    scroll_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    column->addWidget(scroll_, 1);

    actionRow_ = new ActionRow(this);
    actionRow_->setObjectName(QStringLiteral("vh-dialog-actions"));
    column->addWidget(actionRow_);
    rebuildActions();
    brisquel::BqThemeHub::repaintOnChange(this);
}

void VhDialog::attach(const BqRoute& route) {
    route_ = route;
}

void VhDialog::setTitle(QString title) {
    title_ = std::move(title);
    titleLabel_->setText(title_);
    setAccessibleName(title_);
}

void VhDialog::setActions(std::vector<VhDialogAction> actions) {
    actions_ = std::move(actions);
    rebuildActions();
}

void VhDialog::rebuildActions() {
    auto* row = static_cast<ActionRow*>(actionRow_);
    // Keep the focus on a button that stays (the cancel button of a progress dialog is relabelled).
    const bool reuse = row->buttons.size() == actions_.size();
    if (!reuse) {
        for (auto* b : row->buttons) b->deleteLater();
        row->buttons.clear();
    }
    for (std::size_t i = 0; i < actions_.size(); ++i) {
        const auto& a = actions_[i];
        VhButton* button = reuse ? row->buttons[i] : new VhButton(a.label, {}, a.kind, row);
        button->setLabel(a.label);
        button->setKind(a.kind);
        button->setDefault(a.isDefault);
        if (a.onPressed) {
            button->setAction([this, i] {
                if (i < actions_.size() && actions_[i].onPressed) {
                    auto callback = actions_[i].onPressed;
                    callback(route_);
                }
            });
        } else {
            button->setAction({});
        }
        if (!reuse) {
            button->setObjectName(QStringLiteral("vh-dialog-action"));
            button->show();
            row->buttons.push_back(button);
        }
    }
    buttons_ = row->buttons;
    actionRow_->setVisible(!actions_.empty());
    actionRow_->updateGeometry();
    if (auto* host = brisquel::BqOverlayHost::find(this); host && route_.isOpen()) host->relayout();
}

bool VhDialog::handleEnter() {
    const auto it = std::find_if(actions_.begin(), actions_.end(), [](const auto& a) { return a.isDefault; });
    if (it == actions_.end() || !it->onPressed) return false;
    auto callback = it->onPressed;
    runtime::runGuarded(runtime::area::varnholt, u"dialog default action", [&] { callback(route_); });
    return true;
}

QSize VhDialog::sizeHint() const {
    const int width = dialogWidth(size_);
    return {width, heightForWidth(width)};
}

int VhDialog::heightForWidth(int width) const {
    const int inner = std::max(0, width - 2 * kPadding);
    int header = preferredHeight(titleLabel_, std::max(0, inner - (closeButton_ ? 28 + 8 : 0)));
    if (closeButton_) header = std::max(header, 28);
    int height = 2 * kPadding + header;
    if (!scroll_->isHidden()) {
        const int body = scroll_->widget() ? preferredHeight(scroll_->widget(), inner) : 0;
        height += kGap + body;
    }
    if (!actions_.empty()) height += kGap + actionRow_->heightForWidth(inner);
    return std::max(0, height);
}

void paintVhDialogFrame(QPainter& p, const QWidget* surface) {
    const auto theme = brisquel::BqScope::themeOf(surface);
    const BqPalette palette = BqPalette::of(surface);
    // Only a built theme carries a dialog look (a scope copied into an overlay may leave it unset).
    const bool themed = theme.dialog.cornerRadius > 0;
    const double radius = themed ? theme.dialog.cornerRadius : 12.0;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush((themed ? theme.dialog.fill : palette.background).toQColor());
    if (palette.highContrast) {
        p.setPen(QPen(palette.text.toQColor(), 1.5));
    } else {
        p.setPen(Qt::NoPen);
    }
    p.drawRoundedRect(QRectF(surface->rect()).adjusted(0.75, 0.75, -0.75, -0.75), radius, radius);
    p.restore();
}

void VhDialog::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintVhDialogFrame(p, this);
}

void VhDialog::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
    // Reached only when the focused control left the key alone: a multi-line field takes Enter for a
    // new line and the kit's controls act on it themselves, while a single-line field passes it on.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && mods == Qt::NoModifier) {
        // A kit control keeps Enter even when it has nothing to do with it (a chip, a row): the default
        // action runs only from the dialog itself or a single-line field.
        const QWidget* focused = QApplication::focusWidget();
        const bool onControl = focused && isAncestorOf(focused) &&
                               qobject_cast<const brisquel::BqInteractive*>(focused) != nullptr;
        if (!onControl && handleEnter()) {
            event->accept();
            return;
        }
    }
    if (key == Qt::Key_Escape && mods == Qt::NoModifier && route_.isOpen()) {
        route_.dismiss();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void VhDialog::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The body is measured without a scroll bar. While the dialog has that height the bar stays off:
    // a bar shown for a moment (a smaller size on the way in) would narrow the body, wrap its text
    // once more and then be needed for good, hiding the last line.
    const bool fits = height() >= heightForWidth(width());
    scroll_->setVerticalScrollBarPolicy(fits ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
}

bool VhDialog::focusNextPrevChild(bool next) {
    std::vector<QWidget*> stops;
    for (QWidget* w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (isAncestorOf(w) && w != closeButton_ && w->isVisible() && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy())
            stops.push_back(w);
    }
    // Fields and controls in the order they were made, the action buttons after them (a field made
    // later, the channels of another colour format, still comes before the buttons), the close button last.
    std::stable_partition(stops.begin(), stops.end(), [this](QWidget* w) {
        return std::find(buttons_.begin(), buttons_.end(), w) == buttons_.end();
    });
    if (closeButton_ && closeButton_->isVisible() && closeButton_->focusPolicy() & Qt::TabFocus)
        stops.push_back(closeButton_);
    if (stops.empty()) return true;
    QWidget* focus = QApplication::focusWidget();
    auto it = std::find(stops.begin(), stops.end(), focus);
    const int n = int(stops.size());
    const int index =
        it == stops.end() ? (next ? 0 : n - 1) : (int(it - stops.begin()) + (next ? 1 : n - 1)) % n;
    stops[std::size_t(index)]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

bool VhDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::LayoutRequest && scroll_ && watched == scroll_->widget()) {
        if (auto* host = brisquel::BqOverlayHost::find(this); host && route_.isOpen()) host->relayout();
    }
    return QWidget::eventFilter(watched, event);
}

bool VhDialog::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) {
        if (auto* host = brisquel::BqOverlayHost::find(this); host && route_.isOpen()) host->relayout();
    }
    return QWidget::event(event);
}

// ---- presenting ----

BqRoute pushVhDialog(QWidget* context, VhDialog::Options dialogOptions, bool barrierDismissible) {
    if (!context) return {};
    const VhDialogSize size = dialogOptions.size;
    auto* dialog = new VhDialog(std::move(dialogOptions));
    brisquel::BqRouteOptions options;
    options.kind = brisquel::BqRouteKind::modalDialog;
    options.barrier = kitBarrier(context, barrierDismissible);
    options.dismissOnEscape = true;
    options.openedFrom = context;
    options.placement = dialogPlacement(dialog, size);
    BqRoute route = brisquel::BqOverlayHost::of(context).push(dialog, options);
    presentVhDialogSurface(dialog, context);
    dialog->attach(route);
    focusDialogStart(dialog);
    focusSoon(dialog);
    return route;
}

QCoro::Task<std::optional<QVariant>> showVhDialog(QWidget* context, VhDialog::Options options,
                                                  bool barrierDismissible) {
    BqRoute route = pushVhDialog(context, std::move(options), barrierDismissible);
    if (!route) co_return std::nullopt;
    auto result = route.result();
    co_return co_await result;
}

BqRoute pushVhModalRoute(QWidget* context, std::function<QWidget*(const BqRoute&)> builder,
                         bool dismissible) {
    if (!context || !builder) return {};
    auto* holder = new QWidget();
    holder->setObjectName(QStringLiteral("vh-modal-route"));
    holder->setAttribute(Qt::WA_NoSystemBackground);
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    brisquel::BqRouteOptions options;
    options.kind = brisquel::BqRouteKind::modalDialog;
    options.barrier = kitBarrier(context, dismissible);
    options.openedFrom = context;
    QPointer<QWidget> weak(holder);
    options.placement = [weak](const QSize& overlay, const QSize& preferred) {
        QSize size = preferred;
        if (weak && weak->hasHeightForWidth()) {
            size.setWidth(std::min(preferred.width(), std::max(0, overlay.width() - 2 * kDialogMargin)));
            size.setHeight(weak->heightForWidth(size.width()));
        }
        size = size.boundedTo(QSize(std::max(0, overlay.width() - 2 * kDialogMargin),
                                    dialogMaxHeightIn(overlay.height())))
                   .expandedTo(QSize(0, 0));
        return QRect((overlay.width() - size.width()) / 2, (overlay.height() - size.height()) / 2,
                     size.width(), size.height());
    };
    BqRoute route = brisquel::BqOverlayHost::of(context).push(holder, options);
    if (QWidget* content = builder(route); content && weak && route.isOpen()) {
        layout->addWidget(content);
        content->show();
        if (auto* host = brisquel::BqOverlayHost::find(holder)) host->relayout();
        if (auto* dialog = qobject_cast<VhDialog*>(content)) {
            presentVhDialogSurface(holder, context);
            dialog->attach(route);
            focusDialogStart(dialog);
            focusSoon(dialog);
        }
    }
    return route;
}

QCoro::Task<std::optional<QVariant>> showVhModalRoute(QWidget* context,
                                                      std::function<QWidget*(const BqRoute&)> builder,
                                                      bool dismissible) {
    BqRoute route = pushVhModalRoute(context, std::move(builder), dismissible);
    if (!route) co_return std::nullopt;
    auto result = route.result();
    co_return co_await result;
}

// ---- confirmation and leaving ----

namespace {
QCoro::Task<bool> answerOf(BqRoute route) {
    if (!route) co_return false;
    auto result = route.result();
    const std::optional<QVariant> value = co_await result;
    co_return value.has_value() && value->toBool();
}
}  // namespace

VhDialog::Options VhConfirmDialog::options(const QWidget* place) const {
    const auto& kit = VarnholtLocalizations::of(place);
    VhDialog::Options s;
    s.title = title;
    s.message = message;
    s.size = VhDialogSize::small;
    s.actions = {
        {cancelLabel.value_or(kit.cancel()), VhDialogAction::closeWith(false), VhButtonKind::secondary,
         false},
        {confirmLabel, VhDialogAction::closeWith(true), VhButtonKind::primary, true},
    };
    return s;
}

BqRoute VhConfirmDialog::push(QWidget* context) const {
    return pushVhDialog(context, options(context));
}
QCoro::Task<bool> VhConfirmDialog::show(QWidget* context) const {
    return answerOf(push(context));
}

VhDialog::Options VhLeaveWithoutSavingDialog::options(const QWidget* place) const {
    const auto& kit = VarnholtLocalizations::of(place);
    VhDialog::Options s;
    s.title = title.value_or(kit.leaveWithoutSaving());
    s.message = kit.unsavedChangesMessage();
    s.size = VhDialogSize::small;
    s.actions = {
        {kit.unsavedLeaveWithoutSaving(), VhDialogAction::closeWith(true), VhButtonKind::secondary, false},
        {kit.unsavedKeepEditing(), VhDialogAction::closeWith(false), VhButtonKind::primary, true},
    };
    return s;
}

BqRoute VhLeaveWithoutSavingDialog::push(QWidget* context) const {
    return pushVhDialog(context, options(context));
}
QCoro::Task<bool> VhLeaveWithoutSavingDialog::show(QWidget* context) const {
    return answerOf(push(context));
}

}  // namespace pebbla::varnholt
