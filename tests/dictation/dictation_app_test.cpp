/*
 * Checks dictation from the service registry down to the text in a note. The first test resolves
 * the registry's services and looks at their kinds. The others share a fixture that wires a
 * controller, gate, recorder and transcription by hand around a real editor, with shell scripts as
 * audio tools and a local speech server. One toggle starts a recording and the next stops it,
 * after which the audio is uploaded and the transcript goes in at the caret. Processes and sockets
 * run in real time, so tests wait on conditions, while autosave follows the fake clock.
 */
#include "pebbla_build_switches.h"

#include "dictation/dictation_controller.h"
#include "dictation/dictation_gate.h"
#include "dictation/dictation_recorder.h"
#include "dictation/editor_dictation.h"
#include "dictation/note_editor_dictation.h"
#include "dictation/transcription_service.h"
#include "dictation/views/dictation_popover_presenter.h"
#include "dictation/views/editor_dictation_wiring.h"
#include "platform/recorder/linux_audio_recorder.h"
#include "settings/settings_store.h"
#include "shell/service_modules.h"
#include "shell/startup_services.h"
#include "tests/board/editor/editor_fixture.h"
#include "tests/dictation/dictation_support.h"
#include "tests/support/fake_stt_server.h"
#include "tests/support/temp_xdg.h"

#include <gtest/gtest.h>

namespace pebbla::test {
namespace {

using dictation::AiClientErrorKind;
using dictation::DictationNotice;
using dictation::DictationPhase;

// ---- The registry's rows ----

TEST_F(DictationRegistryTest, TheServicesResolveAndTheDeveloperBuildRecordsNothingUnlessAsked) {
    // Only a developer build reads the environment: the delivered build reaches every provider at its
    // own address whatever the environment says.
    if constexpr (!build::developerBuild) qputenv("PEBBLA_DEV_AI_BASE_URL", "http://127.0.0.1:4010/v1");
    auto registry = makeRegistry();
    auto controller = registry->resolve<dictation::DictationController>();
    // Two resolves have to give the same object, since the active session lives in the controller
    // and a second one would not know of it.
    EXPECT_EQ(controller, registry->resolve<dictation::DictationController>());
    EXPECT_FALSE(controller->activeSession());
    auto recorder = registry->resolve<dictation::DictationRecorder>();
    if constexpr (build::developerBuild) {
        EXPECT_TRUE(std::dynamic_pointer_cast<dictation::UnsupportedDictationRecorder>(recorder));
        // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so
        // the comma inside them would split the macro's arguments.
        EXPECT_EQ(runTask(recorder->check()),
                  (dictation::RecorderCheck{dictation::DictationRecorderProblem::unsupported, {}}));
    } else {
        EXPECT_TRUE(std::dynamic_pointer_cast<dictation::PlatformDictationRecorder>(recorder));
    }
    // Empty in both builds for different reasons: a developer build finds the variable unset, and
    // the delivered build ignores the value set above.
    EXPECT_FALSE(registry->resolve<dictation::AiProviderResolver>()->apiBaseOverride());
    // Without a provider the gate offers nothing and never asks the recorder.
    auto gate = registry->resolve<dictation::DictationGate>();
    EXPECT_EQ(runTask(gate->evaluate()), dictation::DictationGateState{});
    // The popover shows in the window the user works in.
    EXPECT_TRUE(std::dynamic_pointer_cast<dictation::DictationPopoverPresenter>(
        registry->resolve<dictation::DictationPopoverPort>()));
    shell::shutDownServices(*registry);
}

// ---- A whole dictation into an open note ----

class MemoryVaultForEditor final : public platform::SecretVault {
  public:
    // The value is copied into a const local, so co_return can't move the text out of the map and
    // a later read of the same key still finds it.
    QCoro::Task<std::optional<QString>> read(QString key) override {
        const auto found = values.find(key);
        if (found == values.end()) co_return std::nullopt;
        const QString value = found->second;
        co_return value;
    }
    QCoro::Task<void> write(QString key, QString value) override {
        values[key] = value;
        co_return;
    }
    QCoro::Task<void> remove(QString key) override {
        values.erase(key);
        co_return;
    }
    QCoro::Task<platform::VaultStatus> probe() override { co_return platform::VaultStatus{}; }
    std::map<QString, QString> values;
};

// The note editor over the real store, the Linux recorder over fake tools, and the transcription against
// the local speech-to-text server: everything the registry would wire, built here with fake time.
class DictationIntoNoteTest : public EditorTest {
  protected:
    // Members are destroyed in reverse order. The resolver, transcription, recorder and gate are
    // built over the tools, server and vault, so those stay declared first.
    FakeRecorderTools tools{TempXdg::current().root() + QStringLiteral("/tools")};
    QString runtimeFolder = TempXdg::current().root() + QStringLiteral("/run");
    // noFilesIn also holds for a folder that doesn't exist, so this path has to match the one the
    // recorder writes to, or the checks for leftovers would pass without looking at anything.
    QString recordings = runtimeFolder + QStringLiteral("/pebbla_dictation");
    FakeSttServer server;
    MemoryVaultForEditor vault;
    std::shared_ptr<settings::SettingsStore> settingsStore =
        std::make_shared<settings::SettingsStore>(preferences);
    std::unique_ptr<dictation::AiProviderResolver> resolver;
    std::shared_ptr<dictation::TranscriptionService> transcription;
    std::shared_ptr<dictation::DictationRecorder> recorder;
    std::unique_ptr<dictation::DictationGate> gate;
    dictation::DictationController controller;
    dictation::ResultWaitingPopover popover;
    std::shared_ptr<dictation::NoteEditorDictationPort> port;
    qint64 noteId = 0;

