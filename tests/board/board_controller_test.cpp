/*
 * Drives a BoardController against a test database and a clock that moves only when told, and
 * checks what the board shows after writes, searches, section changes and reloads. A typical test
 * adds notes, starts the controller, advances the time to the edge of a delay and calls settle()
 * so that pending work lands before the next check. The probe stands in the path of loads and
 * searches: it counts them, makes them fail or holds their answers so that a test picks the order
 * of arrival. Later tests hold back the full load to examine the first page, then compare patched
 * reloads with a plain rebuild. The last test covers CardGroup without a controller.
 */
#include <algorithm>
#include <future>
#include "tests/board/board_fixture.h"

#include <sqlite3.h>

using namespace pebbla;
using namespace pebbla::board;
using namespace std::chrono_literals;

using BoardControllerTest = pebbla::test::BoardFixture;

// The writes fall at 0, 50 and 100 ms. The reload comes at 300 ms because the first write starts
// the timer and later writes leave it alone; a timer restarted by each write would fire at 400 ms,
// and a steady stream of writes could put the reload off without end.
TEST_F(BoardControllerTest, ABurstOfWritesCausesOneReloadThreeHundredMillisecondsAfterItsFirst) {
    startController();
    ASSERT_TRUE(controller->loaded());
    EXPECT_EQ(controller->loadCounter(), 1);

    addNote(QStringLiteral("one"));
    settle();
    time.advance(50ms);
    addNote(QStringLiteral("two"));
    settle();
    time.advance(50ms);
    addNote(QStringLiteral("three"));
    settle();
    EXPECT_TRUE(controller->reloadTimerPending());
    time.advance(199ms);  // 299 ms after the first write
    settle();
    EXPECT_EQ(controller->loadCounter(), 1);
    time.advance(1ms);
    settle();
    EXPECT_EQ(controller->loadCounter(), 2);
    EXPECT_EQ(controller->visibleCount(), 3);
    EXPECT_FALSE(controller->reloadTimerPending());
    // A further second with no writes shows that the second and third write left no timer of their
    // own behind.
    time.advance(1s);
    settle();
    EXPECT_EQ(controller->loadCounter(), 2);
}

// What the loads read into the page cache and left free in the heap goes back to the system once the
// board has gone a second without a reload: once after a burst, not after every reload.
TEST_F(BoardControllerTest, TheDatabaseHandsBackItsPageCacheOnceTheBoardIsQuiet) {
    // Reads the bytes held by the connection's page cache. The final 0 asks SQLite not to reset
    // its high-water mark, so measuring leaves the counters as they are. It takes the connection
    // as an argument because it runs through onDatabase, like the other direct database work here.
    const auto cacheUsed = [](data::Connection& c) {
        int used = 0, highWater = 0;
        sqlite3_db_status(c.handle(), SQLITE_DBSTATUS_CACHE_USED, &used, &highWater, 0);
        return used;
    };
    // Puts 120 rows of 3000 random bytes into the cache, 360,000 bytes in all. That clears the
    // 307,200 bytes the test demands below, so a later drop stands out from ordinary variation.
    const auto fill = [&] {
        return onDatabase([&](data::Connection& c) {
            c.execute("CREATE TABLE IF NOT EXISTS filler(x)");
            c.execute(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120) "
                "INSERT INTO filler SELECT randomblob(3000) FROM n");
            c.execute("SELECT sum(length(x)) FROM filler");
            return cacheUsed(c);
        });
    };
    startController();
    // Lets a release due after the starting load go by before the cache is filled. Otherwise it
    // could fall in the middle of the measured stretch and empty the cache too early.
    time.advance(BoardController::memoryReleaseDelay);
    settle();
    const int filled = fill();
    ASSERT_GT(filled, 300 * 1024);
    addNote(QStringLiteral("one"));
    reloadAfterWrites();
    // With a reload delay of 300 ms and a release delay of one second this advances 600 ms. The
    // next reload then lands about 900 ms after the previous one, 100 ms before the cache would
    // have been given back.
    time.advance(BoardController::memoryReleaseDelay - BoardController::reloadDelay - 100ms);
    addNote(QStringLiteral("two"));  // a reload within the second starts the wait again
    reloadAfterWrites();
    EXPECT_GE(onDatabase(cacheUsed), filled);
    // Counted from the second reload, the cache is still full one millisecond before the delay
    // ends and is released on the next. Had the wait run on from the first reload, it would be
    // empty here already.
    time.advance(BoardController::memoryReleaseDelay - 1ms);
    settle();
    EXPECT_GE(onDatabase(cacheUsed), filled);
    time.advance(1ms);
    settle();
    // The limit is a quarter rather than zero, since the connection may keep or reread a few
    // pages.
    EXPECT_LT(onDatabase(cacheUsed), filled / 4);
}

// The first call starts a run, and the three made while it is out share a single follow-up, so the
// counter rises by two and not by four. The follow-up is needed because the running load may have
// read the store before the change that led to the later calls.
TEST_F(BoardControllerTest, ReloadsAskedForDuringARunCauseExactlyOneMore) {
    startController();
    const int before = controller->loadCounter();
    auto first = controller->reload();
    // The task does its first part as soon as reload() is called, so the run is already marked as
    // running before runTask waits for it. The next three calls depend on that to count as calls
    // made during a run.
    EXPECT_TRUE(controller->reloadRunning());
    auto second = controller->reload();
    auto third = controller->reload();
    auto fourth = controller->reload();
    test::runTask(std::move(first));
    test::runTask(std::move(second));
    test::runTask(std::move(third));
    test::runTask(std::move(fourth));
    settle();
    EXPECT_EQ(controller->loadCounter(), before + 2);
    EXPECT_FALSE(controller->reloadRunning());
}

// The cards are shared pointers, so these comparisons test identity and not equal content. Of six
// notes one is edited: its card must be a new object, and the other five must be the objects held
// before the reload. Code that compares pointers to find changed cards relies on this.
TEST_F(BoardControllerTest, UnchangedNotesKeepTheirSummaryObjectsAcrossAReload) {
    std::vector<qint64> created;
    for (int i = 0; i < 6; ++i) created.push_back(addNote(QStringLiteral("note %1").arg(i), {}, i == 0));
    startController();
    std::map<qint64, NoteSummaryPtr> before;
    for (const auto& card : controller->active()->cards) before[card->id] = card;
    ASSERT_EQ(before.size(), 6u);

    const qint64 changed = created[3];
    edit(changed, QStringLiteral("changed"));
    reloadAfterWrites();

    int reused = 0;
    for (const auto& card : controller->active()->cards) {
        if (card->id == changed) {
            EXPECT_NE(card, before[changed]);
            EXPECT_EQ(card->title, u"changed");
        } else {
            EXPECT_EQ(card, before[card->id]) << card->id;
            ++reused;
        }
    }
    EXPECT_EQ(reused, 5);
    // The visible groups hand out the very same objects.
    EXPECT_EQ(controller->pinnedCards().at(0), before[created[0]]);
    EXPECT_EQ(controller->noteById(created[1]), before[created[1]]);
}

