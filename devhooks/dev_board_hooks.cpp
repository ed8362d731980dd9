/*
 * Registers developer commands that drive the board and the note editor of a running window and
 * answer in JSON. The handlers are coroutines: they find the current shell, act through its
 * controllers, let the work settle and a frame or more pass, and then answer, often with the
 * snapshot built by boardState or editorState. The window may go while a handler waits, so the
 * shell is held in a QPointer or looked up again and tested after waits. The measuring commands
 * add stopwatch times and frame statistics. Apart from the first-frame time that registerBoard's
 * frame callback records for "bench", state lives in the controllers and not here.
 */
#include "board/actions/note_actions.h"
#include "board/board_controller.h"
#include "board/editor/note_editor_controller.h"
#include "board/private_reveal.h"
#include "data/repositories.h"
#include "data/use_cases.h"
#include "devhooks/dev_frames.h"
#include "devhooks/dev_harness.h"
#include "devhooks/dev_hook_support.h"
#include "devhooks/dev_keys.h"
#include "devhooks/dev_paths.h"
#include "kits/varnholt/input/vh_keys.h"
#include "kits/varnholt/overlays/vh_toasts.h"
#include "kits/varnholt/window/vh_window.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log_areas.h"
#include "platform/runtime/scheduler.h"
#include "platform/runtime/shared_result.h"
#include "settings/backup_import.h"
#include "settings/private_notes_access.h"
#include "shell/clipboard_service.h"
#include "shell/close_guards.h"
#include "shell/home/home_window_shell.h"
#include "shell/host_channels.h"
#include "shell/service_registry.h"
#include "shell/startup_sequence.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>

namespace pebbla::devhooks {

using namespace std::chrono_literals;

namespace {

// May answer null, so callers test the result. It is asked again at each use and not cached,
// because the current window can change or go between two commands, or during one.
shell::HomeWindowShell* home() {
    return shell::HomeWindowShell::current();
}

// Copies the pinned cards and appends the others, so positions count the pinned ones first: with 2
// pinned and 3 other cards, index 2 is the first unpinned one. The "openIndex" and "firstUids" of
// boardState, and the card that "bench" picks, rest on this order. The result is a vector of its
// own, so callers may change the selection while they walk it.
std::vector<data::NoteSummaryPtr> visibleCards(const board::BoardController& board) {
    std::vector<data::NoteSummaryPtr> cards = board.pinnedCards();
    cards.insert(cards.end(), board.otherCards().begin(), board.otherCards().end());
    return cards;
}

// Gives JSON null both for no id and for an id that is not found. With searchLists, an id that
// noteById() does not find is also sought in the full trash and active lists; boardState asks for
// that for the open note, but not for the focused one.
DevJson uidOf(const board::BoardController& board, std::optional<qint64> id, bool searchLists) {
    if (!id) return nullptr;
    if (const auto card = board.noteById(*id)) return card->uid.toString().toStdString();
    if (searchLists) {
        // Either list may be null, hence the test before the walk. The trash is searched first,
        // and an id in neither list falls through to null.
        for (const auto& list : {board.trash(), board.active()}) {
            if (!list) continue;
            for (const auto& card : list->cards)
                if (card->id == *id) return card->uid.toString().toStdString();
        }
    }
    return nullptr;
}

// These strings are what callers of the "status" key compare with, so changing one changes the
// answer format. The switch has no default label, which lets a compiler with switch warnings point
// out a status added later.
const char* devStatusName(board::NoteEditorStatus status) {
    switch (status) {
        case board::NoteEditorStatus::none:
            return "none";
        case board::NoteEditorStatus::loading:
            return "loading";
        case board::NoteEditorStatus::ready:
            return "ready";
        case board::NoteEditorStatus::masked:
            return "masked";
        case board::NoteEditorStatus::inTrash:
            return "inTrash";
        case board::NoteEditorStatus::trashedElsewhere:
            return "trashedElsewhere";
        case board::NoteEditorStatus::deletedElsewhere:
            return "deletedElsewhere";
        case board::NoteEditorStatus::failed:
            return "failed";
    }
    // Reached only for a value outside the enumerators above.
    return "none";
}

// Outer whitespace does not count as a difference: "Milk " equals "Milk", while "a  b" and "a b"
// still differ. Equal strings are settled by the first test, without making trimmed copies.
bool sameTrimmed(const QString& a, const QString& b) {
    return a == b || a.trimmed() == b.trimmed();
}

// The typed insertion through the field's own editing entry, as a person's typing: the selection (or
// the end, without one) is replaced and the caret ends after the text.
bool typeInto(QWidget* field, const QString& text) {
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        if (!line->hasSelectedText() && line->cursorPosition() < 0) line->end(false);
        // insert() replaces the selected text and obeys the field's validator and maximum length,
        // so fewer characters may arrive than were given. That is why the hooks report the field's
        // length beside the typed length.
        line->insert(text);
        return true;
    }
    if (auto* edit = qobject_cast<QTextEdit*>(field)) {
        // textCursor() hands out a copy, so the caret moved by the insertion has to be given back
        // with setTextCursor().
        QTextCursor cursor = edit->textCursor();
        cursor.insertText(text);
        edit->setTextCursor(cursor);
        return true;
    }
    return false;
}

// Counts UTF-16 units, not visible characters: an emoji outside the basic plane counts as 2. In a
// QTextEdit a paragraph break counts as 1. A widget of another kind gives 0.
int fieldLength(QWidget* field) {
    if (auto* line = qobject_cast<QLineEdit*>(field)) return int(line->text().size());
    if (auto* edit = qobject_cast<QTextEdit*>(field)) return int(edit->toPlainText().size());
    return 0;
}

// Keeps what follows the last dot: "A.b.c" becomes "c". Without a dot, lastIndexOf() gives -1 and
// the text comes back unchanged.
QString memberName(const QString& qualified) {
    const qsizetype dot = qualified.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 ? qualified.mid(dot + 1) : qualified;
}

// Walks the accessibility tree depth first and appends the non-empty names, a parent's before
// those of its children. An invisible node ends the walk of its branch, so names below it are not
// collected either.
void collectLabels(QAccessibleInterface* node, QStringList& labels, int depth) {
    // The order of the tests matters: the pointer comes before isValid(), and that before state().
    // The depth limit bounds the recursion; with the root at 0, nodes down to depth 64 are read.
    if (!node || !node->isValid() || depth > 64 || node->state().invisible) return;
    const QString label = node->text(QAccessible::Name);
    if (!label.isEmpty()) labels.push_back(label);
    const int count = node->childCount();
    for (int i = 0; i < count; ++i) collectLabels(node->child(i), labels, depth + 1);
}

// Turns assistive technology on for as long as the hook looks, also when it fails on the way.
class AccessibilityOn {
  public:
    // The former state is taken in the initializer, before the body switches accessibility on; the
    // other way round the destructor would restore "on" whatever it was before.
    AccessibilityOn() : was_(QAccessible::isActive()) { QAccessible::setActive(true); }
    ~AccessibilityOn() { QAccessible::setActive(was_); }

