/*
 * Checks the models behind the board's panes: status strip, selection summary, card menu, toolbar,
 * content area and empty board panel. Most tests fill the store, start the controller, move its
 * selection or section and compare the model built from it with literal English texts. A model is
 * a snapshot, so it is built again after each change that should show. The empty board panel is
 * the exception: it is built from a plain input and needs no controller.
 */
#include "board/board_pane_models.h"
#include "board/note_actions_state.h"
#include "l10n/app_localizations.h"
#include "l10n/kestrune_sync_localizations.h"
#include "tests/board/board_fixture.h"

using namespace pebbla;
using namespace pebbla::board;

namespace {

class BoardPanes : public test::BoardFixture {
  protected:
    const l10n::AppLocalizations& app = l10n::AppLocalizations::english();
    const l10n::KestruneSyncLocalizations& sync = l10n::KestruneSyncLocalizations::english();

    // Emphasised items get a leading star, so one list comparison checks wording, order and
    // emphasis together.
    std::vector<std::string> texts(const std::vector<StatusItem>& items) {
        std::vector<std::string> out;
        for (const StatusItem& item : items)
            out.push_back((item.emphasised ? "*" : "") + item.text.toStdString());
        return out;
    }
    // Separators become "-", so a comparison also catches an entry that moved to another group.
    std::vector<std::string> labels(const std::vector<CardMenuEntry>& entries) {
        std::vector<std::string> out;
        for (const CardMenuEntry& entry : entries)
            out.push_back(entry.separator ? "-" : entry.label.toStdString());
        return out;
    }
    // Writes the trash time straight to the store. Call it before startController, or reload
    // afterwards, for the controller to see the note in the Trash.
    qint64 trashed(const QString& title, bool pinned = false) {
        const qint64 id = addNote(title, {}, pinned);
        onDatabase([&](data::Connection& c) { notes.setNoteTrashedAt(c, id, 100); });
        return id;
    }
};

using Texts = std::vector<std::string>;

}  // namespace

TEST_F(BoardPanes, StatusStripCountsSelectionAndProgress) {
    const qint64 work = addTag(QStringLiteral("work"));
    const qint64 a = addNote(QStringLiteral("a"), {}, true, false, {work});
    const qint64 b = addNote(QStringLiteral("b"));
    addNote(QStringLiteral("c"));
    // A fourth stored note that the board's count must leave out: the strip below says 3 notes.
    trashed(QStringLiteral("t"));
    startController();
    BoardNoteActionsState actions(*controller);

    EXPECT_EQ(texts(buildStatusStrip(*controller, actions, false, false, app).left),
              (Texts{"3 notes", "1 pinned"}));
    // A single selected note keeps the counts; two replace them.
    controller->selection().selectOnly(a);
    EXPECT_EQ(texts(buildStatusStrip(*controller, actions, false, false, app).left),
              (Texts{"3 notes", "1 pinned"}));
    controller->selection().toggle(b);
    EXPECT_EQ(texts(buildStatusStrip(*controller, actions, false, false, app).left), (Texts{"*2 selected"}));
    // Two notes are still selected here, so this shows that running progress takes the place of
    // the selection count.
    actions.progress = 201;
    EXPECT_EQ(texts(buildStatusStrip(*controller, actions, false, false, app).left),
              (Texts{"*Changing 201 notes…"}));
    // Progress and selection both replace the plain counts, so both must go before the sections
    // are compared.
    actions.progress.reset();
    controller->selection().clear();

    // A tag section still counts the whole board; the Trash counts itself and shows no pinned count.
    controller->showSection(MuralSection::tag(work));
    EXPECT_EQ(texts(buildStatusStrip(*controller, actions, false, false, app).left),
              (Texts{"3 notes", "1 pinned"}));
    controller->showSection(MuralSection::trash());
    EXPECT_EQ(texts(buildStatusStrip(*controller, actions, false, false, app).left), (Texts{"1 note"}));

    struct Right {
        bool signedIn;
        bool firstDownload;
        Texts items;
    };
    // The right side follows the two flags alone; the Trash is still open here. Signed out gives a
    // plain line, signed in gives nothing, and a first download gives an emphasised line.
    for (const Right& r : {Right{false, false, {"Only on this computer"}}, Right{true, false, {}},
                           Right{true, true, {"*Bringing your notes from your account…"}}})
        EXPECT_EQ(texts(buildStatusStrip(*controller, actions, r.signedIn, r.firstDownload, app).right),
                  r.items);
}

