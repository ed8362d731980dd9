/*
 * Drives the dictation popover in a window that Qt treats as shown but never puts on screen, with
 * a fake clock for its animations. A test prepares a session over fakes, shows it through the
 * presenter, presses keys or buttons, and reads the visible labels and the collected answers. Each
 * showing gives one answer: a result, or nothing when it was cancelled. A later fixture replaces
 * the fakes with a file-playing recorder and the local speech server to run the whole way into an
 * editor. Some tests also save pictures of the window.
 */
#include "dictation/dictation_controller.h"
#include "dictation/dictation_gate.h"
#include "dictation/dictation_recorder.h"
#include "dictation/editor_dictation.h"
#include "dictation/transcription_service.h"
#include "dictation/views/dictation_level_meter.h"
#include "dictation/views/dictation_popover.h"
#include "dictation/views/dictation_popover_presenter.h"
#include "kits/brisquel/scope/bq_motion.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/gallery/gallery_stage.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/dialogs/vh_dialogs.h"
#include "platform/runtime/boundary.h"
#include "tests/dictation/dictation_fixture.h"
#include "tests/dictation/session_fakes.h"
#include "tests/support/fake_stt_server.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace pebbla::test {
namespace {

using dictation::DictationNotice;
using dictation::DictationPhase;
using dictation::DictationPopover;
using dictation::DictationResult;
using dictation::DictationSession;

// Part seconds are cut off, not rounded, so 59999 ms is still 0:59. Minutes run on past the hour
// (3600000 ms is 60:00), and a negative time reads as zero.
TEST(DictationPopoverText, ElapsedTimeReadsMinutesAndTwoDigitSeconds) {
    const std::pair<int, const char*> rows[] = {{0, "0:00"},        {7000, "0:07"},  {59999, "0:59"},
                                                {60000, "1:00"},    {65000, "1:05"}, {750000, "12:30"},
                                                {3600000, "60:00"}, {-5, "0:00"}};
    for (const auto& [ms, text] : rows)
        EXPECT_EQ(dictation::elapsedText(ms), QString::fromLatin1(text)) << ms;
}

// A window with an editor toolbar's two buttons, in the gallery's look, with fake time for the kit.
class PopoverTest : public DictationTest {
  protected:
    std::unique_ptr<QWidget> window;
    QWidget* dictate = nullptr;
    QWidget* more = nullptr;
    gallery::GalleryOptions look;
    // These initializers run after the base class is built, so makeResolver() can already use its
    // store, vault and clock. The fake transcription needs the resolver and is declared after it.
    std::unique_ptr<dictation::AiProviderResolver> resolver = makeResolver();
    std::shared_ptr<FakeRecorder> recorder = std::make_shared<FakeRecorder>();
    std::shared_ptr<FakeTranscription> transcription = std::make_shared<FakeTranscription>(*resolver);
    // The presenter asks for its window through the function, so it can be built here, before
    // SetUp has made one.
    dictation::DictationPopoverPresenter presenter{[this] { return window.get(); }};
    QList<DictationNotice> privacyPages;

    void SetUp() override {
        DictationTest::SetUp();
        window = std::make_unique<QWidget>();
        window->setAttribute(Qt::WA_DontShowOnScreen);
        window->resize(900, 640);
        gallery::applyGalleryScope(window.get(), look);
        // Set after the gallery scope is applied, and again in restyle(), so the kit's animations
        // keep following the fake clock.
        brisquel::BqScopeProvider::on(window.get()).setTime(&time);
        more = new QWidget(window.get());
        more->setObjectName(QStringLiteral("editor-more"));
        more->setGeometry(860, 12, 28, 28);
        dictate = new QWidget(window.get());
        dictate->setObjectName(QStringLiteral("editor-dictate"));
        dictate->setGeometry(820, 12, 28, 28);
        window->show();
        // Makes this the active window so that widgets in it can take the keyboard focus, which
        // press() relies on.
        QApplication::setActiveWindow(window.get());
        pumpEvents();
    }
    void TearDown() override {
        // The window takes its child widgets with it, the popover included. What that sets off
        // runs in the pump below, while the base's log sink is still in place.
        window.reset();
        pumpEvents();
        DictationTest::TearDown();
    }
    void restyle(gallery::GalleryMode mode, const QString& locale) {
        look.mode = mode;
        look.locale = locale;
        gallery::applyGalleryScope(window.get(), look);
        brisquel::BqScopeProvider::on(window.get()).setTime(&time);
        pumpEvents();
    }

