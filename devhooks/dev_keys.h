#pragma once

#include <QString>
#include <QtGlobal>

#include <map>
#include <optional>
#include <vector>

class QWidget;

namespace pebbla::devhooks {

// One key the harness can press: the toolkit-neutral logical value and USB HID usage (page 7) that the
// automation vocabulary fixes, and the Qt key and modifier the events carry.
struct DevKey {
    quint64 logical = 0;
    quint32 physical = 0;
    int qtKey = 0;
    Qt::KeyboardModifier modifier = Qt::NoModifier;  // for modifier keys
};

// The 27 key names and the 4 modifier names, compared exactly (lower case).
const std::map<QString, DevKey>& devKeyNames();
const std::map<QString, DevKey>& devModifierNames();
// The usage of the tables for their logical keys; any other key gives the usage of the letter A.
quint32 physicalKeyFor(quint64 logical);

// The modifiers of a list text split at ","; `trim` trims each piece first. Unknown pieces are skipped;
// repeats are kept, in order.
std::vector<DevKey> parseModifiers(const QString& list, bool trim);

// What the harness itself pressed and has not released: physical usage to logical value.
class DevKeyboardState {
  public:
    static DevKeyboardState& instance();
    void down(const DevKey& key) { pressed_[key.physical] = key.logical; }
    void up(const DevKey& key) { pressed_.erase(key.physical); }
    const std::map<quint32, quint64>& pressed() const { return pressed_; }

  private:
    std::map<quint32, quint64> pressed_;
};

// One key press as a person's: the modifiers go down in list order, the key down and up, the modifiers
// up in reverse order. The key events take the application's real input road to the widget that holds
// the focus (shortcut override, shortcuts, then the widget and its parents), so shortcuts fire as for a
// key on the keyboard. True when a shortcut or a widget on the way accepted the key-down event; false
// with no focus (the keyboard state is still updated and restored).
bool pressKey(const DevKey& key, const std::vector<DevKey>& modifiers);

// The editable text field that holds the focus, or encloses the focused widget; none without one.
QWidget* focusedTextField();

}  // namespace pebbla::devhooks
