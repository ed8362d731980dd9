/*
 * Shows the chosen option on a trigger and opens the options as a list in the overlay host. A
 * press runs toggle and open, which builds a VhSelectMenu, pushes it as a route and replays its
 * reveal; pressing an entry sends its index back to choose, which closes the list and reports the
 * value. The select does not adopt that value itself: value_ changes only through setValue. While
 * the list opens, one progress number drives the mask, the shadow, the surface and the fade of the
 * entries through the three free functions at the top.
 */
#include "kits/varnholt/fields/vh_select.h"

#include "kits/brisquel/icons/bq_icons.h"
#include "kits/brisquel/scope/bq_motion.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/overlays/vh_surface_shadow.h"
#include "kits/varnholt/vh_motion.h"
#include "kits/varnholt/vh_paint.h"
#include "platform/runtime/boundary.h"

#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pebbla::varnholt {

using brisquel::BqColor;
using brisquel::BqPalette;
namespace Ty = brisquel::BqTypography;

namespace {
constexpr int kEntryHeight = 32;
constexpr int kMenuPadding = 4;
constexpr int kGapBelowTrigger = 2;
}  // namespace

double selectMenuHeightFactor(double t) {
    static const QEasingCurve curve = cubicCurve(0.05, 0.7, 0.1, 1);
    return curve.valueForProgress(std::clamp(t, 0.0, 1.0));
}

double selectEntryOpacity(int j, int n, double t) {
    static const QEasingCurve easeOut = cubicCurve(0, 0, 0.58, 1);
    // The entries' starts are spread evenly over the first 0.6 of the opening and each fade lasts
    // 0.4, so the last one ends exactly at 1. With four entries d is 0.2: at t = 0.5 entry 1 is at
    // (0.5 - 0.2) / 0.4 = 0.75 before easing, while entry 3, which starts at 0.6, is still
    // invisible. A single entry takes 0, which avoids dividing by zero.
    const double d = n < 2 ? 0.0 : 0.6 / (n - 1);
    const double start = j * d;
    return easeOut.valueForProgress(std::clamp((t - start) / 0.4, 0.0, 1.0));
}

double selectMenuSurfaceOpacity(double t) {
    // Full strength is reached after a third of the opening, well before the last entries appear:
    // t = 0.2 gives 0.6.
    return std::min(3 * std::max(t, 0.0), 1.0);
}

// --- trigger ---

VhSelect::VhSelect(std::vector<VhSelectOption> options, std::optional<QVariant> value,
                   std::function<void(const QVariant&)> onChanged, QString semanticsLabel, QWidget* parent)
    : VhInteractive(parent),
      options_(std::move(options)),
      value_(std::move(value)),
      fill_(new VhFillAnimation(this)) {
    setSemanticLabel(semanticsLabel);
    setFixedHeight(32);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setOnChanged(std::move(onChanged));
    connect(this, &VhInteractive::statesChanged, this,
            runtime::guarded(runtime::area::varnholt, u"select state change", [this] { refresh(); }));
    brisquel::BqThemeHub::repaintOnChange(this);
    refresh();
}

VhSelect::~VhSelect() {
    // An open list calls back through a raw pointer to this select, so it is dismissed first.
    close();
}

void VhSelect::setOnChanged(std::function<void(const QVariant&)> onChanged) {
    onChanged_ = std::move(onChanged);
    // The trigger opens the list only while the select can change; the list's entries follow.
    setOnPressed(onChanged_ ? std::function<void()>([this] { toggle(); }) : std::function<void()>());
    refresh();
}

void VhSelect::setValue(std::optional<QVariant> value) {
    value_ = std::move(value);
    refresh();
}

void VhSelect::setOptions(std::vector<VhSelectOption> options) {
    options_ = std::move(options);
    refresh();
}

// Looks the value up anew on each call, so it stays right after setOptions. Gives -1 when no value
// is set or no option has it; among options with equal values the first wins.
int VhSelect::selectedIndex() const {
    if (!value_) return -1;
    for (int i = 0; i < int(options_.size()); ++i) {
        if (options_[i].value == *value_) return i;
    }
    return -1;
}

