#pragma once

#include "dictation/dictation_recorder.h"
#include "dictation/transcription_service.h"
#include "platform/preferences/preference_store.h"
#include "platform/runtime/log.h"
#include "platform/vault/secret_vault.h"
#include "settings/settings_store.h"
#include "tests/support/fake_time.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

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

// Settings, vault and resolver in memory, with fake time; log lines collected.
class DictationTest : public ::testing::Test {
  protected:
    FakeTime time;
    platform::MemoryPreferenceStore preferences;
    MemoryVault vault;
    QStringList logged;
    std::shared_ptr<settings::SettingsStore> store = std::make_shared<settings::SettingsStore>(preferences);

    void SetUp() override {
        runtime::setLogSink([this](const QString& line) { logged << line; });
    }
    void TearDown() override {
        pumpEvents();
        runtime::setLogSink({});
    }

    std::unique_ptr<dictation::AiProviderResolver> makeResolver(std::optional<QString> base = std::nullopt) {
        return std::make_unique<dictation::AiProviderResolver>([this] { return store; }, vault, time,
                                                               std::move(base));
    }
    // One usable provider.
    void addProvider(dictation::AiProvider provider, const QString& key = QStringLiteral("sk-test")) {
        const QString name = dictation::memberName(provider);
        const auto added = preferences.read(QStringLiteral("ai_added_providers"));
        preferences.write(QStringLiteral("ai_added_providers"),
                          added && !added->isEmpty() ? *added + QLatin1Char(',') + name : name);
        vault.values[QStringLiteral("ai_api_key_") + name] = key;
    }

    bool loggedLine(const QString& line) const { return logged.contains(line); }

    static QStringList filesIn(const QString& folder) {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }
    static void writeFile(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

}  // namespace pebbla::test
