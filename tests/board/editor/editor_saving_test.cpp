/*
 * Exercises the editor against a real store to pin down when typed text reaches the database and
 * what happens when that is disturbed. Most tests open a stored note, type into it, move fake time
 * past the 600 ms autosave pause, then compare the stored row with what the editor reports.
 * Holding the database thread fixes the order in which the editor's jobs and those of another
 * device run. Making the recorder fail shows that unsaved text survives, whether it is on screen
 * or hidden behind the mask of a private note. Leaving a note goes through the same saving, so it
 * can be refused.
 */
#include "board/editor/private_note_open.h"
#include "tests/board/editor/editor_fixture.h"

using namespace std::chrono_literals;
using pebbla::board::NoteEditorStatus;
using pebbla::board::NoteSaveState;
using pebbla::board::RemoteChangeNotice;
using pebbla::test::EditorTest;
using pebbla::test::runTask;

// ---- autosave ----

TEST_F(EditorTest, ABurstOfTypingIsWrittenOnceAfterThePause) {
    const qint64 id = addNote(QStringLiteral("Title"), QStringLiteral("Body"));
    openNote(id);
    const QString opened = stampOf(id);

    // Five keystrokes 599 ms apart make 2995 ms without a write, so the pause has to be counted
    // from the latest keystroke. A timer that kept running from the first one would fire during
    // the second round.
    for (const char* text : {"B", "Bo", "Bod", "Body!", "Body!!"}) {
        typeContent(QString::fromUtf8(text));
        advance(599ms);
        EXPECT_EQ(stampOf(id), opened) << "written before the pause: " << text;
    }
    advance(1ms);
    EXPECT_EQ(stored(id).content, QStringLiteral("Body!!"));
    EXPECT_EQ(editor->saveState(), NoteSaveState::saved);
    EXPECT_TRUE(editor->savedRecently());
    const QString written = stampOf(id);
    EXPECT_NE(written, opened);
    advance(5s);
    EXPECT_EQ(stampOf(id), written);  // one write per pause
    EXPECT_FALSE(editor->notice());   // this editor's own write never comes back as another device's
    // Only an upper limit is pinned here: 65 s after the write the mark must be gone. The exact
    // moment it goes is left open.
    advance(60s);
    EXPECT_FALSE(editor->savedRecently());
}

TEST_F(EditorTest, ChangesThatOnlyTouchOuterBlanksOrUndoThemselvesAreNeverWritten) {
    const qint64 id = addNote(QStringLiteral("Title"), QStringLiteral("Body"));
    openNote(id);
    const QString opened = stampOf(id);
    struct Case {
        const char* title;
        const char* content;
    };
    // Outer blanks don't count as a difference, so all three cases end equal to the stored pair.
    // Typing "Body?" first makes a real edit pending, and taking it back has to clear the unsaved
    // flag at once, before any time passes. The 2 s wait then gives a timer that was still armed
    // the chance to show itself.
    for (const Case& c : {Case{"Title", "Body "}, Case{" Title\t", "\nBody"}, Case{"Title", "Body"}}) {
        typeTitle(QString::fromUtf8(c.title));
        typeContent(QString::fromUtf8("Body?"));    // a real change...
        typeContent(QString::fromUtf8(c.content));  // ...taken back within the pause
        EXPECT_FALSE(editor->hasUnsavedChanges()) << c.title << "|" << c.content;
        EXPECT_TRUE(editor->isSettled());
        advance(2s);
    }
    // One comparison after the loop covers all three cases, since a write in any of them would
    // have changed the stamp. The idle state also shows that no pass reported a result.
    EXPECT_EQ(stampOf(id), opened);
    EXPECT_EQ(editor->saveState(), NoteSaveState::idle);
}

