/*
 * Checks how a note's colour turns into its background, its secondary text colour and, where the
 * usual text would read badly, an adjusted theme. The cases run against the built-in light and
 * dark palettes and compare exact colours, so a palette change moves both sides together except
 * where a literal ARGB value is given.
 */
#include "board/dialogs/note_colours.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_theme.h"

#include <gtest/gtest.h>

namespace pebbla::test {
namespace {

using brisquel::BqBrightness;
using brisquel::BqColor;
using brisquel::BqFontFamily;
using brisquel::BqPalette;
using brisquel::BqTheme;
using data::NoteColor;
using data::PostItColor;

// Built afresh on each call, so a test can alter its copy, as the one without a palette does.
BqTheme lightTheme() {
    return brisquel::ThemeBuilder::buildTheme(BqBrightness::light, BqFontFamily::notoSans,
                                              BqPalette::builtInLight());
}
BqTheme darkTheme() {
    return brisquel::ThemeBuilder::buildTheme(BqBrightness::dark, BqFontFamily::notoSans,
                                              BqPalette::builtInDark());
}

TEST(NoteColours, ANamedColourTakesTheShadeOfTheBrightnessAndNoneTheCardColour) {
    const auto yellow = PostItColor::named(NoteColor::yellow);
    const auto lightShade = BqColor::fromQColor(*yellow.colorFor(data::Brightness::light));
    const auto darkShade = BqColor::fromQColor(*yellow.colorFor(data::Brightness::dark));
    // Without this check the next two could pass even if the brightness were ignored.
    EXPECT_NE(lightShade, darkShade);
    EXPECT_EQ(board::noteBackgroundOf(lightTheme(), yellow), lightShade);
    EXPECT_EQ(board::noteBackgroundOf(darkTheme(), yellow), darkShade);
    EXPECT_EQ(board::noteBackgroundOf(lightTheme(), PostItColor()), BqPalette::builtInLight().card);
    EXPECT_EQ(board::noteBackgroundOf(darkTheme(), PostItColor()), BqPalette::builtInDark().card);
    // A custom colour is itself in both brightnesses.
    const auto custom = PostItColor::custom(0xFF123456u);
    EXPECT_EQ(board::noteBackgroundOf(lightTheme(), custom).argb32(), 0xFF123456u);
    EXPECT_EQ(board::noteBackgroundOf(darkTheme(), custom).argb32(), 0xFF123456u);
    // No colour gives no shade at all; the card colour is a fallback that belongs to
    // `noteBackgroundOf`.
    EXPECT_EQ(board::noteColorFor(PostItColor(), BqBrightness::dark), std::nullopt);
}

TEST(NoteColours, HintsAreMutedWithoutAShadeAndTheTextAtEightyFivePercentOnOne) {
    const auto& palette = BqPalette::builtInLight();
    // The shade merely switches the rule here: absent gives the palette's muted text, present
    // gives its text colour at 85% opacity.
    EXPECT_EQ(board::noteSecondaryTextColor(palette, std::nullopt), palette.mutedText);
    EXPECT_EQ(board::noteSecondaryTextColor(palette, BqColor::fromArgb32(0xFFFFF3A6u)),
              palette.text.withAlpha(0.85));
}

// A pastel is left alone in light but changes the dark theme, and near-black does the opposite.
// Named colours already have a shade per brightness, so they leave the theme as it was.
TEST(NoteColours, OnlyACustomColourThatReadsBadlyChangesTheTheme) {
    struct Case {
        const char* name;
        BqTheme theme;
        PostItColor colour;
        bool changed;
    };
    BqTheme bare = lightTheme();
    // A theme without a palette has no colours to swap and must come back without one, even for
    // near-black.
    bare.palette.reset();
    const Case cases[] = {
        {"near-black in light", lightTheme(), PostItColor::custom(0xFF101010u), true},
        {"pastel in light", lightTheme(), PostItColor::custom(0xFFFFF3A6u), false},
        {"pastel in dark", darkTheme(), PostItColor::custom(0xFFFFF3A6u), true},
        {"near-black in dark", darkTheme(), PostItColor::custom(0xFF101010u), false},
        {"named blue in dark", darkTheme(), PostItColor::named(NoteColor::blue), false},
        {"none in light", lightTheme(), PostItColor(), false},
        {"no kit palette", bare, PostItColor::custom(0xFF101010u), false},
    };
    for (const auto& c : cases) {
        const BqTheme result = board::themeForNoteColor(c.theme, c.colour);
        // Fatal on purpose: past this point both themes have a palette or both lack one, so the
        // dereferences below are valid.
        ASSERT_EQ(result.palette.has_value(), c.theme.palette.has_value()) << c.name;
        if (!c.changed) {
            if (c.theme.palette) EXPECT_EQ(*result.palette, *c.theme.palette) << c.name;
            continue;
        }
        // The text takes the palette's background colour, the hints 85% of it.
        EXPECT_EQ(result.palette->text, c.theme.palette->background) << c.name;
        EXPECT_EQ(result.palette->mutedText, c.theme.palette->background.withAlpha(0.85)) << c.name;
        // Reading `customArgb()` without a check holds because each case marked as changed uses a
        // custom colour.
        EXPECT_EQ(board::noteSecondaryTextColor(*result.palette, BqColor::fromArgb32(*c.colour.customArgb())),
                  c.theme.palette->background.withAlpha(0.85))
            << c.name;
        // Only text colours are swapped here; the theme still counts as light or dark as before.
        EXPECT_EQ(result.brightness, c.theme.brightness) << c.name;
    }
}

}  // namespace
}  // namespace pebbla::test
