/*
 * Runs the application root through start-up, theme timing, settings changes, presence tracking,
 * the protection offer and window storage, checking the screen it shows at each stage. A test
 * usually prepares the fixture's preferences, clock, data folder or registry first, because the
 * root takes them in while it is built by `makeRoot`, and then waits for a status and inspects the
 * result. Two kinds of time are in play: the database thread works in real time, so its answers
 * are waited for with the event loop running, while the root's timers follow the fixture's clock
 * and move only when a test advances it. Tests that hold the database thread have to let it go
 * before they queue further jobs and wait for them.
 */
#include "kits/brisquel/controls/bq_controls.h"
#include "kits/brisquel/overlays/bq_overlay.h"
#include "kits/brisquel/scope/bq_motion.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/dialogs/vh_dialogs.h"
#include "kits/varnholt/overlays/vh_toasts.h"
#include "l10n/app_locale.h"
#include "l10n/app_localizations.h"
#include "settings/local_auth.h"
#include "settings/privacy_auto_hide.h"
#include "settings/privacy_notices.h"
#include "settings/private_notes_access.h"
#include "settings/settings_keys.h"
#include "shell/startup_error_view.h"
#include "tests/settings/settings_fixture.h"
#include "tests/shell/startup_fixture.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>

namespace {

using namespace pebbla;
using brisquel::BqBrightness;
using brisquel::BqPalette;
using shell::AppRootStatus;
using shell::StartupErrorView;

using AppRootTest = test::StartupTest;

// Gives up after 200 rounds of 5 ms, about one second. The assertion leaves only this helper, not
// the calling test, so callers still check the screen's type before using it.
void waitForStatus(shell::AppRoot& root, AppRootStatus status) {
    for (int i = 0; i < 200 && root.status() != status; ++i) {
        QCoreApplication::sendPostedEvents();
        QTest::qWait(5);  // the database thread answers in real time
    }
    ASSERT_EQ(root.status(), status);
}

TEST_F(AppRootTest, ADatabaseThatCannotBeOpenedShowsTheErrorViewUntilARetryWorks) {
    // The folder is blocked before the root exists because opening begins with `makeRoot`; the
    // status is already `preparing` when that call returns.
    blockDataFolder();
    test::LogCapture log;
    root = makeRoot();
    EXPECT_EQ(root->status(), AppRootStatus::preparing);
    EXPECT_EQ(root->screen()->objectName(), "startup-placeholder");
    waitForStatus(*root, AppRootStatus::failed);
    // Comparing the whole list also proves that one failure writes exactly one line.
    EXPECT_EQ(log.lines(), QStringList{"app: falha ao preparar o mural: SqliteException"});

    auto* error = qobject_cast<StartupErrorView*>(root->screen());
    ASSERT_NE(error, nullptr);
    const auto labels = error->findChildren<QLabel*>();
    QStringList texts;
    for (const QLabel* label : labels) texts << label->text();
    EXPECT_TRUE(texts.contains("Couldn't open your board"));
    EXPECT_TRUE(texts.contains("None of your notes changed. Try again."));
    EXPECT_EQ(error->retryButton()->label(), "Try again");
    EXPECT_EQ(error->findChild<varnholt::VhButton*>("error-show-data-folder")->label(), "Show Data Folder");

    QStringList opened;
    // The replaced callback records the press, so the check does not depend on what the root would
    // do on its own.
    root->showDataFolder = [&opened](QWidget*) { opened << "folder"; };
    error->showDataFolderButton()->activate();
    EXPECT_EQ(opened, QStringList{"folder"});

    // Still broken: placeholder, then the error view again, and no sync start.
    error->retryButton()->activate();
    // Checked without running the event loop: the press itself must leave `failed`. Otherwise the
    // wait below would be met at once by the old status and prove nothing about the second
    // attempt.
    EXPECT_EQ(root->status(), AppRootStatus::preparing);
    waitForStatus(*root, AppRootStatus::failed);
    EXPECT_EQ(coordinator()->starts(), 0);

    unblockDataFolder();
    // The view is fetched again because `error` points to the one from the first failure, which
    // the placeholder has since replaced.
    qobject_cast<StartupErrorView*>(root->screen())->retryButton()->activate();
    waitForStatus(*root, AppRootStatus::ready);
    EXPECT_EQ(root->screen()->objectName(), "home-placeholder");
    // Two failed attempts and one that worked give a single start, so sync hangs on reaching
    // `ready` and not on the number of attempts.
    EXPECT_EQ(coordinator()->starts(), 1);
    EXPECT_TRUE(registry.resolve<kestrune_sync::FirstPullGuard>()->started());
}

TEST_F(AppRootTest, AFileThatIsNotADatabaseOrIsDamagedSaysSoAndOffersOnlyTheDataFolder) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // A header that claims SQLite but a first page that is nothing of the kind.
    QByteArray damaged = QByteArray("SQLite format 3") + '\0' + QByteArray(4080, '\x7f');
    // The text case is 20 bytes times 300, 6000 bytes without any SQLite header. The damaged case
    // is 15 characters, a zero byte and 4080 filler bytes, 4096 in all, so it gets past a check of
    // the header alone.
    const std::vector<Case> cases{{"text", QByteArray("these are not notes\n").repeated(300)},
                                  {"damaged", damaged}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        root.reset();
        QDir().mkpath(dataFolder());
        QFile file(dataFolder() + QStringLiteral("/pebbla.sqlite"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        // Closing flushes QFile's buffer, so the root finds the complete bytes on disk.
        file.close();

        root = makeRoot();
        waitForStatus(*root, AppRootStatus::failed);
        auto* error = qobject_cast<StartupErrorView*>(root->screen());
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->kind(), shell::StartupErrorKind::damaged);
        QStringList texts;
        for (const QLabel* label : error->findChildren<QLabel*>()) texts << label->text();
        EXPECT_TRUE(texts.contains("Couldn't open your board"));
        EXPECT_TRUE(texts.contains(l10n::AppLocalizations::lookup(l10n::AppLocale("en")).boardFileDamaged()));
        // This sentence belongs to the failure that a retry may cure; it must not appear beside
        // the damaged-file text.
        EXPECT_FALSE(texts.contains("None of your notes changed. Try again."));
        // Retrying cannot mend the file: no "Try again", but the way to the file stays.
        EXPECT_EQ(error->retryButton(), nullptr);
        // Searching by object name as well catches a button that sits in the view although the
        // accessor returns null.
        EXPECT_EQ(error->findChild<varnholt::VhButton*>("error-try-again"), nullptr);
        EXPECT_EQ(error->findChild<varnholt::VhButton*>("error-show-data-folder")->label(),
                  "Show Data Folder");
        // The root goes first, so the comparison sees the file as it is after the root's teardown
        // too.
        root.reset();
        // The failed opening left the file as it was.
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), c.bytes);
        file.close();
    }
    // The fixture's own end uses the database.
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(dataFolder() + QStringLiteral("/pebbla.sqlite") + QLatin1String(suffix));
}

