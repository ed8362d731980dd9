// One owner per data folder, with real processes racing for it: launches started at the same moment,
// round after round, and launches against an owner that is frozen with SIGSTOP.
#include "host/single_instance.h"
#include "tests/support/temp_xdg.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <csignal>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

using namespace pebbla;
using Role = host::SingleInstance::Role;
using namespace std::chrono_literals;

QString dataFolder() {
    return test::TempXdg::current().dataHome() + QStringLiteral("/Pebbla");
}

// One launch of the probe; its first line is the role it got.
struct Launch {
    std::unique_ptr<QProcess> process = std::make_unique<QProcess>();
    QByteArray output;

    void start(std::chrono::milliseconds answerWait) {
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QStringLiteral(PEBBLA_INSTANCE_PROBE),
                       {dataFolder(), QString::number(answerWait.count())});
    }
    // Waits on the real process, with a wall-clock deadline.
    QByteArray role(int deadlineMs = 20000) {
        QElapsedTimer timer;
        timer.start();
        while (!output.contains('\n') && timer.elapsed() < deadlineMs) {
            process->waitForReadyRead(100);
            output += process->readAllStandardOutput();
        }
        return output.left(output.indexOf('\n'));
    }
    int hearings(int expected, int deadlineMs = 10000) {
        QElapsedTimer timer;
        timer.start();
        while (output.count("reopen\n") < expected && timer.elapsed() < deadlineMs) {
            process->waitForReadyRead(100);
            output += process->readAllStandardOutput();
        }
        return int(output.count("reopen\n"));
    }
    void kill() {
        process->kill();
        process->waitForFinished(5000);
    }
    ~Launch() {
        if (process->state() != QProcess::NotRunning) {
            ::kill(pid_t(process->processId()), SIGCONT);
            kill();
        }
    }
};

TEST(SingleInstance, LaunchesStartedTogetherMakeOneOwnerInEveryRound) {
    constexpr int rounds = 30;
    constexpr int together = 5;
    for (int round = 0; round < rounds; ++round) {
        std::vector<Launch> launches(together);
        for (auto& launch : launches) launch.start(10s);
        int primaries = 0;
        int secondaries = 0;
        Launch* owner = nullptr;
        for (auto& launch : launches) {
            const QByteArray role = launch.role();
            if (role == "primary") {
                ++primaries;
                owner = &launch;
            } else if (role == "secondary") {
                ++secondaries;
                EXPECT_TRUE(launch.process->waitForFinished(5000));
                EXPECT_EQ(launch.process->exitCode(), 0);
            }
        }
        ASSERT_EQ(primaries, 1) << "round " << round;
        ASSERT_EQ(secondaries, together - 1) << "round " << round;
        // Every other launch handed over to the owner, and the owner heard each one.
        EXPECT_EQ(owner->hearings(together - 1), together - 1) << "round " << round;
        // Killed, the owner leaves its socket file behind; the next round's owner takes it over.
        owner->kill();
    }
    host::SingleInstance probe(dataFolder());
    struct stat info = {};
    ASSERT_EQ(::stat(QFile::encodeName(probe.lockPath()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(SingleInstance, AFrozenOwnerIsNeverReplacedAndHearsTheLaunchesOnceItRunsAgain) {
    Launch owner;
    owner.start(10s);
    ASSERT_EQ(owner.role(), "primary");
    const QString socket = host::SingleInstance::socketPathFor(dataFolder());
    ASSERT_TRUE(QFileInfo::exists(socket));
    ::kill(pid_t(owner.process->processId()), SIGSTOP);

    // More launches than the socket's queue holds, so later ones cannot even connect.
    constexpr int batches = 3;
    constexpr int perBatch = 20;
    for (int batch = 0; batch < batches; ++batch) {
        std::vector<Launch> launches(perBatch);
        for (auto& launch : launches) launch.start(800ms);
        for (auto& launch : launches) {
            EXPECT_EQ(launch.role(), "unanswered") << "batch " << batch;
            EXPECT_TRUE(launch.process->waitForFinished(5000));
            EXPECT_EQ(launch.process->exitCode(), 3);
        }
        // The frozen owner's socket is still the one launches find.
        ASSERT_TRUE(QFileInfo::exists(socket)) << "batch " << batch;
    }

    ::kill(pid_t(owner.process->processId()), SIGCONT);
    Launch later;
    later.start(10s);
    EXPECT_EQ(later.role(), "secondary");
    EXPECT_GE(owner.hearings(1), 1);
}

TEST(SingleInstance, AHandOverInsideOneProcessIsAnsweredAndADataFolderHasItsOwnSocket) {
    const QString folder = dataFolder();
    host::SingleInstance first(folder);
    ASSERT_EQ(first.claim(), Role::primary);
    EXPECT_TRUE(first.socketPath().startsWith(test::TempXdg::current().runtimeDir()));
    QSignalSpy reopened(&first, &host::SingleInstance::reopenRequested);
    // A second launch is another process; here it claims on a thread of its own while the first one's
    // loop turns and answers.
    std::optional<Role> role;
    std::thread launch([&] {
        host::SingleInstance second(folder);
        role = second.claim();
    });
    EXPECT_TRUE(reopened.wait(10000));
    launch.join();
    EXPECT_EQ(role, Role::secondary);
    EXPECT_NE(host::SingleInstance::socketPathFor(folder), host::SingleInstance::socketPathFor(folder + "2"));

    // While the first one's loop does not turn, nobody answers: the launch gives up and leaves the socket.
    host::SingleInstance third(folder, 300ms);
    EXPECT_EQ(third.claim(), Role::unanswered);
    EXPECT_TRUE(QFileInfo::exists(first.socketPath()));
}

}  // namespace
