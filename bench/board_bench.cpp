// Board benchmark: the board controller's warm reload after one changed note, end to end from the table
// change to the controller's notification, on the deterministic board of the store benchmark. The
// baseline, run in the same process on the same board, is the store's bare board query for the same
// two lists (live notes and Trash, one note changed), so the controller's share shows as a ratio.
//
// Also measured: the time the UI thread spends on the reload (every event it handles from the table
// change to the notification, plus the grid layout the view computes then), the longest gap of a 16 ms
// heartbeat timer while the reload runs, the summaries the store had to build (it must be the one note
// changed), the index of the live list the query builds on the database thread for the UI thread to
// read, and three selection operations at board size.

#include "bench/board_generator.h"
#include "board/board_controller.h"
#include "board/grid_layout.h"
#include "data/note_store.h"
#include "data/notes_database.h"
#include "data/repositories.h"
#include "data/sync/change_recorder.h"
#include "data/use_cases.h"
#include "platform/preferences/preference_store.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/scheduler.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace pebbla;
using namespace pebbla::board;
using namespace pebbla::data;

namespace {

using SteadyClock = std::chrono::steady_clock;

double msSince(SteadyClock::time_point start) {
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

// Adds up the time the UI thread spends handling events (posted continuations, timers, signals across
// threads) while `measuring` is on; nested deliveries count once, in the outermost.
class TimingApplication : public QCoreApplication {
  public:
    using QCoreApplication::QCoreApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        if (!measuring || depth_ > 0) {
            ++depth_;
            const bool handled = QCoreApplication::notify(receiver, event);
            --depth_;
            return handled;
        }
        const auto start = SteadyClock::now();
        ++depth_;
        const bool handled = QCoreApplication::notify(receiver, event);
        --depth_;
        busyMs += msSince(start);
        return handled;
    }

    bool measuring = false;
    double busyMs = 0;

  private:
    int depth_ = 0;
};

// The board's timers with their designed waits taken out: the 300 ms reload wait is the design, not
// work, so the figures start at the table change and end at the notification.
class ImmediateScheduler final : public runtime::Scheduler {
  public:
    runtime::TimerHandle singleShot(std::chrono::milliseconds, std::function<void()> callback) override {
        return runtime::systemScheduler().singleShot(std::chrono::milliseconds(0), std::move(callback));
    }
    runtime::TimerHandle periodic(std::chrono::milliseconds interval,
                                  std::function<void()> callback) override {
        return runtime::systemScheduler().periodic(interval, std::move(callback));
    }
};

template <typename T>
T wait(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
}

struct Stats {
    double p50 = 0;
    double p95 = 0;
    double max = 0;
};

Stats stats(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    auto at = [&](double q) {
        return samples[std::min(samples.size() - 1, std::size_t(q * double(samples.size() - 1) + 0.5))];
    };
    return {at(0.5), at(0.95), samples.back()};
}

void row(const char* name, const Stats& s, const char* unit = "ms") {
    std::printf("  %-52s p50 %9.3f %s  p95 %9.3f %s  max %9.3f %s\n", name, s.p50, unit, s.p95, unit, s.max,
                unit);
    std::fflush(stdout);
}

// Spins the event loop until `done` holds (the heartbeat and the reload run meanwhile).
void spinUntil(const std::function<bool()>& done) {
    const auto start = SteadyClock::now();
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        if (msSince(start) > 60'000) {
            std::fprintf(stderr, "board bench: gave up waiting after 60 s\n");
            std::exit(1);
        }
    }
}

template <typename F>
Stats timeOp(int runs, F&& op, const std::function<void()>& setup = {}) {
    std::vector<double> samples;
    for (int i = 0; i < runs; ++i) {
        if (setup) setup();
        const auto start = SteadyClock::now();
        op();
        samples.push_back(msSince(start));
    }
    return stats(samples);
}

// The baseline: the two board queries the controller makes (live notes, then the Trash, each reusing the
// previous result), awaited one after the other on the UI thread's event loop as the controller awaits
// them, with nothing of the controller around them.
QCoro::Task<void> bareQueries(LoadBoardUseCase& load, std::shared_ptr<const BoardNotes> live,
                              std::shared_ptr<const BoardNotes> trash, double* ms, bool* done) {
    const auto start = SteadyClock::now();
    NoteSearchQuery liveQuery;
    liveQuery.previous = std::move(live);
    auto liveTask = load.call(std::move(liveQuery));
    co_await std::move(liveTask);
    NoteSearchQuery trashQuery;
    trashQuery.trash = true;
    trashQuery.previous = std::move(trash);
    auto trashTask = load.call(std::move(trashQuery));
    co_await std::move(trashTask);
    *ms = msSince(start);
    *done = true;
}

