/*
 * Runs the developer build as a real process, sends it commands and compares its JSON answers, its
 * files and its exit with what is expected. Each test calls launch() first and then drives the
 * program by hook name: call() hands back the hook's result itself, while raw() hands back the
 * whole reply, so refusals are read through raw(). State passes between two launches only through
 * the build's folder on disk. Notes get there in two ways: seedNotes() writes the database before
 * the program starts, and the seed hook imports a backup file into a running one.
 */
#include "tests/devhooks/dev_app.h"
#include "tests/devhooks/dev_notes.h"
#include "tests/support/fake_time.h"
#include "tests/support/temp_xdg.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>

#include <csignal>
#include <memory>

namespace pebbla::devhooks::test {
namespace {

using namespace std::chrono_literals;
using pebbla::test::runTask;

// One developer build in its own folder; every start is a new process of the real program.
class DevBuildTest : public DevAppTest {
  protected:
    // Needs launch() to have run, because `app` is used here without a check. The name is read as
    // Latin-1, which suits the plain ASCII hook names.
    Json call(const char* name, Params params = {}) {
        return app->call(QString::fromLatin1(name), std::move(params));
    }

    // Notes the build finds when it starts, as another run left them.
    void seedNotes(int count) {
        // Call this before launch(): writeNotes opens the database itself and shuts it down again
        // before returning. A count of 201 gives the titles "Nota 0" to "Nota 200", all untagged.
        std::vector<data::NoteDraft> drafts;
        for (int i = 0; i < count; ++i)
            drafts.push_back({QStringLiteral("Nota ") + QString::number(i),
                              QStringLiteral("texto"),
                              data::PostItColor(),
                              {},
                              false,
                              false});
        // A failed ASSERT returns from this helper only. The test is marked as failed, but its
        // body still goes on to the next line.
        ASSERT_TRUE(writeNotes(devHome(), drafts));
    }

