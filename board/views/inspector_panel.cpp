/*
 * Keeps two child views stacked and decides which one is on top. Changes of the board, of the
 * commands and of the selection all end in sync(), which asks inspectorShowsSummary and switches
 * the stack. The summary is refreshed just before it is shown, while the editor gets no call from
 * here beyond being raised.
 */
#include "board/views/inspector_panel.h"

#include "board/board_pane_models.h"
#include "board/views/board_panels.h"
#include "platform/runtime/boundary.h"

#include <QStackedLayout>

namespace pebbla::board {

InspectorPanel::InspectorPanel(NoteEditorViewInputs editorInputs, QWidget* parent)
    : QWidget(parent), board_(editorInputs.board) {
    setObjectName(QStringLiteral("inspector"));
    // Taken out before editorInputs is moved into the editor, because the summary and the
    // connection below still need the commands.
    NoteCommandPort& commands = editorInputs.commands;
    editorInputs.newNoteKey = QStringLiteral("panel-new-note");
    editorInputs.leadingInset = 0;
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    editor_ = new NoteEditorView(std::move(editorInputs), this);
    summary_ = new SelectionSummaryPanel(board_, commands, this);
    stack_->addWidget(editor_);
    stack_->addWidget(summary_);
    connect(&board_, &BoardController::changed, this,
            runtime::guarded(runtime::area::mural, u"atualizar o painel lateral", [this] { sync(); }));
    connect(&commands, &NoteCommandPort::changed, this,
            runtime::guarded(runtime::area::mural, u"atualizar o resumo", [this] { sync(); }));
    sync();
}

bool InspectorPanel::showsSummary() const {
    return stack_->currentWidget() == summary_;
}

void InspectorPanel::sync() {
    // The selection listener follows the controller's selection.
    if (listening_ != &board_.selection()) {
        // Without this, a replaced selection set that is still alive would go on triggering
        // sync().
        if (selectionConnection_) disconnect(selectionConnection_);
        listening_ = &board_.selection();
        selectionConnection_ =
            connect(listening_, &SelectionSet::changed, this,
                    runtime::guarded(runtime::area::mural, u"seleção no painel lateral", [this] { sync(); }));
    }
    if (inspectorShowsSummary(board_)) {
        summary_->sync();
        stack_->setCurrentWidget(summary_);
    } else {
        stack_->setCurrentWidget(editor_);
    }
}

}  // namespace pebbla::board
