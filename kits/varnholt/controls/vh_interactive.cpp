/*
 * Sets up the input rules shared by this kit's controls on top of BqInteractive: where keyboard
 * mode, key repeats and context menu presses are recognised, and that a press action is what
 * enables a control.
 */
#include "kits/varnholt/controls/vh_interactive.h"

#include "kits/varnholt/input/vh_keys.h"
#include "kits/varnholt/vh_motion.h"
#include "platform/runtime/boundary.h"

namespace pebbla::varnholt {

VhInteractive::VhInteractive(QWidget* parent) : BqInteractive(parent) {
    VhKeyboardMode::ensureListening();
    // With this attribute Qt would repaint on every enter and leave by itself.
    setAttribute(Qt::WA_Hover, false);
    // Context menus come from this control's own handling; Qt's event would open a second one upwards.
    setContextMenuPolicy(Qt::PreventContextMenu);
    setInteractionRules({
        .pressActionEnables = true,
        .logArea = runtime::area::varnholt,
        .keyboardMode = [] { return VhKeyboardMode::active(); },
        .isRepeat = [](const QKeyEvent* event) { return VhKeyState::instance().isRepeat(event); },
        .isContextMenuPress = [](const QWidget* place,
                                 const QMouseEvent* event) { return isContextMenuPress(place, event); },
    });
    // States are refreshed when keyboard mode switches, without waiting for the next input on this
    // control.
    connect(&VhKeyboardMode::instance(), &VhKeyboardMode::changed, this,
            runtime::guarded(runtime::area::varnholt, u"keyboard mode change", [this] { refreshStates(); }));
}

VhInteractive::~VhInteractive() = default;

}  // namespace pebbla::varnholt
