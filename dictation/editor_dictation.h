#pragma once

#include "dictation/dictation_controller.h"
#include "dictation/dictation_gate.h"
#include "dictation/dictation_session.h"
#include "dictation/transcript_inserter.h"

#include <qcoro/qcorotask.h>

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace pebbla::dictation {

class TranscriptionService;

enum class DictationTarget { title, content };

// What the start path needs of the open note editor.
class DictationEditorPort {
  public:
    virtual ~DictationEditorPort() = default;
    // The editor is still shown (not closed or disposed).
    virtual bool onScreen() const = 0;
    virtual bool ready() const = 0;
    virtual std::optional<qint64> noteId() const = 0;
    // The focused field, else the one focused last (content when neither had the focus yet).
    virtual DictationTarget targetField() const = 0;
    virtual TranscriptFieldValue fieldValue(DictationTarget field) const = 0;
    // Changes whenever the field's text is replaced from outside (another note loaded): a different value
    // means the kept selection no longer belongs to this text.
    virtual int textGeneration() const = 0;
    // Stores a new value as the user's own edit (it is saved like typing).
    virtual void setFieldValue(DictationTarget field, const TranscriptFieldValue& value) = 0;
    virtual void focusField(DictationTarget field) = 0;
};

// Shows the session to the user and answers its result, or none when dismissed.
class DictationPopoverPort {
  public:
    virtual ~DictationPopoverPort() = default;
    virtual QCoro::Task<std::optional<DictationResult>> show(
        std::shared_ptr<DictationSession> session, QStringList missingTools,
        std::function<void(DictationNotice)> privacyPage) = 0;
    // The provider problem dialog; its action runs openSettings.
    virtual QCoro::Task<void> showProviderProblem(AiClientErrorKind kind,
                                                  std::function<void()> openSettings) = 0;
};

// Shows nothing and answers the session's result when it comes: the popover's place until the real one
// exists, and what drives a dictation without a screen.
class ResultWaitingPopover final : public DictationPopoverPort {
  public:
    QCoro::Task<std::optional<DictationResult>> show(std::shared_ptr<DictationSession> session, QStringList,
                                                     std::function<void(DictationNotice)>) override;
    QCoro::Task<void> showProviderProblem(AiClientErrorKind kind,
                                          std::function<void()> openSettings) override;

    // What was asked of it, for whoever drives it.
    std::shared_ptr<DictationSession> shownSession() const { return shown_.lock(); }
    std::optional<AiClientErrorKind> lastProviderProblem() const { return lastProblem_; }

  private:
    std::weak_ptr<DictationSession> shown_;
    std::optional<AiClientErrorKind> lastProblem_;
};

// What the editor's start path works with (the registry's services).
struct EditorDictationServices {
    DictationController& controller;
    DictationGate& gate;
    std::function<std::shared_ptr<DictationRecorder>()> recorder;
    std::function<std::shared_ptr<TranscriptionService>()> transcription;
    DictationPopoverPort& popover;
    // Opens the system's microphone privacy page; windows = the Windows page.
    std::function<void(bool windows)> openMicrophonePrivacy;
};

// The editor's start path: checks, creates and starts the session, shows the popover, cleans up after it
// and inserts the transcript where the caret was. Runs through the controller's start function.
QCoro::Task<void> startDictation(EditorDictationServices services,
                                 std::shared_ptr<DictationEditorPort> editor);

// Registers the editor's start path with the controller while the editor is shown; the answer is the
// token that removes it again (only while it is still this editor's).
int registerEditorDictation(EditorDictationServices services, std::shared_ptr<DictationEditorPort> editor);

}  // namespace pebbla::dictation
