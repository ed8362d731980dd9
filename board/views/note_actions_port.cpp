/*
 * Turns the views' command calls into flows of the note actions or the tag operations. Each
 * request makes a fresh command context from the asking widget and hands the flow to
 * startDetached, so the call does not wait for the flow's outcome. The two ways to run a note
 * command meet in start() and differ only in the origin they pass. In the other direction, a
 * change of the note actions is re-emitted as the port's own changed signal.
 */
#include "board/views/note_actions_port.h"

#include "board/actions/tag_operations.h"
#include "platform/runtime/boundary.h"

namespace pebbla::board {

NoteActionsPort::NoteActionsPort(NoteActionsPortServices services, QObject* parent)
    : NoteCommandPort(parent), services_(std::move(services)) {
    connect(&services_.actions, &NoteActions::changed, this,
            runtime::guarded(runtime::area::mural, u"estado dos comandos", [this] { emit changed(); }));
}

// The origin tells the note actions which notes are meant: the current targets or the open note.
// copyText alone is not given it, so run() and runOnNote() start the same call for that command.
void NoteActionsPort::start(NoteCommand command, CommandOrigin origin, QWidget* context) {
    NoteActions& a = services_.actions;
    CommandContextPtr c = services_.contextFor(context);
    switch (command) {
        case NoteCommand::restore:
            runtime::startDetached(runtime::area::mural, u"restaurar", a.restore(c, origin));
            break;
        case NoteCommand::deleteForever:
            runtime::startDetached(runtime::area::mural, u"apagar para sempre",
                                   a.deleteForever(c, false, origin));
            break;
        case NoteCommand::copyText:
            runtime::startDetached(runtime::area::mural, u"copiar como texto", a.copyText(c));
            break;
        // No colour is passed here, and no tags in the next case, since a NoteCommand carries no
        // value to apply.
        case NoteCommand::changeColour:
            runtime::startDetached(runtime::area::mural, u"mudar a cor",
                                   a.changeColour(c, std::nullopt, origin));
            break;
        case NoteCommand::editTags:
            runtime::startDetached(runtime::area::mural, u"mudar as etiquetas",
                                   a.editTags(c, std::nullopt, origin));
            break;
        case NoteCommand::togglePin:
            runtime::startDetached(runtime::area::mural, u"fixar", a.togglePin(c, origin));
            break;
        case NoteCommand::togglePrivate:
            runtime::startDetached(runtime::area::mural, u"tornar privada", a.togglePrivate(c, origin));
            break;
        case NoteCommand::moveToTrash:
            runtime::startDetached(runtime::area::mural, u"mover para o lixo", a.moveToTrash(c, origin));
            break;
    }
}

void NoteActionsPort::run(NoteCommand command, QWidget* context) {
    start(command, CommandOrigin::targets, context);
}

// The id is left unread, so the caller must make sure that the open note is the one it means.
void NoteActionsPort::runOnNote(NoteCommand command, qint64, QWidget* context) {
    // The editor's buttons act on the note it shows, which the note actions know as the open note.
    start(command, CommandOrigin::openNote, context);
}

void NoteActionsPort::emptyTrash(QWidget* context) {
    runtime::startDetached(runtime::area::mural, u"esvaziar o lixo",
                           services_.actions.emptyTrash(services_.contextFor(context)));
}

// The board:: prefix is needed: inside the class the bare name finds this method, which hides the
// free function.
void NoteActionsPort::toggleShowPrivateNotes(QWidget* context) {
    runtime::startDetached(runtime::area::mural, u"mostrar notas privadas",
                           board::toggleShowPrivateNotes(services_.contextFor(context),
                                                         services_.privateReveal, services_.privateAccess));
}

void NoteActionsPort::undoLast(QWidget* context) {
    runtime::startDetached(runtime::area::mural, u"desfazer",
                           services_.actions.undoLast(services_.contextFor(context)));
}

void NoteActionsPort::renameTag(const Tag& tag, QWidget* context) {
    runtime::startDetached(runtime::area::barraLateral, u"renomear a etiqueta",
                           openRenameTagDialog(services_.contextFor(context), tag));
}

// The board goes along by pointer, and the repository and the use case come from the services, so
// the whole confirm-and-delete flow runs in the tag operation and nothing is kept here.
void NoteActionsPort::deleteTag(const Tag& tag, QWidget* context) {
    runtime::startDetached(runtime::area::barraLateral, u"excluir a etiqueta",
                           confirmAndDeleteTag(services_.contextFor(context), &services_.board, tag,
                                               services_.tags, services_.deleteTag));
}

}  // namespace pebbla::board
