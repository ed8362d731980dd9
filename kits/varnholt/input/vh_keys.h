#pragma once

#include <QObject>
#include <QSet>

class QKeyEvent;
class QMouseEvent;
class QWidget;

namespace pebbla::varnholt {

// The keys held down right now, for the whole application. Qt reports modifiers with each event but
// cannot say whether a key such as Space or Enter is still held, nor give the keyboard state between
// events; this tracker watches every key event (and resynchronises the modifier keys from each input
// event's modifiers, since a press can happen while another application has the focus).
class VhKeyState : public QObject {
    Q_OBJECT
  public:
    static VhKeyState& instance();
    // Installs the application-wide watcher once; later calls do nothing.
    static void ensureInstalled();

    bool isDown(int qtKey) const { return down_.contains(normalised(qtKey)); }
    QSet<int> keysDown() const { return down_; }
    // Whether a key press repeats a key that was already held: Qt's auto-repeat flag, or the key was
    // down before this press arrived (a repeat the platform did not mark, or focus that moved while
    // the key was held).
    bool isRepeat(const QKeyEvent* event) const;
    // Forgets every key (tests; also done when the application loses the focus).
    void clear() { down_.clear(); }

    // Meta is one logical key: the Super keys count as Meta.
    static int normalised(int qtKey);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    VhKeyState() = default;
    void syncModifiers(Qt::KeyboardModifiers modifiers);

    QSet<int> down_;
    // The last key press seen: the filter sees one event once per widget it propagates through.
    const QKeyEvent* lastPress_ = nullptr;
    quint64 lastPressTimestamp_ = 0;
    int lastPressKey_ = 0;
    bool lastPressAutoRepeat_ = false;
    bool lastPressRepeated_ = false;
};

// Whether either key of the pair is held (Meta is Command on Apple keyboards, the Windows key elsewhere).
bool isShiftHeld();
bool isControlHeld();
bool isMetaHeld();
bool isAltHeld();

// A press that asks for a context menu: a mouse or trackpad press of the secondary button, or on an
// Apple target platform a primary press while Control is held.
bool isContextMenuPress(const QWidget* place, const QMouseEvent* event);

// Identifies one physical press, the same for every widget the press is delivered to.
quint64 pointerPressId(const QMouseEvent* event);

// Whether the widget is, or lies inside, an editable text field (line edits, text edits, spin boxes,
// and widgets marked with the property "vhEditableText"). False for no widget or one not on screen.
bool isFocusNodeInTextField(const QWidget* node);
// The same for the widget holding the keyboard focus.
bool isTextFieldFocused();

}  // namespace pebbla::varnholt
