// Sync: the first sync of N notes from device A to device B through the in-process test server, for
// N = 1,000 and 10,000 (the time per note should stay flat: 10k within 12x of 1k), and one pull page of
// 500 changes applied by the engine against a bare insert of the same rows in the same run.

#include "tests/kestrune_sync/engine/engine_fixture.h"

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

using namespace pebbla;
using namespace pebbla::test;

namespace {

// Wall-clock milliseconds for the two halves of one first sync. Writing the notes into A's
// database falls in neither half, and pullMs also includes starting B.
struct Run {
    double pushMs = 0;
    double pullMs = 0;
};

// Runs passes until none is running and nothing is left to send, however long that takes.
void syncFully(Device& device) {
    // A hundred passes is the ceiling: a pending count that stays above zero ends the loop instead
    // of repeating it forever, so firstSync compares B's note count afterwards.
    for (int round = 0; round < 100; ++round) {
        auto pass = device.controller->requestSyncResult();
        // The requested result and the controller's own running flag must both be finished before
        // the pending count is read. Events are pumped here because this runs on the main thread,
        // outside app.exec(); each call handles events for at most 50 ms before the condition is
        // tested again.
        while (!pass.isDone() || device.controller->passRunning())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        if (device.controller->status().pending == 0) break;
    }
    device.settle();
}

void createNotes(Device& device, int count) {
    const qint64 now = device.clock.nowSeconds();
    // Each slice of up to 500 notes is one database job with one transaction, so 10,000 notes take
    // 20 commits. The std::min cuts the last slice short: a count of 1,200 would give 500, 500 and
    // 200.
    for (int start = 0; start < count; start += 500)
        device.onDatabase([&](data::Connection& c) {
            data::runInTransaction(c, [&] {
                for (int i = start; i < std::min(count, start + 500); ++i) {
                    data::NoteDraft draft{
                        QStringLiteral("Note ") + QString::number(i),
                        QStringLiteral("Some text of a typical length for note ") + QString::number(i),
                        data::PostItColor(),
                        {},
                        false,
                        false};
                    device.notes.createNote(c, draft, now);
                }
            });
        });
}

// Each call builds its own server and pair of devices, so the 10k run inherits no notes from the
// 1k run. Server and devices share one FakeTime, while QElapsedTimer measures real time.
Run firstSync(int count, const QString& tag) {
    FakeTime time;
    syncserver::SyncTestServerOptions options;
    options.clock = &time;
    options.scheduler = &time;
    syncserver::SyncTestServer server(options);
    server.start();
    Device a(QStringLiteral("a") + tag, QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"), time, server);
    Device b(QStringLiteral("b") + tag, QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"), time, server);
    a.account.signIn(QStringLiteral("user-1"));
    a.start();
    // A finishes its start-up work before the notes exist and before the timer starts, which keeps
    // that work out of pushMs.
    a.settle();
    createNotes(a, count);
    Run run;
    QElapsedTimer clock;
    clock.start();
    syncFully(a);
    run.pushMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    b.account.signIn(QStringLiteral("user-1"));
    // B's start belongs to the measured time, because the pull may begin as soon as it starts.
    clock.restart();
    b.start();
    syncFully(b);
    run.pullMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    // A wrong count is reported on stderr, but the timings are still returned and printed, so
    // check for this line before trusting the figures.
    if (b.noteCount() != count) std::fprintf(stderr, "B holds %lld of %d notes\n", b.noteCount(), count);
    return run;
}

// One page of 500 changes: applied by the engine (parents, stamps, outbox rules) against the same rows
// written with a bare INSERT.
void pullPage() {
    FakeTime time;
    syncserver::SyncTestServerOptions options;
    options.clock = &time;
    options.scheduler = &time;
    syncserver::SyncTestServer server(options);
    server.start();
    Device a(QStringLiteral("pa"), QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"), time, server);
    Device b(QStringLiteral("pb"), QStringLiteral("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"), time, server);
    Device bare(QStringLiteral("pc"), QStringLiteral("cccccccccccccccccccccccccccccccc"), time, server);
    a.account.signIn(QStringLiteral("user-1"));
    a.start();
    createNotes(a, 500);
    syncFully(a);
    b.account.signIn(QStringLiteral("user-1"));
    // The page is fetched before the timer starts, so appliedMs leaves out the request. B is
    // signed in but not started here; its tables are therefore ensured by hand on the next line.
    const sync::SyncPullPage page = runTask(b.api.pullPage(QStringLiteral("pebbla"), 0));
    runTask(b.database.run([&](data::Connection& c) { b.meta.ensureTables(c); }));

    QElapsedTimer clock;
    clock.start();
    runTask(b.pages.applyPullPage(page, b.id));
    const double appliedMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;

    clock.restart();
    // Statement preparation and JSON decoding count towards the bare time too. One transaction and
    // one prepared statement serve all rows, with a reset before each new binding.
    bare.onDatabase([&](data::Connection& c) {
        data::runInTransaction(c, [&] {
            auto insert = c.prepare(
                "INSERT INTO note_model (uid, title, content, search_text, color, is_pinned, is_private, "
                "created_at, updated_at, hlc) VALUES (?, ?, ?, ?, 'none', 0, 0, ?, ?, ?)");
            for (const sync::PulledSyncChange& change : page.changes) {
                // The payload is dereferenced unchecked: this relies on A having only created
                // notes, so that each change carries a title and a content.
                const sync::Json& payload = *change.change.payload;
                const QString title = sync::fromJsonText(payload["title"].get<std::string>());
                const QString content = sync::fromJsonText(payload["content"].get<std::string>());
                insert.reset();
                // The values follow the order of the seven placeholders. The search text is the
                // title, a space and the content, and both timestamps are plain zeros.
                insert.bindAll(change.change.uid, title, content, title + QLatin1Char(' ') + content,
                               qint64(0), qint64(0), change.change.hlc);
                insert.step();
            }
        });
    });
    const double bareMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    std::printf("pull page of %zu changes: applied %.1f ms, bare insert %.1f ms, ratio %.1fx\n",
                page.changes.size(), appliedMs, bareMs, appliedMs / bareMs);
}

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while QApplication is constructed, so the variable must be set
    // before that; offscreen lets the benchmark run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TempXdg xdg;
    const Run small = firstSync(1000, QStringLiteral("1k"));
    const Run large = firstSync(10000, QStringLiteral("10k"));
    const auto perNote = [](const Run& run, int n) { return (run.pushMs + run.pullMs) / n; };
    std::printf("first sync of 1,000 notes: push %.0f ms, pull %.0f ms (%.3f ms a note)\n", small.pushMs,
                small.pullMs, perNote(small, 1000));
    std::printf("first sync of 10,000 notes: push %.0f ms, pull %.0f ms (%.3f ms a note)\n", large.pushMs,
                large.pullMs, perNote(large, 10000));
    // Ten times the notes makes a flat cost per note a ratio of 10x, and the 12x goal allows 1.2x
    // per note: 200 ms against 2,400 ms is 0.20 against 0.24 ms a note. The goal is only printed
    // and does not affect the exit code.
    const double ratio = (large.pushMs + large.pullMs) / (small.pushMs + small.pullMs);
    std::printf("10k / 1k: %.1fx (goal: at most 12x; per note %.2fx)\n", ratio,
                perNote(large, 10000) / perNote(small, 1000));
    pullPage();
    return 0;
}
