/*
 * Implements the kit's small controls: buttons, check box, radio option, switch and count badge,
 * plus the drawing helpers they share. For the interactive ones, paintInteractive turns the
 * current states into a target fill, passes it to VhFillAnimation::track directly or through the
 * button view, and draws the colour returned; the animation requests further paints as its value
 * changes. The labelled controls share one layout and paint path and plug in their own glyph.
 * Their value belongs to the caller: a press only reports the new value, and the control shows it
 * once the matching setter is called.
 */
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/controls/vh_button_view.h"
#include "kits/varnholt/vh_paint.h"

#include "kits/brisquel/controls/bq_controls.h"
#include "kits/brisquel/scope/bq_motion.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "kits/brisquel/views/bq_toggle_views.h"
#include "kits/varnholt/controls/vh_button_look.h"
#include "kits/varnholt/overlays/vh_popover.h"
#include "kits/varnholt/vh_motion.h"
#include "platform/runtime/boundary.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace pebbla::varnholt {

using brisquel::BqColor;
using brisquel::BqIcons;
using brisquel::BqPalette;
namespace BqTypography = brisquel::BqTypography;

void fillRounded(QPainter& p, const QRectF& rect, double radius, const BqColor& color) {
    // Controls at rest ask for a transparent fill, so this is a common case and skips the painter
    // work.
    if (color.a <= 0) return;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color.toQColor());
    p.drawRoundedRect(rect, radius, radius);
    p.restore();
}

constexpr double kDisabledOpacity = kVhDisabledOpacity;

void paintFocusRing(QPainter& p, const QRectF& shape, double radius, const BqPalette& palette) {
    const auto ring = palette.focusRingDecoration(brisquel::BqCornerRadii::all(radius));
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ring.color.toQColor(), ring.width));
    // A pen straddles its path, so the path moves in by half the width: a ring 2 wide is inset by
    // 1 and its outer edge lies on the shape's edge, inside the widget.
    const double inset = ring.width / 2;
    p.drawRoundedRect(shape.adjusted(inset, inset, -inset, -inset), radius, radius);
    p.restore();
}

void strokeRounded(QPainter& p, const QRectF& rect, double radius, const BqColor& color, double width) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(color.toQColor(), width));
    const double inset = width / 2;
    p.drawRoundedRect(rect.adjusted(inset, inset, -inset, -inset), radius, radius);
    p.restore();
}

namespace {

QRectF centredBox(const QRectF& outer, QSizeF size) {
    return {outer.center().x() - size.width() / 2, outer.center().y() - size.height() / 2, size.width(),
            size.height()};
}
}  // namespace

// ---- VhFillAnimation ----

VhFillAnimation::VhFillAnimation(QWidget* owner)
    : QObject(owner),
      owner_(owner),
      controller_(new brisquel::BqAnimationController(kControlFillDuration, 1.0, this)) {
    // The owner is the connection's context object, so the captured pointer is not used after the
    // owner is destroyed.
    connect(controller_, &brisquel::BqAnimationController::valueChanged, owner,
            runtime::guarded(runtime::area::varnholt, u"control animation", [owner] { owner->update(); }));
}

// Meant to be called on every paint. It keeps the two ends of the current ease and mixes them by
// the controller's value, so repeated calls with the same target follow the ease without
// restarting it.
BqColor VhFillAnimation::track(const BqColor& target) {
    // The first colour is taken as it is: a control that has just appeared does not fade in.
    if (!to_) {
        from_ = to_ = target;
        return target;
    }
    if (!(*to_ == target)) {
        // Start from what is on screen now, so a quick hover in and out never jumps.
        from_ = BqColor::lerp(*from_, *to_, controller_->value());
        // Replaced only after the line above has mixed the old pair; the other way round, the
        // colour on screen would be lost and the fill would jump.
        to_ = target;
        if (brisquel::animationsDisabled(owner_)) {
            // At 1.0 the mix below yields the new target at once.
            controller_->jumpTo(1.0);
        } else {
            // Restarting from 0 begins the ease at the colour just stored in from_, even when the
            // previous ease was cut short.
            controller_->forward(0.0);
        }
    }
    return BqColor::lerp(*from_, *to_, controller_->value());
}

