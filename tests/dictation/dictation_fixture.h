/*
 * Gives dictation tests their base: settings, vault and clock in memory, and a log sink that
 * collects lines. A test adds a provider, makes a resolver over the same preferences and vault,
 * and reads the collected lines afterwards. The sink is global and points into the fixture, so it
 * is set and cleared around each test.
 */
#pragma once

#include "dictation/dictation_recorder.h"
#include "dictation/transcription_service.h"
#include "platform/preferences/preference_store.h"
#include "platform/runtime/log.h"
#include "settings/settings_store.h"
#include "tests/dictation/dictation_support.h"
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

// In the global namespace because gtest finds PrintTo through the argument's own namespace, and
// QString is global.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace pebbla::test {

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
        // Pending events run first, while the sink can still take their log lines. The sink
        // captures this, so it must be gone before the fixture is.
        pumpEvents();
        runtime::setLogSink({});
    }

    std::unique_ptr<dictation::AiProviderResolver> makeResolver(std::optional<QString> base = std::nullopt) {
        return std::make_unique<dictation::AiProviderResolver>([this] { return store; }, vault, time,
                                                               std::move(base));
    }
    // One usable provider.
    void addProvider(dictation::AiProvider provider, const QString& key = QStringLiteral("sk-test")) {
        // Appends to the comma-separated list: with "groq" stored, a provider x gives "groq,x". A
        // provider added twice is listed twice.
        const QString name = dictation::memberName(provider);
        const auto added = preferences.read(QStringLiteral("ai_added_providers"));
        preferences.write(QStringLiteral("ai_added_providers"),
                          added && !added->isEmpty() ? *added + QLatin1Char(',') + name : name);
        vault.values[QStringLiteral("ai_api_key_") + name] = key;
    }

    // Matches a whole line, not a part of one.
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
