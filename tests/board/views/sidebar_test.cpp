/*
 * Drives a HomeSidebar in a test window with real mouse clicks and checks its rows, counts,
 * selection, keyboard focus and tag menu. Rows are found by object name through byKey() and read
 * through description(). Data changes go to the store and reach the sidebar when the controller
 * loads again. The menu's commands end in RecordingCommands, which only notes the tag ids, so
 * choosing an entry changes nothing in the store. A rebuild can replace rows, so the tests look
 * them up again by key, or hold a QPointer where it matters that the same widget stays.
 */
#include "board/views/home_sidebar.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/menus/vh_menus.h"
#include "kits/varnholt/panes/vh_sidebar.h"
#include "tests/board/views/views_fixture.h"

#include <QLabel>
#include <QPointer>

namespace pebbla::test {
namespace {

class SidebarTest : public ViewsFixture {
  protected:
    void build() {
        startBoard();
        sidebar = new HomeSidebar(nullptr, *controller, *commands, nullptr, window.get());
        show(sidebar, {260, 700});
    }
    // Null when no visible row has this key, so a test can also ask whether a row is missing.
    varnholt::VhSidebarItem* item(const QString& key) const { return byKey<varnholt::VhSidebarItem>(key); }
    // Tag 7 gives "sidebar-tag-7".
    QString tagKey(qint64 id) const { return QStringLiteral("sidebar-tag-") + QString::number(id); }
    // Owned by the window as its Qt parent, so the fixture never deletes it.
    HomeSidebar* sidebar = nullptr;
};

TEST_F(SidebarTest, CountsFollowTheBoardAndAreHiddenBeforeTheFirstLoad) {
    const qint64 alpha = addTag(QStringLiteral("alpha"));
    const qint64 beta = addTag(QStringLiteral("Beta"));
    addNote(QStringLiteral("One"), {}, false, false, {alpha});
    addNote(QStringLiteral("Two"), {}, false, true, {alpha});  // private notes count too
    const qint64 trashed = addNote(QStringLiteral("Three"), {}, false, false, {beta});
    runTask(data::TrashNoteUseCase(notes, hook, time).call(trashed));

    // Before the first load: no counts, and only the hint in the tag section.
    controller = std::make_unique<BoardController>(
        BoardControllerServices{probe.function(), notes, reveal, options, time});
    // The recorder builds its state from a controller, so it is made anew for the one just
    // created. build() would not do here, because it starts the board, and the sidebar has to be
    // seen before that.
    commands = std::make_unique<RecordingCommands>(*controller);
    sidebar = new HomeSidebar(nullptr, *controller, *commands, nullptr, window.get());
    show(sidebar, {260, 700});
    EXPECT_FALSE(item(QStringLiteral("sidebar-mural"))->description().count);
    EXPECT_FALSE(item(QStringLiteral("sidebar-trash"))->description().count);
    EXPECT_FALSE(item(tagKey(alpha)));
    auto* hint = byKey<QLabel>(QStringLiteral("sidebar-empty-hint"));
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->text(), QStringLiteral("Your notes' tags show up here."));

    // The sidebar is already on show, so the counts below must arrive through the controller's
    // change and not through its constructor.
    runTask(controller->start());
    pumpEvents();
    struct Case {
        QString key;
        qint64 count;
        QString spoken;
    };
    // "One" and "Two" are on the board, so it counts 2, and both carry alpha, which makes 2 again.
    // "Three" is the single note in the Trash and the only one with beta, so beta keeps its row
    // with a count of 0.
    for (const Case& c : {Case{QStringLiteral("sidebar-mural"), 2, QStringLiteral("2 notes")},
                          Case{QStringLiteral("sidebar-trash"), 1, QStringLiteral("1 note")},
                          Case{tagKey(alpha), 2, QStringLiteral("2 notes")},
                          // Carried only by a note in the Trash.
                          Case{tagKey(beta), 0, QStringLiteral("No notes")}}) {
        auto* entry = item(c.key);
        ASSERT_TRUE(entry) << c.key.toStdString();
        EXPECT_EQ(entry->description().count, c.count) << c.key.toStdString();
        EXPECT_EQ(entry->description().countLabel, c.spoken) << c.key.toStdString();
    }
    EXPECT_FALSE(byKey(QStringLiteral("sidebar-empty-hint")));
    // Tags in name order, whatever their capitals.
    EXPECT_EQ(sidebar->model().tags.at(0).label, QStringLiteral("alpha"));
    // A plain comparison of character codes would put "Beta" first, since capitals come before
    // small letters.
    EXPECT_EQ(sidebar->model().tags.at(1).label, QStringLiteral("Beta"));
}

TEST_F(SidebarTest, AnEntryShowsItsSectionAndIsMarkedSelected) {
    const qint64 tag = addTag(QStringLiteral("work"));
    addNote(QStringLiteral("One"), {}, false, false, {tag});
    build();
    EXPECT_TRUE(item(QStringLiteral("sidebar-mural"))->description().selected);
    // Starts away from the board, which is already selected, so that the first click has to change
    // something, and ends on the board for the section check after the loop.
    for (const QString& key :
         {QStringLiteral("sidebar-trash"), tagKey(tag), QStringLiteral("sidebar-mural")}) {
        auto* entry = item(key);
        QTest::mouseClick(entry, Qt::LeftButton, Qt::NoModifier, entry->rect().center());
        settle();
        pumpEvents();
        // Looked up again, as the click may have led to new rows.
        EXPECT_TRUE(item(key)->description().selected) << key.toStdString();
    }
    EXPECT_EQ(controller->section(), MuralSection::mural());

    // A rebuild (here: a new count after a reload) keeps the keyboard on the entry it was on.
    item(QStringLiteral("sidebar-trash"))->setFocus();
    addNote(QStringLiteral("Two"));
    reloadAfterWrites();
    EXPECT_EQ(sidebar->model().fixed[0].count, 2);
    ASSERT_TRUE(QApplication::focusWidget());
    // Compared by name and not by pointer: after a rebuild the focused widget may be a new one
    // with the same key.
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("sidebar-trash"));
    EXPECT_TRUE(QApplication::focusWidget()->isVisible());
}

