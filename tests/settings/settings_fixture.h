#pragma once

#include "kestrune_sync/settings_sync_source.h"
#include "platform/preferences/preference_store.h"
#include "platform/runtime/log.h"
#include "platform/vault/secret_vault.h"

#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* out) {
    *out << '[' << list.join(QStringLiteral(", ")).toStdString() << ']';
}

namespace pebbla::test {

// Preferences whose reads fail for chosen keys only (or for all of them).
class PickyPreferenceStore : public platform::MemoryPreferenceStore {
  public:
    std::optional<QString> read(const QString& key) override {
        ++reads;
        if (failingKeys.contains(key)) throw platform::PreferenceStoreException("preferences: read failed");
        return MemoryPreferenceStore::read(key);
    }
    QSet<QString> failingKeys;
    int reads = 0;
};

// Remembers the synced keys it was told about.
class RecordingSyncSource : public kestrune_sync::SettingsSyncSource {
  public:
    QCoro::Task<void> onLocalSettingChanged(QString key) override {
        keys.append(key);
        co_return;
    }
    QStringList keys;
};

// A vault in memory that records which keys it was asked for; `failing` makes writes and removes throw
// as the keychain's do.
class MemoryVault : public platform::SecretVault {
  public:
    QCoro::Task<std::optional<QString>> read(QString key) override {
        asked.append(key);
        const auto found = values.constFind(key);
        co_return found == values.constEnd() ? std::nullopt : std::optional<QString>(*found);
    }
    QCoro::Task<void> write(QString key, QString value) override {
        asked.append(key);
        if (failing) throw platform::VaultUnavailableException();
        values.insert(key, value);
        co_return;
    }
    QCoro::Task<void> remove(QString key) override {
        asked.append(key);
        if (failing) throw platform::VaultUnavailableException();
        values.remove(key);
        co_return;
    }
    QCoro::Task<platform::VaultStatus> probe() override { co_return platform::VaultStatus{}; }

    QHash<QString, QString> values;
    QStringList asked;
    bool failing = false;
};

// Collects log lines for the life of the fixture.
class LogCapture {
  public:
    LogCapture() {
        lines().clear();
        runtime::setLogSink([](const QString& line) { lines().append(line); });
    }
    ~LogCapture() { runtime::setLogSink({}); }
    static QStringList& lines() {
        static QStringList captured;
        return captured;
    }
};

}  // namespace pebbla::test
