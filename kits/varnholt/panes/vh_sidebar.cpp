/*
 * Builds a sidebar in three layers: rows that paint themselves, titled sections that stack rows
 * and fold them away, and a column that scrolls the sections between a window-drag strip and a
 * footer. A row paints from its stored description, so later changes go through
 * setCountAndSelection, which keeps that copy, the badge and the selection in step. A section
 * holds the collapsed flag and the chevron's animation value, and its header reads both back from
 * it. Whether the strip shows depends on the window's set-up, so that is asked again on show and
 * through refreshTitleStrip.
 */
#include "kits/varnholt/panes/vh_sidebar.h"

#include "kits/brisquel/scope/bq_motion.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/panels/vh_panels.h"
#include "kits/varnholt/vh_motion.h"
#include "kits/varnholt/vh_paint.h"
#include "kits/varnholt/window/vh_window.h"
#include "l10n/retranslate.h"
#include "l10n/varnholt_localizations.h"
#include "platform/runtime/boundary.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace pebbla::varnholt {

using brisquel::BqColor;
using brisquel::BqPalette;
namespace Ty = brisquel::BqTypography;

// --- item ---

namespace {
// Between a row's fill and the sidebar's edges.
constexpr double kSideInset = 6;
}  // namespace

VhSidebarItem::VhSidebarItem(Description description, QWidget* parent)
    : VhInteractive(parent), description_(std::move(description)), fill_(new VhFillAnimation(this)) {
    setObjectName(description_.key);
    setSemanticLabel(description_.label);
    setSelected(description_.selected);
    // A row without a tap handler passes an empty lambda, so the base class receives a callable
    // function in either case.
    setOnPressed(description_.onTap ? description_.onTap : std::function<void()>([] {}));
    attachContextMenu(this, description_.contextMenu);
    // The test is for a count being present, not for its value: a count of 0 still creates a
    // badge.
    if (description_.count) badge_ = new VhBadge(*description_.count, description_.countLabel, this);
    setFixedHeight(32);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    brisquel::BqThemeHub::repaintOnChange(this);
}

// Selection wins over hover, so a selected row keeps its tint while the pointer is on it.
BqColor VhSidebarItem::targetFill() const {
    const BqPalette palette = BqPalette::of(this);
    if (isSelected()) return palette.selectionTint();
    if (states().testFlag(VhInteractionState::hovered)) return palette.hoverOverlay();
    return BqColor::transparent();
}

// Adds up the same insets and gaps that paintInteractive uses. A label 70.2 wide without a badge
// gives 12 + 8 + 16 + 8 + 71 + 8 = 123; a badge 20 wide adds 28.
QSize VhSidebarItem::sizeHint() const {
    const double label = vhpaint::textWidth(description_.label, Ty::body14(this));
    return {static_cast<int>(2 * kSideInset) + 8 + 16 + 8 + int(std::ceil(label)) +
                (badge_ ? 8 + badge_->sizeHint().width() : 0) + 8,
            32};
}

// Compares with the stored description first, so a reload that changes nothing costs no badge
// rebuild, layout pass or repaint. Count and selection are checked separately.
void VhSidebarItem::setCountAndSelection(std::optional<qint64> count, std::optional<QString> countLabel,
                                         bool selected) {
    if (count != description_.count || countLabel != description_.countLabel) {
        description_.count = count;
        description_.countLabel = std::move(countLabel);
        delete badge_;
        // Cleared at once because placeBadge, sizeHint and the paint code take a non-null pointer
        // to mean a live badge.
        badge_ = nullptr;
        if (description_.count) {
            badge_ = new VhBadge(*description_.count, description_.countLabel, this);
            // Qt leaves a child created under an already visible parent hidden until it is shown
            // explicitly.
            badge_->show();
        }
        // The row itself has not been resized, so no resize event will place the new badge. The
        // size hint counts the badge too, hence the call to updateGeometry.
        placeBadge();
        updateGeometry();
        update();
    }
    if (selected != description_.selected) {
        description_.selected = selected;
        setSelected(selected);
    }
}

