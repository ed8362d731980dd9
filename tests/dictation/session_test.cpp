/*
 * These tests drive a dictation attempt from the recorder's start to the inserted text, with a
 * scripted recorder, transcription service and editor in place of the real ones. Three fixtures
 * build on one another: the session alone, then the gate that decides whether dictation is
 * offered, then the editor's start path through the controller and popover. They share the same
 * recorder and transcription fakes, so counters such as `starts` and `cancels` show what the layer
 * under test asked for. Tests use `runTask` where the coroutine can finish, and `startDetached`
 * with a hold where they must act while it is suspended.
 */
#include "dictation/dictation_controller.h"
#include "dictation/dictation_gate.h"
#include "dictation/dictation_session.h"
#include "dictation/editor_dictation.h"
#include "dictation/transcript_inserter.h"
#include "platform/runtime/boundary.h"
#include "tests/dictation/dictation_fixture.h"
#include "tests/dictation/session_fakes.h"

#include <gtest/gtest.h>

namespace pebbla::test {
namespace {

using dictation::AiClientErrorKind;
using dictation::DictationNotice;
using dictation::DictationPhase;
using dictation::DictationRecorderProblem;
using dictation::DictationResult;
using dictation::DictationSession;

class SessionTest : public DictationTest {
  protected:
    // The order of these members matters: `transcription` is built from `*resolver` and `session`
    // from both fakes, and members are initialised in the order they are declared.
    std::unique_ptr<dictation::AiProviderResolver> resolver = makeResolver();
    std::shared_ptr<FakeRecorder> recorder = std::make_shared<FakeRecorder>();
    std::shared_ptr<FakeTranscription> transcription = std::make_shared<FakeTranscription>(*resolver);
    std::shared_ptr<DictationSession> session = std::make_shared<DictationSession>(recorder, transcription);
    int changes = 0;

    // The base fixture is set up first. The connection then counts each `changed` signal, which
    // lets a test show that a disposed session emits none.
    void SetUp() override {
        DictationTest::SetUp();
        QObject::connect(session.get(), &DictationSession::changed, [this] { ++changes; });
    }