// Holds the database thread inside the purge until the test lets it go.
class BlockingHook : public data::DataChangeHook {
  public:
    // Runs on the database thread. `onEnter` is called before `entered` is set, so whatever it
    // records is complete once `waitEntered` returns true. It runs with the mutex held and must
    // not call `release` or `waitEntered`, which lock the same mutex. The wait gives the mutex up
    // while it sleeps, which lets the test thread get in. After a release, later calls pass
    // straight through.
    void notifyChanged() override {
        std::unique_lock lock(mutex);
        if (onEnter) onEnter();
        entered = true;
        changed.notify_all();
        changed.wait(lock, [this] { return released; });
    }
    // The flag changes under the lock, so the database thread cannot miss it between testing it
    // and falling asleep. Without this call the thread stays held, and a job queued behind the
    // purge never finishes.
    void release() {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    // The purge starts from the event loop: it runs until the database thread is inside.
    bool waitEntered() {
        // Polls while events are processed and returns false after 5000 ms. Blocking on the
        // condition variable here would stop the event loop that has to start the purge.
        return QTest::qWaitFor(
            [this] {
                std::lock_guard lock(mutex);
                return entered;
            },
            5000);
    }
    // Set it before the root is made: the assignment is not covered by the mutex.
    std::function<void()> onEnter;  // on the database thread
    std::mutex mutex;
    std::condition_variable changed;
    // Both flags are guarded by `mutex` and only go from false to true, so one object serves for
    // one hold.
    bool entered = false;
    bool released = false;
};

TEST_F(AppRootTest, ASlowTrashPurgeIsLoggedAtTenSecondsAndNeverHoldsStartUpBack) {
    BlockingHook blocking;
    // Put in place before `makeRoot`, so that the root's purge reports to the blocking hook.
    purge = std::make_unique<data::TrashPurgeUseCase>(*notes, blocking, time);
    const qint64 now = time.nowSeconds();
    test::runTask(database->run([&](data::Connection& c) {
        data::NoteDraft draft;
        draft.title = "old";
        draft.content = "trashed long ago";
        const qint64 id = notes->createNote(c, draft, now);
        // The note went to the trash 31 * 24 * 3600 = 2678400 seconds ago, which is old enough for
        // the purge to take it, as the count of 0 at the end shows.
        notes->setNoteTrashedAt(c, id, now - 31 * 24 * 3600);
    }));

    test::LogCapture log;
    root = makeRoot();
    waitForStatus(*root, AppRootStatus::ready);
    ASSERT_TRUE(blocking.waitEntered());
    // The clock moves only after the purge is known to be held. At 9999 ms nothing is logged; one
    // more millisecond reaches 10000 and the line appears, so the limit itself already counts as
    // too slow.
    time.advance(std::chrono::milliseconds(9999));
    EXPECT_TRUE(log.lines().isEmpty());
    time.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(log.lines(), QStringList{"splash: falha ao limpar a Lixeira: TimeoutException(10000 ms)"});
    blocking.release();
    // An empty job queued behind the purge on the same thread: when it completes, the purge has
    // ended.
    test::runTask(database->run([](data::Connection&) {}));  // the purge has finished
    test::pumpEvents();
    // The purge that finishes late adds no second line and does not disturb the ready state.
    EXPECT_EQ(log.lines().size(), 1);
    EXPECT_EQ(root->status(), AppRootStatus::ready);
    // `value_or(-1)` keeps a query without a result from passing as a count of 0.
    EXPECT_EQ(
        test::runTask(database->run([](data::Connection& c) {
            return c.queryInt64("SELECT COUNT(*) FROM note_model WHERE deleted_at IS NULL").value_or(-1);
        })),
        0);
}

// Records whether the ready screen had painted when an event arrived.
class ReadyPaintSpy : public QObject {
  public:
    // Holds a reference to the fixture's pointer, not to a root, because the spy is made while no
    // root exists yet. Installing the filter on the application lets it see the events of widgets
    // created later.
    explicit ReadyPaintSpy(const std::unique_ptr<shell::AppRoot>& root) : root_(root) {
        qApp->installEventFilter(this);
    }
    ~ReadyPaintSpy() override { qApp->removeEventFilter(this); }
    // Atomic because the purge test reads it on the database thread while the event loop's thread
    // writes it.
    std::atomic<bool> painted{false};

