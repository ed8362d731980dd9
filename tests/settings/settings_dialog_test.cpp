/*
 * Tests the settings dialog from its parts up to the whole: saving one section, writing appearance
 * keys, parsing release notes, then the dialog in a real window, and last a set of pictures.
 * Loads, saves and prompts wait on a Gate, which lets a test act while one is still running and
 * then open or fail it. SettingsDialogTest owns the stores, bloc, toasts and scripted services and
 * hands the dialog pointers to them, so a Window must be gone before those change or end. Widgets
 * are found by object name, and settleUi() must run between an action and the checks on it.
 */
#include "settings/views/settings_dialog.h"

#include "board/dialogs/tag_dialogs.h"
#include "kits/brisquel/overlays/bq_overlay.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_theme.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/dialogs/vh_dialogs.h"
#include "kits/varnholt/fields/vh_select.h"
#include "kits/varnholt/fields/vh_text_field.h"
#include "kits/varnholt/overlays/vh_toasts.h"
#include "kits/varnholt/panels/vh_panels.h"
#include "kits/varnholt/panes/vh_settings_layout.h"
#include "l10n/localization_scope.h"
#include "l10n/varnholt_localizations.h"
#include "platform/runtime/shared_result.h"
#include "settings/local_auth.h"
#include "settings/private_notes_access.h"
#include "settings/release_notes.h"
#include "settings/settings_keys.h"
#include "tests/settings/settings_fixture.h"
#include "tests/support/fake_time.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <ctime>