  private:
    bool was_;
};

// The board's focus node may be the scroll area itself or a widget around it. Null means that no
// area can be named, and the "scroll" command then answers with an error.
QAbstractScrollArea* boardScroll(shell::HomeWindowShell& shell) {
    QWidget* grid = shell.boardFocusNode();
    if (!grid) return nullptr;
    if (auto* area = qobject_cast<QAbstractScrollArea*>(grid)) return area;
    const auto areas = grid->findChildren<QAbstractScrollArea*>();
    // Only a single area inside is unambiguous. With none or with two, null is given and no guess
    // is made about which one scrolls the cards.
    return areas.size() == 1 ? areas.front() : nullptr;
}

// Build and raster times are split into two lists and ranked apart, so the worst build and the
// worst raster may come from different frames. The keys are written into the caller's reply and
// replace keys of the same name.
void addStats(DevJson& reply, const std::vector<FrameTiming>& timings) {
    std::vector<qint64> build, raster;
    for (const auto& t : timings) {
        build.push_back(t.buildUs);
        raster.push_back(t.rasterUs);
    }
    const DurationStats b = durationStats(build);
    const DurationStats r = durationStats(raster);
    reply["worstBuildUs"] = b.worst;
    reply["p99BuildUs"] = b.p99;
    reply["medianBuildUs"] = b.median;
    reply["worstRasterUs"] = r.worst;
    reply["p99RasterUs"] = r.p99;
    reply["medianRasterUs"] = r.median;
    reply["buildOver16_7"] = b.over16_7;
    reply["rasterOver16_7"] = r.over16_7;
}

QWidget* mainWindowOf(const WindowHookContext& window) {
    return window.mainWindow;
}

// The tag change of act "tags": the board's tags whose uid follows a "+" are added, those after a "-"
// removed; parts of one character, bare uids and uids of no tag are skipped.
board::TagSetChange tagChangeOf(const board::BoardController& board, const QString& argument) {
    board::TagSetChange change;
    // For "+u1,-u2,u3" the tag with uid u1 is added, the one with u2 removed and u3 skipped. An
    // empty argument splits into one empty part, which is skipped too and leaves the change empty.
    for (const QString& part : argument.split(QLatin1Char(','))) {
        // The size test has to come first, since part[0] may not be read on an empty part.
        if (part.size() < 2 || (part[0] != QLatin1Char('+') && part[0] != QLatin1Char('-'))) continue;
        const QString uid = part.mid(1);
        for (const auto& tag : board.tagsByName()) {
            if (tag.uid != uid) continue;
            (part[0] == QLatin1Char('+') ? change.added : change.removed).push_back(tag.id);
            break;
        }
    }
    return change;
}

// Waits for `task` or for `limit`, whichever ends first; the task runs on by itself when the time wins.
QCoro::Task<void> endedOrAfter(QCoro::Task<void> task, std::chrono::milliseconds limit) {
    // One result shared by the running task, the timer and this coroutine; the copies passed on
    // refer to the same state. A task that ends after the limit sets it a second time, so the code
    // relies on a second setValue() being harmless.
    runtime::SharedResult<> ended;
    // The task and the result are passed as parameters and not captured. Coroutine parameters live
    // in the coroutine's own frame, while captures live in the lambda object, a temporary that is
    // gone when this statement ends, though the detached work may go on long after it.
    runtime::startDetached(runtime::area::prova.toString(), QStringLiteral("ação do mural"),
                           [](QCoro::Task<void> running, runtime::SharedResult<> done) -> QCoro::Task<void> {
                               try {
                                   co_await std::move(running);
                               } catch (...) {
                                   // The waiter is released before the exception goes on;
                                   // otherwise a task that failed early would hold the hook until
                                   // the limit. The exception itself goes to the detached runner
                                   // and does not reach whoever awaits endedOrAfter.
                                   done.setValue();
                                   throw;
                               }
                               done.setValue();
                           }(std::move(task), ended));
    runtime::TimerHandle timer =
        runtime::systemScheduler().singleShot(limit, [ended]() mutable { ended.setValue(); });
    co_await ended;
    // When the task ended first, this takes back the timer that is still pending.
    timer.cancel();
}

// Runs a board command, waits for the next painted frame and answers the milliseconds that took; then
// waits until the board is idle. None when the window went meanwhile.
QCoro::Task<std::optional<qint64>> timedBoardCommand(
    QPointer<shell::HomeWindowShell> shell, QWidget* top,
    std::function<QCoro::Task<void>(shell::HomeWindowShell&)> command) {
    QElapsedTimer stopwatch;
    stopwatch.start();
    {
        // The shell is dereferenced without a test here, so callers must pass a live one; the
        // tests below cover only what happens during the waits.
        auto running = command(*shell);
        co_await std::move(running);
    }
    co_await nextFrame(top);
    // Read before the wait for idle, so follow-up work is not counted: a command of 40 ms, a frame
    // 12 ms later and 300 ms until idle give 52, not 352.
    const qint64 elapsed = stopwatch.elapsed();
    if (!shell) co_return std::nullopt;
    {
        auto idle = waitBoardIdle(shell);
        co_await std::move(idle);
    }
    if (!shell) co_return std::nullopt;
    co_return elapsed;
}

// The text-editing selectors of the Apple text system, run as our fields' own editing commands. The
// names are taken with or without their trailing colon.
bool performSelector(QWidget* field, QString name) {
    // One colon at most is cut, so "moveLeft:" and "moveLeft" find the same entry.
    if (name.endsWith(QLatin1Char(':'))) name.chop(1);
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        // Built once, at the first call for a QLineEdit, and kept. A single line has no entries
        // for moving up or down or for a new line, so those names count as unknown here.
        static const std::map<QString, std::function<void(QLineEdit&)>> commands = {
            {QStringLiteral("deleteBackward"), [](QLineEdit& f) { f.backspace(); }},
            {QStringLiteral("deleteForward"), [](QLineEdit& f) { f.del(); }},
            {QStringLiteral("deleteWordBackward"),
             [](QLineEdit& f) {
                 if (!f.hasSelectedText()) f.cursorWordBackward(true);
                 f.del();
             }},
            {QStringLiteral("deleteWordForward"),
             [](QLineEdit& f) {
                 // With a selection, just that selection is deleted; without one, the word ahead
                 // is selected first. del() then removes whatever is selected.
                 if (!f.hasSelectedText()) f.cursorWordForward(true);
                 f.del();
             }},
            {QStringLiteral("deleteToBeginningOfLine"),
             [](QLineEdit& f) {
                 f.home(true);
                 f.del();
             }},
            {QStringLiteral("deleteToEndOfLine"),
             [](QLineEdit& f) {
                 // end(true) selects from the caret to the end and del() removes that: with the
                 // caret at 2 in "abcdef", "ab" remains.
                 f.end(true);
                 f.del();
             }},
            {QStringLiteral("moveLeft"), [](QLineEdit& f) { f.cursorBackward(false); }},
            {QStringLiteral("moveRight"), [](QLineEdit& f) { f.cursorForward(false); }},
            {QStringLiteral("moveLeftAndModifySelection"), [](QLineEdit& f) { f.cursorBackward(true); }},
            {QStringLiteral("moveRightAndModifySelection"), [](QLineEdit& f) { f.cursorForward(true); }},
            {QStringLiteral("moveWordLeft"), [](QLineEdit& f) { f.cursorWordBackward(false); }},
            {QStringLiteral("moveWordRight"), [](QLineEdit& f) { f.cursorWordForward(false); }},
            {QStringLiteral("moveToBeginningOfLine"), [](QLineEdit& f) { f.home(false); }},
            {QStringLiteral("moveToEndOfLine"), [](QLineEdit& f) { f.end(false); }},
            {QStringLiteral("moveToBeginningOfDocument"), [](QLineEdit& f) { f.home(false); }},
            {QStringLiteral("moveToEndOfDocument"), [](QLineEdit& f) { f.end(false); }},
            {QStringLiteral("selectAll"), [](QLineEdit& f) { f.selectAll(); }},
            {QStringLiteral("undo"), [](QLineEdit& f) { f.undo(); }},
            {QStringLiteral("redo"), [](QLineEdit& f) { f.redo(); }},
        };
        const auto command = commands.find(name);
        // An unknown name leaves the field untouched and is told to the caller by false.
        if (command == commands.end()) return false;
        command->second(*line);
        return true;
    }
    auto* edit = qobject_cast<QTextEdit*>(field);
    if (!edit) return false;
    using Op = QTextCursor::MoveOperation;
    // One row of the table for multi-line fields. "select" keeps the anchor in place while the
    // caret moves, and "remove" then deletes what lies between them. A row with "remove" therefore
    // needs "select" too: without a selection there would be nothing to delete.
    struct Move {
        Op op;
        bool select;
        bool remove;
    };
    // The line operations stop at the edge of the line as it is wrapped on screen, while the block
    // operations go to the edge of the whole paragraph; in a long wrapped paragraph the two land
    // in different places.
    static const std::map<QString, Move> moves = {
        {QStringLiteral("deleteBackward"), {Op::PreviousCharacter, true, true}},
        {QStringLiteral("deleteForward"), {Op::NextCharacter, true, true}},
        {QStringLiteral("deleteWordBackward"), {Op::PreviousWord, true, true}},
        {QStringLiteral("deleteWordForward"), {Op::NextWord, true, true}},
        {QStringLiteral("deleteToBeginningOfLine"), {Op::StartOfLine, true, true}},
        {QStringLiteral("deleteToEndOfLine"), {Op::EndOfLine, true, true}},
        {QStringLiteral("moveLeft"), {Op::Left, false, false}},
        {QStringLiteral("moveRight"), {Op::Right, false, false}},
        {QStringLiteral("moveUp"), {Op::Up, false, false}},
        {QStringLiteral("moveDown"), {Op::Down, false, false}},
        {QStringLiteral("moveLeftAndModifySelection"), {Op::Left, true, false}},
        {QStringLiteral("moveRightAndModifySelection"), {Op::Right, true, false}},
        {QStringLiteral("moveUpAndModifySelection"), {Op::Up, true, false}},
        {QStringLiteral("moveDownAndModifySelection"), {Op::Down, true, false}},
        {QStringLiteral("moveWordLeft"), {Op::PreviousWord, false, false}},
        {QStringLiteral("moveWordRight"), {Op::NextWord, false, false}},
        {QStringLiteral("moveToBeginningOfLine"), {Op::StartOfLine, false, false}},
        {QStringLiteral("moveToEndOfLine"), {Op::EndOfLine, false, false}},
        {QStringLiteral("moveToBeginningOfParagraph"), {Op::StartOfBlock, false, false}},
        {QStringLiteral("moveToEndOfParagraph"), {Op::EndOfBlock, false, false}},
        {QStringLiteral("moveToBeginningOfDocument"), {Op::Start, false, false}},
        {QStringLiteral("moveToEndOfDocument"), {Op::End, false, false}},
    };
    // These names are not caret movements, so they are handled before the table is consulted.
    // Placed after the lookup they would be rejected as unknown.
    if (name == QStringLiteral("selectAll")) {
        edit->selectAll();
        return true;
    }
    if (name == QStringLiteral("undo") || name == QStringLiteral("redo")) {
        name == QStringLiteral("undo") ? edit->undo() : edit->redo();
        return true;
    }
    if (name == QStringLiteral("insertNewline")) {
        // insertText() turns the line feed into a new paragraph and replaces the selection, if
        // there is one.
        edit->textCursor().insertText(QStringLiteral("\n"));
        return true;
    }
    const auto move = moves.find(name);
    if (move == moves.end()) return false;
    QTextCursor cursor = edit->textCursor();
    const bool selected = cursor.hasSelection();
    // A delete with text already selected skips the movement, which would otherwise change the
    // range. In "abcd" with "bc" selected, deleteBackward leaves "ad". With no selection and the
    // caret at 3, the caret goes to 2 with the anchor at 3, and "c" is removed.
    if (!(move->second.remove && selected))
        cursor.movePosition(move->second.op,
                            move->second.select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    // When the caret could not move, as with deleteBackward at the start of the document, the
    // selection is empty and this does nothing.
    if (move->second.remove) cursor.removeSelectedText();
    // The cursor is a copy, so the field shows the new caret or selection only after this call.
    edit->setTextCursor(cursor);
    return true;
}

QString fieldText(QWidget* field) {
    if (auto* line = qobject_cast<QLineEdit*>(field)) return line->text();
    if (auto* edit = qobject_cast<QTextEdit*>(field)) return edit->toPlainText();
    return {};
}

// Answers the pair anchor, caret, so the direction of the selection can be read from it. Without a
// selection both are the caret: [4, 4] for a caret at 4.
DevJson fieldSelection(QWidget* field) {
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        if (!line->hasSelectedText()) return DevJson::array({line->cursorPosition(), line->cursorPosition()});
        // A QLineEdit gives only the ordered bounds, so the direction is worked out from the
        // caret. Bounds 2 and 5 with the caret at 2 give [5, 2]; with the caret at 5 they give [2,
        // 5].
        const int start = line->selectionStart();
        const int end = line->selectionEnd();
        // The caret is the extent: it sits at the start after a selection made backwards.
        return line->cursorPosition() == start ? DevJson::array({end, start}) : DevJson::array({start, end});
    }
    if (auto* edit = qobject_cast<QTextEdit*>(field)) {
        const QTextCursor cursor = edit->textCursor();
        // A QTextCursor keeps anchor and position apart, so the direction needs no working out
        // here.
        return DevJson::array({cursor.anchor(), cursor.position()});
    }
    // The pair -1, -1 tells that the widget is no text field; a real caret is never negative.
    return DevJson::array({-1, -1});
}

}  // namespace

