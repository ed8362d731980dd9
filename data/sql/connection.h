#pragma once

#include "platform/runtime/named_error.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace pebbla::data {

// A failure reported by SQLite. It carries the extended result code and SQLite's own message, which
// names tables, columns and constraints but never a bound value (bound values can be private note text).
class SqliteException : public runtime::NamedError {
  public:
    SqliteException(int extendedCode, QString message);

    QString typeName() const override { return QStringLiteral("SqliteException"); }
    QString detail() const override;

    int extendedCode() const { return extendedCode_; }
    int primaryCode() const { return extendedCode_ & 0xFF; }
    const QString& message() const { return message_; }

  private:
    int extendedCode_;
    QString message_;
};

// A value bound to or read from a statement.
struct SqlNull {
    bool operator==(const SqlNull&) const = default;
};
using SqlValue = std::variant<SqlNull, qint64, double, QString, QByteArray>;

enum class UpdateKind { insert, update, remove };

// One table touched by a committed write.
struct TableUpdate {
    QString table;
    UpdateKind kind = UpdateKind::update;

    bool operator==(const TableUpdate&) const = default;
    bool operator<(const TableUpdate& other) const {
        if (table != other.table) return table < other.table;
        return kind < other.kind;
    }
};
using TableUpdates = std::set<TableUpdate>;

// Decodes UTF-8 keeping a leading U+FEFF: a note that starts with one must read back unchanged.
QString decodeUtf8(const char* bytes, qsizetype size);

class Connection;

namespace detail {
struct CachedStatement {
    sqlite3_stmt* handle = nullptr;
    bool inUse = false;
    std::unordered_map<std::string, int> columns;  // filled on first lookup by name
    bool columnsKnown = false;
};
}  // namespace detail

// A prepared statement borrowed from the connection's cache (or owned, when the cached one is busy).
// Going out of scope resets it and clears its bindings, so the next user starts clean.
class Statement {
  public:
    Statement(Connection& connection, std::shared_ptr<detail::CachedStatement> entry);
    ~Statement();
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&&) = delete;
    Statement(const Statement&) = delete;

    // Parameters are numbered from 1, as in SQLite.
    Statement& bind(int index, SqlNull);
    Statement& bind(int index, std::nullptr_t) { return bind(index, SqlNull{}); }
    Statement& bind(int index, qint64 value);
    Statement& bind(int index, int value) { return bind(index, static_cast<qint64>(value)); }
    Statement& bind(int index, bool value) { return bind(index, static_cast<qint64>(value ? 1 : 0)); }
    Statement& bind(int index, double value);
    Statement& bind(int index, const QString& value);
    Statement& bind(int index, QStringView value) { return bind(index, value.toString()); }
    Statement& bind(int index, const char16_t* value) { return bind(index, QString::fromUtf16(value)); }
    Statement& bind(int index, const QByteArray& value);
    Statement& bind(int index, const SqlValue& value);
    template <typename T>
    Statement& bind(int index, const std::optional<T>& value) {
        if (!value) return bind(index, SqlNull{});
        return bind(index, *value);
    }

    template <typename... Args>
    Statement& bindAll(const Args&... args) {
        int index = 0;
        (bind(++index, args), ...);
        return *this;
    }

    // Advances to the next row: true when a row is ready, false when the statement has finished.
    bool step();
    // Runs a statement that returns no rows of interest to its end.
    void run();
    // Makes the statement ready to run again (bindings cleared).
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    // Index of a result column by name; throws when the result has no such column.
    int column(std::string_view name);

    bool isNull(int column) const;
    qint64 int64(int column) const;
    double real(int column) const;
    QString text(int column) const;
    // The column's UTF-8 bytes as SQLite holds them, valid until the next step or reset.
    QByteArrayView utf8(int column) const;
    QByteArray blob(int column) const;
    SqlValue value(int column) const;
    std::optional<qint64> optionalInt64(int column) const;

    sqlite3_stmt* handle() const { return entry_->handle; }

  private:
    Connection* connection_;
    std::shared_ptr<detail::CachedStatement> entry_;
};

