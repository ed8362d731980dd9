#include "data/search_index.h"

#include "data/sql/connection.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log.h"
#include "platform/runtime/log_areas.h"

#include <QFile>

#include <sqlite3.h>

#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace pebbla::data {

namespace {

// Ids per catch-up job: a few milliseconds each, so the board's own jobs never wait long behind one.
constexpr qint64 kSliceIds = 2000;
// The cache's layout, in its user_version.
constexpr qint64 kLayout = 2;

// What the index holds of a note's search text: the text as LIKE reads it, so that a term is in the
// indexed text exactly when LIKE '%term%' finds it. LIKE reads a text up to its first NUL and folds ASCII
// letters only, as lower() does; the trigrams are case-sensitive, so they fold nothing more.
std::string indexedText(const std::string& text) {
    return "lower(CASE WHEN instr(" + text + ", char(0)) > 0 THEN substr(" + text + ", 1, instr(" + text +
           ", char(0)) - 1) ELSE " + text + " END)";
}

// Each trigger does what its write did to note_model, in the same transaction; a write that leaves the
// text as it was (the store writes whole rows) leaves the index alone.
std::string triggers() {
    const std::string inserted = "INSERT OR REPLACE INTO note_search (rowid, folded) VALUES (new.id, " +
                                 indexedText("new.search_text") + ");";
    return "CREATE TEMP TRIGGER IF NOT EXISTS note_search_inserted AFTER INSERT ON main.note_model BEGIN " +
           inserted +
           " END;"
           "CREATE TEMP TRIGGER IF NOT EXISTS note_search_updated AFTER UPDATE OF id, search_text ON "
           "main.note_model WHEN new.id IS NOT old.id OR new.search_text IS NOT old.search_text "
           "BEGIN DELETE FROM note_search WHERE rowid = old.id; " +
           inserted +
           " END;"
           "CREATE TEMP TRIGGER IF NOT EXISTS note_search_deleted AFTER DELETE ON main.note_model BEGIN "
           "DELETE FROM note_search WHERE rowid = old.id; END;";
}

void removeCacheFiles(const QString& cachePath) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(cachePath + QLatin1String(suffix));
}

// SQLite would create the file with 0644; it holds the text of every note, so it gets 0600 first.
void createPrivately(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
}

void logIndexFailure(QStringView what) {
    runtime::logFailure(runtime::area::banco, what, runtime::errorKindName(std::current_exception()));
}

}  // namespace

QString SearchIndex::cachePathFor(const QString& databasePath) {
    if (databasePath.isEmpty() || databasePath.startsWith(u':')) return QString();
    QString base = databasePath;
    if (base.endsWith(QLatin1String(".sqlite"))) base.chop(7);
    return base + QStringLiteral("-search.sqlite");
}

bool SearchIndex::indexable(const QString& term) {
    // LIKE reads a pattern only up to a NUL: such a term is left to it.
    if (term.contains(QChar(0))) return false;
    // Characters, not UTF-16 units: an emoji is one.
    int characters = 0;
    for (qsizetype i = 0; i < term.size() && characters < kShortestTerm; ++i)
        if (!term.at(i).isLowSurrogate()) ++characters;
    return characters >= kShortestTerm;
}

QString SearchIndex::matchExpression(const QStringList& terms) {
    QString expression;
    for (const QString& term : terms) {
        if (!expression.isEmpty()) expression += QStringLiteral(" AND ");
        // Lower-case as the indexed text is: LIKE takes ASCII letters of either case as one.
        QString quoted = term;
        for (QChar& c : quoted)
            if (c.unicode() >= u'A' && c.unicode() <= u'Z') c = QChar(c.unicode() + (u'a' - u'A'));
        quoted.replace(u'"', QStringLiteral("\"\""));
        expression += u'"' + quoted + u'"';
    }
    return expression;
}

bool SearchIndex::attach(Connection& c, const QString& cachePath) {
    createPrivately(cachePath);
    {
        auto attaching = c.prepare("ATTACH DATABASE ? AS search");
        attaching.bindAll(cachePath);
        attaching.run();
    }
    try {
        c.execute("PRAGMA search.journal_mode = WAL;");
        c.execute("PRAGMA search.synchronous = NORMAL;");
        // A cache of another layout is made again.
        if (c.queryInt64("PRAGMA search.user_version").value_or(0) != kLayout) {
            c.execute("DROP TABLE IF EXISTS search.note_search;");
            c.execute(
                "CREATE VIRTUAL TABLE search.note_search USING fts5(folded, "
                "tokenize = 'trigram case_sensitive 1');");
            c.execute("PRAGMA search.user_version = " + std::to_string(kLayout) + ";");
        }
        // Reads the index's own structure: a damaged file fails here, not inside a note's write.
        c.execute("SELECT rowid FROM search.note_search WHERE note_search MATCH '\"pebbla\"' LIMIT 1;");
        c.execute(triggers());
        return true;
    } catch (...) {
        c.clearStatementCache();
        c.execute("DETACH DATABASE search;");
        throw;
    }
}