// The snapshot mixes two sources: "mural", "pinned" and "tags" count the whole active list, while
// "visible", "visiblePinned" and "masked" count the cards now shown. In the trash or under a
// search the two therefore differ. Lists that are not there yet count as 0.
DevJson boardState(const board::BoardController& board) {
    const auto cards = visibleCards(board);
    const bool revealed = board.privateNotesShown();
    // Counts the private cards among those shown, and stays 0 while private notes are revealed.
    int masked = 0;
    for (const auto& card : cards)
        if (card->isPrivate && !revealed) ++masked;
    int pinned = 0;
    const int mural = board.active() ? int(board.active()->cards.size()) : 0;
    if (board.active())
        for (const auto& card : board.active()->cards)
            if (card->isPinned) ++pinned;
    // The open note is known to the editor and not to the board passed in, so the current shell is
    // asked. With no shell, or with the editor at status none, "open" and "openIndex" are null.
    const auto* shell = home();
    std::optional<qint64> open;
    if (shell && shell->editor().status() != board::NoteEditorStatus::none) open = shell->editor().noteId();

    DevJson state = DevJson::object();
    // Loaded for automation means the whole board, not a first page of it.
    state["loaded"] = board.loaded() && board.complete();
    state["section"] = board.section().isTrash() ? "trash" : board.section().isTag() ? "tag" : "mural";
    // Tells only whether a search is active, not what is searched for.
    state["query"] = !board.searchText().isEmpty();
    state["mural"] = mural;
    state["pinned"] = pinned;
    state["trash"] = board.trash() ? int(board.trash()->cards.size()) : 0;
    state["tags"] = board.active() ? int(board.active()->tagsById.size()) : 0;
    state["visible"] = int(cards.size());
    state["visiblePinned"] = int(board.pinnedCards().size());
    state["masked"] = masked;
    state["selected"] = board.selection().count();
    state["focused"] = uidOf(board, board.focusedId(), false);
    // The open note need not be among the shown cards, so the full lists are searched as well.
    state["open"] = uidOf(board, open, true);
    if (open) {
        // -1 means that a note is open but not among the shown cards, which differs from null for
        // no open note. With 2 pinned cards, an open first unpinned card gives 2.
        int index = -1;
        for (std::size_t i = 0; i < cards.size(); ++i)
            if (cards[i]->id == *open) {
                index = int(i);
                break;
            }
        state["openIndex"] = index;
    } else {
        state["openIndex"] = nullptr;
    }
    state["revealed"] = revealed;
    state["list"] = board.expandedView();
    state["tagsVisible"] = board.tagsVisible();
    DevJson first = DevJson::array();
    // At most the first 12 uids, in the order shown; with fewer cards the array is shorter.
    for (std::size_t i = 0; i < cards.size() && i < 12; ++i)
        first.push_back(cards[i]->uid.toString().toStdString());
    state["firstUids"] = std::move(first);
    return state;
}

