/*
 * Runs a real developer build as a separate process and checks what its hooks reply about file
 * access, the hiding of private notes, dictation and the settings. Seed data and queued speech
 * replies go in first, then launch starts the program, and the tests alternate between sending an
 * action and reading state back. An action's effect may come after its reply, so waitFor polls a
 * state hook until the change shows. The two ways to call a hook divide the work: call expects a
 * result, refusal expects an error message.
 */
#include "tests/devhooks/dev_app.h"
#include "tests/devhooks/dev_notes.h"
#include "tests/support/fake_stt_server.h"
#include "tests/support/fake_time.h"
#include "tests/support/temp_xdg.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <memory>

namespace pebbla::devhooks::test {
namespace {

// True only when the file opened and took the full byte count. Missing parent folders are made
// first, so a test can write into a fixtures or data folder that the program has not created yet.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// A one-note backup, as an export writes it.
QByteArray backupWith(const char* uid, const char* title) {
    // The uid and title go into the JSON unescaped, so pass plain text without quotes or
    // backslashes. The note is neither private nor trashed, which lets an import raise the board's
    // count by one.
    return QByteArray(R"({"app":"pebbla","version":1,"exportedAt":"2026-05-28T20:33:20.000Z","tags":[],)") +
           R"("notes":[{"uid":")" + uid + R"(","title":")" + title +
           R"(","content":"","color":"lilac","pinned":false,"private":false,"tags":[],)" +
           R"("createdAt":"2026-05-28T20:26:40.000Z","updatedAt":"2026-05-28T20:28:20.000Z","trashedAt":null}]})";
}

// The developer build as a script drives it, in a fresh folder, with a fixtures folder the file hooks
// may read from, the fixture recorder and a local speech service.
class AppHooksTest : public DevAppTest {
  protected:
    // Hides the base launch to add the recorder and speech settings. The recording must exist
    // before the program starts with its path. Its 2048 bytes are just the letter a: the
    // transcript comes from the reply queued in the speech server, not from the sound.
    void launch() {
        ASSERT_TRUE(writeFile(fixtures() + QStringLiteral("/voice.m4a"), QByteArray(2048, 'a')));
        DevAppTest::launch({{QStringLiteral("PEBBLA_DEV_RECORDER"),
                             QStringLiteral("fixture:") + fixtures() + QStringLiteral("/voice.m4a")},
                            {QStringLiteral("PEBBLA_DEV_AI_BASE_URL"), speech.apiBase()}});
    }

    // Unlike DevApp::call, which turns an error into an empty object silently, this marks the test
    // as failed and prints the reply. It still returns an empty object then, so the test runs on.
    Json call(const char* name, Params params = {}) {
        const Json reply = raw(name, std::move(params));
        EXPECT_TRUE(reply.contains("result")) << name << ": " << reply.dump();
        return reply.contains("result") ? reply["result"] : Json::object();
    }
    // Gives the error's message, or an empty string when the hook succeeded. A test that only
    // needs to know that a call was refused checks that the text is not empty.
    std::string refusal(const char* name, Params params) {
        const Json reply = raw(name, std::move(params));
        return reply.contains("error") ? reply["error"].value("message", std::string()) : std::string();
    }

    // Preferences and secrets as an earlier run of the settings left them.
    void configureDictation() {
        // Call this before launch: the settings are meant to be on disk when the new process
        // starts.
        QSettings preferences(devHome() + QStringLiteral("/config/Pebbla/preferences.ini"),
                              QSettings::IniFormat);
        preferences.setValue(QStringLiteral("ai_added_providers"), QStringLiteral("groq"));
        preferences.setValue(QStringLiteral("dictation_provider"), QStringLiteral("groq"));
        // Writes the values out now instead of leaving them in this process's memory.
        preferences.sync();
        ASSERT_TRUE(
            writeFile(dataFolder() + QStringLiteral("/secrets.json"), R"({"ai_api_key_groq":"gsk-test"})"));
        QFile::setPermissions(dataFolder() + QStringLiteral("/secrets.json"),
                              QFile::ReadOwner | QFile::WriteOwner);
    }

