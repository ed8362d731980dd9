#pragma once

#include "data/listeners.h"
#include "data/notes_database.h"
#include "data/sync/change_recorder.h"
#include "data/sync/hlc.h"
#include "kestrune_sync/entity_store.h"
#include "kestrune_sync/meta_store.h"
#include "kestrune_sync/settings_sync_source.h"
#include "kestrune_sync/wire.h"
#include "platform/preferences/preference_store.h"
#include "platform/runtime/clock.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace pebbla::sync {

class SyncApiClient;

// The first 32 lower-case hex digits of the SHA-256 of the text's UTF-8 bytes: the sync uid of a setting.
QString shortSha256Hex(QStringView text);

// The synced preferences as the sync kind "settings": a local change of one of them becomes a stamped
// record in the outbox, a remote one is written into the preferences, and after a bind the device's
// values are either pushed to the account or give way to the account's (adoption). The same values are
// exchanged a second time in the account platform's shared ("kestrune") space.
//
// read() and apply() run on the database thread inside the engine's jobs; the preferences are touched
// there under this object's lock.
class SettingsSync final : public SyncableKind, public kestrune_sync::SettingsSyncSource {
  public:
    // `syncedKeys` in the order every walk uses; `familyKeys` the ones shared with the platform's other apps.
    SettingsSync(data::NotesDatabase& database, platform::PreferenceStore& preferences, runtime::Clock& clock,
                 QStringList syncedKeys, QStringList familyKeys);

    // ---- the kind ----
    QString entity() const override { return QStringLiteral("settings"); }
    QStringList listUids(data::Connection& c) override;
    std::optional<LocalSyncRecord> read(data::Connection& c, const QString& uid) override;
    bool apply(data::Connection& c, const QString& uid, bool deleted, const QString& hlc,
               const std::optional<Json>& payload, qint64 nowMs) override;
    // Keeps the engine's context and records every key changed before (once each).
    void attach(data::HybridLogicalClock& clock, data::SyncChangeRecorder& recorder,
                SyncMetaStore& meta) override;

    // ---- local changes ----
    QCoro::Task<void> onLocalSettingChanged(QString key) override;
    // Database thread. False when nothing was recorded (an unchanged value with `skipIfUnchanged`).
    bool recordLocalChange(data::Connection& c, const QString& key, bool family, bool skipIfUnchanged);

    // ---- engine steps ----
    bool hasFamilyKeys() const { return !familyKeys_.isEmpty(); }
    // After every pass: decides whether this device's values go to the account or give way to it.
    // `familyActive`: the family exchange exists and is not switched off.
    QCoro::Task<void> adopt(bool familyActive);
    // One exchange with the shared space. Server errors reach the caller.
    QCoro::Task<void> exchangeFamily(SyncApiClient& api, QString ownDeviceId);
    // A local reset: every synced value is removed and the settings reload; nothing is recorded, so the
    // next owner's first pass cannot push deletions of the new account's settings.
    QCoro::Task<void> removeLocalValues();
    // The "settings_seen:" keys a reset keeps.
    std::set<QString> seenKeys() const;

    // Keys written from the server or removed by a reset, delivered on the UI thread.
    data::Subscription subscribe(std::function<void(const QString& key)> listener) {
        return changes_->subscribe(std::move(listener));
    }
    const QStringList& syncedKeys() const { return syncedKeys_; }
    std::optional<QString> keyForUid(QStringView uid) const;

  private:
    std::optional<QString> localValue(const QString& key);
    void writeValue(const QString& key, const std::optional<QString>& value);
    void changedAfterCommit(data::Connection& c, const QString& key);
    bool familyUsable(data::Connection& c);
    // Applies one family record; true when the preference changed.
    bool applyFamily(data::Connection& c, const SyncChange& change);

    data::NotesDatabase& database_;
    platform::PreferenceStore& preferences_;
    runtime::Clock& clock_;
    QStringList syncedKeys_;
    QStringList familyKeys_;
    std::mutex preferencesMutex_;

    std::atomic<bool> attached_{false};
    data::HybridLogicalClock* hlc_ = nullptr;
    data::SyncChangeRecorder* recorder_ = nullptr;
    SyncMetaStore* meta_ = nullptr;
    QStringList pending_;
    std::shared_ptr<data::ListenerHub<QString>> changes_ = data::ListenerHub<QString>::create();
};

}  // namespace pebbla::sync
