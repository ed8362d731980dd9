/*
 * Wraps a text field as a search box whose trailing slot holds a clear button while there is text,
 * key caps while it is empty and a shortcut is set, or nothing. The text lives in a controller,
 * either given from outside or made on demand, and its changed signal drives rebuildTrailing().
 * Edits in the field reach onChanged through the field's own callback, while the button and Escape
 * both go through clear(), which reports the emptied text itself.
 */
#include "kits/varnholt/vh_search_field.h"

#include "kits/varnholt/vh_controls.h"
#include "l10n/varnholt_localizations.h"
#include "platform/runtime/boundary.h"

#include <QHBoxLayout>
#include <QKeyEvent>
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
    // onChanged is looked up at the time of the edit, so a callback set or replaced after
    // construction still takes effect.
    field_->setOnChanged([this](const QString& text) {
        if (onChanged)
            runtime::runGuarded(runtime::area::varnholt, u"search change", [&] { onChanged(text); });
    });
    field_->lineEdit()->installEventFilter(this);
    setFocusProxy(field_);
    listener_ = connect(
        &effectiveController(), &VhTextController::changed, this,
        runtime::guarded(runtime::area::varnholt, u"search text change", [this] { rebuildTrailing(); }));
    built_ = true;
    rebuildTrailing();
}

// Falls back to a private controller, made on first need and owned by this widget, so there is a
// controller to refer to even when none was given.
VhTextController& VhSearchField::effectiveController() {
    if (given_) return *given_;
    if (!own_) own_ = new VhTextController(this);
    return *own_;
}

void VhSearchField::setController(VhTextController* controller) {
    if (controller == given_.data()) return;
    // The old connection has to go before the switch, or edits in the previous controller would
    // still trigger rebuilds here.
    disconnect(listener_);
    given_ = controller;
    field_->setController(&effectiveController());
    listener_ = connect(
        &effectiveController(), &VhTextController::changed, this,
        runtime::guarded(runtime::area::varnholt, u"search text change", [this] { rebuildTrailing(); }));
    rebuildTrailing();
}

void VhSearchField::setHintText(const QString& hint) {
    field_->setHintText(hint);
    // The hint doubles as the field's name for assistive technology.
    field_->setSemanticLabel(hint);
}

void VhSearchField::setShortcut(std::optional<VhPlatformShortcut> shortcut) {
    shortcut_ = shortcut;
    // Forgetting both widgets makes rebuildTrailing() see the slot as out of date, so swapping one
    // shortcut for another redraws the caps.
    caps_ = nullptr;
    clear_ = nullptr;
    field_->setSuffix(nullptr);
    showingClear_ = false;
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
    // Keeps the current widget while its kind still fits. Going from "a" to "ab" leaves wantClear
    // and showingClear_ both true, so the button is not rebuilt at each keystroke.
    if (built_ && wantClear == showingClear_ &&
        (wantClear ? clear_ != nullptr : (caps_ != nullptr) == shortcut_.has_value()))
        return;
    showingClear_ = wantClear;
    clear_ = nullptr;
    caps_ = nullptr;
    if (wantClear) {
        clear_ = new VhIconButton(
            brisquel::BqIcons::close, l10n::VarnholtLocalizations::of(this).clear(), [this] { clear(); }, 24);
        field_->setSuffix(clear_);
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
}

void VhSearchField::clear() {
    clearTextField(effectiveController());
    if (onChanged)
        runtime::runGuarded(runtime::area::varnholt, u"search change", [this] { onChanged(QString()); });
}

bool VhSearchField::eventFilter(QObject* watched, QEvent* event) {
    if (watched != field_->lineEdit()) return false;
    // Both event types carry a QKeyEvent, which makes the cast valid; the type has to be tested
    // first.
    const bool escape = (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride) &&
                        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
    // With no text to clear, Escape passes on, so a surrounding dialog can still react to it.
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