// ---- VhButton ----

VhButton::VhButton(QString label, std::function<void()> action, VhButtonKind kind, QWidget* parent)
    : VhInteractive(parent),
      label_(std::move(label)),
      kind_(kind),
      view_(std::make_unique<VhButtonView>(this)) {
    setObjectName(QStringLiteral("vh-button"));
    setSemanticLabel(label_);
    // An empty action leaves the button disabled, since VhInteractive lets the press action decide
    // whether a control is enabled.
    setOnPressed(std::move(action));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Colours are looked up in each paint and not cached here, so a repaint is enough to pick up a
    // new palette.
    brisquel::BqThemeHub::repaintOnChange(this);
}

// The label is also the accessible name and decides the preferred width, so both have to follow
// it.
void VhButton::setLabel(QString label) {
    label_ = std::move(label);
    setSemanticLabel(label_);
    updateGeometry();
    update();
}

// The size hint does not depend on the kind, so a repaint is enough.
void VhButton::setKind(VhButtonKind kind) {
    kind_ = kind;
    update();
}

// kind_ is left alone, so clearing the default flag brings back the look the button had before.
void VhButton::setDefault(bool isDefault) {
    isDefault_ = isDefault;
    update();
}

void VhButton::setIcon(std::optional<BqIcons> icon) {
    icon_ = icon;
    updateGeometry();
    update();
}

// Uses the same measures as VhButtonView::paint: 16 + 6 for the icon and its gap, 12 of padding on
// each side. If the two drift apart, labels are cut at the preferred size. A label 70.2 wide with
// an icon gives ceil(92.2) + 24 = 117; one 30 wide without an icon gives 54, raised to 64.
QSize VhButton::sizeHint() const {
    const QFontMetricsF fm(BqTypography::label13(this).font);
    double content = fm.horizontalAdvance(label_);
    if (icon_) content += 16 + 6;
    return {std::max(64, int(std::ceil(content)) + 24), kVhRowHeight};
}

// Ignores the label, so a layout may squeeze the button below its text; the view then shortens the
// label with an ellipsis.
QSize VhButton::minimumSizeHint() const {
    return {64, kVhRowHeight};
}

// The look gets the plain kind and the default flag separately, while the accent test uses the
// combined kind: a default secondary button needs the inner focus ring too.
void VhButton::paintInteractive(QPainter& p, VhInteractionStates s) {
    const BqPalette palette = BqPalette::of(this);
    view_->paint(p, QRectF(rect()), label_, icon_, BqTypography::label13(this), s,
                 buttonLook(palette, kind_, isDefault_, s), effectiveKind() == VhButtonKind::primary,
                 palette);
}

// Defined here because the header only forward-declares VhButtonView, and unique_ptr needs the
// complete type to delete it.
VhButton::~VhButton() = default;

// ---- VhIconButton ----

VhIconButton::VhIconButton(BqIcons icon, QString tooltip, std::function<void()> action, int size,
                           QWidget* parent)
    : VhInteractive(parent),
      icon_(icon),
      tooltip_(std::move(tooltip)),
      size_(size),
      hint_(new TooltipHint(this, tooltip_, std::nullopt, true)),
      fill_(new VhFillAnimation(this)) {
    setObjectName(QStringLiteral("vh-icon-button"));
    setSemanticLabel(tooltip_);
    setOnPressed(std::move(action));
    // Fixed to the same square that sizeHint reports, so changing the icon later never needs a new
    // layout.
    setFixedSize(size_, size_);
    brisquel::BqThemeHub::repaintOnChange(this);
}

void VhIconButton::setIcon(BqIcons icon) {
    icon_ = icon;
    update();
}

// The text lives in three places, the member, the accessible name and the hint, which must change
// together.
void VhIconButton::setTooltip(QString tooltip) {
    tooltip_ = std::move(tooltip);
    setSemanticLabel(tooltip_);
    hint_->setMessage(tooltip_);
}

