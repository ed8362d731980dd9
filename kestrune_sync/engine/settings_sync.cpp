/*
 * Syncs chosen preferences through the account's own records and, for the family keys, through a
 * shared space. The preferences hold the values; the meta store keeps each key's stamp, the value
 * last seen and the family state beside them. Changes reported before attach wait in pending_ and
 * are recorded by it. exchangeFamily first reads the shared space, where a newer stamp wins, and
 * then pushes what is newer here. adopt settles local values that have no stamp yet.
 */
#include "kestrune_sync/engine/settings_sync.h"

#include "kestrune_sync/engine/sync_api_client.h"
#include "kestrune_sync/remote_apply.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log_areas.h"

#include <QCryptographicHash>

namespace pebbla::sync {

using data::Connection;
using data::HlcStamp;

namespace {

const QString kSpace = QStringLiteral("kestrune");
const QString kOne = QStringLiteral("1");
const QString kAdoptKey = QStringLiteral("settings_adopt");
const QString kAdoptReceivedKey = QStringLiteral("settings_adopt_received");
const QString kLeftByOwnerKey = QStringLiteral("settings_left_by_owner");
const QString kFamilyCursorKey = QStringLiteral("family_cursor");
const QString kFamilySchemaKey = QStringLiteral("family_schema");

// Stamp of the value in the account's own records. The shared space has its own under
// familyHlcKey, so a value can be newer in one than in the other.
QString hlcKey(const QString& key) {
    return QStringLiteral("settings_hlc:") + key;
}
// Holds the canonical JSON of the value last recorded or applied. A removed value is kept as the
// form of null, which differs from having no entry.
QString seenKey(const QString& key) {
    return QStringLiteral("settings_seen:") + key;
}
QString familyHlcKey(const QString& key) {
    return QStringLiteral("family_hlc:") + key;
}
// Marks a value that still has to reach the shared space; cleared by a confirmed push or by a
// newer shared value.
QString familyDirtyKey(const QString& key) {
    return QStringLiteral("family_dirty:") + key;
}

Json valueJson(const std::optional<QString>& value) {
    return value ? Json(toJsonText(*value)) : Json(nullptr);
}

Json payloadOf(const QString& key, const QString& value) {
    return Json{{"key", toJsonText(key)}, {"value", toJsonText(value)}};
}

// The payload's "value" as the text the preferences keep; none when it has none.
std::optional<QString> valueOf(const std::optional<Json>& payload) {
    if (!payload) return std::nullopt;
    const Json* value = member(*payload, "value");
    if (!value || value->is_null()) return std::nullopt;
    // A string loses its quotes and any other value keeps its JSON text, so "5" and 5 both give
    // the text 5.
    if (value->is_string()) return fromJsonText(value->get<std::string>());
    return fromJsonText(value->dump());
}

qint64 integerOr(const std::optional<QString>& text, qint64 fallback) {
    bool ok = false;
    const qint64 value = text ? text->toLongLong(&ok) : 0;
    return ok ? value : fallback;
}

bool newer(const QString& stamp, const std::optional<QString>& than) {
    // An equal stamp is not newer, so a change that arrives twice takes effect once. Without a
    // stored stamp, any stamp wins.
    return !than || HlcStamp::compareTo(stamp, *than) > 0;
}

struct FamilyEntry {
    QString key;
    QString stamp;
    std::optional<QString> value;
};

}  // namespace

QString shortSha256Hex(QStringView text) {
    // Keeps 32 hexadecimal characters, 16 of the hash's 32 bytes. Uids are made this way, so
    // another length or hash would cut settings off from their existing records.
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

SettingsSync::SettingsSync(data::NotesDatabase& database, platform::PreferenceStore& preferences,
                           runtime::Clock& clock, QStringList syncedKeys, QStringList familyKeys)
    : database_(database),
      preferences_(preferences),
      clock_(clock),
      syncedKeys_(std::move(syncedKeys)),
      familyKeys_(std::move(familyKeys)) {}

std::optional<QString> SettingsSync::keyForUid(QStringView uid) const {
    // The hash cannot be turned back, so each synced key is hashed and compared. A uid of a
    // setting that is not synced here gives none.
    for (const QString& key : syncedKeys_)
        if (shortSha256Hex(key) == uid) return key;
    return std::nullopt;
}

std::optional<QString> SettingsSync::localValue(const QString& key) {
    std::lock_guard lock(preferencesMutex_);
    return preferences_.read(key);
}

// Touches the preferences alone. A caller applying a remote value must store its stamp and seen
// value too, or the next notice for the key would look like a local change.
void SettingsSync::writeValue(const QString& key, const std::optional<QString>& value) {
    std::lock_guard lock(preferencesMutex_);
    if (value)
        preferences_.write(key, *value);
    else
        preferences_.remove(key);
}

void SettingsSync::changedAfterCommit(Connection& c, const QString& key) {
    // Listeners are told after the commit, not during the transaction. The weak pointer lets a
    // late callback do nothing once the hub is gone.
    c.afterCommit([hub = std::weak_ptr(changes_), key] {
        if (auto alive = hub.lock()) alive->post(key);
    });
}

QStringList SettingsSync::listUids(Connection&) {
    QStringList uids;
    // A removed setting is not listed, although read still answers for its uid with a deletion if
    // it has a stamp.
    for (const QString& key : syncedKeys_)
        if (localValue(key)) uids.append(shortSha256Hex(key));
    return uids;
}

std::optional<LocalSyncRecord> SettingsSync::read(Connection& c, const QString& uid) {
    const auto key = keyForUid(uid);
    if (!key) return std::nullopt;
    const bool attached = attached_.load();
    const std::optional<QString> stamp = attached ? meta_->get(c, hlcKey(*key)) : std::nullopt;
    const std::optional<QString> value = localValue(*key);
    // With a stamp, a missing value means a deletion, given without payload. Without one, a
    // missing value means there is no record at all.
    if (stamp) {
        return LocalSyncRecord{*stamp, !value,
                               value ? std::optional<Json>(payloadOf(*key, *value)) : std::nullopt};
    }
    if (!value) return std::nullopt;
    // While the account's values are being adopted, an unstamped local value is not offered.
    if (attached && meta_->get(c, kAdoptKey) == kOne) return std::nullopt;
    // Reading an unstamped value gives it a stamp and stores it, so later reads return the same
    // one. Before attach there is nowhere to store it, and the zero stamp is used.
    QString fresh = attached ? hlc_->nextStampText() : HlcStamp::zeroText();
    if (attached) {
        meta_->set(c, hlcKey(*key), fresh);
        meta_->set(c, seenKey(*key), canonicalJson(valueJson(value)));
    }
    return LocalSyncRecord{fresh, false, payloadOf(*key, *value)};
}

// Compares no stamps: the caller must already have decided that this change wins.
bool SettingsSync::apply(Connection& c, const QString& uid, bool deleted, const QString& hlc,
                         const std::optional<Json>& payload, qint64) {
    const auto key = keyForUid(uid);
    if (!key || !attached_.load()) return false;
    const std::optional<QString> value = deleted ? std::nullopt : valueOf(payload);
    // Remembers that the account sent settings of its own, which makes adopt give unstamped local
    // values the zero stamp rather than record them as new changes.
    if (meta_->get(c, kAdoptKey) == kOne) meta_->set(c, kAdoptReceivedKey, kOne);
    writeValue(*key, value);
    meta_->set(c, hlcKey(*key), hlc);
    // With the applied value stored as seen, a change notice for this key compares equal in
    // recordLocalChange, and the value is not sent back under a new stamp.
    meta_->set(c, seenKey(*key), canonicalJson(valueJson(value)));
    changedAfterCommit(c, *key);
    return true;
}

void SettingsSync::attach(data::HybridLogicalClock& clock, data::SyncChangeRecorder& recorder,
                          SyncMetaStore& meta) {
    hlc_ = &clock;
    recorder_ = &recorder;
    meta_ = &meta;
    // Set last, because the other methods take it as the sign that the three pointers are ready.
    attached_ = true;
    QStringList pending = std::exchange(pending_, {});
    if (pending.isEmpty()) return;
    // The lambda gets its state as parameters, which live in the coroutine's frame. Captures would
    // be gone with the temporary lambda at the first suspension.
    runtime::startDetached(runtime::area::sync, u"falha ao registrar as configurações",
                           [](SettingsSync* self, QStringList keys) -> QCoro::Task<void> {
                               auto job = self->database_.run([self, keys](Connection& c) {
                                   c.transaction([&] {
                                       for (const QString& key : keys)
                                           self->recordLocalChange(c, key, true, true);
                                   });
                               });
                               co_await std::move(job);
                           }(this, std::move(pending)));
}

QCoro::Task<void> SettingsSync::onLocalSettingChanged(QString key) {
    if (!syncedKeys_.contains(key)) co_return;
    if (!attached_.load()) {
        // Only the key waits, once. Its value is read when it is recorded, so several early
        // changes end as one record of the latest value.
        if (!pending_.contains(key)) pending_.append(key);
        co_return;
    }
    auto job = database_.run([this, key](Connection& c) { recordLocalChange(c, key, true, true); });
    co_await std::move(job);
}

bool SettingsSync::recordLocalChange(Connection& c, const QString& key, bool family, bool skipIfUnchanged) {
    const QString seen = canonicalJson(valueJson(localValue(key)));
    // A repeated notice must not take a fresh stamp, or an unchanged value would win over a real
    // change from another device.
    if (skipIfUnchanged && meta_->get(c, seenKey(key)) == seen) return false;
    const QString stamp = hlc_->nextStampText();
    // Stamp, seen value and outgoing record are stored together, so a stamped change is not left
    // without its record. attach and adopt call this inside a transaction of their own.
    c.transaction([&] {
        meta_->set(c, hlcKey(key), stamp);
        meta_->set(c, seenKey(key), seen);
        if (family && familyKeys_.contains(key)) {
            // Both spaces get the same stamp, so exchangeFamily finds neither newer and picks the
            // value up by its dirty mark.
            meta_->set(c, familyHlcKey(key), stamp);
            meta_->set(c, familyDirtyKey(key), kOne);
        }
        recorder_->record(c, entity(), shortSha256Hex(key));
    });
    return true;
}

bool SettingsSync::familyUsable(Connection& c) {
    // A stored schema version of 2 or more switches the shared space off; a missing or unreadable
    // one counts as 0 and leaves it on.
    return hasFamilyKeys() && integerOr(meta_->get(c, kFamilySchemaKey), 0) < 2;
}

QCoro::Task<void> SettingsSync::adopt(bool familyActive) {
    if (!attached_.load()) co_return;
    auto job = database_.run([this, familyActive](Connection& c) {
        if (meta_->get(c, kAdoptKey) != kOne) return;
        // The account's shared values come first: adoption waits until the shared space was read once.
        if (familyActive && familyUsable(c) && !meta_->get(c, kFamilyCursorKey)) return;
        const bool left = meta_->get(c, kLeftByOwnerKey) == kOne;
        const bool received = meta_->get(c, kAdoptReceivedKey) == kOne;
        c.transaction([&] {
            for (const QString& key : syncedKeys_) {
                // A key with a stamp was already settled by a local or remote change.
                if (meta_->get(c, hlcKey(key))) continue;
                const auto value = localValue(key);
                if (!value) continue;
                if (left || received) {
                    // Kept here, but any value of the account wins over it.
                    meta_->set(c, hlcKey(key), HlcStamp::zeroText());
                    meta_->set(c, seenKey(key), canonicalJson(valueJson(value)));
                } else {
                    // Recorded even if the value equals the seen one, since the key still lacks a
                    // stamp.
                    recordLocalChange(c, key, false, false);
                }
            }
            // Cleared in the same transaction, so adoption happens once: if it fails, the flags
            // remain and the next call starts over. From here on read also offers unstamped values
            // again.
            meta_->set(c, kAdoptKey, std::nullopt);
            meta_->set(c, kAdoptReceivedKey, std::nullopt);
            meta_->set(c, kLeftByOwnerKey, std::nullopt);
        });
    });
    co_await std::move(job);
}

QCoro::Task<void> SettingsSync::removeLocalValues() {
    auto job = database_.run([this](Connection& c) {
        c.transaction([&] {
            for (const QString& key : syncedKeys_) {
                if (!localValue(key)) continue;
                writeValue(key, std::nullopt);
                // Unlike adopt, this also runs before attach, when meta_ is still null.
                if (meta_) meta_->set(c, seenKey(key), std::nullopt);
                changedAfterCommit(c, key);
            }
        });
    });
    co_await std::move(job);
}

std::set<QString> SettingsSync::seenKeys() const {
    std::set<QString> keys;
    for (const QString& key : syncedKeys_) keys.insert(seenKey(key));
    return keys;
}

bool SettingsSync::applyFamily(Connection& c, const SyncChange& change) {
    // The clock takes in the stamp even if the key turns out to be unknown here, so stamps made
    // later sort after it.
    if (!hlc_->observe(change.hlc)) {
        logFarFutureRecord(change.entity, change.uid);
        return false;
    }
    if (change.entity != entity()) return false;
    std::optional<QString> key;
    if (const Json* named = change.payload ? member(*change.payload, "key") : nullptr;
        named && named->is_string()) {
        key = fromJsonText(named->get<std::string>());
    } else {
        // A deletion comes without payload, as exchangeFamily sends it, so its key is found by
        // hashing the family keys.
        for (const QString& candidate : familyKeys_)
            if (shortSha256Hex(candidate) == change.uid) key = candidate;
    }
    // The key named in the payload must hash to the uid, or a change could write to another
    // setting than the one it is filed under.
    if (!key || shortSha256Hex(*key) != change.uid || !familyKeys_.contains(*key)) return false;
    if (!newer(change.hlc, meta_->get(c, familyHlcKey(*key)))) return false;
    meta_->set(c, familyHlcKey(*key), change.hlc);
    meta_->set(c, familyDirtyKey(*key), std::nullopt);
    // The shared stamp is kept even if the value loses to the account's own. With stamps shortened
    // to numbers: shared 5, own 9, incoming 7 stores 7 as shared and keeps the local value;
    // exchangeFamily then finds 9 newer than 7 and pushes it.
    if (!newer(change.hlc, meta_->get(c, hlcKey(*key)))) return false;
    const std::optional<QString> value = change.deleted ? std::nullopt : valueOf(change.payload);
    if (meta_->get(c, kAdoptKey) == kOne) meta_->set(c, kAdoptReceivedKey, kOne);
    writeValue(*key, value);
    meta_->set(c, hlcKey(*key), change.hlc);
    meta_->set(c, seenKey(*key), canonicalJson(valueJson(value)));
    changedAfterCommit(c, *key);
    return true;
}

QCoro::Task<void> SettingsSync::exchangeFamily(SyncApiClient& api, QString ownDeviceId) {
    if (!attached_.load()) co_return;
    auto checking = database_.run(
        [this](Connection& c) { return std::make_pair(familyUsable(c), meta_->get(c, kFamilyCursorKey)); });
    const auto [usable, cursorText] = co_await std::move(checking);
    if (!usable) co_return;

    // Stores the version besides answering, so that familyUsable can refuse later exchanges.
    const auto tooNew = [this](qint64 version) -> QCoro::Task<bool> {
        if (version <= kSchemaVersion) co_return false;
        auto writing = database_.run(
            [this, version](Connection& c) { meta_->set(c, kFamilySchemaKey, QString::number(version)); });
        co_await std::move(writing);
        co_return true;
    };
    const auto applyAll = [this, ownDeviceId](std::vector<SyncChange> changes) -> QCoro::Task<void> {
        auto job = database_.run([this, changes = std::move(changes)](Connection& c) {
            // Each page is one transaction. If a later page fails, the earlier ones stay, and
            // applying them again changes nothing because their stamps are no longer newer.
            c.transaction([&] {
                for (const SyncChange& change : changes) applyFamily(c, change);
            });
        });
        co_await std::move(job);
    };
    const auto bootstrap = [&]() -> QCoro::Task<std::optional<qint64>> {
        auto fetching = api.snapshotPage(kSpace, std::nullopt);
        SyncSnapshotPage page = co_await std::move(fetching);
        // The first page's cursor is kept, so changes made while the remaining pages are read are
        // pulled next time rather than missed.
        const qint64 cursor = page.cursor;
        std::optional<QString> previous;
        for (;;) {
            auto checkingSchema = tooNew(page.maxSchemaVersion);
            if (co_await std::move(checkingSchema)) co_return std::nullopt;
            auto applying = applyAll(page.state);
            co_await std::move(applying);
            // A page that repeats the previous nextAfter ends the loop, which could otherwise run
            // forever.
            if (!page.hasMore || !page.nextAfter || page.nextAfter == previous) break;
            previous = page.nextAfter;
            auto next = api.snapshotPage(kSpace, previous);
            page = co_await std::move(next);
        }
        co_return cursor;
    };

    std::optional<qint64> cursor;
    // Without a saved cursor the shared space is read as a whole; with one, just the changes since
    // then.
    if (!cursorText) {
        auto reading = bootstrap();
        cursor = co_await std::move(reading);
    } else {
        bool gone = false;
        try {
            qint64 since = integerOr(cursorText, 0);
            for (;;) {
                auto fetching = api.pullPage(kSpace, since);
                const SyncPullPage page = co_await std::move(fetching);
                auto checkingSchema = tooNew(page.maxSchemaVersion);
                if (co_await std::move(checkingSchema)) co_return;
                std::vector<SyncChange> changes;
                // This device's own pushes come back in the pull and are left out, but the cursor
                // still moves past them.
                for (const PulledSyncChange& pulled : page.changes)
                    if (pulled.deviceId != ownDeviceId) changes.push_back(pulled.change);
                auto applying = applyAll(std::move(changes));
                co_await std::move(applying);
                // Compared before since moves: a page that does not advance the cursor is the
                // last, even if it announces more.
                const bool more = page.hasMore && page.nextCursor > since;
                since = page.nextCursor;
                if (!more) break;
            }
            cursor = since;
        } catch (const SyncApiException& e) {
            // HTTP 410 means the changes since this cursor are gone, so the space is read anew.
            // That happens after the handler, where co_await is allowed.
            if (e.status() != 410) throw;
            gone = true;
        }
        if (gone) {
            auto reading = bootstrap();
            cursor = co_await std::move(reading);
        }
    }
    // Empty when the snapshot's schema was too new: nothing is pushed and the saved cursor stays
    // as it was.
    if (!cursor) co_return;

    auto collecting = database_.run([this, at = *cursor](Connection& c) {
        std::vector<FamilyEntry> entries;
        c.transaction([&] {
            meta_->set(c, kFamilyCursorKey, QString::number(at));
            for (const QString& key : familyKeys_) {
                const auto s = meta_->get(c, hlcKey(key));
                const auto f = meta_->get(c, familyHlcKey(key));
                const bool dirty = meta_->get(c, familyDirtyKey(key)) == kOne;
                // Catches values that changed through the account's own records as well as local
                // ones. The dirty mark makes a failed push go out again. Zero stamps stay back, as
                // those values must not win over others.
                if (s && *s != HlcStamp::zeroText() && newer(*s, f)) {
                    meta_->set(c, familyHlcKey(key), *s);
                    meta_->set(c, familyDirtyKey(key), kOne);
                    entries.push_back({key, *s, localValue(key)});
                } else if (dirty && f) {
                    // Still waiting from a local change or an unconfirmed push, and sent under the
                    // stamp it already has.
                    entries.push_back({key, *f, localValue(key)});
                }
            }
        });
        return entries;
    });
    const std::vector<FamilyEntry> entries = co_await std::move(collecting);
    if (entries.empty()) co_return;

    SyncPushRequest request{data::newRandomHexId(), *cursor, {}};
    for (const FamilyEntry& entry : entries) {
        request.changes.push_back(
            SyncChange{entity(), shortSha256Hex(entry.key), entry.stamp, !entry.value, kSchemaVersion,
                       entry.value ? std::optional<Json>(payloadOf(entry.key, *entry.value)) : std::nullopt});
    }
    auto pushing = api.pushBatch(kSpace, std::move(request));
    const SyncPushResponse answer = co_await std::move(pushing);
    auto confirming = database_.run([this, entries, answer, at = *cursor](Connection& c) {
        c.transaction([&] {
            // A key that changed during the push has a new shared stamp by now and stays dirty, so
            // the next exchange sends the newer value.
            for (const FamilyEntry& entry : entries)
                if (meta_->get(c, familyHlcKey(entry.key)) == entry.stamp)
                    meta_->set(c, familyDirtyKey(entry.key), std::nullopt);
            // The cursor skips the pushed batch only if it follows directly. From cursor 40, a
            // batch numbered 41 to 43 moves it to 43; a batch starting at 43 leaves it at 40, so
            // the next pull still fetches 41 and 42 from others.
            if (!answer.replayed && answer.firstSeq == at + 1)
                meta_->set(c, kFamilyCursorKey, QString::number(answer.acceptedUntilSeq));
            if (answer.maxSchemaVersion > kSchemaVersion)
                meta_->set(c, kFamilySchemaKey, QString::number(answer.maxSchemaVersion));
        });
    });
    co_await std::move(confirming);
}

}  // namespace pebbla::sync
