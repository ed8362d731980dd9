/*
 * Covers the editor's state apart from the timing of saves: where the caret lands when text is
 * replaced, how the text scale is read and stepped, and what opening, retrying, clearing and
 * disposing leave behind. The first two tests call plain functions with tables of cases and need
 * no store. The others use the fixture's editor and database, and where the order of jobs matters
 * they hold the database thread, queue the work, and then release it.
 */
#include "tests/board/editor/editor_fixture.h"

#include <cmath>

using namespace std::chrono_literals;
using pebbla::board::NoteEditorStatus;
using pebbla::board::remapSelection;
using pebbla::board::TextSelection;
using pebbla::test::EditorTest;
using pebbla::test::runTask;

TEST(EditorSelection, RemappingKeepsTheCaretWhereItWasRelativeToTheUnchangedParts) {
    const QString two = QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x83");  // U+1F600 U+1F603
    const QString second = QString::fromUtf8("\xF0\x9F\x98\x83");
    struct Case {
        QString oldText;
        TextSelection old;
        QString newText;
        TextSelection expected;
    };
    // Positions are measured against the common start and end. From "hello world" to "hello big
    // world" those are "hello " and "world", so 3 stays, 8 becomes 12, and the range 2 to 9
    // becomes 2 to 13. A caret inside a replaced part goes to the end of the replacement, as 3
    // becomes 4 in "abXYef". The two emoji share their first UTF-16 unit, so comparing single
    // units could put the caret at 1, in the middle of a pair; the expected 2 lies behind it.
    const std::vector<Case> cases = {
        {"hello world", TextSelection::collapsed(3), "hello big world",
         TextSelection::collapsed(3)},  // before
        {"hello world", TextSelection::collapsed(8), "hello big world",
         TextSelection::collapsed(12)},                                                  // after
        {"hello world", {2, 9}, "hello big world", {2, 13}},                             // across
        {"abcdef", TextSelection::collapsed(3), "abXYef", TextSelection::collapsed(4)},  // inside
        {"abc", {-1, -1}, "abcdef", TextSelection::collapsed(6)},                        // invalid
        {"abc", TextSelection::collapsed(3), "", TextSelection::collapsed(0)},
        {two, TextSelection::collapsed(2), second, TextSelection::collapsed(2)},  // never inside a pair
    };
    for (const auto& c : cases) {
        EXPECT_EQ(remapSelection(c.oldText, c.old, c.newText), c.expected)
            << c.oldText.toStdString() << " -> " << c.newText.toStdString();
    }
}

TEST(EditorTextScale, StoredValuesAreParsedClampedAndRounded) {
    struct Case {
        const char* stored;
        std::optional<double> expected;
    };
    // Finite numbers are pulled into the range 0.85 to 1.6, so even "-2" gives a usable scale.
    // Text that isn't a number, "nan", the infinities and "1e400", which is too large for a
    // double, give no value, and the caller falls back to its default.
    const std::vector<Case> cases = {
        {"1.25", 1.25}, {"1.234", 1.23}, {"1.235", 1.24}, {"3", 1.6},  {"0.1", 0.85}, {"-2", 0.85},
        {"abc", {}},    {"", {}},        {"nan", {}},     {"inf", {}}, {"-inf", {}},  {"1e400", {}},
    };
    for (const auto& c : cases) {
        const auto parsed = pebbla::board::parseTextScale(QString::fromUtf8(c.stored));
        EXPECT_EQ(parsed.has_value(), c.expected.has_value()) << c.stored;
        if (parsed && c.expected) EXPECT_DOUBLE_EQ(*parsed, *c.expected) << c.stored;
    }
}