    // Starts a coroutine without waiting for its end and pumps events, so it gets as far as its
    // next unreleased hold. The test then goes on while the task is suspended there.
    void startDetached(QCoro::Task<void> task) {
        runtime::startDetached(runtime::area::ditado, u"teste", std::move(task));
        pumpEvents();
    }
    // Brings the shared session to the recording phase. A failed ASSERT leaves only this helper,
    // not the test that called it.
    void record() {
        runTask(session->start());
        ASSERT_EQ(session->phase(), DictationPhase::recording);
    }
    // Reads the result of a finished session. The coroutine takes the result as a parameter
    // because parameters are copied into the coroutine frame, while a capture would belong to the
    // lambda object.
    std::optional<DictationResult> delivered() {
        EXPECT_TRUE(session->resultDelivered());
        auto result = session->result();
        return runTask(
            [](runtime::SharedResult<std::optional<DictationResult>> r)
                -> QCoro::Task<std::optional<DictationResult>> { co_return co_await r.wait(); }(result));
    }
};

// A failed start leaves the session in `failed` with a notice and no delivered result. A refused
// permission and a start that throws `permissionDenied` are different cases: the first gives
// `micDenied`, the second `micBlocked`. An exception of an unexpected type reads as `micNone`, the
// same as a missing input device, but is also logged.
TEST_F(SessionTest, StartFailuresEndInTheirNotice) {
    struct Row {
        const char* name;
        bool permission;
        std::optional<DictationRecorderProblem> problem;
        bool otherError;
        DictationNotice notice;
    };
    const Row rows[] = {
        {"permission refused", false, std::nullopt, false, DictationNotice::micDenied},
        {"platform error", true, DictationRecorderProblem::permissionDenied, false,
         DictationNotice::micBlocked},
        {"no input", true, DictationRecorderProblem::noInputDevice, false, DictationNotice::micNone},
        {"tools", true, DictationRecorderProblem::missingTools, false, DictationNotice::missingTools},
        {"unsupported", true, DictationRecorderProblem::unsupported, false, DictationNotice::unsupported},
        {"other error", true, std::nullopt, true, DictationNotice::micNone},
    };
    // Each row gets its own recorder and session, so counters and phase start fresh, and `logged`
    // is cleared because it gathers lines across rows.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto fake = std::make_shared<FakeRecorder>();
        fake->permission = row.permission;
        fake->startProblem = row.problem;
        fake->startFailsOtherwise = row.otherError;
        auto run = std::make_shared<DictationSession>(fake, transcription);
        logged.clear();
        runTask(run->start());
        EXPECT_EQ(run->phase(), DictationPhase::failed);
        EXPECT_EQ(run->notice(), row.notice);
        EXPECT_FALSE(run->resultDelivered());
        // When permission is refused, the recorder must never be started.
        EXPECT_EQ(fake->starts, row.permission ? 1 : 0);
        EXPECT_EQ(logged, row.otherError
                              ? QStringList{QStringLiteral("ditado: o gravador não começou: ScriptedFailure")}
                              : QStringList{});
    }
}

// Outcomes fall into three groups. A transcript and the three provider problems finish the session
// and deliver a result, the problems carrying their kind for the caller to show. A cancelled
// upload finishes with an empty result. Everything else fails with a notice and delivers nothing.
TEST_F(SessionTest, TranscriptionOutcomesByKind) {
    struct Row {
        std::optional<AiClientErrorKind> kind;
        bool otherError;
        DictationPhase phase;
        std::optional<DictationNotice> notice;
        // In a finished row, no value here means the attempt was cancelled. Failed rows never
        // compare this field.
        std::optional<DictationResult> result;  // when finished
    };
    using K = AiClientErrorKind;
    const Row rows[] = {
        {std::nullopt, false, DictationPhase::finished, std::nullopt,
         DictationResult{QStringLiteral("hi there"), {}}},
        {K::providerKeyRejected, false, DictationPhase::finished, std::nullopt,
         DictationResult{{}, K::providerKeyRejected}},
        {K::providerLimitReached, false, DictationPhase::finished, std::nullopt,
         DictationResult{{}, K::providerLimitReached}},
        {K::noApiKey, false, DictationPhase::finished, std::nullopt, DictationResult{{}, K::noApiKey}},
        {K::cancelled, false, DictationPhase::finished, std::nullopt, std::nullopt},
        {K::sttNotSupported, false, DictationPhase::failed, DictationNotice::sttNotSupported, {}},
        {K::noConnection, false, DictationPhase::failed, DictationNotice::noConnection, {}},
        {K::timedOut, false, DictationPhase::failed, DictationNotice::timedOut, {}},
        {K::requestFailed, false, DictationPhase::failed, DictationNotice::transcriptionFailed, {}},
        {std::nullopt, true, DictationPhase::failed, DictationNotice::transcriptionFailed, {}},
    };
    for (const Row& row : rows) {
        // The first and last rows have no kind, so both trace as "no kind"; `otherError` tells
        // them apart.
        SCOPED_TRACE(row.kind ? dictation::memberName(*row.kind).toStdString() : std::string("no kind"));
        auto fake = std::make_shared<FakeRecorder>();
        auto service = std::make_shared<FakeTranscription>(*resolver);
        // The white space around the answer is there to be trimmed: the first row expects exactly
        // "hi there".
        service->answer = QStringLiteral("  hi there \n");
        service->failure = row.kind;
        service->failsOtherwise = row.otherError;
        auto run = std::make_shared<DictationSession>(fake, service);
        logged.clear();
        runTask(run->start());
        ASSERT_EQ(run->phase(), DictationPhase::recording);
        runTask(run->stopAndTranscribe());
        EXPECT_EQ(run->phase(), row.phase);
        EXPECT_EQ(run->notice(), row.notice);
        // The service must receive the very path that the recorder's `stop` returned, and only
        // once.
        EXPECT_EQ(service->transcribedPaths, QStringList() << *fake->stopAnswer);
        // The recording never outlives the attempt.
        EXPECT_EQ(fake->deletions, 1);
        // Only a finished session has a result to wait for. For a failed one the test checks that
        // nothing was delivered instead of awaiting it.
        if (row.phase == DictationPhase::finished) {
            auto result = run->result();
            const auto got =
                runTask([](runtime::SharedResult<std::optional<DictationResult>> r)
                            -> QCoro::Task<std::optional<DictationResult>> { co_return co_await r; }(result));
            EXPECT_EQ(got, row.result);
        } else {
            EXPECT_FALSE(run->resultDelivered());
        }
        // Errors with a known kind reach the user as a notice or result and are not logged. Only
        // the unexpected exception type leaves a line.
        EXPECT_EQ(logged, row.otherError
                              ? QStringList{QStringLiteral("ditado: a transcrição falhou: ScriptedFailure")}
                              : QStringList{});
    }
}

// A stop that yields no path means there is nothing to upload, so the session fails with
// `nothingHeard` and the service is never called.
TEST_F(SessionTest, StopWithoutARecordingIsNothingHeard) {
    recorder->stopAnswer.reset();
    record();
    runTask(session->stopAndTranscribe());
    EXPECT_EQ(session->phase(), DictationPhase::failed);
    EXPECT_EQ(session->notice(), DictationNotice::nothingHeard);
    EXPECT_TRUE(transcription->transcribedPaths.isEmpty());
}

// The first stop is held inside the recorder, so `stopping()` is true when the second arrives. The
// second returns at once without reaching the recorder, which keeps both the stop count and the
// number of uploads at one.
TEST_F(SessionTest, ASecondStopWhileStoppingDoesNothing) {
    record();
    recorder->stopHold.emplace();
    startDetached(session->stopAndTranscribe());
    EXPECT_TRUE(session->stopping());
    runTask(session->stopAndTranscribe());
    EXPECT_EQ(recorder->stops, 1);
    recorder->stopHold->setValue();
    pumpEvents();
    EXPECT_FALSE(session->stopping());
    EXPECT_EQ(session->phase(), DictationPhase::finished);
    EXPECT_EQ(transcription->transcribedPaths.size(), 1);
}

// An exception from the recorder's `stop` passes through `stopAndTranscribe` to its caller, and
// the phase stays `recording`. The stopping flag must be cleared on that path too; if it stayed
// set, the next stop would be ignored as a repeated one and the recording could not be ended.
TEST_F(SessionTest, AFailingStopGoesToTheCallerAndAllowsAnotherStop) {
    record();
    recorder->stopFails = true;
    EXPECT_THROW(runTask(session->stopAndTranscribe()), ScriptedFailure);
    EXPECT_FALSE(session->stopping());
    EXPECT_EQ(session->phase(), DictationPhase::recording);
    recorder->stopFails = false;
    runTask(session->stopAndTranscribe());
    EXPECT_EQ(recorder->stops, 2);
    EXPECT_EQ(session->phase(), DictationPhase::finished);
}

TEST_F(SessionTest, LevelsKeepTheLast25AndElapsedFollowsThem) {
    record();
    // Samples 1..30 at distinct levels: -50 + n dB gives bar n / 50.
    for (int n = 1; n <= 30; ++n) recorder->stream.publish(-50.0 + n);
    // Each sample counts as 100 ms, so 30 samples give 3000 ms. The time includes the five samples
    // already dropped from the level list.
    EXPECT_EQ(session->elapsedMs(), 3000);
    ASSERT_EQ(session->levels().size(), 25);
    // Samples 6 to 30 remain, oldest first. Index 0 holds sample 6, at -44 dB, so its bar is 6 /
    // 50 = 0.12; index 24 holds sample 30 with 0.6.
    for (int i = 0; i < 25; ++i) EXPECT_DOUBLE_EQ(session->levels().at(i), (6 + i) / 50.0) << i;
}

// The bar is linear between -50 dB and 0 dB and clamped outside that range: -10 dB gives (-10 +
// 50) / 50 = 0.8, while -160 gives 0 and 6 gives 1.
TEST_F(SessionTest, BarLevelsFromDecibels) {
    const std::pair<double, double> rows[] = {{-160, 0}, {-50, 0}, {-25, 0.5}, {-10, 0.8}, {0, 1}, {6, 1}};
    for (const auto& [decibels, bar] : rows)
        EXPECT_DOUBLE_EQ(DictationSession::barLevel(decibels), bar) << decibels;
}

// A level that arrives while the recorder is still stopping must change neither the elapsed time
// nor the bars.
TEST_F(SessionTest, LevelsOutsideRecordingAreIgnored) {
    record();
    recorder->stopHold.emplace();
    startDetached(session->stopAndTranscribe());
    recorder->stream.publish(-10);
    EXPECT_EQ(session->elapsedMs(), 0);
    EXPECT_TRUE(session->levels().isEmpty());
    recorder->stopHold->setValue();
}

// A session that failed can be started again. The first attempt leaves 500 ms and five levels
// behind, and these must be gone before permission is asked, not only once recording begins.
TEST_F(SessionTest, RetryResetsElapsedAndLevelsBeforeAskingAgain) {
    recorder->stopAnswer.reset();
    record();
    for (int n = 0; n < 5; ++n) recorder->stream.publish(-10);
    runTask(session->stopAndTranscribe());
    ASSERT_EQ(session->notice(), DictationNotice::nothingHeard);

    // Starts at -1 so that a probe that never ran cannot pass for the expected zeros.
    std::pair<int, qsizetype> seenAtPermission{-1, -1};
    std::optional<DictationPhase> phaseAtPermission;
    // The fake calls this at the start of `hasPermission`, before any hold, so it sees the session
    // exactly as it is when it asks.
    recorder->onPermissionAsked = [&] {
        seenAtPermission = {session->elapsedMs(), session->levels().size()};
        phaseAtPermission = session->phase();
    };
    recorder->stopAnswer = QStringLiteral("/x/pebbla_dictation/stt_2.m4a");
    runTask(session->start());
    EXPECT_EQ(seenAtPermission, (std::pair<int, qsizetype>{0, 0}));
    EXPECT_EQ(phaseAtPermission, DictationPhase::starting);
    EXPECT_FALSE(session->notice());
    EXPECT_EQ(session->phase(), DictationPhase::recording);
}

// The permission count stays at the one from `record()`. A start is ignored while recording, and
// after a cancel too: unlike a failed session, a finished one cannot be used again.
TEST_F(SessionTest, StartIsRefusedWhileRecordingOrAfterTheResult) {
    record();
    runTask(session->start());
    EXPECT_EQ(recorder->permissionAsks, 1);
    runTask(session->cancel());
    runTask(session->start());
    EXPECT_EQ(recorder->permissionAsks, 1);
    EXPECT_EQ(session->phase(), DictationPhase::finished);
}

// Cancelling fires the stop signal, on which the held fake upload wakes and throws `cancelled`.
// The session then finishes with an empty result and no notice, as the user asked for this ending.
TEST_F(SessionTest, CancelDuringTheUploadAbortsItAndDeletesTheFile) {
    transcription->holdUntilStopped = true;
    record();
    startDetached(session->stopAndTranscribe());
    ASSERT_EQ(session->phase(), DictationPhase::transcribing);
    runTask(session->cancel());
    pumpEvents();
    EXPECT_TRUE(session->stopSignal().fired());
    EXPECT_EQ(session->phase(), DictationPhase::finished);
    EXPECT_EQ(delivered(), std::nullopt);
    // The two counts are independent, because the fake's `cancel` does not count as a deletion.
    // The file must be deleted by a call of its own.
    EXPECT_EQ(recorder->cancels, 1);
    EXPECT_EQ(recorder->deletions, 1);
    EXPECT_FALSE(session->notice());
}

// The cancel arrives while the recorder's `start` is pending, so the recorder is cancelled once
// straight away. When that start completes afterwards, the recorder would be running for a session
// that has ended, hence the second cancel.
TEST_F(SessionTest, CancelWhileTheRecorderStartsUndoesTheStart) {
    recorder->startHold.emplace();
    startDetached(session->start());
    runTask(session->cancel());
    EXPECT_EQ(recorder->cancels, 1);
    recorder->startHold->setValue();
    pumpEvents();
    // The late start is undone; the phase stays where the cancel left it.
    EXPECT_EQ(recorder->cancels, 2);
    EXPECT_EQ(session->phase(), DictationPhase::finished);
    // The late start must not subscribe to levels either.
    EXPECT_EQ(recorder->stream.listenerCount(), 0);
}

// The refusal arrives after the cancel. Without the cancel it would end in `failed` with
// `micDenied`; here the late answer is dropped and the finished phase stands.
TEST_F(SessionTest, CancelWhileAskingPermissionLeavesThePhaseAlone) {
    recorder->permission = false;
    recorder->permissionHold.emplace();
    startDetached(session->start());
    runTask(session->cancel());
    recorder->permissionHold->setValue();
    pumpEvents();
    EXPECT_EQ(session->phase(), DictationPhase::finished);
    EXPECT_FALSE(session->notice());
    EXPECT_EQ(recorder->starts, 0);
}

// After `dispose` the session emits no more changes, even when a level is published or `cancel` is
// called. It also fires the stop signal, which would abort an upload, and drops its level
// subscription.
TEST_F(SessionTest, DisposedSessionTellsNobody) {
    record();
    // Read after `record()`, so the changes made by the start itself are not counted.
    const int before = changes;
    session->dispose();
    recorder->stream.publish(-10);
    runTask(session->cancel());
    EXPECT_EQ(changes, before);
    EXPECT_TRUE(session->stopSignal().fired());
    EXPECT_EQ(recorder->stream.listenerCount(), 0);
}

// ---- Gate ----

class GateTest : public SessionTest {
  protected:
    // Both callbacks hand out the fixture's own fakes, so the gate's checks are counted on the
    // same recorder that the session uses.
    dictation::DictationGate gate{
        [this] { return std::static_pointer_cast<dictation::TranscriptionService>(transcription); },
        [this] { return std::static_pointer_cast<dictation::DictationRecorder>(recorder); }};
};

// The provider and the preference are looked at before the recorder. If either rules dictation
// out, the recorder check is skipped, so `checks` is still 0 after both evaluations.
TEST_F(GateTest, OffOrWithoutAProviderNeverAsksTheRecorder) {
    // No provider at all.
    auto state = runTask(gate.evaluate());
    EXPECT_EQ(state, dictation::DictationGateState{});
    // A provider, but dictation switched off.
    addProvider(dictation::AiProvider::groq);
    preferences.write(QStringLiteral("dictation_enabled"), QStringLiteral("false"));
    state = runTask(gate.evaluate());
    EXPECT_FALSE(state.available);
    EXPECT_EQ(recorder->checks, 0);
    EXPECT_FALSE(dictation::isDictationAvailable(gate.state()));
}

// `available` covers only the provider and the preference. `isDictationAvailable` also requires a
// recorder check without a problem, which is why missing tools leave the first true and make the
// second false.
TEST_F(GateTest, AvailableOnlyWhenTheCheckNamesNoProblem) {
    addProvider(dictation::AiProvider::openai);
    auto state = runTask(gate.evaluate());
    EXPECT_TRUE(state.available);
    EXPECT_EQ(state.check, dictation::RecorderCheck{});
    EXPECT_TRUE(dictation::isDictationAvailable(gate.state()));

    recorder->checkAnswer = {DictationRecorderProblem::missingTools, {QStringLiteral("ffmpeg")}};
    state = runTask(gate.evaluate());
    EXPECT_TRUE(state.available);
    EXPECT_FALSE(dictation::isDictationAvailable(state));
    // Each evaluation checks the recorder again instead of reusing the earlier answer, so a
    // changed machine is noticed.
    EXPECT_EQ(recorder->checks, 2);
}

TEST_F(GateTest, AnErrorReadsAsNotAvailable) {
    addProvider(dictation::AiProvider::openai);
    // The first evaluation succeeds, so the default state seen later shows that the error replaced
    // a good state and did not merely leave an initial one.
    runTask(gate.evaluate());
    preferences.failReads = true;
    const auto state = runTask(gate.evaluate());
    EXPECT_EQ(state, dictation::DictationGateState{});
    EXPECT_EQ(gate.state(), dictation::DictationGateState{});
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged.first().startsWith(QStringLiteral("ditado: o portão não foi lido: ")))
        << logged.first().toStdString();
}

