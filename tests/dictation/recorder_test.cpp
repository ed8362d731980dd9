/*
 * Checks how dictation audio travels from parecord through the level meter into ffmpeg, and what
 * is left on disk when a recording succeeds, fails or is cancelled. The fixture writes fake tools
 * as scripts in a private folder, builds the recorder over that folder and collects its decibel
 * readings in levels. The scripts run as separate processes, so tests wait for a level or a marker
 * file before taking the next step, while file names and the stop limit follow the test's clock.
 * Further tests cover which paths count as own recordings, how the folder is prepared and purged,
 * and one recording encoded by the real ffmpeg.
 */
#include "dictation/dictation_recorder.h"
#include "dictation/dictation_session.h"
#include "dictation/recordings_folder.h"
#include "platform/recorder/linux_audio_recorder.h"
#include "platform/recorder/pcm_levels.h"
#include "platform/runtime/boundary.h"
#include "tests/dictation/dictation_fixture.h"
#include "tests/dictation/session_fakes.h"
#include "tests/support/temp_xdg.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cmath>

namespace pebbla::test {
namespace {

using dictation::DictationRecorderProblem;
using dictation::RecorderCheck;

// One line in the form of pactl's short source list, with tab-separated fields. The name ends in
// .monitor, which marks the loopback of an output rather than a microphone, so a recorder that
// skips monitors finds no input here.
const QByteArray kMonitorsOnly =
    "0\talsa_output.pci-0000_00_1f.3.analog-stereo.monitor\tmodule-alsa-card.c\ts16le 2ch 44100Hz\tIDLE\n";

// The Linux recorder over fake tools in the test's own folder.
class RecorderTest : public DictationTest, public FakeRecorderTools {
  public:
    // The tools' folder is taken from TempXdg directly because the base constructor needs it
    // before SetUp has run.
    RecorderTest() : FakeRecorderTools(TempXdg::current().root() + QStringLiteral("/tools")) {}

    // temporary is what the recorder is given; folder is the subfolder it is expected to create
    // and use beneath it.
    QString temporary, folder;
    // Decibel readings in order of arrival, one per full tenth of a second of audio. Tests use its
    // size to know how much audio has passed through the recorder.
    QList<double> levels;
    std::unique_ptr<dictation::PlatformDictationRecorder> recorder;
    dictation::LevelStream::Subscription subscription;

    void SetUp() override {
        DictationTest::SetUp();
        temporary = root + QStringLiteral("/run");
        folder = temporary + QStringLiteral("/pebbla_dictation");
        pactl(kSources);
        // This parecord keeps running after its audio, so a recording lasts until the test stops
        // or cancels it.
        parecord(/*endsByItself=*/false);
        ffmpeg(QStringLiteral("exit 0"));
        recorder = makeRecorder(bin);
    }
    void TearDown() override {
        // The callback appends to levels through this, so it is detached before the recorder goes.
        // Both steps come before the base TearDown, because the recorder holds a pointer to the
        // fixture's clock.
        subscription.cancel();
        recorder.reset();
        DictationTest::TearDown();
    }

    // Builds a recorder that looks for its tools along path, and points the fixture's subscription
    // at it. A test that makes a further recorder therefore gets its levels in the same list.
    std::unique_ptr<dictation::PlatformDictationRecorder> makeRecorder(const QString& path) {
        dictation::PlatformRecorderInputs inputs;
        // Read at the time of the call, so the recorder sees the current value of temporary and
        // not a copy from construction.
        inputs.temporaryFolder = [this] { return temporary; };
        inputs.clock = &time;
        // path is captured by value because the factory is stored in the recorder and can run
        // after this function has returned.
        inputs.makeAudioRecorder = [this, path] {
            return std::make_unique<platform::LinuxAudioRecorder>(path, time);
        };
        inputs.system = dictation::DictationSystem::linux;
        inputs.pathVariable = path;
        auto made = std::make_unique<dictation::PlatformDictationRecorder>(std::move(inputs));
        subscription = made->levels([this](double decibels) { levels << decibels; });
        return made;
    }

