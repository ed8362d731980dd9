/*
 * Assembles the full colour picker: a preview bar, a saturation and brightness area, a hue slider,
 * format tabs with their text fields, and the favourites. All of them work on one
 * BqColorPickerModel. Input goes into the model, whose colour callback rewrites the fields and
 * repaints the views before the owner is told. The area and the slider draw only their
 * backgrounds, and a transparent layer on top draws both thumbs. Removing a favourite is a
 * coroutine that waits for an answer and may outlive the picker.
 */
#include "kits/brisquel/picker/bq_color_picker.h"

#include "kits/brisquel/controls/bq_controls.h"
#include "kits/brisquel/controls/bq_painters.h"
#include "kits/brisquel/controls/bq_text_field.h"
#include "kits/brisquel/icons/bq_icons.h"
#include "kits/brisquel/overlays/bq_sheets.h"
#include "kits/brisquel/picker/bq_color_swatch.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "l10n/brisquel_localizations.h"
#include "platform/runtime/boundary.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cmath>

namespace pebbla::brisquel {

namespace {

using Texts = l10n::BrisquelLocalizations;
const Texts& textsAt(const QObject* place) {
    return Texts::ofOrEnglish(place);
}

// The kit's largest spacing step: the picker's side insets.
constexpr int kSideInset = 24;
constexpr double kThumbDiameter = 26;
constexpr double kThumbRing = 3;

// The colour at full saturation and value: the base of the area's gradients and the fill of the
// hue thumb, which therefore stays vivid when the chosen colour is dark or pale.
BqColor pureHue(double hue) {
    return BqHsv{hue, 1, 1}.toColor();
}

// The thumb of the area and of the hue slider: a circle filled with the colour under it, a white ring
// and a soft shadow below.
void paintThumb(QPainter& p, const QPointF& centre, const BqColor& fill) {
    const double r = kThumbDiameter / 2;
    const QPointF shadowCentre = centre + QPointF(0, 1);
    QRadialGradient shadow(shadowCentre, r + 4);
    shadow.setColorAt(0, QColor(0, 0, 0, 85));
    // The shadow keeps its strength up to the thumb's radius and fades out over the last 4 pixels:
    // with r = 13 the outer radius is 17 and the fade starts at 13/17, about 0.76. Since its
    // centre lies 1 lower, it shows 5 pixels below the thumb and 3 above.
    shadow.setColorAt(r / (r + 4), QColor(0, 0, 0, 85));
    shadow.setColorAt(1, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(shadow);
    p.drawEllipse(shadowCentre, r + 4, r + 4);
    p.setBrush(Qt::white);
    p.drawEllipse(centre, r, r);
    p.setBrush(fill.toQColor());
    // Painted over the white disc, so what stays uncovered is the ring: a fill of radius 10 on a
    // disc of radius 13.
    p.drawEllipse(centre, r - kThumbRing, r - kThumbRing);
}

// Focus rings show only while the focus came from the keyboard.
const char* const kKeyboardFocus = "bqKeyboardFocus";

// Keeps the answer in a dynamic property of the widget, where paintFocus reads it. A click hides
// the ring even on a widget that was reached with Tab, and the next key press brings it back, so
// someone who clicks and then uses the arrow keys sees where the focus is.
void trackFocusReason(QWidget* w, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        w->setProperty(kKeyboardFocus, reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                                           reason == Qt::ShortcutFocusReason);
    } else if (event->type() == QEvent::MouseButtonPress) {
        w->setProperty(kKeyboardFocus, false);
    } else if (event->type() == QEvent::KeyPress) {
        w->setProperty(kKeyboardFocus, true);
    }
}

void paintFocus(QPainter& p, const QWidget* w, const QRectF& box, double radius) {
    if (!w->hasFocus() || !w->property(kKeyboardFocus).toBool()) return;
    const BqFocusRing ring = BqPalette::of(w).focusRingDecoration(BqCornerRadii::all(radius));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(ring.color.toQColor(), ring.width));
    // The pen is centred on the outline, so the box shrinks by half the ring's width to keep the
    // stroke inside the widget, where it would otherwise be clipped. A ring 2 wide moves in by 1
    // on each side.
    p.drawRoundedRect(box.adjusted(ring.width / 2, ring.width / 2, -ring.width / 2, -ring.width / 2), radius,
                      radius);
}

// The preview bar: the current colour with its hex text in the more readable of `text` and
// `background`.
class PreviewBar : public QWidget {
  public:
    // Holds a reference and gets no notice from the model: the picker has to call update() after a
    // colour change, which refreshPreview does.
    PreviewBar(const BqColorPickerModel& model, QWidget* parent) : QWidget(parent), model_(model) {
        setFixedHeight(56);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        BqThemeHub::repaintOnChange(this);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const BqPalette palette = BqPalette::of(this);
        const BqColor fill = model_.color();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Moves the 1 pixel border onto whole pixels; on the bare rect half of it would fall
        // outside the widget.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(QPen(palette.swatchBorder.toQColor(), 1));
        p.setBrush(fill.toQColor());
        p.drawRoundedRect(box, 12, 12);
        const BqTextStyle style = BqTypography::heading18(this);
        p.setFont(style.font);
        p.setPen(higherContrast(fill, palette.text, palette.background).toQColor());
        p.drawText(rect(), Qt::AlignCenter, model_.hexText());
    }