// Refreshes that arrive during an evaluation are merged. Three of them while the first is held
// lead to one further evaluation, so the recorder is checked twice in all, not four times. That
// extra run is needed because the one in progress may have read values that have changed since.
TEST_F(GateTest, RefreshesDuringAnEvaluationMakeExactlyOneMore) {
    addProvider(dictation::AiProvider::mistral);
    recorder->checkHold.emplace();
    auto first = gate.refresh();
    pumpEvents();
    ASSERT_EQ(recorder->checks, 1);
    for (int i = 0; i < 3; ++i) {
        auto again = gate.refresh();
        EXPECT_FALSE(again.isDone());
    }
    EXPECT_EQ(recorder->checks, 1);
    // The hold is shared: the next evaluation passes it at once.
    recorder->checkHold->setValue();
    pumpEvents();
    EXPECT_TRUE(first.isDone());
    EXPECT_EQ(recorder->checks, 2);
    EXPECT_FALSE(gate.evaluating());
    // Pumping once more shows that no third evaluation was left queued.
    pumpEvents();
    EXPECT_EQ(recorder->checks, 2);
    EXPECT_TRUE(dictation::isDictationAvailable(gate.state()));
}

// ---- Controller ----

TEST_F(SessionTest, ToggleStopsTheActiveSessionElseRunsTheEditorsStart) {
    // With no active session, `toggle` runs the registered start; with one, it stops that session
    // instead.
    dictation::DictationController controller;
    runTask(controller.toggle());  // nothing registered: nothing happens

    // The first start adds 1 and the second adds 10, so a total of 10 proves that only the newer
    // one ran.
    int started = 0;
    const int first = controller.registerStart([&]() -> QCoro::Task<void> {
        ++started;
        co_return;
    });
    const int second = controller.registerStart([&]() -> QCoro::Task<void> {
        started += 10;
        co_return;
    });
    controller.removeStart(first);  // no longer the editor's own: stays
    runTask(controller.toggle());
    EXPECT_EQ(started, 10);

    record();
    controller.setActiveSession(session);
    runTask(controller.toggle());
    EXPECT_EQ(recorder->stops, 1);
    EXPECT_EQ(started, 10);

    // This token belongs to the current registration, so the start is really removed.
    controller.removeStart(second);
    EXPECT_FALSE(controller.hasStart());
}