void VhIconButton::setShortcut(std::optional<VhPlatformShortcut> shortcut) {
    hint_->setShortcut(shortcut);
}

// Disabled is tested before selected, so a selected button that is disabled still gets the muted
// colour.
BqColor VhIconButton::iconColor() const {
    const BqPalette palette = BqPalette::of(this);
    const auto s = states();
    if (s.testFlag(VhInteractionState::disabled)) return palette.mutedText;
    if (s.testFlag(VhInteractionState::selected)) return palette.text;
    return palette.icon;
}

void VhIconButton::paintInteractive(QPainter& p, VhInteractionStates s) {
    const BqPalette palette = BqPalette::of(this);
    BqColor fill = BqColor::transparent();
    // The strongest state wins: pressed hides the selection tint, and selection hides hover.
    if (s.testFlag(VhInteractionState::pressed)) {
        fill = palette.pressedOverlay();
    } else if (s.testFlag(VhInteractionState::selected)) {
        fill = palette.selectionTint();
    } else if (s.testFlag(VhInteractionState::hovered) && !s.testFlag(VhInteractionState::disabled)) {
        fill = palette.hoverOverlay();
    }
    const QRectF box = rect();
    // track is called even when the target is transparent; that is how the fill fades out after
    // the pointer leaves.
    fillRounded(p, box, 6, fill_->track(fill));
    p.save();
    // Only the icon is faded; the outline and focus ring below are drawn after the restore at full
    // opacity.
    if (s.testFlag(VhInteractionState::disabled)) p.setOpacity(kDisabledOpacity);
    brisquel::BqIcon::sized(this, icon_, 16, iconColor()).paint(p, centredBox(box, {16, 16}));
    p.restore();
    // In high contrast a button at rest still shows where it is.
    if (palette.highContrast && !s.testFlag(VhInteractionState::disabled))
        strokeRounded(p, box, 6, palette.text, 1.0);
    if (s.testFlag(VhInteractionState::focused)) paintFocusRing(p, box, 6, palette);
}

// ---- VhCloseButton ----

VhCloseButton::VhCloseButton(QString tooltip, std::function<void()> action, QWidget* parent)
    : VhInteractive(parent),
      hint_(new TooltipHint(this, tooltip, std::nullopt, true)),
      fill_(new VhFillAnimation(this)) {
    setObjectName(QStringLiteral("vh-close-button"));
    setSemanticLabel(tooltip);
    setOnPressed(std::move(action));
    setFixedSize(20, 20);
    brisquel::BqThemeHub::repaintOnChange(this);
}

void VhCloseButton::paintInteractive(QPainter& p, VhInteractionStates s) {
    const BqPalette palette = BqPalette::of(this);
    BqColor fill = BqColor::transparent();
    if (s.testFlag(VhInteractionState::pressed)) {
        fill = palette.pressedOverlay();
    } else if (s.testFlag(VhInteractionState::hovered)) {
        fill = palette.hoverOverlay();
    }
    const QRectF box = rect();
    // Radius 10 is half of the fixed 20 px side, which makes the rounded rectangle a circle.
    fillRounded(p, box, 10, fill_->track(fill));
    p.save();
    if (s.testFlag(VhInteractionState::disabled)) p.setOpacity(kDisabledOpacity);
    brisquel::BqIcon::sized(this, BqIcons::close, 16, palette.icon).paint(p, centredBox(box, {16, 16}));
    p.restore();
    if (s.testFlag(VhInteractionState::focused)) paintFocusRing(p, box, 10, palette);
}

// ---- labelled controls ----

VhLabelledControl::VhLabelledControl(QSize glyph, double radius, bool drawsLabel, QWidget* parent)
    : VhInteractive(parent),
      glyph_(glyph),
      radius_(radius),
      drawsLabel_(drawsLabel),
      fill_(new VhFillAnimation(this)) {
    // Not announced as a plain button: the subclasses report check box or radio button as their
    // accessible role.
    setIsButton(false);
    brisquel::BqThemeHub::repaintOnChange(this);
}

