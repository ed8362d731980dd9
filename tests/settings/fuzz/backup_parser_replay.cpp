/*
 * Runs the fuzz entry point over a corpus folder as an ordinary program, first on the files as
 * they are, then on random edits of them until the time is up. main() checks no result itself: a
 * failure ends the process inside the entry point, so reaching the final count means that no run
 * failed.
 */
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// Without clang's libFuzzer: every file of the corpus, then seeded mutations of them (bytes flipped,
// inserted, cut, pieces of JSON spliced in) for the given number of seconds, all under the sanitizers.
int main(int argc, char** argv) {
    const QString corpus = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    // atof() turns text that isn't a number into 0; then the corpus is replayed but no mutation
    // runs.
    const double seconds = argc > 2 ? std::atof(argv[2]) : 2.0;
    std::vector<QByteArray> inputs;
    for (const QFileInfo& info : QDir(corpus).entryInfoList(QDir::Files)) {
        QFile file(info.filePath());
        if (file.open(QIODevice::ReadOnly)) inputs.push_back(file.readAll());
    }
    // An empty list would leave nothing to pick from below, and a run that tested nothing would
    // look like a success.
    if (inputs.empty()) {
        std::fprintf(stderr, "no corpus in %s\n", qPrintable(corpus));
        return 1;
    }
    for (const auto& input : inputs)
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.constData()), input.size());

    // The doubled backslashes put the escape into the input as text, six characters for a
    // surrogate. The last three pieces are raw bytes that aren't valid UTF-8.
    static const char* pieces[] = {"\\uD800",
                                   "\\uDC00",
                                   "\\\\",
                                   "\"",
                                   "{",
                                   "}",
                                   "[",
                                   "]",
                                   ",",
                                   ":",
                                   "null",
                                   "1.0",
                                   "1e0",
                                   "-0",
                                   "18446744073709551616",
                                   "\"app\"",
                                   "\"version\"",
                                   "\"notes\"",
                                   "\"tags\"",
                                   "\"uid\"",
                                   "\xC0\x80",
                                   "\xED\xA0\x80",
                                   "\xF4\x90\x80\x80"};
    // The fixed seed gives the same edits in the same order for an unchanged corpus, so a failure
    // comes back when the program runs long enough. Only the number of runs depends on the
    // machine's speed.
    QRandomGenerator random(27);
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    long runs = 0;
    while (std::chrono::steady_clock::now() < until) {
        // A copy: the edits add up within one run but never reach the stored corpus.
        QByteArray input = inputs[random.bounded(static_cast<int>(inputs.size()))];
        const int edits = 1 + random.bounded(8);
        for (int e = 0; e < edits; ++e) {
            // For 5 bytes this is 0 to 4, so a piece is never appended after the last byte. An
            // empty input can still grow through the insert; the other edits leave it empty.
            const int at = input.isEmpty() ? 0 : random.bounded(static_cast<int>(input.size()));
            switch (random.bounded(4)) {
                case 0:
                    if (!input.isEmpty()) input[at] = static_cast<char>(random.bounded(256));
                    break;
                case 1:
                    input.insert(at, pieces[random.bounded(static_cast<int>(std::size(pieces)))]);
                    break;
                case 2:
                    // Takes 1 to 15 bytes, fewer at the end: from 5 bytes, removing 10 at position
                    // 3 leaves 3.
                    input.remove(at, random.bounded(1, 16));
                    break;
                default:
                    input.truncate(at);
                    break;
            }
        }
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(input.constData()), input.size());
        ++runs;
    }
    std::printf("replayed %zu corpus files and %ld mutations\n", inputs.size(), runs);
    return 0;
}