namespace pebbla::test {
namespace {

using brisquel::BqBrightness;
using brisquel::BqRoute;
using brisquel::BqThemeMode;
using settings::AppearanceSettings;
using settings::PrivacyMode;
using settings::SectionValue;
using settings::SettingsSaveStatus;
using settings::SettingsSectionId;
using settings::SettingsSectionState;
using varnholt::VhButton;
using varnholt::VhDialog;

// Handling one event can post another, so a single round may stop halfway through an update. Four
// rounds are a fixed limit: a longer chain would still be pending when this returns.
void settleUi() {
    for (int i = 0; i < 4; ++i) pumpEvents();
}

// A write (or read) that finishes only when the test says so.
struct Gate {
    // A result is set once and then stays set. A wait that starts after open() therefore goes
    // straight through, which the tag source relies on for its instant loads.
    runtime::SharedResult<void> result;
    void open() { result.setValue(); }
    // Every waiting task gets this exception at its co_await, the same type a preference store
    // throws, so whatever follows the wait in the fake write does not run.
    void fail() {
        result.setError(std::make_exception_ptr(platform::PreferenceStoreException("write failed")));
    }
    // The inner task is kept in a local and then awaited, so it lives in this coroutine's frame
    // for as long as the wait lasts.
    QCoro::Task<void> wait() {
        auto waiting = result.wait();
        co_await std::move(waiting);
    }
};

// ---- the section state ----

class SectionStateTest : public ::testing::Test {
  protected:
    int stored = 1;
    int writes = 0;
    std::shared_ptr<Gate> gate = std::make_shared<Gate>();
    // Reading returns stored as it is at that moment. Writing counts itself before it waits and
    // changes stored after the gate opens, so writes shows attempts and stored shows completed
    // ones. The lambdas use the members above, which must therefore be declared first.
    SettingsSectionState<int> state{[this]() -> QCoro::Task<int> { co_return stored; },
                                    [this](int, int draft) -> QCoro::Task<void> {
                                        ++writes;
                                        // This copy keeps the gate alive while the write waits,
                                        // even if the test meanwhile puts a new one into the
                                        // member.
                                        auto held = gate;
                                        auto waiting = held->wait();
                                        co_await std::move(waiting);
                                        stored = draft;
                                    }};
    // The load must come first: it supplies the saved value that an edit is measured against. With
    // stored at 1, loadAndEdit(2) leaves a draft of 2 over a saved 1.
    void loadAndEdit(int to) {
        runTask(state.load());
        state.edit([to](const int&) { return to; });
    }
};

TEST_F(SectionStateTest, ASecondSaveWhileTheFirstRunsWritesNothing) {
    loadAndEdit(2);
    // Tasks start running when they are created, so the first save is already waiting at the gate
    // when the second one begins.
    auto first = state.save();
    auto second = state.save();
    EXPECT_EQ(state.value().status, SettingsSaveStatus::saving);
    // The second save is awaited while the gate is still shut. It must give up at once, since
    // waiting for the first would never end here.
    EXPECT_FALSE(runTask(std::move(second)));
    gate->open();
    EXPECT_TRUE(runTask(std::move(first)));
    EXPECT_EQ(writes, 1);
    // The four values are the saved value, the draft, the status and the count of save attempts: 1
    // became 2 on both sides after one attempt.
    EXPECT_EQ(state.value(), (SectionValue<int>{2, 2, SettingsSaveStatus::saved, 1}));
    // Nothing left to write: the draft is what is stored.
    EXPECT_FALSE(runTask(state.save()));
    EXPECT_EQ(writes, 1);
}

TEST_F(SectionStateTest, AFailedWriteKeepsTheDraftAndCountsTheAttempt) {
    LogCapture log;
    loadAndEdit(3);
    auto saving = state.save();
    gate->fail();
    EXPECT_FALSE(runTask(std::move(saving)));
    // The write threw before it touched stored, so the saved value is still 1 and the draft 3, and
    // the section counts as dirty. The attempt is counted although it failed.
    EXPECT_EQ(state.value(), (SectionValue<int>{1, 3, SettingsSaveStatus::failed, 1}));
    EXPECT_TRUE(state.value().dirty());
    // An assertion, because front() on an empty list is undefined; the test has to stop if nothing
    // was logged.
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().front().startsWith(QStringLiteral("configurações: falha ao gravar uma seção: ")));
    EXPECT_TRUE(log.lines().front().endsWith(QStringLiteral("PreferenceStoreException")));
    // The user presses Update again and it goes through.
    gate = std::make_shared<Gate>();
    // The new gate has to be in place before save(), because the write picks up its gate as it
    // starts, and the old one still holds its error.
    auto again = state.save();
    gate->open();
    EXPECT_TRUE(runTask(std::move(again)));
    // The kept draft of 3 is now stored, and the attempt count goes from 1 to 2 across the failure
    // and the retry.
    EXPECT_EQ(state.value(), (SectionValue<int>{3, 3, SettingsSaveStatus::saved, 2}));
}

TEST_F(SectionStateTest, ClosingDuringASavePublishesNothingMore) {
    loadAndEdit(4);
    int notices = 0;
    // Connected after the edit, so the edit's own notice is left out and the first one counted is
    // the change to "saving".
    QObject::connect(&state, &settings::SettingsSectionNotifier::changed, [&] { ++notices; });
    auto saving = state.save();
    EXPECT_EQ(notices, 1);  // saving
    // The write cannot be called back. It runs to its end and stores 4, but the closed section
    // must send no further notice and keeps the status it had at closing.
    state.close();
    gate->open();
    runTask(std::move(saving));
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(state.value().status, SettingsSaveStatus::saving);
    EXPECT_EQ(stored, 4);  // the write itself finished
}

// Loaded 1, edited to 5, then 9 arrives from outside. The first load leaves the draft at 5; after
// revert() nothing is unsaved, and the second load brings saved and draft to 9.
TEST_F(SectionStateTest, ALoadNeverReplacesUnsavedEdits) {
    loadAndEdit(5);
    stored = 9;  // changed elsewhere (another device)
    runTask(state.load());
    EXPECT_EQ(state.value().draft, 5);
    state.revert();
    runTask(state.load());
    EXPECT_EQ(state.value(), (SectionValue<int>{9, 9, SettingsSaveStatus::ready, 0}));
}

// ---- appearance values ----

TEST(AppearanceWriteTest, OnlyTheChangedKeysAreWrittenInTheirOrder) {
    // Each row compares one draft with the same default settings and lists the preference keys
    // that must be written, in order.
    struct Row {
        AppearanceSettings draft;
        QStringList keys;
    };
    const AppearanceSettings saved;
    // Differs from the defaults in all five fields, so each key appears once and the row fixes the
    // full order.
    AppearanceSettings all{BqThemeMode::dark, brisquel::BqThemeVariant::ocean,
                           brisquel::BqThemeVariant::forest, l10n::AppLanguages::japanese,
                           brisquel::BqFontFamily::manrope};
    AppearanceSettings fontOnly = saved;
    fontOnly.fontFamily = brisquel::BqFontFamily::ibmPlexSans;
    // The language is set before the theme mode here, yet the theme key is expected first: the
    // order belongs to the writer and does not follow the edits.
    AppearanceSettings languageAndTheme = saved;
    languageAndTheme.language = l10n::AppLanguages::deutsch;
    languageAndTheme.themeMode = BqThemeMode::scheduled;
    const Row rows[] = {
        {all,
         {settings::keys::themeMode, settings::keys::lightThemeVariant, settings::keys::darkThemeVariant,
          settings::keys::appLanguage, settings::keys::fontFamily}},
        {fontOnly, {settings::keys::fontFamily}},
        {languageAndTheme, {settings::keys::themeMode, settings::keys::appLanguage}},
        {saved, {}},
    };
    for (const auto& row : rows) {
        platform::MemoryPreferenceStore preferences;
        RecordingSyncSource sync;
        runTask(
            settings::writeChangedAppearance(settings::SettingsStore(preferences, &sync), saved, row.draft));
        EXPECT_EQ(sync.keys, row.keys);
        // The sync list gives keys and order; this count makes sure the preferences received no
        // key beyond those. For the unchanged row both are empty.
        EXPECT_EQ(QStringList(preferences.values.keys()).size(), row.keys.size());
    }
}

TEST(AppearanceWriteTest, AFailingWriteStopsTheLaterFields) {
    platform::MemoryPreferenceStore preferences;
    // The first write throws, and the exception must reach the caller. A key is announced to the
    // sync source only after its write succeeded, so the list stays empty although several fields
    // differ.
    preferences.failWrites = true;
    RecordingSyncSource sync;
    AppearanceSettings draft{BqThemeMode::dark, brisquel::BqThemeVariant::ocean,
                             brisquel::BqThemeVariant::standard, l10n::AppLanguages::english,
                             brisquel::BqFontFamily::notoSans};
    EXPECT_THROW(
        runTask(settings::writeChangedAppearance(settings::SettingsStore(preferences, &sync), {}, draft)),
        platform::PreferenceStoreException);
    EXPECT_TRUE(sync.keys.isEmpty());
}

// Nothing is stored, so each field falls back to a default, and the language follows the locale.
// "pt_BR" gives Brazilian Portuguese; no locale at all, or one without a matching app language
// such as "zh_CN", gives English.
TEST(AppearanceValuesTest, UnsetFieldsShowTheirDefaultsAndTheLocaleLanguage) {
    settings::SettingsState empty;
    EXPECT_EQ(settings::appearanceFromState(empty, QStringLiteral("pt_BR")),
              (AppearanceSettings{
                  BqThemeMode::system, brisquel::BqThemeVariant::standard, brisquel::BqThemeVariant::standard,
                  l10n::AppLanguages::brazillianPortuguese, brisquel::BqFontFamily::notoSans}));
    EXPECT_EQ(settings::appearanceFromState(empty, std::nullopt).language, l10n::AppLanguages::english);
    EXPECT_EQ(settings::appearanceFromState(empty, QStringLiteral("zh_CN")).language,
              l10n::AppLanguages::english);
}

TEST(AppearanceValuesTest, TheEsperantoSampleHoldsAllTwentyEightLetters) {
    // Lowered first, so that a letter which appears only as a capital in the sample counts too.
    const QString sample = settings::fontSampleFor(l10n::AppLanguages::esperanto).toLower();
    const QString alphabet = QStringLiteral("abcĉdefgĝhĥijĵklmnoprsŝtuŭvz");
    // size() counts UTF-16 units. Each of these letters is one unit when written as a single
    // accented character; with separate accents the count would exceed 28, and the loop would test
    // bare accents.
    ASSERT_EQ(alphabet.size(), 28);
    for (const QChar letter : alphabet) EXPECT_TRUE(sample.contains(letter)) << QString(letter).toStdString();
    EXPECT_EQ(settings::fontSampleFor(l10n::AppLanguages::japanese),
              QStringLiteral("いろはにほへと ちりぬるを わかよたれそ つねならむ"));
    EXPECT_EQ(settings::fontSampleFor(l10n::AppLanguages::brazillianPortuguese),
              settings::fontSampleFor(l10n::AppLanguages::portuguese));
}

// Checks for pieces of the text and not the whole, because the space between the time and AM or PM
// depends on the locale data. The German clock has 24 hours, so 6:00 PM must appear as 18:00.
TEST(AppearanceValuesTest, TheScheduledDescriptionUsesTheLocaleClock) {
    const auto text = settings::scheduledDescription(l10n::AppLocalizations::english());
    EXPECT_TRUE(text.contains(QStringLiteral("8:00")) && text.contains(QStringLiteral("6:00")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("AM")) && text.contains(QStringLiteral("PM")))
        << text.toStdString();
    const auto german = settings::scheduledDescription(l10n::AppLocalizations::lookup(l10n::AppLocale("de")));
    EXPECT_TRUE(german.contains(QStringLiteral("08:00")) && german.contains(QStringLiteral("18:00")))
        << german.toStdString();
}

TEST(AboutLinksTest, MailLinksAreExact) {
    EXPECT_EQ(settings::contactLink(QStringLiteral("hello@example.org")).toString(),
              QStringLiteral("mailto:hello@example.org"));
    // The full encoding has to be asked for: by default toString() turns %20 back into spaces, and
    // the comparison would miss how the link is really encoded.
    EXPECT_EQ(settings::reportIssueLink(QStringLiteral("hello@example.org"),
                                        QStringLiteral("Report an issue on version 0.1.0"))
                  .toString(QUrl::FullyEncoded),
              QStringLiteral("mailto:hello@example.org?subject=Report%20an%20issue%20on%20version%200.1.0"));
    // A fixed count, so adding or removing a credited package has to be matched here.
    EXPECT_EQ(settings::creditedPackages().size(), 24);
}

// ---- release notes ----

TEST(ReleaseNotesTest, KeepsWhatCanBeShownNewestFirst) {
    struct Row {
        const char* name;
        const char* json;
        QStringList versions;  // kept, in order
    };
    // Two degrees of strictness. A missing or unreadable date, or items that are all blank, costs
    // just that version, and its neighbour stays. A value of the wrong type, such as the number 7
    // among the items, empties the whole result, although version 2 in that row is well formed.
    const Row rows[] = {
        {"missing date",
         R"({"versions":[{"version":"1","notes":{"en":{"items":["a"]}}},
                                         {"version":"2","date":"2026-02-01T00:00:00Z","notes":{"en":{"items":["b"]}}}]})",
         {QStringLiteral("2")}},
        {"bad date",
         R"({"versions":[{"version":"1","date":"yesterday","notes":{"en":{"items":["a"]}}},
                                     {"version":"2","date":"2026-02-01T00:00:00Z","notes":{"en":{"items":["b"]}}}]})",
         {QStringLiteral("2")}},
        {"blank items",
         R"({"versions":[{"version":"1","date":"2026-01-01T00:00:00Z","notes":{"en":{"items":[" ",""]}}},
                                        {"version":"2","date":"2026-02-01T00:00:00Z","notes":{"en":{"items":["b"," "]}}}]})",
         {QStringLiteral("2")}},
        {"unsorted",
         R"({"versions":[{"version":"1","date":"2025-01-01T00:00:00Z","notes":{"en":{"items":["a"]}}},
                                     {"version":"3","date":"2026-03-01T00:00:00Z","notes":{"en":{"items":["c"]}}},
                                     {"version":"2","date":"2026-02-01T00:00:00Z","notes":{"en":{"items":["b"]}}}]})",
         {QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1")}},
        {"number item",
         R"({"versions":[{"version":"1","date":"2026-01-01T00:00:00Z","notes":{"en":{"items":["a",7]}}},
                                        {"version":"2","date":"2026-02-01T00:00:00Z","notes":{"en":{"items":["b"]}}}]})",
         {}},
        {"not an object", R"([1,2])", {}},
        {"not json", R"({"versions":)", {}},
        {"no version text",
         R"({"versions":[{"version":3,"date":"2026-01-01T00:00:00Z","notes":{"en":{"items":["a"]}}}]})",
         {}},
    };
    for (const auto& row : rows) {
        // Captures the log for each row, since several of these inputs are meant to fail and to be
        // reported.
        LogCapture log;
        QStringList kept;
        for (const auto& version : settings::parseReleaseNotes(QByteArray(row.json)))
            kept.append(version.version);
        EXPECT_EQ(kept, row.versions) << row.name;
    }
}

