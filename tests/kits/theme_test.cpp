/*
 * Checks how a stored theme choice ends up as colours: the mode and the clock give an effective
 * mode, a timer announces the moment that mode changes, and ThemeBuilder turns a palette into a
 * complete BqTheme. Cases that depend on the clock start a FakeTime at a local date and time and
 * move it by hand, so they never wait for real time. The timer tests connect to switchDue before
 * they call arm(), then look at the collected signals after each advance. The note colour cases
 * need no clock and work on palettes alone.
 */
#include "kits/brisquel/theme/bq_scheduled_theme.h"
#include "kits/brisquel/theme/bq_theme.h"
#include "tests/support/fake_time.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <vector>

using namespace pebbla::brisquel;
using pebbla::test::FakeTime;
using namespace std::chrono_literals;

namespace {

// QDateTime takes the date and time as local time, so the hours in these tests are wall-clock
// hours in whichever time zone the machine runs. The result is in milliseconds since the epoch,
// the unit that nextSwitchMs() takes and returns.
qint64 localMs(int year, int month, int day, int hour, int minute, int second = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second)).toMSecsSinceEpoch();
}

TEST(BqThemeModeTest, EffectiveModeOfEveryModeAndTheScheduleEdges) {
    // The schedule is light from 08:00 up to, but not including, 18:00, and the rows stand on both
    // sides of each edge. The light and dark rows use hours at which the schedule would say the
    // opposite (23:00 and 12:00), so a fixed mode that looked at the clock would fail.
    struct Row {
        BqThemeMode mode;
        int hour, minute;
        BqEffectiveMode expected;
    } rows[] = {
        {BqThemeMode::light, 23, 0, BqEffectiveMode::light},
        {BqThemeMode::dark, 12, 0, BqEffectiveMode::dark},
        {BqThemeMode::system, 3, 0, BqEffectiveMode::system},
        {BqThemeMode::scheduled, 7, 59, BqEffectiveMode::dark},
        {BqThemeMode::scheduled, 8, 0, BqEffectiveMode::light},
        {BqThemeMode::scheduled, 17, 59, BqEffectiveMode::light},
        {BqThemeMode::scheduled, 18, 0, BqEffectiveMode::dark},
        {BqThemeMode::scheduled, 0, 0, BqEffectiveMode::dark},
    };
    for (const Row& row : rows) {
        FakeTime time(localMs(2026, 3, 10, row.hour, row.minute));
        EXPECT_EQ(effectiveMode(row.mode, time), row.expected)
            << memberName(row.mode).toStdString() << " at " << row.hour << ":" << row.minute;
    }
}

TEST(BqThemeModeTest, StoredNamesReadByTheLastPartWithDefaults) {
    // A name is accepted with or without its type prefix. Matching is case-sensitive: "Dark" names
    // no mode and reads as system.
    EXPECT_EQ(themeModeFromStored(u"BqThemeMode.scheduled"), BqThemeMode::scheduled);
    EXPECT_EQ(themeModeFromStored(u"dark"), BqThemeMode::dark);
    EXPECT_EQ(themeModeFromStored(u"Dark"), BqThemeMode::system);
    EXPECT_EQ(themeModeFromStored(u""), BqThemeMode::system);
    EXPECT_EQ(themeVariantFromStored(u"BqThemeVariant.terracotta"), BqThemeVariant::terracotta);
    EXPECT_EQ(themeVariantFromStored(u"neon"), BqThemeVariant::standard);
    EXPECT_EQ(toString(BqThemeVariant::moss), "BqThemeVariant.moss");
    // These two sizes are asserted because back() and [1] below need lists that are long enough.
    ASSERT_EQ(lightVariantChoices().size(), 11u);
    ASSERT_EQ(darkVariantChoices().size(), 11u);
    EXPECT_EQ(lightVariantChoices().back(), BqThemeVariant::mist);
    EXPECT_EQ(darkVariantChoices()[1], BqThemeVariant::midnight);
    // The two lists have 22 places for 21 variants, so at least one variant takes two places.
    EXPECT_EQ(allThemeVariants().size(), 21u);
}

