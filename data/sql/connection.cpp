/*
 * Wraps one SQLite connection: SQL text becomes cached prepared statements, SQLite result codes
 * become exceptions, and nested transactions become savepoints. A Statement borrows a cache entry
 * from prepare() and gives it back, reset and unbound, when it is destroyed. Each open transaction
 * level collects the table changes, after-commit actions and once-keys declared during it. An
 * inner commit hands these to the level outside, a rollback drops them, and the outermost commit
 * publishes them. The stack of levels has to match the BEGIN and savepoints in SQLite, so begin,
 * commit and rollback must go through these methods.
 */
#include "data/sql/connection.h"

#include "data/text_normalizer.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log.h"
#include "platform/runtime/log_areas.h"

#include <QStringDecoder>

#include <sqlite3.h>

#include <atomic>

#include <cstring>
#include <vector>

namespace pebbla::data {

SqliteException::SqliteException(int extendedCode, QString message)
    : extendedCode_(extendedCode), message_(std::move(message)) {}

// Puts the extended code before the message, as in "2067: UNIQUE constraint failed: ...".
QString SqliteException::detail() const {
    QString text = QString::number(extendedCode_);
    text += u": ";
    text += message_;
    return text;
}

QString decodeUtf8(const char* bytes, qsizetype size) {
    // Empty text becomes a null QString, which is also what Statement::text() gives for SQL NULL,
    // so only isNull() on the column tells the two apart.
    if (size <= 0) return QString();
    // Plain ASCII: one unit per byte, exactly.
    bool ascii = true;
    for (qsizetype i = 0; i < size && ascii; ++i) ascii = static_cast<unsigned char>(bytes[i]) < 0x80;
    if (ascii) return QString::fromLatin1(bytes, size);
    // Otherwise decoded into a scratch buffer and copied out at its exact length: decoding in place reserves
    // a unit per byte, and text outside ASCII would keep up to two thirds of that block unused for as long
    // as it lives (a whole board read at once, a backup's notes). A leading byte order mark is kept.
    thread_local std::vector<char16_t> scratch;
    // One unit per byte is always enough: UTF-8 sequences of one to three bytes give one UTF-16
    // unit and those of four bytes give two. The euro sign, for example, takes three bytes and one
    // unit. The buffer belongs to the thread, so later calls reuse it.
    scratch.resize(static_cast<std::size_t>(size));
    QStringDecoder decoder(QStringConverter::Utf8,
                           QStringConverter::Flag::ConvertInitialBom | QStringConverter::Flag::Stateless);
    auto* start = reinterpret_cast<QChar*>(scratch.data());
    const QChar* end = decoder.appendToBuffer(start, QByteArrayView(bytes, size));
    QString text(start, end - start);
    // The text already has its own copy here, so the buffer can go. Above 65536 units (128 KiB) it
    // is swapped away, because resize() alone would never give the memory back.
    if (scratch.size() > (1u << 16)) std::vector<char16_t>().swap(scratch);  // no large block kept
    return text;
}

namespace {

QString errorMessage(sqlite3* db) {
    const char* message = sqlite3_errmsg(db);
    return message ? QString::fromUtf8(message) : QString();
}

constexpr const char* kSavepointPrefix = "SAVEPOINT pebbla_level_";
constexpr const char* kReleasePrefix = "RELEASE pebbla_level_";
constexpr const char* kRollbackToPrefix = "ROLLBACK TO pebbla_level_";

}  // namespace

// ---- Statement ----

Statement::Statement(Connection& connection, std::shared_ptr<detail::CachedStatement> entry)
    : connection_(&connection), entry_(std::move(entry)) {}

// The moved-from statement is left with a null entry, so its destructor does nothing and the entry
// is reset and released just once.
Statement::Statement(Statement&& other) noexcept
    : connection_(other.connection_), entry_(std::move(other.entry_)) {}

// Hands the entry back to the cache. The reset ends a read that was left half-way, which would
// otherwise keep its transaction open, and clearing the bindings stops old values from reaching
// the next user of the same SQL. inUse drops last, once the entry is ready to be lent again.
Statement::~Statement() {
    if (!entry_) return;
    sqlite3_reset(entry_->handle);
    sqlite3_clear_bindings(entry_->handle);
    entry_->inUse = false;
}

// In all the bind overloads the index is SQLite's own and counts from 1, while result columns
// count from 0.
Statement& Statement::bind(int index, SqlNull) {
    connection_->check(sqlite3_bind_null(entry_->handle, index));
    return *this;
}

Statement& Statement::bind(int index, qint64 value) {
    connection_->check(sqlite3_bind_int64(entry_->handle, index, value));
    return *this;
}

Statement& Statement::bind(int index, double value) {
    connection_->check(sqlite3_bind_double(entry_->handle, index, value));
    return *this;
}

Statement& Statement::bind(int index, const QString& value) {
    // Encoding to UTF-8 keeps a leading U+FEFF as the bytes EF BB BF. A lone surrogate has no UTF-8 form
    // (toUtf8 would write "?"): it is stored as U+FFFD, the form every comparison with stored text uses.
    const QByteArray bytes = TextNormalizer::wellFormed(value).toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because the local buffer is
    // gone before the statement runs. The pointer is not null even for a null QString, so that is
    // stored as empty text; NULL takes an SqlNull.
    connection_->check(sqlite3_bind_text64(entry_->handle, index, bytes.constData(), bytes.size(),
                                           SQLITE_TRANSIENT, SQLITE_UTF8));
    return *this;
}

Statement& Statement::bind(int index, const QByteArray& value) {
    connection_->check(
        sqlite3_bind_blob64(entry_->handle, index, value.constData(), value.size(), SQLITE_TRANSIENT));
    return *this;
}

// Picks the overload by the type the variant holds at that moment.
Statement& Statement::bind(int index, const SqlValue& value) {
    std::visit([&](const auto& inner) { bind(index, inner); }, value);
    return *this;
}

// True means a row is ready to read, false that the statement has finished. Any other code leaves
// through throwError(), which never returns.
bool Statement::step() {
    const int code = sqlite3_step(entry_->handle);
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    connection_->throwError(code);
}

void Statement::run() {
    while (step()) {
    }
}

// The bindings go too, so every parameter has to be bound again before the next step; one that is
// left out reads as NULL.
void Statement::reset() {
    sqlite3_reset(entry_->handle);
    sqlite3_clear_bindings(entry_->handle);
}

int Statement::columnCount() const {
    return sqlite3_column_count(entry_->handle);
}

QString Statement::columnName(int column) const {
    return QString::fromUtf8(sqlite3_column_name(entry_->handle, column));
}

// The name-to-index map is built at the first lookup and stays with the entry, so later uses of
// the same cached SQL skip that work. When two result columns share a name the first one wins:
// both columns of "SELECT a.id, b.id" may be called "id", and the lookup then gives 0. An alias
// tells them apart.
int Statement::column(std::string_view name) {
    if (!entry_->columnsKnown) {
        const int count = sqlite3_column_count(entry_->handle);
        for (int i = 0; i < count; ++i) entry_->columns.emplace(sqlite3_column_name(entry_->handle, i), i);
        entry_->columnsKnown = true;
    }
    const auto found = entry_->columns.find(std::string(name));
    if (found == entry_->columns.end()) {
        throw SqliteException(SQLITE_RANGE, QStringLiteral("no such result column: ") +
                                                QString::fromUtf8(name.data(), qsizetype(name.size())));
    }
    return found->second;
}

bool Statement::isNull(int column) const {
    return sqlite3_column_type(entry_->handle, column) == SQLITE_NULL;
}

qint64 Statement::int64(int column) const {
    return sqlite3_column_int64(entry_->handle, column);
}

double Statement::real(int column) const {
    return sqlite3_column_double(entry_->handle, column);
}

// The text must be fetched before its size: sqlite3_column_text may convert the value, and
// sqlite3_column_bytes then reports the length of the converted form.
QString Statement::text(int column) const {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(entry_->handle, column));
    const int size = sqlite3_column_bytes(entry_->handle, column);
    return bytes ? decodeUtf8(bytes, size) : QString();
}

