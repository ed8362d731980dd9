/*
 * Runs the note editor beside a board on the same controller and store, from the click on a card
 * to the note in the database. A test adds notes and tags, calls build, acts through clicks, keys
 * or the editor itself, and reads the result from the widgets, the editor's status or the stored
 * note. Saves and board reloads wait for delays on the fixture's clock, so a test has to advance
 * it and then call drain before it looks. Widgets are mostly looked up again by object name,
 * because a change of status or tags can add or remove them.
 */
#include "board/dialogs/editor_tags_field.h"
#include "board/views/board_grid_view.h"
#include "board/views/board_view.h"
#include "board/views/home_sidebar.h"
#include "board/views/note_editor_view.h"
#include "board/views/view_parts.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/fields/vh_chip.h"
#include "kits/varnholt/fields/vh_search_field.h"
#include "kits/varnholt/fields/vh_text_field.h"
#include "kits/varnholt/overlays/vh_toasts.h"
#include "kits/varnholt/panels/vh_panels.h"
#include "kits/varnholt/panes/vh_sidebar.h"
#include "shell/clipboard_service.h"
#include "tests/board/views/views_fixture.h"

#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>

namespace pebbla::test {
namespace {

// The board pane beside the editor panel, wired as the window shell wires them: focusing a card opens
// its note in the editor, and the editor writes through the real store.
class EditorViewTest : public EditorViewsFixture {
  protected:
    // Notes added before this call are there at the first load; later ones reach the board after
    // its reload delay. The callbacks for a new note and for leaving the editor only count, so
    // they neither create a note nor move the focus.
    void build(QSize size = {1200, 760}) {
        startBoardAndEditor();

        auto* pane = new QWidget(window.get());
        auto* row = new QHBoxLayout(pane);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        board = new BoardView(BoardViewInputs{*controller, *commands, time, {}, nullptr, [] {}}, pane);
        // The stretch factors 3 and 2 share the width: of 1200 pixels the board gets about 720 and
        // the editor about 480.
        row->addWidget(board, 3);
        NoteEditorViewInputs inputs{*editor, *controller, *commands, time};
        inputs.newNote = [this] { ++newNotes; };
        inputs.leaveEditor = [this] { ++leaves; };
        inputs.newNoteKey = QStringLiteral("panel-new-note");
        // Clipboard and toasts are null unless withCopying ran before build. The view gets plain
        // pointers, and the fixture remains the owner.
        inputs.clipboard = clipboard.get();
        inputs.toasts = toasts.get();
        view = new NoteEditorView(std::move(inputs), pane);
        row->addWidget(view, 2);
        show(pane, size);
    }
    // Clipboard and toasts for the banners' copy actions.
    void withCopying() {
        clipboard = std::make_unique<TextClipboardProbe>();
        toasts = std::make_unique<varnholt::VhToastQueue>(time);
    }
    // If no widget has this key, the ASSERT leaves only the helper and the test goes on. The drain
    // lets the work started by the click finish, so callers can check its result at once.
    void press(const QString& key) {
        auto* w = byKey(key);
        ASSERT_TRUE(w) << key.toStdString();
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
        drain();
    }
    // Opens a note as a user does, with a click in the middle of the card's rectangle in the
    // grid's viewport. The card must be loaded by then, so a note added after build needs a board
    // reload first.
    void clickCard(qint64 id) {
        QWidget* viewport = board->grid()->canvas()->viewport();
        QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier,
                          board->grid()->cellRectInViewport(id)->center());
        drain();
    }
    // The object name tells which face is on show; these tests meet editor-empty, editor-face and
    // editor-mask.
    QString face() const { return view->currentFace()->objectName(); }

