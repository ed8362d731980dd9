/*
 * Binds a QLineEdit to a VhTextController, which holds the text and caret, and draws the box,
 * icon, suffix and error line around it. User edits go from the editor to the controller and then
 * to onChanged_; changes made on the controller come back through pullFromController. The syncing_
 * flag is set during either direction so that one does not set off the other. Colours, fonts and
 * heights are set in applyLook, while the box picks its fill and border from the field's state as
 * it paints. While the editor has the focus, the field may also filter the whole application's
 * events to notice presses outside it.
 */
#include "kits/varnholt/fields/vh_text_field.h"

#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "kits/varnholt/input/vh_keys.h"
#include "kits/varnholt/vh_paint.h"
#include "platform/runtime/boundary.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace pebbla::varnholt {

using brisquel::BqColor;
using brisquel::BqPalette;

void VhTextController::setText(const QString& text, std::optional<int> caret) {
    // Without a caret the end of the text is used, and one out of range is pulled in: for "abc",
    // none and 9 both give 3, and -1 gives 0.
    const int at = std::clamp(caret.value_or(int(text.size())), 0, int(text.size()));
    // Setting what is already there stays silent, so listeners that write back the same state
    // cause no endless round.
    if (text == text_ && at == caret_) return;
    text_ = text;
    // Text and caret are both stored before the signal, so a listener never reads a caret that
    // belongs to the old text.
    caret_ = at;
    emit changed();
}

void clearTextField(VhTextController& controller) {
    controller.setText(QString(), 0);
}

namespace {

// A box of at least 28 x 16 holding a 16 px icon.
class IconBox : public QWidget {
  public:
    IconBox(brisquel::BqIcons icon, QWidget* parent, bool muted)
        : QWidget(parent), icon_(icon), muted_(muted) {
        setMinimumSize(28, 16);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        brisquel::BqThemeHub::repaintOnChange(this);
    }
    void setIcon(brisquel::BqIcons icon) {
        icon_ = icon;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const BqPalette palette = BqPalette::of(this);
        const QRectF box(rect());
        // Half the icon size is taken off the centre, which keeps the icon in the middle however
        // large the layout makes the box.
        brisquel::BqIcon::sized(this, icon_, 16, muted_ ? palette.mutedText : palette.icon)
            .paint(painter, QRectF(box.center() - QPointF(8, 8), QSizeF(16, 16)));
    }

  private:
    brisquel::BqIcons icon_;
    bool muted_;
};

}  // namespace

// The filled, bordered box around the editor, the prefix icon and the suffix.
class VhTextField::Box : public QWidget {
  public:
    explicit Box(VhTextField* field) : QWidget(field), field_(field) {
        setMinimumHeight(kVhRowHeight);
        // Repainted as the pointer comes and goes: the field shows hover like the other controls.
        setAttribute(Qt::WA_Hover);
        brisquel::BqThemeHub::repaintOnChange(this);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const BqPalette palette = BqPalette::of(this);
        const QRectF box(rect());
        BqColor fill =
            field_->isEnabled() ? palette.background : palette.background.blendedUnder(palette.tileHover);
        // No hover tint once the focus border shows or while the field is disabled.
        if (field_->isEnabled() && underMouse() && !field_->showsFocusedBorder())
            fill = fill.blendedUnder(palette.hoverOverlay());
        vhpaint::fillRounded(painter, box, 6, fill);
        BqColor colour = palette.controlBorder;
        const bool strong = palette.highContrast || field_->error_.has_value();
        if (strong) colour = palette.text;
        if (!field_->isEnabled()) colour = colour.withAlpha(colour.a * 0.5);
        // Tested last, so the focus wins over the error colour: outside high contrast, a focused
        // field with an error has an accent border. It cannot undo the fading above, as a disabled
        // field does not count as focused.
        if (field_->showsFocusedBorder()) colour = palette.highContrast ? palette.text : palette.accent;
        vhpaint::strokeRounded(painter, box, 6, colour, field_->borderWidth());
    }

  private:
    VhTextField* field_;
};

