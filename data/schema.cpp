/*
 * Describes the four tables as data and derives from it the CREATE statements, parts of the
 * upgrade and the checks that run before a write. ensureSchema compares the database's
 * user_version with the version known here, then creates all tables or runs the missing upgrade
 * steps in one transaction and stores the new version last. insertRecord and updateRecordById pass
 * a column map through checkRecord before they build SQL from quoted names and bound values. The
 * descriptions are shared static objects, so an edit to one changes new databases and write checks
 * at once, while existing databases need an upgrade step as well.
 */
#include "data/schema.h"

#include "platform/runtime/log.h"
#include "platform/runtime/log_areas.h"

#include <sqlite3.h>

#include <algorithm>

namespace pebbla::data {

namespace {

// Adds the outer quotes and nothing more, so the identifier must not contain a quote mark. The
// write functions meet this by having checkRecord match the column names against the schema first.
QString quoted(QStringView identifier) {
    QString text;
    text.reserve(identifier.size() + 2);
    text += u'"';
    text += identifier;
    text += u'"';
    return text;
}

// A column is NOT NULL, without default or constraint, unless told otherwise. defaultLiteral is
// pasted into the SQL as it stands, so a text default carries its own single quotes, as 'none'
// does for color.
ColumnSchema col(const char* name, const char* field, const char* type, bool nullable = false,
                 std::optional<QString> defaultLiteral = std::nullopt, const char* constraint = "") {
    return ColumnSchema{QString::fromUtf8(name),   QString::fromUtf8(field),
                        QString::fromUtf8(type),   nullable,
                        std::move(defaultLiteral), QString::fromUtf8(constraint)};
}

std::string utf8(const QString& text) {
    return text.toStdString();
}

}  // namespace

// Exact, case-sensitive search. The pointer leads into this schema's own list and is valid as long
// as that list is unchanged; nullptr means there is no such column.
const ColumnSchema* TableSchema::column(QStringView columnName) const {
    for (const auto& column : columns) {
        if (column.name == columnName) return &column;
    }
    return nullptr;
}

const TableSchema& noteTableSchema() {
    // The primary key sits in the id column's constraint, so the separate key list at the end
    // stays empty. Columns that are neither nullable nor given a default, such as title and
    // search_text, must be supplied on insert.
    static const TableSchema schema{
        QStringLiteral("note_model"),
        {
            col("id", "id", "INTEGER", false, std::nullopt, "PRIMARY KEY AUTOINCREMENT"),
            col("uid", "uid", "TEXT", false, std::nullopt, "UNIQUE"),
            col("title", "title", "TEXT"),
            col("content", "content", "TEXT"),
            col("search_text", "searchText", "TEXT"),
            col("color", "color", "TEXT", false, QStringLiteral("'none'")),
            col("is_pinned", "isPinned", "INTEGER", false, QStringLiteral("0"),
                "CHECK (\"is_pinned\" IN (0, 1))"),
            col("is_private", "isPrivate", "INTEGER", false, QStringLiteral("0"),
                "CHECK (\"is_private\" IN (0, 1))"),
            col("created_at", "createdAt", "INTEGER"),
            col("updated_at", "updatedAt", "INTEGER"),
            col("trashed_at", "trashedAt", "INTEGER", true),
            col("hlc", "hlc", "TEXT", false, QStringLiteral("''")),
            col("deleted_at", "deletedAt", "INTEGER", true),
        },
        {}};
    return schema;
}

const TableSchema& tagTableSchema() {
    // rebuildTagTable creates its new table from this description too. A further NOT NULL column
    // without a default would also need a value in the copy step there, or copying existing tags
    // would fail.
    static const TableSchema schema{
        QStringLiteral("tag_model"),
        {
            col("id", "id", "INTEGER", false, std::nullopt, "PRIMARY KEY AUTOINCREMENT"),
            col("uid", "uid", "TEXT", false, std::nullopt, "UNIQUE"),
            col("name", "name", "TEXT"),
            col("normalized_name", "normalizedName", "TEXT"),
            col("created_at", "createdAt", "INTEGER"),
            col("hlc", "hlc", "TEXT", false, QStringLiteral("''")),
            col("deleted_at", "deletedAt", "INTEGER", true),
        },
        {}};
    return schema;
}

const TableSchema& noteTagTableSchema() {
    // The key spans both columns, so the same tag cannot be linked to the same note twice, while
    // either id may occur in many rows.
    static const TableSchema schema{QStringLiteral("note_tag_model"),
                                    {col("note_id", "noteId", "INTEGER"), col("tag_id", "tagId", "INTEGER")},
                                    {QStringLiteral("note_id"), QStringLiteral("tag_id")}};
    return schema;
}

const TableSchema& executedRequestTableSchema() {
    // With request_id as the key, the table holds at most one row for a given request id.
    static const TableSchema schema{QStringLiteral("kestrune_executed_request_model"),
                                    {
                                        col("request_id", "requestId", "TEXT"),
                                        col("caller_app_id", "callerAppId", "TEXT"),
                                        col("action", "action", "TEXT"),
                                        col("fingerprint", "fingerprint", "TEXT"),
                                        col("response", "response", "TEXT"),
                                        col("executed_at", "executedAt", "INTEGER"),
                                    },
                                    {QStringLiteral("request_id")}};
    return schema;
}

namespace {

// For is_pinned this gives "is_pinned" INTEGER NOT NULL DEFAULT 0 CHECK ("is_pinned" IN (0, 1)).
// The same text serves CREATE TABLE and ALTER TABLE ADD COLUMN.
QString columnDefinition(const ColumnSchema& column) {
    QString text = quoted(column.name);
    text += u' ';
    text += column.type;
    text += column.nullable ? u" NULL" : u" NOT NULL";
    if (column.defaultLiteral) {
        text += u" DEFAULT ";
        text += *column.defaultLiteral;
    }
    if (!column.constraint.isEmpty()) {
        text += u' ';
        text += column.constraint;
    }
    return text;
}

// The name is passed apart from the description so that the tag rebuild can create the current
// definition under a temporary name.
QString createTableStatementNamed(const TableSchema& table, const QString& name) {
    QString text = QStringLiteral("CREATE TABLE IF NOT EXISTS ");
    text += quoted(name);
    text += u" (";
    bool first = true;
    bool hasAutoIncrement = false;
    for (const auto& column : table.columns) {
        if (!first) text += u", ";
        first = false;
        text += columnDefinition(column);
        hasAutoIncrement = hasAutoIncrement || column.autoIncrement();
    }
    // SQLite allows one primary key per table. An autoincrement column already declares it in its
    // own definition, so this clause is for the others: the link table gets PRIMARY KEY
    // ("note_id", "tag_id").
    if (!hasAutoIncrement && !table.primaryKey.isEmpty()) {
        text += u", PRIMARY KEY (";
        for (qsizetype i = 0; i < table.primaryKey.size(); ++i) {
            if (i > 0) text += u", ";
            text += quoted(table.primaryKey[i]);
        }
        text += u')';
    }
    text += u");";
    return text;
}

bool hasColumn(Connection& connection, const char* tableInfoSql, QStringView name) {
    auto statement = connection.prepare(tableInfoSql);
    const int nameColumn = statement.column("name");
    while (statement.step()) {
        if (statement.text(nameColumn) == name) return true;
    }
    return false;
}

int readUserVersion(Connection& connection) {
    // SQLite reports 0 for a database whose version was never set, and ensureSchema takes 0 to
    // mean that the tables have yet to be created.
    return static_cast<int>(connection.queryInt64("PRAGMA user_version;").value_or(0));
}

void createNewSchema(Connection& connection) {
    connection.execute(utf8(createTableStatement(noteTableSchema())));
    connection.execute(utf8(createTableStatement(tagTableSchema())));
    connection.execute(utf8(createTableStatement(noteTagTableSchema())));
    connection.execute(utf8(createTableStatement(executedRequestTableSchema())));
    // The indexes come last because the tables they cover must exist first.
    connection.execute(kCreateBoardIndex);
    connection.execute(kCreateNoteTagIndex);
}

// Rebuilds tag_model to its current definition along SQLite's documented procedure for changing a
// table's definition (the caller has switched foreign-key enforcement off and holds the transaction).
void rebuildTagTable(Connection& connection) {
    // The index and trigger texts and the id sequence have to be read before the old table is
    // dropped, since SQLite removes both along with it.
    const TableSchema& schema = tagTableSchema();
    const QString newName = QStringLiteral("tag_model_rebuild");

    // Indexes and triggers of the old table go with it; keep their texts to make them again.
    std::vector<std::string> dependents;
    {
        // Indexes that SQLite makes for a UNIQUE constraint have no SQL text. They are skipped
        // because creating the new table makes them again.
        auto statement = connection.prepare(
            "SELECT sql FROM sqlite_master WHERE tbl_name = 'tag_model' AND type IN ('index', 'trigger') "
            "AND sql IS NOT NULL");
        while (statement.step()) dependents.push_back(utf8(statement.text(0)));
    }
    // Tag ids stay valid for the links; the sequence must also not hand out an id again.
    std::optional<qint64> sequence;
    // sqlite_sequence exists only once a table with AUTOINCREMENT has been created, and querying
    // it before that would be an error.
    if (connection
            .queryInt64(
                "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'sqlite_sequence'")
            .value_or(0) > 0) {
        sequence = connection.queryInt64("SELECT seq FROM sqlite_sequence WHERE name = 'tag_model'");
    }

    // An old table that already has hlc and deleted_at keeps them: dropping them would bring deleted tags
    // back as live tags with empty names.
    QStringList kept{QStringLiteral("\"id\""), QStringLiteral("\"uid\""), QStringLiteral("\"name\""),
                     QStringLiteral("\"normalized_name\""), QStringLiteral("\"created_at\"")};
    // kept names the target columns and selected the expressions that fill them. The two lists are
    // matched by position, so they must grow together.
    QStringList selected = kept;
    if (hasColumn(connection, "PRAGMA table_info('tag_model')", u"hlc")) {
        kept << QStringLiteral("\"hlc\"");
        // The new hlc column is NOT NULL, so a null in the old table has to be replaced or the
        // copy would fail.
        selected << QStringLiteral("COALESCE(\"hlc\", '')");
    }
    if (hasColumn(connection, "PRAGMA table_info('tag_model')", u"deleted_at")) {
        kept << QStringLiteral("\"deleted_at\"");
        selected << QStringLiteral("\"deleted_at\"");
    }

    // Clears a leftover table of that name. Otherwise IF NOT EXISTS would keep it, with whatever
    // definition and rows it has.
    connection.execute(utf8(QStringLiteral("DROP TABLE IF EXISTS ") + quoted(newName)));
    connection.execute(utf8(createTableStatementNamed(schema, newName)));
    // Copies the ids unchanged, so rows in note_tag_model still point to the same tags. Columns
    // that are not in the list take their defaults.
    connection.execute(utf8(QStringLiteral("INSERT INTO ") + quoted(newName) + QStringLiteral(" (") +
                            kept.join(QStringLiteral(", ")) + QStringLiteral(") SELECT ") +
                            selected.join(QStringLiteral(", ")) + QStringLiteral(" FROM \"tag_model\"")));
    // With foreign keys enforced, SQLite deletes the rows of a table before dropping it, which can
    // affect rows that refer to them. This is why ensureSchema turns enforcement off beforehand.
    connection.execute("DROP TABLE \"tag_model\"");
    // A view, or another table's trigger, that names tag_model makes the modern rename check the whole schema
    // while no tag_model exists, and fail. The legacy rename leaves them as written; they name the rebuilt
    // table again once it is called tag_model.
    const bool legacyRename = connection.queryInt64("PRAGMA legacy_alter_table;").value_or(0) != 0;
    // The setting belongs to the connection and a rollback does not undo it, so both the normal
    // and the failing path below put it back, unless it was already on.
    if (!legacyRename) connection.execute("PRAGMA legacy_alter_table = ON;");
    try {
        connection.execute(utf8(QStringLiteral("ALTER TABLE ") + quoted(newName) +
                                QStringLiteral(" RENAME TO \"tag_model\"")));
    } catch (...) {
        if (!legacyRename) connection.execute("PRAGMA legacy_alter_table = OFF;");
        throw;
    }
    if (!legacyRename) connection.execute("PRAGMA legacy_alter_table = OFF;");
    // These texts name tag_model, so they can run only after the rename.
    for (const auto& sql : dependents) connection.execute(sql);
    if (sequence) {
        // Copying sets the sequence from the highest id copied. If tag 9 was deleted and 7 is now
        // the highest, seq would be 7 and the next tag would get 8; this raises it back to 9. The
        // comparison keeps it from ever being lowered.
        connection.run("UPDATE sqlite_sequence SET seq = ? WHERE name = 'tag_model' AND seq < ?", *sequence,
                       *sequence);
    }
}

// Steps build on one another: from version 1 both blocks run, from version 2 only the last. New
// steps belong at the end with their own version test.
void upgrade(Connection& connection, int from) {
    if (from < 2) {
        const ColumnSchema& hlc = *noteTableSchema().column(u"hlc");
        const ColumnSchema& deletedAt = *noteTableSchema().column(u"deleted_at");
        // Adding a column that exists is an error in SQLite, hence the test. SQLite also demands a
        // non-null default when a NOT NULL column is added, and the description of hlc supplies
        // one.
        if (!hasColumn(connection, "PRAGMA table_info('note_model')", u"hlc")) {
            connection.execute(utf8(QStringLiteral("ALTER TABLE \"note_model\" ADD COLUMN ") +
                                    columnDefinition(hlc) + QStringLiteral(";")));
        }
        if (!hasColumn(connection, "PRAGMA table_info('note_model')", u"deleted_at")) {
            connection.execute(utf8(QStringLiteral("ALTER TABLE \"note_model\" ADD COLUMN ") +
                                    columnDefinition(deletedAt) + QStringLiteral(";")));
        }
        // Must come before the tag update below, because an old tag_model may have no hlc column
        // until it is rebuilt.
        connection.transaction([&] { rebuildTagTable(connection); });
        // Stamps rows that have none, from their last change. An updated_at of 1700000000 seconds
        // becomes 1700000000000 milliseconds, and smaller values are padded to 13 digits, 5 giving
        // 0000000005000, so that comparing the texts agrees with comparing the times.
        connection.execute(
            "UPDATE note_model SET hlc = printf('%013d', updated_at * 1000) || "
            "'-0000-00000000000000000000000000000000' WHERE hlc IS NULL OR hlc = ''");
        // Tags have no updated_at column, so their creation time takes its place.
        connection.execute(
            "UPDATE tag_model SET hlc = printf('%013d', created_at * 1000) || "
            "'-0000-00000000000000000000000000000000' WHERE hlc IS NULL OR hlc = ''");
    }
    if (from < 3) {
        connection.execute(utf8(createTableStatement(executedRequestTableSchema())));
    }
}

}  // namespace

QString createTableStatement(const TableSchema& table) {
    return createTableStatementNamed(table, table.name);
}

// The first version check runs outside a transaction, so a database that is up to date returns
// without taking the write lock. When a step throws, the exception reaches the caller after the
// foreign-key setting has been put back.
void ensureSchema(Connection& connection) {
    const int seen = readUserVersion(connection);
    if (seen == kSchemaVersion) return;
    if (seen > kSchemaVersion) {
        // Written by a newer Pebbla: its version stays, or that version would run its upgrades again on
        // tables that already have them. This one uses the tables and columns it knows (every read names
        // its columns) and leaves the rest alone.
        runtime::logFailure(runtime::area::banco, u"o banco vem de uma versão mais nova",
                            QStringLiteral("user_version ") + QString::number(seen) +
                                QStringLiteral(", this version knows ") + QString::number(kSchemaVersion));
        return;
    }

    // Foreign-key enforcement can only be switched outside a transaction; the tag-table rebuild needs it off.
    const bool rebuilds = seen != 0 && seen < 2;
    // Remembers whether enforcement was on, so that a connection that had it off is not switched
    // on afterwards. Version 0 has no tag table to rebuild and skips this.
    const bool foreignKeysOn = rebuilds && connection.queryInt64("PRAGMA foreign_keys;").value_or(0) != 0;
    if (foreignKeysOn) connection.execute("PRAGMA foreign_keys = OFF;");
    try {
        connection.transaction([&] {
            // Read again under the write lock: another process may have finished the same step meanwhile.
            const int version = readUserVersion(connection);
            // If two processes both saw version 1, the second gets here after the first has
            // finished, finds the new version and changes nothing.
            if (version >= kSchemaVersion) return;
            if (version == 0) {
                createNewSchema(connection);
            } else {
                upgrade(connection, version);
            }
            {
                connection.execute(utf8(QStringLiteral("PRAGMA user_version = ") +
                                        QString::number(kSchemaVersion) + QStringLiteral(";")));
            }
        });
    } catch (...) {
        // Runs once transaction() has been left, since SQLite ignores this switch while a
        // transaction is open.
        if (foreignKeysOn) connection.execute("PRAGMA foreign_keys = ON;");
        throw;
    }
    if (foreignKeysOn) connection.execute("PRAGMA foreign_keys = ON;");
}

// ---- record check and checked writes ----

void checkRecord(const TableSchema& table, const ColumnMap& columns, WriteKind kind) {
    // Problems are gathered and thrown together, so the caller learns of all of them in one go.
    QStringList problems;
    for (const auto& entry : columns) {
        const ColumnSchema* column = table.column(entry.column);
        if (!column) {
            problems << entry.column + QStringLiteral(": unknown column");
            continue;
        }
        // A default does not help here: SQLite applies it when the column is left out, not when
        // NULL is given explicitly.
        if (!column->nullable && std::holds_alternative<SqlNull>(entry.value)) {
            problems << column->fieldName + QStringLiteral(": must not be null");
        }
    }
    // An update may name just the columns it changes. An insert also has to supply those the
    // database cannot fill in: a tag without normalized_name reports "normalizedName: required",
    // while a missing hlc passes because it has a default.
    if (kind == WriteKind::insert) {
        for (const auto& column : table.columns) {
            if (column.nullable || column.defaultLiteral || column.autoIncrement()) continue;
            const bool present = std::any_of(columns.begin(), columns.end(), [&](const ColumnValue& entry) {
                return entry.column == column.name;
            });
            if (!present) problems << column.fieldName + QStringLiteral(": required");
        }
    }
    if (!problems.isEmpty()) throw InvalidDataException(problems);
}

qint64 insertRecord(Connection& connection, const TableSchema& table, const ColumnMap& columns) {
    checkRecord(table, columns, WriteKind::insert);
    QString sql = QStringLiteral("INSERT INTO ") + quoted(table.name);
    // SQLite does not accept an empty column list, so an empty map needs its own form. checkRecord
    // has let it through only if the table has no required column.
    if (columns.empty()) {
        sql += QStringLiteral(" DEFAULT VALUES");
    } else {
        QString names;
        QString marks;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i > 0) {
                names += u", ";
                marks += u", ";
            }
            names += quoted(columns[i].column);
            marks += u'?';
        }
        sql += QStringLiteral(" (") + names + QStringLiteral(") VALUES (") + marks + u')';
    }
    auto statement = connection.prepare(utf8(sql));
    // Bound parameters count from 1, so columns[0] fills the first mark. Names, marks and values
    // all follow the order of the map.
    for (std::size_t i = 0; i < columns.size(); ++i) statement.bind(int(i) + 1, columns[i].value);
    statement.run();
    // Has to be read before another insert on the same connection. For notes and tags it is the
    // new id; the other two tables have no integer id, and there it is SQLite's internal row
    // number.
    return connection.lastInsertRowId();
}

// The table must have an id column, as notes and tags do. An id that matches no row changes
// nothing, and an empty map returns early because SET needs at least one column.
void updateRecordById(Connection& connection, const TableSchema& table, const ColumnMap& columns, qint64 id) {
    checkRecord(table, columns, WriteKind::update);
    if (columns.empty()) return;
    QString sql = QStringLiteral("UPDATE ") + quoted(table.name) + QStringLiteral(" SET ");
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i > 0) sql += u", ";
        sql += quoted(columns[i].column) + QStringLiteral(" = ?");
    }
    sql += QStringLiteral(" WHERE \"id\" = ?");
    auto statement = connection.prepare(utf8(sql));
    int index = 0;
    for (const auto& entry : columns) statement.bind(++index, entry.value);
    // The WHERE mark follows those of SET, so the id is bound last: with two columns to change it
    // is parameter 3.
    statement.bind(++index, id);
    statement.run();
}

}  // namespace pebbla::data