void runBoard(TimingApplication& app, int noteCount) {
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Pebbla/pebbla.sqlite");
    std::printf("\n== board of %d notes ==\n", noteCount);
    const auto built = SteadyClock::now();
    bench::buildBoard(path, noteCount);
    std::printf("(built in %.1f s)\n", msSince(built) / 1000);

    auto& wall = runtime::systemClock();
    NotesDatabase database(path);
    HybridLogicalClock clock(wall);
    OutboxChangeRecorder recorder(clock, wall);
    NoteStore store(database, wall, recorder);
    NoteRepository noteRepository(store);
    TagRepository tagRepository(store);
    BoardRepository boardRepository(store);
    LoadBoardUseCase load(boardRepository, tagRepository);
    wait(noteRepository.countPrivateNotes());  // opens the database

    // The controller's queries, each one database job as the use case runs it, with the job's own time
    // on the database thread recorded.
    double jobMs = 0;
    BoardQuery timedQuery = [&](NoteSearchQuery query) {
        return database.run([&, query = std::move(query)](Connection& c) {
            const auto start = SteadyClock::now();
            BoardNotes notes = load.run(c, query);
            jobMs += msSince(start);  // the UI thread waits for this job, so no race
            return notes;
        });
    };

    platform::MemoryPreferenceStore preferences;
    BoardOptionsStore options(preferences);
    MemoryPrivateReveal reveal;
    ImmediateScheduler scheduler;
    BoardController controller(
        BoardControllerServices{timedQuery, noteRepository, reveal, options, scheduler});

    // The moment the table change reaches the UI thread: this listener is registered before the
    // controller's, so it runs just before the controller's own.
    SteadyClock::time_point changeArrived;
    bool changeSeen = false;
    Subscription arrival = noteRepository.tableChanges([&](const TableUpdates&) {
        changeArrived = SteadyClock::now();
        changeSeen = true;
    });
    wait(controller.start());

    SteadyClock::time_point notified;
    bool notifiedSeen = false;
    QObject::connect(&controller, &BoardController::changed, [&] {
        if (!changeSeen || notifiedSeen) return;
        notified = SteadyClock::now();
        notifiedSeen = true;
    });

    // A 16 ms heartbeat on the UI thread; its longest gap shows how long the thread was held.
    std::vector<SteadyClock::time_point> beats;
    QTimer heartbeat;
    heartbeat.setTimerType(Qt::PreciseTimer);
    heartbeat.setInterval(16);
    QObject::connect(&heartbeat, &QTimer::timeout, [&] { beats.push_back(SteadyClock::now()); });
    heartbeat.start();

    const int runs = noteCount >= 100'000 ? 9 : noteCount >= 10'000 ? 25 : 40;
    std::vector<double> endToEnd, uiThread, dbJobs, layoutTimes, heartbeatGaps, baseline;
    std::set<std::size_t> summariesBuilt;
    const double width = 1200;
    for (int run = 0; run < runs; ++run) {
        // One note changes: the middle card of the live board, a different one each run.
        const auto& cards = controller.active()->cards;
        const qint64 changed = cards[(cards.size() / 2 + std::size_t(run)) % cards.size()]->id;
        std::map<qint64, const NoteSummary*> before;
        for (const auto& card : controller.active()->cards) before[card->id] = card.get();
        for (const auto& card : controller.trash()->cards) before[card->id] = card.get();

        changeSeen = false;
        notifiedSeen = false;
        jobMs = 0;
        beats.clear();
        // Let the previous run's reloads end and the heartbeat settle first.
        const auto settle = SteadyClock::now();
        spinUntil([&] {
            return msSince(settle) > 40 && !controller.reloadRunning() && !controller.reloadTimerPending();
        });

        app.busyMs = 0;
        app.measuring = true;
        database.post([&store, changed](Connection& c) { store.touchNotesForSync(c, {changed}); });
        spinUntil([&] { return notifiedSeen && !controller.reloadRunning(); });
        const auto layoutStart = SteadyClock::now();
        const GridLayout layout = computeGridLayout(width, int(controller.pinnedCards().size()),
                                                    int(controller.otherCards().size()), false);
        const double layoutMs = msSince(layoutStart);
        app.measuring = false;
        const std::size_t beatsDuring = beats.size();
        spinUntil([&] { return beats.size() > beatsDuring; });  // the first beat after the reload

        endToEnd.push_back(std::chrono::duration<double, std::milli>(notified - changeArrived).count());
        uiThread.push_back(app.busyMs + layoutMs);
        dbJobs.push_back(jobMs);
        layoutTimes.push_back(layoutMs);
        double gap = 0;
        for (std::size_t i = 1; i < beats.size(); ++i)
            gap = std::max(gap, std::chrono::duration<double, std::milli>(beats[i] - beats[i - 1]).count());
        heartbeatGaps.push_back(gap);

        std::size_t fresh = 0;
        for (const auto* list : {&controller.active()->cards, &controller.trash()->cards})
            for (const auto& card : *list) {
                const auto found = before.find(card->id);
                if (found == before.end() || found->second != card.get()) ++fresh;
            }
        summariesBuilt.insert(fresh);
        (void)layout;

        // The baseline: the store's own warm board queries for the same two lists after one change. The
        // controller takes the change in first (its reload would otherwise share the database thread
        // with the baseline); the baseline then reads against the lists from before the change.
        auto livePrevious = controller.active();
        auto trashPrevious = controller.trash();
        changeSeen = false;
        QCoro::waitFor(
            database.run([&store, changed](Connection& c) { store.touchNotesForSync(c, {changed}); }));
        spinUntil(
            [&] { return changeSeen && !controller.reloadRunning() && !controller.reloadTimerPending(); });
        double bareMs = 0;
        bool bareDone = false;
        auto bare = bareQueries(load, livePrevious, trashPrevious, &bareMs, &bareDone);
        spinUntil([&] { return bareDone; });
        baseline.push_back(bareMs);
    }
    heartbeat.stop();

    // The rebuild alone: what the controller does on the UI thread with the loaded lists.
    const Stats rebuild = timeOp(runs, [&] { controller.rebuildVisible(); });
    // The index of the live list, which the board query builds on the database thread (within its jobs).
    const Stats indexing = timeOp(runs, [&] {
        const BoardCardIndex index = indexBoardCards(controller.active()->cards);
        (void)index;
    });

    const Stats e2e = stats(endToEnd);
    const Stats bare = stats(baseline);
    row("warm reload, table change to notification", e2e);
    row("  of it: database jobs (live + Trash queries)", stats(dbJobs));
    row("  of it: rebuild of the visible groups", rebuild);
    row("  database thread: index of the live list", indexing);
    row("  layout of the grid (1200 px)", stats(layoutTimes));
    row("UI-thread time of the reload (events + layout)", stats(uiThread));
    row("longest heartbeat gap during the reload (16 ms timer)", stats(heartbeatGaps));
    row("baseline: bare board queries (live + Trash)", bare);
    std::printf("  %-52s %.2fx (p50 over p50)\n", "ratio controller / baseline",
                bare.p50 > 0 ? e2e.p50 / bare.p50 : 0.0);
    std::printf("  %-52s", "summaries built per reload (one note changed)");
    for (std::size_t n : summariesBuilt) std::printf(" %zu", n);
    std::printf("\n");

    if (noteCount >= 10'000) {
        SelectionSet& selection = controller.selection();
        int notifications = 0;
        QObject::connect(&selection, &SelectionSet::changed, [&] { ++notifications; });
        const auto& visible = selection.visibleIds();
        const int opRuns = 50;
        const Stats all = timeOp(
            opRuns, [&] { selection.selectAll(); }, [&] { selection.reset(); });
        const Stats range = timeOp(
            opRuns, [&] { selection.selectRange(visible.back()); },
            [&] { selection.selectOnly(visible.front()); });
        // A rubber band over about 200 cards: the rectangle query and the selection update of one drag step.
        const GridLayout layout = computeGridLayout(width, int(controller.pinnedCards().size()),
                                                    int(controller.otherCards().size()), false);
        const QRectF first = layout.cellRect(0);
        const double rowStep = layout.cellHeight + grid::gap;
        const int rowsFor200 = (200 + layout.columns - 1) / layout.columns;
        const QRectF band(first.left(), first.top(), width - 32, rowsFor200 * rowStep - grid::gap);
        std::size_t banded = 0;
        const Stats rubber = timeOp(
            opRuns,
            [&] {
                const auto ids = layout.cardsInRect(band);
                banded = ids.size();
                std::vector<qint64> noteIds;
                noteIds.reserve(ids.size());
                for (int index : ids) noteIds.push_back(visible[std::size_t(index)]);
                selection.applyRubberBand(noteIds, false);
            },
            [&] {
                selection.reset();
                selection.startRubberBand();
            });
        // A floor for the two whole-board operations: copying the visible ids into a set.
        const Stats floor = timeOp(opRuns, [&] {
            QSet<qint64> copy;
            copy.reserve(qsizetype(visible.size()));
            for (qint64 id : visible) copy.insert(id);
        });
        row("selectAll", all);
        row("full-board range (first to last)", range);
        const std::string rubberName = "rubber-band update over " + std::to_string(banded) + " cards";
        row(rubberName.c_str(), rubber);
        row("floor: the visible ids copied into a set", floor);
        (void)notifications;
    }
    controller.dispose();
}

}  // namespace

int main(int argc, char** argv) {
    TimingApplication app(argc, argv);
    std::vector<int> sizes{1'000, 10'000, 100'000};
    if (argc > 1) sizes = {std::atoi(argv[1])};
    for (const int notes : sizes) runBoard(app, notes);
    return 0;
}