// Each change of text restarts a 150 ms wait. The second query comes at 100 ms, so the search runs
// at 250 ms; had the first wait gone on, it would have run at 150 ms, inside the 149 ms checked
// here. Changing the query also empties the selection at once, before any answer arrives.
TEST_F(BoardControllerTest, SearchWaitsForAPauseInTypingAndBlankTextDropsItAtOnce) {
    const qint64 alpha = addNote(QStringLiteral("alpha"));
    addNote(QStringLiteral("beta"));
    startController();
    controller->selection().selectOnly(alpha);

    controller->setSearchQuery(QStringLiteral("al"));
    EXPECT_TRUE(controller->selection().isEmpty());
    time.advance(100ms);
    controller->setSearchQuery(QStringLiteral("alp"));
    time.advance(149ms);
    settle();
    EXPECT_EQ(probe.searchCalls, 0);
    time.advance(1ms);
    settle();
    EXPECT_EQ(probe.searchCalls, 1);
    EXPECT_EQ(visible(), std::vector<qint64>{alpha});

    // Text made of spaces counts as no search: the results go, the timer stops and both notes show
    // again without any time passing. The second that follows confirms that no search was left
    // waiting.
    controller->setSearchQuery(QStringLiteral("   "));
    EXPECT_EQ(controller->searchResults(), nullptr);
    EXPECT_FALSE(controller->searchTimerPending());
    EXPECT_EQ(controller->visibleCount(), 2);
    time.advance(1s);
    settle();
    EXPECT_EQ(probe.searchCalls, 1);
}

TEST_F(BoardControllerTest, AnAnswerOfAnOlderSearchIsDropped) {
    const qint64 alpha = addNote(QStringLiteral("alpha"));
    const qint64 beta = addNote(QStringLiteral("beta"));
    startController();
    // Searches now stay unanswered until release(i), where i is the position in the order they
    // were asked. Released entries keep their place in the list, which is why the next pair of
    // searches is numbered 2 and 3.
    probe.holdSearches = true;

    controller->setSearchQuery(QStringLiteral("alpha"));
    time.advance(150ms);
    controller->setSearchQuery(QStringLiteral("beta"));
    time.advance(150ms);
    settle();
    ASSERT_EQ(probe.held.size(), 2u);

    probe.release(1);  // the newer answer first
    settle();
    EXPECT_EQ(visible(), std::vector<qint64>{beta});
    probe.release(0);  // then the stale one
    settle();
    EXPECT_EQ(visible(), std::vector<qint64>{beta});

    // And the other way round: the older answer arrives while the newer run is still out.
    controller->setSearchQuery(QStringLiteral("alpha"));
    time.advance(150ms);
    controller->setSearchQuery(QStringLiteral("alpha beta"));
    time.advance(150ms);
    settle();
    ASSERT_EQ(probe.held.size(), 4u);
    // This answer belongs to a search that has been replaced, so it is dropped although nothing
    // newer has arrived yet. Accepting it would show the note \"alpha\" for a moment under the
    // text \"alpha beta\".
    probe.release(2);
    settle();
    EXPECT_EQ(visible(), std::vector<qint64>{beta});  // still the earlier results
    probe.release(3);
    settle();
    EXPECT_TRUE(visible().empty());  // no note has both words
    (void)alpha;
}

// With private notes hidden, the search finds just the open note even though both contain the
// word. Showing them makes the current results incomplete, so the same text is searched again
// without the typing delay.
TEST_F(BoardControllerTest, PrivateNotesAreSearchedOnlyWhileShownAndShowingThemSearchesAgainAtOnce) {
    const qint64 open = addNote(QStringLiteral("alpha"));
    const qint64 secret = addNote(QStringLiteral("alpha secret"), {}, false, true);
    startController();
    EXPECT_TRUE(controller->hasPrivateNotes());
    controller->setSearchQuery(QStringLiteral("alpha"));
    time.advance(150ms);
    settle();
    EXPECT_EQ(visible(), std::vector<qint64>{open});

    const int searches = probe.searchCalls;
    reveal.setShown(true);
    settle();  // no time passes
    EXPECT_EQ(probe.searchCalls, searches + 1);
    EXPECT_EQ(visible(), (std::vector<qint64>{secret, open}));
}

// Three notes tell the effects apart: the live one matches but is not in the Trash, one trashed
// note matches, and the other trashed note does not. Seeing just the matching trashed note proves
// that section and search both apply.
TEST_F(BoardControllerTest, SwitchingToTheTrashKeepsTheSearchAndDropsSelectionAndFocus) {
    const qint64 live = addNote(QStringLiteral("alpha live"));
    const qint64 trashed = addNote(QStringLiteral("alpha trashed"));
    const qint64 other = addNote(QStringLiteral("other"));
    onDatabase([&](data::Connection& c) {
        notes.setNoteTrashedAt(c, trashed, 100);
        notes.setNoteTrashedAt(c, other, 100);
    });
    startController();
    controller->focusNote(live);
    controller->selection().selectOnly(live);
    controller->setSearchQuery(QStringLiteral("alpha"));
    time.advance(150ms);
    settle();
    ASSERT_EQ(visible(), std::vector<qint64>{live});

    controller->showSection(MuralSection::trash());
    settle();
    EXPECT_EQ(controller->searchText(), u"alpha");
    EXPECT_EQ(visible(), std::vector<qint64>{trashed});
    EXPECT_TRUE(controller->selection().isEmpty());
    EXPECT_EQ(controller->focusedId(), std::nullopt);
    // The listener hears of the focus twice, once for the note and once for its removal. Asking
    // for the section already shown must add no third call.
    EXPECT_EQ(focusCalls, (std::vector<std::optional<qint64>>{live, std::nullopt}));
    EXPECT_EQ(preferences.values.value(BoardOptionsStore::sectionKey), u"trash");

    controller->showSection(MuralSection::trash());  // the same section: nothing happens
    EXPECT_EQ(focusCalls.size(), 2u);
}

