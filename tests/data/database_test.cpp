/*
 * Checks how jobs run on the database thread and what comes back from them: results, errors, table
 * change events and work done after a commit. Jobs run one after another, so a test that awaits a
 * job knows that those queued earlier have ended. Change events are read after pumpEvents, which
 * also gives an unwanted event the chance to show up. Several tests catch log lines with a sink
 * that writes to a local variable, so they remove it before they end.
 */
#include "data/data_change_listeners.h"
#include "data/maintenance.h"
#include "data/notes_database.h"
#include "platform/runtime/log.h"
#include "tests/data/support/database_fixture.h"

#include <QThread>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

using namespace pebbla::data;
using pebbla::test::DatabaseTest;
using pebbla::test::pumpEvents;
using pebbla::test::runTask;

namespace {

// Writes a tag and declares the change, since raw SQL by itself publishes nothing. Names may
// repeat but uids may not, so inserting the same uid twice is a simple way to make a statement
// fail.
void insertTag(Connection& c, const char* uid) {
    c.run("INSERT INTO tag_model (uid, name, normalized_name, created_at) VALUES (?, 'n', 'n', 1)",
          QString::fromUtf8(uid));
    c.declareChanged(QStringLiteral("tag_model"), UpdateKind::insert);
}

// Sorted by id, so the list also shows the order of the inserts.
QStringList tagUids(Connection& c) {
    QStringList uids;
    auto statement = c.prepare("SELECT uid FROM tag_model ORDER BY id");
    while (statement.step()) uids << statement.text(0);
    return uids;
}

// A type of its own, so that catching the planned error cannot hide a real database error.
struct Failure : std::runtime_error {
    Failure() : std::runtime_error("planned") {}
};

}  // namespace

class Database : public DatabaseTest {
  protected:
    std::vector<TableUpdates> events;
    Subscription subscription;

    // Call this after the writes that only prepare a test, so that their events are not counted.
    void listen() {
        subscription =
            database().subscribe([this](const TableUpdates& updates) { events.push_back(updates); });
    }
};

TEST_F(Database, JobsRunInOrderOnTheDatabaseThreadAndResumeOnTheUiThread) {
    const auto uiThread = std::this_thread::get_id();
    std::vector<int> order;
    std::thread::id jobThread;
    // Both lambdas have names because a coroutine lambda reads its captures from the closure
    // object, which must live until the coroutine ends.
    auto first = [&]() -> QCoro::Task<void> {
        co_await database().run([&](Connection&) {
            jobThread = std::this_thread::get_id();
            order.push_back(1);
        });
        // This part runs after the job, back on the thread that awaited it.
        EXPECT_EQ(std::this_thread::get_id(), uiThread);
    };
    auto second = [&]() -> QCoro::Task<int> {
        co_return co_await database().run([&](Connection&) {
            order.push_back(2);
            return 42;
        });
    };
    // A QCoro task starts when it is called, so both jobs are queued before either is waited for.
    // That makes the order 1, 2 a check of the queue and not of the test.
    auto a = first();
    auto b = second();
    runTask(std::move(a));
    EXPECT_EQ(runTask(std::move(b)), 42);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_NE(jobThread, uiThread);
}

TEST_F(Database, AFailingJobHandsItsErrorToItsAwaiterOnly) {
    EXPECT_THROW(onDatabase([](Connection& c) { c.execute("SELECT * FROM no_such_table"); }),
                 SqliteException);
    try {
        // The error is caught by hand to look at its code and text; FAIL leaves the test if
        // nothing was thrown.
        onDatabase([](Connection& c) { c.execute("INSERT INTO note_tag_model VALUES (NULL, 1)"); });
        FAIL();
    } catch (const SqliteException& error) {
        EXPECT_EQ(error.extendedCode(), SQLITE_CONSTRAINT_NOTNULL);
        // 1299 is SQLite's extended code: 19 for a constraint plus 5 times 256 for the NOT NULL
        // kind.
        EXPECT_EQ(
            error.toString(),
            QStringLiteral("SqliteException(1299: NOT NULL constraint failed: note_tag_model.note_id)"));
    }
    EXPECT_EQ(count("SELECT count(*) FROM note_tag_model"), 0);
}

// Not derived from std::exception, as a third-party library might throw.
struct ForeignError {};

