/*
 * Runs the board, editor and note-action controllers over the store fixture's data, with the
 * dialogs, clipboard, keep-awake and access check replaced by fakes that record their calls and
 * give answers set beforehand. A test puts its notes in place, calls start(), queues answers on
 * the shared context and passes the action's task to run(), which also lets follow-up work settle
 * before anything is checked. The controllers refer to one another and to the fixture's members,
 * so TearDown disposes of them and settles the rest before it destroys them.
 */
#pragma once

#include "board/actions/note_actions.h"
#include "board/actions/tag_models.h"
#include "board/actions/tag_operations.h"
#include "board/board_controller.h"
#include "board/editor/note_editor_controller.h"
#include "platform/preferences/preference_store.h"
#include "platform/runtime/log.h"
#include "tests/data/support/store_fixture.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <stdexcept>

namespace pebbla::test {

using namespace pebbla::board;
using namespace std::chrono_literals;

// A command's view, scripted: each question answers from its queue (none left: the question is
// dismissed), and everything shown is recorded.
class ScriptedContext final : public CommandContext {
  public:
    bool mounted() const override { return isMounted; }
    const l10n::AppLocalizations& appTexts() const override { return l10n::AppLocalizations::english(); }
    const l10n::PebblaCoreLocalizations& coreTexts() const override {
        return l10n::PebblaCoreLocalizations::english();
    }
    void showToast(ActionToast toast) override { toasts.push_back(std::move(toast)); }
    // Counts the call but leaves `toasts` alone, so that list still holds toasts that were
    // dismissed.
    void dismissAllToasts() override { ++dismissals; }
    // Shares its answer queue with confirmDeleteTag, so answers go out in the order the questions
    // come, whichever kind they are. With {true, false} queued, the first question gets true, the
    // second false, and a third gets the default false.
    QCoro::Task<bool> confirmDeleteForever(QString confirmLabel, QString title) override {
        questions.push_back(title + QStringLiteral(" / ") + confirmLabel);
        co_return take(confirmAnswers, false);
    }
    QCoro::Task<bool> confirmDeleteTag(QString title, QString message) override {
        questions.push_back(title + QStringLiteral(" / ") + message);
        co_return take(confirmAnswers, false);
    }
    // A queued empty optional and an empty queue look the same to the caller: no colour was
    // chosen.
    QCoro::Task<std::optional<PostItColor>> chooseNoteColor(PostItColor initial) override {
        colourDialogs.push_back(initial);
        co_return take(colourAnswers, std::optional<PostItColor>());
    }
    QCoro::Task<std::optional<TagSetChange>> chooseNoteTags(NoteTagsRequest request) override {
        tagRequests.push_back(request);
        co_return take(tagAnswers, std::optional<TagSetChange>());
    }
    QCoro::Task<void> openTagNameDialog(std::optional<Tag> tag) override {
        nameDialogs.push_back(tag);
        co_return;
    }
    void showAccessFailure(PrivateAccess access) override { accessFailures.push_back(access); }
    void offerProtection() override { ++offers; }

    QStringList toastTexts() const {
        QStringList texts;
        for (const auto& toast : toasts) texts << toast.message;
        return texts;
    }

    // Set to false to play a view that has gone away while a command was still running.
    bool isMounted = true;
    std::vector<ActionToast> toasts;
    int dismissals = 0;
    QStringList questions;
    std::deque<bool> confirmAnswers;
    std::vector<PostItColor> colourDialogs;
    std::deque<std::optional<PostItColor>> colourAnswers;
    std::vector<NoteTagsRequest> tagRequests;
    std::deque<std::optional<TagSetChange>> tagAnswers;
    std::vector<std::optional<Tag>> nameDialogs;
    std::vector<PrivateAccess> accessFailures;
    int offers = 0;

