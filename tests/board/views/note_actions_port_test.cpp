/*
 * Sends note and tag commands through a NoteActionsPort and checks what they leave in the store,
 * in the controller's tag list and in the recorded dialogs. The tests add their notes and tags
 * first, then call start() and makePort(), since the port is built from the dereferenced actions
 * and controller. Each command is followed by drain() before its effects are read.
 */
#include "board/views/note_actions_port.h"
#include "tests/board/actions/actions_fixture.h"

#include <QWidget>

#include <map>

namespace pebbla::test {
namespace {

// The views' command port over the window's real note actions: which notes a command reaches from the
// board and from the editor's own buttons, and the sidebar's tag commands.
class NoteActionsPortTest : public ActionsTest {
  protected:
    void makePort() {
        port = std::make_unique<NoteActionsPort>(NoteActionsPortServices{
            *actions, *controller, reveal, access, tags, deleteTag, [this](QWidget* asked) {
                // Records which widget the port asked for, and hands back one shared context so
                // all questions and dialogs collect there.
                contexts.push_back(asked);
                return std::static_pointer_cast<CommandContext>(context);
            }});
    }
    void TearDown() override {
        // The port goes first because it was built on objects that belong to the base fixture.
        port.reset();
        ActionsTest::TearDown();
    }
    std::unique_ptr<NoteActionsPort> port;
    std::vector<QWidget*> contexts;
    QWidget view;
};

TEST_F(NoteActionsPortTest, BoardCommandsReachTheTargetsAndEditorButtonsTheOpenNote) {
    const qint64 open = addNote(QStringLiteral("Open"), QStringLiteral("a"));
    const qint64 other = addNote(QStringLiteral("Other"), QStringLiteral("b"));
    const qint64 third = addNote(QStringLiteral("Third"), QStringLiteral("c"));
    start();
    makePort();
    openNote(open);
    select({other, third});

    port->runOnNote(NoteCommand::togglePin, open, &view);
    drain();
    EXPECT_TRUE(stored(open).isPinned);
    EXPECT_FALSE(stored(other).isPinned);

    // Targets, pin value and old pins are read before the command, because the toggle itself
    // changes the pins they are compared with.
    const std::vector<qint64> targets = actions->targetNoteIds();
    ASSERT_FALSE(targets.empty());
    const bool pinning = actions->pinTargetValue();
    std::map<qint64, bool> before;
    for (const qint64 id : {open, other, third}) before[id] = stored(id).isPinned;
    port->run(NoteCommand::togglePin, &view);
    drain();
    for (const qint64 id : {open, other, third}) {
        const bool target = std::find(targets.begin(), targets.end(), id) != targets.end();
        EXPECT_EQ(stored(id).isPinned, target ? pinning : before[id]) << id;
    }
    // One context request for each of the two commands, both with the view that was passed in.
    EXPECT_EQ(contexts, (std::vector<QWidget*>{&view, &view}));
    // The state the menus read is the note actions' own.
    EXPECT_EQ(&port->state(), static_cast<const NoteActionsState*>(actions.get()));
}

TEST_F(NoteActionsPortTest, TheSidebarDeletesATagAfterItsConfirmation) {
    const qint64 tag = addTag(QStringLiteral("work"));
    addNote(QStringLiteral("Tagged"), QStringLiteral("a"), false, false, {tag});
    start();
    makePort();
    // A copy, so it can still be handed to the port once the tag has left the controller's list.
    const Tag shown = controller->tagsByName().at(0);
    context->confirmAnswers = {false};
    port->deleteTag(shown, &view);
    drain();
    EXPECT_EQ(controller->tagsByName().size(), 1u);
    context->confirmAnswers = {true};
    port->deleteTag(shown, &view);
    drain();
    // The declined attempt asked as well, hence two questions for one deletion.
    EXPECT_EQ(context->questions.size(), 2u);
    EXPECT_TRUE(controller->tagsByName().empty());
    port->renameTag(shown, &view);
    drain();
    ASSERT_EQ(context->nameDialogs.size(), 1u);
    EXPECT_EQ(context->nameDialogs[0]->id, tag);
}

}  // namespace
}  // namespace pebbla::test