TEST_F(BoardPanes, StatusStripIsEmptyBeforeTheFirstLoadAndSaysNoNotesAfter) {
    // With the first load failing, the controller has no notes to count. The left side must then
    // stay empty, because "No notes" would claim something about a board that has not been read.
    probe.fail = true;
    startController();
    BoardNoteActionsState actions(*controller);
    EXPECT_TRUE(buildStatusStrip(*controller, actions, true, false, app).left.empty());
    probe.fail = false;
    test::runTask(controller->reload());
    EXPECT_EQ(texts(buildStatusStrip(*controller, actions, true, false, app).left), (Texts{"No notes"}));
}

TEST_F(BoardPanes, SelectionSummaryShowsDistinctColoursPrivateCountAndCommands) {
    std::vector<qint64> ids;
    for (int i = 0; i < 15; ++i) {
        // The first two notes are private and none is pinned, which the private line and the
        // button labels below depend on.
        const qint64 id = addNote(QStringLiteral("n%1").arg(i), {}, false, i < 2);
        ids.push_back(id);
        // Fourteen different colours: the eight named ones and six custom ones; the last two repeat.
        const QString colour = i < 8    ? data::noteColorName(data::allNoteColors()[std::size_t(i)])
                               : i < 14 ? QStringLiteral("#1020%1").arg(i, 2, 10, QLatin1Char('0'))
                                        : QStringLiteral("yellow");
        // The colour is written directly to the row, before the controller's first load. For i = 8
        // it is "#102008", for i = 13 "#102013", and i = 14 takes yellow.
        onDatabase(
            [&](data::Connection& c) { c.run("UPDATE note_model SET color = ? WHERE id = ?", colour, id); });
    }
    startController();
    BoardNoteActionsState actions(*controller);
    EXPECT_FALSE(inspectorShowsSummary(*controller));
    // Private notes are taken too, although they have not been revealed: the heading below counts
    // all 15.
    controller->selection().selectAll();
    EXPECT_TRUE(inspectorShowsSummary(*controller));

    SelectionSummaryModel summary = buildSelectionSummary(*controller, actions, app);
    EXPECT_EQ(summary.heading, u"15 notes selected");
    // The selection has more distinct colours than this, so the row of dots stops at 12.
    EXPECT_EQ(summary.dots.size(), 12u);
    EXPECT_EQ(summary.privateLine, QStringLiteral("2 private"));
    std::vector<std::string> buttons;
    for (const SummaryButton& button : summary.buttons) {
        buttons.push_back(button.label.toStdString());
        EXPECT_TRUE(button.enabled);
    }
    // Some targets are not pinned and some not private: both commands would set the flag.
    EXPECT_EQ(buttons, (Texts{"Pin", "Color…", "Tags…", "Make private", "Copy as Text", "Move to Trash"}));

    actions.progress = 300;
    summary = buildSelectionSummary(*controller, actions, app);
    // While an action runs, every command is disabled, so a second one can't be started over it
    // from the summary.
    for (const SummaryButton& button : summary.buttons) EXPECT_FALSE(button.enabled);
    EXPECT_EQ(summary.clearLabel, u"Clear selection");
}