    // A null argument falls back to the fixture's fake, so a test passes only what it wants to
    // replace.
    std::shared_ptr<DictationSession> newSession(
        std::shared_ptr<dictation::DictationRecorder> rec = nullptr,
        std::shared_ptr<dictation::TranscriptionService> stt = nullptr) {
        return std::make_shared<DictationSession>(rec ? rec : recorder, stt ? stt : transcription);
    }

    // Shows the popover as the start path does; `answers` collects what it answers.
    // `withPage` false: the platform has no microphone privacy page to offer.
    void show(const std::shared_ptr<DictationSession>& session, QStringList missing = {},
              bool withPage = true) {
        // The lambda captures nothing and gets everything as parameters. A coroutine keeps its
        // parameters in its own frame, but captures stay in the lambda object, which is gone once
        // show() returns while the coroutine is still waiting for the answer.
        auto run = [](dictation::DictationPopoverPresenter* presenter,
                      std::shared_ptr<DictationSession> session, QStringList missing,
                      std::function<void(DictationNotice)> page,
                      QList<std::optional<DictationResult>>* answers) -> QCoro::Task<void> {
            auto showing = presenter->show(session, missing, page);
            std::optional<DictationResult> answer = co_await std::move(showing);
            answers->append(answer);
        };
        runtime::startDetached(runtime::area::ditado, u"teste",
                               run(&presenter, session, missing,
                                   withPage ? std::function<void(DictationNotice)>(
                                                  [this](DictationNotice n) { privacyPages << n; })
                                            : std::function<void(DictationNotice)>(),
                                   &answers));
        pumpEvents();
    }
    DictationPopover* popover() const {
        // Only a popover that is visible counts; a hidden one may still be a child of the window.
        for (auto* found : window->findChildren<DictationPopover*>())
            if (found->isVisibleTo(window.get())) return found;
        return nullptr;
    }
    template <typename T = QWidget>
    T* byKey(const QString& key) const {
        // Finds a visible widget by object name within the shown popover, the popover itself
        // included. Null means there is no popover, no such name, or only hidden matches.
        auto* p = popover();
        if (!p) return nullptr;
        if (p->objectName() == key) return qobject_cast<T*>(p);
        for (T* found : p->findChildren<T*>(key))
            if (found->isVisibleTo(p)) return found;
        return nullptr;
    }
    QStringList shownButtons() const {
        QStringList keys;
        // The result follows this list's order, not the layout, so expected lists have to name
        // their buttons in the same order.
        for (const char* key :
             {"dictation-cancel", "dictation-settings", "dictation-retry", "dictation-stop"})
            if (byKey(QString::fromLatin1(key))) keys << QString::fromLatin1(key);
        return keys;
    }
    QString noticeText() const {
        auto* label = byKey<QLabel>(QStringLiteral("dictation-notice-text"));
        return label ? label->text() : QString();
    }
    void press(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        // The key goes to the focused widget, or to the popover when nothing has the focus. In
        // that case a popover has to be showing.
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : popover();
        QTest::keyClick(target, Qt::Key(key), mods);
        pumpEvents();
    }
    void savePicture(const QString& name) {
        const QString folder = QDir::current().filePath(QStringLiteral("pictures"));
        QDir().mkpath(folder);
        window->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    }

