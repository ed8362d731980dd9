// pebbla-test-server: the local account and sync server for multi-process test runs.
//   pebbla-test-server [--port N] [--print-endpoint] [--state FILE]

#include "platform/runtime/boundary.h"
#include "tests/sync_server/sync_test_server.h"

#include <QCoreApplication>
#include <QTimer>

#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <exception>
#include <iostream>

// Exits with 2 for bad arguments and with 1 when the parent is already gone or the server fails to
// start; otherwise runs the event loop until it quits.
int main(int argc, char** argv) {
    // The server ends with the process that started it, so a crashed test never leaves it listening.
    const pid_t parent = getppid();
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The parent may have died before prctl took effect, and then no signal would come; a changed
    // parent id reveals it.
    if (getppid() != parent) return 1;

    QCoreApplication app(argc, argv);
    pebbla::test::syncserver::SyncTestServerOptions options;
    bool printEndpoint = false;
    const QStringList args = QCoreApplication::arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--print-endpoint")) {
            printEndpoint = true;
        } else if (arg == QLatin1String("--port") && i + 1 < args.size()) {
            bool ok = false;
            const uint port = args[++i].toUInt(&ok);
            // Checked before the cast, because 65536 would wrap to 0 in a quint16.
            if (!ok || port > 65535) {
                std::cerr << "pebbla-test-server: --port takes a number from 0 to 65535\n";
                return 2;
            }
            options.port = static_cast<quint16>(port);
        } else if (arg == QLatin1String("--state") && i + 1 < args.size()) {
            options.statePath = args[++i];
        } else {
            // Also reached when --port or --state is the last argument, with no value after it.
            std::cerr << "usage: pebbla-test-server [--port N] [--print-endpoint] [--state FILE]\n";
            return 2;
        }
    }

    pebbla::test::syncserver::SyncTestServer server(options);
    try {
        server.start();
    } catch (const std::exception& error) {
        std::cerr << "pebbla-test-server: " << error.what() << "\n";
        return 1;
    }
    // Written once start() has returned, and std::endl flushes it, so a process reading a pipe
    // gets the line before the event loop takes over.
    if (printEndpoint) {
        pebbla::test::syncserver::Json line = pebbla::test::syncserver::Json::object();
        line["url"] = server.url().toString().toStdString();
        line["admin_token"] = server.adminToken();
        std::cout << line.dump() << std::endl;
    }

    // Polls beside the death signal: once a second, a parent id that differs from the first means
    // the process was handed to another parent.
    QTimer parentWatch;
    QObject::connect(&parentWatch, &QTimer::timeout, &app, [parent] {
        pebbla::runtime::runGuarded(pebbla::runtime::area::servidorDeTeste, u"processo pai", [parent] {
            if (getppid() != parent) QCoreApplication::quit();
        });
    });
    parentWatch.start(1000);
    return app.exec();
}
