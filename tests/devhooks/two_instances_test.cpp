// Two running developer builds of the program, signed in to one account as two devices, keep one board
// through the sync test server: what one writes through the hooks reaches the other, both ways, and
// both databases end with the same records.

#include "tests/devhooks/dev_app.h"
#include "tests/devhooks/dev_server.h"
#include "tests/support/temp_xdg.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <vector>

namespace pebbla::devhooks::test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// Every row of a table as texts (ids left out: each database numbers its own rows), read beside the
// running program; empty when the database cannot be read yet.
Rows readRows(const QString& databasePath, const char* sql) {
    sqlite3* db = nullptr;
    Rows rows;
    if (sqlite3_open_v2(QFile::encodeName(databasePath).constData(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(db);
        return rows;
    }
    sqlite3_busy_timeout(db, 2000);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const auto* text = sqlite3_column_text(statement, i);
                row.push_back(text ? reinterpret_cast<const char*>(text) : "<null>");
            }
            rows.push_back(std::move(row));
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

Rows noteRows(const DevApp& app) {
    return readRows(app.databasePath(),
                    "SELECT uid, title, content, color, is_pinned, is_private, created_at, updated_at, "
                    "trashed_at, hlc, deleted_at FROM note_model ORDER BY uid");
}

Rows tagRows(const DevApp& app) {
    return readRows(app.databasePath(), "SELECT uid, name, hlc, deleted_at FROM tag_model ORDER BY uid");
}

TEST(TwoInstances, ANoteAndAnEditTravelBetweenTwoRunningAppsThroughTheServer) {
    const QString root = pebbla::test::TempXdg::current().root() + QStringLiteral("/two");
    ServerProcess server;
    const QString user = QStringLiteral("user-1");
    const auto environment = [&](const QString& name, const QString& device) {
        return std::map<QString, QString>{
            {QStringLiteral("PEBBLA_SERVER_BASE_URL"), server.url().toString()},
            {QStringLiteral("PEBBLA_DEV_SEED_FILE"), mintSeed(server, root + u'/' + name, user, device)}};
    };
    DevApp a(root + QStringLiteral("/a"),
             environment(QStringLiteral("a"), QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa")));
    DevApp b(root + QStringLiteral("/b"),
             environment(QStringLiteral("b"), QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb")));
    ASSERT_TRUE(a.start());
    ASSERT_TRUE(b.start());

    // A note written in the first app.
    a.call(QStringLiteral("key"), {{QStringLiteral("key"), QStringLiteral("n")},
                                   {QStringLiteral("mods"), QStringLiteral("control")}});
    a.call(QStringLiteral("type"), {{QStringLiteral("field"), QStringLiteral("title")},
                                    {QStringLiteral("text"), QStringLiteral("Compras")}});
    a.call(QStringLiteral("type"), {{QStringLiteral("field"), QStringLiteral("content")},
                                    {QStringLiteral("text"), QStringLiteral("leite")}});
    std::string uid;
    ASSERT_TRUE(waitFor([&] {
        const Json board = a.call(QStringLiteral("mural"));
        if (board["open"].is_string()) uid = board["open"].get<std::string>();
        return !uid.empty() && a.call(QStringLiteral("editor")).value("pending", true) == false;
    })) << "the first app never saved its note";

    // ...shows on the second one's board.
    ASSERT_TRUE(waitFor(
        [&] {
            const Json board = b.call(QStringLiteral("mural"));
            return board.value("mural", 0) == 1 && board["firstUids"].size() == 1 &&
                   board["firstUids"][0] == uid;
        },
        45000))
        << "the note never reached the second app: " << b.call(QStringLiteral("mural")).dump();

    // An edit in the second app...
    const Json opened =
        b.call(QStringLiteral("act"),
               {{QStringLiteral("name"), QStringLiteral("open=") + QString::fromStdString(uid)}});
    ASSERT_EQ(opened["open"], uid) << opened.dump();
    b.call(QStringLiteral("type"), {{QStringLiteral("field"), QStringLiteral("content")},
                                    {QStringLiteral("text"), QStringLiteral(" e pão")}});
    ASSERT_TRUE(waitFor([&] { return b.call(QStringLiteral("editor")).value("pending", true) == false; }));

    // ...reaches the first, and both databases hold the same records.
    Rows rowsA;
    Rows rowsB;
    const bool same = waitFor(
        [&] {
            rowsA = noteRows(a);
            rowsB = noteRows(b);
            return rowsA.size() == 1 && rowsA == rowsB &&
                   QString::fromStdString(rowsA[0][2]).contains(QStringLiteral("pão"));
        },
        45000);
    ASSERT_TRUE(same) << "the edit never reached the first app";
    EXPECT_EQ(rowsA[0][0], uid);
    EXPECT_EQ(rowsA[0][1], "Compras");
    EXPECT_EQ(tagRows(a), tagRows(b));
    // The stamp names the device that made the edit.
    EXPECT_TRUE(
        QString::fromStdString(rowsA[0][9]).endsWith(QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb")))
        << rowsA[0][9];
    EXPECT_EQ(a.call(QStringLiteral("mural"))["mural"], 1);

    a.call(QStringLiteral("quit"));
    b.call(QStringLiteral("quit"));
    EXPECT_TRUE(a.waitExit());
    EXPECT_TRUE(b.waitExit());
}

}  // namespace
}  // namespace pebbla::devhooks::test