  private:
    const BqColorPickerModel& model_;
};

// Draws both thumbs above the picker's other children, so that a thumb at the edge of the area or the
// slider is not cut off by its widget's bounds.
class ThumbLayer : public QWidget {
  public:
    ThumbLayer(BqSaturationValueArea* area, BqHueSlider* hue, QWidget* parent)
        : QWidget(parent), area_(area), hue_(hue) {
        // The layer covers the whole picker, so without this attribute it would take the clicks
        // meant for every control below it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const BqColorPickerModel& m = area_->model();
        if (area_->isVisible()) {
            const QPointF local = m.areaThumb(area_->width(), BqSaturationValueArea::kHeight);
            // mapTo works here on whole pixels, so the rounded point is mapped and the lost
            // fraction added back. With the side inset of 24, a thumb at x = 10.4 maps from 10 to
            // 34 and is drawn at 34.4. The result is in the parent's coordinates, which match the
            // layer's own because its geometry is the parent's rect.
            paintThumb(p, area_->mapTo(parentWidget(), local.toPoint()) + (local - local.toPoint()),
                       m.color());
        }
        if (hue_->isVisible()) {
            // The height 3 + 13 = 16 is the middle of the track that BqHueSlider paints from 10 to
            // 22; the two must change together.
            const QPointF local(m.hueThumbX(hue_->width()), 3 + kThumbDiameter / 2);
            paintThumb(p, QPointF(hue_->mapTo(parentWidget(), QPoint(0, 0))) + local, pureHue(m.hsv().hue));
        }
    }

