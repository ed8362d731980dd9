#pragma once

#include "data/sql/connection.h"
#include "platform/runtime/named_error.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

namespace pebbla::data {

inline constexpr int kSchemaVersion = 3;

// One column of a table as the schema declares it.
struct ColumnSchema {
    QString name;       // column name in snake case
    QString fieldName;  // the record field that carries it (lowerCamelCase)
    QString type;       // INTEGER or TEXT
    bool nullable = false;
    std::optional<QString> defaultLiteral;
    QString constraint;  // PRIMARY KEY AUTOINCREMENT, UNIQUE, a CHECK, or empty
    bool autoIncrement() const { return constraint.contains(u"AUTOINCREMENT"); }
};

struct TableSchema {
    QString name;
    std::vector<ColumnSchema> columns;
    QStringList primaryKey;  // as a table constraint; empty when a column is AUTOINCREMENT

    const ColumnSchema* column(QStringView columnName) const;
};

const TableSchema& noteTableSchema();
const TableSchema& tagTableSchema();
const TableSchema& noteTagTableSchema();
const TableSchema& executedRequestTableSchema();

// "CREATE TABLE IF NOT EXISTS ..." of a table, built from its schema.
QString createTableStatement(const TableSchema& table);

inline constexpr const char* kCreateBoardIndex =
    "CREATE INDEX note_model_board ON note_model (trashed_at, is_pinned, updated_at)";
inline constexpr const char* kCreateNoteTagIndex =
    "CREATE INDEX note_tag_model_tag ON note_tag_model (tag_id)";

// Brings the schema of an open connection to the current version: creates a new database, or upgrades
// an older one, in one transaction each, so a failure half-way leaves the file as it was.
void ensureSchema(Connection& connection);

// A record that fails the check before a write: names each failing field.
class InvalidDataException : public runtime::NamedError {
  public:
    explicit InvalidDataException(QStringList problems) : problems_(std::move(problems)) {}
    QString typeName() const override { return QStringLiteral("InvalidDataException"); }
    QString detail() const override { return problems_.join(QStringLiteral("; ")); }
    const QStringList& problems() const { return problems_; }

  private:
    QStringList problems_;
};

// A present column of an insert or update record and its value.
struct ColumnValue {
    QString column;
    SqlValue value;
};
using ColumnMap = std::vector<ColumnValue>;

enum class WriteKind { insert, update };

// Throws InvalidDataException when a present column carries null but is NOT NULL, or (for an insert)
// when a column that is NOT NULL without a default or AUTOINCREMENT is absent.
void checkRecord(const TableSchema& table, const ColumnMap& columns, WriteKind kind);

// Checked writes of a record; the statements name exactly the present columns.
qint64 insertRecord(Connection& connection, const TableSchema& table, const ColumnMap& columns);
void updateRecordById(Connection& connection, const TableSchema& table, const ColumnMap& columns, qint64 id);

}  // namespace pebbla::data
