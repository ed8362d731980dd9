#include "data/note_store.h"
#include "data/notes_database.h"
#include "data/repositories.h"
#include "data/sync/change_recorder.h"
#include "data/sync/hlc.h"
#include "devhooks/dev_client.h"
#include "devhooks/dev_transport.h"
#include "platform/runtime/clock.h"
#include "tests/support/fake_time.h"
#include "tests/support/temp_xdg.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <memory>

namespace pebbla::devhooks {
namespace {

using namespace std::chrono_literals;
using test::runTask;
using Json = nlohmann::ordered_json;

template <typename F>
bool waitFor(F done, int ms = 30000) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < ms) QTest::qWait(20);
    return done();
}

// One developer build in its own folder; every start is a new process of the real program.
class DevBuildTest : public ::testing::Test {
  protected:
    QString devHome() const { return test::TempXdg::current().root() + QStringLiteral("/devhome"); }
    QString dataFolder() const { return devHome() + QStringLiteral("/data/Pebbla/dev"); }

    void launch() {
        QFile::remove(endpointFilePath(dataFolder()));
        process = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PEBBLA_DEV_HOME"), devHome());
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QStringLiteral(PEBBLA_BINARY), {});
        ASSERT_TRUE(process->waitForStarted(10000));
        ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(endpointFilePath(dataFolder())); }))
            << "the harness never wrote its endpoint";
        client = std::make_unique<DevClient>();
        ASSERT_TRUE(runTask(client->openFolder(dataFolder(), 10s)));
        ASSERT_TRUE(waitFor([&] { return call("mural").value("loaded", false); }))
            << "the board never loaded";
    }

    Json call(const char* name, std::map<QString, QString> params = {}) {
        const Json reply = runTask(
            client->call(QStringLiteral("ext.pebbla.dev.") + QString::fromLatin1(name), std::move(params)));
        return reply.contains("result") ? reply["result"] : Json::object();
    }
    Json raw(const char* name, std::map<QString, QString> params = {}) {
        return runTask(
            client->call(QStringLiteral("ext.pebbla.dev.") + QString::fromLatin1(name), std::move(params)));
    }

    // Notes written into the developer build's database before it starts, as another run left them.
    void seedNotes(int count) {
        const QString folder = devHome() + QStringLiteral("/data/Pebbla");
        ASSERT_TRUE(QDir().mkpath(folder));
        data::NotesDatabase database(folder + QStringLiteral("/pebbla.sqlite"));
        data::HybridLogicalClock hlc(runtime::systemClock());
        data::OutboxChangeRecorder recorder(hlc, runtime::systemClock());
        data::NoteStore store(database, runtime::systemClock(), recorder);
        data::NoteRepository notes(store);
        const qint64 now = runtime::systemClock().nowSeconds();
        runTask(database.run([&](data::Connection& c) {
            data::runInTransaction(c, [&] {
                for (int i = 0; i < count; ++i) {
                    data::NoteDraft draft{QStringLiteral("Nota ") + QString::number(i),
                                          QStringLiteral("texto"),
                                          data::PostItColor(),
                                          {},
                                          false,
                                          false};
                    notes.createNote(c, draft, now);
                }
            });
        }));
        database.shutDown();
    }

    bool waitExit(int ms = 30000) {
        if (!process) return true;
        const bool ended = process->state() == QProcess::NotRunning || process->waitForFinished(ms);
        client.reset();
        return ended;
    }

    void TearDown() override {
        client.reset();
        if (process && process->state() != QProcess::NotRunning) {
            process->kill();
            process->waitForFinished(5000);
        }
    }

    std::unique_ptr<QProcess> process;
    std::unique_ptr<DevClient> client;
};