TEST_F(Database, AnythingThrownByAJobOrAfterItsCommitStaysOnItsSideOfTheThread) {
    std::vector<QString> lines;
    pebbla::runtime::setLogSink([&](const QString& line) { lines.push_back(line); });
    // An awaited job hands even a foreign throw to its awaiter.
    EXPECT_THROW(onDatabase([](Connection&) { throw ForeignError(); }), ForeignError);
    EXPECT_THROW(onDatabase([](Connection&) { throw 7; }), int);
    EXPECT_TRUE(lines.empty());
    // A job nobody awaits, and work after a commit, are logged once each and the thread goes on.
    database().post([](Connection&) { throw ForeignError(); });
    database().post([](Connection&) { throw 7; });
    // Awaiting this job also waits for the two posted above, since jobs run in order.
    onDatabase([](Connection& c) {
        c.transaction([&] {
            insertTag(c, "after-commit");
            // At this point the transaction is already committed, so the throw can be logged but
            // cannot undo the insert. An int carries no message, hence the word unknown in the
            // log.
            c.afterCommit([] { throw 8; });
        });
    });
    pumpEvents();
    // The sink refers to the local lines and must not outlive it.
    pebbla::runtime::setLogSink({});
    EXPECT_EQ(lines, (std::vector<QString>{QStringLiteral("banco: falha numa tarefa do banco: unknown"),
                                           QStringLiteral("banco: falha numa tarefa do banco: unknown"),
                                           QStringLiteral("banco: falha depois da confirmação: unknown")}));
    EXPECT_EQ(count("SELECT count(*) FROM tag_model"), 1) << "the commit stands";
}

TEST_F(Database, ANestedRollbackKeepsTheOuterWork) {
    listen();
    onDatabase([](Connection& c) {
        c.transaction([&] {
            insertTag(c, "outer-before");
            try {
                c.transaction([&] {
                    insertTag(c, "inner");
                    // This level ends normally, but its work belongs to the level around it and is
                    // lost when that one throws.
                    c.transaction([&] { insertTag(c, "innermost"); });
                    // If the rollback dropped rows but kept declarations, this table would show up
                    // in the event below.
                    c.declareChanged(QStringLiteral("note_model"));
                    throw Failure();
                });
            } catch (const Failure&) {
            }
            // The error was caught inside the outer transaction, which stays open and can start
            // new levels.
            c.transaction([&] { insertTag(c, "inner-kept"); });
            insertTag(c, "outer-after");
        });
    });
    EXPECT_EQ(onDatabase(tagUids), (QStringList{"outer-before", "inner-kept", "outer-after"}));
    pumpEvents();
    // One event for the whole transaction; the rolled-back level's note_model change is gone.
    ASSERT_EQ(events.size(), 1u);
    // Several inserts into one table become a single entry.
    EXPECT_EQ(events[0], (TableUpdates{{QStringLiteral("tag_model"), UpdateKind::insert}}));
}

// A keyed action runs once per transaction, however often its writes ask; a nested level rolled back takes
// its request with it, and the next transaction asks afresh.
TEST_F(Database, AKeyedAfterCommitRunsOncePerTransaction) {
    // The address of key identifies the action; its value is never used.
    int key = 0;
    int runs = 0;
    onDatabase([&](Connection& c) {
        c.transaction([&] {
            // The rollback must also forget that the key was used. If it did not, the requests
            // after it would be taken for repeats and runs would stay 0.
            EXPECT_THROW(c.transaction([&] {
                c.afterCommitOnce(&key, [&] { ++runs; });
                throw Failure();
            }),
                         Failure);
            // A thousand requests here and one more from a nested level count as one.
            for (int i = 0; i < 1000; ++i) c.afterCommitOnce(&key, [&] { ++runs; });
            c.transaction([&] { c.afterCommitOnce(&key, [&] { ++runs; }); });
        });
    });
    EXPECT_EQ(runs, 1);
    // The key is free again after the commit, so the same request in a new transaction raises runs
    // to 2.
    onDatabase([&](Connection& c) { c.transaction([&] { c.afterCommitOnce(&key, [&] { ++runs; }); }); });
    EXPECT_EQ(runs, 2);
    // A rolled-back level alone runs nothing.
    onDatabase([&](Connection& c) {
        c.transaction([&] {
            EXPECT_THROW(c.transaction([&] {
                c.afterCommitOnce(&key, [&] { ++runs; });
                throw Failure();
            }),
                         Failure);
        });
    });
    EXPECT_EQ(runs, 2);
}