QString VhSelect::shownLabel() const {
    const int i = selectedIndex();
    return i >= 0 ? options_[i].label : QString();
}

void VhSelect::refresh() {
    setAccessibleDescription(shownLabel());
    update();
}

QSize VhSelect::sizeHint() const {
    double widest = 0;
    for (const VhSelectOption& o : options_)
        widest = std::max(widest, vhpaint::textWidth(o.label, Ty::body14(this)));
    // Left padding, text, gap, chevron, right padding, the same numbers paintInteractive uses.
    // Measuring the widest option rather than the shown one keeps the width steady when the choice
    // changes: a widest label of 61.2 px gives 10 + 62 + 8 + 16 + 10 = 106.
    return {10 + int(std::ceil(widest)) + 8 + 16 + 10, kVhRowHeight};
}

void VhSelect::paintInteractive(QPainter& painter, VhInteractionStates states) {
    const BqPalette palette = BqPalette::of(this);
    const QRectF box(rect());
    BqColor base = isEnabledSelect() ? palette.background : palette.tileHover;
    if (isEnabledSelect() && states.testFlag(VhInteractionState::hovered))
        base = base.blendedUnder(palette.hoverOverlay());
    vhpaint::fillRounded(painter, box, 6, fill_->track(base));
    vhpaint::strokeRounded(painter, box, 6, palette.highContrast ? palette.text : palette.controlBorder, 1);
    // Disabled, it fades as the kit's buttons do: a muted colour alone can equal the text colour.
    painter.save();
    if (!isEnabledSelect()) painter.setOpacity(painter.opacity() * kVhDisabledOpacity);
    brisquel::BqTextStyle style = Ty::body14(this);
    style.color = selectedIndex() < 0 ? palette.mutedText : palette.text;
    vhpaint::text(painter, QRectF(10, 0, width() - 10 - 8 - 16 - 10, height()), shownLabel(), style);
    brisquel::BqIcon::sized(this, brisquel::BqIcons::chevronUpDown, 16, palette.icon)
        .paint(painter, QRectF(width() - 10 - 16, (height() - 16) / 2.0, 16, 16));
    painter.restore();
    if (states.testFlag(VhInteractionState::focused)) vhpaint::focusRing(painter, this, box, 6);
}

void VhSelect::toggle() {
    if (isOpen()) {
        close();
    } else {
        open();
    }
}