// The preference holds the tag's uid and not its row id, so the controller has to look the tag up
// at start. An unknown uid, an empty uid and an unknown word all lead to the full board instead of
// an empty or broken section.
TEST_F(BoardControllerTest, TagSectionsComeBackByUidAndFallBackWhenTheirTagIsGone) {
    const qint64 work = addTag(QStringLiteral("work"));
    const qint64 tagged = addNote(QStringLiteral("tagged"), {}, false, false, {work});
    addNote(QStringLiteral("untagged"));
    const QString uid = onDatabase([&](data::Connection& c) { return tags.findTag(c, work)->uid; });

    struct Case {
        QString stored;
        MuralSection section;
    };
    const Case cases[] = {
        {QStringLiteral("tag:") + uid, MuralSection::tag(work)},
        {QStringLiteral("tag:0123456789abcdef0123456789abcdef"), MuralSection::mural()},
        {QStringLiteral("tag:"), MuralSection::mural()},
        {QStringLiteral("trash"), MuralSection::trash()},
        {QStringLiteral("somewhere"), MuralSection::mural()},
    };
    for (const Case& c : cases) {
        // The section is read when the controller starts, so the value has to be in place before
        // startController().
        preferences.values[BoardOptionsStore::sectionKey] = c.stored;
        startController();
        EXPECT_EQ(controller->section(), c.section) << c.stored.toStdString();
    }

    // The shown tag is deleted: the board falls back to all notes and stores that.
    preferences.values[BoardOptionsStore::sectionKey] = QStringLiteral("tag:") + uid;
    startController();
    ASSERT_EQ(visible(), std::vector<qint64>{tagged});
    // The tag goes through the use case with the hook and not through plain SQL, so the board
    // hears of the write. The reload then finds its section's tag missing, switches to the full
    // board and overwrites the stored value, so the next start does not look for the old tag.
    data::DeleteTagUseCase deleteTag(tags, hook);
    test::runTask(deleteTag.call(work));
    reloadAfterWrites();
    EXPECT_EQ(controller->section(), MuralSection::mural());
    EXPECT_EQ(preferences.values.value(BoardOptionsStore::sectionKey), u"mural");
    EXPECT_EQ(controller->visibleCount(), 2);
}

// An open note that is saved becomes the newest and would jump to the top while the user is
// writing in it. The controller remembers its index in its group and puts it back there after each
// reload, until leaveOpenNote() lets it go. The seconds between the notes give them distinct times
// and so a fixed order.
TEST_F(BoardControllerTest, TheFocusedCardHoldsItsPlaceUntilTheUserLeavesTheNote) {
    const qint64 n1 = addNote(QStringLiteral("n1"));
    advanceSeconds(1);
    const qint64 n2 = addNote(QStringLiteral("n2"));
    advanceSeconds(1);
    const qint64 n3 = addNote(QStringLiteral("n3"));
    advanceSeconds(1);
    const qint64 n4 = addNote(QStringLiteral("n4"));
    startController();
    ASSERT_EQ(visible(), (std::vector<qint64>{n4, n3, n2, n1}));

    controller->focusNote(n1);
    // The memo is the index within the group and whether that group is the pinned one. With four
    // unpinned notes, newest first, n1 is at index 3 of the others.
    EXPECT_EQ(controller->focusMemo(), (BoardController::FocusMemo{3, false}));
    advanceSeconds(10);
    edit(n1, QStringLiteral("n1 edited"));  // newest now: the store lists it first
    reloadAfterWrites();
    EXPECT_EQ(visible(), (std::vector<qint64>{n4, n3, n2, n1}));

    controller->leaveOpenNote();
    EXPECT_EQ(visible(), (std::vector<qint64>{n1, n4, n3, n2}));
    settle();  // the reload leaveOpenNote starts memorises the new place
    EXPECT_EQ(controller->focusMemo(), (BoardController::FocusMemo{0, false}));

    advanceSeconds(10);
    edit(n2, QStringLiteral("n2 edited"));
    reloadAfterWrites();
    // The store now lists n2, n1, n4, n3. The focus is still on n1 with place 0, so n1 is taken
    // out and put back at index 0, which moves n2 to second. Leaving the note earlier gave up its
    // old place but not the focus, hence the single focus call below.
    EXPECT_EQ(visible(), (std::vector<qint64>{n1, n2, n4, n3}));
    EXPECT_EQ(focusCalls, (std::vector<std::optional<qint64>>{n1}));
}

// A new note has no card until the next reload, so it cannot be selected when the editor reports
// it. The controller focuses it at once and selects it when the card arrives, unless several cards
// are selected, since replacing such a selection would undo the user's work.
TEST_F(BoardControllerTest, ANoteFirstSavedInTheEditorBecomesTheOnlySelectedCard) {
    struct Case {
        const char* what;
        std::vector<qint64> selectedBefore;  // indices into the existing notes
        bool becomesOnlySelected;
    };
    const Case cases[] = {
        {"nothing selected", {}, true},
        {"one other note selected", {0}, true},
        {"two notes selected", {0, 1}, false},
    };
    const qint64 a = addNote(QStringLiteral("a"));
    const qint64 b = addNote(QStringLiteral("b"));
    for (const Case& c : cases) {
        startController();
        for (qint64 index : c.selectedBefore) controller->selection().toggle(index == 0 ? a : b);
        auto created =
            save.call({data::NoteDraft{QStringLiteral("new"), {}, {}, {}, false, false}, std::nullopt});
        const qint64 id = *test::runTask(std::move(created)).noteId;
        controller->followEditorNote(id);
        EXPECT_EQ(controller->focusedId(), id) << c.what;
        EXPECT_FALSE(controller->selection().isSelected(id)) << c.what;  // no card yet
        reloadAfterWrites();
        EXPECT_EQ(controller->selection().isSelected(id) && controller->selection().count() == 1,
                  c.becomesOnlySelected)
            << c.what;
        // Following the editor's own note changes the focus without telling the focus listener,
        // unlike focusNote().
        EXPECT_TRUE(focusCalls.empty()) << c.what;
    }
}

