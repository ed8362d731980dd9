#pragma once

#include "data/notes_database.h"
#include "tests/support/fake_time.h"
#include "tests/support/temp_xdg.h"

#include <gtest/gtest.h>

#include <memory>

#include <ostream>

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace pebbla::test {

// A notes database in the test's own data folder.
class DatabaseTest : public testing::Test {
  protected:
    QString databasePath() const {
        return TempXdg::current().dataHome() + QStringLiteral("/Pebbla/pebbla.sqlite");
    }

    data::NotesDatabase& database() {
        if (!database_) database_ = std::make_unique<data::NotesDatabase>(databasePath());
        return *database_;
    }
    void closeDatabase() { database_.reset(); }

    // Runs `job` on the database thread and waits for it.
    template <typename Job>
    auto onDatabase(Job job) {
        return runTask(database().run(std::move(job)));
    }

    qint64 count(const char* sql) {
        return onDatabase([sql](data::Connection& c) { return c.queryInt64(sql).value_or(-1); });
    }

  private:
    std::unique_ptr<data::NotesDatabase> database_;
};

}  // namespace pebbla::test