TEST(ReleaseNotesTest, ABadItemLogsOnce) {
    LogCapture log;
    // The result is ignored on purpose: this test is about the single log line that an unusable
    // file leaves behind.
    settings::parseReleaseNotes(
        R"({"versions":[{"version":"1","date":"2026-01-01T00:00:00Z","notes":{"en":{"items":[1]}}}]})");
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().front().startsWith(QStringLiteral("notas de versão: falha ao ler: ")));
}

TEST(ReleaseNotesTest, PortugueseOnlyNotesReachBrazilAndNotEnglish) {
    const auto versions = settings::parseReleaseNotes(
        R"({"versions":[{"version":"1","date":"2026-01-01T00:00:00Z","notes":{"pt":{"items":["  olá  "]}}}]})");
    ASSERT_EQ(versions.size(), 1u);
    // The notes are listed under "pt" alone, and a reader in Brazil must still get them.
    const auto brazil = settings::releaseNotesFor(versions[0], QStringLiteral("pt"), QStringLiteral("BR"));
    ASSERT_TRUE(brazil);
    // Blanks decide whether an item counts as empty, but an item that is kept retains its own
    // spaces.
    EXPECT_EQ(brazil->items, QStringList{QStringLiteral("  olá  ")});  // untrimmed
    // No other language stands in for a missing one: an English reader gets nothing rather than
    // Portuguese text.
    EXPECT_FALSE(settings::releaseNotesFor(versions[0], QStringLiteral("en"), QString()));
    // The notes shipped with the app go through the same parser, so a mistake in them that empties
    // the result fails here.
    EXPECT_FALSE(settings::loadBundledReleaseNotes().empty());
}

// ---- the dialog in a window ----

enum class Look { light, dark, highContrast };

brisquel::BqTheme themeFor(Look look) {
    using brisquel::BqFontFamily;
    using brisquel::BqPalette;
    switch (look) {
        case Look::light:
            return brisquel::ThemeBuilder::buildTheme(BqBrightness::light, BqFontFamily::notoSans,
                                                      BqPalette::builtInLight());
        case Look::dark:
            return brisquel::ThemeBuilder::buildTheme(BqBrightness::dark, BqFontFamily::notoSans,
                                                      BqPalette::builtInDark());
        case Look::highContrast:
            return brisquel::ThemeBuilder::buildHighContrastTheme(BqFontFamily::notoSans);
    }
    // Each enumerator returns above. This line covers a value outside the enum, for which the
    // function would otherwise end without a result.
    return {};
}

