#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_typography.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QSignalSpy>
#include <QWidget>

using namespace pebbla::brisquel;

namespace {

TEST(BqFontsTest, AllTwelveBundledFilesLoadAndMatchByFamilyAndWeight) {
    EXPECT_EQ(BqFonts::ensureLoaded(), 12);
    for (BqFontFamily family : allFontFamilies()) {
        for (int weight : {400, 500, 600, 700}) {
            const BqTextStyle style = BqTypography::styleForFamily(family, weight);
            const QFontInfo info(style.font);
            EXPECT_EQ(info.family(), fontFamilyName(family)) << weight;
            EXPECT_EQ(info.weight(), weight) << fontFamilyName(family).toStdString();
        }
    }
}

TEST(BqFontsTest, LicenceTextsShipWithTheFonts) {
    ASSERT_EQ(BqFonts::licences().size(), 3u);
    EXPECT_EQ(BqFonts::licences()[1].fileName, "OFL-IBMPlexSans.txt");
    for (BqFontFamily family : allFontFamilies()) {
        EXPECT_TRUE(BqFonts::licenceText(family).contains("SIL OPEN FONT LICENSE"))
            << memberName(family).toStdString();
    }
}

TEST(BqFontFamilyTest, StoredNamesFallBackToNotoSans) {
    EXPECT_EQ(fontFamilyFromStored(u"BqFontFamily.manrope"), BqFontFamily::manrope);
    EXPECT_EQ(fontFamilyFromStored(u"ibmPlexSans"), BqFontFamily::ibmPlexSans);
    EXPECT_EQ(fontFamilyFromStored(u"comicSans"), BqFontFamily::notoSans);
    EXPECT_EQ(toString(BqFontFamily::ibmPlexSans), "BqFontFamily.ibmPlexSans");
}

TEST(BqTypographyTest, PresetsTakeSizeWeightAndColourFromThePlace) {
    QWidget root;
    QWidget place(&root);
    struct Row {
        BqTextStyle (*preset)(const QWidget*);
        int size;
        int weight;
        bool muted;
    } rows[] = {
        {BqTypography::regular12, 12, 400, false}, {BqTypography::regular14, 14, 400, false},
        {BqTypography::regular16, 16, 400, false}, {BqTypography::muted16, 16, 400, true},
        {BqTypography::heading16, 16, 600, false}, {BqTypography::heading18, 18, 600, false},
        {BqTypography::small12, 12, 400, false},   {BqTypography::caption12, 12, 400, true},
        {BqTypography::label13, 13, 500, false},   {BqTypography::body14, 14, 400, false},
        {BqTypography::strong14, 14, 600, false},  {BqTypography::strong15, 15, 600, false},
        {BqTypography::heading17, 17, 600, false}, {BqTypography::title20, 20, 600, false},
    };
    const BqPalette& sage = BqPalette::light({.accent = BqColor::fromRgb24(0x4F7942),
                                              .background = BqColor::fromRgb24(0xF7FAF6),
                                              .icon = BqColor::fromRgb24(0x3A4D36),
                                              .primary = BqColor::fromRgb24(0x4F7942),
                                              .card = BqColor::fromRgb24(0xEFF5EC),
                                              .surface = BqColor::fromRgb24(0xE4EDDF),
                                              .text = BqColor::fromRgb24(0x1E2B1C)});
    BqTheme theme;
    theme.palette = sage;
    BqScopeProvider::on(&root).setTheme(theme);
    BqSettings settings;
    settings.fontFamily = BqFontFamily::ibmPlexSans;
    BqScopeProvider::on(&root).setSettings(settings);
    for (const Row& row : rows) {
        const BqTextStyle style = row.preset(&place);
        EXPECT_EQ(style.font.pixelSize(), row.size);
        EXPECT_EQ(style.font.weight(), row.weight) << row.size;
        EXPECT_EQ(style.color, row.muted ? sage.mutedText : sage.text) << row.size;
        EXPECT_TRUE(style.ellipsis);
        EXPECT_EQ(style.font.families().value(0), "IBM Plex Sans");
    }
}

TEST(BqTypographyTest, CachedStylesAreTheSameObjectPerKey) {
    const BqTextStyle* first = &BqTypography::cachedWeightedStyle(BqFontFamily::manrope, 600);
    EXPECT_EQ(first, &BqTypography::cachedWeightedStyle(BqFontFamily::manrope, 600));
    EXPECT_NE(first, &BqTypography::cachedWeightedStyle(BqFontFamily::manrope, 500));
    EXPECT_EQ(&BqTypography::cachedBaseStyle(BqFontFamily::notoSans),
              &BqTypography::cachedBaseStyle(BqFontFamily::notoSans));
}

TEST(BqSettingsTest, DefaultsAndWhichChangesReachDependants) {
    QWidget root;
    QWidget place(&root);
    const BqSettings none = BqSettings::of(&place);
    EXPECT_EQ(none.fontFamily, BqFontFamily::notoSans);
    EXPECT_EQ(none.iconRendering, BqIconRendering::raster);
    EXPECT_FALSE(none.smallIcons);
    EXPECT_DOUBLE_EQ(none.scale, 1.0);
    EXPECT_TRUE(none.flag4);

    QSignalSpy spy(&BqThemeHub::instance(), &BqThemeHub::scopeChanged);
    BqSettings app = BqSettings::forApplication(BqFontFamily::notoSans);
    BqScopeProvider::on(&root).setSettings(app);
    EXPECT_EQ(spy.count(), 1);
    app.flag5 = true;
    app.handedness = BqHandedness::leftHanded;
    BqScopeProvider::on(&root).setSettings(app);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(BqScope::settingsOf(&place).flag5);
    app.fontFamily = BqFontFamily::manrope;
    BqScopeProvider::on(&root).setSettings(app);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(BqTypography::baseStyleOf(&place).font.families().value(0), "Manrope");
    EXPECT_DOUBLE_EQ(BqScope::settingsOf(&place).scale, 0.81);
    EXPECT_EQ(BqSettings::fontFamilyOf(&place), BqFontFamily::manrope);
}

}  // namespace