    // Puts the note into the build's home folder directly, with no program running, so the first
    // state read after launch already includes it.
    void seedPrivateNote() {
        ASSERT_TRUE(writeNotes(
            devHome(),
            {{QStringLiteral("Segredo"), QStringLiteral("texto"), data::PostItColor(), {}, false, true}}));
    }

    // Uses raw because the reply to quit is not checked, then waits for the process to end by
    // itself. Without this, TearDown would kill the program instead.
    void quit() {
        raw("quit");
        app->waitExit();
    }

    // Destroyed before the base class's app member, as derived members go first. The base TearDown
    // therefore has to end the program while this server still exists.
    pebbla::test::FakeSttServer speech;
};

TEST_F(AppHooksTest, PickAndDropTakeOnlyPathsInsideTheAllowedFolders) {
    launch();
    ASSERT_TRUE(writeFile(fixtures() + QStringLiteral("/one.json"),
                          backupWith("11111111111111111111111111111111", "Dropped")));
    const QString outside = pebbla::test::TempXdg::current().root() + QStringLiteral("/outside.json");
    ASSERT_TRUE(writeFile(outside, backupWith("22222222222222222222222222222222", "Outside")));
    // Making a link fails when the name is already taken, so an old one is removed first.
    QFile::remove(fixtures() + QStringLiteral("/link.json"));
    ASSERT_TRUE(QFile::link(outside, fixtures() + QStringLiteral("/link.json")));

    struct Case {
        QString path;
        std::string refusal;
    };
    // The first three paths lead to the same outside file: directly, through a link that itself
    // lies in the fixtures folder, and through "..". A check on the path's text alone would let
    // the last two pass. The fourth is inside the folder but absent, and the fifth is relative.
    const std::vector<Case> refused{
        {outside, "caminho fora das pastas permitidas: "},
        {fixtures() + QStringLiteral("/link.json"), "caminho fora das pastas permitidas: "},
        {fixtures() + QStringLiteral("/../outside.json"), "caminho fora das pastas permitidas: "},
        {fixtures() + QStringLiteral("/missing.json"), "caminho não existe: "},
        {QStringLiteral("fixtures/one.json"), "caminho não absoluto: "},
    };
    for (const Case& c : refused) {
        // The message ends with the path as it was passed, not as resolved: the link's refusal
        // names link.json, not outside.json.
        EXPECT_EQ(refusal("pick", {{QStringLiteral("path"), c.path}}), c.refusal + c.path.toStdString());
        EXPECT_EQ(refusal("drop", {{QStringLiteral("paths"), c.path}}), c.refusal + c.path.toStdString());
    }
    // A list of nothing but commas names no file, and is refused rather than answered with zero
    // dropped.
    EXPECT_FALSE(refusal("drop", {{QStringLiteral("paths"), QStringLiteral(",,")}}).empty());
    EXPECT_EQ(refusal("click", {{QStringLiteral("text"), QStringLiteral("Nada disso")}}), "não achado (0)");
    EXPECT_FALSE(refusal("choose", {{QStringLiteral("key"), QStringLiteral("settings-theme")}}).empty());
    const Json closed = call("settings");
    EXPECT_EQ(closed["open"], false) << closed.dump();
    EXPECT_EQ(closed["sections"], Json::array());
    EXPECT_EQ(closed["draft"]["theme"], nullptr);
    // None of the refused picks above left a file waiting for the next file dialog.
    EXPECT_EQ(call("pick", {})["next"], false);

    // A backup dropped on the window asks before it imports; "Import" adds its note.
    EXPECT_EQ(call("drop", {{QStringLiteral("paths"), fixtures() + QStringLiteral("/one.json")}})["dropped"],
              1);
    ASSERT_TRUE(waitFor([&] { return !call("backup")["dialogs"].empty(); })) << "no import question";
    const Json asking = call("backup");
    // The import counts as busy while its question is still unanswered, and stops being busy only
    // after the click below.
    EXPECT_EQ(asking["busy"], true) << asking.dump();
    EXPECT_EQ(asking["lastExportAt"], nullptr);
    EXPECT_EQ(call("click", {{QStringLiteral("text"), QStringLiteral("Import")}})["matches"], 1);
    EXPECT_TRUE(waitFor([&] { return call("mural")["mural"] == 1; }));
    EXPECT_TRUE(waitFor([&] { return call("backup")["busy"] == false; }));
    EXPECT_EQ(call("errors")["count"], 0);
    quit();
}

