#pragma once

#include "board/actions/note_actions.h"
#include "board/views/note_command_port.h"
#include "data/repositories.h"
#include "data/use_cases.h"

#include <functional>

namespace pebbla::board {

// What the views' command port is built from: the window's note actions, the privacy access and the tag
// services of the sidebar's menu, and how a widget becomes the command context that shows its dialogs
// and toasts (the window shell makes those).
struct NoteActionsPortServices {
    NoteActions& actions;
    BoardController& board;
    PrivateReveal& privateReveal;
    PrivateNotesAccessPort& privateAccess;
    data::TagRepository& tags;
    data::DeleteTagUseCase& deleteTag;
    std::function<CommandContextPtr(QWidget*)> contextFor;
};

// The views' commands over the window's note actions: each call starts the command's flow detached,
// guarded, with the context of the widget that asked.
class NoteActionsPort final : public NoteCommandPort {
    Q_OBJECT
  public:
    explicit NoteActionsPort(NoteActionsPortServices services, QObject* parent = nullptr);

    const NoteActionsState& state() const override { return services_.actions; }
    bool hasTargets() const override { return services_.actions.hasTargets(); }
    bool undoPending() const override { return services_.actions.pendingUndo() != nullptr; }

    void run(NoteCommand command, QWidget* context) override;
    void runOnNote(NoteCommand command, qint64 noteId, QWidget* context) override;
    void emptyTrash(QWidget* context) override;
    void toggleShowPrivateNotes(QWidget* context) override;
    void undoLast(QWidget* context) override;
    void renameTag(const Tag& tag, QWidget* context) override;
    void deleteTag(const Tag& tag, QWidget* context) override;

  private:
    void start(NoteCommand command, CommandOrigin origin, QWidget* context);

    NoteActionsPortServices services_;
};

}  // namespace pebbla::board
