#pragma once

#include "data/sync/change_recorder.h"

#include <QString>
#include <QStringList>

#include <mutex>
#include <optional>
#include <vector>

namespace pebbla::test {

// A recorder that remembers what the store asked of it, makes well-formed increasing stamps without a
// clock, and can be told to fail at a given call. Safe to read from the test once the job is awaited.
class FakeChangeRecorder final : public data::SyncChangeRecorder {
  public:
    struct Recorded {
        QString entity;
        QString uid;
        bool operator==(const Recorded&) const = default;
    };

    void ensureReady(data::Connection& connection) override;
    QString newStamp() override;
    void record(data::Connection& connection, const QString& entity, const QString& uid,
                std::optional<qint64> rowId = std::nullopt) override;
    void recordMany(data::Connection& connection, const QString& entity, const QStringList& uids) override;

    // The next record (or record many) call throws; ensureReady likewise when asked.
    void failNextRecord() { failRecord_ = true; }
    void failEnsureReady() { failReady_ = true; }

    std::vector<Recorded> recorded() const;
    std::vector<QStringList> recordedMany() const;  // one entry per recordMany call (entity "note" checked)
    std::vector<QString> stamps() const;
    int ensureReadyCalls() const;
    void clear();

  private:
    mutable std::mutex mutex_;
    std::vector<Recorded> recorded_;
    std::vector<QStringList> many_;
    std::vector<QString> stamps_;
    int readyCalls_ = 0;
    qint64 nextMillis_ = 1780315200000;
    bool failRecord_ = false;
    bool failReady_ = false;
};

}  // namespace pebbla::test