// Cancelling with no active session does nothing; with one, it reaches the session and its
// recorder.
TEST_F(SessionTest, CancelActiveCancelsTheSession) {
    dictation::DictationController controller;
    runTask(controller.cancelActive());
    record();
    controller.setActiveSession(session);
    runTask(controller.cancelActive());
    EXPECT_EQ(session->phase(), DictationPhase::finished);
    EXPECT_EQ(recorder->cancels, 1);
}

// ---- Editor start path ----

class StartPathTest : public GateTest {
  protected:
    dictation::DictationController controller;
    dictation::ResultWaitingPopover popover;
    std::shared_ptr<FakeEditor> editor = std::make_shared<FakeEditor>();
    QList<bool> privacyPages;

    // The start path needs a gate that says yes, so a provider is added before the gate is
    // evaluated. If the ASSERT fails here, googletest does not run the test body.
    void SetUp() override {
        GateTest::SetUp();
        addProvider(dictation::AiProvider::groq);
        runTask(gate.evaluate());
        ASSERT_TRUE(dictation::isDictationAvailable(gate.state()));
    }
    // The callables capture the fixture, so whatever keeps this bundle must not call them after
    // the fixture is gone.
    dictation::EditorDictationServices services() {
        return {controller,
                gate,
                [this] { return std::static_pointer_cast<dictation::DictationRecorder>(recorder); },
                [this] { return std::static_pointer_cast<dictation::TranscriptionService>(transcription); },
                popover,
                [this](bool windows) { privacyPages << windows; }};
    }
    // Starts through the controller as the shortcut would; answers the running session.
    std::shared_ptr<DictationSession> startThroughController() {
        // The start is not awaited, because its last step, the insertion, comes only after a later
        // stop. Tests call `toggle` again to bring that about.
        dictation::registerEditorDictation(services(), editor);
        startDetached(controller.toggle());
        return controller.activeSession();
    }
};

