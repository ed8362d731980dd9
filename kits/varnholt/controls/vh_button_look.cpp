/*
 * Works out a text button's colours from the palette, its kind, its default flag and its
 * interaction states. The disabled state is settled first and returns early. Otherwise the kind
 * picks the base colours, press or hover is blended over the fill, and high contrast adds a
 * border. The result depends on the arguments alone.
 */
#include "kits/varnholt/controls/vh_button_look.h"

namespace pebbla::varnholt {

using brisquel::BqColor;

VhButtonLook buttonLook(const brisquel::BqPalette& p, VhButtonKind kind, bool isDefault,
                        VhInteractionStates states) {
    const VhButtonKind effective = isDefault ? VhButtonKind::primary : kind;
    VhButtonLook look;
    if (states.testFlag(VhInteractionState::disabled)) {
        look.fill = effective == VhButtonKind::text ? BqColor::transparent() : p.tileHover;
        look.foreground = p.mutedText;
        // A disabled control takes no pointer: hover and press leave it as it is.
        return look;
    }
    switch (effective) {
        case VhButtonKind::primary:
            look.fill = p.accent;
            look.foreground = p.onAccent;
            break;
        case VhButtonKind::secondary:
            if (p.highContrast) {
                look.fill = p.background;
                look.foreground = p.text;
            } else {
                look.fill = p.tileBackground;
                look.foreground = p.text;
            }
            break;
        case VhButtonKind::text:
            look.fill = BqColor::transparent();
            look.foreground = p.text;
            break;
    }
    // Stays empty at rest, so the base fill is kept unblended.
    std::optional<BqColor> overlay;
    // Pressed is tested before hovered because a button held under the pointer can have both
    // flags; the other order would hide the press.
    if (states.testFlag(VhInteractionState::pressed)) {
        overlay = effective == VhButtonKind::primary ? look.foreground.withAlpha(0.16) : p.pressedOverlay();
    } else if (states.testFlag(VhInteractionState::hovered)) {
        overlay = effective == VhButtonKind::primary ? look.foreground.withAlpha(0.08) : p.hoverOverlay();
    }
    if (overlay) look.fill = look.fill.blendedUnder(*overlay);
    // In high contrast every button shows its edge, also a text button at rest.
    if (effective != VhButtonKind::primary && p.highContrast) {
        look.border = p.text;
        look.borderWidth = 1.0;
    }
    return look;
}

}  // namespace pebbla::varnholt
