#include "data/notes_database.h"

#include "data/schema.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log.h"
#include "platform/runtime/memory.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace pebbla::data {

// ---- database ----

NotesDatabase::NotesDatabase(QString filePath)
    : filePath_(std::move(filePath)), hub_(TableChangeHub::create()) {
    thread_ = std::thread([this] { loop(); });
}

NotesDatabase::~NotesDatabase() {
    shutDown();
}

void NotesDatabase::shutDown() {
    if (joined_) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
    joined_ = true;
}

bool NotesDatabase::isShutDown() const {
    std::lock_guard lock(mutex_);
    return stopping_;
}

std::exception_ptr NotesDatabase::closedError() {
    return std::make_exception_ptr(
        SqliteException(SQLITE_MISUSE, QStringLiteral("the database is shut down")));
}

bool NotesDatabase::enqueue(std::function<void()> work) {
    {
        std::lock_guard lock(mutex_);
        // Once shutting down, nothing new is taken: what it would use may already be going away.
        if (stopping_) return false;
        queue_.push_back(std::move(work));
    }
    wake_.notify_one();
    return true;
}

void NotesDatabase::post(std::function<void(Connection&)> job) {
    if (!postUnlessClosed(std::move(job)))
        runtime::logFailure(runtime::area::banco, u"falha numa tarefa do banco",
                            u"the database is shut down");
}

bool NotesDatabase::postUnlessClosed(std::function<void(Connection&)> job) {
    return enqueue([this, job = std::move(job)] {
        runtime::runGuarded(runtime::area::banco, u"falha numa tarefa do banco", [&] { job(connection()); });
    });
}

void NotesDatabase::postMemoryRelease() {
    postUnlessClosed([](Connection& c) {
        sqlite3_db_release_memory(c.handle());
        runtime::returnFreedMemory();
    });
}

void NotesDatabase::onOpen(std::function<void(Connection&)> step) {
    auto shared = std::make_shared<std::function<void(Connection&)>>(std::move(step));
    {
        std::lock_guard lock(mutex_);
        openSteps_.push_back(shared);
    }
    enqueue([this, shared] {
        if (connection_)
            runtime::runGuarded(runtime::area::banco, u"falha ao preparar o banco aberto",
                                [&] { (*shared)(*connection_); });
    });
}

void NotesDatabase::loop() {
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Work queued before the shut-down still runs: an accepted write must not be lost.
            if (queue_.empty()) break;
            work = std::move(queue_.front());
            queue_.pop_front();
        }
        // Anything escaping here would end the process (std::terminate on this thread).
        runtime::runGuarded(runtime::area::banco, u"falha numa tarefa do banco", work);
    }
    connection_.reset();
}

Connection& NotesDatabase::connection() {
    if (!connection_) openConnection();
    return *connection_;
}

namespace {

// The folder holds every note, so a folder made here is its owner's alone. One that exists keeps the
// mode its owner gave it: a write that then fails takes the ordinary error path.
void prepareFolder(const QString& folder) {
    if (QFileInfo(folder).isDir()) return;
    if (!QDir().mkpath(folder)) {
        throw SqliteException(SQLITE_CANTOPEN, QStringLiteral("cannot create the data folder"));
    }
    if (::chmod(QFile::encodeName(folder).constData(), 0700) != 0) {
        throw SqliteException(SQLITE_CANTOPEN, QStringLiteral("cannot restrict the data folder: ") +
                                                   QString::fromUtf8(std::strerror(errno)));
    }
}

// SQLite would create the file with 0644; create it first with 0600 (its -wal and -shm files copy the mode).
void prepareFile(const QString& file) {
    const QByteArray path = QFile::encodeName(file);
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
}

// Each attached file keeps a page cache of its own, 2 MB by default, which stays filled for the life of
// the process. A board load reads every note once either way, so a larger cache holds pages no one reads
// again; the hot b-tree pages fit in a quarter of it, and the system's file cache backs the rest.
void limitPageCaches(Connection& connection) {
    std::vector<std::string> schemas;
    {
        auto list = connection.prepare("PRAGMA database_list;");
        while (list.step()) schemas.push_back(list.text(1).toStdString());
    }
    for (const std::string& schema : schemas) {
        if (schema != "temp") connection.execute("PRAGMA \"" + schema + "\".cache_size = -512;");
    }
}

}  // namespace

void NotesDatabase::openConnection() {
    if (filePath_.isEmpty()) {
        throw SqliteException(SQLITE_CANTOPEN, QStringLiteral("no application data folder"));
    }
    prepareFolder(QFileInfo(filePath_).absolutePath());
    prepareFile(filePath_);
    auto connection = Connection::open(filePath_);
    connection->execute("PRAGMA busy_timeout = 5000;");
    connection->execute("PRAGMA journal_mode = WAL;");
    // Without this, a statement whose LIKE pattern is a bound value is compiled again on every new value
    // (the pattern might allow an index), which for a search is most of its cost when the index finds
    // nothing. Our patterns always begin with a wildcard, so no plan can use them.
    sqlite3_db_config(connection->handle(), SQLITE_DBCONFIG_ENABLE_QPSG, 1, nullptr);
    ensureSchema(*connection);
    searchIndex_.open(*connection, SearchIndex::cachePathFor(filePath_),
                      // A catch-up slice still to come at shutdown is not a failure: the next opening
                      // goes on from where the index stands.
                      [this](std::function<void(Connection&)> job) { postUnlessClosed(std::move(job)); });
    limitPageCaches(*connection);
    connection->setChangePublisher([hub = hub_](const TableUpdates& updates) { hub->post(updates); });
    std::vector<std::shared_ptr<std::function<void(Connection&)>>> steps;
    {
        std::lock_guard lock(mutex_);
        steps = openSteps_;
    }
    for (const auto& step : steps) {
        runtime::runGuarded(runtime::area::banco, u"falha ao preparar o banco aberto",
                            [&] { (*step)(*connection); });
    }
    connection_ = std::move(connection);
}

QString defaultNotesDatabasePath() {
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (home.isEmpty()) return QString();
    return home + QStringLiteral("/Pebbla/pebbla.sqlite");
}

std::unique_ptr<NotesDatabase> openNotesDatabase() {
    return std::make_unique<NotesDatabase>(defaultNotesDatabasePath());
}

}  // namespace pebbla::data