  private:
    template <typename T>
    static T take(std::deque<T>& queue, T otherwise) {
        if (queue.empty()) return otherwise;
        // Copied out before the pop, which destroys the element in the queue.
        T value = queue.front();
        queue.pop_front();
        return value;
    }
};

class FakeClipboard final : public TextClipboard {
  public:
    QCoro::Task<void> setText(QString value) override {
        ++writes;
        // Thrown after the attempt is counted and before the text is replaced, so a failed write
        // raises `writes` and leaves the earlier text in place.
        if (fail) throw std::runtime_error("clipboard");
        text = std::move(value);
        co_return;
    }
    // Empty until the first successful write, which tells "never written" apart from an empty
    // string.
    std::optional<QString> text;
    int writes = 0;
    bool fail = false;
};

// Records every long command it keeps the computer awake for, and the progress count while it runs.
class CountingKeepAwake final : public KeepAwake {
  public:
    QCoro::Task<data::BulkNoteResult> runKeepingAwake(QCoro::Task<data::BulkNoteResult> task) override {
        ++runs;
        // Read before the task is awaited, so it shows the count at the hand-over and not the one
        // left at the end. Without `actions` it stays empty.
        if (actions) progressDuringRun = actions->progressCount();
        co_return co_await std::move(task);
    }
    NoteActions* actions = nullptr;
    int runs = 0;
    std::optional<int> progressDuringRun;
};

// Gives the same preset answer to both kinds of request and notes the reason passed with each.
// check() leaves the reveal state alone; requestShow() also turns it on, but only when the answer
// is granted.
class ScriptedAccess final : public PrivateNotesAccessPort {
  public:
    explicit ScriptedAccess(MemoryPrivateReveal& reveal) : reveal_(reveal) {}
    QCoro::Task<PrivateAccess> check(QString reason) override {
        reasons << reason;
        co_return answer;
    }
    QCoro::Task<PrivateAccess> requestShow(QString reason) override {
        reasons << reason;
        if (answer == PrivateAccess::granted) reveal_.setShown(true);
        co_return answer;
    }
    PrivateAccess answer = PrivateAccess::granted;
    QStringList reasons;

  private:
    MemoryPrivateReveal& reveal_;
};

// The window's board, editor and note actions over the real store, with scripted dialogs.
class ActionsTest : public StoreTest {
  protected:
    data::SaveNoteUseCase save{notes, hook, time};
    data::UpdateNoteAttributesUseCase attributes{notes, hook, time};
    data::TrashNoteUseCase trash{notes, hook, time};
    data::RestoreNoteUseCase restoreNote{notes, hook};
    data::DeleteNoteForeverUseCase deleteForever{notes, hook};
    data::DiscardBlankNoteUseCase discardBlank{notes, hook};
    data::EmptyTrashUseCase emptyTrash{notes, hook};
    data::BulkNoteActionUseCase bulk{notes, attributes, trash, restoreNote, deleteForever};
    data::SaveTagUseCase saveTag{tags, hook, time};
    data::DeleteTagUseCase deleteTag{tags, hook};
    data::ListTagsUseCase listTags{tags};
    data::WatchNoteUseCase watch{notes};
    data::LoadBoardUseCase load{board, tags};
    MemoryPrivateReveal reveal;
    NoDeviceNames devices;
    platform::MemoryPreferenceStore preferences;
    BoardOptionsStore options{preferences};
    FakeClipboard clipboard;
    CountingKeepAwake keepAwake;
    // Keeps a reference to `reveal`, which must therefore stay declared above it; `options`
    // depends on `preferences` in the same way.
    ScriptedAccess access{reveal};

    // Null until start() is called, so that a test can first put its notes in place; helpers that
    // use the controllers need start() to have run.
    std::unique_ptr<BoardController> controller;
    std::unique_ptr<NoteEditorController> editor;
    std::unique_ptr<NoteActions> actions;
    std::shared_ptr<ScriptedContext> context = std::make_shared<ScriptedContext>();
    QStringList logged;
    int notifications = 0;