TEST_F(Database, ChangesArePublishedOnceAfterCommitAndNeverAfterRollback) {
    listen();
    std::vector<QString> afterCommit;
    onDatabase([&](Connection& c) {
        c.transaction([&] {
            insertTag(c, "a");
            c.afterCommit([&] { afterCommit.push_back(QStringLiteral("a")); });
            // The nested level adds its table to the outer transaction's event and sends none of
            // its own.
            c.transaction([&] { c.declareChanged(QStringLiteral("note_model"), UpdateKind::update); });
        });
    });
    EXPECT_THROW(onDatabase([&](Connection& c) {
                     c.transaction([&] {
                         insertTag(c, "b");
                         // Registered before the throw, so this shows that a rollback drops
                         // waiting actions as well as rows.
                         c.afterCommit([&] { afterCommit.push_back(QStringLiteral("b")); });
                         throw Failure();
                     });
                 }),
                 Failure);
    // A failing statement inside a transaction rolls the whole transaction back.
    EXPECT_THROW(onDatabase([&](Connection& c) {
                     c.transaction([&] {
                         insertTag(c, "c");
                         // The uid a is stored since the first transaction, so this insert fails
                         // and takes c, which went in without error, with it.
                         insertTag(c, "a");  // UNIQUE
                     });
                 }),
                 SqliteException);
    pumpEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (TableUpdates{{QStringLiteral("note_model"), UpdateKind::update},
                                       {QStringLiteral("tag_model"), UpdateKind::insert}}));
    EXPECT_EQ(afterCommit, (std::vector<QString>{"a"}));
    EXPECT_EQ(onDatabase(tagUids), (QStringList{"a"}));

    subscription.cancel();
    // The insert is stored and declared as before, but after the cancel it adds no event.
    onDatabase([](Connection& c) { insertTag(c, "d"); });
    pumpEvents();
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(Database, OnlyDeclaredChangesArePublished) {
    listen();
    // Row changes SQLite itself would report (an update hook sees every one of these) publish nothing
    // unless the write names its table: listeners hear exactly what the store declares.
    onDatabase([](Connection& c) {
        // An insert, an update and a delete, with and without a transaction, none of them
        // declared.
        c.execute("INSERT INTO tag_model (uid, name, normalized_name, created_at) VALUES ('p', 'n', 'n', 1)");
        c.execute("UPDATE tag_model SET name = 'm' WHERE uid = 'p'");
        c.transaction([&] { c.execute("DELETE FROM tag_model WHERE uid = 'p'"); });
        c.execute("PRAGMA user_version;");
    });
    pumpEvents();
    EXPECT_TRUE(events.empty());

    // The declared insert shows that the listener was working, so the silence above was not a dead
    // subscription.
    onDatabase([](Connection& c) { c.transaction([&] { insertTag(c, "q"); }); });
    pumpEvents();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (TableUpdates{{QStringLiteral("tag_model"), UpdateKind::insert}}));
}

TEST_F(Database, WipeEmptiesTheTablesTellsListenersAndCompacts) {
    // These rows are written before listen, so the single event counted later comes from the wipe.
    // The link row uses 1 and 1, the ids of the first note and the first tag.
    onDatabase([](Connection& c) {
        c.execute(
            "INSERT INTO note_model (uid, title, content, search_text, created_at, updated_at) VALUES ('n', "
            "'t', 'c', "
            "'t c', 1, 1)");
        insertTag(c, "t");
        c.execute("INSERT INTO note_tag_model VALUES (1, 1)");
    });
    listen();
    DataChangeListeners listeners;
    std::vector<int> calls;
    listeners.add([&] { calls.push_back(1); });
    const auto second = listeners.add([&] { calls.push_back(2); });
    listeners.add([&] { calls.push_back(3); });
    // Removal goes by the value that add returned; the other two listeners keep their order and
    // are called once each.
    listeners.remove(second);

    QStringList logged;
    pebbla::runtime::setLogSink([&](const QString& line) { logged << line; });
    runTask(wipeLocalNotesData(database(), listeners));
    EXPECT_TRUE(listeners.changed());
    EXPECT_EQ(calls, (std::vector<int>{1, 3}));
    EXPECT_EQ(count("SELECT (SELECT count(*) FROM note_model) + (SELECT count(*) FROM tag_model) + "
                    "(SELECT count(*) FROM note_tag_model)"),
              0);
    EXPECT_TRUE(logged.isEmpty());
    pumpEvents();
    ASSERT_EQ(events.size(), 1u);
    // The wipe reports its three updates together in one event.
    EXPECT_EQ(events[0].size(), 3u);

    // A compaction that fails is logged with the error's type name only, and the wipe still succeeds.
    onDatabase([](Connection& c) {
        insertTag(c, "again");
        sqlite3_set_authorizer(
            c.handle(),
            [](void*, int action, const char* first, const char*, const char*, const char*) {
                return action == SQLITE_PRAGMA && std::strcmp(first, "wal_checkpoint") == 0 ? SQLITE_DENY
                                                                                            : SQLITE_OK;
            },
            nullptr);
    });
    runTask(wipeLocalNotesData(database(), listeners));
    pebbla::runtime::setLogSink({});
    // A single line shows that the first wipe, whose compaction worked, left no message in the new
    // list.
    EXPECT_EQ(logged, (QStringList{"sync: não deu para compactar o banco: SqliteException"}));
    EXPECT_EQ(count("SELECT count(*) FROM tag_model"), 0);
}