  protected:
    // An application filter sees an event before its receiver does. The pointer is tested before
    // the status because events also arrive while there is no root. Returning false passes the
    // event on, so the screen still paints.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && root_ && root_->status() == AppRootStatus::ready &&
            watched == root_->screen())
            painted = true;
        return false;
    }

  private:
    const std::unique_ptr<shell::AppRoot>& root_;
};

TEST_F(AppRootTest, TheTrashPurgeStartsOnlyOnceTheReadyScreenHasPainted) {
    BlockingHook blocking;
    purge = std::make_unique<data::TrashPurgeUseCase>(*notes, blocking, time);
    const qint64 now = time.nowSeconds();
    test::runTask(database->run([&](data::Connection& c) {
        data::NoteDraft draft;
        draft.title = "old";
        draft.content = "trashed long ago";
        const qint64 id = notes->createNote(c, draft, now);
        notes->setNoteTrashedAt(c, id, now - 31 * 24 * 3600);
    }));
    ReadyPaintSpy spy(root);
    std::atomic<bool> paintedFirst{false};
    // Copies the flag at the moment the purge enters the hook. Reading the spy later in the test
    // would also count a paint that came after the purge had begun.
    blocking.onEnter = [&] { paintedFirst = spy.painted.load(); };

    hostWindow.resize(900, 600);
    hostWindow.show();
    // Paint events need an exposed window; without this wait the order under test might never come
    // about.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&hostWindow));
    root = makeRoot();
    root->resize(900, 600);
    root->show();  // a child made after its window was shown stays hidden until told
    waitForStatus(*root, AppRootStatus::ready);
    // A hidden screen gets no paint event, so this separates a wrong set-up from a wrong order.
    ASSERT_TRUE(root->screen()->isVisible());
    ASSERT_TRUE(blocking.waitEntered());
    EXPECT_TRUE(paintedFirst) << "the board's first frame comes before the purge's database job";
    blocking.release();
    test::runTask(database->run([](data::Connection&) {}));
    test::pumpEvents();
    EXPECT_EQ(
        test::runTask(database->run([](data::Connection& c) {
            return c.queryInt64("SELECT COUNT(*) FROM note_model WHERE deleted_at IS NULL").value_or(-1);
        })),
        0);
}