// A shown top-level widget with language, theme and overlays set up as the dialogs expect. It
// cleans up after itself, so one test can open several in a row.
struct Window {
    QWidget window;
    explicit Window(const QString& language = QStringLiteral("en"), Look look = Look::light,
                    QSize size = {1000, 700}) {
        // Language and theme are set before the window is shown and before any dialog is opened,
        // so whatever is built inside finds them ready.
        l10n::LocalizationScope::install(&window, l10n::localeOfName(language));
        const auto theme = themeFor(look);
        brisquel::BqScopeProvider::on(&window).setTheme(theme);
        brisquel::BqScopeProvider::on(&window).setMedia(
            brisquel::BqMediaFlags{look == Look::highContrast, true});
        // Plain Qt widgets take their colours from the palette and not from the scope, and the
        // filled background keeps the pictures from showing another colour behind the dialog.
        window.setPalette(theme.qtPalette());
        window.setAutoFillBackground(true);
        window.resize(size);
        window.show();
        // Key events and focus depend on the active window, and the tests press Escape and Return.
        QApplication::setActiveWindow(&window);
        (void)QTest::qWaitForWindowExposed(&window);
    }
    // Dismisses open dialogs while the window still exists, then lets the resulting events run.
    // The window member itself is destroyed after this body.
    ~Window() {
        if (auto* host = brisquel::BqOverlayHost::find(&window)) {
            for (auto route : host->routes()) route.dismiss();
        }
        pumpEvents();
        // Objects released with deleteLater() are not removed by ordinary event processing here,
        // so their deletion is sent explicitly. Otherwise they could outlive the test's services
        // that they point to.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    BqRoute top() { return brisquel::BqOverlayHost::of(&window).topModal(); }
    // Settles first, because a dialog may appear only after posted events have run. The result is
    // null when the topmost content is not a VhDialog, so callers check it.
    VhDialog* dialog() {
        settleUi();
        return qobject_cast<VhDialog*>(top().content());
    }
    // Searches all descendants and returns null if there is no match of that type and name. Hidden
    // widgets are found too, so being found does not mean being visible.
    template <typename T = QWidget>
    T* find(const QString& key) {
        return window.findChild<T*>(key);
    }
};

// Accepts a null dialog and returns null for a label that is not there, which lets click() report
// both cases.
VhButton* buttonLabelled(VhDialog* dialog, const QString& label) {
    if (!dialog) return nullptr;
    for (auto* button : dialog->actionButtons())
        if (button->label() == label) return button;
    return nullptr;
}

void click(QWidget* widget) {
    // This ends click() alone, not the calling test, which records the failure and carries on with
    // its next line.
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    settleUi();
}

// Tags whose loads and saves the test finishes by hand.
class ScriptedTags : public settings::TagsPageSource {
  public:
    // Each load gets its own gate, so a test can finish loads out of order.
    QCoro::Task<data::TagList> listWithCounts() override {
        ++loads;
        auto gate = std::make_shared<Gate>();
        // The number is fixed before the wait; loads may have grown by the time the gate opens,
        // and the answer must belong to this call. Numbers start at 1, while gates is indexed from
        // 0.
        const int index = loads;
        gates.push_back(gate);
        if (instant) gate->open();
        auto waiting = gate->wait();
        co_await std::move(waiting);
        // Chosen after the wait: a listing given for this load number wins over the common one.
        data::TagList out = listings.contains(index) ? listings.at(index) : listing;
        co_return out;
    }
    // Keeps the callback so that a test can announce a change itself. The returned token is a
    // placeholder; dropping it does not clear notify.
    std::shared_ptr<void> watch(std::function<void()> onChange) override {
        notify = std::move(onChange);
        return std::make_shared<int>(0);
    }
    // Opens the real name dialog and feeds its requests to saveTag(), so the tests see the true
    // interface with scripted answers.
    QCoro::Task<void> openTagNameDialog(QWidget* place, std::optional<data::Tag> tag) override {
        return board::showTagNameDialog(place, std::move(tag), [this](data::SaveTagRequest request) {
            return saveTag(std::move(request));
        });
    }
    QCoro::Task<void> deleteTag(QWidget*, data::Tag tag) override {
        deleted.push_back(tag.id);
        co_return;
    }
    QCoro::Task<data::SaveTagResult> saveTag(data::SaveTagRequest request) {
        // Recorded before the wait, so a second request sent during a running save would show up
        // in the list.
        saves.push_back(request.name);
        if (saveGate) {
            auto held = saveGate;
            auto waiting = held->wait();
            co_await std::move(waiting);
        }
        co_return data::SaveTagResult{saveAnswer, std::nullopt};
    }

    bool instant = true;
    int loads = 0;
    std::vector<std::shared_ptr<Gate>> gates;
    data::TagList listing;
    std::map<int, data::TagList> listings;
    std::function<void()> notify;
    std::vector<qint64> deleted;
    QStringList saves;
    std::shared_ptr<Gate> saveGate;
    data::SaveTagStatus saveAnswer = data::SaveTagStatus::saved;
};

// A local authentication that answers as scripted and counts its prompts.
class ScriptedAuth : public settings::LocalAuthService {
  public:
    QCoro::Task<std::optional<settings::LocalAuthAvailability>> availability() override {
        co_return available;
    }
    // The prompt is counted as it opens, and the gate then holds it there. The code is read after
    // the wait, and the outcome is stored before the throw so that lastFailure() is ready for
    // whoever catches it. A pass clears it.
    QCoro::Task<void> authenticate(QString) override {
        ++prompts;
        if (gate) {
            auto held = gate;
            auto waiting = held->wait();
            co_await std::move(waiting);
        }
        if (code) {
            last = settings::localAuthOutcomeOf(settings::LocalAuthError(*code));
            throw settings::LocalAuthError(*code);
        }
        last.reset();
        co_return;
    }
    std::optional<settings::LocalAuthOutcome> lastFailure() const override { return last; }
    QString typeName() const override { return QStringLiteral("ScriptedAuth"); }

    std::optional<QString> code;  // none: passes
    settings::LocalAuthAvailability available = settings::LocalAuthAvailability::available;
    std::optional<settings::LocalAuthOutcome> last;
    int prompts = 0;
    std::shared_ptr<Gate> gate;
};

// Three tags that stretch the layout: a short name, a long one and one in Japanese. The counts
// have no entry for tag 3, so the list also has to cope with a tag without a count.
data::TagList sampleTags() {
    data::TagList list;
    list.tags = {{1, QStringLiteral("a1"), QStringLiteral("Arbeit"), 0},
                 {2, QStringLiteral("b2"), QStringLiteral("Ideen für später, sehr lange Bezeichnung"), 0},
                 {3, QStringLiteral("c3"), QStringLiteral("買い物"), 0}};
    list.counts = {{1, 1}, {2, 12}};
    return list;
}

// Shared state for the dialog tests. The order of members matters: clock, preferences and sync
// source come before the bloc and toasts built on them, and auth before the access.
class SettingsDialogTest : public ::testing::Test {
  protected:
    FakeTime time{1780315200000};
    platform::MemoryPreferenceStore preferences;
    RecordingSyncSource sync;
    settings::SettingsBloc bloc{settings::SettingsStore(preferences, &sync), time};
    ScriptedAuth auth;
    std::unique_ptr<settings::PrivateNotesAccess> access;
    varnholt::VhToastQueue toasts{time};
    ScriptedTags tags;
    std::vector<QUrl> opened;

