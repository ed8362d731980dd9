/*
 * Implements the kit's basic controls and a few display widgets on top of the shared interaction
 * base. Colours and fonts come from the theme in force, either cached by a restyle callback or
 * read while painting; views draw the toggles, tiles and icon buttons, and the keyboard focus ring
 * goes on top. A press arrives in onActivate, which changes the state before it calls the user's
 * callback, while the setters change state without calling it. The accent scope paints nothing
 * itself: it hands its children a changed theme.
 */
#include "kits/brisquel/controls/bq_controls.h"

#include "kits/brisquel/scope/bq_motion.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/views/bq_toggle_views.h"
#include "platform/runtime/boundary.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QSvgRenderer>
#include <QWindow>

#include <cmath>

namespace pebbla::brisquel {

// The switch has no default, so a compiler can warn when a new size lacks a case. The 0 at the end
// is reached only by a value outside the enum; buttonPx works the same way.
double paddingPx(BqPaddingSize size) {
    switch (size) {
        case BqPaddingSize::xxs:
            return 4;
        case BqPaddingSize::xs:
            return 6;
        case BqPaddingSize::s:
            return 8;
        case BqPaddingSize::m:
            return 12;
        case BqPaddingSize::l:
            return 16;
        case BqPaddingSize::xl:
            return 20;
        case BqPaddingSize::xxl:
            return 24;
    }
    return 0;
}

double buttonPx(BqButtonSizeType size) {
    switch (size) {
        case BqButtonSizeType::xxs:
            return 28;
        case BqButtonSizeType::xs:
            return 32;
        case BqButtonSizeType::s:
            return 36;
        case BqButtonSizeType::m:
            return 40;
        case BqButtonSizeType::l:
            return 48;
    }
    return 0;
}

// The names are picked by the enum's numeric value, so each list must keep the order of its enum
// and grow with it. This holds for the two functions below as well.
QString toString(BqPaddingSize size) {
    static const char* const names[] = {"xxs", "xs", "s", "m", "l", "xl", "xxl"};
    return QStringLiteral("BqPaddingSize.") + QLatin1String(names[int(size)]);
}
QString toString(BqButtonSizeType size) {
    static const char* const names[] = {"xxs", "xs", "s", "m", "l"};
    return QStringLiteral("BqButtonSizeType.") + QLatin1String(names[int(size)]);
}
QString toString(BqSwitchSize size) {
    // This list runs from the largest size down, unlike the two above.
    static const char* const names[] = {"m", "s", "xs"};
    return QStringLiteral("BqSwitchSize.") + QLatin1String(names[int(size)]);
}

// The curve starts at (0, 0) and the segment ends at (1, 1), where an easing spline has to end.
// The four numbers are those of a CSS cubic-bezier: 0.25, 0.1, 0.25, 1 gives "ease".
QEasingCurve cubicCurve(double x1, double y1, double x2, double y2) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

namespace {

// A size larger than the area hangs over equally on both sides, which the image's cover drawing
// relies on: 84 wide in an area 56 wide starts at 28 - 42 = -14.
QRectF centredRect(const QRectF& area, const QSizeF& size) {
    return {area.center().x() - size.width() / 2, area.center().y() - size.height() / 2, size.width(),
            size.height()};
}

void fillRounded(QPainter& p, const QRectF& r, double radius, const BqColor& colour) {
    if (colour.a <= 0) return;
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    p.fillPath(path, colour.toQColor());
}

void strokeRounded(QPainter& p, const QRectF& r, double radius, const BqColor& colour, double width) {
    // Strokes sit inside the shape so a border never grows the control.
    const QRectF inner = r.adjusted(width / 2, width / 2, -width / 2, -width / 2);
    QPen pen(colour.toQColor(), width);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(inner, std::max(0.0, radius - width / 2), std::max(0.0, radius - width / 2));
}

}  // namespace

BqControl::BqControl(QWidget* parent) : BqInteractive(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    BqThemeHub::repaintOnChange(this);
}

QAccessible::State BqControl::accessibleState() const {
    return {};
}

// Overwrites just these five flags and leaves the rest of s as it was. Another flag set in a
// control's accessibleState has no effect until it is copied here.
void BqControl::addAccessibleState(QAccessible::State& s) const {
    const QAccessible::State own = accessibleState();
    s.checkable = own.checkable;
    s.checked = own.checked;
    s.checkStateMixed = own.checkStateMixed;
    s.selected = own.selected;
    s.selectable = own.selectable;
}

// The ring's outer edge follows the given shape, so callers that want a gap pass an enlarged shape
// and radius. It changes the painter's pen and brush.
void BqControl::paintFocusRing(QPainter& p, const QRectF& shape, double radius) const {
    if (!showsFocusRing()) return;
    const BqFocusRing ring = kitPalette().focusRingDecoration(BqCornerRadii::all(radius));
    strokeRounded(p, shape, radius, ring.color, ring.width);
}

// ---- BqSwitch ----

BqSwitch::Metrics BqSwitch::metrics(BqSwitchSize size) {
    const BqSwitchView::Metrics m = BqSwitchView::metrics(size);
    return {m.track, m.trackRadius, m.thumb, m.thumbRadius};
}

BqSwitch::BqSwitch(bool value, BqSwitchSize size, QWidget* parent)
    : BqControl(parent), size_(size), view_(std::make_unique<BqSwitchView>(this, size, value)) {
    setObjectName(QStringLiteral("bq-switch"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Defined here because deleting the view through unique_ptr needs its complete type.
BqSwitch::~BqSwitch() = default;

bool BqSwitch::value() const {
    return view_->value();
}

QSize BqSwitch::sizeHint() const {
    const QSizeF track = metrics(size_).track;
    // Rounded up so that a fractional track is not cut, with room on both sides for the ring that
    // paintEvent draws outside the track.
    return {int(std::ceil(track.width())) + 2 * kFocusRingRoom,
            int(std::ceil(track.height())) + 2 * kFocusRingRoom};
}

void BqSwitch::setValue(bool value) {
    // Setting the same value again is silent: no animation, no accessibility event, no repaint.
    if (value == view_->value()) return;
    view_->setValue(value);
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        // This state marks which flags changed, not their new values, so it is true when the
        // switch goes off as well. The view already holds the new value by now, so a reader that
        // asks back gets the right one.
        changed.checked = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
    update();
}

double BqSwitch::position() const {
    return view_->position();
}

QAccessible::State BqSwitch::accessibleState() const {
    QAccessible::State s;
    s.checkable = true;
    s.checked = value();
    return s;
}

void BqSwitch::onActivate() {
    setValue(!value());
    // Copied: the action may replace it while it runs (the base's press runs inside the guard).
    if (const auto toggled = onToggled_) toggled(value());
    BqControl::onActivate();
}

void BqSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    view_->paint(p, QRectF(rect()), isEnabled(), layoutDirection(), BqSwitchStyle::of(kitPalette()));
    const Metrics m = metrics(size_);
    p.setRenderHint(QPainter::Antialiasing);
    // The ring leaves a gap of 3 around the track, and the radius grows by the same 3 so that both
    // curves stay concentric.
    paintFocusRing(p, centredRect(rect(), m.track).adjusted(-3, -3, 3, 3), m.trackRadius + 3);
}

// ---- BqCheckbox ----

BqCheckbox::BqCheckbox(bool checked, bool mixed, QWidget* parent)
    : BqControl(parent), view_(std::make_unique<BqCheckView>(this, checked, mixed)) {
    setObjectName(QStringLiteral("bq-checkbox"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

BqCheckbox::~BqCheckbox() = default;

QSize BqCheckbox::sizeHint() const {
    const int side = int(std::ceil(BqCheckView::kSide)) + 2 * kFocusRingRoom;
    return {side, side};
}

bool BqCheckbox::isChecked() const {
    return view_->checked();
}

bool BqCheckbox::isMixed() const {
    return view_->mixed();
}

// Does not call onToggled_; only a press does.
void BqCheckbox::setState(bool checked, bool mixed) {
    view_->setState(checked, mixed);
    update();
}

double BqCheckbox::activeAmount() const {
    return view_->activeAmount();
}

QAccessible::State BqCheckbox::accessibleState() const {
    QAccessible::State s;
    s.checkable = true;
    s.checked = isChecked();
    s.checkStateMixed = isMixed();
    return s;
}

void BqCheckbox::onActivate() {
    // A mixed box becomes checked whatever its checked flag says: checked and mixed gives !(true
    // && false) = true. Without mixed the press simply flips the box. The next line ends the mixed
    // state in either case.
    const bool next = !(isChecked() && !isMixed());
    setState(next, false);
    if (const auto toggled = onToggled_) toggled(next);
    BqControl::onActivate();
}

void BqCheckbox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF box = centredRect(rect(), {BqCheckView::kSide, BqCheckView::kSide});
    if (!isEnabled()) p.setOpacity(0.45);
    view_->paint(p, box, BqCheckStyle::of(kitPalette()));
    // Full opacity is restored so that the dimming of a disabled box stays with the box and does
    // not reach what is painted after it.
    p.setOpacity(1.0);
    p.setRenderHint(QPainter::Antialiasing);
    paintFocusRing(p, box.adjusted(-3, -3, 3, 3), BqCheckView::kRadius + 3);
}

// ---- BqOptionTile ----

BqOptionTile::BqOptionTile(QString label, std::optional<BqIcons> trailingIcon, bool selected, QWidget* parent)
    : BqControl(parent), label_(std::move(label)), icon_(trailingIcon), selected_(selected) {
    setObjectName(QStringLiteral("bq-option-tile"));
    setAccessibleName(label_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Fills the cached style and text that paintEvent uses. sizeHint asks for the font itself, so
    // it does not depend on this cache.
    BqThemeHub::restyleOnChange(this, [this] {
        style_ = BqOptionTileStyle::of(kitPalette());
        text_ = BqTypography::regular16(this);
        update();
    });
}

void BqOptionTile::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

void BqOptionTile::setLabel(QString label) {
    label_ = std::move(label);
    setAccessibleName(label_);
    // The preferred width depends on the label, so the layout has to ask again.
    updateGeometry();
    update();
}

QSize BqOptionTile::sizeHint() const {
    const BqTextStyle style = BqTypography::regular16(this);
    const QFontMetricsF fm(style.font);
    // An icon of 20 plus a gap of 12. With a padding of 12, a label 80 wide and an icon, the width
    // is 80 + 32 + 24 = 136.
    const double iconW = icon_ ? 20 + 12 : 0;
    return {int(std::ceil(fm.horizontalAdvance(label_) + iconW + 2 * padding())),
            int(std::ceil(std::max(fm.height(), icon_ ? 20.0 : 0.0) + 2 * padding()))};
}

// Only the width may shrink, down to the bare padding, so a long label cannot force a layout
// wider. The height stays that of the full tile.
QSize BqOptionTile::minimumSizeHint() const {
    return {int(2 * padding()), sizeHint().height()};
}

QAccessible::State BqOptionTile::accessibleState() const {
    QAccessible::State s;
    s.selectable = true;
    s.selected = selected_;
    return s;
}

void BqOptionTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The tile tints while it holds the focus, however the focus came; the ring is for the keyboard.
    BqInteractionStates shown = states();
    if (hasFocus()) shown |= BqInteractionState::focused;
    const QRectF r = rect();
    view_.paint(p, r, shown, selected_, label_, icon_, padding(), text_, layoutDirection(), style_);
    p.setRenderHint(QPainter::Antialiasing);
    paintFocusRing(p, r, BqOptionTileView::kRadius);
    // The ring lies on the tile's edge, where a fill of the ring's own colour (the selected tile, every
    // tile in high contrast) would swallow it: a line in the tile's ink just inside keeps it seen.
    if (showsFocusRing()) {
        const double inset = kitPalette().focusRingDecoration().width + 1;
        strokeRounded(p, r.adjusted(inset, inset, -inset, -inset), BqOptionTileView::kRadius - inset,
                      selected_ ? style_.selectedInk : style_.ink, 1.0);
    }
}

// ---- BqIconButton ----

BqIconButton::BqIconButton(BqIcons icon, QString spokenLabel, BqButtonSizeType size, QWidget* parent)
    : BqControl(parent), icon_(icon), size_(size) {
    setObjectName(QStringLiteral("bq-icon-button"));
    setAccessibleName(spokenLabel);
    setToolTip(QString());
    // Without a callback there is nothing to press, so the button starts disabled until
    // setCallback supplies one.
    setEnabled(false);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    BqThemeHub::restyleOnChange(this, [this] {
        style_ = BqIconButtonStyle::of(kitPalette());
        update();
    });
}

void BqIconButton::setIcon(BqIcons icon) {
    icon_ = icon;
    update();
}

void BqIconButton::setCallback(std::function<void()> callback) {
    callback_ = std::move(callback);
    // Enabled follows the callback: passing an empty function disables the button again.
    setEnabled(static_cast<bool>(callback_));
}

void BqIconButton::setExtendedHit(bool on) {
    extendedHit_ = on;
    updateGeometry();
}

QSize BqIconButton::sizeHint() const {
    const double side = buttonPx(size_);
    // Only sizes below 48 grow: 28 becomes 40 and 40 becomes 52, while 48 stays. The extra space
    // takes presses but is not painted, because buttonRect keeps to the nominal size.
    const double grow = (extendedHit_ && side < 48) ? 12 : 0;
    return {int(std::ceil(side + grow)), int(std::ceil(side + grow))};
}

QRectF BqIconButton::buttonRect() const {
    // A widget smaller than the nominal size shrinks the button, which stays square. At size m in
    // a 52 by 52 widget it is 40 wide and starts at 6, 6.
    const double side = std::min<double>(buttonPx(size_), std::min(width(), height()));
    return centredRect(rect(), {side, side});
}

void BqIconButton::onActivate() {
    // Covers a button that was enabled from outside without a callback.
    if (!callback_) return;
    // Run from a copy, since the callback may call setCallback and replace the stored function
    // while it is running.
    auto callback = callback_;
    callback();
}

void BqIconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF r = buttonRect();
    view_.paint(p, r, states(), icon_, style_);
    p.setRenderHint(QPainter::Antialiasing);
    paintFocusRing(p, r, BqIconButtonView::kRadius);
}

// ---- BqSectionHeader ----

BqSectionHeader::BqSectionHeader(QString title, QWidget* trailing, QWidget* parent)
    : QWidget(parent), title_(new QLabel(this)) {
    setObjectName(QStringLiteral("bq-section-header"));
    // Set before the text so that a title that looks like markup is shown as written.
    title_->setTextFormat(Qt::PlainText);
    title_->setText(title);
    title_->setAccessibleName(title);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(int(paddingPx(BqPaddingSize::xxl)), 0, int(paddingPx(BqPaddingSize::xxl)),
                            int(paddingPx(BqPaddingSize::xxs)));
    row->setSpacing(8);
    // The stretch gives the title the spare width and pushes the trailing widget to the end. The
    // layout makes this header the parent of that widget, and so its owner.
    row->addWidget(title_, 1);
    if (trailing) row->addWidget(trailing);
    BqThemeHub::restyleOnChange(this, [this] { restyle(); });
}

void BqSectionHeader::restyle() {
    const BqTextStyle style = BqTypography::heading16(this);
    title_->setFont(style.font);
    QPalette pal = title_->palette();
    // WindowText is the role a QLabel draws its text with; the other colours of the label's
    // palette are kept.
    pal.setColor(QPalette::WindowText, style.color.toQColor());
    title_->setPalette(pal);
}

// ---- BqText ----

BqText::BqText(const QString& text, std::optional<BqTextStyle> style, QWidget* parent)
    : QLabel(parent), style_(std::move(style)) {
    setTextFormat(Qt::PlainText);
    setText(text);
    setWordWrap(true);
    // AlignLeading follows the layout direction, so the text starts at the right in a
    // right-to-left layout.
    setAlignment(Qt::AlignLeading | Qt::AlignTop);
    BqThemeHub::restyleOnChange(this, [this] { restyle(); });
}

void BqText::restyle() {
    // A style given at construction stays fixed through theme changes; only a text without one
    // takes its font and colour from the current theme.
    const BqTextStyle style = style_ ? *style_ : BqTypography::regular16(this);
    setFont(style.font);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, style.color.toQColor());
    setPalette(pal);
}

// ---- BqRoundedImage ----

BqRoundedImage::BqRoundedImage(int size, QWidget* parent) : BqControl(parent), size_(size) {
    setObjectName(QStringLiteral("bq-rounded-image"));
    // Undoes the focus policy set by BqControl: a picture is no stop for the Tab key.
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize BqRoundedImage::decodeSize() const {
    const QWindow* handle = window() ? window()->windowHandle() : nullptr;
    // There is no window handle until the native window exists. The ratio of 3 then errs on the
    // sharp side: a side of 56 decodes to 168 pixels, against 84 on a screen with ratio 1.5.
    const double ratio = handle ? handle->devicePixelRatio() : 3.0;
    const int side = int(std::ceil(ratio * size_));
    return {side, side};
}

void BqRoundedImage::setSource(const QString& path) {
    QImageReader reader(path);
    const QSize natural = reader.size();
    // Must be set before read() to scale while decoding. The shorter side meets the target, so 400
    // by 200 for a target of 168 becomes 336 by 168. When the size is not known in advance, the
    // image is read at full size.
    if (natural.isValid()) reader.setScaledSize(natural.scaled(decodeSize(), Qt::KeepAspectRatioByExpanding));
    // A failed read gives a null image. It replaces the old picture, and paintEvent then draws
    // nothing.
    setImage(reader.read());
}

void BqRoundedImage::setImage(const QImage& image) {
    image_ = image;
    update();
}

void BqRoundedImage::paintEvent(QPaintEvent*) {
    if (image_.isNull()) return;
    const BqPalette pal = kitPalette();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF r = centredRect(rect(), {double(size_), double(size_)});
    // Two sevenths of the side, so the rounding keeps its proportion: a side of 56 gets a radius
    // of 16.
    const double radius = size_ * 2.0 / 7.0;
    QPainterPath clip;
    clip.addRoundedRect(r, radius, radius);
    p.setClipPath(clip);
    // Cover the square, centred.
    const QSizeF source = QSizeF(image_.size()).scaled(r.size(), Qt::KeepAspectRatioByExpanding);
    // The longer side hangs over the square and the clip cuts it: an image of 112 by 56 in a
    // square of 56 is drawn from 28 before the square's left edge to 28 past its right.
    p.drawImage(centredRect(r, source), image_);
    p.setClipping(false);
    if (pal.highContrast) strokeRounded(p, r, radius, pal.text, 1);
}

// ---- BqFlagText ----

namespace {
// Two code points, each a surrogate pair in UTF-16, so its size() is 4. pieces() steps over all
// four.
const QString kBrazilFlag = QStringLiteral("\U0001F1E7\U0001F1F7");
}

BqFlagText::BqFlagText(QString text, QWidget* parent) : BqControl(parent), text_(std::move(text)) {
    setObjectName(QStringLiteral("bq-flag-text"));
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(text_);
}

void BqFlagText::setText(QString text) {
    text_ = std::move(text);
    setAccessibleName(text_);
    updateGeometry();
    update();
}

// Splits the text at each flag, with an empty string standing for the flag. Empty runs of text are
// not added, so the marker is unambiguous: "a", two flags and "b" give "a", "", "", "b". An empty
// text gives an empty list.
QStringList BqFlagText::pieces() const {
    QStringList out;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = text_.indexOf(kBrazilFlag, from);
        if (at < 0) break;
        if (at > from) out << text_.mid(from, at - from);
        out << QString();
        from = at + kBrazilFlag.size();
    }
    if (from < text_.size()) out << text_.mid(from);
    return out;
}

QFont BqFlagText::textFont() const {
    return BqTypography::regular12(this).font;
}

QSize BqFlagText::sizeHint() const {
    const QFont f = textFont();
    const QFontMetricsF fm(f);
    // The flag scales with the font: 12 pixels give a flag 24 wide and 16.8 high. pixelSize() is
    // -1 for a font sized in points, so the text style has to set its size in pixels.
    const double flagW = 2 * f.pixelSize();
    double w = 0;
    for (const QString& piece : pieces()) w += piece.isEmpty() ? flagW : fm.horizontalAdvance(piece);
    return {int(std::ceil(w)), int(std::ceil(std::max(fm.height(), 0.7 * flagW)))};
}

void BqFlagText::paintEvent(QPaintEvent*) {
    const BqTextStyle style = BqTypography::regular12(this);
    const QFontMetricsF fm(style.font);
    const double flagW = 2 * style.font.pixelSize();
    const double flagH = 0.7 * flagW;
    const QStringList parts = pieces();
    double total = 0;
    // Measured as in sizeHint; the two sums must agree, or the text no longer fits the size the
    // widget asked for.
    for (const QString& piece : parts) total += piece.isEmpty() ? flagW : fm.horizontalAdvance(piece);

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(style.font);
    p.setPen(style.color.toQColor());
    // Centred; overflow stays visible.
    double x = (width() - total) / 2;
    const double mid = height() / 2.0;
    // Shared by all instances and loaded at the first paint.
    static QSvgRenderer flag(
        resourcePathOf(kBrisquelPackage, QStringLiteral("assets/images/brazil_flag.svg")));
    for (const QString& piece : parts) {
        if (piece.isEmpty()) {
            if (flag.isValid()) flag.render(&p, QRectF(x, mid - flagH / 2, flagW, flagH));
            // The position moves on even when the drawing could not be loaded, which leaves a gap
            // instead of shifting the text after it.
            x += flagW;
        } else {
            const double w = fm.horizontalAdvance(piece);
            // The y is a baseline, so half of ascent minus descent centres the line: with height
            // 20, ascent 11 and descent 3 it is 10 + 4 = 14, and the text spans 3 to 17.
            p.drawText(QPointF(x, mid + (fm.ascent() - fm.descent()) / 2), piece);
            x += w;
        }
    }
}

// ---- BqAccentScope ----

BqPalette BqAccentScope::accentPalette(const BqPalette& outer) {
    const BqColor on = outer.onAccent;
    // The text colours become the colour meant for use on the accent. The third keeps 70% of its
    // opacity, so it still reads as weaker than the others: an alpha of 1 becomes 0.7.
    return outer.copyWithTextColours(on, on, on.withAlpha(on.a * 0.7), on, on, on);
}

BqAccentScope::BqAccentScope(QWidget* child, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("bq-accent-scope"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) layout->addWidget(child);
    // Follows the scope above: a change there (or a new parent) gives a new accent palette. Its own
    // layer's announcement arrives while apply() runs and is ignored by the helper.
    BqThemeHub::restyleOnChange(this, [this] { apply(); });
}

void BqAccentScope::apply() {
    // Read the outer scope: this widget's own layer would otherwise feed back into itself.
    const QWidget* outer = parentWidget();
    BqTheme theme = BqScope::themeOf(outer);
    const BqPalette palette = accentPalette(BqPalette::of(outer));
    theme = withPalette(theme, palette);
    // Children get their colours by two routes: kit widgets read this scope, plain Qt widgets
    // inherit the QPalette set below. Both come from the same accent palette and have to change
    // together.
    BqScopeProvider::on(this).setTheme(theme);
    QPalette qt = theme.qtPalette();
    qt.setColor(QPalette::Highlight, palette.accent.toQColor());
    qt.setColor(QPalette::Button, palette.accent.toQColor());
    qt.setColor(QPalette::ButtonText, palette.onAccent.toQColor());
    qt.setColor(QPalette::HighlightedText, palette.onAccent.toQColor());
    setPalette(qt);
}

}  // namespace pebbla::brisquel
