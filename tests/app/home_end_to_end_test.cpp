// The App with its host side, in a real X server and a real data folder: a note typed on the board is
// there at the next start, whether the window was closed after the autosave or the process was told to
// end (SIGTERM) during the autosave pause. Each start is a child process running one phase of this test
// program, so every start is a fresh process as it is for the user.

#include "app/app_entry.h"
#include "host/host_application.h"
#include "platform/embedding/host_context.h"
#include "platform/embedding/messenger.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <csignal>

namespace {

using namespace pebbla;

const QString kTyped = QStringLiteral("Buy oat milk");

template <typename F>
bool waitFor(F done, int ms = 15000) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < ms) QTest::qWait(10);
    return done();
}

// One start of the program, as the host's main does it; `phase` says what the user does.
void runPhase(const QString& phase) {
    // The parent's folders, not the ones this test program made for itself.
    const QString home = qEnvironmentVariable("PEBBLA_E2E_HOME");
    ASSERT_FALSE(home.isEmpty());
    qputenv("XDG_DATA_HOME", (home + QStringLiteral("/data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/cache")).toUtf8());
    QApplication::setQuitOnLastWindowClosed(false);

    embedding::MessengerPair channels;
    QWidget window;
    host::HostApplication hostSide(window, channels.host, false);
    embedding::HostContext context{&window, &channels.app};
    ASSERT_EQ(pebblaAppMain(&context), 0);

    ASSERT_TRUE(waitFor([&] {
        auto* home = window.findChild<QWidget*>(QStringLiteral("home-window"));
        return home && home->isVisible();
    })) << "the board never showed";
    auto* board = window.findChild<QWidget*>(QStringLiteral("mural-grid"));
    ASSERT_NE(board, nullptr);

    if (phase == QStringLiteral("read")) {
        // The cards are painted: the card is found as assistive technology finds it, and opened by a click.
        QAbstractScrollArea* canvas = nullptr;
        for (auto* area : window.findChildren<QAbstractScrollArea*>())
            if (QLatin1String(area->metaObject()->className()) == QLatin1String("pebbla::board::BoardCanvas"))
                canvas = area;
        ASSERT_NE(canvas, nullptr);
        QRect card;
        ASSERT_TRUE(waitFor([&] {
            QAccessibleInterface* cards = QAccessible::queryAccessibleInterface(canvas);
            if (!cards || cards->childCount() != 1 || !cards->child(0)) return false;
            card = cards->child(0)->rect();
            return card.isValid();
        })) << "the note is not on the board";
        QTest::mouseClick(canvas->viewport(), Qt::LeftButton, {},
                          canvas->viewport()->mapFromGlobal(card.center()));
        ASSERT_TRUE(waitFor([&] {
            for (auto* content : window.findChildren<QTextEdit*>(QStringLiteral("editor-content")))
                if (content->isVisible() && content->toPlainText().contains(kTyped)) return true;
            return false;
        })) << "the note does not hold the typed text";
        QTest::qWait(100);
        QDir().mkpath(QStringLiteral(PEBBLA_TEST_PICTURES));
        window.grab().save(QStringLiteral(PEBBLA_TEST_PICTURES "/home-real-window.png"));
        QTimer::singleShot(0, &window, [&] { window.close(); });
    } else {
        QTest::keyClick(&window, Qt::Key_N, Qt::ControlModifier);
        QTextEdit* content = nullptr;
        ASSERT_TRUE(waitFor([&] {
            content = window.findChild<QTextEdit*>(QStringLiteral("editor-content"));
            return content && content->isVisible();
        }));
        content->setFocus();
        QTest::keyClicks(content, kTyped);
        if (phase == QStringLiteral("close")) {
            QTest::qWait(1500);  // the autosave pause is over
            QTimer::singleShot(0, &window, [&] { window.close(); });
        } else {
            // At once, inside the 600 ms pause: only the flush guard can store the text.
            QTimer::singleShot(0, [] { std::raise(SIGTERM); });
        }
    }
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

TEST(HomeEndToEnd, Phase) {
    const QString phase = qEnvironmentVariable("PEBBLA_E2E_PHASE");
    if (phase.isEmpty()) GTEST_SKIP() << "run by the tests below as a child process";
    runPhase(phase);
}

// Runs one phase in a child process; its output goes to this test's output on failure.
int startChild(const QString& home, const QString& phase) {
    QProcess child;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PEBBLA_E2E_HOME"), home);
    environment.insert(QStringLiteral("PEBBLA_E2E_PHASE"), phase);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=HomeEndToEnd.Phase")});
    EXPECT_TRUE(child.waitForFinished(120000)) << phase.toStdString();
    const QByteArray output = child.readAll();
    if (child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0)
        ADD_FAILURE() << phase.toStdString() << " failed:\n" << output.toStdString();
    return child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
}

TEST(HomeEndToEnd, ANoteTypedAndClosedIsThereAtTheNextStart) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_EQ(startChild(home.path(), QStringLiteral("close")), 0);
    EXPECT_EQ(startChild(home.path(), QStringLiteral("read")), 0);
}

TEST(HomeEndToEnd, ASigtermDuringTheAutosavePauseStillStoresTheText) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    ASSERT_EQ(startChild(home.path(), QStringLiteral("sigterm")), 0);
    EXPECT_EQ(startChild(home.path(), QStringLiteral("read")), 0);
}

}  // namespace
