/*
 * Drives a toast queue on a fake clock and checks which messages remain, where their widgets sit
 * and when the overlay layer closes. The fixture's time, window and queue are built anew for each
 * test, so ids start at 0 again. Tests find a toast's widget by its id, counting the calls of show
 * from 0. Time stands still until a test moves the clock with advance, after which it reads the
 * queue.
 */
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/overlays/vh_toasts.h"
#include "tests/kits/overlays/common.h"
#include "tests/support/fake_time.h"

#include <gtest/gtest.h>

#include <QLabel>

using namespace pebbla::varnholt;
using namespace std::chrono_literals;

namespace {

VhToastOptions lasting(std::chrono::milliseconds duration) {
    VhToastOptions o;
    o.duration = duration;
    return o;
}

class ToastTest : public ::testing::Test {
  protected:
    pebbla::test::FakeTime time;
    TestWindow w;
    // Declared last so that it is destroyed first, while the window and the clock it was given
    // still exist.
    VhToastQueue queue{time};

    std::vector<QString> messages() const {
        std::vector<QString> out;
        for (const auto& t : queue.toasts()) out.push_back(t.message);
        return out;
    }
    void hover(QWidget* widget, bool inside) {
        QEvent event(inside ? QEvent::Enter : QEvent::Leave);
        if (inside) {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QApplication::sendEvent(widget, &enter);
        } else {
            QApplication::sendEvent(widget, &event);
        }
    }
};

TEST_F(ToastTest, AFourthToastPushesTheOldestOut) {
    for (const char* m : {"one", "two", "three", "four"}) queue.show(&w.window, QString::fromLatin1(m));
    EXPECT_EQ(messages(), (std::vector<QString>{"two", "three", "four"}));
    EXPECT_EQ(queue.widgetFor(0), nullptr);
    ASSERT_NE(queue.widgetFor(3), nullptr);
    // Newest at the bottom, all in the bottom-right corner of the window.
    // The toasts themselves keep 16 px from the edges; the layer around them holds their shadows.
    auto* newest = queue.widgetFor(3);
    const QRect toast(newest->mapTo(&w.window, QPoint(0, 0)), newest->size());
    // QRect::right() and bottom() name the last pixel inside, hence the + 1 before comparing with
    // the window's size less 16.
    EXPECT_EQ(toast.right() + 1, w.window.width() - 16);
    EXPECT_EQ(toast.bottom() + 1, w.window.height() - 16);
    EXPECT_TRUE(queue.layer().content()->geometry().contains(toast.adjusted(-16, -16, 16, 16)));
    EXPECT_LT(queue.widgetFor(1)->y(), queue.widgetFor(3)->y());
    EXPECT_EQ(queue.widgetFor(3)->width(), 360);
}

TEST_F(ToastTest, EachToastExpiresAfterItsOwnDuration) {
    queue.show(&w.window, QStringLiteral("first"));
    time.advance(2s);
    queue.show(&w.window, QStringLiteral("second"), lasting(6s));
    queue.show(&w.window, QStringLiteral("sticky"), lasting(0s));
    // 2 s + 2.999 s leaves the first toast 1 ms short of its default 5 s. The second was shown at
    // 2 s for 6 s and so ends at 8 s; the clock stands at 10 s after the next two steps.
    time.advance(2999ms);
    EXPECT_EQ(messages().size(), 3u);
    time.advance(1ms);
    EXPECT_EQ(messages(), (std::vector<QString>{"second", "sticky"}));
    time.advance(5s);
    EXPECT_EQ(messages(), (std::vector<QString>{"sticky"}));
    time.advance(10min);
    EXPECT_EQ(messages(), (std::vector<QString>{"sticky"})) << "a zero duration stays until closed";
    QTest::mouseClick(queue.widgetFor(2)->closeButton(), Qt::LeftButton);
    EXPECT_TRUE(messages().empty());
    EXPECT_FALSE(queue.layer().isOpen()) << "the overlay entry goes with the last toast";
}

TEST_F(ToastTest, HoveringKeepsAToastAndLeavingGivesItAFullDuration) {
    queue.show(&w.window, QStringLiteral("kept"));
    VhToastWidget* toast = queue.widgetFor(0);
    time.advance(4s);
    hover(toast, true);
    time.advance(1min);
    EXPECT_EQ(messages().size(), 1u);
    hover(toast, false);
    // Before the hover 1 s of the 5 s was left. Surviving another 4999 ms shows that leaving
    // restarts the whole time and does not resume the rest.
    time.advance(4999ms);
    EXPECT_EQ(messages().size(), 1u);
    time.advance(1ms);
    EXPECT_TRUE(messages().empty());
}

TEST_F(ToastTest, TheActionRunsOnceAndDismissesTheToast) {
    int undone = 0;
    VhToastOptions undo = lasting(6s);
    undo.onAction = [&] { ++undone; };
    undo.actionLabel = QStringLiteral("Undo");
    queue.show(&w.window, QStringLiteral("Moved to the Trash"), undo);
    VhButton* action = queue.widgetFor(0)->actionButton();
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->label(), QStringLiteral("Undo"));
    EXPECT_EQ(action->kind(), VhButtonKind::text);
    QTest::mouseClick(action, Qt::LeftButton);
    // A second activation of the same button, after the click has already dismissed the toast,
    // must not run onAction again.
    action->activate();
    EXPECT_EQ(undone, 1);
    EXPECT_TRUE(messages().empty());
    time.advance(10s);
    EXPECT_EQ(undone, 1) << "expiry of a dismissed toast runs nothing";
}

TEST_F(ToastTest, IdsKeepGrowingAndLateDismissalsChangeNothing) {
    EXPECT_EQ(queue.show(&w.window, QStringLiteral("a")), 0);
    EXPECT_EQ(queue.show(&w.window, QStringLiteral("b")), 1);
    queue.dismissAll();
    EXPECT_FALSE(queue.layer().isOpen());
    EXPECT_EQ(queue.show(&w.window, QStringLiteral("c")), 2);
    // Id 0 belonged to a toast that is gone. As the count went on to 2 after dismissAll, a late
    // dismissal by that id cannot hit "c".
    queue.dismiss(0);
    EXPECT_EQ(messages(), (std::vector<QString>{"c"}));
    EXPECT_TRUE(queue.layer().isOpen());
}

TEST_F(ToastTest, AToastOverAnotherWindowMovesTheLayer) {
    queue.show(&w.window, QStringLiteral("here"));
    // Destroyed at the end of the test body, before the fixture's queue, so the queue also has to
    // outlive the window that holds its layer.
    TestWindow other;
    queue.show(&other.window, QStringLiteral("there"));
    EXPECT_EQ(pebbla::brisquel::BqOverlayHost::find(queue.layer().content()), &other.host());
    EXPECT_EQ(messages(), (std::vector<QString>{"here", "there"}));
    ASSERT_NE(queue.widgetFor(1), nullptr);
    EXPECT_TRUE(w.host().routes().empty());
}

TEST_F(ToastTest, ALongMessageIsCutToThreeLines) {
    QStringList lines;
    for (int i = 1; i <= 10; ++i) lines << QStringLiteral("Line number %1 of a long notice").arg(i);
    VhToastOptions error;
    error.kind = VhToastKind::error;
    queue.show(&w.window, lines.join(QChar('\n')), error);
    const QString shown = queue.widgetFor(0)->shownMessage();
    // Three lines hold two line breaks, and the ellipsis, U+2026, counts within the third.
    EXPECT_EQ(shown.count(QChar('\n')), 2);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)));
    EXPECT_EQ(queue.toasts().front().kind, VhToastKind::error);
}

}  // namespace
