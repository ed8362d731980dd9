/*
 * Wraps a VhTextField and keeps its suffix in step with the controller's text: a clear button
 * while there is text, key caps for an empty field with a shortcut, otherwise nothing. The inner
 * field writes typed text to the shared controller, whose changed signal runs rebuildTrailing, so
 * text set by code takes the same path. Typed text reaches onChanged_ through the inner field's
 * callback, while clear() has to call it itself. An event filter on the line edit catches Escape
 * and refits the caps when the editor's size or font changes.
 */
#include "kits/varnholt/fields/vh_search_field.h"

#include "kits/varnholt/controls/vh_controls.h"
#include "l10n/retranslate.h"
#include "l10n/varnholt_localizations.h"
#include "platform/runtime/boundary.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QVBoxLayout>

namespace pebbla::varnholt {

VhSearchField::VhSearchField(QWidget* parent) : QWidget(parent), field_(nullptr) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    field_ = new VhTextField(&effectiveController(), this);
    layout->addWidget(field_);
    field_->setPrefixIcon(brisquel::BqIcons::search);
    field_->setInputAction(QStringLiteral("search"));
    field_->setOnChanged([this](const QString& text) {
        if (onChanged_)
            runtime::runGuarded(runtime::area::varnholt, u"search change", [&] { onChanged_(text); });
    });
    field_->lineEdit()->installEventFilter(this);
    setFocusProxy(field_);
    listener_ = connect(
        &effectiveController(), &VhTextController::changed, this,
        runtime::guarded(runtime::area::varnholt, u"search text change", [this] { rebuildTrailing(); }));
    built_ = true;
    rebuildTrailing();
}

VhTextController& VhSearchField::effectiveController() {
    if (given_) return *given_;
    if (!own_) own_ = new VhTextController(this);
    return *own_;
}

void VhSearchField::setController(VhTextController* controller) {
    // Compared with the given controller, not the effective one, so null returns at once while the
    // field's own controller is in use.
    if (controller == given_.data()) return;
    disconnect(listener_);
    given_ = controller;
    field_->setController(&effectiveController());
    listener_ = connect(
        &effectiveController(), &VhTextController::changed, this,
        runtime::guarded(runtime::area::varnholt, u"search text change", [this] { rebuildTrailing(); }));
    // Switching controllers emits no changed signal, so the suffix is matched to the new text by
    // hand.
    rebuildTrailing();
}

void VhSearchField::setHintText(const QString& hint) {
    field_->setHintText(hint);
    // The hint doubles as the field's name for assistive technology.
    field_->setSemanticLabel(hint);
    fitCaps();
}

// The key caps are a reminder, the hint says what the field is for: where both do not fit (a long
// language in a narrow pane), the caps step aside. Hiding them widens the text, which comes back here
// with the same answer, so the choice does not flip back and forth.
void VhSearchField::fitCaps() {
    if (!caps_ || showingClear_) return;
    QWidget* holder = caps_->parentWidget();
    QLineEdit* edit = field_->lineEdit();
    const QString hint = edit->placeholderText();
    if (!holder || hint.isEmpty()) return;
    // QLineEdit keeps a few pixels of its own on each side of the text.
    constexpr int kTextMargins = 8;
    // A visible holder has already taken its width from the editor; a hidden one has not, so its
    // width is subtracted. With a hidden 50 px holder and a 200 px editor the room is 150: a 130
    // px hint needs 138 and the caps return, a 145 px hint needs 153 and they stay hidden.
    const int room = holder->isHidden() ? edit->width() - holder->sizeHint().width() : edit->width();
    const bool fits = edit->fontMetrics().horizontalAdvance(hint) + kTextMargins <= room;
    if (holder->isHidden() == fits) holder->setVisible(fits);
}

void VhSearchField::setShortcut(std::optional<VhPlatformShortcut> shortcut) {
    shortcut_ = shortcut;
    // Cleared before the suffix goes: removing it can resize the editor, and fitCaps then finds no
    // caps to measure.
    caps_ = nullptr;
    clear_ = nullptr;
    field_->setSuffix(nullptr);
    showingClear_ = false;
    // Makes rebuildTrailing skip its check for an unchanged state.
    built_ = false;
    rebuildTrailing();
    built_ = true;
}

QWidget* VhSearchField::clearButton() const {
    return showingClear_ ? clear_ : nullptr;
}

VhShortcutText* VhSearchField::shortcutCaps() const {
    return showingClear_ ? nullptr : caps_;
}

void VhSearchField::rebuildTrailing() {
    const bool wantClear = !effectiveController().text().isEmpty();
    // Typing a second letter ends here: text is still present and the button exists, so it is not
    // replaced on each keystroke.
    if (built_ && wantClear == showingClear_ &&
        (wantClear ? clear_ != nullptr : (caps_ != nullptr) == shortcut_.has_value()))
        return;
    showingClear_ = wantClear;
    clear_ = nullptr;
    caps_ = nullptr;
    if (wantClear) {
        auto* clearButton = new VhIconButton(
            brisquel::BqIcons::close, l10n::VarnholtLocalizations::of(this).clear(), [this] { clear(); }, 24);
        clear_ = clearButton;
        field_->setSuffix(clear_);
        l10n::retranslateOnChange(clearButton, [clearButton] {
            clearButton->setTooltip(l10n::VarnholtLocalizations::of(clearButton).clear());
        });
        return;
    }
    if (!shortcut_) {
        field_->setSuffix(nullptr);
        return;
    }
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 4, 0);
    caps_ = new VhShortcutText(*shortcut_, holder);
    row->addWidget(caps_);
    field_->setSuffix(holder);
    // Runs after setSuffix, whose show() would undo a hide made here.
    fitCaps();
}

void VhSearchField::clear() {
    // The changed signal runs rebuildTrailing, which replaces the clear button, possibly during
    // its own press. The line edit reports only the user's edits to the inner callback, so
    // onChanged_ is called below, even if the text was already empty.
    clearTextField(effectiveController());
    if (onChanged_)
        runtime::runGuarded(runtime::area::varnholt, u"search change", [this] { onChanged_(QString()); });
}

bool VhSearchField::eventFilter(QObject* watched, QEvent* event) {
    if (watched != field_->lineEdit()) return false;
    if (event->type() == QEvent::Resize || event->type() == QEvent::FontChange) {
        runtime::runGuarded(runtime::area::varnholt, u"search caps fit", [this] { fitCaps(); });
        return false;
    }
    const bool escape = (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
                        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
    if (!escape || effectiveController().text().isEmpty()) return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Claim the key before a window shortcut for Escape takes it; the press then comes here.
        event->accept();
        return true;
    }
    clear();
    event->accept();
    return true;
}

}  // namespace pebbla::varnholt
