/*
 * Gives board tests a controller that reads a real test store through a query the test can fail or
 * hold back, on a clock the test moves by hand. A test fills the store and sets the switches it
 * needs, then calls startController, which wires the pieces together and runs the first load to
 * its end. Later loads take the same path through the probe, so its counters and gates cover them
 * too. Focus changes, change signals and, on request, log lines are collected for the test to
 * compare.
 */
#pragma once

#include "board/board_controller.h"
#include "platform/runtime/log.h"
#include "platform/runtime/shared_result.h"
#include "tests/data/support/store_fixture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <deque>

namespace pebbla::test {

using namespace pebbla::board;
using namespace std::chrono_literals;

// The real board query, with switches: fail every call, or hold each search run or each load of a whole
// section until the test lets it go, so answers can arrive in any order.
class QueryProbe {
  public:
    explicit QueryProbe(data::LoadBoardUseCase& load) : load_(load) {}

    // The function captures this, so the probe must stay in place for as long as a controller
    // holds it.
    BoardQuery function() {
        return [this](NoteSearchQuery query) { return run(std::move(query)); };
    }
    // The opened gate stays in the deque, so the numbers of later searches don't shift. A number
    // past the end throws.
    void release(std::size_t i) { held.at(i).setValue(); }
    void releaseWhole() {
        // Switched off first, so a load started while the gates open runs through instead of
        // adding to the deque being walked.
        holdWhole = false;
        for (auto& gate : heldWhole) gate.setValue();
        heldWhole.clear();
    }

    int calls = 0;
    int searchCalls = 0;
    bool fail = false;
    bool holdSearches = false;
    bool holdWhole = false;  // loads of a whole section, no search: not a first page
    int pageCalls = 0;
    std::deque<runtime::SharedResult<void>> held;
    std::deque<runtime::SharedResult<void>> heldWhole;

  private:
    QCoro::Task<BoardNotes> run(NoteSearchQuery query) {
        ++calls;
        const bool search = !query.text.trimmed().isEmpty();
        if (search) ++searchCalls;
        if (query.limit) ++pageCalls;
        // Already counted above. Inside a coroutine the exception reaches whoever awaits the task.
        if (fail) throw std::runtime_error("injected");
        if (!search && !query.limit && holdWhole) {
            runtime::SharedResult<void> gate;
            // The stored copy shares its state with the local one, so setting it wakes this
            // coroutine.
            heldWhole.push_back(gate);
            co_await gate.wait();
        }
        if (search && holdSearches) {
            runtime::SharedResult<void> gate;
            held.push_back(gate);
            co_await gate.wait();
        }
        // The store is read only after the gate opens, so a held query also sees writes made while
        // it waited.
        auto task = load_.call(std::move(query));
        co_return co_await std::move(task);
    }
    data::LoadBoardUseCase& load_;
};

class BoardFixture : public StoreTest {
  protected:
    // The sink set by captureLog points at this fixture and would outlive it.
    ~BoardFixture() override { runtime::setLogSink({}); }

    void startController() {
        controller = std::make_unique<BoardController>(
            BoardControllerServices{probe.function(), notes, reveal, options, time});
        // Callback and spy are attached before start, so they also record what the first load
        // reports.
        controller->onFocusChanged = [this](std::optional<qint64> id) { focusCalls.push_back(id); };
        spy = std::make_unique<QSignalSpy>(controller.get(), &BoardController::changed);
        test::runTask(controller->start());
    }
    void captureLog() {
        runtime::setLogSink([this](const QString& line) { logged << line; });
    }
    // Lets the 300 ms reload timer fire and the load finish.
    void reloadAfterWrites() {
        // The timer must be running before the clock moves, so the writes are settled first.
        settle();
        time.advance(BoardController::reloadDelay);
        settle();
    }
    // Everything but the title is sent empty or false, so editing a pinned note also asks for it
    // unpinned.
    void edit(qint64 id, const QString& title) {
        auto task = save.call({data::NoteDraft{title, {}, {}, {}, false, false}, id});
        test::runTask(std::move(task));
    }
    static std::vector<qint64> ids(const std::vector<NoteSummaryPtr>& cards) {
        std::vector<qint64> out;
        for (const auto& card : cards) out.push_back(card->id);
        return out;
    }
    std::vector<qint64> visible() const { return controller->selection().visibleIds(); }
    // `count` notes in one transaction, one second apart (the last is the newest); every `pinnedEvery`th
    // pinned (0: none). Their ids in creation order.
    std::vector<qint64> addNotes(int count, int pinnedEvery = 0) {
        std::vector<qint64> ids;
        onDatabase([&, now = time.nowSeconds()](data::Connection& c) {
            data::runInTransaction(c, [&] {
                for (int i = 0; i < count; ++i) {
                    // Counting starts at 0: with count 5 and pinnedEvery 2, notes 0, 2 and 4 are
                    // pinned.
                    const bool pinned = pinnedEvery > 0 && i % pinnedEvery == 0;
                    data::NoteDraft draft{
                        QStringLiteral("note %1").arg(i), {}, data::PostItColor(), {}, pinned, false};
                    ids.push_back(notes.createNote(c, draft, now + i));
                }
                return 0;
            });
            return 0;
        });
        return ids;
    }

    // Order matters: the probe refers to load and the controller uses the probe and options, so
    // they must be destroyed after it.
    data::LoadBoardUseCase load{board, tags};
    data::SaveNoteUseCase save{notes, hook, time};
    QueryProbe probe{load};
    platform::MemoryPreferenceStore preferences;
    BoardOptionsStore options{preferences};
    MemoryPrivateReveal reveal;
    std::unique_ptr<BoardController> controller;
    std::unique_ptr<QSignalSpy> spy;
    std::vector<std::optional<qint64>> focusCalls;
    QStringList logged;
};

}  // namespace pebbla::test