// The one SQLite connection of a database. Not thread-safe: it belongs to the database thread.
//
// Transactions nest: the outermost level is BEGIN IMMEDIATE (so a writer takes the write lock up front
// instead of failing half-way on a lock upgrade), inner levels are savepoints. A failing level rolls back
// its own work only. Table changes are declared by the writes themselves and published once, after the
// outermost commit; a rollback drops the changes of the levels it undoes.
class Connection {
  public:
    // Opens (or creates) the file. Throws SqliteException.
    static std::unique_ptr<Connection> open(const QString& path);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* handle() const { return db_; }

    // Plain SQL text without parameters (PRAGMAs, VACUUM, schema steps); rows it returns are ignored.
    void execute(std::string_view sql);
    Statement prepare(std::string_view sql);
    template <typename... Args>
    void run(std::string_view sql, const Args&... args) {
        auto statement = prepare(sql);
        statement.bindAll(args...);
        statement.run();
    }
    // The first column of the first row as an integer, or none without a row (or a NULL value).
    template <typename... Args>
    std::optional<qint64> queryInt64(std::string_view sql, const Args&... args) {
        auto statement = prepare(sql);
        statement.bindAll(args...);
        if (!statement.step() || statement.isNull(0)) return std::nullopt;
        return statement.int64(0);
    }

    // For code that runs its own SQL (the sync engine): positional arguments bound to "?" in order.
    using Row = std::map<QString, SqlValue>;
    // Runs one statement; `changed`, when given, is declared as written (so watchers of that table re-read).
    void runStatement(std::string_view sql, const std::vector<SqlValue>& arguments = {},
                      const std::optional<TableUpdate>& changed = std::nullopt);
    // All rows of a select, each a map of column name to value.
    std::vector<Row> select(std::string_view sql, const std::vector<SqlValue>& arguments = {});
    // The first row, or none.
    std::optional<Row> selectOne(std::string_view sql, const std::vector<SqlValue>& arguments = {});

    qint64 lastInsertRowId() const;
    int changes() const;

    // Differs from an earlier value whenever rows may have changed since: a write of this connection
    // (committed or rolled back alike) or a commit of another connection to the main file.
    struct DataVersion {
        quint64 connection = 0;
        qint64 ownChanges = -1;
        qint64 othersCommits = -1;
        friend bool operator==(const DataVersion&, const DataVersion&) = default;
    };
    DataVersion dataVersion();

    template <typename Work>
    auto transaction(Work&& work) -> std::invoke_result_t<Work&> {
        using Result = std::invoke_result_t<Work&>;
        begin();
        if constexpr (std::is_void_v<Result>) {
            try {
                work();
            } catch (...) {
                rollback();
                throw;
            }
            commit();
        } else {
            std::optional<Result> result;
            try {
                result.emplace(work());
            } catch (...) {
                rollback();
                throw;
            }
            commit();
            return std::move(*result);
        }
    }
    int transactionDepth() const { return static_cast<int>(levels_.size()); }

    // Declares that the current write touched `table`. Outside a transaction the change is published at once.
    void declareChanged(const QString& table, UpdateKind kind = UpdateKind::update);
    // Runs `action` on this thread after the outermost commit (at once outside a transaction); dropped on
    // rollback. Failures of an action are logged: the commit has happened and stands.
    void afterCommit(std::function<void()> action);
    // The same, once per transaction for `key`: a write that records thousands of rows sends one notice,
    // not one event per row for the UI thread to work through.
    void afterCommitOnce(const void* key, std::function<void()> action);

    // Receives the tables of every committed write (called on this connection's thread).
    void setChangePublisher(std::function<void(const TableUpdates&)> publisher);

    // Finalizes every cached statement (before VACUUM on a file another process may also use, or closing).
    void clearStatementCache();

    [[noreturn]] void throwError(int code) const;
    void check(int code) const;

  private:
    explicit Connection(sqlite3* db);

    struct Level {
        TableUpdates updates;
        std::vector<std::function<void()>> actions;
        std::set<const void*> onceKeys;
    };

    void begin();
    void commit();
    void rollback();
    void publish(Level level);
    bool inSqlTransaction() const;

    sqlite3* db_;
    quint64 serial_;  // tells this connection's data versions from another's
    std::unordered_map<std::string, std::shared_ptr<detail::CachedStatement>> cache_;
    std::vector<Level> levels_;
    std::function<void(const TableUpdates&)> publisher_;
};

}  // namespace pebbla::data
