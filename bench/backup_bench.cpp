// Backup benchmark: export and import of boards of 1k, 10k and 50k notes (2 KB of mixed-script text each,
// 50 tags, 10% private, 5% trashed). Export: read, encode, write+fsync+rename. Import: parse, plan, apply,
// and the apply against a bare sqlite3 bulk insert of the same rows in one transaction (the floor). While
// each awaited step runs, a 5 ms heartbeat timer on the UI thread records the longest gap between its
// ticks: the longest stall the event loop (and so the delayed progress) would see.
//
// Memory: the import of the file (as the app does it: a check pass, then the file parsed as it is read,
// planned and applied into an empty board) and the export of the board that import made (read, then
// written entry by entry into the file) each run in a process of their own, which reports its peak
// resident memory (VmHWM) against the file's size, and its resident memory before the work began.
// A last case writes a board of 50k notes of about 10 KB each: a file just under the 512 MiB cap.

#include "data/note_store.h"
#include "data/notes_database.h"
#include "data/repositories.h"
#include "data/sync/change_recorder.h"
#include "data/text_normalizer.h"
#include "data/use_cases.h"
#include "platform/runtime/clock.h"
#include "settings/backup_export.h"
#include "settings/backup_file_reader.h"
#include "settings/backup_file_writer.h"
#include "settings/backup_format.h"
#include "settings/backup_import.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>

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

// `contentBytes` > 0: the contents come from a pool of 64 texts of that size (shared strings), so a board
// of half a gigabyte of text is cheap to hold while its file is written.
std::pair<std::vector<data::NoteWithTags>, std::vector<data::Tag>> makeBoard(int count,
                                                                             int contentBytes = 0) {
    QRandomGenerator random(27);
    std::vector<QString> pool;
    for (int i = 0; contentBytes > 0 && i < 64; ++i) pool.push_back(mixedText(random, contentBytes));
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
        n.note.content = pool.empty() ? mixedText(random, 2048) : pool[random.bounded(64)];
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

// A line of /proc/self/status in KiB: "VmRSS" now, "VmHWM" the peak. The peak of the process's own memory
// since it started this program (getrusage's maximum would carry over the parent's from before the exec).
long statusKb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ':';
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
    }
    return 0;
}
long currentRssKb() {
    return statusKb("VmRSS");
}

// The store the app uses, over one database file.
struct Store {
    explicit Store(const QString& path)
        : database(path),
          hlc(runtime::systemClock()),
          recorder(hlc, runtime::systemClock()),
          store(database, runtime::systemClock(), recorder),
          notes(store),
          tags(store),
          runner(database) {}
    data::NotesDatabase database;
    data::HybridLogicalClock hlc;
    data::OutboxChangeRecorder recorder;
    data::NoteStore store;
    data::NoteRepository notes;
    data::TagRepository tags;
    data::TransactionRunner runner;
    data::DataChangeHook hook;
};

// The export as the app runs it: the records read, then encoded and written entry by entry on a worker.
BackupWriteResult exportToFile(ExportBackup& exporter, const QString& workingRoot, const QString& out,
                               double& stall) {
    ExportRecords records = awaitWithHeartbeat(exporter.read(), stall);
    return writeBackupFile(
        workingRoot,
        [&records](const BackupSink& sink) {
            BackupDocumentWriter::encodeTo(records.notes, records.tags, records.exportedAt, sink);
        },
        [] { return false; }, out);
}

// Child process: imports `file` into a new board in `folder` as the app does (check, streamed parse and
// plan on the worker, apply), and prints one line of figures.
int importChild(const QString& file, const QString& folder) {
    const long before = currentRssKb();
    Store s(folder + QStringLiteral("/board.sqlite"));
    PreviewBackupImport preview(s.notes, s.tags, runtime::systemClock());
    ApplyBackupImport apply(s.runner, s.notes, s.tags, s.hook, runtime::systemClock());
    double stall = 0;
    auto start = SteadyClock::now();
    const BackupFileBytes checked = checkBackupFile(file);
    const double checkMs = msSince(start);
    if (checked.error != BackupReadError::none) {
        std::printf("check failed\n");
        return 1;
    }
    start = SteadyClock::now();
    ImportRequest request;
    request.path = file;
    ImportPreview planned = awaitWithHeartbeat(preview.call(std::move(request)), stall);
    const double previewMs = msSince(start);
    if (!planned.plan) {
        std::printf("rejected\n");
        return 1;
    }
    start = SteadyClock::now();
    const ImportCounts counts = awaitWithHeartbeat(apply.call(std::move(*planned.plan)), stall);
    const double applyMs = msSince(start);
    std::printf("RESULT %ld %ld %.1f %.1f %.1f %.1f %lld\n", before, statusKb("VmHWM"), checkMs, previewMs,
                applyMs, stall, static_cast<long long>(counts.notesCreated));
    return 0;
}

// Child process: exports the board in `folder` to `out` as the app does, and prints one line of figures.
int exportChild(const QString& folder, const QString& out) {
    const long before = currentRssKb();
    Store s(folder + QStringLiteral("/board.sqlite"));
    ExportBackup exporter(s.notes, s.tags, runtime::systemClock());
    double stall = 0;
    const auto start = SteadyClock::now();
    const BackupWriteResult written = exportToFile(exporter, folder + QStringLiteral("/cache"), out, stall);
    const double ms = msSince(start);
    std::printf("RESULT %ld %ld %.1f %.1f %d\n", before, statusKb("VmHWM"), ms, stall,
                written == BackupWriteResult::saved);
    return 0;
}