    // A file that cannot be opened reads as empty, so comparing the result with non-empty audio
    // also fails when the file is missing.
    QByteArray contents(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return file.readAll();
    }
    // Gives nullopt when start succeeds and the problem when it fails with a
    // DictationStartException. Other exception types pass through, so an ordinary error is not
    // mistaken for a named problem.
    std::optional<DictationRecorderProblem> startProblem() {
        try {
            runTask(recorder->start());
            return std::nullopt;
        } catch (const dictation::DictationStartException& error) {
            return error.problem();
        }
    }
};

TEST_F(RecorderTest, TheCheckLooksForTheToolsAndTheSources) {
    struct Row {
        const char* name;
        std::function<void(RecorderTest&)> arrange;
        QString path;  // "%1" is the tools' folder
        RecorderCheck expected;
    };
    // A real folder without tools, so the search has to look into it and still come back without
    // ffmpeg.
    const QString empty = root + QStringLiteral("/empty");
    QDir().mkpath(empty);
    const Row rows[] = {
        {"ready", [](RecorderTest&) {}, QStringLiteral("%1"), {}},
        {"empty entries skipped, ffmpeg nowhere",
         [](RecorderTest& t) { QFile::remove(t.bin + QStringLiteral("/ffmpeg")); },
         QStringLiteral("::%1::") + empty + ":",
         {DictationRecorderProblem::missingTools, {QStringLiteral("ffmpeg")}}},
        {"ffmpeg without an execute bit",
         [](RecorderTest& t) { t.script(QStringLiteral("ffmpeg"), QStringLiteral("exit 0"), false); },
         QStringLiteral("%1"),
         {DictationRecorderProblem::missingTools, {QStringLiteral("ffmpeg")}}},
        {"nothing on the PATH",
         [](RecorderTest&) {},
         QString(),
         {DictationRecorderProblem::missingTools,
          {QStringLiteral("parecord"), QStringLiteral("pactl"), QStringLiteral("ffmpeg")}}},
        {"monitors only",
         [](RecorderTest& t) { t.pactl(kMonitorsOnly); },
         QStringLiteral("%1"),
         {DictationRecorderProblem::noInputDevice, {}}},
        {"no sound server",
         [](RecorderTest& t) {
             // The failure here is the tool's exit code with a message on stderr. The check still
             // answers noInputDevice, the same as for monitors only, but this case also leaves a
             // log line.
             t.script(QStringLiteral("pactl"),
                      QStringLiteral("echo 'Connection failure: Connection refused' >&2\nexit 1"));
         },
         QStringLiteral("%1"),
         {DictationRecorderProblem::noInputDevice, {}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Rows replace or delete these two scripts, so both are restored before the next row is
        // arranged. No row touches parecord.
        pactl(kSources);
        ffmpeg(QStringLiteral("exit 0"));
        row.arrange(*this);
        logged.clear();
        // Only a row with the placeholder goes through arg; the null path of the "nothing on the
        // PATH" row is passed on as it is.
        auto checked = makeRecorder(row.path.contains(QStringLiteral("%1")) ? row.path.arg(bin) : row.path);
        EXPECT_EQ(runTask(checked->check()), row.expected);
        const bool noServer = std::string(row.name) == "no sound server";
        EXPECT_EQ(logged, noServer ? QStringList{QStringLiteral(
                                         "ditado: a conferência do gravador falhou: RecorderToolError")}
                                   : QStringList{});
    }
    // Linux asks nobody for the microphone.
    EXPECT_TRUE(runTask(recorder->hasPermission()));
}

TEST(PcmLevelsTest, OneLevelPerTenthOfASecondOfAudio) {
    platform::PcmLevelMeter meter;
    // Full scale, -50 dB and silence, then half a block that gives no level yet.
    QByteArray bytes = pcm(4410, -32768) + pcm(4410, 103) + pcm(4410, 0) + pcm(2205, 1000);
    // Fed in odd pieces, as a pipe delivers them.
    std::vector<double> got;
    // 1001 is odd, so a piece can end in the middle of a 16-bit sample. The meter must carry the
    // leftover byte into the next feed, or the later samples would be read out of step.
    for (qsizetype at = 0; at < bytes.size(); at += 1001) {
        const auto some = meter.feed(bytes.mid(at, 1001));
        got.insert(got.end(), some.begin(), some.end());
    }
    // 3 × 4410 + 2205 frames make three full blocks; the remaining half block stays in the meter.
    ASSERT_EQ(got.size(), 3u);
    EXPECT_NEAR(got[0], 0.0, 1e-9);
    // A constant signal has its own amplitude as its level: 103 / 32768 is about 0.00314, or about
    // -50.05 dB.
    EXPECT_NEAR(got[1], 20 * std::log10(103.0 / 32768.0), 1e-9);
    // The logarithm of zero has no finite value, so silence is reported as a fixed floor that can
    // be compared exactly.
    EXPECT_EQ(got[2], platform::PcmLevelMeter::kSilenceDb);
    EXPECT_DOUBLE_EQ(dictation::DictationSession::barLevel(got[0]), 1.0);
    // -50.05 dB lies just below the bottom of the bar's range, so the exact 0.0 shows that the
    // result is clamped and does not go slightly negative.
    EXPECT_DOUBLE_EQ(dictation::DictationSession::barLevel(got[1]), 0.0);
}

TEST_F(RecorderTest, RecordsThePcmThroughFfmpegWithLevelsThatFollowTheAudio) {
    // Three full blocks give three levels. The last 1000 frames are too few for a fourth, but they
    // must still reach the file.
    const QByteArray audio = pcm(4410, -32768) + pcm(4410, 103) + pcm(4410, -32768) + pcm(1000, 5);
    writeFile(pcmFile, audio);
    runTask(recorder->start());
    ASSERT_TRUE(recorder->currentFile());
    const QString path = *recorder->currentFile();
    // The number in the name is the test clock's time in milliseconds, which makes the whole path
    // predictable.
    EXPECT_EQ(path, folder + QStringLiteral("/stt_1780315200000.m4a"));
    ASSERT_TRUE(waitUntil([&] { return levels.size() == 3; }));

    const auto stopped = runTask(recorder->stop());
    EXPECT_EQ(stopped, path);
    // Everything parecord wrote reached ffmpeg, whose input was then closed so it could finish the file.
    EXPECT_EQ(contents(path), audio);
    EXPECT_TRUE(QFile::exists(root + QStringLiteral("/ffmpeg.closed")));
    EXPECT_EQ(levels.size(), 3);
    // value() gives a default for a missing index, so too few levels fail the comparison without
    // reading past the end of the list.
    EXPECT_NEAR(levels.value(0), 0.0, 1e-9);
    EXPECT_NEAR(levels.value(1), -50.05, 0.01);
    EXPECT_NEAR(levels.value(2), 0.0, 1e-9);
    // Raw PCM has no header to describe it. Format, rate and channel count must therefore agree
    // between these arguments and the ffmpeg input options below, or the sound would be decoded
    // wrongly.
    EXPECT_EQ(noted(QStringLiteral("parecord.args")),
              QStringLiteral("--raw --format=s16le --rate=44100 --channels=2"));
    EXPECT_EQ(
        noted(QStringLiteral("ffmpeg.args")),
        QStringLiteral(
            "-hide_banner -loglevel error -f s16le -ar 44100 -ac 2 -i pipe:0 -c:a aac -profile:a aac_low "
            "-b:a 128000 -f mp4 -y file:") +
            path);
    // A stopped recording stays on disk until it is deleted explicitly; stop itself leaves the
    // file for the caller.
    runTask(recorder->deleteFile());
    EXPECT_TRUE(filesIn(folder).isEmpty());
}

TEST_F(RecorderTest, ASessionOverTheRecorderCountsElapsedTimeInAudio) {
    writeFile(pcmFile, pcm(4410 * 7, 1842));
    // The session shares ownership of the recorder, so the fixture's pointer is empty from here on
    // and the reset in TearDown has nothing left to destroy.
    std::shared_ptr<dictation::DictationRecorder> shared = std::move(recorder);
    dictation::AiProviderResolver resolver([this] { return store; }, vault, time, std::nullopt);
    auto service = std::make_shared<FakeTranscription>(resolver);
    auto session = std::make_shared<dictation::DictationSession>(shared, service);
    runTask(session->start());
    ASSERT_EQ(session->phase(), dictation::DictationPhase::recording);
    // Elapsed time comes from the audio and not from the clock, which this test never advances:
    // seven blocks of 100 ms give 700 ms.
    ASSERT_TRUE(waitUntil([&] { return session->elapsedMs() == 700; }));
    ASSERT_EQ(session->levels().size(), 7);
    // 1842 / 32768 is about -25 dB, halfway between the bar's ends at -50 dB and 0 dB, hence 0.5.
    EXPECT_NEAR(session->levels().first(), 0.5, 0.001);
    runTask(session->stopAndTranscribe());
    EXPECT_EQ(session->phase(), dictation::DictationPhase::finished);
    EXPECT_EQ(service->transcribedPaths.size(), 1);
    // Once the transcription has finished, the session has removed the recording, without a
    // deleteFile call from the test.
    EXPECT_TRUE(filesIn(folder).isEmpty());
    session->dispose();
}

TEST_F(RecorderTest, CancelKillsBothAndLeavesNoFile) {
    writeFile(pcmFile, pcm(4410, 1000));
    ffmpeg(QStringLiteral("exit 0"));
    runTask(recorder->start());
    ASSERT_TRUE(waitUntil([&] { return levels.size() == 1; }));
    ASSERT_TRUE(QFile::exists(*recorder->currentFile()));
    runTask(recorder->cancel());
    EXPECT_FALSE(recorder->currentFile());
    EXPECT_TRUE(filesIn(folder).isEmpty());
    // Gives pending process events a turn first, since looking for an absent file straight after
    // the cancel could pass too early.
    pumpEvents();
    // Killed, not closed: ffmpeg never saw the end of its input.
    EXPECT_FALSE(QFile::exists(root + QStringLiteral("/ffmpeg.closed")));
}

TEST_F(RecorderTest, AToolThatEndsDuringTheRecordingEndsItAsAStopWould) {
    const QByteArray audio = pcm(4410 * 2, 2000);
    writeFile(pcmFile, audio);
    // parecord exits after writing its audio, so the end of the input comes from the tool and not
    // from the test.
    parecord(/*endsByItself=*/true);
    runTask(recorder->start());
    const QString path = *recorder->currentFile();
    // The marker appears before stop is called, which shows that the end of parecord alone closes
    // ffmpeg's input. The later stop then only has to answer with the finished file.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(root + QStringLiteral("/ffmpeg.closed")); }));
    const auto stopped = runTask(recorder->stop());
    EXPECT_EQ(stopped, path);
    EXPECT_EQ(contents(path), audio);
}

TEST_F(RecorderTest, AFileFfmpegDidNotFinishIsNeverAnswered) {
    struct Row {
        const char* name;
        // What the fake ffmpeg does once its input has ended: exit with an error, or stay alive so
        // that only the stop limit can end the wait.
        QString after;
        bool hangs;
    };
    const Row rows[] = {
        {"ffmpeg fails", QStringLiteral("exit 1"), false},
        {"ffmpeg does not finish within 10 s", QStringLiteral("exec sleep 600"), true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The marker and the levels of the previous row would satisfy the waits below at once,
        // before this row's recording had got that far.
        QFile::remove(root + QStringLiteral("/ffmpeg.closed"));
        levels.clear();
        writeFile(pcmFile, pcm(4410, 3000));
        ffmpeg(row.after);
        runTask(recorder->start());
        ASSERT_TRUE(waitUntil([&] { return levels.size() == 1; }));
        // The outer optional tells whether stop has answered at all, the inner one whether it
        // answered with a file. A stop that gives up thus ends as a set outer value holding
        // nullopt.
        std::optional<std::optional<QString>> answer;
        // stop runs detached because the test has to move the clock while it is still waiting;
        // running it to completion here would leave nobody to advance the time. The recorder and
        // the answer are passed as parameters, since captures would die with the temporary lambda
        // while the coroutine is suspended.
        runtime::startDetached(runtime::area::ditado, u"teste",
                               [](dictation::DictationRecorder& r,
                                  std::optional<std::optional<QString>>& out) -> QCoro::Task<void> {
                                   auto stopping = r.stop();
                                   out = co_await std::move(stopping);
                               }(*recorder, answer));
        // Waiting for the marker makes sure that stop has already closed ffmpeg's input before the
        // clock is moved.
        ASSERT_TRUE(waitUntil([&] { return QFile::exists(root + QStringLiteral("/ffmpeg.closed")); }));
        if (row.hangs) {
            pumpEvents();
            // Stops one millisecond short of the limit, where stop must still be waiting. The last
            // millisecond below then releases it, which pins the limit exactly.
            time.advance(platform::LinuxAudioRecorder::kStopLimit - std::chrono::milliseconds(1));
            pumpEvents();
            EXPECT_FALSE(answer);
            time.advance(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, std::nullopt);
        // The unfinished file is removed as well, and the same recorder starts again in the next
        // row.
        EXPECT_TRUE(filesIn(folder).isEmpty());
    }
}

TEST_F(RecorderTest, StartFailuresOnLinux) {
    struct Row {
        const char* name;
        std::function<void(RecorderTest&)> arrange;
        std::optional<DictationRecorderProblem> problem;  // none: an ordinary error
    };
    const Row rows[] = {
        {"a tool gone since the check",
         [](RecorderTest& t) { QFile::remove(t.bin + QStringLiteral("/parecord")); },
         DictationRecorderProblem::missingTools},
        {"pactl reaches no server",
         [](RecorderTest& t) {
             // At start an unreachable server counts as missingTools, whereas the check above
             // answers noInputDevice for the same pactl output.
             t.script(QStringLiteral("pactl"),
                      QStringLiteral("echo 'Connection failure: Connection refused' >&2\nexit 1"));
         },
         DictationRecorderProblem::missingTools},
        {"parecord reaches no server",
         [](RecorderTest& t) {
             t.script(QStringLiteral("parecord"),
                      QStringLiteral("echo 'Connection failure: Connection refused' >&2\nexit 1"));
         },
         DictationRecorderProblem::missingTools},
        {"monitors only", [](RecorderTest& t) { t.pactl(kMonitorsOnly); },
         DictationRecorderProblem::noInputDevice},
        {"parecord fails otherwise",
         [](RecorderTest& t) {
             // Exit code 1 is the same as in the row where parecord reaches no server. Only the
             // text on stderr differs, so the problem is chosen by the message.
             t.script(QStringLiteral("parecord"), QStringLiteral("echo 'Stream error' >&2\nexit 1"));
         },
         DictationRecorderProblem::noInputDevice},
        {"ffmpeg fails",
         [](RecorderTest& t) {
             // parecord stays alive and silent here, so the failing ffmpeg is what ends the start.
             t.script(QStringLiteral("parecord"), QStringLiteral("exec sleep 600"));
             // The loop leaves the last argument in out, which is the output path with its file:
             // prefix. The script strips the prefix, creates an empty file and then fails, so the
             // start has a leftover file to clean up.
             t.script(QStringLiteral("ffmpeg"),
                      QStringLiteral("for a; do out=\"$a\"; done\n: > \"${out#file:}\"\nexit 1"));
         },
         std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // All three scripts are written again because the rows replace or delete different ones.
        pactl(kSources);
        parecord(false);
        ffmpeg(QStringLiteral("exit 0"));
        row.arrange(*this);
        if (row.problem) {
            EXPECT_EQ(startProblem(), row.problem);
        } else {
            // Without a named problem the start must throw the audio recorder's own error, which
            // startProblem would let through.
            EXPECT_THROW(runTask(recorder->start()), platform::AudioRecorderStartError);
        }
        EXPECT_FALSE(recorder->currentFile());
        EXPECT_TRUE(filesIn(folder).isEmpty());
    }
}

TEST_F(RecorderTest, TwoStartsLeaveOnlyTheSecondFile) {
    writeFile(pcmFile, pcm(4410, 1000));
    runTask(recorder->start());
    const QString first = *recorder->currentFile();
    // File names carry the clock's milliseconds, so the clock has to move for the second recording
    // to get a different name.
    time.advance(std::chrono::milliseconds(5));
    runTask(recorder->start());
    const QString second = *recorder->currentFile();
    EXPECT_NE(first, second);
    // ffmpeg creates the file in its own process, possibly after start has returned, so the
    // listing waits for it.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(second); }));
    EXPECT_EQ(filesIn(folder), QStringList{QFileInfo(second).fileName()});
    runTask(recorder->cancel());
    EXPECT_TRUE(filesIn(folder).isEmpty());
}

// ---- The recordings folder ----

TEST(OwnRecordingTest, OnlyOurNamesInOurFolder) {
    // A path is accepted only with both slash styles allowed, stt_ followed by digits and .m4a as
    // the whole name, and pebbla_dictation as the direct parent. The row ending in a newline
    // matters because a pattern closed with $ alone can match just before a final newline.
    const std::pair<const char*, bool> rows[] = {
        {"/run/user/1000/pebbla_dictation/stt_1700000000000.m4a", true},
        {"C:\\Temp\\pebbla_dictation\\stt_1.m4a", true},
        {"pebbla_dictation/stt_1.m4a", true},
        {"/run/user/1000/pebbla_dictation/stt_17.wav", false},
        {"/run/user/1000/other/stt_1.m4a", false},
        {"stt_1.m4a", false},
        {"/x/pebbla_dictation/stt_.m4a", false},
        {"/x/pebbla_dictation/stt_1.m4a.bak", false},
        {"/x/pebbla_dictation/stt_1.m4a\n", false},
        {"/x/pebbla_dictation/../stt_1.m4a", false},
        {"/x/pebbla_dictation/sub/stt_1.m4a", false},
    };
    for (const auto& [path, own] : rows)
        EXPECT_EQ(dictation::isOwnRecording(QString::fromUtf8(path)), own) << path;
}

TEST_F(RecorderTest, TheFolderIsPrivateAndALinkOrAForeignFolderIsRefused) {
    const QString made = dictation::prepareRecordingsFolder(temporary);
    EXPECT_EQ(made, folder);
    struct stat info {};
    // lstat describes the entry itself and does not follow a link, so the mode checked is that of
    // the folder in this place.
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &info), 0);
    // The mask keeps the permission bits together with the set-id and sticky bits, so the folder
    // must have exactly owner-only access and no special bit.
    EXPECT_EQ(info.st_mode & 07777, 0700u);

    const QString elsewhere = root + QStringLiteral("/elsewhere");
    QDir().mkpath(elsewhere + QStringLiteral("/pebbla_dictation"));
    const QString linked = root + QStringLiteral("/linked");
    QDir().mkpath(linked);
    // The link leads to an existing folder with the right name, so it is refused for being a link
    // and not because its target is missing.
    ASSERT_TRUE(QFile::link(elsewhere + QStringLiteral("/pebbla_dictation"),
                            linked + QStringLiteral("/pebbla_dictation")));
    EXPECT_THROW(dictation::prepareRecordingsFolder(linked), dictation::RecordingsFolderRefused);
    // A plain file in its place is refused too.
    const QString filed = root + QStringLiteral("/filed");
    QDir().mkpath(filed);
    writeFile(filed + QStringLiteral("/pebbla_dictation"), "x");
    EXPECT_THROW(dictation::prepareRecordingsFolder(filed), dictation::RecordingsFolderRefused);
}

TEST_F(RecorderTest, ARefusedFolderFailsTheStartAsAnOrdinaryError) {
    const QString elsewhere = root + QStringLiteral("/elsewhere");
    QDir().mkpath(elsewhere);
    // The link is created inside temporary, which therefore has to exist first.
    QDir().mkpath(temporary);
    ASSERT_TRUE(QFile::link(elsewhere, folder));
    std::shared_ptr<dictation::DictationRecorder> shared = std::move(recorder);
    dictation::AiProviderResolver resolver([this] { return store; }, vault, time, std::nullopt);
    auto session =
        std::make_shared<dictation::DictationSession>(shared, std::make_shared<FakeTranscription>(resolver));
    runTask(session->start());
    // The session does not let the exception out of start: it becomes a notice for the user and a
    // log line that carries only the error's type name.
    EXPECT_EQ(session->notice(), dictation::DictationNotice::micNone);
    EXPECT_EQ(logged, QStringList{QStringLiteral("ditado: o gravador não começou: RecordingsFolderRefused")});
    EXPECT_TRUE(filesIn(elsewhere).isEmpty());
    // Start-up's purge refuses it the same way and deletes nothing there.
    writeFile(elsewhere + QStringLiteral("/stt_1.m4a"), "x");
    logged.clear();
    EXPECT_EQ(dictation::purgeDictationRecordings([this] { return temporary; }), 0);
    EXPECT_TRUE(QFile::exists(elsewhere + QStringLiteral("/stt_1.m4a")));
    EXPECT_EQ(logged, QStringList{QStringLiteral("ditado: a pasta não foi limpa: RecordingsFolderRefused")});
    session->dispose();
}

TEST_F(RecorderTest, ThePurgeDeletesOnlyOurOwnRecordings) {
    QDir().mkpath(folder);
    for (const char* name : {"stt_1.m4a", "stt_1700000000000.m4a", "stt_2.wav", "notes.txt", "stt_x.m4a"})
        writeFile(folder + QLatin1Char('/') + QString::fromUtf8(name), "x");
    QDir().mkpath(folder + QStringLiteral("/stt_3.m4a"));  // a folder of that name stays
    const QString outside = root + QStringLiteral("/stt_9.m4a");
    writeFile(outside, "x");
    // The link's name also fits the pattern. It must stay because it is a link and not a regular
    // file.
    ASSERT_TRUE(QFile::link(outside, folder + QStringLiteral("/stt_4.m4a")));
    // The two are stt_1.m4a and stt_1700000000000.m4a. The others fail on the extension, on the
    // digits, or on not being a regular file.
    EXPECT_EQ(dictation::purgeDictationRecordings([this] { return temporary; }), 2);
    EXPECT_EQ(filesIn(folder), (QStringList{"notes.txt", "stt_2.wav", "stt_4.m4a", "stt_x.m4a"}));
    EXPECT_TRUE(QFile::exists(outside));
}

TEST_F(RecorderTest, TheDeveloperRecorderChoice) {
    using Kind = dictation::DeveloperRecorderChoice::Kind;
    EXPECT_EQ(dictation::parseDeveloperRecorderChoice(QString()).kind, Kind::unsupported);
    EXPECT_EQ(dictation::parseDeveloperRecorderChoice(QStringLiteral("platform")).kind, Kind::platform);
    // The prefix without a path names no recording to play, so it is treated like an unknown
    // choice.
    EXPECT_EQ(dictation::parseDeveloperRecorderChoice(QStringLiteral("fixture:")).kind, Kind::unsupported);
    const auto fixture = dictation::parseDeveloperRecorderChoice(QStringLiteral("fixture:/a/b.m4a"));
    EXPECT_EQ(fixture.kind, Kind::fixture);
    EXPECT_EQ(fixture.fixture, QStringLiteral("/a/b.m4a"));

    dictation::UnsupportedDictationRecorder unsupported;
    // A recorder without support still answers both questions normally instead of throwing, so
    // callers can ask it like any other.
    EXPECT_EQ(runTask(unsupported.check()), (RecorderCheck{DictationRecorderProblem::unsupported, {}}));
    EXPECT_FALSE(runTask(unsupported.hasPermission()));
}

// ---- With the real ffmpeg ----

TEST_F(RecorderTest, TheRealFfmpegMakesAacLcInMpeg4) {
    const QString realFfmpeg = QStringLiteral("/usr/bin/ffmpeg");
    const QString ffprobe = QStringLiteral("/usr/bin/ffprobe");
    ASSERT_TRUE(QFileInfo(realFfmpeg).isExecutable()) << "scripts/deps.sh installs ffmpeg";
    // QFile::link does not replace an existing file, so the fake has to go first. parecord and
    // pactl remain fake, and only the encoding is real.
    QFile::remove(bin + QStringLiteral("/ffmpeg"));
    ASSERT_TRUE(QFile::link(realFfmpeg, bin + QStringLiteral("/ffmpeg")));
    // Two seconds of a 440 Hz tone.
    QByteArray audio;
    // 88200 frames at 44100 per second are two seconds, which is why 20 levels are awaited below.
    for (int i = 0; i < 88200; ++i) {
        const auto sample = static_cast<qint16>(8000 * std::sin(2 * M_PI * 440 * i / 44100.0));
        audio += pcm(1, sample);
    }
    writeFile(pcmFile, audio);
    runTask(recorder->start());
    ASSERT_TRUE(waitUntil([&] { return levels.size() == 20; }));
    const auto path = runTask(recorder->stop());
    ASSERT_TRUE(path);

    QProcess probe;
    probe.start(ffprobe,
                {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-show_entries"),
                 QStringLiteral("stream=codec_name,profile,sample_rate,channels:format=format_name,duration"),
                 QStringLiteral("-of"), QStringLiteral("default=noprint_wrappers=1"), *path});
    ASSERT_TRUE(probe.waitForFinished(30000));
    const QString report = QString::fromUtf8(probe.readAllStandardOutput());
    // The newline after a value makes the match exact: channels=2 would otherwise also match a
    // longer number beginning with 2.
    EXPECT_TRUE(report.contains(QStringLiteral("codec_name=aac\n"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("profile=LC\n"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("sample_rate=44100\n"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("channels=2\n"))) << report.toStdString();
    // ffprobe reports one list of names for the whole MOV and MP4 family, so only its beginning is
    // compared.
    EXPECT_TRUE(report.contains(QStringLiteral("format_name=mov,mp4"))) << report.toStdString();
    // The stream entries requested above do not include a duration, so the one found here is the
    // container's.
    const qsizetype at = report.indexOf(QStringLiteral("duration="));
    ASSERT_GE(at, 0);
    // The key with its equals sign is 9 characters long; the text after it up to the line end is
    // the number.
    const double duration = report.mid(at + 9).section(u'\n', 0, 0).toDouble();
    // AAC is coded in frames of 1024 samples, about 23 ms at this rate, so the tolerance leaves
    // room for one frame of padding.
    EXPECT_NEAR(duration, 2.0, 0.03) << report.toStdString();
    runTask(recorder->deleteFile());
    EXPECT_TRUE(filesIn(folder).isEmpty());
}

}  // namespace
}  // namespace pebbla::test