    // With no program started there is nothing to wait for, so the answer is true.
    bool waitExit(int ms = 30000) { return !app || app->waitExit(ms); }
};

TEST_F(DevBuildTest, AnEditSurvivesQuitAndRelaunchAndCaptureWritesAPicture) {
    // The first launch finds no notes, which gives the count of 0 that the relaunch at the end is
    // compared with.
    launch();
    const Json empty = call("mural");
    EXPECT_EQ(empty["mural"], 0);
    // The keys come in the board state's own order, which a sorting encoder would lose.
    std::vector<std::string> keys;
    for (const auto& [k, v] : empty.items()) keys.push_back(k);
    // This has to stop the test on a mismatch, since front() and back() below are undefined on an
    // empty vector.
    ASSERT_EQ(keys.size(), 18u);
    EXPECT_EQ(keys.front(), "loaded");
    EXPECT_EQ(keys.back(), "firstUids");
    // The space before "control" is deliberate: the modifier is recognised only if the hook trims
    // the names it is given. Control+N then opens the new note whose title is typed next.
    const Json key = call("key", {{QStringLiteral("key"), QStringLiteral("n")},
                                  {QStringLiteral("mods"), QStringLiteral(" control")}});
    EXPECT_EQ(key.value("handled", false), true) << key.dump();
    const Json typed = call("type", {{QStringLiteral("field"), QStringLiteral("title")},
                                     {QStringLiteral("text"), QStringLiteral("Lista de compras")}});
    // The hook answers with the number of characters typed; "Lista de compras" has 5 + 1 + 2 + 1 +
    // 7 = 16.
    EXPECT_EQ(typed.value("typed", 0), 16) << typed.dump();

    // The slash and the space both become underscores in the file name, so "quadro/1 a" is written
    // as quadro_1_a.png directly in the captures folder and not in a subfolder.
    const Json shot = call("capture", {{QStringLiteral("name"), QStringLiteral("quadro/1 a")}});
    EXPECT_GT(shot.value("width", 0), 0) << shot.dump();
    const QImage image(dataFolder() + QStringLiteral("/captures/quadro_1_a.png"));
    EXPECT_FALSE(image.isNull());

    // The answer to quit arrives while the process is still ending. The exit code, the log and the
    // relaunch below all depend on waitExit() having returned first.
    EXPECT_EQ(call("quit").value("quit", false), true);
    ASSERT_TRUE(waitExit());
    EXPECT_EQ(app->process()->exitCode(), 0);

    QFile log(dataFolder() + QStringLiteral("/flushers.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(log.readAll());
    // The leading space and the closing newline tie the match to the end of a log line, whatever
    // stands before it on that line.
    EXPECT_TRUE(lines.contains(QStringLiteral(" comando: quit\n"))) << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral(" gravou (visível=true)\n"))) << lines.toStdString();

    // A new process on the same folder. The test never asked for a save, so finding one note here
    // shows that typing and quitting were enough to store it.
    launch();
    const Json board = call("mural");
    EXPECT_EQ(board["mural"], 1) << board.dump();
}

TEST_F(DevBuildTest, BulkTrashOf201NotesIsUndoneWhole) {
    // The notes must be in the database before the program starts, so that the board's first
    // answer already counts them.
    seedNotes(201);
    launch();
    EXPECT_EQ(call("mural")["mural"], 201);
    const Json selected = call("select", {{QStringLiteral("all"), QStringLiteral("true")}});
    EXPECT_EQ(selected["selected"], 201) << selected.dump();
    // Trash acts on the selection made just before. The counts move together: 201 on the board and
    // 0 in the trash become 0 and 201.
    const Json trashed = call("act", {{QStringLiteral("name"), QStringLiteral("trash")}});
    EXPECT_EQ(trashed["mural"], 0) << trashed.dump();
    EXPECT_EQ(trashed["trash"], 201);
    EXPECT_EQ(trashed["undo"], true);
    // A single undo has to bring back all 201 notes. That "undo" is false afterwards shows the
    // bulk trash was one step, with no further batch waiting to be undone.
    const Json undone = call("act", {{QStringLiteral("name"), QStringLiteral("undo")}});
    EXPECT_EQ(undone["mural"], 201) << undone.dump();
    EXPECT_EQ(undone["trash"], 0);
    EXPECT_EQ(undone["undo"], false);
    call("quit");
    ASSERT_TRUE(waitExit());
}

// On a board of more than a thousand notes the bench also times trashing a thousand of them and the
// undo, each measured to the board at rest again.
TEST_F(DevBuildTest, BenchOnALargeBoardTrashesAThousandAndUndoes) {
    // Three notes more than the thousand the bench trashes: 1000 are in the trash after the first
    // step, and the undo brings the board back to 1003.
    seedNotes(1003);
    launch();
    const Json bench = call("bench");
    EXPECT_EQ(bench["notes"], 1003) << bench.dump();
    EXPECT_EQ(bench["trashAfter"], 1000) << bench.dump();
    EXPECT_EQ(bench["muralAfterUndo"], 1003);
    // Only the type is checked, because the durations depend on the machine.
    EXPECT_TRUE(bench["trash1000Ms"].is_number_integer());
    EXPECT_TRUE(bench["undo1000Ms"].is_number_integer());
    EXPECT_TRUE(QFileInfo::exists(dataFolder() + QStringLiteral("/bench.json")));
    call("quit");
    ASSERT_TRUE(waitExit());
}

TEST_F(DevBuildTest, ASigtermRightAfterTypingStillSaves) {
    launch();
    // Control+N opens the new note that receives the text. Without it the type hook would have no
    // content field to write to.
    call("key",
         {{QStringLiteral("key"), QStringLiteral("n")}, {QStringLiteral("mods"), QStringLiteral("control")}});
    call("type", {{QStringLiteral("field"), QStringLiteral("content")},
                  {QStringLiteral("text"), QStringLiteral("leite de aveia")}});
    ::kill(static_cast<pid_t>(app->process()->processId()), SIGTERM);
    // The first process must be gone before the relaunch, so that its last writes are on disk and
    // two programs don't share the folder. No quit command is sent here, so the save has to come
    // from the way the program handles the signal or from before it.
    ASSERT_TRUE(waitExit());
    launch();
    EXPECT_EQ(call("mural")["mural"], 1);
}

TEST_F(DevBuildTest, RefusesMalformedParamsAndUnknownKeys) {
    launch();
    // Key names are case-sensitive: "n" is a known key, a capital "Z" is not. raw() is used
    // because the error member is what is being checked.
    const Json unknownKey = raw("key", {{QStringLiteral("key"), QStringLiteral("Z")}});
    EXPECT_EQ(unknownKey["error"]["message"], "tecla desconhecida");
    // Sent as literal text because Params carries strings, and the point here is a number as a
    // value. -32602 is the JSON-RPC code for invalid params, so the call is turned down for its
    // form and not by the hook's own refusal.
    const Json badParams = runTask(app->client()->sendRaw(
        QStringLiteral(R"({"jsonrpc":"2.0","id":9,"method":"ext.pebbla.dev.mural","params":{"x":1}})")));
    EXPECT_EQ(badParams["error"]["code"], -32602);
    const Json noEditor = raw("typeExit", {{QStringLiteral("text"), QStringLiteral("x")},
                                           {QStringLiteral("exit"), QStringLiteral("open:abc")}});
    EXPECT_TRUE(noEditor.contains("error")) << noEditor.dump();
    // The folder is that of the program running right now, so the failure to open it comes from
    // the address this client was made with and not from a missing build.
    DevClient page(QStringLiteral("http://example.com"));
    EXPECT_FALSE(runTask(page.openFolder(dataFolder(), 5s)));
    call("quit");
    waitExit();
}

TEST_F(DevBuildTest, DevctlDrivesTheRunningBuild) {
    launch();
    // The error channel is forwarded to the test's own, which leaves standard output with nothing
    // but the answer to be parsed below.
    QProcess devctl;
    devctl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The data folder is all devctl is given to find the running build.
    devctl.start(QStringLiteral(PEBBLA_DEVCTL),
                 {QStringLiteral("--folder"), dataFolder(), QStringLiteral("window")});
    // Blocking here is fine, since the build that has to answer is a separate process. The exit
    // code and the complete output can be read only after this returns.
    ASSERT_TRUE(devctl.waitForFinished(30000));
    EXPECT_EQ(devctl.exitCode(), 0);
    const Json window = Json::parse(devctl.readAllStandardOutput().toStdString());
    EXPECT_EQ(window.value("visible", false), true) << window.dump();
    EXPECT_EQ(window.value("title", std::string()), "Pebbla");
    call("quit");
    waitExit();
}

// A small backup: two public notes (one tagged) and a private one that stays hidden.
constexpr const char* kBackupFixture = R"({
  "app": "pebbla", "version": 1, "exportedAt": "2026-05-28T20:33:20.000Z",
  "tags": [{"uid": "11111111111111111111111111111111", "name": "Casa"}],
  "notes": [
    {"uid": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "title": "Lista de compras", "content": "pão e leite",
     "color": "lilac", "pinned": false, "private": false, "tags": ["11111111111111111111111111111111"],
     "createdAt": "2026-05-28T20:26:40.000Z", "updatedAt": "2026-05-28T20:28:20.000Z", "trashedAt": null},
    {"uid": "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", "title": "Ideias", "content": "um jardim no telhado",
     "color": "lilac", "pinned": true, "private": false, "tags": [],
     "createdAt": "2026-05-28T20:26:40.000Z", "updatedAt": "2026-05-28T20:29:20.000Z", "trashedAt": null},
    {"uid": "cccccccccccccccccccccccccccccccc", "title": "Senha do cofre", "content": "segredo guardado aqui",
     "color": "lilac", "pinned": false, "private": true, "tags": [],
     "createdAt": "2026-05-28T20:26:40.000Z", "updatedAt": "2026-05-28T20:30:20.000Z", "trashedAt": null}
  ]
})";