  private:
    BqSaturationValueArea* area_;
    BqHueSlider* hue_;
};

// The hex field drops characters it does not take and cuts a paste to seven characters.
class HexValidator : public QValidator {
  public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override {
        const QString filtered = filterHexFieldInput(input);
        if (filtered != input) {
            // Keep the caret after the characters that survived in front of it.
            pos = static_cast<int>(filterHexFieldInput(QStringView(input).left(pos)).size());
            input = filtered;
        }
        // Incomplete text is accepted as well, because QLineEdit holds back editingFinished while
        // its validator is not satisfied, and the picker relies on that signal to restore the
        // canonical text.
        return Acceptable;
    }
};

void styleLabel(QLabel* label, const BqTextStyle& style) {
    label->setFont(style.font);
    QPalette qp = label->palette();
    qp.setColor(QPalette::WindowText, style.color.toQColor());
    label->setPalette(qp);
}

// Lays `w` out with the picker's side insets.
QWidget* inset(QWidget* w, QWidget* parent) {
    // The box becomes the parent of `w`, so hiding the returned box removes the widget together
    // with its margins; the hex row and the favourites are shown and hidden that way.
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(kSideInset, 0, kSideInset, 0);
    row->setSpacing(0);
    w->setParent(box);
    row->addWidget(w);
    return box;
}

QString channelSpokenName(const Texts& t, BqChannelName name) {
    switch (name) {
        case BqChannelName::red:
            return t.colorChannelRed();
        case BqChannelName::green:
            return t.colorChannelGreen();
        case BqChannelName::blue:
            return t.colorChannelBlue();
        case BqChannelName::hue:
            return t.colorChannelHue();
        case BqChannelName::saturation:
            return t.colorChannelSaturation();
        case BqChannelName::brightness:
            return t.colorChannelBrightness();
        case BqChannelName::lightness:
            return t.colorChannelLightness();
    }
    return QString();
}

}  // namespace

// ---- area and hue slider -----------------------------------------------------------------------

BqSaturationValueArea::BqSaturationValueArea(BqColorPickerModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    installBqAccessibility();
    setObjectName(QStringLiteral("bq-color-picker-area"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
}

void BqSaturationValueArea::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    // Three layers give the HSV plane: the pure hue, white fading out to the right for saturation,
    // then black growing towards the bottom for brightness. In the middle of a red area white
    // turns (255, 0, 0) into about (255, 128, 128), and black halves that to (128, 64, 64), which
    // is saturation 0.5 and value 0.5. Black has to come last, or the bottom edge would not be
    // black throughout.
    p.fillPath(shape, pureHue(model_.hsv().hue).toQColor());
    QLinearGradient white(0, 0, width(), 0);
    white.setColorAt(0, QColor(255, 255, 255, 255));
    white.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillPath(shape, white);
    QLinearGradient black(0, 0, 0, height());
    black.setColorAt(0, QColor(0, 0, 0, 0));
    black.setColorAt(1, QColor(0, 0, 0, 255));
    p.fillPath(shape, black);
    paintFocus(p, this, QRectF(rect()), 12);
}

bool BqSaturationValueArea::event(QEvent* event) {
    // Done in event() because it sees focus, mouse and key events alike, before they are passed on
    // to their own handlers.
    trackFocusReason(this, event);
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) update();
    return QWidget::event(event);
}

void BqSaturationValueArea::picked() {
    // The callback is copied first, so that it stays alive while it runs even if it is replaced
    // meanwhile.
    if (const auto action = onPicked_) runtime::runGuarded(runtime::area::brisquel, u"picker area", action);
}

void BqHueSlider::picked() {
    if (const auto action = onPicked_) runtime::runGuarded(runtime::area::brisquel, u"picker hue", action);
}

void BqSaturationValueArea::pickAt(const QPointF& point) {
    // The model is changed first, since the callback behind picked() repaints from it. The height
    // given is the same constant that ThumbLayer uses to place the thumb, so the thumb lands under
    // the pointer.
    model_.pickInArea(point.x(), point.y(), width(), kHeight);
    picked();
}

void BqSaturationValueArea::mousePressEvent(QMouseEvent* event) {
    // Other buttons go to the base class, which ignores the event so that it reaches the parent.
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pickAt(event->position());
}

void BqSaturationValueArea::mouseMoveEvent(QMouseEvent* event) {
    // Qt keeps sending moves to the pressed widget after the pointer has left it, so during a drag
    // the point can lie outside the area; an x of -5 is handed to the model as it is.
    if (event->buttons() & Qt::LeftButton) pickAt(event->position());
}

void BqSaturationValueArea::keyPressEvent(QKeyEvent* event) {
    // Up and Down change the brightness; Left and Right are left to the base class like other
    // keys.
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        model_.stepBrightness(event->key() == Qt::Key_Up ? +1 : -1);
        picked();
        return;
    }
    QWidget::keyPressEvent(event);
}

