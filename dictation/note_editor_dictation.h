#pragma once

#include "board/editor/note_editor_controller.h"
#include "dictation/editor_dictation.h"

#include <QPointer>

#include <functional>

namespace pebbla::dictation {

// The note editor as the dictation start path sees it. The view sets `focusView` to move the keyboard
// focus into a field; without a view only the controller's focus record changes.
class NoteEditorDictationPort final : public DictationEditorPort {
  public:
    explicit NoteEditorDictationPort(board::NoteEditorController& editor) : editor_(&editor) {}

    bool onScreen() const override;
    bool ready() const override;
    std::optional<qint64> noteId() const override;
    DictationTarget targetField() const override;
    TranscriptFieldValue fieldValue(DictationTarget field) const override;
    int textGeneration() const override;
    void setFieldValue(DictationTarget field, const TranscriptFieldValue& value) override;
    void focusField(DictationTarget field) override;

    std::function<void(board::EditorField)> focusView;

  private:
    board::EditorText* text(DictationTarget field) const;
    QPointer<board::NoteEditorController> editor_;
};

}  // namespace pebbla::dictation