TEST_F(EditorTest, SavingIsShownOnlyForPassesLongerThanHalfASecond) {
    const qint64 id = addNote(QStringLiteral("Title"), QStringLiteral("Body"));
    openNote(id);
    typeContent(QStringLiteral("Quick"));
    // The helper drains after moving the clock, so the pass starts and ends at the same fake time
    // and the half second needed for showing it can't elapse.
    advance(600ms);
    EXPECT_FALSE(editor->saving());
    EXPECT_FALSE(editor->savingShown());

    typeContent(QStringLiteral("Slow"));
    // The database must be held before the clock moves, or the pass could finish at once. From
    // here the clock is moved directly, because the fixture's advance() also drains, and the queue
    // can't run dry while it is held.
    holdDatabase();
    time.advance(600ms);  // the pass starts and waits for the database
    EXPECT_TRUE(editor->saving());
    time.advance(499ms);
    EXPECT_FALSE(editor->savingShown());
    time.advance(1ms);
    EXPECT_TRUE(editor->savingShown());
    release();
    drain();
    // The indicator goes away together with the pass; there is no minimum time for which it stays
    // visible.
    EXPECT_FALSE(editor->saving());
    EXPECT_FALSE(editor->savingShown());
    EXPECT_EQ(stored(id).content, QStringLiteral("Slow"));
}

TEST_F(EditorTest, ANewNoteIsStoredOnItsFirstPassAndTheBoardFocusesIt) {
    ASSERT_TRUE(await(editor->newNote()));
    EXPECT_EQ(editor->status(), NoteEditorStatus::ready);
    typeContent(QStringLiteral("   "));
    advance(1s);
    EXPECT_EQ(count("SELECT count(*) FROM note_model"), 0);  // a blank new note never reaches the store
    typeContent(QStringLiteral("Fresh"));
    advance(600ms);
    // The id is dereferenced below, so a missing one has to end the test here.
    ASSERT_TRUE(editor->noteId());
    EXPECT_EQ(stored(*editor->noteId()).content, QStringLiteral("Fresh"));
    EXPECT_EQ(focused.back(), editor->noteId());
    EXPECT_TRUE(editor->createdHere());
}

// ---- changes made elsewhere ----

TEST_F(EditorTest, ARemoteChangeBetweenThePassReadAndItsWriteGivesTheNoticeAndLosesNeitherText) {
    const qint64 id = addNote(QStringLiteral("Title"), QStringLiteral("Body"));
    openNote(id);
    typeContent(QStringLiteral("Mine"));

    // The pass reads the note; the other device's text lands right behind that read, before the write.
    holdDatabase();
    time.advance(600ms);
    ASSERT_TRUE(editor->saving());
    // Jobs run in the order they were posted: the gate, the pass's read, this edit, then the
    // pass's write. The write can't be queued earlier because the pass needs the result of its
    // read first. Posting this edit before the clock moved would put it ahead of the read and test
    // a different case.
    database().post([&](pebbla::data::Connection& c) {
        remoteEditJob(c, id, QStringLiteral("Title"), QStringLiteral("Theirs"));
    });
    release();
    drain();

    // The local text wins in the store, and the other text lives on in the notice, which is why
    // the notice carries the full title and content. "Work laptop" comes from the node id at the
    // end of the remote stamp, looked up in the names set by the fixture.
    EXPECT_EQ(stored(id).content, QStringLiteral("Mine"));
    ASSERT_TRUE(editor->notice());
    EXPECT_EQ(*editor->notice(), (RemoteChangeNotice{QStringLiteral("Title"), QStringLiteral("Theirs"),
                                                     QStringLiteral("Work laptop")}));
    EXPECT_EQ(editor->contentText().text(), QStringLiteral("Mine"));
    EXPECT_EQ(editor->saveState(), NoteSaveState::saved);
    EXPECT_FALSE(editor->hasUnsavedChanges());

    editor->dismissRemoteChangeNotice();
    EXPECT_FALSE(editor->notice());
}

