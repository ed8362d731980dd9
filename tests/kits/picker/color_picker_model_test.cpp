/*
 * Tests the colour picker's logic without any widgets: reading and writing hex text, HSV and HSL
 * conversion, the picker model with its favourites, the stored colour lists, and the chooser's
 * rows. Most tests walk a table of inputs and compare hex strings. Model tests use a Recorder,
 * whose callbacks note the reported colours, sources and favourite lists, so a test can also tell
 * when nothing was reported.
 */
#include "kits/brisquel/picker/bq_color_picker_model.h"
#include "kits/brisquel/picker/bq_color_swatch.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pebbla::brisquel;

namespace {

// The optional is dereferenced unchecked, so the text must be a valid colour; it is meant for the
// literals in these tests.
BqColor hex(const char* text) {
    return *BqColor::fromHexText(QString::fromLatin1(text));
}

// Turns a missing colour into "none", so that tables can list accepted and rejected input in the
// same column.
std::string hexOf(const std::optional<BqColor>& c) {
    return c ? c->hexText().toStdString() : "none";
}

// Strings make a failed comparison readable, but hexText leaves out the alpha. Two lists that
// differ just in transparency compare equal here, so alpha needs a check of its own.
std::vector<std::string> hexList(const std::vector<BqColor>& colors) {
    std::vector<std::string> out;
    for (const auto& c : colors) out.push_back(c.hexText().toStdString());
    return out;
}

// Starts at #100000 and goes on with #110203, #120406 and so on. The sequence does not depend on
// count, so a short list is the beginning of a longer one, which the tests for cut lists rely on.
std::vector<BqColor> distinctColors(int count) {
    std::vector<BqColor> out;
    for (int i = 0; i < count; ++i)
        out.push_back(BqColor::fromRgb24(0x100000u + static_cast<quint32>(i) * 0x010203u));
    return out;
}

// ---- hex text ----------------------------------------------------------------------------------

struct ParseCase {
    const char* text;
    const char* expected;  // "none" for no colour
};

TEST(ParseHexColor, LenientEntryForms) {
    // Blanks at the ends and "#" in any place are dropped, and what remains must be exactly three
    // or six hex digits. "a#b#c" becomes "abc" and then #AABBCC, while "12 34 56" fails because
    // inner blanks stay. "0x1234" and "+12345" have six characters and would slip through a check
    // of length alone or a lenient number parser.
    const ParseCase cases[] = {
        {"#abc", "#AABBCC"},   {"abc", "#AABBCC"},     {"  #A1b2C3 \t", "#A1B2C3"}, {"##a1b2c3", "#A1B2C3"},
        {"a#b#c", "#AABBCC"},  {"#000000", "#000000"}, {"ffffff", "#FFFFFF"},       {"#abcd", "none"},
        {"", "none"},          {"#", "none"},          {"#12345", "none"},          {"#1234567", "none"},
        {"#abcdef80", "none"}, {"ggg000", "none"},     {"12 34 56", "none"},        {"0x1234", "none"},
        {"+12345", "none"},    {"#ab", "none"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hexOf(parseHexColor(QString::fromUtf8(c.text))), c.expected)
            << "input: \"" << c.text << '"';
    }
    // Digits of other scripts are not hex digits.
    EXPECT_FALSE(parseHexColor(QStringLiteral("\u0661\u0662\u0663\u0664\u0665\u0666")));
    // Full-width a, b and c: folded to ASCII they would read as #AABBCC, so the parser must
    // compare the characters as they stand.
    EXPECT_FALSE(parseHexColor(QStringLiteral("\uFF41\uFF42\uFF43")));
}

TEST(ParseHexColor, ResultIsOpaque) {
    const auto c = parseHexColor(u"#102030");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->alpha8(), 255);
}

TEST(ParseStoredHexColor, AcceptsOnlyTheStoredForm) {
    // Here the form is fixed at "#" and six hex digits, in either case, with no trimming and no
    // short form. "##ABCDE" has the right length, so the characters after the first need checking
    // too.
    const ParseCase cases[] = {
        {"#AABBCC", "#AABBCC"}, {"#a1b2c3", "#A1B2C3"}, {"AABBCC", "none"},    {"#ABC", "none"},
        {" #AABBCC", "none"},   {"#AABBCC ", "none"},   {"#AABBCCDD", "none"}, {"#GGGGGG", "none"},
        {"##ABCDE", "none"},    {"", "none"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hexOf(parseStoredHexColor(QString::fromUtf8(c.text))), c.expected)
            << "input: \"" << c.text << '"';
    }
}

