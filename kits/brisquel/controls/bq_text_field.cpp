/*
 * Wraps a QLineEdit in a painted box with a suffix, an error line and, for hidden text, a reveal
 * button. User edits wait in pending_ and are reported once on a later event-loop turn; a submit
 * flushes a waiting report first, so the owner hears of the change before the submit. While the
 * input has the focus, the field also filters the application's events and gives the focus up on a
 * press outside itself. The context menu is a toolbar pushed as a route: it acts on the selection
 * recorded at opening, then closes with the chosen action as its result.
 */
#include "kits/brisquel/controls/bq_text_field.h"

#include "kits/brisquel/scope/bq_scope.h"
#include "l10n/brisquel_localizations.h"
#include "platform/runtime/boundary.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>
#include <QValidator>

namespace pebbla::brisquel {

BqEditValue singleLineFormat(const BqEditValue& value) {
    QString text = value.text;
    // The pair goes first, so a Windows line break becomes one space; replaced singly, its two
    // characters would give two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(u'\r', u' ');
    text.replace(u'\n', u' ');
    // An equal length means characters were swapped one for one, so the old offsets still fit:
    // "a\nb" keeps its selection. "a\r\nb" shrinks from 4 to 3, and the cursor goes to the end, at
    // 3.
    if (text.size() == value.text.size()) return {text, value.selectionStart, value.selectionEnd};
    const int end = int(text.size());
    return {text, end, end};
}

QString defaultLabel(BqTextAction kind, const QObject* place) {
    const auto& texts = l10n::BrisquelLocalizations::ofOrEnglish(place);
    switch (kind) {
        case BqTextAction::cut:
            return texts.textCut();
        case BqTextAction::copy:
            return texts.textCopy();
        case BqTextAction::paste:
            return texts.textPaste();
        case BqTextAction::selectAll:
            return texts.textSelectAll();
    }
    return {};
}

namespace {

// These keys go into object names, so they stay the same in every language, unlike the labels.
const char* keyOf(BqTextAction kind) {
    switch (kind) {
        case BqTextAction::cut:
            return "cut";
        case BqTextAction::copy:
            return "copy";
        case BqTextAction::paste:
            return "paste";
        case BqTextAction::selectAll:
            return "select-all";
    }
    return "";
}

// A flat text button of the toolbar.
class ToolbarButton : public BqControl {
  public:
    ToolbarButton(QString label, double leftPad, double rightPad, QWidget* parent)
        : BqControl(parent), label_(std::move(label)), left_(leftPad), right_(rightPad) {
        setAccessibleName(label_);
    }
    QSize sizeHint() const override {
        const QFontMetricsF fm(BqTypography::regular14(this).font);
        // Fractions are rounded up so the label is not cut: pads of 14.5 and 9.5 around an advance
        // of 30.4 make 55. The 16 leaves 8 px above and below the text.
        return {int(std::ceil(left_ + fm.horizontalAdvance(label_) + right_)),
                int(std::ceil(fm.height() + 16))};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const BqPalette pal = kitPalette();
        QPainter p(this);
        // Pressed wins over hovered, and keyboard focus borrows the hover fill in place of a ring.
        if (isPressed() || isHovered() || showsFocusRing()) {
            p.fillRect(rect(), (isPressed() ? pal.pressedOverlay() : pal.hoverOverlay()).toQColor());
        }
        const BqTextStyle style = BqTypography::regular14(this);
        p.setFont(style.font);
        p.setPen(pal.text.toQColor());
        // The text is centred between its own pads, not in the whole button, so an end button with
        // uneven pads keeps the same gap to its neighbour.
        p.drawText(QRectF(rect()).adjusted(left_, 0, -right_, 0), Qt::AlignCenter | Qt::TextSingleLine,
                   label_);
    }

