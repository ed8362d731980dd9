#pragma once

#include "dictation/dictation_recorder.h"
#include "platform/runtime/shared_result.h"

#include <qcoro/qcorotask.h>

#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace pebbla::dictation {

class TranscriptionService;

struct DictationGateState {
    bool available = false;
    std::optional<RecorderCheck> check;  // only when available
    friend bool operator==(const DictationGateState&, const DictationGateState&) = default;
};

// Whether the editor offers dictation: its button, menu item, shortcut and a start all ask this.
bool isDictationAvailable(const DictationGateState& state);

// Decides whether dictation is offered, from the settings and the recorder's readiness check. One
// evaluation at a time: refreshes asked for during one share its result and make exactly one more.
class DictationGate : public QObject {
    Q_OBJECT

  public:
    DictationGate(std::function<std::shared_ptr<TranscriptionService>()> transcription,
                  std::function<std::shared_ptr<DictationRecorder>()> recorder, QObject* parent = nullptr);

    const DictationGateState& state() const { return state_; }
    bool evaluating() const { return pending_.has_value(); }
    // The evaluation in progress (a new one when none is).
    runtime::SharedResult<DictationGateState> refresh();
    // Publishes and answers the state; never fails (an error reads as not available, logged).
    QCoro::Task<DictationGateState> evaluate();

  signals:
    void stateChanged();

  private:
    static QCoro::Task<void> run(QPointer<DictationGate> gate,
                                 runtime::SharedResult<DictationGateState> result);
    void publish(DictationGateState state);

    std::function<std::shared_ptr<TranscriptionService>()> transcription_;
    std::function<std::shared_ptr<DictationRecorder>()> recorder_;
    DictationGateState state_;
    std::optional<runtime::SharedResult<DictationGateState>> pending_;
    bool runAgain_ = false;
};

}  // namespace pebbla::dictation
