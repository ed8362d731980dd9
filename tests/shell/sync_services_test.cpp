// The app's registry with the real account service and sync engine, pointed at the in-process test server:
// a developer build signed in by its seed starts its engine from the start-up fronts and syncs a note.

#include "data/notes_database.h"
#include "data/repositories.h"
#include "data/use_cases.h"
#include "kestrune_sync/engine/sync_fronts.h"
#include "platform/embedding/messenger.h"
#include "shell/service_modules.h"
#include "shell/startup_services.h"
#include "tests/kestrune_sync/engine/test_account.h"
#include "tests/support/fake_time.h"
#include "tests/sync_server/sync_test_server.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>
#include <QWidget>

using namespace pebbla;
using sync::Json;

// Follows one account end to end: the server mints a token, a seed file carries it into the app,
// the engine starts from it, and a note created locally is looked up in the server's own log.
TEST(SyncServices, ASeededDeveloperBuildStartsItsEngineAndSyncsANote) {
    // Declared first and so destroyed last, after the registry whose services talk to it.
    test::syncserver::SyncTestServer server;
    server.start();
    // The same device id and user go into the mint call and the seed, so the token is used by the
    // device it was minted for.
    const QString device = QStringLiteral("dddddddddddddddddddddddddddddddd");
    test::TestSyncAccount admin(server.url(), server.adminToken(), device);
    const Json minted = admin.admin("POST", QStringLiteral("mint"),
                                    Json{{"user_id", "user-9"}, {"device_id", device.toStdString()}});
    // The process id keeps test runs that go on at the same time from sharing a seed file.
    const QString seedPath = QDir::tempPath() + QStringLiteral("/pebbla-seed-") +
                             QString::number(QCoreApplication::applicationPid());
    {
        // The inner scope closes the file, which flushes it before the start-up step reads it.
        QFile seed(seedPath);
        ASSERT_TRUE(seed.open(QIODevice::WriteOnly));
        // Narrowed to the owner before the token is written, not after.
        seed.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const Json body{{"device_id", device.toStdString()},
                        {"user_id", "user-9"},
                        {"refresh_token", minted["refresh_token"]}};
        // The seed is JSON text wrapped in URL-safe base64.
        seed.write(QByteArray::fromStdString(body.dump()).toBase64(QByteArray::Base64UrlEncoding));
    }
    // Both variables are set before the registry exists, so it makes no difference when a service
    // reads them.
    qputenv("PEBBLA_DEV_SEED_FILE", QFile::encodeName(seedPath));
    // The server is a setting: this run's is the local test server.
    qputenv("PEBBLA_SERVER_BASE_URL", server.url().toString().toUtf8());

    QWidget window;
    embedding::MessengerPair link;
    shell::ServiceRegistry registry;
    shell::configureServices(registry, {&window, &link.app});
    shell::registerStartupServices(registry);
    // The start-up step that plants the seed; the second start of the same seed plants nothing.
    EXPECT_TRUE(test::runTask(shell::plantDeveloperSeed(registry)));
    EXPECT_FALSE(test::runTask(shell::plantDeveloperSeed(registry)));
    auto coordinator = registry.resolve<kestrune_sync::SyncCoordinator>();
    registry.resolve<kestrune_sync::FirstPullGuard>()->start();
    coordinator->startOnce();
    // An assertion, because the next line dereferences the engine.
    ASSERT_NE(coordinator->engine(), nullptr);
    sync::SyncController& controller = coordinator->engine()->controller();
    // This wait runs on real time, as real sockets are involved. It turns the event loop for up to
    // 10 seconds and asks for both conditions, because idle alone does not say that the engine has
    // started.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return coordinator->engineStarted() && controller.status().state == sync::SyncState::idle; },
        10000))
        << controller.status().toString().toStdString();

    auto notes = registry.resolve<data::NoteRepository>();
    const qint64 now = registry.resolve<runtime::Clock>()->nowSeconds();
    // The job runs on the database thread; capturing locals by reference works because runTask
    // waits for its result.
    const qint64 id = test::runTask(registry.resolve<data::NotesDatabase>()->run([&](data::Connection& c) {
        const data::NoteDraft draft{
            QStringLiteral("From the app"), {}, data::PostItColor(), {}, false, false};
        // The transaction makes everything createNote writes land together or not at all.
        return data::runInTransaction(c, [&] { return notes->createNote(c, draft, now); });
    }));
    EXPECT_GT(id, 0);
    test::runTask(controller.requestSync());
    // An empty queue is not enough: the pass that emptied it may still be running.
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller.status().pending == 0 && !controller.passRunning(); },
                                10000));
    // Asks the server rather than the app, and expects exactly one change, so a note sent twice
    // would fail here.
    const Json log = admin.admin("GET", QStringLiteral("log?user_id=user-9"))["changes"];
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["payload"]["title"], "From the app");

    // Stopped while the services behind the socket still exist; shutdown comes last.
    controller.socket().stop();
    QFile::remove(seedPath);
    // The environment belongs to the whole process, so later tests must not inherit the seed path
    // or this server.
    qunsetenv("PEBBLA_DEV_SEED_FILE");
    qunsetenv("PEBBLA_SERVER_BASE_URL");
    shell::shutDownServices(registry);
}
