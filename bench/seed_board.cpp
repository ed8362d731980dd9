// Writes the benchmarks' deterministic board into a database file, for looking at a big board in the
// delivered app: pebbla_bench_seed PATH COUNT (PATH is XDG_DATA_HOME/Pebbla/pebbla.sqlite for pebbla).
#include "bench/board_generator.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const QStringList args = application.arguments();
    if (args.size() != 3 || args[2].toInt() <= 0) {
        std::fprintf(stderr, "usage: pebbla_bench_seed PATH COUNT\n");
        return 2;
    }
    if (QFile::exists(args[1])) {
        std::fprintf(stderr, "%s exists already\n", qPrintable(args[1]));
        return 1;
    }
    pebbla::bench::buildBoard(args[1], args[2].toInt());
    return 0;
}
