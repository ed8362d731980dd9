/*
 * Tracks whether input comes from the keyboard or a pointer, and plays a reveal animation. An
 * application event filter feeds key and pointer events into one shared flag, which signals only
 * when it changes. The reveal passes its controller's values on as progress and checks whether
 * animations are disabled each time it runs.
 */
#include "kits/varnholt/vh_motion.h"

#include "kits/varnholt/input/vh_keys.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace pebbla::varnholt {

std::chrono::milliseconds reducedMotionDuration(const QWidget* place, std::chrono::milliseconds duration) {
    return brisquel::animationsDisabled(place) ? std::chrono::milliseconds(0) : duration;
}

VhKeyboardMode& VhKeyboardMode::instance() {
    static VhKeyboardMode* mode = new VhKeyboardMode;  // process lifetime
    return *mode;
}

void VhKeyboardMode::ensureListening() {
    VhKeyState::ensureInstalled();
    static bool installed = false;
    // Without an application object the flag stays unset, so a later call tries again.
    if (installed || !qApp) return;
    installed = true;
    qApp->installEventFilter(&instance());
}

void VhKeyboardMode::setActive(bool on) {
    if (on == active_) return;
    // Stored before the signal, so a slot that reads active() sees the new value.
    active_ = on;
    emit changed(on);
}

bool VhKeyboardMode::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        // A key that triggers a shortcut never arrives as a key press; its override query still does.
        case QEvent::KeyPress:
        case QEvent::ShortcutOverride:
            setActive(true);
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            setActive(false);
            break;
        default:
            break;
    }
    // The base filter returns false, so the event still reaches its target.
    return QObject::eventFilter(watched, event);
}

VhRevealAnimation::VhRevealAnimation(QWidget* place, bool animate)
    : QObject(place),
      place_(place),
      animate_(animate),
      controller_(new brisquel::BqAnimationController(kPopoverDuration, animate ? 0.0 : 1.0, this)) {
    connect(controller_, &brisquel::BqAnimationController::valueChanged, this,
            &VhRevealAnimation::progressChanged);
}

void VhRevealAnimation::ensureStarted() {
    if (!animate_ || started_) return;
    started_ = true;
    run();
}

void VhRevealAnimation::replay() {
    // Counts as the start too, so a later ensureStarted() does not run it again.
    started_ = true;
    run();
}

void VhRevealAnimation::run() {
    if (brisquel::animationsDisabled(place_)) {
        controller_->jumpTo(1.0);
    } else {
        controller_->forward(0.0);
    }
}

}  // namespace pebbla::varnholt