TEST(HexText, FormatsUpperCaseZeroPaddedWithoutAlpha) {
    // The half-transparent red prints as plain #FF0000: the alpha is dropped, not blended. The
    // leading zeros must stay, or the text could not be read back.
    const std::pair<BqColor, const char*> cases[] = {
        {BqColor::black(), "#000000"},
        {BqColor::white(), "#FFFFFF"},
        {BqColor::fromRgb24(0x0A0B0C), "#0A0B0C"},
        {BqColor::fromArgb32(0x80FF0000), "#FF0000"},
        {BqColor::fromRgb24(0x00ABCD), "#00ABCD"},
    };
    for (const auto& [color, expected] : cases) EXPECT_EQ(color.hexText().toStdString(), expected);
}

TEST(HexFieldInput, FiltersCharactersAndLength) {
    // Keeps hex digits and "#", drops the rest and cuts the result at seven characters. The
    // dropped ones do not count: "  #12 34 56 78" still yields "#123456". Case and repeated "#"
    // are left as typed, since the lenient parser copes with both.
    const std::pair<const char*, const char*> cases[] = {
        {"#abc", "#abc"},
        {"#aBc!x12", "#aBc12"},
        {"#AABBCC", "#AABBCC"},
        {"#AABBCCD", "#AABBCC"},  // an eighth character cannot be typed
        {"  #12 34 56 78", "#123456"},
        {"zz", ""},
        {"##1", "##1"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(filterHexFieldInput(QString::fromUtf8(in)).toStdString(), out) << in;
}

// ---- HSV and HSL ------------------------------------------------------------------------------

struct HsvCase {
    const char* hex;
    double hue, saturation, value;
};

TEST(Hsv, FromColorAtTheEdges) {
    // Greys have neither hue nor saturation, and both are set to 0. #FF0001 lies just below a full
    // turn: 60 * (0 - 1) / 255 is about -0.24, which wraps to about 359.76.
    const HsvCase cases[] = {
        {"#FF0000", 0, 1, 1},           {"#FFFF00", 60, 1, 1},
        {"#00FF00", 120, 1, 1},         {"#00FFFF", 180, 1, 1},
        {"#0000FF", 240, 1, 1},         {"#FF00FF", 300, 1, 1},
        {"#000000", 0, 0, 0},           {"#FFFFFF", 0, 0, 1},
        {"#808080", 0, 0, 128 / 255.0}, {"#FF0001", 360 - 60.0 / 255, 1, 1},
        {"#010000", 0, 1, 1 / 255.0},
    };
    for (const auto& c : cases) {
        const BqHsv hsv = BqHsv::fromColor(hex(c.hex));
        EXPECT_NEAR(hsv.hue, c.hue, 1e-9) << c.hex;
        EXPECT_NEAR(hsv.saturation, c.saturation, 1e-9) << c.hex;
        EXPECT_NEAR(hsv.value, c.value, 1e-9) << c.hex;
        // Hue lies in [0, 360), so red has a single form, 0, and never 360.
        EXPECT_LT(hsv.hue, 360.0);
        EXPECT_EQ(hsv.toColor().hexText().toStdString(), c.hex);
    }
}

TEST(Hsv, ToColorWrapsAndClamps) {
    // Hue wraps while saturation and value are clamped: -120 becomes 240, 840 becomes 120, and a
    // saturation of 2 counts as 1. A NaN hue counts as 0. Channels are rounded, so hue 30 gives
    // green 127.5, which becomes 128 or 80 in hex, and 359.9 leaves a blue of about 0.4, which
    // becomes 0.
    const std::pair<BqHsv, const char*> cases[] = {
        {{359.9, 1, 1}, "#FF0000"},     {{360, 1, 1}, "#FF0000"},   {{-120, 1, 1}, "#0000FF"},
        {{720 + 120, 1, 1}, "#00FF00"}, {{30, 2, 1}, "#FF8000"},    {{30, 1, -1}, "#000000"},
        {{NAN, 1, 1}, "#FF0000"},       {{200, 0, 0.5}, "#808080"},
    };
    for (const auto& [hsv, expected] : cases) {
        EXPECT_EQ(hsv.toColor().hexText().toStdString(), expected) << hsv.hue << ' ' << hsv.saturation;
        EXPECT_EQ(hsv.toColor().alpha8(), 255);
    }
}

// Every 8-bit colour on a coarse grid (edges included) survives RGB -> HSV -> RGB and RGB -> HSL -> RGB.
TEST(Hsv, RoundTripsOverAGrid) {
    // Ten steps per channel give 1000 colours, with neighbours at both ends and around the middle,
    // where a rounding error would show first. ASSERT stops at the first mismatch instead of
    // printing hundreds.
    const int steps[] = {0, 1, 2, 15, 64, 127, 128, 200, 254, 255};
    for (int r : steps) {
        for (int g : steps) {
            for (int b : steps) {
                const BqColor c = BqColor::fromArgb8(255, r, g, b);
                ASSERT_EQ(BqHsv::fromColor(c).toColor(), c) << c.hexText().toStdString();
                ASSERT_EQ(BqHsl::fromColor(c).toColor(), c) << c.hexText().toStdString();
            }
        }
    }
}

// ---- the model: colour ------------------------------------------------------------------------

struct Recorder {
    // Grows in step with sources: the same index in both belongs to the same report.
    std::vector<std::string> colors;
    std::vector<std::optional<QString>> sources;
    std::vector<std::vector<std::string>> favoriteReports;

    // The callbacks capture this, so the Recorder has to outlive the model and must not be moved.
    // The tests therefore declare it first.
    BqColorPickerModel make(const char* initial, std::vector<BqColor> favorites = {}) {
        return BqColorPickerModel(
            hex(initial), favorites,
            [this](const BqColor& c, const std::optional<QString>& s) {
                colors.push_back(c.hexText().toStdString());
                sources.push_back(s);
            },
            [this](const std::vector<BqColor>& f) { favoriteReports.push_back(hexList(f)); });
    }
};

TEST(ColorPickerFormat, NamesAndTabs) {
    QStringList forms, tabs;
    for (BqColorPickerFormat f : kBqColorPickerFormats) {
        // The order of kBqColorPickerFormats is also the order of the tabs, so both lists are
        // compared in sequence.
        forms << toString(f);
        tabs << tabLabel(f);
    }
    EXPECT_EQ(
        forms,
        (QStringList{QStringLiteral("BqColorPickerFormat.hex"), QStringLiteral("BqColorPickerFormat.rgb"),
                     QStringLiteral("BqColorPickerFormat.hsb"), QStringLiteral("BqColorPickerFormat.hsl")}));
    EXPECT_EQ(tabs, (QStringList{QStringLiteral("HEX"), QStringLiteral("RGB"), QStringLiteral("HSB"),
                                 QStringLiteral("HSL")}));
    EXPECT_EQ(toString(BqColorSwatchShape::roundedSquare),
              QStringLiteral("BqColorSwatchShape.roundedSquare"));
    EXPECT_EQ(toString(BqColorSwatchSize::m), QStringLiteral("BqColorSwatchSize.m"));
}

TEST(ColorPickerModel, StartsOpaqueInHexWithoutSource) {
    // The colour comes in with an alpha of 0x40, and the model makes it opaque from the start.
    BqColorPickerModel model(BqColor::fromArgb32(0x40336699), {});
    EXPECT_EQ(model.hexText(), QStringLiteral("#336699"));
    EXPECT_EQ(model.color().alpha8(), 255);
    EXPECT_EQ(model.format(), BqColorPickerFormat::hex);
    EXPECT_FALSE(model.source());
}

TEST(ColorPickerModel, TypingIntoTheHexField) {
    Recorder rec;
    auto model = rec.make("#112233");
    // Each step is the field's whole text after one key.
    const std::pair<const char*, bool> steps[] = {
        {"#", false},     {"#a", false},     {"#ab", false},    {"#abc", true},
        {"#abcd", false}, {"#abcde", false}, {"#abcdef", true}, {"#ABCDEF", false},
    };
    for (const auto& [text, changes] : steps)
        EXPECT_EQ(model.hexEdited(QString::fromLatin1(text)), changes) << text;
    EXPECT_EQ(rec.colors, (std::vector<std::string>{"#AABBCC", "#ABCDEF"}));
}

TEST(ColorPickerModel, GreysAndBlackKeepTheHue) {
    Recorder rec;
    auto model = rec.make("#00FF00");
    model.setColor(hex("#808080"));
    // A grey has no hue of its own and would convert to 0. The model keeps the previous 120, so
    // the hue thumb does not jump to red.
    EXPECT_DOUBLE_EQ(model.hsv().hue, 120);
    EXPECT_EQ(model.hexText(), QStringLiteral("#808080"));

    model.setColor(hex("#0000FF"));
    model.setColor(BqColor::black());
    EXPECT_DOUBLE_EQ(model.hsv().hue, 240);
    EXPECT_EQ(model.hexText(), QStringLiteral("#000000"));
    // Dragging to the top-right corner of the area brings the blue back.
    model.pickInArea(300, 0, 300, 200);
    // Full saturation and value combine with the kept hue of 240. Had black reset the hue to 0,
    // this would be red.
    EXPECT_EQ(model.hexText(), QStringLiteral("#0000FF"));

    // A coloured pick takes its own hue.
    model.setColor(hex("#FF8000"));
    // 60 * 128 / 255 is about 30.1176.
    EXPECT_NEAR(model.hsv().hue, 30.1176, 1e-3);
}

TEST(ColorPickerModel, AreaAndHuePicks) {
    struct AreaCase {
        double x, y;
        double saturation, value;
    };
    // Saturation is x / width and value is 1 - y / height, so (150, 50) in 300 by 200 gives 0.5
    // and 0.75. Positions outside are held to the edge, as happens when a drag leaves the area.
    const AreaCase area[] = {
        {0, 0, 0, 1}, {300, 200, 1, 0}, {150, 50, 0.5, 0.75}, {-20, -20, 0, 1}, {900, 900, 1, 0},
    };
    BqColorPickerModel model(hex("#FF0000"), {});
    for (const auto& c : area) {
        model.pickInArea(c.x, c.y, 300, 200);
        EXPECT_DOUBLE_EQ(model.hsv().saturation, c.saturation) << c.x << ',' << c.y;
        EXPECT_DOUBLE_EQ(model.hsv().value, c.value) << c.x << ',' << c.y;
        EXPECT_DOUBLE_EQ(model.hsv().hue, 0);
    }
    // The position is scaled to 359.9 rather than 360: 150 of 300 gives 179.95. A full 360 would
    // equal 0 and send the thumb from the right end back to the left.
    const std::pair<double, double> hue[] = {{0, 0}, {300, 359.9}, {150, 179.95}, {-5, 0}, {1000, 359.9}};
    for (const auto& [x, expected] : hue) {
        model.pickHue(x, 300);
        EXPECT_DOUBLE_EQ(model.hsv().hue, expected) << x;
    }
    model.setHsv({90, 0.25, 0.5});
    // The inverse of the pick: 0.25 * 300 = 75 across, and (1 - 0.5) * 200 = 100 down.
    EXPECT_EQ(model.areaThumb(300, 200), QPointF(75, 100));
    EXPECT_DOUBLE_EQ(model.hueThumbX(360), 90);
}

TEST(ColorPickerModel, AccessibilitySteps) {
    BqColorPickerModel model(hex("#000000"), {});
    // A hue step is 5 degrees and wraps: 357 + 5 = 362 becomes 2, and 2 - 5 = -3 becomes 357.
    // Brightness stops at its ends instead, so 0.98 goes to 1 and 0.02 goes to 0.
    model.setHsv({357, 1, 0.98});
    model.stepBrightness(+1);
    EXPECT_DOUBLE_EQ(model.hsv().value, 1.0);
    model.stepHue(+1);
    EXPECT_DOUBLE_EQ(model.hsv().hue, 2);
    model.stepHue(-1);
    EXPECT_DOUBLE_EQ(model.hsv().hue, 357);
    model.setHsv({10, 0.5, 0.02});
    model.stepBrightness(-1);
    EXPECT_DOUBLE_EQ(model.hsv().value, 0.0);
    // 359.6 rounds to 360, which has to be shown as 0, so the wrap comes after the rounding.
    model.setHsv({359.6, 0.333, 0.666});
    EXPECT_EQ(model.hueDegrees(), 0);
    EXPECT_EQ(model.saturationPercent(), 33);
    EXPECT_EQ(model.brightnessPercent(), 67);
}

struct ChannelCase {
    BqColorPickerFormat format;
    std::array<const char*, 3> texts;
    const char* expected;  // resulting colour; "same" when nothing changes
};

TEST(ColorPickerModel, ChannelEntries) {
    using F = BqColorPickerFormat;
    // Numbers beyond their range are clamped, except hue, which wraps: red 300 becomes 255,
    // saturation 200 becomes 100, and hue 480 becomes 120. One empty or unreadable field makes the
    // whole entry count for nothing. The hex format reads its three channels as RGB. A brightness
    // of 50 % gives 127.5, rounded to 128, hence #008000.
    const ChannelCase cases[] = {
        {F::rgb, {"300", "0", "0"}, "#FF0000"},
        {F::rgb, {"18", "52", "86"}, "#123456"},
        {F::rgb, {"", "0", "0"}, "same"},
        {F::rgb, {"17", "34", "51"}, "same"},  // the current colour
        {F::hex, {"0", "0", "255"}, "#0000FF"},
        {F::hsb, {"360", "100", "100"}, "#FF0000"},  // hue 360 is hue 0
        {F::hsb, {"120", "200", "50"}, "#008000"},
        {F::hsb, {"240", "100", "x"}, "same"},
        {F::hsl, {"240", "100", "50"}, "#0000FF"},
        {F::hsl, {"480", "100", "25"}, "#008000"},
        {F::hsl, {"0", "0", "100"}, "#FFFFFF"},
    };
    for (const auto& c : cases) {
        // A new model for each row, so that "same" can be compared with the starting colour.
        Recorder rec;
        auto model = rec.make("#112233");
        model.setFormat(c.format);
        model.channelsEdited({QString::fromLatin1(c.texts[0]), QString::fromLatin1(c.texts[1]),
                              QString::fromLatin1(c.texts[2])});
        const std::string expected = std::string(c.expected) == "same" ? "#112233" : c.expected;
        EXPECT_EQ(model.hexText().toStdString(), expected)
            << toString(c.format).toStdString() << ' ' << c.texts[0];
    }
    // HSB sets the hue as typed even for a grey.
    BqColorPickerModel model(hex("#FF0000"), {});
    model.setFormat(BqColorPickerFormat::hsb);
    model.channelsEdited({QStringLiteral("200"), QStringLiteral("0"), QStringLiteral("50")});
    // With a saturation of 0 the colour is a plain grey, so the 200 can have come just from the
    // typed field.
    EXPECT_DOUBLE_EQ(model.hsv().hue, 200);
}

TEST(ColorPickerModel, ChannelValuesPerFormat) {
    using F = BqColorPickerFormat;
    // The channels are 127.5 and about 64, shown as 128, 64 and 64. In HSL the lightness is (0.5 +
    // 0.25) / 2 = 37.5 %, rounded to 38, and the saturation 0.25 / 0.75, rounded to 33. The hue of
    // 359.7 rounds up to 360 and shows as 0.
    const BqHsv hsv{359.7, 0.5, 0.5};  // #804040
    EXPECT_EQ(channelValues(F::hex, hsv), (std::array<int, 3>{128, 64, 64}));
    EXPECT_EQ(channelValues(F::rgb, hsv), (std::array<int, 3>{128, 64, 64}));
    EXPECT_EQ(channelValues(F::hsb, hsv), (std::array<int, 3>{0, 50, 50}));
    EXPECT_EQ(channelValues(F::hsl, hsv), (std::array<int, 3>{0, 33, 38}));
    // The stored hue stands in HSL too, also for a grey whose own hue would be 0.
    EXPECT_EQ(channelValues(F::hsl, BqHsv{200, 0, 0.5}), (std::array<int, 3>{200, 0, 50}));
    // The largest hue on display is 359, though a typed 360 is accepted and wraps to 0.
    EXPECT_EQ(channelSpecs(F::hsb)[0].maximum, 359);
    EXPECT_EQ(channelSpecs(F::hsl)[2].label, QStringLiteral("L"));
    EXPECT_EQ(channelSpecs(F::hsb)[0].suffix, QStringLiteral("\u00B0"));
    EXPECT_TRUE(channelSpecs(F::rgb)[1].suffix.isEmpty());
    // Up to four digits and nothing else. Leading zeros are fine, and values above the maximum are
    // dealt with when the entry is applied.
    EXPECT_TRUE(isChannelFieldText(u"0123"));
    EXPECT_FALSE(isChannelFieldText(u"12345"));
    EXPECT_FALSE(isChannelFieldText(u"-1"));
}

TEST(ColorPickerModel, ReportsColourAndSource) {
    Recorder rec;
    auto model = rec.make("#112233");
    model.setColor(hex("#445566"), QStringLiteral("swatch"));
    // The source belongs to a single change: this one names none, so "swatch" must not carry over
    // into its report.
    model.setHsv({0, 1, 1});
    ASSERT_EQ(rec.colors, (std::vector<std::string>{"#445566", "#FF0000"}));
    EXPECT_EQ(rec.sources[0], QStringLiteral("swatch"));
    EXPECT_FALSE(rec.sources[1]);
}

// ---- the model: favourites --------------------------------------------------------------------

TEST(ColorPickerFavorites, AddPutsCurrentFirstOnce) {
    Recorder rec;
    auto model = rec.make("#112233");
    EXPECT_EQ(model.favoritesHint(), BqFavoritesHint::empty);
    EXPECT_TRUE(model.addCurrentToFavorites());
    // Adding is refused because the current colour is already in the list, although there is
    // plenty of room.
    EXPECT_FALSE(model.canAddFavorite());
    EXPECT_FALSE(model.addCurrentToFavorites());
    model.setColor(hex("#445566"));
    EXPECT_TRUE(model.addCurrentToFavorites());
    EXPECT_EQ(model.favoritesHint(), BqFavoritesHint::normal);
    // Two reports for three attempts: the refused one sends nothing. A report holds the whole
    // list, newest first, not just the change.
    EXPECT_EQ(rec.favoriteReports,
              (std::vector<std::vector<std::string>>{{"#112233"}, {"#445566", "#112233"}}));
}

TEST(ColorPickerFavorites, LimitOfSixteen) {
    Recorder rec;
    // Fifteen colours and the white one make sixteen, the limit.
    auto model = rec.make("#FFFFFF", distinctColors(15));
    EXPECT_TRUE(model.canAddFavorite());
    EXPECT_TRUE(model.addCurrentToFavorites());
    EXPECT_EQ(model.favorites().size(), 16u);
    EXPECT_EQ(model.favoritesHint(), BqFavoritesHint::full);

    // A colour that is not in the list yet, so the refusals below come from the limit and not from
    // a duplicate.
    model.setColor(hex("#000001"));
    EXPECT_FALSE(model.canAddFavorite());
    EXPECT_FALSE(model.addCurrentToFavorites());
    // Neither the list given at the start nor the refused attempt was reported.
    EXPECT_EQ(rec.favoriteReports.size(), 1u);

    EXPECT_TRUE(model.removeFavorite(QStringLiteral("#FFFFFF")));
    EXPECT_EQ(model.favoritesHint(), BqFavoritesHint::normal);
    EXPECT_TRUE(model.canAddFavorite());
    EXPECT_TRUE(model.addCurrentToFavorites());
    EXPECT_EQ(model.favorites().front().hexText(), QStringLiteral("#000001"));
}

TEST(ColorPickerFavorites, RemoveAndCheckMark) {
    Recorder rec;
    auto model = rec.make("#445566", {hex("#112233"), hex("#445566")});
    EXPECT_EQ(model.checkedFavorite(), 1);
    // The colour stays the same, but its source changes, and that alone takes the check mark away.
    model.setColor(hex("#445566"), QStringLiteral("tag"));
    EXPECT_EQ(model.checkedFavorite(), std::nullopt);  // a tagged change shows no check mark
    model.setColor(hex("#112233"));
    EXPECT_EQ(model.checkedFavorite(), 0);

    EXPECT_TRUE(model.removeFavorite(QStringLiteral("#112233")));
    EXPECT_EQ(hexList(model.favorites()), (std::vector<std::string>{"#445566"}));
    // The current colour is still #112233, which has just left the list.
    EXPECT_EQ(model.checkedFavorite(), std::nullopt);
    EXPECT_FALSE(model.removeFavorite(QStringLiteral("#112233")));
    EXPECT_EQ(rec.favoriteReports.back(), (std::vector<std::string>{"#445566"}));
}

TEST(ColorPickerFavorites, OwnerListsAreNormalised) {
    // An over-long list with duplicates and translucent colours, as another device might write it.
    std::vector<BqColor> handed = {BqColor::fromArgb32(0x80112233), hex("#112233"), hex("#112233")};
    // The first three entries are one colour once the alpha is ignored. With these there are 31
    // different ones, of which 16 are kept.
    for (const auto& c : distinctColors(30)) handed.push_back(c);
    BqColorPickerModel model(hex("#000000"), handed);
    EXPECT_EQ(model.favorites().size(), 16u);
    // Compares the colour itself, so it also shows that the translucent first entry was made
    // opaque.
    EXPECT_EQ(model.favorites().front(), hex("#112233"));
    EXPECT_EQ(model.favoritesHint(), BqFavoritesHint::full);
    EXPECT_FALSE(model.canAddFavorite());

    model.replaceFavorites({hex("#000000"), hex("#000000")});
    EXPECT_EQ(hexList(model.favorites()), (std::vector<std::string>{"#000000"}));
    EXPECT_FALSE(model.canAddFavorite());  // the current colour is already there
}

// ---- synced lists -----------------------------------------------------------------------------

TEST(SyncedColorLists, MalformedEntriesAreDropped) {
    // Entries are read in the strict stored form, and duplicates are found by colour, so "#ff0000"
    // repeats "#FF0000". "#00FF00 " fails for its trailing blank; the green in the result comes
    // from the later "#00ff00".
    const QStringList stored = {
        QStringLiteral("#FF0000"),
        QStringLiteral("red"),
        QStringLiteral("#ff0000"),
        QStringLiteral("#00FF00 "),
        QStringLiteral("#0000FF80"),
        QStringLiteral(""),
        QStringLiteral("#ABC"),
        QStringLiteral("#00ff00"),
        QStringLiteral("0000FF"),
        QStringLiteral("#0000ff"),
        QStringLiteral("#\u0661\u0662\u0663\u0664\u0665\u0666"),
    };
    EXPECT_EQ(hexList(normalizeFavoriteColors(stored)),
              (std::vector<std::string>{"#FF0000", "#00FF00", "#0000FF"}));
    EXPECT_TRUE(normalizeFavoriteColors({}).empty());
}

TEST(SyncedColorLists, OverLongListsAreCut) {
    const auto many = storedColorList(distinctColors(10000));
    const auto favorites = normalizeFavoriteColors(many);
    ASSERT_EQ(favorites.size(), 16u);
    EXPECT_EQ(hexList(favorites), hexList(std::vector<BqColor>(distinctColors(16))));
    EXPECT_EQ(normalizeRecentColors(many).size(), 8u);

    // Duplicates do not use up the limit.
    QStringList repeated;
    // Twenty copies are more than the limit of sixteen. Cutting the list before removing
    // duplicates would leave one colour, so the limit has to count distinct ones.
    for (int i = 0; i < 20; ++i) repeated.append(QStringLiteral("#123456"));
    repeated.append(storedColorList(distinctColors(20)));
    const auto mixed = normalizeFavoriteColors(repeated);
    ASSERT_EQ(mixed.size(), 16u);
    EXPECT_EQ(mixed.front().hexText(), QStringLiteral("#123456"));
    EXPECT_EQ(mixed[1], distinctColors(1)[0]);
}

TEST(SyncedColorLists, StoredFormRoundTrips) {
    const std::vector<BqColor> colors = {hex("#0A0B0C"), hex("#FFFFFF")};
    EXPECT_EQ(storedColorList(colors), (QStringList{QStringLiteral("#0A0B0C"), QStringLiteral("#FFFFFF")}));
    // The stored form has no alpha, so the round trip holds for opaque colours like these.
    EXPECT_EQ(normalizeFavoriteColors(storedColorList(colors)), colors);
}

TEST(RecentColors, PushMovesToFrontAndCuts) {
    const auto eight = distinctColors(8);
    struct PushCase {
        std::vector<BqColor> before;
        BqColor pushed;
        std::vector<BqColor> after;
    };
    // A colour already present moves to the front and the others keep their order. A new one
    // pushes the last of eight out, here eight[7]. The translucent #112233 counts as the opaque
    // one and adds no second entry.
    const PushCase cases[] = {
        {{}, hex("#112233"), {hex("#112233")}},
        {{hex("#A00000"), hex("#B00000"), hex("#C00000")},
         hex("#B00000"),
         {hex("#B00000"), hex("#A00000"), hex("#C00000")}},
        {eight,
         hex("#FFFFFF"),
         {hex("#FFFFFF"), eight[0], eight[1], eight[2], eight[3], eight[4], eight[5], eight[6]}},
        {{hex("#112233")}, BqColor::fromArgb32(0x33112233), {hex("#112233")}},
    };
    for (const auto& c : cases) EXPECT_EQ(hexList(pushRecentColor(c.before, c.pushed)), hexList(c.after));
    // The lists above are compared without alpha, so this checks that the pushed colour is stored
    // opaque.
    EXPECT_EQ(pushRecentColor({}, BqColor::fromArgb32(0x33112233)).front().alpha8(), 255);
}

// ---- chooser layout, slash mark, contrast -------------------------------------------------------

std::vector<std::string> keysOf(const std::vector<BqChooserSwatch>& row) {
    // A "*" after the key marks the selected swatch, so one string covers both order and
    // selection.
    std::vector<std::string> out;
    for (const auto& s : row) out.push_back(s.key.toStdString() + (s.selected ? "*" : ""));
    return out;
}

TEST(ColorChooserLayout, RowsByWhatIsThere) {
    const std::vector<BqColor> recents = {hex("#112233"), hex("#445566")};
    const std::vector<BqColor> favorites = {hex("#AABBCC")};
    struct LayoutCase {
        const char* name;
        std::optional<BqColor> selected;
        std::vector<BqColor> recents, favorites;
        bool chooseOnly;
        std::vector<std::string> recentKeys, favoriteKeys;
    };
    // The "none" tile opens the first row that is there and "more" closes the last one; with both
    // lists empty there are no rows, just the choose tile. No selection puts the mark on "none".
    // The selected #445566 is found although its alpha differs, and a repeated colour gets a
    // single swatch.
    const LayoutCase cases[] = {
        {"empty", std::nullopt, {}, {}, true, {}, {}},
        {"favorites only",
         hex("#AABBCC"),
         {},
         favorites,
         false,
         {},
         {"bq-color-chooser-none", "bq-color-chooser-favorite-#AABBCC*", "bq-color-chooser-more"}},
        {"recents only",
         std::nullopt,
         recents,
         {},
         false,
         {"bq-color-chooser-none*", "bq-color-chooser-recent-#112233", "bq-color-chooser-recent-#445566",
          "bq-color-chooser-more"},
         {}},
        {"both",
         BqColor::fromArgb32(0x40445566),
         recents,
         favorites,
         false,
         {"bq-color-chooser-none", "bq-color-chooser-recent-#112233", "bq-color-chooser-recent-#445566*"},
         {"bq-color-chooser-favorite-#AABBCC", "bq-color-chooser-more"}},
        {"repeated colours",
         std::nullopt,
         {hex("#112233"), hex("#112233")},
         {},
         false,
         {"bq-color-chooser-none*", "bq-color-chooser-recent-#112233", "bq-color-chooser-more"},
         {}},
    };
    for (const auto& c : cases) {
        const auto layout = chooserLayout(c.selected, c.recents, c.favorites);
        EXPECT_EQ(layout.chooseTileOnly, c.chooseOnly) << c.name;
        EXPECT_EQ(keysOf(layout.recentRow), c.recentKeys) << c.name;
        EXPECT_EQ(keysOf(layout.favoriteRow), c.favoriteKeys) << c.name;
    }
}

TEST(ColorChooserLayout, OverLongListsAreCut) {
    const auto layout = chooserLayout(std::nullopt, distinctColors(50), distinctColors(50));
    EXPECT_EQ(layout.recentRow.size(), 1u + 8u);     // no colour, eight recents
    EXPECT_EQ(layout.favoriteRow.size(), 16u + 1u);  // sixteen favourites, more
}

TEST(SlashMark, InsetByTwentyTwoPercentOfTheShorterSide) {
    // The inset is 0.22 * 36 = 7.92, and the line runs from bottom left to top right, so it starts
    // at y = 36 - 7.92 = 28.08.
    const QLineF square = slashMarkLine(QRectF(0, 0, 36, 36));
    EXPECT_NEAR(square.p1().x(), 7.92, 1e-9);
    EXPECT_NEAR(square.p1().y(), 28.08, 1e-9);
    EXPECT_NEAR(square.p2().x(), 28.08, 1e-9);
    EXPECT_NEAR(square.p2().y(), 7.92, 1e-9);
    // The shorter side counts, on both axes: 0.22 * 20 = 4.4. Added to the rectangle's offset that
    // gives x from 14.4 to 45.6 and y from 25.6 to 14.4.
    const QLineF wide = slashMarkLine(QRectF(10, 10, 40, 20));
    EXPECT_NEAR(wide.p1().x(), 14.4, 1e-9);
    EXPECT_NEAR(wide.p1().y(), 25.6, 1e-9);
    EXPECT_NEAR(wide.p2().x(), 45.6, 1e-9);
    EXPECT_NEAR(wide.p2().y(), 14.4, 1e-9);
}

TEST(HigherContrast, PicksTheReadableForeground) {
    const BqColor dark = hex("#1A1A1A");
    const BqColor light = hex("#FFFFFF");
    // The background comes first, then the two candidates: pale yellow takes the dark one and deep
    // blue the light one, so neither position is favoured.
    EXPECT_EQ(higherContrast(hex("#FFEE88"), dark, light), dark);
    EXPECT_EQ(higherContrast(hex("#202060"), dark, light), light);
}

}  // namespace