    // The base runs first because the steps below use its editor, preferences and clock. The tool
    // scripts are written before the gate is evaluated, as they are all the recorder can find on
    // its path.
    void SetUp() override {
        EditorTest::SetUp();
        tools.pactl(kSources);
        tools.parecord(false);
        tools.ffmpeg(QStringLiteral("exit 0"));
        // 4410 frames are 100 ms at the 44100 Hz named in kSources, so this is 300 ms of sound:
        // 13230 frames of 4 bytes, 52920 bytes in all.
        tools.write(tools.pcmFile, pcm(4410 * 3, 1842));
        preferences.write(QStringLiteral("ai_added_providers"), QStringLiteral("groq"));
        // Chosen so that the upload can be checked: this setting has to arrive at the server as
        // the language "de".
        preferences.write(QStringLiteral("app_language"), QStringLiteral("deutsch"));
        vault.values[QStringLiteral("ai_api_key_groq")] = QStringLiteral("gsk-test");
        // The last argument replaces the provider's own address, which sends every upload to the
        // local server although the provider is groq.
        resolver = std::make_unique<dictation::AiProviderResolver>([this] { return settingsStore; }, vault,
                                                                   time, server.apiBase());
        transcription = std::make_shared<dictation::TranscriptionService>(*resolver);
        dictation::PlatformRecorderInputs inputs;
        inputs.temporaryFolder = [this] { return runtimeFolder; };
        inputs.clock = &time;
        inputs.system = dictation::DictationSystem::linux;
        inputs.pathVariable = tools.bin;
        inputs.makeAudioRecorder = [this] {
            return std::make_unique<platform::LinuxAudioRecorder>(tools.bin, time);
        };
        recorder = std::make_shared<dictation::PlatformDictationRecorder>(std::move(inputs));
        gate = std::make_unique<dictation::DictationGate>([this] { return transcription; },
                                                          [this] { return recorder; });

        noteId = addNote(QStringLiteral("Shopping"), QStringLiteral("Buy milk"));
        openNote(noteId);
        port = std::make_shared<dictation::NoteEditorDictationPort>(*editor);
        // Gives the controller its start. Until this has run, toggle() has no editor to dictate
        // into.
        dictation::registerEditorDictation(
            {controller, *gate, [this] { return recorder; }, [this] { return transcription; }, popover, {}},
            port);
        // state() reflects an evaluation, so it is awaited before the check. A failed assertion in
        // SetUp makes gtest skip the test's body, so no test runs with dictation unavailable.
        await(gate->evaluate());
        ASSERT_TRUE(dictation::isDictationAvailable(gate->state()));
    }
    // A test that stopped early may leave a session running. It is cancelled while the editor and
    // the clock of the base are still there.
    void TearDown() override {
        await(controller.cancelActive());
        EditorTest::TearDown();
    }

