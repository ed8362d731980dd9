#pragma once

#include "kits/brisquel/theme/bq_palette.h"
#include "kits/varnholt/controls/vh_interactive.h"
#include "kits/varnholt/vh_enums.h"

#include <optional>

namespace pebbla::varnholt {

// The colours a text button draws for its kind and interaction states: the fill (the state overlay
// already blended over the base fill), the label and icon colour, and an optional border.
struct VhButtonLook {
    brisquel::BqColor fill;
    brisquel::BqColor foreground;
    std::optional<brisquel::BqColor> border;
    double borderWidth = 0;
};

// A default button draws as primary whatever its kind. In high contrast the palette's tile colour is
// black, which would put a secondary button's black label on black: the secondary button is then drawn
// on the window background with a 1 px border in the text colour instead.
VhButtonLook buttonLook(const brisquel::BqPalette& palette, VhButtonKind kind, bool isDefault,
                        VhInteractionStates states);

}  // namespace pebbla::varnholt