// Reads without a copy. The view points into SQLite's own memory and ends with the next step, the
// reset or the destruction of the statement, so a caller that needs the bytes longer must copy
// them.
QByteArrayView Statement::utf8(int column) const {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(entry_->handle, column));
    const int size = sqlite3_column_bytes(entry_->handle, column);
    return bytes ? QByteArrayView(bytes, size) : QByteArrayView();
}

QByteArray Statement::blob(int column) const {
    const void* bytes = sqlite3_column_blob(entry_->handle, column);
    const int size = sqlite3_column_bytes(entry_->handle, column);
    return bytes ? QByteArray(static_cast<const char*>(bytes), size) : QByteArray();
}

// Goes by the type stored in this row, not the column's declared type, so one column may give
// different alternatives from row to row.
SqlValue Statement::value(int column) const {
    switch (sqlite3_column_type(entry_->handle, column)) {
        case SQLITE_INTEGER:
            return int64(column);
        case SQLITE_FLOAT:
            return real(column);
        case SQLITE_TEXT:
            return text(column);
        case SQLITE_BLOB:
            return blob(column);
        default:
            return SqlNull{};
    }
}

// int64() reads NULL as 0, so the null test has to come first to keep a missing value apart from a
// real zero.
std::optional<qint64> Statement::optionalInt64(int column) const {
    if (isNull(column)) return std::nullopt;
    return int64(column);
}