    // An empty entry stands for a cancelled dictation. The number of entries tells how often a
    // showing has ended.
    QList<std::optional<DictationResult>> answers;
};

// The anchor is the dictate button, then the more button, then the window itself, each used when
// the ones before it are hidden.
TEST_F(PopoverTest, ItHangsBelowTheDictateButtonElseTheMoreButton) {
    EXPECT_EQ(dictation::dictationPopoverAnchor(window.get()), dictate);
    dictate->hide();
    EXPECT_EQ(dictation::dictationPopoverAnchor(window.get()), more);
    more->hide();
    EXPECT_EQ(dictation::dictationPopoverAnchor(window.get()), window.get());

    dictate->show();
    auto session = newSession();
    // The unset result keeps start() waiting, so the popover can be looked at while the session is
    // still starting.
    recorder->startHold = runtime::SharedResult<void>();
    runtime::startDetached(runtime::area::ditado, u"teste", session->start());
    show(session);
    ASSERT_TRUE(popover());
    const QRect box(popover()->mapTo(window.get(), QPoint(0, 0)), popover()->size());
    EXPECT_EQ(popover()->window(), window.get());
    // The button covers y 12 to 39, so the popover may not begin above 39.
    EXPECT_GE(box.top(), dictate->geometry().bottom());
    EXPECT_LE(box.width(), 360);
    runTask(session->cancel());
    // Lets the held start() finish after the cancel, so its detached task doesn't outlive the
    // test.
    recorder->startHold->setValue();
    pumpEvents();
}

// Every phase's status line, notice and buttons.
TEST_F(PopoverTest, EachPhaseShowsItsLineAndButtons) {
    auto session = newSession();
    recorder->startHold = runtime::SharedResult<void>();
    runtime::startDetached(runtime::area::ditado, u"teste", session->start());
    show(session);
    ASSERT_TRUE(popover());
    EXPECT_EQ(popover()->statusLabel()->text(), QStringLiteral("Opening the microphone…"));
    EXPECT_EQ(shownButtons(), QStringList{"dictation-cancel"});
    EXPECT_FALSE(popover()->meter()->isVisibleTo(popover()));
    savePicture(QStringLiteral("popover-starting"));

    recorder->startHold->setValue();
    pumpEvents();
    ASSERT_EQ(session->phase(), DictationPhase::recording);
    EXPECT_EQ(popover()->statusLabel()->text(), QStringLiteral("Recording · 0:00"));
    EXPECT_EQ(shownButtons(), (QStringList{"dictation-cancel", "dictation-stop"}));
    EXPECT_TRUE(popover()->meter()->isVisibleTo(popover()));
    // The recorder reports every 100 ms: the clock and the meter move with it.
    for (int i = 0; i < 71; ++i) {
        // 71 reports of 100 ms make 7100 ms, which reads 0:07. The fake clock moves only 710 ms in
        // the loop, so the time shown comes from the reports and not from the clock.
        recorder->stream.publish(i % 2 ? -10.0 : -30.0);
        time.advance(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(popover()->statusLabel()->text(), QStringLiteral("Recording · 0:07"));
    // Longer than the meter's 60 ms easing, so the bars have reached their targets and can be
    // compared exactly.
    time.advance(std::chrono::milliseconds(100));
    const auto& meter = popover()->meter()->view();
    EXPECT_GT(meter.shownHeight(24), 3.0);
    for (int bar = 0; bar < 25; ++bar)
        EXPECT_DOUBLE_EQ(meter.shownHeight(bar),
                         dictation::DictationLevelMeterView::targetHeight(session->levels(), bar));
    savePicture(QStringLiteral("popover-recording"));

    // Keeps the transcription pending, otherwise the phase transcribing would be over before it
    // could be checked.
    transcription->holdUntilStopped = true;
    press(Qt::Key_Return);
    ASSERT_EQ(session->phase(), DictationPhase::transcribing);
    EXPECT_EQ(popover()->statusLabel()->text(), QStringLiteral("Transcribing…"));
    EXPECT_EQ(shownButtons(), QStringList{"dictation-cancel"});
    savePicture(QStringLiteral("popover-transcribing"));

    press(Qt::Key_Escape);
    EXPECT_EQ(session->phase(), DictationPhase::finished);
    ASSERT_EQ(answers.size(), 1);
    // An answer did arrive, but it is empty: Escape cancels the upload and gives no transcript.
    EXPECT_FALSE(answers[0]);
    EXPECT_FALSE(popover());
}

TEST_F(PopoverTest, TheMeterFillsFromTheLeftAndEasesOver60Ms) {
    // The second flag is reduced motion; it has to be off here for the bars to ease.
    brisquel::BqScopeProvider::on(window.get()).setMedia(brisquel::BqMediaFlags{false, false});
    auto* meter = new dictation::DictationLevelMeter(window.get());
    meter->show();
    const auto& view = meter->view();
    meter->setLevels({1.0, 0.5});
    // No time has passed since the levels were set, so the bar is still at its resting height.
    EXPECT_DOUBLE_EQ(view.shownHeight(0), 3.0);
    time.advance(std::chrono::milliseconds(30));
    EXPECT_GT(view.shownHeight(0), 3.0);
    EXPECT_LT(view.shownHeight(0), 24.0);
    // 30 + 40 ms is past the 60 ms, so the animation has to be done.
    time.advance(std::chrono::milliseconds(40));
    EXPECT_DOUBLE_EQ(view.shownHeight(0), 24.0);
    // Bars run from 3 at level 0 to 24 at level 1, so level 0.5 gives 3 + 0.5 × 21 = 13.5. Bars
    // without a level stay at 3.
    EXPECT_DOUBLE_EQ(view.shownHeight(1), 13.5);
    for (int bar = 2; bar < 25; ++bar) EXPECT_DOUBLE_EQ(view.shownHeight(bar), 3.0);
    EXPECT_FALSE(view.isAnimating());
    // With reduced motion the bars jump.
    brisquel::BqScopeProvider::on(window.get()).setMedia(brisquel::BqMediaFlags{false, true});
    meter->setLevels({0.0, 1.0});
    EXPECT_DOUBLE_EQ(view.shownHeight(0), 3.0);
    EXPECT_DOUBLE_EQ(view.shownHeight(1), 24.0);
    EXPECT_TRUE(meter->accessibleHidden());
}

TEST_F(PopoverTest, NoticesShowTheirTextsAndButtons) {
    struct Row {
        const char* name;
        std::optional<dictation::DictationRecorderProblem> problem;
        QStringList missing;
        QString text;
        QStringList buttons;
        bool heading;
        QString missingLine;
    };
    const QStringList cancelOnly{"dictation-cancel"};
    const Row rows[] = {
        {"micNone",
         dictation::DictationRecorderProblem::noInputDevice,
         {},
         QStringLiteral("There's no microphone on this computer."),
         cancelOnly,
         true,
         {}},
        {"missingTools",
         dictation::DictationRecorderProblem::missingTools,
         {"parecord", "ffmpeg"},
         QStringLiteral(
             "To dictate on Linux, install PulseAudio (or PipeWire with pipewire-pulse) and ffmpeg."),
         cancelOnly,
         false,
         QStringLiteral("Missing: parecord, ffmpeg")},
        {"missingTools, empty list",
         dictation::DictationRecorderProblem::missingTools,
         {},
         QStringLiteral(
             "To dictate on Linux, install PulseAudio (or PipeWire with pipewire-pulse) and ffmpeg."),
         cancelOnly,
         false,
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The session fails before it is shown, so the popover opens straight on the notice
        // without passing through recording.
        recorder->startProblem = row.problem;
        auto session = newSession();
        runTask(session->start());
        ASSERT_EQ(session->phase(), DictationPhase::failed);
        show(session, row.missing);
        ASSERT_TRUE(popover());
        EXPECT_TRUE(byKey(QStringLiteral("dictation-notice")));
        EXPECT_EQ(noticeText(), row.text);
        EXPECT_EQ(shownButtons(), row.buttons);
        // The label for missing tools has to be absent, not just empty, when the list is empty.
        EXPECT_EQ(bool(byKey<QLabel>(QStringLiteral("dictation-notice-missing"))),
                  !row.missingLine.isEmpty());
        if (!row.missingLine.isEmpty()) {
            EXPECT_EQ(byKey<QLabel>(QStringLiteral("dictation-notice-missing"))->text(), row.missingLine);
        }
        EXPECT_FALSE(byKey(QStringLiteral("dictation-status")));
        if (QString(row.name) == "missingTools") savePicture(QStringLiteral("popover-missing-tools"));
        // Closes this row's popover; byKey() and popover() in the next row would otherwise find
        // the old one.
        press(Qt::Key_Escape);
        EXPECT_FALSE(popover());
    }
}

TEST_F(PopoverTest, AFailedUploadOffersTryAgainAndEnterRetries) {
    struct Row {
        dictation::AiClientErrorKind failure;
        QString text;
    };
    const Row rows[] = {
        {dictation::AiClientErrorKind::noConnection,
         QStringLiteral("Dictation needs the internet. Check your connection and try again.")},
        {dictation::AiClientErrorKind::timedOut,
         QStringLiteral("The answer didn't arrive in time. Try again in a moment.")},
    };
    for (const Row& row : rows) {
        transcription->failure = row.failure;
        auto session = newSession();
        runTask(session->start());
        show(session);
        // The keypad's Enter carries the keypad modifier and still has to count as a plain Enter,
        // unlike Enter with Shift below.
        press(Qt::Key_Enter, Qt::KeypadModifier);
        ASSERT_EQ(session->phase(), DictationPhase::failed);
        EXPECT_EQ(noticeText(), row.text);
        EXPECT_EQ(shownButtons(), (QStringList{"dictation-cancel", "dictation-retry"}));
        // Enter with a modifier is not the popover's key.
        press(Qt::Key_Return, Qt::ShiftModifier);
        EXPECT_EQ(session->phase(), DictationPhase::failed);
        // Cleared before the retry, so that the new attempt doesn't run into the same failure.
        transcription->failure.reset();
        press(Qt::Key_Return);
        // Trying again opens a new recording; it does not send the earlier one a second time.
        EXPECT_EQ(session->phase(), DictationPhase::recording);
        press(Qt::Key_Escape);
    }
}

TEST_F(PopoverTest, RetryAfterNothingHeardRecordsAgain) {
    // With no file from the recorder at the stop, the session ends in nothingHeard instead of
    // uploading.
    recorder->stopAnswer.reset();
    auto session = newSession();
    runTask(session->start());
    show(session);
    auto* stop = byKey<varnholt::VhButton>(QStringLiteral("dictation-stop"));
    ASSERT_TRUE(stop);
    QTest::mouseClick(stop, Qt::LeftButton);
    pumpEvents();
    ASSERT_EQ(session->notice(), DictationNotice::nothingHeard);
    EXPECT_EQ(noticeText(), QStringLiteral("Nothing was recorded. Try again."));
    savePicture(QStringLiteral("popover-nothing-heard"));
    recorder->stopAnswer = QStringLiteral("/run/user/1/pebbla_dictation/stt_2.m4a");
    QTest::mouseClick(byKey(QStringLiteral("dictation-retry")), Qt::LeftButton);
    pumpEvents();
    EXPECT_EQ(session->phase(), DictationPhase::recording);
    EXPECT_EQ(recorder->starts, 2);
    // The shortcut through the window's own key path: the popover takes it, the window's toggle does not.
    int windowToggles = 0;
    auto* toggle = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_D), window.get());
    QObject::connect(toggle, &QShortcut::activated, [&] { ++windowToggles; });
    QTest::keyClick(window->windowHandle(), Qt::Key_D, Qt::ControlModifier | Qt::ShiftModifier);
    pumpEvents();
    // The count shows that the window's shortcut stayed quiet, and the answer below shows that the
    // popover used the same key to stop and transcribe.
    EXPECT_EQ(windowToggles, 0);
    ASSERT_EQ(answers.size(), 1);
    ASSERT_TRUE(answers[0]);
    EXPECT_EQ(answers[0]->transcript, QStringLiteral("hello"));
}

TEST_F(PopoverTest, PrivacyNoticesOfferTheirPage) {
    // A denied permission and a start that is refused despite the permission are different
    // notices: micDenied offers no retry, micBlocked does.
    recorder->permission = false;
    auto session = newSession();
    runTask(session->start());
    ASSERT_EQ(session->notice(), DictationNotice::micDenied);
    show(session);
    EXPECT_EQ(shownButtons(), (QStringList{"dictation-cancel", "dictation-settings"}));
    auto* settings = byKey<varnholt::VhButton>(QStringLiteral("dictation-settings"));
    EXPECT_EQ(settings->label(), QStringLiteral("Open System Settings"));
    QTest::mouseClick(settings, Qt::LeftButton);
    // Opening the page leaves the popover in place, which is why each case still ends with Escape.
    EXPECT_EQ(privacyPages, QList<DictationNotice>{DictationNotice::micDenied});
    press(Qt::Key_Escape);

    recorder->permission = true;
    recorder->startFailsOtherwise = false;
    recorder->startProblem = dictation::DictationRecorderProblem::permissionDenied;
    auto blocked = newSession();
    runTask(blocked->start());
    ASSERT_EQ(blocked->notice(), DictationNotice::micBlocked);
    show(blocked);
    EXPECT_EQ(shownButtons(), (QStringList{"dictation-cancel", "dictation-settings", "dictation-retry"}));
    EXPECT_EQ(byKey<varnholt::VhButton>(QStringLiteral("dictation-settings"))->label(),
              QStringLiteral("Open privacy settings"));
    // Off Windows the refusal does not name Windows.
    EXPECT_EQ(noticeText(), QStringLiteral("The system didn't let Pebbla use the microphone."));
    QTest::mouseClick(byKey(QStringLiteral("dictation-settings")), Qt::LeftButton);
    EXPECT_EQ(privacyPages,
              (QList<DictationNotice>{DictationNotice::micDenied, DictationNotice::micBlocked}));
    press(Qt::Key_Escape);

    // Where the system has no such page (Linux) the button is left out.
    auto again = newSession();
    // The recorder's problem is still set from above, so this session is blocked as well and only
    // the missing page function differs.
    runTask(again->start());
    show(again, {}, false);
    EXPECT_EQ(shownButtons(), (QStringList{"dictation-cancel", "dictation-retry"}));
    press(Qt::Key_Escape);
}

TEST_F(PopoverTest, ASecondDeliveryNeverClosesTwice) {
    auto session = newSession();
    runTask(session->start());
    show(session);
    auto* shown = popover();
    ASSERT_TRUE(shown);
    // Stop and cancel are both under way before events are pumped. Only one of them may answer:
    // the transcript counts, the cancel adds no second answer, and the presenter is left without a
    // route.
    runtime::startDetached(runtime::area::ditado, u"teste", session->stopAndTranscribe());
    runtime::startDetached(runtime::area::ditado, u"teste", session->cancel());
    pumpEvents();
    ASSERT_EQ(answers.size(), 1);
    EXPECT_TRUE(answers[0] && answers[0]->transcript == QStringLiteral("hello"));
    EXPECT_FALSE(presenter.currentRoute());
}

// The whole way: the start path, the recorder playing a file, the local speech-to-text server and the
// popover, with the transcript put where the caret was.
class WholeDictationTest : public PopoverTest {
  protected:
    FakeSttServer server;
    QTemporaryDir dir;
};

TEST_F(WholeDictationTest, SpeakStopAndTheWordsAreInTheNote) {
    // The gate needs a usable provider. It is added before evaluate(), through the preferences and
    // vault that the new resolver reads too.
    addProvider(dictation::AiProvider::groq);
    // Separate from the fixture's resolver, which has no replacement address. It is declared
    // before the service built on it and so is destroyed after it.
    auto realResolver = makeResolver(server.apiBase());
    auto service = std::make_shared<dictation::TranscriptionService>(*realResolver);
    const QString fixture = dir.path() + QStringLiteral("/voice.m4a");
    writeFile(fixture, QByteArray("m4a-bytes"));
    // Plays the file written above in place of a microphone and runs on the fake clock, so the
    // recording moves on only when the test advances time.
    auto player = std::make_shared<dictation::ScriptedDictationRecorder>(
        fixture, [this] { return dir.path(); }, time, time);
    server.setDefaultAnswer(FakeSttServer::text(R"({"text":"  brown fox "})"));
    dictation::DictationController controller;
    dictation::DictationGate gate([service] { return service; }, [player] { return player; });
    runTask(gate.evaluate());
    ASSERT_TRUE(dictation::isDictationAvailable(gate.state()));
    auto editor = std::make_shared<FakeEditor>();
    // The caret stands between "quick" and "jumps" with no space on either side, so the insertion
    // has to add both.
    editor->content = {QStringLiteral("quickjumps"), 5, 5};
    dictation::EditorDictationServices services{
        controller, gate, [player] { return player; }, [service] { return service; }, presenter, nullptr};
    dictation::registerEditorDictation(services, editor);

    runtime::startDetached(runtime::area::ditado, u"teste", controller.toggle());
    pumpEvents();
    ASSERT_TRUE(popover());
    auto session = controller.activeSession();
    ASSERT_TRUE(session);
    ASSERT_EQ(session->phase(), DictationPhase::recording);
    // 1200 ms is cut to whole seconds and reads 0:01.
    time.advance(std::chrono::milliseconds(1200));
    EXPECT_EQ(popover()->statusLabel()->text(), QStringLiteral("Recording · 0:01"));
    EXPECT_FALSE(session->levels().isEmpty());

    QString statusWhileUploading;
    // Read at the moment the request arrives, because the popover is gone by the time the wait
    // below returns. With the popover as context object, the connection ends together with it.
    QObject::connect(&server, &FakeSttServer::requestReceived, popover(), [&] {
        if (popover()) statusWhileUploading = popover()->statusLabel()->text();
    });
    int closes = 0;
    // Attached while the popover is open, since the presenter has no current route afterwards. It
    // counts closes, to show that the result closes it exactly once.
    presenter.currentRoute().onClosed([&](const auto&) { ++closes; });
    press(Qt::Key_Return);
    // The upload goes through a real socket, so this waits on real events; moving the fake clock
    // would not bring the answer.
    ASSERT_TRUE(waitUntil([&] { return !controller.activeSession(); }));
    pumpEvents();
    EXPECT_EQ(statusWhileUploading, QStringLiteral("Transcribing…"));
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(popover());
    EXPECT_EQ(editor->content.text, QStringLiteral("quick brown fox jumps"));
    // 5 for "quick", 1 for the added space and 9 for "brown fox" make 15, so the caret ends before
    // the second added space.
    EXPECT_EQ(editor->content.selectionStart, 15);
    EXPECT_FALSE(controller.activeSession());
}

TEST_F(PopoverTest, TheProviderProblemDialogOpensTheSettings) {
    struct Row {
        dictation::AiClientErrorKind kind;
        // What showProviderProblem() answers. False goes with the kinds that get no dialog here
        // and are left to the caller; a cancel also gets no dialog but counts as handled.
        bool handled;
        QString title, message, action;
    };
    using K = dictation::AiClientErrorKind;
    const Row rows[] = {
        {K::cancelled, true, {}, {}, {}},
        {K::noConnection, false, {}, {}, {}},
        {K::timedOut, false, {}, {}, {}},
        {K::requestFailed, false, {}, {}, {}},
        {K::sttNotSupported, false, {}, {}, {}},
        {K::providerKeyRejected, true, QStringLiteral("The provider rejected your key"),
         QStringLiteral("The AI provider did not accept your API key. Check that it is correct and active in "
                        "\"Settings → Voice dictation\"."),
         QStringLiteral("Review providers")},
        {K::providerLimitReached, true, QStringLiteral("The provider hit a limit"),
         QStringLiteral(
             "The AI provider refused the request because of a usage limit, a quota or no balance left "
             "on your account. Check your account on the provider's site, or try again in a little "
             "while."),
         QStringLiteral("Review providers")},
        {K::noApiKey, true, QStringLiteral("No provider ready"),
         QStringLiteral("Connect a provider with your key to dictate."), QStringLiteral("Set up dictation")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(dictation::memberName(row.kind).toStdString());
        int opened = 0;
        // Stays empty until the call has answered, which tells a dialog that is still waiting from
        // an answer of false.
        std::optional<bool> handled;
        // Takes its values as parameters for the same reason as in show(): the coroutine can
        // outlast this statement. The pointers lead to variables of this row, which live until the
        // row has its answer.
        auto run = [](QWidget* w, K kind, int* opened, std::optional<bool>* handled) -> QCoro::Task<void> {
            auto showing = dictation::showProviderProblem(w, kind, [opened] { ++*opened; });
            *handled = co_await std::move(showing);
        };
        runtime::startDetached(runtime::area::ditado, u"teste",
                               run(window.get(), row.kind, &opened, &handled));
        pumpEvents();
        varnholt::VhDialog* dialog = nullptr;
        // Skips dialogs that earlier rows closed but that may still be children of the window.
        for (auto* found : window->findChildren<varnholt::VhDialog*>())
            if (found->isVisibleTo(window.get())) dialog = found;
        // An empty title marks a row without a dialog; its answer has to be there at once, with
        // nothing clicked.
        if (row.title.isEmpty()) {
            EXPECT_FALSE(dialog);
            EXPECT_EQ(handled, row.handled);
            continue;
        }
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->title(), row.title);
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("dictation-provider-problem"))->text(),
                  row.message);
        ASSERT_EQ(dialog->actionButtons().size(), 2u);
        EXPECT_EQ(dialog->actionButtons()[0]->label(), QStringLiteral("Close"));
        EXPECT_EQ(dialog->actionButtons()[1]->label(), row.action);
        if (row.kind == K::providerKeyRejected) savePicture(QStringLiteral("provider-problem"));
        // The second button both opens the settings and closes the dialog, so one click gives one
        // call and the answer true.
        QTest::mouseClick(dialog->actionButtons()[1], Qt::LeftButton);
        pumpEvents();
        EXPECT_EQ(handled, true);
        EXPECT_EQ(opened, 1);
    }
}