// The label is always set as the accessible name, even where it is not drawn, as in the switch. No
// label and an empty one both take no space.
void VhLabelledControl::setLabel(std::optional<QString> label) {
    label_ = std::move(label);
    setSemanticLabel(label_);
    updateGeometry();
    update();
}

// Two pixels of margin on each side of the glyph, at the left edge and centred vertically: an 18
// px check box gets a 22 px frame, which in a control 28 high sits at y = 3.
QRect VhLabelledControl::glyphFrame() const {
    const QSize frame = glyph_ + QSize(4, 4);
    return {0, (height() - frame.height()) / 2, frame.width(), frame.height()};
}

namespace {
// At most two lines of the label at `width`, and their height.
struct LabelLines {
    std::vector<QString> lines;
    double height = 0;
};
// Both heightForWidth and the painting break the text here, so the height asked for matches the
// lines drawn. Without any width the result has no lines and height 0.
LabelLines labelLines(const QString& text, const QFont& font, double width) {
    LabelLines out;
    if (width <= 0) return out;
    QTextLayout layout(text, font);
    QTextOption option;
    // Breaks inside a word when it is wider than the line, so a long word cannot run past the
    // edge.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    // QTextLayout hands out lines only between beginLayout and endLayout.
    layout.beginLayout();
    const QFontMetricsF fm(font);
    for (int n = 0; n < 2; ++n) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        QString part = text.mid(line.textStart(), line.textLength());
        // If text remains after the second line, everything from that line's start is shortened to
        // fit. For 60 characters with line two covering 25 to 44, 45 < 60, so characters 25 to 59
        // are elided together and the ellipsis shows that text is missing.
        if (n == 1 && line.textStart() + line.textLength() < text.size()) {
            part = fm.elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
        }
        // Drops the space left at the wrap point.
        out.lines.push_back(part.trimmed());
        out.height += fm.lineSpacing();
    }
    layout.endLayout();
    return out;
}
}  // namespace

// Prefers the whole label on one line. For a check box with a label 50.3 wide: 22 + 8 + 51 = 81 by
// at least 28. The switch draws no label and gives 45 by 29.
QSize VhLabelledControl::sizeHint() const {
    const QSize frame = glyph_ + QSize(4, 4);
    int width = frame.width();
    int height = std::max(28, frame.height());
    if (drawsLabel()) {
        const QFontMetricsF fm(BqTypography::body14(this).font);
        width += 8 + int(std::ceil(fm.horizontalAdvance(*label_)));
    }
    return {width, height};
}

// Only the glyph's frame is guaranteed; a label in less width wraps or is shortened.
QSize VhLabelledControl::minimumSizeHint() const {
    const QSize frame = glyph_ + QSize(4, 4);
    return {frame.width(), std::max(28, frame.height())};
}

int VhLabelledControl::heightForWidth(int width) const {
    const QSize frame = glyph_ + QSize(4, 4);
    int height = std::max(28, frame.height());
    if (drawsLabel()) {
        // The frame and the 8 px gap are taken off as in the painting: a check box 130 wide leaves
        // 100 for the label.
        const auto lines = labelLines(*label_, BqTypography::body14(this).font, width - frame.width() - 8);
        height = std::max(height, int(std::ceil(lines.height)));
    }
    return height;
}

