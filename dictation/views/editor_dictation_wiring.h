#pragma once

#include "dictation/editor_dictation.h"
#include "dictation/note_editor_dictation.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace pebbla::board {
struct NoteEditorViewInputs;
}

namespace pebbla::dictation {

// Whether the editor offers dictation now: the gate allows it and an editor's start path is registered.
bool editorDictationAvailable(const DictationGate& gate, const DictationController& controller);

// The editor view's dictation inputs over the real controller and gate: available, running, and the
// toggle (the button, the more-menu item) that runs the controller's toggle.
void wireEditorDictationInputs(board::NoteEditorViewInputs& inputs, DictationGate& gate,
                               DictationController& controller);

// Registers the note editor's start path with the controller for as long as this object lives (the
// editor view owns it), and resyncs the view whenever the gate or the active session changes.
class EditorDictationRegistration : public QObject {
    Q_OBJECT
  public:
    EditorDictationRegistration(EditorDictationServices services, board::NoteEditorController& editor,
                                std::function<void(board::EditorField)> focusView,
                                std::function<void()> resync, QObject* parent);
    ~EditorDictationRegistration() override;

    std::shared_ptr<NoteEditorDictationPort> port() const { return port_; }

  private:
    DictationController& controller_;
    std::shared_ptr<NoteEditorDictationPort> port_;
    int token_ = 0;
};

}  // namespace pebbla::dictation