void VhSelect::open() {
    if (isOpen()) return;
    auto& host = brisquel::BqOverlayHost::of(this);
    const int selected = selectedIndex();
    auto* menu =
        new VhSelectMenu(options_, selected, isEnabledSelect(), [this](int index) { choose(index); });
    menu->setMinimumWidth(width());
    menu_ = menu;
    brisquel::BqRouteOptions options;
    options.kind = brisquel::BqRouteKind::selectList;
    options.barrier = {BqColor::transparent(), true, {}};
    options.openedFrom = this;
    // The route keeps the callbacks below, which may run after the select is gone; they check this
    // pointer first.
    QPointer<VhSelect> self(this);
    options.placement = [self](const QSize& overlay, const QSize& preferred) {
        if (!self) return QRect(QPoint(0, 0), preferred);
        auto* host = brisquel::BqOverlayHost::find(self);
        // Trigger and overlay may have different parents, so the point goes through global
        // coordinates.
        const QPoint below =
            host ? host->mapFromGlobal(self->mapToGlobal(QPoint(0, self->height() + kGapBelowTrigger)))
                 : QPoint(0, 0);
        // At least as wide as the trigger, but never larger than the overlay.
        const QSize size(std::min(std::max(preferred.width(), self->width()), std::max(0, overlay.width())),
                         std::min(preferred.height(), std::max(0, overlay.height())));
        const int x = std::clamp(below.x(), 0, std::max(0, overlay.width() - size.width()));
        // Near the bottom edge the list slides up over its trigger instead of leaving the overlay.
        // In an 800 px overlay, a trigger at y = 700 with height 32 asks for 734; a list of four
        // entries is 136 high, so it lands at 664. The inner max keeps the upper bound from
        // falling below 0, which std::clamp does not allow.
        const int y = std::clamp(below.y(), 0, std::max(0, overlay.height() - size.height()));
        return QRect(x, y, size.width(), size.height());
    };
    route_ = host.push(menu, options);
    menu->castShadow();
    route_.onClosed([self](const brisquel::BqRoute::Result&) {
        if (self) self->refresh();
    });
    menu->reveal().replay();
    // After this frame: the focus goes to the chosen option's entry, else to the first.
    QPointer<VhSelectMenu> weakMenu(menu);
    QMetaObject::invokeMethod(
        menu,
        [weakMenu, selected] {
            // The list may be gone by the time this queued call runs, and a list without options
            // has nothing to focus.
            if (!weakMenu || weakMenu->entries().empty()) return;
            const int at = selected >= 0 && selected < int(weakMenu->entries().size()) ? selected : 0;
            weakMenu->entries()[at]->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

void VhSelect::close() {
    if (!route_.isOpen()) return;
    // A local handle lasts for the whole call, even if something that runs on closing destroys the
    // select.
    brisquel::BqRoute route = route_;
    route.dismiss();
}

void VhSelect::choose(int index) {
    if (index < 0 || index >= int(options_.size()) || !onChanged_) return;
    // Copied out because the callback may replace options_ or delete the select.
    const QVariant value = options_[index].value;
    QPointer<VhSelect> self(this);
    close();
    onChanged_(value);
    // The callback may have destroyed or hidden the select, for example by rebuilding its page;
    // otherwise the keyboard focus returns from the list to the trigger.
    if (self && self->isVisible()) self->setFocus(Qt::OtherFocusReason);
}

// --- menu ---

VhSelectEntry::VhSelectEntry(VhSelectMenu* menu, int index, QString label, bool selected)
    : VhInteractive(menu), menu_(menu), index_(index), label_(std::move(label)) {
    setSemanticLabel(label_);
    setSelected(selected);
    setFixedHeight(kEntryHeight);
    brisquel::BqThemeHub::repaintOnChange(this);
}

void VhSelectEntry::paintInteractive(QPainter& painter, VhInteractionStates states) {
    const BqPalette palette = BqPalette::of(this);
    const int n = int(menu_->entries().size());
    // The fade is the base opacity for the whole entry; the disabled factor further down
    // multiplies it rather than replacing it.
    painter.setOpacity(selectEntryOpacity(index_, n, menu_->progress()));
    const QRectF box(rect());
    const bool disabled = states.testFlag(VhInteractionState::disabled);
    // Having the focus is enough for the tint, while the ring at the end depends on the focused
    // state.
    if (!disabled && (states.testFlag(VhInteractionState::hovered) || hasFocus()))
        vhpaint::fillRounded(painter, box, 6, palette.hoverOverlay());
    if (isSelected()) {
        brisquel::BqIcon::sized(this, brisquel::BqIcons::check, 16, palette.icon)
            .paint(painter, QRectF(8, (height() - 16) / 2.0, 16, 16));
    }
    if (disabled) painter.setOpacity(painter.opacity() * kVhDisabledOpacity);
    // Text starts at 32 px with or without a check mark, so the labels line up.
    vhpaint::text(painter, QRectF(8 + 16 + 8, 0, width() - 8 - 16 - 8 - 8, height()), label_,
                  Ty::body14(this));
    if (states.testFlag(VhInteractionState::focused)) vhpaint::focusRing(painter, this, box, 6);
}

VhSelectMenu::VhSelectMenu(const std::vector<VhSelectOption>& options, int selected, bool enabled,
                           std::function<void(int)> onChoose, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(kMenuPadding, kMenuPadding, kMenuPadding, kMenuPadding);
    column->setSpacing(0);
    for (int i = 0; i < int(options.size()); ++i) {
        auto* entry = new VhSelectEntry(this, i, options[i].label, i == selected);
        // Since open() is public, a disabled select can still show its list; its entries then get
        // no press handler.
        if (enabled) entry->setOnPressed([onChoose, i] { onChoose(i); });
        // The arrow keys arrive at the focused entry, but only the menu knows its neighbours.
        entry->installEventFilter(this);
        entries_.push_back(entry);
        column->addWidget(entry);
    }
    reveal_ = new VhRevealAnimation(this, true);
    connect(reveal_, &VhRevealAnimation::progressChanged, this,
            runtime::guarded(runtime::area::varnholt, u"select reveal", [this] { applyProgress(); }));
    brisquel::BqThemeHub::restyleOnChange(this, [this] {
        // Kept as a member because both paintEvent and the shadow's shape read it.
        style_ = VhSelectMenuStyle::of(BqPalette::of(this));
        if (auto* shadow = VhSurfaceShadow::of(this)) shadow->refresh();
        update();
    });
    applyProgress();
}

void VhSelectMenu::castShadow() {
    if (VhSurfaceShadow::of(this)) return;
    QPointer<VhSelectMenu> self(this);
    VhSurfaceShadow::attach(this, [self] {
        VhSurfaceShape shape;
        if (!self) return shape;
        // Under the part of the list that has grown in so far.
        const double t = self->progress();
        // The same formula as the mask in applyProgress; the two must stay equal, or the shadow
        // parts from the list's visible edge.
        shape.rect = QRectF(0, 0, self->width(), std::ceil(self->height() * selectMenuHeightFactor(t)));
        shape.radius = self->style_.surface.radius;
        shape.shadows = self->style_.surface.shadows;
        shape.opacity = selectMenuSurfaceOpacity(t);
        return shape;
    });
}

double VhSelectMenu::progress() const {
    return reveal_->progress();
}

// Each row is 8 + 16 + 8 + text + 8 wide, as the entry paints it, and at least 160; the padding
// comes on top. Three options whose widest label is 100.3 px need 141, so the list becomes 168 by
// 104.
QSize VhSelectMenu::sizeHint() const {
    int widest = 160;
    for (const VhSelectEntry* e : entries_) {
        widest = std::max(
            widest,
            8 + 16 + 8 +
                int(std::ceil(vhpaint::textWidth(e->semanticLabel().value_or(QString()), Ty::body14(e)))) +
                8);
    }
    return {widest + 2 * kMenuPadding, int(entries_.size()) * kEntryHeight + 2 * kMenuPadding};
}

void VhSelectMenu::applyProgress() {
    // The list grows downward from its top.
    const double t = progress();
    const int shown = int(std::ceil(height() * selectMenuHeightFactor(t)));
    if (t >= 1.0) {
        // Without this the last partial mask would go on cutting the finished list.
        clearMask();
    } else {
        setMask(QRegion(0, 0, width(), std::max(0, shown)));
    }
    if (auto* shadow = VhSurfaceShadow::of(this)) shadow->refresh();
    update();
    // Each entry reads the menu's progress when it paints, so it has to repaint along with it.
    for (VhSelectEntry* e : entries_) e->update();
}

void VhSelectMenu::paintEvent(QPaintEvent*) {
    QPainter p(this);
    VhSelectMenuView::paint(p, QRectF(rect()), selectMenuSurfaceOpacity(progress()), style_);
}

bool VhSelectMenu::eventFilter(QObject* watched, QEvent* event) {
    auto* entry = qobject_cast<VhSelectEntry*>(watched);
    if (!entry || event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    const int n = int(entries_.size());
    int target = entry->index();
    switch (key) {
        case Qt::Key_Down:
            // Stops at the ends without wrapping: Down on the last of three entries gives min(3,
            // 2) = 2 and focuses the same entry again.
            target = std::min(target + 1, n - 1);
            break;
        case Qt::Key_Up:
            target = std::max(target - 1, 0);
            break;
        case Qt::Key_Home:
            target = 0;
            break;
        case Qt::Key_End:
            target = n - 1;
            break;
        default:
            // Other keys, Enter and Space among them, go on to the entry itself.
            return false;
    }
    entries_[target]->setFocus(Qt::TabFocusReason);
    return true;
}

}  // namespace pebbla::varnholt