VhTextField::VhTextField(VhTextController* controller, QWidget* parent)
    : QWidget(parent),
      box_(new Box(this)),
      edit_(new QLineEdit(box_)),
      prefix_(nullptr),
      errorRow_(new QWidget(this)),
      errorLabel_(new QLabel(errorRow_)) {
    // As tall as the box and its error line, never stretched by a taller row: the box then lines up
    // with the buttons and selects beside it.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(box_);
    column->addWidget(errorRow_);

    auto* row = new QHBoxLayout(box_);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(0);
    row->addWidget(edit_, 1);

    edit_->setFrame(false);
    edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Focus changes of the editor decide the box's border and the life of the application-wide
    // filter.
    edit_->installEventFilter(this);

    auto* errorLayout = new QHBoxLayout(errorRow_);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    errorLayout->setSpacing(4);
    errorLayout->addWidget(new IconBox(brisquel::BqIcons::warning, errorRow_, false), 0, Qt::AlignTop);
    // Narrows the icon box from its usual 28 px minimum to the icon itself, so the message starts
    // 16 + 4 = 20 px from the left edge.
    errorLayout->itemAt(0)->widget()->setMinimumSize(16, 16);
    errorLayout->itemAt(0)->widget()->setMaximumWidth(16);
    errorLabel_->setTextFormat(Qt::PlainText);
    errorLabel_->setWordWrap(true);
    errorLayout->addWidget(errorLabel_, 1);
    errorRow_->hide();

    // Unlike textChanged, textEdited does not fire for setText, so text pulled from the controller
    // is not reported as typing.
    connect(edit_, &QLineEdit::textEdited, this,
            runtime::guarded(runtime::area::varnholt, u"text field edit", [this](const QString& text) {
                if (syncing_) return;
                syncing_ = true;
                // The controller's changed signal calls pullFromController, which returns at once
                // because of syncing_. The controller is up to date before onChanged_ runs, so the
                // callback can read either.
                controller_->setText(text, edit_->cursorPosition());
                syncing_ = false;
                if (onChanged_)
                    runtime::runGuarded(runtime::area::varnholt, u"text field change",
                                        [&] { onChanged_(text); });
            }));
    connect(edit_, &QLineEdit::cursorPositionChanged, this,
            runtime::guarded(runtime::area::varnholt, u"text field cursor", [this](int, int at) {
                // While an edit is under way the two texts can differ, and the position would then
                // point into a text the controller does not hold. In that case textEdited hands
                // over text and caret together.
                if (!syncing_ && edit_->text() == controller_->text()) {
                    syncing_ = true;
                    controller_->setText(controller_->text(), at);
                    syncing_ = false;
                }
            }));
    connect(edit_, &QLineEdit::returnPressed, this,
            runtime::guarded(runtime::area::varnholt, u"text field return", [this] {
                if (onSubmitted_)
                    runtime::runGuarded(runtime::area::varnholt, u"text field submit",
                                        [this] { onSubmitted_(edit_->text()); });
            }));
    setController(controller);
    brisquel::BqThemeHub::restyleOnChange(this, [this] { applyLook(); });
    setFocusProxy(edit_);
}

VhTextField::~VhTextField() {
    // The field can be destroyed while its editor has the focus, with the filter still installed
    // on the application.
    qApp->removeEventFilter(this);
}

// Null selects the field's own controller, which is created once and used again later. The new
// controller's text replaces what the editor shows.
void VhTextField::setController(VhTextController* controller) {
    if (!controller) {
        if (!own_) own_ = new VhTextController(this);
        controller = own_;
    }
    if (controller == controller_) return;
    // Otherwise changes to the previous controller would go on calling pullFromController.
    disconnect(controllerConnection_);
    controller_ = controller;
    controllerConnection_ = connect(controller_, &VhTextController::changed, this,
                                    runtime::guarded(runtime::area::varnholt, u"text field controller change",
                                                     [this] { pullFromController(); }));
    pullFromController();
}

void VhTextField::pullFromController() {
    if (syncing_) return;
    syncing_ = true;
    // QLineEdit::setText drops the undo history, so a mere caret move must not call it. It also
    // puts the cursor at the end, which is why the caret is set afterwards.
    if (edit_->text() != controller_->text()) edit_->setText(controller_->text());
    edit_->setCursorPosition(controller_->caret());
    syncing_ = false;
}

void VhTextField::applyLook() {
    const BqPalette palette = BqPalette::of(this);
    const brisquel::BqTextStyle style = brisquel::BqTypography::body14(this);
    edit_->setFont(style.font);
    // The box is as tall as a button or a select (kVhRowHeight), so fields, buttons and selects line up
    // in a toolbar row; the line sits in the middle of it. A family with taller lines grows the box and
    // keeps at least 6 px above and below the text. QLineEdit's own hint would be 41.
    const int line = int(std::ceil(QFontMetricsF(style.font).height()));
    edit_->setFixedHeight(line);
    // The 12 is the 6 px on either side of the line: a 40 px line needs a box of 52.
    box_->setFixedHeight(std::max(kVhRowHeight, line + 12));
    QPalette p = edit_->palette();
    // The editor paints no background of its own, so the fill drawn by the box, hover tint
    // included, shows through.
    p.setColor(QPalette::Base, Qt::transparent);
    p.setColor(QPalette::Window, Qt::transparent);
    p.setColor(QPalette::Text, palette.text.toQColor());
    p.setColor(QPalette::PlaceholderText, palette.placeholderText.toQColor());
    p.setColor(QPalette::Disabled, QPalette::Text, palette.mutedText.withAlpha(0.6).toQColor());
    p.setColor(QPalette::Highlight, palette.selectionTint().toQColor());
    p.setColor(QPalette::HighlightedText, palette.text.toQColor());
    edit_->setPalette(p);
    if (edit_->echoMode() == QLineEdit::Password) {
        // One bullet per character, whatever the platform style would pick. A style sheet replaces the
        // palette's colours, so it carries them itself.
        edit_->setStyleSheet(
            QStringLiteral("QLineEdit { lineedit-password-character: 8226; background: transparent; "
                           "border: none; color: %1; }")
                .arg(palette.text.toQColor().name(QColor::HexArgb)));
    } else {
        // Removes the bullet style after a password field is made readable; its fixed colour would
        // otherwise override the palette set above.
        edit_->setStyleSheet(QString());
    }
    errorLabel_->setFont(brisquel::BqTypography::small12(this).font);
    QPalette ep = errorLabel_->palette();
    ep.setColor(QPalette::WindowText, palette.text.toQColor());
    errorLabel_->setPalette(ep);
    box_->update();
}

