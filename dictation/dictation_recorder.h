#pragma once

#include "dictation/recordings_folder.h"
#include "platform/recorder/audio_recorder.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/named_error.h"
#include "platform/runtime/scheduler.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>

// GNU dialects (and moc, which reads headers with the compiler's GNU defaults) predefine `linux` as 1,
// which would turn the member below into a number.
#ifdef linux
#undef linux
#endif

namespace pebbla::dictation {

enum class DictationSystem { macos, windows, linux };
enum class DictationRecorderProblem { permissionDenied, noInputDevice, missingTools, unsupported };
QString memberName(DictationRecorderProblem problem);

// The system page for microphone privacy: Windows' when `windows`, else the Mac's.
QUrl microphonePrivacySettingsUrl(bool windows);

// The readiness check: no problem means ready to record.
struct RecorderCheck {
    std::optional<DictationRecorderProblem> problem;
    QStringList missingTools;  // empty unless the problem is missingTools
    bool ready() const { return !problem; }
    friend bool operator==(const RecorderCheck&, const RecorderCheck&) = default;
};

class DictationStartException : public runtime::NamedError {
  public:
    explicit DictationStartException(DictationRecorderProblem problem) : problem_(problem) {}
    QString typeName() const override { return QStringLiteral("DictationStartException"); }
    QString detail() const override { return memberName(problem_); }
    DictationRecorderProblem problem() const { return problem_; }

  private:
    DictationRecorderProblem problem_;
};

// Listeners of input levels (dBFS, one every 100 ms while recording). A subscription ends when cancelled
// or destroyed; the stream may end first (the recorder released), which makes the cancel harmless.
class LevelStream {
    struct State {
        int nextId = 0;
        std::map<int, std::function<void(double)>> listeners;
    };

  public:
    class Subscription {
      public:
        Subscription() = default;
        Subscription(std::weak_ptr<State> state, int id) : state_(std::move(state)), id_(id) {}
        Subscription(Subscription&& other) noexcept { *this = std::move(other); }
        Subscription& operator=(Subscription&& other) noexcept;
        ~Subscription() { cancel(); }
        void cancel();
        bool active() const;

      private:
        std::weak_ptr<State> state_;
        int id_ = 0;
    };

    Subscription listen(std::function<void(double)> listener);
    // Tells every listener, each through the boundary guard.
    void publish(double decibels);
    // Ends the stream: every subscription goes quiet.
    void close() { state_ = std::make_shared<State>(); }
    int listenerCount() const { return static_cast<int>(state_->listeners.size()); }

  private:
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

// The app's one view of the microphone: readiness, permission, one recording file at a time in the
// private recordings folder, input levels, and the deletion of its own files.
class DictationRecorder {
  public:
    virtual ~DictationRecorder() = default;

    // Never fails: errors become a problem.
    virtual QCoro::Task<RecorderCheck> check() = 0;
    // Never fails.
    virtual QCoro::Task<bool> hasPermission() = 0;
    // Throws DictationStartException, or passes other errors on.
    virtual QCoro::Task<void> start() = 0;
    // The recorded file, or none when nothing usable was recorded.
    virtual QCoro::Task<std::optional<QString>> stop() = 0;
    virtual QCoro::Task<void> cancel() = 0;
    virtual QCoro::Task<void> deleteFile() = 0;
    // One value every 100 ms while recording; a recorder without levels never calls the listener.
    virtual LevelStream::Subscription levels(std::function<void(double)> listener) = 0;
    virtual QCoro::Task<void> release() = 0;
};

// How many audio recorders the app made in this process, for the developer hooks' state dump.
inline int audioRecordersCreated = 0;

// What the platform recorder is built from.
struct PlatformRecorderInputs {
    TemporaryFolderSource temporaryFolder;
    runtime::Clock* clock = nullptr;
    // Makes the platform's audio recorder, on first use.
    std::function<std::unique_ptr<platform::AudioRecorder>()> makeAudioRecorder;
    DictationSystem system = DictationSystem::linux;
    // The process's PATH (the Linux tool lookup).
    QString pathVariable;
    // macOS: whether the host reports the microphone as denied or restricted.
    std::function<QCoro::Task<bool>()> microphoneRefused;
    // How many audio recorders were made (the developer hooks' statistics); may be null.
    int* createdRecorders = nullptr;
};

// The recorder over the platform's audio recorder.
class PlatformDictationRecorder final : public DictationRecorder {
  public:
    explicit PlatformDictationRecorder(PlatformRecorderInputs inputs);
    ~PlatformDictationRecorder() override;