// Reads day and time in the machine's own zone, so the cases name local clock times whatever zone
// the tests run in.
qint64 localMs(QDate day, QTime at) {
    return QDateTime(day, at).toMSecsSinceEpoch();
}

TEST_F(AppRootTest, TheScheduledThemeSwitchesAtEightAndSixWithoutAnyUserAction) {
    preferences.values.insert(settings::keys::themeMode, "scheduled");
    struct Case {
        QDate day;
        QTime at;
        BqBrightness before;
        // The first moment after `at` when the brightness must flip.
        QDateTime nextSwitch;
    };
    // Light runs from 8:00, included, to 18:00, excluded. The cases sit on both edges and just
    // before them, and the last one has its next switch in the following month.
    const QDate june(2026, 6, 1);
    const std::vector<Case> cases = {
        {june, QTime(0, 0), BqBrightness::dark, QDateTime(june, QTime(8, 0))},
        {june, QTime(7, 59, 59), BqBrightness::dark, QDateTime(june, QTime(8, 0))},
        {june, QTime(8, 0), BqBrightness::light, QDateTime(june, QTime(18, 0))},
        {june, QTime(17, 59, 30), BqBrightness::light, QDateTime(june, QTime(18, 0))},
        {june, QTime(18, 0), BqBrightness::dark, QDateTime(june.addDays(1), QTime(8, 0))},
        {QDate(2027, 1, 31), QTime(23, 0), BqBrightness::dark, QDateTime(QDate(2027, 2, 1), QTime(8, 0))},
    };
    for (const Case& c : cases) {
        const std::string label = QDateTime(c.day, c.at).toString(Qt::ISODate).toStdString();
        // Set before the root is made, since the root's first brightness and its timer both come
        // from this clock.
        time.setWallClock(localMs(c.day, c.at));
        root = makeRoot({brisquel::BqThemeMode::scheduled});
        waitForStatus(*root, AppRootStatus::ready);
        EXPECT_EQ(root->brightness(), c.before) << label;
        EXPECT_TRUE(root->themeTimerArmed()) << label;
        // Taken as a difference of epoch values, so a change of the zone's offset in between is
        // counted. For 7:59:59 the wait is 1000 ms: after 999 ms it is still dark, and one more
        // millisecond makes it light. From 23:00 to 8:00 it is nine hours, 32400000 ms.
        const qint64 wait = c.nextSwitch.toMSecsSinceEpoch() - time.nowMs();
        time.advance(std::chrono::milliseconds(wait - 1));
        EXPECT_EQ(root->brightness(), c.before) << label;
        time.advance(std::chrono::milliseconds(1));
        EXPECT_NE(root->brightness(), c.before) << label;
        // The timer must be armed again after it fires, or the theme would switch once and then
        // stay.
        EXPECT_TRUE(root->themeTimerArmed()) << label;
        root.reset();
    }
}

