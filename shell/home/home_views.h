#pragma once

#include "board/actions/command_context.h"
#include "board/board_values.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace pebbla::board {
class BoardController;
class NoteActions;
class NoteEditorController;
class PrivateNotesAccessPort;
class PrivateReveal;
}  // namespace pebbla::board

namespace pebbla::data {
class DeleteTagUseCase;
class TagRepository;
}  // namespace pebbla::data

namespace pebbla::runtime {
class Clock;
class Scheduler;
}  // namespace pebbla::runtime

namespace pebbla::varnholt {
class VhToastQueue;
class VhWindow;
}  // namespace pebbla::varnholt

namespace pebbla::shell {

class ClipboardService;

// What the views of the home window are built from: the window's controllers and the commands they
// offer themselves (New Note on the empty board and in the editor, leaving the editor by Escape).
struct HomeViewInputs {
    board::BoardController& board;
    board::NoteEditorController& editor;
    board::NoteActions& noteActions;
    varnholt::VhWindow& window;
    runtime::Clock& clock;
    runtime::Scheduler& scheduler;
    std::function<void()> newNote;
    std::function<void()> leaveEditor;
    // A section chosen in the sidebar (the window then gives the board the keyboard focus).
    std::function<void(const board::MuralSection&)> showSection;
    // Opens the sign-in; empty while an account is signed in or signing in is not offered.
    std::function<void()> signIn;
    bool signedIn = false;
    // The context a widget's note commands show their dialogs and toasts in.
    std::function<board::CommandContextPtr(QWidget*)> commandContext;
    // Dictation: whether it can start now, whether one runs, and the editor's toggle.
    std::function<bool()> dictationAvailable;
    std::function<bool()> dictationRunning;
    std::function<void()> toggleDictation;
    // The account card at the foot of the sidebar, built under `parent`; none leaves the foot empty.
    std::function<QWidget*(QWidget* parent)> accountCard;
    // Asks for access to one private note and shows it in the editor when granted (the masked face's
    // Show, and a private card opened while private notes are hidden).
    std::function<void(qint64 noteId)> openPrivateNote;
    // Where the editor's notices copy their texts to; none: they copy nothing.
    ClipboardService* clipboard = nullptr;
};

// The board view and the two controls in it that the window's commands focus.
struct HomeBoardView {
    QWidget* view = nullptr;
    QPointer<QWidget> searchField;
    QPointer<QWidget> grid;
    // Tells the board whether an account is signed in, and how to sign in while none is; none: the view
    // shows no account.
    std::function<void(bool signedIn, std::function<void()> signIn)> setAccount;
    // Tells the board whether the first download of the account's notes runs; none: the view shows none.
    std::function<void(bool running)> setFirstDownload;
};

// The editor view and its two text fields, whose focus survives switching to and from full width.
struct HomeEditorView {
    QWidget* view = nullptr;
    QPointer<QWidget> titleField;
    QPointer<QWidget> contentField;
};

// Builds the panes of the home window. The board and editor views live in their own library; the window
// knows them only through this, so it runs (and is tested) with whichever set is linked.
// Each view is created under `parent`, so it finds the window's texts and theme from the start.
class HomeViews {
  public:
    virtual ~HomeViews() = default;
    // The tag sidebar.
    virtual QWidget* createSidebar(const HomeViewInputs& inputs, QWidget* parent) = 0;
    // The board with its toolbar; `leading` (the sidebar toggle, owned by the view from then on) goes
    // first in the toolbar.
    virtual HomeBoardView createBoard(const HomeViewInputs& inputs, QWidget* leading, QWidget* parent) = 0;
    // The note editor: in the inspector pane, or full width over the board with a leading inset.
    virtual HomeEditorView createEditor(const HomeViewInputs& inputs, bool fullWidth, int leadingInset,
                                        QWidget* parent) = 0;
    // The inspector's summary while two or more notes are selected.
    virtual QWidget* createSelectionSummary(const HomeViewInputs& inputs, QWidget* parent) = 0;
};

// Plain views that let the window work until the real board and editor views are linked: the sections
// and tags in the sidebar, a search field and a list of the notes on show, and a title and text field
// bound to the editor.
std::unique_ptr<HomeViews> makePlaceholderHomeViews();

// What the board views need beyond the window's controllers: the privacy access and the tag services of
// the sidebar's menu, and the toasts the editor's copy actions show.
struct BoardHomeViewServices {
    std::shared_ptr<board::PrivateReveal> privateReveal;
    std::shared_ptr<board::PrivateNotesAccessPort> privateAccess;
    std::shared_ptr<data::TagRepository> tags;
    std::shared_ptr<data::DeleteTagUseCase> deleteTag;
    varnholt::VhToastQueue* toasts = nullptr;
};

// The program's views: the post-it board with its toolbar, search and status strip, the tag sidebar, the
// note editor and the selection summary.
std::unique_ptr<HomeViews> makeBoardHomeViews(BoardHomeViewServices services);

}  // namespace pebbla::shell
