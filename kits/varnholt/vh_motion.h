#pragma once

#include "kits/brisquel/scope/bq_motion.h"

#include <QObject>

#include <chrono>

class QWidget;

namespace pebbla::varnholt {

// The kit's durations: state changes of controls, side panes, popovers and menus.
inline constexpr std::chrono::milliseconds kControlFillDuration{120};
inline constexpr std::chrono::milliseconds kPaneDuration{180};
inline constexpr std::chrono::milliseconds kPopoverDuration{250};

// `duration`, or zero when animations are disabled at the place.
std::chrono::milliseconds reducedMotionDuration(const QWidget* place, std::chrono::milliseconds duration);

// The app-wide flag that says whether the user drives the app with the keyboard: on at every key
// press, off at every pointer press; hover and scroll leave it alone. Focus rings show only while on.
class VhKeyboardMode : public QObject {
    Q_OBJECT
  public:
    static VhKeyboardMode& instance();
    // Installs the global watchers once per process (also the key-state tracker).
    static void ensureListening();
    static bool active() { return instance().active_; }
    // For tests and for code that knows better (a dialog opened from the keyboard).
    void setActive(bool on);

  signals:
    void changed(bool active);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    VhKeyboardMode() = default;
    bool active_ = false;
};

// The one-shot, replayable 250 ms opening animation of lists and menus. With `animate` false it starts
// at its end; replay() (and the first start) jump to the end when animations are disabled.
class VhRevealAnimation : public QObject {
    Q_OBJECT
  public:
    VhRevealAnimation(QWidget* place, bool animate);

    double progress() const { return controller_->value(); }
    // Starts once when animating was asked for and it has not started yet.
    void ensureStarted();
    void replay();
    brisquel::BqAnimationController& controller() { return *controller_; }

  signals:
    void progressChanged(double progress);

  private:
    void run();

    QWidget* place_;
    bool animate_;
    bool started_ = false;
    brisquel::BqAnimationController* controller_;
};

}  // namespace pebbla::varnholt
