// Rows and the empty state: settings list items, the profile button and the empty-state view.
#include "kits/varnholt/panels/vh_panels.h"

#include "kits/varnholt/panels/vh_panel_parts.h"

namespace pebbla::varnholt {

using brisquel::BqColor;
using brisquel::BqPalette;
namespace Ty = brisquel::BqTypography;
using namespace panels_detail;

double lineHeightOf(const QWidget* place, const brisquel::BqTextStyle& style) {
    // The style already carries the place's text scale in its pixel size.
    (void)place;
    return vhpaint::lineHeight(style);
}

// An empty list installs an empty callback. The check has to come before the entries are moved
// into the lambda.
void attachContextMenu(VhInteractive* control, std::vector<VhMenuEntry> entries) {
    if (entries.empty()) {
        control->setOnContextMenu({});
        return;
    }
    // The callback owns the entries, so they outlive this call and can be shown again on each
    // request.
    control->setOnContextMenu([control, entries = std::move(entries)](QPoint at) {
        // The menu runs on its own; nothing here waits for it to close.
        auto menu = showVhContextMenu(control, entries, at);
    });
}

// --- SettingsListItem ---

SettingsListItem::SettingsListItem(QString title, std::optional<QString> subtitle, QWidget* leading,
                                   QWidget* trailing, std::function<void()> action, QWidget* parent)
    : VhInteractive(parent),
      title_(std::move(title)),
      subtitle_(std::move(subtitle)),
      leading_(leading),
      trailing_(trailing) {
    setOnPressed(std::move(action));
    setFocusOnPress(true);
    // Title and subtitle are painted rather than held in child labels, so the spoken text is set
    // here: "Wi-Fi" with "Off" becomes "Wi-Fi, Off". The members are read because the parameters
    // have already been moved from.
    setSemanticLabel(subtitle_ ? title_ + QStringLiteral(", ") + *subtitle_ : title_);
    // Either element may be null, here and in the size, layout and paint code.
    for (QWidget* w : {leading_, trailing_}) {
        if (w) w->setParent(this);
    }
    brisquel::BqThemeHub::repaintOnChange(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

double SettingsListItem::titleLine() const {
    return lineHeightOf(this, Ty::body14(this));
}

QSize SettingsListItem::sizeHint() const {
    // The row grows with the text but keeps a floor of 44 px with a subtitle and 32 px without.
    // Lines of 20 and 16 px need 40 and get 44; lines of 30 and 24 px need 58 and get 58. A tall
    // trailing element can raise the height further.
    double text = titleLine() + (subtitle_ ? vhpaint::lineHeight(Ty::caption12(this)) : 0);
    double h = std::max<double>(subtitle_ ? 44 : 32, text + 4);
    if (trailing_) h = std::max<double>(h, trailing_->sizeHint().height() + 4);
    // Left padding, icon slot, gap, title, right padding, then the trailing element with its gap.
    // The icon slot is reserved even without a leading element, so titles line up across rows.
    const int w = 8 + 16 + 8 + int(vhpaint::textWidth(title_, Ty::body14(this))) + 8 +
                  (trailing_ ? 8 + trailing_->sizeHint().width() : 0);
    return {w, int(std::ceil(h))};
}

QSize SettingsListItem::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

QRectF SettingsListItem::leadingBox() const {
    // Without a subtitle the box is centred in the row: at a height of 32 it starts at y = 8.
    if (!subtitle_) return QRectF(8, (height() - 16) / 2.0, 16, 16);
    // In line with the title: the title's line over an empty line of the subtitle's height.
    const double title = titleLine();
    // The same block arithmetic as in paintInteractive; change both together or the icon drifts
    // off the title. At a height of 44 with lines of 20 and 16 px, the block is 36, its top is 4
    // and the icon starts at y = 6.
    const double block = title + vhpaint::lineHeight(Ty::caption12(this));
    const double top = (height() - block) / 2.0;
    return QRectF(8, top + (title - 16) / 2.0, 16, 16);
}

void SettingsListItem::resizeEvent(QResizeEvent* event) {
    VhInteractive::resizeEvent(event);
    // toAlignedRect rounds outwards, so a box at a half pixel still lies wholly inside the
    // widget's whole-pixel geometry.
    if (leading_) leading_->setGeometry(leadingBox().toAlignedRect());
    if (trailing_) {
        const QSize s = trailing_->sizeHint();
        trailing_->setGeometry(width() - 8 - s.width(), (height() - s.height()) / 2, s.width(), s.height());
    }
}

void SettingsListItem::paintInteractive(QPainter& painter, VhInteractionStates states) {
    const BqPalette palette = BqPalette::of(this);
    const QRectF box(rect());
    // Pressed is tested first because a pointer that presses the row normally hovers over it too;
    // one overlay is drawn, not both.
    if (states.testFlag(VhInteractionState::pressed)) {
        vhpaint::fillRounded(painter, box, 6, palette.pressedOverlay());
    } else if (states.testFlag(VhInteractionState::hovered)) {
        vhpaint::fillRounded(painter, box, 6, palette.hoverOverlay());
    }
    const double left = 8 + 16 + 8;
    // The text ends before the trailing element: in a 300 px row with a trailing width of 40 it
    // runs from 32 to 244.
    const double right = width() - 8 - (trailing_ ? trailing_->width() + 8 : 0);
    const double title = titleLine();
    const double sub = subtitle_ ? vhpaint::lineHeight(Ty::caption12(this)) : 0;
    const double top = (height() - title - sub) / 2.0;
    vhpaint::text(painter, QRectF(left, top, right - left, title), title_, Ty::body14(this));
    if (subtitle_)
        vhpaint::text(painter, QRectF(left, top + title, right - left, sub), *subtitle_, Ty::caption12(this));
    // Drawn last so that neither the overlay nor the text covers the ring.
    if (states.testFlag(VhInteractionState::focused)) vhpaint::focusRing(painter, this, box, 6);
}

// --- EmptyStateView ---

EmptyStateView::EmptyStateView(QString title, QString message, brisquel::BqIcons icon,
                               std::vector<QWidget*> actions, QWidget* parent)
    : QWidget(parent), column_(new QWidget(this)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    auto* centred = new QHBoxLayout;
    centred->setContentsMargins(0, 0, 0, 0);
    centred->addStretch(1);
    // The column takes the room first (up to its 400 px); the stretches share what is left.
    centred->addWidget(column_, 1000);
    centred->addStretch(1);
    // Equal stretches above and below keep the column vertically centred.
    outer->addStretch(1);
    outer->addLayout(centred);
    outer->addStretch(1);
    // As wide as the space allows, up to 400 px, centred.
    column_->setMaximumWidth(400);
    column_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* col = new QVBoxLayout(column_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(new IconTile(icon, 32, true, column_), 0, Qt::AlignHCenter);
    col->addSpacing(12);
    QLabel* titleLabel = styledLabel(
        title, column_, [](const QWidget* w) { return Ty::heading17(w); }, true);
    titleLabel->setAlignment(Qt::AlignHCenter);
    titleLabel->setAccessibleDescription(QStringLiteral("heading"));
    titleLabel->setObjectName(QStringLiteral("empty-state-title"));
    col->addWidget(titleLabel);
    col->addSpacing(8);
    QLabel* messageLabel = styledLabel(
        message, column_, [](const QWidget* w) { return mutedStyle(Ty::body14(w), w); }, true);
    messageLabel->setAlignment(Qt::AlignHCenter);
    messageLabel->setObjectName(QStringLiteral("empty-state-message"));
    col->addWidget(messageLabel);
    // Without actions neither the gap nor the wrap is created, and actionsArea then returns null.
    if (!actions.empty()) {
        col->addSpacing(16);
        col->addWidget(new CentredWrap(std::move(actions), 8, column_));
    }
}

QWidget* EmptyStateView::actionsArea() const {
    for (QObject* child : column_->children()) {
        // CentredWrap has no Q_OBJECT macro, so qobject_cast cannot be used to find it.
        if (auto* wrap = dynamic_cast<CentredWrap*>(child)) return wrap;
    }
    return nullptr;
}

// --- VhProfileButton ---

VhProfileButton::VhProfileButton(QString label, std::optional<QString> subtitle,
                                 std::function<void(QPoint)> onPress, QWidget* avatar, brisquel::BqIcons icon,
                                 QWidget* parent)
    : VhInteractive(parent),
      label_(std::move(label)),
      subtitle_(std::move(subtitle)),
      avatar_(avatar),
      icon_(icon) {
    setSemanticLabel(subtitle_ ? label_ + QStringLiteral(", ") + *subtitle_ : label_);
    setLabelReplacesChildSemantics(true);
    if (avatar_) avatar_->setParent(this);
    // The corner is worked out at press time, so it is right after the window has moved. An empty
    // callback makes the press do nothing.
    setOnPressed([this, onPress = std::move(onPress)] {
        if (onPress) onPress(anchorPoint());
    });
    brisquel::BqThemeHub::repaintOnChange(this);
}

QPoint VhProfileButton::anchorPoint() const {
    // A button that was shown and is now hidden also answers with the origin.
    if (!testAttribute(Qt::WA_WState_Created) || !isVisible()) return {0, 0};
    return mapToGlobal(QPoint(0, height()));
}

QSize VhProfileButton::sizeHint() const {
    // The wider of the two lines decides: 60.4 and 80.2 px give 8 + 28 + 8 + 81 + 8 = 133. The
    // height is 40 with or without a subtitle.
    const double w = std::max(vhpaint::textWidth(label_, Ty::label13(this)),
                              subtitle_ ? vhpaint::textWidth(*subtitle_, Ty::caption12(this)) : 0.0);
    return {8 + 28 + 8 + int(std::ceil(w)) + 8, 6 + 28 + 6};
}

void VhProfileButton::resizeEvent(QResizeEvent* event) {
    VhInteractive::resizeEvent(event);
    // The same 28 px square in which paintInteractive draws the icon tile when there is no avatar.
    if (avatar_) avatar_->setGeometry(8, (height() - 28) / 2, 28, 28);
}

void VhProfileButton::paintInteractive(QPainter& painter, VhInteractionStates states) {
    const BqPalette palette = BqPalette::of(this);
    const QRectF box(rect());
    if (states.testFlag(VhInteractionState::hovered))
        vhpaint::fillRounded(painter, box, 6, palette.hoverOverlay());
    const QRectF tile(8, (height() - 28) / 2.0, 28, 28);
    if (!avatar_) {
        vhpaint::fillRounded(painter, tile, 8, palette.selectionTint());
        brisquel::BqIcon::sized(this, icon_, 16, palette.icon)
            .paint(painter, QRectF(tile.center() - QPointF(8, 8), QSizeF(16, 16)));
    }
    // QRectF::right() is x plus width, here 36, so the text starts at 44; the integer QRect would
    // give one less. At the 133 px from sizeHint this leaves 81 for the text.
    const double left = tile.right() + 8;
    const double w = width() - 8 - left;
    brisquel::BqTextStyle labelStyle = Ty::label13(this);
    labelStyle.color = palette.text;
    const double lh = vhpaint::lineHeight(labelStyle);
    const double sh = subtitle_ ? vhpaint::lineHeight(Ty::caption12(this)) : 0;
    const double top = (height() - lh - sh) / 2.0;
    vhpaint::text(painter, QRectF(left, top, w, lh), label_, labelStyle);
    if (subtitle_) vhpaint::text(painter, QRectF(left, top + lh, w, sh), *subtitle_, Ty::caption12(this));
    if (states.testFlag(VhInteractionState::focused)) vhpaint::focusRing(painter, this, box, 6);
}

}  // namespace pebbla::varnholt
