/*
 * Records a dictation to a temporary file and passes input levels to listeners while it runs. The
 * platform recorder wraps the system's audio recorder, a second one refuses to start, and a
 * scripted one copies a fixture and plays a fixed level pattern. The platform and scripted
 * recorders remember a single current file: start() sets it, a successful stop() leaves it for the
 * caller, and deleteFile(), cancel() or the next start() removes it. Problems found by a check are
 * returned as values, while a failed start throws.
 */
#include "dictation/dictation_recorder.h"

#include "platform/recorder/linux_audio_recorder.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log.h"
#include "platform/runtime/log_areas.h"

#include <QFile>
#include <QFileInfo>

namespace pebbla::dictation {

// With false the macOS address comes back, whatever the system is.
QUrl microphonePrivacySettingsUrl(bool windows) {
    return QUrl(windows ? QStringLiteral("ms-settings:privacy-microphone")
                        : QStringLiteral(
                              "x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone"));
}

QString memberName(DictationRecorderProblem problem) {
    switch (problem) {
        case DictationRecorderProblem::permissionDenied:
            return QStringLiteral("permissionDenied");
        case DictationRecorderProblem::noInputDevice:
            return QStringLiteral("noInputDevice");
        case DictationRecorderProblem::missingTools:
            return QStringLiteral("missingTools");
        case DictationRecorderProblem::unsupported:
            return QStringLiteral("unsupported");
    }
    return {};
}

// ---- LevelStream ----

LevelStream::Subscription& LevelStream::Subscription::operator=(Subscription&& other) noexcept {
    if (this == &other) return *this;
    // Removes the listener held so far. Overwriting state_ and id_ first would leave it registered
    // with no handle left to remove it.
    cancel();
    state_ = std::move(other.state_);
    id_ = other.id_;
    other.state_.reset();
    return *this;
}

void LevelStream::Subscription::cancel() {
    // The state is held weakly, so cancelling once it is gone does nothing, and neither does a
    // second cancel.
    if (auto state = state_.lock()) state->listeners.erase(id_);
    state_.reset();
}

bool LevelStream::Subscription::active() const {
    const auto state = state_.lock();
    return state && state->listeners.count(id_) != 0;
}

LevelStream::Subscription LevelStream::listen(std::function<void(double)> listener) {
    // Ids count up instead of filling gaps, so a stale subscription cannot remove a listener added
    // later.
    const int id = ++state_->nextId;
    state_->listeners.emplace(id, std::move(listener));
    return Subscription(state_, id);
}

void LevelStream::publish(double decibels) {
    // A listener may cancel itself or others: walk a copy of the ids, look each up again.
    const auto state = state_;
    // With listeners 1, 2 and 3, if 1 cancels 2 then 2 is skipped and 3 is still called; one added
    // during the walk waits for the next level. The shared pointer taken above keeps the table
    // alive even if a listener destroys the stream.
    std::vector<int> ids;
    for (const auto& [id, listener] : state->listeners) ids.push_back(id);
    for (const int id : ids) {
        const auto found = state->listeners.find(id);
        if (found == state->listeners.end()) continue;
        // Copied so that a listener cancelling itself does not destroy the function while it is
        // running.
        auto listener = found->second;
        runtime::runGuarded(runtime::area::ditado, u"nível de entrada", [&] { listener(decibels); });
    }
}

// ---- PlatformDictationRecorder ----

PlatformDictationRecorder::PlatformDictationRecorder(PlatformRecorderInputs inputs)
    : inputs_(std::move(inputs)) {}

PlatformDictationRecorder::~PlatformDictationRecorder() = default;

platform::AudioRecorder& PlatformDictationRecorder::audioRecorder() {
    // Made on first use and kept until release(). A macOS check, or a Linux check that finds tools
    // missing, ends without creating one.
    if (!audio_) {
        audio_ = inputs_.makeAudioRecorder();
        // check() turns this into noInputDevice and hasPermission() into false, while start() lets
        // it through to the caller.
        if (!audio_) throw std::logic_error("no audio recorder");
        if (inputs_.createdRecorders) ++*inputs_.createdRecorders;
        audio_->onAmplitude = [this](double decibels) { levels_.publish(decibels); };
    }
    return *audio_;
}

QCoro::Task<RecorderCheck> PlatformDictationRecorder::checkBySystem() {
    switch (inputs_.system) {
        // Only a refused microphone is looked for here; input devices are not counted.
        case DictationSystem::macos: {
            auto asking = inputs_.microphoneRefused();
            if (co_await std::move(asking))
                co_return RecorderCheck{DictationRecorderProblem::permissionDenied, {}};
            co_return RecorderCheck{};
        }
        case DictationSystem::linux: {
            const QStringList missing = platform::missingRecorderTools(inputs_.pathVariable);
            if (!missing.isEmpty()) co_return RecorderCheck{DictationRecorderProblem::missingTools, missing};
            // With the tools in place, Linux counts input devices exactly as Windows does.
            [[fallthrough]];
        }
        case DictationSystem::windows: {
            auto counting = audioRecorder().inputDeviceCount();
            const int count = co_await std::move(counting);
            if (count < 1) co_return RecorderCheck{DictationRecorderProblem::noInputDevice, {}};
            co_return RecorderCheck{};
        }
    }
    co_return RecorderCheck{DictationRecorderProblem::unsupported, {}};
}

QCoro::Task<RecorderCheck> PlatformDictationRecorder::check() {
    try {
        auto checking = checkBySystem();
        co_return co_await std::move(checking);
    } catch (...) {
        // pactl failing to reach a sound server lands here too: nothing can be recorded.
        runtime::logFailure(runtime::area::ditado, u"a conferência do gravador falhou",
                            runtime::errorKindName(std::current_exception()));
        co_return RecorderCheck{DictationRecorderProblem::noInputDevice, {}};
    }
}

QCoro::Task<bool> PlatformDictationRecorder::hasPermission() {
    try {
        auto asking = audioRecorder().hasPermission();
        co_return co_await std::move(asking);
    } catch (...) {
        runtime::logFailure(runtime::area::ditado, u"a permissão não foi lida",
                            runtime::errorKindName(std::current_exception()));
        // A question that fails counts as a refusal, so the caller gets an answer and not an
        // exception.
        co_return false;
    }
}

QCoro::Task<void> PlatformDictationRecorder::start() {
    // currentFile_ has room for one path, so an earlier recording must go before its path is
    // overwritten, or nothing here could delete it later.
    deleteCurrentFile();
    const QString folder =
        prepareRecordingsFolder(inputs_.temporaryFolder ? inputs_.temporaryFolder() : QString());
    const QString path = folder + QLatin1Char('/') + recordingFileName(inputs_.clock->nowMs());
    platform::AudioRecorder& audio = audioRecorder();
    // Current before the tools run: ffmpeg makes the file at once, and a failed start must not leave it.
    currentFile_ = path;
    using Reason = platform::AudioRecorderStartError::Reason;
    try {
        auto starting = audio.start(platform::AudioRecordConfig{}, path);
        co_await std::move(starting);
    } catch (const platform::AudioRecorderStartError& error) {
        // Comes before the reasons are told apart, so each way out below, the rethrows included,
        // leaves no file behind.
        deleteCurrentFile();
        switch (error.reason()) {
            case Reason::toolsMissing:
            // No sound server: the missing-tools text already names PulseAudio and PipeWire's pulse server.
            case Reason::noSoundServer:
                throw DictationStartException(DictationRecorderProblem::missingTools);
            case Reason::noSource:
                throw DictationStartException(DictationRecorderProblem::noInputDevice);
            case Reason::encoderFailed:
                // The original error goes on unchanged, where the other reasons become a
                // DictationStartException.
                throw;
            case Reason::platform:
                // The code is logged here because the exception that replaces this error is given
                // only the problem.
                runtime::logFailure(runtime::area::ditado, u"o gravador não começou", error.code());
                throw DictationStartException(DictationRecorderProblem::permissionDenied);
        }
        throw;
    } catch (...) {
        deleteCurrentFile();
        throw;
    }
}

QCoro::Task<std::optional<QString>> PlatformDictationRecorder::stop() {
    // Nothing was started, or release() has already dropped the recorder. A file still remembered
    // is deleted, since no finished recording can be answered for it.
    if (!audio_) {
        deleteCurrentFile();
        co_return std::nullopt;
    }
    auto stopping = audio_->stop();
    const std::optional<QString> answered = co_await std::move(stopping);
    // The audio recorder answers none for a file it did not finish: a truncated file is never uploaded.
    if (!answered) {
        deleteCurrentFile();
        co_return std::nullopt;
    }
    const QFileInfo info(*answered);
    // A missing file or one of 0 bytes counts as no recording, even though the recorder answered a
    // path.
    if (info.isFile() && info.size() > 0) {
        // Takes over the path the recorder answered, so a later deleteFile() removes the file the
        // caller was given.
        currentFile_ = *answered;
        co_return *answered;
    }
    deleteCurrentFile();
    co_return std::nullopt;
}

QCoro::Task<void> PlatformDictationRecorder::cancel() {
    try {
        if (audio_) {
            // The recorder is told to stop before its file is deleted. If that fails, the file is
            // deleted all the same and the error goes on to the caller.
            auto cancelling = audio_->cancel();
            co_await std::move(cancelling);
        }
    } catch (...) {
        deleteCurrentFile();
        throw;
    }
    deleteCurrentFile();
}

QCoro::Task<void> PlatformDictationRecorder::deleteFile() {
    deleteCurrentFile();
    co_return;
}

LevelStream::Subscription PlatformDictationRecorder::levels(std::function<void(double)> listener) {
    return levels_.listen(std::move(listener));
}

// The current file is left alone. deleteFile() and cancel() can still remove it afterwards, as
// neither needs the audio recorder.
QCoro::Task<void> PlatformDictationRecorder::release() {
    levels_.close();
    audio_.reset();
    co_return;
}

void PlatformDictationRecorder::deleteCurrentFile() {
    // The path is forgotten before the deletion, so a second call finds nothing to do.
    const std::optional<QString> path = std::exchange(currentFile_, std::nullopt);
    if (path) deleteOwnRecording(*path);
}

// ---- UnsupportedDictationRecorder ----

QCoro::Task<RecorderCheck> UnsupportedDictationRecorder::check() {
    co_return RecorderCheck{DictationRecorderProblem::unsupported, {}};
}
QCoro::Task<bool> UnsupportedDictationRecorder::hasPermission() {
    co_return false;
}
QCoro::Task<void> UnsupportedDictationRecorder::start() {
    throw DictationStartException(DictationRecorderProblem::unsupported);
    // Never reached, but it makes this function a coroutine, so the exception arrives when the
    // task is awaited and not out of the call itself.
    co_return;
}
QCoro::Task<std::optional<QString>> UnsupportedDictationRecorder::stop() {
    co_return std::nullopt;
}
QCoro::Task<void> UnsupportedDictationRecorder::cancel() {
    co_return;
}
QCoro::Task<void> UnsupportedDictationRecorder::deleteFile() {
    co_return;
}
LevelStream::Subscription UnsupportedDictationRecorder::levels(std::function<void(double)>) {
    return {};
}
QCoro::Task<void> UnsupportedDictationRecorder::release() {
    co_return;
}

// ---- ScriptedDictationRecorder ----

namespace {
// Raised for any failed copy, whether the fixture cannot be read or the target cannot be written.
class FixtureUnreadable : public runtime::NamedError {
  public:
    QString typeName() const override { return QStringLiteral("FixtureUnreadable"); }
};
}  // namespace

const QList<double>& ScriptedDictationRecorder::levelPattern() {
    // Decibels that rise from -50 to -10 and fall back to -40, so the repeat joins on without a
    // jump. Eight values at 100 ms each make one round last 800 ms.
    static const QList<double> pattern{-50, -40, -30, -20, -10, -20, -30, -40};
    return pattern;
}

ScriptedDictationRecorder::ScriptedDictationRecorder(QString fixture, TemporaryFolderSource temporaryFolder,
                                                     runtime::Clock& clock, runtime::Scheduler& scheduler)
    : fixture_(std::move(fixture)),
      temporaryFolder_(std::move(temporaryFolder)),
      clock_(clock),
      scheduler_(scheduler) {}

ScriptedDictationRecorder::~ScriptedDictationRecorder() {
    // The periodic callback holds a bare pointer to this object, so it must be cancelled before
    // the members go.
    endTicks();
}

QCoro::Task<RecorderCheck> ScriptedDictationRecorder::check() {
    co_return RecorderCheck{};
}
QCoro::Task<bool> ScriptedDictationRecorder::hasPermission() {
    ++counts_.permissionRequests;
    co_return true;
}

QCoro::Task<void> ScriptedDictationRecorder::start() {
    ++counts_.starts;
    endTicks();
    deleteCurrentFile();
    const QString folder = prepareRecordingsFolder(temporaryFolder_ ? temporaryFolder_() : QString());
    const QString path = folder + QLatin1Char('/') + recordingFileName(clock_.nowMs());
    // A leftover of ours under the same name would make the copy fail; ffmpeg overwrites it likewise.
    deleteOwnRecording(path);
    if (!QFile::copy(fixture_, path)) throw FixtureUnreadable();
    // Set only after the copy worked, so a failed start leaves no path to a file that was never
    // made.
    currentFile_ = path;
    // Unlike currentFile_, this stays set after the file is deleted.
    counts_.lastFile = path;
    tick_ = 0;
    ticks_ = scheduler_.periodic(std::chrono::milliseconds(100),
                                 runtime::guarded(runtime::area::ditado, u"nível roteirizado", [this] {
                                     const auto& pattern = levelPattern();
                                     // tick_ starts at 0, so the first call publishes -50. On the
                                     // tenth call it is 9, and 9 % 8 = 1 gives -40.
                                     levels_.publish(pattern.at(tick_++ % pattern.size()));
                                 }));
    co_return;
}

QCoro::Task<std::optional<QString>> ScriptedDictationRecorder::stop() {
    ++counts_.stops;
    endTicks();
    // Nothing was started, or the file has already been deleted; the call is counted either way.
    if (!currentFile_) co_return std::nullopt;
    const QFileInfo info(*currentFile_);
    if (info.isFile() && info.size() > 0) {
        // A copy: GCC 12 would move out of the member that co_return names, losing the file to delete.
        const QString path = *currentFile_;
        co_return path;
    }
    deleteCurrentFile();
    co_return std::nullopt;
}

QCoro::Task<void> ScriptedDictationRecorder::cancel() {
    endTicks();
    deleteCurrentFile();
    co_return;
}

QCoro::Task<void> ScriptedDictationRecorder::deleteFile() {
    deleteCurrentFile();
    co_return;
}

LevelStream::Subscription ScriptedDictationRecorder::levels(std::function<void(double)> listener) {
    return levels_.listen(std::move(listener));
}

QCoro::Task<void> ScriptedDictationRecorder::release() {
    ++counts_.disposes;
    endTicks();
    levels_.close();
    co_return;
}

void ScriptedDictationRecorder::endTicks() {
    // Also called when no ticks are running, as on the first start.
    ticks_.cancel();
    ticks_ = {};
}

void ScriptedDictationRecorder::deleteCurrentFile() {
    const std::optional<QString> path = std::exchange(currentFile_, std::nullopt);
    if (path) deleteOwnRecording(*path);
}

DeveloperRecorderChoice parseDeveloperRecorderChoice(const QString& value) {
    if (value == QStringLiteral("platform")) return {DeveloperRecorderChoice::Kind::platform, {}};
    static const QString prefix = QStringLiteral("fixture:");
    // "fixture:/tmp/a.wav" gives the fixture "/tmp/a.wav". A bare "fixture:" fails the length test
    // and, like any other unknown text, gives the default choice.
    if (value.startsWith(prefix) && value.size() > prefix.size())
        return {DeveloperRecorderChoice::Kind::fixture, value.mid(prefix.size())};
    return {};
}

}  // namespace pebbla::dictation