std::optional<QString> BqSaturationValueArea::accessibleText(QAccessible::Text t) const {
    if (t != QAccessible::Value) return std::nullopt;
    return textsAt(this).saturationBrightnessValue(model_.saturationPercent(), model_.brightnessPercent());
}

QStringList BqSaturationValueArea::accessibleActionNames() const {
    return {QAccessibleActionInterface::increaseAction(), QAccessibleActionInterface::decreaseAction()};
}

void BqSaturationValueArea::runAccessibleAction(const QString& name) {
    // Only the two names from accessibleActionNames are expected: whatever is not the increase
    // action counts as a decrease.
    model_.stepBrightness(name == QAccessibleActionInterface::increaseAction() ? +1 : -1);
    picked();
}

std::optional<QString> BqHueSlider::accessibleText(QAccessible::Text t) const {
    if (t != QAccessible::Value) return std::nullopt;
    return textsAt(this).hueDegrees(model_.hueDegrees());
}

QStringList BqHueSlider::accessibleActionNames() const {
    return {QAccessibleActionInterface::increaseAction(), QAccessibleActionInterface::decreaseAction()};
}

void BqHueSlider::runAccessibleAction(const QString& name) {
    model_.stepHue(name == QAccessibleActionInterface::increaseAction() ? +1 : -1);
    picked();
}

BqHueSlider::BqHueSlider(BqColorPickerModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    installBqAccessibility();
    setObjectName(QStringLiteral("bq-color-picker-hue"));
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void BqHueSlider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(0, 10, width(), 12);
    QLinearGradient rainbow(0, 0, width(), 0);
    const quint32 stops[] = {0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF, 0xFF0000};
    // Seven stops lie one sixth of the width apart, which is 60 degrees of hue each: i = 2 puts
    // green at 2/6, or 120 degrees. Red stands at both ends because the hue circle closes there.
    // The divisor must stay 6.0, as integer division would put the first six stops at 0.
    for (int i = 0; i < 7; ++i) rainbow.setColorAt(i / 6.0, BqColor::fromRgb24(stops[i]).toQColor());
    p.setPen(Qt::NoPen);
    p.setBrush(rainbow);
    p.drawRoundedRect(track, 6, 6);
    paintFocus(p, this, QRectF(rect()), 8);
}

bool BqHueSlider::event(QEvent* event) {
    trackFocusReason(this, event);
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) update();
    return QWidget::event(event);
}

void BqHueSlider::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    model_.pickHue(event->position().x(), width());
    picked();
}

void BqHueSlider::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    model_.pickHue(event->position().x(), width());
    picked();
}

void BqHueSlider::keyPressEvent(QKeyEvent* event) {
    int direction = 0;
    if (event->key() == Qt::Key_Right || event->key() == Qt::Key_Up) direction = +1;
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Down) direction = -1;
    // A key that is not an arrow is passed on, so that Tab, Escape and the like keep working in
    // the window.
    if (direction == 0) return QWidget::keyPressEvent(event);
    if (layoutDirection() == Qt::RightToLeft &&
        (event->key() == Qt::Key_Right || event->key() == Qt::Key_Left))
        direction = -direction;
    model_.stepHue(direction);
    picked();
}

// ---- the picker --------------------------------------------------------------------------------

