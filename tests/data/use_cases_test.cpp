/*
 * Runs the note and tag use cases against a real store and checks the status they return, the rows
 * they leave and how often they report a change. The use cases that write share one counting hook,
 * while seeding through the fixture bypasses it, so the count shows only what the use cases did.
 * Several tests also compare a row's stamp before and after a call, because an operation that
 * changes nothing must not restamp the row. Time moves only when a test advances or sets it.
 */
#include "platform/runtime/log.h"
#include "tests/data/support/store_fixture.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <mutex>

using namespace pebbla::data;
using pebbla::test::pumpEvents;
using pebbla::test::runTask;
using pebbla::test::StoreTest;

namespace {
class CountingHook : public DataChangeHook {
  public:
    void notifyChanged() override { ++calls; }
    // Atomic, so a notification and the test's read may happen on different threads.
    std::atomic<int> calls{0};
};
}  // namespace

// One instance of each use case, built over the fixture's repositories. They get the counting
// hook, not the fixture's plain one.
class UseCases : public StoreTest {
  protected:
    CountingHook counting;
    SaveNoteUseCase save{notes, counting, time};
    UpdateNoteAttributesUseCase attributes{notes, counting, time};
    TrashNoteUseCase trash{notes, counting, time};
    RestoreNoteUseCase restore{notes, counting};
    DeleteNoteForeverUseCase deleteForever{notes, counting};
    DiscardBlankNoteUseCase discardBlank{notes, counting};
    EmptyTrashUseCase emptyTrash{notes, counting};
    SaveTagUseCase saveTag{tags, counting, time};
    DeleteTagUseCase deleteTag{tags, counting};
    TrashPurgeUseCase purge{notes, counting, time};
    WatchNoteUseCase watch{notes};

    // Dereferences the result, so the id must belong to a note that findNote still returns. Use
    // noteRow for a deleted one.
    NoteWithTags note(qint64 id) { return *runTask(notes.findNote(id)); }
};

TEST_F(UseCases, SavingNotes) {
    // A title and body of nothing but whitespace count as empty, so no row is made and the hook
    // stays quiet.
    const NoteDraft blank{QStringLiteral("  "), QStringLiteral("\n\t"), {}, {}, false, false};
    EXPECT_EQ(runTask(save.call({blank, std::nullopt})),
              (SaveNoteResult{SaveNoteStatus::skippedEmpty, std::nullopt}));
    EXPECT_EQ(rows("SELECT count(*) FROM note_model"), (Rows{{"0"}}));
    EXPECT_EQ(counting.calls, 0);

    const qint64 tag = addTag(QStringLiteral("t"));
    const NoteDraft draft{QStringLiteral("Title"),
                          QStringLiteral("Body"),
                          PostItColor::named(NoteColor::pink),
                          {tag},
                          true,
                          true};
    const auto created = runTask(save.call({draft, std::nullopt}));
    ASSERT_EQ(created.status, SaveNoteStatus::created);
    const auto stored = note(*created.noteId);
    EXPECT_EQ(NoteDraft::of(stored), draft);
    EXPECT_EQ(stored.note.createdAt, time.nowSeconds());
    // The tag was seeded through the repository, so this single notification comes from the save.
    EXPECT_EQ(counting.calls, 1);

    const QString stamp = noteRow(stored.note.id).hlc;
    struct Case {
        NoteDraft draft;
        std::optional<qint64> id;
        SaveNoteStatus expected;
    };
    NoteDraft trailing = draft;
    trailing.title += u' ';
    NoteDraft otherFlags = draft;
    otherFlags.isPinned = false;
    otherFlags.color = PostItColor();
    // The cases run in order on one note. The first differs only in flags and colour and must not
    // write, and the second adds one trailing space, which is a real change because titles are
    // compared untrimmed.
    const std::vector<Case> cases = {
        {otherFlags, stored.note.id,
         SaveNoteStatus::unchanged},  // flags, colour and tags are ignored for an update
        {trailing, stored.note.id, SaveNoteStatus::updated},
        {draft, 4242, SaveNoteStatus::notFound},
    };
    for (const auto& c : cases)
        EXPECT_EQ(runTask(save.call({c.draft, c.id})).status, c.expected)
            << toString(c.expected).toStdString();
    // Stamps are compared as text. Time has not been advanced here, yet the new stamp must still
    // sort after the old one.
    EXPECT_GT(noteRow(stored.note.id).hlc, stamp);
    EXPECT_EQ(note(stored.note.id).note.title, QStringLiteral("Title "));
    EXPECT_TRUE(note(stored.note.id).note.isPinned);

    runTask(deleteForever.call(stored.note.id));
    // Saving to a deleted id reports notFound and does not bring the note back.
    EXPECT_EQ(runTask(save.call({draft, stored.note.id})).status, SaveNoteStatus::notFound);
    EXPECT_EQ(toString(SaveNoteStatus::skippedEmpty), QStringLiteral("SaveNoteStatus.skippedEmpty"));
}

