#include "board/actions/note_actions.h"
#include "board/board_controller.h"
#include "board/editor/note_editor_controller.h"
#include "devhooks/dev_harness.h"
#include "devhooks/dev_keys.h"
#include "kits/varnholt/input/vh_keys.h"
#include "kits/varnholt/window/vh_window.h"
#include "platform/runtime/scheduler.h"
#include "shell/close_guards.h"
#include "shell/home/home_window_shell.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTextCursor>
#include <QTextEdit>
#include <QWidget>

#include <chrono>

namespace pebbla::devhooks {

using namespace std::chrono_literals;

namespace {

QCoro::Task<void> wait(std::chrono::milliseconds delay) {
    co_await runtime::sleepFor(runtime::systemScheduler(), delay);
}

// A frame is a turn of the event loop that paints: a short wait lets posted updates paint even where a
// hidden window delivers no paint at all.
QCoro::Task<void> waitFrames(int count = 3) {
    for (int i = 0; i < count; ++i) co_await wait(16ms);
}

shell::HomeWindowShell* home() {
    return shell::HomeWindowShell::current();
}

std::vector<data::NoteSummaryPtr> visibleCards(const board::BoardController& board) {
    std::vector<data::NoteSummaryPtr> cards = board.pinnedCards();
    cards.insert(cards.end(), board.otherCards().begin(), board.otherCards().end());
    return cards;
}

DevJson uidOf(const board::BoardController& board, std::optional<qint64> id, bool searchLists) {
    if (!id) return nullptr;
    if (const auto card = board.noteById(*id)) return card->uid.toStdString();
    if (searchLists) {
        for (const auto& list : {board.trash(), board.active()}) {
            if (!list) continue;
            for (const auto& card : list->cards)
                if (card->id == *id) return card->uid.toStdString();
        }
    }
    return nullptr;
}

QCoro::Task<void> waitBoardIdle(board::BoardController& board) {
    while (board.reloadRunning() || board.searchRunning() || board.reloadTimerPending() ||
           board.searchTimerPending())
        co_await wait(20ms);
}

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
    return "none";
}

bool sameTrimmed(const QString& a, const QString& b) {
    return a == b || a.trimmed() == b.trimmed();
}

QWidget* titleField(shell::HomeWindowShell& shell) {
    return shell.editorView() ? shell.editorView()->findChild<QLineEdit*>() : nullptr;
}

QWidget* contentField(shell::HomeWindowShell& shell) {
    return shell.editorView() ? shell.editorView()->findChild<QTextEdit*>() : nullptr;
}

// The typed insertion through the field's own editing entry, as a person's typing: the selection (or
// the end, without one) is replaced and the caret ends after the text.
bool typeInto(QWidget* field, const QString& text) {
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        if (!line->hasSelectedText() && line->cursorPosition() < 0) line->end(false);
        line->insert(text);
        return true;
    }
    if (auto* edit = qobject_cast<QTextEdit*>(field)) {
        QTextCursor cursor = edit->textCursor();
        cursor.insertText(text);
        edit->setTextCursor(cursor);
        return true;
    }
    return false;
}

int fieldLength(QWidget* field) {
    if (auto* line = qobject_cast<QLineEdit*>(field)) return int(line->text().size());
    if (auto* edit = qobject_cast<QTextEdit*>(field)) return int(edit->toPlainText().size());
    return 0;
}

}  // namespace