TEST_F(AppHooksTest, IdleHidesShownPrivateNotesAndNegativeMinutesMoveNothing) {
    seedPrivateNote();
    launch();
    const Json hidden = call("privacy");
    EXPECT_EQ(hidden["revealed"], false) << hidden.dump();
    // The note is on the board from the start, but masked. The guard is not armed while nothing
    // private is shown.
    EXPECT_EQ(hidden["maskedVisible"], 1);
    EXPECT_EQ(hidden["guardArmed"], false);
    EXPECT_EQ(hidden["authService"], "ScriptedLocalAuth");

    call("key", {{QStringLiteral("key"), QStringLiteral("l")},
                 {QStringLiteral("mods"), QStringLiteral("control,shift")}});
    ASSERT_TRUE(waitFor([&] { return call("privacy")["revealed"] == true; })) << "private notes never showed";
    const Json shown = call("privacy");
    EXPECT_EQ(shown["privateVisible"], 1) << shown.dump();
    EXPECT_EQ(shown["guardArmed"], true);

    const Json backwards = call("idle", {{QStringLiteral("minutes"), QStringLiteral("-10")}});
    EXPECT_EQ(backwards["revealed"], true) << backwards.dump();
    // No hide has been counted under any reason, so time moved backwards neither hid the notes nor
    // registered as an absence.
    EXPECT_EQ(backwards["hides"], Json::object());
    EXPECT_LT(backwards["idleSeconds"].get<int>(), 60);

    // minutos wins over minutes: 1 minute is no absence, 5 are.
    const Json brief = call("idle", {{QStringLiteral("minutos"), QStringLiteral("1")},
                                     {QStringLiteral("minutes"), QStringLiteral("10")}});
    // Had the 10 been used, the notes would be hidden by now, since 5 minutes are enough in the
    // next call.
    EXPECT_EQ(brief["revealed"], true) << brief.dump();
    const Json away = call("idle", {{QStringLiteral("minutes"), QStringLiteral("5")}});
    EXPECT_EQ(away["revealed"], false) << away.dump();
    EXPECT_EQ(away["maskedVisible"], 1);
    // Exactly one hide in total, so the two earlier idle calls added nothing to the count.
    EXPECT_EQ(away["hides"], Json({{"idle", 1}}));
    EXPECT_EQ(away["lastReason"], "idle");
    quit();
}