TEST(BqScheduledThemeTimerTest, NextSwitchIsTheNextEightOrEighteen) {
    EXPECT_EQ(BqScheduledThemeTimer::nextSwitchMs(localMs(2026, 3, 10, 7, 59)), localMs(2026, 3, 10, 8, 0));
    // A time exactly on an edge counts as already switched: 08:00 gives 18:00, not 08:00 again.
    // Otherwise a timer armed on the edge would be due at once, again and again.
    EXPECT_EQ(BqScheduledThemeTimer::nextSwitchMs(localMs(2026, 3, 10, 8, 0)), localMs(2026, 3, 10, 18, 0));
    EXPECT_EQ(BqScheduledThemeTimer::nextSwitchMs(localMs(2026, 3, 10, 17, 59, 30)),
              localMs(2026, 3, 10, 18, 0));
    // From 18:00 on, the next edge lies on the following day, here across the end of the month.
    EXPECT_EQ(BqScheduledThemeTimer::nextSwitchMs(localMs(2026, 3, 31, 18, 0)), localMs(2026, 4, 1, 8, 0));
}

TEST(BqScheduledThemeTimerTest, SwitchesAtEighteenAndArmsForTheNextMorning) {
    FakeTime time(localMs(2026, 3, 10, 17, 59, 30));
    // One FakeTime serves both arguments, so the time that is read and the delays that are waited
    // for move together under advance().
    BqScheduledThemeTimer timer(time, time);
    std::vector<BqEffectiveMode> switches;
    QObject::connect(&timer, &BqScheduledThemeTimer::switchDue,
                     [&](BqEffectiveMode m) { switches.push_back(m); });
    timer.arm();
    // 17:59:30 plus 29 s is 17:59:59, one second short of the edge; the next second brings the
    // signal.
    time.advance(29s);
    EXPECT_TRUE(switches.empty());
    time.advance(1s);
    ASSERT_EQ(switches.size(), 1u);
    EXPECT_EQ(switches.back(), BqEffectiveMode::dark);
    // The next switch is 08:00 tomorrow: nothing during the night.
    time.advance(std::chrono::hours(13) + 59min);
    // 18:00 plus 13 h 59 min is 07:59. arm() was called only once, so the signal at 08:00 shows
    // that the timer arms itself again after a switch.
    EXPECT_EQ(switches.size(), 1u);
    time.advance(1min);
    ASSERT_EQ(switches.size(), 2u);
    EXPECT_EQ(switches.back(), BqEffectiveMode::light);
}

TEST(BqScheduledThemeTimerTest, CatchesASwitchThatPassedWhileAsleep) {
    FakeTime time(localMs(2026, 3, 10, 17, 0));
    BqScheduledThemeTimer timer(time, time);
    std::vector<BqEffectiveMode> switches;
    QObject::connect(&timer, &BqScheduledThemeTimer::switchDue,
                     [&](BqEffectiveMode m) { switches.push_back(m); });
    timer.arm();
    time.advance(10min);
    // Asleep from 17:10 to 19:10: the one-shot timer still has 50 minutes to go.
    time.suspend(std::chrono::hours(2));
    // The wall clock now reads 19:10, but the one-shot timer has run only 10 of its 60 minutes.
    // The missed edge has to be found by comparing with the wall clock, and one check interval
    // must be enough for that.
    time.advance(BqScheduledThemeTimer::kWallClockCheck);
    ASSERT_EQ(switches.size(), 1u);
    EXPECT_EQ(switches.back(), BqEffectiveMode::dark);
    // The stale timer was re-aimed at 08:00: no second switch when its old due time passes.
    time.advance(1h);
    EXPECT_EQ(switches.size(), 1u);
    // An extra recheck with no edge passed since the last signal stays silent; dark holds until
    // 08:00.
    timer.recheck();
    EXPECT_EQ(switches.size(), 1u);
}

TEST(BqScheduledThemeTimerTest, CancelStopsEverything) {
    FakeTime time(localMs(2026, 3, 10, 17, 59));
    BqScheduledThemeTimer timer(time, time);
    int switches = 0;
    QObject::connect(&timer, &BqScheduledThemeTimer::switchDue, [&] { ++switches; });
    timer.arm();
    timer.cancel();
    time.advance(2h);
    EXPECT_EQ(switches, 0);
    // Zero pending timers means that neither the one-shot timer nor the wall clock check outlives
    // cancel().
    EXPECT_EQ(time.pendingTimers(), 0u);
}

