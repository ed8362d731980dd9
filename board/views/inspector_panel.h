#pragma once

#include "board/views/note_editor_view.h"

#include <QWidget>

class QStackedLayout;

namespace pebbla::board {

class SelectionSummaryPanel;

// The home window's right-hand pane: the note editor, or the summary of the selection while two or more
// notes are selected.
class InspectorPanel : public QWidget {
    Q_OBJECT
  public:
    // The editor's inputs as the shell gives them; the panel sets the element key of the empty state's
    // button ("panel-new-note") and no leading inset.
    InspectorPanel(NoteEditorViewInputs editorInputs, QWidget* parent = nullptr);

    void sync();
    NoteEditorView* editorView() const { return editor_; }
    SelectionSummaryPanel* summary() const { return summary_; }
    bool showsSummary() const;

  private:
    BoardController& board_;
    QStackedLayout* stack_;
    NoteEditorView* editor_;
    SelectionSummaryPanel* summary_;
    QPointer<SelectionSet> listening_;
    QMetaObject::Connection selectionConnection_;
};

}  // namespace pebbla::board
