/*
 * Checks how a notes database file is created, reopened, upgraded and left alone, by comparing
 * what SQLite itself reports with statements and rows written out here. Most upgrade tests lay
 * down an old file through a bare connection, then run a job on the database under test, whose
 * first job opens the file and brings its schema up to date. closeDatabase makes the next job go
 * through that opening again. The statement constants serve twice: as the output wanted from the
 * statement builders and, through stored, as the text SQLite should hold afterwards, so a change
 * to a table has to be made in them too.
 */
#include "data/schema.h"
#include "platform/runtime/log.h"
#include "tests/data/support/store_fixture.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace pebbla::data;
using pebbla::test::DatabaseTest;

namespace {

// The creation statements exactly as they are to be run for a new database.
const char* const kNoteTable =
    "CREATE TABLE IF NOT EXISTS \"note_model\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, \"uid\" "
    "TEXT NOT "
    "NULL UNIQUE, \"title\" TEXT NOT NULL, \"content\" TEXT NOT NULL, \"search_text\" TEXT NOT NULL, "
    "\"color\" TEXT NOT "
    "NULL DEFAULT 'none', \"is_pinned\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_pinned\" IN (0, 1)), "
    "\"is_private\" "
    "INTEGER NOT NULL DEFAULT 0 CHECK (\"is_private\" IN (0, 1)), \"created_at\" INTEGER NOT NULL, "
    "\"updated_at\" "
    "INTEGER NOT NULL, \"trashed_at\" INTEGER NULL, \"hlc\" TEXT NOT NULL DEFAULT '', \"deleted_at\" INTEGER "
    "NULL);";
// Also the text a version 1 tag table must end up with, since the upgrade rebuilds that table
// instead of adding columns to it.
const char* const kTagTable =
    "CREATE TABLE IF NOT EXISTS \"tag_model\" (\"id\" INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, \"uid\" "
    "TEXT NOT NULL "
    "UNIQUE, \"name\" TEXT NOT NULL, \"normalized_name\" TEXT NOT NULL, \"created_at\" INTEGER NOT NULL, "
    "\"hlc\" TEXT "
    "NOT NULL DEFAULT '', \"deleted_at\" INTEGER NULL);";
// The pair is the key, so the same tag cannot be linked to a note twice. No foreign key is
// declared, so SQLite itself does not tie these ids to existing rows.
const char* const kLinkTable =
    "CREATE TABLE IF NOT EXISTS \"note_tag_model\" (\"note_id\" INTEGER NOT NULL, \"tag_id\" INTEGER NOT "
    "NULL, PRIMARY "
    "KEY (\"note_id\", \"tag_id\"));";
const char* const kRequestTable =
    "CREATE TABLE IF NOT EXISTS \"kestrune_executed_request_model\" (\"request_id\" TEXT NOT NULL, "
    "\"caller_app_id\" "
    "TEXT NOT NULL, \"action\" TEXT NOT NULL, \"fingerprint\" TEXT NOT NULL, \"response\" TEXT NOT NULL, "
    "\"executed_at\" INTEGER NOT NULL, PRIMARY KEY (\"request_id\"));";

// SQLite keeps a creation text without "IF NOT EXISTS" and without the closing semicolon.
QString stored(const char* statement) {
    // Quotes and spacing stay as they are, because SQLite keeps the rest of the text unchanged:
    // CREATE TABLE IF NOT EXISTS "tag_model" (...); becomes CREATE TABLE "tag_model" (...).
    QString text = QString::fromUtf8(statement);
    text.replace(QStringLiteral("IF NOT EXISTS "), QString());
    if (text.endsWith(u';')) text.chop(1);
    return text;
}

using Schema = std::map<QString, QString>;  // name -> sql

Schema readSchema(Connection& c) {
    Schema schema;
    // Indexes that SQLite makes by itself for UNIQUE and PRIMARY KEY have a NULL sql and are left
    // out. Tables, named indexes, views and triggers all land in the one map.
    auto statement = c.prepare("SELECT name, sql FROM sqlite_master WHERE sql IS NOT NULL");
    while (statement.step()) schema[statement.text(0)] = statement.text(1);
    return schema;
}

// Compared as a whole map, so an extra object fails a test just as a missing one does.
// sqlite_sequence is in it because SQLite creates that table once a table uses AUTOINCREMENT.
Schema expectedNewSchema() {
    return {{"note_model", stored(kNoteTable)},
            {"tag_model", stored(kTagTable)},
            {"note_tag_model", stored(kLinkTable)},
            {"kestrune_executed_request_model", stored(kRequestTable)},
            {"sqlite_sequence", "CREATE TABLE sqlite_sequence(name,seq)"},
            {"note_model_board",
             "CREATE INDEX note_model_board ON note_model (trashed_at, is_pinned, updated_at)"},
            {"note_tag_model_tag", "CREATE INDEX note_tag_model_tag ON note_tag_model (tag_id)"}};
}

// Returns each value as text, so expected rows can be written as plain strings: the integer 5 is
// compared as "5".
std::vector<std::vector<QString>> rows(Connection& c, const char* sql) {
    std::vector<std::vector<QString>> result;
    auto statement = c.prepare(sql);
    while (statement.step()) {
        std::vector<QString> row;
        for (int i = 0; i < statement.columnCount(); ++i) {
            // Keeps a NULL apart from an empty string, which matters for the hlc and deleted_at
            // checks. A text value 'NULL' would look the same, so fixture rows must not hold one.
            row.push_back(statement.isNull(i) ? QStringLiteral("NULL") : statement.text(i));
        }
        result.push_back(row);
    }
    return result;
}

}  // namespace