TEST_F(AppRootTest, ASuspendAcrossASwitchTimeIsCaughtOnResume) {
    preferences.values.insert(settings::keys::themeMode, "scheduled");
    time.setWallClock(localMs(QDate(2026, 6, 1), QTime(17, 0)));
    root = makeRoot({brisquel::BqThemeMode::scheduled});
    EXPECT_EQ(root->brightness(), BqBrightness::light);
    // The timer still has its full hour to go until 18:00, although the wall clock now says 19:00.
    // Only `onResume`, which compares with the wall clock, can bring the switch.
    time.suspend(std::chrono::hours(2));  // timers did not count the time asleep
    root->onResume();
    EXPECT_EQ(root->brightness(), BqBrightness::dark);
}

TEST_F(AppRootTest, LeavingScheduledCancelsTheTimer) {
    preferences.values.insert(settings::keys::themeMode, "scheduled");
    root = makeRoot({brisquel::BqThemeMode::scheduled});
    ASSERT_TRUE(root->themeTimerArmed());
    preferences.values.insert(settings::keys::themeMode, "light");
    // Changing the stored value alone tells the root nothing; the reload request makes the
    // settings read it. Timer and brightness are checked without running the event loop, so both
    // change within this call.
    root->settings().add(settings::SettingsReloadRequested{});
    EXPECT_FALSE(root->themeTimerArmed());
    EXPECT_EQ(root->brightness(), BqBrightness::light);
}

TEST_F(AppRootTest, HighContrastGivesBothThemesTheHighContrastPalette) {
    preferences.values.insert(settings::keys::lightThemeVariant, "sage");
    preferences.values.insert(settings::keys::darkThemeVariant, "midnight");
    root = makeRoot();
    const BqPalette& sage =
        brisquel::ThemeBuilder::paletteFor(BqBrightness::light, brisquel::BqThemeVariant::sage);
    const BqPalette& midnight =
        brisquel::ThemeBuilder::paletteFor(BqBrightness::dark, brisquel::BqThemeVariant::midnight);
    EXPECT_EQ(*root->lightTheme().palette, sage);
    EXPECT_EQ(*root->darkTheme().palette, midnight);
    EXPECT_EQ(BqPalette::of(root->screen()), sage);
    EXPECT_FALSE(brisquel::BqScope::mediaOf(root->screen()).highContrast);

    // The first flag is high contrast, the second reduced motion. High contrast outranks the
    // chosen variant in both themes, not just in the one on show.
    accessibility.setValue({true, false});
    EXPECT_EQ(BqPalette::of(root->screen()), BqPalette::highContrastPalette());
    EXPECT_EQ(*root->lightTheme().palette, BqPalette::highContrastPalette());
    EXPECT_EQ(*root->darkTheme().palette, BqPalette::highContrastPalette());
    EXPECT_TRUE(brisquel::BqScope::mediaOf(root->screen()).highContrast);

    // Returning to sage and midnight shows that high contrast only covered the chosen variants and
    // did not overwrite them.
    accessibility.setValue({false, true});
    EXPECT_EQ(*root->lightTheme().palette, sage);
    EXPECT_EQ(*root->darkTheme().palette, midnight);
    EXPECT_TRUE(brisquel::BqScope::mediaOf(root->screen()).disableAnimations);
}

// Reduced motion from the host reaches a kit control inside the root's screen: the switch that slides
// with animations on jumps to its end at once while they are off.
TEST_F(AppRootTest, ReducedMotionFromTheHostStopsKitAnimationsUnderTheRoot) {
    root = makeRoot();
    // Made as a child of the screen, the switch finds the root's scope through its parents and is
    // deleted along with the screen.
    auto* control = new brisquel::BqSwitch(false, brisquel::BqSwitchSize::m, root->screen());
    control->setValue(true);
    EXPECT_DOUBLE_EQ(control->position(), 0.0) << "slides while animations are on";
    // The slide follows the fixture's clock: the position stays at 0 until the clock moves, and
    // 300 ms is enough to reach the end.
    time.advance(std::chrono::milliseconds(300));
    EXPECT_DOUBLE_EQ(control->position(), 1.0);

    accessibility.setValue({false, true});
    ASSERT_TRUE(brisquel::animationsDisabled(control));
    control->setValue(false);
    // The clock has not moved since `setValue`, so a position of 0 can only come from a jump.
    EXPECT_DOUBLE_EQ(control->position(), 0.0) << "jumps with reduced motion";
}