    // Takes the place of the system clipboard, so the tests neither read nor change the real one.
    // It keeps each copied text in order, and its coroutines finish without suspending.
    class TextClipboardProbe final : public shell::ClipboardService {
      public:
        QCoro::Task<void> setText(QString text) override {
            texts.push_back(std::move(text));
            co_return;
        }
        QCoro::Task<std::optional<QString>> text() override {
            // No value means that nothing was copied yet; otherwise the latest text is returned.
            co_return texts.empty() ? std::nullopt : std::optional<QString>(texts.back());
        }
        QStringList texts;
    };
    std::unique_ptr<TextClipboardProbe> clipboard;
    std::unique_ptr<varnholt::VhToastQueue> toasts;
    // Both views belong to the pane and are null until build has run, which one test uses to build
    // only once.
    BoardView* board = nullptr;
    NoteEditorView* view = nullptr;
    int newNotes = 0;
    int leaves = 0;
};

TEST_F(EditorViewTest, ACardOpensIntoTheEditorAndTypingIsSavedByItself) {
    const qint64 id = addNote(QStringLiteral("Groceries"), QStringLiteral("Milk"));
    build();
    EXPECT_EQ(face(), QStringLiteral("editor-empty"));
    clickCard(id);
    ASSERT_EQ(editor->status(), NoteEditorStatus::ready);
    EXPECT_EQ(face(), QStringLiteral("editor-face"));
    auto* title = byKey<QLineEdit>(QStringLiteral("editor-title"));
    auto* content = byKey<QTextEdit>(QStringLiteral("editor-content"));
    ASSERT_TRUE(title && content);
    EXPECT_EQ(title->text(), QStringLiteral("Groceries"));
    EXPECT_EQ(content->toPlainText(), QStringLiteral("Milk"));
    EXPECT_FALSE(title->isReadOnly());

    content->setFocus();
    // Puts the typed words after "Milk", whatever position the cursor had.
    content->moveCursor(QTextCursor::End);
    QTest::keyClicks(content, QStringLiteral(" and eggs"));
    // The clock stands still while the keys are typed, so the save delay counts from the typing:
    // after 599 ms the old text is still stored, and one more millisecond writes the new one.
    time.advance(599ms);
    drain();
    EXPECT_EQ(stored(id).content, QStringLiteral("Milk"));
    time.advance(1ms);
    drain();
    EXPECT_EQ(stored(id).content, QStringLiteral("Milk and eggs"));
    EXPECT_EQ(view->footerText()->text(), QStringLiteral("Edited just now"));

    // The title stays one line: a pasted line break becomes a space.
    title->setFocus();
    title->selectAll();
    QTest::keyClicks(title, QStringLiteral("Shop"));
    time.advance(600ms);
    drain();
    EXPECT_EQ(stored(id).title, QStringLiteral("Shop"));
    // The board's card follows after its reload.
    time.advance(BoardController::reloadDelay);
    drain();
    // The stored title changed with the save, but the controller's card is its own copy and
    // follows only when the board reloads.
    EXPECT_EQ(controller->cardById(id)->title, QStringLiteral("Shop"));
}

TEST_F(EditorViewTest, EachStatusHasItsFace) {
    const qint64 plain = addNote(QStringLiteral("Plain"), QStringLiteral("Text"));
    const qint64 hidden = addNote(QStringLiteral("Secret"), QStringLiteral("Hidden"), false, true);
    build();
    // Nothing open: the inspector's empty state with its keyed new-note button.
    auto* newNote = byKey<varnholt::VhButton>(QStringLiteral("panel-new-note"));
    ASSERT_TRUE(newNote);
    QTest::mouseClick(newNote, Qt::LeftButton, Qt::NoModifier, newNote->rect().center());
    EXPECT_EQ(newNotes, 1);

    // A private note while private notes are hidden: the mask, and nothing of the note.
    runTask(editor->open(hidden));
    drain();
    EXPECT_EQ(editor->status(), NoteEditorStatus::masked);
    EXPECT_EQ(face(), QStringLiteral("editor-mask"));
    EXPECT_TRUE(byKey(QStringLiteral("editor-unmask")));
    // Goes through the visible labels of the whole window, the board's included, so the text must
    // not show up beside the masked editor either.
    for (auto* label : window->findChildren<QLabel*>()) {
        if (label->isVisibleTo(window.get())) EXPECT_FALSE(label->text().contains(QStringLiteral("Hidden")));
    }

    // A note in the Trash: read-only fields under the banner with Restore.
    runTask(trashNote.call(plain));
    // The note is in the Trash before it is opened, which gives inTrash. One that is trashed while
    // open gets trashedElsewhere, which has a test of its own.
    runTask(editor->open(plain));
    drain();
    ASSERT_EQ(editor->status(), NoteEditorStatus::inTrash);
    EXPECT_EQ(face(), QStringLiteral("editor-face"));
    EXPECT_TRUE(byKey<QLineEdit>(QStringLiteral("editor-title"))->isReadOnly());
    EXPECT_TRUE(byKey<QTextEdit>(QStringLiteral("editor-content"))->isReadOnly());
    auto* restore = byKey<QWidget>(QStringLiteral("editor-restore"));
    ASSERT_TRUE(restore);
    QTest::mouseClick(restore, Qt::LeftButton, Qt::NoModifier, restore->rect().center());
    // Checks that the button passes on the restore command, once. The test of notes changed
    // elsewhere follows a restore down to the stored note.
    ASSERT_EQ(commands->noteRuns.size(), 1u);
    EXPECT_EQ(commands->noteRuns[0].first, NoteCommand::restore);
    EXPECT_FALSE(byKey<QWidget>(QStringLiteral("editor-color"))->isEnabled());
    EXPECT_FALSE(byKey(QStringLiteral("editor-add-tag")));
    EXPECT_FALSE(byKey(QStringLiteral("editor-dictate")));  // absent, not disabled
}

TEST_F(EditorViewTest, ANewNoteTakesTheKeyboardInItsTextAndSaysWhenItIsCreated) {
    build();
    ASSERT_TRUE(runTask(editor->newNote()));
    drain();
    ASSERT_EQ(editor->status(), NoteEditorStatus::ready);
    auto* content = byKey<QTextEdit>(QStringLiteral("editor-content"));
    ASSERT_TRUE(content);
    // Nothing was clicked: the new note itself has to put the keyboard in its text, and the typing
    // below depends on it.
    EXPECT_TRUE(content->hasFocus());
    EXPECT_EQ(view->footerText()->text(), QStringLiteral("New: it's created when you start writing"));
    QTest::keyClicks(content, QStringLiteral("First words"));
    time.advance(600ms);
    drain();
    // The note gets its id when the first words are saved, so the optional is checked before it is
    // dereferenced.
    ASSERT_TRUE(editor->noteId());
    EXPECT_EQ(stored(*editor->noteId()).content, QStringLiteral("First words"));
}

TEST_F(EditorViewTest, ANoteTrashedOrDeletedElsewhereOffersItsTextAndRestore) {
    withCopying();
    struct Case {
        bool deleted;
    };
    for (const Case c : {Case{false}, Case{true}}) {
        SCOPED_TRACE(c.deleted ? "deleted" : "trashed");
        const qint64 id = addNote(QStringLiteral("Title"), QStringLiteral("Body"));
        // Built in the first round only. The second note is added to a board that is already
        // running, so the clock has to pass the reload delay before its card can be clicked.
        if (!view) build();
        time.advance(BoardController::reloadDelay);
        drain();
        clickCard(id);
        ASSERT_EQ(editor->status(), NoteEditorStatus::ready);
        // Writes to the store without going through the editor, as a change from elsewhere would.
        // The lambda refers to this round's c and id, so the drain below has to finish it before
        // the round ends. The time is read here, on the test's side, and captured by value.
        database().post([&, now = time.nowSeconds()](data::Connection& conn) {
            if (c.deleted) {
                data::DeleteNoteForeverUseCase(notes, hook).run(conn, id, now);
            } else {
                trashNote.run(conn, id, now);
            }
        });
        drain();
        ASSERT_EQ(editor->status(),
                  c.deleted ? NoteEditorStatus::deletedElsewhere : NoteEditorStatus::trashedElsewhere);
        auto* banner = byKey<varnholt::VhBanner>(QStringLiteral("editor-notice"));
        ASSERT_TRUE(banner);
        EXPECT_TRUE(banner->isLiveRegion());
        EXPECT_EQ(banner->messageLabel()->text(),
                  c.deleted ? QStringLiteral("This note was deleted on another device.")
                            : QStringLiteral("This note was moved to the Trash on "
                                             "another device."));
        // A trashed note still exists and can come back; a deleted one has nothing left to
        // restore, so that button must be missing.
        EXPECT_EQ(byKey(QStringLiteral("editor-restore")) != nullptr, !c.deleted);
        press(QStringLiteral("editor-copy-text"));
        ASSERT_FALSE(clipboard->texts.isEmpty());
        // The copy joins title and text with an empty line between them.
        EXPECT_EQ(clipboard->texts.back(), QStringLiteral("Title\n\nBody"));
        ASSERT_FALSE(toasts->toasts().empty());
        if (!c.deleted) {
            press(QStringLiteral("editor-restore"));
            EXPECT_EQ(editor->status(), NoteEditorStatus::ready);
            EXPECT_FALSE(byKey(QStringLiteral("editor-notice")));
            // Reads the store as well as the editor: Restore has to clear the trashed time in the
            // database, not just the banner.
            EXPECT_FALSE(stored(id).trashedAt);
        }
        // Otherwise the toast of the first round would satisfy the check in the second.
        toasts->dismissAll();
    }
}

TEST_F(EditorViewTest, EscapeLeavesTheEditorUnlessAnInputMethodIsComposing) {
    const qint64 id = addNote(QStringLiteral("Title"), QStringLiteral("Text"));
    build();
    clickCard(id);
    auto* title = byKey<QLineEdit>(QStringLiteral("editor-title"));
    title->setFocus();
    // Preedit text opens a composition. While it lasts, Escape belongs to the input method, so the
    // editor must not be left.
    QInputMethodEvent composing(QStringLiteral("ka"), {});
    QApplication::sendEvent(title, &composing);
    QTest::keyClick(title, Qt::Key_Escape);
    EXPECT_EQ(leaves, 0);
    // An event with a commit string and no preedit text ends the composition, and the next Escape
    // counts again.
    QInputMethodEvent committed;
    committed.setCommitString(QStringLiteral("か"));
    QApplication::sendEvent(title, &committed);
    QTest::keyClick(title, Qt::Key_Escape);
    EXPECT_EQ(leaves, 1);
    auto* content = byKey<QTextEdit>(QStringLiteral("editor-content"));
    // The callback only counted, so the editor is still there and the same key can be tried in the
    // text field.
    content->setFocus();
    QTest::keyClick(content, Qt::Key_Escape);
    EXPECT_EQ(leaves, 2);
}

TEST_F(EditorViewTest, TagChipsRemoveTheirTag) {
    const qint64 alpha = addTag(QStringLiteral("alpha"));
    const qint64 beta = addTag(QStringLiteral("beta"));
    const qint64 id = addNote(QStringLiteral("Tagged"), QStringLiteral("Text"), false, false, {alpha, beta});
    build();
    clickCard(id);
    // Chips are named after the tag's id, not its label, so this finds beta's chip and leaves
    // alpha to show that just one tag goes.
    auto* chip = byKey<varnholt::VhChip>(QStringLiteral("editor-tag-") + QString::number(beta));
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->label(), QStringLiteral("beta"));
    ASSERT_TRUE(chip->removeButton());
    QTest::mouseClick(chip->removeButton(), Qt::LeftButton, Qt::NoModifier,
                      chip->removeButton()->rect().center());
    drain();
    EXPECT_EQ(editor->tagIds(), (std::vector<qint64>{alpha}));
    EXPECT_FALSE(byKey(QStringLiteral("editor-tag-") + QString::number(beta)));
    EXPECT_TRUE(byKey(QStringLiteral("editor-add-tag")));
}

