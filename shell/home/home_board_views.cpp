/*
 * Builds the board's side of the home window: sidebar, board, editor and selection summary, each
 * wired to the inputs of the call. The widgets share one command port, made on first use, so their
 * note actions run through the same object. Widgets go to the parent handed in, while the port
 * belongs to the factory itself. The board and editor are returned with guarded pointers or
 * callbacks for the caller to steer them by.
 */
#include "board/actions/note_actions.h"
#include "board/board_controller.h"
#include "board/dialogs/editor_tags_field.h"
#include "board/editor/note_editor_controller.h"
#include "board/views/board_panels.h"
#include "board/views/board_view.h"
#include "board/views/home_sidebar.h"
#include "board/views/note_actions_port.h"
#include "board/views/note_editor_view.h"

#include <QLineEdit>
#include <QTextEdit>
#include "kits/varnholt/fields/vh_search_field.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log_areas.h"
#include "shell/home/home_views.h"

namespace pebbla::shell {

namespace {

class BoardHomeViews final : public HomeViews {
  public:
    explicit BoardHomeViews(BoardHomeViewServices services) : services_(std::move(services)) {}

    QWidget* createSidebar(const HomeViewInputs& inputs, QWidget* parent) override {
        // The card is optional: without a factory for it the sidebar is built with a null card.
        QWidget* card = inputs.accountCard ? inputs.accountCard(parent) : nullptr;
        return new board::HomeSidebar(&inputs.window, inputs.board, port(inputs), card, parent);
    }

    HomeBoardView createBoard(const HomeViewInputs& inputs, QWidget* leading, QWidget* parent) override {
        auto* view = new board::BoardView(
            board::BoardViewInputs{
                inputs.board, port(inputs), inputs.clock, {leading}, &inputs.window, inputs.newNote},
            parent);
        // The sign-in callback is handed over only while signed out. The setter returned below
        // applies the same rule to later changes.
        view->setAccount(inputs.signedIn, inputs.signedIn ? std::function<void()>() : inputs.signIn);
        view->setOnPrivateCardOpened(inputs.openPrivateNote);
        // The callbacks in the result can be called after the view is deleted. The QPointer is
        // null by then, so they do nothing.
        const QPointer<board::BoardView> board(view);
        return HomeBoardView{view, view->searchField(), view->boardFocusNode(),
                             [board](bool signedIn, std::function<void()> signIn) {
                                 if (board)
                                     board->setAccount(signedIn, signedIn ? nullptr : std::move(signIn));
                             },
                             [board](bool running) {
                                 if (board) board->setFirstDownload(running);
                             }};
    }

    HomeEditorView createEditor(const HomeViewInputs& inputs, bool fullWidth, int leadingInset,
                                QWidget* parent) override {
        board::NoteEditorViewInputs editor{inputs.editor, inputs.board, port(inputs), inputs.clock};
        editor.newNote = inputs.newNote;
        editor.leaveEditor = inputs.leaveEditor;
        // The inspector's empty state names its button; the full-width editor has none of its own.
        if (!fullWidth) editor.newNoteKey = QStringLiteral("panel-new-note");
        editor.window = &inputs.window;
        editor.leadingInset = leadingInset;
        editor.toasts = services_.toasts;
        editor.clipboard = inputs.clipboard;
        editor.openPrivateNote = inputs.openPrivateNote;
        editor.dictationAvailable = inputs.dictationAvailable;
        editor.dictationRunning = inputs.dictationRunning;
        editor.toggleDictation = inputs.toggleDictation;
        // The popover reads the tags when it opens, so a tag made since the last one is offered.
        editor.tagsField = [&board = inputs.board, &notes = inputs.editor, &actions = inputs.noteActions](
                               const brisquel::BqRoute&, QWidget* place) -> QWidget* {
            // The board, the editor controller and the note actions are held by reference, so they
            // must live for as long as the editor can call this.
            return board::makeEditorTagsField(notes, board.tagsByName(), actions.tagCreator(), place);
        };
        auto* view = new board::NoteEditorView(std::move(editor), parent);
        // Both fields go out as QPointers, so a caller that keeps them sees null once the editor
        // is gone.
        return HomeEditorView{view, QPointer<QWidget>(view->titleField()),
                              QPointer<QWidget>(view->contentField())};
    }

    QWidget* createSelectionSummary(const HomeViewInputs& inputs, QWidget* parent) override {
        auto* summary = new board::SelectionSummaryPanel(inputs.board, port(inputs), parent);
        summary->setObjectName(QStringLiteral("selection-summary"));
        // The panel is also the connection's context object. Deleting it ends the connection, so
        // the lambda's raw pointer is not used afterwards.
        QObject::connect(
            &inputs.board.selection(), &board::SelectionSet::changed, summary,
            runtime::guarded(runtime::area::janela.toString(), QStringLiteral("falha ao mostrar a seleção"),
                             [summary] { summary->sync(); }));
        // The signal reports later changes only, so a selection that already exists is shown by
        // this first call.
        summary->sync();
        return summary;
    }

  private:
    // One port for every view of the window: it runs the window's note actions with the context of the
    // widget that asked.
    board::NoteCommandPort& port(const HomeViewInputs& inputs) {
        // Only the first call reads the inputs here. Later calls get the same port, so they must
        // come with the same note actions, board and command context.
        if (!port_) {
            // Four of the services are dereferenced here, so they must be set before the first
            // view is made.
            port_ = std::make_unique<board::NoteActionsPort>(board::NoteActionsPortServices{
                inputs.noteActions, inputs.board, *services_.privateReveal, *services_.privateAccess,
                *services_.tags, *services_.deleteTag, inputs.commandContext});
        }
        return *port_;
    }

    // Declared before the port, so the port is destroyed first, while the services it was built
    // from are still here.
    BoardHomeViewServices services_;
    std::unique_ptr<board::NoteActionsPort> port_;
};

}  // namespace

std::unique_ptr<HomeViews> makeBoardHomeViews(BoardHomeViewServices services) {
    return std::make_unique<BoardHomeViews>(std::move(services));
}

}  // namespace pebbla::shell