BqColorPicker::BqColorPicker(Config config, QWidget* parent) : QWidget(parent), config_(std::move(config)) {
    // The model has to exist before build(), which hands a reference to it to the preview, the
    // area and the slider. Its colour callback uses those widgets in turn, so no colour may be set
    // until build() has finished.
    model_ = std::make_unique<BqColorPickerModel>(
        config_.initialColor, config_.favorites,
        [this](const BqColor& color, const std::optional<QString>& source) {
            // The picker's own widgets are brought up to date before the owner is called, so an
            // owner that reads the picker from its callback finds the new colour shown.
            onModelColorChanged();
            if (config_.onColorChanged)
                runtime::runGuarded(runtime::area::brisquel, u"picker colour change",
                                    [&] { config_.onColorChanged(color, source); });
        },
        [this](const std::vector<BqColor>& favorites) {
            refreshFavorites();
            if (config_.onFavoritesChanged)
                runtime::runGuarded(runtime::area::brisquel, u"picker favourites change",
                                    [&] { config_.onFavoritesChanged(favorites); });
        });
    // The default question, kept in a member so that it can be exchanged. The lambda captures
    // nothing on purpose to be kept: captures of a coroutine lambda live in the function object
    // and not in the coroutine's frame. Its `hexText` reference stays valid across the wait
    // because it points into the frame of runRemoval.
    confirmer_ = [](BqColorPicker& picker, const QString& hexText) -> QCoro::Task<bool> {
        const Texts& t = textsAt(&picker);
        const bool confirmed =
            co_await showConfirmSheet(&picker, t.removeFromFavoritesTitle(),
                                      t.favoriteColorRemoveMessage(hexText), t.keep(), t.remove());
        co_return confirmed;
    };
    build();
    syncFields();
    refreshFavorites();
}

// A removal question may still be open now. runRemoval shares this flag and reads it after the
// wait, before it touches any member.
BqColorPicker::~BqColorPicker() {
    *alive_ = false;
}

void BqColorPicker::build() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    preview_ = new PreviewBar(*model_, this);
    preview_->setObjectName(QStringLiteral("bq-color-picker-preview"));
    column->addWidget(inset(preview_, this));
    column->addSpacing(12);

    area_ = new BqSaturationValueArea(*model_, this);
    column->addWidget(inset(area_, this));
    column->addSpacing(8);
    hue_ = new BqHueSlider(*model_, this);
    column->addWidget(inset(hue_, this));
    column->addSpacing(12);

    QStringList labels;
    for (BqColorPickerFormat f : kBqColorPickerFormats) labels << tabLabel(f);
    tabs_ = new BqSegmentedRow(
        labels, [this](int i) { return kBqColorPickerFormats[static_cast<size_t>(i)] == model_->format(); },
        [this](int i) { selectFormat(kBqColorPickerFormats[static_cast<size_t>(i)]); }, kSideInset, this);
    tabs_->setObjectName(QStringLiteral("bq-color-picker-formats"));
    column->addWidget(tabs_);
    column->addSpacing(8);

    hexField_ = new BqTextField(BqKeyboardType::text, [this](const QString& text) { onHexTextEdited(text); });
    hexField_->setObjectName(QStringLiteral("bq-color-picker-hex"));
    hexField_->setPlaceholder(QStringLiteral("#RRGGBB"));
    QLineEdit* hexInput = hexField_->input();
    hexInput->setMaxLength(kBqHexFieldMaxLength);
    hexInput->setValidator(new HexValidator(hexInput));
    hexInput->setInputMethodHints(Qt::ImhPreferUppercase | Qt::ImhNoPredictiveText);
    connect(hexInput, &QLineEdit::editingFinished, this,
            runtime::guarded(runtime::area::brisquel, u"picker hex edit", [this] {
                // Finishing an edit rewrites the field in its canonical form, focused or not.
                const QString canonical = model_->hexText();
                // Enter finishes an edit but leaves the focus in the field, and syncFields passes
                // over a focused field, so the text is written here. Unfinished input thus gives
                // way to the model's colour. The comparison avoids a needless setText, which would
                // move the caret to the end.
                if (hexField_->input()->text() != canonical) hexField_->input()->setText(canonical);
                syncFields();
            }));
    hexRow_ = inset(hexField_, this);
    column->addWidget(hexRow_);

    channelRow_ = new QWidget(this);
    channelLayout_ = new QHBoxLayout(channelRow_);
    channelLayout_->setContentsMargins(kSideInset, 0, kSideInset, 0);
    channelLayout_->setSpacing(4);
    column->addWidget(channelRow_);
    column->addSpacing(16);

    addButton_ = new BqIconButton(BqIcons::plus, QString(), BqButtonSizeType::xxs);
    addButton_->setObjectName(QStringLiteral("bq-color-picker-save"));
    addButton_->setCallback([this] { model_->addCurrentToFavorites(); });
    header_ = new BqSectionHeader(QString(), addButton_, this);
    header_->setObjectName(QStringLiteral("bq-color-picker-favorites-header"));
    column->addWidget(header_);

    caption_ = new QLabel;
    caption_->setObjectName(QStringLiteral("bq-color-picker-caption"));
    caption_->setTextFormat(Qt::PlainText);
    caption_->setWordWrap(true);
    column->addWidget(inset(caption_, this));

    favoritesRow_ = new BqFavoriteSwatchList;
    favoritesRow_->setObjectName(QStringLiteral("bq-color-picker-favorites"));
    favoritesRow_->setOnColorTapped([this](const BqColor& color) { model_->setColor(color); });
    favoritesRow_->setOnRemovalRequested([this](const QString& hexText) { requestRemoval(hexText); });
    favoritesBox_ = inset(favoritesRow_, this);
    column->addWidget(favoritesBox_);
    column->addSpacing(8);
    column->addStretch(1);

    thumbs_ = new ThumbLayer(area_, hue_, this);
    thumbs_->setObjectName(QStringLiteral("bq-color-picker-thumbs"));
    // The layer is in no layout, so its geometry is set by hand, here and again in resizeEvent.
    thumbs_->setGeometry(rect());
    thumbs_->raise();
    // Repaints the thumbs on every pick, without relying on a reported colour change: along the
    // bottom edge of the area each saturation is black, yet the thumb has to follow the pointer.
    area_->setOnPicked([this] { thumbs_->update(); });
    hue_->setOnPicked([this] { thumbs_->update(); });

    // Both calls need the widgets created above: applyFormat may restyle the caption, and
    // retranslate also writes to the preview, the header and the favourites.
    applyFormat();
    retranslate();
    BqThemeHub::restyleOnChange(this, [this] { restyle(); });
}

