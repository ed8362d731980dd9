/*
 * Ties the note editor to dictation in both directions: the view gets callbacks that query and
 * toggle the controller, and the controller gets a start path into the editor. Availability needs
 * that registration as well as the gate's consent. Gate and session signals then run the caller's
 * resync.
 */
#include "dictation/views/editor_dictation_wiring.h"

#include "board/views/note_editor_view.h"
#include "platform/runtime/boundary.h"

namespace pebbla::dictation {

bool editorDictationAvailable(const DictationGate& gate, const DictationController& controller) {
    return isDictationAvailable(gate.state()) && controller.hasStart();
}

void wireEditorDictationInputs(board::NoteEditorViewInputs& inputs, DictationGate& gate,
                               DictationController& controller) {
    // The callbacks outlive this call, so they hold guarded pointers: once the controller is gone,
    // both queries answer false and the toggle does nothing.
    QPointer<DictationGate> g(&gate);
    QPointer<DictationController> c(&controller);
    inputs.dictationAvailable = [g, c] { return g && c && editorDictationAvailable(*g, *c); };
    inputs.dictationRunning = [c] { return c && c->activeSession() != nullptr; };
    inputs.toggleDictation = [c] {
        if (c) runtime::startDetached(runtime::area::ditado, u"falha no ditado", c->toggle());
    };
}

EditorDictationRegistration::EditorDictationRegistration(EditorDictationServices services,
                                                         board::NoteEditorController& editor,
                                                         std::function<void(board::EditorField)> focusView,
                                                         std::function<void()> resync, QObject* parent)
    : QObject(parent),
      controller_(services.controller),
      port_(std::make_shared<NoteEditorDictationPort>(editor)) {
    // Set before registering, so the port is complete when it is handed over.
    port_->focusView = std::move(focusView);
    token_ = registerEditorDictation(services, port_);
    if (resync) {
        auto again = runtime::guarded(runtime::area::ditado, u"estado do ditado no editor", resync);
        connect(&services.gate, &DictationGate::stateChanged, this, again);
        connect(&services.controller, &DictationController::activeSessionChanged, this, again);
        // The signals report later changes only; this first run covers the current state.
        again();
    }
}

EditorDictationRegistration::~EditorDictationRegistration() {
    // The controller is held by plain reference, so it must outlive this object.
    controller_.removeStart(token_);
}

}  // namespace pebbla::dictation
