#include "board/views/board_grid_view.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/varnholt/input/vh_keys.h"
#include "kits/varnholt/menus/vh_menus.h"
#include "kits/varnholt/panes/vh_rubber_band.h"
#include "tests/board/views/views_fixture.h"

#include <QAccessible>
#include <QMouseEvent>
#include <QScrollBar>

#include <set>

namespace pebbla::test {
namespace {

// Five columns of 184 px cells at 1000 px: card k sits at column k % 5, row k / 5.
class GridTest : public ViewsFixture {
  protected:
    void build(int count, int width = 1000, int height = 700) {
        for (int i = 0; i < count; ++i)
            addNote(QStringLiteral("Note ") + QString::number(i),
                    QStringLiteral("Text of note ") + QString::number(i));
        startBoard();
        grid = new BoardGridView(*controller, *commands, time, window.get());
        show(grid, {width, height});
        grid->sync();
        pumpEvents();
    }
    QWidget* viewport() const { return grid->canvas()->viewport(); }
    QPoint centreOf(int index) const {
        return grid->cellRectInViewport(visible().at(std::size_t(index)))->center();
    }
    void click(int index, Qt::KeyboardModifiers mods = Qt::NoModifier,
               Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(viewport(), button, mods, centreOf(index));
        pumpEvents();
    }
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(grid->canvas(), Qt::Key(k), mods);
        pumpEvents();
    }
    void mouse(QEvent::Type type, QPoint at, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, at, viewport()->mapToGlobal(at), Qt::LeftButton, held, mods);
        QApplication::sendEvent(viewport(), &e);
        pumpEvents();
    }
    std::vector<int> selectedIndexes() const {
        std::vector<int> out;
        const auto ids = visible();
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (controller->selection().isSelected(ids[i])) out.push_back(int(i));
        }
        return out;
    }
    BoardGridView* grid = nullptr;
};

