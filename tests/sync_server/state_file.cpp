/*
 * Keeps one text document in a one-row SQLite table: the constructor opens the database and
 * creates the table, load reads the row and save replaces it. SQLite errors in these calls become
 * std::runtime_error.
 */
#include "tests/sync_server/state_file.h"

#include <sqlite3.h>

#include <stdexcept>

namespace pebbla::test::syncserver {

namespace {
[[noreturn]] void fail(sqlite3* db, const char* what) {
    throw std::runtime_error(std::string("state file: ") + what + ": " +
                             (db ? sqlite3_errmsg(db) : "no database"));
}
}  // namespace

StateFile::StateFile(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails, and it owns the message
        // text, so the text is copied before the close frees it.
        const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close(db_);
        db_ = nullptr;
        throw std::runtime_error("state file: open: " + message);
    }
    sqlite3_busy_timeout(db_, 5000);
    // The CHECK holds the table to the single id 1, so save's INSERT OR REPLACE overwrites the
    // document instead of adding a row.
    exec(
        "CREATE TABLE IF NOT EXISTS server_state (id INTEGER PRIMARY KEY CHECK (id = 1), document TEXT NOT "
        "NULL)");
}

StateFile::~StateFile() {
    sqlite3_close(db_);
}

void StateFile::exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(db_, sql);
}

std::string StateFile::load() {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT document FROM server_state WHERE id = 1", -1, &statement, nullptr) !=
        SQLITE_OK)
        fail(db_, "prepare load");
    std::string document;
    const int step = sqlite3_step(statement);
    if (step == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        // The text is fetched before its length, so the byte count is that of the UTF-8 form.
        document.assign(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
    }
    sqlite3_finalize(statement);
    // SQLITE_DONE means that no row exists yet, which leaves the document empty and is not an
    // error.
    if (step != SQLITE_ROW && step != SQLITE_DONE) fail(db_, "load");
    return document;
}

void StateFile::save(const std::string& document) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, "INSERT OR REPLACE INTO server_state (id, document) VALUES (1, ?)", -1,
                           &statement, nullptr) != SQLITE_OK)
        fail(db_, "prepare save");
    sqlite3_bind_text(statement, 1, document.data(), static_cast<int>(document.size()), SQLITE_TRANSIENT);
    const int step = sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (step != SQLITE_DONE) fail(db_, "save");
}

}  // namespace pebbla::test::syncserver