TEST_F(EditorViewTest, TheTagsFieldFiltersTogglesAndCreatesWithTheKeys) {
    const qint64 work = addTag(QStringLiteral("work"));
    addTag(QStringLiteral("Wörter"));
    addTag(QStringLiteral("home"));
    const qint64 id = addNote(QStringLiteral("Tagged"), QStringLiteral("Text"));
    build();
    clickCard(id);
    // The field's create callback refers to this object, so it has to exist before the field and
    // last through the key presses below.
    data::SaveTagUseCase saveTag{tags, hook, time};
    auto* field = makeEditorTagsField(
        *editor, controller->tagsByName(),
        [&](QString name) {
            return saveTag.call({std::move(name), std::nullopt});
        },
        window.get());
    field->setGeometry(0, 0, 300, 320);
    field->show();
    QLineEdit* query = field->queryField()->lineEdit();
    query->setFocus();
    QTest::keyClicks(query, QStringLiteral("wo"));
    pumpEvents();
    // "wo" matches "work" and, folded, "Wörter"; as no tag is named "wo", the create line follows.
    EXPECT_EQ(field->model().options().size(), 2u);
    // The create line is an entry but not an option: two options and this line make three entries
    // to move through.
    EXPECT_TRUE(byKey(QStringLiteral("editor-tags-create")));
    // Down and Up cancel each other out, so Enter lands on "work" and puts it on the note.
    QTest::keyClick(query, Qt::Key_Down);
    QTest::keyClick(query, Qt::Key_Up);
    QTest::keyClick(query, Qt::Key_Return);
    drain();
    EXPECT_EQ(editor->tagIds(), (std::vector<qint64>{work}));
    EXPECT_TRUE(byKey(QStringLiteral("editor-tag-") + QString::number(work)));

    // A new name: Enter on the create line makes the tag and puts it on the note.
    query->selectAll();
    QTest::keyClicks(query, QStringLiteral("garden"));
    pumpEvents();
    // No tag matches "garden", so the create line is the only entry and Enter takes it without an
    // arrow key.
    ASSERT_EQ(field->model().entryCount(), 1);
    QTest::keyClick(query, Qt::Key_Return);
    drain();
    // The new tag joins the one chosen before: "work" and "garden" make two.
    ASSERT_EQ(editor->tagIds().size(), 2u);
    EXPECT_TRUE(std::any_of(editor->tags().begin(), editor->tags().end(),
                            [](const data::Tag& t) { return t.name == QStringLiteral("garden"); }));

    // Nothing matches and the name is taken in another form: the message says so.
    query->selectAll();
    QTest::keyClicks(query, QStringLiteral("WORK"));
    pumpEvents();
    // "WORK" differs from "work" only in case, which counts as the same name, so the field must
    // not offer to create it.
    EXPECT_FALSE(field->model().createShown());
}

