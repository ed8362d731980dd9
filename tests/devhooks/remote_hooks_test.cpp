// The remote-change simulation and the developer clipboard, through the transport against the real
// program: the open editor sees a simulated change as one from another device.

#include "tests/devhooks/dev_app.h"
#include "tests/support/temp_xdg.h"

#include <gtest/gtest.h>

namespace pebbla::devhooks::test {
namespace {

QString home() {
    return pebbla::test::TempXdg::current().root() + QStringLiteral("/devhome");
}

// A new note with a title, saved, and left open in the editor; its uid.
std::string createSavedNote(DevApp& app, const QString& title) {
    app.call(QStringLiteral("key"), {{QStringLiteral("key"), QStringLiteral("n")},
                                     {QStringLiteral("mods"), QStringLiteral("control")}});
    app.call(QStringLiteral("type"),
             {{QStringLiteral("field"), QStringLiteral("title")}, {QStringLiteral("text"), title}});
    std::string uid;
    waitFor([&] {
        const Json board = app.call(QStringLiteral("mural"));
        if (board.value("mural", 0) < 1 || !board["open"].is_string()) return false;
        uid = board["open"].get<std::string>();
        return app.call(QStringLiteral("editor")).value("pending", true) == false;
    });
    return uid;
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
    EXPECT_EQ(reply["titleLength"], 7);
    EXPECT_EQ(reply["contentLength"], 5);
    EXPECT_EQ(reply["pendingBefore"], true);
    EXPECT_EQ(reply["editor"]["notice"], true) << reply.dump();
    EXPECT_EQ(reply["editor"]["noticeDevice"], "Galaxy Z Fold (prova)");
    // What was typed first is still on screen.
    EXPECT_EQ(reply["editor"]["contentLength"], 6);

    const Json editor = app.call(QStringLiteral("editor"));
    EXPECT_EQ(editor["notice"], true);
    app.kill();
}

TEST(RemoteHook, FlagsAndRefusals) {
    DevApp app(home());
    ASSERT_TRUE(app.start());
    EXPECT_EQ(app.raw(QStringLiteral("remote"))["error"]["message"], "sem anotação aberta");
    EXPECT_EQ(app.raw(QStringLiteral("remote"),
                      {{QStringLiteral("uid"), QStringLiteral("0123")}})["error"]["message"],
              "sem a anotação");

    const QString uid = QString::fromStdString(createSavedNote(app, QStringLiteral("Ideias")));
    ASSERT_FALSE(uid.isEmpty());
    app.call(QStringLiteral("act"), {{QStringLiteral("name"), QStringLiteral("close")}});

    struct Case {
        Params params;
        int mural;
        int trash;
    };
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
    EXPECT_EQ(app.raw(QStringLiteral("remote"), {{QStringLiteral("uid"), uid}})["error"]["message"],
              "sem a anotação");
    app.kill();
}

TEST(ClipboardHook, CountsTheFileClipboardsCodeUnitsAndLines) {
    DevApp app(home());
    ASSERT_TRUE(app.start());
    const QString path = app.dataFolder() + QStringLiteral("/clipboard.txt");
    QFile::remove(path);
    EXPECT_TRUE(app.call(QStringLiteral("clipboard"))["length"].is_null());

    struct Case {
        QByteArray bytes;
        int length;
        int lines;
    };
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
        file.close();
        const Json reply = app.call(QStringLiteral("clipboard"));
        EXPECT_EQ(reply["length"], c.length) << reply.dump();
        EXPECT_EQ(reply["lines"], c.lines) << reply.dump();
    }
    app.kill();
}

}  // namespace
}  // namespace pebbla::devhooks::test