void VhLabelledControl::paintInteractive(QPainter& p, VhInteractionStates s) {
    const BqPalette palette = BqPalette::of(this);
    const QRect frame = glyphFrame();
    const bool hover = s.testFlag(VhInteractionState::hovered) && !s.testFlag(VhInteractionState::disabled);
    // Hover is shown behind the glyph only, not behind the label.
    fillRounded(p, frame, radius_, fill_->track(hover ? palette.hoverOverlay() : BqColor::transparent()));
    p.save();
    if (s.testFlag(VhInteractionState::disabled)) p.setOpacity(kDisabledOpacity);
    paintGlyph(p, centredBox(frame, glyph_), palette);
    p.restore();
    // Drawn after the restore, so the ring is not dimmed, and before the early return, so controls
    // without a drawn label get it too.
    if (s.testFlag(VhInteractionState::focused)) paintFocusRing(p, frame, radius_, palette);
    if (!drawsLabel()) return;
    const auto style = BqTypography::body14(this);
    // QRect::right() is the last pixel inside, one less than left plus width, hence the 1: for a
    // 22 px frame, 21 + 1 + 8 = 30.
    const double x = frame.right() + 1 + 8;
    const auto lines = labelLines(*label_, style.font, width() - x);
    const QFontMetricsF fm(style.font);
    double y = (height() - lines.height) / 2;
    p.setFont(style.font);
    // The label follows the presence of a press action, while the glyph's fade above follows the
    // state passed in.
    p.setPen((isEnabledControl() ? palette.text : palette.mutedText).toQColor());
    if (!isEnabledControl()) p.setOpacity(kDisabledOpacity);
    for (const auto& line : lines.lines) {
        // drawText with a point expects the baseline, so the ascent is added to the top of the
        // line.
        p.drawText(QPointF(x, y + fm.ascent()), line);
        y += fm.lineSpacing();
    }
    // The label is drawn without save and restore, so the opacity is put back by hand.
    p.setOpacity(1.0);
}

// ---- VhCheckbox ----

VhCheckbox::VhCheckbox(std::optional<bool> value, std::function<void(bool)> onChanged,
                       std::optional<QString> label, QWidget* parent)
    : VhLabelledControl(QSize(18, 18), 4, true, parent),
      value_(value),
      onChanged_(std::move(onChanged)),
      glyph_(std::make_unique<brisquel::BqCheckView>(this, value.value_or(false), !value.has_value())) {
    setObjectName(QStringLiteral("vh-checkbox"));
    setLabel(std::move(label));
    // The box has no disabled form: a press always reports the new value.
    setOnPressed([this] {
        // Mixed and false both report true, and true reports false. value_ stays as it is until
        // the caller passes the new value to setValue.
        const bool next = !value_.value_or(false);
        if (onChanged_) onChanged_(next);
    });
}

// Mixed is the empty optional and compares as a value of its own, so going from mixed to false
// does update the glyph.
void VhCheckbox::setValue(std::optional<bool> value) {
    if (value == value_) return;
    value_ = value;
    glyph_->setState(value.value_or(false), !value.has_value());
    update();
}

// Defined here because BqCheckView is incomplete in the header.
VhCheckbox::~VhCheckbox() = default;

void VhCheckbox::addAccessibleState(QAccessible::State& state) const {
    state.checkable = true;
    state.checked = value_.value_or(false);
    // Mixed is reported as unchecked with the mixed flag set.
    state.checkStateMixed = !value_.has_value();
}

void VhCheckbox::paintGlyph(QPainter& p, const QRectF& box, const BqPalette& palette) {
    glyph_->paint(p, box, brisquel::BqCheckStyle::of(palette));
}

// ---- RadioOption ----

RadioOption::RadioOption(QVariant value, QVariant groupValue, std::function<void(const QVariant&)> onChanged,
                         std::optional<QString> label, QWidget* parent)
    : VhLabelledControl(QSize(16, 16), 16, true, parent),
      value_(std::move(value)),
      groupValue_(std::move(groupValue)) {
    setObjectName(QStringLiteral("vh-radio-option"));
    setLabel(std::move(label));
    // The action is set only when there is a callback, since a wrapping lambda would count as an
    // action and enable the option. A press reports this option's own value, also when it is
    // already selected.
    if (onChanged) {
        setOnPressed([this, onChanged = std::move(onChanged)] { onChanged(value_); });
    }
}

// Options do not know each other: whoever holds the group must pass the new value to each of them.
void RadioOption::setGroupValue(QVariant groupValue) {
    groupValue_ = std::move(groupValue);
    update();
}

BqColor RadioOption::ringColor() const {
    const BqPalette palette = BqPalette::of(this);
    if (!isEnabledControl()) return palette.mutedText;
    return isSelectedOption() ? palette.accent : palette.text;
}

void RadioOption::addAccessibleState(QAccessible::State& state) const {
    state.checkable = true;
    state.checked = isSelectedOption();
}