    void SetUp() override {
        runtime::setLogSink([this](const QString& line) { logged << line; });
    }
    void TearDown() override {
        // A toast's Undo holds its context: drop the recorded toasts so that the two do not keep each other.
        context->toasts.clear();
        // Taken down in reverse order of building, because the actions refer to the editor and the
        // board. A test that never called start() has none of them, hence the checks.
        if (actions) actions->dispose();
        if (editor) editor->dispose();
        if (controller) controller->dispose();
        // Work still under way finishes here, while the disposed controllers exist; they are
        // destroyed only afterwards.
        drain();
        actions.reset();
        editor.reset();
        controller.reset();
        // The sink captures this fixture, so it must be removed before the fixture goes. Doing it
        // last still records lines logged during the teardown.
        runtime::setLogSink({});
    }

    // Builds the window's three controllers once the notes are in place, and loads the board.
    void start() {
        controller = std::make_unique<BoardController>(
            BoardControllerServices{boardQueryThrough(load), notes, reveal, options, time});
        // The focus callbacks do nothing here, so the board and the editor do not drive each other
        // through them.
        controller->onFocusChanged = [](std::optional<qint64>) {};
        editor = std::make_unique<NoteEditorController>(
            NoteEditorServices{notes, watch, save, attributes, trash, restoreNote, discardBlank, listTags,
                               reveal, devices, preferences, time, time});
        editor->onFocusNote = [](std::optional<qint64>) {};
        editor->onEmptyNoteTrashed = [](qint64) {};
        editor->init();
        actions = std::make_unique<NoteActions>(NoteActionsServices{*controller, *editor, bulk, emptyTrash,
                                                                    saveTag, notes, reveal, access, clipboard,
                                                                    keepAwake, time});
        // Lets the keep-awake fake read the progress count, and has to wait until the actions
        // exist.
        keepAwake.actions = actions.get();
        // Connected before the board loads, so a test that counts changes from one action should
        // compare with the value just before it.
        QObject::connect(actions.get(), &NoteActions::changed, [this] { ++notifications; });
        runTask(controller->start());
        drain();
    }

    // One round can start work that ends in the next, so four are run; a longer chain would need
    // another drain().
    void drain() {
        for (int i = 0; i < 4; ++i) settle();
    }
    void run(QCoro::Task<void>&& task) {
        runTask(std::move(task));
        drain();
    }
    template <typename T>
    T run(QCoro::Task<T>&& task) {
        // The result is taken before the draining, so it is the task's own outcome, while the
        // state checked afterwards includes the follow-up work.
        T value = runTask(std::move(task));
        drain();
        return value;
    }
    void reloadBoard() { run(controller->reload()); }

    void select(std::initializer_list<qint64> ids) {
        controller->selection().setSelection(SelectionSet::IdSet(ids), std::nullopt, std::nullopt);
    }
    // A failed assertion leaves only this helper; the test itself carries on after the call.
    void openNote(qint64 id) {
        ASSERT_TRUE(run(editor->open(id)));
        ASSERT_EQ(editor->status(), NoteEditorStatus::ready);
    }

    // The note must exist, since the lookup result is dereferenced directly; use live() where it
    // may have been deleted.
    data::Note stored(qint64 id) { return runTask(notes.findNote(id))->note; }
    // Also true for a note in the Trash, which inTrash() finds through the same lookup. It turns
    // false once the note can no longer be found.
    bool live(qint64 id) { return runTask(notes.findNote(id)).has_value(); }
    bool inTrash(qint64 id) { return stored(id).trashedAt.has_value(); }
    std::vector<qint64> tagIdsOf(qint64 id) {
        std::vector<qint64> ids;
        const auto found = runTask(notes.findNote(id));
        for (const auto& tag : found->tags) ids.push_back(tag.id);
        // Sorted so that a comparison does not depend on the order of the stored tags: 7 and 3
        // come back as {3, 7}.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // Goes straight to the use case and past the note actions, so the context records no toast or
    // question for it.
    void trashNow(qint64 id) { ASSERT_TRUE(runTask(trash.call(id))); }

    // Matches the beginning of a line only, so a test need not know the details that follow.
    bool loggedLine(const QString& start) const {
        for (const auto& line : logged)
            if (line.startsWith(start)) return true;
        return false;
    }
};

}  // namespace pebbla::test
