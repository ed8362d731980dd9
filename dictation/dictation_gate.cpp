/*
 * Works out whether dictation can be offered and tells listeners through stateChanged. A refresh
 * starts run(), which awaits evaluate(), answers the shared result and then starts one more round
 * if another refresh came in meanwhile. The gate may be destroyed during a wait, so the coroutines
 * check a QPointer before touching it again.
 */
#include "dictation/dictation_gate.h"

#include "dictation/transcription_service.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log.h"
#include "platform/runtime/log_areas.h"

#include <QPointer>

namespace pebbla::dictation {

bool isDictationAvailable(const DictationGateState& state) {
    return state.available && state.check && state.check->ready();
}

DictationGate::DictationGate(std::function<std::shared_ptr<TranscriptionService>()> transcription,
                             std::function<std::shared_ptr<DictationRecorder>()> recorder, QObject* parent)
    : QObject(parent), transcription_(std::move(transcription)), recorder_(std::move(recorder)) {}

runtime::SharedResult<DictationGateState> DictationGate::refresh() {
    if (pending_) {
        runAgain_ = true;
        return *pending_;
    }
    runtime::SharedResult<DictationGateState> result;
    // Set before run() is called, because the task starts at once and may finish without waiting.
    // Setting it afterwards would leave a finished evaluation pending for good.
    pending_ = result;
    runtime::startDetached(runtime::area::ditado, u"portão", run(QPointer<DictationGate>(this), result));
    return result;
}

QCoro::Task<void> DictationGate::run(QPointer<DictationGate> gate,
                                     runtime::SharedResult<DictationGateState> result) {
    auto evaluating = gate->evaluate();
    const DictationGateState state = co_await std::move(evaluating);
    // Answered before the gate is checked, so those waiting get their state even when the gate is
    // gone.
    result.setValue(state);
    if (!gate) co_return;
    // Cleared before the repeat; otherwise refresh() would only set runAgain_ again and start
    // nothing.
    gate->pending_.reset();
    if (gate->runAgain_) {
        gate->runAgain_ = false;
        gate->refresh();
    }
}

QCoro::Task<DictationGateState> DictationGate::evaluate() {
    const QPointer<DictationGate> self(this);
    // Copies: the gate may go while the evaluation waits.
    const auto recorderSource = recorder_;
    DictationGateState state;
    try {
        const auto transcription = transcription_();
        auto readingPrefs = transcription->resolver().readPrefs();
        const AiProviderPrefs prefs = co_await std::move(readingPrefs);
        bool available = false;
        if (prefs.dictationEnabled) {
            auto resolving = transcription->resolver().resolve();
            const std::optional<AiProvider> provider = co_await std::move(resolving);
            available = provider.has_value();
        }
        state.available = available;
        // Switched off or without a provider, the recorder is never asked.
        if (available) {
            const auto recorder = recorderSource();
            auto checking = recorder->check();
            state.check = co_await std::move(checking);
        }
    } catch (...) {
        runtime::logFailure(runtime::area::ditado, u"o portão não foi lido",
                            runtime::errorKindName(std::current_exception()));
        // Drops a half-filled state, such as available already set when the recorder's check
        // threw.
        state = DictationGateState{};
    }
    if (self) self->publish(state);
    co_return state;
}

void DictationGate::publish(DictationGateState state) {
    state_ = std::move(state);
    emit stateChanged();
}

}  // namespace pebbla::dictation
