/*
 * Checks palette colours token by token against written-out hex values, then the code that derives
 * colours from them. hexOf is the common path: it turns a token name into a token, reads it from a
 * palette and gives its text, so the tables can stay plain strings. The fixed palettes are held
 * against kBuiltIns and the variants against kVariants. Later tests also compare whole palettes,
 * and single channels as doubles where 8-bit text would hide a rounding error. Widgets come in
 * just to show which palette applies at a place in the widget tree.
 */
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_theme.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <cmath>
#include <string>

using namespace pebbla::brisquel;

namespace {

// An unknown name fails the test but does not end it: the empty string returned avoids reading an
// empty optional, and then differs from the expected value too.
std::string hexOf(const BqPalette& p, const std::string& token) {
    const auto t = tokenFromName(token);
    EXPECT_TRUE(t.has_value()) << token;
    return t ? p.token(*t).argbHexText().toStdString() : std::string();
}

// Every token of the three fixed palettes, as tabled (high contrast: the first 26 only are fixed).
struct BuiltInRow {
    // Colours are text as argbHexText gives it: six digits when opaque, and alpha first when not,
    // so #80D9D9D9 is #D9D9D9 at alpha 0x80, 128/255 or about 0.5.
    const char* token;
    const char* light;
    const char* dark;
    const char* highContrast;  // nullptr where the value is this kit's own choice
};
// The last column holds a value in the first 26 rows, background to accentAlt, and nullptr from
// backgroundScrim on. Row order does not affect the checks, as tokens are looked up by name.
const BuiltInRow kBuiltIns[] = {
    {"background", "#FFFFFF", "#0D0D0D", "#FFFFFF"},
    {"chromeAccent", "#0D0D0D", "#0D0D0D", "#000000"},
    {"text", "#222222", "#DDDDDD", "#000000"},
    {"mutedText", "#454545", "#DDDDDD", "#444444"},
    {"inputText", "#222222", "#DDDDDD", "#000000"},
    {"surface", "#F5F5F5", "#171717", "#FFFFFF"},
    {"placeholderText", "#607D8B", "#454545", "#444444"},
    {"card", "#FAFAFA", "#121212", "#FFFFFF"},
    {"icon", "#323232", "#CDCDCD", "#000000"},
    {"buttonForeground", "#171717", "#CDCDCD", "#000000"},
    {"buttonTint", "#80D9D9D9", "#80D9D9D9", "#80D9D9D9"},
    {"buttonBackground", "#F5F5F5", "#171717", "#E0E0E0"},
    {"tint", "#0F000000", "#14FFFFFF", "#0F000000"},
    {"accentStrong", "#000000", "#FFFFFF", "#000000"},
    {"onAccentStrong", "#FFFFFF", "#000000", "#FFFFFF"},
    {"tileBackground", "#F5F5F5", "#171717", "#000000"},
    {"tileHover", "#BFF5F5F5", "#BF171717", "#EFEFEF"},
    {"subtleInk", "#26000000", "#CDCDCD", "#595959"},
    {"accent", "#0D0D0D", "#FFFFFF", "#000000"},
    {"onAccent", "#FFFFFF", "#0D0D0D", "#FFFFFF"},
    {"backgroundAlt", "#FFFFFF", "#0D0D0D", "#FFFFFF"},
    {"divider", "#F5F5F5", "#171717", "#000000"},
    {"surfaceAlt", "#F5F5F5", "#171717", "#F5F5F5"},
    {"surfaceAlt2", "#F5F5F5", "#171717", "#F5F5F5"},
    {"neutralTranslucent", "#40A49F9F", "#40A49F9F", "#767676"},
    {"accentAlt", "#222222", "#FFFFFF", "#000000"},
    {"backgroundScrim", "#80FFFFFF", "#400D0D0D", nullptr},
    {"backgroundAlt2", "#FFFFFF", "#0D0D0D", nullptr},
    {"sheetBackground", "#FFFFFF", "#0D0D0D", nullptr},
    {"sheetHandle", "#F5F5F5", "#171717", nullptr},
    {"segmentBackground", "#66D9D9D9", "#171717", nullptr},
    {"segmentText", "#222222", "#DDDDDD", nullptr},
    {"segmentSelectedBackground", "#222222", "#DDDDDD", nullptr},
    {"segmentSelectedText", "#FFFFFF", "#171717", nullptr},
    {"accentAlt2", "#222222", "#FFFFFF", nullptr},
    {"progressBar", "#222222", "#FFFFFF", nullptr},
    {"toastBackground", "#FAFAFA", "#0D0D0D", nullptr},
    {"toastBorder", "#F5F5F5", "#171717", nullptr},
    {"surfaceAlt3", "#F5F5F5", "#171717", nullptr},
    {"surfaceAlt4", "#F5F5F5", "#171717", nullptr},
    {"borderAlt", "#D9D9D9", "#40A49F9F", nullptr},
    {"iconAlt", "#171717", "#DDDDDD", nullptr},
    {"backgroundScrim2", "#80FFFFFF", "#400D0D0D", nullptr},
    {"backgroundAlt3", "#FFFFFF", "#171717", nullptr},
    {"controlBorder", "#F5F5F5", "#171717", nullptr},
    {"primaryAlt", "#222222", "#DDDDDD", nullptr},
    {"tooltipBackground", "#FAFAFA", "#121212", nullptr},
    {"tooltipBorder", "#FAFAFA", "#121212", nullptr},
    {"switchTrackOn", "#171717", "#DDDDDD", nullptr},
    {"switchTrackOff", "#E1E1E1", "#282828", nullptr},
    {"switchThumb", "#FFFFFF", "#0D0D0D", nullptr},
    {"swatchBorder", "#C8C8C8", "#7D7D7D", nullptr},
    {"dividerStrong", "#F5F5F5", "#323232", nullptr},
    {"textAlt", "#222222", "#FFFFFF", nullptr},
    {"extraPrimary", "#1A1A1A", "#FFFFFF", nullptr},
    {"extraBackground", "#FFFFFF", "#1A1A1A", nullptr},
    {"extraText", "#1A1A1A", "#FFFFFF", nullptr},
    {"extraSurface", "#EEEEEE", "#3A3A3A", nullptr},
    {"extraMuted", "#888888", "#8AFFFFFF", nullptr},
    {"skeletonBase", "#E6E6E6", "#2B2B2B", nullptr},
    {"skeletonHighlight", "#F6F6F6", "#404040", nullptr},
};

TEST(BqPaletteTest, BuiltInAndHighContrastPalettesMatchTheirTables) {
    // A token added to the palette without a row here stops the build, so the table cannot fall
    // behind the token count.
    static_assert(std::size(kBuiltIns) == kBqPaletteTokenCount);
    for (const BuiltInRow& row : kBuiltIns) {
        SCOPED_TRACE(row.token);
        EXPECT_EQ(hexOf(BqPalette::builtInLight(), row.token), row.light);
        EXPECT_EQ(hexOf(BqPalette::builtInDark(), row.token), row.dark);
        // Comparing a std::string with a null char pointer is undefined, so rows without a fixed
        // value must be skipped.
        if (row.highContrast) {
            EXPECT_EQ(hexOf(BqPalette::highContrastPalette(), row.token), row.highContrast);
        }
    }
    EXPECT_FALSE(BqPalette::builtInLight().highContrast);
    EXPECT_FALSE(BqPalette::builtInDark().highContrast);
    EXPECT_TRUE(BqPalette::highContrastPalette().highContrast);
}

TEST(BqPaletteTest, HighContrastChoicesKeepTextLikeTokensBlackAndFillsWhite) {
    // The tokens below have nullptr in the highContrast column of kBuiltIns, so their high
    // contrast values are pinned here: ten that must be black and six that must be white.
    const BqPalette& hc = BqPalette::highContrastPalette();
    for (const char* token : {"segmentText", "toastBorder", "controlBorder", "tooltipBorder", "dividerStrong",
                              "textAlt", "extraText", "progressBar", "switchTrackOn", "swatchBorder"}) {
        EXPECT_EQ(hexOf(hc, token), "#000000") << token;
    }
    for (const char* token : {"sheetBackground", "toastBackground", "tooltipBackground", "switchThumb",
                              "extraBackground", "backgroundAlt3"}) {
        EXPECT_EQ(hexOf(hc, token), "#FFFFFF") << token;
    }
}

// Derived tokens of variants built from the rules alone. The values are the rules worked out in
// double precision, written out with ties rounded away from zero (midnight's border green is 82.5);
// rounding each step to 8 bits would give ocean's switch track #D2DDE4.
struct VariantRow {
    // brightness and variant go to ThemeBuilder::paletteFor as they stand. The pair need not
    // agree, as the ocean row with dark brightness shows.
    BqBrightness brightness;
    BqThemeVariant variant;
    const char* token;
    const char* expected;
};
// Some rows tie tokens together: ocean's buttonTint is its borderAlt #C3D0D9 at alpha 0x80, and
// its chromeAccent equals its accent, while midnight's chromeAccent equals its onAccent #0A1220.
// Others show a value shared with the built-in dark palette, such as midnight's borderAlt
// #40A49F9F and moss's tint #14FFFFFF. The tie at 82.5 becomes 83, the 53 in #465368.
const VariantRow kVariants[] = {
    {BqBrightness::light, BqThemeVariant::ocean, "switchTrackOff", "#D2DCE4"},
    {BqBrightness::light, BqThemeVariant::ocean, "background", "#F6FAFD"},
    {BqBrightness::light, BqThemeVariant::ocean, "accent", "#1D6FB8"},
    {BqBrightness::light, BqThemeVariant::ocean, "accentAlt", "#1D6FB8"},
    {BqBrightness::light, BqThemeVariant::ocean, "onAccent", "#FFFFFF"},
    {BqBrightness::light, BqThemeVariant::ocean, "mutedText", "#4C5D6D"},
    {BqBrightness::light, BqThemeVariant::ocean, "borderAlt", "#C3D0D9"},
    {BqBrightness::light, BqThemeVariant::ocean, "buttonTint", "#80C3D0D9"},
    {BqBrightness::light, BqThemeVariant::ocean, "skeletonBase", "#D4DFE8"},
    {BqBrightness::light, BqThemeVariant::ocean, "skeletonHighlight", "#EAF1F6"},
    {BqBrightness::light, BqThemeVariant::ocean, "chromeAccent", "#1D6FB8"},
    {BqBrightness::light, BqThemeVariant::sage, "switchTrackOff", "#D5DDD1"},
    {BqBrightness::light, BqThemeVariant::mist, "switchTrackOff", "#D7D9DC"},
    {BqBrightness::light, BqThemeVariant::mist, "segmentSelectedText", "#F8F9FA"},
    {BqBrightness::dark, BqThemeVariant::midnight, "onAccent", "#0A1220"},
    {BqBrightness::dark, BqThemeVariant::midnight, "chromeAccent", "#0A1220"},
    {BqBrightness::dark, BqThemeVariant::midnight, "mutedText", "#99A3B2"},
    {BqBrightness::dark, BqThemeVariant::midnight, "swatchBorder", "#465368"},
    {BqBrightness::dark, BqThemeVariant::midnight, "dividerStrong", "#465368"},
    {BqBrightness::dark, BqThemeVariant::midnight, "switchTrackOff", "#2D3A50"},
    {BqBrightness::dark, BqThemeVariant::midnight, "skeletonBase", "#29364C"},
    {BqBrightness::dark, BqThemeVariant::midnight, "skeletonHighlight", "#3E4B60"},
    {BqBrightness::dark, BqThemeVariant::midnight, "borderAlt", "#40A49F9F"},
    {BqBrightness::dark, BqThemeVariant::moss, "switchTrackOff", "#343A2D"},
    {BqBrightness::dark, BqThemeVariant::moss, "textAlt", "#9CB868"},
    {BqBrightness::dark, BqThemeVariant::moss, "tint", "#14FFFFFF"},
    // A light variant asked for with dark brightness still gives its light palette.
    {BqBrightness::dark, BqThemeVariant::ocean, "onAccent", "#FFFFFF"},
    {BqBrightness::light, BqThemeVariant::standard, "mutedText", "#454545"},
    {BqBrightness::dark, BqThemeVariant::standard, "mutedText", "#DDDDDD"},
};

TEST(BqPaletteTest, VariantPalettesFollowTheFactoryRules) {
    for (const VariantRow& row : kVariants) {
        SCOPED_TRACE(memberName(row.variant).toStdString() + "." + row.token);
        EXPECT_EQ(hexOf(ThemeBuilder::paletteFor(row.brightness, row.variant), row.token), row.expected);
    }
}

TEST(BqPaletteTest, StandardVariantIsTheBuiltIn) {
    // Compares the whole palettes. The accent check after it ties the result to a written value,
    // so two palettes that agree on a wrong accent still fail.
    EXPECT_EQ(ThemeBuilder::paletteFor(BqBrightness::light, BqThemeVariant::standard),
              BqPalette::builtInLight());
    EXPECT_EQ(hexOf(BqPalette::builtInLight(), "accent"), "#0D0D0D");
}

TEST(BqPaletteTest, LerpIsExactPerChannelAndSwitchesTheFlagAtHalf) {
    const BqPalette& a = BqPalette::builtInLight();
    const BqPalette& b = BqPalette::highContrastPalette();
    const BqPalette half = a.lerp(&b, 0.5);
    // #222222 halfway to #000000 is 17 = #111111 exactly; mixes of #FFFFFF and #0D0D0D land on .5 steps
    // that a rounded intermediate would shift.
    EXPECT_EQ(half.text.argbHexText(), "#111111");
    // Channels are doubles from 0 to 1. 0xF5 is 245, so half of it is 122.5 of 255; a result
    // stored in 8 bits would be off by half a step, which hex text could not show.
    EXPECT_DOUBLE_EQ(half.text.r, (0x22 / 255.0) / 2);
    EXPECT_DOUBLE_EQ(half.tileBackground.g, (0xF5 / 255.0) / 2);
    // A flag cannot be mixed, so it switches: 0.5 already takes the other palette's true, while
    // 0.49 keeps a's false.
    EXPECT_TRUE(half.highContrast);
    EXPECT_FALSE(a.lerp(&b, 0.49).highContrast);
    // A NaN fraction is neither below nor above 0.5. The flag is expected to come from the other
    // palette, so writing the half test the other way round could change the result.
    EXPECT_TRUE(a.lerp(&b, std::nan("")).highContrast);
    // The ends must equal their palettes as a whole, and with a null target a comes back although
    // the fraction is 0.7.
    EXPECT_EQ(a.lerp(&b, 0.0), a);
    EXPECT_EQ(a.lerp(nullptr, 0.7), a);
    const BqPalette end = a.lerp(&b, 1.0);
    EXPECT_EQ(end, b);
    // Out-of-range fractions clamp the channels.
    EXPECT_EQ(a.lerp(&b, 2.0).text.argbHexText(), "#000000");
}

TEST(BqPaletteTest, DerivedValuesDoubleInHighContrast) {
    const BqPalette& light = BqPalette::builtInLight();
    const BqPalette& hc = BqPalette::highContrastPalette();
    EXPECT_DOUBLE_EQ(light.hoverOverlay().a, 0.06);
    EXPECT_DOUBLE_EQ(hc.hoverOverlay().a, 0.12);
    EXPECT_DOUBLE_EQ(light.pressedOverlay().a, 0.10);
    EXPECT_DOUBLE_EQ(hc.pressedOverlay().a, 0.20);
    // The selection tint does not double as the overlays do: it goes from the accent at 0.12 to
    // the text colour at 0.16.
    EXPECT_EQ(light.selectionTint(), light.accent.withAlpha(0.12));
    EXPECT_EQ(hc.selectionTint(), hc.text.withAlpha(0.16));
    EXPECT_DOUBLE_EQ(light.elevationShadows().front().color.a, 0.16);
    // High contrast hides the shadow through alpha 0 while the list keeps an entry, so front()
    // stays valid.
    EXPECT_DOUBLE_EQ(hc.elevationShadows().front().color.a, 0.0);
    EXPECT_EQ(light.elevationShadows().front().offset, QPointF(0, 4));
    EXPECT_EQ(light.focusRingDecoration().color, light.accent);
    EXPECT_EQ(hc.focusRingDecoration().color, hc.text);
    EXPECT_EQ(light.focusRingDecoration(BqCornerRadii::all(10)).radii, BqCornerRadii::all(10));
    // lerp(#FFFFFF, #222222, 0.5) at alpha 0.3.
    EXPECT_EQ(light.dialogBarrierColor().argbHexText(), "#4D919191");
}

TEST(BqPaletteTest, PaletteOfAPlaceFollowsItsThemeAndTheBuiltIns) {
    QWidget root;
    // Declared after root, child is destroyed first and leaves its parent, so root does not try to
    // delete a stack object.
    QWidget child(&root);
    // No theme anywhere: a light theme without a palette, so the light built-in.
    EXPECT_EQ(BqPalette::of(&child), BqPalette::builtInLight());

    // A theme without a palette of its own: its brightness alone picks the built-in.
    BqTheme dark;
    dark.brightness = BqBrightness::dark;
    BqScopeProvider::on(&root).setTheme(dark);
    EXPECT_EQ(BqPalette::of(&child), BqPalette::builtInDark());

    EXPECT_EQ(hexOf(BqPalette::builtInDark(), "background"), "#0D0D0D");

    // A subtree with its own palette wins over the theme above it.
    const BqPalette sage = ThemeBuilder::paletteFor(BqBrightness::light, BqThemeVariant::sage);
    // The child's theme keeps dark brightness but carries a light palette, so the result shows
    // that an explicit palette outranks the brightness as well.
    BqScopeProvider::on(&child).setTheme(withPalette(dark, sage));
    EXPECT_EQ(BqPalette::of(&child), sage);
    EXPECT_EQ(BqPalette::textColorOf(&child), sage.text);
}

TEST(BqColorTest, HexTextAndContrast) {
    EXPECT_EQ(BqColor::fromRgb24(0x1d6fb8).hexText(), "#1D6FB8");
    // hexText drops the alpha that argbHexText keeps.
    EXPECT_EQ(BqColor::fromArgb32(0x80D9D9D9).hexText(), "#D9D9D9");
    // Lower-case digits are read and come back in capitals. Five digits, or a character outside 0
    // to F, give no colour.
    EXPECT_EQ(BqColor::fromHexText(u"#40a49f9f")->argbHexText(), "#40A49F9F");
    EXPECT_FALSE(BqColor::fromHexText(u"#12345").has_value());
    EXPECT_FALSE(BqColor::fromHexText(u"#GG0000").has_value());
    // (1 + 0.05) / (0 + 0.05) = 21 by the usual relative luminance formula; the small tolerance
    // covers factors that are not exact in binary. Equal colours give the same number above and
    // below, so their ratio is exactly 1.
    EXPECT_NEAR(contrastRatio(BqColor::black(), BqColor::white()), 21.0, 1e-9);
    EXPECT_DOUBLE_EQ(contrastRatio(BqColor::white(), BqColor::white()), 1.0);
}

}  // namespace