// ---- Connection ----

std::unique_ptr<Connection> Connection::open(const QString& path) {
    sqlite3* db = nullptr;
    const QByteArray file = path.toUtf8();
    // NOMUTEX turns off SQLite's own locking of the connection, so two threads must never use it
    // at the same time.
    const int code = sqlite3_open_v2(
        file.constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (code != SQLITE_OK) {
        // SQLite usually returns a handle even when opening fails. The code and message are read
        // from it before it is closed; closing a null handle does nothing.
        const int extended = db ? sqlite3_extended_errcode(db) : code;
        const QString message = db ? errorMessage(db) : QString::fromUtf8(sqlite3_errstr(code));
        sqlite3_close_v2(db);
        throw SqliteException(extended, message);
    }
    sqlite3_extended_result_codes(db, 1);
    return std::unique_ptr<Connection>(new Connection(db));
}

// The cached statements are finalized first, because sqlite3_close_v2 keeps the database open for
// as long as any statement on it remains.
Connection::~Connection() {
    clearStatementCache();
    sqlite3_close_v2(db_);
}

// A Statement shares its entry with the cache and would be left with a null handle, so no cached
// one may be alive when this is called.
void Connection::clearStatementCache() {
    for (auto& [sql, entry] : cache_) {
        sqlite3_finalize(entry->handle);
        entry->handle = nullptr;
    }
    cache_.clear();
}

// Always throws. The low byte of an extended code is its primary code: 2067 & 0xFF is 19, so a
// 2067 on the connection belongs to a `code` of 19 or 2067 and brings its message along.
void Connection::throwError(int code) const {
    const int extended = sqlite3_extended_errcode(db_);
    // The connection's last error may belong to an earlier call when `code` came from elsewhere.
    if ((extended & 0xFF) != (code & 0xFF))
        throw SqliteException(code, QString::fromUtf8(sqlite3_errstr(code)));
    throw SqliteException(extended, errorMessage(db_));
}

void Connection::check(int code) const {
    if (code != SQLITE_OK) throwError(code);
}

// Runs every statement in the text, without parameters or the cache. If one fails, those before it
// keep their effect unless a transaction around them is rolled back. The copy supplies the final
// NUL that a string_view need not have.
void Connection::execute(std::string_view sql) {
    const std::string text(sql);
    char* message = nullptr;
    const int code = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, &message);
    if (code != SQLITE_OK) {
        const QString error = message ? QString::fromUtf8(message) : QString::fromUtf8(sqlite3_errstr(code));
        sqlite3_free(message);
        throw SqliteException(sqlite3_extended_errcode(db_), error);
    }
}

