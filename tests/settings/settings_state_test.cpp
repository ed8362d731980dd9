/*
 * Drives a SettingsBloc through its events and checks the state it holds, the states it publishes,
 * what reaches the preferences and the sync source, and what is logged. Tests put raw text
 * straight into the in-memory preferences, then add a start or reload event so that the bloc reads
 * it. A start event carries seed values to fall back on, while a reload carries none, so the two
 * are checked apart. Time comes from a fake clock, and changed colours are looked for in the
 * preferences only after the pending events have been pumped. The last test calls the recent
 * colours list directly, without a bloc.
 */
#include "settings/settings_state.h"
#include "settings/settings_keys.h"
#include "settings/startup_appearance.h"
#include "tests/settings/settings_fixture.h"
#include "tests/support/fake_time.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

using namespace pebbla;
using namespace pebbla::settings;
using brisquel::BqEffectiveMode;
using brisquel::BqFontFamily;
using brisquel::BqThemeMode;
using brisquel::BqThemeVariant;
using l10n::AppLanguages;

// The time is built in the machine's own zone, so 8:00 here is 8:00 local wherever the tests run.
qint64 localMs(int hour, int minute, int second = 0) {
    return QDateTime(QDate(2026, 6, 1), QTime(hour, minute, second)).toMSecsSinceEpoch();
}

class SettingsBlocTest : public testing::Test {
  protected:
    test::PickyPreferenceStore preferences;
    test::RecordingSyncSource sync;
    test::FakeTime time{localMs(12, 0)};
    // The bloc is built from the preferences, sync source and clock, so it must stay declared
    // below them: members are constructed in this order and destroyed in reverse.
    SettingsBloc bloc{SettingsStore(preferences, &sync), time};
    std::vector<SettingsState> published;

    // Connects before a test adds its first event, so the size of published counts every state
    // change from the start.
    void SetUp() override {
        QObject::connect(
            &bloc, &SettingsBloc::stateChanged,
            [this](const SettingsState&, const SettingsState& now) { published.push_back(now); });
    }
    static SettingsStarted seeds() {
        return {BqThemeMode::system, AppLanguages::english, BqThemeVariant::standard,
                BqThemeVariant::standard, BqFontFamily::notoSans};
    }
};

TEST_F(SettingsBlocTest, EmptyPreferencesPublishTheSeeds) {
    bloc.add(seeds());
    ASSERT_EQ(published.size(), 1u);
    const SettingsState& state = published.back();
    EXPECT_EQ(state.status, SettingsLoadStatus::loaded);
    EXPECT_EQ(state.resolvedThemeMode, BqEffectiveMode::system);
    EXPECT_EQ(state.themeMode, BqThemeMode::system);
    EXPECT_EQ(state.language, AppLanguages::english);
    EXPECT_EQ(state.fontFamily, BqFontFamily::notoSans);
    EXPECT_EQ(state.editorBar.actions, (QStringList{"dictate", "pin"}));
    EXPECT_EQ(state.accountBar.actions, QStringList{"sync"});
    EXPECT_TRUE(state.recentColors.isEmpty());
}

TEST_F(SettingsBlocTest, StoredValuesWinOverSeedsAndBadTextIsNotTheSeed) {
    SettingsStarted started = seeds();
    // Dark and French differ from the usual seeds, so the checks below can tell a seed from a
    // default.
    started.themeMode = BqThemeMode::dark;
    started.language = AppLanguages::french;
    bloc.add(started);
    EXPECT_EQ(bloc.state().themeMode, BqThemeMode::dark);  // absent: the seed
    EXPECT_EQ(bloc.state().language, AppLanguages::french);
    preferences.values.insert(keys::themeMode, "sepia");
    preferences.values.insert(keys::appLanguage, "japanese");
    bloc.add(SettingsReloadRequested{});
    EXPECT_EQ(bloc.state().themeMode, BqThemeMode::system);  // stored but no member: system
    EXPECT_EQ(bloc.state().language, AppLanguages::japanese);
}

