/*
 * Answers the dictation start path from the note editor controller and carries the new text and
 * focus back to it. The controller is held by a QPointer, which becomes null when it is destroyed,
 * so each query has an answer without an editor, such as no note id or an empty field value, and
 * each change then does nothing.
 */
#include "dictation/note_editor_dictation.h"

#include "platform/runtime/boundary.h"
#include "platform/runtime/log_areas.h"

namespace pebbla::dictation {

namespace {
board::EditorField editorField(DictationTarget field) {
    return field == DictationTarget::title ? board::EditorField::title : board::EditorField::content;
}
}  // namespace

bool NoteEditorDictationPort::onScreen() const {
    return editor_ && !editor_->disposed();
}

bool NoteEditorDictationPort::ready() const {
    // onScreen() comes first, so status() is not called on a missing or disposed editor.
    return onScreen() && editor_->status() == board::NoteEditorStatus::ready;
}

std::optional<qint64> NoteEditorDictationPort::noteId() const {
    return editor_ ? editor_->noteId() : std::nullopt;
}

DictationTarget NoteEditorDictationPort::targetField() const {
    // The view reports every focus gain, so the field focused last is the focused one when either is.
    if (!editor_) return DictationTarget::content;
    return editor_->lastFocusedField() == board::EditorField::title ? DictationTarget::title
                                                                    : DictationTarget::content;
}

board::EditorText* NoteEditorDictationPort::text(DictationTarget field) const {
    if (!editor_) return nullptr;
    return field == DictationTarget::title ? &editor_->titleText() : &editor_->contentText();
}

TranscriptFieldValue NoteEditorDictationPort::fieldValue(DictationTarget field) const {
    const board::EditorText* value = text(field);
    if (!value) return {};
    TranscriptFieldValue result;
    result.text = value->text();
    const board::TextSelection selection = value->selection();
    // Without a valid selection both offsets stay -1, which makes TranscriptInserter append at the
    // end of the text.
    if (selection.isValid()) {
        result.selectionStart = selection.start();
        result.selectionEnd = selection.end();
    }
    result.composingStart = value->composing().start;
    result.composingEnd = value->composing().end;
    return result;
}

int NoteEditorDictationPort::textGeneration() const {
    return editor_ ? editor_->textGeneration() : -1;
}

void NoteEditorDictationPort::setFieldValue(DictationTarget field, const TranscriptFieldValue& value) {
    board::EditorText* target = text(field);
    if (!target) return;
    // The composing offsets are not passed on: only the text and the selection reach the editor.
    target->setValue(value.text, board::TextSelection{value.selectionStart, value.selectionEnd});
}

void NoteEditorDictationPort::focusField(DictationTarget field) {
    if (!editor_) return;
    // The controller is told first and in every case, so its focus record does not depend on a
    // view being attached.
    editor_->fieldFocused(editorField(field));
    if (focusView)
        runtime::runGuarded(runtime::area::ditado, u"foco do campo", [&] { focusView(editorField(field)); });
}

}  // namespace pebbla::dictation
