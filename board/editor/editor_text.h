#pragma once

#include <QString>

#include <functional>

namespace pebbla::board {

// A caret or selection in UTF-16 code units. Base is where it started, extent where it ends; either may
// be the larger. Negative offsets mean "no selection".
struct TextSelection {
    int base = -1;
    int extent = -1;

    static TextSelection collapsed(int offset) { return {offset, offset}; }
    bool isValid() const { return base >= 0 && extent >= 0; }
    int start() const { return base < extent ? base : extent; }
    int end() const { return base < extent ? extent : base; }
    bool operator==(const TextSelection&) const = default;
};

// The composing (input-method pre-edit) range; empty when none.
struct TextRange {
    int start = -1;
    int end = -1;
    bool isEmpty() const { return start < 0 || end <= start; }
    bool operator==(const TextRange&) const = default;
};

// One editable field of the editor: text, selection and composing range. The view writes what the user
// does into it; the controller replaces it from outside (a load, a remote change) without taking that for
// an edit.
class EditorText {
  public:
    const QString& text() const { return text_; }
    TextSelection selection() const { return selection_; }
    TextRange composing() const { return composing_; }

    // An edit or a selection change from the view; tells the controller.
    void setValue(QString text, TextSelection selection, TextRange composing = {});
    // The text typed or pasted as a whole, the caret at its end.
    void setText(QString text);
    void setSelection(TextSelection selection);

  private:
    friend class NoteEditorController;
    void replace(QString text, TextSelection selection);  // silent
    void changed();

    QString text_;
    TextSelection selection_ = TextSelection::collapsed(0);
    TextRange composing_;
    std::function<void()> listener_;
};

// Keeps a caret or selection stable when a text is changed from outside: offsets before the changed middle
// stay, offsets after it move with the end of the text, offsets inside it go to the end of the new middle.
// Never splits a surrogate pair.
TextSelection remapSelection(const QString& oldText, TextSelection oldSelection, const QString& newText);

}  // namespace pebbla::board
