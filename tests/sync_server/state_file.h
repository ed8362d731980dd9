#pragma once

#include <string>

struct sqlite3;

namespace pebbla::test::syncserver {

// The --state file: one SQLite database holding the server's whole state as one JSON document, replaced in
// a single statement after every request, so a killed server restarts with everything it had answered.
class StateFile {
  public:
    // Opens or creates the file; throws std::runtime_error when it cannot.
    explicit StateFile(const std::string& path);
    ~StateFile();
    StateFile(const StateFile&) = delete;
    StateFile& operator=(const StateFile&) = delete;

    // The stored document, or "" for a new file.
    std::string load();
    // Throws std::runtime_error when the write fails.
    void save(const std::string& document);

  private:
    void exec(const char* sql);
    sqlite3* db_ = nullptr;
};

}  // namespace pebbla::test::syncserver
