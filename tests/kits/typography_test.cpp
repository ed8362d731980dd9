/*
 * Checks that the bundled fonts are registered on demand, that text styles carry the right family,
 * size, weight and colour, and that settings reach a widget from its ancestors. Font registration
 * is state of the whole process, so test order matters: the first test expects nothing to be
 * registered, and later ones add families. The style and settings tests put their values on a root
 * widget through BqScopeProvider and read them back through a child. BqThemeHub announces scope
 * changes, and the last test counts those signals.
 */
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_typography.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QSignalSpy>
#include <QTextLayout>
#include <QWidget>

using namespace pebbla::brisquel;

namespace {

// Whether this process maps `file` (FreeType reading it from disk rather than from a copy in memory).
bool mapsFile(const QString& file) {
    // This Linux file lists the memory mappings of the process with the path of each mapped file.
    // If it cannot be opened, the answer is false. The path is encoded to bytes first because the
    // content is compared as raw bytes.
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(QFile::encodeName(file));
}

// First in this file: the process has registered no family yet.
TEST(BqFontsTest, AFamilyIsRegisteredOnlyWhenFirstUsedAndItsFilesAreMappedNotCopied) {
    const QString folder = BqFonts::fontFolder();
    // Twelve files are three families with four weights each, which is why loading a single family
    // returns 4 below.
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.ttf")}, QDir::Files).size(), 12)
        << folder.toStdString();
    for (BqFontFamily family : allFontFamilies()) {
        EXPECT_FALSE(BqFonts::familyLoaded(family));
        // QFontDatabase also lists fonts installed on the system, so this holds only on a machine
        // that has none of these families installed.
        EXPECT_FALSE(QFontDatabase::families().contains(fontFamilyName(family)));
    }

    EXPECT_EQ(BqFonts::ensureFamilyLoaded(BqFontFamily::manrope), 4);
    EXPECT_TRUE(BqFonts::familyLoaded(BqFontFamily::manrope));
    EXPECT_TRUE(QFontDatabase::families().contains(QStringLiteral("Manrope")));
    // Loading is per family: using Manrope must leave the other two unregistered.
    EXPECT_FALSE(BqFonts::familyLoaded(BqFontFamily::ibmPlexSans));
    EXPECT_FALSE(QFontDatabase::families().contains(QStringLiteral("IBM Plex Sans")));
    EXPECT_FALSE(QFontDatabase::families().contains(QStringLiteral("Noto Sans")));

    // Another family on demand: asking for its style registers it.
    const BqTextStyle plex = BqTypography::styleForFamily(BqFontFamily::ibmPlexSans, 600);
    EXPECT_TRUE(BqFonts::familyLoaded(BqFontFamily::ibmPlexSans));
    // QFontInfo describes the font Qt really matched, while QFont holds only the request, so a
    // silent substitute would show up here.
    EXPECT_EQ(QFontInfo(plex.font).family(), QStringLiteral("IBM Plex Sans"));
    // Measuring text needs the glyph data, so the SemiBold file, the one for weight 600, is in use
    // before its mapping is looked for. Noto Sans has not been asked for yet and must stay
    // unmapped.
    EXPECT_GT(QFontMetricsF(plex.font).horizontalAdvance(QStringLiteral("Pebbla")), 0);
    EXPECT_TRUE(mapsFile(folder + QStringLiteral("/IBMPlexSans-SemiBold.ttf")));
    EXPECT_FALSE(mapsFile(folder + QStringLiteral("/NotoSans-Regular.ttf")));
    EXPECT_EQ(BqFonts::ensureFamilyLoaded(BqFontFamily::ibmPlexSans), 4);  // once per process
}

// The families have no Japanese glyphs: such text is drawn by a system font that has them, whichever
// family is chosen, never as empty boxes.
TEST(BqFontsTest, JapaneseTextFallsBackToAFontWithItsGlyphs) {
    // The machine needs a system font with these glyphs, since the bundled families cannot supply
    // them.
    const QString text = QStringLiteral("付箋のメモ");
    for (BqFontFamily family : allFontFamilies()) {
        QTextLayout layout(text, BqTypography::styleForFamily(family, 400).font);
        // QTextLayout needs this order: lines are created only between beginLayout() and
        // endLayout(), and without a line there are no glyph runs to examine.
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        int glyphs = 0;
        for (const QGlyphRun& run : layout.glyphRuns()) {
            // Each run names the font that really supplied its glyphs, so finding the chosen
            // family here would mean that the text was not handed to a fallback.
            EXPECT_NE(run.rawFont().familyName(), fontFamilyName(family));
            for (const quint32 index : run.glyphIndexes()) {
                // Index 0 is a font's glyph for missing characters, usually drawn as an empty box.
                EXPECT_NE(index, 0u) << run.rawFont().familyName().toStdString();
                ++glyphs;
            }
        }
        // The text has five characters, each a single UTF-16 unit drawn as one glyph, so a count
        // of 5 shows that nothing was dropped. Characters outside the basic plane take two units
        // and would not add up this way.
        EXPECT_EQ(glyphs, text.size()) << memberName(family).toStdString();
    }
}

TEST(BqFontsTest, AllTwelveBundledFilesLoadAndMatchByFamilyAndWeight) {
    // The result is the full count even if earlier tests in the same process have already
    // registered some of the families.
    EXPECT_EQ(BqFonts::ensureLoaded(), 12);
    for (BqFontFamily family : allFontFamilies()) {
        for (int weight : {400, 500, 600, 700}) {
            const BqTextStyle style = BqTypography::styleForFamily(family, weight);
            const QFontInfo info(style.font);
            EXPECT_EQ(info.family(), fontFamilyName(family)) << weight;
            // The weight is that of the matched font: a request for 600 must give exactly 600, not
            // a neighbouring weight.
            EXPECT_EQ(info.weight(), weight) << fontFamilyName(family).toStdString();
        }
    }
}

TEST(BqFontsTest, LicenceTextsShipWithTheFonts) {
    ASSERT_EQ(BqFonts::licences().size(), 3u);
    // The order of the list is fixed, with IBM Plex Sans at index 1. The size is asserted first so
    // that the index is valid.
    EXPECT_EQ(BqFonts::licences()[1].fileName, "OFL-IBMPlexSans.txt");
    for (BqFontFamily family : allFontFamilies()) {
        EXPECT_TRUE(BqFonts::licenceText(family).contains("SIL OPEN FONT LICENSE"))
            << memberName(family).toStdString();
    }
}

TEST(BqFontFamilyTest, StoredNamesFallBackToNotoSans) {
    EXPECT_EQ(fontFamilyFromStored(u"BqFontFamily.manrope"), BqFontFamily::manrope);
    EXPECT_EQ(fontFamilyFromStored(u"ibmPlexSans"), BqFontFamily::ibmPlexSans);
    // An unknown name gives Noto Sans, the same family a default BqSettings holds.
    EXPECT_EQ(fontFamilyFromStored(u"comicSans"), BqFontFamily::notoSans);
    EXPECT_EQ(toString(BqFontFamily::ibmPlexSans), "BqFontFamily.ibmPlexSans");
}

TEST(BqTypographyTest, PresetsTakeSizeWeightAndColourFromThePlace) {
    QWidget root;
    QWidget place(&root);
    struct Row {
        // Holds the preset function itself, so one loop can call them all with the same widget.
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
    // mutedText is not among the seven colours given, so light() has to supply it; the muted rows
    // compare with that result.
    const BqPalette& sage = BqPalette::light({.accent = BqColor::fromRgb24(0x4F7942),
                                              .background = BqColor::fromRgb24(0xF7FAF6),
                                              .icon = BqColor::fromRgb24(0x3A4D36),
                                              .primary = BqColor::fromRgb24(0x4F7942),
                                              .card = BqColor::fromRgb24(0xEFF5EC),
                                              .surface = BqColor::fromRgb24(0xE4EDDF),
                                              .text = BqColor::fromRgb24(0x1E2B1C)});
    BqTheme theme;
    theme.palette = sage;
    // Theme and settings are set on the root, while the presets are asked with its child, so each
    // row also covers the lookup through parents. The colour comes from the theme and the font
    // family from the settings.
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
    // Addresses are compared because equal copies would pass a comparison by value. Family and
    // weight together form the key: 500 and 600 of one family are separate objects.
    const BqTextStyle* first = &BqTypography::cachedWeightedStyle(BqFontFamily::manrope, 600);
    EXPECT_EQ(first, &BqTypography::cachedWeightedStyle(BqFontFamily::manrope, 600));
    EXPECT_NE(first, &BqTypography::cachedWeightedStyle(BqFontFamily::manrope, 500));
    EXPECT_EQ(&BqTypography::cachedBaseStyle(BqFontFamily::notoSans),
              &BqTypography::cachedBaseStyle(BqFontFamily::notoSans));
}

TEST(BqSettingsTest, DefaultsAndWhichChangesReachDependants) {
    QWidget root;
    QWidget place(&root);
    // No ancestor has a scope yet, so of() answers with the defaults.
    const BqSettings none = BqSettings::of(&place);
    EXPECT_EQ(none.fontFamily, BqFontFamily::notoSans);
    EXPECT_EQ(none.iconRendering, BqIconRendering::raster);
    EXPECT_FALSE(none.smallIcons);
    EXPECT_DOUBLE_EQ(none.scale, 1.0);
    EXPECT_TRUE(none.flag4);

    // The hub is shared by the process, so the spy counts announcements from any scope; in this
    // test only the root's scope changes.
    QSignalSpy spy(&BqThemeHub::instance(), &BqThemeHub::scopeChanged);
    BqSettings app = BqSettings::forApplication(BqFontFamily::notoSans);
    BqScopeProvider::on(&root).setSettings(app);
    EXPECT_EQ(spy.count(), 1);
    app.flag5 = true;
    app.handedness = BqHandedness::leftHanded;
    BqScopeProvider::on(&root).setSettings(app);
    // flag5 and handedness are stored but not announced: the count stays at 1, yet a fresh read
    // returns the new flag5. Code that depends on them has to read them at the time of use, as no
    // signal will arrive.
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(BqScope::settingsOf(&place).flag5);
    app.fontFamily = BqFontFamily::manrope;
    BqScopeProvider::on(&root).setSettings(app);
    // A new font family is announced, because styles built from the old one are out of date.
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(BqTypography::baseStyleOf(&place).font.families().value(0), "Manrope");
    // Only flag5, handedness and fontFamily were changed above, so 0.81 comes from
    // forApplication(); a plain BqSettings has 1.0.
    EXPECT_DOUBLE_EQ(BqScope::settingsOf(&place).scale, 0.81);
    EXPECT_EQ(BqSettings::fontFamilyOf(&place), BqFontFamily::manrope);
}

}  // namespace
