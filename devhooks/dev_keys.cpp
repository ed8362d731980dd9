#include "devhooks/dev_keys.h"

#include "kits/varnholt/input/vh_keys.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

// Exported by QtGui: the shortcut-override step of a key press, with the shortcut map behind it (the
// road a key from the window system takes before the focused widget sees it).
bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                  const QString& text, bool autorep, ushort count);

namespace pebbla::devhooks {

namespace {

DevKey key(quint64 logical, quint32 physical, int qtKey) {
    return DevKey{logical, physical, qtKey, Qt::NoModifier};
}

}  // namespace

const std::map<QString, DevKey>& devKeyNames() {
    static const std::map<QString, DevKey> names{
        {QStringLiteral("up"), key(0x100000304, 0x70052, Qt::Key_Up)},
        {QStringLiteral("down"), key(0x100000301, 0x70051, Qt::Key_Down)},
        {QStringLiteral("left"), key(0x100000302, 0x70050, Qt::Key_Left)},
        {QStringLiteral("right"), key(0x100000303, 0x7004F, Qt::Key_Right)},
        {QStringLiteral("home"), key(0x100000306, 0x7004A, Qt::Key_Home)},
        {QStringLiteral("end"), key(0x100000305, 0x7004D, Qt::Key_End)},
        {QStringLiteral("enter"), key(0x10000000D, 0x70028, Qt::Key_Return)},
        {QStringLiteral("escape"), key(0x10000001B, 0x70029, Qt::Key_Escape)},
        {QStringLiteral("tab"), key(0x100000009, 0x7002B, Qt::Key_Tab)},
        {QStringLiteral("backspace"), key(0x100000008, 0x7002A, Qt::Key_Backspace)},
        {QStringLiteral("delete"), key(0x10000007F, 0x7004C, Qt::Key_Delete)},
        {QStringLiteral("space"), key(0x20, 0x7002C, Qt::Key_Space)},
        {QStringLiteral("a"), key(0x61, 0x70004, Qt::Key_A)},
        {QStringLiteral("c"), key(0x63, 0x70006, Qt::Key_C)},
        {QStringLiteral("f"), key(0x66, 0x70009, Qt::Key_F)},
        {QStringLiteral("n"), key(0x6E, 0x70011, Qt::Key_N)},
        {QStringLiteral("p"), key(0x70, 0x70013, Qt::Key_P)},
        {QStringLiteral("l"), key(0x6C, 0x7000F, Qt::Key_L)},
        {QStringLiteral("w"), key(0x77, 0x7001A, Qt::Key_W)},
        {QStringLiteral("z"), key(0x7A, 0x7001D, Qt::Key_Z)},
        {QStringLiteral("0"), key(0x30, 0x70027, Qt::Key_0)},
        {QStringLiteral("1"), key(0x31, 0x7001E, Qt::Key_1)},
        {QStringLiteral("2"), key(0x32, 0x7001F, Qt::Key_2)},
        {QStringLiteral("equal"), key(0x3D, 0x7002E, Qt::Key_Equal)},
        {QStringLiteral("minus"), key(0x2D, 0x7002D, Qt::Key_Minus)},
        {QStringLiteral("slash"), key(0x2F, 0x70038, Qt::Key_Slash)},
        {QStringLiteral("backslash"), key(0x5C, 0x70031, Qt::Key_Backslash)},
    };
    return names;
}

const std::map<QString, DevKey>& devModifierNames() {
    // On Linux each flag means the key it names (Meta is the Super key).
    static const std::map<QString, DevKey> names{
        {QStringLiteral("meta"), DevKey{0x200000106, 0x700E3, Qt::Key_Meta, Qt::MetaModifier}},
        {QStringLiteral("shift"), DevKey{0x200000102, 0x700E1, Qt::Key_Shift, Qt::ShiftModifier}},
        {QStringLiteral("alt"), DevKey{0x200000104, 0x700E2, Qt::Key_Alt, Qt::AltModifier}},
        {QStringLiteral("control"), DevKey{0x200000100, 0x700E0, Qt::Key_Control, Qt::ControlModifier}},
    };
    return names;
}

quint32 physicalKeyFor(quint64 logical) {
    for (const auto* table : {&devKeyNames(), &devModifierNames()})
        for (const auto& [name, entry] : *table)
            if (entry.logical == logical) return entry.physical;
    return 0x70004;
}

std::vector<DevKey> parseModifiers(const QString& list, bool trim) {
    std::vector<DevKey> modifiers;
    for (QString piece : list.split(QLatin1Char(','))) {
        if (trim) piece = piece.trimmed();
        const auto found = devModifierNames().find(piece);
        if (found != devModifierNames().end()) modifiers.push_back(found->second);
    }
    return modifiers;
}

DevKeyboardState& DevKeyboardState::instance() {
    static DevKeyboardState state;
    return state;
}

namespace {

// The start of the focus chain: the widget that holds the focus. A window with nothing focused is no
// link of the chain, so a key pressed then reaches no handler and no shortcut.
QWidget* keyTarget() {
    return QApplication::focusWidget();
}

// Delivers one key event as the application would: to the key target, bubbling up to its parents until
// one accepts it. Without a target only the application's own filters (the global handlers) see it.
bool deliver(QEvent::Type type, int qtKey, Qt::KeyboardModifiers modifiers) {
    QKeyEvent event(type, qtKey, modifiers, QString());
    QObject* target = keyTarget();
    if (!target) {
        QCoreApplication::sendEvent(qApp, &event);
        return false;
    }
    QCoreApplication::sendEvent(target, &event);
    return event.isAccepted();
}

}  // namespace

bool pressKey(const DevKey& pressed, const std::vector<DevKey>& modifiers) {
    varnholt::VhKeyState::ensureInstalled();
    auto& state = DevKeyboardState::instance();
    Qt::KeyboardModifiers held = Qt::NoModifier;
    for (const DevKey& modifier : modifiers) {
        state.down(modifier);
        held |= modifier.modifier;
        deliver(QEvent::KeyPress, modifier.qtKey, held);
    }

    state.down(pressed);
    bool handled = false;
    if (QWidget* focus = keyTarget()) {
        const ulong timestamp = static_cast<ulong>(QDateTime::currentMSecsSinceEpoch());
        // A shortcut that takes the key consumes the press, as with a key from the keyboard.
        handled = qt_sendShortcutOverrideEvent(focus, timestamp, pressed.qtKey, held, QString(), false, 1);
        if (!handled) handled = deliver(QEvent::KeyPress, pressed.qtKey, held);
    } else {
        deliver(QEvent::KeyPress, pressed.qtKey, held);
    }
    state.up(pressed);
    deliver(QEvent::KeyRelease, pressed.qtKey, held);

    for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) {
        held &= ~Qt::KeyboardModifiers(it->modifier);
        state.up(*it);
        deliver(QEvent::KeyRelease, it->qtKey, held);
    }
    return handled;
}

QWidget* focusedTextField() {
    for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        if (auto* line = qobject_cast<QLineEdit*>(widget); line && !line->isReadOnly()) return line;
        if (auto* text = qobject_cast<QTextEdit*>(widget); text && !text->isReadOnly()) return text;
        if (auto* plain = qobject_cast<QPlainTextEdit*>(widget); plain && !plain->isReadOnly()) return plain;
        if (widget->property("vhEditableText").toBool()) return widget;
    }
    return nullptr;
}

}  // namespace pebbla::devhooks
