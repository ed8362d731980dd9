// Board scrolling benchmark: the painted board of 10,000 notes (the deterministic board of the store
// benchmark, long previews included) in a 1920 x 1080 viewport, scrolled down a wheel step per frame,
// first with an empty card cache (cold) and then back over the same stretch (warm). Each frame is the
// scroll plus one full paint of the viewport into an image, as the window would draw it.
//
// The baseline, run in the same process over the same rows, is the floor of any board drawing: the same
// viewport filled with the same card boxes in their colours and nothing else, so the ratio shows what
// the cards' texts, marks and caching cost on top. Also measured: one full viewport paint at rest, and
// the memory the card cache holds after the cold pass.
//
// Then a search, from the moment its debounce fires to the painted viewport with its results (the board
// at its top, as it is while one types), for a common term, a rare one and one without hits, with the
// cards drawn before and never drawn. Its floor, in the same run: the bare SQL of the search (the index's
// hits joined with the notes, in board order) on a plain connection in this thread, and the boxes-only
// paint of the same viewport of results.
//
// Run it from a release build: QT_QPA_PLATFORM=offscreen ./pebbla_board_scroll_bench [notes]

#include "bench/board_generator.h"
#include "board/board_controller.h"
#include "board/note_actions_state.h"
#include "board/views/board_grid_view.h"
#include "board/views/note_card_painter.h"
#include "data/note_store.h"
#include "data/notes_database.h"
#include "data/repositories.h"
#include "data/search_index.h"
#include "data/sync/change_recorder.h"
#include "data/text_normalizer.h"
#include "data/use_cases.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/gallery/gallery_stage.h"
#include "platform/preferences/preference_store.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/scheduler.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace pebbla;
using namespace pebbla::board;
using namespace pebbla::data;