TEST_F(Database, QueuedJobsStillRunWhenTheDatabaseCloses) {
    // The job is queued and not yet awaited when the database closes. Closing must let it finish,
    // and its task can still be awaited afterwards.
    auto pending = database().run([](Connection& c) { insertTag(c, "late"); });
    closeDatabase();
    runTask(std::move(pending));
    EXPECT_EQ(onDatabase(tagUids), (QStringList{"late"}));
}

TEST_F(Database, OnceShutDownAPostedJobIsLoggedAndBackgroundWorkIsDroppedQuietly) {
    std::vector<QString> lines;
    pebbla::runtime::setLogSink([&](const QString& line) { lines.push_back(line); });
    database().shutDown();
    bool ran = false;
    // Work that may be dropped learns of the closed database from the return value, and nothing is
    // logged.
    EXPECT_FALSE(database().postUnlessClosed([&](Connection&) { ran = true; }));
    EXPECT_TRUE(lines.empty());
    // A plain post returns no such answer, so the job that never ran is reported in the log.
    database().post([&](Connection&) { ran = true; });
    pebbla::runtime::setLogSink({});
    EXPECT_FALSE(ran);
    EXPECT_EQ(lines, (std::vector<QString>{
                         QStringLiteral("banco: falha numa tarefa do banco: the database is shut down")}));
}

TEST_F(Database, RawStatementsForTheSyncEngine) {
    listen();
    const auto [all, one, none] = onDatabase([](Connection& c) {
        c.runStatement("INSERT INTO tag_model (uid, name, normalized_name, created_at) VALUES (?, ?, ?, ?)",
                       {QStringLiteral("u1"), QStringLiteral("N"), QStringLiteral("n"), qint64(5)});
        // No row has this uid, yet the change is published: an event follows from the named
        // update, not from the number of rows touched. The insert above names none and stays
        // silent.
        c.runStatement("DELETE FROM tag_model WHERE uid = ?", {QStringLiteral("gone")},
                       TableUpdate{QStringLiteral("tag_model"), UpdateKind::remove});
        return std::tuple{c.select("SELECT uid, created_at, deleted_at FROM tag_model"),
                          c.selectOne("SELECT uid FROM tag_model WHERE created_at = ?", {qint64(5)}),
                          c.selectOne("SELECT uid FROM tag_model WHERE created_at = ?", {qint64(6)})};
    });
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].at(QStringLiteral("uid")), SqlValue(QStringLiteral("u1")));
    EXPECT_EQ(all[0].at(QStringLiteral("created_at")), SqlValue(qint64(5)));
    // A NULL column is present in the row with a null value of its own, so at finds it.
    EXPECT_EQ(all[0].at(QStringLiteral("deleted_at")), SqlValue(SqlNull{}));
    EXPECT_TRUE(one.has_value());
    // No matching row gives an empty optional and not an error.
    EXPECT_FALSE(none.has_value());
    pumpEvents();
    ASSERT_EQ(events.size(), 1u);  // only the statement run as a named update
    EXPECT_EQ(events[0], (TableUpdates{{QStringLiteral("tag_model"), UpdateKind::remove}}));
}
