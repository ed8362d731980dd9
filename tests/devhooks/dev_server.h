#pragma once

// The sync test server as a process of its own for tests that drive real programs, and the developer
// seeds it mints.

#include "kestrune_sync/json.h"
#include "tests/kestrune_sync/engine/test_account.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUrl>

#include <stdexcept>
#include <string>

namespace pebbla::devhooks::test {

// The test server as its own process, on a free port of 127.0.0.1.
class ServerProcess {
  public:
    ServerProcess() {
        process_.setProgram(QStringLiteral(PEBBLA_TEST_SERVER_PATH));
        process_.setArguments(
            {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--print-endpoint")});
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(10000)) throw std::runtime_error("the test server did not start");
        const QByteArray line = process_.readLine();
        endpoint_ = sync::Json::parse(line.constData(), line.constData() + line.size());
    }
    ~ServerProcess() {
        process_.kill();
        process_.waitForFinished(10000);
    }
    QUrl url() const { return QUrl(QString::fromStdString(endpoint_["url"].get<std::string>())); }
    std::string adminToken() const { return endpoint_["admin_token"].get<std::string>(); }

  private:
    QProcess process_;
    sync::Json endpoint_;
};

// A developer seed for (user, device) with a session the server minted; the file only its owner reads.
inline QString mintSeed(const ServerProcess& server, const QString& folder, const QString& userId,
                        const QString& deviceId) {
    pebbla::test::TestSyncAccount admin(server.url(), server.adminToken(), deviceId);
    const sync::Json minted =
        admin.admin("POST", QStringLiteral("mint"),
                    sync::Json{{"user_id", userId.toStdString()}, {"device_id", deviceId.toStdString()}});
    const sync::Json seed{{"device_id", deviceId.toStdString()},
                          {"user_id", userId.toStdString()},
                          {"refresh_token", minted["refresh_token"]},
                          {"name", "Ana"}};
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/seed");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("the seed file cannot be written");
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(QByteArray::fromStdString(seed.dump())
                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    return path;
}

}  // namespace pebbla::devhooks::test