void VhSidebarItem::resizeEvent(QResizeEvent* event) {
    VhInteractive::resizeEvent(event);
    placeBadge();
}

// Right-aligns the badge inside the row's fill. In a row 240 wide and 32 high, a 20 x 16 badge
// lands at x = 240 - 6 - 8 - 20 = 206, y = 8.
void VhSidebarItem::placeBadge() {
    if (!badge_) return;
    const QSize s = badge_->sizeHint();
    badge_->setGeometry(width() - kSideInset - 8 - s.width(), (height() - s.height()) / 2, s.width(),
                        s.height());
}

void VhSidebarItem::paintInteractive(QPainter& painter, VhInteractionStates states) {
    // The selection fill keeps off the sidebar's edge and the pane divider.
    const QRectF box = QRectF(rect()).adjusted(kSideInset, 0, -kSideInset, 0);
    // The target is worked out afresh on each paint and handed to the fill animation only here, so
    // a state change reaches the fill through a repaint.
    vhpaint::fillRounded(painter, box, 6, fill_->track(targetFill()));
    // Each indent level shifts icon and label by 16: at indent 2 the icon starts at 46 and the
    // label at 70.
    const double left = kSideInset + 8 + description_.indent * 16;
    brisquel::BqIcon::sized(this, description_.icon, 16)
        .paint(painter, QRectF(left, (height() - 16) / 2.0, 16, 16));
    const double textLeft = left + 16 + 8;
    // The label ends 8 before the badge. At width 240 with a badge 20 wide, right is 198, which
    // leaves an unindented label (starting at 38) 160.
    const double right = width() - kSideInset - 8 - (badge_ ? badge_->width() + 8 : 0);
    vhpaint::text(painter, QRectF(textLeft, 0, right - textLeft, height()), description_.label,
                  isSelected() ? Ty::strong14(this) : Ty::body14(this));
    if (states.testFlag(VhInteractionState::focused)) vhpaint::focusRing(painter, this, box, 6);
}

void VhSidebarItem::mousePressEvent(QMouseEvent* event) {
    // Set before the base handler, so code that runs from there can already read tertiaryDown().
    // The release handler clears it in the same order.
    if (event->button() == Qt::MiddleButton) tertiaryDown_ = true;
    VhInteractive::mousePressEvent(event);
}

void VhSidebarItem::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton) tertiaryDown_ = false;
    VhInteractive::mouseReleaseEvent(event);
}

// --- section ---

class VhSidebarSection::Header : public VhInteractive {
  public:
    // Runs inside the section's initializer list, before body_ and turn_ are set, so it may store
    // the section pointer but must not call chevronTurn() or touch those members.
    explicit Header(VhSidebarSection* section) : VhInteractive(section), section_(section) {
        setFixedHeight(28);
        brisquel::BqThemeHub::repaintOnChange(this);
    }
    QAccessible::Role accessibleRole() const override {
        return section_->collapsible_ ? QAccessible::Button : QAccessible::Heading;
    }
    void addAccessibleState(QAccessible::State& state) const override {
        // A header that cannot collapse reports no expand state at all, which matches its heading
        // role.
        if (!section_->collapsible_) return;
        state.expandable = true;
        state.expanded = !section_->collapsed_;
        state.collapsed = section_->collapsed_;
    }

