// Start-up benchmark: starts the delivered pebbla (fresh data folder, 1k, 10k and 100k notes) and the bare
// Qt floor program, each several times, and reports the median time from process start to the first
// painted frame of the ready screen, to the board's first painted load, and the resident memory once idle,
// each with its ratio to the floor.
// Run it under an X server (xvfb-run); it is a measurement, not a test.

#include "bench/board_generator.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include <signal.h>

namespace {

// What runOnce hands back for one run. Both times count from just before the process is started,
// on this program's own clock; main takes the median of each field on its own, so a printed row
// may mix values from different runs.
struct Sample {
    double startMs = 0;
    double boardMs = 0;  // the board's first painted load; the floor has none (0)
    double rssMb = 0;
};

// Takes its values by copy, so sorting leaves the caller's order alone. {3, 1, 2} gives 2 and {4,
// 1, 3, 2} gives (2 + 3) / 2 = 2.5. The list must not be empty, since the even branch would then
// index before its start; main tests for that first.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Gives 0 when the status file cannot be opened or has no VmRSS line, so the process must still be
// running when this is called.
double residentMb(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        // The kernel reports the value in kB: "VmRSS:   51200 kB" loses its six-character label,
        // is trimmed and split to "51200", and comes out as 50 MB.
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toDouble() / 1024.0;
    }
    return 0;
}

// A board of `count` notes in `folder`/Pebbla/pebbla.sqlite: the benchmarks' shared deterministic board.
void seedBoard(const QString& folder, int count) {
    QDir().mkpath(folder + QStringLiteral("/Pebbla"));
    pebbla::bench::buildBoard(folder + QStringLiteral("/Pebbla/pebbla.sqlite"), count);
}

// Copies depth first and stops at the first entry that fails, leaving what was copied so far.
// QFile::copy does not overwrite, so the target should be a fresh folder.
bool copyTree(const QString& from, const QString& to) {
    QDir().mkpath(to);
    for (const QFileInfo& entry :
         QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString target = to + u'/' + entry.fileName();
        if (entry.isDir() ? !copyTree(entry.filePath(), target) : !QFile::copy(entry.filePath(), target))
            return false;
    }
    return true;
}