namespace {
// Deleter-owned statement for the rare case where the cached one is busy (a nested use of one text).
struct OwnedStatement : detail::CachedStatement {
    ~OwnedStatement() { sqlite3_finalize(handle); }
};
}  // namespace

// Only the first statement in the text is compiled and anything after it is ignored; several at
// once need execute(). The cache key is the exact text, so values belong in parameters, or each
// value would add an entry.
Statement Connection::prepare(std::string_view sql) {
    std::string key(sql);
    auto found = cache_.find(key);
    if (found != cache_.end() && !found->second->inUse) {
        found->second->inUse = true;
        return Statement(*this, found->second);
    }
    sqlite3_stmt* handle = nullptr;
    const int code =
        sqlite3_prepare_v3(db_, key.data(), int(key.size()), SQLITE_PREPARE_PERSISTENT, &handle, nullptr);
    if (code != SQLITE_OK) throwError(code);
    if (found != cache_.end()) {
        // The cached entry is still being stepped further out, and resetting it would break that
        // loop. This one stays out of the cache and is finalized when its Statement goes.
        auto owned = std::make_shared<OwnedStatement>();
        owned->handle = handle;
        owned->inUse = true;
        return Statement(*this, std::move(owned));
    }
    auto entry = std::make_shared<detail::CachedStatement>();
    entry->handle = handle;
    entry->inUse = true;
    cache_.emplace(std::move(key), entry);
    return Statement(*this, std::move(entry));
}

void Connection::runStatement(std::string_view sql, const std::vector<SqlValue>& arguments,
                              const std::optional<TableUpdate>& changed) {
    auto statement = prepare(sql);
    for (std::size_t i = 0; i < arguments.size(); ++i) statement.bind(int(i) + 1, arguments[i]);
    statement.run();
    // Reached only if the write succeeded. Outside a transaction this publishes at once, inside
    // one it waits for the outermost commit.
    if (changed) declareChanged(changed->table, changed->kind);
}

// Loads the whole result into memory, so the statement is back in the cache by the time the caller
// sees the rows.
std::vector<Connection::Row> Connection::select(std::string_view sql,
                                                const std::vector<SqlValue>& arguments) {
    auto statement = prepare(sql);
    for (std::size_t i = 0; i < arguments.size(); ++i) statement.bind(int(i) + 1, arguments[i]);
    std::vector<Row> rows;
    const int columns = statement.columnCount();
    while (statement.step()) {
        Row row;
        for (int i = 0; i < columns; ++i) row.emplace(statement.columnName(i), statement.value(i));
        rows.push_back(std::move(row));
    }
    return rows;
}

// The full result is read before its first row is taken, so without a LIMIT in the SQL this costs
// as much as select().
std::optional<Connection::Row> Connection::selectOne(std::string_view sql,
                                                     const std::vector<SqlValue>& arguments) {
    auto rows = select(sql, arguments);
    if (rows.empty()) return std::nullopt;
    return std::move(rows.front());
}

Connection::Connection(sqlite3* db) : db_(db) {
    // Numbers connections from 1 across the process, so that dataVersion() differs between two
    // connections even when their counters agree. It is atomic because connections may be opened
    // on different threads.
    static std::atomic<quint64> opened{0};
    serial_ = ++opened;
}

Connection::DataVersion Connection::dataVersion() {
    return DataVersion{serial_, sqlite3_total_changes64(db_),
                       queryInt64("PRAGMA main.data_version").value_or(-1)};
}

qint64 Connection::lastInsertRowId() const {
    return sqlite3_last_insert_rowid(db_);
}

int Connection::changes() const {
    return sqlite3_changes(db_);
}

// Asks SQLite rather than levels_, since the two differ once SQLite has ended the transaction by
// itself.
bool Connection::inSqlTransaction() const {
    return sqlite3_get_autocommit(db_) == 0;
}

// IMMEDIATE takes the write lock now, so a busy database fails here and not at a later write. The
// level is added only after the SQL succeeds. With one level open the savepoint is number 1, with
// two it is number 2; commit() and rollback() find the same number as size() - 1 once the level is
// on the stack.
void Connection::begin() {
    if (levels_.empty()) {
        execute("BEGIN IMMEDIATE");
    } else {
        execute(kSavepointPrefix + std::to_string(levels_.size()));
    }
    levels_.emplace_back();
}