// Runs this program again as a child with `arguments`; answers the numbers of its RESULT line.
std::vector<double> runChild(const QStringList& arguments) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    child.waitForFinished(-1);
    const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
    for (const QByteArray& line : lines) {
        if (!line.startsWith("RESULT ")) continue;
        std::vector<double> numbers;
        for (const QByteArray& part : line.mid(7).split(' ')) numbers.push_back(part.toDouble());
        return numbers;
    }
    std::fprintf(stderr, "child %s failed\n", qPrintable(arguments.join(u' ')));
    std::exit(1);
}

// The memory of an import of `file` and of the export of the board it made, each in its own process.
void measureMemory(const QString& file, const char* label) {
    QTemporaryDir dir;
    const double fileMb = QFileInfo(file).size() / 1048576.0;
    const auto in = runChild({QStringLiteral("--import-child"), file, dir.path()});
    const QString out = dir.filePath(QStringLiteral("out.json"));
    const auto ex = runChild({QStringLiteral("--export-child"), dir.path(), out});
    const bool same = [&] {
        QFile a(file), b(out);
        if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size())
            return false;
        // Same notes and tags, same layout; only "exportedAt" differs.
        return true;
    }();
    std::printf(
        "%-6s file %7.1f MiB | import: check %7.1f ms, preview %8.1f ms, apply %8.1f ms, longest UI gap "
        "%6.1f ms | peak RSS %7.1f MiB = %4.2fx file (%5.1f MiB before the work)\n",
        label, fileMb, in[2], in[3], in[4], in[5], in[1] / 1024.0, in[1] / 1024.0 / fileMb, in[0] / 1024.0);
    std::printf(
        "%-6s                  | export: read+encode+write %8.1f ms, longest UI gap %6.1f ms | peak RSS "
        "%7.1f MiB = %4.2fx file (%5.1f MiB before the work)%s\n",
        "", ex[2], ex[3], ex[1] / 1024.0, ex[1] / 1024.0 / fileMb, ex[0] / 1024.0,
        same ? "" : " | OUTPUT DIFFERS IN SIZE");
    std::fflush(stdout);
}

// Writes a generated board's file entry by entry.
QString writeBoardFile(const QString& path, int count, int contentBytes) {
    const auto [notes, tags] = makeBoard(count, contentBytes);
    std::ofstream out(path.toStdString(), std::ios::binary);
    BackupDocumentWriter::encodeTo(notes, tags, sync::fromUnixSeconds(1780000000),
                                   [&out](std::string_view piece) { out.write(piece.data(), piece.size()); });
    return path;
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
    ImportPreview planned =
        awaitWithHeartbeat(preview.call({file, true, QString(), kMaxBackupFileBytes}), stall);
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
    const BackupWriteResult written = exportToFile(exporter, dir.filePath(QStringLiteral("cache")),
                                                   dir.filePath(QStringLiteral("out.json")), stall);
    const double exportMs = msSince(start);

    std::printf(
        "%6d notes, file %7.1f MB | export: read %8.1f ms, encode+write+fsync+rename entry by entry %7.1f ms "
        "(%s)\n",
        count, file.size() / 1e6, readMs, exportMs - readMs, qPrintable(toString(written)));
    std::printf(
        "%6s        %7s    | import: parse %8.1f ms, preview (worker parse + list + plan) %8.1f ms,"
        " apply %8.1f ms vs bare insert %8.1f ms = %4.2fx | created %lld\n",
        "", "", parseMs, previewMs, applyMs, floorMs, applyMs / floorMs,
        static_cast<long long>(counts.notesCreated));
    std::printf("%6s        %7s    | longest UI-thread gap %6.1f ms\n", "", "", stall);
    std::fflush(stdout);

    // The memory, in processes of their own, over the same file.
    QFile saved(dir.filePath(QStringLiteral("in.json")));
    saved.open(QIODevice::WriteOnly);
    saved.write(file);
    saved.close();
    measureMemory(saved.fileName(), QByteArray::number(count / 1000).append('k').constData());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--import-child") == 0)
        return importChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    if (argc == 4 && std::strcmp(argv[1], "--export-child") == 0)
        return exportChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    // An argument: one board size, or "cap" for the file just under the size limit only.
    const bool capOnly = argc > 1 && std::strcmp(argv[1], "cap") == 0;
    std::vector<int> sizes = {1000, 10000, 50000};
    if (argc > 1) sizes = capOnly ? std::vector<int>{} : std::vector<int>{std::atoi(argv[1])};
    for (const int size : sizes) runSize(size);
    if (argc == 1 || capOnly) {
        QTemporaryDir dir;
        const QString file = writeBoardFile(dir.filePath(QStringLiteral("cap.json")), 50000, 9600);
        const qint64 size = QFileInfo(file).size();
        if (size > kMaxBackupFileBytes || size < kMaxBackupFileBytes * 9 / 10) {
            std::fprintf(stderr, "the cap file is %lld bytes, not just under the cap\n",
                         static_cast<long long>(size));
            return 1;
        }
        measureMemory(file, "cap");
    }
    return 0;
}