DevJson boardState(const board::BoardController& board) {
    const auto cards = visibleCards(board);
    const bool revealed = board.privateNotesShown();
    int masked = 0;
    for (const auto& card : cards)
        if (card->isPrivate && !revealed) ++masked;
    int pinned = 0;
    const int mural = board.active() ? int(board.active()->cards.size()) : 0;
    if (board.active())
        for (const auto& card : board.active()->cards)
            if (card->isPinned) ++pinned;
    const auto* shell = home();
    std::optional<qint64> open;
    if (shell && shell->editor().status() != board::NoteEditorStatus::none) open = shell->editor().noteId();

    DevJson state = DevJson::object();
    state["loaded"] = board.loaded();
    state["section"] = board.section().isTrash() ? "trash" : board.section().isTag() ? "tag" : "mural";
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
    state["open"] = uidOf(board, open, true);
    if (open) {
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
    for (std::size_t i = 0; i < cards.size() && i < 12; ++i) first.push_back(cards[i]->uid.toStdString());
    state["firstUids"] = std::move(first);
    return state;
}

DevJson editorState(const board::NoteEditorController& editor) {
    const auto status = editor.status();
    const QString title = editor.titleText().text();
    const QString content = editor.contentText().text();
    bool pending = false;
    if (status == board::NoteEditorStatus::ready || status == board::NoteEditorStatus::trashedElsewhere) {
        if (!editor.savedPair()) {
            pending = !title.trimmed().isEmpty() || !content.trimmed().isEmpty();
        } else {
            pending = !sameTrimmed(title, editor.savedPair()->title) ||
                      !sameTrimmed(content, editor.savedPair()->content);
        }
    }
    auto* shell = home();
    QWidget* focus = QApplication::focusWidget();
    DevJson state = DevJson::object();
    state["status"] = devStatusName(status);
    state["noteId"] = editor.noteId() ? DevJson(*editor.noteId()) : DevJson(nullptr);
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
    state["noticeDevice"] = editor.notice() && editor.notice()->deviceName
                                ? DevJson(editor.notice()->deviceName->toStdString())
                                : DevJson(nullptr);
    state["elsewhereDevice"] =
        editor.elsewhereDevice() ? DevJson(editor.elsewhereDevice()->toStdString()) : DevJson(nullptr);
    state["textScale"] = editor.textScale();
    state["fieldsRevision"] = editor.textGeneration();
    state["titleFocused"] = shell && focus && focus == titleField(*shell);
    state["contentFocused"] = shell && focus && focus == contentField(*shell);
    state["focus"] = nullptr;
    const auto selection = editor.contentText().selection();
    state["selection"] = DevJson::array({selection.base, selection.extent});
    return state;
}

namespace DevServiceExtensions {

void registerBoard(DevExtensionRegistry& registry) {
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
            selection.clear();
            board::SelectionSet::IdSet chosen;
            for (const auto& card : visibleCards(board)) {
                if (!uids.contains(card->uid) || !selection.isSelectable(card->id)) continue;
                chosen.insert(card->id);
                selection.setSelection(chosen, card->id, card->id);
            }
        }
        co_await waitFrames(1);
        if (!home()) co_return DevReply::refuse(QStringLiteral("sem o mural"));
        co_return DevReply::json(boardState(home()->board()));
    });

    registry.registerDev(QStringLiteral("mural"), [](DevParams) -> QCoro::Task<DevReply> {
        auto* shell = home();
        if (!shell) co_return DevReply::refuse(QStringLiteral("sem o mural"));
        QPointer<shell::HomeWindowShell> alive(shell);
        auto idle = waitBoardIdle(shell->board());
        co_await std::move(idle);
        if (!alive) co_return DevReply::refuse(QStringLiteral("sem o mural"));
        co_return DevReply::json(boardState(alive->board()));
    });

    registry.registerDev(QStringLiteral("act"), [](DevParams params) -> QCoro::Task<DevReply> {
        QPointer<shell::HomeWindowShell> shell(home());
        if (!shell) co_return DevReply::refuse(QStringLiteral("sem o mural"));
        QString name = textParam(params, QStringLiteral("name"));
        QString argument;
        if (const qsizetype eq = name.indexOf(QLatin1Char('=')); eq >= 0) {
            argument = name.mid(eq + 1);
            name = name.left(eq);
        }
        auto& board = shell->board();
        auto& actions = shell->noteActions();
        auto context = shell->commandContext();
        QElapsedTimer stopwatch;
        stopwatch.start();
        if (name == QStringLiteral("pin")) {
            co_await actions.togglePin(context);
        } else if (name == QStringLiteral("color")) {
            co_await actions.changeColour(context, data::PostItColor::parse(argument));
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
                std::optional<qint64> tagId;
                for (const auto& tag : board.tagsByName())
                    if (tag.uid == uid) tagId = tag.id;
                if (!tagId) throw std::invalid_argument("unknown tag");
                board.showSection(board::MuralSection::tag(*tagId));
            } else {
                board.showSection(board::MuralSection::mural());
            }
        } else if (name == QStringLiteral("search")) {
            board.setSearchQuery(argument);
        } else if (name == QStringLiteral("list") || name == QStringLiteral("grid")) {
            board.setExpandedView(name == QStringLiteral("list"));
        } else if (name == QStringLiteral("open")) {
            std::optional<qint64> id;
            for (const auto& card : visibleCards(board))
                if (card->uid == argument) id = card->id;
            if (!id) co_return DevReply::refuse(QStringLiteral("sem o cartão"));
            board.selection().selectOnly(*id);
            board.focusNote(*id);
        } else if (name == QStringLiteral("close")) {
            board.selection().clear();
            board.clearFocus();
        } else {
            co_return DevReply::refuse(QStringLiteral("ação desconhecida"));
        }
        if (!shell) co_return DevReply::refuse(QStringLiteral("sem o mural"));
        auto idle = waitBoardIdle(shell->board());
        co_await std::move(idle);
        co_await waitFrames(1);
        if (!shell) co_return DevReply::refuse(QStringLiteral("sem o mural"));
        DevJson reply = DevJson::object();
        reply["ms"] = stopwatch.elapsed();
        reply["undo"] = shell->noteActions().pendingUndo() != nullptr;
        // A named copy: items() only refers to the object it walks.
        const DevJson state = boardState(shell->board());
        for (const auto& [key, value] : state.items()) reply[key] = value;
        co_return DevReply::json(std::move(reply));
    });
}