// The selection is captured when dictation starts. "and" goes in at offset 3 of "onetwo" with a
// space on each side, and the caret ends after the word: 3 + 1 + 3 = 7.
TEST_F(StartPathTest, TheTranscriptGoesWhereTheCaretWas) {
    editor->content = {QStringLiteral("onetwo"), 3, 3};
    transcription->answer = QStringLiteral(" and ");
    auto running = startThroughController();
    ASSERT_TRUE(running);
    EXPECT_EQ(popover.shownSession(), running);
    ASSERT_EQ(running->phase(), DictationPhase::recording);
    // The user moved the caret meanwhile: the kept selection wins.
    editor->content.selectionStart = editor->content.selectionEnd = 0;
    startDetached(controller.toggle());
    pumpEvents();
    EXPECT_EQ(editor->content.text, QStringLiteral("one and two"));
    EXPECT_EQ(editor->content.selectionStart, 7);
    EXPECT_EQ(editor->focused, dictation::DictationTarget::content);
    // Once the text is delivered, the controller lets go of the session and the session is
    // disposed, so the next toggle starts afresh.
    EXPECT_FALSE(controller.activeSession());
    EXPECT_TRUE(running->disposed());
    // The clean-up after a delivered result cancels the recorder, which deletes any file.
    EXPECT_EQ(recorder->cancels, 1);
    EXPECT_EQ(recorder->deletions, 1);
}