TEST_F(BoardControllerTest, SectionsGroupsAndTargets) {
    const qint64 work = addTag(QStringLiteral("Work"));
    const qint64 alpha = addTag(QStringLiteral("alpha"));
    const qint64 pinned = addNote(QStringLiteral("pinned"), {}, true, false, {work});
    advanceSeconds(1);
    const qint64 plain = addNote(QStringLiteral("plain"), {}, false, false, {work, alpha});
    advanceSeconds(1);
    const qint64 pinnedTrashed = addNote(QStringLiteral("pinned, trashed"), {}, true);
    onDatabase([&](data::Connection& c) { notes.setNoteTrashedAt(c, pinnedTrashed, 100); });
    startController();

    EXPECT_EQ(ids(controller->pinnedCards()), std::vector<qint64>{pinned});
    EXPECT_EQ(ids(controller->otherCards()), std::vector<qint64>{plain});
    // The trashed pinned note is left out: the pinned count and the tag counts cover the live
    // board alone.
    EXPECT_EQ(controller->pinnedCount(), 1);
    EXPECT_EQ(controller->tagUsageCounts(), (std::map<qint64, int>{{work, 2}, {alpha, 1}}));
    // The tags sort without regard to case. By character code the capital W of \"Work\" would come
    // before the a of \"alpha\".
    const auto names = controller->tagsByName();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].id, alpha);

    // Targets: the selection in board order, else the focused card, else nothing.
    EXPECT_TRUE(controller->targetCards().empty());
    controller->focusNote(plain);
    EXPECT_EQ(ids(controller->targetCards()), std::vector<qint64>{plain});
    controller->selection().toggle(plain);
    controller->selection().toggle(pinned);
    // The cards were selected in the order plain, pinned, yet come back as the board shows them.
    // The focused card no longer decides the targets once something is selected.
    EXPECT_EQ(ids(controller->targetCards()), (std::vector<qint64>{pinned, plain}));

    controller->showSection(MuralSection::tag(alpha));
    EXPECT_EQ(visible(), std::vector<qint64>{plain});

    // In the Trash a pinned note is listed among the others.
    controller->showSection(MuralSection::trash());
    EXPECT_TRUE(controller->pinnedCards().empty());
    EXPECT_EQ(ids(controller->otherCards()), std::vector<qint64>{pinnedTrashed});
    EXPECT_EQ(controller->cardById(pinned)->id, pinned);  // not shown, still known
    EXPECT_EQ(controller->noteById(pinned), nullptr);
}

// A failed load must look different from an empty board, so loaded() stays false while listeners
// are still told. The log names the type of the exception and nothing of its message. No restart
// is needed to recover: the next write starts an ordinary reload, which succeeds.
TEST_F(BoardControllerTest, AFailedFirstLoadLeavesTheBoardUnloadedUntilALoadSucceeds) {
    captureLog();
    probe.fail = true;
    startController();
    EXPECT_FALSE(controller->loaded());
    EXPECT_EQ(spy->count(), 1);  // listeners hear of the failure
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged[0], u"mural: falha ao ler o mural: std::runtime_error");

    probe.fail = false;
    addNote(QStringLiteral("after"));
    reloadAfterWrites();
    EXPECT_TRUE(controller->loaded());
    EXPECT_EQ(controller->visibleCount(), 1);
}

TEST_F(BoardControllerTest, OptionsAreReadAtStartAndStoredWhenChanged) {
    preferences.values[BoardOptionsStore::expandedViewKey] = QStringLiteral("true");
    preferences.values[BoardOptionsStore::tagsVisibleKey] = QStringLiteral("false");
    startController();
    EXPECT_TRUE(controller->expandedView());
    EXPECT_FALSE(controller->tagsVisible());

    // Setting a value that is already in force must not notify. Each real change notifies once, so
    // the two changes below add exactly two.
    const int notified = spy->count();
    controller->setExpandedView(true);  // unchanged
    EXPECT_EQ(spy->count(), notified);
    controller->setExpandedView(false);
    controller->setTagsVisible(true);
    EXPECT_EQ(spy->count(), notified + 2);
    EXPECT_EQ(preferences.values[BoardOptionsStore::expandedViewKey], u"false");
    EXPECT_EQ(preferences.values[BoardOptionsStore::tagsVisibleKey], u"true");
}

// A preference store that fails costs the user the stored choice and nothing else: reading falls
// back to a compact view with tags shown, and a failed write still leaves the new value in force
// for this run. The exact list also checks that the failed reading at start is logged once and
// each failed write once.
TEST_F(BoardControllerTest, PreferenceFailuresAreLoggedAndTheBoardGoesOn) {
    captureLog();
    preferences.failReads = true;
    startController();
    EXPECT_TRUE(controller->loaded());
    EXPECT_FALSE(controller->expandedView());
    EXPECT_TRUE(controller->tagsVisible());

    preferences.failWrites = true;
    controller->setTagsVisible(false);
    controller->showSection(MuralSection::trash());
    EXPECT_FALSE(controller->tagsVisible());
    EXPECT_EQ(controller->section(), MuralSection::trash());
    EXPECT_EQ(
        logged,
        (QStringList{
            QStringLiteral("mural: falha ao ler as opções: pebbla::platform::PreferenceStoreException"),
            QStringLiteral("mural: falha ao gravar as opções: pebbla::platform::PreferenceStoreException"),
            QStringLiteral("mural: falha ao gravar a seção: pebbla::platform::PreferenceStoreException"),
        }));
}

TEST_F(BoardControllerTest, ALoadThatEndsAfterDisposeChangesNothing) {
    addNote(QStringLiteral("before"));
    startController();
    const auto active = controller->active();
    const int revision = controller->revision();
    addNote(QStringLiteral("during"));
    settle();
    // The database thread is held, so the reload's query cannot come back before the dispose.
    std::promise<void> release;
    // The blocking job has to be posted before the time moves on, so that it stands ahead of the
    // reload's query on the database thread. share() turns the future into a copyable one, so the
    // lambda that holds it can be copied as well.
    database().post([held = release.get_future().share()](data::Connection&) { held.wait(); });
    time.advance(BoardController::reloadDelay);  // the reload's query is now with the database
    EXPECT_TRUE(controller->reloadRunning());
    controller->dispose();
    // The thread is let go after the dispose, so the reload's answer arrives at a controller that
    // has already been shut down. The reveal and the search that follow must start nothing either.
    release.set_value();
    settle();
    reveal.setShown(true);
    controller->setSearchQuery(QStringLiteral("before"));
    time.advance(1s);
    settle();
    EXPECT_EQ(controller->active(), active);
    EXPECT_EQ(controller->revision(), revision);
    // Each new revision is announced by one signal, so equal numbers mean that no silent change
    // and no extra signal slipped through.
    EXPECT_EQ(spy->count(), revision);

    // Destroyed outright while a load is out: the load comes back to nothing.
    startController();
    addNote(QStringLiteral("again"));
    settle();
    time.advance(BoardController::reloadDelay);
    controller.reset();
    settle();
}

