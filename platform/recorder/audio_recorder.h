#pragma once

#include "platform/runtime/named_error.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace pebbla::platform {

// How a recording is made: the codec and container are fixed (AAC-LC in MPEG-4); the rest are the
// recorder's settings. Processing that colours the voice stays off, so the transcription hears the
// microphone as it is.
struct AudioRecordConfig {
    int bitRate = 128000;
    int sampleRate = 44100;
    int channels = 2;
    bool autoGain = false;
    bool echoCancel = false;
    bool noiseSuppress = false;
};

// Why a platform recorder could not start. `toolsMissing` carries the names of the tools it lacks (empty
// when the tools exist but the sound server they need does not answer).
class AudioRecorderStartError : public runtime::NamedError {
  public:
    enum class Reason { toolsMissing, noSoundServer, noSource, encoderFailed, platform };
    AudioRecorderStartError(Reason reason, QStringList tools = {}, QString code = {})
        : reason_(reason), tools_(std::move(tools)), code_(std::move(code)) {}
    QString typeName() const override { return QStringLiteral("AudioRecorderStartError"); }
    QString detail() const override;
    Reason reason() const { return reason_; }
    const QStringList& tools() const { return tools_; }
    // A platform error's own code (the macOS and Windows recorders); empty otherwise.
    const QString& code() const { return code_; }

  private:
    Reason reason_;
    QStringList tools_;
    QString code_;
};

// The platform's audio recorder: one recording at a time, to a file, with amplitude reports while it
// runs. Implementations call `onAmplitude` on the UI thread with the level in dBFS (0 is the loudest,
// silence is -160).
class AudioRecorder {
  public:
    virtual ~AudioRecorder() = default;

    // Whether recording is allowed, asking the system when it has not decided yet.
    virtual QCoro::Task<bool> hasPermission() = 0;
    // How many input devices the system offers.
    virtual QCoro::Task<int> inputDeviceCount() = 0;
    // Begins recording into `path`; throws AudioRecorderStartError.
    virtual QCoro::Task<void> start(AudioRecordConfig config, QString path) = 0;
    // Ends the recording; the path of the finished file, or none when nothing usable was written.
    virtual QCoro::Task<std::optional<QString>> stop() = 0;
    // Ends the recording and discards it.
    virtual QCoro::Task<void> cancel() = 0;

    std::function<void(double)> onAmplitude;
};

}  // namespace pebbla::platform