    QCoro::Task<RecorderCheck> check() override;
    QCoro::Task<bool> hasPermission() override;
    QCoro::Task<void> start() override;
    QCoro::Task<std::optional<QString>> stop() override;
    QCoro::Task<void> cancel() override;
    QCoro::Task<void> deleteFile() override;
    LevelStream::Subscription levels(std::function<void(double)> listener) override;
    QCoro::Task<void> release() override;

    const std::optional<QString>& currentFile() const { return currentFile_; }

  private:
    platform::AudioRecorder& audioRecorder();
    QCoro::Task<RecorderCheck> checkBySystem();
    void deleteCurrentFile();

    PlatformRecorderInputs inputs_;
    std::unique_ptr<platform::AudioRecorder> audio_;
    std::optional<QString> currentFile_;
    LevelStream levels_;
};

// Records nothing: the developer build's default, so no microphone is touched unless asked for.
class UnsupportedDictationRecorder final : public DictationRecorder {
  public:
    QCoro::Task<RecorderCheck> check() override;
    QCoro::Task<bool> hasPermission() override;
    QCoro::Task<void> start() override;
    QCoro::Task<std::optional<QString>> stop() override;
    QCoro::Task<void> cancel() override;
    QCoro::Task<void> deleteFile() override;
    LevelStream::Subscription levels(std::function<void(double)> listener) override;
    QCoro::Task<void> release() override;
};

// Developer builds: a recording that is a copy of a fixture file, with a fixed pattern of levels every
// 100 ms, so a whole dictation can be driven without a microphone.
class ScriptedDictationRecorder final : public DictationRecorder {
  public:
    static const QList<double>& levelPattern();

    ScriptedDictationRecorder(QString fixture, TemporaryFolderSource temporaryFolder, runtime::Clock& clock,
                              runtime::Scheduler& scheduler);
    ~ScriptedDictationRecorder() override;

    QCoro::Task<RecorderCheck> check() override;
    QCoro::Task<bool> hasPermission() override;
    QCoro::Task<void> start() override;
    QCoro::Task<std::optional<QString>> stop() override;
    QCoro::Task<void> cancel() override;
    QCoro::Task<void> deleteFile() override;
    LevelStream::Subscription levels(std::function<void(double)> listener) override;
    QCoro::Task<void> release() override;

    // What the developer hooks report of a run; `lastFile` is the recording made last.
    struct Counts {
        int permissionRequests = 0;
        int starts = 0;
        int stops = 0;
        int disposes = 0;
        std::optional<QString> lastFile;
    };
    const Counts& counts() const { return counts_; }

  private:
    void endTicks();
    void deleteCurrentFile();

    Counts counts_;
    QString fixture_;
    TemporaryFolderSource temporaryFolder_;
    runtime::Clock& clock_;
    runtime::Scheduler& scheduler_;
    std::optional<QString> currentFile_;
    runtime::TimerHandle ticks_;
    int tick_ = 0;
    LevelStream levels_;
};

// Developer builds: what PEBBLA_DEV_RECORDER asks for. "platform" gives the platform recorder,
// "fixture:" + a file the scripted one; anything else (or nothing) the unsupported one.
struct DeveloperRecorderChoice {
    enum class Kind { unsupported, platform, fixture };
    Kind kind = Kind::unsupported;
    QString fixture;
};
DeveloperRecorderChoice parseDeveloperRecorderChoice(const QString& value);

}  // namespace pebbla::dictation
