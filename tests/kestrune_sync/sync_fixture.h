/*
 * Builds changes and pages as another device would send them, feeds them to the sync layer and
 * reads back what they left. The static helpers only make values, while the others go through
 * onDatabase or runTask and return once the work is done. applyOne calls the applier directly, so
 * cursor handling and the check for the device's own changes are covered only by applyPage. Change
 * notices are counted by a listener, and deliveredNotices settles pending work before it reads
 * that count.
 */
#pragma once

#include "data/data_change_listeners.h"
#include "data/sync/change_recorder.h"
#include "kestrune_sync/entity_store.h"
#include "kestrune_sync/meta_store.h"
#include "kestrune_sync/remote_apply.h"
#include "kestrune_sync/wire.h"
#include "tests/data/support/store_fixture.h"

#include <gtest/gtest.h>

namespace pebbla::test {

// The real store with the sync data layer over it: metadata store, entity registry, applier and pages.
class SyncTest : public StoreTest {
  protected:
    // The default node of built stamps, in the role of another device. It is not the zero node, so
    // a tie on it is not settled by content.
    static inline const QString kRemoteNode = QStringLiteral("fedcba9876543210fedcba9876543210");

    SyncTest() {
        listeners.add([this] { ++notices; });
    }

    // Members are constructed in this order, and the later ones take the earlier ones as
    // arguments: the registry needs the listeners, the applier needs the registry and meta, and
    // pages needs all three of those. Moving one above something it uses would hand it an object
    // not yet built.
    data::DataChangeListeners listeners;
    data::ClockPersistence persistence{clock, database()};
    sync::SyncMetaStore meta;
    sync::SyncEntityRegistry registry{database(), listeners};
    sync::RemoteChangeApplier applier{registry, clock, meta, recorder};
    sync::SyncPageApplier pages{database(), time, persistence, meta, registry, applier};
    int notices = 0;

    static QString stampAt(qint64 millis, int counter = 0, const QString& node = kRemoteNode) {
        return data::HlcStamp{millis, counter, node}.toText();
    }
    static QString zeroStampAt(qint64 millis) { return stampAt(millis, 0, data::HlcStamp::zeroNode()); }

    static sync::Json notePayload(const QString& uid, const QString& title, const QStringList& tags = {}) {
        // Tags travel as uids, not as names. The dates are fixed, so equal arguments give equal
        // payloads.
        sync::Json tagList = sync::Json::array();
        for (const auto& tag : tags) tagList.push_back(tag.toStdString());
        return sync::Json{{"uid", uid.toStdString()},
                          {"title", title.toStdString()},
                          {"content", ""},
                          {"color", "none"},
                          {"pinned", false},
                          {"private", false},
                          {"tags", tagList},
                          {"createdAt", "2026-06-01T12:00:00.000Z"},
                          {"updatedAt", "2026-06-01T12:00:00.000Z"},
                          {"trashedAt", nullptr}};
    }
    static sync::SyncChange noteChange(const QString& uid, const QString& hlc,
                                       std::optional<sync::Json> payload) {
        // Read before the payload is moved away. The flag follows from the payload, so the two
        // cannot disagree.
        const bool deleted = !payload.has_value();
        return sync::SyncChange{QStringLiteral("note"), uid, hlc, deleted, 1, std::move(payload)};
    }
    static sync::SyncChange tagChange(const QString& uid, const QString& hlc, std::optional<QString> name) {
        std::optional<sync::Json> payload;
        if (name) payload = sync::Json{{"uid", uid.toStdString()}, {"name", name->toStdString()}};
        return sync::SyncChange{QStringLiteral("tag"), uid, hlc, !name.has_value(), 1, std::move(payload)};
    }
    static sync::SyncPullPage pullPage(std::vector<sync::SyncChange> changes, qint64 nextCursor,
                                       const QString& device = QStringLiteral("other-device")) {
        sync::SyncPullPage page;
        // The whole page carries one device name, so its changes are either all foreign or all the
        // device's own.
        for (auto& change : changes) page.changes.push_back({std::move(change), device});
        page.nextCursor = nextCursor;
        page.maxSchemaVersion = 1;
        return page;
    }

    sync::PullPageResult applyPage(const sync::SyncPullPage& page) {
        return runTask(pages.applyPullPage(page, QStringLiteral("this-device")));
    }
    sync::ApplyOutcome applyOne(const sync::SyncChange& change) {
        return onDatabase([&](data::Connection& c) {
            // No page surrounds this change, so the transaction is opened here.
            return c.transaction([&] { return applier.apply(c, change, time.nowMs()); });
        });
    }
    std::optional<sync::LocalSyncRecord> localNote(const QString& uid) {
        return onDatabase([&](data::Connection& c) { return registry.store().readNote(c, uid); });
    }
    std::optional<sync::LocalSyncRecord> localTag(const QString& uid) {
        return onDatabase([&](data::Connection& c) { return registry.store().readTag(c, uid); });
    }
    std::optional<QString> metaValue(const char* key) {
        return onDatabase([&](data::Connection& c) { return meta.get(c, QString::fromUtf8(key)); });
    }
    std::vector<sync::ParkedRecord> parkedRows() {
        return onDatabase([&](data::Connection& c) {
            std::vector<sync::ParkedRecord> all;
            auto s = c.prepare("SELECT entity, uid FROM sync_parked ORDER BY entity, uid");
            while (s.step()) {
                // Read through the store by key, so tombstones are included, which parkedLive
                // leaves out.
                if (auto p = meta.parked(c, s.text(0), s.text(1))) all.push_back(*p);
            }
            return all;
        });
    }
    QString uidOfNote(qint64 id) { return noteRow(id).uid; }
    // Settles the database thread and delivers what it posted to the UI thread.
    int deliveredNotices() {
        settle();
        return notices;
    }
};

}  // namespace pebbla::test