TEST_F(BoardPanes, CardMenuFollowsTheTargets) {
    // The last two arguments are pinned and private. Note b has neither, so the two together make
    // a mixed set.
    const qint64 a = addNote(QStringLiteral("a"), {}, true, true);
    const qint64 b = addNote(QStringLiteral("b"));
    trashed(QStringLiteral("t"));
    startController();
    BoardNoteActionsState actions(*controller);

    controller->selection().selectOnly(a);  // pinned and private
    EXPECT_EQ(labels(buildCardMenu(*controller, actions, app)),
              (Texts{"Color…", "Tags…", "Unpin", "Make Public", "-", "Copy as Text", "-", "Move to Trash"}));
    controller->selection().toggle(b);  // a mixed set is pinned and made private, in the plural wording
    EXPECT_EQ(labels(buildCardMenu(*controller, actions, app)),
              (Texts{"Color…", "Tags…", "Pin", "Make private", "-", "Copy as Text", "-", "Move to Trash"}));
    controller->selection().selectOnly(b);
    // Entry 3 is the privacy command. For one note it has a capital P, while the wording for
    // several notes, checked above, has a small one.
    EXPECT_EQ(labels(buildCardMenu(*controller, actions, app))[3], "Make Private");

    controller->showSection(MuralSection::trash());
    // Colour, tag, pin and privacy commands are gone in the Trash, and deleting for good stands in
    // a group of its own.
    EXPECT_EQ(labels(buildCardMenu(*controller, actions, app)),
              (Texts{"Restore", "-", "Delete Forever…", "-", "Copy as Text"}));
}

TEST_F(BoardPanes, ToolbarTitleSearchWidthRevealAndSectionAction) {
    const qint64 work = addTag(QStringLiteral("Work"));
    const qint64 a = addNote(QStringLiteral("a"), {}, false, false, {work});
    startController();

    struct Width {
        std::optional<double> pane;
        double search;
    };
    // A pane whose width is not known gets 150, the same as the narrow 400 pane. The comparison is
    // exact, so the widths must come out as whole numbers without rounding noise.
    for (const Width& w : {Width{800, 240}, Width{500, 180}, Width{400, 150}, Width{std::nullopt, 150}})
        EXPECT_EQ(searchFieldWidth(w.pane), w.search);

    BoardToolbarModel toolbar = buildBoardToolbar(*controller, 800, app);
    EXPECT_EQ(toolbar.title, u"Board");
    EXPECT_FALSE(toolbar.revealShown);  // no private notes
    EXPECT_EQ(toolbar.sectionAction, SectionActionKind::newNote);
    EXPECT_EQ(toolbar.sectionActionKey, u"mural-new-note");

    controller->showSection(MuralSection::tag(work));
    EXPECT_EQ(buildBoardToolbar(*controller, 800, app).title, u"Work");

    controller->showSection(MuralSection::trash());
    // 559 is the last width that shows the icon; 560, checked below, already has room for the
    // text. The limit itself belongs to the wide form.
    toolbar = buildBoardToolbar(*controller, 559, app);
    EXPECT_EQ(toolbar.title, u"Trash");
    EXPECT_EQ(toolbar.sectionAction, SectionActionKind::emptyTrashIcon);
    EXPECT_FALSE(toolbar.sectionActionEnabled);  // the Trash is empty
    EXPECT_EQ(buildBoardToolbar(*controller, 560, app).sectionAction, SectionActionKind::emptyTrashText);

    // One note made private: the reveal button appears.
    data::UpdateNoteAttributesUseCase attributes(notes, hook, time);
    data::NoteAttributesChange change;
    change.noteId = a;
    change.isPrivate = true;
    test::runTask(attributes.call(change));
    // The toolbar is built from what the controller has loaded, so the write shows only after a
    // reload. The Trash is still the open section, yet the button appears for a private note
    // outside it.
    test::runTask(controller->reload());
    toolbar = buildBoardToolbar(*controller, 800, app);
    EXPECT_TRUE(toolbar.revealShown);
    EXPECT_EQ(toolbar.revealLabel, u"Show Private Notes");
    // No reload follows: the reveal state is read when the toolbar is built, and label and pressed
    // state change together.
    reveal.setShown(true);
    toolbar = buildBoardToolbar(*controller, 800, app);
    EXPECT_TRUE(toolbar.revealPressed);
    EXPECT_EQ(toolbar.revealLabel, u"Hide Private Notes");
}