  protected:
    void paintInteractive(QPainter& painter, VhInteractionStates states) override {
        const BqPalette palette = BqPalette::of(this);
        const QRectF box(rect());
        if (section_->collapsible_ && states.testFlag(VhInteractionState::hovered))
            vhpaint::fillRounded(painter, box, 6, palette.hoverOverlay());
        const brisquel::BqTextStyle style = Ty::style(this, 14, 600, palette.mutedText);
        // Reserves 36 beside the title: 8 on the left, 4 before the chevron, 16 for it and 8 on
        // the right. At width 200 the title is capped at 164 and the chevron spans 176 to 192. The
        // inner max keeps the cap from going negative in a very narrow header.
        const double titleWidth =
            std::min(vhpaint::textWidth(section_->title_, style), std::max(0.0, width() - 16.0 - 20.0));
        vhpaint::text(painter, QRectF(8, 0, titleWidth + 1, height()), section_->title_, style);
        if (section_->collapsible_) {
            const QRectF chevron(8 + titleWidth + 4, (height() - 16) / 2.0, 16, 16);
            painter.save();
            // The origin moves to the chevron's centre so that the icon turns in place. Fully
            // collapsed, -0.25 turns is -90 degrees, counter-clockwise in Qt, which points the
            // down chevron to the right.
            painter.translate(chevron.center());
            painter.rotate(section_->chevronTurn() * 360);
            brisquel::BqIcon::sized(this, brisquel::BqIcons::chevronDown, 16, palette.mutedText)
                .paint(painter, QRectF(-8, -8, 16, 16));
            painter.restore();
        }
        if (states.testFlag(VhInteractionState::focused)) vhpaint::focusRing(painter, this, box, 6);
    }

  private:
    VhSidebarSection* section_;
};

VhSidebarSection::VhSidebarSection(QString title, std::vector<QWidget*> items, bool collapsible,
                                   QWidget* parent)
    : QWidget(parent),
      title_(std::move(title)),
      collapsible_(collapsible),
      header_(new Header(this)),
      body_(new QWidget(this)),
      turn_(new brisquel::BqAnimationController(kControlFillDuration, 0.0, this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header_);
    column->addWidget(body_);
    auto* list = new QVBoxLayout(body_);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    // Adding an item to the layout makes it a child of body_, so hiding body_ hides the whole
    // group, and the items are destroyed with the section.
    for (QWidget* item : items) list->addWidget(item);
    connect(turn_, &brisquel::BqAnimationController::valueChanged, header_, qOverload<>(&QWidget::update));
    if (collapsible_) {
        // A press takes the same path as a call from outside, so label, chevron and accessibility
        // event cannot drift apart between the two.
        header_->setOnPressed([this] { setCollapsed(!collapsed_); });
        l10n::retranslateOnChange(
            this, [this] { header_->setSemanticLabel(l10n::VarnholtLocalizations::of(this).collapse()); });
    } else {
        header_->setSemanticLabel(title_);
    }
}

VhInteractive* VhSidebarSection::header() const {
    return header_;
}

double VhSidebarSection::chevronTurn() const {
    return -0.25 * turn_->value();
}

void VhSidebarSection::setCollapsed(bool collapsed) {
    if (!collapsible_ || collapsed == collapsed_) return;
    collapsed_ = collapsed;
    // The rows vanish or return at once; only the chevron is animated.
    body_->setVisible(!collapsed_);
    const auto& texts = l10n::VarnholtLocalizations::of(this);
    // The label names what the next press will do, not the present state.
    header_->setSemanticLabel(collapsed_ ? texts.expand() : texts.collapse());
    if (reducedMotionDuration(this, kControlFillDuration).count() == 0) {
        turn_->jumpTo(collapsed_ ? 1.0 : 0.0);
    } else if (collapsed_) {
        turn_->forward();
    } else {
        turn_->reverse();
    }
    // The flags set here tell assistive technology which states changed, not their new values.
    // Those are read through addAccessibleState, so collapsed_ must already be updated.
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        changed.expanded = true;
        changed.collapsed = true;
        QAccessibleStateChangeEvent event(header_, changed);
        QAccessible::updateAccessibility(&event);
    }
}

// --- sidebar ---