// Creates the parent folders and returns the path, or an empty string if the file can't be opened
// or is written short. The file is closed when the function returns, so a program may read it
// straight away.
QString writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) return {};
    return path;
}

TEST_F(DevBuildTest, SeededBoardIsDrivenThroughBoardEditorAndFocusHooks) {
    // The backup goes into the fixtures folder, one of the places the seed hook accepts files
    // from.
    const QString backup = writeFile(fixtures() + QStringLiteral("/board.json"), kBackupFixture);
    ASSERT_FALSE(backup.isEmpty());
    launch();
    const Json seeded = call("seed", {{QStringLiteral("json"), backup}});
    EXPECT_EQ(seeded["created"], 3) << seeded.dump();
    EXPECT_EQ(seeded["tags"], 1);
    const Json board = call("mural");
    // The private note counts on the board although it is hidden: three notes, one of them masked.
    EXPECT_EQ(board["mural"], 3) << board.dump();
    EXPECT_EQ(board["masked"], 1);
    EXPECT_EQ(board["tags"], 1);

    // The hidden private note's title and text reach no accessible label.
    const Json semantics = call("semantics", {{QStringLiteral("sample"), QStringLiteral("1000")}});
    EXPECT_EQ(semantics["maskedVisible"], 1) << semantics.dump();
    EXPECT_EQ(semantics["privateTitleLeaked"], false) << semantics.dump();
    // The walk reaches the painted cards: a public card's title is among the labels.
    bool publicCardRead = false;
    // Without a public title in the sample, the check for leaked private text would also pass on a
    // walk that never reached the cards.
    for (const auto& label : semantics["sample"])
        publicCardRead = publicCardRead || label.get<std::string>().find("Ideias") != std::string::npos;
    EXPECT_TRUE(publicCardRead) << semantics.dump();
    EXPECT_TRUE(semantics["maskedNodes"].is_null());

    const Json opened =
        call("act", {{QStringLiteral("name"), QStringLiteral("open=aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa")}});
    EXPECT_EQ(opened["open"], "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa") << opened.dump();
    // Creating a tag also puts it on the open note. "tags" counts that note's tags: "Casa" from
    // the backup plus "Mercado" makes 2.
    const Json created = call("tag", {{QStringLiteral("create"), QStringLiteral("Mercado")}});
    EXPECT_EQ(created["tags"], 2) << created.dump();
    // The whole answer is compared, so a taken name must give the status alone, without the tag
    // count a success carries.
    const Json taken = call("tag", {{QStringLiteral("create"), QStringLiteral("Mercado")}});
    EXPECT_EQ(taken, Json({{"status", "nameTaken"}})) << taken.dump();
    // Toggling "Casa" takes it off the note and leaves 1; the second toggle puts it back and gives
    // 2.
    const Json toggled =
        call("tag", {{QStringLiteral("toggle"), QStringLiteral("11111111111111111111111111111111")}});
    EXPECT_EQ(toggled["tags"], 1) << toggled.dump();
    EXPECT_EQ(
        call("tag", {{QStringLiteral("toggle"), QStringLiteral("11111111111111111111111111111111")}})["tags"],
        2);

    // The title field holds the focus after typing into it; the selector edits it as the keyboard would.
    call("type",
         {{QStringLiteral("field"), QStringLiteral("title")}, {QStringLiteral("text"), QStringLiteral("!")}});
    const Json focus = call("focus");
    EXPECT_EQ(focus["area"], "editor") << focus.dump();
    EXPECT_EQ(focus["textFieldFocused"], true);
    EXPECT_EQ(focus["scope"], false);
    EXPECT_EQ(focus["widget"], "QLineEdit");
    // `base` and `extent` are the two ends of the selection; equal values mean a caret with
    // nothing selected.
    struct SelectorCase {
        const char* name;
        const char* after;
        int base, extent;
    };
    // The cases run in order on one field, each starting from the state the last one left. The "!"
    // made the title 17 characters long, so deleting backward leaves 16 with the caret at 16. The
    // unknown selector comes after selectAll so that its unchanged 0 to 16 shows it did nothing.
    for (const SelectorCase& c : {SelectorCase{"deleteBackward:", "Lista de compras", 16, 16},
                                  SelectorCase{"moveToBeginningOfLine:", "Lista de compras", 0, 0},
                                  SelectorCase{"moveToEndOfLine:", "Lista de compras", 16, 16},
                                  SelectorCase{"selectAll:", "Lista de compras", 0, 16},
                                  SelectorCase{"noSuchSelector:", "Lista de compras", 0, 16}}) {
        const Json done = call("selector", {{QStringLiteral("name"), QString::fromLatin1(c.name)}});
        EXPECT_EQ(done["after"], c.after) << c.name << done.dump();
        EXPECT_EQ(done["selection"], Json::array({c.base, c.extent})) << c.name << done.dump();
    }

    // The editor is closed first, so that the trash command below applies to the selected card and
    // not to the open note.
    call("act", {{QStringLiteral("name"), QStringLiteral("close")}});
    call("select", {{QStringLiteral("uids"), QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb")}});
    const Json trashed = call("act", {{QStringLiteral("name"), QStringLiteral("trash")}});
    EXPECT_EQ(trashed["trash"], 1) << trashed.dump();
    EXPECT_EQ(trashed["mural"], 2);
    EXPECT_EQ(trashed["undo"], true);
    const Json undone = call("act", {{QStringLiteral("name"), QStringLiteral("undo")}});
    EXPECT_EQ(undone["trash"], 0) << undone.dump();
    EXPECT_EQ(undone["mural"], 3);
    call("quit");
    ASSERT_TRUE(waitExit());
}

TEST_F(DevBuildTest, ActChangesTagsAndPrivacyAsTheBoardsCommandsDo) {
    const QString backup = writeFile(fixtures() + QStringLiteral("/board.json"), kBackupFixture);
    ASSERT_FALSE(backup.isEmpty());
    launch();
    call("seed", {{QStringLiteral("json"), backup}});
    const QString tag = QStringLiteral("11111111111111111111111111111111");
    const Json opened =
        call("act", {{QStringLiteral("name"), QStringLiteral("open=aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa")}});
    ASSERT_EQ(opened["open"], "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa") << opened.dump();
    // The editor's tag count may arrive later than the answer to "open", so it is polled. It must
    // be 1 before the removal, or the 0 expected below would prove nothing.
    ASSERT_TRUE(waitFor([&] { return call("editor")["tags"] == 1; }));

    // "-" removes, "+" adds; a bare uid, a part of one character and a uid of no tag change nothing.
    const Json removed =
        call("act", {{QStringLiteral("name"), QStringLiteral("tags=-") + tag + QStringLiteral(",") + tag +
                                                  QStringLiteral(",+,+99999999999999999999999999999999")}});
    // The list holds "-tag" and then the same uid bare. If a bare uid counted as an addition, the
    // tag would come back and the editor would stay at 1.
    EXPECT_EQ(removed["undo"], true) << removed.dump();
    EXPECT_TRUE(waitFor([&] { return call("editor")["tags"] == 0; })) << call("editor").dump();
    call("act", {{QStringLiteral("name"), QStringLiteral("tags=+") + tag}});
    EXPECT_TRUE(waitFor([&] { return call("editor")["tags"] == 1; })) << call("editor").dump();

    // The open note made private is masked like the other private note while private notes are hidden.
    EXPECT_EQ(opened["masked"], 1);
    // `opened` was taken before this command, so its 1 is the starting point: making the open note
    // private raises the masked count to 2.
    const Json made = call("act", {{QStringLiteral("name"), QStringLiteral("private")}});
    EXPECT_EQ(made["masked"], 2) << made.dump();
    const Json revealed = call("act", {{QStringLiteral("name"), QStringLiteral("reveal")}});
    EXPECT_EQ(revealed["revealed"], true) << revealed.dump();
    EXPECT_EQ(revealed["masked"], 0);
    // Hiding again must cover both private notes, including the one made private during this run:
    // 2, then 0 while revealed, then 2.
    const Json hidden = call("act", {{QStringLiteral("name"), QStringLiteral("hide")}});
    EXPECT_EQ(hidden["revealed"], false) << hidden.dump();
    EXPECT_EQ(hidden["masked"], 2);
    call("quit");
    ASSERT_TRUE(waitExit());
}

TEST_F(DevBuildTest, SeedReadsOnlyFromTheDataAndFixturesFolders) {
    const QString outside = writeFile(
        pebbla::test::TempXdg::current().root() + QStringLiteral("/elsewhere/board.json"), kBackupFixture);
    // The link lies in an allowed folder but points outside it. Refusing it means the target
    // decides, while the message still quotes the path as it was given.
    const QString link = fixtures() + QStringLiteral("/link.json");
    ASSERT_TRUE(QDir().mkpath(fixtures()));
    ASSERT_TRUE(QFile::link(outside, link));
    // Written before launch(); writeFile creates the data folder if it isn't there yet.
    const QString inData = writeFile(dataFolder() + QStringLiteral("/board.json"), kBackupFixture);
    // This path is allowed and exists, so it gets past the path checks and is turned down for its
    // content: the "app" value isn't "pebbla".
    const QString rejected =
        writeFile(fixtures() + QStringLiteral("/other.json"), R"({"app":"outro","version":1})");
    launch();
    struct Case {
        QString path;
        std::string refusal;  // empty: accepted
    };
    const std::string outsideText = "caminho fora das pastas permitidas: ";
    const QString relative = QStringLiteral("fixtures/board.json");
    // The dotted path starts with the fixtures folder as text, so a plain prefix comparison would
    // let it through. The missing file lies in an allowed folder and therefore gets the message
    // about existence. The accepted file comes last, after all the refusals.
    for (const Case& c :
         {Case{outside, outsideText + outside.toStdString()}, Case{link, outsideText + link.toStdString()},
          Case{fixtures() + QStringLiteral("/../elsewhere/board.json"),
               outsideText + (fixtures() + QStringLiteral("/../elsewhere/board.json")).toStdString()},
          Case{fixtures() + QStringLiteral("/missing.json"),
               "caminho não existe: " + (fixtures() + QStringLiteral("/missing.json")).toStdString()},
          Case{relative, "caminho não absoluto: " + relative.toStdString()},
          Case{rejected, "o arquivo foi recusado: otherApp"}, Case{inData, {}}}) {
        const Json reply = raw("seed", {{QStringLiteral("json"), c.path}});
        if (!c.refusal.empty()) {
            EXPECT_EQ(reply["error"]["message"], c.refusal) << c.path.toStdString() << reply.dump();
        } else {
            EXPECT_EQ(reply["result"]["created"], 3) << reply.dump();
        }
    }
    // Three notes in total are those of the one accepted import; the refused files added nothing.
    EXPECT_EQ(call("mural")["mural"], 3);
    call("quit");
    ASSERT_TRUE(waitExit());
}

TEST_F(DevBuildTest, MenuStateListsTheMenusAndMenuRunsAnItem) {
    launch();
    const Json state = call("menuState");
    ASSERT_TRUE(state["menus"].is_array()) << state.dump();
    // Stops the test if the list is too short, because the first menu is indexed next.
    ASSERT_GE(state["menus"].size(), 3u) << state.dump();
    const Json& file = state["menus"][0];
    ASSERT_TRUE(file["items"].is_array()) << file.dump();
    const Json& newNote = file["items"][0];
    EXPECT_EQ(newNote["enabled"], true) << newNote.dump();
    // The key caps of the platform, in the app's language ("Ctrl+N", "Strg+N").
    EXPECT_TRUE(
        QString::fromStdString(newNote.value("shortcut", std::string())).endsWith(QStringLiteral("+N")))
        << newNote.dump();
    // Looks for at least one item where the key is absent altogether, not present with an empty
    // value.
    bool anyWithout = false;
    for (const auto& item : file["items"]) anyWithout = anyWithout || !item.contains("shortcut");
    EXPECT_TRUE(anyWithout) << "an item without a shortcut carries no shortcut key";

    // The path is built from the labels the program just reported, joined by a slash, so it holds
    // in whichever language the app runs.
    const QString path =
        QString::fromStdString(file["label"].get<std::string>() + "/" + newNote["label"].get<std::string>());
    EXPECT_EQ(call("menu", {{QStringLiteral("path"), path}}), Json({{"ran", true}}));
    // The answer "ran" alone doesn't show what the item did; a ready editor on a new note does.
    const Json editor = call("editor");
    EXPECT_EQ(editor["status"], "ready") << editor.dump();
    EXPECT_EQ(editor["isNew"], true);
    // One more part after a real item leads to no entry, so the call has to fail and not run the
    // item above it.
    const Json nowhere = raw("menu", {{QStringLiteral("path"), path + QStringLiteral("/x")}});
    EXPECT_TRUE(nowhere.contains("error")) << nowhere.dump();
    // Measuring nothing answers zeros rather than failing; a board shorter than its view scrolls once.
    const Json typedNothing = call("typeBench", {{QStringLiteral("count"), QStringLiteral("0")}});
    EXPECT_EQ(typedNothing["typed"], 0) << typedNothing.dump();
    EXPECT_EQ(typedNothing["worstWallUs"], 0);
    EXPECT_EQ(typedNothing["firstWallUs"], 0);
    const Json scrolled = call("scroll");
    EXPECT_EQ(scrolled["framesAsked"], 1) << scrolled.dump();
    EXPECT_TRUE(scrolled.contains("rssMb"));
    // Checks only the state the program ends in, not the one it came from.
    const Json resumed = call("resume");
    EXPECT_EQ(resumed["after"], "resumed") << resumed.dump();
    call("quit");
    ASSERT_TRUE(waitExit());
}

}  // namespace
}  // namespace pebbla::devhooks::test