TEST_F(GridTest, PlainControlAndShiftClicksSelectAndOpen) {
    build(8);
    ASSERT_EQ(grid->layout().columns, 5);
    EXPECT_EQ(grid->canvas()->objectName(), QStringLiteral("mural-grid"));

    click(1);
    EXPECT_EQ(selectedIndexes(), (std::vector<int>{1}));
    // A plain click opens the card: the board focuses it and tells the shell.
    ASSERT_FALSE(focusCalls.empty());
    EXPECT_EQ(focusCalls.back(), visible()[1]);
    EXPECT_TRUE(grid->canvas()->hasFocus());

    click(3, Qt::ShiftModifier);
    EXPECT_EQ(selectedIndexes(), (std::vector<int>{1, 2, 3}));
    click(2, Qt::ControlModifier);
    EXPECT_EQ(selectedIndexes(), (std::vector<int>{1, 3}));
    // Shift with Control adds the range to what is selected.
    click(6, Qt::ControlModifier);
    click(7, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(selectedIndexes(), (std::vector<int>{1, 3, 6, 7}));
    // Neither modifier click opened another note.
    EXPECT_EQ(focusCalls.back(), visible()[1]);
}

TEST_F(GridTest, GapsHitNoCardAndRubberBandSelectsWhatItTouches) {
    build(8);
    // The 12 px gap between the first two cells, and the margin left of the first.
    EXPECT_FALSE(grid->cardAt(QPoint(16 + 184 + 6, 100)).has_value());
    EXPECT_FALSE(grid->cardAt(QPoint(8, 100)).has_value());
    EXPECT_EQ(grid->cardAt(QPoint(16 + 196 + 10, 100)), visible()[1]);

    click(4);
    // A drag from the gap over the first two cards of both rows.
    mouse(QEvent::MouseButtonPress, QPoint(16 + 184 + 6, 8));
    mouse(QEvent::MouseMove, QPoint(16 + 184 + 20, 60));
    mouse(QEvent::MouseMove, QPoint(16 + 2 * 196 + 30, 16 + 196 + 30));
    EXPECT_TRUE(grid->rubberBand()->isDragging());
    EXPECT_EQ(selectedIndexes(), (std::vector<int>{1, 2, 6, 7}));
    mouse(QEvent::MouseButtonRelease, QPoint(16 + 2 * 196 + 30, 16 + 196 + 30));
    EXPECT_FALSE(grid->rubberBand()->isDragging());
    EXPECT_EQ(selectedIndexes(), (std::vector<int>{1, 2, 6, 7}));

    // A press on a card never starts a band.
    mouse(QEvent::MouseButtonPress, centreOf(0));
    mouse(QEvent::MouseMove, centreOf(0) + QPoint(60, 60));
    EXPECT_FALSE(grid->rubberBand()->isDragging());
    mouse(QEvent::MouseButtonRelease, centreOf(0) + QPoint(60, 60));

    // Escape during a drag brings back the selection it started from.
    click(0);
    mouse(QEvent::MouseButtonPress, QPoint(8, 8));
    mouse(QEvent::MouseMove, QPoint(900, 300));
    EXPECT_EQ(selectedIndexes().size(), 8u);
    QTest::keyClick(grid->canvas(), Qt::Key_Escape);
    pumpEvents();
    EXPECT_EQ(selectedIndexes(), (std::vector<int>{0}));
    mouse(QEvent::MouseButtonRelease, QPoint(900, 300));
}

TEST_F(GridTest, RubberBandScrollsAtTheBottomEdge) {
    build(40, 1000, 400);
    QScrollBar* bar = grid->scrollController();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(BoardGridView::publishedScrollController(), bar);
    mouse(QEvent::MouseButtonPress, QPoint(8, 20));
    mouse(QEvent::MouseMove, QPoint(8, 200));
    mouse(QEvent::MouseMove, QPoint(8, 395));
    EXPECT_TRUE(grid->rubberBand()->isAutoScrolling());
    time.advance(500ms);
    pumpEvents();
    EXPECT_GT(bar->value(), 0);
    mouse(QEvent::MouseButtonRelease, QPoint(8, 395));
    EXPECT_FALSE(grid->rubberBand()->isAutoScrolling());
}

TEST_F(GridTest, KeysMoveTheFocusExtendAndActivate) {
    build(8);
    std::vector<qint64> opened;
    controller->onCardOpened = [&](qint64 id) { opened.push_back(id); };
    grid->canvas()->setFocus();
    SelectionSet& selection = controller->selection();

    key(Qt::Key_Right);  // no focus yet: the first card
    EXPECT_EQ(selection.focusIndex(), 0);
    key(Qt::Key_Right);
    EXPECT_EQ(selection.focusIndex(), 1);
    EXPECT_TRUE(selection.isEmpty());  // moving alone selects nothing
    key(Qt::Key_Down);
    EXPECT_EQ(selection.focusIndex(), 6);
    key(Qt::Key_Down);  // the last row: nothing
    EXPECT_EQ(selection.focusIndex(), 6);
    key(Qt::Key_Up);
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    key(Qt::Key_Right);  // index 4, last of the first row
    key(Qt::Key_Down);   // the shorter row's last card
    EXPECT_EQ(selection.focusIndex(), 7);
    EXPECT_TRUE(grid->showsFocusRing());
    EXPECT_TRUE(grid->cardModel(7).focusRing);

    key(Qt::Key_Home);
    key(Qt::Key_Right);
    key(Qt::Key_Right);
    key(Qt::Key_Space);  // toggles the focus card
    EXPECT_EQ(selectedIndexes(), (std::vector<int>{2}));
    key(Qt::Key_End, Qt::ShiftModifier);
    EXPECT_EQ(selectedIndexes(), (std::vector<int>{2, 3, 4, 5, 6, 7}));

    key(Qt::Key_Escape);
    EXPECT_TRUE(selection.isEmpty());
    // Escape with nothing selected is left to the window.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(grid->canvas(), &escape);
    EXPECT_FALSE(escape.isAccepted());

    key(Qt::Key_Home);
    key(Qt::Key_Enter);  // the numeric keypad's Enter
    EXPECT_EQ(selectedIndexes(), (std::vector<int>{0}));
    EXPECT_EQ(opened, (std::vector<qint64>{visible()[0]}));
    key(Qt::Key_Right);
    key(Qt::Key_Return);
    EXPECT_EQ(opened.back(), visible()[1]);

    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selectedIndexes().size(), 8u);
    // Control+Z only while an undo is pending; Control+C only with targets.
    QKeyEvent undo(QEvent::KeyPress, Qt::Key_Z, Qt::ControlModifier);
    QApplication::sendEvent(grid->canvas(), &undo);
    EXPECT_FALSE(undo.isAccepted());
    commands->undo = true;
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(commands->undoCalls, 1);
    key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(commands->runs, (std::vector<NoteCommand>{NoteCommand::copyText}));
}

TEST_F(GridTest, TheFocusCardScrollsIntoView) {
    build(40, 1000, 400);
    grid->canvas()->setFocus();
    key(Qt::Key_End);
    pumpEvents();
    QScrollBar* bar = grid->scrollController();
    EXPECT_GT(bar->value(), 0);
    // The card shows with 16 px to spare below it.
    const QRect last = *grid->cellRectInViewport(visible().back());
    EXPECT_EQ(last.bottom() + 1 + 16, viewport()->height());
    key(Qt::Key_Home);
    pumpEvents();
    EXPECT_EQ(bar->value(), 0);
}

