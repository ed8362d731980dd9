/*
 * Keeps a store's change reports in memory, under one mutex, instead of writing them through the
 * connection it is handed. Reports arrive through record and recordMany, and the test reads them
 * back as copies. An armed failure throws once, before the failing call has kept its report.
 */
#include "tests/data/support/fake_change_recorder.h"

#include "data/sync/hlc.h"

#include <stdexcept>

namespace pebbla::test {

namespace {
class InjectedFailure : public std::runtime_error {
  public:
    InjectedFailure() : std::runtime_error("injected recorder failure") {}
};
}  // namespace

void FakeChangeRecorder::ensureReady(data::Connection&) {
    std::lock_guard lock(mutex_);
    ++readyCalls_;
    // The exchange disarms the flag as it throws, so a retry succeeds. The failing call has
    // already been counted.
    if (std::exchange(failReady_, false)) throw InjectedFailure();
}

QString FakeChangeRecorder::newStamp() {
    std::lock_guard lock(mutex_);
    const QString stamp = data::HlcStamp{nextMillis_++, 0, QString(32, u'f')}.toText();
    stamps_.push_back(stamp);
    return stamp;
}

void FakeChangeRecorder::record(data::Connection&, const QString& entity, const QString& uid,
                                std::optional<qint64>) {
    std::lock_guard lock(mutex_);
    if (std::exchange(failRecord_, false)) throw InjectedFailure();
    recorded_.push_back({entity, uid});
}

void FakeChangeRecorder::recordMany(data::Connection&, const QString& entity, const QStringList& uids) {
    // An empty list returns before the failure check, so an armed failure waits for the next call
    // that has uids.
    if (uids.isEmpty()) return;
    std::lock_guard lock(mutex_);
    if (std::exchange(failRecord_, false)) throw InjectedFailure();
    for (const auto& uid : uids) recorded_.push_back({entity, uid});
    many_.push_back(uids);
}

std::vector<FakeChangeRecorder::Recorded> FakeChangeRecorder::recorded() const {
    std::lock_guard lock(mutex_);
    return recorded_;
}

std::vector<QStringList> FakeChangeRecorder::recordedMany() const {
    std::lock_guard lock(mutex_);
    return many_;
}

std::vector<QString> FakeChangeRecorder::stamps() const {
    std::lock_guard lock(mutex_);
    return stamps_;
}

int FakeChangeRecorder::ensureReadyCalls() const {
    std::lock_guard lock(mutex_);
    return readyCalls_;
}

// The stamp counter keeps running, so later stamps still increase, and an armed failure stays
// armed.
void FakeChangeRecorder::clear() {
    std::lock_guard lock(mutex_);
    recorded_.clear();
    many_.clear();
    stamps_.clear();
    readyCalls_ = 0;
}

}  // namespace pebbla::test
