#pragma once

#include "board/editor/note_editor_controller.h"
#include "board/views/note_command_port.h"
#include "kits/brisquel/scope/bq_motion.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/gallery/gallery_stage.h"
#include "kits/varnholt/input/vh_keys.h"
#include "platform/runtime/boundary.h"
#include "tests/board/board_fixture.h"
#include "tests/board/editor/editor_fixture.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <memory>
#include <vector>

namespace pebbla::test {

// The note commands as the views see them: every call is recorded, nothing is run.
class RecordingCommands final : public NoteCommandPort {
  public:
    explicit RecordingCommands(const BoardController& board) : state_(board) {}

    const NoteActionsState& state() const override { return state_; }
    bool hasTargets() const override { return targets; }
    bool undoPending() const override { return undo; }
    void run(NoteCommand command, QWidget*) override { runs.push_back(command); }
    void runOnNote(NoteCommand command, qint64 noteId, QWidget*) override {
        noteRuns.emplace_back(command, noteId);
    }
    void emptyTrash(QWidget*) override { ++emptyTrashCalls; }
    void toggleShowPrivateNotes(QWidget*) override { ++revealCalls; }
    void undoLast(QWidget*) override { ++undoCalls; }
    void renameTag(const Tag& tag, QWidget*) override { renamedTags.push_back(tag.id); }
    void deleteTag(const Tag& tag, QWidget*) override { deletedTags.push_back(tag.id); }

    void setProgress(std::optional<int> count) {
        state_.progress = count;
        emit changed();
    }

    bool targets = true;
    bool undo = false;
    std::vector<NoteCommand> runs;
    std::vector<std::pair<NoteCommand, qint64>> noteRuns;
    int emptyTrashCalls = 0;
    int revealCalls = 0;
    int undoCalls = 0;
    std::vector<qint64> renamedTags;
    std::vector<qint64> deletedTags;

  private:
    BoardNoteActionsState state_;
};

// A board over the real store with a themed window to put views in. Animations are off unless a test
// turns them on, so every paint shows the final colours.
class ViewsFixture : public BoardFixture {
  protected:
    ViewsFixture() {
        varnholt::VhKeyState::ensureInstalled();
        varnholt::VhKeyState::instance().clear();
        window = std::make_unique<QWidget>();
        window->setAttribute(Qt::WA_DontShowOnScreen);
        gallery::applyGalleryScope(window.get(), galleryOptions);
        brisquel::BqScopeProvider::on(window.get()).setTime(&time);
    }
    ~ViewsFixture() override {
        window.reset();
        pumpEvents();
    }

    void startBoard() {
        startController();
        commands = std::make_unique<RecordingCommands>(*controller);
    }
    void show(QWidget* view, QSize size = {1000, 700}) {
        if (view->parentWidget() != window.get()) view->setParent(window.get());
        window->resize(size);
        view->setGeometry(QRect(QPoint(0, 0), size));
        window->show();
        QApplication::setActiveWindow(window.get());
        pumpEvents();
    }
    void restyle(gallery::GalleryMode mode, const QString& locale = QStringLiteral("en")) {
        galleryOptions.mode = mode;
        galleryOptions.locale = locale;
        gallery::applyGalleryScope(window.get(), galleryOptions);
        pumpEvents();
    }
    // The control with an element key that is on show (a rebuilt panel's old controls linger hidden until
    // their deferred deletion).
    template <typename T = QWidget>
    T* byKey(const QString& key) const {
        for (T* found : window->findChildren<T*>(key)) {
            if (found->isVisibleTo(window.get())) return found;
        }
        return nullptr;
    }

    gallery::GalleryOptions galleryOptions;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<RecordingCommands> commands;
};

// Adds the editor controller over the same store, wired as the window shell wires it: focusing a card
// opens its note, clearing the focus closes it.
class EditorViewsFixture : public ViewsFixture {
  protected:
    ~EditorViewsFixture() override {
        window.reset();
        pumpEvents();
        if (editor) editor->dispose();
        drain();
        editor.reset();
    }

    void startBoardAndEditor() {
        startBoard();
        editor = std::make_unique<NoteEditorController>(
            NoteEditorServices{notes, watch, save, attributes, trashNote, restoreNote, discardBlank, listTags,
                               reveal, devices, preferences, time, time});
        editor->init();
        controller->onFocusChanged = [this](std::optional<qint64> id) {
            auto follow = [](NoteEditorController* e, std::optional<qint64> id) -> QCoro::Task<void> {
                auto step = id ? e->open(*id) : e->close();
                co_await step;
            };
            runtime::startDetached(runtime::area::editor, u"abrir a nota", follow(editor.get(), id));
        };
    }
    // Lets the database and the event loop run dry (an editor pass may take several jobs).
    void drain() {
        for (int i = 0; i < 4; ++i) settle();
    }
    data::Note stored(qint64 id) { return runTask(notes.findNote(id))->note; }

    data::UpdateNoteAttributesUseCase attributes{notes, hook, time};
    data::TrashNoteUseCase trashNote{notes, hook, time};
    data::RestoreNoteUseCase restoreNote{notes, hook};
    data::DiscardBlankNoteUseCase discardBlank{notes, hook};
    data::ListTagsUseCase listTags{tags};
    data::WatchNoteUseCase watch{notes};
    NamedDevices devices;
    std::unique_ptr<NoteEditorController> editor;
};

}  // namespace pebbla::test
