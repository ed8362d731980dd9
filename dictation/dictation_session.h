#pragma once

#include "dictation/ai_provider.h"
#include "dictation/dictation_recorder.h"
#include "dictation/stop_signal.h"
#include "platform/runtime/shared_result.h"

#include <qcoro/qcorotask.h>

#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace pebbla::dictation {

class TranscriptionService;

enum class DictationPhase { starting, recording, transcribing, finished, failed };
QString memberName(DictationPhase phase);

enum class DictationNotice {
    micDenied,
    micBlocked,
    micNone,
    missingTools,
    unsupported,
    nothingHeard,
    sttNotSupported,
    noConnection,
    timedOut,
    transcriptionFailed
};
QString memberName(DictationNotice notice);
DictationNotice noticeForProblem(DictationRecorderProblem problem);

// What a finished session hands the editor: a trimmed transcript, or a provider problem the user must
// act on (providerKeyRejected, providerLimitReached or noApiKey only).
struct DictationResult {
    std::optional<QString> transcript;
    std::optional<AiClientErrorKind> providerProblem;
    friend bool operator==(const DictationResult&, const DictationResult&) = default;
};

// One recording-and-transcription run. Lives on the UI thread; every wait is followed by a check of
// whether the result was delivered meanwhile (a cancel), after which the phase is left alone. Listeners
// hear `changed` after every change until the session is disposed. Made with std::make_shared: a run
// in flight keeps its session alive.
class DictationSession : public QObject, public std::enable_shared_from_this<DictationSession> {
    Q_OBJECT

  public:
    static constexpr int kMaxLevels = 25;
    static constexpr int kLevelIntervalMs = 100;

    DictationSession(std::shared_ptr<DictationRecorder> recorder,
                     std::shared_ptr<TranscriptionService> service);
    ~DictationSession() override;

    DictationPhase phase() const { return phase_; }
    std::optional<DictationNotice> notice() const { return notice_; }
    int elapsedMs() const { return elapsedMs_; }
    const QList<double>& levels() const { return levels_; }
    const StopSignal& stopSignal() const { return stop_; }
    bool stopping() const { return stopping_; }
    bool disposed() const { return disposed_; }
    bool resultDelivered() const { return result_.isDone(); }
    // Awaitable by any number of waiters; none when cancelled.
    runtime::SharedResult<std::optional<DictationResult>> result() const { return result_; }
    DictationRecorder& recorder() { return *recorder_; }

    // Also the retry from failed.
    QCoro::Task<void> start();
    QCoro::Task<void> stopAndTranscribe();
    QCoro::Task<void> cancel();
    void dispose();
    // Ends the level subscription (the editor's clean-up after a delivered result).
    void cancelLevelSubscription() { levelSubscription_.cancel(); }

    // A level from the recorder, in dBFS: -50 or less is an empty bar, 0 or more a full one.
    static double barLevel(double decibels);

  signals:
    void changed();

  private:
    void onLevel(double decibels);
    void fail(DictationNotice notice);
    void complete(std::optional<DictationResult> result);
    void notify();
    QCoro::Task<void> deleteRecording();

    std::shared_ptr<DictationRecorder> recorder_;
    std::shared_ptr<TranscriptionService> service_;
    DictationPhase phase_ = DictationPhase::starting;
    std::optional<DictationNotice> notice_;
    int elapsedMs_ = 0;
    QList<double> levels_;
    StopSignal stop_;
    LevelStream::Subscription levelSubscription_;
    runtime::SharedResult<std::optional<DictationResult>> result_;
    bool disposed_ = false;
    bool stopping_ = false;
};

}  // namespace pebbla::dictation