// ---- a big board's first page at start-up ----

class BoardFirstPageTest : public pebbla::test::BoardFixture {
  protected:
    static constexpr int page = BoardController::firstPageSize;

    // Starts the controller with every whole-section load held: only the first page can come in.
    QCoro::Task<void> startHeld() {
        // Set before start(), because the full load is asked for during the start and would
        // otherwise come through.
        probe.holdWhole = true;
        controller = std::make_unique<BoardController>(
            BoardControllerServices{probe.function(), notes, reveal, options, time});
        // The spy is connected before start(), so it also records the signals sent while starting.
        spy = std::make_unique<QSignalSpy>(controller.get(), &BoardController::changed);
        auto started = controller->start();
        settle();
        // The start is not finished yet, as its full load is still held. The caller keeps the task
        // and hands it to finish().
        return started;
    }
    void finish(QCoro::Task<void> started) {
        // The held loads must be released before the task is waited for, since the task cannot end
        // without them. The loop then drives any follow-up reload to its end; ten rounds are a
        // bound, so a board that keeps reloading fails the checks afterwards instead of hanging
        // the test.
        probe.releaseWhole();
        test::runTask(std::move(started));
        for (int i = 0; i < 10 && (controller->reloadRunning() || controller->reloadTimerPending()); ++i) {
            time.advance(BoardController::reloadDelay);
            settle();
        }
    }
};

TEST_F(BoardFirstPageTest, TheFirstCardsInBoardOrderShowBeforeTheWholeBoardAndTheWholeBoardFollows) {
    const std::vector<qint64> created = addNotes(page + 30, 10);  // every tenth pinned, the last the newest
    std::vector<qint64> pinned, others;
    // Walking backwards gives newest first, which is the board's order. Index 0 and each tenth
    // after it are pinned, matching what addNotes was asked for.
    for (int i = int(created.size()) - 1; i >= 0; --i) (i % 10 == 0 ? pinned : others).push_back(created[i]);

    // A private note past the page: the board knows of it from the start.
    onDatabase([&](data::Connection& c) {
        // Index 1 is the second oldest note and not pinned, so it sorts close to the end and falls
        // outside the first page. The controller must still report private notes, though none of
        // the cards it holds is private.
        c.prepare("UPDATE note_model SET is_private = 1 WHERE id = ?").bindAll(created[1]).run();
        return 0;
    });

    auto started = startHeld();
    ASSERT_TRUE(controller->loaded());
    EXPECT_FALSE(controller->complete());
    EXPECT_EQ(probe.pageCalls, 1);
    EXPECT_TRUE(std::none_of(controller->active()->cards.begin(), controller->active()->cards.end(),
                             [](const NoteSummaryPtr& card) { return card->isPrivate; }));
    EXPECT_TRUE(controller->hasPrivateNotes());
    // Pinned first, each group newest first: the board's own order, cut after the page.
    EXPECT_EQ(ids(controller->pinnedCards()), pinned);
    EXPECT_EQ(ids(controller->otherCards()),
              std::vector<qint64>(others.begin(), others.begin() + (page - int(pinned.size()))));
    EXPECT_EQ(int(visible().size()), page);

    // A search meanwhile searches the whole board, not the page.
    int withThree = 0;
    // Counts the notes whose number contains a 3, such as 3, 13 and 30, because the search matches
    // parts of words. The number comes from the whole set, so a search limited to the page's cards
    // would give fewer.
    for (int i = 0; i < int(created.size()); ++i) withThree += QString::number(i).contains(u'3') ? 1 : 0;
    controller->setSearchQuery(QStringLiteral("note 3"));  // the oldest of them are past the page
    time.advance(BoardController::searchDelay);
    settle();
    EXPECT_EQ(controller->visibleCount(), withThree);
    EXPECT_NE(controller->noteById(created[3]), nullptr);
    controller->setSearchQuery(QString());
    // Dropping the search returns to the cards of the first page, as the full load is still held.
    EXPECT_EQ(controller->visibleCount(), page);

    // A write meanwhile asks for one more load after the held one.
    advanceSeconds(page + 60);  // newer than every note made above
    const qint64 added = addNote(QStringLiteral("added"));
    settle();
    time.advance(BoardController::reloadDelay);
    settle();
    EXPECT_TRUE(controller->reloadRunning());
    EXPECT_FALSE(controller->complete());

    finish(std::move(started));
    EXPECT_TRUE(controller->complete());
    // One count is for the held load and one for the reload asked for by the write. The first page
    // does not count as a load, and the follow-up reload fetches no page of its own.
    EXPECT_EQ(controller->loadCounter(), 2);
    EXPECT_EQ(controller->visibleCount(), page + 31);
    EXPECT_EQ(controller->otherCards().front()->id, added);
    EXPECT_EQ(controller->active()->cards.size(), std::size_t(page + 31));
    EXPECT_EQ(probe.pageCalls, 1);
}

TEST_F(BoardFirstPageTest, ATrashShownAtStartPagesItsOwnCardsAndOtherSectionsWaitForTheWholeBoard) {
    const std::vector<qint64> trashed = addNotes(page + 5, 3);  // pinned ones too: the Trash sets none apart
    onDatabase([&, now = time.nowSeconds()](data::Connection& c) {
        // The trash times rise with the index, so the note trashed last heads the list and the
        // expected first card is known.
        for (std::size_t i = 0; i < trashed.size(); ++i)
            notes.setNoteTrashedAt(c, trashed[i], now + qint64(i));
        return 0;
    });
    const qint64 tag = addTag(QStringLiteral("work"));
    const qint64 live = addNote(QStringLiteral("live"), {}, false, false, {tag});
    preferences.values[BoardOptionsStore::sectionKey] = QStringLiteral("trash");

    auto started = startHeld();
    ASSERT_TRUE(controller->section().isTrash());
    ASSERT_TRUE(controller->loaded());
    EXPECT_TRUE(controller->pinnedCards().empty());
    EXPECT_EQ(controller->otherCards().size(), std::size_t(page));
    EXPECT_EQ(controller->otherCards().front()->id, trashed.back());  // trashed last, listed first
    EXPECT_TRUE(controller->tagsKnown());
    EXPECT_EQ(controller->tagsByName().size(), 1u);

    // The live board is not read yet: it shows as loading, never as an empty board.
    controller->showSection(MuralSection::mural());
    // loaded() answers for the section on show and not for the controller as a whole. The Trash
    // has its first page, while the live board has nothing to show yet; going back to the Trash
    // makes it true again.
    EXPECT_FALSE(controller->loaded());
    EXPECT_EQ(controller->visibleCount(), 0);
    controller->showSection(MuralSection::trash());
    EXPECT_TRUE(controller->loaded());

    finish(std::move(started));
    EXPECT_TRUE(controller->complete());
    EXPECT_EQ(controller->trash()->cards.size(), std::size_t(page + 5));
    controller->showSection(MuralSection::mural());
    EXPECT_TRUE(controller->loaded());
    EXPECT_EQ(visible(), std::vector<qint64>{live});
}