// Pictures of each phase in every look and in long and wide-glyph languages.
TEST_F(PopoverTest, Pictures) {
    using M = gallery::GalleryMode;
    const std::pair<M, const char*> looks[] = {
        {M::light, "en"}, {M::dark, "en"}, {M::highContrast, "en"}, {M::light, "de"}, {M::dark, "ja"}};
    for (const auto& [mode, locale] : looks) {
        restyle(mode, QString::fromLatin1(locale));
        const QString suffix = gallery::memberName(mode) + QLatin1Char('-') + QString::fromLatin1(locale);
        auto session = newSession();
        runTask(session->start());
        for (int i = 0; i < 40; ++i) {
            // Runs through levels from -40 up to -1 in steps of 7 that wrap around: -40, -33, and
            // so on to -5, then -38. Forty reports are more than the 25 bars, so the meter is full
            // in the picture.
            recorder->stream.publish(-40.0 + (i * 7) % 40);
            time.advance(std::chrono::milliseconds(20));
        }
        show(session);
        // Gives running animations time to end, so the picture shows a settled state.
        time.advance(std::chrono::milliseconds(400));
        savePicture(QStringLiteral("recording-") + suffix);
        press(Qt::Key_Escape);
        recorder->startProblem = dictation::DictationRecorderProblem::missingTools;
        auto failed = newSession();
        runTask(failed->start());
        show(failed, {"parecord", "ffmpeg"});
        time.advance(std::chrono::milliseconds(400));
        savePicture(QStringLiteral("missing-tools-") + suffix);
        EXPECT_TRUE(popover());
        press(Qt::Key_Escape);
        // Cleared so that the next look's first session can record again.
        recorder->startProblem.reset();
    }
}

}  // namespace
}  // namespace pebbla::test
