/*
 * Tests the models behind the tag fields and dialogs, and the flow that deletes a tag. Each model
 * receives its tags and a save function from outside, so the same model can run against the real
 * store or against a save that throws. Names pass through two checks: the models filter and
 * compare them in folded form, and the store has the last word when saving. After an action the
 * tests look at the model's problem and busy state, then at the tags the store really holds.
 */
#include "tests/board/actions/actions_fixture.h"

namespace pebbla::test {
namespace {

class TagModelsTest : public ActionsTest {
  protected:
    // Saves through the real store. The empty id asks for a new tag, where a rename would pass an
    // existing one.
    TagCreator creator() {
        return [this](QString name) {
            return saveTag.call(data::SaveTagRequest{std::move(name), std::nullopt});
        };
    }
    // The co_return after the throw is never reached, but it makes the lambda a coroutine. The
    // exception therefore travels inside the task and surfaces when the model awaits it, not at
    // the call.
    static TagCreator failing() {
        return [](QString) -> QCoro::Task<data::SaveTagResult> {
            throw std::runtime_error("disk");
            co_return data::SaveTagResult{};
        };
    }
    // Reads the store afresh on each call, so it shows what was saved and not a model's own copy.
    std::vector<Tag> allTags() {
        auto list = runTask(listTags.call());
        return list.tags;
    }
    static QStringList names(const std::vector<Tag>& tags) {
        QStringList out;
        for (const auto& tag : tags) out << tag.name;
        return out;
    }
    // Builds a summary with only an id and tags, with no note stored behind it. That is enough for
    // the dialog tests, which work from the cards they are given.
    static NoteSummaryPtr card(qint64 id, std::vector<qint64> tagIds) {
        auto made = std::make_shared<NoteSummary>();
        made->id = id;
        made->tagIds = std::move(tagIds);
        return made;
    }
};

TEST_F(TagModelsTest, TheEditorsFieldFiltersByFoldedNameAndOffersCreateOnlyForANewName) {
    addTag(QStringLiteral("cafe"));
    addTag(QStringLiteral("a b"));
    addTag(QStringLiteral("Work"));
    const qint64 note = addNote(QStringLiteral("n"));
    start();
    openNote(note);
    EditorTagsModel model(*editor, controller->tagsByName(), creator());

    // Spaces at the ends, case and accents are all ignored, so this matches "cafe". The same match
    // is why no create entry is offered.
    model.setQuery(QStringLiteral(" Café "));
    EXPECT_EQ(names(model.options()), QStringList{QStringLiteral("cafe")});
    EXPECT_FALSE(model.createShown());

    // The filter trims only the ends: two inner spaces make a create entry that the store refuses.
    model.setQuery(QStringLiteral("a  b"));
    EXPECT_TRUE(model.options().empty());
    ASSERT_TRUE(model.createShown());
    run(model.create());
    // The store reduces inner runs of spaces to one, so "a  b" becomes "a b", which exists
    // already.
    EXPECT_EQ(model.problem(), TagNameProblem::nameTaken);
    EXPECT_FALSE(model.busy());
    // Any edit clears the last problem, even one that only adds a space at the end.
    model.setQuery(QStringLiteral("a  b "));
    EXPECT_EQ(model.problem(), std::nullopt);

    // Arrows wrap around; typing resets the highlight.
    model.setQuery(QString());
    // An empty query lists the three tags and offers no create entry.
    ASSERT_EQ(model.entryCount(), 3);
    EXPECT_TRUE(model.handleKey(EditorTagsModel::Key::up, false));
    // Going up from the first entry, 0, lands on the last of three, 2; going down from there
    // returns to 0.
    EXPECT_EQ(model.highlight(), 2);
    EXPECT_TRUE(model.handleKey(EditorTagsModel::Key::down, true));
    EXPECT_EQ(model.highlight(), 0);
    // Moves the highlight off 0, so that the reset by the next query can be seen.
    model.handleKey(EditorTagsModel::Key::down, false);
    model.setQuery(QStringLiteral("w"));
    EXPECT_EQ(model.highlight(), 0);
    EXPECT_FALSE(model.handleKey(EditorTagsModel::Key::other, false));

    // Enter on the create entry creates the tag, puts it on the note and clears the query.
    model.setQuery(QStringLiteral("Home"));
    // No tag matches, so the only entry is the create one and Enter falls on it.
    ASSERT_EQ(model.entryCount(), 1);
    EXPECT_TRUE(model.handleKey(EditorTagsModel::Key::enter, false));
    drain();
    EXPECT_TRUE(model.query().isEmpty());
    const auto home = std::find_if(model.tags().begin(), model.tags().end(),
                                   [](const Tag& t) { return t.name == QStringLiteral("Home"); });
    ASSERT_NE(home, model.tags().end());
    EXPECT_TRUE(model.noteHasTag(home->id));
    // The new tag takes its place by name, ignoring case: Home comes after cafe and before Work.
    EXPECT_EQ(names(model.tags()), (QStringList{QStringLiteral("a b"), QStringLiteral("cafe"),
                                                QStringLiteral("Home"), QStringLiteral("Work")}));

    // Enter on an option toggles it.
    model.setQuery(QStringLiteral("home"));
    model.handleKey(EditorTagsModel::Key::enter, false);
    drain();
    EXPECT_FALSE(model.noteHasTag(home->id));
}

TEST_F(TagModelsTest, AFailedCreationClearsBusyAndSaysSo) {
    const qint64 note = addNote(QStringLiteral("n"));
    start();
    openNote(note);
    EditorTagsModel field(*editor, {}, failing());
    field.setQuery(QStringLiteral("x"));
    run(field.create());
    EXPECT_FALSE(field.busy());
    EXPECT_EQ(field.problem(), TagNameProblem::saveFailed);
    EXPECT_TRUE(loggedLine(QStringLiteral("editor: falha ao criar a etiqueta: ")));

    // The dialog treats the failure as the editor's field does, but logs it under its own prefix.
    NoteTagsDialogModel dialog(NoteTagsRequest{{card(note, {})}, {}, failing()});
    dialog.setName(QStringLiteral("x"));
    run(dialog.create());
    EXPECT_FALSE(dialog.busy());
    EXPECT_EQ(dialog.problem(), TagNameProblem::saveFailed);
    EXPECT_TRUE(loggedLine(QStringLiteral("mural: falha ao criar a etiqueta: ")));

    TagNameDialogModel named(Tag{1, {}, QStringLiteral("old"), 0},
                             [](data::SaveTagRequest) -> QCoro::Task<data::SaveTagResult> {
                                 throw std::runtime_error("disk");
                                 co_return data::SaveTagResult{};
                             });
    // No name is set first: the dialog starts with the tag's present name, which is accepted, so
    // it is the save that fails.
    run(named.submit());
    EXPECT_FALSE(named.busy());
    // A failed save must leave the dialog open, so that the name isn't lost.
    EXPECT_FALSE(named.isFinished());
    EXPECT_EQ(named.problem(), TagNameProblem::saveFailed);
    EXPECT_TRUE(loggedLine(QStringLiteral("etiquetas: falha ao renomear a etiqueta: ")));
    EXPECT_EQ(tagNameProblemText(TagNameProblem::saveFailed, l10n::AppLocalizations::english()),
              QStringLiteral("Couldn't save the tag. Nothing was changed."));
}

TEST_F(TagModelsTest, TheNoteTagsDialogStartsMixedAndAnswersOnlyWhatWasTouched) {
    const qint64 t = addTag(QStringLiteral("T"));
    const qint64 u = addTag(QStringLiteral("U"));
    const qint64 v = addTag(QStringLiteral("V"));
    start();
    // Of the three cards, t is on one, u on all and v on none, which gives the three starting
    // states.
    NoteTagsDialogModel model(
        NoteTagsRequest{{card(1, {t, u}), card(2, {u}), card(3, {u})}, allTags(), creator()});
    EXPECT_EQ(model.initial(t), TagCheck::mixed);
    EXPECT_EQ(model.initial(u), TagCheck::checked);
    EXPECT_EQ(model.initial(v), TagCheck::unchecked);
    // A mixed tag that nobody touched is in neither set, so the notes keep their differing tags.
    EXPECT_TRUE(model.answer().isEmpty());

    model.toggle(t);  // mixed -> checked: added to all three
    EXPECT_EQ(model.answer(), (TagSetChange{{t}, {}}));
    model.toggle(t);  // checked -> unchecked: removed from the one
    EXPECT_EQ(model.answer(), (TagSetChange{{}, {t}}));
    // t goes from unchecked to checked once more, while u is toggled twice and ends where it
    // began.
    model.toggle(t);
    model.toggle(u);
    model.toggle(u);  // back to where it was: in neither set
    EXPECT_EQ(model.answer(), (TagSetChange{{t}, {}}));

    // A created tag starts checked and counts as added; the wrong names say why.
    model.setName(QStringLiteral("  "));
    run(model.create());
    EXPECT_EQ(model.problem(), TagNameProblem::nameRequired);
    model.setName(QStringLiteral("u"));
    // Typing has cleared the earlier problem before the next attempt.
    EXPECT_EQ(model.problem(), std::nullopt);
    run(model.create());
    EXPECT_EQ(model.problem(), TagNameProblem::nameTaken);
    model.setName(QStringLiteral("New"));
    run(model.create());
    EXPECT_TRUE(model.name().isEmpty());
    // Three tags were given and one was created, which the dialog puts at the top of its list.
    ASSERT_EQ(model.tags().size(), 4u);
    const qint64 created = model.tags()[0].id;
    EXPECT_EQ(model.tags()[0].name, QStringLiteral("New"));
    EXPECT_EQ(model.current(created), TagCheck::checked);
    EXPECT_EQ(model.answer(), (TagSetChange{{created, t}, {}}));
}

TEST_F(TagModelsTest, TheTagNameDialogClosesOnlyWhenTheNameIsTaken) {
    const qint64 work = addTag(QStringLiteral("Work"));
    addTag(QStringLiteral("Café"));
    start();
    const auto saver = [this](data::SaveTagRequest request) { return saveTag.call(std::move(request)); };
    // Tags come sorted by name, so Work is second although it was created first; the next line
    // makes sure of that.
    const Tag tag = allTags()[1];
    ASSERT_EQ(tag.id, work);
    TagNameDialogModel rename(tag, saver);
    int finished = 0;
    QObject::connect(&rename, &TagNameDialogModel::finished, [&] { ++finished; });

    // Clashes with "Café", since case and accents don't make a name different.
    rename.setName(QStringLiteral("CAFE"));
    run(rename.submit());
    EXPECT_EQ(rename.problem(), TagNameProblem::nameTaken);
    rename.setName(QStringLiteral("   "));
    run(rename.submit());
    EXPECT_EQ(rename.problem(), TagNameProblem::nameRequired);
    // Neither refused name may close the dialog.
    EXPECT_EQ(finished, 0);
    // Saved as "Office hours": the ends are trimmed and the double space is reduced to one.
    rename.setName(QStringLiteral(" Office  hours "));
    run(rename.submit());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(names(allTags()), (QStringList{QStringLiteral("Café"), QStringLiteral("Office hours")}));

    // Without a tag the same dialog creates one, which brings the total from two to three.
    TagNameDialogModel create(std::nullopt, saver);
    create.setName(QStringLiteral("Ideas"));
    run(create.submit());
    EXPECT_TRUE(create.isFinished());
    EXPECT_EQ(allTags().size(), 3u);
}

TEST_F(TagModelsTest, DeletingATagCountsTrashedNotesAndAsksFirst) {
    const qint64 tag = addTag(QStringLiteral("old"));
    const qint64 note = addNote(QStringLiteral("n"), {}, false, false, {tag});
    // The tag's only note is in the Trash, and the question below must still count it.
    trashNow(note);
    start();
    const Tag shown = allTags()[0];

    context->confirmAnswers = {false};
    run(confirmAndDeleteTag(context, controller.get(), shown, tags, deleteTag));
    EXPECT_EQ(context->questions,
              QStringList{QStringLiteral(
                  "Delete the tag “old”? / The tag will be removed from 1 note. The note stays.")});
    EXPECT_EQ(allTags().size(), 1u);

    // Shows the section of the very tag being deleted. Once the tag is gone that section has no
    // subject, so the board must fall back to the main mural.
    controller->showSection(MuralSection::tag(tag));
    drain();
    context->confirmAnswers = {true};
    run(confirmAndDeleteTag(context, controller.get(), shown, tags, deleteTag));
    EXPECT_TRUE(allTags().empty());
    EXPECT_TRUE(tagIdsOf(note).empty());
    EXPECT_EQ(controller->section(), MuralSection::mural());
}

}  // namespace
}  // namespace pebbla::test