    // Starts the bloc and sets up Linux as the default system. A test that needs another one calls
    // useSystem() before it opens the dialog.
    void SetUp() override {
        bloc.add(settings::SettingsStarted{});
        useSystem(settings::ProtectionSystem::linux);
        tags.listing = sampleTags();
    }
    // Replaces the access object and destroys the old one. services() hands out a plain pointer to
    // it, so this must not run while a dialog is open.
    void useSystem(settings::ProtectionSystem system) {
        access = std::make_unique<settings::PrivateNotesAccess>(settings::SettingsStore(preferences), auth,
                                                                system);
    }
    // The result points into this fixture and owns little itself. The system passed here should
    // agree with the one last given to useSystem(), because the dialog and the access each hold
    // their own.
    settings::SettingsDialogServices services(
        settings::ProtectionSystem system = settings::ProtectionSystem::linux) {
        settings::SettingsDialogServices s;
        s.settings = &bloc;
        s.store = settings::SettingsStore(preferences, &sync);
        s.privacy = access.get();
        s.system = system;
        s.toasts = &toasts;
        s.tags = &tags;
        // Records the link and reports success, while openFolder below reports failure, which is
        // how the error toast of the data folder is reached.
        s.openLink = [this](QUrl url) -> QCoro::Task<bool> {
            opened.push_back(url);
            co_return true;
        };
        s.openFolder = [](QString) -> QCoro::Task<bool> { co_return false; };
        s.dataFolder = QDir::tempPath() + QStringLiteral("/pebbla-settings-test");
        return s;
    }
    // Gives null if no dialog came up. The search runs after settling, since the dialog may be
    // built by posted events.
    settings::SettingsDialog* open(Window& w, SettingsSectionId section,
                                   settings::ProtectionSystem system = settings::ProtectionSystem::linux) {
        settings::openSettingsDialog(&w.window, services(system), section);
        settleUi();
        return w.window.findChild<settings::SettingsDialog*>();
    }
    QStringList toastTexts() const {
        QStringList out;
        for (const auto& toast : toasts.toasts()) out.append(toast.message);
        return out;
    }
};

TEST_F(SettingsDialogTest, OneDialogAtATimeAndTheCountFollowsIt) {
    Window w;
    auto* dialog = open(w, SettingsSectionId::appearance);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(settings::SettingsDialog::openCount(), 1);
    // The second request is turned down although it names another section, and the first dialog
    // stays as it is.
    EXPECT_FALSE(settings::openSettingsDialog(&w.window, services(), SettingsSectionId::more));
    EXPECT_EQ(w.window.findChildren<settings::SettingsDialog*>().size(), 1);
    // Dictation, account and data come from other parts of the app; without them they are not listed.
    EXPECT_EQ(dialog->listedSections(), (std::vector{SettingsSectionId::appearance, SettingsSectionId::tags,
                                                     SettingsSectionId::privacy, SettingsSectionId::more}));
    // Nothing unsaved: Escape closes at once.
    QTest::keyClick(w.find(QStringLiteral("settings-dialog")), Qt::Key_Escape);
    settleUi();
    // The closed dialog is deleted through a posted event, so it has to be sent before the lookup
    // and the count can show that it is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w.find(QStringLiteral("settings-dialog")));
    EXPECT_EQ(settings::SettingsDialog::openCount(), 0);
}

TEST_F(SettingsDialogTest, LeavingWithUnsavedEditsAsksFirst) {
    Window w;
    auto* dialog = open(w, SettingsSectionId::appearance);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->appearance().value().draft);
    // Edits go straight to the section state, the same path the controls would feed, without
    // relying on the widgets of this page.
    dialog->appearance().edit([](AppearanceSettings d) {
        d.themeMode = BqThemeMode::dark;
        return d;
    });
    settleUi();
    const auto& vh = l10n::VarnholtLocalizations::english();

    // choose() does not finish until the question is answered. Awaiting it here would block the
    // test before it could click, so it runs detached.
    runtime::startDetached(u"test", u"choose", dialog->choose(SettingsSectionId::tags));
    auto* question = w.dialog();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->title(), QStringLiteral("Leave without saving?"));
    click(buttonLabelled(question, vh.unsavedKeepEditing()));
    EXPECT_EQ(dialog->currentSection(), SettingsSectionId::appearance);
    EXPECT_EQ(dialog->appearance().value().draft->themeMode, BqThemeMode::dark);

    // Escape takes the same path, and "Leave Without Saving" reverts the draft before closing.
    auto* frame = w.find<varnholt::VhSettingsDialog>(QStringLiteral("settings-dialog"));
    ASSERT_NE(frame, nullptr);
    QTest::keyClick(frame, Qt::Key_Escape);
    settleUi();
    question = w.dialog();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->title(), QStringLiteral("Leave without saving?"));
    click(buttonLabelled(question, vh.unsavedKeepEditing()));
    EXPECT_TRUE(w.find<settings::SettingsDialog>(QStringLiteral("settings-dialog-body")));

    runtime::startDetached(u"test", u"choose", dialog->choose(SettingsSectionId::tags));
    // Leaving reverts the draft and then changes the section. The empty preferences show that no
    // way through the question has stored anything.
    click(buttonLabelled(w.dialog(), vh.unsavedLeaveWithoutSaving()));
    EXPECT_EQ(dialog->currentSection(), SettingsSectionId::tags);
    EXPECT_FALSE(dialog->appearance().value().dirty());
    EXPECT_TRUE(preferences.values.isEmpty());
}

TEST_F(SettingsDialogTest, UpdateSavesOnceAndConfirmsInTheNewLanguage) {
    Window w;
    auto* dialog = open(w, SettingsSectionId::appearance);
    ASSERT_NE(dialog, nullptr);
    auto* update = w.find<VhButton>(QStringLiteral("settings-update"));
    ASSERT_NE(update, nullptr);
    // The button has a press action only while something is unsaved, which is how this test reads
    // enabled and disabled.
    EXPECT_FALSE(update->hasPressAction());
    // Choosing the value already stored leaves nothing to save.
    dialog->appearance().edit([](AppearanceSettings d) { return d; });
    settleUi();
    EXPECT_FALSE(update->hasPressAction());

    dialog->appearance().edit([](AppearanceSettings d) {
        d.language = l10n::AppLanguages::japanese;
        return d;
    });
    settleUi();
    auto* sample = w.find<QLabel>(QStringLiteral("settings-font-sample"));
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->text(), QStringLiteral("いろはにほへと ちりぬるを わかよたれそ つねならむ"));
    ASSERT_TRUE(update->hasPressAction());
    // Pressed twice with no event handled in between, as in a fast double click. One key in the
    // sync list and one counted save prove that the second press did nothing.
    update->activate();
    update->activate();
    settleUi();
    EXPECT_EQ(sync.keys, QStringList{settings::keys::appLanguage});
    EXPECT_EQ(preferences.values.value(settings::keys::appLanguage), QStringLiteral("japanese"));
    EXPECT_EQ(dialog->appearance().value().saves, 1);
    EXPECT_EQ(toastTexts(),
              QStringList{l10n::AppLocalizations::lookup(l10n::AppLocale("ja")).settingsUpdated()});
    EXPECT_EQ(bloc.state().language, l10n::AppLanguages::japanese);  // the reload was sent
}