TEST_F(EditorTest, ARemoteChangeWhileTypingIsNoticedThroughTheWatch) {
    const qint64 id = addNote(QStringLiteral("Title"), QStringLiteral("Body"));
    openNote(id);
    typeContent(QStringLiteral("Mine"));
    remoteEdit(id, QStringLiteral("Their title"), QStringLiteral("Theirs"));
    drain();
    ASSERT_TRUE(editor->notice());
    EXPECT_EQ(editor->notice()->content, QStringLiteral("Theirs"));
    // No time has passed since typing, so it isn't the autosave that wrote this: handling the
    // watched change saves the local text itself. The title goes back to "Title" although only the
    // content was edited here, so the two fields are written as a pair and not merged one by one.
    EXPECT_EQ(stored(id).content, QStringLiteral("Mine"));
    EXPECT_EQ(stored(id).title, QStringLiteral("Title"));
    EXPECT_EQ(editor->contentText().text(), QStringLiteral("Mine"));
}

// A task of the editor's chain that queues another one could wait for it forever; a debug build stops
// at once instead. The device lookup runs inside the task that handles the watched change.
#ifndef QT_NO_DEBUG
TEST_F(EditorTest, ATaskQueueingAnotherOnTheSameChainStopsADebugBuild) {
    // This style runs the test binary again for the child process instead of continuing from a
    // bare fork, which would carry over only the calling thread and not the database thread. The
    // child therefore repeats the setup up to the death statement.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const qint64 id = addNote(QStringLiteral("Title"), QStringLiteral("Body"));
    openNote(id);
    // The unsaved edit turns the remote change into a conflict. Its notice names the other device,
    // and that is what leads the handling task into the lookup below.
    typeContent(QStringLiteral("Mine"));
    devices.whileLooking = [this] {
        auto closing = editor->close();
        (void)closing;
    };
    EXPECT_DEATH(
        {
            remoteEdit(id, QStringLiteral("Their title"), QStringLiteral("Theirs"));
            drain();
        },
        "queued another one");
    // The edit and the abort took place in the child process, so this one still has the hook
    // installed. Clearing it keeps later lookups from queueing a close.
    devices.whileLooking = nullptr;
}
#endif

TEST_F(EditorTest, ARemoteChangeWithoutLocalEditsReplacesTheTextQuietlyAndKeepsTheCaret) {
    const qint64 id = addNote(QStringLiteral("Title"), QStringLiteral("Hello world"));
    openNote(id);
    // Offset 8 lies between "wo" and "rld", three characters before the end. The new text has 15
    // characters instead of 11 and the same ending, so the caret moves by 4 to offset 12 and stays
    // at the same place in the word.
    editor->contentText().setSelection(pebbla::board::TextSelection::collapsed(8));  // in "world"
    const int generation = editor->textGeneration();
    remoteEdit(id, QStringLiteral("Title"), QStringLiteral("Oh, hello world"));
    drain();
    EXPECT_EQ(editor->contentText().text(), QStringLiteral("Oh, hello world"));
    EXPECT_EQ(editor->contentText().selection(), pebbla::board::TextSelection::collapsed(12));
    EXPECT_GT(editor->textGeneration(), generation);
    EXPECT_FALSE(editor->notice());
    EXPECT_FALSE(editor->hasUnsavedChanges());
}

