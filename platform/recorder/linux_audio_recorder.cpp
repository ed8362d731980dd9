/*
 * Runs parecord and ffmpeg as child processes and carries one recording from launch to finished
 * file. start() counts the input sources with pactl, launches both tools and answers once the
 * first PCM arrives or a tool fails. forwardPcm() then passes each chunk to ffmpeg and to the
 * level meter, until finish() ends both tools and leaves the result for stop(). What belongs to
 * one recording sits in a shared Run that coroutines hold across their waits. A cancel or a new
 * start can replace the current run during a wait, so resumed code checks its own Run before
 * changing the recorder.
 */
#include "platform/recorder/linux_audio_recorder.h"

#include "platform/runtime/boundary.h"
#include "platform/runtime/event_loop.h"
#include "platform/runtime/log_areas.h"

#include <QFileInfo>
#include <QPointer>

#include <utility>

namespace pebbla::platform {

QString AudioRecorderStartError::detail() const {
    switch (reason_) {
        case Reason::toolsMissing:
            return QStringLiteral("toolsMissing");
        case Reason::noSoundServer:
            return QStringLiteral("noSoundServer");
        case Reason::noSource:
            return QStringLiteral("noSource");
        case Reason::encoderFailed:
            return QStringLiteral("encoderFailed");
        case Reason::platform:
            return QStringLiteral("platform");
    }
    return {};
}

std::optional<QString> findRecorderTool(const QString& pathVariable, const QString& tool) {
    const QStringList entries = pathVariable.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& entry : entries) {
        const QString candidate = entry + QLatin1Char('/') + tool;
        const QFileInfo info(candidate);
        if (!info.isFile()) continue;
        const auto anyExecute = QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
        // One execute bit of any class is enough, even one that does not apply to this user. Such
        // a tool passes here and fails at launch, which start() reports through
        // Sign::failedToStart.
        if (info.permissions() & anyExecute) return candidate;
    }
    return std::nullopt;
}

QStringList missingRecorderTools(const QString& pathVariable) {
    QStringList missing;
    for (const QString& tool : kRecorderToolNames) {
        if (!findRecorderTool(pathVariable, tool)) missing.append(tool);
    }
    return missing;
}

int countInputSources(const QByteArray& pactlOutput) {
    int count = 0;
    for (const QByteArray& line : pactlOutput.split('\n')) {
        const QList<QByteArray> columns = line.split('\t');
        // The name is the second tab-separated column. With the lines
        // "1\talsa_output.pci.monitor\t..." and "2\talsa_input.pci\t..." the count is 1; the empty
        // piece after the last newline has a single column and is skipped here.
        if (columns.size() < 2) continue;
        const QByteArray name = columns.at(1).trimmed();
        if (name.isEmpty() || name.endsWith(".monitor")) continue;
        ++count;
    }
    return count;
}

QStringList parecordArguments(const AudioRecordConfig& config) {
    // No file argument: parecord writes the raw stream to its standard output.
    return {QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
            QStringLiteral("--rate=") + QString::number(config.sampleRate),
            QStringLiteral("--channels=") + QString::number(config.channels)};
}

QStringList ffmpegArguments(const AudioRecordConfig& config, const QString& outputPath) {
    return {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
            QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-ar"),
            QString::number(config.sampleRate), QStringLiteral("-ac"), QString::number(config.channels),
            QStringLiteral("-i"), QStringLiteral("pipe:0"), QStringLiteral("-c:a"), QStringLiteral("aac"),
            QStringLiteral("-profile:a"), QStringLiteral("aac_low"), QStringLiteral("-b:a"),
            QString::number(config.bitRate), QStringLiteral("-f"), QStringLiteral("mp4"),
            QStringLiteral("-y"),
            // "file:" keeps a path that looks like an option or a protocol a plain file.
            QStringLiteral("file:") + outputPath};
}