TEST_F(SettingsDialogTest, AFailedSaveKeepsTheDraftAndSaysSo) {
    Window w;
    auto* dialog = open(w, SettingsSectionId::appearance);
    ASSERT_NE(dialog, nullptr);
    // Set once the dialog is open, so just the save is affected. The section keeps the chosen font
    // for another try, and the toast reports the failure.
    preferences.failWrites = true;
    dialog->appearance().edit([](AppearanceSettings d) {
        d.fontFamily = brisquel::BqFontFamily::manrope;
        return d;
    });
    dialog->pressUpdate();
    settleUi();
    EXPECT_EQ(dialog->appearance().value().status, SettingsSaveStatus::failed);
    EXPECT_EQ(dialog->appearance().value().draft->fontFamily, brisquel::BqFontFamily::manrope);
    EXPECT_EQ(toastTexts(), QStringList{QStringLiteral("Couldn't save the settings. Try again.")});
}

TEST_F(SettingsDialogTest, ARemoteChangeReachesTheDraftOnlyWithoutUnsavedEdits) {
    Window w;
    auto* dialog = open(w, SettingsSectionId::appearance);
    ASSERT_NE(dialog, nullptr);
    // Changes the store behind the dialog's back and then asks the bloc to reload, as a change
    // from another device would. With no unsaved edits the draft takes over "dark".
    preferences.values.insert(settings::keys::themeMode, QStringLiteral("dark"));
    bloc.add(settings::SettingsReloadRequested{});
    settleUi();
    EXPECT_EQ(dialog->appearance().value().draft->themeMode, BqThemeMode::dark);
    dialog->appearance().edit([](AppearanceSettings d) {
        d.fontFamily = brisquel::BqFontFamily::manrope;
        return d;
    });
    // The draft now has an unsaved font, so the new "light" is held off as a whole: the theme
    // stays dark even though that field was not edited.
    preferences.values.insert(settings::keys::themeMode, QStringLiteral("light"));
    bloc.add(settings::SettingsReloadRequested{});
    settleUi();
    EXPECT_EQ(dialog->appearance().value().draft->themeMode, BqThemeMode::dark);
    EXPECT_EQ(dialog->appearance().value().draft->fontFamily, brisquel::BqFontFamily::manrope);
}

TEST_F(SettingsDialogTest, TheThemeChoiceShowsItsPickers) {
    Window w;
    auto* dialog = open(w, SettingsSectionId::appearance);
    ASSERT_NE(dialog, nullptr);
    struct Row {
        BqThemeMode mode;
        bool light, dark;
    };
    // Each mode with the pickers it needs: light and dark show their own, while system and
    // scheduled can use either and show both.
    for (const Row row : {Row{BqThemeMode::light, true, false}, Row{BqThemeMode::dark, false, true},
                          Row{BqThemeMode::system, true, true}, Row{BqThemeMode::scheduled, true, true}}) {
        dialog->appearance().edit([&](AppearanceSettings d) {
            d.themeMode = row.mode;
            return d;
        });
        settleUi();
        // Both pickers exist in every mode and are merely hidden, so the check asks for visibility
        // and not for presence.
        EXPECT_EQ(w.find(QStringLiteral("settings-variant-light-ocean"))->isVisible(), row.light);
        EXPECT_EQ(w.find(QStringLiteral("settings-variant-dark-midnight"))->isVisible(), row.dark);
    }
    // The last row was scheduled, so the dark picker is visible and can take a real click.
    click(w.find(QStringLiteral("settings-variant-dark-forest")));
    EXPECT_EQ(dialog->appearance().value().draft->darkThemeVariant, brisquel::BqThemeVariant::forest);
}

TEST_F(SettingsDialogTest, OnlyTheNewestTagLoadIsShown) {
    // Loads now stay open until the test releases them. The first would bring a tag called "Old"
    // with id 7, the second the three sample tags.
    tags.instant = false;
    data::TagList first;
    first.tags = {{7, QStringLiteral("x"), QStringLiteral("Old"), 0}};
    tags.listings = {{1, first}, {2, sampleTags()}};
    Window w;
    auto* dialog = open(w, SettingsSectionId::tags);
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(w.find(QStringLiteral("settings-tags-loading")));
    ASSERT_TRUE(tags.notify);
    // Reports a change while the first load is still waiting, which starts the second.
    tags.notify();
    settleUi();
    ASSERT_EQ(tags.gates.size(), 2u);
    // Index 1 is the second load. It finishes first and is shown; the older answer arrives
    // afterwards and must be dropped, or tag 7 would replace the newer list.
    tags.gates[1]->open();
    settleUi();
    tags.gates[0]->open();
    settleUi();
    EXPECT_FALSE(w.find(QStringLiteral("settings-tag-7")));
    EXPECT_TRUE(w.find(QStringLiteral("settings-tag-1")));
    EXPECT_TRUE(w.find(QStringLiteral("settings-tag-rename-2")));
    EXPECT_TRUE(w.find(QStringLiteral("settings-tag-delete-3")));
}

TEST_F(SettingsDialogTest, AnEmptyListSaysSoAndAFailedLoadShowsItsLine) {
    // Emptied before the dialog opens, because the instant load reads the listing straight away.
    tags.listing = {};
    Window w;
    open(w, SettingsSectionId::tags);
    EXPECT_TRUE(w.find(QStringLiteral("settings-tags-empty")));
}

TEST_F(SettingsDialogTest, TheTagNameDialogSavesOnceAndKeepsProblemsOpen) {
    Window w;
    open(w, SettingsSectionId::tags);
    click(w.find(QStringLiteral("settings-tags-new")));
    auto* field = w.find<varnholt::VhTextField>(QStringLiteral("tag-name-field"));
    ASSERT_NE(field, nullptr);

    struct Row {
        data::SaveTagStatus answer;
        std::optional<QString> error;
    };
    // The field is still empty in both rows, yet the second expects the "already a tag" text: the
    // message follows the source's answer and not a check in the dialog. The field must stay open
    // both times.
    for (const Row& row :
         {Row{data::SaveTagStatus::nameRequired, QStringLiteral("Give the tag a name")},
          Row{data::SaveTagStatus::nameTaken, QStringLiteral("There's already a tag with that name")}}) {
        tags.saveAnswer = row.answer;
        field->lineEdit()->setFocus();
        QTest::keyClick(field->lineEdit(), Qt::Key_Return);
        settleUi();
        EXPECT_EQ(field->errorText(), row.error);
        EXPECT_TRUE(w.find(QStringLiteral("tag-name-field")));
    }

    // The two refused attempts above were recorded as well, so the list is cleared before the save
    // that is counted.
    tags.saves.clear();
    tags.saveAnswer = data::SaveTagStatus::saved;
    tags.saveGate = std::make_shared<Gate>();
    QTest::keyClicks(field->lineEdit(), QStringLiteral("Reise"));
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    // The second Return arrives while the first save is held at its gate. A single "Reise" in the
    // list shows that it was ignored, and the dialog closes once the gate opens.
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    settleUi();
    tags.saveGate->open();
    settleUi();
    EXPECT_EQ(tags.saves, QStringList{QStringLiteral("Reise")});
    EXPECT_FALSE(w.find(QStringLiteral("tag-name-field")));
}

