// pebbla-sync-probe: one device of the sync engine in a process of its own, for multi-process tests and
// for people checking a server by hand.
//   pebbla-sync-probe --server URL --data DIR --seed-file FILE
// It reads one command a line on stdin and answers one JSON line each:
//   create TITLE<TAB>CONTENT  -> {"uid":…}
//   edit UID TITLE<TAB>CONTENT, trash UID -> {"ok":true}
//   sync   -> {"state":…,"pending":n,"cursor":n} after passes until idle or a failure state
//   dump   -> {"notes":[{"uid","title","content","deleted","hlc"}…]} sorted by uid, tombstones included
//   quit
// FILE (mode 0600) holds the developer seed; the session lives in DIR/session.json afterwards.

#include "data/data_change_listeners.h"
#include "data/note_store.h"
#include "data/notes_database.h"
#include "data/repositories.h"
#include "data/sync/change_recorder.h"
#include "data/sync/hlc.h"
#include "data/use_cases.h"
#include "kestrune_sync/account/account_service.h"
#include "kestrune_sync/account/dev_seed.h"
#include "kestrune_sync/account/json_file_session_store.h"
#include "kestrune_sync/engine/account_sync_link.h"
#include "kestrune_sync/engine/sync_engine.h"
#include "kestrune_sync/json.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/log.h"
#include "platform/runtime/scheduler.h"

#include <QCoreApplication>
#include <QDir>
#include <QTimer>

#include <iostream>
#include <map>
#include <memory>
#include <string>

