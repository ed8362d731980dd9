#pragma once

#include "kestrune_sync/wire.h"
#include "platform/runtime/scheduler.h"

#include <QDateTime>
#include <QMetaObject>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

namespace pebbla::l10n {
class KestruneSyncLocalizations;
}

namespace pebbla::sync {
class SyncController;
}

namespace pebbla::board {

// The one-line text of a sync status; `now` defaults to the current time. Elapsed time is counted in
// microseconds and cut to whole minutes, hours or days.
QString syncStatusText(const l10n::KestruneSyncLocalizations& texts, const sync::SyncStatus& status,
                       std::optional<QDateTime> now = std::nullopt);

// The server refused records of the status's pass: they are not sent again until they change.
bool syncRecordsRejected(const sync::SyncStatus& status);

// What the account card shows of sync: the status to display (none shows nothing) and whether a pass can
// be asked for. `pulled` takes no part in equality.
struct HomeSyncStatusValue {
    std::optional<sync::SyncStatus> shown;
    bool canRefresh = false;
    bool pulled = false;

    bool operator==(const HomeSyncStatusValue& other) const {
        return shown == other.shown && canRefresh == other.canRefresh;
    }
    // "HomeSyncStatusValue(shown: syncing, canRefresh: true, pulled: false)"
    QString toString() const;
};

// Turns the controller's raw status into a calm indicator: a pass shorter than half a second shows
// nothing, a longer one shows "Syncing…" for at least a second, and problems show at once.
class SyncStatusPresenter : public QObject {
    Q_OBJECT
  public:
    static constexpr std::chrono::milliseconds kSyncingDelay{500};
    static constexpr std::chrono::milliseconds kSyncingHold{1000};

    // Starts from `initial` (the controller's current status); raw statuses arrive through update().
    explicit SyncStatusPresenter(const sync::SyncStatus& initial,
                                 runtime::Scheduler& scheduler = runtime::systemScheduler(),
                                 QObject* parent = nullptr);
    // Follows the controller's status stream from its current status on.
    SyncStatusPresenter(sync::SyncController& controller,
                        runtime::Scheduler& scheduler = runtime::systemScheduler(),
                        QObject* parent = nullptr);
    ~SyncStatusPresenter() override;

    void update(const sync::SyncStatus& raw);
    // Cancels both timers and the subscription; later statuses and timers do nothing.
    void dispose();

    const HomeSyncStatusValue& value() const { return value_; }
    const sync::SyncStatus& raw() const { return raw_; }

    // The server refused records of the last pass: they are not sent again until they change.
    bool recordsRejected() const;

  signals:
    void valueChanged();
    // Every raw status, also one that changes nothing shown.
    void rawChanged();

  private:
    void recompute();
    void show(const std::optional<sync::SyncStatus>& status);
    bool syncingShown() const;

    runtime::Scheduler& scheduler_;
    sync::SyncStatus raw_;
    HomeSyncStatusValue value_;
    runtime::TimerHandle delay_;
    runtime::TimerHandle hold_;
    bool syncingConfirmed_ = false;
    bool disposed_ = false;
    QMetaObject::Connection subscription_;
};

}  // namespace pebbla::board
