/*
 * Tracks which keys are held through an application-wide event filter, and answers questions about
 * presses and focus. Key events add and remove entries in one shared set, while mouse and wheel
 * events only correct its four modifier keys. The held-modifier queries read that set, and so does
 * the Control+click test, so nothing is recorded until ensureInstalled has run with an application
 * object in place. The text-field tests use no key state and walk up the widget tree instead.
 */
#include "kits/varnholt/input/vh_keys.h"

#include "kits/brisquel/scope/bq_motion.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointingDevice>
#include <QTextEdit>

#include <optional>

namespace pebbla::varnholt {

VhKeyState& VhKeyState::instance() {
    static VhKeyState* state = new VhKeyState;  // process lifetime
    return *state;
}

void VhKeyState::ensureInstalled() {
    static bool installed = false;
    // Without an application object this returns before the flag is set, so a later call can still
    // install the filter.
    if (installed || !qApp) return;
    installed = true;
    qApp->installEventFilter(&instance());
}

int VhKeyState::normalised(int qtKey) {
    if (qtKey == Qt::Key_Super_L || qtKey == Qt::Key_Super_R) return Qt::Key_Meta;
    return qtKey;
}

// Overwrites the four modifier entries and leaves other held keys alone. For an event carrying
// Shift and Control, Key_Shift and Key_Control go in while Key_Alt and Key_Meta come out, whatever
// was recorded before.
void VhKeyState::syncModifiers(Qt::KeyboardModifiers modifiers) {
    const std::pair<Qt::KeyboardModifier, int> pairs[] = {{Qt::ShiftModifier, Qt::Key_Shift},
                                                          {Qt::ControlModifier, Qt::Key_Control},
                                                          {Qt::AltModifier, Qt::Key_Alt},
                                                          {Qt::MetaModifier, Qt::Key_Meta}};
    for (const auto& [flag, key] : pairs) {
        if (modifiers.testFlag(flag)) {
            down_.insert(key);
        } else {
            down_.remove(key);
        }
    }
}

bool VhKeyState::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            // A press delivered again to a parent widget must not be judged twice: the first
            // delivery has already put its key into down_, so a second look would call a fresh
            // press a repeat.
            if (key != lastPress_ || key->timestamp() != lastPressTimestamp_ || key->key() != lastPressKey_ ||
                key->isAutoRepeat() != lastPressAutoRepeat_) {
                lastPress_ = key;
                lastPressKey_ = key->key();
                lastPressAutoRepeat_ = key->isAutoRepeat();
                lastPressTimestamp_ = key->timestamp();
                lastPressRepeated_ = key->isAutoRepeat() || down_.contains(normalised(key->key()));
            }
            // Runs after the repeat test, which needs the set as it was before this press. The
            // insert then follows the sync, so a pressed modifier counts as held even if the
            // event's flags omit it.
            syncModifiers(key->modifiers());
            down_.insert(normalised(key->key()));
            break;
        }
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            syncModifiers(key->modifiers());
            // Auto-repeat sends releases while the key is still physically down; those must not
            // drop it.
            if (!key->isAutoRepeat()) down_.remove(normalised(key->key()));
            // Forgetting the press makes the next one count as new even if its event object lands
            // at the same address.
            lastPress_ = nullptr;
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::Wheel:
            syncModifiers(static_cast<QInputEvent*>(event)->modifiers());
            break;
        case QEvent::ApplicationDeactivate:
            // Keys released while another application has the focus never reach us.
            down_.clear();
            break;
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

bool VhKeyState::isRepeat(const QKeyEvent* event) const {
    if (!event) return false;
    if (event->isAutoRepeat()) return true;
    // The address alone could belong to a later event, so timestamp and key must agree before the
    // stored verdict is used.
    return event == lastPress_ && event->timestamp() == lastPressTimestamp_ &&
           event->key() == lastPressKey_ && lastPressRepeated_;
}

bool isShiftHeld() {
    return VhKeyState::instance().isDown(Qt::Key_Shift);
}
bool isControlHeld() {
    return VhKeyState::instance().isDown(Qt::Key_Control);
}
bool isMetaHeld() {
    return VhKeyState::instance().isDown(Qt::Key_Meta);
}
bool isAltHeld() {
    return VhKeyState::instance().isDown(Qt::Key_Alt);
}

bool isContextMenuPress(const QWidget* place, const QMouseEvent* event) {
    if (!event) return false;
    const QPointingDevice* device = event->pointingDevice();
    const auto type = device ? device->type() : QInputDevice::DeviceType::Mouse;
    if (type != QInputDevice::DeviceType::Mouse && type != QInputDevice::DeviceType::TouchPad) return false;
    // The second test also accepts another button pressed while the right one is already down.
    if (event->button() == Qt::RightButton || event->buttons().testFlag(Qt::RightButton)) return true;
    return brisquel::isApplePlatform(place) && event->button() == Qt::LeftButton && isControlHeld();
}

quint64 pointerPressId(const QMouseEvent* event) {
    if (!event) return 0;
    // The button goes into the bits freed by the shift: timestamp 1000 with the left button (1)
    // gives 256001, with the right button (2) 256002. A null event gives 0.
    return (static_cast<quint64>(event->timestamp()) << 8) ^ static_cast<quint64>(event->button());
}

namespace {
// Only a field the user can type into counts: a read-only one leaves the arrows and the menu keys to the
// window (the first editor met on the way up decides).
std::optional<bool> editableTextAt(const QWidget* w) {
    if (const auto* edit = qobject_cast<const QLineEdit*>(w)) return !edit->isReadOnly();
    if (const auto* edit = qobject_cast<const QTextEdit*>(w)) return !edit->isReadOnly();
    if (const auto* edit = qobject_cast<const QPlainTextEdit*>(w)) return !edit->isReadOnly();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(w)) return !spin->isReadOnly();
    if (w->property("vhEditableText").toBool()) return true;
    return std::nullopt;
}
}  // namespace

bool isFocusNodeInTextField(const QWidget* node) {
    if (!node || !node->isVisible()) return false;
    for (const QWidget* w = node; w; w = w->parentWidget()) {
        // An empty result means "not an editor, keep climbing"; a read-only editor yields false
        // and ends the search.
        if (const auto editable = editableTextAt(w)) return *editable;
        // Stops at the window, so a dialog opened from inside an editor is not taken for part of
        // it.
        if (w->isWindow()) break;
    }
    return false;
}

bool isTextFieldFocused() {
    return isFocusNodeInTextField(QApplication::focusWidget());
}

}  // namespace pebbla::varnholt