// Spacing and quoting count here, because SQLite stores the statement's text and the tests below
// compare that stored text character by character.
TEST(SchemaStatements, AreBuiltExactly) {
    EXPECT_EQ(createTableStatement(noteTableSchema()), QString::fromUtf8(kNoteTable));
    EXPECT_EQ(createTableStatement(tagTableSchema()), QString::fromUtf8(kTagTable));
    EXPECT_EQ(createTableStatement(noteTagTableSchema()), QString::fromUtf8(kLinkTable));
    EXPECT_EQ(createTableStatement(executedRequestTableSchema()), QString::fromUtf8(kRequestTable));
}

class Opening : public DatabaseTest {
  protected:
    // Builds a file by hand, as an older version of the app left it.
    void writeFixture(const std::vector<const char*>& statements) {
        // SQLite creates a missing file but not a missing folder, so the folder has to be there
        // before the connection is opened.
        QDir().mkpath(QFileInfo(databasePath()).absolutePath());
        auto connection = Connection::open(databasePath());
        // Statements run in the order given: tables first, then their rows. The connection is
        // local to this method, so it is gone before the test runs its first job.
        for (const char* sql : statements) connection->execute(sql);
    }
};

TEST_F(Opening, NewDatabaseHasTheExactSchemaAndVersion3) {
    EXPECT_FALSE(QFileInfo::exists(databasePath()));  // nothing opened before the first job
    // Getting the database object must not touch the disk; only the job further down may create
    // the file.
    database();
    EXPECT_FALSE(QFileInfo::exists(databasePath()));
    const auto [schema, version, journal] = onDatabase([](Connection& c) {
        return std::tuple{readSchema(c), c.queryInt64("PRAGMA user_version;").value_or(-1),
                          rows(c, "PRAGMA journal_mode;").at(0).at(0)};
    });
    EXPECT_EQ(schema, expectedNewSchema());
    EXPECT_EQ(version, 3);
    EXPECT_EQ(journal, QStringLiteral("wal"));

    // The word struct is needed, because stat is also the name of the function called below.
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(databasePath()).constData(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: a regular file's 0100600
    // becomes 0600, readable and writable by its owner only.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(databasePath()).absolutePath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(Opening, ReopeningChangesNothing) {
    onDatabase([](Connection& c) {
        c.execute("INSERT INTO tag_model (uid, name, normalized_name, created_at) VALUES ('a', 'A', 'a', 1)");
    });
    closeDatabase();
    // This job opens the existing file a second time. Row 1 must still be there and the schema
    // must match exactly, so an opening that recreated tables or added objects would show.
    const auto [schema, tags] = onDatabase([](Connection& c) {
        return std::pair{readSchema(c), rows(c, "SELECT id, uid FROM tag_model")};
    });
    EXPECT_EQ(schema, expectedNewSchema());
    EXPECT_EQ(tags, (std::vector<std::vector<QString>>{{"1", "a"}}));
}

TEST_F(Opening, ACreationThatFailsHalfWayLeavesAFileThatOpensNextTime) {
    QDir().mkpath(QFileInfo(databasePath()).absolutePath());
    {
        // The inner block ends this connection, and the authorizer set on it, before the database
        // under test opens the same file.
        auto connection = Connection::open(databasePath());
        // Refuse the last index, as a crash or a full disk would stop the creation there.
        sqlite3_set_authorizer(
            connection->handle(),
            [](void*, int action, const char* first, const char*, const char*, const char*) {
                // For this action the first string is the index name. The action is tested first
                // because the string may be null for other actions, and strcmp must not get a null
                // pointer.
                return action == SQLITE_CREATE_INDEX && std::strcmp(first, "note_tag_model_tag") == 0
                           ? SQLITE_DENY
                           : SQLITE_OK;
            },
            nullptr);
        EXPECT_THROW(ensureSchema(*connection), SqliteException);
        // The tables made before the refused index must be gone too, sqlite_sequence included,
        // which holds only if the whole creation runs in one transaction.
        EXPECT_EQ(readSchema(*connection), Schema{});
        // The version is kept in the file header and rolls back with the tables. Left at 3 over an
        // empty file, it would make the next opening take the schema as complete.
        EXPECT_EQ(connection->queryInt64("PRAGMA user_version;"), 0);
    }
    EXPECT_EQ(onDatabase([](Connection& c) { return readSchema(c); }), expectedNewSchema());
    EXPECT_EQ(count("PRAGMA user_version;"), 3);
}

TEST_F(Opening, AFailingFirstJobFailsAndTheNextOneTriesAgain) {
    const QString folder = QFileInfo(databasePath()).absolutePath();
    // A plain file where the folder should be: the folder cannot be made.
    QDir().mkpath(QFileInfo(folder).absolutePath());
    // Opening for writing creates an empty file at the path where the folder belongs; the parent
    // folder was made just above so that this can succeed.
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(count("SELECT 1"), SqliteException);
    ASSERT_TRUE(QFile::remove(folder));
    // The same database object is asked again with no closeDatabase in between, so a failed
    // opening must not be remembered. A count of 0 also shows that the table was created.
    EXPECT_EQ(count("SELECT count(*) FROM note_model"), 0);
}

TEST_F(Opening, AnExistingDataFolderKeepsItsMode) {
    const QByteArray folder = QFile::encodeName(QFileInfo(databasePath()).absolutePath());
    // The first two modes let the owner write in the folder. 0555 does not, so for an ordinary
    // user the database file cannot be created there.
    for (const mode_t mode : {mode_t(0755), mode_t(0750), mode_t(0555)}) {
        // Each round starts closed and without a file, so that its job really goes through the
        // opening with this folder mode. In the first round there is no file to remove, hence the
        // unchecked result.
        closeDatabase();
        QFile::remove(databasePath());
        ASSERT_TRUE(QDir().mkpath(QString::fromLocal8Bit(folder)));
        // chmod sets exactly these bits, while the mode of a folder made by mkpath also depends on
        // the process's umask.
        ASSERT_EQ(::chmod(folder.constData(), mode), 0);
        struct stat info {};
        // Opens when the folder lets the process write (always for root); either way the mode stays.
        try {
            count("SELECT count(*) FROM note_model");
        } catch (const SqliteException&) {
        }
        ASSERT_EQ(::stat(folder.constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, mode) << std::oct << mode;
        ::chmod(folder.constData(), 0700);
    }
}

TEST_F(Opening, AVersionAboveThreeIsKeptWithItsTablesAndLoggedOnce) {
    // This note_model has only two columns, so an opening that added columns, tables or indexes
    // would show up in the schema comparison.
    writeFixture({"CREATE TABLE note_model (id INTEGER PRIMARY KEY, uid TEXT)", "PRAGMA user_version = 7;"});
    QStringList logged;
    // Set before the first job, because the line is logged while the file is being opened.
    pebbla::runtime::setLogSink([&logged](const QString& line) { logged << line; });
    const auto [schema, version] = onDatabase([](Connection& c) {
        return std::pair{readSchema(c), c.queryInt64("PRAGMA user_version;").value_or(-1)};
    });
    // A second job on the open database: it must not log the line again.
    EXPECT_EQ(count("SELECT count(*) FROM note_model"), 0);
    // The sink holds a reference to the local list, so it has to be taken away before the test
    // ends; a later log line would otherwise write to a destroyed object.
    pebbla::runtime::setLogSink({});
    EXPECT_EQ(schema, (Schema{{"note_model", "CREATE TABLE note_model (id INTEGER PRIMARY KEY, uid TEXT)"}}));
    EXPECT_EQ(version, 7);
    EXPECT_EQ(
        logged,
        QStringList{"banco: o banco vem de uma versão mais nova: user_version 7, this version knows 3"});
}

// ---- upgrades ----

namespace {

// Eleven columns: neither hlc nor deleted_at, and no CHECK on the two flags. An upgraded table has
// thirteen.
const char* const kV1Notes =
    "CREATE TABLE note_model (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, uid TEXT NOT NULL UNIQUE, title "
    "TEXT NOT "
    "NULL, content TEXT NOT NULL, search_text TEXT NOT NULL, color TEXT NOT NULL DEFAULT 'none', is_pinned "
    "INTEGER NOT "
    "NULL DEFAULT 0, is_private INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL, updated_at INTEGER "
    "NOT NULL, "
    "trashed_at INTEGER NULL)";
const char* const kV1Tags =
    "CREATE TABLE tag_model (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, uid TEXT NOT NULL UNIQUE, name "
    "TEXT NOT "
    "NULL, normalized_name TEXT NOT NULL, created_at INTEGER NOT NULL)";
const char* const kLinks =
    "CREATE TABLE note_tag_model (note_id INTEGER NOT NULL, tag_id INTEGER NOT NULL, PRIMARY KEY (note_id, "
    "tag_id))";
// The ids have gaps, so renumbering would be noticed. In note 8 the two times differ, which shows
// that the stamp is filled from updated_at and not from created_at.
const char* const kNoteRows =
    "INSERT INTO note_model (id, uid, title, content, search_text, color, created_at, updated_at) VALUES "
    "(3, 'n3', 'T', 'C', 't c', 'blue', 1, 1), (8, 'n8', 'U', 'D', 'u d', 'none', 1700000000, 1700000005)";
const char* const kTagRows =
    "INSERT INTO tag_model (id, uid, name, normalized_name, created_at) VALUES (5, 't5', 'Work', 'work', 2), "
    "(9, 't9', 'Home', 'home', 1700000001)";
const char* const kLinkRows = "INSERT INTO note_tag_model VALUES (3, 5), (8, 9), (8, 5)";

// What follows the time in a back-filled stamp. The time is in milliseconds, padded with zeros to
// 13 digits: 1 second gives 0000000001000 and then this tail.
const QString kZeroTail = QStringLiteral("-0000-00000000000000000000000000000000");

}  // namespace

TEST_F(Opening, UpgradeFromVersionOneAddsColumnsBackFillsStampsAndKeepsTagIds) {
    // Tag 20 is inserted and deleted again, so sqlite_sequence remembers 20 while the highest
    // remaining id is 9. The extra index is there to be lost if the rebuild does not put it back.
    writeFixture({kV1Notes, kV1Tags, kLinks, kNoteRows, kTagRows, kLinkRows,
                  "CREATE INDEX tag_by_name ON tag_model (normalized_name)",
                  "INSERT INTO tag_model (id, uid, name, normalized_name, created_at) VALUES (20, 'gone', "
                  "'x', 'x', 3)",
                  "DELETE FROM tag_model WHERE id = 20", "PRAGMA user_version = 1;"});
    const auto result = onDatabase([](Connection& c) {
        return std::tuple{rows(c, "SELECT id, uid, hlc, deleted_at FROM note_model ORDER BY id"),
                          rows(c, "SELECT * FROM tag_model ORDER BY id"),
                          rows(c, "SELECT note_id, tag_id FROM note_tag_model ORDER BY note_id, tag_id"),
                          readSchema(c), c.queryInt64("PRAGMA user_version;").value_or(-1)};
    });
    const auto& [notes, tags, links, schema, version] = result;
    EXPECT_EQ(notes, (std::vector<std::vector<QString>>{{"3", "n3", "0000000001000" + kZeroTail, "NULL"},
                                                        {"8", "n8", "1700000005000" + kZeroTail, "NULL"}}));
    // Tags have no updated_at, so their stamp comes from created_at: 2 becomes 0000000002000.
    // Selecting every column also fixes the column order of the rebuilt table.
    EXPECT_EQ(tags, (std::vector<std::vector<QString>>{
                        {"5", "t5", "Work", "work", "2", "0000000002000" + kZeroTail, "NULL"},
                        {"9", "t9", "Home", "home", "1700000001", "1700000001000" + kZeroTail, "NULL"}}));
    EXPECT_EQ(links, (std::vector<std::vector<QString>>{{"3", "5"}, {"8", "5"}, {"8", "9"}}));
    EXPECT_EQ(version, 3);
    EXPECT_EQ(schema.at("tag_model"), stored(kTagTable));
    // Dropping a table drops its indexes with it, so this one survives only if the rebuild creates
    // it again from its stored text.
    EXPECT_EQ(schema.at("tag_by_name"),
              QStringLiteral("CREATE INDEX tag_by_name ON tag_model (normalized_name)"));
    EXPECT_EQ(schema.at("kestrune_executed_request_model"), stored(kRequestTable));
    EXPECT_FALSE(schema.contains("note_model_board"));  // the upgrade makes no index of its own
    EXPECT_FALSE(schema.contains("note_tag_model_tag"));
    // The rebuilt table does not hand out the id of a tag deleted before the upgrade.
    const qint64 nextId = onDatabase([](Connection& c) {
        c.execute(
            "INSERT INTO tag_model (uid, name, normalized_name, created_at) VALUES ('new', 'N', 'n', 4)");
        return c.lastInsertRowId();
    });
    // One more than the remembered 20. Had the rebuild lost the sequence value, the next id would
    // follow the highest row, 9, and be 10.
    EXPECT_EQ(nextId, 21);
}

TEST_F(Opening, UpgradeAddsOnlyTheMissingNoteColumns) {
    struct Case {
        const char* extraColumns;
        const char* noteRow;
        std::vector<QString> expected;  // hlc, deleted_at of note 1
    };
    // Each case already has one of the two columns, and SQLite refuses to add a column that
    // exists. The present value must stay: the first keeps its own stamp, the second keeps 99 and
    // gets a stamp from updated_at 2, 0000000002000.
    const std::vector<Case> cases = {
        {"ALTER TABLE note_model ADD COLUMN hlc TEXT NOT NULL DEFAULT ''",
         "INSERT INTO note_model (id, uid, title, content, search_text, created_at, updated_at, hlc) VALUES "
         "(1, 'a', '', '', '', 1, 2, '1111111111111-0001-ffffffffffffffffffffffffffffffff')",
         {"1111111111111-0001-ffffffffffffffffffffffffffffffff", "NULL"}},
        {"ALTER TABLE note_model ADD COLUMN deleted_at INTEGER",
         "INSERT INTO note_model (id, uid, title, content, search_text, created_at, updated_at, deleted_at) "
         "VALUES "
         "(1, 'a', '', '', '', 1, 2, 99)",
         {"0000000002000" + kZeroTail, "99"}},
    };
    for (const auto& c : cases) {
        closeDatabase();
        QFile::remove(databasePath());
        // The extra column goes in after the table and before the row that fills it.
        writeFixture({kV1Notes, kV1Tags, kLinks, c.extraColumns, c.noteRow, "PRAGMA user_version = 1;"});
        const auto [note, columns] = onDatabase([](Connection& conn) {
            return std::pair{rows(conn, "SELECT hlc, deleted_at FROM note_model"),
                             rows(conn, "SELECT name FROM pragma_table_info('note_model')")};
        });
        EXPECT_EQ(note.at(0), c.expected) << c.extraColumns;
        // Eleven old columns plus hlc and deleted_at, whichever of the two was there before.
        EXPECT_EQ(columns.size(), 13u) << c.extraColumns;
    }
}

TEST_F(Opening, TagRebuildKeepsStampsAndTombstonesAnOldTableAlreadyHas) {
    // Here hlc may be NULL, which the new table forbids, so row 7 cannot be copied as it is: it
    // gets a stamp from created_at 12, 0000000012000. Rows 4 and 6 must keep their stamps, and row
    // 6 its deletion time.
    writeFixture(
        {kV1Notes, kLinks,
         "CREATE TABLE tag_model (id INTEGER NOT NULL PRIMARY KEY AUTOINCREMENT, uid TEXT NOT NULL UNIQUE, "
         "name TEXT NOT NULL, normalized_name TEXT NOT NULL, created_at INTEGER NOT NULL, hlc TEXT NULL, "
         "deleted_at INTEGER NULL)",
         "INSERT INTO tag_model VALUES (4, 'live', 'Live', 'live', 10, "
         "'1700000000000-0002-abcdefabcdefabcdefabcdefabcdefab', NULL), "
         "(6, 'dead', '', '', 11, '1700000009000-0000-abcdefabcdefabcdefabcdefabcdefab', 1700000009), "
         "(7, 'nul', 'N', 'n', 12, NULL, NULL)",
         "PRAGMA user_version = 1;"});
    const auto tags =
        onDatabase([](Connection& c) { return rows(c, "SELECT * FROM tag_model ORDER BY id"); });
    EXPECT_EQ(
        tags,
        (std::vector<std::vector<QString>>{
            {"4", "live", "Live", "live", "10", "1700000000000-0002-abcdefabcdefabcdefabcdefabcdefab",
             "NULL"},
            {"6", "dead", "", "", "11", "1700000009000-0000-abcdefabcdefabcdefabcdefabcdefab", "1700000009"},
            {"7", "nul", "N", "n", "12", "0000000012000" + kZeroTail, "NULL"}}));
}

TEST_F(Opening, TagRebuildKeepsViewsAndTriggersThatNameTheTagTable) {
    const char* view = "CREATE VIEW tag_names AS SELECT id, name FROM tag_model";
    const char* trigger =
        "CREATE TRIGGER note_tags_touch AFTER INSERT ON note_tag_model BEGIN UPDATE tag_model SET created_at "
        "= "
        "created_at WHERE id = new.tag_id; END";
    // The view and the trigger both name tag_model, which is replaced during the upgrade. SQLite's
    // modern rename rewrites such references, so a rebuild that renames tables can leave them
    // pointing at another name.
    writeFixture({kV1Notes, kV1Tags, kLinks, kNoteRows, kTagRows, view, trigger, "PRAGMA user_version = 1;"});
    const auto [names, schema, version, legacyRename] = onDatabase([](Connection& c) {
        c.execute("INSERT INTO note_tag_model VALUES (3, 9)");  // the trigger still works on the new table
        return std::tuple{rows(c, "SELECT id, name FROM tag_names ORDER BY id"), readSchema(c),
                          c.queryInt64("PRAGMA user_version;").value_or(-1),
                          c.queryInt64("PRAGMA legacy_alter_table;").value_or(-1)};
    });
    EXPECT_EQ(legacyRename, 0);  // the connection keeps the modern rename afterwards
    EXPECT_EQ(names, (std::vector<std::vector<QString>>{{"5", "Work"}, {"9", "Home"}}));
    // Compared with the text as first written, so even a reference that still works but was
    // rewritten or quoted anew fails.
    EXPECT_EQ(schema.at("tag_names"), QString::fromUtf8(view));
    EXPECT_EQ(schema.at("note_tags_touch"), QString::fromUtf8(trigger));
    EXPECT_EQ(schema.at("tag_model"), stored(kTagTable));
    EXPECT_EQ(version, 3);
}

TEST_F(Opening, UpgradeFromVersionTwoOnlyAddsTheRequestTable) {
    // The byte arrays are temporaries that live until the end of this whole statement, long enough
    // for writeFixture. Putting these pointers in a variable first would leave them dangling.
    writeFixture({stored(kNoteTable).toUtf8().constData(), stored(kTagTable).toUtf8().constData(),
                  stored(kLinkTable).toUtf8().constData(),
                  "INSERT INTO note_model (uid, title, content, search_text, created_at, updated_at) VALUES "
                  "('a', '', '', '', 1, 2)",
                  "PRAGMA user_version = 2;"});
    const auto [schema, hlc] = onDatabase([](Connection& c) {
        return std::pair{readSchema(c), rows(c, "SELECT hlc FROM note_model")};
    });
    EXPECT_EQ(schema.at("kestrune_executed_request_model"), stored(kRequestTable));
    EXPECT_EQ(hlc.at(0).at(0), QString());  // no back-fill from version 2
    EXPECT_EQ(count("PRAGMA user_version;"), 3);
}

TEST_F(Opening, AFailingUpgradeLeavesTheOldFileUntouched) {
    // A version-1 file without a tag table: the rebuild fails after the note columns were added.
    writeFixture({kV1Notes, kLinks, kNoteRows, "PRAGMA user_version = 1;"});
    // The query needs no table, so the exception comes from the opening and its upgrade.
    EXPECT_THROW(count("SELECT 1"), SqliteException);
    closeDatabase();
    // A bare connection, because a job on the database under test would try the upgrade again
    // instead of showing what it left behind.
    auto connection = Connection::open(databasePath());
    EXPECT_EQ(connection->queryInt64("PRAGMA user_version;"), 1);
    // Eleven is the old column count: the columns added before the failure were rolled back
    // together with the rest.
    EXPECT_EQ(rows(*connection, "SELECT name FROM pragma_table_info('note_model')").size(), 11u);
}

// ---- a file from a newer version ----

namespace {

// A newer Pebbla's file: this version's schema, plus a column and a table this version does not know.
class NewerFile : public pebbla::test::StoreTest {
  protected:
    // Runs before the test body, so the file is complete when the first job opens it.
    void SetUp() override {
        QDir().mkpath(QFileInfo(databasePath()).absolutePath());
        auto connection = Connection::open(databasePath());
        ensureSchema(*connection);
        // The order matters: sort_key must exist before the row that sets it, and version 4 goes
        // in after ensureSchema has written its own version.
        for (const char* sql :
             {"ALTER TABLE \"note_model\" ADD COLUMN \"sort_key\" TEXT NOT NULL DEFAULT 'm'",
              "CREATE TABLE \"board_model\" (\"id\" INTEGER PRIMARY KEY, \"name\" TEXT)",
              "INSERT INTO board_model (name) VALUES ('kept')",
              "INSERT INTO note_model (uid, title, content, search_text, created_at, updated_at, hlc, "
              "sort_key) "
              "VALUES ('00000000000000000000000000000001', 'From later', 'body', 'from later body', 10, 10, "
              "'0000000010000-0000-00000000000000000000000000000000', 'a')",
              "PRAGMA user_version = 4;"})
            connection->execute(sql);
    }
};

}  // namespace

TEST_F(NewerFile, IsReadAndWrittenThroughTheKnownColumnsAndKeepsItsVersion) {
    // The insert does not know sort_key. It works because that NOT NULL column has a default,
    // which is the 'm' checked below.
    const qint64 added = addNote(QStringLiteral("Written here"), QStringLiteral("text"));
    EXPECT_EQ(noteRow(added).title, QStringLiteral("Written here"));
    const auto listed = onDatabase([&](Connection& c) { return notes.listNotesWithTags(c); });
    QStringList titles;
    for (const auto& note : listed) titles << note.note.title;
    // Sorted by title, so the check does not depend on the order in which the board lists its
    // notes.
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"From later", "Written here"}));
    // What only the newer version knows stays as it was; the new row takes the column's default.
    EXPECT_EQ(rows("SELECT title, sort_key FROM note_model ORDER BY id"),
              (Rows{{"From later", "a"}, {"Written here", "m"}}));
    EXPECT_EQ(rows("SELECT name FROM board_model"), (Rows{{"kept"}}));
    // Still 4: lowering it to 3 would make the newer version treat its own file as an older one.
    EXPECT_EQ(count("PRAGMA user_version;"), 4);
}