TEST_F(BoardPanes, ContentStatesInOrderOfPrecedence) {
    const qint64 work = addTag(QStringLiteral("Work"));
    const qint64 empty = addTag(QStringLiteral("Empty"));
    addNote(QStringLiteral("visible"), {}, false, false, {work});
    addNote(QStringLiteral("secret only"), {}, false, true);
    // Must be set before startController, so that the controller finds a stored section when it
    // starts.
    preferences.values[BoardOptionsStore::sectionKey] = QStringLiteral("trash");
    probe.fail = true;
    startController();

    // Not loaded yet: the placeholder, even when the stored section is the Trash.
    BoardContentModel content = buildBoardContent(*controller, 600, app);
    EXPECT_EQ(content.kind, BoardContentKind::loading);
    EXPECT_EQ(content.placeholderRows, 4);  // (600 - 32) / 140
    // The row count is kept between 1 and 6. A height of 100 gives (100 - 32) / 140, which is 0
    // and is raised to 1; 2000 gives 14 and is cut to 6.
    EXPECT_EQ(buildBoardContent(*controller, 100, app).placeholderRows, 1);
    EXPECT_EQ(buildBoardContent(*controller, 2000, app).placeholderRows, 6);

    probe.fail = false;
    // The stored section survives the failed load: once a load succeeds, the Trash is open without
    // any call to showSection.
    test::runTask(controller->reload());
    content = buildBoardContent(*controller, 600, app);
    EXPECT_EQ(content.kind, BoardContentKind::emptyTrash);
    EXPECT_EQ(content.title, u"The Trash is empty");

    // The tag exists but no note carries it, so the panel names the tag instead of calling the
    // whole board empty.
    controller->showSection(MuralSection::tag(empty));
    content = buildBoardContent(*controller, 600, app);
    EXPECT_EQ(content.kind, BoardContentKind::emptyTag);
    EXPECT_EQ(content.title, u"No notes tagged Empty");

    controller->showSection(MuralSection::mural());
    EXPECT_EQ(buildBoardContent(*controller, 600, app).kind, BoardContentKind::grid);

    // Only a hidden private note matches: the notice shows above "Nothing found".
    controller->setSearchQuery(QStringLiteral("secret"));
    // The query is not run at once. The clock has to pass the search delay, and settle then lets
    // the answer arrive before the content is built.
    time.advance(BoardController::searchDelay);
    settle();
    content = buildBoardContent(*controller, 600, app);
    EXPECT_EQ(content.kind, BoardContentKind::nothingFound);
    EXPECT_EQ(content.notice, QStringLiteral("Private notes aren't searched while they're hidden."));
    ASSERT_EQ(content.buttons.size(), 1u);
    // Clearing the search is the one way out offered; the notice about private notes brings no
    // button of its own.
    EXPECT_EQ(content.buttons[0].key, u"mural-clear-search");
}

TEST_F(BoardPanes, EmptyBoardPanelFollowsTheAccount) {
    struct Case {
        EmptyBoardInput input;
        const char* key;
        const char* title;
        Texts buttons;
    };
    // The first two rows differ only in the second flag, and that alone adds the sign-in button.
    // With the first flag set, the title changes and sign-in is not offered. The last row has no
    // buttons at all while notes are being fetched.
    const Case cases[] = {
        {{false, true, false}, "", "Your board on the computer", {"empty-new-note", "empty-sign-in"}},
        {{false, false, false}, "", "Your board on the computer", {"empty-new-note"}},
        {{true, false, false}, "", "No notes", {"empty-new-note"}},
        {{true, false, true}, "empty-bringing", "Bringing your notes from your account…", {}},
    };
    for (const Case& c : cases) {
        const EmptyBoardModel model = buildEmptyBoard(c.input, app, sync);
        EXPECT_EQ(model.key.toStdString(), c.key);
        EXPECT_EQ(model.title.toStdString(), c.title);
        // The live region is on only during the first download, so that assistive technology can
        // announce that state.
        EXPECT_EQ(model.liveRegion, c.input.firstDownload);
        Texts keys;
        for (const EmptyStateButton& button : model.buttons) keys.push_back(button.key.toStdString());
        EXPECT_EQ(keys, c.buttons);
    }
}
