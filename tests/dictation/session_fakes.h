#pragma once

#include "dictation/dictation_recorder.h"
#include "dictation/editor_dictation.h"
#include "dictation/transcription_service.h"
#include "platform/runtime/named_error.h"
#include "platform/runtime/shared_result.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

namespace pebbla::test {

class ScriptedFailure : public runtime::NamedError {
  public:
    QString typeName() const override { return QStringLiteral("ScriptedFailure"); }
};

// A recorder whose every answer the test scripts. A step given a hold waits until the test releases it,
// so a test can act while the session waits there.
class FakeRecorder final : public dictation::DictationRecorder {
  public:
    dictation::RecorderCheck checkAnswer;
    bool permission = true;
    std::optional<dictation::DictationRecorderProblem> startProblem;
    bool startFailsOtherwise = false;
    bool stopFails = false;
    std::optional<QString> stopAnswer = QStringLiteral("/run/user/1/pebbla_dictation/stt_1.m4a");

    std::optional<runtime::SharedResult<void>> checkHold, permissionHold, startHold, stopHold;

    int checks = 0, permissionAsks = 0, starts = 0, stops = 0, cancels = 0, deletions = 0;
    // The session's elapsed time and level count when it asked for permission (set by the test's probe).
    std::function<void()> onPermissionAsked;

    QCoro::Task<dictation::RecorderCheck> check() override {
        ++checks;
        if (checkHold) co_await checkHold->wait();
        // Copies: GCC 12 moves from a member named by co_return.
        const dictation::RecorderCheck answer = checkAnswer;
        co_return answer;
    }
    QCoro::Task<bool> hasPermission() override {
        ++permissionAsks;
        if (onPermissionAsked) onPermissionAsked();
        if (permissionHold) co_await permissionHold->wait();
        const bool allowed = permission;
        co_return allowed;
    }
    QCoro::Task<void> start() override {
        ++starts;
        if (startHold) co_await startHold->wait();
        if (startProblem) throw dictation::DictationStartException(*startProblem);
        if (startFailsOtherwise) throw ScriptedFailure();
    }
    QCoro::Task<std::optional<QString>> stop() override {
        ++stops;
        if (stopHold) co_await stopHold->wait();
        if (stopFails) throw ScriptedFailure();
        const std::optional<QString> answer = stopAnswer;
        co_return answer;
    }
    QCoro::Task<void> cancel() override {
        ++cancels;
        co_return;
    }
    QCoro::Task<void> deleteFile() override {
        ++deletions;
        co_return;
    }
    dictation::LevelStream::Subscription levels(std::function<void(double)> listener) override {
        return stream.listen(std::move(listener));
    }
    QCoro::Task<void> release() override { co_return; }

    dictation::LevelStream stream;
};

// A transcription service that answers as scripted; with `holdUntilStopped` it waits for the stop
// signal and then fails as an aborted upload does.
class FakeTranscription final : public dictation::TranscriptionService {
  public:
    using dictation::TranscriptionService::TranscriptionService;

    std::optional<QString> answer = QStringLiteral("hello");
    std::optional<dictation::AiClientErrorKind> failure;
    bool failsOtherwise = false;
    bool holdUntilStopped = false;
    QStringList transcribedPaths;

    QCoro::Task<QString> transcribe(QString filePath, dictation::StopSignal stop) override {
        transcribedPaths << filePath;
        if (holdUntilStopped) {
            runtime::SharedResult<void> stopped;
            stop.onFire([stopped]() mutable { stopped.setValue(); });
            co_await stopped.wait();
            throw dictation::AiClientException(dictation::AiClientErrorKind::cancelled);
        }
        if (failure) throw dictation::AiClientException(*failure);
        if (failsOtherwise) throw ScriptedFailure();
        const QString text = answer.value_or(QString());
        co_return text;
    }
};

// The editor as the start path sees it, with fields the test sets.
class FakeEditor final : public dictation::DictationEditorPort {
  public:
    bool shown = true;
    bool isReady = true;
    std::optional<qint64> note = 7;
    dictation::DictationTarget target = dictation::DictationTarget::content;
    dictation::TranscriptFieldValue title, content;
    int generation = 1;
    std::optional<dictation::DictationTarget> focused;

    bool onScreen() const override { return shown; }
    bool ready() const override { return isReady; }
    std::optional<qint64> noteId() const override { return note; }
    dictation::DictationTarget targetField() const override { return target; }
    dictation::TranscriptFieldValue fieldValue(dictation::DictationTarget field) const override {
        return field == dictation::DictationTarget::title ? title : content;
    }
    int textGeneration() const override { return generation; }
    void setFieldValue(dictation::DictationTarget field,
                       const dictation::TranscriptFieldValue& value) override {
        (field == dictation::DictationTarget::title ? title : content) = value;
    }
    void focusField(dictation::DictationTarget field) override { focused = field; }
};

}  // namespace pebbla::test