TEST_F(EditorTest, TheTextScaleIsReadOnceAndStepsAreStoredWithTwoDecimals) {
    struct Case {
        std::optional<QString> stored;
        double expected;
    };
    for (const Case& c : {Case{QStringLiteral("1.3"), 1.3}, Case{QStringLiteral("nan"), 1.0},
                          Case{std::nullopt, 1.0}, Case{QStringLiteral("9"), 1.6}}) {
        preferences.values.clear();
        if (c.stored) preferences.values.insert(pebbla::board::kEditorTextScaleKey, *c.stored);
        // The scale is read during init, so each stored value needs a new editor; the one from
        // SetUp has already read its own.
        auto fresh = makeEditor();
        EXPECT_DOUBLE_EQ(fresh->textScale(), c.expected);
        EXPECT_TRUE(std::isfinite(fresh->textScale()));
    }

    preferences.values.clear();
    editor->stepTextScale(std::nullopt);  // at 1.0: nothing to write
    EXPECT_TRUE(preferences.values.isEmpty());
    editor->stepTextScale(1);
    EXPECT_EQ(preferences.values.value(pebbla::board::kEditorTextScaleKey), QStringLiteral("1.10"));
    // From 1.1, five steps of 0.1 reach the upper limit of 1.6 and the other five must leave it
    // there.
    for (int i = 0; i < 10; ++i) editor->stepTextScale(1);
    EXPECT_DOUBLE_EQ(editor->textScale(), 1.6);
    preferences.values.clear();
    editor->stepTextScale(1);  // at the top: nothing written
    EXPECT_TRUE(preferences.values.isEmpty());

    preferences.failReads = true;
    // The result is dropped on purpose: the read and its log line happen inside init, before the
    // editor is destroyed again.
    makeEditor();
    EXPECT_TRUE(loggedLine(QStringLiteral("editor: falha ao ler o tamanho do texto: ")));
    preferences.failWrites = true;
    // The scale is at 1.6, so only a step down changes it. A step up would write nothing, and no
    // failure would be logged.
    editor->stepTextScale(-1);
    EXPECT_TRUE(loggedLine(QStringLiteral("editor: falha ao gravar o tamanho do texto: ")));
}

TEST_F(EditorTest, OpeningLoadsTheNoteOrFallsBackWhenItIsMissingOrInTheTrash) {
    const qint64 tag = addTag(QStringLiteral("work"));
    const qint64 id = addNote(QStringLiteral("Title"), QStringLiteral("Body"), true, false, {tag});
    openNote(id);
    EXPECT_EQ(editor->titleText().text(), QStringLiteral("Title"));
    EXPECT_EQ(editor->titleText().selection(), TextSelection::collapsed(5));
    EXPECT_EQ(editor->contentText().selection(), TextSelection::collapsed(0));
    EXPECT_TRUE(editor->pinned());
    EXPECT_EQ(editor->tagIds(), std::vector<qint64>{tag});
    EXPECT_EQ(editor->lastFocusedField(), pebbla::board::EditorField::content);
    editor->fieldFocused(pebbla::board::EditorField::title);
    EXPECT_EQ(editor->lastFocusedField(), pebbla::board::EditorField::title);
    EXPECT_TRUE(await(editor->open(id)));  // already open: nothing else happens
    EXPECT_EQ(editor->saveState(), pebbla::board::NoteSaveState::idle);

    const qint64 trashed = addNote(QStringLiteral("Gone"), QStringLiteral("Body"));
    runTask(trash.call(trashed));
    // The result says whether the editor could leave its previous note, not whether the new one
    // can be edited. It is true for a trashed note and for the unknown id 4242 as well, so callers
    // have to look at the status.
    EXPECT_TRUE(await(editor->open(trashed)));
    EXPECT_EQ(editor->status(), NoteEditorStatus::inTrash);

    EXPECT_TRUE(await(editor->open(4242)));
    EXPECT_EQ(editor->status(), NoteEditorStatus::none);
    EXPECT_EQ(focused.back(), std::nullopt);
}

TEST_F(EditorTest, AttributeChangesOfAStoredNoteAreWrittenAndOfANewNoteKeptForItsFirstSave) {
    const qint64 a = addTag(QStringLiteral("a"));
    const qint64 id = addNote(QStringLiteral("Title"), QStringLiteral("Body"));
    openNote(id);
    await(editor->updateAttributes({std::nullopt, true, std::nullopt, std::vector<qint64>{a}}));
    EXPECT_TRUE(runTask(notes.findNote(id))->note.isPinned);
    ASSERT_EQ(editor->tags().size(), 1u);
    EXPECT_EQ(editor->tags().front().name, QStringLiteral("a"));

    ASSERT_TRUE(await(editor->newNote()));
    // There is no row yet, so the editor keeps the colour and the tag itself and already lists the
    // tag. The text typed below is needed because a blank new note isn't stored, and its first
    // save must carry both attributes along.
    await(editor->updateAttributes({pebbla::data::PostItColor::named(pebbla::data::NoteColor::blue),
                                    std::nullopt, std::nullopt, std::vector<qint64>{a}}));
    EXPECT_EQ(editor->tags().size(), 1u);
    typeContent(QStringLiteral("New"));
    advance(600ms);
    ASSERT_TRUE(editor->noteId());
    const auto created = *runTask(notes.findNote(*editor->noteId()));
    EXPECT_EQ(created.note.color, pebbla::data::PostItColor::named(pebbla::data::NoteColor::blue));
    ASSERT_EQ(created.tags.size(), 1u);
}

