#include "l10n/plural.h"
#include "l10n/sample_localizations.h"

#include "tests/l10n/qstring_printer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace pebbla::l10n {
namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Counts and the category letter each locale family gives them: O one, F few, M many, X other.
constexpr std::int64_t kCounts[] = {0,  1,  2,  3,   4,   5,       11, 12,   14,
                                    21, 22, 25, 101, 111, 1000000, -1, kMax, kMin};

struct CategoryRow {
    const char* locale;
    const char* expected;  // one letter per entry of kCounts
};

//                                  0  1  2  3  4  5  11 12 14 21 22 25 101 111 1e6 -1 max min
constexpr const char* kOneOnly =
    "X"
    "O"
    "X"
    "X"
    "X"
    "X"
    "X"
    "X"
    "X"
    "X"
    "X"
    "X"
    "X"
    "X"
    "X"
    "O"
    "X"
    "X";
constexpr const char* kMillions =
    "X"
    "O"
    "X"
    "X"
    "X"
    "X"
    "X"
    "X"
    "X"
    "X"
    "X"
    "X"
    "X"
    "X"
    "M"
    "O"
    "X"
    "X";
constexpr const char* kZeroOne =
    "O"
    "O"
    "X"
    "X"
    "X"
    "X"
    "X"
    "X"
    "X"
    "X"
    "X"
    "X"
    "X"
    "X"
    "M"
    "O"
    "X"
    "X";
constexpr const char* kPolish =
    "M"
    "O"
    "F"
    "F"
    "F"
    "M"
    "M"
    "M"
    "M"
    "M"
    "F"
    "M"
    "M"
    "M"
    "M"
    "O"
    "M"
    "M";
constexpr const char* kEastSlav =
    "M"
    "O"
    "F"
    "F"
    "F"
    "M"
    "M"
    "M"
    "M"
    "O"
    "F"
    "M"
    "O"
    "M"
    "M"
    "O"
    "M"
    "M";
constexpr const char* kOtherOnly =
    "X"
    "X"
    "X"
    "X"
    "X"
    "X"
    "X"
    "X"
    "X"
    "X"
    "X"
    "X"
    "X"
    "X"
    "X"
    "X"
    "X"
    "X";

const CategoryRow kRows[] = {
    {"de", kOneOnly},    {"en", kOneOnly},  {"eo", kOtherOnly}, {"es", kMillions}, {"fi", kOneOnly},
    {"fr", kZeroOne},    {"it", kMillions}, {"ja", kOtherOnly}, {"nl", kOneOnly},  {"pl", kPolish},
    {"pt_BR", kZeroOne}, {"pt", kZeroOne},  {"ru", kEastSlav},  {"tr", kOneOnly},  {"uk", kEastSlav},
};

char letterOf(PluralCategory category) {
    switch (category) {
        case PluralCategory::zero:
            return 'Z';
        case PluralCategory::one:
            return 'O';
        case PluralCategory::two:
            return 'T';
        case PluralCategory::few:
            return 'F';
        case PluralCategory::many:
            return 'M';
        case PluralCategory::other:
            return 'X';
    }
    return '?';
}

TEST(PluralCategory, EachLocaleAgainstTheCountTable) {
    for (const CategoryRow& row : kRows) {
        for (std::size_t i = 0; i < std::size(kCounts); ++i) {
            EXPECT_EQ(letterOf(pluralCategory(kCounts[i], QString::fromLatin1(row.locale))), row.expected[i])
                << row.locale << " count " << kCounts[i];
        }
    }
}

TEST(PluralCategory, UnknownLocaleNameUsesTheDefaultRule) {
    EXPECT_EQ(pluralCategory(1, u"zh"), PluralCategory::other);
    EXPECT_EQ(pluralCategory(1, u"pt_PT"), PluralCategory::other);
}

// Selection through generated count messages: each form names itself, so the result shows which
// form was chosen.
struct SelectionCase {
    CatalogueLocale locale;
    std::int64_t count;
    const char* full;    // zero, one, (few, many where the locale has them), other
    const char* noZero;  // the same without a zero form
};