TEST_F(SettingsBlocTest, FailedReadsFallBackToSeedsOrCurrentState) {
    preferences.values.insert(keys::recentColors, R"(["#112233"])");
    preferences.values.insert(keys::fontFamily, "manrope");
    bloc.add(seeds());
    ASSERT_EQ(bloc.state().recentColors, QStringList{"#112233"});

    // Capture starts after the first, successful load, so only the failing one is counted.
    test::LogCapture log;
    // The two keys fall back differently: the start event carries a font but no recent colours, so
    // the colours can only come from the state already held.
    preferences.failingKeys = {keys::fontFamily, keys::recentColors};
    SettingsStarted started = seeds();
    started.fontFamily = BqFontFamily::ibmPlexSans;
    bloc.add(started);
    EXPECT_EQ(bloc.state().fontFamily, BqFontFamily::ibmPlexSans);  // the seed's
    EXPECT_EQ(bloc.state().recentColors, QStringList{"#112233"});   // the current state's
    // The whole list is compared: one line for each failed read, naming the exception's type but
    // not its message.
    EXPECT_EQ(
        log.lines(),
        QStringList(2, "app_bloc: falha ao ler uma preferência: pebbla::platform::PreferenceStoreException"))
        << log.lines().join('\n').toStdString();
}

// Signing out removes the synced theme and language: a reload then gives what a fresh start would, not
// the values still in force; only a read that fails keeps those.
TEST_F(SettingsBlocTest, AReloadAfterTheValuesWentFallsBackAsAFreshStart) {
    preferences.values.insert(keys::themeMode, "dark");
    preferences.values.insert(keys::appLanguage, "japanese");
    preferences.values.insert(keys::darkThemeVariant, "midnight");
    bloc.add(seeds());
    ASSERT_EQ(bloc.state().themeMode, BqThemeMode::dark);
    ASSERT_EQ(bloc.state().language, AppLanguages::japanese);

    // A second store over the same preferences lets the startup reader work out its language
    // independently of the bloc.
    SettingsStore store(preferences, &sync);
    preferences.values.remove(keys::themeMode);
    preferences.values.remove(keys::appLanguage);
    preferences.values.remove(keys::darkThemeVariant);
    bloc.add(SettingsReloadRequested{});
    EXPECT_EQ(bloc.state().themeMode, BqThemeMode::system);
    EXPECT_EQ(bloc.state().resolvedThemeMode, BqEffectiveMode::system);
    EXPECT_EQ(bloc.state().language, readStartupAppearance(store).language);
    EXPECT_EQ(bloc.state().language, platformAppLanguage());
    EXPECT_EQ(bloc.state().darkThemeVariant, BqThemeVariant::standard);

    // Dark and Japanese are loaded again first, so that keeping them after the failed reads
    // differs from the fallback just checked.
    preferences.values.insert(keys::themeMode, "dark");
    preferences.values.insert(keys::appLanguage, "japanese");
    bloc.add(SettingsReloadRequested{});
    test::LogCapture log;
    preferences.failingKeys = {keys::themeMode, keys::appLanguage};
    bloc.add(SettingsReloadRequested{});
    EXPECT_EQ(bloc.state().themeMode, BqThemeMode::dark);
    EXPECT_EQ(bloc.state().language, AppLanguages::japanese);
    EXPECT_EQ(log.lines().size(), 2) << log.lines().join('\n').toStdString();
}

TEST_F(SettingsBlocTest, ScheduledModeResolvesByTheLocalHour) {
    preferences.values.insert(keys::themeMode, "scheduled");
    // Both edges of the day are tested: light starts at 8:00 inclusive and ends at 18:00
    // exclusive, so 17:59 is light and 18:00 is dark.
    const std::vector<std::pair<qint64, BqEffectiveMode>> cases = {
        {localMs(7, 59), BqEffectiveMode::dark},
        {localMs(8, 0), BqEffectiveMode::light},
        {localMs(17, 59), BqEffectiveMode::light},
        {localMs(18, 0), BqEffectiveMode::dark},
    };
    // The stored mode stays "scheduled" throughout; only the clock moves, so each reload has to
    // resolve the mode again.
    for (const auto& [at, expected] : cases) {
        time.setWallClock(at);
        bloc.add(SettingsReloadRequested{});
        EXPECT_EQ(bloc.state().resolvedThemeMode, expected);
    }
}

TEST_F(SettingsBlocTest, UnchangedReloadsPublishNothing) {
    bloc.add(SettingsReloadRequested{});
    bloc.add(SettingsReloadRequested{});
    bloc.add(SettingsReloadRequested{});
    // The first reload publishes; the other two read the same values at the same fake time and
    // give an equal state.
    EXPECT_EQ(published.size(), 1u);
}

TEST_F(SettingsBlocTest, ColourChangesPublishFirstThenStoreSynced) {
    bloc.add(seeds());
    bloc.add(RecentColorsChanged{{"#ABCDEF"}});
    EXPECT_EQ(bloc.state().recentColors, QStringList{"#ABCDEF"});
    test::pumpEvents();
    EXPECT_EQ(preferences.values.value(keys::recentColors), R"(["#ABCDEF"])");
    // Exactly one key is expected, which also shows that loading the seeds reports nothing to
    // sync.
    EXPECT_EQ(sync.keys, QStringList{keys::recentColors});

    test::LogCapture log;
    preferences.failWrites = true;
    bloc.add(SavedColorsChanged{{"#000000"}});
    test::pumpEvents();
    // A failed write does not roll the state back: the new colour stays in force and the failure
    // is only logged.
    EXPECT_EQ(bloc.state().savedColors, QStringList{"#000000"});
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().front().startsWith("app_bloc: falha ao gravar uma preferência: "));
}

TEST(RecentColorsTest, PushMovesToFrontMakesOpaqueAndKeepsEight) {
    using brisquel::BqColor;
    // #222222 is already in the list, so it moves to the front instead of appearing twice.
    EXPECT_EQ(RecentColors::push({"#111111", "#222222"}, BqColor::fromRgb24(0x222222)),
              (QStringList{"#222222", "#111111"}));
    // The half-transparent red 0x80FF0000 loses its alpha before the comparison, so it matches
    // #FF0000 and the list keeps one entry.
    EXPECT_EQ(RecentColors::push({"#FF0000"}, BqColor::fromArgb32(0x80FF0000)), QStringList{"#FF0000"});
    QStringList eight;
    // Fills the list with #000001 to #000008; white then makes nine, and the last, #000008, drops
    // out.
    for (int i = 1; i <= 8; ++i) eight << QStringLiteral("#00000%1").arg(i);
    const QStringList pushed = RecentColors::push(eight, BqColor::white());
    EXPECT_EQ(pushed.size(), 8);
    EXPECT_EQ(pushed.front(), "#FFFFFF");
    EXPECT_FALSE(pushed.contains("#000008"));
    // Existing entries are normalised too: the short form "abc" becomes #AABBCC, and "nonsense",
    // which is no colour, is dropped.
    EXPECT_EQ(RecentColors::push({"abc", "nonsense"}, BqColor::fromRgb24(0x123456)),
              (QStringList{"#123456", "#AABBCC"}));
}

}  // namespace
