// The about dialog.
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
#include "l10n/retranslate.h"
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

// ---- about ----

namespace {
// Builds the about dialog, a column of centred labels over one close button, and pushes it as a
// modal route on the overlay host. The frame is made before its route exists, so the button and
// the key handler read the route member when they run, and push() fills it in once the host has
// returned it. The labels wrap, so the height follows from the width: the placement callback picks
// a width first and then asks the frame for its height.
class AboutFrame : public QWidget {
  public:
    AboutFrame(const VhAboutDialog& about, QWidget* opener) {
        setObjectName(QStringLiteral("vh-about-dialog"));
        setAccessibleName(about.appName);
        setFocusPolicy(Qt::ClickFocus);
        setAttribute(Qt::WA_NoSystemBackground);
        // Done before the labels and the button are built, since the frame has no parent yet from
        // which it could take a scope.
        brisquel::BqScope::copyInto(this, opener);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
        // The gaps between the parts differ, so each one is added by hand.
        column->setSpacing(0);
        auto centred = [&](QLabel* label) {
            // The label goes in without a layout alignment: it keeps the full column width to wrap
            // in, and only its text is centred.
            label->setAlignment(Qt::AlignHCenter);
            column->addWidget(label);
            return label;
        };
        if (about.logo) {
            about.logo->setFixedSize(64, 64);
            // Adding the logo to the layout makes the frame its parent, so it is deleted together
            // with the frame.
            column->addWidget(about.logo, 0, Qt::AlignHCenter);
        }
        column->addSpacing(12);
        centred(plainLabel(about.appName, &BqTypography::title20, this))
            ->setAccessibleDescription(QStringLiteral("heading"));
        column->addSpacing(4);
        centred(plainLabel(
            about.subtitle,
            [](const QWidget* place) {
                // Only the colour of the body style is replaced, and both are looked up again
                // whenever the label is restyled.
                auto muted = BqTypography::body14(place);
                muted.color = BqPalette::of(place).mutedText;
                return muted;
            },
            this));
        column->addSpacing(8);
        centred(plainLabel(about.versionLine, &BqTypography::body14, this));
        if (!about.extraLines.empty()) {
            // The extra gap belongs to the extra lines: without any, the version line is followed
            // by the 12 px before the footer alone.
            column->addSpacing(4);
            for (const auto& line : about.extraLines)
                centred(plainLabel(line, &BqTypography::caption12, this));
        }
        column->addSpacing(12);
        centred(plainLabel(about.footer, &BqTypography::caption12, this));
        column->addSpacing(kGap);
        auto* row = new QHBoxLayout();
        // The stretch pushes the button to the end edge, which is the left one in a right-to-left
        // layout.
        row->addStretch(1);
        close_ = new VhButton(
            VarnholtLocalizations::of(this).close(), [this] { route.dismiss(); }, VhButtonKind::secondary,
            this);
        close_->setDefault(true);
        close_->setObjectName(QStringLiteral("vh-about-close"));
        l10n::retranslateOnChange(
            close_, [button = close_] { button->setLabel(VarnholtLocalizations::of(button).close()); });
        row->addWidget(close_);
        column->addLayout(row);
    }
    BqRoute route;

    bool hasHeightForWidth() const override { return true; }
    // The total includes the column's margins, so the result is the height of the whole frame.
    int heightForWidth(int width) const override { return layout()->totalHeightForWidth(width); }
    QSize sizeHint() const override { return {dialogWidth(VhDialogSize::small), heightForWidth(400)}; }

  protected:
    // The corners outside the rounded rectangle stay unpainted, and WA_NoSystemBackground keeps Qt
    // from filling them.
    void paintEvent(QPaintEvent*) override {
        const BqPalette palette = BqPalette::of(this);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(palette.background.toQColor());
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(rect(), 12, 12);
    }
    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        // Enter on the number pad carries KeypadModifier, so that flag is masked out; with Shift
        // or Control held the key is passed on.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) &&
            (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            route.dismiss();
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
    }

  private:
    VhButton* close_;
};
}  // namespace

BqRoute VhAboutDialog::push(QWidget* context) const {
    if (!context) return {};
    auto* frame = new AboutFrame(*this, context);
    brisquel::BqRouteOptions options;
    options.kind = brisquel::BqRouteKind::modalDialog;
    options.barrier = kitBarrier(context, true);
    options.openedFrom = context;
    // The host keeps the placement function, so it holds the frame weakly and falls back to the
    // preferred height once the frame is gone.
    QPointer<QWidget> weak(frame);
    options.placement = [weak](const QSize& overlay, const QSize& preferred) {
        const int width = dialogWidthIn(VhDialogSize::small, overlay.width());
        const int height = std::clamp(weak ? weak->heightForWidth(width) : preferred.height(), 0,
                                      dialogMaxHeightIn(overlay.height()));
        // Centred in the overlay: a frame 400 wide in an overlay 1000 wide starts at x = 300.
        return QRect((overlay.width() - width) / 2, (overlay.height() - height) / 2, width, height);
    };
    BqRoute route = brisquel::BqOverlayHost::of(context).push(frame, options);
    presentVhDialogSurface(frame, context);
    frame->route = route;
    frame->setFocus(Qt::OtherFocusReason);
    // Asks once more from the event loop, and changes nothing if the frame or a widget inside it
    // has the focus by then.
    focusSoon(frame);
    return route;
}

}  // namespace pebbla::varnholt