  private:
    QString label_;
    double left_, right_;
};

}  // namespace

BqTextToolbar::BqTextToolbar(const std::vector<BqToolbarItem>& items, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("bq-text-field-toolbar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(1, 1, 1, 1);
    row->setSpacing(0);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const bool first = i == 0;
        const bool last = i + 1 == items.size();
        // An item's own label wins; an empty one falls back to the localized text for its kind.
        const QString label = items[i].label.isEmpty() ? defaultLabel(items[i].kind, parent) : items[i].label;
        // The outer side of the first and last buttons gets the wider pad. A lone button is both
        // first and last, so it has 14.5 on each side.
        auto* button = new ToolbarButton(label, first ? 14.5 : 9.5, last ? 14.5 : 9.5, this);
        button->setObjectName(QStringLiteral("bq-text-field-toolbar-") + QLatin1String(keyOf(items[i].kind)));
        const BqTextAction kind = items[i].kind;
        button->setOnPressed([this, kind] {
            // The handler set by openToolbar() closes the route that shows this toolbar. Calling a
            // copy keeps the function alive should the toolbar go away during the call.
            if (const auto chosen = onChosen_) chosen(kind);
        });
        row->addWidget(button);
    }
}

static void paintToolbarSurface(QWidget* w) {
    const BqPalette pal = BqPalette::of(w);
    QPainter p(w);
    p.setRenderHint(QPainter::Antialiasing);
    // High contrast swaps the faint 14% hairline for an opaque, thicker outline.
    p.setPen(
        QPen(pal.text.withAlpha(pal.highContrast ? 1.0 : 0.14).toQColor(), pal.highContrast ? 1.5 : 1.0));
    p.setBrush(pal.background.toQColor());
    p.drawRoundedRect(QRectF(w->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

namespace {
const BqColor kErrorRed = BqColor::fromRgb24(0xF44336);
constexpr double kRadius = 10;

// At most four digits and at most the field's maximum.
class NumberValidator : public QValidator {
  public:
    NumberValidator(int maximum, QObject* parent) : QValidator(parent), maximum_(maximum) {}
    // Answers Invalid or Acceptable, never Intermediate. QLineEdit refuses input that is Invalid,
    // and emits returnPressed for Acceptable text, so Enter also works in an empty field. With a
    // maximum of 59, "5" and "59" pass while "60" is refused. The digit pattern runs first, so
    // toInt() sees four digits at most and cannot overflow.
    State validate(QString& input, int&) const override {
        static const QRegularExpression digits(QStringLiteral("\\A\\d{0,4}\\z"));
        if (!digits.match(input).hasMatch()) return Invalid;
        if (!input.isEmpty() && input.toInt() > maximum_) return Invalid;
        return Acceptable;
    }

  private:
    int maximum_;
};
}  // namespace

// Only visiblePassword starts out hidden and gets a reveal button; the other types start revealed,
// and applyReveal() copes with there being no button.
BqTextField::BqTextField(BqKeyboardType type, TextCallback onChanged, QWidget* parent)
    : QWidget(parent),
      type_(type),
      onChanged_(std::move(onChanged)),
      input_(new QLineEdit(this)),
      suffix_(new QLabel(this)),
      errorLine_(new QLabel(this)),
      revealed_(type != BqKeyboardType::visiblePassword) {
    setObjectName(QStringLiteral("bq-text-field"));
    // As tall as its box (and its error line when there is one): a neighbour's error line never
    // stretches this field in a row.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    input_->setObjectName(QStringLiteral("bq-text-field-input"));
    input_->setFrame(false);
    input_->setAttribute(Qt::WA_MacShowFocusRect, false);
    // Plain text makes the label show markup-like characters as they are instead of interpreting
    // them; the error line does the same.
    suffix_->setTextFormat(Qt::PlainText);
    suffix_->hide();
    errorLine_->setObjectName(QStringLiteral("bq-text-field-error"));
    errorLine_->setTextFormat(Qt::PlainText);
    errorLine_->setWordWrap(true);
    errorLine_->hide();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* box = new QHBoxLayout;
    box->setContentsMargins(12, 16, 12, 16);
    box->setSpacing(8);
    box->addWidget(input_, 1);
    box->addWidget(suffix_);
    if (type == BqKeyboardType::visiblePassword) {
        // The label is left empty because applyReveal() names the button, and renames it on each
        // toggle.
        reveal_ = new BqIconButton(BqIcons::eyeCross, QString(), BqButtonSizeType::xxs, this);
        reveal_->setObjectName(QStringLiteral("bq-text-field-reveal"));
        reveal_->setExtendedHit(false);
        reveal_->setCallback([this] {
            revealed_ = !revealed_;
            applyReveal();
        });
        box->addWidget(reveal_);
    }
    column->addLayout(box);
    column->addWidget(errorLine_);
    applyReveal();
    restyle();

    // The line edit's own context menu would run a nested event loop; the kit's toolbar is a route.
    input_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(input_, &QLineEdit::customContextMenuRequested, this,
            runtime::guarded(runtime::area::brisquel, u"text field toolbar",
                             [this](const QPoint& at) { openToolbar(at); }));
    // textEdited fires for the user's edits and not for setText(), so text set by the program is
    // not reported to onChanged_.
    connect(input_, &QLineEdit::textEdited, this, &BqTextField::onEdited);
    connect(input_, &QLineEdit::returnPressed, this, &BqTextField::onSubmit);
    input_->installEventFilter(this);
    BqThemeHub::restyleOnChange(this, [this] { restyle(); });
}

BqTextField::~BqTextField() {
    // A field destroyed while its input has the focus is still filtering the application's events,
    // so the filter is taken off here.
    watchOutsidePresses(false);
}

void BqTextField::setSubmitCallback(TextCallback onSubmit) {
    onSubmit_ = std::move(onSubmit);
}
void BqTextField::setPlaceholder(const QString& text) {
    input_->setPlaceholderText(text);
}

void BqTextField::setSuffixText(const QString& text) {
    suffix_->setText(text);
    // An empty suffix is hidden, so that it takes no room or spacing beside the input.
    suffix_->setVisible(!text.isEmpty());
}

void BqTextField::setErrorMessage(std::optional<QString> message) {
    error_ = std::move(message);
    errorLine_->setText(error_.value_or(QString()));
    // What counts is whether there is a message, not its length: an empty string still shows the
    // line, and nullopt hides it. The box is painted down to this line, hence the repaint.
    errorLine_->setVisible(error_.has_value());
    update();
}

void BqTextField::onEdited(const QString& edited) {
    QString text = edited;
    if (singleLine_ && (text.contains(u'\n') || text.contains(u'\r'))) {
        const BqEditValue formatted =
            singleLineFormat({text, input_->cursorPosition(), input_->cursorPosition()});
        // setText() puts the cursor at the end, so it is set again afterwards. It does not emit
        // textEdited, so this handler is not entered a second time.
        input_->setText(formatted.text);
        input_->setCursorPosition(formatted.selectionEnd);
        text = formatted.text;
    }
    // One report per turn of the event loop: a newer edit replaces the pending one.
    pending_ = text;
    // Two edits in one turn take, say, numbers 1 and 2. Both timers fire, but the first finds the
    // counter at 2 and does nothing, so the owner gets the later text once.
    const quint64 generation = ++reportGeneration_;
    QTimer::singleShot(0, this, [this, generation] {
        if (generation == reportGeneration_) runPendingReport();
    });
}

void BqTextField::runPendingReport() {
    if (!pending_) return;
    const QString text = *pending_;
    // Cleared before the owner is called, so an edit made during the callback can queue its own
    // report. The raised counter disarms the timer still waiting when onSubmit() flushes early.
    pending_.reset();
    ++reportGeneration_;
    // The old error goes before the callback runs, so an error the callback sets for the new text
    // stays.
    setErrorMessage(std::nullopt);
    if (onChanged_)
        runtime::runGuarded(runtime::area::brisquel, u"text field change", [&] { onChanged_(text); });
}

void BqTextField::onSubmit() {
    // Without a submit callback nothing is flushed here; a waiting report still goes out through
    // its timer.
    if (!onSubmit_) return;
    // Read before the change report, so the submitted text is what stood there at Enter even if
    // onChanged_ then alters the field.
    const QString text = input_->text();
    if (pending_) {
        // The waiting report takes the same text as the submit, so the two calls cannot disagree.
        pending_ = text;
        runPendingReport();
    }
    // A copy, so that a callback which replaces itself through setSubmitCallback() is not
    // destroyed while it runs.
    auto submit = onSubmit_;
    runtime::runGuarded(runtime::area::brisquel, u"text field submit", [&] { submit(text); });
}

// Brings echo mode, icon and spoken name in line with revealed_. The icon shows the present state,
// while the name says what a press will do: shown text has the open eye and the name for hiding.
void BqTextField::applyReveal() {
    input_->setEchoMode(revealed_ ? QLineEdit::Normal : QLineEdit::Password);
    if (reveal_) {
        reveal_->setIcon(revealed_ ? BqIcons::eyeOpen : BqIcons::eyeCross);
        const auto& texts = l10n::BrisquelLocalizations::ofOrEnglish(this);
        reveal_->setAccessibleName(revealed_ ? texts.hideShownText() : texts.showHiddenText());
    }
}

void BqTextField::restyle() {
    const BqPalette pal = BqPalette::of(this);
    const BqTextStyle style = BqTypography::regular14(this);
    input_->setFont(style.font);
    QPalette qp = input_->palette();
    qp.setColor(QPalette::Text, pal.inputText.toQColor());
    qp.setColor(QPalette::PlaceholderText, pal.placeholderText.toQColor());
    // Transparent backgrounds let the rounded box from paintEvent() show through the line edit.
    qp.setColor(QPalette::Base, Qt::transparent);
    qp.setColor(QPalette::Window, Qt::transparent);
    input_->setPalette(qp);
    suffix_->setFont(style.font);
    QPalette sp = suffix_->palette();
    sp.setColor(QPalette::WindowText, pal.mutedText.toQColor());
    suffix_->setPalette(sp);
    errorLine_->setFont(BqTypography::regular12(this).font);
    QPalette ep = errorLine_->palette();
    ep.setColor(QPalette::WindowText, kErrorRed.toQColor());
    errorLine_->setPalette(ep);
    update();
}

bool BqTextField::event(QEvent* event) {
    // Styles come from the scope above: read them again once the field knows where it is.
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Polish) restyle();
    // The button's name comes from the localizations found from this field's place, so a new
    // language or a new parent can change it.
    if (event->type() == QEvent::LanguageChange || event->type() == QEvent::ParentChange) applyReveal();
    return QWidget::event(event);
}

void BqTextField::paintEvent(QPaintEvent*) {
    const BqPalette pal = BqPalette::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QRectF box = QRectF(rect());
    // Ends the box above the error line, leaving out the column's 4 px spacing. isHidden() asks
    // about the line itself; isVisible() would also be false while a parent is not shown.
    if (!errorLine_->isHidden()) box.setBottom(errorLine_->geometry().top() - 4);
    QPainterPath shape;
    shape.addRoundedRect(box, kRadius, kRadius);
    p.fillPath(shape, pal.surface.toQColor());
    // Only high contrast draws an outline, thicker with focus, which is why eventFilter() repaints
    // on focus changes. Insetting by half the width keeps the stroke inside the box: 1 px for a
    // width of 2.
    if (pal.highContrast && isEnabled()) {
        const double width = input_->hasFocus() ? 2.0 : 1.5;
        p.setPen(QPen(Qt::black, width));
        p.drawRoundedRect(box.adjusted(width / 2, width / 2, -width / 2, -width / 2), kRadius, kRadius);
    }
}

void BqTextField::watchOutsidePresses(bool on) {
    // Focus events can ask for the same state twice, and a repeated request does nothing. Without
    // an application object there is nothing to filter.
    if (on == watching_ || !qApp) return;
    watching_ = on;
    if (on) {
        qApp->installEventFilter(this);
    } else {
        qApp->removeEventFilter(this);
    }
}

bool BqTextField::eventFilter(QObject* watched, QEvent* event) {
    // With the application filter on, the input's events arrive here through both filters, and
    // watchOutsidePresses() ignores the repeat. Returning early also means a press on the input
    // never clears its own focus.
    if (watched == input_) {
        if (event->type() == QEvent::FocusIn) {
            watchOutsidePresses(true);
            update();
        } else if (event->type() == QEvent::FocusOut) {
            watchOutsidePresses(false);
            update();
        }
        return false;
    }
    // Only while this field holds the focus: a press anywhere outside it takes the focus away.
    if (event->type() == QEvent::MouseButtonPress && input_->hasFocus()) {
        auto* target = qobject_cast<QWidget*>(watched);
        const QPoint at = mapFromGlobal(static_cast<QMouseEvent*>(event)->globalPosition().toPoint());
        // The whole field counts as inside, including the suffix, the reveal button and the error
        // line. Presses in another window leave the focus alone, and returning false lets the
        // press go on to its target.
        if (target && target->window() == window() && !rect().contains(at)) input_->clearFocus();
    }
    return false;
}

// Lists what can be done right now. Cut and copy need a selection in shown text, so hidden text is
// not offered to the clipboard, and a read-only input loses cut and paste. A hidden, filled field
// with an empty clipboard offers just select all.
std::vector<BqToolbarItem> BqTextField::toolbarItems() const {
    std::vector<BqToolbarItem> items;
    const bool visible = input_->echoMode() == QLineEdit::Normal;
    const bool editable = !input_->isReadOnly();
    if (input_->hasSelectedText() && visible) {
        if (editable) items.push_back({BqTextAction::cut, {}});
        items.push_back({BqTextAction::copy, {}});
    }
    const QClipboard* clipboard = QGuiApplication::clipboard();
    if (editable && clipboard && !clipboard->text().isEmpty()) items.push_back({BqTextAction::paste, {}});
    if (!input_->text().isEmpty()) items.push_back({BqTextAction::selectAll, {}});
    return items;
}

namespace {
class ToolbarSurface : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override { paintToolbarSurface(this); }
};
}  // namespace

BqRoute BqTextField::openToolbar(const QPoint& at) {
    const auto items = toolbarItems();
    // An empty field with nothing to paste has no actions, so no route is pushed and the caller
    // gets a default BqRoute.
    if (items.empty()) return {};
    auto* surface = new ToolbarSurface;
    auto* layout = new QHBoxLayout(surface);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* toolbar = new BqTextToolbar(items, surface);
    layout->addWidget(toolbar);

    BqOverlayHost& host = BqOverlayHost::of(this);
    // Converted to window coordinates now, since the placement function compares it with the
    // overlay's size later.
    const QPoint anchor = input_->mapTo(window(), at);
    BqRouteOptions options;
    options.kind = BqRouteKind::menu;
    options.barrier = {BqColor::transparent(), true, QString()};
    options.openedFrom = this;
    options.placement = [anchor](const QSize& overlay, const QSize& preferred) {
        // At the pointer, kept 8 px inside the window.
        const int x = std::clamp(anchor.x(), 8, std::max(8, overlay.width() - preferred.width() - 8));
        const int y = std::clamp(anchor.y(), 8, std::max(8, overlay.height() - preferred.height() - 8));
        return QRect(QPoint(x, y), preferred);
    };
    // The line edit drops its selection when the toolbar takes the focus; the choice acts on the
    // selection as it was when the toolbar opened.
    const int selectionStart = input_->selectionStart();
    const int selectionLength = int(input_->selectedText().size());
    // Pushed before the handler is set, because the handler needs the route in order to close it.
    BqRoute route = host.push(surface, options);
    // The field may be destroyed while the toolbar is open; the pointer then turns null, the edit
    // is skipped and the route still closes.
    QPointer<QLineEdit> input(input_);
    toolbar->setOnChosen([route, input, selectionStart, selectionLength](BqTextAction kind) mutable {
        if (input) {
            // selectionStart() is -1 when nothing was selected, and the cursor is then left where
            // it is. Otherwise the selection comes back first, so that cut and copy have their
            // text and paste replaces it.
            if (selectionStart >= 0) input->setSelection(selectionStart, selectionLength);
            switch (kind) {
                case BqTextAction::cut:
                    input->cut();
                    break;
                case BqTextAction::copy:
                    input->copy();
                    break;
                case BqTextAction::paste:
                    input->paste();
                    break;
                case BqTextAction::selectAll:
                    input->selectAll();
                    break;
            }
        }
        route.close(QVariant(int(kind)));
    });
    return route;
}

BqNumberField::BqNumberField(int maximum, const QString& suffix, TextCallback onChanged, QWidget* parent)
    : BqTextField(BqKeyboardType::number, std::move(onChanged), parent), maximum_(maximum) {
    setObjectName(QStringLiteral("bq-number-field"));
    input()->setPlaceholderText(QStringLiteral("0"));
    // QLineEdit does not take ownership of a validator, so the input is made its parent and
    // deletes it.
    input()->setValidator(new NumberValidator(maximum, input()));
    // A hint for on-screen keyboards; the validator is what turns other characters away.
    input()->setInputMethodHints(Qt::ImhDigitsOnly);
    setSuffixText(suffix);
}

}  // namespace pebbla::brisquel
