#pragma once

// One developer build of the real program in a folder of its own, driven only through the harness's
// transport, as an automation script drives it.

#include "devhooks/dev_client.h"
#include "devhooks/dev_transport.h"
#include "tests/support/fake_time.h"
#include "tests/support/temp_xdg.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace pebbla::devhooks::test {

using Json = nlohmann::ordered_json;
using Params = std::map<QString, QString>;

// Polls `done` on the event loop until it holds or `ms` pass; its last answer.
template <typename F>
bool waitFor(F done, int ms = 30000) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < ms) QTest::qWait(50);
    return done();
}

class DevApp {
  public:
    // `home` holds the build's data, config, cache and runtime folders; `environment` adds to (or
    // overrides) what the program gets besides them.
    explicit DevApp(QString home, std::map<QString, QString> environment = {})
        : home_(QDir(home).absolutePath()), environment_(std::move(environment)) {}
    ~DevApp() { kill(); }
    DevApp(const DevApp&) = delete;
    DevApp& operator=(const DevApp&) = delete;

    QString dataFolder() const { return home_ + QStringLiteral("/data/Pebbla/dev"); }
    QString databasePath() const { return home_ + QStringLiteral("/data/Pebbla/pebbla.sqlite"); }
    QProcess* process() const { return process_.get(); }
    DevClient* client() const { return client_.get(); }

    // Starts the program and connects; true once the board has loaded.
    bool start(int ms = 60000) {
        QFile::remove(endpointFilePath(dataFolder()));
        const QString runtime = home_ + QStringLiteral("/runtime");
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PEBBLA_DEV_HOME"), home_);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        for (const auto& [name, value] : environment_) env.insert(name, value);
        process_ = std::make_unique<QProcess>();
        process_->setProcessEnvironment(env);
        process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_->start(QStringLiteral(PEBBLA_BINARY), {});
        if (!process_->waitForStarted(10000)) return false;
        // A program that ends on the way (a refused seed) ends the wait at once.
        if (!waitFor([&] { return QFileInfo::exists(endpointFilePath(dataFolder())) || !running(); }, ms) ||
            !running())
            return false;
        client_ = std::make_unique<DevClient>();
        if (!pebbla::test::runTask(client_->openFolder(dataFolder(), std::chrono::seconds(10)))) return false;
        return waitFor([&] { return call("mural").value("loaded", false); }, ms);
    }

    // The whole reply object ("result" or "error") of the extension with that short name.
    Json raw(const QString& name, Params params = {}) {
        if (!client_) return Json::object();
        return pebbla::test::runTask(
            client_->call(QStringLiteral("ext.pebbla.dev.") + name, std::move(params)));
    }
    // The result of the extension, or an empty object for an error.
    Json call(const QString& name, Params params = {}) {
        const Json reply = raw(name, std::move(params));
        return reply.contains("result") ? reply["result"] : Json::object();
    }
    Json callMethod(const QString& method) {
        if (!client_) return Json::object();
        return pebbla::test::runTask(client_->call(method));
    }

    bool running() const { return process_ && process_->state() != QProcess::NotRunning; }

    // Waits for the program to end by itself.
    bool waitExit(int ms = 30000) {
        if (!process_) return true;
        const bool ended = process_->state() == QProcess::NotRunning || process_->waitForFinished(ms);
        client_.reset();
        return ended;
    }

    void kill() {
        client_.reset();
        if (process_ && process_->state() != QProcess::NotRunning) {
            process_->kill();
            process_->waitForFinished(5000);
        }
    }

  private:
    QString home_;
    std::map<QString, QString> environment_;
    std::unique_ptr<QProcess> process_;
    std::unique_ptr<DevClient> client_;
};

// A test around one developer build in the test's own folder, started with a fixtures folder the file
// hooks may read from; each launch is a new process of the real program.
class DevAppTest : public ::testing::Test {
  protected:
    static QString root() { return pebbla::test::TempXdg::current().root(); }
    QString devHome() const { return root() + QStringLiteral("/devhome"); }
    QString dataFolder() const { return devHome() + QStringLiteral("/data/Pebbla/dev"); }
    QString fixtures() const { return root() + QStringLiteral("/fixtures"); }

    // `environment` adds to the fixtures folder.
    void launch(Params environment = {}) {
        environment.emplace(QStringLiteral("PEBBLA_DEV_FIXTURES"), fixtures());
        app = std::make_unique<DevApp>(devHome(), std::move(environment));
        ASSERT_TRUE(app->start()) << "the developer build never became ready";
    }
    Json raw(const char* name, Params params = {}) {
        return app->raw(QString::fromLatin1(name), std::move(params));
    }
    // The program ends before anything it talks to (the servers a test holds) goes.
    void TearDown() override { app.reset(); }

    std::unique_ptr<DevApp> app;
};

// A new note with a title, typed as a person would, saved and left open in the editor; its uid (empty
// when it never saved).
// The keys of the account hook's state reply, in their order.
inline const std::vector<std::string> kAccountStateKeys = {"signedIn",
                                                           "provider",
                                                           "syncState",
                                                           "realtime",
                                                           "pending",
                                                           "started",
                                                           "cursorZero",
                                                           "firstPullActive",
                                                           "firstPulls",
                                                           "signInDialogOpen",
                                                           "notes",
                                                           "trash",
                                                           "private",
                                                           "pinned",
                                                           "noteTombstones",
                                                           "tags",
                                                           "devices",
                                                           "desktops",
                                                           "thisComputerListed",
                                                           "readOnly",
                                                           "refusedWrites"};

inline std::string createSavedNote(DevApp& app, const QString& title) {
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

}  // namespace pebbla::devhooks::test