// A reload that changes only counts and the selection sets them on the rows shown; a renamed tag brings
// new rows with the new name.
TEST_F(SidebarTest, NewCountsAreSetOnTheRowsShownAndANewNameBuildsNewRows) {
    const qint64 tag = addTag(QStringLiteral("work"));
    addNote(QStringLiteral("One"), {}, false, false, {tag});
    build();
    // A QPointer turns null when its row is deleted, so the comparisons after the reload fail
    // cleanly if the row was replaced.
    QPointer<varnholt::VhSidebarItem> board = item(QStringLiteral("sidebar-mural"));
    QPointer<varnholt::VhSidebarItem> tagged = item(tagKey(tag));
    ASSERT_TRUE(board && tagged);
    ASSERT_TRUE(tagged->badge());
    EXPECT_EQ(tagged->badge()->count(), 1);

    addNote(QStringLiteral("Two"), {}, false, false, {tag});
    reloadAfterWrites();
    // The same widget must still be there: the count went from 1 to 2 without a new row.
    EXPECT_EQ(item(QStringLiteral("sidebar-mural")), board.data());
    EXPECT_EQ(item(tagKey(tag)), tagged.data());
    EXPECT_EQ(tagged->description().count, 2);
    EXPECT_EQ(tagged->description().countLabel, QStringLiteral("2 notes"));
    ASSERT_TRUE(tagged->badge());
    EXPECT_EQ(tagged->badge()->count(), 2);
    EXPECT_EQ(board->badge()->count(), 2);
    // The badge sits at the row's end, inside it.
    EXPECT_TRUE(tagged->rect().contains(tagged->badge()->geometry()));

    QTest::mouseClick(tagged, Qt::LeftButton, Qt::NoModifier, tagged->rect().center());
    settle();
    pumpEvents();
    EXPECT_EQ(item(tagKey(tag)), tagged.data());
    EXPECT_TRUE(tagged->description().selected);
    EXPECT_FALSE(board->description().selected);

    // Renamed straight in the store, because the recording commands would not carry it out.
    onDatabase([&](data::Connection& c) { return tags.renameTag(c, tag, QStringLiteral("play")); });
    reloadAfterWrites();
    // The old pointer is not used from here on, since the new name brings a new row. That row has
    // to take over the selection made by the click above as well as the count of 2.
    varnholt::VhSidebarItem* renamed = item(tagKey(tag));
    ASSERT_TRUE(renamed);
    EXPECT_EQ(renamed->description().label, QStringLiteral("play"));
    EXPECT_TRUE(renamed->description().selected);
    EXPECT_EQ(renamed->description().count, 2);
}

TEST_F(SidebarTest, TheTagMenuRenamesAndDeletes) {
    const qint64 tag = addTag(QStringLiteral("work"));
    build();
    // The menu is opened afresh for each entry: 0 renames, 1 deletes. The tag's row is still there
    // in the second round because the first command was only recorded.
    for (int entryIndex : {0, 1}) {
        auto* entry = item(tagKey(tag));
        ASSERT_TRUE(entry);
        QTest::mouseClick(entry, Qt::RightButton, Qt::NoModifier, entry->rect().center());
        pumpEvents();
        auto menu = varnholt::currentContextMenu();
        ASSERT_TRUE(menu && menu->panel);
        QStringList labels;
        for (const auto& e : menu->panel->entries()) {
            // Entries are variants, and those that are not actions carry no label to compare.
            if (const auto* action = std::get_if<varnholt::VhMenuAction>(&e)) labels << action->label;
        }
        EXPECT_EQ(labels, (QStringList{"Rename…", "Delete tag…"}));
        menu->panel->activate(entryIndex);
        pumpEvents();
    }
    // Exactly one id in each list: neither entry set off the other's command or ran twice.
    EXPECT_EQ(commands->renamedTags, (std::vector<qint64>{tag}));
    EXPECT_EQ(commands->deletedTags, (std::vector<qint64>{tag}));
}

}  // namespace
}  // namespace pebbla::test