// The title field cannot hold a line break, so the break and the spaces around it become one
// space.
TEST_F(StartPathTest, TheTitleTakesOneLine) {
    editor->target = dictation::DictationTarget::title;
    editor->title = {QStringLiteral("Shopping"), 8, 8};
    transcription->answer = QStringLiteral("milk \n eggs");
    startThroughController();
    startDetached(controller.toggle());
    EXPECT_EQ(editor->title.text, QStringLiteral("Shopping milk eggs"));
    EXPECT_EQ(editor->focused, dictation::DictationTarget::title);
}

TEST_F(StartPathTest, NothingIsInsertedIntoAnotherNote) {
    editor->content = {QStringLiteral("abc"), 3, 3};
    startThroughController();
    // Dictation began in note 7. With another note open at delivery, the transcript is dropped and
    // no field is focused.
    editor->note = 8;
    editor->generation = 2;
    startDetached(controller.toggle());
    EXPECT_EQ(editor->content.text, QStringLiteral("abc"));
    EXPECT_FALSE(editor->focused);
}

TEST_F(StartPathTest, TheSameNoteReloadedTakesTheTextAtItsCurrentSelection) {
    editor->content = {QStringLiteral("abc"), 0, 0};
    startThroughController();
    // Same note, text replaced (a remote change): the kept selection no longer belongs to it.
    editor->generation = 2;
    // The caret kept from the start was 0, which would put "hello" in front of the text. As the
    // generation changed, the current caret at 7 is used and the word lands at the end.
    editor->content = {QStringLiteral("abc def"), 7, 7};
    startDetached(controller.toggle());
    EXPECT_EQ(editor->content.text, QStringLiteral("abc def hello"));
}