void Connection::commit() {
    if (levels_.size() > 1) {
        const std::string name = std::to_string(levels_.size() - 1);
        try {
            execute(kReleasePrefix + name);
        } catch (...) {
            // Removes the level as well, so it is already gone when the exception reaches the
            // caller.
            rollback();
            throw;
        }
        Level level = std::move(levels_.back());
        levels_.pop_back();
        Level& outer = levels_.back();
        // Nothing is published yet, because the outer level can still roll back and take these
        // changes with it.
        outer.updates.merge(level.updates);
        for (auto& action : level.actions) outer.actions.push_back(std::move(action));
        outer.onceKeys.merge(level.onceKeys);
        return;
    }
    try {
        execute("COMMIT");
    } catch (...) {
        rollback();
        throw;
    }
    // The level leaves the stack before publishing, so a callback finds no open transaction here:
    // it can begin its own, and what it declares is published directly.
    Level level = std::move(levels_.back());
    levels_.pop_back();
    publish(std::move(level));
}

// Needs an open level. SQL failures are logged and not thrown, so the error that led to the
// rollback is the one the caller sees.
void Connection::rollback() {
    // Some errors (a full disk, an I/O error) make SQLite end the whole transaction by itself; then there
    // is nothing left to roll back at any level, and each level only forgets its changes.
    if (levels_.size() > 1) {
        const std::string name = std::to_string(levels_.size() - 1);
        if (inSqlTransaction()) {
            try {
                // ROLLBACK TO undoes the changes but keeps the savepoint open; the RELEASE after
                // it takes it off SQLite's stack.
                execute(kRollbackToPrefix + name);
                execute(kReleasePrefix + name);
            } catch (const std::exception& error) {
                runtime::logFailure(runtime::area::banco, u"falha ao desfazer o ponto de salvamento", error);
            }
        }
    } else if (inSqlTransaction()) {
        try {
            execute("ROLLBACK");
        } catch (const std::exception& error) {
            runtime::logFailure(runtime::area::banco, u"falha ao desfazer a transação", error);
        }
    }
    // Drops the level's updates, actions and once-keys too, so nobody is told of a write that was
    // undone.
    levels_.pop_back();
}

// Without an open transaction the write has already been committed, so a temporary level carries
// the change straight to publish().
void Connection::declareChanged(const QString& table, UpdateKind kind) {
    if (levels_.empty()) {
        Level level;
        level.updates.insert(TableUpdate{table, kind});
        publish(std::move(level));
        return;
    }
    levels_.back().updates.insert(TableUpdate{table, kind});
}

void Connection::afterCommit(std::function<void()> action) {
    if (levels_.empty()) {
        Level level;
        level.actions.push_back(std::move(action));
        publish(std::move(level));
        return;
    }
    levels_.back().actions.push_back(std::move(action));
}

void Connection::afterCommitOnce(const void* key, std::function<void()> action) {
    // A key pending at any level runs at the outermost commit, or goes with a rollback that would take
    // this level too.
    for (const Level& level : levels_)
        if (level.onceKeys.contains(key)) return;
    // With no transaction open no key is kept and the action runs at once, so two such calls run
    // it twice.
    if (!levels_.empty()) levels_.back().onceKeys.insert(key);
    afterCommit(std::move(action));
}

void Connection::setChangePublisher(std::function<void(const TableUpdates&)> publisher) {
    publisher_ = std::move(publisher);
}

// The publisher hears of the changes before the actions run, and the actions run in the order they
// were collected.
void Connection::publish(Level level) {
    // The write is committed: nothing that runs after it may make it look failed.
    if (!level.updates.empty() && publisher_) {
        runtime::runGuarded(runtime::area::banco, u"falha ao avisar das mudanças",
                            [&] { publisher_(level.updates); });
    }
    for (auto& action : level.actions) {
        runtime::runGuarded(runtime::area::banco, u"falha depois da confirmação", action);
    }
}

}  // namespace pebbla::data
