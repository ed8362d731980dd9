// pebbla-devctl NAME [key=value ...]: calls one extension of a running developer build and prints its
// JSON-RPC reply. NAME without a dot is taken as "ext.pebbla.dev.NAME". The endpoint comes from
// --folder DATA_FOLDER (the developer data folder) or the PEBBLA_DEV_FOLDER environment variable.
#include "devhooks/dev_client.h"
#include "devhooks/dev_extensions.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log_areas.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <map>

namespace {

QCoro::Task<int> run(QString folder, QString method, std::map<QString, QString> params) {
    pebbla::devhooks::DevClient client;
    auto opening = client.openFolder(folder);
    if (!(co_await std::move(opening))) {
        std::fprintf(stderr, "pebbla-devctl: no developer build answers for %s\n", qPrintable(folder));
        co_return 2;
    }
    auto calling = client.call(method, params);
    const nlohmann::ordered_json reply = co_await std::move(calling);
    std::printf("%s\n", reply.contains("result") ? reply["result"].dump(2).c_str() : reply.dump(2).c_str());
    co_return reply.contains("result") ? 0 : 1;
}

// A plain function, not a capturing lambda: a coroutine's frame keeps its parameters, never a lambda's.
QCoro::Task<void> runAndExit(QString folder, QString method, std::map<QString, QString> params, int* code,
                             bool* done) {
    auto running = run(folder, method, params);
    *code = co_await std::move(running);
    *done = true;
    QCoreApplication::exit(0);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString folder = qEnvironmentVariable("PEBBLA_DEV_FOLDER");
    if (args.size() >= 2 && args.front() == QStringLiteral("--folder")) {
        folder = args.at(1);
        args = args.mid(2);
    }
    if (args.isEmpty() || folder.isEmpty()) {
        std::fprintf(stderr, "usage: pebbla-devctl [--folder DATA_FOLDER] NAME [key=value ...]\n");
        return 64;
    }
    QString method = args.takeFirst();
    if (!method.contains(QLatin1Char('.')))
        method = QString::fromLatin1(pebbla::devhooks::kExtensionPrefix) + method;
    std::map<QString, QString> params;
    for (const QString& arg : args) {
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        if (eq <= 0) {
            std::fprintf(stderr, "pebbla-devctl: parameters are key=value\n");
            return 64;
        }
        params[arg.left(eq)] = arg.mid(eq + 1);
    }
    int code = 1;
    bool done = false;
    auto started = runAndExit(folder, method, params, &code, &done);
    // Without an endpoint the call ends before the event loop starts, where exit() would be lost.
    if (done) return code;
    QTimer::singleShot(120000, &app,
                       pebbla::runtime::guarded(pebbla::runtime::area::prova, u"prazo do devctl",
                                                [] { QCoreApplication::exit(0); }));
    app.exec();
    return code;
}