// The error view in light, dark and high contrast, with long (German) and Japanese texts: nothing is cut
// and the pictures are left for a look.
TEST_F(AppRootTest, TheErrorViewFitsInEveryThemeAndLanguage) {
    struct Case {
        const char* mode;
        const char* language;
        bool highContrast;
    };
    // The folder comes from a macro that the build has to define as a string literal.
    const QString pictures = QStringLiteral(PEBBLA_TEST_PICTURES);
    QDir().mkpath(pictures);
    const QString file = dataFolder() + QStringLiteral("/pebbla.sqlite");
    // A folder in the way (a retry may help), then a file that is not a database (it cannot).
    for (const bool damaged : {false, true}) {
        if (damaged) {
            QDir().mkpath(dataFolder());
            // `garbage` closes at the end of this block, which writes out its 15 * 400 = 6000
            // bytes before a root tries to open them.
            QFile garbage(file);
            ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
            garbage.write(QByteArray("not a database\n").repeated(400));
        } else {
            blockDataFolder();
        }
        for (const Case& c : {Case{"light", "english", false}, Case{"dark", "deutsch", false},
                              Case{"light", "japanese", true}, Case{"dark", "japanese", false}}) {
            // Theme and language are written before `makeRoot`, so the view is built with them
            // from the start.
            preferences.values.insert(settings::keys::themeMode, c.mode);
            preferences.values.insert(settings::keys::appLanguage, c.language);
            accessibility.setValue({c.highContrast, false});
            root = makeRoot();
            root->resize(900, 560);
            waitForStatus(*root, AppRootStatus::failed);
            test::pumpEvents();
            auto* error = qobject_cast<StartupErrorView*>(root->screen());
            ASSERT_NE(error, nullptr);
            EXPECT_EQ(error->kind(),
                      damaged ? shell::StartupErrorKind::damaged : shell::StartupErrorKind::unavailable);
            error->grab();  // lays the view out
            for (QWidget* control : {static_cast<QWidget*>(error->retryButton()),
                                     static_cast<QWidget*>(error->showDataFolderButton())}) {
                // The damaged kind has no retry button, so its entry is null there.
                if (!control) continue;
                EXPECT_GE(control->width(), control->sizeHint().width()) << c.language;
                // A button's geometry is relative to its parent, so it is shifted by the parent's
                // origin within the view. A button at x = 20 in a parent at x = 100 is tested at x
                // = 120.
                EXPECT_TRUE(error->rect().contains(
                    control->geometry().translated(control->parentWidget()->mapTo(error, QPoint()))))
                    << c.language;
            }
            // Compares the height the text needs at the label's real width with the height it got;
            // the extra pixel allows for rounding.
            for (const QLabel* label : error->findChildren<QLabel*>())
                EXPECT_LE(label->heightForWidth(label->width()), label->height() + 1)
                    << label->text().toStdString();
            // Names tell the cases apart, for example `error-damaged-dark-deutsch.png` or
            // `error-light-japanese-hc.png`.
            root->grab().save(pictures + QStringLiteral("/error-%1%2-%3%4.png")
                                             .arg(damaged ? "damaged-" : "", c.mode, c.language,
                                                  c.highContrast ? "-hc" : ""));
            root.reset();
            test::pumpEvents();
        }
        // Each obstacle is removed after its four cases, so the damaged round starts with a usable
        // folder and the fixture with a usable database.
        if (damaged) {
            for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(file + QLatin1String(suffix));
        } else {
            unblockDataFolder();
        }
    }
    accessibility.setValue({false, false});
}

TEST_F(AppRootTest, ASyncedSettingFromAnotherDeviceRebuildsWithTheNewLanguage) {
    root = makeRoot();
    EXPECT_EQ(root->locale(), l10n::AppLocale("en"));
    preferences.values.insert(settings::keys::appLanguage, "brazillianPortuguese");
    // Notifying the tracker for this key stands for a change arriving by sync. The locale follows
    // within the call, both in the root and in the process-wide current locale.
    registry.resolve<kestrune_sync::SettingsSyncTracker>()->notifyChanged(settings::keys::appLanguage);
    EXPECT_EQ(root->locale(), l10n::AppLocale("pt", "BR"));
    EXPECT_EQ(l10n::currentAppLocale(), l10n::AppLocale("pt", "BR"));
    preferences.values.insert(settings::keys::appLanguage, "portuguese");
    // No notification this time: resuming alone must read the stored language again, here from
    // Portuguese with a region to plain Portuguese.
    root->onResume();
    EXPECT_EQ(root->locale(), l10n::AppLocale("pt"));
}