    // The shortcut: starts a dictation, and waits until it records and has heard all the scripted audio.
    std::shared_ptr<dictation::DictationSession> startRecording() {
        // Detached, because the toggle's task may go on while the test drives the recording.
        // Awaiting it here could block the steps that are meant to end it.
        runtime::startDetached(runtime::area::ditado, u"teste", controller.toggle());
        pumpEvents();
        auto session = controller.activeSession();
        // EXPECT followed by a plain return, because gtest's ASSERT macros only work in functions
        // that return void. Callers assert on the returned pointer.
        EXPECT_TRUE(session);
        if (!session) return nullptr;
        // The exact value can be waited for: the fake parecord writes its 300 ms of sound and then
        // sleeps, so the count stops there.
        EXPECT_TRUE(waitUntil([&] { return session->elapsedMs() == 300; }));
        EXPECT_EQ(session->phase(), DictationPhase::recording);
        return session;
    }
    // The shortcut again: stops, uploads and waits until the run has an outcome.
    void stopAndWait(const std::shared_ptr<dictation::DictationSession>& session) {
        runtime::startDetached(runtime::area::ditado, u"teste", controller.toggle());
        // A run ends in one of two ways. A failure with a notice keeps the session active in the
        // phase failed; any other end disposes the session and the controller lets go of it.
        EXPECT_TRUE(waitUntil([&] {
            return session->phase() == DictationPhase::failed ||
                   (session->disposed() && !controller.activeSession());
        }));
        drain();
    }
};

TEST_F(DictationIntoNoteTest, TheEditorOffersDictationWhileTheGateAllowsAndItsStartIsRegistered) {
    // A controller of its own, since the fixture's already has a start registered. The gate allows
    // dictation here, so the missing start alone makes the first check false.
    dictation::DictationController own;
    EXPECT_FALSE(dictation::editorDictationAvailable(*gate, own));
    int resyncs = 0;
    std::optional<board::EditorField> viewFocus;
    {
        dictation::EditorDictationRegistration registration(
            {own, *gate, [this] { return recorder; }, [this] { return transcription; }, popover, {}}, *editor,
            [&](board::EditorField field) { viewFocus = field; }, [&] { ++resyncs; }, nullptr);
        // Registering calls the resync callback once by itself, so the editor shows the right
        // state without waiting for a change.
        EXPECT_EQ(resyncs, 1);
        EXPECT_TRUE(own.hasStart());
        EXPECT_TRUE(dictation::editorDictationAvailable(*gate, own));

        preferences.write(QStringLiteral("dictation_enabled"), QStringLiteral("false"));
        await(gate->evaluate());
        EXPECT_FALSE(dictation::editorDictationAvailable(*gate, own));
        // Only a lower bound, because the number of resyncs one evaluation causes is not part of
        // the rule. The session change below is held to exactly one.
        EXPECT_GE(resyncs, 2);
        const int before = resyncs;
        own.setActiveSession(std::make_shared<dictation::DictationSession>(recorder, transcription));
        EXPECT_EQ(resyncs, before + 1);
        own.setActiveSession(nullptr);

        // The port speaks of dictation targets and the view of editor fields; this checks that the
        // one is translated into the other before the callback runs.
        registration.port()->focusField(dictation::DictationTarget::title);
        EXPECT_EQ(viewFocus, board::EditorField::title);
    }
    // Leaving the block destroyed the registration, and that has to take the start back out of the
    // controller, which lives on.
    EXPECT_FALSE(own.hasStart());
}

TEST_F(DictationIntoNoteTest, TheTranscriptLandsAtTheCaretWithItsSpacesAndIsSaved) {
    // The caret stands after the "y", before the space that is already there. The transcript is
    // trimmed and gets one space in front and none behind: 3 + 1 + 7 puts the caret at 11.
    editor->contentText().setSelection(board::TextSelection::collapsed(3));  // "Buy|milk"
    editor->fieldFocused(board::EditorField::content);
    server.enqueue(FakeSttServer::text(QStringLiteral(R"({"text":" frische "})").toUtf8()));

    auto session = startRecording();
    ASSERT_TRUE(session);
    // One level for each 100 ms of the 300 ms heard.
    EXPECT_EQ(session->levels().size(), 3);
    stopAndWait(session);

    EXPECT_EQ(editor->contentText().text(), QStringLiteral("Buy frische milk"));
    EXPECT_EQ(editor->contentText().selection(), board::TextSelection::collapsed(11));
    EXPECT_EQ(editor->lastFocusedField(), board::EditorField::content);
    ASSERT_EQ(server.requests().size(), 1);
    const auto& request = server.requests().first();
    EXPECT_EQ(request.header("authorization"), "Bearer gsk-test");
    EXPECT_EQ(request.part("language")->data, "de");
    // The fake ffmpeg copies its input to the output file unchanged, so the uploaded file can be
    // compared with the PCM byte for byte.
    EXPECT_EQ(request.part("file")->data, pcm(4410 * 3, 1842));
    EXPECT_TRUE(noFilesIn(recordings));

    // Inserting the text only changes the editor. The store is read after the autosave delay has
    // passed on the fake clock.
    advance(board::NoteEditorController::kAutosaveDelay);
    EXPECT_EQ(stored(noteId).content, QStringLiteral("Buy frische milk"));
}

TEST_F(DictationIntoNoteTest, IntoTheTitleOnOneLine) {
    // Position 8 is the end of "Shopping".
    editor->titleText().setSelection(board::TextSelection::collapsed(8));
    editor->fieldFocused(board::EditorField::title);
    // In a raw string the \n stays two characters, so it is the JSON escape that yields a line
    // break. The break and the space after it have to become a single space in the title.
    server.enqueue(FakeSttServer::text(R"({"text":"for\n the weekend"})"));
    auto session = startRecording();
    ASSERT_TRUE(session);
    stopAndWait(session);
    EXPECT_EQ(editor->titleText().text(), QStringLiteral("Shopping for the weekend"));
    EXPECT_EQ(editor->contentText().text(), QStringLiteral("Buy milk"));
}

TEST_F(DictationIntoNoteTest, EveryFailureEndsInItsNoticeWithNoRecordingLeft) {
    // Each row sets exactly one of the two outcomes, and the other has to stay empty.
    struct Row {
        const char* name;
        FakeSttServer::Answer answer;
        std::optional<DictationNotice> notice;             // the popover stays with this notice
        std::optional<AiClientErrorKind> providerProblem;  // else the run finished with this dialog
    };
    const Row rows[] = {
        {"server error", FakeSttServer::status(500), DictationNotice::transcriptionFailed, std::nullopt},
        {"not JSON", FakeSttServer::text("oops", "text/html"), DictationNotice::transcriptionFailed,
         std::nullopt},
        {"key refused", FakeSttServer::status(401), std::nullopt, AiClientErrorKind::providerKeyRejected},
        {"limit", FakeSttServer::status(429), std::nullopt, AiClientErrorKind::providerLimitReached},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server.enqueue(row.answer);
        auto session = startRecording();
        ASSERT_TRUE(session);
        stopAndWait(session);
        EXPECT_EQ(session->notice(), row.notice);
        EXPECT_EQ(popover.lastProviderProblem(), row.providerProblem);
        EXPECT_TRUE(noFilesIn(recordings));
        // A notice leaves the session active, and the next toggle would act on it instead of
        // starting the next row's recording. A provider problem has already ended its session.
        if (row.notice) {
            await(controller.cancelActive());
            waitUntil([&] { return !controller.activeSession(); });
        }
        EXPECT_EQ(editor->contentText().text(), QStringLiteral("Buy milk"));
        EXPECT_TRUE(noFilesIn(recordings));
    }
}

TEST_F(DictationIntoNoteTest, CancelledWhileRecordingOrUploadingLeavesNothing) {
    auto session = startRecording();
    ASSERT_TRUE(session);
    await(controller.cancelActive());
    ASSERT_TRUE(waitUntil([&] { return !controller.activeSession(); }));
    EXPECT_TRUE(noFilesIn(recordings));

    FakeSttServer::Answer hold;
    // The server takes the request but holds back the answer, which keeps the session in
    // transcribing for as long as the test needs.
    hold.hold = true;
    server.enqueue(hold);
    session = startRecording();
    ASSERT_TRUE(session);
    runtime::startDetached(runtime::area::ditado, u"teste", controller.toggle());
    // A count of one also shows that the recording cancelled above was never uploaded.
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1; }));
    EXPECT_EQ(session->phase(), DictationPhase::transcribing);
    await(controller.cancelActive());
    ASSERT_TRUE(waitUntil([&] { return !controller.activeSession(); }));
    drain();
    EXPECT_EQ(editor->contentText().text(), QStringLiteral("Buy milk"));
    EXPECT_TRUE(noFilesIn(recordings));
}

