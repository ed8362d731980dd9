// Store benchmark: our store (database thread, typed layer, use cases) against the same SQL run on a plain
// sqlite3 connection in the calling thread (the floor), on a deterministic board. Prints p50 and p95 of
// each figure and the ratio to the floor.
//
// Every one of our figures includes the round trip to the database thread and back through the event loop,
// which the same-thread floor does not. Where that trip is most of the figure (a search that finds little),
// a second floor runs the same bare SQL on a plain worker thread, one hand-over each way under a mutex and
// a condition variable: the least any hop to another thread costs on this machine.
//
// Usage: pebbla_store_bench [notes]   (without it, 10,000 and then 100,000 notes)

#include "bench/board_generator.h"
#include "data/note_store.h"
#include "data/notes_database.h"
#include "data/repositories.h"
#include "data/search_index.h"
#include "data/sync/change_recorder.h"
#include "data/sync/sync_tables.h"
#include "data/text_normalizer.h"
#include "data/use_cases.h"
#include "platform/runtime/clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace pebbla::data;

namespace {

using Clock = std::chrono::steady_clock;

// Median and 95th percentile of one measured step, in milliseconds.
struct Figure {
    double p50 = 0;
    double p95 = 0;
};

// Times body once per run, one run after another in the calling thread. The setup, which may be
// empty, runs before each body and outside the timed span, so it can restore whatever state the
// body uses up. At least one run is needed, because the percentiles index into the samples.
Figure measure(int runs, const std::function<void()>& setup, const std::function<void()>& body) {
    std::vector<double> samples;
    samples.reserve(runs);
    for (int i = 0; i < runs; ++i) {
        if (setup) setup();
        const auto start = Clock::now();
        body();
        samples.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(samples.begin(), samples.end());
    auto at = [&](double q) {
        // Picks the nearest real sample instead of interpolating. With 40 runs p50 is index 20 and
        // p95 is 0.95 * 39 + 0.5 = 37.55, cut to 37; with 3 runs p50 is the middle sample and p95
        // the slowest.
        return samples[std::min(samples.size() - 1, std::size_t(q * (samples.size() - 1) + 0.5))];
    };
    return {at(0.5), at(0.95)};
}

// The ratio compares the two medians; p95 is printed but does not enter it. A floor median of 0
// prints 0.00x instead of dividing by zero.
void report(const char* name, const Figure& ours, const Figure& floor) {
    std::printf("%-62s ours p50 %9.3f ms  p95 %9.3f ms | floor p50 %9.3f ms  p95 %9.3f ms | ratio %5.2fx\n",
                name, ours.p50, ours.p95, floor.p50, floor.p95, floor.p50 > 0 ? ours.p50 / floor.p50 : 0.0);
    // Shows each line as soon as it is known, even through a pipe, and gets it out before a later
    // failure leaves through _Exit.
    std::fflush(stdout);
}

// The step being measured, named when a step fails.
std::string currentStep = "opening the store";

// Ends the process on the spot, without unwinding or running destructors, so a failure cannot hang
// while the store or a worker thread is being torn down. That is also why stderr is flushed by
// hand.
[[noreturn]] void failStep(const std::string& what) {
    std::fprintf(stderr, "store_bench: step \"%s\" failed: %s\n", currentStep.c_str(), what.c_str());
    std::fflush(stderr);
    std::_Exit(1);
}

// QCoro::waitFor never returns when the task throws (its inner coroutine ends before it quits the loop), so
// the task is awaited inside a coroutine that catches, and a failing step ends the run with its name.
template <typename T>
QCoro::Task<std::optional<T>> caught(QCoro::Task<T> task, std::string& error) {
    try {
        // The await has to sit inside the try: a task's exception is rethrown at the point where
        // it is awaited.
        co_return co_await std::move(task);
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "unknown exception";
    }
    // Reached only after an exception, so an empty optional means failure and the text is in
    // error.
    co_return std::nullopt;
}

// Blocks the caller on a task while the event loop keeps turning, which lets results from the
// database thread arrive. The caller gets a plain value and needs no error handling, since a
// failed task does not return from here.
template <typename T>
T wait(QCoro::Task<T>&& task) {
    // The coroutine keeps a reference to this string, which is sound because waitFor does not
    // return before the coroutine has finished.
    std::string error;
    auto result = QCoro::waitFor(caught(std::move(task), error));
    if (!result) failStep(error);
    return std::move(*result);
}

// The counterpart of caught for tasks without a value: an optional cannot hold void, so success is
// told by a bool.
QCoro::Task<bool> caughtVoid(QCoro::Task<void> task, std::string& error) {
    try {
        co_await std::move(task);
        co_return true;
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "unknown exception";
    }
    co_return false;
}

inline void wait(QCoro::Task<void>&& task) {
    std::string error;
    if (!QCoro::waitFor(caughtVoid(std::move(task), error))) failStep(error);
}

// ---- the floor of a hop: a plain worker thread ----

// Runs each job on a thread of its own and blocks until it is done: one wake-up of the worker, one of the
// caller, nothing else.
class BareHop {
  public:
    // The thread starts running loop() at once, so thread_ has to stay the last member: the mutex,
    // the condition variable and the flags are then initialised before the worker touches them.
    BareHop() : thread_([this] { loop(); }) {}
    // The flag is set under the mutex, so the worker cannot miss it between testing its condition
    // and going to sleep. The join must come before the members are destroyed, as the worker uses
    // them until loop() returns.
    ~BareHop() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

    // Meant for one caller at a time, as there is a single job slot and a single done flag. The
    // job must not throw: the exception would leave the thread's function and terminate the
    // program.
    void run(const std::function<void()>& job) {
        std::unique_lock lock(mutex_);
        // A pointer is enough, with no copy of the function, because run() does not return until
        // the job is done and the caller's object lives that long.
        job_ = &job;
        // Cleared before the worker is woken; a true left over from the previous job would let the
        // wait below return at once.
        done_ = false;
        wake_.notify_all();
        // Waiting releases the mutex, and that is what lets the worker take the job.
        wake_.wait(lock, [this] { return done_; });
    }

  private:
    // Holds the mutex except while it sleeps or runs a job. Both sides wait on the same condition
    // variable, and each one's predicate tells its own wake-up from the other's.
    void loop() {
        std::unique_lock lock(mutex_);
        for (;;) {
            wake_.wait(lock, [this] { return stopping_ || job_; });
            if (stopping_) return;
            // Empties the slot as the job is taken, or the next pass would find the same pointer
            // and run it again.
            const std::function<void()>* job = std::exchange(job_, nullptr);
            // The job runs without the lock, so the timed work is not done inside the critical
            // section.
            lock.unlock();
            (*job)();
            lock.lock();
            // Set under the lock again, so the caller sees it together with everything the job
            // wrote.
            done_ = true;
            wake_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    const std::function<void()>* job_ = nullptr;
    bool done_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

// ---- the floor: the same statements on a plain connection ----

class Floor {
  public:
    // Opens an existing database and does not create one, so the board must have been built first.
    // The busy timeout makes a statement wait up to five seconds for a lock held by the store's
    // own connection to the same file, and WAL lets one connection read while the other writes.
    explicit Floor(const QString& path) : path_(path) {
        sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db_, "PRAGMA busy_timeout = 5000; PRAGMA journal_mode = WAL;", nullptr, nullptr,
                     nullptr);
    }
    // The statements are finalized before the connection is closed, since each of them belongs to
    // it.
    ~Floor() {
        for (auto& [sql, statement] : cache_) sqlite3_finalize(statement);
        sqlite3_close_v2(db_);
    }

    // Returns a statement ready for binding, compiled on the first use of its text and reused
    // afterwards, so later runs do not pay for parsing. The cache owns it: callers must not
    // finalize it, and must be done with its rows before asking for the same text again.
    sqlite3_stmt* prepare(const std::string& sql) {
        auto found = cache_.find(sql);
        if (found != cache_.end()) {
            // A reset rewinds the statement but keeps its bound values, so the bindings are
            // cleared separately.
            sqlite3_reset(found->second);
            sqlite3_clear_bindings(found->second);
            return found->second;
        }
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v3(db_, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
        cache_.emplace(sql, statement);
        return statement;
    }
    void exec(const char* sql) { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }

    // The floor's plain counterpart of a board card. summaries() fills it by position, so the
    // order of the fields is tied to the initialiser there.
    struct Card {
        qint64 id;
        std::string uid, title, preview, color, hlc;
        qint64 length, pinned, isPrivate, created, updated, trashed;
        std::vector<qint64> tags;
    };

    // Builds the placeholders of an IN list: marks(3) gives "?, ?, ?", and 0 gives an empty
    // string.
    static std::string marks(std::size_t n) {
        std::string s;
        for (std::size_t i = 0; i < n; ++i) s += i ? ", ?" : "?";
        return s;
    }
    // A NULL column becomes an empty string. The text is fetched before its length, because the
    // byte count has to be that of the UTF-8 form the first call produces.
    static std::string text(sqlite3_stmt* s, int column) {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
        return bytes ? std::string(bytes, sqlite3_column_bytes(s, column)) : std::string();
    }

    // Lists the id and hlc of a section's notes in board order. The SQL is put together from the
    // filters in use, so each combination of Trash, tag and number of patterns has its own cached
    // statement.
    std::vector<std::pair<qint64, std::string>> boardIds(bool trash, std::optional<qint64> tag,
                                                         const std::vector<std::string>& patterns) {
        std::string sql = "SELECT id, hlc FROM note_model WHERE deleted_at IS NULL AND ";
        sql += trash ? "trashed_at IS NOT NULL" : "trashed_at IS NULL";
        if (tag) sql += " AND id IN (SELECT note_id FROM note_tag_model WHERE tag_id = ?)";
        // As soon as there is a search text, private notes are left out; without one they are
        // listed.
        if (!patterns.empty()) sql += " AND is_private = 0";
        // The conditions are joined with AND, so a note has to match every pattern.
        for (std::size_t i = 0; i < patterns.size(); ++i) sql += " AND search_text LIKE ? ESCAPE '\\'";
        // The id comes last as a tie-breaker, which gives notes with equal times a fixed order.
        sql += trash ? " ORDER BY trashed_at DESC, id DESC"
                     : " ORDER BY is_pinned DESC, updated_at DESC, id DESC";
        sqlite3_stmt* s = prepare(sql);
        // The values are bound in the order in which their placeholders were added: with a tag and
        // two patterns the tag is 1 and the patterns are 2 and 3.
        int index = 0;
        if (tag) sqlite3_bind_int64(s, ++index, *tag);
        for (const auto& p : patterns)
            sqlite3_bind_text(s, ++index, p.c_str(), int(p.size()), SQLITE_TRANSIENT);
        std::vector<std::pair<qint64, std::string>> rows;
        while (sqlite3_step(s) == SQLITE_ROW) rows.emplace_back(sqlite3_column_int64(s, 0), text(s, 1));
        return rows;
    }

    // Asks the full-text index directly and returns the row ids in whatever order it yields them,
    // without joining to the notes or sorting.
    std::vector<qint64> ftsIds(const std::string& match) {
        // The index is in a database file of its own. An attachment lasts as long as the
        // connection, so the first call makes it and later ones skip it.
        if (!attached_) {
            const std::string cache = path_.toStdString();
            sqlite3_stmt* a = prepare("ATTACH DATABASE ? AS search");
            // Cuts the seven characters of ".sqlite" and adds the index's ending: "pebbla.sqlite"
            // becomes "pebbla-search.sqlite" in the same folder.
            sqlite3_bind_text(a, 1, (cache.substr(0, cache.size() - 7) + "-search.sqlite").c_str(), -1,
                              SQLITE_TRANSIENT);
            sqlite3_step(a);
            attached_ = true;
        }
        sqlite3_stmt* s = prepare("SELECT rowid FROM search.note_search WHERE note_search MATCH ?");
        sqlite3_bind_text(s, 1, match.c_str(), int(match.size()), SQLITE_TRANSIENT);
        std::vector<qint64> rows;
        while (sqlite3_step(s) == SQLITE_ROW) rows.push_back(sqlite3_column_int64(s, 0));
        return rows;
    }

    // Reads the cards for the given ids. They come back in the order SQLite finds them within each
    // chunk, not in the order of the ids, and an id whose note is deleted yields no card.
    std::vector<Card> summaries(const std::vector<qint64>& ids) {
        std::vector<Card> cards;
        // Chunks of 500 keep the number of bound values bounded: 1,200 ids go as 500, 500 and 200.
        // Full chunks share one statement text, so just the remainder needs another.
        for (std::size_t start = 0; start < ids.size(); start += 500) {
            const std::size_t n = std::min<std::size_t>(500, ids.size() - start);
            // The tag links of the chunk are collected first, so each card can take its own as it
            // is read, without a query per note.
            std::unordered_map<qint64, std::vector<qint64>> tags;
            sqlite3_stmt* l = prepare(
                "SELECT l.note_id, l.tag_id FROM note_tag_model l JOIN tag_model t ON t.id = l.tag_id WHERE "
                "t.deleted_at IS NULL AND l.note_id IN (" +
                marks(n) + ")");
            for (std::size_t i = 0; i < n; ++i) sqlite3_bind_int64(l, int(i) + 1, ids[start + i]);
            while (sqlite3_step(l) == SQLITE_ROW)
                tags[sqlite3_column_int64(l, 0)].push_back(sqlite3_column_int64(l, 1));
            sqlite3_stmt* s = prepare(
                "SELECT id, uid, title, SUBSTR(content, 1, 300), LENGTH(content), color, is_pinned, "
                "is_private, "
                "created_at, updated_at, trashed_at, hlc FROM note_model WHERE deleted_at IS NULL AND id IN "
                "(" +
                marks(n) + ")");
            for (std::size_t i = 0; i < n; ++i) sqlite3_bind_int64(s, int(i) + 1, ids[start + i]);
            while (sqlite3_step(s) == SQLITE_ROW) {
                // The column numbers jump because the values follow the order of Card's fields,
                // not that of the SELECT: the strings come first, then the length from column 4. A
                // NULL trashed_at reads as 0.
                Card card{sqlite3_column_int64(s, 0),
                          text(s, 1),
                          text(s, 2),
                          text(s, 3),
                          text(s, 5),
                          text(s, 11),
                          sqlite3_column_int64(s, 4),
                          sqlite3_column_int64(s, 6),
                          sqlite3_column_int64(s, 7),
                          sqlite3_column_int64(s, 8),
                          sqlite3_column_int64(s, 9),
                          sqlite3_column_int64(s, 10),
                          {}};
                if (auto f = tags.find(card.id); f != tags.end()) card.tags = f->second;
                cards.push_back(std::move(card));
            }
        }
        return cards;
    }

    // Steps through every live tag row and counts it.
    std::size_t tags() {
        sqlite3_stmt* s = prepare("SELECT * FROM tag_model WHERE deleted_at IS NULL");
        std::size_t count = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            // The value is dropped; the call is there so that reading a text column is part of the
            // cost.
            text(s, 2);
            ++count;
        }
        return count;
    }

    // The floor of a whole board load: list the section, read the cards that are needed, then read
    // the tags. Without a previous state it reads every card; with one, just those that are new or
    // whose hlc differs. A section of 9,000 notes with one changed returns 9,000 + 1.
    std::size_t load(bool trash, std::optional<qint64> tag, const std::vector<std::string>& patterns,
                     const std::unordered_map<qint64, std::string>* previous) {
        const auto rows = boardIds(trash, tag, patterns);
        std::vector<qint64> toLoad;
        for (const auto& [id, hlc] : rows) {
            if (!previous) {
                toLoad.push_back(id);
                continue;
            }
            auto f = previous->find(id);
            if (f == previous->end() || f->second != hlc) toLoad.push_back(id);
        }
        const auto cards = summaries(toLoad);
        tags();
        // Returns a number that depends on both results, though the callers here ignore it.
        return rows.size() + cards.size();
    }

    // Steps over the groups without reading their columns; the grouping itself is the work being
    // timed.
    void tagCounts() {
        sqlite3_stmt* s = prepare("SELECT tag_id, COUNT(note_id) FROM note_tag_model GROUP BY tag_id");
        while (sqlite3_step(s) == SQLITE_ROW) {
        }
    }

    QString path_;
    bool attached_ = false;
    sqlite3* db_ = nullptr;
    // Keyed by the full SQL text, and owner of the statements until the destructor finalizes them.
    std::unordered_map<std::string, sqlite3_stmt*> cache_;
};

// Splits the text with the store's own normalizer and builds the patterns with its own
// likePattern, so the bare scan looks for the same terms as the search it is compared with.
std::vector<std::string> floorPatterns(const QString& text) {
    std::vector<std::string> patterns;
    for (const auto& term : TextNormalizer::searchTerms(text))
        patterns.push_back(likePattern(term).toStdString());
    return patterns;
}

// Runs every measurement on one board, in a fixed order: loads, round trip, searches, a save, bulk
// actions and the tag list. Later steps see what earlier ones wrote, so moving one changes the
// data the others work on.
void runBoard(int notes) {
    // Declared first and so destroyed last, after the store and the floor have closed their files
    // in it.
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Pebbla/pebbla.sqlite");
    std::printf("\n== board of %d notes ==\n", notes);
    currentStep = "building the board of " + std::to_string(notes);
    const auto built = Clock::now();
    pebbla::bench::buildBoard(path, notes);
    std::printf("(built in %.1f s)\n", std::chrono::duration<double>(Clock::now() - built).count());

    auto& wall = pebbla::runtime::systemClock();
    NotesDatabase database(path);
    HybridLogicalClock clock(wall);
    OutboxChangeRecorder recorder(clock, wall);
    NoteStore store(database, wall, recorder);
    NoteRepository noteRepository(store);
    TagRepository tagRepository(store);
    BoardRepository boardRepository(store);
    DataChangeHook hook;
    LoadBoardUseCase load(boardRepository, tagRepository);
    SaveNoteUseCase save(noteRepository, hook, wall);
    UpdateNoteAttributesUseCase attributes(noteRepository, hook, wall);
    TrashNoteUseCase trash(noteRepository, hook, wall);
    RestoreNoteUseCase restore(noteRepository, hook);
    DeleteNoteForeverUseCase deleteForever(noteRepository, hook);
    BulkNoteActionUseCase bulk(noteRepository, attributes, trash, restore, deleteForever);
    const auto opened = Clock::now();
    wait(noteRepository.countPrivateNotes());  // open
    // The search index's catch-up runs in the database thread's later jobs: the searches below measure
    // the index, so they wait for it.
    currentStep = "search index catch-up";
    // This waits just for the job that starts the catch-up; the loop below asks, again through the
    // database thread, whether the index is ready.
    wait(database.run([&](Connection& c) { database.searchIndex().startCatchUp(c); }));
    while (!wait(database.run([&](Connection&) { return database.searchIndex().ready(); })))
        QCoreApplication::processEvents();
    // Counted from before the first query, so this time includes opening the database as well as
    // the catch-up.
    std::printf("(search index in step %.1f ms after opening)\n",
                std::chrono::duration<double, std::milli>(Clock::now() - opened).count());
    // A second connection to the file the store is using, opened once the store has answered its
    // first query.
    Floor floor(path);

    // The largest board gets fewer runs to keep the total time bearable.
    const int runs = notes >= 100'000 ? 15 : 40;
    const qint64 tagId = 7;

    struct Section {
        const char* name;
        bool trash;
        std::optional<qint64> tag;
    };
    for (const Section& section : {Section{"mural", false, std::nullopt},
                                   Section{"Trash", true, std::nullopt}, Section{"tag", false, tagId}}) {
        NoteSearchQuery query;
        query.trash = section.trash;
        query.tagId = section.tag;
        currentStep = std::string("board load cold, ") + section.name;
        // Cold means that the query carries no previous board, so every run asks for the whole
        // section. Nothing is reopened or emptied between runs, and the floor's statements stay
        // prepared.
        const auto ours = measure(runs, {}, [&] { wait(load.call(query)); });
        const auto bare = measure(runs, {}, [&] { floor.load(section.trash, section.tag, {}, nullptr); });
        report((std::string("board load cold, ") + section.name).c_str(), ours, bare);

        // Warm: one note of the section changed since the previous load.
        currentStep = std::string("board load warm (one changed), ") + section.name;
        auto previous = std::make_shared<const BoardNotes>(wait(load.call(query)));
        std::unordered_map<qint64, std::string> floorPrevious;
        // The floor gets the same starting state as the store: the hlc of each card in text form,
        // which is how it compares them.
        for (const auto& card : previous->cards)
            floorPrevious.emplace(card->id, card->hlc.toString().toStdString());
        // A note from the middle of the section; an empty section falls back to note 1.
        const qint64 changed = previous->cards.empty() ? 1 : previous->cards[previous->cards.size() / 2]->id;
        // Used as the setup of both measurements, so the change is made outside the timed span. It
        // goes through the store in both cases, and the floor sees it because it reads the same
        // file.
        auto touch = [&] {
            wait(database.run([&](Connection& c) { store.touchNotesForSync(c, {changed}); }));
        };
        // The previous board stays the same for all warm runs. The same note is touched each time,
        // so the difference does not grow from run to run.
        query.previous = previous;
        const auto warm = measure(runs, touch, [&] { wait(load.call(query)); });
        const auto warmFloor =
            measure(runs, touch, [&] { floor.load(section.trash, section.tag, {}, &floorPrevious); });
        report((std::string("board load warm (one changed), ") + section.name).c_str(), warm, warmFloor);
    }

    // The round trip alone: a job that does nothing, against the bare hop.
    BareHop hop;
    {
        currentStep = "database round trip";
        // Ten times the usual runs, 400 or 150, because a single trip is so short that a few
        // samples would be mostly noise.
        const auto ours = measure(runs * 10, {}, [&] { wait(database.run([](Connection&) { return 0; })); });
        const auto bare = measure(runs * 10, {}, [&] { hop.run([] {}); });
        report("database round trip, empty job vs bare hop", ours, bare);
    }

    currentStep = "notes with a rare word";
    // Saved through the use case, and after the board loads were measured, so those ran on the
    // generated board alone.
    for (auto& request : pebbla::bench::rareWordSaves(notes)) wait(save.call(std::move(request)));

    struct Search {
        const char* name;
        const char* text;
    };
    for (const Search& search :
         {Search{"search 1 term, common", "notes"}, Search{"search 1 term, rare", "ærø"},
          Search{"search 3 terms, common", "café board idea"},
          Search{"search 3 terms, rare", "lodz smorgasbord pinata"},
          Search{"search 1 term, few hits", "zanzibar"}, Search{"search 1 term, no hits", "qzxvj"}}) {
        NoteSearchQuery query;
        query.text = QString::fromUtf8(search.text);
        const auto patterns = floorPatterns(query.text);
        currentStep = search.name;
        const auto ours = measure(runs, {}, [&] { wait(load.call(query)); });
        const auto bare = measure(runs, {}, [&] { floor.load(false, std::nullopt, patterns, nullptr); });
        report(search.name, ours, bare);
        // The query alone against its two floors: the bare LIKE scan of the ids, and the bare index query
        // of the terms it can take.
        const auto terms = TextNormalizer::searchTerms(query.text);
        // Times the store's id query without loading cards or tags. This one figure is then set
        // against up to three floors, and like all of ours it includes the trip to the database
        // thread.
        const auto ids = measure(runs, {}, [&] {
            wait(database.run(
                [&](Connection& c) { return store.boardNoteIds(c, false, std::nullopt, terms, false); }));
        });
        const auto likeIds = measure(runs, {}, [&] { floor.boardIds(false, std::nullopt, patterns); });
        report((std::string(search.name) + ", ids vs bare LIKE ids").c_str(), ids, likeIds);
        QStringList indexable;
        for (const QString& term : terms)
            if (SearchIndex::indexable(term)) indexable << term;
        // When the index can take none of the terms there is no bare index query to compare with,
        // and the LIKE scan remains the only floor.
        if (!indexable.isEmpty()) {
            const std::string match = SearchIndex::matchExpression(indexable).toStdString();
            const auto ftsIds = measure(runs, {}, [&] { floor.ftsIds(match); });
            report((std::string(search.name) + ", ids vs bare FTS5 ids").c_str(), ids, ftsIds);
            // The floor's connection is now used from the worker thread. The two never use it at
            // once, because run() blocks this thread until the job is done.
            const auto hopFtsIds = measure(runs, {}, [&] { hop.run([&] { floor.ftsIds(match); }); });
            report((std::string(search.name) + ", ids vs bare FTS5 ids + hop").c_str(), ids, hopFtsIds);
        }
    }

    // The search as the board makes it: right after the board was read, with nothing written since, the
    // section's cards are kept and only the index is asked.
    {
        currentStep = "board read before searching it";
        wait(load.call(NoteSearchQuery{}));
        for (const Search& search : {Search{"search 1 term, common, board just read", "notes"},
                                     Search{"search 1 term, few hits, board just read", "zanzibar"},
                                     Search{"search 1 term, no hits, board just read", "qzxvj"}}) {
            currentStep = search.name;
            NoteSearchQuery query;
            query.text = QString::fromUtf8(search.text);
            const std::string match =
                SearchIndex::matchExpression(TextNormalizer::searchTerms(query.text)).toStdString();
            const auto ours = measure(runs, {}, [&] { wait(load.call(query)); });
            const auto bare = measure(runs, {}, [&] { floor.ftsIds(match); });
            // The same index query with a thread hand-over each way added, which is the closer
            // comparison here, since our figure contains such a trip too.
            const auto hopped = measure(runs, {}, [&] { hop.run([&] { floor.ftsIds(match); }); });
            report((std::string(search.name) + " vs bare FTS5 ids").c_str(), ours, bare);
            report((std::string(search.name) + " vs bare FTS5 ids + hop").c_str(), ours, hopped);
        }
    }

    {
        currentStep = "one save end to end";
        // Shared by both measurements: after 40 saves of ours the floor goes on with "Saved 41",
        // so each save writes a title that differs from the one before.
        int round = 0;
        const auto ours = measure(runs, {}, [&] {
            wait(save.call(SaveNoteRequest{NoteDraft{QStringLiteral("Saved %1").arg(++round),
                                                     QStringLiteral("Body é 😀"),
                                                     {},
                                                     {},
                                                     false,
                                                     false},
                                           42}));
        });
        const auto bare = measure(runs, {}, [&] {
            // Takes the write lock at the start, and puts the note and its outbox entry into one
            // transaction, so each run pays for a single commit.
            floor.exec("BEGIN IMMEDIATE");
            sqlite3_stmt* s = floor.prepare(
                "UPDATE note_model SET title = ?, content = ?, search_text = ?, updated_at = ?, hlc = ? "
                "WHERE id = ?");
            const std::string title = "Saved " + std::to_string(++round);
            // The title is a local string, so SQLite is told to copy it. The literals below live
            // as long as the program and are bound without a copy.
            sqlite3_bind_text(s, 1, title.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 2, "Body é 😀", -1, SQLITE_STATIC);
            sqlite3_bind_text(s, 3, "saved body e 😀", -1, SQLITE_STATIC);
            sqlite3_bind_int64(s, 4, 1700000000);
            sqlite3_bind_text(s, 5, "1800000000000-0000-00000000000000000000000000000000", -1, SQLITE_STATIC);
            sqlite3_bind_int64(s, 6, 42);
            sqlite3_step(s);
            // The store's own enqueue statement, so both sides write the outbox with the same SQL.
            sqlite3_stmt* o = floor.prepare(SyncTables::kEnqueue);
            sqlite3_bind_text(o, 1, "note", -1, SQLITE_STATIC);
            sqlite3_bind_text(o, 2, "uid", -1, SQLITE_STATIC);
            sqlite3_bind_int64(o, 3, 1);
            sqlite3_step(o);
            floor.exec("COMMIT");
        });
        report("one save end to end", ours, bare);
    }

    for (const int count : {1000, 10000}) {
        // Skips a count above half the board: 10,000 notes run just the 1,000 case, 100,000 run
        // both. It also guarantees enough ids below, where 1,000 of them end at id 1111.
        if (count > notes / 2) continue;
        std::vector<qint64> ids;
        for (qint64 id = 1; int(ids.size()) < count; ++id) {
            if (id % 10 != 3) ids.push_back(id);  // notes outside the Trash
        }
        // Holds the result of the latest bulk trash, whose undo command is the only way the steps
        // below bring the notes back.
        BulkNoteResult last;
        const int bulkRuns = count >= 10000 ? 3 : 7;
        currentStep = "bulk trash of " + std::to_string(count);
        // The setup undoes the previous run, so each timed run starts with the notes outside the
        // Trash. On the first run there is no undo command yet and nothing to bring back.
        const auto trashFigure = measure(
            bulkRuns,
            [&] {
                if (last.undo) wait(bulk.call(*last.undo));
            },
            [&] {
                last = wait(bulk.call(BulkNoteCommand{ids, BulkNoteAction::MoveToTrash{}}));
            });
        // The last trash run left the notes in the Trash: bring them back, or the undo runs below would trash
        // notes already there and get no undo command.
        if (last.undo) wait(bulk.call(*last.undo));
        // The undo command has just been used, so it is dropped along with the old result.
        last = {};
        currentStep = "undo of bulk trash of " + std::to_string(count);
        // The reverse arrangement: trashing is the untimed setup and the undo is what gets timed.
        const auto undoFigure = measure(
            bulkRuns,
            [&] {
                last = wait(bulk.call(BulkNoteCommand{ids, BulkNoteAction::MoveToTrash{}}));
                // An undo of fewer notes would do less work and give a flattering figure, so a
                // partial or missing change stops the run here.
                if (!last.undo || last.changedIds.size() != ids.size())
                    failStep("the bulk trash changed " + std::to_string(last.changedIds.size()) + " of " +
                             std::to_string(ids.size()) + " notes");
            },
            [&] { wait(bulk.call(*last.undo)); });
        // Does either direction in one transaction: the notes are updated in chunks of 500, then
        // each note gets its own outbox entry. The timestamp is written into the SQL text, so
        // trashing and restoring use separate cached statements.
        auto bareBulk = [&](bool toTrash) {
            floor.exec("BEGIN IMMEDIATE");
            for (std::size_t start = 0; start < ids.size(); start += 500) {
                const std::size_t n = std::min<std::size_t>(500, ids.size() - start);
                sqlite3_stmt* s = floor.prepare(std::string("UPDATE note_model SET trashed_at = ") +
                                                (toTrash ? "1700000000" : "NULL") +
                                                ", hlc = ? WHERE id IN (" + Floor::marks(n) + ")");
                sqlite3_bind_text(s, 1, "1800000000000-0000-00000000000000000000000000000000", -1,
                                  SQLITE_STATIC);
                // Parameter 1 is the hlc, so the ids start at 2.
                for (std::size_t i = 0; i < n; ++i) sqlite3_bind_int64(s, int(i) + 2, ids[start + i]);
                sqlite3_step(s);
            }
            // Prepared once, outside the loop, so the lookup in the statement cache is not
            // repeated for each note.
            sqlite3_stmt* o = floor.prepare(SyncTables::kEnqueue);
            for (const qint64 id : ids) {
                // A statement that has been stepped must be reset before new values can be bound.
                // All three parameters are bound again, so the old bindings need no clearing.
                sqlite3_reset(o);
                const std::string uid = std::to_string(id);
                sqlite3_bind_text(o, 1, "note", -1, SQLITE_STATIC);
                // The string ends with this pass of the loop, so SQLite has to keep its own copy.
                sqlite3_bind_text(o, 2, uid.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int64(o, 3, 1);
                sqlite3_step(o);
            }
            floor.exec("COMMIT");
        };
        // As with our figures, the setup puts the notes into the opposite state, so every timed
        // update really changes them.
        const auto trashFloor = measure(
            bulkRuns, [&] { bareBulk(false); }, [&] { bareBulk(true); });
        const auto undoFloor = measure(
            bulkRuns, [&] { bareBulk(true); }, [&] { bareBulk(false); });
        // Leaves the notes outside the Trash, the state in which the next, larger count has to
        // find them.
        bareBulk(false);
        report(("bulk trash of " + std::to_string(count)).c_str(), trashFigure, trashFloor);
        report(("undo of bulk trash of " + std::to_string(count)).c_str(), undoFigure, undoFloor);
    }

    currentStep = "tag list with usage counts";
    ListTagsUseCase listTags(tagRepository);
    const auto counts = measure(runs, {}, [&] { wait(listTags.call(true)); });
    // The floor needs two queries for this list, the live tags and the number of links per tag,
    // and leaves them unjoined.
    const auto countsFloor = measure(runs, {}, [&] {
        floor.tags();
        floor.tagCounts();
    });
    report("tag list with usage counts", counts, countsFloor);
}

}  // namespace

int main(int argc, char** argv) {
    // Has to exist before the first wait(), which runs an event loop to receive results from the
    // database thread.
    QCoreApplication application(argc, argv);
    std::vector<int> sizes{10'000, 100'000};
    // A size on the command line replaces both default boards instead of adding a third.
    if (argc > 1) sizes = {std::atoi(argv[1])};
    for (const int notes : sizes) {
        // A task's exception is already handled inside wait(); this catches what is thrown outside
        // a task, such as while the board is built, and reports it under the current step's name.
        try {
            runBoard(notes);
        } catch (const std::exception& e) {
            failStep(e.what());
        } catch (...) {
            failStep("unknown exception");
        }
    }
    return 0;
}
