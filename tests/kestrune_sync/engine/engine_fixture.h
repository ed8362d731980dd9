/*
 * Sets up devices with real storage and a sync engine each, joined to an in-process server, with
 * virtual time shared by all of them. Local edits go through the repositories in a database
 * transaction, and sync() then runs the engine against the server until it is idle. Tests compare
 * outcomes as RecordSet maps, read from a device by records() and from the server's state by
 * serverLive(). A device needs start() before sync(), and startBoth() signs the account in before
 * that.
 */
#pragma once

#include "data/data_change_listeners.h"
#include "data/note_store.h"
#include "data/notes_database.h"
#include "data/repositories.h"
#include "data/sync/change_recorder.h"
#include "data/sync/hlc.h"
#include "data/use_cases.h"
#include "kestrune_sync/engine/settings_sync.h"
#include "kestrune_sync/engine/sync_api_client.h"
#include "kestrune_sync/engine/sync_controller.h"
#include "kestrune_sync/entity_store.h"
#include "kestrune_sync/meta_store.h"
#include "kestrune_sync/remote_apply.h"
#include "platform/preferences/preference_store.h"
#include "tests/kestrune_sync/engine/test_account.h"
#include "tests/support/fake_time.h"
#include "tests/support/temp_xdg.h"
#include "tests/sync_server/sync_test_server.h"

#include <gtest/gtest.h>

#include <QTest>

#include <map>
#include <memory>
#include <set>
#include <tuple>

// Sits in the global namespace because googletest looks PrintTo up through the namespace of the
// argument's type, which for QString is the global one.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace pebbla::test {

// One device's wall clock: the shared virtual time, shifted (a device whose clock runs fast).
class OffsetClock final : public runtime::Clock {
  public:
    explicit OffsetClock(const runtime::Clock& base) : base_(base) {}
    qint64 nowMs() const override { return base_.nowMs() + offsetMs.load(); }
    // Added to the base time on each read, so 60000 makes this device run one minute ahead while
    // the shared time stays as it is. Atomic, so a test may change it while another thread reads
    // the clock.
    std::atomic<qint64> offsetMs{0};

  private:
    const runtime::Clock& base_;
};

// The synced keys the engine tests use (the app hands in its own list).
inline QStringList testSyncedKeys() {
    return {QStringLiteral("theme_mode"), QStringLiteral("light_theme_variant"),
            QStringLiteral("font_family")};
}

// (entity, uid) -> (hlc, canonical payload or "deleted").
using RecordSet = std::map<std::pair<QString, QString>, std::pair<QString, QString>>;

// A complete device: its own notes database with the real store, the sync data layer, the settings
// kind, an account double (or the account given: the real account service behind its sync link) and the
// engine, all on the shared virtual time.
class Device {
  public:
    // Members are initialised in the order they are declared below, not in the order of this list.
    // The api initialiser calls link(), which reads real and may return account, so both must stay
    // declared before api.
    Device(const QString& name, const QString& deviceId, FakeTime& time, syncserver::SyncTestServer& server,
           sync::SyncAccount* realAccount = nullptr)
        : id(deviceId),
          time_(time),
          clock(time),
          database(TempXdg::current().dataHome() + QStringLiteral("/") + name + QStringLiteral(".sqlite")),
          hlc(clock, deviceId),
          recorder(hlc, clock),
          store(database, clock, recorder),
          notes(store),
          tags(store),
          persistence(hlc, database),
          registry(database, listeners),
          applier(registry, hlc, meta, recorder),
          pages(database, clock, persistence, meta, registry, applier),
          settings(database, preferences, clock, testSyncedKeys(), testSyncedKeys()),
          real(realAccount),
          account(server.url(), server.adminToken(), deviceId),
          api(link()) {
        // records() walks the registry's kinds, so settings records show up there only because of
        // this registration.
        registry.addKind(settings);
    }
    ~Device() { stop(); }

    // The engine over this device's account, not yet initialised.
    void build() {
        // The engine gets this device's own members, so they must outlive the controller. stop()
        // and the declaration order both see to that.
        controller = std::make_unique<sync::SyncController>(
            sync::SyncEngineParts{database, clock, time_, hlc, persistence, recorder, meta, registry, applier,
                                  pages, link(), api, &settings});
    }
    // Builds and initialises the engine (as at app start).
    void start() {
        build();
        runTask(controller->initialise());
        pumpEvents();
    }
    // An account passed to the constructor wins. The double in account is constructed either way,
    // but is then not the one the engine uses.
    sync::SyncAccount& link() { return real ? *real : account; }
    // Does nothing without a controller, so an explicit stop() followed by the destructor is fine.
    // The socket is stopped before its controller goes, and the last pump lets events already
    // queued run while the other members still exist.
    void stop() {
        if (!controller) return;
        controller->socket().stop();
        controller.reset();
        pumpEvents();
    }