TEST_F(EditorTest, ANoteTrashedOrDeletedElsewhereIsNeverWritten) {
    struct Case {
        const char* name;
        bool deleted;
        bool whileTyping;  // the pass finds it, else the watch
    };
    for (const Case& c :
         {Case{"trashed, found by the pass", false, true}, Case{"trashed, seen by the watch", false, false},
          Case{"deleted, found by the pass", true, true}, Case{"deleted, seen by the watch", true, false}}) {
        SCOPED_TRACE(c.name);
        const qint64 id = addNote(QStringLiteral("Title"), QStringLiteral("Body"));
        openNote(id);
        typeContent(QStringLiteral("Mine"));
        // For the pass cases the read is queued behind the gate before the trashing or deletion is
        // posted, so the pass is already under way when the note goes. In the watch cases the
        // clock stands still, so no autosave can start and only the watch can report the change.
        if (c.whileTyping) holdDatabase();
        time.advance(c.whileTyping ? 600ms : 0ms);
        // The time is read while the lambda is built, on the test's thread, and travels by value.
        // The references to the loop variables stay valid because the drain below runs the job
        // before this round ends.
        database().post([&, now = time.nowSeconds()](pebbla::data::Connection& conn) {
            if (c.deleted) {
                deleteForever.run(conn, id, now);
            } else {
                trash.run(conn, id, now);
            }
        });
        release();
        drain();
        EXPECT_EQ(editor->status(),
                  c.deleted ? NoteEditorStatus::deletedElsewhere : NoteEditorStatus::trashedElsewhere);
        EXPECT_EQ(editor->contentText().text(), QStringLiteral("Mine"));  // kept on screen to be copied
        if (!c.deleted) {
            EXPECT_EQ(stored(id).content, QStringLiteral("Body"));
            // Restoring writes the text back.
            await(editor->restoreTrashedElsewhere());
            EXPECT_EQ(editor->status(), NoteEditorStatus::ready);
            EXPECT_EQ(stored(id).content, QStringLiteral("Mine"));
            EXPECT_FALSE(stored(id).trashedAt);
        } else {
            // A deleted note has no card left to point at, so the board is told to focus nothing.
            EXPECT_EQ(focused.back(), std::nullopt);
        }
        // Closing must succeed even though "Mine" was not saved to the deleted note, and it leaves
        // the editor free for the next case.
        ASSERT_TRUE(await(editor->close()));
    }
}