// Three separate reasons to refuse a start: the editor is not ready, the gate says no, or a
// session is already active. In none of them may the user be asked for the microphone.
TEST_F(StartPathTest, RefusedWhenNotReadyBusyOrUnavailable) {
    editor->isReady = false;
    runTask(dictation::startDictation(services(), editor));
    EXPECT_FALSE(controller.activeSession());
    editor->isReady = true;

    preferences.write(QStringLiteral("dictation_enabled"), QStringLiteral("false"));
    runTask(gate.evaluate());
    runTask(dictation::startDictation(services(), editor));
    EXPECT_FALSE(controller.activeSession());
    EXPECT_EQ(recorder->permissionAsks, 0);

    // The gate is opened again so that the active session is the only reason left for the last
    // refusal.
    preferences.write(QStringLiteral("dictation_enabled"), QStringLiteral("true"));
    runTask(gate.evaluate());
    // This session was never started; being registered as active is enough to block another.
    auto busy = std::make_shared<DictationSession>(recorder, transcription);
    controller.setActiveSession(busy);
    runTask(dictation::startDictation(services(), editor));
    EXPECT_EQ(controller.activeSession(), busy);
    EXPECT_EQ(recorder->permissionAsks, 0);
}

// The session finishes with the error kind in its result, and the popover shows it as a provider
// problem. The settings must not open by themselves, so the counter stays 0.
TEST_F(StartPathTest, AProviderProblemShowsItsDialogWithTheSettingsAction) {
    int settingsOpened = 0;
    controller.setOpenSettings([&] { ++settingsOpened; });
    transcription->failure = AiClientErrorKind::providerLimitReached;
    startThroughController();
    startDetached(controller.toggle());
    EXPECT_EQ(popover.lastProviderProblem(), AiClientErrorKind::providerLimitReached);
    EXPECT_EQ(editor->content.text, QString());
    EXPECT_EQ(settingsOpened, 0);
}