    // Runs passes until none is running and no request is left.
    void sync() {
        runTask(controller->requestSync());
        settle();
    }
    // Lets queued posts, passes and socket notices run (bounded in real time).
    void settle() {
        // One round is not enough when handling a queued event starts another pass, so the wait is
        // repeated three times. Each round allows a pass up to 10 seconds of real time; the result
        // is ignored, so a timeout does not fail the test here. A missing controller ends the wait
        // at once.
        for (int i = 0; i < 3; ++i) {
            QTest::qWait(5);
            (void)QTest::qWaitFor([this] { return !controller || !controller->passRunning(); }, 10000);
            // The empty job makes the round wait for a trip through the database before events are
            // pumped.
            runTask(database.run([](data::Connection&) {}));
            pumpEvents();
        }
    }

    // Waits for the job and hands back its result, which is why the callers' jobs can capture
    // locals by reference.
    template <typename Job>
    auto onDatabase(Job job) {
        return runTask(database.run(std::move(job)));
    }

    // Returns the new note's uid, the name that is shared between devices; row ids are local to
    // one database. An unknown tag uid throws before the transaction begins.
    QString createNote(const QString& title, const QString& content = {}, const QStringList& tagUids = {}) {
        const qint64 now = clock.nowSeconds();
        return onDatabase([&](data::Connection& c) {
            std::vector<qint64> tagIds;
            for (const QString& uid : tagUids) tagIds.push_back(idOf(c, "tag_model", uid));
            data::NoteDraft draft{title, content, data::PostItColor(), tagIds, false, false};
            const qint64 id = data::runInTransaction(c, [&] { return notes.createNote(c, draft, now); });
            auto s = c.prepare("SELECT uid FROM note_model WHERE id = ?");
            s.bindAll(id);
            s.step();
            return s.text(0);
        });
    }
    // Leaving out content passes an empty string on, not the note's present text.
    void editNote(const QString& uid, const QString& title, const QString& content = {}) {
        const qint64 now = clock.nowSeconds();
        onDatabase([&](data::Connection& c) {
            const qint64 id = idOf(c, "note_model", uid);
            data::runInTransaction(c, [&] { notes.updateNoteContent(c, id, title, content, now); });
        });
    }
    void trashNote(const QString& uid) {
        const qint64 now = clock.nowSeconds();
        onDatabase([&](data::Connection& c) {
            const qint64 id = idOf(c, "note_model", uid);
            data::runInTransaction(c, [&] { notes.setNoteTrashedAt(c, id, now); });
        });
    }
    // Calls for permanent deletion, whereas trashNote() only sets a trashed time.
    void deleteNote(const QString& uid) {
        const qint64 now = clock.nowSeconds();
        onDatabase([&](data::Connection& c) {
            const qint64 id = idOf(c, "note_model", uid);
            data::runInTransaction(c, [&] { notes.deleteNoteForever(c, id, now); });
        });
    }
    QString createTag(const QString& name) {
        const qint64 now = clock.nowSeconds();
        return onDatabase([&](data::Connection& c) { return tags.createTag(c, name, now).uid; });
    }

    // Every record of every kind as sync sees it.
    RecordSet records() {
        // A record without a payload counts as deleted, like one flagged so, and a uid whose read
        // gives nothing is left out. Canonical JSON lets payloads be compared as plain text.
        return onDatabase([this](data::Connection& c) {
            RecordSet all;
            for (sync::SyncableKind* kind : registry.kinds()) {
                for (const QString& uid : kind->listUids(c)) {
                    const auto record = kind->read(c, uid);
                    if (!record) continue;
                    all[{kind->entity(), uid}] = {record->hlc, record->deleted || !record->payload
                                                                   ? QStringLiteral("deleted")
                                                                   : sync::canonicalJson(*record->payload)};
                }
            }
            return all;
        });
    }
    // An empty entity selects all kinds; "settings" would keep only keys whose first part is that
    // name.
    RecordSet liveRecords(const QString& entity = {}) {
        RecordSet live;
        for (const auto& [key, value] : records())
            if (value.second != QLatin1String("deleted") && (entity.isEmpty() || key.first == entity))
                live.insert({key, value});
        return live;
    }
    // Keeps only the uids, so comparing two results says nothing about entity or stamp.
    std::set<QString> tombstones() {
        std::set<QString> uids;
        for (const auto& [key, value] : records())
            if (value.second == QLatin1String("deleted")) uids.insert(key.second);
        return uids;
    }
    // Gives nullopt both for an unknown uid and for a record without a payload.
    std::optional<QString> titleOf(const QString& uid) {
        return onDatabase([&](data::Connection& c) -> std::optional<QString> {
            const auto record = registry.store().readNote(c, uid);
            if (!record || !record->payload) return std::nullopt;
            return sync::fromJsonText((*record->payload)["title"].get<std::string>());
        });
    }
    qint64 outboxCount() {
        return onDatabase([this](data::Connection& c) { return meta.countPending(c); });
    }
    // Counts rows whatever their state; -1 means the query gave no value.
    qint64 noteCount() {
        return onDatabase(
            [](data::Connection& c) { return c.queryInt64("SELECT count(*) FROM note_model").value_or(-1); });
    }
    std::optional<QString> metaValue(const QString& key) {
        return onDatabase([&](data::Connection& c) { return meta.get(c, key); });
    }
    // Needs a controller: the pointer is null before build() and after stop().
    sync::SyncState state() const { return controller->status().state; }

