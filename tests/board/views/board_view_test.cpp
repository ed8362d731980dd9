/*
 * Drives the board view and the selection panel with key presses, clicks and resizes, and compares
 * what is on show and the views' models with the expected texts. A test adds its notes, starts the
 * board, builds the widget under test and then acts on it. Searches and reloads wait on the
 * fixture's clock, so a result is there only after the clock has been advanced and the pending
 * work has settled. Widgets are found by object name, so renaming one in the views breaks these
 * tests.
 */
#include "board/views/board_view.h"
#include "board/views/board_grid_view.h"
#include "board/views/board_panels.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/fields/vh_search_field.h"
#include "kits/varnholt/fields/vh_text_field.h"
#include "kits/varnholt/panels/vh_panels.h"
#include "tests/board/views/views_fixture.h"

#include <QLabel>
#include <QLineEdit>

namespace pebbla::test {
namespace {

class BoardViewTest : public ViewsFixture {
  protected:
    // Notes added before this call are there at the first load. The new-note callback only counts,
    // so pressing the button creates no note.
    void build(QSize size = {1000, 700}) {
        startBoard();
        view = new BoardView(
            BoardViewInputs{*controller, *commands, time, {}, nullptr, [this] { ++newNotes; }}, window.get());
        show(view, size);
    }
    // The texts of the kit's empty state on show, title first.
    QStringList emptyTexts() const {
        QStringList out;
        for (const char* key : {"empty-state-title", "empty-state-message"}) {
            for (auto* label : window->findChildren<QLabel*>(QString::fromLatin1(key))) {
                // Several labels can bear the same name, so only those on show are taken.
                if (label->isVisibleTo(window.get())) out << label->text();
            }
        }
        return out;
    }
    // A failed ASSERT returns from this helper alone, and the test goes on after the call. Events
    // are pumped after the click so that widgets it adds or removes are up to date for the next
    // lookup.
    void press(QWidget* w) {
        ASSERT_TRUE(w);
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
        pumpEvents();
    }
    // Types into the inner line edit key by key. The search runs once searchDelay has passed on
    // the fixture's clock, and settle lets it finish.
    void type(const QString& text) {
        QLineEdit* line = view->searchField()->textField()->lineEdit();
        line->setFocus();
        QTest::keyClicks(line, text);
        time.advance(BoardController::searchDelay);
        settle();
    }
    // Owned by the window, its parent, and null until build has run.
    BoardView* view = nullptr;
    int newNotes = 0;
};

TEST_F(BoardViewTest, EmptyBoardOffersANewNoteAndTheSignIn) {
    build();
    ASSERT_EQ(view->contentModel().kind, BoardContentKind::emptyBoard);
    EXPECT_TRUE(view->emptyBoard()->isVisibleTo(window.get()));
    EXPECT_EQ(emptyTexts(),
              (QStringList{"Your board on the computer",
                           "Write your first note, or sign in to your Kestrune account to bring "
                           "your board from your phone."}));
    press(byKey(QStringLiteral("empty-new-note")));
    EXPECT_EQ(newNotes, 1);
    // No account state has been set yet, so there is no sign-in button. It appears once the view
    // is told that nobody is signed in and is given an action for it.
    EXPECT_FALSE(byKey(QStringLiteral("empty-sign-in")));

    int signIns = 0;
    view->setAccount(false, [&] { ++signIns; });
    pumpEvents();
    press(byKey(QStringLiteral("empty-sign-in")));
    EXPECT_EQ(signIns, 1);

    // Signed in, the first download replaces everything with its live notice.
    view->setAccount(true, nullptr);
    view->setFirstDownload(true);
    pumpEvents();
    EXPECT_TRUE(byKey(QStringLiteral("empty-bringing")));
    EXPECT_FALSE(byKey(QStringLiteral("empty-new-note")));
    EXPECT_EQ(view->statusStrip()->model().right.at(0).text,
              QStringLiteral("Bringing your notes from your account…"));
    // Signing out ends it and brings the sign-in button back.
    view->setAccount(false, [&] { ++signIns; });
    pumpEvents();
    // The first download was not switched off by a call of its own: signing out alone has to drop
    // the notice.
    EXPECT_FALSE(byKey(QStringLiteral("empty-bringing")));
    EXPECT_TRUE(byKey(QStringLiteral("empty-sign-in")));
}

TEST_F(BoardViewTest, SearchWithoutResultsOffersToClearIt) {
    addNote(QStringLiteral("Shopping"), QStringLiteral("milk and bread"));
    // The fourth argument makes the note private. The word zebra is in this note only, so the
    // search has a match that it must not show.
    addNote(QStringLiteral("Secret"), QStringLiteral("zebra"), false, true);
    build();
    ASSERT_EQ(view->contentModel().kind, BoardContentKind::grid);
    EXPECT_TRUE(view->grid()->isVisibleTo(window.get()));

    type(QStringLiteral("zebra"));
    EXPECT_EQ(controller->searchText(), QStringLiteral("zebra"));
    EXPECT_EQ(view->contentModel().kind, BoardContentKind::nothingFound);
    EXPECT_EQ(emptyTexts(), (QStringList{"Nothing found", "No note has all of these words."}));
    // Only a hidden private note matches: the notice says why it is not found.
    auto* notice = byKey<QLabel>(QStringLiteral("mural-private-notice"));
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisibleTo(window.get()));
    EXPECT_EQ(notice->text(), QStringLiteral("Private notes aren't searched while they're hidden."));