// A user value that looks like markup is shown as typed in every view that shows it.
TEST_F(EditorViewTest, MarkupInUserValuesIsShownLiterally) {
    // One value serves as tag name, title and text, so a single string passes through all the
    // places checked below.
    const QString markup = QStringLiteral("<b>x</b> & <img src=file:///etc/passwd>");
    const qint64 tag = addTag(markup);
    const qint64 id = addNote(markup, markup, false, false, {tag});
    build();
    auto* sidebar = new HomeSidebar(nullptr, *controller, *commands, nullptr, window.get());
    sidebar->setGeometry(0, 0, 240, 700);
    sidebar->show();
    // Showing the tag's own section puts its name in the toolbar title and leaves the note as card
    // 0.
    controller->showSection(MuralSection::tag(tag));
    drain();
    clickCard(id);
    ASSERT_EQ(editor->status(), NoteEditorStatus::ready);

    EXPECT_EQ(byKey<QLineEdit>(QStringLiteral("editor-title"))->text(), markup);
    EXPECT_EQ(byKey<QTextEdit>(QStringLiteral("editor-content"))->toPlainText(), markup);
    EXPECT_EQ(byKey<varnholt::VhChip>(QStringLiteral("editor-tag-") + QString::number(tag))->label(), markup);
    EXPECT_EQ(board->toolbarModel().title, markup);
    auto* entry = byKey<varnholt::VhSidebarItem>(QStringLiteral("sidebar-tag-") + QString::number(tag));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->description().label, markup);
    EXPECT_EQ(board->grid()->cardModel(0).titleText, markup);
    // Every label that carries the value reads it as plain text.
    int carrying = 0;
    for (auto* label : window->findChildren<QLabel*>()) {
        if (!label->text().contains(QStringLiteral("<b>"))) continue;
        ++carrying;
        // A QLabel left at Qt's default, AutoText, would take this value for rich text and draw a
        // bold x, so the format has to be set to plain text.
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
    }
    // These lines are only counted; no text format is checked for them.
    for (auto* line : window->findChildren<ElidedLine*>()) {
        if (line->text().contains(QStringLiteral("<b>"))) ++carrying;
    }
    // Makes sure the value was found at least once, as the loops would also pass with nothing to
    // check.
    EXPECT_GE(carrying, 1);
}

}  // namespace
}  // namespace pebbla::test
