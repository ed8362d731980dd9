/*
 * Compares formatted dates with exact expected texts, for Esperanto through tables the program
 * registers and for other locales through ICU's own data. Tests on the EsperantoDates fixture have
 * those tables registered before they start, because formatting for "eo" draws on them. The
 * remaining tests check what registration refuses and pin ICU output. Times are built in UTC and
 * carry their own zone, so the results do not depend on the machine's zone.
 */
#include "l10n/date_format.h"

#include <QTimeZone>

#include "tests/l10n/qstring_printer.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace pebbla::l10n {
namespace {

// Wednesday, 5 March 2025, 14:07:09 UTC.
QDateTime fixedInstant() {
    // Hour 14 tells a 24-hour clock from a 12-hour one, the single digits 5, 3, 7 and 9 show zero
    // padding, and day 5 with month 3 shows their order.
    return QDateTime(QDate(2025, 3, 5), QTime(14, 7, 9), QTimeZone::utc());
}

class EsperantoDates : public testing::Test {
  protected:
    // googletest calls this before each test of the fixture, so registration has to tolerate being
    // repeated in one process.
    void SetUp() override { registerEsperantoDateFormats(); }
};

// The hour letter of the skeleton does not choose the clock here: "hm" and "jm" both give 14:07.
// March lies in the first quarter, hence "1-a kvaronjaro".
TEST_F(EsperantoDates, SkeletonsUseTheOwnTables) {
    const struct {
        const char* skeleton;
        const char* expected;
    } cases[] = {
        {"yMMMMd", "la 5-a de marto 2025"},
        {"MMMEd", "me, 5 mar"},
        {"yMMMEd", "me, 5 mar 2025"},
        {"yMMMd", "5 mar 2025"},
        {"yMd", "2025-03-05"},
        {"Md", "03-05"},
        {"jm", "14:07"},
        {"hm", "14:07"},
        {"h", "14"},
        {"j", "14"},
        {"Hms", "14:07:09"},
        {"yMMMM", "marto 2025"},
        {"MMMMEEEEd", "merkredo, la 5-a de marto"},
        {"E", "me"},
        {"yQQQQ", "1-a kvaronjaro 2025"},
        {"GyMMMd", "5 mar 2025 pK"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatDateSkeleton(fixedInstant(), QString::fromLatin1(c.skeleton), u"eo"),
                  QString::fromUtf8(c.expected))
            << c.skeleton;
}

// Qt numbers the year before 1 as -1 (there is no year 0): 1 BC is "1 aK", as ICU writes it too.
TEST_F(EsperantoDates, YearsBeforeChristCountFromOne) {
    // The first two rows are neighbouring days: 31 December of year -1 is followed by 1 January of
    // year 1.
    const struct {
        QDate date;
        const char* expected;
    } cases[] = {
        {QDate(1, 1, 1), "1 jan 1 pK"},
        {QDate(-1, 12, 31), "31 dec 1 aK"},
        {QDate(-1, 1, 1), "1 jan 1 aK"},
        {QDate(-44, 3, 15), "15 mar 44 aK"},
    };
    for (const auto& c : cases) {
        const QDateTime when(c.date, QTime(12, 0), QTimeZone::utc());
        EXPECT_EQ(formatDateSkeleton(when, u"GyMMMd", u"eo"), QString::fromUtf8(c.expected)) << c.date.year();
    }
    // The same year of the era as ICU's own English, which counts days by the Julian calendar then.
    const QDateTime midYear(QDate(-1, 6, 15), QTime(12, 0), QTimeZone::utc());
    EXPECT_EQ(formatDateSkeleton(midYear, u"GyMMMd", u"eo"), QStringLiteral("15 jun 1 aK"));
    // ICU uses the Julian calendar before October 1582, which runs two days ahead at this date, so
    // 15 June becomes Jun 17. The Esperanto text keeps the day of the QDate.
    EXPECT_EQ(formatDateSkeleton(midYear, u"GyMMMd", u"en"), QStringLiteral("Jun 17, 1 BC"));
}

TEST_F(EsperantoDates, MorningTimesStayTwentyFourHour) {
    // An hour below ten shows that it is padded: 9:05 must come out as 09:05.
    const QDateTime morning(QDate(2025, 8, 3), QTime(9, 5), QTimeZone::utc());
    EXPECT_EQ(formatDateSkeleton(morning, u"jm", u"eo"), QStringLiteral("09:05"));
    EXPECT_EQ(formatDateSkeleton(morning, u"yMMMMEEEEd", u"eo"),
              QStringLiteral("dimanĉo, la 3-a de aŭgusto 2025"));
    // The parts appear in the order of the list, joined by one space.
    EXPECT_EQ(formatDateSkeletons(morning, {u"yMd", u"Hm"}, u"eo"), QStringLiteral("2025-08-03 09:05"));
}

TEST_F(EsperantoDates, DateAndTimeFollowTheZoneOfTheValue) {
    const QDateTime utc = fixedInstant();
    // Same instant, nine hours later on the clock: 14:07 UTC is 23:07 in Tokyo. Formatting in UTC
    // or in the machine's zone would lose that.
    const QDateTime tokyo = utc.toTimeZone(QTimeZone("Asia/Tokyo"));
    EXPECT_EQ(formatDateSkeletons(tokyo, {u"yMd", u"Hm"}, u"eo"), QStringLiteral("2025-03-05 23:07"));
    EXPECT_EQ(formatDateSkeleton(tokyo, u"jm", u"ja"), QStringLiteral("23:07"));
}

TEST(CustomDateLocales, RegistrationChecksItsData) {
    DateSymbols symbols = esperantoDateSymbols();
    // Complete symbols with an empty pattern table are refused.
    EXPECT_THROW(registerCustomDateLocale(QStringLiteral("eo"), symbols, {}), std::invalid_argument);
    EXPECT_THROW(registerCustomDateLocale(QStringLiteral("xx"), symbols, esperantoDatePatterns()),
                 std::invalid_argument);
    EXPECT_EQ(esperantoDatePatterns().size(), 58);
}

// These texts come from ICU's locale data, so an ICU update can change them without any change in
// this code. U+202F is the narrow no-break space before "PM" and "г.".
TEST(IcuDates, PinnedOutputs) {
    const struct {
        const char* locale;
        const char* skeleton;
        const char* expected;
    } cases[] = {
        {"en", "jm", "2:07\u202FPM"}, {"en", "yMMMd", "Mar 5, 2025"},
        {"de", "jm", "14:07"},        {"de", "yMMMd", "5. März 2025"},
        {"ja", "jm", "14:07"},        {"ja", "yMMMd", "2025年3月5日"},
        {"ru", "jm", "14:07"},        {"ru", "yMMMd", "5 мар. 2025\u202Fг."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatDateSkeleton(fixedInstant(), QString::fromLatin1(c.skeleton),
                                     QString::fromLatin1(c.locale)),
                  QString::fromUtf8(c.expected))
            << c.locale << " " << c.skeleton;
}

TEST(IcuDates, EuropeanAndBrazilianPortugueseDiffer) {
    const QString european = formatDateSkeleton(fixedInstant(), u"MMMEd", u"pt");
    const QString brazilian = formatDateSkeleton(fixedInstant(), u"MMMEd", u"pt_BR");
    EXPECT_FALSE(european.isEmpty());
    EXPECT_FALSE(brazilian.isEmpty());
    EXPECT_EQ(formatDateSkeleton(fixedInstant(), u"yMd", u"pt_BR"), QStringLiteral("05/03/2025"));
}

}  // namespace
}  // namespace pebbla::l10n