const SelectionCase kSelection[] = {
    // A zero form wins for exactly 0 everywhere; without one, 0 falls into the language's category.
    {CatalogueLocale::en, 0, "zero:0", "other:0"},
    {CatalogueLocale::ru, 0, "zero:0", "many:0"},
    {CatalogueLocale::pl, 0, "zero:0", "many:0"},
    {CatalogueLocale::fr, 0, "zero:0", "one:0"},
    {CatalogueLocale::pt, 0, "zero:0", "one:0"},
    {CatalogueLocale::pt_BR, 0, "zero:0", "one:0"},
    {CatalogueLocale::ja, 0, "zero:0", "other:0"},
    // Exactly 1 takes a one form in every language, Esperanto and Japanese included.
    {CatalogueLocale::eo, 1, "one:1", "one:1"},
    {CatalogueLocale::ja, 1, "one:1", "one:1"},
    {CatalogueLocale::de, 1, "one:1", "one:1"},
    // Esperanto puts every other count in other.
    {CatalogueLocale::eo, 21, "other:21", "other:21"},
    // Russian: 21 and 101 one; 22 and 104 few; 11, 12, 20, 111 many.
    {CatalogueLocale::ru, 21, "one:21", "one:21"},
    {CatalogueLocale::ru, 101, "one:101", "one:101"},
    {CatalogueLocale::ru, 22, "few:22", "few:22"},
    {CatalogueLocale::ru, 104, "few:104", "few:104"},
    {CatalogueLocale::ru, 11, "many:11", "many:11"},
    {CatalogueLocale::ru, 20, "many:20", "many:20"},
    {CatalogueLocale::ru, 111, "many:111", "many:111"},
    // Polish: 2 and 22 few; 12, 21 and 25 many.
    {CatalogueLocale::pl, 22, "few:22", "few:22"},
    {CatalogueLocale::pl, 12, "many:12", "many:12"},
    {CatalogueLocale::pl, 21, "many:21", "many:21"},
    // Whole millions are many in French, Spanish, Italian and Portuguese.
    {CatalogueLocale::fr, 1000000, "many:1000000", "many:1000000"},
    {CatalogueLocale::es, 2000000, "many:2000000", "many:2000000"},
    {CatalogueLocale::fr, 1000001, "other:1000001", "other:1000001"},
    // Negative counts follow the rule of their absolute value and keep their sign in the text.
    {CatalogueLocale::en, -1, "one:-1", "one:-1"},
    {CatalogueLocale::ru, -21, "one:-21", "one:-21"},
    {CatalogueLocale::ru, kMin, "many:-9223372036854775808", "many:-9223372036854775808"},
    {CatalogueLocale::en, kMax, "other:9223372036854775807", "other:9223372036854775807"},
};

TEST(PluralSelection, FormsChosenByCount) {
    for (const SelectionCase& c : kSelection) {
        const auto& catalogue = SampleLocalizations::forLocale(c.locale);
        EXPECT_EQ(catalogue.probeFull(c.count), QString::fromLatin1(c.full))
            << catalogue.localeName().toStdString() << " " << c.count;
        EXPECT_EQ(catalogue.probeNoZero(c.count), QString::fromLatin1(c.noZero))
            << catalogue.localeName().toStdString() << " " << c.count;
    }
}

TEST(PluralSelection, OnlyOtherFormTakesEveryCount) {
    for (CatalogueLocale locale : {CatalogueLocale::ja, CatalogueLocale::ru, CatalogueLocale::fr}) {
        for (std::int64_t count : {std::int64_t(0), std::int64_t(1), std::int64_t(2), std::int64_t(21)})
            EXPECT_EQ(SampleLocalizations::forLocale(locale).probeOtherOnly(count),
                      QStringLiteral("other:") + QString::number(count));
    }
}

TEST(PluralSelection, TwoFormOnlyForExactlyTwo) {
    const auto& en = SampleLocalizations::forLocale(CatalogueLocale::en);
    EXPECT_EQ(en.probeTwo(2), QStringLiteral("two:2"));
    EXPECT_EQ(en.probeTwo(22), QStringLiteral("other:22"));
    EXPECT_EQ(SampleLocalizations::forLocale(CatalogueLocale::ru).probeTwo(22), QStringLiteral("other:22"));
}

TEST(PluralSelection, SelectionFallsBackWhenTheCategoryHasNoForm) {
    // Russian 5 is many; with only one and other forms it takes other.
    PluralFormSet oneAndOther;
    oneAndOther.set(std::size_t(PluralCategory::one));
    oneAndOther.set(std::size_t(PluralCategory::other));
    EXPECT_EQ(selectPluralForm(5, u"ru", oneAndOther), PluralCategory::other);
    EXPECT_EQ(selectPluralForm(21, u"ru", oneAndOther), PluralCategory::one);
    // The count's locale name is read on each call: the same forms pick differently per locale.
    EXPECT_EQ(selectPluralForm(0, u"fr", oneAndOther), PluralCategory::one);
    EXPECT_EQ(selectPluralForm(0, u"en", oneAndOther), PluralCategory::other);
}

}  // namespace
}  // namespace pebbla::l10n