// Describes the editor without giving away the note: title and content appear only as lengths. The
// editor is passed in, while the current shell is looked up just to compare the focus with its two
// fields.
DevJson editorState(const board::NoteEditorController& editor) {
    const auto status = editor.status();
    const QString title = editor.titleText().text();
    const QString content = editor.contentText().text();
    // Worked out here from the fields and the last saved pair. It stays false in statuses other
    // than ready and trashedElsewhere.
    bool pending = false;
    if (status == board::NoteEditorStatus::ready || status == board::NoteEditorStatus::trashedElsewhere) {
        // Nothing has been saved yet, so there is no pair to compare with: any text beyond
        // whitespace counts as pending, and an empty new note does not.
        if (!editor.savedPair()) {
            pending = !title.trimmed().isEmpty() || !content.trimmed().isEmpty();
        } else {
            // With "Milk" saved, "Milk " in the field is not pending and "Milk 2" is. Either of
            // the two fields is enough.
            pending = !sameTrimmed(title, editor.savedPair()->title) ||
                      !sameTrimmed(content, editor.savedPair()->content);
        }
    }
    auto* shell = home();
    QWidget* focus = QApplication::focusWidget();
    DevJson state = DevJson::object();
    state["status"] = devStatusName(status);
    state["noteId"] = editor.noteId() ? DevJson(*editor.noteId()) : DevJson(nullptr);
    // A ready editor without a note id holds a note that has not been given one yet.
    state["isNew"] = status == board::NoteEditorStatus::ready && !editor.noteId();
    state["save"] = board::saveStateName(editor.saveState()).toStdString();
    state["showSaving"] = editor.savingShown();
    state["editedNow"] = editor.savedRecently();
    state["emptyWarning"] = editor.emptyHint();
    state["pending"] = pending;
    state["titleLength"] = int(title.size());
    state["contentLength"] = int(content.size());
    state["color"] = editor.colour().toStorageText().toStdString();
    state["tags"] = int(editor.tagIds().size());
    state["pinned"] = editor.pinned();
    state["private"] = editor.isPrivate();
    state["notice"] = editor.notice().has_value();
    // The notice and the device name inside it are both optional. "notice" tells whether there is
    // one, so a null "noticeDevice" can mean no notice or a notice without a name.
    state["noticeDevice"] = editor.notice() && editor.notice()->deviceName
                                ? DevJson(editor.notice()->deviceName->toStdString())
                                : DevJson(nullptr);
    state["elsewhereDevice"] =
        editor.elsewhereDevice() ? DevJson(editor.elsewhereDevice()->toStdString()) : DevJson(nullptr);
    state["textScale"] = editor.textScale();
    state["fieldsRevision"] = editor.textGeneration();
    // The shell is tested before it is dereferenced. The test of the focus matters as well: with
    // nothing focused, a null focus would equal a null field and count as focused.
    state["titleFocused"] = shell && focus && focus == titleField(*shell);
    state["contentFocused"] = shell && focus && focus == contentField(*shell);
    state["focus"] = nullptr;
    const auto selection = editor.contentText().selection();
    // Base first and extent second, the same order that fieldSelection uses.
    state["selection"] = DevJson::array({selection.base, selection.extent});
    return state;
}

