#pragma once

#include "board/board_pane_models.h"
#include "board/note_actions_state.h"

#include <QObject>

#include <optional>

class QWidget;

namespace pebbla::board {

// What the board and editor views ask of the note commands. The views only bind buttons, menus and keys;
// every flow (confirmations, toasts, undo, progress) lives behind this port, which the window shell fills
// with the note actions. `context` is the widget whose window shows the command's dialogs and toasts.
class NoteCommandPort : public QObject {
    Q_OBJECT

  public:
    using QObject::QObject;

    // What menus, the status strip and the summary read (target values, bulk progress).
    virtual const NoteActionsState& state() const = 0;
    // Some command has targets (the selection, else the focused card or the open note).
    virtual bool hasTargets() const = 0;
    // An undo of the last bulk command is still possible.
    virtual bool undoPending() const = 0;

    // A command on the board's targets (menus, the selection summary, the board's keys).
    virtual void run(NoteCommand command, QWidget* context) = 0;
    // A command of the editor's own buttons: it acts on the open note only, never on another selected card.
    virtual void runOnNote(NoteCommand command, qint64 noteId, QWidget* context) = 0;
    virtual void emptyTrash(QWidget* context) = 0;
    virtual void toggleShowPrivateNotes(QWidget* context) = 0;
    virtual void undoLast(QWidget* context) = 0;
    // The sidebar's tag menu: the tag name dialog, and deleting the tag after its confirmation.
    virtual void renameTag(const Tag& tag, QWidget* context) = 0;
    virtual void deleteTag(const Tag& tag, QWidget* context) = 0;

  signals:
    // After every change of state(), hasTargets() or undoPending().
    void changed();
};

}  // namespace pebbla::board