TEST_F(EditorTest, ADisposedEditorTouchesNothingWhenItsPendingWorkFinishes) {
    const qint64 id = addNote(QStringLiteral("Title"), QStringLiteral("Body"));
    openNote(id);
    typeContent(QStringLiteral("Mine"));
    holdDatabase();
    time.advance(600ms);  // a pass waits for the database
    // Two pieces of work are now pending: the autosave pass waiting on the held database and this
    // close. The editor is destroyed under both, so when they resume they must not touch it. The
    // close then reports false, and the pass's write doesn't happen, which leaves "Body" in the
    // row.
    auto closing = editor->close();
    editor.reset();  // the window goes away meanwhile
    release();
    drain();
    EXPECT_FALSE(runTask(std::move(closing)));
    EXPECT_EQ(stored(id).content, QStringLiteral("Body"));
}

TEST_F(EditorTest, AFailedLoadIsRetriedAndOtherwiseRetryFlushesPendingEdits) {
    const qint64 id = addNote(QStringLiteral("Title"), QStringLiteral("Body"));
    // Renaming the table makes the load fail with a real database error while keeping the rows, so
    // renaming it back is enough for the retry to find the note.
    onDatabase(
        [](pebbla::data::Connection& c) { c.execute("ALTER TABLE note_model RENAME TO note_model_away"); });
    EXPECT_TRUE(await(editor->open(id)));
    EXPECT_EQ(editor->status(), NoteEditorStatus::failed);
    EXPECT_EQ(editor->failedNoteId(), id);
    EXPECT_TRUE(loggedLine(QStringLiteral("editor: falha ao abrir a anotação: SqliteException")));

    onDatabase(
        [](pebbla::data::Connection& c) { c.execute("ALTER TABLE note_model_away RENAME TO note_model"); });
    await(editor->retry());
    EXPECT_EQ(editor->status(), NoteEditorStatus::ready);
    EXPECT_EQ(editor->contentText().text(), QStringLiteral("Body"));

    typeContent(QStringLiteral("Flushed"));
    // With no failed load to repeat, the same call saves the pending edit. The clock hasn't moved,
    // so the autosave can't have written it.
    await(editor->retry());
    EXPECT_EQ(stored(id).content, QStringLiteral("Flushed"));
}

TEST_F(EditorTest, ClearingForABulkCommandSavesFirstAndABlankNewNoteIsDroppedOnClose) {
    const qint64 id = addNote(QStringLiteral("Title"), QStringLiteral("Body"));
    openNote(id);
    typeContent(QStringLiteral("Before the command"));
    EXPECT_TRUE(await(editor->saveAndClear()));
    EXPECT_EQ(editor->status(), NoteEditorStatus::none);
    EXPECT_EQ(stored(id).content, QStringLiteral("Before the command"));

    ASSERT_TRUE(await(editor->newNote()));
    EXPECT_EQ(editor->focusRequest(), 1);
    // Two spaces are still blank, so closing drops the note without storing it. The count of 1 is
    // the note saved earlier.
    typeTitle(QStringLiteral("  "));
    EXPECT_TRUE(await(editor->close()));
    EXPECT_EQ(count("SELECT count(*) FROM note_model"), 1);
}

TEST_F(EditorTest, AnAttributeChangeOfANoteDeletedElsewhereEndsInDeletedElsewhere) {
    const qint64 id = addNote(QStringLiteral("Title"), QStringLiteral("Body"));
    openNote(id);
    holdDatabase();  // the deletion lands right before the change, ahead of the watch
    database().post(
        [&, now = time.nowSeconds()](pebbla::data::Connection& c) { deleteForever.run(c, id, now); });
    // The change starts at once and queues its database work behind the deletion, so it meets a
    // missing row before the watch can report anything. It is awaited only after the release,
    // since waiting for it earlier could not end.
    auto changing = editor->updateAttributes({std::nullopt, true, std::nullopt, std::nullopt});
    release();
    await(std::move(changing));
    EXPECT_EQ(editor->status(), NoteEditorStatus::deletedElsewhere);
    EXPECT_FALSE(editor->notice());
}