namespace {

// Waits until the process has ended (or could not start), or the limit passes: true when it ended.
QCoro::Task<bool> waitForExit(QProcess& process, runtime::Scheduler& scheduler,
                              std::chrono::milliseconds limit) {
    // A process that is already down emits no further signal, so waiting for one would only run
    // into the limit. The caller must keep the process alive until this task ends.
    if (process.state() == QProcess::NotRunning) co_return true;
    runtime::SharedResult<bool> ended;
    const auto finished = QObject::connect(&process, &QProcess::finished, &process,
                                           runtime::guarded(runtime::area::ditado, u"fim da ferramenta",
                                                            [ended]() mutable { ended.setValue(true); }));
    const auto failed = QObject::connect(&process, &QProcess::errorOccurred, &process,
                                         runtime::guarded(runtime::area::ditado, u"erro da ferramenta",
                                                          [ended](QProcess::ProcessError error) mutable {
                                                              // Other errors do not settle the wait: a crash is
                                                              // followed by finished(), while a failed start never
                                                              // emits it.
                                                              if (error == QProcess::FailedToStart)
                                                                  ended.setValue(true);
                                                          }));
    runtime::TimerHandle timer =
        scheduler.singleShot(limit, runtime::guarded(runtime::area::ditado, u"limite da ferramenta",
                                                     [ended]() mutable { ended.setValue(false); }));
    auto waiting = ended.wait();
    const bool result = co_await waiting;
    // The same process may be used after the wait, so these handlers must not stay attached to it.
    QObject::disconnect(finished);
    QObject::disconnect(failed);
    timer.cancel();
    co_return result;
}

// A process that never started still shows a normal exit status and exit code 0, hence the
// separate test for FailedToStart.
bool endedCleanly(const QProcess& process) {
    return process.state() == QProcess::NotRunning && process.error() != QProcess::FailedToStart &&
           process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

}  // namespace

// Everything one recording owns. It is shared because start(), finish() and stop() may still be
// suspended on it after the recorder has let go of it.
struct LinuxAudioRecorder::Run {
    enum class Sign { data, parecordExited, ffmpegExited, failedToStart, cancelled };