namespace {

using SteadyClock = std::chrono::steady_clock;
// When the board query's last database job began and ended, for the search's breakdown.
SteadyClock::time_point jobStarted, jobEnded;

double msSince(SteadyClock::time_point start) {
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

template <typename T>
T wait(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
}

struct Stats {
    double p50 = 0;
    double p95 = 0;
    double max = 0;
    int over16 = 0;
};

Stats stats(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    auto at = [&](double q) {
        return samples[std::min(samples.size() - 1, std::size_t(q * double(samples.size() - 1) + 0.5))];
    };
    Stats s{at(0.5), at(0.95), samples.back(), 0};
    s.over16 = int(std::count_if(samples.begin(), samples.end(), [](double v) { return v > 16.0; }));
    return s;
}

void row(const char* name, const Stats& s) {
    std::printf("  %-40s p50 %8.3f ms  p95 %8.3f ms  max %8.3f ms  frames > 16 ms: %d\n", name, s.p50, s.p95,
                s.max, s.over16);
    std::fflush(stdout);
}

constexpr int kStep = 60;     // one wheel notch of three lines
constexpr int kFrames = 600;  // 36,000 px of board

// The floor: the same viewport with the card boxes of the rows in view, in their colours, nothing else.
void paintFloor(QPainter& p, const GridLayout& layout, const BoardController& board, double offset,
                QSize size, const NoteCardTheme& theme) {
    p.fillRect(QRect(QPoint(0, 0), size), theme.palette.background.toQColor());
    const auto [first, last] = layout.rowsBetween(offset, offset + size.height());
    p.setRenderHint(QPainter::Antialiasing);
    for (std::size_t r = first; r < last; ++r) {
        const GridRow& gridRow = layout.rows[r];
        if (gridRow.kind != GridRowKind::cards) continue;
        for (int k = 0; k < gridRow.count; ++k) {
            const int index = gridRow.firstIndex + k;
            const auto& pinned = board.pinnedCards();
            const NoteSummaryPtr& card = index < int(pinned.size())
                                             ? pinned[std::size_t(index)]
                                             : board.otherCards()[std::size_t(index) - pinned.size()];
            const QRectF cell = layout.cellRect(index).translated(0, -offset);
            QPainterPath path;
            path.addRoundedRect(cell, 8, 8);
            const auto shade = noteShade(card->color, theme.brightness);
            p.fillPath(path, shade.value_or(theme.palette.card).toQColor());
        }
    }
}

// Holds the controller's timers until the bench fires them, so a search starts at a known moment, as its
// debounce would start it, and no reload comes in between.
class HeldScheduler final : public runtime::Scheduler {
  public:
    runtime::TimerHandle singleShot(std::chrono::milliseconds delay,
                                    std::function<void()> callback) override {
        auto state = std::make_shared<runtime::detail::TimerState>();
        held_.push_back(Held{delay, std::move(callback), state});
        return runtime::TimerHandle(state);
    }
    runtime::TimerHandle periodic(std::chrono::milliseconds interval,
                                  std::function<void()> callback) override {
        return runtime::systemScheduler().periodic(interval, std::move(callback));
    }
    // Fires the pending timers of `delay`; false when there was none.
    bool fire(std::chrono::milliseconds delay) {
        bool fired = false;
        std::vector<Held> due;
        std::erase_if(held_, [&](Held& h) {
            if (!h.state->active) return true;
            if (h.delay != delay) return false;
            due.push_back(std::move(h));
            return true;
        });
        for (Held& h : due) {
            h.state->active = false;
            h.callback();
            fired = true;
        }
        return fired;
    }

  private:
    struct Held {
        std::chrono::milliseconds delay;
        std::function<void()> callback;
        std::shared_ptr<runtime::detail::TimerState> state;
    };
    std::vector<Held> held_;
};

// The search floor's SQL: a search of the live board through the index, with nothing kept from before.
class BareSearch {
  public:
    explicit BareSearch(const QString& path) {
        sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_exec(db_, "PRAGMA busy_timeout = 5000;", nullptr, nullptr, nullptr);
        const std::string cache = SearchIndex::cachePathFor(path).toStdString();
        sqlite3_stmt* attach = nullptr;
        sqlite3_prepare_v2(db_, "ATTACH DATABASE ? AS search", -1, &attach, nullptr);
        sqlite3_bind_text(attach, 1, cache.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(attach);
        sqlite3_finalize(attach);
    }
    ~BareSearch() {
        if (statement_) sqlite3_finalize(statement_);
        sqlite3_close_v2(db_);
    }

    // One term of three characters or more: its ids in board order.
    std::size_t run(const QString& text) {
        const std::string match =
            SearchIndex::matchExpression(TextNormalizer::searchTerms(text)).toStdString();
        if (!statement_) {
            sqlite3_prepare_v3(db_,
                               "SELECT id, hlc, is_pinned, updated_at, trashed_at FROM search.note_search "
                               "CROSS JOIN main.note_model ON note_model.id = note_search.rowid WHERE "
                               "note_search MATCH ? AND deleted_at IS NULL AND trashed_at IS NULL AND "
                               "is_private = 0 ORDER BY is_pinned DESC, updated_at DESC, id DESC",
                               -1, SQLITE_PREPARE_PERSISTENT, &statement_, nullptr);
        }
        sqlite3_reset(statement_);
        sqlite3_bind_text(statement_, 1, match.c_str(), -1, SQLITE_TRANSIENT);
        std::size_t rows = 0;
        while (sqlite3_step(statement_) == SQLITE_ROW) {
            sqlite3_column_int64(statement_, 0);
            sqlite3_column_text(statement_, 1);
            ++rows;
        }
        return rows;
    }

  private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* statement_ = nullptr;
};

// The board only reads the commands' state while it scrolls.
class IdleCommands final : public NoteCommandPort {
  public:
    explicit IdleCommands(const BoardController& board) : state_(board) {}
    const NoteActionsState& state() const override { return state_; }
    bool hasTargets() const override { return false; }
    bool undoPending() const override { return false; }
    void run(NoteCommand, QWidget*) override {}
    void runOnNote(NoteCommand, qint64, QWidget*) override {}
    void emptyTrash(QWidget*) override {}
    void toggleShowPrivateNotes(QWidget*) override {}
    void undoLast(QWidget*) override {}
    void renameTag(const Tag&, QWidget*) override {}
    void deleteTag(const Tag&, QWidget*) override {}

  private:
    BoardNoteActionsState state_;
};

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int noteCount = argc > 1 ? std::atoi(argv[1]) : 10000;

    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/Pebbla/pebbla.sqlite");
    std::printf("== board scrolling, %d notes, 1920 x 1080 ==\n", noteCount);
    bench::buildBoard(path, noteCount);

    auto& wall = runtime::systemClock();
    NotesDatabase database(path);
    HybridLogicalClock clock(wall);
    OutboxChangeRecorder recorder(clock, wall);
    NoteStore store(database, wall, recorder);
    NoteRepository noteRepository(store);
    TagRepository tagRepository(store);
    BoardRepository boardRepository(store);
    LoadBoardUseCase load(boardRepository, tagRepository);
    wait(noteRepository.countPrivateNotes());
    BoardQuery query = [&](NoteSearchQuery q) {
        return database.run([&, q = std::move(q)](Connection& c) {
            jobStarted = SteadyClock::now();
            BoardNotes notes = load.run(c, q);
            jobEnded = SteadyClock::now();
            return notes;
        });
    };
    platform::MemoryPreferenceStore preferences;
    BoardOptionsStore options(preferences);
    MemoryPrivateReveal reveal;
    HeldScheduler scheduler;
    BoardController controller(BoardControllerServices{query, noteRepository, reveal, options, scheduler});
    wait(controller.start());

    // The gallery's scope keeps animations off: every frame paints final colours, as under reduced motion.
    IdleCommands commands(controller);
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    gallery::applyGalleryScope(&window, gallery::GalleryOptions{});
    auto* grid = new BoardGridView(controller, commands, wall, &window);
    grid->setGeometry(0, 0, 1920, 1080);
    window.resize(1920, 1080);
    window.show();
    QApplication::processEvents();
    grid->sync();
    QWidget* viewport = grid->canvas()->viewport();
    QScrollBar* bar = grid->scrollController();
    const QSize size = viewport->size();
    std::printf("(%d cards, %d columns, %d px of board, viewport %d x %d)\n", controller.visibleCount(),
                grid->layout().columns, bar->maximum() + size.height(), size.width(), size.height());

    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    auto frame = [&](int offset) {
        const auto start = SteadyClock::now();
        bar->setValue(offset);
        viewport->render(&image);
        return msSince(start);
    };
    const int startAt = std::min(bar->maximum() / 4, bar->maximum() - kFrames * kStep);

    // The floor, over the same offsets.
    NoteCardTheme theme;
    theme.palette = brisquel::BqPalette::of(grid);
    std::vector<double> floor;
    for (int i = 0; i < kFrames; ++i) {
        const auto start = SteadyClock::now();
        QPainter p(&image);
        paintFloor(p, grid->layout(), controller, startAt + i * kStep, size, theme);
        p.end();
        floor.push_back(msSince(start));
    }
    const Stats floorStats = stats(floor);

    std::vector<double> cold;
    for (int i = 0; i < kFrames; ++i) cold.push_back(frame(startAt + i * kStep));
    const std::size_t cacheBytes = grid->layoutCache().approximateBytes();
    const std::size_t cachedCards = grid->layoutCache().size();
    const std::size_t pictureBytes = grid->pictureBytes();
    const std::size_t pictures = grid->pictureCount();
    std::vector<double> warm;
    for (int i = kFrames - 1; i >= 0; --i) warm.push_back(frame(startAt + i * kStep));

    std::vector<double> still;
    for (int i = 0; i < 100; ++i) {
        const auto start = SteadyClock::now();
        viewport->render(&image);
        still.push_back(msSince(start));
    }

    const Stats coldStats = stats(cold);
    const Stats warmStats = stats(warm);
    const Stats stillStats = stats(still);
    row("baseline: card boxes only", floorStats);
    row("scroll frame, cache cold", coldStats);
    row("scroll frame, cache warm", warmStats);
    row("full viewport paint at rest (warm)", stillStats);
    std::printf("  full viewport paint, nothing cached (the cold pass's first frame): %.3f ms\n",
                cold.front());
    std::printf("  warm p95 / baseline p95: %.1fx   cold p95 / warm p95: %.1fx\n",
                warmStats.p95 / std::max(0.001, floorStats.p95),
                coldStats.p95 / std::max(0.001, warmStats.p95));
    std::printf("  card cache: %zu cards, about %.1f MB (%.1f KB a card)\n", cachedCards,
                double(cacheBytes) / (1024.0 * 1024.0),
                cachedCards ? double(cacheBytes) / 1024.0 / cachedCards : 0);
    std::printf("  card pictures: %zu cards, about %.1f MB (budget %.0f MB)\n", pictures,
                double(pictureBytes) / (1024.0 * 1024.0),
                double(BoardGridView::kPictureBudget) / (1024.0 * 1024.0));
    std::printf("  target: warm p95 under 8 ms and no frame over 16 ms: %s\n",
                warmStats.p95 < 8.0 && warmStats.over16 == 0 ? "met" : "NOT met");

    // ---- search: from the debounce to the painted results ----
    DataChangeHook hook;
    SaveNoteUseCase save(noteRepository, hook, wall);
    for (auto& request : bench::rareWordSaves(noteCount)) wait(save.call(std::move(request)));
    wait(controller.reload());
    // The index comes into step in the database thread's later jobs, from the first search on.
    wait(database.run([&](Connection& c) { database.searchIndex().startCatchUp(c); }));
    while (!wait(database.run([&](Connection&) { return database.searchIndex().ready(); })))
        QApplication::processEvents();
    BareSearch bare(path);

    std::printf("  search, debounce fired to painted results (board at its top):\n");
    constexpr int kSearchRuns = 40;
    struct SearchCase {
        const char* term;
        bool neverDrawn;  // every card's texts and pictures dropped before the board is drawn (as a new
                          // theme does), so only the results the board's top already shows are ready
    };
    bool searchMet = true;
    for (const SearchCase& search :
         {SearchCase{"notes", false}, SearchCase{"notes", true}, SearchCase{"zanzibar", false},
          SearchCase{"zanzibar", true}, SearchCase{"qzxvj", false}}) {
        const QString text = QString::fromUtf8(search.term);
        std::vector<double> ours, floorRuns, toJob, job, toShown, paint;
        std::size_t found = 0;
        auto ms = [](SteadyClock::time_point from, SteadyClock::time_point to) {
            return std::chrono::duration<double, std::milli>(to - from).count();
        };
        for (int i = 0; i < kSearchRuns; ++i) {
            // The whole board first, painted at its top, as it is before one types.
            controller.setSearchQuery(QString());
            bar->setValue(0);
            if (search.neverDrawn) {
                brisquel::BqThemeHub::instance().announce(grid);
                QApplication::processEvents();
            }
            viewport->render(&image);
            controller.setSearchQuery(text);
            const int before = controller.revision();
            const auto start = SteadyClock::now();
            if (!scheduler.fire(BoardController::searchDelay)) {
                std::fprintf(stderr, "board_scroll_bench: the search was not waiting for its debounce\n");
                return 1;
            }
            // The event loop sleeps until the answer comes, as the window's does.
            while (controller.revision() == before)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents);
            const auto shown = SteadyClock::now();
            viewport->render(&image);
            const auto painted = SteadyClock::now();
            ours.push_back(ms(start, painted));
            toJob.push_back(ms(start, jobStarted));
            job.push_back(ms(jobStarted, jobEnded));
            toShown.push_back(ms(jobEnded, shown));
            paint.push_back(ms(shown, painted));
            found = std::size_t(controller.visibleCount());

            const auto floorStart = SteadyClock::now();
            bare.run(text);
            QPainter p(&image);
            paintFloor(p, grid->layout(), controller, 0, size, theme);
            p.end();
            floorRuns.push_back(msSince(floorStart));
        }
        const Stats oursStats = stats(ours);
        const Stats floorStats = stats(floorRuns);
        std::printf("    \"%s\" (%zu cards)%s\n", search.term, found,
                    search.neverDrawn ? ", cards never drawn before" : "");
        row("      ours", oursStats);
        row("      floor: bare SQL + card boxes", floorStats);
        std::printf(
            "      ratio p50 %.2fx  p95 %.2fx; p50 of: to the database %.3f, query %.3f, back and "
            "rebuilt %.3f, painted %.3f ms\n",
            oursStats.p50 / std::max(0.001, floorStats.p50), oursStats.p95 / std::max(0.001, floorStats.p95),
            stats(toJob).p50, stats(job).p50, stats(toShown).p50, stats(paint).p50);
        if (oursStats.p95 >= 16.0) searchMet = false;
    }
    std::printf("  target: search to painted results p95 under 16 ms: %s\n", searchMet ? "met" : "NOT met");
    delete grid;
    controller.dispose();
    return 0;
}