void RadioOption::paintGlyph(QPainter& p, const QRectF& box, const BqPalette&) {
    const BqColor ring = ringColor();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ring.toQColor(), 1.5));
    // Inset by half the 1.5 pen, so the ring stays inside the glyph's box.
    p.drawEllipse(box.adjusted(0.75, 0.75, -0.75, -0.75));
    if (isSelectedOption()) {
        p.setPen(Qt::NoPen);
        p.setBrush(ring.toQColor());
        p.drawEllipse(centredBox(box, {8, 8}));
    }
    p.restore();
}

// ---- VhSwitch ----

VhSwitch::VhSwitch(bool value, std::function<void(bool)> onChanged, std::optional<QString> label,
                   QWidget* parent)
    : VhLabelledControl(QSize(41, 25), 8, false, parent),
      value_(value),
      glyph_(std::make_unique<brisquel::BqSwitchView>(this, brisquel::BqSwitchSize::xs, value)) {
    setObjectName(QStringLiteral("vh-switch"));
    setLabel(std::move(label));
    // As with the radio option, no callback means no action and a disabled switch. value_ is read
    // at the time of the press, so the reported value is the opposite of the latest one set.
    if (onChanged) {
        setOnPressed([this, onChanged = std::move(onChanged)] { onChanged(!value_); });
    }
}

void VhSwitch::setValue(bool value) {
    // An unchanged value returns before it reaches the glyph or causes a repaint.
    if (value == value_) return;
    value_ = value;
    glyph_->setValue(value);
    update();
}

VhSwitch::~VhSwitch() = default;

void VhSwitch::addAccessibleState(QAccessible::State& state) const {
    state.checkable = true;
    state.checked = value_;
}

void VhSwitch::paintGlyph(QPainter& p, const QRectF& box, const BqPalette& palette) {
    // Disabled is shown by the labelled control's dimming, so the view draws the enabled switch.
    glyph_->paint(p, box, true, brisquel::BqScope::textDirectionOf(this),
                  brisquel::BqSwitchStyle::of(palette));
}

// ---- VhBadge ----

QString badgeText(qint64 count) {
    return count > 999 ? QStringLiteral("999+") : QString::number(count);
}

VhBadge::VhBadge(qint64 count, std::optional<QString> label, QWidget* parent)
    : QWidget(parent), count_(count), label_(std::move(label)) {
    setObjectName(QStringLiteral("vh-badge"));
    // A given label replaces the number as the accessible name; the drawn text is still the count.
    setAccessibleName(label_.value_or(badgeText(count_)));
    brisquel::BqThemeHub::repaintOnChange(this);
}

void VhBadge::setCount(qint64 count) {
    count_ = count;
    // With a label the accessible name stays the same whatever the count.
    if (!label_) setAccessibleName(badgeText(count_));
    updateGeometry();
    update();
}

QSize VhBadge::sizeHint() const {
    auto font = BqTypography::small12(this).font;
    const QFontMetricsF fm(font);
    // Six pixels on each side of the text and at least a 24 px square: a digit 7 wide gives 19,
    // raised to 24.
    return {std::max(24, int(std::ceil(fm.horizontalAdvance(text()))) + 12), 24};
}

void VhBadge::paintEvent(QPaintEvent*) {
    const BqPalette palette = BqPalette::of(this);
    QPainter p(this);
    const QRectF box = rect();
    fillRounded(p, box, 6, palette.hoverOverlay());
    QFont font = BqTypography::small12(this).font;
    const QFontMetricsF fm(font);
    // Never below 1, so the scale stays positive however narrow the badge gets.
    const double avail = std::max(1.0, box.width() - 12);
    const double needed = fm.horizontalAdvance(text());
    p.setPen(palette.mutedText.toQColor());
    if (needed > avail) {
        // Too narrow: the text is scaled down rather than cut.
        const double scale = avail / needed;
        // Moving the centre to the origin and back shrinks the text about the badge's middle: 40
        // needed with 30 available gives a scale of 0.75.
        p.translate(box.center());
        p.scale(scale, scale);
        p.translate(-box.center());
    }
    p.setFont(font);
    p.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, text());
}

}  // namespace pebbla::varnholt
