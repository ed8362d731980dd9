/*
 * Checks that committed notes survive a process killed in the middle of writing. The test program
 * starts itself again with a filter that selects only the child test, and passes the database path
 * in an environment variable. The child prints a note's number after its commit; the parent reads
 * these numbers until 150, kills the child, and then checks the same database file for damage and
 * for missing rows.
 */
#include "data/notes_database.h"
#include "data/rows.h"
#include "data/schema.h"
#include "data/sync/change_recorder.h"
#include "platform/runtime/clock.h"
#include "tests/data/support/database_fixture.h"

#include <QCoreApplication>
#include <QProcess>

#include <csignal>
#include <cstdio>

#include <gtest/gtest.h>

using namespace pebbla::data;
using pebbla::test::DatabaseTest;
using pebbla::test::runTask;

namespace {
const char* const kChildDatabase = "PEBBLA_CRASH_CHILD_DATABASE";
}

// The child half: writes notes with their outbox rows, one transaction each, and reports every commit on
// stdout, until the parent kills it. Skipped unless the parent started it.
TEST(CrashChild, WritesUntilKilled) {
    const QString path = qEnvironmentVariable(kChildDatabase);
    // In a normal run of the suite the variable is not set. Without the skip, the loop below would
    // never end.
    if (path.isEmpty()) GTEST_SKIP() << "runs only as the child of CrashSafety";
    NotesDatabase database(path);
    HybridLogicalClock clock(pebbla::runtime::systemClock());
    OutboxChangeRecorder recorder(clock, pebbla::runtime::systemClock());
    // There is no exit condition; the loop ends when the process is killed or a write throws.
    for (int i = 1;; ++i) {
        runTask(database.run([&, i](Connection& c) {
            recorder.ensureReady(c);
            c.transaction([&] {
                const QString uid = QStringLiteral("note-%1").arg(i);
                // Bodies are 2000 equal letters that change with the number: note 1 is all b, note
                // 26 all a.
                const QString body = QString(2000, QChar(u'a' + i % 26));
                const auto record = NoteModelCompanion::insert(uid, uid, body, body, i, i)
                                        .forInsertion(recorder.newStamp(), std::nullopt);
                const qint64 id = insertRecord(c, noteTableSchema(), record.columnMap());
                recorder.record(c, QStringLiteral("note"), uid, id);
            });
        }));
        // The number is printed only after runTask has returned, so a number on stdout stands for
        // a finished commit.
        std::printf("%d\n", i);
        // Output to a pipe is buffered in blocks; without the flush the parent would see the
        // numbers late.
        std::fflush(stdout);
    }
}

class CrashSafety : public DatabaseTest {};

TEST_F(CrashSafety, AKilledWriterLeavesEveryCommittedWriteAndAnIntactFile) {
    QProcess child;
    // The child gets the full environment plus one variable, so it can start under the same
    // settings as the parent.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromUtf8(kChildDatabase), databasePath());
    child.setProcessEnvironment(environment);
    // Messages on stderr stay out of the stream that is read for numbers.
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=CrashChild.WritesUntilKilled")});
    ASSERT_TRUE(child.waitForStarted());

    int lastCommitted = 0;
    QByteArray pending;
    while (lastCommitted < 150) {
        ASSERT_TRUE(child.waitForReadyRead(60'000)) << "the child stopped writing";
        // A read can stop inside a number, such as 14 of 149, so the rest waits in pending until
        // its newline arrives. Lines that are not numbers, such as the test framework's own
        // output, are skipped.
        pending += child.readAllStandardOutput();
        qsizetype end = 0;
        while ((end = pending.indexOf('\n')) >= 0) {
            bool ok = false;
            const int value = pending.left(end).trimmed().toInt(&ok);
            if (ok) lastCommitted = value;
            pending.remove(0, end + 1);
        }
    }
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);  // in the middle of the burst
    // The checks start once the child is gone, so nothing is still writing during them.
    ASSERT_TRUE(child.waitForFinished(60'000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    // The last query lists the numbers 1 to lastCommitted and counts those without a note or
    // without an outbox row. The fallback -1 makes the checks fail if a query returns no value.
    const auto [integrity, notes, outbox, missing] = onDatabase([lastCommitted](Connection& c) {
        auto check = c.prepare("PRAGMA integrity_check");
        check.step();
        const QString integrity = check.text(0);
        const qint64 notes = c.queryInt64("SELECT count(*) FROM note_model").value_or(-1);
        const qint64 outbox = c.queryInt64("SELECT count(*) FROM sync_outbox").value_or(-1);
        // Every write reported as committed is there, with its outbox row.
        const qint64 missing =
            c.queryInt64(
                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                 "SELECT count(*) FROM n WHERE NOT EXISTS (SELECT 1 FROM note_model WHERE uid = 'note-' || "
                 "n.i) "
                 "OR NOT EXISTS (SELECT 1 FROM sync_outbox WHERE entity = 'note' AND uid = 'note-' || n.i)",
                 qint64(lastCommitted))
                .value_or(-1);
        return std::tuple{integrity, notes, outbox, missing};
    });
    EXPECT_EQ(integrity, QStringLiteral("ok"));
    EXPECT_EQ(missing, 0);
    // More notes than reported are fine: the child may commit a few between the last number read
    // and the kill.
    EXPECT_GE(notes, lastCommitted);
    EXPECT_EQ(outbox, notes);  // a note never commits without its outbox row, nor the other way round
}
