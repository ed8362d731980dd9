#pragma once

#include "data/rows.h"
#include "kits/brisquel/theme/bq_theme.h"

#include <optional>

class QWidget;

namespace pebbla::board {

// The colour a note is drawn in for a brightness: a custom colour is itself, a named colour its shade of
// that brightness, none has none.
std::optional<brisquel::BqColor> noteColorFor(const data::PostItColor& colour,
                                              brisquel::BqBrightness brightness);

// The note's face: its colour in the theme's brightness, else the palette's card colour.
brisquel::BqColor noteBackgroundOf(const brisquel::BqTheme& theme, const data::PostItColor& colour);
brisquel::BqColor noteBackgroundOf(const QWidget* place, const data::PostItColor& colour);

// Hints on a note: the muted text colour on a note without a shade, else the text colour at 85%.
brisquel::BqColor noteSecondaryTextColor(const brisquel::BqPalette& palette,
                                         const std::optional<brisquel::BqColor>& shade);

// The theme inside the editor face and the masked face. Only a custom colour can change it: when the
// palette's background reads better on that colour than its text (WCAG contrast), the palette becomes
// the kit's contrasting-foreground copy for the background colour; otherwise the theme stays as it is.
brisquel::BqTheme themeForNoteColor(const brisquel::BqTheme& theme, const data::PostItColor& colour);

}  // namespace pebbla::board
