/*
 * Runs one dictation as a small state machine: start asks for permission and opens the recorder,
 * onLevel feeds the bars, and stopAndTranscribe closes the file, sends it off and turns the answer
 * into a result or a notice. The two endings differ: fail leaves result_ open, so start can run
 * again, while complete settles it once and bars further runs. A cancel may arrive during a wait,
 * so the coroutines look at result_ again before they move the phase. stop_ carries that cancel
 * into the transcription call.
 */
#include "dictation/dictation_session.h"

#include "dictation/transcription_service.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log.h"
#include "platform/runtime/log_areas.h"

#include <algorithm>
#include <exception>

namespace pebbla::dictation {

QString memberName(DictationPhase phase) {
    switch (phase) {
        case DictationPhase::starting:
            return QStringLiteral("starting");
        case DictationPhase::recording:
            return QStringLiteral("recording");
        case DictationPhase::transcribing:
            return QStringLiteral("transcribing");
        case DictationPhase::finished:
            return QStringLiteral("finished");
        case DictationPhase::failed:
            return QStringLiteral("failed");
    }
    return {};
}

QString memberName(DictationNotice notice) {
    using N = DictationNotice;
    switch (notice) {
        case N::micDenied:
            return QStringLiteral("micDenied");
        case N::micBlocked:
            return QStringLiteral("micBlocked");
        case N::micNone:
            return QStringLiteral("micNone");
        case N::missingTools:
            return QStringLiteral("missingTools");
        case N::unsupported:
            return QStringLiteral("unsupported");
        case N::nothingHeard:
            return QStringLiteral("nothingHeard");
        case N::sttNotSupported:
            return QStringLiteral("sttNotSupported");
        case N::noConnection:
            return QStringLiteral("noConnection");
        case N::timedOut:
            return QStringLiteral("timedOut");
        case N::transcriptionFailed:
            return QStringLiteral("transcriptionFailed");
    }
    return {};
}

// permissionDenied becomes micBlocked, not micDenied: micDenied is kept for start, when
// hasPermission itself answers false.
DictationNotice noticeForProblem(DictationRecorderProblem problem) {
    switch (problem) {
        case DictationRecorderProblem::permissionDenied:
            return DictationNotice::micBlocked;
        case DictationRecorderProblem::noInputDevice:
            return DictationNotice::micNone;
        case DictationRecorderProblem::missingTools:
            return DictationNotice::missingTools;
        case DictationRecorderProblem::unsupported:
            return DictationNotice::unsupported;
    }
    // Reached only by a value outside the enumerators; start shows the same notice for a recorder
    // error of unknown type.
    return DictationNotice::micNone;
}

DictationSession::DictationSession(std::shared_ptr<DictationRecorder> recorder,
                                   std::shared_ptr<TranscriptionService> service)
    : recorder_(std::move(recorder)), service_(std::move(service)) {}

DictationSession::~DictationSession() = default;

// Maps -50..0 dBFS linearly onto 0..1: -25 gives 25/50 = 0.5, -60 gives -0.2 and is clamped to 0,
// +5 gives 1.1 and is clamped to 1.
double DictationSession::barLevel(double decibels) {
    return std::clamp((decibels + 50.0) / 50.0, 0.0, 1.0);
}

void DictationSession::notify() {
    if (!disposed_) emit changed();
}

void DictationSession::fail(DictationNotice notice) {
    // Phase and notice are both set before the signal, so a listener never sees failed with the
    // notice of an earlier run. result_ stays open, and its waiters go on waiting through a retry.
    phase_ = DictationPhase::failed;
    notice_ = notice;
    notify();
}

void DictationSession::complete(std::optional<DictationResult> result) {
    // The first outcome wins: a transcript that arrives after cancel has delivered none is dropped
    // here, without a second signal.
    if (result_.isDone()) return;
    phase_ = DictationPhase::finished;
    result_.setValue(std::move(result));
    notify();
}

// Logs a failed deletion instead of throwing, so it cannot replace the outcome of the
// transcription.
QCoro::Task<void> DictationSession::deleteRecording() {
    try {
        auto deleting = recorder_->deleteFile();
        co_await std::move(deleting);
    } catch (...) {
        runtime::logCurrentException(runtime::area::ditado, u"a gravação não foi apagada");
    }
}

QCoro::Task<void> DictationSession::start() {
    // A new session already has the phase starting, so that phase cannot be refused here; failed
    // passes too, which makes the retry possible.
    if (result_.isDone() || phase_ == DictationPhase::recording || phase_ == DictationPhase::transcribing)
        co_return;
    // Held in the coroutine frame, this keeps the session alive across the waits. It needs a
    // shared_ptr owner, or shared_from_this throws.
    const auto self = shared_from_this();
    elapsedMs_ = 0;
    levels_.clear();
    phase_ = DictationPhase::starting;
    notice_.reset();
    notify();

    auto asking = recorder_->hasPermission();
    const bool allowed = co_await std::move(asking);
    if (!allowed) {
        // fail does not look at result_ itself; without this test a cancel during the permission
        // request would turn from finished into failed.
        if (!result_.isDone()) fail(DictationNotice::micDenied);
        co_return;
    }
    if (result_.isDone()) co_return;

    std::optional<DictationRecorderProblem> problem;
    bool otherError = false;
    try {
        auto starting = recorder_->start();
        co_await std::move(starting);
    } catch (const DictationStartException& error) {
        problem = error.problem();
    } catch (...) {
        runtime::logFailure(runtime::area::ditado, u"o gravador não começou",
                            runtime::errorKindName(std::current_exception()));
        otherError = true;
    }
    if (problem || otherError) {
        if (!result_.isDone()) fail(problem ? noticeForProblem(*problem) : DictationNotice::micNone);
        co_return;
    }
    if (result_.isDone()) {
        // Cancelled while the recorder started: undo the start, file included.
        try {
            auto cancelling = recorder_->cancel();
            co_await std::move(cancelling);
        } catch (...) {
            runtime::logCurrentException(runtime::area::ditado, u"o gravador não parou");
        }
        co_return;
    }

    // The listener holds the session weakly, because the session owns the recorder and a strong
    // pointer stored in the recorder's listeners would close an ownership cycle.
    const std::weak_ptr<DictationSession> weak = self;
    levelSubscription_ = recorder_->levels([weak](double decibels) {
        if (const auto session = weak.lock()) session->onLevel(decibels);
    });
    phase_ = DictationPhase::recording;
    notify();
}

void DictationSession::onLevel(double decibels) {
    if (phase_ != DictationPhase::recording) return;
    // Elapsed time is counted in levels, not read from a clock: 30 levels make 3000 ms.
    elapsedMs_ += kLevelIntervalMs;
    // Only the newest kMaxLevels bars stay, 2.5 seconds' worth; the 26th level pushes out the
    // first.
    levels_.append(barLevel(decibels));
    while (levels_.size() > kMaxLevels) levels_.removeFirst();
    notify();
}

QCoro::Task<void> DictationSession::stopAndTranscribe() {
    // The phase remains recording while the recorder stops, so stopping_ is what turns away a
    // second call during that wait.
    if (phase_ != DictationPhase::recording || result_.isDone() || stopping_) co_return;
    const auto self = shared_from_this();
    stopping_ = true;
    levelSubscription_.cancel();

    std::optional<QString> path;
    try {
        auto stopping = recorder_->stop();
        path = co_await std::move(stopping);
    } catch (...) {
        // The flag must be cleared before the error goes on to the caller, or later calls would
        // return at the guard above.
        stopping_ = false;
        throw;
    }
    stopping_ = false;
    if (result_.isDone()) co_return;
    if (!path) {
        fail(DictationNotice::nothingHeard);
        co_return;
    }

    phase_ = DictationPhase::transcribing;
    notify();
    // After the try exactly one of text, kind and otherError is set. The handlers only note the
    // outcome, since co_await is not allowed inside a catch block and the deletion must still
    // follow.
    std::optional<QString> text;
    std::optional<AiClientErrorKind> kind;
    bool otherError = false;
    try {
        auto transcribing = service_->transcribe(*path, stop_);
        text = co_await std::move(transcribing);
    } catch (const AiClientException& error) {
        kind = error.kind();
    } catch (...) {
        runtime::logFailure(runtime::area::ditado, u"a transcrição falhou",
                            runtime::errorKindName(std::current_exception()));
        otherError = true;
    }
    // The recording never outlives its upload, whatever the answer.
    auto deleting = deleteRecording();
    co_await std::move(deleting);

    if (text) {
        // A transcript of blanks alone becomes an empty string and still counts as a result, not
        // as nothingHeard.
        complete(DictationResult{text->trimmed(), std::nullopt});
        co_return;
    }
    if (result_.isDone()) co_return;
    if (otherError || !kind) {
        fail(DictationNotice::transcriptionFailed);
        co_return;
    }
    switch (*kind) {
        // These three finish the session and hand the kind to the editor; the failures further
        // down leave it open for another start.
        case AiClientErrorKind::providerKeyRejected:
        case AiClientErrorKind::providerLimitReached:
        case AiClientErrorKind::noApiKey:
            complete(DictationResult{std::nullopt, *kind});
            break;
        case AiClientErrorKind::cancelled:
            complete(std::nullopt);
            break;
        case AiClientErrorKind::sttNotSupported:
            fail(DictationNotice::sttNotSupported);
            break;
        case AiClientErrorKind::noConnection:
            fail(DictationNotice::noConnection);
            break;
        case AiClientErrorKind::timedOut:
            fail(DictationNotice::timedOut);
            break;
        case AiClientErrorKind::requestFailed:
            fail(DictationNotice::transcriptionFailed);
            break;
    }
}

QCoro::Task<void> DictationSession::cancel() {
    if (result_.isDone()) co_return;
    const auto self = shared_from_this();
    // The signal fires and the result is delivered before the recorder is awaited, so waiters need
    // not wait for the recorder, and a suspended start or stopAndTranscribe finds the result done
    // when it resumes.
    stop_.fire();
    levelSubscription_.cancel();
    complete(std::nullopt);
    auto cancelling = recorder_->cancel();
    co_await std::move(cancelling);
}

void DictationSession::dispose() {
    // Set first, so nothing that the stop signal sets off can still emit changed. The result is
    // not settled here; only complete does that.
    disposed_ = true;
    stop_.fire();
    levelSubscription_.cancel();
    disconnect(this, &DictationSession::changed, nullptr, nullptr);
}

}  // namespace pebbla::dictation