    int id = 0;
    QString path;
    PcmLevelMeter meter;
    QProcess parecord;
    QProcess ffmpeg;
    // start() waits on firstSign and stop() waits on outcome. Whoever drops a run must settle
    // both, or a suspended caller would never resume.
    runtime::SharedResult<Sign> firstSign;
    runtime::SharedResult<std::optional<QString>> outcome;
    QString toolThatFailedToStart;
    // True when ffmpeg exited before finish() began. The file then lacks later audio, so it is not
    // reported even if ffmpeg's exit code was 0.
    bool ffmpegEndedEarly = false;
    // Set once by finish(), which both stop() and a tool's own exit can trigger; the second caller
    // finds it set and does nothing.
    bool finishing = false;
    bool cancelled = false;
};

LinuxAudioRecorder::LinuxAudioRecorder(QString pathVariable, runtime::Scheduler& scheduler)
    : pathVariable_(std::move(pathVariable)), scheduler_(scheduler) {}

LinuxAudioRecorder::~LinuxAudioRecorder() {
    // The event loop may not run again: end the tools here.
    state_ = State::idle;
    if (!run_) return;
    const auto run = std::move(run_);
    // Set before the results below are settled, so that a start() resumed by them leaves at its
    // cancelled check.
    run->cancelled = true;
    for (QProcess* process : {&run->parecord, &run->ffmpeg}) {
        // Nothing of this recorder may hear the tool end any more.
        process->disconnect();
        if (process->state() == QProcess::NotRunning) continue;
        process->kill();
        process->waitForFinished(1000);
    }
    run->firstSign.setValue(Run::Sign::cancelled);
    run->outcome.setValue(std::nullopt);
}

QCoro::Task<bool> LinuxAudioRecorder::hasPermission() {
    // Linux asks nobody: whoever may run parecord may record.
    co_return true;
}

QCoro::Task<int> LinuxAudioRecorder::inputDeviceCount() {
    const auto tool = findRecorderTool(pathVariable_, QStringLiteral("pactl"));
    if (!tool) throw RecorderToolError(QStringLiteral("pactl"));
    auto process = std::make_unique<QProcess>();
    process->setProgram(*tool);
    process->setArguments({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sources")});
    // Only standard output is read, so error text is dropped instead of being buffered.
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start();
    auto waiting = waitForExit(*process, scheduler_, kStopLimit);
    const bool ended = co_await std::move(waiting);
    if (!ended) {
        process->kill();
        process->waitForFinished(1000);
    }
    // pactl answers with an error when it cannot reach a sound server.
    if (!ended || !endedCleanly(*process)) throw RecorderToolError(QStringLiteral("pactl"));
    co_return countInputSources(process->readAllStandardOutput());
}

QCoro::Task<void> LinuxAudioRecorder::start(AudioRecordConfig config, QString path) {
    // A new start replaces whatever was running: an earlier recording is killed, and a stop()
    // waiting on it gets no path.
    discard();
    const QStringList missing = missingRecorderTools(pathVariable_);
    if (!missing.isEmpty())
        throw AudioRecorderStartError(AudioRecorderStartError::Reason::toolsMissing, missing);

    auto run = std::make_shared<Run>();
    run->id = ++runCount_;
    run->path = path;
    // A tenth of a second per level at the given rate: 44100 / 10 = 4410 frames, 16000 / 10 =
    // 1600.
    run->meter = PcmLevelMeter(config.channels, config.sampleRate / 10);
    // Published before the first wait, so that a stop() or cancel() during the source count finds
    // this run and can cancel it.
    run_ = run;
    state_ = State::starting;

    int sources = 0;
    try {
        auto counting = inputDeviceCount();
        sources = co_await std::move(counting);
    } catch (const RecorderToolError&) {
        // A cancel meanwhile already ended this start; otherwise no server answered.
        if (run->cancelled) co_return;
        discard();
        throw AudioRecorderStartError(AudioRecorderStartError::Reason::noSoundServer);
    }
    // The cancel has already reset the state, and a newer start may own the recorder by now. This
    // start ends without an error and touches nothing.
    if (run->cancelled) co_return;
    if (sources < 1) {
        discard();
        throw AudioRecorderStartError(AudioRecorderStartError::Reason::noSource);
    }

    // The handlers that capture this raw pointer sit on processes that are members of the same
    // Run, so they cannot fire after it is gone.
    Run* raw = run.get();
    run->ffmpeg.setProgram(*findRecorderTool(pathVariable_, QStringLiteral("ffmpeg")));
    run->ffmpeg.setArguments(ffmpegArguments(config, path));
    // Nothing reads ffmpeg's output, since it writes the file itself. parecord's error output
    // stays piped because a failed start looks into it.
    run->ffmpeg.setStandardOutputFile(QProcess::nullDevice());
    run->ffmpeg.setStandardErrorFile(QProcess::nullDevice());
    run->parecord.setProgram(*findRecorderTool(pathVariable_, QStringLiteral("parecord")));
    run->parecord.setArguments(parecordArguments(config));

    // Weak, because a shared pointer here would close a cycle: the Run owns the process, the
    // process holds the connection, and the connection would hold the Run.
    const std::weak_ptr<Run> weak = run;
    connect(&run->parecord, &QProcess::readyReadStandardOutput, this,
            runtime::guarded(runtime::area::ditado, u"áudio do gravador",
                             [this, raw] { forwardPcm(*raw, raw->parecord.readAllStandardOutput()); }));
    connect(&run->parecord, &QProcess::finished, this,
            runtime::guarded(runtime::area::ditado, u"fim do gravador", [this, weak] {
                if (auto alive = weak.lock()) onToolExited(alive, true);
            }));
    connect(&run->ffmpeg, &QProcess::finished, this,
            runtime::guarded(runtime::area::ditado, u"fim do codificador", [this, weak] {
                if (auto alive = weak.lock()) onToolExited(alive, false);
            }));
    for (QProcess* process : {&run->parecord, &run->ffmpeg}) {
        const QString name =
            process == &run->parecord ? QStringLiteral("parecord") : QStringLiteral("ffmpeg");
        connect(process, &QProcess::errorOccurred, process,
                runtime::guarded(runtime::area::ditado, u"erro do gravador",
                                 [raw, name](QProcess::ProcessError error) {
                                     // A tool that crashes after starting arrives through
                                     // finished() and onToolExited(); only a failed launch has to
                                     // be caught here.
                                     if (error != QProcess::FailedToStart) return;
                                     if (raw->toolThatFailedToStart.isEmpty())
                                         raw->toolThatFailedToStart = name;
                                     raw->firstSign.setValue(Run::Sign::failedToStart);
                                 }));
    }
    // ffmpeg is launched first because forwardPcm() writes to it only while it is Running; PCM
    // that came earlier would be missing from the file.
    run->ffmpeg.start();
    run->parecord.start();

    auto firstSign = run->firstSign.wait();
    const Run::Sign sign = co_await firstSign;
    if (run->cancelled || run_ != run) co_return;
    switch (sign) {
        case Run::Sign::data:
            co_return;
        case Run::Sign::cancelled:
            co_return;
        case Run::Sign::parecordExited: {
            // parecord ended before sending audio. Its error text tells a server it could not
            // reach from a source it could not open.
            const bool noServer = run->parecord.readAllStandardError().contains("Connection failure");
            discard();
            throw AudioRecorderStartError(noServer ? AudioRecorderStartError::Reason::noSoundServer
                                                   : AudioRecorderStartError::Reason::noSource);
        }
        case Run::Sign::ffmpegExited:
            discard();
            throw AudioRecorderStartError(AudioRecorderStartError::Reason::encoderFailed);
        case Run::Sign::failedToStart: {
            const QString tool = run->toolThatFailedToStart;
            discard();
            throw AudioRecorderStartError(AudioRecorderStartError::Reason::toolsMissing, {tool});
        }
    }
}

// Called for each chunk parecord delivers, and once more by finish() for the rest. By then the
// state is finishing, so it does not return to recording.
void LinuxAudioRecorder::forwardPcm(Run& run, const QByteArray& bytes) {
    if (bytes.isEmpty() || run.cancelled) return;
    if (run.ffmpeg.state() == QProcess::Running) run.ffmpeg.write(bytes);
    // Changed before firstSign is set: when start() answers, recording() is already true, and a
    // tool exit from here on ends the recording instead of failing the start.
    if (run_.get() == &run && state_ == State::starting) state_ = State::recording;
    std::vector<double> levels = run.meter.feed(bytes);
    run.firstSign.setValue(Run::Sign::data);
    // Small chunks often complete no block. At 44.1 kHz stereo a level takes 4410 x 2 x 2 = 17,640
    // bytes, so a first chunk of 65,536 bytes gives three levels and leaves 12,616 bytes counted
    // towards the fourth.
    if (levels.empty()) return;
    // Handed out from the event loop, behind the resumption of start(): the levels of the first chunk then
    // reach the listener that subscribes once start() has answered, and elapsed time counts all the audio.
    runtime::post([self = QPointer<LinuxAudioRecorder>(this), id = run.id, levels = std::move(levels)] {
        // The id ties the levels to their recording without keeping the Run alive. Each start
        // takes a new number, so late levels of an old run do not reach the listener during the
        // next one.
        if (!self || !self->run_ || self->run_->id != id || self->run_->cancelled) return;
        for (const double level : levels) {
            // Tested again for each level, as the listener may delete the recorder while handling
            // the previous one.
            if (self && self->onAmplitude)
                runtime::runGuarded(runtime::area::ditado, u"nível do gravador",
                                    [&] { self->onAmplitude(level); });
        }
    });
}

void LinuxAudioRecorder::onToolExited(const std::shared_ptr<Run>& run, bool parecordExited) {
    if (run->cancelled) return;
    // An exit after finish() has begun is expected and is judged there by its exit code.
    if (!parecordExited) run->ffmpegEndedEarly = !run->finishing;
    if (run_ != run) return;
    if (state_ == State::starting) {
        // start() is still waiting and turns the sign into the matching error.
        run->firstSign.setValue(parecordExited ? Run::Sign::parecordExited : Run::Sign::ffmpegExited);
        return;
    }
    // A tool that ends by itself while recording ends the recording as a stop would.
    if (state_ == State::recording && !run->finishing) {
        // run_ stays set, so the outcome waits in the Run until stop() collects it. If parecord
        // was the one that ended, ffmpeg can still complete the file and stop() returns its path.
        runtime::startDetached(runtime::area::ditado, u"fim da gravação", finish(run));
    }
}

QCoro::Task<void> LinuxAudioRecorder::finish(std::shared_ptr<Run> run) {
    if (run->finishing) co_return;
    run->finishing = true;
    if (run_ == run) state_ = State::finishing;

    if (run->parecord.state() != QProcess::NotRunning) {
        // A polite end first, so that parecord can exit by itself; it is killed only after
        // kStopLimit.
        run->parecord.terminate();
        auto ending = waitForExit(run->parecord, scheduler_, kStopLimit);
        if (!co_await std::move(ending)) run->parecord.kill();
    }
    // What parecord wrote before it ended still goes into the file.
    forwardPcm(*run, run->parecord.readAllStandardOutput());

    bool good = !run->ffmpegEndedEarly && !run->cancelled;
    if (run->ffmpeg.state() != QProcess::NotRunning) {
        // The end of its input is what tells ffmpeg to write out the rest and complete the file.
        run->ffmpeg.closeWriteChannel();
        auto encoding = waitForExit(run->ffmpeg, scheduler_, kStopLimit);
        if (!co_await std::move(encoding)) {
            run->ffmpeg.kill();
            good = false;
        }
    }
    // Cancellation is tested again because it can arrive while ffmpeg is finishing.
    good = good && !run->cancelled && endedCleanly(run->ffmpeg);
    run->outcome.setValue(good ? std::optional<QString>(run->path) : std::nullopt);
    if (run_ == run) state_ = State::idle;
}

QCoro::Task<std::optional<QString>> LinuxAudioRecorder::stop() {
    const auto run = run_;
    // Stopping before the first audio counts as a cancel: the pending start() returns without an
    // error and there is no file to report.
    if (!run || state_ == State::starting) {
        discard();
        co_return std::nullopt;
    }
    if (!run->finishing) runtime::startDetached(runtime::area::ditado, u"fim da gravação", finish(run));
    auto outcome = run->outcome.wait();
    std::optional<QString> path = co_await outcome;
    // Two stop() calls waiting together both get the path, but the first to resume empties run_,
    // so only that one retires the run.
    if (run_ == run) {
        state_ = State::idle;
        retire(std::move(run_));
    }
    co_return path;
}

QCoro::Task<void> LinuxAudioRecorder::cancel() {
    discard();
    co_return;
}

// Ends the current run without waiting for its tools, so it can be called from any state; with no
// run it only resets the state.
void LinuxAudioRecorder::discard() {
    state_ = State::idle;
    if (!run_) return;
    // run_ is emptied and the run marked cancelled before the kills, so that the exits they cause
    // are ignored by onToolExited().
    auto run = std::move(run_);
    run->cancelled = true;
    for (QProcess* process : {&run->parecord, &run->ffmpeg}) {
        if (process->state() != QProcess::NotRunning) process->kill();
    }
    run->firstSign.setValue(Run::Sign::cancelled);
    run->outcome.setValue(std::nullopt);
    retire(std::move(run));
}

void LinuxAudioRecorder::retire(std::shared_ptr<Run> run) {
    // Released from the event loop (this may run inside a signal of the run's own processes), and only once
    // both tools have exited: QProcess would otherwise block in its destructor waiting for a killed tool.
    auto held = std::make_shared<std::shared_ptr<Run>>(std::move(run));
    // All copies of this callback share one holder. The first to find both tools ended moves the
    // Run out, and later calls see null and return. Until then the holder keeps the Run alive
    // through its own connections.
    auto releaseWhenEnded = [held] {
        const std::shared_ptr<Run>& current = *held;
        if (!current) return;
        if (current->parecord.state() != QProcess::NotRunning ||
            current->ffmpeg.state() != QProcess::NotRunning)
            return;
        // Posting the Run on delays its destruction to a later turn of the event loop, outside the
        // signal of a process it owns.
        runtime::post([old = std::move(*held)] {});
    };
    for (QProcess* process : {&(*held)->parecord, &(*held)->ffmpeg}) {
        connect(process, &QProcess::finished, process,
                runtime::guarded(runtime::area::ditado, u"fim da ferramenta", releaseWhenEnded));
        connect(process, &QProcess::errorOccurred, process,
                runtime::guarded(runtime::area::ditado, u"fim da ferramenta", releaseWhenEnded));
    }
    // Covers tools that had both ended before the connections were made, for which no signal would
    // come.
    runtime::post(releaseWhenEnded);
}

}  // namespace pebbla::platform