// The editor's save compares and writes in one job: whatever changed the note since the editor read it
// (another device's text, a move to the Trash, a deletion) stops the write and comes back as it is now.
TEST_F(UseCases, AGuardedSaveWritesOnlyWhileTheNoteIsAsItWasRead) {
    const qint64 id = addNote(QStringLiteral("Title"), QStringLiteral("Body"));
    // Captures what an editor would have read: the stamp, title and content as they are at the
    // moment of the call.
    const auto guardOf = [&] {
        const auto row = noteRow(id);
        return SaveNoteGuard{row.hlc, row.title, row.content};
    };
    NoteDraft mine{QStringLiteral("Title"), QStringLiteral("Mine"), {}, {}, false, false};

    const auto held = guardOf();
    EXPECT_EQ(runTask(save.callGuarded({mine, id}, held)).saved,
              (SaveNoteResult{SaveNoteStatus::updated, id}));
    EXPECT_EQ(note(id).note.content, QStringLiteral("Mine"));

    struct Case {
        const char* name;
        std::function<void()> elsewhere;
        bool live;
    };
    // The cases share one note, so their order matters: deletion comes last because nothing
    // restores the note after it. Pinning leaves title and content alone, so there only the stamp
    // can reveal the change.
    const std::vector<Case> cases = {
        {"text changed",
         [&] {
             runTask(
                 save.call({{QStringLiteral("Title"), QStringLiteral("Theirs"), {}, {}, false, false}, id}));
         },
         true},
        {"attributes changed",
         [&] {
             runTask(attributes.call({id, true, std::nullopt, std::nullopt, std::nullopt}));
         },
         true},
        {"trashed", [&] { runTask(trash.call(id)); }, true},
        {"deleted", [&] { runTask(deleteForever.call(id)); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto guard = guardOf();
        c.elsewhere();
        // Taken after the other change, so the comparison below isolates what the guarded save
        // itself wrote.
        const auto before = everything();
        // Makes the draft new in each round, so a save that got past the guard would have
        // something to write.
        mine.content += u'!';
        const auto result = runTask(save.callGuarded({mine, id}, guard));
        EXPECT_FALSE(result.saved);
        ASSERT_TRUE(result.changedSince);
        EXPECT_EQ(*result.changedSince, runTask(notes.loadNoteSnapshot(id)));
        // A trashed note is still present in the snapshot. Only the deleted one comes back without
        // a note.
        EXPECT_EQ(result.changedSince->note.has_value(), c.live);
        EXPECT_EQ(everything(), before);  // nothing written
        // Takes the trashed note out of the Trash for the next round. For the two rounds before it
        // there is nothing to restore.
        if (c.live) runTask(restore.call(id));
    }

    // A new note has no earlier state to compare with, so an empty guard is enough.
    const auto created = runTask(save.callGuarded({mine, std::nullopt}, {}));
    ASSERT_TRUE(created.saved);
    EXPECT_EQ(created.saved->status, SaveNoteStatus::created);
}

// UTF-8 cannot hold a lone surrogate: the store keeps U+FFFD in its place and compares drafts in that form,
// so an identical re-save changes nothing (no new stamp, nothing for sync to push).
TEST_F(UseCases, LoneSurrogatesAreStoredAsReplacementCharactersAndResavesAreUnchanged) {
    const QString lone = QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b");  // a high half alone
    const QString stray = QChar(0xDE00) + QStringLiteral(" x");                      // a low half alone
    const QString pair = QStringLiteral("\U0001F600");
    // The content holds a lone low half, then " x", then a whole pair. Only the lone half may be
    // replaced.
    const NoteDraft draft{lone, stray + pair, {}, {}, false, false};
    const auto created = runTask(save.call({draft, std::nullopt}));
    ASSERT_EQ(created.status, SaveNoteStatus::created);
    const auto stored = note(*created.noteId);
    EXPECT_EQ(stored.note.title, QStringLiteral("a\uFFFDb"));
    EXPECT_EQ(stored.note.content, QStringLiteral("\uFFFD x\U0001F600")) << "a real pair is kept";

    const QString stamp = noteRow(stored.note.id).hlc;
    const int changes = counting.calls;
    // The draft still holds the raw surrogates while the row holds U+FFFD. Comparing them
    // unconverted would report a change on every save.
    EXPECT_EQ(runTask(save.call({draft, stored.note.id})).status, SaveNoteStatus::unchanged);
    EXPECT_EQ(noteRow(stored.note.id).hlc, stamp);
    EXPECT_EQ(counting.calls, changes);

    // Tag names: the stored form is what names are compared in, so a literal "?" is another name.
    const QString loneTag = QStringLiteral("tag") + QChar(0xDBFF);
    // Saved first, so that storing the lone half as "?" would clash with this name and fail the
    // status check below.
    const auto question = runTask(saveTag.call({QStringLiteral("tag?"), std::nullopt}));
    const auto tag = runTask(saveTag.call({loneTag, std::nullopt}));
    ASSERT_EQ(tag.status, SaveTagStatus::saved);
    EXPECT_NE(tag.tag->id, question.tag->id);
    EXPECT_EQ(tag.tag->name, QStringLiteral("tag\uFFFD"));
    auto tagStamp = [&](qint64 id) {
        return onDatabase([id](Connection& c) {
            auto s = c.prepare("SELECT hlc FROM tag_model WHERE id = ?");
            s.bindAll(id);
            return s.step() ? s.text(0) : QString();
        });
    };
    const QString before = tagStamp(tag.tag->id);
    EXPECT_EQ(runTask(saveTag.call({loneTag, tag.tag->id})).status, SaveTagStatus::saved);
    EXPECT_NE(tagStamp(tag.tag->id), before) << "a rename is stamped even to the same name";
    // 0xD800 and 0xDBFF are different halves, but both become U+FFFD, so the two names meet in
    // their stored form.
    const auto sameStored = runTask(saveTag.call({QStringLiteral("tag") + QChar(0xD800), std::nullopt}));
    EXPECT_EQ(sameStored.status, SaveTagStatus::nameTaken) << "both would be stored as the same name";
}

TEST_F(UseCases, AttributeChangesWriteOnlyWhatDiffers) {
    const qint64 a = addTag(QStringLiteral("a"));
    const qint64 b = addTag(QStringLiteral("b"));
    const qint64 id = addNote(QStringLiteral("n"), {}, false, false, {a, b});
    const auto original = noteRow(id);
    // Moves the time on from the note's creation, so a write that refreshes updatedAt can be told
    // from one that keeps it.
    advanceSeconds(100);

    // An empty optional leaves its attribute alone. The tags b, a, b equal the stored a and b,
    // because neither order nor repeats count.
    const auto same =
        runTask(attributes.call({id, false, std::nullopt, PostItColor(), std::vector<qint64>{b, a, b}}));
    EXPECT_EQ(same, note(id));
    EXPECT_EQ(noteRow(id), original);  // nothing written
    EXPECT_EQ(counting.calls, 0);

    runTask(attributes.call({id, true, {}, {}, {}}));
    EXPECT_EQ(noteRow(id).updatedAt, original.updatedAt);  // pinning alone keeps the update time
    runTask(attributes.call({id, {}, {}, PostItColor::custom(0xFF010203), {}}));
    // The colour change, unlike the pin before it, takes the current time, which is 100 seconds
    // after creation.
    EXPECT_EQ(noteRow(id).updatedAt, original.updatedAt + 100);

    runTask(deleteTag.call(b));
    // Asks for a tag that was just deleted. It is dropped from the request, which leaves the one
    // link to a that already exists.
    const auto relinked = runTask(attributes.call({id, {}, {}, {}, std::vector<qint64>{a, b}}));
    EXPECT_EQ(relinked->tags.size(), 1u);  // b is gone: no change, and never a link to it
    EXPECT_EQ(rows("SELECT tag_id FROM note_tag_model"), (Rows{{QString::number(a)}}));
    EXPECT_EQ(runTask(attributes.call({4242, true, {}, {}, {}})), std::nullopt);
}

TEST_F(UseCases, TrashRestoreDeleteAndDiscard) {
    const qint64 id = addNote(QStringLiteral("n"));
    const qint64 blank = addNote(QString(), QStringLiteral("  "));
    // Restoring works only from the Trash, and this note has not been there yet.
    EXPECT_FALSE(runTask(restore.call(id)));
    EXPECT_TRUE(runTask(trash.call(id)));
    EXPECT_FALSE(runTask(trash.call(id)));
    EXPECT_TRUE(runTask(restore.call(id)));
    // The title "n" makes this note not blank, so it is kept.
    EXPECT_FALSE(runTask(discardBlank.call(id)));
    EXPECT_TRUE(runTask(discardBlank.call(blank)));
    EXPECT_FALSE(runTask(discardBlank.call(blank)));
    EXPECT_TRUE(runTask(deleteForever.call(id)));  // need not be in the Trash
    EXPECT_FALSE(runTask(deleteForever.call(id)));
    EXPECT_EQ(runTask(emptyTrash.call()), 0);
    // The four are the trash, the restore, the discard of the blank note and the final delete.
    // Calls that returned false, and emptying an empty Trash, notify nobody.
    EXPECT_EQ(counting.calls, 4);
}

TEST_F(UseCases, SavingAndDeletingTags) {
    const auto acao = runTask(saveTag.call({QStringLiteral("  acao  "), std::nullopt}));
    ASSERT_EQ(acao.status, SaveTagStatus::saved);
    EXPECT_EQ(acao.tag->name, QStringLiteral("acao"));
    struct Case {
        SaveTagRequest request;
        SaveTagStatus expected;
    };
    // "Ação" folds to "acao" and so clashes with the stored tag. "AÇÃO" folds the same way but
    // carries that tag's own id, and a tag does not clash with itself.
    const std::vector<Case> cases = {
        {{QStringLiteral(" \t "), std::nullopt}, SaveTagStatus::nameRequired},
        {{QStringLiteral("Ação"), std::nullopt}, SaveTagStatus::nameTaken},
        {{QStringLiteral("Other"), 4242}, SaveTagStatus::notFound},
        {{QStringLiteral("AÇÃO"), acao.tag->id}, SaveTagStatus::saved},  // its own name in another form
    };
    for (const auto& c : cases)
        EXPECT_EQ(runTask(saveTag.call(c.request)).status, c.expected) << c.request.name.toStdString();
    // A taken name returns the tag that holds it, so a caller can use that one instead.
    EXPECT_EQ(runTask(saveTag.call({QStringLiteral("Ação"), std::nullopt})).tag->id, acao.tag->id);
    // The rename kept the new spelling, and the refused save after it did not overwrite it.
    EXPECT_EQ(runTask(tags.findTag(acao.tag->id))->name, QStringLiteral("AÇÃO"));
    EXPECT_TRUE(runTask(deleteTag.call(acao.tag->id)));
    EXPECT_FALSE(runTask(deleteTag.call(acao.tag->id)));
    EXPECT_EQ(toString(SaveTagStatus::nameTaken), QStringLiteral("SaveTagStatus.nameTaken"));
}

TEST_F(UseCases, AWatchDeliversChangedSnapshotsOnly) {
    const qint64 id = addNote(QStringLiteral("watched"));
    std::vector<NoteSnapshot> seen;
    // The callback writes into seen, which is declared first and so outlives the watch.
    auto watching = watch.watch(id, [&](const NoteSnapshot& s) { seen.push_back(s); });
    settle();
    // The first snapshot arrives without any change to the note.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].note->note.title, QStringLiteral("watched"));
    EXPECT_EQ(seen[0].stamp, noteRow(id).hlc);

    addTag(QStringLiteral("unrelated"));  // a table change that leaves the snapshot equal
    settle();
    EXPECT_EQ(seen.size(), 1u);

    runTask(deleteForever.call(id));
    settle();
    ASSERT_EQ(seen.size(), 2u);
    // Deletion is delivered as a snapshot with no note but with a stamp, which is how a watcher
    // learns of it.
    EXPECT_EQ(seen[1].note, std::nullopt);
    EXPECT_EQ(seen[1].stamp, noteRow(id).hlc);  // the tombstone's stamp
    addNote(QStringLiteral("other"));
    settle();
    EXPECT_EQ(seen.size(), 2u);

    // Dropping the handle ends the watch, so the store call that follows must add nothing to seen.
    watching.reset();
    onDatabase([&](Connection& c) { store.touchNotesForSync(c, {id}); });
    settle();
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(UseCases, PurgeCutoffIsThirtyCalendarDaysBack) {
    // Thirty days back from 31 March 10:00 is 1 March 10:00 local time. Counting calendar days
    // keeps the hour even where the clocks change in between, which subtracting a fixed number of
    // seconds would not. The input is in milliseconds and the cutoff in seconds.
    const qint64 now = QDateTime(QDate(2026, 3, 31), QTime(10, 0), Qt::LocalTime).toMSecsSinceEpoch();
    const qint64 cutoff = TrashPurgeUseCase::cutoffFor(now);
    EXPECT_EQ(cutoff, QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::LocalTime).toSecsSinceEpoch());
    time.setWallClock(now);
    const qint64 old = addNote(QStringLiteral("old"));
    const qint64 boundary = addNote(QStringLiteral("boundary"));
    // Sets the trash times directly, one second before the cutoff and exactly on it. The
    // comparison is strict, so only the first is purged.
    onDatabase([&](Connection& c) {
        notes.setNoteTrashedAt(c, old, cutoff - 1);
        notes.setNoteTrashedAt(c, boundary, cutoff);
    });
    EXPECT_EQ(runTask(purge.call()), 1);
    // Purging leaves the row behind with deletedAt set, and the second purge does not count it
    // again.
    EXPECT_NE(noteRow(old).deletedAt, std::nullopt);
    EXPECT_EQ(noteRow(boundary).deletedAt, std::nullopt);
    EXPECT_EQ(runTask(purge.call()), 0);
}

TEST_F(UseCases, AStartUpPurgeOverItsLimitIsLoggedAndStillFinishes) {
    const qint64 old = addNote(QStringLiteral("old"));
    // Trashed at second 1, far before any cutoff that the fixture's time can give.
    onDatabase([&](Connection& c) { notes.setNoteTrashedAt(c, old, 1); });
    QStringList logged;
    // The sink holds a reference to logged, so it must be removed before the test returns.
    pebbla::runtime::setLogSink([&](const QString& line) { logged << line; });

    // Hold the database thread so the purge cannot finish in time.
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    // Uses post, which does not wait. From here until the release, waiting on any other database
    // job would hang the test.
    database().post([&](Connection&) {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return release; });
    });
    purge.runAtStartup(time);  // returns at once
    // Nine seconds stay within the limit, and the tenth reaches the 10000 ms named in the message.
    time.advance(std::chrono::seconds(9));
    EXPECT_TRUE(logged.isEmpty());
    time.advance(std::chrono::seconds(1));
    EXPECT_EQ(logged, (QStringList{"splash: falha ao limpar a Lixeira: TimeoutException(10000 ms)"}));
    {
        // The flag changes under the mutex, so the waiting job cannot miss it between its check
        // and its sleep.
        std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_one();
    // This empty job queues behind the purge, so the purge has run once it returns. The pump then
    // runs what the purge posted back.
    onDatabase([](Connection&) {});
    pumpEvents();
    EXPECT_NE(noteRow(old).deletedAt, std::nullopt);  // it went on in the background
    // Finishing late adds no second line to the log.
    EXPECT_EQ(logged.size(), 1);
    pebbla::runtime::setLogSink({});
}