    press(byKey(QStringLiteral("mural-clear-search")));
    // Text, field and focus are expected to change at once, while the grid is checked only after
    // settle has let the new search finish.
    EXPECT_TRUE(controller->searchText().isEmpty());
    EXPECT_TRUE(view->searchField()->textField()->lineEdit()->text().isEmpty());
    EXPECT_TRUE(view->boardFocusNode()->hasFocus());
    settle();
    EXPECT_EQ(view->contentModel().kind, BoardContentKind::grid);
    // Reads the label found before the search was cleared, so it relies on the view hiding the
    // label instead of deleting it.
    EXPECT_FALSE(notice->isVisibleTo(window.get()));
}

TEST_F(BoardViewTest, EscapeInTheSearchFieldClearsOnlyAText) {
    addNote(QStringLiteral("Shopping"));
    build();
    type(QStringLiteral("shop"));
    QLineEdit* line = view->searchField()->textField()->lineEdit();
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(line, &escape);
    pumpEvents();
    // The clock was not advanced, so Escape has to clear the search without waiting for the search
    // delay.
    EXPECT_TRUE(controller->searchText().isEmpty());
    EXPECT_TRUE(view->boardFocusNode()->hasFocus());
    // An empty field leaves Escape to the window.
    line->setFocus();
    // Sent as the test's own event so that its accepted state can be read afterwards. Qt offers an
    // ignored key press to the parent widgets in turn, so a press still not accepted was taken by
    // none of them.
    QKeyEvent again(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(line, &again);
    EXPECT_FALSE(again.isAccepted());
}

TEST_F(BoardViewTest, ToolbarFollowsThePaneWidthAndTheSection) {
    addNote(QStringLiteral("One"));
    // The search field is expected to narrow in steps: 240 at a pane width of 800, 180 at 500 and
    // 150 at 400. These are samples, not the limits between the steps.
    build({800, 600});
    EXPECT_EQ(view->searchField()->width(), 240);
    EXPECT_EQ(view->searchField()->objectName(), QStringLiteral("mural-search"));
    EXPECT_TRUE(byKey(QStringLiteral("mural-new-note")));
    EXPECT_FALSE(byKey(QStringLiteral("mural-reveal")));
    view->resize(500, 600);
    pumpEvents();
    EXPECT_EQ(view->searchField()->width(), 180);
    view->resize(400, 600);
    pumpEvents();
    EXPECT_EQ(view->searchField()->width(), 150);

    controller->showSection(MuralSection::trash());
    settle();
    EXPECT_EQ(view->toolbarModel().title, QStringLiteral("Trash"));
    EXPECT_EQ(emptyTexts(), (QStringList{"The Trash is empty", "Notes stay here for 30 days."}));
    // 559 and 560 are the two sides of the limit: below it the Trash button is an icon, from 560
    // on it has a label.
    view->resize(559, 600);
    pumpEvents();
    auto visibleTrash = [&] {
        // Both forms of the button bear the same name, so they are searched by their common base
        // class and the one on show is picked. The lambda is called again after each resize
        // because the answer changes.
        for (auto* w : window->findChildren<varnholt::VhInteractive*>(QStringLiteral("mural-empty-trash"))) {
            if (w->isVisibleTo(window.get())) return w;
        }
        // The cast gives both return statements the same type, without which the lambda's result
        // could not be deduced.
        return static_cast<varnholt::VhInteractive*>(nullptr);
    };
    ASSERT_TRUE(visibleTrash());
    EXPECT_TRUE(qobject_cast<varnholt::VhIconButton*>(visibleTrash()));
    EXPECT_FALSE(visibleTrash()->hasPressAction());  // an empty Trash
    view->resize(560, 600);
    pumpEvents();
    EXPECT_TRUE(qobject_cast<varnholt::VhButton*>(visibleTrash()));
}

TEST_F(BoardViewTest, StatusStripCountsAndTheSelection) {
    addNote(QStringLiteral("One"), {}, true);
    addNote(QStringLiteral("Two"));
    addNote(QStringLiteral("Three"));
    build();
    auto texts = [&](const std::vector<StatusItem>& items) {
        QStringList out;
        for (const auto& item : items) out << item.text;
        return out;
    };
    BoardStatusStrip* strip = view->statusStrip();
    EXPECT_EQ(strip->objectName(), QStringLiteral("mural-status"));
    EXPECT_EQ(texts(strip->model().left), (QStringList{"3 notes", "1 pinned"}));
    EXPECT_EQ(texts(strip->model().right), (QStringList{"Only on this computer"}));
    // One selected note leaves the counts in place; from the second on, the selection replaces
    // them.
    controller->selection().selectOnly(visible()[0]);
    EXPECT_EQ(texts(strip->model().left), (QStringList{"3 notes", "1 pinned"}));
    controller->selection().toggle(visible()[1]);
    EXPECT_EQ(texts(strip->model().left), (QStringList{"2 selected"}));
    // Progress goes before the selection, as two notes are still selected here. The number is only
    // what the strip has to show and needn't match the selection.
    commands->setProgress(201);
    EXPECT_EQ(texts(strip->model().left), (QStringList{"Changing 201 notes…"}));
}

TEST_F(BoardViewTest, SelectionSummaryNamesTheSelectionAndItsCommands) {
    addNote(QStringLiteral("One"));
    addNote(QStringLiteral("Two"), {}, false, true);
    addNote(QStringLiteral("Three"));
    // The panel is tested alone, so the board is started without build and its view.
    startBoard();
    auto* panel = new SelectionSummaryPanel(*controller, *commands, window.get());
    show(panel, {320, 600});
    controller->selection().selectAll();
    pumpEvents();
    auto* heading = byKey<QLabel>(QStringLiteral("selection-heading"));
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->text(), QStringLiteral("3 notes selected"));
    EXPECT_EQ(panel->model().privateLine, QStringLiteral("1 private"));
    QStringList labels;
    // The buttons come in the order of the widget tree, so the expected list also fixes their
    // order. With one private note among three, the command still reads "Make private".
    for (auto* button : panel->findChildren<varnholt::VhButton*>()) {
        if (button->isVisibleTo(window.get())) labels << button->label();
    }
    EXPECT_EQ(labels, (QStringList{"Pin", "Color…", "Tags…", "Make private", "Copy as Text", "Move to Trash",
                                   "Clear selection"}));
    // A long command disables every command but Clear selection.
    commands->setProgress(300);
    pumpEvents();
    for (auto* button : panel->findChildren<varnholt::VhButton*>()) {
        if (!button->isVisibleTo(window.get())) continue;
        // One comparison covers both directions: Clear selection must keep its action, and each
        // other visible button must have lost its own.
        EXPECT_EQ(button->hasPressAction(), button->objectName() == QStringLiteral("selection-clear"))
            << button->label().toStdString();
    }
    press(byKey(QStringLiteral("selection-clear")));
    EXPECT_TRUE(controller->selection().isEmpty());
}

}  // namespace
}  // namespace pebbla::test
