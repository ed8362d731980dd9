#pragma once

#include "platform/recorder/audio_recorder.h"
#include "platform/recorder/pcm_levels.h"
#include "platform/runtime/named_error.h"
#include "platform/runtime/scheduler.h"
#include "platform/runtime/shared_result.h"

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>

namespace pebbla::platform {

// The tools the Linux recorder runs, in the order the readiness check names them.
inline const QStringList kRecorderToolNames = {QStringLiteral("parecord"), QStringLiteral("pactl"),
                                               QStringLiteral("ffmpeg")};

// The file that runs `tool` from the PATH text (split at ":", empty entries skipped): the first
// entry holding a file of that name with any execute bit. None when no entry has one.
std::optional<QString> findRecorderTool(const QString& pathVariable, const QString& tool);
// The tools of kRecorderToolNames that the PATH does not offer, in that order.
QStringList missingRecorderTools(const QString& pathVariable);
// Input devices in `pactl list short sources` output: every source except the monitors of outputs.
int countInputSources(const QByteArray& pactlOutput);

// The command lines: parecord writes raw PCM to its standard output, ffmpeg reads that PCM from its
// standard input and writes AAC-LC in MPEG-4 to the file.
QStringList parecordArguments(const AudioRecordConfig& config);
QStringList ffmpegArguments(const AudioRecordConfig& config, const QString& outputPath);

// A recorder tool that could not be run or answered with an error.
class RecorderToolError : public runtime::NamedError {
  public:
    explicit RecorderToolError(QString tool) : tool_(std::move(tool)) {}
    QString typeName() const override { return QStringLiteral("RecorderToolError"); }
    QString detail() const override { return tool_; }

  private:
    QString tool_;
};

// Records on PulseAudio (or PipeWire's pulse server) through parecord and encodes with ffmpeg, both run
// directly (no shell). The PCM passes through this process on its way to ffmpeg, which is where the
// levels are measured: one every 4,410 frames, so elapsed time follows the audio itself.
//
// Stopping ends parecord, hands ffmpeg what is still in the pipe, closes its input and lets it finish the
// file; killing it would leave a file without its index that no service can play. A file that ffmpeg did
// not finish properly, or not within the stop limit, is reported as nothing recorded.
class LinuxAudioRecorder final : public QObject, public AudioRecorder {
  public:
    static constexpr std::chrono::milliseconds kStopLimit{10000};

    LinuxAudioRecorder(QString pathVariable, runtime::Scheduler& scheduler);
    ~LinuxAudioRecorder() override;

    QCoro::Task<bool> hasPermission() override;
    QCoro::Task<int> inputDeviceCount() override;
    QCoro::Task<void> start(AudioRecordConfig config, QString path) override;
    QCoro::Task<std::optional<QString>> stop() override;
    QCoro::Task<void> cancel() override;

    bool recording() const { return state_ == State::recording; }

  private:
    enum class State { idle, starting, recording, finishing };
    struct Run;

    void forwardPcm(Run& run, const QByteArray& bytes);
    void onToolExited(const std::shared_ptr<Run>& run, bool parecordExited);
    QCoro::Task<void> finish(std::shared_ptr<Run> run);
    void discard();
    void retire(std::shared_ptr<Run> run);

    QString pathVariable_;
    runtime::Scheduler& scheduler_;
    State state_ = State::idle;
    std::shared_ptr<Run> run_;
    int runCount_ = 0;
};

}  // namespace pebbla::platform