void SearchIndex::open(Connection& c, const QString& cachePath,
                       const std::function<void(std::function<void(Connection&)>)>& post) {
    ready_ = false;
    attached_ = false;
    ownChanges_ = 0;
    if (cachePath.isEmpty()) return;
    bool attachedNow = false;
    try {
        attachedNow = attach(c, cachePath);
    } catch (...) {
        // A damaged or foreign cache: it is only a cache, so it is made again from the notes.
        logIndexFailure(u"falha ao abrir o índice de busca");
        removeCacheFiles(cachePath);
        try {
            attachedNow = attach(c, cachePath);
        } catch (...) {
            logIndexFailure(u"falha ao abrir o índice de busca");
            return;
        }
    }
    attached_ = attachedNow;
    catchUpStarted_ = false;
    post_ = post;
}

void SearchIndex::startCatchUp(Connection& c) {
    if (!attached_ || catchUpStarted_ || !post_) return;
    catchUpStarted_ = true;
    const qint64 last = c.queryInt64("SELECT MAX(id) FROM main.note_model").value_or(0);
    post_([this, last](Connection& connection) { catchUpFrom(connection, 0, last, post_); });
}

bool SearchIndex::catchUpSlice(Connection& c, qint64 after, qint64 last) {
    const qint64 upTo = after + kSliceIds;
    c.transaction([&] {
        c.run(
            "DELETE FROM search.note_search WHERE rowid > ? AND rowid <= ? AND rowid NOT IN "
            "(SELECT id FROM main.note_model WHERE id > ? AND id <= ?)",
            after, upTo, after, upTo);
        static const std::string missing =
            "INSERT OR REPLACE INTO search.note_search (rowid, folded) SELECT m.id, " +
            indexedText("m.search_text") +
            " FROM main.note_model m WHERE m.id > ? AND m.id <= ? AND NOT EXISTS (SELECT 1 FROM "
            "search.note_search s WHERE s.rowid = m.id AND s.folded IS " +
            indexedText("m.search_text") + ")";
        c.run(missing, after, upTo);
    });
    return upTo < last;
}

void SearchIndex::catchUpFrom(Connection& c, qint64 after, qint64 last,
                              const std::function<void(std::function<void(Connection&)>)>& post) {
    if (!attached_) return;
    // What this job writes is the index's own, not a change of the notes.
    const qint64 changesBefore = sqlite3_total_changes64(c.handle());
    struct Counted {
        qint64& into;
        sqlite3* db;
        qint64 before;
        ~Counted() { into += sqlite3_total_changes64(db) - before; }
    } counted{ownChanges_, c.handle(), changesBefore};
    bool more = false;
    try {
        more = catchUpSlice(c, after, last);
    } catch (...) {
        // The plain scan goes on answering; the next opening tries again.
        logIndexFailure(u"falha ao pôr o índice de busca em dia");
        return;
    }
    if (!more) {
        // Past the notes there were when the catch-up began the triggers kept the index in step, but an old
        // cache may still hold rows of notes that are gone.
        try {
            c.run(
                "DELETE FROM search.note_search WHERE rowid > ? AND rowid NOT IN (SELECT id FROM "
                "main.note_model WHERE id > ?)",
                last, last);
        } catch (...) {
            logIndexFailure(u"falha ao pôr o índice de busca em dia");
            return;
        }
        ready_.store(true, std::memory_order_release);
        return;
    }
    const qint64 next = after + kSliceIds;
    post([this, next, last, post](Connection& connection) { catchUpFrom(connection, next, last, post); });
}

void SearchIndex::catchUpNow(Connection& c) {
    if (!attached_) return;
    catchUpStarted_ = true;
    const qint64 last = c.queryInt64("SELECT MAX(id) FROM main.note_model").value_or(0);
    std::vector<std::function<void(Connection&)>> queued;
    const std::function<void(std::function<void(Connection&)>)> collect =
        [&queued](std::function<void(Connection&)> job) { queued.push_back(std::move(job)); };
    catchUpFrom(c, 0, last, collect);
    while (!queued.empty()) {
        auto job = std::move(queued.back());
        queued.pop_back();
        job(c);
    }
}

}  // namespace pebbla::data