TEST_F(DevBuildTest, AnEditSurvivesQuitAndRelaunchAndCaptureWritesAPicture) {
    launch();
    const Json empty = call("mural");
    EXPECT_EQ(empty["mural"], 0);
    // The keys come in the board state's own order, which a sorting encoder would lose.
    std::vector<std::string> keys;
    for (const auto& [k, v] : empty.items()) keys.push_back(k);
    ASSERT_EQ(keys.size(), 18u);
    EXPECT_EQ(keys.front(), "loaded");
    EXPECT_EQ(keys.back(), "firstUids");
    const Json key = call("key", {{QStringLiteral("key"), QStringLiteral("n")},
                                  {QStringLiteral("mods"), QStringLiteral(" control")}});
    EXPECT_EQ(key.value("handled", false), true) << key.dump();
    const Json typed = call("type", {{QStringLiteral("field"), QStringLiteral("title")},
                                     {QStringLiteral("text"), QStringLiteral("Lista de compras")}});
    EXPECT_EQ(typed.value("typed", 0), 16) << typed.dump();

    const Json shot = call("capture", {{QStringLiteral("name"), QStringLiteral("quadro/1 a")}});
    EXPECT_GT(shot.value("width", 0), 0) << shot.dump();
    const QImage image(dataFolder() + QStringLiteral("/captures/quadro_1_a.png"));
    EXPECT_FALSE(image.isNull());

    EXPECT_EQ(call("quit").value("quit", false), true);
    ASSERT_TRUE(waitExit());
    EXPECT_EQ(process->exitCode(), 0);

    QFile log(dataFolder() + QStringLiteral("/flushers.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString lines = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(lines.contains(QStringLiteral(" comando: quit\n"))) << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral(" gravou (visível=true)\n"))) << lines.toStdString();

    launch();
    const Json board = call("mural");
    EXPECT_EQ(board["mural"], 1) << board.dump();
}

TEST_F(DevBuildTest, BulkTrashOf201NotesIsUndoneWhole) {
    seedNotes(201);
    launch();
    EXPECT_EQ(call("mural")["mural"], 201);
    const Json selected = call("select", {{QStringLiteral("all"), QStringLiteral("true")}});
    EXPECT_EQ(selected["selected"], 201) << selected.dump();
    const Json trashed = call("act", {{QStringLiteral("name"), QStringLiteral("trash")}});
    EXPECT_EQ(trashed["mural"], 0) << trashed.dump();
    EXPECT_EQ(trashed["trash"], 201);
    EXPECT_EQ(trashed["undo"], true);
    const Json undone = call("act", {{QStringLiteral("name"), QStringLiteral("undo")}});
    EXPECT_EQ(undone["mural"], 201) << undone.dump();
    EXPECT_EQ(undone["trash"], 0);
    EXPECT_EQ(undone["undo"], false);
    call("quit");
    ASSERT_TRUE(waitExit());
}

TEST_F(DevBuildTest, ASigtermRightAfterTypingStillSaves) {
    launch();
    call("key",
         {{QStringLiteral("key"), QStringLiteral("n")}, {QStringLiteral("mods"), QStringLiteral("control")}});
    call("type", {{QStringLiteral("field"), QStringLiteral("content")},
                  {QStringLiteral("text"), QStringLiteral("leite de aveia")}});
    ::kill(static_cast<pid_t>(process->processId()), SIGTERM);
    ASSERT_TRUE(waitExit());
    launch();
    EXPECT_EQ(call("mural")["mural"], 1);
}

TEST_F(DevBuildTest, RefusesMalformedParamsAndUnknownKeys) {
    launch();
    const Json unknownKey = raw("key", {{QStringLiteral("key"), QStringLiteral("Z")}});
    EXPECT_EQ(unknownKey["error"]["message"], "tecla desconhecida");
    const Json badParams = runTask(client->sendRaw(
        QStringLiteral(R"({"jsonrpc":"2.0","id":9,"method":"ext.pebbla.dev.mural","params":{"x":1}})")));
    EXPECT_EQ(badParams["error"]["code"], -32602);
    const Json noEditor = raw("typeExit", {{QStringLiteral("text"), QStringLiteral("x")},
                                           {QStringLiteral("exit"), QStringLiteral("open:abc")}});
    EXPECT_TRUE(noEditor.contains("error")) << noEditor.dump();
    DevClient page(QStringLiteral("http://example.com"));
    EXPECT_FALSE(runTask(page.openFolder(dataFolder(), 5s)));
    call("quit");
    waitExit();
}

TEST_F(DevBuildTest, DevctlDrivesTheRunningBuild) {
    launch();
    QProcess devctl;
    devctl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    devctl.start(QStringLiteral(PEBBLA_DEVCTL),
                 {QStringLiteral("--folder"), dataFolder(), QStringLiteral("window")});
    ASSERT_TRUE(devctl.waitForFinished(30000));
    EXPECT_EQ(devctl.exitCode(), 0);
    const Json window = Json::parse(devctl.readAllStandardOutput().toStdString());
    EXPECT_EQ(window.value("visible", false), true) << window.dump();
    EXPECT_EQ(window.value("title", std::string()), "Pebbla");
    call("quit");
    waitExit();
}

}  // namespace
}  // namespace pebbla::devhooks