namespace DevServiceExtensions {

// Handlers that need the window context capture the shared pointer by value, so the context lives
// as long as those handlers do.
void registerBoard(DevExtensionRegistry& registry, std::shared_ptr<WindowHookContext> window) {
    // Runs after frames and records the launch time of the first one that finds the board loaded.
    // Until then it finds no loaded board and leaves the value empty; "bench" later reports it as
    // "openToMuralMs".
    FrameMonitor::instance().setAfterFrame([] {
        // Once set, the value is kept, so later frames cost no more than this test.
        if (firstBoardFrameMicros()) return;
        const auto* shell = home();
        // loaded() is enough here, while boardState also asks for complete(). Nanoseconds become
        // microseconds: 1,234,567,000 ns are stored as 1,234,567, and "bench" shows them as 1234
        // ms.
        if (shell && shell->board().loaded())
            firstBoardFrameMicros() = shell::launchStopwatch().nsecsElapsed() / 1000;
    });

    // Imports a backup file in two steps, a preview that yields a plan and the application of that
    // plan. Like the other handlers with captures, it reads them through the lambda object after
    // it has been suspended, so the registry must keep the handler alive while it runs.
    registry.registerDev(QStringLiteral("seed"), [window](DevParams params) -> QCoro::Task<DevReply> {
        QElapsedTimer stopwatch;
        stopwatch.start();
        // The path is judged against the data folder before the file is touched, and what is
        // opened is the resolved path, not the parameter as given. A refusal carries the
        // resolver's reason back to the caller.
        const AllowedDevPath allowed =
            resolveAllowedDevPath(textParam(params, QStringLiteral("json")), window->dataFolder);
        if (!allowed.allowed()) co_return DevReply::refuse(allowed.refusal);
        QFile file(allowed.path);
        if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("the seed file cannot be read");
        auto& services = *window->services;
        settings::ImportRequest request;
        request.utf8 = file.readAll();
        request.inBackground = false;
        const auto previewer = services.resolve<settings::PreviewBackupImport>();
        auto previewing = previewer->call(std::move(request));
        settings::ImportPreview preview = co_await std::move(previewing);
        // No plan means that nothing is applied. The rejection is optional too, in which case the
        // message ends after its colon.
        if (!preview.plan) {
            const QString kind =
                preview.rejection ? memberName(sync::toString(*preview.rejection)) : QString();
            co_return DevReply::refuse(QStringLiteral("o arquivo foi recusado: ") + kind);
        }
        // The stopwatch is not restarted, so "totalMs" contains this time: a preview of 200 ms, an
        // import of 700 ms and a reload of 100 ms give 200 and 1000.
        const qint64 previewMs = stopwatch.elapsed();
        const auto apply = services.resolve<settings::ApplyBackupImport>();
        const auto keepAwake = services.resolve<shell::KeepAwakeBridge>();
        // The plan is moved out of the preview, which must not be used for it again. The import
        // runs inside runKeepingAwake for its whole length.
        auto applying = keepAwake->runKeepingAwake(apply->call(std::move(*preview.plan)));
        const settings::ImportCounts counts = co_await std::move(applying);
        // The shell is looked up only now, as the window may have changed during the import. With
        // a window the board is reread before the answer; without one the counts are still
        // answered.
        if (QPointer<shell::HomeWindowShell> shell(home()); shell) co_await shell->board().reload();
        DevJson reply = DevJson::object();
        reply["created"] = counts.notesCreated;
        reply["updated"] = counts.notesUpdated;
        reply["tags"] = counts.tagsCreated;
        reply["previewMs"] = previewMs;
        reply["totalMs"] = stopwatch.elapsed();
        co_return DevReply::json(std::move(reply));
    });

    // Sets the selection of the board. "clear" goes before "all", and "all" before the list of
    // uids, so only one of them takes effect.
    registry.registerDev(QStringLiteral("select"), [](DevParams params) -> QCoro::Task<DevReply> {
        auto* shell = home();
        if (!shell) co_return DevReply::refuse(QStringLiteral("sem o mural"));
        auto& board = shell->board();
        auto& selection = board.selection();
        if (flagParam(params, QStringLiteral("clear"))) {
            selection.clear();
        } else if (flagParam(params, QStringLiteral("all"))) {
            selection.selectAll();
        } else {
            QStringList uids = listParam(params, QStringLiteral("uids"));
            uids.removeAll(QString());
            // The listed cards replace the former selection. When no uid matches a selectable
            // card, the selection ends up empty.
            selection.clear();
            board::SelectionSet::IdSet chosen;
            // Walks the shown cards, so the order is that of the board and not that of the list.
            // The set grows with each match: for uids C and A on a board A, B, C, first {A} is set
            // and then {A, C}, with C as the last card named.
            for (const auto& card : visibleCards(board)) {
                if (!uids.contains(card->uid) || !selection.isSelectable(card->id)) continue;
                chosen.insert(card->id);
                selection.setSelection(chosen, card->id, card->id);
            }
        }
        co_await waitFrames(1);
        // The pointer taken before the wait is not used again; the window may have gone or been
        // replaced while the frame was awaited.
        if (!home()) co_return DevReply::refuse(QStringLiteral("sem o mural"));
        co_return DevReply::json(boardState(home()->board()));
    });

    // Changes nothing: it waits until the board is idle and answers its state, so a script can use
    // it to synchronise.
    registry.registerDev(QStringLiteral("mural"), [](DevParams) -> QCoro::Task<DevReply> {
        auto* shell = home();
        if (!shell) co_return DevReply::refuse(QStringLiteral("sem o mural"));
        QPointer<shell::HomeWindowShell> alive(shell);
        auto idle = waitBoardIdle(shell);
        co_await std::move(idle);
        if (!alive) co_return DevReply::refuse(QStringLiteral("sem o mural"));
        co_return DevReply::json(boardState(alive->board()));
    });

    // Runs one named board action and answers the board's state after it. The action name may
    // carry an argument after "=", and the commands act on the context taken from the shell at the
    // start.
    registry.registerDev(QStringLiteral("act"), [window](DevParams params) -> QCoro::Task<DevReply> {
        QPointer<shell::HomeWindowShell> shell(home());
        if (!shell) co_return DevReply::refuse(QStringLiteral("sem o mural"));
        QString name = textParam(params, QStringLiteral("name"));
        QString argument;
        // Only the first "=" splits: "section=tag:u7" gives "section" and "tag:u7", and
        // "search=a=b" searches for "a=b". Without "=" the argument stays empty.
        if (const qsizetype eq = name.indexOf(QLatin1Char('=')); eq >= 0) {
            argument = name.mid(eq + 1);
            name = name.left(eq);
        }
        // These references belong to the shell and are used only to start the action. After it,
        // the answer goes through the QPointer again, since the window may have gone during the
        // wait.
        auto& board = shell->board();
        auto& actions = shell->noteActions();
        auto context = shell->commandContext();
        QElapsedTimer stopwatch;
        stopwatch.start();
        if (name == QStringLiteral("pin")) {
            co_await actions.togglePin(context);
        } else if (name == QStringLiteral("color")) {
            co_await actions.changeColour(context, data::PostItColor::parse(argument));
        } else if (name == QStringLiteral("tags")) {
            co_await actions.editTags(context, tagChangeOf(board, argument));
        } else if (name == QStringLiteral("private")) {
            // The command may wait on a question or the system's prompt: the hook goes on after 3 s.
            auto toggling = actions.togglePrivate(context);
            // A toggle that ends after 200 ms lets the hook go on at 200 ms; one still waiting on
            // an answer lets it go on at 3000 ms, and the answer then shows the board as it is by
            // then.
            auto racing = endedOrAfter(std::move(toggling), 3000ms);
            co_await std::move(racing);
        } else if (name == QStringLiteral("reveal")) {
            const auto access = window->services->resolve<settings::PrivateNotesAccess>();
            auto asking = access->requestShow(QStringLiteral("prova"));
            (void)(co_await std::move(asking));
        } else if (name == QStringLiteral("hide")) {
            window->services->resolve<board::PrivateReveal>()->hide();
        } else if (name == QStringLiteral("copy")) {
            co_await actions.copyText(context);
        } else if (name == QStringLiteral("trash")) {
            co_await actions.moveToTrash(context);
        } else if (name == QStringLiteral("restore")) {
            co_await actions.restore(context);
        } else if (name == QStringLiteral("deleteForever")) {
            co_await actions.deleteForever(context, true);
        } else if (name == QStringLiteral("emptyTrash")) {
            co_await actions.emptyTrash(context, true);
        } else if (name == QStringLiteral("undo")) {
            co_await actions.undoLast(context);
        } else if (name == QStringLiteral("section")) {
            if (argument == QStringLiteral("trash")) {
                board.showSection(board::MuralSection::trash());
            } else if (argument.startsWith(QStringLiteral("tag:"))) {
                const QString uid = argument.mid(4);
                // The caller names tags by uid, while the section needs the numeric id. An unknown
                // uid throws before the section is changed.
                std::optional<qint64> tagId;
                for (const auto& tag : board.tagsByName())
                    if (tag.uid == uid) tagId = tag.id;
                if (!tagId) throw std::invalid_argument("unknown tag");
                board.showSection(board::MuralSection::tag(*tagId));
            } else {
                // Any other argument leads to the main board, an empty one included.
                board.showSection(board::MuralSection::mural());
            }
        } else if (name == QStringLiteral("search")) {
            board.setSearchQuery(argument);
        } else if (name == QStringLiteral("list") || name == QStringLiteral("grid")) {
            // Two names for one switch: "list" turns the expanded view on and "grid" turns it off.
            board.setExpandedView(name == QStringLiteral("list"));
        } else if (name == QStringLiteral("open")) {
            // Only the cards now shown are searched, so a note hidden by the section or by a
            // search is refused.
            std::optional<qint64> id;
            for (const auto& card : visibleCards(board))
                if (card->uid == argument) id = card->id;
            if (!id) co_return DevReply::refuse(QStringLiteral("sem o cartão"));
            // Selection and focus are set together to open a note, and "close" clears the same
            // two.
            board.selection().selectOnly(*id);
            board.focusNote(*id);
        } else if (name == QStringLiteral("close")) {
            board.selection().clear();
            board.clearFocus();
        } else {
            co_return DevReply::refuse(QStringLiteral("ação desconhecida"));
        }
        if (!shell) co_return DevReply::refuse(QStringLiteral("sem o mural"));
        // First the board comes to rest, then one frame passes. Both fall within "ms", which is
        // therefore longer than the action alone.
        auto idle = waitBoardIdle(shell);
        co_await std::move(idle);
        co_await waitFrames(1);
        if (!shell) co_return DevReply::refuse(QStringLiteral("sem o mural"));
        DevJson reply = DevJson::object();
        reply["ms"] = stopwatch.elapsed();
        reply["undo"] = shell->noteActions().pendingUndo() != nullptr;
        // A named copy: items() only refers to the object it walks.
        const DevJson state = boardState(shell->board());
        // The state is laid flat beside "ms" and "undo". A key of boardState with one of these two
        // names would overwrite it, so new keys there must avoid them.
        for (const auto& [key, value] : state.items()) reply[key] = value;
        co_return DevReply::json(std::move(reply));
    });

    // Reads the names that the window exposes to assistive technology and tells whether text of
    // masked private notes appears among them. The hidden texts are gathered from the board as
    // fragments and sought in the collected labels.
    registry.registerDev(QStringLiteral("semantics"), [window](DevParams params) -> QCoro::Task<DevReply> {
        QPointer<shell::HomeWindowShell> shell(home());
        if (!shell) co_return DevReply::refuse(QStringLiteral("sem o mural"));
        // Lives in the coroutine's frame, so accessibility stays on across the waits and is put
        // back on the early returns as well. The frame awaited next passes with it switched on.
        AccessibilityOn on;
        co_await nextFrame(mainWindowOf(*window));
        if (!shell) co_return DevReply::refuse(QStringLiteral("sem o mural"));
        QStringList labels;
        if (QWidget* root = mainWindowOf(*window))
            collectLabels(QAccessible::queryAccessibleInterface(root), labels, 0);
        auto& board = shell->board();
        const auto& editor = shell->editor();
        // A private note open in a ready editor has its text in the fields, so finding it among
        // the labels is no leak. Its id is kept to leave it out of the fragments.
        std::optional<qint64> openNote;
        if (editor.status() == board::NoteEditorStatus::ready && editor.isPrivate())
            openNote = editor.noteId();
        const bool hidden = !board.privateNotesShown();
        QStringList fragments;
        int maskedVisible = 0;
        for (const auto& card : visibleCards(board)) {
            if (!card->isPrivate || !hidden) continue;
            // Counted before the open note is skipped, so that note is part of "maskedVisible"
            // though its text is not searched for.
            ++maskedVisible;
            if (openNote && card->id == *openNote) continue;
            const QString title = card->title.trimmed();
            // Very short texts would match unrelated labels by chance, so a title needs at least 4
            // characters and a content at least 7. Of the content only the first 24 characters are
            // sought, so a label that holds just its beginning is found too.
            if (title.size() > 3) fragments.push_back(title);
            const QString content = card->preview.toString().trimmed();
            if (content.size() > 6) fragments.push_back(content.left(24));
        }
        const QString maskedLabel = textParam(params, QStringLiteral("maskedLabel"));
        int maskedNodes = 0;
        bool leaked = false;
        DevJson sample = DevJson::array();
        const long long sampleSize = intParam(params, QStringLiteral("sample"), 0);
        for (const QString& label : labels) {
            if (!maskedLabel.isEmpty() && label.startsWith(maskedLabel)) ++maskedNodes;
            // A label counts when it contains a fragment anywhere, with the same case.
            const bool holds = std::any_of(fragments.begin(), fragments.end(),
                                           [&](const QString& f) { return label.contains(f); });
            leaked = leaked || holds;
            // Labels that hold a fragment are left out of the sample, so the answer does not
            // repeat the text it found. Longer labels are cut to 90 characters plus an ellipsis.
            if (!holds && sampleSize > 0 && qsizetype(sample.size()) < sampleSize)
                sample.push_back(toStd(label.size() > 90 ? label.left(90) + QChar(0x2026) : label));
        }
        DevJson reply = DevJson::object();
        reply["labels"] = int(labels.size());
        // Null tells that no label was given to look for, which differs from 0 for a label that
        // was not found.
        reply["maskedNodes"] = maskedLabel.isEmpty() ? DevJson(nullptr) : DevJson(maskedNodes);
        reply["maskedVisible"] = maskedVisible;
        reply["privateTitleLeaked"] = leaked;
        if (sampleSize > 0) reply["sample"] = std::move(sample);
        co_return DevReply::json(std::move(reply));
    });

    // Scrolls the board from top to bottom, one step per frame, and reports the frame timings.
    // Without a scroll area it answers an object with "error" and does not refuse.
    registry.registerDev(QStringLiteral("scroll"), [window](DevParams params) -> QCoro::Task<DevReply> {
        QPointer<shell::HomeWindowShell> shell(home());
        QPointer<QAbstractScrollArea> area(shell ? boardScroll(*shell) : nullptr);
        if (!area) {
            DevJson error = DevJson::object();
            error["error"] = "sem a rolagem";
            co_return DevReply::json(std::move(error));
        }
        const double step = realParam(params, QStringLiteral("step"), 400.0);
        const long long frames = intParam(params, QStringLiteral("frames"), 4000);
        QWidget* top = mainWindowOf(*window);
        // The jump to the top and the 1.2 s of rest come before the collector is made, so their
        // frames stay out of the figures.
        area->verticalScrollBar()->setValue(0);
        co_await nextFrame(top);
        co_await wait(1200ms);
        FrameTimingsCollector timings;
        QElapsedTimer stopwatch;
        stopwatch.start();
        // Kept as a double so that fractional steps add up: with a step of 0.5 the targets are 0,
        // 1, 1, 2.
        double offset = step;
        long long done = 0;
        while (done < frames && area) {
            // The bar and its maximum are read again in each round, since the extent can change
            // while cards are laid out during the scroll.
            QScrollBar* bar = area->verticalScrollBar();
            // With a step of 400 and a maximum of 1000 the targets are 400, 800 and 1000; the
            // offset 1200 is then past the maximum and the loop ends after 3 frames.
            const int target = int(std::clamp(offset, 0.0, double(bar->maximum())));
            if (target != bar->value()) bar->setValue(target);
            co_await nextFrame(top);
            ++done;
            // Tested after the frame and against the maximum of that moment, so a board that has
            // grown meanwhile is scrolled on. With a step of 0 on a scrollable board only the
            // limit of frames ends the loop.
            if (!area || offset >= area->verticalScrollBar()->maximum()) break;
            offset += step;
        }
        // Read before the tail of 1.5 s, during which the collector still listens; the tail is
        // thus in the timings but not in "elapsedMs".
        const qint64 elapsedMs = stopwatch.elapsed();
        co_await wait(1500ms);
        timings.stop();
        const int extent = area ? area->verticalScrollBar()->maximum() : 0;
        if (area) area->verticalScrollBar()->setValue(0);
        co_await nextFrame(top);
        DevJson reply = DevJson::object();
        // The number of steps done, not the "frames" parameter, which is only the upper limit.
        reply["framesAsked"] = done;
        reply["framesTimed"] = int(timings.timings().size());
        reply["extent"] = extent;
        reply["step"] = step;
        reply["elapsedMs"] = elapsedMs;
        addStats(reply, timings.timings());
        reply["rssMb"] = residentMiB();
        co_return DevReply::json(std::move(reply));
    });

    // Measures reading, saving, searching, opening and, on large boards, trashing and undoing. It
    // works on the real notes: the changed note is written back and the trashed cards are brought
    // back with undo. Times are in milliseconds, and the stopwatch is restarted before each
    // measurement.
    registry.registerDev(QStringLiteral("bench"), [window](DevParams params) -> QCoro::Task<DevReply> {
        QPointer<shell::HomeWindowShell> shell(home());
        if (!shell) co_return DevReply::refuse(QStringLiteral("sem o mural"));
        auto& services = *window->services;
        const QString query = textParam(params, QStringLiteral("query"), QStringLiteral("café açúcar"));
        QWidget* top = mainWindowOf(*window);
        const auto gone = [] { return DevReply::refuse(QStringLiteral("sem o mural")); };
        DevJson reply = DevJson::object();
        {
            auto& board = shell->board();
            reply["notes"] = board.active() ? int(board.active()->cards.size()) : 0;
            reply["trash"] = board.trash() ? int(board.trash()->cards.size()) : 0;
            // The stored microseconds divided by 1000, or null when no frame with a loaded board
            // has been recorded.
            reply["openToMuralMs"] =
                firstBoardFrameMicros() ? DevJson(*firstBoardFrameMicros() / 1000) : DevJson(nullptr);
        }
        const auto notes = services.resolve<data::NoteRepository>();
        const auto loadBoard = services.resolve<data::LoadBoardUseCase>();
        const auto getNote = services.resolve<data::GetNoteUseCase>();
        const auto saveNote = services.resolve<data::SaveNoteUseCase>();
        QElapsedTimer stopwatch;
        // Three passes, each under keys of its own such as "listNotesMs#0", so a first, slower
        // reading can be told from the later ones.
        for (int pass = 0; pass < 3; ++pass) {
            stopwatch.start();
            {
                auto listing = notes->listNotesWithTags();
                (void)(co_await std::move(listing));
            }
            reply["listNotesMs#" + std::to_string(pass)] = stopwatch.elapsed();
            stopwatch.start();
            {
                auto loading = loadBoard->call(data::NoteSearchQuery{});
                (void)(co_await std::move(loading));
            }
            reply["boardColdMs#" + std::to_string(pass)] = stopwatch.elapsed();
        }
        if (!shell) co_return gone();
        const auto cards = visibleCards(shell->board());
        // The middle card is taken next, and an empty list has none to index.
        if (cards.empty()) throw std::runtime_error("the board shows no card");
        // The middle one of the shown cards: index 2 of 5, and also index 2 of 4.
        const data::NoteSummaryPtr probe = cards[cards.size() / 2];
        auto reading = getNote->call(probe->id);
        const std::optional<data::NoteWithTags> note = co_await std::move(reading);
        // When the note no longer exists, the saving part is skipped and its keys do not appear in
        // the answer.
        if (note) {
            data::NoteDraft measured = data::NoteDraft::of(*note);
            // The text must differ from what is stored, so that the measured save has a change to
            // write.
            measured.content += QStringLiteral(" (medida)");
            stopwatch.start();
            {
                auto saving = saveNote->call(data::SaveNoteRequest{measured, probe->id});
                (void)(co_await std::move(saving));
            }
            reply["saveMs"] = stopwatch.elapsed();
            if (!shell) co_return gone();
            stopwatch.start();
            co_await shell->board().reload();
            reply["rereadMs"] = stopwatch.elapsed();
            stopwatch.start();
            {
                auto listing = notes->listNotesWithTags();
                (void)(co_await std::move(listing));
            }
            reply["rereadWithListNotesMs"] = stopwatch.elapsed();
            {
                // Writes the draft back as it was read before the measurement. The save is not
                // timed, and the reload after it brings the board back to the original text before
                // the next steps.
                auto restoring = saveNote->call(data::SaveNoteRequest{data::NoteDraft::of(*note), probe->id});
                (void)(co_await std::move(restoring));
            }
            if (!shell) co_return gone();
            co_await shell->board().reload();
        }
        stopwatch.start();
        data::NoteSearchQuery search;
        search.text = query;
        auto searching = loadBoard->call(search);
        const data::BoardNotes found = co_await std::move(searching);
        reply["searchMs"] = stopwatch.elapsed();
        reply["searchFound"] = int(found.cards.size());
        if (!shell) co_return gone();
        stopwatch.start();
        // The same pair of calls as the action "open". The time covers them, a read of the note
        // and the next frame.
        shell->board().selection().selectOnly(probe->id);
        shell->board().focusNote(probe->id);
        {
            auto opening = getNote->call(probe->id);
            (void)(co_await std::move(opening));
        }
        co_await nextFrame(top);
        reply["openNoteMs"] = stopwatch.elapsed();
        if (!shell) co_return gone();
        shell->board().selection().clear();
        shell->board().clearFocus();

        const auto shown = visibleCards(shell->board());
        // Smaller boards skip this part, so the keys for selecting, trashing and undoing are then
        // absent.
        if (shown.size() >= 1000) {
            auto& selection = shell->board().selection();
            stopwatch.start();
            selection.selectAll();
            co_await nextFrame(top);
            reply["selectAllMs"] = stopwatch.elapsed();
            if (!shell) co_return gone();
            shell->board().selection().clear();
            board::SelectionSet::IdSet chosen;
            // Takes the first 1000 shown cards, pinned ones first. Those that cannot be selected
            // are skipped and not replaced, so fewer than 1000 may be trashed.
            for (std::size_t i = 0; i < 1000; ++i) {
                const qint64 id = shown[i]->id;
                if (!shell->board().selection().isSelectable(id)) continue;
                chosen.insert(id);
                shell->board().selection().setSelection(chosen, id, id);
            }
            // The command context is taken inside the callback, once the selection above is
            // complete, so the action works on these cards.
            auto trashing = timedBoardCommand(shell, top, [](shell::HomeWindowShell& window) {
                return window.noteActions().moveToTrash(window.commandContext());
            });
            const std::optional<qint64> trashMs = co_await std::move(trashing);
            if (!trashMs) co_return gone();
            reply["trash1000Ms"] = *trashMs;
            reply["trashAfter"] = shell->board().trash() ? int(shell->board().trash()->cards.size()) : 0;
            // Takes back the trashing just done; "muralAfterUndo" can be compared with "notes"
            // from the start.
            auto undoing = timedBoardCommand(shell, top, [](shell::HomeWindowShell& window) {
                return window.noteActions().undoLast(window.commandContext());
            });
            const std::optional<qint64> undoMs = co_await std::move(undoing);
            if (!undoMs) co_return gone();
            reply["undo1000Ms"] = *undoMs;
            reply["muralAfterUndo"] =
                shell->board().active() ? int(shell->board().active()->cards.size()) : 0;
            services.resolve<varnholt::VhToastQueue>()->dismissAll();
        }
        reply["rssMb"] = residentMiB();
        reply["maxRssMb"] = peakResidentMiB();

        // The answer is also kept as bench.json in the data folder, replacing an earlier one. When
        // the file cannot be opened the command fails, although the measurements are done.
        QDir().mkpath(window->dataFolder);
        QFile out(window->dataFolder + QStringLiteral("/bench.json"));
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("bench.json cannot be written");
        out.write(QByteArray::fromStdString(reply.dump(2)));
        out.close();
        co_return DevReply::json(std::move(reply));
    });
}

void registerEditor(DevExtensionRegistry& registry, std::shared_ptr<WindowHookContext> window) {
    // Lets the editor settle, carries out the step named by "do", lets it settle again and answers
    // its state. An unknown or absent "do" changes nothing, so the command also serves to read the
    // state.
    registry.registerDev(QStringLiteral("editor"), [window](DevParams params) -> QCoro::Task<DevReply> {
        QPointer<shell::HomeWindowShell> shell(home());
        if (!shell) co_return DevReply::refuse(QStringLiteral("sem o editor"));
        auto& editor = shell->editor();
        co_await editor.settle();
        const QString what = textParam(params, QStringLiteral("do"));
        if (what == QStringLiteral("restore")) {
            co_await editor.restoreTrashedElsewhere();
        } else if (what == QStringLiteral("dismiss")) {
            editor.dismissRemoteChangeNotice();
        } else if (what == QStringLiteral("copyOther") || what == QStringLiteral("copyText")) {
            // What the notice's copy button and the editor's copy command put on the clipboard.
            std::optional<QString> text;
            if (what == QStringLiteral("copyText"))
                text = board::joinTitleAndContent(editor.titleText().text(), editor.contentText().text());
            else if (editor.notice())
                text = board::joinTitleAndContent(editor.notice()->title, editor.notice()->content);
            // "copyOther" without a notice has no text, and the clipboard is then left as it is.
            if (text) {
                auto copying = window->services->resolve<shell::ClipboardService>()->setText(*text);
                co_await std::move(copying);
            }
        }
        if (!shell) co_return DevReply::refuse(QStringLiteral("sem o editor"));
        co_await shell->editor().settle();
        co_await waitFrames(3);
        if (!shell) co_return DevReply::refuse(QStringLiteral("sem o editor"));
        co_return DevReply::json(editorState(shell->editor()));
    });

    // Creates a tag and puts it on the open note, or toggles an existing one. "create" goes before
    // "toggle"; with neither, only the state is answered.
    registry.registerDev(QStringLiteral("tag"), [window](DevParams params) -> QCoro::Task<DevReply> {
        QPointer<shell::HomeWindowShell> shell(home());
        if (!shell || shell->editor().status() != board::NoteEditorStatus::ready)
            co_return DevReply::refuse(QStringLiteral("sem o editor"));
        const QString create = textParam(params, QStringLiteral("create"));
        const QString toggle = textParam(params, QStringLiteral("toggle"));
        if (!create.isEmpty()) {
            const auto saveTag = window->services->resolve<data::SaveTagUseCase>();
            auto saving = saveTag->call(data::SaveTagRequest{create, {}});
            const data::SaveTagResult saved = co_await std::move(saving);
            // A tag that was not saved ends the command here: the answer holds just the status
            // name, and the note's tags stay as they were.
            if (saved.status != data::SaveTagStatus::saved || !saved.tag) {
                DevJson reply = DevJson::object();
                reply["status"] = toStd(memberName(data::toString(saved.status)));
                co_return DevReply::json(std::move(reply));
            }
            if (!shell) co_return DevReply::refuse(QStringLiteral("sem o editor"));
            // The change carries the complete list of tags and not a difference, so the present
            // ids are copied first and the new one appended.
            std::vector<qint64> ids = shell->editor().tagIds();
            ids.push_back(saved.tag->id);
            board::EditorAttributeChange change;
            change.tagIds = std::move(ids);
            co_await shell->editor().updateAttributes(std::move(change));
        } else if (!toggle.isEmpty()) {
            std::optional<qint64> tagId;
            for (const auto& tag : shell->board().tagsByName())
                if (tag.uid == toggle) tagId = tag.id;
            if (!tagId) co_return DevReply::refuse(QStringLiteral("sem a etiqueta"));
            std::vector<qint64> ids = shell->editor().tagIds();
            // With tags 3, 7, 9, toggling 7 gives 3, 9; toggling it again gives 3, 9, 7, since an
            // added tag goes to the end.
            if (const auto at = std::find(ids.begin(), ids.end(), *tagId); at != ids.end()) {
                ids.erase(at);
            } else {
                ids.push_back(*tagId);
            }
            board::EditorAttributeChange change;
            change.tagIds = std::move(ids);
            co_await shell->editor().updateAttributes(std::move(change));
        }
        if (!shell) co_return DevReply::refuse(QStringLiteral("sem o editor"));
        co_await shell->editor().settle();
        co_await waitFrames(3);
        if (!shell) co_return DevReply::refuse(QStringLiteral("sem o editor"));
        co_return DevReply::json(editorState(shell->editor()));
    });

    // Types a text into the focused field, after moving the focus if "field" is given, and
    // measures the time until the next frame.
    registry.registerDev(QStringLiteral("type"), [](DevParams params) -> QCoro::Task<DevReply> {
        QPointer<shell::HomeWindowShell> shell(home());
        const QString field = textParam(params, QStringLiteral("field"));
        if (shell && !field.isEmpty()) {
            // Any name other than "title" means the content field. The cast gives the two branches
            // a common type.
            QWidget* target = field == QStringLiteral("title") ? static_cast<QWidget*>(titleField(*shell))
                                                               : contentField(*shell);
            if (target) target->setFocus(Qt::OtherFocusReason);
            co_await waitFrames(3);
        }
        // The focus is read again and not assumed, as the field may not have accepted it. Without
        // "field", the text goes wherever the focus already is.
        QWidget* focused = focusedTextField();
        if (!focused) co_return DevReply::refuse(QStringLiteral("sem campo em foco"));
        const QString text = textParam(params, QStringLiteral("text"));
        QElapsedTimer stopwatch;
        stopwatch.start();
        typeInto(focused, text);
        co_await waitFrames(1);
        // Microseconds from the insertion to the next frame, taken before the further frames that
        // let the field settle.
        const qint64 frameUs = stopwatch.nsecsElapsed() / 1000;
        co_await waitFrames(3);
        DevJson reply = DevJson::object();
        reply["typed"] = int(text.size());
        QWidget* now = focusedTextField();
        reply["fieldLength"] = now ? fieldLength(now) : 0;
        reply["frameUs"] = frameUs;
        co_return DevReply::json(std::move(reply));
    });

    // Types the same text "count" times with a pause between, and reports both the frame timings
    // and the time from each insertion to its frame.
    registry.registerDev(QStringLiteral("typeBench"), [](DevParams params) -> QCoro::Task<DevReply> {
        if (!focusedTextField()) co_return DevReply::refuse(QStringLiteral("sem campo em foco"));
        const long long count = intParam(params, QStringLiteral("count"), 40);
        const QString typed = textParam(params, QStringLiteral("char"), QStringLiteral("a"));
        const auto gap = std::chrono::milliseconds(intParam(params, QStringLiteral("gapMs"), 30));
        co_await waitFrames(3);
        co_await wait(500ms);
        FrameTimingsCollector timings;
        std::vector<qint64> wall;
        for (long long i = 0; i < count; ++i) {
            // Looked up in each round because the focus can move while the loop waits; when it is
            // lost, typing stops.
            QWidget* field = focusedTextField();
            if (!field) break;
            QElapsedTimer stopwatch;
            stopwatch.start();
            typeInto(field, typed);
            co_await waitFrames(1);
            // Taken before the pause, so "gapMs" is not part of the measured time.
            wall.push_back(stopwatch.nsecsElapsed() / 1000);
            co_await wait(gap);
        }
        co_await wait(1500ms);
        timings.stop();
        DevJson reply = DevJson::object();
        reply["typed"] = count;
        QWidget* field = focusedTextField();
        reply["fieldLength"] = field ? fieldLength(field) : 0;
        reply["framesTimed"] = int(timings.timings().size());
        addStats(reply, timings.timings());
        const DurationStats walls = durationStats(wall);
        reply["worstWallUs"] = walls.worst;
        reply["medianWallUs"] = walls.median;
        // The first insertion is reported by itself, so its cost can be told from the median; 0
        // when nothing was typed.
        reply["firstWallUs"] = wall.empty() ? 0 : wall.front();
        co_return DevReply::json(std::move(reply));
    });

    // Types into the editor and leaves it at once by the way named in "exit", to show what becomes
    // of text that is not saved yet.
    registry.registerDev(QStringLiteral("typeExit"), [window](DevParams params) -> QCoro::Task<DevReply> {
        QPointer<shell::HomeWindowShell> shell(home());
        if (!shell) co_return DevReply::refuse(QStringLiteral("sem o editor"));
        QWidget* content = contentField(*shell);
        if (content && QApplication::focusWidget() != content) {
            content->setFocus(Qt::OtherFocusReason);
            co_await waitFrames(3);
        }
        QWidget* focused = focusedTextField();
        if (!shell || !focused) co_return DevReply::refuse(QStringLiteral("sem campo em foco"));
        typeInto(focused, textParam(params, QStringLiteral("text")));
        // Read directly after typing, with no wait between, so that the exit meets the text while
        // it may still be unsaved. A wait added here would change what the command tests.
        const bool pendingBefore = shell->editor().hasUnsavedChanges();
        const auto noteBefore = shell->editor().noteId();

        // The parts are split by colons: "open:u7", "select:u1,u2" or "key:name:modifiers".
        // value() gives an empty string for a part that is not there, so "close" needs no colon.
        const QStringList exit = textParam(params, QStringLiteral("exit")).split(QLatin1Char(':'));
        const QString how = exit.value(0);
        auto& board = shell->board();
        if (how == QStringLiteral("open")) {
            std::optional<qint64> id;
            for (const auto& card : visibleCards(board))
                if (card->uid == exit.value(1)) id = card->id;
            if (!id) co_return DevReply::refuse(QStringLiteral("sem o cartão"));
            board.selection().selectOnly(*id);
            board.focusNote(*id);
        } else if (how == QStringLiteral("select")) {
            const QStringList uids = exit.value(1).split(QLatin1Char(','));
            auto& selection = board.selection();
            for (const auto& card : visibleCards(board)) {
                // Adds to the selection that exists, unlike the "select" command, which clears it
                // first. Cards already selected are passed over.
                if (!uids.contains(card->uid) || selection.isSelected(card->id) ||
                    !selection.isSelectable(card->id))
                    continue;
                // Works on a copy of the selected set, which is then set as a whole.
                auto ids = *selection.selected();
                ids.insert(card->id);
                selection.setSelection(ids, card->id, card->id);
            }
        } else if (how == QStringLiteral("key")) {
            const auto key = devKeyNames().find(exit.value(1));
            if (key == devKeyNames().end()) co_return DevReply::refuse(QStringLiteral("tecla desconhecida"));
            pressKey(key->second, parseModifiers(exit.value(2), false));
        } else if (how == QStringLiteral("close")) {
            if (window->vhWindow()) window->vhWindow()->close();
        } else if (how == QStringLiteral("quit")) {
            if (const auto guards = window->guards()) {
                auto closing = guards->closeWindow();
                co_await std::move(closing);
            }
        } else if (how == QStringLiteral("requestExit")) {
            co_await devCallForHooks(window->messenger, "requestExit");
        } else {
            co_return DevReply::refuse(QStringLiteral("saída desconhecida"));
        }
        // The exit may go on after its call returns, so it gets 300 ms before the shell is tested.
        co_await wait(300ms);
        if (!shell) {
            // The window went with the exit: what was pending was flushed by the guards or is gone.
            DevJson reply = DevJson::object();
            reply["pendingBefore"] = pendingBefore;
            reply["noteBefore"] = noteBefore ? DevJson(*noteBefore) : DevJson(nullptr);
            reply["pendingAfter"] = nullptr;
            reply["editor"] = nullptr;
            co_return DevReply::json(std::move(reply));
        }
        // Only after settling does "pendingAfter" tell whether text is left unsaved and not just
        // still on its way.
        co_await shell->editor().settle();
        co_await waitFrames(3);
        if (!shell) co_return DevReply::refuse(QStringLiteral("sem o editor"));
        DevJson reply = DevJson::object();
        reply["pendingBefore"] = pendingBefore;
        reply["noteBefore"] = noteBefore ? DevJson(*noteBefore) : DevJson(nullptr);
        reply["pendingAfter"] = shell->editor().hasUnsavedChanges();
        reply["editor"] = editorState(shell->editor());
        co_return DevReply::json(std::move(reply));
    });

    registry.registerDev(QStringLiteral("selector"), [](DevParams params) -> QCoro::Task<DevReply> {
        // Held in a QPointer because a field can be destroyed during the wait; the answer then has
        // an empty "after" and the pair -1, -1.
        QPointer<QWidget> field(focusedTextField());
        if (!field) co_return DevReply::refuse(QStringLiteral("sem campo em foco"));
        DevJson reply = DevJson::object();
        reply["before"] = toStd(fieldText(field));
        // An unknown selector does nothing, as the text system ignores selectors it does not know.
        performSelector(field, textParam(params, QStringLiteral("name")));
        co_await waitFrames(3);
        reply["after"] = field ? toStd(fieldText(field)) : std::string();
        reply["selection"] = field ? fieldSelection(field) : DevJson::array({-1, -1});
        co_return DevReply::json(std::move(reply));
    });

    registry.registerDev(QStringLiteral("key"), [](DevParams params) -> QCoro::Task<DevReply> {
        const auto key = devKeyNames().find(textParam(params, QStringLiteral("key")));
        if (key == devKeyNames().end()) co_return DevReply::refuse(QStringLiteral("tecla desconhecida"));
        const bool handled =
            pressKey(key->second, parseModifiers(textParam(params, QStringLiteral("mods")), true));
        co_await waitFrames(3);
        // Looked up after the key and the frames, since the key may have closed the window.
        // Without a shell there is nothing to settle, and the answer is given all the same.
        QPointer<shell::HomeWindowShell> shell(home());
        if (shell) co_await shell->editor().settle();
        DevJson reply = DevJson::object();
        reply["handled"] = handled;
        reply["focus"] = nullptr;
        reply["textFieldFocused"] = varnholt::isTextFieldFocused();
        co_return DevReply::json(std::move(reply));
    });

    registerRemoteAndClipboard(registry, window);
}

}  // namespace DevServiceExtensions

}  // namespace pebbla::devhooks
