/*
 * Runs one dictation for the open editor: it notes the caret's place, starts a session, awaits the
 * popover's answer, shuts the session down and only then inserts the transcript. The controller's
 * active session is the lock between runs, set before the first suspension and cleared in the
 * cleanup. An exception from the popover is held back until that cleanup is over. The editor is
 * asked again after the wait, because it may have closed or changed notes meanwhile.
 */
#include "dictation/editor_dictation.h"

#include "dictation/transcription_service.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log_areas.h"

#include <exception>

namespace pebbla::dictation {

QCoro::Task<std::optional<DictationResult>> ResultWaitingPopover::show(
    std::shared_ptr<DictationSession> session, QStringList, std::function<void(DictationNotice)>) {
    // A weak pointer: remembering the session here does not keep it alive once its run ends.
    shown_ = session;
    auto result = session->result();
    auto waiting = result.wait();
    std::optional<DictationResult> answer = co_await waiting;
    co_return answer;
}

QCoro::Task<void> ResultWaitingPopover::showProviderProblem(AiClientErrorKind kind, std::function<void()>) {
    lastProblem_ = kind;
    co_return;
}

QCoro::Task<void> startDictation(EditorDictationServices services,
                                 std::shared_ptr<DictationEditorPort> editor) {
    DictationController& controller = services.controller;
    if (!editor->ready() || controller.activeSession() || !isDictationAvailable(services.gate.state()))
        co_return;

    // These values are read before anything suspends; after the wait they decide whether the caret
    // remembered here still fits the text.
    const DictationTarget target = editor->targetField();
    const TranscriptFieldValue kept = editor->fieldValue(target);
    const std::optional<qint64> noteId = editor->noteId();
    const int generation = editor->textGeneration();
    const QStringList missingTools =
        services.gate.state().check ? services.gate.state().check->missingTools : QStringList();

    auto session = std::make_shared<DictationSession>(services.recorder(), services.transcription());
    controller.setActiveSession(session);
    runtime::startDetached(runtime::area::ditado, u"início da gravação", session->start());

    // None where the platform has no such page: the popover then leaves its button out.
    std::function<void(DictationNotice)> privacyPage;
    if (services.openMicrophonePrivacy)
        privacyPage = [open = services.openMicrophonePrivacy](DictationNotice notice) {
            open(notice == DictationNotice::micBlocked);
        };
    std::optional<DictationResult> result;
    std::exception_ptr showError;
    try {
        auto showing = services.popover.show(session, missingTools, privacyPage);
        result = co_await std::move(showing);
    } catch (...) {
        // A handler cannot contain co_await, so the exception is stored and the cleanup below runs
        // for success and failure alike.
        showError = std::current_exception();
    }

    // The popover has closed: nothing of this run may keep recording or leave a file.
    if (session->resultDelivered()) {
        session->cancelLevelSubscription();
        // The result has already been delivered, so a recorder that fails to stop is logged and
        // the insertion goes on.
        try {
            auto cancelling = session->recorder().cancel();
            co_await std::move(cancelling);
        } catch (...) {
            runtime::logCurrentException(runtime::area::ditado, u"o gravador não parou");
        }
    } else {
        auto cancelling = session->cancel();
        co_await std::move(cancelling);
    }
    if (controller.activeSession() == session) controller.setActiveSession(nullptr);
    session->dispose();
    if (showError) std::rethrow_exception(showError);

    if (!result || !editor->onScreen()) co_return;
    if (result->transcript && !result->transcript->isEmpty() && editor->ready()) {
        const bool sameText = editor->textGeneration() == generation;
        // Generation 3 before and after: the remembered selection is used. Generation 3, then 4
        // with the same note: the field's present selection is used. A changed generation and
        // another note: nothing is inserted.
        if (sameText || editor->noteId() == noteId) {
            TranscriptFieldValue value = editor->fieldValue(target);
            if (sameText) {
                value.selectionStart = kept.selectionStart;
                value.selectionEnd = kept.selectionEnd;
            }
            editor->setFieldValue(target, TranscriptInserter::insert(value, *result->transcript,
                                                                     target == DictationTarget::title));
            editor->focusField(target);
        }
    }
    if (result->providerProblem) {
        auto showing = services.popover.showProviderProblem(*result->providerProblem,
                                                            [&controller] { controller.openSettings(); });
        co_await std::move(showing);
    }
}

int registerEditorDictation(EditorDictationServices services, std::shared_ptr<DictationEditorPort> editor) {
    // The lambda holds the shared pointer, so the port lives at least as long as the registered
    // function.
    return services.controller.registerStart(
        [services, editor]() { return startDictation(services, editor); });
}

}  // namespace pebbla::dictation