TEST(ThemeBuilderTest, ThemeCarriesThePaletteAndKitLooks) {
    const BqPalette& ocean = ThemeBuilder::paletteFor(BqBrightness::light, BqThemeVariant::ocean);
    const BqTheme theme = ThemeBuilder::buildTheme(BqBrightness::light, BqFontFamily::manrope, ocean);
    // The palette is optional, and the next line dereferences it, so the test must stop here if it
    // is empty.
    ASSERT_TRUE(theme.palette.has_value());
    EXPECT_EQ(*theme.palette, ocean);
    EXPECT_EQ(theme.scaffoldBackground, ocean.background);
    // Several theme colours are a palette colour with another alpha: the accent at 0.25 for the
    // selection and 0.12 for focus, the text at 0.14 for the menu border, the muted text at 0.4
    // for the scroll bar thumb.
    EXPECT_EQ(theme.selection, ocean.accent.withAlpha(0.25));
    EXPECT_EQ(theme.focusColor, ocean.accent.withAlpha(0.12));
    EXPECT_EQ(theme.textStyle(BqTextRole::headlineSmall).font.pixelSize(), 24);
    EXPECT_EQ(theme.textStyle(BqTextRole::titleMedium).font.weight(), QFont::DemiBold);
    EXPECT_EQ(theme.textStyle(BqTextRole::labelSmall).font.pixelSize(), 11);
    EXPECT_EQ(theme.textStyle(BqTextRole::bodyLarge).color, ocean.text);
    EXPECT_EQ(theme.textStyle(BqTextRole::bodyLarge).font.families().value(0), "Manrope");
    EXPECT_EQ(theme.menu.borderColor, ocean.text.withAlpha(0.14));
    EXPECT_DOUBLE_EQ(theme.menu.borderWidth, 1.0);
    EXPECT_EQ(theme.dividerColor, ocean.divider);
    EXPECT_EQ(theme.tooltip.border, ocean.controlBorder);
    EXPECT_EQ(theme.scrollBar.thumb, ocean.mutedText.withAlpha(0.4));
    EXPECT_EQ(theme.qtPalette().color(QPalette::Window), ocean.background.toQColor());
}

TEST(ThemeBuilderTest, HighContrastThemeIsLightWithStrongBorders) {
    const BqTheme theme = ThemeBuilder::buildHighContrastTheme(BqFontFamily::notoSans);
    EXPECT_EQ(theme.brightness, BqBrightness::light);
    EXPECT_TRUE(theme.highContrastTheme);
    EXPECT_EQ(*theme.palette, BqPalette::highContrastPalette());
    EXPECT_EQ(theme.chromeBackground, BqColor::white());
    EXPECT_EQ(theme.chromeAccent, BqColor::black());
    EXPECT_EQ(theme.menu.borderColor, BqColor::black());
    EXPECT_DOUBLE_EQ(theme.menu.borderWidth, 1.5);
    // The shadow is fully transparent here, so the black border, 1.5 wide instead of 1.0, has to
    // set the menu off from the page.
    EXPECT_DOUBLE_EQ(theme.menu.shadow.a, 0.0);
    EXPECT_EQ(theme.dialog.borderColor, BqColor::black());
    EXPECT_EQ(theme.dividerColor, BqPalette::highContrastPalette().dividerStrong);
    EXPECT_EQ(theme.focusColor, BqColor::black().withAlpha(0.12));
}

TEST(NoteColourTest, ReadableTextKeepsTextOnATie) {
    const BqPalette& light = BqPalette::builtInLight();
    EXPECT_EQ(readableTextOn(light, std::nullopt), light.text);
    // The choice is between the palette's text and its background colour: a pale note keeps the
    // text colour, a dark one takes the background colour.
    EXPECT_EQ(readableTextOn(light, BqColor::fromRgb24(0xFFF59D)), light.text);
    EXPECT_EQ(readableTextOn(light, BqColor::fromRgb24(0x1A237E)), light.background);
    // A palette whose text and background are the same colour ties on every note colour.
    BqPalette flat = light;
    flat.background = flat.text;
    EXPECT_EQ(readableTextOn(flat, BqColor::fromRgb24(0x777777)), flat.text);

    const BqPalette onNavy = paletteOnNoteColour(light, BqColor::fromRgb24(0x1A237E), BqBrightness::light);
    // Once the text gives way to the background colour, the weaker shades are built from that
    // colour too, at 0.85 and 0.5. The tint comes from the built-in dark palette even though the
    // brightness passed in is light.
    EXPECT_EQ(onNavy.text, light.background);
    EXPECT_EQ(onNavy.mutedText, light.background.withAlpha(0.85));
    EXPECT_EQ(onNavy.placeholderText, light.background.withAlpha(0.5));
    EXPECT_EQ(onNavy.tint, BqPalette::builtInDark().tint);
    // Where the text colour already reads well, the palette comes back unchanged.
    EXPECT_EQ(paletteOnNoteColour(light, BqColor::fromRgb24(0xFFF59D), BqBrightness::light), light);
}

}  // namespace
