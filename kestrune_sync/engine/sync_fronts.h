#pragma once

// What start-up and the settings see of sync: one front each for the coordinator, the first-pull guard
// and the synced settings. Without an engine (no server in this build, or a test's registry) they start
// nothing and talk to nobody; with one they hand everything to it.

#include "data/listeners.h"
#include "kestrune_sync/engine/sync_engine.h"
#include "kestrune_sync/settings_sync_source.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log_areas.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

namespace pebbla::kestrune_sync {

// Starts sync once per process (restores the session, initialises the engine).
class SyncCoordinator {
  public:
    SyncCoordinator() = default;
    explicit SyncCoordinator(std::shared_ptr<sync::SyncEngine> engine) : engine_(std::move(engine)) {}

    void startOnce() {
        if (started_) return;
        started_ = true;
        ++starts_;
        if (engine_) engine_->coordinator().startOnce();
    }
    bool started() const { return started_; }
    // Whether the sync engine runs.
    bool engineStarted() const { return engine_ && engine_->controller().initialised(); }
    // How many times sync really started: at most once.
    int starts() const { return starts_; }
    // The window became active again: the engine reconnects its socket and asks for a pass.
    void onAppResumed() {
        if (engine_) engine_->coordinator().onAppResumed();
    }
    sync::SyncEngine* engine() const { return engine_.get(); }

  private:
    std::shared_ptr<sync::SyncEngine> engine_;
    bool started_ = false;
    int starts_ = 0;
};

// Keeps the computer awake while the first download after a sign-in runs.
class FirstPullGuard {
  public:
    FirstPullGuard() = default;
    explicit FirstPullGuard(std::shared_ptr<sync::SyncEngine> engine) : engine_(std::move(engine)) {}

    void start() {
        started_ = true;
        if (engine_) engine_->firstPull().start();
    }
    bool started() const { return started_; }
    bool firstPullRunning() const { return engine_ && engine_->firstPull().firstPullRunning(); }

  private:
    std::shared_ptr<sync::SyncEngine> engine_;
    bool started_ = false;
};

// Tracks the synced preference keys: local changes go to settings sync (remembered until an engine is
// attached), and keys that settings sync wrote from another device, or removed in a reset, reach the
// listeners so the settings reload.
class SettingsSyncTracker : public SettingsSyncSource {
  public:
    QCoro::Task<void> onLocalSettingChanged(QString key) override {
        if (settings_) {
            auto recording = settings_->onLocalSettingChanged(std::move(key));
            co_await std::move(recording);
            co_return;
        }
        if (!pending_.contains(key)) pending_.append(key);
    }
    data::Subscription subscribe(std::function<void(const QString& key)> listener) {
        return changes_->subscribe(std::move(listener));
    }
    // A synced key changed from outside (settings sync applied it).
    void notifyChanged(const QString& key) { changes_->notify(key); }
    const QStringList& pendingLocalChanges() const { return pending_; }

    // Hands the keys changed so far to settings sync and follows its remote changes from now on.
    void attach(sync::SettingsSync& settings) {
        settings_ = &settings;
        fromEngine_ = settings.subscribe(
            runtime::guarded(runtime::area::sync, u"preferência recebida",
                             [changes = changes_](const QString& key) { changes->notify(key); }));
        for (const QString& key : std::exchange(pending_, {}))
            runtime::startDetached(runtime::area::sync, u"falha ao registrar a preferência",
                                   settings.onLocalSettingChanged(key));
    }

  private:
    std::shared_ptr<data::ListenerHub<QString>> changes_ = data::ListenerHub<QString>::create();
    QStringList pending_;
    sync::SettingsSync* settings_ = nullptr;
    data::Subscription fromEngine_;
};

}  // namespace pebbla::kestrune_sync
