// Backup benchmark: export and import of boards of 1k, 10k and 50k notes (2 KB of mixed-script text each,
// 50 tags, 10% private, 5% trashed). Export: read, encode, write+fsync+rename. Import: parse, plan, apply,
// and the apply against a bare sqlite3 bulk insert of the same rows in one transaction (the floor). While
// each awaited step runs, a 5 ms heartbeat timer on the UI thread records the longest gap between its
// ticks: the longest stall the event loop (and so the delayed progress) would see. Peak resident memory
// from getrusage.

#include "data/note_store.h"
#include "data/notes_database.h"
#include "data/repositories.h"
#include "data/sync/change_recorder.h"
#include "data/text_normalizer.h"
#include "data/use_cases.h"
#include "platform/runtime/clock.h"
#include "settings/backup_export.h"
#include "settings/backup_file_writer.h"
#include "settings/backup_format.h"
#include "settings/backup_import.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

using namespace pebbla;
using namespace pebbla::settings;

namespace {

using SteadyClock = std::chrono::steady_clock;

double msSince(SteadyClock::time_point start) {
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

// Runs `task` on the event loop while a 5 ms timer ticks; answers the result and the longest tick gap.
template <typename T>
T awaitWithHeartbeat(QCoro::Task<T> task, double& longestGapMs) {
    QTimer heartbeat;
    heartbeat.setInterval(5);
    auto last = SteadyClock::now();
    QObject::connect(&heartbeat, &QTimer::timeout, [&] {
        longestGapMs = std::max(longestGapMs, msSince(last));
        last = SteadyClock::now();
    });
    heartbeat.start();
    T result = QCoro::waitFor(task);
    longestGapMs = std::max(longestGapMs, msSince(last));
    return result;
}

QString mixedText(QRandomGenerator& random, int bytes) {
    static const QString words[] = {QStringLiteral("note"),       QStringLiteral("Einkaufsliste"),
                                    QString::fromUtf8("日本語"),  QString::fromUtf8("メモ"),
                                    QString::fromUtf8("привет"),  QString::fromUtf8("café"),
                                    QString::fromUtf8("שלום"),    QString::fromUtf8("🎉"),
                                    QStringLiteral("\"quoted\""), QStringLiteral("line\n")};
    QString text;
    while (text.toUtf8().size() < bytes) {
        for (int i = 0; i < 16; ++i) text += words[random.bounded(10)] + u' ';
    }
    return text;
}

std::pair<std::vector<data::NoteWithTags>, std::vector<data::Tag>> makeBoard(int count) {
    QRandomGenerator random(27);
    std::vector<data::Tag> tags;
    for (int i = 0; i < 50; ++i)
        tags.push_back(
            {i + 1, data::newRandomUid(), QStringLiteral("Tag %1").arg(i, 2, 10, QChar(u'0')), 1700000000});
    std::vector<data::NoteWithTags> notes;
    notes.reserve(count);
    for (int i = 0; i < count; ++i) {
        data::NoteWithTags n;
        n.note.id = i + 1;
        n.note.uid = data::newRandomUid();
        n.note.title = mixedText(random, 30).left(40);
        n.note.content = mixedText(random, 2048);
        n.note.color = data::PostItColor::named(data::NoteColor(random.bounded(8)));
        n.note.isPinned = random.bounded(20) == 0;
        n.note.isPrivate = i % 10 == 0;
        n.note.createdAt = 1700000000 + i;
        n.note.updatedAt = 1700000000 + i * 2;
        if (i % 20 == 7) n.note.trashedAt = 1700000000 + i * 3;
        for (int t = 0; t < 2; ++t) n.tags.push_back(tags[random.bounded(50)]);
        if (n.tags[0].id == n.tags[1].id) n.tags.pop_back();
        notes.push_back(std::move(n));
    }
    return {std::move(notes), std::move(tags)};
}

// The same rows written the plainest way: one connection, one transaction, prepared inserts.
double bareInsert(const QString& path, const BackupDocument& document) {
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_exec(
        db,
        "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
        "CREATE TABLE n (id INTEGER PRIMARY KEY, uid TEXT UNIQUE, title TEXT, content TEXT, search TEXT,"
        " color TEXT, pinned INT, private INT, created INT, updated INT, trashed INT, hlc TEXT);"
        "CREATE TABLE t (id INTEGER PRIMARY KEY, uid TEXT UNIQUE, name TEXT, key TEXT, created INT);"
        "CREATE TABLE l (note INT, tag INT, PRIMARY KEY (note, tag));"
        "CREATE TABLE o (entity TEXT, uid TEXT, PRIMARY KEY (entity, uid));",
        nullptr, nullptr, nullptr);
    const auto start = SteadyClock::now();
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* note = nullptr;
    sqlite3_stmt* tag = nullptr;
    sqlite3_stmt* link = nullptr;
    sqlite3_stmt* outbox = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO n VALUES (NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'x')", -1, &note,
                       nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES (NULL, ?, ?, ?, 0)", -1, &tag, nullptr);
    sqlite3_prepare_v2(db, "INSERT OR IGNORE INTO l VALUES (?, ?)", -1, &link, nullptr);
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO o VALUES (?, ?)", -1, &outbox, nullptr);
    const auto bindText = [](sqlite3_stmt* s, int i, const QString& text) {
        const QByteArray bytes = text.toUtf8();
        sqlite3_bind_text(s, i, bytes.constData(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    };
    QHash<QString, qint64> tagIds;
    for (const auto& t : document.tags) {
        bindText(tag, 1, t.uid);
        bindText(tag, 2, t.name);
        bindText(tag, 3, data::TextNormalizer::tagKey(t.name));
        sqlite3_step(tag);
        sqlite3_reset(tag);
        tagIds.insert(t.uid, sqlite3_last_insert_rowid(db));
        bindText(outbox, 1, QStringLiteral("tag"));
        bindText(outbox, 2, t.uid);
        sqlite3_step(outbox);
        sqlite3_reset(outbox);
    }
    for (const auto& e : document.notes) {
        bindText(note, 1, e.uid);
        bindText(note, 2, e.title);
        bindText(note, 3, e.content);
        bindText(note, 4, data::TextNormalizer::noteSearchText(e.title, e.content));
        bindText(note, 5, e.color.toStorageText());
        sqlite3_bind_int(note, 6, e.pinned);
        sqlite3_bind_int(note, 7, e.isPrivate);
        sqlite3_bind_int64(note, 8, sync::toUnixSeconds(e.createdAt));
        sqlite3_bind_int64(note, 9, sync::toUnixSeconds(e.updatedAt));
        if (e.trashedAt) {
            sqlite3_bind_int64(note, 10, sync::toUnixSeconds(*e.trashedAt));
        } else {
            sqlite3_bind_null(note, 10);
        }
        sqlite3_step(note);
        sqlite3_reset(note);
        const qint64 id = sqlite3_last_insert_rowid(db);
        for (const auto& uid : e.tagUids) {
            sqlite3_bind_int64(link, 1, id);
            sqlite3_bind_int64(link, 2, tagIds.value(uid));
            sqlite3_step(link);
            sqlite3_reset(link);
        }
        bindText(outbox, 1, QStringLiteral("note"));
        bindText(outbox, 2, e.uid);
        sqlite3_step(outbox);
        sqlite3_reset(outbox);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    const double ms = msSince(start);
    for (auto* s : {note, tag, link, outbox}) sqlite3_finalize(s);
    sqlite3_close(db);
    return ms;
}

long peakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void runSize(int count) {
    QTemporaryDir dir;
    const auto [notes, tags] = makeBoard(count);
    const QByteArray file = BackupDocumentWriter::encodeBytes(notes, tags, sync::fromUnixSeconds(1780000000));

    runtime::Clock& wall = runtime::systemClock();
    data::NotesDatabase database(dir.filePath(QStringLiteral("b.sqlite")));
    data::HybridLogicalClock hlc(wall);
    data::OutboxChangeRecorder recorder(hlc, wall);
    data::NoteStore store(database, wall, recorder);
    data::NoteRepository noteRepository(store);
    data::TagRepository tagRepository(store);
    data::TransactionRunner runner(database);
    data::DataChangeHook hook;
    PreviewBackupImport preview(noteRepository, tagRepository, wall);
    ApplyBackupImport apply(runner, noteRepository, tagRepository, hook, wall);
    ExportBackup exporter(noteRepository, tagRepository, wall);

    // Import into the empty board.
    double stall = 0;
    auto start = SteadyClock::now();
    const BackupDocument document = BackupFileParser::parseUtf8(file.toStdString());
    const double parseMs = msSince(start);
    start = SteadyClock::now();
    ImportPreview planned = awaitWithHeartbeat(preview.call({file, true}), stall);
    const double previewMs = msSince(start);  // parse on the worker + listing + plan
    start = SteadyClock::now();
    // Moved, as the app hands it over: a copy of a 50k-note plan alone holds the UI thread ~100 ms.
    const ImportCounts counts = awaitWithHeartbeat(apply.call(std::move(*planned.plan)), stall);
    const double applyMs = msSince(start);
    const double floorMs = bareInsert(dir.filePath(QStringLiteral("floor.sqlite")), document);

    // Export of the board just imported.
    start = SteadyClock::now();
    auto listing = [&]() -> QCoro::Task<std::size_t> {
        auto notesTask = noteRepository.listNotesWithTags();
        const auto listed = co_await notesTask;
        auto tagsTask = tagRepository.listTags();
        const auto listedTags = co_await tagsTask;
        co_return listed.size() + listedTags.size();
    };
    // Timed only: this listing is the benchmark's own (the export below lists on its own), and freeing its
    // rows here would count against a stall the app never has.
    double listingStall = 0;
    awaitWithHeartbeat(listing(), listingStall);
    const double readMs = msSince(start);
    start = SteadyClock::now();
    const ExportPayload payload = awaitWithHeartbeat(exporter.call(), stall);
    const double readEncodeMs = msSince(start);
    start = SteadyClock::now();
    const BackupWriteResult written = writeBackupFile(
        dir.filePath(QStringLiteral("cache")), payload.bytes, [] { return false; },
        dir.filePath(QStringLiteral("out.json")));
    const double writeMs = msSince(start);

    std::printf(
        "%6d notes, file %7.1f MB | export: read %8.1f ms, encode %8.1f ms, write+fsync+rename %7.1f ms "
        "(%s)\n",
        count, file.size() / 1e6, readMs, readEncodeMs - readMs, writeMs, qPrintable(toString(written)));
    std::printf(
        "%6s        %7s    | import: parse %8.1f ms, preview (worker parse + list + plan) %8.1f ms,"
        " apply %8.1f ms vs bare insert %8.1f ms = %4.2fx | created %lld\n",
        "", "", parseMs, previewMs, applyMs, floorMs, applyMs / floorMs,
        static_cast<long long>(counts.notesCreated));
    std::printf("%6s        %7s    | longest UI-thread gap %6.1f ms | peak RSS %7.1f MB\n", "", "", stall,
                peakRssKb() / 1024.0);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<int> sizes = {1000, 10000, 50000};
    if (argc > 1) sizes = {std::atoi(argv[1])};
    for (const int size : sizes) runSize(size);
    return 0;
}