void BqColorPicker::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    thumbs_->setGeometry(rect());
    thumbs_->raise();
}

void BqColorPicker::retranslate() {
    const Texts& t = textsAt(this);
    area_->setAccessibleName(t.saturationAndBrightness());
    hue_->setAccessibleName(t.colorChannelHue());
    hexField_->input()->setAccessibleName(t.hexCode());
    addButton_->setAccessibleName(t.addColorToFavoritesLabel());
    addButton_->setToolTip(t.addColorToFavoritesLabel());
    header_->titleLabel()->setText(t.favorites());
    header_->titleLabel()->setAccessibleName(t.favorites());
    applyFormat();
    refreshPreview();
    refreshFavorites();
}

void BqColorPicker::restyle() {
    // The entries stay null until a format with number fields has been shown for the first time.
    for (QLabel* l : channelLabels_) {
        if (l) styleLabel(l, BqTypography::regular12(this));
    }
    styleLabel(caption_, BqTypography::regular12(this));
}

void BqColorPicker::changeEvent(QEvent* event) {
    // The texts are looked up from the picker's place in the object tree, so a new parent can mean
    // another language just as a language change does. The check of area_ skips events that come
    // before build() has created the widgets.
    if (area_ && (event->type() == QEvent::LanguageChange || event->type() == QEvent::ParentChange)) {
        retranslate();
        restyle();
    }
    QWidget::changeEvent(event);
}

void BqColorPicker::onModelColorChanged() {
    syncFields();
    refreshPreview();
    // The favourites depend on the colour too: which swatch is checked and whether the current
    // colour can still be added.
    refreshFavorites();
    area_->update();
    hue_->update();
    thumbs_->update();
}