TEST_F(GridTest, ContextMenuActsOnTheSelectionOrTheCardClicked) {
    build(5);
    click(0);
    click(2, Qt::ShiftModifier);
    // A right click on one of three selected cards keeps the three.
    click(1, Qt::NoModifier, Qt::RightButton);
    auto menu = varnholt::currentContextMenu();
    ASSERT_TRUE(menu && menu->panel);
    QStringList labels;
    for (const auto& entry : menu->panel->entries()) {
        if (const auto* action = std::get_if<varnholt::VhMenuAction>(&entry)) labels << action->label;
    }
    EXPECT_EQ(labels,
              (QStringList{"Color…", "Tags…", "Pin", "Make private", "Copy as Text", "Move to Trash"}));
    EXPECT_EQ(selectedIndexes(), (std::vector<int>{0, 1, 2}));
    menu->panel->activate(7);  // past the two dividers
    pumpEvents();
    EXPECT_EQ(commands->runs, (std::vector<NoteCommand>{NoteCommand::moveToTrash}));

    // A right click on an unselected card makes it the only one, and focuses it.
    click(4, Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(selectedIndexes(), (std::vector<int>{4}));
    EXPECT_EQ(focusCalls.back(), visible()[4]);
    menu = varnholt::currentContextMenu();
    ASSERT_TRUE(menu && menu->panel);
    const auto* fourth = std::get_if<varnholt::VhMenuAction>(&menu->panel->entries()[3]);
    ASSERT_TRUE(fourth);
    EXPECT_EQ(fourth->label, QStringLiteral("Make Private"));
    QTest::keyClick(menu->panel, Qt::Key_Escape);
    pumpEvents();
}

TEST_F(GridTest, SettledCardsAreDrawnFromPicturesThatFollowEveryChange) {
    build(6);
    grid->repaint();
    EXPECT_EQ(grid->blittedCards(), 6);
    EXPECT_EQ(grid->pictureCount(), 6u);
    const QRect cell = *grid->cellRectInViewport(visible()[2]);
    const QPoint edge(cell.left() + 1, cell.center().y());
    const QColor before = viewport()->grab().toImage().pixelColor(edge);
    // Selecting redraws that card's picture with the accent border; the others stay as they were.
    click(2);
    grid->repaint();
    const QColor selected = viewport()->grab().toImage().pixelColor(edge);
    EXPECT_NE(selected, before);
    EXPECT_EQ(selected.name(), brisquel::BqPalette::of(grid).accent.toQColor().name());
    // A new title after a reload shows at once.
    const QImage old = viewport()->grab(cell).toImage();
    edit(visible()[2], QStringLiteral("A much longer title than before"));
    reloadAfterWrites();
    grid->repaint();
    EXPECT_NE(viewport()->grab(*grid->cellRectInViewport(visible()[2])).toImage(), old);
    EXPECT_LE(grid->pictureBytes(), BoardGridView::kPictureBudget);
}

TEST_F(GridTest, UnchangedCardsKeepTheirLayoutsAcrossReloads) {
    build(12);
    grid->repaint();
    const int made = grid->layoutCache().layoutsMade();
    EXPECT_GE(made, 12);
    EXPECT_EQ(grid->paintedCards(), 12);
    // One note changes: only its card is laid out again after the reload.
    edit(visible()[3], QStringLiteral("Changed"));
    reloadAfterWrites();
    grid->repaint();
    EXPECT_EQ(grid->layoutCache().layoutsMade(), made + 1);
    EXPECT_EQ(grid->layoutCache().size(), 12u);
    EXPECT_GT(grid->layoutCache().approximateBytes(), 0u);
}

TEST_F(GridTest, OnlyRowsNearTheViewportArePainted) {
    build(200, 1000, 400);
    grid->repaint();
    // Two rows and a part of a third are on screen; the next half screen is laid out ahead.
    EXPECT_LE(grid->paintedCards(), 15);
    EXPECT_LT(grid->layoutCache().size(), 30u);
}

TEST_F(GridTest, CardsAreAccessibleListItems) {
    build(3);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(grid->canvas());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::List);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("The board"));
    ASSERT_EQ(list->childCount(), 3);
    click(1);
    QAccessibleInterface* card = list->child(1);
    ASSERT_TRUE(card);
    EXPECT_EQ(card->role(), QAccessible::ListItem);
    EXPECT_TRUE(card->text(QAccessible::Name).startsWith(QStringLiteral("Note 1, no color, ")));
    EXPECT_TRUE(card->text(QAccessible::Name).endsWith(QStringLiteral("2 of 3")));
    EXPECT_TRUE(card->state().selected);
    EXPECT_FALSE(list->child(0)->state().selected);
}

TEST_F(GridTest, MarkupInATitleIsShownLiterally) {
    const QString title = QStringLiteral("<b>x</b> & <img src=file:///etc/passwd>");
    addNote(title);
    startBoard();
    grid = new BoardGridView(*controller, *commands, time, window.get());
    show(grid);
    grid->repaint();
    const NoteCardModel model = grid->cardModel(0);
    EXPECT_EQ(model.titleText, title);
    EXPECT_TRUE(model.accessibilityLabel.startsWith(title + QStringLiteral(", ")));
    const NoteCardLayout& layout =
        grid->layoutCache().get(controller->otherCards()[0], model, grid->layout().cellRect(0).size(), {});
    QString drawn;
    for (const CardTextLine& line : layout.lines) {
        if (line.role == CardTextLine::Role::title) drawn += line.text;
    }
    EXPECT_EQ(drawn.remove(u' '), QString(title).remove(u' '));
}

}  // namespace
}  // namespace pebbla::test