// The strip that stands in for the hidden title bar: dragging moves the window.
class VhSidebar::Strip : public QWidget {
  public:
    explicit Strip(VhSidebar* sidebar) : QWidget(sidebar), sidebar_(sidebar) {
        setFixedHeight(int(VhWindow::kTitleStripHeight));
        setContentsMargins(8, 0, 8, 0);
    }

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) {
            pressed_ = true;
            at_ = event->position().toPoint();
        }
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // Small jitter during a click must not move the window. With a drag distance of 10, a
        // shift of (6, 3) is ignored and (6, 4) starts the move.
        if (!pressed_ ||
            (event->position().toPoint() - at_).manhattanLength() < QApplication::startDragDistance())
            return;
        // The window system takes over the drag and the release may not arrive here, so the press
        // is forgotten now. This also limits a press to one system move.
        pressed_ = false;
        if (QWindow* handle = window()->windowHandle()) handle->startSystemMove();
    }
    void mouseReleaseEvent(QMouseEvent*) override { pressed_ = false; }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        pressed_ = false;
        if (event->button() == Qt::LeftButton && sidebar_->onTitleBarDoubleClick_)
            runtime::runGuarded(runtime::area::varnholt, u"sidebar title double click",
                                sidebar_->onTitleBarDoubleClick_);
    }

  private:
    VhSidebar* sidebar_;
    bool pressed_ = false;
    QPoint at_;
};

VhSidebar::VhSidebar(std::vector<VhSidebarSection*> sections, QWidget* footer, VhWindow* window,
                     QString semanticsLabel, QWidget* parent)
    : QWidget(parent),
      window_(window),
      strip_(new Strip(this)),
      scroll_(new QScrollArea(this)),
      footer_(footer) {
    setAccessibleName(semanticsLabel);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(strip_);

    auto* list = new QWidget;
    list->setAutoFillBackground(false);
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 8);
    listLayout->setSpacing(0);
    for (VhSidebarSection* section : sections) listLayout->addWidget(section);
    // Takes up the spare height, so that a few short sections stay at the top instead of spreading
    // out.
    listLayout->addStretch(1);
    // Resizable before the list goes in: a fixed-size area would first size the list to its own hint,
    // measuring every row's text, only to resize it to the viewport at once.
    scroll_->setWidgetResizable(true);
    scroll_->setWidget(list);
    // The scroll area fills its content by default; the sidebar's card colour must show through.
    list->setAutoFillBackground(false);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    // The rows take the focus; the list that scrolls them is no stop of its own.
    scroll_->setFocusPolicy(Qt::NoFocus);
    applyKitScrollBehaviour(scroll_);
    column->addWidget(scroll_, 1);

    auto* divider = new QWidget(this);
    divider->setFixedHeight(1);
    // paintEvent finds this widget by its object name to learn where the line goes; the two
    // strings must stay the same.
    divider->setObjectName(QStringLiteral("sidebar-divider"));
    column->addWidget(divider);
    if (footer_) {
        auto* holder = new QWidget(this);
        auto* around = new QVBoxLayout(holder);
        around->setContentsMargins(4, 4, 4, 4);
        around->addWidget(footer_);
        column->addWidget(holder);
    }
    brisquel::BqThemeHub::restyleOnChange(this, [this] {
        style_ = VhSidebarStyle::of(BqPalette::of(this));
        update();
    });
    refreshTitleStrip();
}

// window_ is a QPointer, so a window that was never given or has since been destroyed simply means
// no strip.
bool VhSidebar::hasTitleStrip() const {
    return window_ && window_->ready() && window_->titleBarHidden();
}

void VhSidebar::refreshTitleStrip() {
    strip_->setVisible(hasTitleStrip());
}

void VhSidebar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refreshTitleStrip();
}

void VhSidebar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    std::optional<QRectF> divider;
    if (auto* line = findChild<QWidget*>(QStringLiteral("sidebar-divider")))
        divider = QRectF(line->geometry());
    VhSidebarView::paint(p, QRectF(rect()), divider, style_);
}

}  // namespace pebbla::varnholt