// Pointer and key input anywhere under the root is presence: the shown private notes stay until five
// minutes pass without any.
TEST_F(AppRootTest, InputUnderTheRootKeepsPrivateNotesShown) {
    using namespace std::chrono_literals;
    root = makeRoot();
    auto access = registry.resolve<settings::PrivateNotesAccess>();
    auto autoHide = registry.resolve<settings::PrivacyAutoHide>();
    autoHide->attach([&access] { return access->reveal().shown(); }, {});
    ASSERT_EQ(test::runTask(access->requestShow("To show private notes")), board::PrivateAccess::granted);
    ASSERT_TRUE(autoHide->armed());

    // Input comes at 200 s and at 400 s. Without the move the notes would hide at 300 s, and
    // without the key press at 500 s. At 699 s, 299 s after the key, they are still shown; at 700
    // s the five minutes are full.
    time.advance(200s);
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), QPointF(5, 5), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // Sent to the screen and not to the auto-hide object, so the input has to be noticed by the
    // root.
    QApplication::sendEvent(root->screen(), &move);
    time.advance(200s);
    QTest::keyClick(root->screen(), Qt::Key_Shift);
    time.advance(299s);
    EXPECT_TRUE(access->reveal().shown());
    time.advance(std::chrono::seconds(1));
    EXPECT_FALSE(access->reveal().shown());
    EXPECT_EQ(autoHide->hideCount(settings::PrivateHideReason::idle), 1);
    // The attached callback refers to the local `access`, so it is detached before that goes out
    // of scope.
    autoHide->detach();
}

// The protection offer and the lockout notice after it, as a Mac user meets them, in light, dark and high
// contrast with long (German) and Japanese texts: nothing is cut and the pictures are left for a look.
TEST_F(AppRootTest, TheProtectionOfferAndItsNoticeFitInEveryThemeAndLanguage) {
    struct Case {
        const char* mode;
        const char* language;
        bool highContrast;
    };
    const QString pictures = QStringLiteral(PEBBLA_TEST_PICTURES);
    QDir().mkpath(pictures);
    hostWindow.resize(900, 560);
    hostWindow.show();  // the kit's overlays follow a shown window's size
    QApplication::setActiveWindow(&hostWindow);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&hostWindow));
    for (const Case& c : {Case{"light", "deutsch", false}, Case{"dark", "deutsch", false},
                          Case{"light", "japanese", true}, Case{"dark", "japanese", false}}) {
        SCOPED_TRACE(c.language);
        preferences.values.insert(settings::keys::themeMode, c.mode);
        preferences.values.insert(settings::keys::appLanguage, c.language);
        // Removed in every round, so that each new root starts as if the offer had not been seen.
        preferences.values.remove(settings::keys::privacyOfferSeen);
        accessibility.setValue({c.highContrast, true});  // the dialog at rest, without its fade
        root = makeRoot();
        root->resize(900, 560);
        root->show();  // a child made after its window was shown stays hidden until told
        waitForStatus(*root, AppRootStatus::ready);
        test::pumpEvents();

        settings::SettingsStore store(preferences);
        // The scripted lockout leads from the confirm button to the notice, and naming the Mac
        // system fixes the wording whatever platform runs the test.
        settings::ScriptedLocalAuth auth(settings::DevAuthOutcome::lockedOut);
        settings::PrivateNotesAccess access(store, auth, settings::ProtectionSystem::mac);
        varnholt::VhToastQueue toasts(time);
        // The task stays suspended while the dialog is open and works with the local `toasts` and
        // `access`, so it has to finish within this round, as it does after the confirm press.
        auto offering = settings::offerProtection(root->screen(), toasts, access);
        test::pumpEvents();
        auto* dialog =
            qobject_cast<varnholt::VhDialog*>(brisquel::BqOverlayHost::of(root.get()).topModal().content());
        ASSERT_NE(dialog, nullptr);
        hostWindow.grab();  // lays the dialog out
        for (const QLabel* label : dialog->findChildren<QLabel*>()) {
            // Only visible, wrapping labels have a height that depends on their width.
            if (!label->isVisible() || !label->wordWrap()) continue;
            EXPECT_LE(label->heightForWidth(label->width()), label->height() + 1)
                << label->text().toStdString();
        }
        for (auto* button : dialog->actionButtons()) EXPECT_GE(button->width(), button->sizeHint().width());
        const QString suffix =
            QStringLiteral("%1-%2%3.png").arg(c.mode, c.language, c.highContrast ? "-hc" : "");
        hostWindow.grab().save(pictures + QStringLiteral("/privacy-offer-") + suffix);

        const QString protect = l10n::AppLocalizations::of(root.get()).privacyOfferProtect();
        varnholt::VhButton* confirm = nullptr;
        // The button is found by its label in the current language, so the test does not rely on
        // the order of the actions.
        for (auto* button : dialog->actionButtons())
            if (button->label() == protect) confirm = button;
        ASSERT_NE(confirm, nullptr);
        confirm->activate();
        // The offer's result is true although the authentication was locked out; the lockout shows
        // only in the toast.
        EXPECT_TRUE(test::runTask(std::move(offering)));
        test::pumpEvents();
        ASSERT_EQ(toasts.toasts().size(), 1u);
        EXPECT_EQ(toasts.toasts().front().message, l10n::AppLocalizations::of(root.get()).authLockedOut());
        hostWindow.grab().save(pictures + QStringLiteral("/privacy-lockout-") + suffix);
        toasts.dismissAll();
        root.reset();
        test::pumpEvents();
    }
    accessibility.setValue({false, false});
    hostWindow.hide();
}