void BqColorPicker::refreshPreview() {
    // The spoken name contains the hex text, so it has to be renewed with every colour and not
    // only with the language.
    preview_->setAccessibleName(textsAt(this).chosenColor(model_->hexText()));
    preview_->update();
}

void BqColorPicker::refreshFavorites() {
    if (!favoritesRow_) return;
    addButton_->setEnabled(model_->canAddFavorite());
    caption_->setText(favoritesCaption());
    favoritesRow_->setColors(model_->favorites(), model_->checkedFavorite());
    // Hides the box with its insets when there are no favourites; the caption stays and explains
    // the empty list.
    favoritesBox_->setVisible(!model_->favorites().empty());
}

QString BqColorPicker::favoritesCaption() const {
    const Texts& t = textsAt(this);
    switch (model_->favoritesHint()) {
        case BqFavoritesHint::empty:
            return t.colorFavoritesEmptyHint();
        case BqFavoritesHint::full:
            return t.favoriteColorsLimit(kBqFavoriteColorLimit);
        case BqFavoritesHint::normal:
            break;
    }
    return t.colorFavoritesHint();
}

void BqColorPicker::setFavorites(const std::vector<BqColor>& favorites) {
    model_->replaceFavorites(favorites);
    // Refreshed directly, without relying on the model's favourites callback, which would also
    // call the owner's onFavoritesChanged.
    refreshFavorites();
}

void BqColorPicker::setColor(const BqColor& color, const std::optional<QString>& source) {
    model_->setColor(color, source);
}

void BqColorPicker::selectFormat(BqColorPickerFormat format) {
    // The focused field gives up the focus first, so that syncFields rewrites every field.
    if (QWidget* focused = QApplication::focusWidget();
        focused && qobject_cast<QLineEdit*>(focused) &&
        (hexField_->isAncestorOf(focused) || channelRow_->isAncestorOf(focused)))
        focused->clearFocus();
    // The order matters: applyFormat reads the model's format, creates the matching number fields
    // and records it in channelFormat_, and syncFields then fills those fields by channelFormat_.
    model_->setFormat(format);
    applyFormat();
    syncFields();
}

// Brings tabs, rows and fields in line with the model's format and the current language. It can be
// called repeatedly: the number fields are replaced only when a channel format differs from
// channelFormat_, so switching to hex and back to the same format keeps them.
void BqColorPicker::applyFormat() {
    const BqColorPickerFormat format = model_->format();
    const Texts& t = textsAt(this);
    QStringList labels;
    for (BqColorPickerFormat f : kBqColorPickerFormats) labels << tabLabel(f);
    tabs_->refresh(
        labels, [this](int i) { return kBqColorPickerFormats[static_cast<size_t>(i)] == model_->format(); });
    hexRow_->setVisible(format == BqColorPickerFormat::hex);
    channelRow_->setVisible(format != BqColorPickerFormat::hex);
    const auto specs = channelSpecs(format);
    const auto names = channelNames(format);
    // The number fields carry their maximum and suffix, so a format of other channels gets new ones.
    if (format != BqColorPickerFormat::hex && format != channelFormat_) {
        // The old fields go at once, so that their keys name only the fields on screen. Nothing of
        // theirs is on the stack here: formats change from the tabs, never from inside a field.
        while (QLayoutItem* item = channelLayout_->takeAt(0)) {
            // Deleting the cell deletes its label and number field as well. The pointers in
            // channelLabels_ and channelFields_ dangle until the loop below has overwritten all
            // three, so nothing may read them in between.
            delete item->widget();
            delete item;
        }
        for (int i = 0; i < 3; ++i) {
            auto* cell = new QWidget(channelRow_);
            auto* cellLayout = new QVBoxLayout(cell);
            cellLayout->setContentsMargins(0, 0, 0, 0);
            cellLayout->setSpacing(4);
            channelLabels_[i] = new QLabel(specs[i].label, cell);
            channelLabels_[i]->setTextFormat(Qt::PlainText);
            cellLayout->addWidget(channelLabels_[i]);
            // The field's own text is ignored because onChannelEdited reads all three fields
            // together: one channel alone does not make a colour.
            channelFields_[i] = new BqNumberField(
                specs[i].maximum, specs[i].suffix, [this](const QString&) { onChannelEdited(); }, cell);
            channelFields_[i]->setObjectName(QStringLiteral("bq-color-picker-channel-") + QString::number(i));
            connect(channelFields_[i]->input(), &QLineEdit::editingFinished, this,
                    &BqColorPicker::syncFields);
            cellLayout->addWidget(channelFields_[i]);
            channelLayout_->addWidget(cell, 1);
        }
        // Set only after all three fields exist. Until then it differs from the model's format,
        // which makes onChannelEdited return early if a new field reports a change while it is
        // being built.
        channelFormat_ = format;
        restyle();
    }
    for (int i = 0; i < 3; ++i) {
        if (channelFields_[i]) channelFields_[i]->input()->setAccessibleName(channelSpokenName(t, names[i]));
    }
}

