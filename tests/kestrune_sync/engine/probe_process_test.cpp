// Two probe processes and the test-server process converge, also across a restart of the server from its
// state file.

#include "kestrune_sync/json.h"
#include "tests/kestrune_sync/engine/test_account.h"
#include "tests/support/temp_xdg.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include <memory>

using pebbla::sync::Json;

namespace {

// One JSON line per command, in order.
class ProbeProcess {
  public:
    // Starts the probe and returns only once the process runs. Its error channel is forwarded, so
    // what the probe logs appears in the test's own output and never mixes with the answers read
    // from standard output.
    ProbeProcess(const QString& server, const QString& dataDir, const QString& seedFile) {
        process_.setProgram(QStringLiteral(PEBBLA_SYNC_PROBE_PATH));
        process_.setArguments({QStringLiteral("--server"), server, QStringLiteral("--data"), dataDir,
                               QStringLiteral("--seed-file"), seedFile});
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        if (!process_.waitForStarted(10000)) throw std::runtime_error("probe did not start");
    }
    ~ProbeProcess() {
        // Asks for a normal end first, and kills the probe only if it has not ended within ten
        // seconds. A probe that has already ended is left alone.
        if (process_.state() == QProcess::Running) {
            process_.write("quit\n");
            if (!process_.waitForFinished(10000)) process_.kill();
        }
    }
    // Sends one line and blocks until the answer line is there. Exactly one line is read per call,
    // so a command that answered with none would run into the timeout, and one that answered with
    // two would shift the later answers.
    Json command(const QString& line) {
        process_.write(line.toUtf8() + '\n');
        // waitForReadyRead can return with only part of a line, so the loop asks for a whole line
        // again after each piece. The 30 s limit holds for each wait, not for the whole answer.
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(30000)) throw std::runtime_error("probe gave no answer");
        }
        const QByteArray answer = process_.readLine();
        return Json::parse(answer.constData(), answer.constData() + answer.size());
    }

  private:
    QProcess process_;
};

class ServerProcess {
  public:
    // The server prints its endpoint as the first line, and the constructor waits for it, so the
    // object exists only when the address is known. With the default port 0 the port has to be
    // taken from that line.
    explicit ServerProcess(const QString& stateFile, quint16 port = 0) {
        process_.setProgram(QStringLiteral(PEBBLA_TEST_SERVER_PATH));
        process_.setArguments({QStringLiteral("--port"), QString::number(port),
                               QStringLiteral("--print-endpoint"), QStringLiteral("--state"), stateFile});
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(10000)) throw std::runtime_error("server did not start");
        const QByteArray line = process_.readLine();
        endpoint = Json::parse(line.constData(), line.constData() + line.size());
    }
    ~ServerProcess() { kill(); }
    // Ends the server without any request to shut down, so a restart can rely only on what the
    // state file already holds. Waiting for the end matters because the next server needs the same
    // port. A second call, such as the one from the destructor, returns at once.
    void kill() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished(10000);
    }
    QUrl url() const { return QUrl(QString::fromStdString(endpoint["url"].get<std::string>())); }
    Json endpoint;

  private:
    QProcess process_;
};

QString writeSeed(const QString& path, const Json& seed) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("seed file");
    // The permissions are narrowed before the refresh token is written, so the token is never in a
    // file with wider access.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QByteArray::fromStdString(seed.dump())
                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    return path;
}

// (uid -> title, content, deleted, hlc) of a dump.
Json notesOf(const Json& dump) {
    // at() throws when the dump has no "notes", while operator[] on a const Json must not be used
    // with a missing key.
    return dump.at("notes");
}

}  // namespace

TEST(SyncProbes, TwoProcessesConvergeAlsoAcrossAServerRestart) {
    const QString root = pebbla::test::TempXdg::current().dataHome() + QStringLiteral("/probes");
    QDir().mkpath(root);
    const QString state = root + QStringLiteral("/server-state.json");
    auto server = std::make_unique<ServerProcess>(state);
    // Kept for the whole test: both probes are started with this address, so the second server has
    // to come up on the same port.
    const QUrl url = server->url();

    std::vector<QString> seeds;
    for (const char* device : {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"}) {
        // Only admin() is used here. The account itself stays signed out and ends with each pass
        // of the loop.
        pebbla::test::TestSyncAccount admin(url, server->endpoint["admin_token"].get<std::string>(),
                                            QString::fromLatin1(device));
        const Json minted =
            admin.admin("POST", QStringLiteral("mint"), Json{{"user_id", "user-1"}, {"device_id", device}});
        const Json seed{
            {"device_id", device}, {"user_id", "user-1"}, {"refresh_token", minted["refresh_token"]}};
        seeds.push_back(
            writeSeed(root + QStringLiteral("/seed-") + QString::fromLatin1(device).left(1), seed));
    }
    ProbeProcess a(url.toString(), root + QStringLiteral("/a"), seeds[0]);
    ProbeProcess b(url.toString(), root + QStringLiteral("/b"), seeds[1]);

    // Two rounds are needed because a goes first: what b uploads in round one can reach a only
    // when a syncs in round two.
    const auto syncBoth = [&] {
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(a.command(QStringLiteral("sync"))["state"], "idle");
            EXPECT_EQ(b.command(QStringLiteral("sync"))["state"], "idle");
        }
    };

    // The tab parts the title from the content, so a title may hold spaces. The answer names the
    // new note's uid.
    const std::string first = a.command(QStringLiteral("create Groceries\tmilk"))["uid"].get<std::string>();
    const std::string second = b.command(QStringLiteral("create Ideas\tmany"))["uid"].get<std::string>();
    syncBoth();
    // Each probe now changes the note that the other one created, which works only if the first
    // sync carried both notes across.
    b.command(QStringLiteral("edit ") + QString::fromStdString(first) +
              QStringLiteral(" Groceries\tmilk, eggs"));
    a.command(QStringLiteral("trash ") + QString::fromStdString(second));
    syncBoth();
    Json dumpA = a.command(QStringLiteral("dump"));
    EXPECT_EQ(notesOf(dumpA), notesOf(b.command(QStringLiteral("dump"))));
    // The trashed note still counts, so the size stays 2. The check stops the test here on
    // failure, since the next one picks a note by its position.
    ASSERT_EQ(notesOf(dumpA).size(), 2u);
    // The dump is expected in uid order: if first is "b1" and second "a1", the edited note stands
    // at index 1.
    EXPECT_EQ(notesOf(dumpA)[first < second ? 0 : 1]["content"], "milk, eggs");

    // The server goes away in the middle and comes back from its state file on the same port.
    server->kill();
    const std::string third = a.command(QStringLiteral("create Offline\tnote"))["uid"].get<std::string>();
    EXPECT_EQ(a.command(QStringLiteral("sync"))["state"], "offline");
    // make_unique starts the new server before the assignment destroys the old object, so without
    // the kill() above both would want the same port.
    server = std::make_unique<ServerProcess>(state, static_cast<quint16>(url.port()));
    b.command(QStringLiteral("edit ") + QString::fromStdString(first) + QStringLiteral(" Groceries\tbread"));
    syncBoth();
    dumpA = a.command(QStringLiteral("dump"));
    EXPECT_EQ(notesOf(dumpA), notesOf(b.command(QStringLiteral("dump"))));
    // The three are the edited note, the trashed one and the one created while the server was
    // away.
    EXPECT_EQ(notesOf(dumpA).size(), 3u);
    (void)third;
}