// One run: spawns the program with its own data, config and runtime folders (a shared font cache), waits
// for its first-frame mark, lets it idle, reads its resident memory and stops it.
std::optional<Sample> runOnce(const QString& program, const QString& seededData, const QString& cacheHome,
                              bool hasBoard) {
    // Removed with everything in it when runOnce returns. It is declared before the process, so
    // the process object is destroyed first.
    QTemporaryDir home;
    const QString data = home.path() + QStringLiteral("/data");
    // The program gets a copy, not the seeded folder itself, so whatever it writes while starting
    // cannot change the board the next run begins with.
    if (!seededData.isEmpty() && !copyTree(seededData, data)) return std::nullopt;
    for (const char* sub : {"/data", "/config", "/runtime"})
        QDir().mkpath(home.path() + QLatin1StringView(sub));
    // XDG_RUNTIME_DIR has to be accessible to its owner alone, and Qt checks this when it uses the
    // folder.
    QFile::setPermissions(home.path() + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path() + QStringLiteral("/runtime"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), cacheHome);
    environment.insert(QStringLiteral("PEBBLA_STARTUP_MARK"), QStringLiteral("1"));
    // A platform plugin forced in the caller's shell, such as offscreen, would be inherited and
    // measured instead of the real display.
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));

    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QElapsedTimer clock;
    // Started before the spawn, so the cost of creating the process and loading its libraries is
    // part of the figure.
    clock.start();
    process.start(program, {});
    if (!process.waitForStarted(10000)) return std::nullopt;
    std::optional<double> startMs;
    QByteArray output;
    std::optional<double> boardMs;
    // The floor prints no board mark, so hasBoard keeps its runs from waiting out the full 30
    // seconds.
    while ((!startMs || (hasBoard && !boardMs)) && clock.elapsed() < 30000) {
        // A false return can just mean that 100 ms passed without output, so the loop ends early
        // only if the process is gone as well.
        if (!process.waitForReadyRead(100) && process.state() != QProcess::Running) break;
        // Output is gathered over the reads, so a mark that arrives split between two of them is
        // still found.
        output += process.readAllStandardOutput();
        // The moment the mark is seen here is what counts; the number printed after the mark is
        // not parsed, because the child's stopwatch starts later than this clock.
        const double now = double(clock.nsecsElapsed()) / 1e6;
        if (!startMs && output.contains("pebbla-startup-mark first-frame-ms=")) startMs = now;
        if (!boardMs && output.contains("pebbla-startup-mark first-board-ms=")) boardMs = now;
    }
    Sample sample;
    if (startMs) {
        sample.startMs = *startMs;
        sample.boardMs = boardMs.value_or(0);
        // Idle: the background work of start-up (the Trash purge, fonts, caches) has settled.
        QThread::msleep(2000);
        sample.rssMb = residentMb(process.processId());
    }
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    // SIGTERM gets ten seconds to work before the process is killed outright, so that no run
    // leaves a program behind to disturb the next one.
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    if (!startMs) {
        std::fprintf(stderr, "no first-frame mark from %s\n%s\n", qPrintable(program),
                     process.readAllStandardError().constData());
        return std::nullopt;
    }
    return sample;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    QString pebbla = QStringLiteral(PEBBLA_BENCH_PEBBLA);
    QString floor = QStringLiteral(PEBBLA_BENCH_FLOOR);
    int runs = 5;
    const QStringList args = application.arguments();
    // Options are read in name and value pairs. A last name without a value is ignored, and so is
    // a pair with an unknown name.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1StringView("--pebbla")) pebbla = args[i + 1];
        if (args[i] == QLatin1StringView("--floor")) floor = args[i + 1];
        // Five runs is the minimum: "--runs 3" gives 5, and so does text that is not a number,
        // which toInt turns into 0.
        if (args[i] == QLatin1StringView("--runs")) runs = std::max(5, args[i + 1].toInt());
    }
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "pebbla_startup_bench needs an X server: run it under xvfb-run\n");
        // Exit code 2 means that nothing was measured; 1 means that a scenario had no successful
        // run.
        return 2;
    }

    QTemporaryDir work;
    const QString cacheHome = work.path() + QStringLiteral("/cache");
    QDir().mkpath(cacheHome);
    const QString board1k = work.path() + QStringLiteral("/board1k");
    const QString board10k = work.path() + QStringLiteral("/board10k");
    const QString board100k = work.path() + QStringLiteral("/board100k");
    seedBoard(board1k, 1000);
    seedBoard(board10k, 10000);
    seedBoard(board100k, 100000);

    struct Scenario {
        const char* name;
        QString program;
        QString data;
    };
    // The order matters: the target lines below pick their results by index, with 0 the floor, 1
    // the fresh folder, 2 the 1k, 3 the 10k and 4 the 100k board. The ratios also need the floor
    // to come first.
    const std::vector<Scenario> scenarios = {
        {"floor (bare Qt window)", floor, {}},     {"pebbla, fresh data folder", pebbla, {}},
        {"pebbla, 1k notes", pebbla, board1k},     {"pebbla, 10k notes", pebbla, board10k},
        {"pebbla, 100k notes", pebbla, board100k},
    };
    // One warm-up of each, so that the first measured run does not pay for cold disk caches alone.
    for (const Scenario& s : scenarios) runOnce(s.program, s.data, cacheHome, s.program == pebbla);

    std::vector<std::pair<double, double>> medians;
    std::vector<double> boards;
    std::printf("%-28s %12s %8s %12s %8s %12s %8s   (median of %d runs)\n", "scenario", "first frame",
                "ratio", "first board", "ratio", "RSS idle", "ratio", runs);
    for (const Scenario& s : scenarios) {
        std::vector<double> starts, boardStarts, rss;
        for (int i = 0; i < runs; ++i) {
            // A failed run is dropped and not repeated, so a median may rest on fewer samples than
            // the heading says. The three lists grow together and keep the same length.
            if (auto sample = runOnce(s.program, s.data, cacheHome, s.program == pebbla)) {
                starts.push_back(sample->startMs);
                boardStarts.push_back(sample->boardMs);
                rss.push_back(sample->rssMb);
            }
        }
        if (starts.empty()) {
            std::printf("%-28s failed\n", s.name);
            return 1;
        }
        medians.emplace_back(median(starts), median(rss));
        boards.push_back(median(boardStarts));
        // Bound again on each pass, after the emplace_back above, because growing the vector may
        // move its elements. On the floor's own row it refers to that row, which gives a ratio of
        // 1.00x.
        const auto& [floorStart, floorRss] = medians.front();
        std::printf("%-28s %9.1f ms %7.2fx %9.1f ms %7.2fx %9.1f MB %7.2fx\n", s.name, medians.back().first,
                    medians.back().first / floorStart, boards.back(), boards.back() / floorStart,
                    medians.back().second, medians.back().second / floorRss);
    }
    // With a floor of 100 ms and a 1k start of 140 ms this is 1.40x, which meets the target.
    const double ratio1k = medians[2].first / medians[0].first;
    std::printf("target: 1k notes within 1.5x the floor's start time: %.2fx %s\n", ratio1k,
                ratio1k <= 1.5 ? "met" : "NOT met");
    const double ratio10k = boards[3] / medians[0].first;
    std::printf("target: 10k notes' first board within 1.5x the floor's start time: %.2fx %s\n", ratio10k,
                ratio10k <= 1.5 ? "met" : "NOT met");
    // A board time of 0 stands for a mark that was not seen, so it does not count as met.
    std::printf("target: 100k notes' first board painted within 400 ms: %.1f ms %s\n", boards[4],
                boards[4] > 0 && boards[4] < 400 ? "met" : "NOT met");
    std::printf("target: resident memory of an empty board below 45 MB: %.1f MB %s\n", medians[1].second,
                medians[1].second < 45 ? "met" : "NOT met");
    std::printf("target: resident memory with 10k notes below 60 MB: %.1f MB %s\n", medians[3].second,
                medians[3].second < 60 ? "met" : "NOT met");
    // A missed target shows in the printed text alone; the exit code stays 0.
    return 0;
}