// The window's bounds are stored from the moment the home window shows: a move while the error view is
// shown is not kept, even by the flush guard; the first move after a retry that worked is.
TEST_F(AppRootTest, WindowMovesAreStoredOnlyOnceTheBoardIsReady) {
    // Replaced before the root is made, so the layout store writes into the fixture's preferences.
    // The shared pointer's deleter does nothing because the fixture owns that object.
    registry.replaceRegistration([this](shell::ServiceRegistry& r) {
        r.registerLazySingleton<varnholt::WindowLayoutPrefs>([this](shell::ServiceRegistry&) {
            return varnholt::WindowLayoutPrefs::overStore(
                std::shared_ptr<platform::PreferenceStore>(&preferences, [](platform::PreferenceStore*) {}));
        });
    });
    const QString key = varnholt::WindowLayoutPrefs::key(u"window_bounds");
    blockDataFolder();
    root = makeRoot();
    waitForStatus(*root, AppRootStatus::failed);
    emit window.boundsChanged(varnholt::VhWindowBounds{varnholt::VhRect::fromXywh(10, 20, 1000, 700)});
    // Gives a delayed write time to happen, and the flush guard then gets its chance too. Both
    // must leave the key absent.
    time.advance(std::chrono::seconds(1));
    EXPECT_TRUE(test::runTask(registry.resolve<shell::CloseGuards>()->runFlushGuards()));
    test::pumpEvents();
    EXPECT_EQ(preferences.read(key), std::nullopt);

    unblockDataFolder();
    qobject_cast<StartupErrorView*>(root->screen())->retryButton()->activate();
    waitForStatus(*root, AppRootStatus::ready);
    // Differs from the first bounds, so a late write of the earlier move could not pass for this
    // one.
    const varnholt::VhWindowBounds moved{varnholt::VhRect::fromXywh(40, 60, 1100, 720)};
    emit window.boundsChanged(moved);
    time.advance(std::chrono::seconds(1));
    // The write may finish after the clock has moved, so up to 50 waits of 5 ms, a quarter of a
    // second, are allowed for it.
    for (int i = 0; i < 50 && !preferences.read(key); ++i) QTest::qWait(5);
    EXPECT_EQ(preferences.read(key), moved.toStoredText());
}

}  // namespace