TEST_F(EditorTest, DeviceNamesComeOnlyFromWellFormedStampsOfKnownDevices) {
    const QString zero = QStringLiteral("1780315200000-0000-") + QString(32, u'0');
    struct Case {
        std::optional<QString> stamp;
        std::optional<QString> name;
    };
    // The accepted shape is 13 digits, four lower-case hex digits and a node id of 32 characters.
    // The upper-case and 12-digit rows use the known node, so their empty result comes from the
    // shape of the stamp and not from an unknown device. A bare node id gives no name either.
    const std::vector<Case> cases = {
        {QStringLiteral("1780315200000-00ff-") + kOtherNode, QStringLiteral("Work laptop")},
        {QStringLiteral("1780315200000-00ff-") + QString(32, u'e'), std::nullopt},  // not known yet
        {zero, std::nullopt},                                                       // stamped before sync
        {QStringLiteral("1780315200000-00FF-") + kOtherNode, std::nullopt},         // upper-case hex
        {QStringLiteral("178031520000-00ff-") + kOtherNode, std::nullopt},          // 12 digits
        {kOtherNode, std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(editor->deviceNameForStamp(c.stamp), c.name) << c.stamp.value_or("none").toStdString();
}

// ---- failures and leaving ----

TEST_F(EditorTest, AFailedSaveKeepsTheTextRefusesToLeaveAndSucceedsOnRetry) {
    const qint64 id = addNote(QStringLiteral("Title"), QStringLiteral("Body"));
    openNote(id);
    typeContent(QStringLiteral("Mine"));
    // An armed failure is used up by one save, so it is set again before each attempt that has to
    // fail. The final retry runs with none armed and goes through.
    recorder.failAtRecordCall(1);
    advance(600ms);
    EXPECT_EQ(editor->saveState(), NoteSaveState::failed);
    EXPECT_TRUE(loggedLine(QStringLiteral("editor: falha ao gravar: ")));
    // The failed record call must leave the row as it was; a half-finished write would show "Mine"
    // here while the editor reports a failure.
    EXPECT_EQ(stored(id).content, QStringLiteral("Body"));
    EXPECT_EQ(editor->contentText().text(), QStringLiteral("Mine"));
    EXPECT_TRUE(editor->hasUnsavedChanges());

    // Leaving refuses while the save fails; the board goes back to the card.
    const qint64 other = addNote(QStringLiteral("Other"));
    recorder.failAtRecordCall(1);
    // Opening another note first saves the current one. When that fails the editor stays where it
    // is, and it announces the old id so that the board's selection returns to the note that is
    // still open.
    EXPECT_FALSE(await(editor->open(other)));
    EXPECT_EQ(editor->noteId(), id);
    EXPECT_EQ(focused.back(), id);

    await(editor->retry());
    EXPECT_EQ(editor->saveState(), NoteSaveState::saved);
    EXPECT_EQ(stored(id).content, QStringLiteral("Mine"));
}

TEST_F(EditorTest, LeavingANoteCommitsItsPendingEditFirst) {
    const qint64 id = addNote(QStringLiteral("Title"), QStringLiteral("Body"));
    const qint64 other = addNote(QStringLiteral("Other"), QStringLiteral("Text"));
    openNote(id);
    typeContent(QStringLiteral("Typed just now"));
    EXPECT_FALSE(editor->isSettled());
    ASSERT_TRUE(await(editor->open(other)));  // before the autosave timer ran out
    EXPECT_EQ(stored(id).content, QStringLiteral("Typed just now"));
    EXPECT_EQ(editor->noteId(), other);

    typeContent(QStringLiteral("Also typed"));
    EXPECT_TRUE(await(editor->commitBeforeLeaving()));
    EXPECT_EQ(stored(other).content, QStringLiteral("Also typed"));
    EXPECT_EQ(editor->status(), NoteEditorStatus::ready);  // a note with text stays open
}

TEST_F(EditorTest, TheEmptyNoteRuleWhenLeaving) {
    struct Case {
        const char* name;
        QString storedContent;
        bool clear;
        bool expectTrashed;
        bool expectDeleted;
    };
    // The outcome depends on what is stored and on whether the fields were touched. Stored text is
    // worth keeping, so that note goes to the Trash; a row that was blank all along has nothing to
    // recover. Merely opening and closing a blank note must not remove it.
    const std::vector<Case> cases = {
        {"cleared note that had text goes to the Trash with its text", QStringLiteral("Body"), true, true,
         false},
        {"blank note touched here is deleted for good", QString(), true, false, true},
        {"blank note left untouched stays", QString(), false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        emptiedAndTrashed.clear();
        const qint64 id =
            addNote(c.storedContent.isEmpty() ? QString() : QStringLiteral("Title"), c.storedContent);
        openNote(id);
        if (c.clear) {
            // A single space still counts as blank, yet it differs from an empty title. That makes
            // it a real touch in the second case, where setting empty text over empty text would
            // change nothing.
            typeTitle(QStringLiteral(" "));
            typeContent(QString());
            advance(1s);
            EXPECT_EQ(editor->emptyHint(), c.expectTrashed);
        }
        ASSERT_TRUE(await(editor->close()));
        EXPECT_EQ(editor->status(), NoteEditorStatus::none);
        const auto note = runTask(notes.findNote(id));
        EXPECT_EQ(!note, c.expectDeleted);
        if (note) EXPECT_EQ(note->note.trashedAt.has_value(), c.expectTrashed);
        if (c.expectTrashed) {
            EXPECT_EQ(note->note.content, c.storedContent);  // the blank text was never written
            EXPECT_EQ(emptiedAndTrashed, std::vector<qint64>{id});
        } else {
            EXPECT_TRUE(emptiedAndTrashed.empty());
        }
    }
}

TEST_F(EditorTest, TextTypedWhileTheEmptyNoteRuleRunsBecomesANewNote) {
    const qint64 id = addNote(QStringLiteral("Title"), QStringLiteral("Body"));
    openNote(id);
    typeTitle(QString());
    typeContent(QString());
    holdDatabase();  // the rule's move to the Trash waits...
    // The task starts running as soon as it is called, so the rule is decided on the blank fields
    // before the next line types anything. It isn't awaited here, because that would wait for a
    // database that is still held.
    auto closing = editor->close();
    typeContent(QStringLiteral("Typed meanwhile"));  // ...while the user goes on typing
    release();
    drain();
    EXPECT_TRUE(runTask(std::move(closing)));
    EXPECT_EQ(editor->status(), NoteEditorStatus::none);
    const auto old = stored(id);
    EXPECT_TRUE(old.trashedAt);
    EXPECT_EQ(old.content, QStringLiteral("Body"));
    EXPECT_EQ(emptiedAndTrashed, std::vector<qint64>{id});
    // The late text must not end up in the trashed row, which keeps "Body", nor be lost with the
    // close. It gets a row of its own outside the Trash.
    EXPECT_EQ(
        count("SELECT count(*) FROM note_model WHERE content = 'Typed meanwhile' AND trashed_at IS NULL"), 1);
}

// ---- private notes ----

class PrivateEditorTest : public EditorTest {
  protected:
    qint64 openPrivateNote() {
        const qint64 id = addNote(QStringLiteral("Secret"), QStringLiteral("Body"), false, true);
        // The flag has to be set before opening: a private note opened while hidden ends up
        // masked, and openNote insists on the ready state.
        reveal.setShown(true);
        openNote(id);
        return id;
    }
};

TEST_F(PrivateEditorTest, HidingSavesAndMasksAndShowingBringsTheNoteBack) {
    const qint64 id = openPrivateNote();
    typeContent(QStringLiteral("Mine"));
    reveal.hide();
    drain();
    EXPECT_EQ(editor->status(), NoteEditorStatus::masked);
    // Masking empties the field itself, so the save has to take the text before that happens.
    EXPECT_EQ(editor->contentText().text(), QString());
    EXPECT_EQ(stored(id).content, QStringLiteral("Mine"));
    EXPECT_TRUE(editor->isSettled());

    // The shared flag is still off at this point; this call shows the one note without turning it
    // on.
    await(editor->openRevealed(id));
    EXPECT_EQ(editor->status(), NoteEditorStatus::ready);
    EXPECT_EQ(editor->contentText().text(), QStringLiteral("Mine"));
}

TEST_F(PrivateEditorTest, AFailedSaveStillMasksAndTheHiddenTextComesBackOnUnmask) {
    const qint64 id = openPrivateNote();
    typeContent(QStringLiteral("Unsaved secret"));
    recorder.failAtRecordCall(1);
    reveal.hide();
    drain();
    EXPECT_EQ(editor->status(), NoteEditorStatus::masked);
    EXPECT_EQ(editor->contentText().text(), QString());  // out of sight, although not saved
    EXPECT_EQ(editor->saveState(), NoteSaveState::failed);
    // The fields are empty, so this held copy is the only place where the text still exists. The
    // editor must go on counting as unsaved and unsettled, or a caller could close it and lose the
    // text.
    EXPECT_TRUE(editor->holdsHiddenTexts());
    EXPECT_TRUE(editor->hasUnsavedChanges());
    EXPECT_FALSE(editor->isSettled());

    await(editor->openRevealed(id));  // the text is shown again, still unsaved
    EXPECT_EQ(editor->status(), NoteEditorStatus::ready);
    EXPECT_EQ(editor->contentText().text(), QStringLiteral("Unsaved secret"));
    EXPECT_FALSE(editor->holdsHiddenTexts());
    EXPECT_TRUE(editor->hasUnsavedChanges());

    // Nothing is typed after the unmasking, so showing the text again has to arm the autosave by
    // itself.
    advance(600ms);  // the autosave takes it up again, now that the store works
    EXPECT_EQ(editor->saveState(), NoteSaveState::saved);
    EXPECT_EQ(stored(id).content, QStringLiteral("Unsaved secret"));
}

TEST_F(PrivateEditorTest, ClosingWhileHiddenTextIsUnsavedTriesAgainAndReportsTheFailure) {
    const qint64 id = openPrivateNote();
    typeContent(QStringLiteral("Unsaved secret"));
    recorder.failAtRecordCall(1);
    reveal.hide();  // the window closes: the hide runs first...
    await(editor->maskIfPrivate());
    ASSERT_EQ(editor->status(), NoteEditorStatus::masked);
    ASSERT_TRUE(editor->holdsHiddenTexts());

    recorder.failAtRecordCall(1);
    EXPECT_FALSE(await(editor->commitBeforeLeaving()));  // ...then the commit, which fails again
    EXPECT_TRUE(editor->holdsHiddenTexts());
    recorder.failAtRecordCall(1);
    EXPECT_FALSE(await(editor->close()));
    EXPECT_EQ(editor->noteId(), id);

    // The held text is written straight from behind the mask. The status stays masked, so saving
    // doesn't need to bring the text back on screen.
    EXPECT_TRUE(await(editor->commitBeforeLeaving()));  // the store works again
    EXPECT_FALSE(editor->holdsHiddenTexts());
    EXPECT_EQ(stored(id).content, QStringLiteral("Unsaved secret"));
    EXPECT_EQ(editor->status(), NoteEditorStatus::masked);
    EXPECT_TRUE(await(editor->close()));
}

TEST_F(PrivateEditorTest, ANoteMadePrivateElsewhereWhilePrivateNotesAreHiddenIsSavedThenMasked) {
    const qint64 id = addNote(QStringLiteral("Open"), QStringLiteral("Body"));
    openNote(id);
    typeContent(QStringLiteral("Mine"));
    // The change bypasses the editor, which learns of it through its watch. The fixture's reveal
    // flag was never turned on, so becoming private means being masked at once, and "Mine" has to
    // be saved first although the autosave pause hasn't passed.
    runTask(attributes.call({id, std::nullopt, true, std::nullopt, std::nullopt}));
    drain();
    EXPECT_EQ(editor->status(), NoteEditorStatus::masked);
    EXPECT_EQ(stored(id).content, QStringLiteral("Mine"));
}

TEST_F(PrivateEditorTest, OpeningAMaskedNoteAsksForAccessAndRevealsItOnlyWhenGranted) {
    const qint64 id = addNote(QStringLiteral("Secret"), QStringLiteral("Body"), false, true);
    // This calls open directly because the openNote helper would fail on a masked note. The result
    // is true all the same: the editor did move to the note, it just doesn't show it.
    ASSERT_TRUE(await(editor->open(id)));
    ASSERT_EQ(editor->status(), NoteEditorStatus::masked);
    const auto& texts = pebbla::l10n::PebblaCoreLocalizations::english();

    pebbla::test::FixedPrivateAccessGate gate(pebbla::board::PrivateAccess::denied);
    EXPECT_EQ(await(pebbla::board::requestPrivateNoteOpen(*editor, gate, texts, id)),
              pebbla::board::PrivateAccess::denied);
    EXPECT_EQ(editor->status(), NoteEditorStatus::masked);
    // Comparing the whole list also proves that the gate was asked exactly once for the refused
    // attempt.
    EXPECT_EQ(gate.reasons, std::vector<QString>{QStringLiteral("To open this private note")});

    gate.answer = pebbla::board::PrivateAccess::granted;
    EXPECT_EQ(await(pebbla::board::requestPrivateNoteOpen(*editor, gate, texts, id)),
              pebbla::board::PrivateAccess::granted);
    EXPECT_EQ(editor->status(), NoteEditorStatus::ready);
    EXPECT_EQ(editor->contentText().text(), QStringLiteral("Body"));
    EXPECT_FALSE(reveal.shown());  // the flag for the board stays as it was
}
