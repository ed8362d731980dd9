#pragma once

// Neutral stand-ins for the sync services that start-up hands over to, until the sync engine exists.
// They start nothing and talk to nobody; the sync issues replace this file with the real services under
// the same names.

#include "data/listeners.h"
#include "kestrune_sync/settings_sync_source.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace pebbla::kestrune_sync {

// Starts sync once per process (restores the session, initialises the engine). The stand-in only
// remembers that it was asked.
class SyncCoordinator {
  public:
    void startOnce() {
        if (started_) return;
        started_ = true;
        ++starts_;
    }
    bool started() const { return started_; }
    // Whether the sync engine runs (the stand-in never starts one).
    bool engineStarted() const { return false; }
    // How many times sync really started: at most once.
    int starts() const { return starts_; }

  private:
    bool started_ = false;
    int starts_ = 0;
};

// Keeps the computer awake while the first download after a sign-in runs. Without sign-in there is no
// first download, so the flag stays false.
class FirstPullGuard {
  public:
    void start() { started_ = true; }
    bool started() const { return started_; }
    bool firstPullRunning() const { return false; }

  private:
    bool started_ = false;
};

// Tracks the synced preference keys and tells listeners which one changed (from another device, once
// sync applies remote settings). Local changes are remembered until an engine attaches.
class SettingsSyncTracker : public SettingsSyncSource {
  public:
    QCoro::Task<void> onLocalSettingChanged(QString key) override {
        if (!pending_.contains(key)) pending_.append(key);
        co_return;
    }
    data::Subscription subscribe(std::function<void(const QString& key)> listener) {
        return changes_->subscribe(std::move(listener));
    }
    // A synced key changed from outside (settings sync applied it).
    void notifyChanged(const QString& key) { changes_->notify(key); }
    const QStringList& pendingLocalChanges() const { return pending_; }

  private:
    std::shared_ptr<data::ListenerHub<QString>> changes_ = data::ListenerHub<QString>::create();
    QStringList pending_;
};

}  // namespace pebbla::kestrune_sync