void BqColorPicker::syncFields() {
    // setText can lead back here if a field reports the new text as an edit and the model then
    // announces a colour. The flag ends that round trip.
    if (syncing_) return;
    syncing_ = true;
    const QString hex = model_->hexText();
    QLineEdit* hexInput = hexField_->input();
    // A focused field keeps what the user is typing: someone who has entered "#12" must not have
    // it replaced by a full code between two keys.
    if (!hexInput->hasFocus() && hexInput->text() != hex) hexInput->setText(hex);
    // Uses channelFormat_, not the model's format, because the existing fields keep the channels
    // of the last channel format while hex is selected.
    const auto values = channelValues(channelFormat_, model_->hsv());
    for (int i = 0; i < 3; ++i) {
        if (!channelFields_[i]) continue;
        QLineEdit* input = channelFields_[i]->input();
        const QString text = QString::number(values[i]);
        if (!input->hasFocus() && input->text() != text) input->setText(text);
    }
    syncing_ = false;
}

void BqColorPicker::onHexTextEdited(const QString& text) {
    model_->hexEdited(text);
}

void BqColorPicker::onChannelEdited() {
    // Without fields there is nothing to read, and with another format selected the numbers would
    // be taken for the wrong channels.
    if (!channelFields_[0] || model_->format() != channelFormat_) return;
    model_->channelsEdited({channelFields_[0]->input()->text(), channelFields_[1]->input()->text(),
                            channelFields_[2]->input()->text()});
}

void BqColorPicker::requestRemoval(const QString& hexText) {
    runtime::startDetached(runtime::area::brisquel, QStringLiteral("favourite removal"), runRemoval(hexText));
}

// Takes the text by value: the coroutine goes on after requestRemoval has returned, when a
// reference to the caller's string could be dangling.
QCoro::Task<void> BqColorPicker::runRemoval(QString hexText) {
    const std::shared_ptr<bool> alive = alive_;
    bool confirmed = false;
    try {
        // The copy lives in this coroutine's frame, so the callable survives the wait even if the
        // picker is destroyed meanwhile. An empty confirmer leaves `confirmed` false, and the
        // favourite stays.
        auto confirmer = confirmer_;
        if (confirmer) confirmed = co_await confirmer(*this, hexText);
    } catch (...) {
        // An unanswered question keeps the favourite.
        runtime::logCurrentException(runtime::area::brisquel, u"favourite removal question");
        confirmed = false;
    }
    // Only a picker that is still there takes the answer.
    if (!*alive || !confirmed) co_return;
    // The favourite is named by its hex text and not by its position, since the list may have
    // changed while the question was open.
    model_->removeFavorite(hexText);
}

}  // namespace pebbla::brisquel