TEST_F(AppHooksTest, DictationInsertsTheTranscriptAndTheProblemDialogLeadsIntoTheSettings) {
    configureDictation();
    // Replies are queued in the order the test dictates: the first recording gets a transcript,
    // the second a 401.
    speech.enqueue(pebbla::test::FakeSttServer::text(R"({"text":"leite de aveia"})"));
    speech.enqueue(pebbla::test::FakeSttServer::status(401));
    launch();
    call("key",
         {{QStringLiteral("key"), QStringLiteral("n")}, {QStringLiteral("mods"), QStringLiteral("control")}});
    call("type", {{QStringLiteral("field"), QStringLiteral("content")},
                  {QStringLiteral("text"), QStringLiteral("x")}});

    const Json gate = call("gate");
    EXPECT_EQ(gate, Json({{"configured", true}, {"available", true}, {"recorder", "available"}}));
    const Json mic = call("micStatus");
    // Asking for the status makes one microphone channel call itself, so two requests in a row
    // differ by exactly 1. Comparing them avoids relying on how many calls the start of the
    // program made.
    EXPECT_EQ(call("micStatus")["microphoneChannelCalls"].get<int>(),
              mic["microphoneChannelCalls"].get<int>() + 1);

    // Stop is refused with no recording under way, just as a second start is refused below during
    // one. Leaving out the action starts a recording.
    EXPECT_FALSE(refusal("dictate", {{QStringLiteral("action"), QStringLiteral("stop")}}).empty());
    const Json started = call("dictate", {});
    EXPECT_EQ(started["session"]["phase"], "recording") << started.dump();
    EXPECT_EQ(started["ports"]["recorder"], "pebbla::dictation::ScriptedDictationRecorder");
    EXPECT_EQ(started["counters"]["devDictation"]["starts"], 1);
    EXPECT_FALSE(refusal("dictate", {{QStringLiteral("action"), QStringLiteral("start")}}).empty());
    call("dictate", {{QStringLiteral("action"), QStringLiteral("stop")}});
    ASSERT_TRUE(waitFor([&] { return call("dictation")["session"].is_null(); }));
    const Json done = call("dictation");
    // The typed x is 1 character, the space put before the transcript 1, and the transcript 14,
    // which makes 16.
    EXPECT_EQ(done["editor"]["contentLength"], 16) << done.dump();  // "x leite de aveia"
    EXPECT_EQ(speech.requests().size(), 1);

    // A refused key: the problem dialog's action opens the settings, where the theme is changed.
    call("dictate", {});
    call("dictate", {{QStringLiteral("action"), QStringLiteral("stop")}});
    // The backup hook's dialog list also shows dialogs that have nothing to do with backups, here
    // the dictation problem.
    ASSERT_TRUE(waitFor([&] { return call("backup")["dialogs"].size() == 1; })) << "no problem dialog";
    call("click", {{QStringLiteral("text"), QStringLiteral("Review providers")}});
    ASSERT_TRUE(waitFor([&] { return call("settings")["open"] == true; })) << "the settings never opened";
    EXPECT_EQ(call("settings")["selected"], "dictation");
    call("click", {{QStringLiteral("key"), QStringLiteral("VhSettingsLayout appearance")}});
    ASSERT_TRUE(waitFor([&] { return call("settings")["selected"] == "appearance"; }));
    EXPECT_EQ(call("choose", {{QStringLiteral("key"), QStringLiteral("settings-theme")},
                              {QStringLiteral("value"), QStringLiteral("dark")}})["chosen"],
              "BqThemeMode.dark");
    const Json draft = call("settings");
    EXPECT_EQ(draft["draft"]["theme"], "BqThemeMode.dark") << draft.dump();
    EXPECT_EQ(draft["update"], true);
    // Choosing a theme changes only the draft. The running app keeps its old theme until the
    // update button is clicked.
    EXPECT_NE(draft["app"]["theme"], "BqThemeMode.dark");
    call("click", {{QStringLiteral("key"), QStringLiteral("settings-update")}});
    EXPECT_TRUE(waitFor([&] { return call("settings")["app"]["theme"] == "BqThemeMode.dark"; }));

    // The data section's import takes the picked file from the open dialog.
    ASSERT_TRUE(writeFile(fixtures() + QStringLiteral("/two.json"),
                          backupWith("33333333333333333333333333333333", "Picked")));
    // The file has to be picked before the import click, which then uses it in place of a person's
    // choice.
    EXPECT_EQ(call("pick", {{QStringLiteral("path"), fixtures() + QStringLiteral("/two.json")}})["next"],
              true);
    call("click", {{QStringLiteral("key"), QStringLiteral("VhSettingsLayout data")}});
    call("click", {{QStringLiteral("key"), QStringLiteral("settings-data-import")}});
    ASSERT_TRUE(waitFor([&] { return call("backup")["dialogs"].size() == 1; })) << "no import question";
    // The data page's own "Import" comes first in the tree; the question's button is the second.
    EXPECT_EQ(call("click", {{QStringLiteral("text"), QStringLiteral("Import")},
                             {QStringLiteral("index"), QStringLiteral("1")}})["matches"],
              2);
    // Two notes: the one typed and dictated into above, and the imported one.
    EXPECT_TRUE(waitFor([&] { return call("mural")["mural"] == 2; }));

    EXPECT_EQ(call("pop")["popped"], true);
    EXPECT_TRUE(waitFor([&] { return call("settings")["open"] == false; }));
    // With the settings closed, a further pop is refused.
    EXPECT_FALSE(refusal("pop", {}).empty());
    quit();
}

}  // namespace
}  // namespace pebbla::devhooks::test
