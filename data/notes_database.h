#pragma once

#include "data/listeners.h"
#include "data/search_index.h"
#include "data/sql/connection.h"
#include "platform/runtime/event_loop.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

namespace pebbla::data {

// UI-thread listeners of the tables named by each committed write.
using TableChangeHub = ListenerHub<TableUpdates>;

// The notes database: the one SQLite connection of the process, living on a database thread of its own.
//
// Store code is plain synchronous C++ taking a Connection&; it runs on that thread as jobs, one at a time
// in submission order, so a job (a whole transaction, a whole bulk action) never interleaves with another
// statement. The UI side awaits a job with `co_await database.run(...)` and resumes on the UI thread.
// Nothing is opened until the first job: it creates the folder, opens the file, runs the setup PRAGMAs
// and brings the schema to the current version; when that fails the job fails, and the next job tries
// again.
class NotesDatabase {
  public:
    explicit NotesDatabase(QString filePath);
    ~NotesDatabase();
    NotesDatabase(const NotesDatabase&) = delete;
    NotesDatabase& operator=(const NotesDatabase&) = delete;

    const QString& filePath() const { return filePath_; }

    template <typename Job>
    using JobResult = std::invoke_result_t<Job&, Connection&>;

    // Runs `job(connection)` on the database thread; the awaiting coroutine resumes on the UI thread with
    // the job's result or its exception.
    template <typename Job>
    QCoro::Task<JobResult<Job>> run(Job job);

    // Queues a job without waiting for it (the database thread's "later"); its failures are logged.
    void post(std::function<void(Connection&)> job);
    // The same for background work that simply ends with the database: once it is shutting down, the job
    // is dropped without a word and the answer is false.
    bool postUnlessClosed(std::function<void(Connection&)> job);

    // Queues a job that hands back what the page caches hold beyond the pages in use and the free memory
    // inside the heap. For the end of a burst of work (the board's loads): the pages are still in the
    // system's file cache when a later query wants them.
    void postMemoryRelease();

    // Runs `step` on the database thread whenever the connection opens, right after the schema is ready and
    // before the job that opened it; when the connection is open already, as the next job. Failures of a
    // step are logged and do not fail the opening.
    void onOpen(std::function<void(Connection&)> step);

    // For the end of the process, before anything the queued jobs use is destroyed: stops taking jobs
    // (a later run() fails with SQLITE_MISUSE, a later post() is logged and dropped), finishes the jobs
    // already queued, so no accepted write is lost, and closes the connection. Idempotent; the
    // destructor calls it. The awaiting side of the finished jobs is resumed through the event loop.
    void shutDown();
    bool isShutDown() const;

    // UI-thread listeners of the tables named by each committed write.
    Subscription subscribe(TableChangeHub::Listener listener) { return hub_->subscribe(std::move(listener)); }

    // For code already on the database thread (inside a job): the open connection.
    Connection& connection();
    bool onDatabaseThread() const { return std::this_thread::get_id() == thread_.get_id(); }

    // The search index of the open connection (database thread).
    SearchIndex& searchIndex() { return searchIndex_; }

  private:
    template <typename R>
    struct JobState {
        std::optional<std::conditional_t<std::is_void_v<R>, bool, R>> value;
        std::exception_ptr error;
        std::coroutine_handle<> waiter;
    };

    template <typename R, typename Job>
    struct JobAwaiter {
        NotesDatabase* database;
        Job job;
        std::shared_ptr<JobState<R>> state = std::make_shared<JobState<R>>();

        bool await_ready() const noexcept { return false; }
        bool await_suspend(std::coroutine_handle<> handle) {
            state->waiter = handle;
            const bool queued =
                database->enqueue([state = state, job = std::move(job), database = database]() mutable {
                    try {
                        Connection& connection = database->connection();
                        if constexpr (std::is_void_v<R>) {
                            job(connection);
                            state->value.emplace(true);
                        } else {
                            state->value.emplace(job(connection));
                        }
                    } catch (...) {
                        state->error = std::current_exception();
                    }
                    // The outcome moves into the resume, so this thread keeps no reference: the result and
                    // any error are released on the UI thread, after the awaiter has read them.
                    runtime::post([state = std::move(state)] { state->waiter.resume(); });
                });
            if (queued) return true;
            // A shut-down database answers at once: a resume posted now could land after the event loop
            // has ended and leave the caller suspended for good.
            state->error = closedError();
            return false;
        }
        // Hands the outcome back without throwing: the coroutine rethrows a job's error itself (an awaiter
        // whose await_resume throws trips a GCC 12 coroutine bug that destroys the awaiter twice).
        std::shared_ptr<JobState<R>> await_resume() noexcept { return state; }
    };

    // False once the database is shut down: the work is dropped.
    bool enqueue(std::function<void()> work);
    static std::exception_ptr closedError();
    void loop();
    void openConnection();

    QString filePath_;
    std::shared_ptr<TableChangeHub> hub_;
    SearchIndex searchIndex_;                                                   // database thread only
    std::unique_ptr<Connection> connection_;                                    // database thread only
    std::vector<std::shared_ptr<std::function<void(Connection&)>>> openSteps_;  // guarded by mutex_

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> queue_;
    bool stopping_ = false;
    bool joined_ = false;  // UI thread only
    std::thread thread_;
};

template <typename Job>
QCoro::Task<NotesDatabase::JobResult<Job>> NotesDatabase::run(Job job) {
    using R = JobResult<Job>;
    JobAwaiter<R, Job> awaiter{this, std::move(job)};
    const std::shared_ptr<JobState<R>> outcome = co_await awaiter;
    if (outcome->error) std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<R>) co_return std::move(*outcome->value);
}

// Where the notes live on this platform: the XDG data home, folder "Pebbla", file "pebbla.sqlite".
QString defaultNotesDatabasePath();

// The process's notes database at the default place; nothing is opened until its first job.
std::unique_ptr<NotesDatabase> openNotesDatabase();

}  // namespace pebbla::data
