// The remote-change simulation and the developer clipboard, through the transport against the real
// program: the open editor sees a simulated change as one from another device.

#include "tests/devhooks/dev_app.h"
#include "tests/support/temp_xdg.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace pebbla::devhooks::test {
namespace {

// The tests in this file share this folder. Those that count notes expect exactly the ones they
// create, so the program must come up there with an empty board.
QString home() {
    return pebbla::test::TempXdg::current().root() + QStringLiteral("/devhome");
}

TEST(RemoteHook, AChangeFromElsewhereOverAnUnsavedEditShowsTheNoticeWithTheDevice) {
    DevApp app(home());
    ASSERT_TRUE(app.start());
    const std::string uid = createSavedNote(app, QStringLiteral("Compras"));
    ASSERT_FALSE(uid.empty());

    const Json reply =
        app.call(QStringLiteral("remote"), {{QStringLiteral("typeFirst"), QStringLiteral(" e pão")},
                                            {QStringLiteral("content"), QStringLiteral("leite")}});
    ASSERT_EQ(reply.value("applied", false), true) << reply.dump();
    // No title was sent, so the 7 is the length of the stored "Compras": a change keeps the fields
    // it does not name.
    EXPECT_EQ(reply["titleLength"], 7);
    EXPECT_EQ(reply["contentLength"], 5);
    // The typed text must still be unsaved when the change lands. Had it been saved first, there
    // would be no edit to protect and this test would not reach the case it is about.
    EXPECT_EQ(reply["pendingBefore"], true);
    EXPECT_EQ(reply["editor"]["notice"], true) << reply.dump();
    EXPECT_EQ(reply["editor"]["noticeDevice"], "Galaxy Z Fold (prova)");
    // What was typed first is still on screen.
    EXPECT_EQ(reply["editor"]["contentLength"], 6);

    // Asked again in a separate request, to show that the notice stays up and was not just part of
    // the first reply.
    const Json editor = app.call(QStringLiteral("editor"));
    EXPECT_EQ(editor["notice"], true);

    // The notice's copy puts the other device's version on the clipboard, the editor's copy what is on
    // screen; once the notice is dismissed there is no other version to copy.
    const auto clipboard = [&] {
        // The file is opened anew on each call because the program, another process, rewrites it.
        // A file that cannot be opened gives a null string, which fails the comparisons below.
        QFile file(app.dataFolder() + QStringLiteral("/clipboard.txt"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    const auto editorDoing = [&](const char* what) {
        return app.call(QStringLiteral("editor"), {{QStringLiteral("do"), QString::fromLatin1(what)}});
    };
    EXPECT_EQ(editorDoing("copyOther")["notice"], true);
    // A copy is the title, an empty line, then the content.
    EXPECT_EQ(clipboard(), QStringLiteral("Compras\n\nleite"));
    editorDoing("copyText");
    // The editor holds " e pão", 6 characters with the leading space, while the copied content
    // starts at "e": the copy drops that space.
    EXPECT_EQ(clipboard(), QStringLiteral("Compras\n\ne pão"));
    EXPECT_EQ(editorDoing("dismiss")["notice"], false);
    editorDoing("copyOther");
    // The text is still that of the earlier copyText, which proves that copyOther wrote nothing
    // after the dismissal.
    EXPECT_EQ(clipboard(), QStringLiteral("Compras\n\ne pão"));
    app.kill();
}

// One statement on the running program's database, from beside it; the first column of the first row.
std::string sql(const DevApp& app, const std::string& statement) {
    sqlite3* db = nullptr;
    std::string answer;
    // Without SQLITE_OPEN_CREATE a wrong path fails to open instead of leaving a new, empty
    // database there.
    if (sqlite3_open_v2(QFile::encodeName(app.databasePath()).constData(), &db, SQLITE_OPEN_READWRITE,
                        nullptr) == SQLITE_OK) {
        // The program has the same database open, so a lock is waited out for up to five seconds
        // instead of failing at once.
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt* s = nullptr;
        const int prepared = sqlite3_prepare_v2(db, statement.c_str(), -1, &s, nullptr);
        // A failed prepare is carried over as the step result, so the single check below reports
        // both kinds of failure.
        const int stepped = prepared == SQLITE_OK ? sqlite3_step(s) : prepared;
        // SQLITE_DONE is success too: an UPDATE ends that way, without a row, and the answer stays
        // empty.
        if (stepped != SQLITE_ROW && stepped != SQLITE_DONE)
            ADD_FAILURE() << statement << ": " << sqlite3_errmsg(db);
        if (stepped == SQLITE_ROW) {
            // The text belongs to the statement and is gone after sqlite3_finalize, so it is
            // copied into answer first.
            const auto* text = sqlite3_column_text(s, 0);
            answer = text ? reinterpret_cast<const char*>(text) : "";
        }
        sqlite3_finalize(s);
    }
    // SQLite wants the handle closed even when opening it failed.
    sqlite3_close(db);
    return answer;
}

TEST(RemoteHook, TheSimulatedStampIsNewerThanTheLocalOneAlsoWhenThatLiesAhead) {
    DevApp app(home());
    ASSERT_TRUE(app.start());
    const std::string uid = createSavedNote(app, QStringLiteral("Agenda"));
    ASSERT_FALSE(uid.empty());
    // With the note closed, the remote hook has no open note to fall back on, so the calls below
    // name it by uid.
    app.call(QStringLiteral("act"), {{QStringLiteral("name"), QStringLiteral("close")}});
    const std::string where = " FROM note_model WHERE uid = '" + uid + "'";
    // Kept to show that resending the same payload changes the stamp but not the edit time.
    const std::string updatedBefore = sql(app, "SELECT updated_at" + where);

    // Only the uid: the same payload again, under a new stamp of the simulated device.
    const Json same =
        app.call(QStringLiteral("remote"), {{QStringLiteral("uid"), QString::fromStdString(uid)}});
    ASSERT_EQ(same.value("applied", false), true) << same.dump();
    // A stamp reads as milliseconds, counter and device, joined by hyphens. Only the last two are
    // fixed here, since the first depends on the clock.
    const std::string stamp = sql(app, "SELECT hlc" + where);
    EXPECT_TRUE(
        QString::fromStdString(stamp).endsWith(QStringLiteral("-0000-beefbeefbeefbeefbeefbeefbeefbeef")))
        << stamp;
    EXPECT_EQ(sql(app, "SELECT updated_at" + where), updatedBefore);
    EXPECT_EQ(sql(app, "SELECT title" + where), "Agenda");

    // A local stamp far ahead: the change takes the millisecond after it.
    sql(app,
        "UPDATE note_model SET hlc = '9000000000000-0003-aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa' WHERE uid = '" +
            uid + "'");
    // An UPDATE that matches no row also ends without an error, so the planted stamp is read back
    // before anything is built on it.
    ASSERT_EQ(sql(app, "SELECT hlc" + where), "9000000000000-0003-aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
    const Json ahead =
        app.call(QStringLiteral("remote"), {{QStringLiteral("uid"), QString::fromStdString(uid)},
                                            {QStringLiteral("title"), QStringLiteral("Agenda 2")}});
    ASSERT_EQ(ahead.value("applied", false), true) << ahead.dump();
    // From 9000000000000-0003 the millisecond goes up by one and the counter restarts at 0000; it
    // does not go on to 0004.
    EXPECT_EQ(sql(app, "SELECT hlc" + where), "9000000000001-0000-beefbeefbeefbeefbeefbeefbeefbeef");
    EXPECT_EQ(sql(app, "SELECT title" + where), "Agenda 2");
    app.kill();
}

TEST(RemoteHook, FlagsAndRefusals) {
    DevApp app(home());
    ASSERT_TRUE(app.start());
    // Two different refusals: no uid while nothing is open, and a uid that matches no note. raw is
    // used because it keeps the error member of the reply.
    EXPECT_EQ(app.raw(QStringLiteral("remote"))["error"]["message"], "sem anotação aberta");
    EXPECT_EQ(app.raw(QStringLiteral("remote"),
                      {{QStringLiteral("uid"), QStringLiteral("0123")}})["error"]["message"],
              "sem a anotação");

    const QString uid = QString::fromStdString(createSavedNote(app, QStringLiteral("Ideias")));
    ASSERT_FALSE(uid.isEmpty());
    app.call(QStringLiteral("act"), {{QStringLiteral("name"), QStringLiteral("close")}});

    // mural and trash are the numbers of notes expected in each place after the change; with a
    // single note they are 0 or 1.
    struct Case {
        Params params;
        int mural;
        int trash;
    };
    // The cases act on the same note in turn, so their order matters: the second puts it in the
    // trash, the third brings it back, and the last relies on finding it on the board.
    const Case cases[] = {
        // Trash and restore together: restore wins.
        {{{QStringLiteral("trash"), QStringLiteral("true")},
          {QStringLiteral("restore"), QStringLiteral("true")}},
         1,
         0},
        {{{QStringLiteral("trash"), QStringLiteral("true")}}, 0, 1},
        {{{QStringLiteral("restore"), QStringLiteral("true")}}, 1, 0},
        // Anything but "true" and "false" leaves the private flag as it was.
        {{{QStringLiteral("private"), QStringLiteral("yes")}}, 1, 0},
    };
    for (const Case& c : cases) {
        Params params = c.params;
        params[QStringLiteral("uid")] = uid;
        const Json reply = app.call(QStringLiteral("remote"), params);
        EXPECT_EQ(reply.value("applied", false), true) << reply.dump();
        // The default is the opposite of what is expected, so a reply without the member fails
        // too. Nothing is pending because no editor is open.
        EXPECT_EQ(reply.value("pendingBefore", true), false);
        const Json board = app.call(QStringLiteral("mural"));
        EXPECT_EQ(board["mural"], c.mural) << reply.dump() << board.dump();
        EXPECT_EQ(board["trash"], c.trash) << board.dump();
        EXPECT_EQ(board["masked"], 0);
    }
    const Json removed =
        app.call(QStringLiteral("remote"),
                 {{QStringLiteral("uid"), uid}, {QStringLiteral("delete"), QStringLiteral("true")}});
    EXPECT_EQ(removed.value("deleted", false), true) << removed.dump();
    EXPECT_EQ(app.call(QStringLiteral("mural"))["mural"], 0);
    // A deleted note is answered like one that never existed.
    EXPECT_EQ(app.raw(QStringLiteral("remote"), {{QStringLiteral("uid"), uid}})["error"]["message"],
              "sem a anotação");
    app.kill();
}

TEST(ClipboardHook, CountsTheFileClipboardsCodeUnitsAndLines) {
    DevApp app(home());
    ASSERT_TRUE(app.start());
    const QString path = app.dataFolder() + QStringLiteral("/clipboard.txt");
    // Another test may have left a clipboard file in this shared folder, and the null length below
    // stands for a missing file. An empty file gives 0 instead, as the first case shows.
    QFile::remove(path);
    EXPECT_TRUE(app.call(QStringLiteral("clipboard"))["length"].is_null());

    struct Case {
        QByteArray bytes;
        int length;
        int lines;
    };
    // Lines are the line feeds plus one: the empty text has 1, and "a\nb\n", with two line feeds,
    // has 3. In the last case the mark adds one unit to the two of the emoji, which makes 3.
    const Case cases[] = {
        {"", 0, 1},
        {"a\nb\n", 4, 3},
        // U+1F600 is two UTF-16 code units; a leading byte-order mark is a character of the text.
        {"\xEF\xBB\xBF\xF0\x9F\x98\x80", 3, 1},
    };
    for (const Case& c : cases) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.bytes);
        // Closing flushes the bytes to the file before the program is asked to read it.
        file.close();
        const Json reply = app.call(QStringLiteral("clipboard"));
        EXPECT_EQ(reply["length"], c.length) << reply.dump();
        EXPECT_EQ(reply["lines"], c.lines) << reply.dump();
    }
    app.kill();
}

}  // namespace
}  // namespace pebbla::devhooks::test