TEST_F(StartPathTest, CancelledFromTheShellInsertsNothing) {
    editor->content = {QStringLiteral("abc"), 3, 3};
    auto running = startThroughController();
    runTask(controller.cancelActive());
    pumpEvents();
    EXPECT_EQ(running->phase(), DictationPhase::finished);
    EXPECT_FALSE(controller.activeSession());
    EXPECT_EQ(editor->content.text, QStringLiteral("abc"));
    // A lower bound, because the clean-up after the session ends may cancel the recorder again.
    EXPECT_GE(recorder->cancels, 1);
}

// A second registration replaces the first, so the older token no longer removes anything. An
// editor that closes late therefore cannot take away the start of the one that followed it.
TEST_F(StartPathTest, TheEditorsStartIsRemovedOnlyWhileItIsItsOwn) {
    const int token = dictation::registerEditorDictation(services(), editor);
    const int newer = dictation::registerEditorDictation(services(), std::make_shared<FakeEditor>());
    controller.removeStart(token);
    EXPECT_TRUE(controller.hasStart());
    controller.removeStart(newer);
    EXPECT_FALSE(controller.hasStart());
}

// ---- Insertion ----

TEST(TranscriptInserterTest, InsertionRules) {
    struct Row {
        const char* name;
        QString text;
        // Offsets count UTF-16 units, as `QString` does. The emoji in the last row takes two, so
        // its text begins at 2 and the caret ends at 2 + 1 + 1 = 4.
        int start, end;
        QString transcript;
        bool title;
        QString expected;
        int caret;  // -1: value unchanged
    };
    // A space is added only where the text would touch a word: none after existing white space,
    // none before a comma. The caret stops right after the transcript and before an added space,
    // so "x" put at 4 in "abc 42" leaves it at 5. Offsets beyond the end or below zero mean the
    // end of the text, and a backwards selection is read in ascending order.
    const Row rows[] = {
        {"between two words", "onetwo", 3, 3, "and", false, "one and two", 7},
        {"after a trailing space", "hello ", 6, 6, "world", false, "hello world", 11},
        {"before a comma", "hello, you", 5, 5, "there", false, "hello there, you", 11},
        {"title line break", "", 0, 0, "first  \r\n  second", true, "first second", 12},
        {"content keeps the break", "", 0, 0, "first\nsecond", false, "first\nsecond", 12},
        {"only white space", "abc", 1, 1, "  \n \r\n ", false, "abc", -1},
        {"selection beyond the end", "abc", 10, 12, "x", false, "abc x", 5},
        {"no selection", "abc", -1, -1, "x", false, "abc x", 5},
        {"replaces the selection", "one two three", 4, 7, "2", false, "one 2 three", 5},
        {"backwards selection", "one two three", 7, 4, "2", false, "one 2 three", 5},
        {"empty field", "", 0, 0, " hi ", false, "hi", 2},
        {"before Japanese", "です", 0, 0, "これ", false, "これ です", 2},
        {"after a newline", "line\n", 5, 5, "next", false, "line\nnext", 9},
        {"before a digit", "abc 42", 4, 4, "x", false, "abc x 42", 5},
        {"UTF-16 offsets", "😀b", 2, 2, "x", false, "😀 x b", 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The value starts with a composing range of 1 to 2, so the checks below can tell that an
        // insertion clears it.
        dictation::TranscriptFieldValue value{row.text, row.start, row.end, 1, 2};
        const auto result = dictation::TranscriptInserter::insert(value, row.transcript, row.title);
        // A transcript of white space only must leave the whole value as it was, including the
        // selection and the composing range.
        if (row.caret < 0) {
            EXPECT_EQ(result, value);
            continue;
        }
        EXPECT_EQ(result.text, row.expected);
        EXPECT_EQ(result.selectionStart, row.caret);
        EXPECT_EQ(result.selectionEnd, row.caret);
        EXPECT_EQ(result.composingStart, -1);
        EXPECT_EQ(result.composingEnd, -1);
        EXPECT_TRUE(result.downstream);
    }
}

}  // namespace
}  // namespace pebbla::test
