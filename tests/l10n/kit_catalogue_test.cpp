/*
 * Checks the wording of the two kit catalogues across the catalogue locales. Some tests pin exact
 * texts for chosen languages; others loop over all locale indexes, turned into enum values by
 * at(), and test a property that must hold in each. The last test walks the catalogue metadata and
 * renders each message by key, so new messages are covered without being listed here.
 */
#include "l10n/brisquel_localizations.h"
#include "l10n/varnholt_localizations.h"

#include "tests/l10n/qstring_printer.h"

#include <gtest/gtest.h>

namespace pebbla::l10n {
namespace {

CatalogueLocale at(int index) {
    // Works only while the enum values run from 0 without gaps; the index must be below
    // catalogueLocaleCount.
    return static_cast<CatalogueLocale>(index);
}

TEST(KitCatalogues, OnlyEsperantoSpanishAndTurkishTranslateOk) {
    for (int i = 0; i < catalogueLocaleCount; ++i) {
        const QString ok = VarnholtLocalizations::forLocale(at(i)).ok();
        // A newly added locale falls into the default branch, so it must say "OK" or be given a
        // case of its own.
        switch (at(i)) {
            case CatalogueLocale::eo:
                EXPECT_EQ(ok, QStringLiteral("Bone"));
                break;
            case CatalogueLocale::es:
                EXPECT_EQ(ok, QStringLiteral("Aceptar"));
                break;
            case CatalogueLocale::tr:
                EXPECT_EQ(ok, QStringLiteral("Tamam"));
                break;
            default:
                EXPECT_EQ(ok, QStringLiteral("OK")) << catalogueLocaleText(at(i)).toStdString();
        }
    }
}

// This is a plain message with a number in it, not a count message, so no plural form is chosen.
// Polish keeps "stopni" for 1 and 2, and English says "1 degrees".
TEST(KitCatalogues, TheDegreesWordDoesNotChangeWithTheNumber) {
    const auto& en = BrisquelLocalizations::forLocale(CatalogueLocale::en);
    const auto& pl = BrisquelLocalizations::forLocale(CatalogueLocale::pl);
    EXPECT_EQ(en.hueDegrees(0), QStringLiteral("0 degrees"));
    EXPECT_EQ(en.hueDegrees(1), QStringLiteral("1 degrees"));
    EXPECT_EQ(pl.hueDegrees(1), QStringLiteral("1 stopni"));
    EXPECT_EQ(pl.hueDegrees(2), QStringLiteral("2 stopni"));
    EXPECT_EQ(BrisquelLocalizations::forLocale(CatalogueLocale::ja).hueDegrees(5), QStringLiteral("5 度"));
}

TEST(KitCatalogues, BrazilianPortugueseSharesThePickerTextsOfPortuguese) {
    const auto& br = BrisquelLocalizations::forLocale(CatalogueLocale::pt_BR);
    const auto& pt = BrisquelLocalizations::forLocale(CatalogueLocale::pt);
    EXPECT_EQ(br.removeFromFavoritesTitle(), pt.removeFromFavoritesTitle());
    // Both sides get the same value, so any difference could only come from the surrounding text.
    EXPECT_EQ(br.chosenColor(u"#00FF00"), pt.chosenColor(u"#00FF00"));
    EXPECT_EQ(br.saturationAndBrightness(), pt.saturationAndBrightness());
    EXPECT_EQ(br.saturationBrightnessValue(10, 20), pt.saturationBrightnessValue(10, 20));
    EXPECT_EQ(br.hueDegrees(7), pt.hueDegrees(7));
    EXPECT_EQ(br.hexCode(), pt.hexCode());
    EXPECT_EQ(br.colorChannelRed(), pt.colorChannelRed());
    EXPECT_EQ(br.noColor(), pt.noColor());
    EXPECT_EQ(br.favorites(), pt.favorites());
    EXPECT_EQ(br.moreColors(), pt.moreColors());
    EXPECT_EQ(br.colorChannelHue(), pt.colorChannelHue());
    EXPECT_EQ(br.colorChannelSaturation(), pt.colorChannelSaturation());
    EXPECT_EQ(br.remove(), pt.remove());
    // Where the two variants word a text apart, each keeps its own.
    EXPECT_NE(br.colorFavoritesEmptyHint(), pt.colorFavoritesEmptyHint());
}

TEST(KitCatalogues, TheFavouritesLimitIsWrittenIntoEveryLanguage) {
    for (int i = 0; i < catalogueLocaleCount; ++i) {
        const QString text = BrisquelLocalizations::forLocale(at(i)).favoriteColorsLimit(16);
        // The number stands in the translated text, and in English the argument has no effect on
        // it. A translation that left it out would therefore not be rescued by the 16 passed
        // above.
        EXPECT_TRUE(text.contains(QStringLiteral("16"))) << text.toStdString();
    }
}

TEST(KitCatalogues, ProgressTextsEndInTheEllipsisCharacter) {
    for (int i = 0; i < catalogueLocaleCount; ++i) {
        const QString text = VarnholtLocalizations::forLocale(at(i)).progressCancelling();
        // U+2026 has to be the very last character, so a trailing space would fail too.
        EXPECT_TRUE(text.endsWith(QChar(0x2026))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("...")));
    }
}

TEST(KitCatalogues, EveryMessageHasATextInEveryLanguage) {
    for (const CatalogueInfo* info : {&VarnholtLocalizations::info(), &BrisquelLocalizations::info()}) {
        for (int m = 0; m < info->messageCount; ++m) {
            // Filled once per message and reused for all locales, since placeholders belong to the
            // message and not to a translation.
            QVariantMap args;
            const MessageInfo& message = info->messages[m];
            // render throws when a value is absent or has the wrong type, so each placeholder gets
            // one that fits: a colour code for text, otherwise the 64-bit integer 7.
            for (int p = 0; p < message.placeholderCount; ++p)
                args.insert(QString::fromLatin1(message.placeholders[p].name),
                            message.placeholders[p].type == PlaceholderType::text
                                ? QVariant(QStringLiteral("#123456"))
                                : QVariant(qlonglong(7)));
            // A text made only of white space counts as empty because of trimmed().
            for (int i = 0; i < catalogueLocaleCount; ++i)
                EXPECT_FALSE(info->render(at(i), QString::fromLatin1(message.key), args).trimmed().isEmpty())
                    << info->className << "." << message.key << " "
                    << catalogueLocaleText(at(i)).toStdString();
        }
    }
}

}  // namespace
}  // namespace pebbla::l10n
