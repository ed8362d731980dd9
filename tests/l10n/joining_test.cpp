/*
 * Checks how the generated message members put caller values into translated texts. A value must
 * appear exactly as passed, at the place each language chooses, with integers as bare digits and
 * no second search for placeholders inside it. Further tests cover texts that ignore their
 * argument, constant texts that are shared rather than copied, and CatalogueInfo::render, which
 * reaches the same messages by key and must agree with the typed members.
 */
#include "l10n/brisquel_localizations.h"
#include "l10n/sample_localizations.h"

#include "tests/l10n/qstring_printer.h"

#include <gtest/gtest.h>

namespace pebbla::l10n {
namespace {

// Values that would be damaged by re-scanning, trimming, quoting or adding direction marks.
const QString kValues[] = {
    QStringLiteral("%1"),
    QStringLiteral("50%1"),
    QStringLiteral("{folder}"),
    QStringLiteral("{name}"),
    QStringLiteral("\"quoted\" ‘and’ «more»"),
    QStringLiteral("  padded  "),
    QString(),
    QStringLiteral("\u200F\u05D0\u05D1"),
    QStringLiteral("$1 \\1 &amp; <b>bold</b>"),
};

TEST(Joining, TextValuesAreJoinedUnchanged) {
    const auto& en = SampleLocalizations::forLocale(CatalogueLocale::en);
    // QString::arg, for one, would treat the %1 inside a template as a marker. Here "50%1" must
    // give "Backup saved to 50%1.", and the null string simply adds nothing: "Backup saved to .".
    for (const QString& value : kValues) {
        EXPECT_EQ(en.savedTo(value), QStringLiteral("Backup saved to ") + value + QStringLiteral("."))
            << value.toStdString();
    }
}

TEST(Joining, EachLanguagePlacesTheValueItself) {
    const QString folder = QStringLiteral("Meine Sicherungen");
    // The value stands inside the Japanese sentence, with text on both sides, so it cannot just be
    // appended to a translated prefix.
    EXPECT_EQ(SampleLocalizations::forLocale(CatalogueLocale::ja).savedTo(folder),
              QStringLiteral("バックアップを") + folder + QStringLiteral("に保存しました。"));
    EXPECT_EQ(SampleLocalizations::forLocale(CatalogueLocale::tr).savedTo(folder),
              QStringLiteral("Yedek ") + folder + QStringLiteral(" içine kaydedildi."));
    // Japanese names the total before the position.
    EXPECT_EQ(SampleLocalizations::forLocale(CatalogueLocale::ja).positionOfTotal(3, 12),
              QStringLiteral("12件中3件目"));
    EXPECT_EQ(SampleLocalizations::forLocale(CatalogueLocale::en).positionOfTotal(3, 12),
              QStringLiteral("3 of 12"));
    // The Turkish colour message starts with the colour.
    EXPECT_EQ(BrisquelLocalizations::forLocale(CatalogueLocale::tr).favoriteColorRemoveMessage(u"%1"),
              QStringLiteral("%1 rengi favorilerinden çıkar. Onu zaten kullanan her şey aynı kalır."));
}

TEST(Joining, IntegersArePlainDigits) {
    const auto& de = SampleLocalizations::forLocale(CatalogueLocale::de);
    // German would normally group this as 1.234.567; these messages put in no separators.
    EXPECT_EQ(de.positionOfTotal(1234567, -42), QStringLiteral("1234567 of -42"));
    // The smallest 64-bit value has no positive counterpart, so code that negates first and then
    // writes digits would overflow.
    EXPECT_EQ(de.positionOfTotal(std::numeric_limits<std::int64_t>::min(), 0),
              QStringLiteral("-9223372036854775808 of 0"));
    // Turkish puts the percent sign before the number. The resulting %0 and %100 look like format
    // markers but are a literal sign followed by the value.
    EXPECT_EQ(BrisquelLocalizations::forLocale(CatalogueLocale::tr).saturationBrightnessValue(0, 100),
              QStringLiteral("Doygunluk %0, parlaklık %100"));
    EXPECT_EQ(BrisquelLocalizations::forLocale(CatalogueLocale::en).saturationBrightnessValue(0, 100),
              QStringLiteral("Saturation 0%, brightness 100%"));
}

TEST(Joining, CountMessagesJoinTheirOtherPlaceholders) {
    const QString tags = QStringLiteral("work, %1");
    // The count only picks the wording, "tag" for 1 and "tags" for 2, and is not shown itself.
    EXPECT_EQ(SampleLocalizations::forLocale(CatalogueLocale::en).tagsLabel(1, tags),
              QStringLiteral("tag work, %1"));
    EXPECT_EQ(SampleLocalizations::forLocale(CatalogueLocale::en).tagsLabel(2, tags),
              QStringLiteral("tags work, %1"));
    // Japanese has one wording for all counts, so 1 gives the general label.
    EXPECT_EQ(SampleLocalizations::forLocale(CatalogueLocale::ja).tagsLabel(1, tags),
              QStringLiteral("ラベル work, %1"));
}

TEST(Joining, FixedValuesAndLiteralBraces) {
    const auto& en = SampleLocalizations::forLocale(CatalogueLocale::en);
    // The text carries the value; what the caller passes does not change it.
    EXPECT_EQ(en.versionLine(u"0.1.0"), QStringLiteral("Version 0.1.0"));
    EXPECT_EQ(en.versionLine(u"9.9.9"), QStringLiteral("Version 0.1.0"));
    // The limit is part of the text as well, so 16 and 3 give the same sentence.
    EXPECT_EQ(BrisquelLocalizations::english().favoriteColorsLimit(16),
              BrisquelLocalizations::english().favoriteColorsLimit(3));
    // {braces} belongs to the text and is no placeholder; {x} comes from the caller and is not
    // searched again.
    EXPECT_EQ(en.braces(u"{x}"), QStringLiteral("Use {braces} around {x}"));
}

TEST(Joining, ConstantMessagesReturnTheStoredTextItself) {
    const auto& en = SampleLocalizations::forLocale(CatalogueLocale::en);
    const QString first = en.greeting();
    const QString second = en.greeting();
    EXPECT_EQ(first, QStringLiteral("Hello"));
    // Equal addresses mean shared storage. Both strings are still alive here, so it cannot be one
    // freed buffer used twice.
    EXPECT_EQ(first.constData(), second.constData());
    EXPECT_EQ(BrisquelLocalizations::english().noColor().constData(),
              BrisquelLocalizations::english().noColor().constData());
}

TEST(Joining, ReflectionRendersLikeTheTypedMembers) {
    const CatalogueInfo& info = SampleLocalizations::info();
    // Arguments are found by name, so their order in the map has no effect on the text.
    EXPECT_EQ(info.render(CatalogueLocale::ja, u"positionOfTotal", {{"position", 3}, {"total", 12}}),
              QStringLiteral("12件中3件目"));
    // Russian uses the "one" form for 21, since it ends in 1 but not in 11.
    EXPECT_EQ(info.render(CatalogueLocale::ru, u"probeFull", {{"count", 21}}), QStringLiteral("one:21"));
    EXPECT_EQ(
        info.render(CatalogueLocale::en, u"tagsLabel", {{"count", 2}, {"tags", QStringLiteral("a, b")}}),
        QStringLiteral("tags a, b"));
    // An unknown key, a value that was not supplied and a value of the wrong type all throw. The
    // text "3" is not converted into the integer 3.
    EXPECT_THROW(info.render(CatalogueLocale::en, u"noSuchKey"), std::invalid_argument);
    EXPECT_THROW(info.render(CatalogueLocale::en, u"savedTo"), std::invalid_argument);
    EXPECT_THROW(info.render(CatalogueLocale::en, u"positionOfTotal",
                             {{"position", QStringLiteral("3")}, {"total", 1}}),
                 std::invalid_argument);
}

}  // namespace
}  // namespace pebbla::l10n