void registerEditor(DevExtensionRegistry& registry, std::shared_ptr<WindowHookContext> window) {
    registry.registerDev(QStringLiteral("editor"), [](DevParams params) -> QCoro::Task<DevReply> {
        QPointer<shell::HomeWindowShell> shell(home());
        if (!shell) co_return DevReply::refuse(QStringLiteral("sem o editor"));
        auto& editor = shell->editor();
        co_await editor.settle();
        const QString what = textParam(params, QStringLiteral("do"));
        if (what == QStringLiteral("restore")) {
            co_await editor.restoreTrashedElsewhere();
        } else if (what == QStringLiteral("dismiss")) {
            editor.dismissRemoteChangeNotice();
        }
        if (!shell) co_return DevReply::refuse(QStringLiteral("sem o editor"));
        co_await shell->editor().settle();
        co_await waitFrames(3);
        if (!shell) co_return DevReply::refuse(QStringLiteral("sem o editor"));
        co_return DevReply::json(editorState(shell->editor()));
    });

    registry.registerDev(QStringLiteral("type"), [](DevParams params) -> QCoro::Task<DevReply> {
        QPointer<shell::HomeWindowShell> shell(home());
        const QString field = textParam(params, QStringLiteral("field"));
        if (shell && !field.isEmpty()) {
            QWidget* target = field == QStringLiteral("title") ? titleField(*shell) : contentField(*shell);
            if (target) target->setFocus(Qt::OtherFocusReason);
            co_await waitFrames(3);
        }
        QWidget* focused = focusedTextField();
        if (!focused) co_return DevReply::refuse(QStringLiteral("sem campo em foco"));
        const QString text = textParam(params, QStringLiteral("text"));
        QElapsedTimer stopwatch;
        stopwatch.start();
        typeInto(focused, text);
        co_await waitFrames(1);
        const qint64 frameUs = stopwatch.nsecsElapsed() / 1000;
        co_await waitFrames(3);
        DevJson reply = DevJson::object();
        reply["typed"] = int(text.size());
        QWidget* now = focusedTextField();
        reply["fieldLength"] = now ? fieldLength(now) : 0;
        reply["frameUs"] = frameUs;
        co_return DevReply::json(std::move(reply));
    });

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
        const bool pendingBefore = shell->editor().hasUnsavedChanges();
        const auto noteBefore = shell->editor().noteId();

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
                if (!uids.contains(card->uid) || selection.isSelected(card->id) ||
                    !selection.isSelectable(card->id))
                    continue;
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

    registry.registerDev(QStringLiteral("key"), [](DevParams params) -> QCoro::Task<DevReply> {
        const auto key = devKeyNames().find(textParam(params, QStringLiteral("key")));
        if (key == devKeyNames().end()) co_return DevReply::refuse(QStringLiteral("tecla desconhecida"));
        const bool handled =
            pressKey(key->second, parseModifiers(textParam(params, QStringLiteral("mods")), true));
        co_await waitFrames(3);
        QPointer<shell::HomeWindowShell> shell(home());
        if (shell) co_await shell->editor().settle();
        DevJson reply = DevJson::object();
        reply["handled"] = handled;
        reply["focus"] = nullptr;
        reply["textFieldFocused"] = varnholt::isTextFieldFocused();
        co_return DevReply::json(std::move(reply));
    });
}

}  // namespace DevServiceExtensions

}  // namespace pebbla::devhooks