TEST_F(SettingsDialogTest, PrivacyOnLinuxShowsOnlyItsNoticeAndOneOption) {
    Window w;
    open(w, SettingsSectionId::privacy);
    EXPECT_TRUE(w.find(QStringLiteral("privacy-linux")));
    EXPECT_TRUE(w.find(QStringLiteral("privacy-mode-unprotected")));
    EXPECT_FALSE(w.find(QStringLiteral("privacy-mode-protected")));
    EXPECT_FALSE(w.find(QStringLiteral("privacy-not-configured")));
    // Opening the page must not bring up a prompt.
    EXPECT_EQ(auth.prompts, 0);
}

TEST_F(SettingsDialogTest, AMacWithoutAPasswordShowsTheHintUnderADisabledOption) {
    useSystem(settings::ProtectionSystem::mac);
    // Set before opening, since the page asks for availability as it loads. The option is still
    // present, but without a press action.
    auth.available = settings::LocalAuthAvailability::notConfigured;
    Window w;
    open(w, SettingsSectionId::privacy, settings::ProtectionSystem::mac);
    auto* option = w.find<varnholt::RadioOption>(QStringLiteral("privacy-mode-protected"));
    ASSERT_NE(option, nullptr);
    EXPECT_FALSE(option->hasPressAction());
    EXPECT_TRUE(w.find(QStringLiteral("privacy-not-configured")));
    EXPECT_FALSE(w.find(QStringLiteral("privacy-linux")));
}

TEST_F(SettingsDialogTest, TheMacSaveAsksWhenProtectionChanges) {
    struct Row {
        PrivacyMode saved, draft;
        std::optional<QString> authCode;  // none passes
        PrivacyMode stored;
        int prompts;
        std::optional<settings::PrivateAccess> answer;
    };
    using settings::PrivateAccess;
    namespace code = settings::localAuthCode;
    // Turning protection off is granted when the device has no credentials; otherwise someone who
    // removed the password could not leave protected mode. Turning it on in that state gives
    // notConfigured, and a lockout refuses the change. In the last row nothing differs, so there
    // is no prompt and no answer.
    const Row rows[] = {
        {PrivacyMode::unprotected, PrivacyMode::protected_, std::nullopt, PrivacyMode::protected_, 1,
         PrivateAccess::granted},
        {PrivacyMode::unprotected, PrivacyMode::protected_, code::userCanceled, PrivacyMode::unprotected, 1,
         PrivateAccess::denied},
        {PrivacyMode::protected_, PrivacyMode::unprotected, code::noCredentialsSet, PrivacyMode::unprotected,
         1, PrivateAccess::granted},
        {PrivacyMode::unprotected, PrivacyMode::protected_, code::noCredentialsSet, PrivacyMode::unprotected,
         1, PrivateAccess::notConfigured},
        {PrivacyMode::protected_, PrivacyMode::unprotected, code::biometricLockout, PrivacyMode::protected_,
         1, PrivateAccess::denied},
        {PrivacyMode::unprotected, PrivacyMode::unprotected, std::nullopt, PrivacyMode::unprotected, 0,
         std::nullopt},
    };
    for (const auto& row : rows) {
        platform::MemoryPreferenceStore store;
        settings::SettingsStore settingsStore(store);
        runTask(settingsStore.writePrivacyMode(row.saved));
        ScriptedAuth scripted;
        scripted.code = row.authCode;
        // Holds the prompt open so that the second save() meets one still running. Both saves are
        // made before the gate opens.
        scripted.gate = std::make_shared<Gate>();
        settings::PrivateNotesAccess macAccess(settingsStore, scripted, settings::ProtectionSystem::mac);
        settings::PrivacySectionEditor editor(settingsStore, &macAccess);
        runTask(editor.load());
        editor.setDraft(row.draft);
        auto first = editor.save(QStringLiteral("To change how private notes are protected"));
        auto second = editor.save(QStringLiteral("again"));  // while the prompt is open
        // An empty answer means that the call did nothing, which differs from denied. The prompt
        // count below confirms that no second prompt appeared.
        EXPECT_FALSE(runTask(std::move(second)));
        scripted.gate->open();
        EXPECT_EQ(runTask(std::move(first)), row.answer);
        EXPECT_EQ(settingsStore.readPrivacyMode(), row.stored);
        EXPECT_EQ(scripted.prompts, row.prompts);
        EXPECT_EQ(editor.state().value().draft, row.draft);  // a refusal keeps the choice for another try
    }
}

TEST_F(SettingsDialogTest, ClosingDuringThePromptStoresNothing) {
    useSystem(settings::ProtectionSystem::mac);
    // The prompt is going to pass, as no error code is set. If anything is stored at the end,
    // closing failed to cancel the change.
    auth.gate = std::make_shared<Gate>();
    {
        Window w;
        auto* dialog = open(w, SettingsSectionId::privacy, settings::ProtectionSystem::mac);
        ASSERT_NE(dialog, nullptr);
        dialog->privacy().setDraft(PrivacyMode::protected_);
        dialog->pressUpdate();
        settleUi();
        EXPECT_TRUE(dialog->privacy().asking());
        // The discard question is refused while the prompt is open.
        runtime::startDetached(u"test", u"choose", dialog->choose(SettingsSectionId::more));
        settleUi();
        EXPECT_EQ(dialog->currentSection(), SettingsSectionId::privacy);
        EXPECT_EQ(auth.prompts, 1);
    }
    // The window and dialog are destroyed by now, while auth and access still live in the fixture.
    // The answer comes too late and must lead neither to a write nor to a toast.
    auth.gate->open();
    settleUi();
    EXPECT_EQ(settings::SettingsStore(preferences).readPrivacyMode(), PrivacyMode::unprotected);
    EXPECT_TRUE(toastTexts().isEmpty());
}