TEST_F(BoardFirstPageTest, APageThatComesAfterTheWholeBoardOrForASectionLeftMeanwhileIsDropped) {
    addNotes(page + 5);
    // The section changes before the page is in: the page is not shown for the wrong section.
    probe.holdWhole = true;
    controller = std::make_unique<BoardController>(
        BoardControllerServices{probe.function(), notes, reveal, options, time});
    // startHeld() is not used here because it settles, and the page would be in before the section
    // changes. Here the page asked for the full board is still on its way when the Trash is
    // chosen, so its cards must reach neither list.
    auto started = controller->start();
    controller->showSection(MuralSection::trash());
    settle();
    EXPECT_FALSE(controller->loaded());
    EXPECT_TRUE(controller->trash()->cards.empty());
    EXPECT_TRUE(controller->active()->cards.empty());
    finish(std::move(started));
    EXPECT_TRUE(controller->loaded());
    EXPECT_EQ(controller->active()->cards.size(), std::size_t(page + 5));
}

TEST_F(BoardFirstPageTest, ABoardSmallerThanAPageIsWholeFromItsFirstPage) {
    // Of the three notes, those at index 0 and 2 are pinned, which gives the two pinned cards
    // expected below.
    addNotes(3, 2);
    auto started = startHeld();
    EXPECT_TRUE(controller->loaded());
    EXPECT_FALSE(controller->hasPrivateNotes());
    EXPECT_EQ(controller->visibleCount(), 3);
    EXPECT_EQ(controller->pinnedCards().size(), 2u);
    finish(std::move(started));
    EXPECT_TRUE(controller->complete());
    EXPECT_EQ(controller->visibleCount(), 3);
}

TEST_F(BoardFirstPageTest, AStoredTagSectionPagesItsOwnCardsFirst) {
    const qint64 tag = addTag(QStringLiteral("work"));
    const qint64 other = addTag(QStringLiteral("home"));
    const std::vector<qint64> all = addNotes(page + 40);
    // Every other note carries the tag: the tag's first page reaches further back than the board's.
    onDatabase([&](data::Connection& c) {
        for (std::size_t i = 0; i < all.size(); i += 2)
            c.prepare("INSERT INTO note_tag_model (note_id, tag_id) VALUES (?, ?)")
                .bindAll(all[i], tag)
                .run();
        return 0;
    });
    std::vector<qint64> tagged;
    // Collects the tagged notes, those with an even index, newest first. Starting at size - 2 hits
    // an even index only while the total is even, so the page size has to be even.
    for (int i = int(all.size()) - 2; i >= 0; i -= 2) tagged.push_back(all[i]);
    const QString uid = onDatabase([&](data::Connection& c) { return tags.findTag(c, tag)->uid; });
    preferences.values[BoardOptionsStore::sectionKey] = QStringLiteral("tag:") + uid;

    auto started = startHeld();
    EXPECT_EQ(controller->section(), MuralSection::tag(tag));
    ASSERT_TRUE(controller->loaded());
    EXPECT_FALSE(controller->complete());
    EXPECT_EQ(visible(),
              std::vector<qint64>(tagged.begin(), tagged.begin() + std::min<int>(page, tagged.size())));
    EXPECT_EQ(controller->tagsByName().size(), 2u);
    // The whole board is not read yet: another tag's section shows as loading.
    controller->showSection(MuralSection::tag(other));
    EXPECT_FALSE(controller->loaded());
    controller->showSection(MuralSection::tag(tag));

    finish(std::move(started));
    EXPECT_TRUE(controller->complete());
    EXPECT_EQ(controller->section(), MuralSection::tag(tag));
    EXPECT_EQ(visible(), tagged);
    EXPECT_EQ(controller->active()->cards.size(), all.size());
    // The section survives both the first page and the full load. Taking the tag for missing while
    // the board was half read would have stored the full board here.
    EXPECT_EQ(preferences.values[BoardOptionsStore::sectionKey], QStringLiteral("tag:") + uid);
}

