#pragma once

#include "platform/vault/secret_vault.h"
#include "shell/service_modules.h"
#include "shell/service_registry.h"
#include "shell/startup_services.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QString>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace pebbla::test {

// Runs the event loop until `done` holds: real processes and sockets need real events. Waits for events,
// never for a fixed time; fails after 10 s.
inline bool waitUntil(const std::function<bool()>& done) {
    if (done()) return true;
    const QDeadlineTimer deadline(10000);
    QEventLoop loop;
    QTimer look;
    look.setInterval(5);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired()) loop.quit();
    });
    look.start();
    loop.exec();
    return done();
}

// The secret vault in memory; counts its reads.
class MemoryVault final : public platform::SecretVault {
  public:
    QCoro::Task<std::optional<QString>> read(QString key) override {
        ++reads;
        const auto found = values.find(key);
        if (found == values.end()) co_return std::nullopt;
        // A copy first: GCC 12 moves from a non-local lvalue named by co_return.
        const QString value = found->second;
        co_return value;
    }
    QCoro::Task<void> write(QString key, QString value) override {
        values[key] = value;
        co_return;
    }
    QCoro::Task<void> remove(QString key) override {
        values.erase(key);
        co_return;
    }
    QCoro::Task<platform::VaultStatus> probe() override { co_return platform::VaultStatus{}; }

    std::map<QString, QString> values;
    int reads = 0;
};

// Fake recorder tools in a folder of their own, which is the whole PATH the recorder sees. Each script
// notes its arguments beside it, so a test reads what the recorder ran.
struct FakeRecorderTools {
    QString root, bin, pcmFile;

    explicit FakeRecorderTools(const QString& rootFolder)
        : root(rootFolder),
          bin(rootFolder + QStringLiteral("/bin")),
          pcmFile(rootFolder + QStringLiteral("/input.pcm")) {
        QDir().mkpath(bin);
    }

    static bool write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    void script(const QString& name, const QString& body, bool executable = true) const {
        const QString path = bin + QLatin1Char('/') + name;
        QFile::remove(path);
        write(path, ("#!/bin/sh\n" + body + "\n").toUtf8());
        QFile::setPermissions(
            path, executable ? QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                             : QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    void pactl(const QByteArray& sources) const {
        write(root + QStringLiteral("/sources"), sources);
        script(QStringLiteral("pactl"), QStringLiteral("cat '%1/sources'").arg(root));
    }
    // Writes the scripted PCM, then waits to be ended (or ends by itself).
    void parecord(bool endsByItself) const {
        script(QStringLiteral("parecord"),
               QStringLiteral("echo \"$@\" > '%1/parecord.args'\ncat '%2' 2>/dev/null\n").arg(root, pcmFile) +
                   (endsByItself ? QStringLiteral("exit 0") : QStringLiteral("exec sleep 600")));
    }
    // Copies its input to the file named by its last argument, notes that its input closed, then `after`.
    void ffmpeg(const QString& after) const {
        script(QStringLiteral("ffmpeg"),
               QStringLiteral("for a; do out=\"$a\"; done\necho \"$@\" > '%1/ffmpeg.args'\n"
                              "cat > \"${out#file:}\"\ntouch '%1/ffmpeg.closed'\n")
                       .arg(root) +
                   after);
    }
    QString noted(const QString& name) const {
        QFile file(root + QLatin1Char('/') + name);
        if (!file.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(file.readAll()).trimmed();
    }
};

// No file at all in the folder (or no folder).
inline bool noFilesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).isEmpty();
}

// Interleaved stereo s16le: `frames` frames with every sample at `value`.
inline QByteArray pcm(int frames, qint16 value) {
    QByteArray bytes;
    bytes.reserve(frames * 4);
    const auto sample = static_cast<quint16>(value);
    for (int i = 0; i < frames * 2; ++i) {
        bytes.append(static_cast<char>(sample & 0xFF));
        bytes.append(static_cast<char>(sample >> 8));
    }
    return bytes;
}

inline const QByteArray kSources =
    "0\talsa_output.pci-0000_00_1f.3.analog-stereo.monitor\tmodule-alsa-card.c\ts16le 2ch "
    "44100Hz\tSUSPENDED\n"
    "1\talsa_input.pci-0000_00_1f.3.analog-stereo\tmodule-alsa-card.c\ts16le 2ch 44100Hz\tSUSPENDED\n";

// The program's registry without a host, for the dictation services' rows; the developer run's
// switches are cleared after each case.
class DictationRegistryTest : public ::testing::Test {
  protected:
    void TearDown() override {
        qunsetenv("PEBBLA_DEV_RECORDER");
        qunsetenv("PEBBLA_DEV_AI_BASE_URL");
    }
    std::unique_ptr<shell::ServiceRegistry> makeRegistry() {
        auto registry = std::make_unique<shell::ServiceRegistry>();
        shell::configureServices(*registry, {});
        shell::registerStartupServices(*registry);
        return registry;
    }
};

}  // namespace pebbla::test