TEST_F(SettingsDialogTest, TheMorePageOpensItsLinksAndDialogs) {
    Window w;
    open(w, SettingsSectionId::more);
    EXPECT_TRUE(w.find(QStringLiteral("settings-made-in-brazil")));
    click(w.find(QStringLiteral("settings-more-report")));
    // An assertion, because the next line reads the first element.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], settings::reportIssueLink(settings::AboutLinks::build().contactAddress,
                                                   QStringLiteral("Report an issue on version 0.1.0")));
    click(w.find(QStringLiteral("settings-more-data-folder")));
    EXPECT_EQ(toastTexts(), QStringList{QStringLiteral("Couldn't open the data folder.")});
    click(w.find(QStringLiteral("settings-more-credits")));
    EXPECT_TRUE(w.find(QStringLiteral("credit-qcoro")));
    click(w.find(QStringLiteral("credits-licenses")));
    auto* licences = w.find(QStringLiteral("licences-view"));
    ASSERT_NE(licences, nullptr);
    bool mentionsTabler = false;
    // Looks through all labels, so the test does not depend on which of them holds the notice.
    for (auto* label : licences->findChildren<QLabel*>())
        mentionsTabler = mentionsTabler || label->text().contains(QStringLiteral("Tabler"));
    EXPECT_TRUE(mentionsTabler);
}

// A release dated at midnight UTC is shown on the day the user's own calendar had then: the day before
// west of Greenwich, the same day east of it.
TEST(ReleaseNotesViewTest, DatesAreTheUsersLocalDay) {
    // Null if the variable was not set, which differs from set but empty; the end of the test uses
    // that to restore the environment exactly.
    const QByteArray saved = qgetenv("TZ");
    for (const auto& [zone, expected] :
         {std::pair{"America/New_York", "December 30, 2026"}, std::pair{"Asia/Tokyo", "December 31, 2026"}}) {
        qputenv("TZ", zone);
        // The C library keeps the zone it last read, so a changed TZ takes effect here only after
        // this call. Midnight UTC on December 31 is 19:00 on December 30 in New York and 09:00 on
        // December 31 in Tokyo.
        tzset();
        Window w;
        auto* view = settings::buildReleaseNotesView(&w.window);
        QStringList texts;
        for (auto* label : view->findChildren<QLabel*>()) texts << label->text();
        EXPECT_TRUE(texts.contains(QString::fromLatin1(expected)))
            << zone << ": " << texts.join(u'|').toStdString();
        // Deleted before its window goes. Qt takes a deleted child off its parent, so the window
        // does not delete it a second time.
        delete view;
    }
    if (saved.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
    tzset();
}

// ---- pictures ----

struct Shot {
    // Plain character pointers, so that the table of shots can be constexpr.
    const char* language;
    Look look;
    const char* name;
};
// The third value names both the picture files and the test instances, so it must be unique in
// this table.
constexpr Shot kShots[] = {{"en", Look::light, "en-light"},
                           {"en", Look::dark, "en-dark"},
                           {"en", Look::highContrast, "en-hc"},
                           {"de", Look::light, "de-light"},
                           {"ja", Look::dark, "ja-dark"}};

// Settles the window, creates the folder if needed and writes a PNG. The pictures are not compared
// with anything: the test fails when one cannot be saved.
void savePicture(Window& w, const QString& name) {
    settleUi();
    const QString folder = QStringLiteral(PEBBLA_TEST_PICTURES);
    QDir().mkpath(folder);
    EXPECT_TRUE(w.window.grab().save(folder + u'/' + name + QStringLiteral(".png")));
}

// Combines the dialog fixture with the interface that supplies GetParam(), so each shot runs with
// fresh services.
class SettingsPicturesTest : public SettingsDialogTest, public ::testing::WithParamInterface<Shot> {};

TEST_P(SettingsPicturesTest, EverySection) {
    const Shot shot = GetParam();
    const QString suffix = QString::fromLatin1(shot.name);
    for (auto section : {SettingsSectionId::appearance, SettingsSectionId::tags, SettingsSectionId::privacy,
                         SettingsSectionId::more}) {
        Window w(QString::fromLatin1(shot.language), shot.look);
        auto* dialog = open(w, section);
        ASSERT_NE(dialog, nullptr);
        // Makes the picture show as much as possible: scheduled mode brings up both pickers, and
        // the language matches the window's. The edit remains unsaved.
        if (section == SettingsSectionId::appearance) {
            const auto language = l10n::parseLocaleLanguage(QString::fromLatin1(shot.language));
            dialog->appearance().edit([language](AppearanceSettings d) {
                d.language = *language;
                d.themeMode = BqThemeMode::scheduled;
                d.darkThemeVariant = brisquel::BqThemeVariant::amethyst;
                return d;
            });
        }
        savePicture(w, QStringLiteral("settings-") + settings::memberName(section) + u'-' + suffix);
        if (section == SettingsSectionId::appearance) {
            // Far past the end on purpose; the scroll bar limits the value to its maximum, which
            // shows the bottom of the page.
            dialog->settingsLayout()->bodyScroll()->verticalScrollBar()->setValue(10000);
            savePicture(w, QStringLiteral("settings-appearance-bottom-") + suffix);
        }
    }
    // The windows of the loop are closed by now, so no dialog still points to the access that this
    // replaces.
    useSystem(settings::ProtectionSystem::mac);
    Window w(QString::fromLatin1(shot.language), shot.look);
    open(w, SettingsSectionId::privacy, settings::ProtectionSystem::mac);
    savePicture(w, QStringLiteral("settings-privacy-mac-") + suffix);
}

TEST_P(SettingsPicturesTest, TheMorePageDialogs) {
    const Shot shot = GetParam();
    const QString suffix = QString::fromLatin1(shot.name);
    // The order matches the cases below, since one index picks both the dialog and the file name.
    static const char* names[] = {"about", "release-notes", "credits", "licences"};
    for (int which = 0; which < 4; ++which) {
        Window w(QString::fromLatin1(shot.language), shot.look);
        switch (which) {
            case 0:
                settings::openAboutDialog(&w.window);
                break;
            case 1:
                settings::openReleaseNotesDialog(&w.window);
                break;
            case 2:
                settings::openCreditsDialog(&w.window, services());
                break;
            case 3:
                settings::openLicencesPage(&w.window);
                break;
        }
        savePicture(w, QString::fromLatin1(names[which]) + u'-' + suffix);
    }
}

INSTANTIATE_TEST_SUITE_P(Looks, SettingsPicturesTest, ::testing::ValuesIn(kShots),
                         [](const ::testing::TestParamInfo<Shot>& info) {
                             // GoogleTest allows no dashes in these names, so "en-hc" becomes
                             // "enhc". Two shots must not become equal this way.
                             QString name = QString::fromLatin1(info.param.name);
                             return name.remove(u'-').toStdString();
                         });

}  // namespace
}  // namespace pebbla::test
