#pragma once

#include "kits/brisquel/controls/bq_interactive.h"

namespace pebbla::varnholt {

using VhInteractionState = brisquel::BqInteractionState;
using VhInteractionStates = brisquel::BqInteractionStates;

// The desktop kit's face of the kits' one interactive base (brisquel::BqInteractive): the same input
// states, activation, focus ring and accessibility, under the desktop kit's rules. Without a press action
// the control is disabled (no taps, no Enter/Space, not reached by Tab, basic cursor); the focus ring
// shows only while the app is in keyboard mode (VhKeyboardMode); a held key never presses twice; a
// secondary click (Control+click on Apple platforms) opens the context menu. It draws nothing itself:
// subclasses paint in paintInteractive() (or a painter callback is set) from states().
class VhInteractive : public brisquel::BqInteractive {
    Q_OBJECT
  public:
    explicit VhInteractive(QWidget* parent = nullptr);
    ~VhInteractive() override;
};

}  // namespace pebbla::varnholt