namespace {

using namespace pebbla;
using sync::Json;

// Members are declared in dependency order and destroyed in reverse, so the engine and account go
// before the stores, recorder and database they were built on. serve, runCommand and the database
// jobs hold this object by reference, so it has to outlive them all.
struct Probe {
    std::shared_ptr<data::NotesDatabase> database;
    std::shared_ptr<data::DataChangeListeners> listeners = std::make_shared<data::DataChangeListeners>();
    // The clock and scheduler belong to the process; the empty deleter lets a shared_ptr carry
    // them without freeing them.
    std::shared_ptr<runtime::Clock> clock{&runtime::systemClock(), [](auto*) {}};
    std::shared_ptr<runtime::Scheduler> scheduler{&runtime::systemScheduler(), [](auto*) {}};
    std::shared_ptr<data::HybridLogicalClock> hlc;
    std::shared_ptr<data::OutboxChangeRecorder> recorder;
    std::unique_ptr<data::NoteStore> store;
    std::unique_ptr<data::NoteRepository> notes;
    std::shared_ptr<sync::JsonFileStore> sessions;
    std::shared_ptr<sync::AccountService> account;
    std::shared_ptr<sync::SyncEngine> engine;
    std::optional<sync::DevSeed> seed;
};

// std::endl flushes after each reply, so a parent process reading through a pipe sees it at once
// and not when the buffer fills.
void answer(const Json& line) {
    std::cout << line.dump() << std::endl;
}

// Throws for an unknown uid. Callers look the id up before they open a transaction, so a bad uid
// writes nothing.
qint64 noteId(data::Connection& c, const QString& uid) {
    auto s = c.prepare("SELECT id FROM note_model WHERE uid = ?");
    s.bindAll(uid);
    if (!s.step()) throw std::runtime_error("no such note");
    return s.int64(0);
}

// Splits at the first tab only: "A<TAB>B<TAB>C" gives title "A" and content "B<TAB>C". Without a
// tab the whole text is the title and the content is empty, so an edit without a tab also empties
// the note's content.
std::pair<QString, QString> titleAndContent(const QString& rest) {
    const qsizetype tab = rest.indexOf(QLatin1Char('\t'));
    if (tab < 0) return {rest, QString()};
    return {rest.left(tab), rest.mid(tab + 1)};
}

bool settledState(sync::SyncState state) {
    return state != sync::SyncState::syncing;
}

// The line is taken by reference, so the caller must keep it alive until the task has finished, as
// serve does by awaiting it in the same loop turn. An unknown verb is a normal reply, while a
// failed command leaves as an exception for serve to report.
QCoro::Task<Json> runCommand(Probe& p, const QString& line) {
    // For "edit ab12 New title" the verb is "edit" and the rest is "ab12 New title"; the second
    // cut keeps further spaces, which titles and contents may hold.
    const QString verb = line.section(QLatin1Char(' '), 0, 0);
    const QString rest = line.section(QLatin1Char(' '), 1);
    const qint64 now = p.clock->nowSeconds();
    if (verb == QLatin1String("create")) {
        const auto [title, content] = titleAndContent(rest);
        // The texts are copied into the job under plain names; only the probe is captured by
        // reference.
        auto job = p.database->run([&p, title = title, content = content, now](data::Connection& c) {
            data::NoteDraft draft{title, content, data::PostItColor(), {}, false, false};
            const qint64 id = data::runInTransaction(c, [&] { return p.notes->createNote(c, draft, now); });
            // Later commands name a note by uid while createNote returns the row id, so the uid is
            // read back from the new row.
            auto s = c.prepare("SELECT uid FROM note_model WHERE id = ?");
            s.bindAll(id);
            s.step();
            return s.text(0);
        });
        const QString uid = co_await std::move(job);
        co_return Json{{"uid", sync::toJsonText(uid)}};
    }
    if (verb == QLatin1String("edit")) {
        const QString uid = rest.section(QLatin1Char(' '), 0, 0);
        const auto [title, content] = titleAndContent(rest.section(QLatin1Char(' '), 1));
        auto job = p.database->run([&p, uid, title = title, content = content, now](data::Connection& c) {
            const qint64 id = noteId(c, uid);
            data::runInTransaction(c, [&] { p.notes->updateNoteContent(c, id, title, content, now); });
        });
        co_await std::move(job);
        co_return Json{{"ok", true}};
    }
    if (verb == QLatin1String("trash")) {
        const QString uid = rest.trimmed();
        auto job = p.database->run([&p, uid, now](data::Connection& c) {
            const qint64 id = noteId(c, uid);
            data::runInTransaction(c, [&] { p.notes->setNoteTrashedAt(c, id, now); });
        });
        co_await std::move(job);
        co_return Json{{"ok", true}};
    }
    if (verb == QLatin1String("sync")) {
        sync::SyncController& controller = p.engine->controller();
        // Passes until one ends idle with nothing left, or a failure state.
        for (int round = 0; round < 20; ++round) {
            auto passing = controller.requestSync();
            co_await std::move(passing);
            const sync::SyncStatus& status = controller.status();
            // Idle with 3 pending goes round again, idle with 0 stops, and a failure state stops
            // whatever is pending.
            if (settledState(status.state) && !controller.passRunning() &&
                (status.state != sync::SyncState::idle || status.pending == 0))
                break;
        }
        const sync::SyncStatus& status = controller.status();
        std::string state = sync::toString(status.state).toStdString();
        // Keeps what follows the first dot, so a text like "SyncState.idle" becomes "idle"; a text
        // without a dot stays whole.
        if (const auto dot = state.find('.'); dot != std::string::npos) state = state.substr(dot + 1);
        co_return Json{{"state", state}, {"pending", status.pending}, {"cursor", controller.cursor()}};
    }
    if (verb == QLatin1String("dump")) {
        auto job = p.database->run([&p](data::Connection& c) {
            // The map sorts by uid, so the dumps of two devices list the same notes in the same
            // order and can be compared directly.
            std::map<QString, Json> byUid;
            sync::SyncableKind* kind = p.engine->registry().kindFor(u"note");
            for (const QString& uid : kind->listUids(c)) {
                const auto record = kind->read(c, uid);
                if (!record) continue;
                // Title and content start out empty, so tombstones carry the same five fields as
                // live notes.
                Json note{{"uid", sync::toJsonText(uid)},
                          {"hlc", sync::toJsonText(record->hlc)},
                          {"deleted", record->deleted},
                          {"title", ""},
                          {"content", ""}};
                if (record->payload && !record->deleted) {
                    note["title"] = record->payload->value("title", std::string());
                    note["content"] = record->payload->value("content", std::string());
                }
                byUid[uid] = note;
            }
            Json list = Json::array();
            for (auto& [uid, note] : byUid) list.push_back(note);  // UTF-16 order of the uids (hex)
            return list;
        });
        Json list = co_await std::move(job);
        co_return Json{{"notes", list}};
    }
    co_return Json{{"error", "unknown_command"}};
}

// Plants the session first, then starts the engine, then handles commands strictly one after
// another: the next line is read only once the last reply is out.
QCoro::Task<void> serve(Probe& p) {
    if (p.seed) {
        try {
            auto planting = sync::applyDevSessionSeed(*p.sessions, *p.seed, *p.clock);
            co_await std::move(planting);
        } catch (const std::exception& error) {
            std::cerr << "pebbla-sync-probe: " << runtime::describeError(error).toStdString() << "\n";
            // exit only tells the event loop to end and then returns here, so the co_return is
            // what keeps the engine from starting without its session.
            QCoreApplication::exit(1);
            co_return;
        }
    }
    auto starting = p.engine->coordinator().startOnce();
    co_await starting;
    std::string raw;
    while (std::getline(std::cin, raw)) {
        const QString line = QString::fromStdString(raw).trimmed();
        // Blank lines get no reply, nor does quit, so a caller pairing replies with lines must not
        // count them. End of input ends the loop as quit does.
        if (line.isEmpty()) continue;
        if (line == QLatin1String("quit")) break;
        Json reply;
        // A command that throws still gets its one reply, with the exception's text, and the loop
        // goes on.
        try {
            auto running = runCommand(p, line);
            reply = co_await std::move(running);
        } catch (const std::exception& error) {
            reply = Json{{"error", error.what()}};
        }
        answer(reply);
    }
    p.engine->controller().socket().stop();
    QCoreApplication::quit();
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QString server;
    QString dataDir;
    QString seedFile;
    const QStringList args = app.arguments();
    // Arguments are read in pairs, and a last flag without a value is ignored: with "--server URL
    // --data" the directory stays empty and the usage text appears. An unknown flag is skipped
    // together with the word after it.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--server"))
            server = args[i + 1];
        else if (args[i] == QLatin1String("--data"))
            dataDir = args[i + 1];
        else if (args[i] == QLatin1String("--seed-file"))
            seedFile = args[i + 1];
    }
    if (server.isEmpty() || dataDir.isEmpty()) {
        std::cerr << "usage: pebbla-sync-probe --server URL --data DIR --seed-file FILE\n";
        return 2;
    }
    QDir().mkpath(dataDir);
    // The directory holds the notes and the session, so only the owner gets access; the execute
    // bit is needed to enter it.
    QFile::setPermissions(dataDir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // Declared after the application object, so it is destroyed while that object still exists.
    Probe p;
    p.database = std::make_shared<data::NotesDatabase>(dataDir + QStringLiteral("/notes.sqlite"));
    // The order of these lines matters: the clock, recorder, store and repository each receive a
    // reference to an object made above them.
    p.hlc = std::make_shared<data::HybridLogicalClock>(*p.clock);
    p.recorder = std::make_shared<data::OutboxChangeRecorder>(*p.hlc, *p.clock);
    p.store = std::make_unique<data::NoteStore>(*p.database, *p.clock, *p.recorder);
    p.notes = std::make_unique<data::NoteRepository>(*p.store);
    p.sessions = std::make_shared<sync::JsonFileStore>(dataDir + QStringLiteral("/session.json"));
    try {
        p.seed = sync::readDevSeedFile(seedFile);
    } catch (const std::exception& error) {
        std::cerr << "pebbla-sync-probe: " << runtime::describeError(error).toStdString() << "\n";
        return 1;
    }

    sync::ApiClientConfig config;
    config.baseUrl = server;
    sync::AccountService::Inputs inputs;
    inputs.api = std::make_shared<sync::AccountApiClient>(config);
    // The same store object that serve plants the seed into, so the account service works on the
    // planted session.
    inputs.store = p.sessions;
    inputs.device = sync::DeviceDescriptor::forThisDevice(QStringLiteral("Probe"), QString());
    p.account = std::make_shared<sync::AccountService>(std::move(inputs));

    sync::SyncEngine::Inputs engine;
    engine.database = p.database;
    engine.listeners = p.listeners;
    engine.clock = p.clock;
    engine.scheduler = p.scheduler;
    engine.hlc = p.hlc;
    engine.recorder = p.recorder;
    engine.preferences = std::make_shared<platform::MemoryPreferenceStore>();
    engine.account = std::make_shared<sync::AccountSyncLink>(p.account);
    p.engine = std::make_shared<sync::SyncEngine>(std::move(engine));

    // The zero timer starts serve from inside the event loop. Started before exec, its calls to
    // quit or exit would have no loop to end.
    QTimer::singleShot(0, &app, [&p] { runtime::startDetached(runtime::area::sync, u"sonda", serve(p)); });
    const int code = app.exec();
    // The loop has ended by now, so events posted up to the end of the shutdown are delivered by
    // hand on the next line.
    p.database->shutDown();
    QCoreApplication::sendPostedEvents();
    return code;
}