TEST_F(DictationIntoNoteTest, NoSourceOrNoSoundServerFailsTheStartWithItsNotice) {
    struct Row {
        const char* name;
        std::function<void()> arrange;
        DictationNotice notice;
    };
    // Every row breaks one tool. A list with nothing but a monitor source counts as no microphone;
    // a parecord that can't connect counts as missing tools; an ffmpeg that exits at once, while
    // parecord stays silent, counts as no microphone again.
    const Row rows[] = {
        {"monitors only", [this] { tools.pactl("0\tout.monitor\tm\ts16le 2ch 44100Hz\tIDLE\n"); },
         DictationNotice::micNone},
        {"no sound server",
         [this] {
             tools.script(QStringLiteral("parecord"),
                          QStringLiteral("echo 'Connection failure' >&2\nexit 1"));
         },
         DictationNotice::missingTools},
        {"ffmpeg fails",
         [this] {
             tools.script(QStringLiteral("parecord"), QStringLiteral("exec sleep 600"));
             tools.script(QStringLiteral("ffmpeg"), QStringLiteral("exit 1"));
         },
         DictationNotice::micNone},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.arrange();
        runtime::startDetached(runtime::area::ditado, u"teste", controller.toggle());
        auto session = controller.activeSession();
        ASSERT_TRUE(session);
        ASSERT_TRUE(waitUntil([&] { return session->phase() == DictationPhase::failed; }));
        EXPECT_EQ(session->notice(), row.notice);
        EXPECT_TRUE(noFilesIn(recordings));
        await(controller.cancelActive());
        ASSERT_TRUE(waitUntil([&] { return !controller.activeSession(); }));
        // Puts the working tools back, so that the next row fails for its own reason only.
        tools.pactl(kSources);
        tools.parecord(false);
        tools.ffmpeg(QStringLiteral("exit 0"));
    }
}

}  // namespace
}  // namespace pebbla::test
