#pragma once

#include <QHash>
#include <QString>

#include <optional>
#include <stdexcept>

namespace pebbla::platform {

// The platform's preferences: short texts under fixed, case-sensitive keys. A read after a write gives the
// written text even before it reached the disk. Failures throw PreferenceStoreException.
class PreferenceStore {
  public:
    virtual ~PreferenceStore() = default;
    virtual std::optional<QString> read(const QString& key) = 0;
    virtual void write(const QString& key, const QString& text) = 0;
    virtual void remove(const QString& key) = 0;
};

class PreferenceStoreException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Keeps everything in memory; the switches make each operation fail, for tests of the fallbacks.
class MemoryPreferenceStore : public PreferenceStore {
  public:
    std::optional<QString> read(const QString& key) override {
        if (failReads) throw PreferenceStoreException("preferences: read failed");
        const auto found = values.constFind(key);
        if (found == values.constEnd()) return std::nullopt;
        return *found;
    }
    void write(const QString& key, const QString& text) override {
        if (failWrites) throw PreferenceStoreException("preferences: write failed");
        values.insert(key, text);
    }
    void remove(const QString& key) override {
        if (failWrites) throw PreferenceStoreException("preferences: remove failed");
        values.remove(key);
    }

    QHash<QString, QString> values;
    bool failReads = false;
    bool failWrites = false;
};

}  // namespace pebbla::platform