namespace {

// The groups a rebuild from scratch shows for the controller's loaded lists, section, search and focus
// memo: the plain algorithm, walking every card.
struct Groups {
    std::vector<qint64> pinned;
    std::vector<qint64> others;
};

// Works out the expected groups in the simplest way, so that the controller's reuse of earlier
// results can be checked against it. It reads the controller's lists, section, search and memo,
// but none of the groups under test.
Groups groupsFromScratch(const BoardController& board) {
    std::vector<NoteSummaryPtr> source;
    // Search results take precedence over the section's list. While a search has no answer yet,
    // searchResults() is null and the section's own cards are used.
    if (board.hasSearch() && board.searchResults()) {
        source = board.searchResults()->cards;
    } else if (board.section().isTrash()) {
        source = board.trash()->cards;
    } else if (board.section().isTag()) {
        for (const auto& card : board.active()->cards)
            if (std::ranges::count(card->tagIds, *board.section().tagId()) > 0) source.push_back(card);
    } else {
        source = board.active()->cards;
    }
    Groups groups;
    for (const auto& card : source)
        (card->isPinned && !board.section().isTrash() ? groups.pinned : groups.others).push_back(card->id);
    const auto memo = board.focusMemo();
    if (memo && board.focusedId()) {
        auto& group = memo->inPinnedGroup ? groups.pinned : groups.others;
        const auto at = std::ranges::find(group, *board.focusedId());
        // If the focused card has left the remembered group, for instance by being pinned, the
        // order stays as loaded. Otherwise, with n1, n4, n3, n2 and n1 remembered at index 3,
        // removing it leaves three cards and inserting it at 3 gives n4, n3, n2, n1. The index is
        // clamped after the removal because the group may have shrunk since.
        if (at != group.end()) {
            // Copied first, because erase() invalidates the iterator.
            const qint64 id = *at;
            group.erase(at);
            group.insert(group.begin() + std::clamp(memo->index, 0, int(group.size())), id);
        }
    }
    return groups;
}

// Everything a reader asks of the board and its selection, against the plain algorithm.
void expectSameAsFromScratch(const BoardController& board, const std::string& what) {
    const Groups expected = groupsFromScratch(board);
    std::vector<qint64> pinned, others;
    for (const auto& card : board.pinnedCards()) pinned.push_back(card->id);
    for (const auto& card : board.otherCards()) others.push_back(card->id);
    EXPECT_EQ(pinned, expected.pinned) << what;
    EXPECT_EQ(others, expected.others) << what;
    // The loops above read the groups by iterator; this one reads by index, which is a separate
    // path for a group with a moved card.
    for (std::size_t i = 0; i < board.otherCards().size(); ++i)
        EXPECT_EQ(board.otherCards()[i]->id, expected.others[i]) << what;

    // The selection's positions run through the pinned cards first and then the others, as one
    // sequence.
    std::vector<qint64> shown = expected.pinned;
    shown.insert(shown.end(), expected.others.begin(), expected.others.end());
    const SelectionSet& selection = board.selection();
    EXPECT_EQ(selection.visibleIds(), shown) << what;
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(selection.indexOf(shown[i]), std::optional<int>(int(i))) << what << ": " << shown[i];

    // Lookups by id: every card of both lists, shown or not.
    std::map<qint64, NoteSummaryPtr> everyCard;
    for (const auto* list : {&board.active()->cards, &board.trash()->cards})
        for (const auto& card : *list) everyCard.emplace(card->id, card);
    // The two lookups differ on purpose: noteById() finds just the notes on show, while cardById()
    // finds any loaded card, live or trashed. A lookup left stale by a patched reload would show
    // up here.
    for (const auto& [id, card] : everyCard) {
        const bool isShown = std::ranges::count(shown, id) > 0;
        EXPECT_EQ(selection.isSelectable(id), isShown) << what << ": " << id;
        EXPECT_EQ(board.noteById(id) != nullptr, isShown) << what << ": " << id;
        if (isShown) EXPECT_EQ(board.noteById(id)->id, id) << what;
        ASSERT_NE(board.cardById(id), nullptr) << what << ": " << id;
        EXPECT_EQ(board.cardById(id)->id, id) << what;
    }

    // The selection holds only shown notes, and actions take it in board order.
    for (qint64 id : *selection.selected())
        EXPECT_TRUE(std::ranges::count(shown, id) > 0) << what << ": " << id;
    for (const auto end : {selection.anchor(), selection.focus()})
        if (end) EXPECT_TRUE(std::ranges::count(shown, *end) > 0) << what << ": " << *end;
    // Skipped for an empty selection, because targetCards() then falls back to the focused card.
    if (!selection.isEmpty()) {
        std::vector<qint64> inOrder;
        for (qint64 id : shown)
            if (selection.isSelected(id)) inOrder.push_back(id);
        std::vector<qint64> targets;
        for (const auto& card : board.targetCards()) targets.push_back(card->id);
        EXPECT_EQ(targets, inOrder) << what;
        EXPECT_EQ(selection.selectedInBoardOrder(), inOrder) << what;
    }

    // The counts over the live board.
    int pinnedLive = 0;
    bool anyPrivate = false;
    std::map<qint64, int> usage;
    for (const auto& card : board.active()->cards) {
        pinnedLive += card->isPinned ? 1 : 0;
        anyPrivate = anyPrivate || card->isPrivate;
        for (qint64 tag : card->tagIds) ++usage[tag];
    }
    // Private notes are looked for in the Trash too, whereas the pinned and tag counts stop at the
    // live board.
    for (const auto& card : board.trash()->cards) anyPrivate = anyPrivate || card->isPrivate;
    EXPECT_EQ(board.pinnedCount(), pinnedLive) << what;
    EXPECT_EQ(board.hasPrivateNotes(), anyPrivate) << what;
    EXPECT_EQ(board.tagUsageCounts(), usage) << what;
}

}  // namespace