    QString id;

  private:
    // A table name cannot be bound as a parameter, so it is joined into the SQL and must be a
    // literal such as "note_model". The uid is bound. Throws if no row matches.
    static qint64 idOf(data::Connection& c, const char* table, const QString& uid) {
        auto s = c.prepare(std::string("SELECT id FROM ") + table + " WHERE uid = ?");
        s.bindAll(uid);
        if (!s.step()) throw std::runtime_error("no such uid");
        return s.int64(0);
    }

    FakeTime& time_;

  public:
    OffsetClock clock;
    data::NotesDatabase database;
    data::HybridLogicalClock hlc;
    data::OutboxChangeRecorder recorder;
    data::NoteStore store;
    data::NoteRepository notes;
    data::TagRepository tags;
    data::DataChangeListeners listeners;
    data::ClockPersistence persistence;
    sync::SyncMetaStore meta;
    sync::SyncEntityRegistry registry;
    sync::RemoteChangeApplier applier;
    sync::SyncPageApplier pages;
    platform::MemoryPreferenceStore preferences;
    sync::SettingsSync settings;
    sync::SyncAccount* real;
    TestSyncAccount account;
    sync::SyncApiClient api;
    // Declared last, so it would also be destroyed first, ahead of the members it was built from.
    std::unique_ptr<sync::SyncController> controller;
};

// The in-process test server on virtual time and two devices of one account.
class EngineTest : public testing::Test {
  protected:
    static inline const QString kDeviceA = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
    static inline const QString kDeviceB = QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb");
    static inline const QString kUser = QStringLiteral("user-1");

    // The server starts before the devices are made, because their constructors read its url and
    // admin token. The one FakeTime is both its clock and its scheduler.
    EngineTest() {
        syncserver::SyncTestServerOptions options;
        options.clock = &time;
        options.scheduler = &time;
        server = std::make_unique<syncserver::SyncTestServer>(options);
        server->start();
        a = std::make_unique<Device>(QStringLiteral("a"), kDeviceA, time, *server);
        b = std::make_unique<Device>(QStringLiteral("b"), kDeviceB, time, *server);
    }
    // Devices go first, so their engines are stopped while the server still exists.
    ~EngineTest() override {
        a.reset();
        b.reset();
        server.reset();
        pumpEvents();
    }

    // Both devices signed in to one account, engines started and idle.
    void startBoth(const QString& user = kUser) {
        // One device at a time: a has settled before b signs in, so b starts on an account that a
        // has already used.
        for (Device* d : {a.get(), b.get()}) {
            d->account.signIn(user);
            d->start();
            d->settle();
        }
    }

    sync::Json admin(const QByteArray& method, const QString& call,
                     const sync::Json& body = sync::Json::object()) {
        return a->account.admin(method, call, body);
    }
    // The server's live records of the user's pebbla space.
    RecordSet serverLive(const QString& user = kUser) {
        // Reads the server's state directly, without a request. A user or space not yet present
        // gives an empty set, and records in other spaces such as "kestrune" are not included.
        RecordSet live;
        const auto& spaces = server->service().state().spaces;
        const auto userSpaces = spaces.find(user.toStdString());
        if (userSpaces == spaces.end()) return live;
        const auto space = userSpaces->second.find("pebbla");
        if (space == userSpaces->second.end()) return live;
        for (const auto& [key, change] : space->second.current) {
            if (change.deleted) continue;
            // Parsed and written again in canonical form so that the text matches what records()
            // yields for the same payload.
            const sync::Json payload = sync::Json::parse(change.payload);
            live[{QString::fromStdString(key.first), QString::fromStdString(key.second)}] = {
                QString::fromStdString(change.hlc), sync::canonicalJson(payload)};
        }
        return live;
    }
    // Both devices hold the server's live records and the same tombstones.
    void expectConverged() {
        // Equality covers stamps as well as payloads, so the same title under two different stamps
        // fails. Only kUser's space is checked, and tombstones are compared between the devices,
        // not with the server.
        const RecordSet onServer = serverLive();
        EXPECT_EQ(a->liveRecords(), onServer);
        EXPECT_EQ(b->liveRecords(), onServer);
        EXPECT_EQ(a->tombstones(), b->tombstones());
    }

    // Declared before the server and the devices, which hold on to it, so it is destroyed after
    // them.
    FakeTime time;
    std::unique_ptr<syncserver::SyncTestServer> server;
    std::unique_ptr<Device> a;
    std::unique_ptr<Device> b;
};

}  // namespace pebbla::test

namespace pebbla::sync {
// Placed in the namespace of SyncState so that googletest finds it and failed comparisons show the
// state by name.
inline void PrintTo(SyncState state, std::ostream* out) {
    *out << toString(state).toStdString();
}
inline void PrintTo(const SyncStatus& status, std::ostream* out) {
    *out << status.toString().toStdString();
}
}  // namespace pebbla::sync