void VhTextField::setHintText(const QString& hint) {
    edit_->setPlaceholderText(hint);
}

void VhTextField::setObscured(bool obscured) {
    edit_->setEchoMode(obscured ? QLineEdit::Password : QLineEdit::Normal);
    // The echo mode decides whether the style sheet is used, so the look has to be set again.
    applyLook();
}

void VhTextField::setPrefixIcon(std::optional<brisquel::BqIcons> icon) {
    prefixIcon_ = icon;
    auto* row = static_cast<QHBoxLayout*>(box_->layout());
    if (!icon) {
        delete prefix_;
        prefix_ = nullptr;
        return;
    }
    if (prefix_) {
        // An existing icon box is kept and only redrawn, so its place in the row does not change.
        static_cast<IconBox*>(prefix_)->setIcon(*icon);
        return;
    }
    prefix_ = new IconBox(*icon, box_, false);
    // Index 0 puts it in front of the editor, which the constructor has already added.
    row->insertWidget(0, prefix_);
}

// Takes over the widget: it becomes a child of the box, and the one it replaces is deleted. Null
// just empties the slot.
void VhTextField::setSuffix(QWidget* suffix) {
    if (suffix == suffix_) return;
    if (suffix_) {
        // The old suffix may be the very button whose press replaced it: let it finish first.
        suffix_->hide();
        suffix_->deleteLater();
    }
    suffix_ = suffix;
    if (!suffix_) return;
    suffix_->setParent(box_);
    suffix_->setMinimumSize(suffix_->minimumSize().expandedTo(QSize(0, 16)));
    static_cast<QHBoxLayout*>(box_->layout())->addWidget(suffix_, 0, Qt::AlignVCenter);
    // Changing a widget's parent hides it, so it has to be shown explicitly.
    suffix_->show();
}

// No value hides the row. An empty string still counts as an error: the row appears without words
// and the box gets its stronger border.
void VhTextField::setErrorText(std::optional<QString> error) {
    error_ = std::move(error);
    errorLabel_->setText(error_.value_or(QString()));
    errorLabel_->setAccessibleName(error_.value_or(QString()));
    errorRow_->setVisible(error_.has_value());
    // The field's height for a width changes with the message; a layout that cached it must ask again.
    layout()->invalidate();
    updateGeometry();
    box_->update();
}

void VhTextField::setSemanticLabel(const QString& label) {
    setAccessibleName(label);
    edit_->setAccessibleName(label);
}

void VhTextField::setEnabledField(bool enabled) {
    setEnabled(enabled);
    box_->update();
}

double VhTextField::borderWidth() const {
    // Focus comes first with 2 px; high contrast or an error gives 1.5, but only while enabled, so
    // a disabled field with an error falls back to 1.
    if (showsFocusedBorder()) return 2;
    const BqPalette palette = BqPalette::of(this);
    return (palette.highContrast || error_) && isEnabled() ? 1.5 : 1;
}

bool VhTextField::showsFocusedBorder() const {
    return isEnabled() && edit_->hasFocus();
}

bool VhTextField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_) {
        if (event->type() == QEvent::FocusIn) {
            box_->update();
            // Watching the whole application is limited to the time the editor has the focus, and
            // to fields with a callback for outside presses.
            if (onTapOutside_) qApp->installEventFilter(this);
        } else if (event->type() == QEvent::FocusOut) {
            box_->update();
            qApp->removeEventFilter(this);
        }
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress && edit_->hasFocus()) {
        // An application filter also meets receivers that are not widgets, such as windows; the
        // cast gives null for them and they are passed over.
        auto* target = qobject_cast<QWidget*>(watched);
        // The filter meets a press once per widget it propagates through: act on its first receiver.
        const quint64 id = pointerPressId(static_cast<QMouseEvent*>(event));
        // The field itself needs its own test, since isAncestorOf is false for the widget it is
        // called on.
        if (target && id != lastOutsidePress_ && !isAncestorOf(target) && target != this && onTapOutside_) {
            lastOutsidePress_ = id;
            runtime::runGuarded(runtime::area::varnholt, u"text field tap outside", onTapOutside_);
        }
    }
    // The press is only observed, so whatever was clicked still gets it.
    return false;
}

void VhTextField::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Happens on the first show only: a field that is hidden and shown again does not pull the
    // focus back.
    if (autofocus_ && !autofocused_) {
        autofocused_ = true;
        edit_->setFocus(Qt::OtherFocusReason);
    }
}

void VhTextField::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Disabling a parent reaches the field this way without setEnabledField, and the box must
    // repaint for that too.
    if (event->type() == QEvent::EnabledChange) box_->update();
}

}  // namespace pebbla::varnholt