// A reload reuses what it had and patches in the changes; each kind of change, with a selection and an
// open note held across it, must leave exactly what a rebuild from scratch shows, in every section.
TEST_F(BoardControllerTest, EveryKindOfReloadShowsWhatARebuildFromScratchShows) {
    data::UpdateNoteAttributesUseCase attributes{notes, hook, time};
    data::TrashNoteUseCase trashNote{notes, hook, time};
    data::RestoreNoteUseCase restoreNote{notes, hook};
    const qint64 work = addTag(QStringLiteral("Work"));
    std::vector<qint64> made;
    for (int i = 0; i < 12; ++i) {
        std::vector<qint64> tagIds;
        if (i % 3 == 0) tagIds.push_back(work);
        made.push_back(addNote(QStringLiteral("note %1").arg(i), {}, i % 4 == 1, i == 7, tagIds));
        advanceSeconds(1);
    }
    onDatabase([&](data::Connection& c) { notes.setNoteTrashedAt(c, made[11], 100); });
    startController();

    auto setAttributes = [&](data::NoteAttributesChange change) {
        auto task = attributes.call(std::move(change));
        test::runTask(std::move(task));
    };
    auto toTrash = [&](qint64 id) {
        auto task = trashNote.call(id);
        test::runTask(std::move(task));
    };
    auto restore = [&](qint64 id) {
        auto task = restoreNote.call(id);
        test::runTask(std::move(task));
    };
    auto deleteForever = [&](qint64 id) {
        onDatabase([&, now = time.nowSeconds()](data::Connection& c) {
            return data::runInTransaction(c, [&] { return notes.deleteNoteForever(c, id, now); });
        });
    };
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // Each section runs every change on the board the earlier ones left.
    std::vector<Case> cases{
        {"one note edited", [&] { edit(made[4], QStringLiteral("edited")); }},
        {"the open note edited", [&] { edit(*controller->focusedId(), QStringLiteral("open, edited")); }},
        {"a note added", [&] { made.push_back(addNote(QStringLiteral("new"), {}, false, false, {work})); }},
        {"a pinned note added", [&] { made.push_back(addNote(QStringLiteral("new pin"), {}, true)); }},
        {"a selected note deleted",
         [&] { deleteForever(*controller->selection().selectedInBoardOrder().begin()); }},
        {"a note pinned",
         [&] {
             setAttributes({made[6], true, {}, {}, {}});
         }},
        {"a note unpinned",
         [&] {
             setAttributes({made[1], false, {}, {}, {}});
         }},
        {"the open note pinned",
         [&] {
             setAttributes({*controller->focusedId(), true, {}, {}, {}});
         }},
        {"a tag taken off",
         [&] {
             // An empty vector is a value here and takes all tags off, while {} leaves the field
             // out and changes nothing. Note 3 carries the tag from the setup.
             setAttributes({made[3], {}, {}, {}, std::vector<qint64>{}});
         }},
        {"a selected note moved to the Trash",
         [&] { toTrash(controller->selection().selectedInBoardOrder().back()); }},
        {"a note restored", [&] { restore(made[11]); }},
        {"the open note moved to the Trash", [&] { toTrash(*controller->focusedId()); }},
        {"nothing changed", [] {}},
    };
    const std::vector<std::pair<const char*, std::function<void()>>> sections{
        {"board", [&] { controller->showSection(MuralSection::mural()); }},
        {"tag", [&] { controller->showSection(MuralSection::tag(work)); }},
        {"Trash", [&] { controller->showSection(MuralSection::trash()); }},
        {"search",
         [&] {
             // The search comes last because switching sections keeps the search text, and a later
             // section would otherwise be shown filtered.
             controller->showSection(MuralSection::mural());
             controller->setSearchQuery(QStringLiteral("note"));
             time.advance(BoardController::searchDelay);
             settle();
         }},
    };
    for (const auto& [sectionName, show] : sections) {
        show();
        for (const Case& c : cases) {
            const std::string what = std::string(sectionName) + ", " + c.what;
            // An open note and three selected cards (the open one among them when there is one).
            const auto& shown = controller->selection().visibleIds();
            // Rounds with fewer than four cards are left out. From four on, the card at size / 2
            // is neither the first nor the last, so a newly opened note is distinct from the two
            // other selected cards.
            if (shown.size() < 4) continue;
            // An open note that is still on show stays open for the next round, so its held place
            // is tested across several changes in a row.
            if (!controller->focusedId() || !controller->noteById(*controller->focusedId()))
                controller->focusNote(shown[shown.size() / 2]);
            const qint64 open = *controller->focusedId();
            controller->selection().setSelection(SelectionSet::IdSet{shown[0], open, shown.back()}, shown[0],
                                                 open);
            const auto memo = controller->focusMemo();
            // A copy and not a reference, since the reload may replace the selection it is
            // compared with.
            const auto selectedBefore = *controller->selection().selected();

            // Makes the changed note clearly newer than the rest, so an edit really does alter the
            // order that the held note has to withstand.
            advanceSeconds(5);
            c.change();
            reloadAfterWrites();

            expectSameAsFromScratch(*controller, what);
            // The open note holds its place while it stays in its group.
            const std::optional<int> place = controller->selection().indexOf(open);
            if (memo && place && controller->focusMemo() == memo) {
                const int pinnedShown = int(controller->pinnedCards().size());
                const bool inPinned = *place < pinnedShown;
                const auto& group = inPinned ? controller->pinnedCards() : controller->otherCards();
                if (inPinned == memo->inPinnedGroup)
                    EXPECT_EQ(*place - (inPinned ? 0 : pinnedShown),
                              std::min(memo->index, int(group.size()) - 1))
                        << what;
            }
            // What was selected and is still shown stays selected.
            for (qint64 id : selectedBefore)
                EXPECT_EQ(controller->selection().isSelected(id), controller->selection().isSelectable(id))
                    << what;

            // A controller started afresh on the same store loads the same lists.
            BoardController fresh(BoardControllerServices{probe.function(), notes, reveal, options, time});
            test::runTask(fresh.start());
            // The lists are compared by what they hold and not by their address, as each
            // controller has its own.
            EXPECT_EQ(*fresh.active(), *controller->active()) << what;
            EXPECT_EQ(*fresh.trash(), *controller->trash()) << what;
            expectSameAsFromScratch(fresh, what + " (fresh)");
        }
    }
}

// The groups are runs of the loaded list seen in place; the held card reads the same through every way in.
TEST(CardGroupTest, AMovedCardReadsTheSameByIndexIteratorAndCopy) {
    auto list = std::make_shared<std::vector<NoteSummaryPtr>>();
    for (qint64 id = 1; id <= 8; ++id) {
        auto card = std::make_shared<NoteSummary>();
        card->id = id;
        list->push_back(std::move(card));
    }
    struct Case {
        std::optional<CardGroup::Move> move;
        std::vector<qint64> shown;  // of the run 3..7
    };
    // A move gives the card's place in the run and the place where it is shown once removed. For
    // {0, 3} the card 3 leaves 3, 4, 5, 6, 7 and goes in at index 3 of what remains, giving 4, 5,
    // 6, 3, 7. Both directions, both ends and a move onto itself are covered.
    const std::vector<Case> cases{
        {std::nullopt, {3, 4, 5, 6, 7}},          {CardGroup::Move{0, 3}, {4, 5, 6, 3, 7}},
        {CardGroup::Move{4, 1}, {3, 7, 4, 5, 6}}, {CardGroup::Move{4, 0}, {7, 3, 4, 5, 6}},
        {CardGroup::Move{0, 4}, {4, 5, 6, 7, 3}}, {CardGroup::Move{2, 2}, {3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        // Starts at index 2 and takes five entries, which are the ids 3 to 7 of the eight in the
        // list.
        const CardGroup group(list, 2, 5, c.move);
        std::vector<qint64> byIndex, byIterator, byCopy;
        for (std::size_t i = 0; i < group.size(); ++i) byIndex.push_back(group[i]->id);
        for (const auto& card : group) byIterator.push_back(card->id);
        for (const auto& card : std::vector<NoteSummaryPtr>(group)) byCopy.push_back(card->id);
        EXPECT_EQ(byIndex, c.shown);
        EXPECT_EQ(byIterator, c.shown);
        EXPECT_EQ(byCopy, c.shown);
        // The two mappings must undo each other. With the move {0, 3}, shown index 0 is the card
        // at place 1 in the run, and place 1 leads back to index 0.
        for (std::size_t i = 0; i < group.size(); ++i) EXPECT_EQ(group.shownAt(group.placeInRun(i)), i);
        EXPECT_EQ(group.end() - group.begin(), 5);
        // Index 5 does exist in the underlying list, as id 8, so the check must be made against
        // the group's own size.
        EXPECT_THROW((void)group.at(5), std::out_of_range);
    }
    // A group built without a list must still answer as an empty one.
    EXPECT_TRUE(CardGroup().empty());
}
