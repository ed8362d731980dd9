/*
 * Turns a note's stored colour into the colours it is drawn with. noteColorFor() finds the shade
 * for a brightness; the background and theme functions build on it and fall back to the theme's
 * own values.
 */
#include "board/dialogs/note_colours.h"

#include "kits/brisquel/scope/bq_scope.h"

namespace pebbla::board {

using brisquel::BqBrightness;
using brisquel::BqColor;

std::optional<BqColor> noteColorFor(const data::PostItColor& colour, BqBrightness brightness) {
    const auto shade =
        colour.colorFor(brightness == BqBrightness::dark ? data::Brightness::dark : data::Brightness::light);
    if (!shade) return std::nullopt;
    return BqColor::fromQColor(*shade);
}

BqColor noteBackgroundOf(const brisquel::BqTheme& theme, const data::PostItColor& colour) {
    if (const auto shade = noteColorFor(colour, theme.brightness)) return *shade;
    // A theme without a palette has no card colour to offer, so its scaffold background stands in.
    return theme.palette ? theme.palette->card : theme.scaffoldBackground;
}

BqColor noteBackgroundOf(const QWidget* place, const data::PostItColor& colour) {
    return noteBackgroundOf(brisquel::BqScope::themeOf(place), colour);
}

BqColor noteSecondaryTextColor(const brisquel::BqPalette& palette, const std::optional<BqColor>& shade) {
    if (!shade) return palette.mutedText;
    return palette.text.withAlpha(0.85);
}

brisquel::BqTheme themeForNoteColor(const brisquel::BqTheme& theme, const data::PostItColor& colour) {
    // This test also guards the palette, which is dereferenced below.
    if (!theme.palette || !colour.isCustom()) return theme;
    const auto custom = noteColorFor(colour, theme.brightness);
    const BqColor chosen = brisquel::readableTextOn(*theme.palette, custom);
    // When the text colour already wins, the given theme is returned unchanged and no contrasting
    // palette is built.
    if (chosen == theme.palette->text) return theme;
    return brisquel::withPalette(theme,
                                 brisquel::paletteOnNoteColour(*theme.palette, custom, theme.brightness));
}

}  // namespace pebbla::board
