/*
 * Checks what a window needs when it draws its own title bar: finding the edges to resize from a
 * pointer position, and buttons that maximise, restore and close. vhResizeEdgesAt is a plain
 * function and is tested with a table. The buttons act through VhWidgetNativeWindow, follow its
 * title bar style and state, and take their labels from the localization scope on the host.
 */
#include "kits/varnholt/window/vh_widget_window.h"
#include "kits/varnholt/window/vh_window_chrome.h"
#include "l10n/localization_scope.h"
#include "tests/support/fake_time.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

using namespace pebbla::varnholt;
using pebbla::test::pumpEvents;

namespace {

TEST(VhResizeEdgesTest, TheMarginAroundTheWindowPicksTheEdges) {
    const QSize size(1000, 700);
    // With a margin of 6 on a width of 1000, x from 0 to 5 is the left edge and 994 to 999 the
    // right one. Near a corner both edges apply, and points outside the window, -1 and 1000, have
    // none.
    const struct {
        QPoint at;
        Qt::Edges edges;
    } rows[] = {
        {{500, 350}, {}},
        {{0, 350}, Qt::LeftEdge},
        {{5, 350}, Qt::LeftEdge},
        {{6, 350}, {}},
        {{999, 350}, Qt::RightEdge},
        {{994, 350}, Qt::RightEdge},
        {{500, 0}, Qt::TopEdge},
        {{500, 699}, Qt::BottomEdge},
        {{2, 2}, Qt::LeftEdge | Qt::TopEdge},
        {{998, 698}, Qt::RightEdge | Qt::BottomEdge},
        {{-1, 350}, {}},
        {{1000, 350}, {}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(vhResizeEdgesAt(size, row.at, 6, false), row.edges) << row.at.x() << "," << row.at.y();
        EXPECT_EQ(vhResizeEdgesAt(size, row.at, 6, true), Qt::Edges()) << "a maximised window has no edges";
    }
}

TEST(VhWindowControlsTest, ShownOnlyForTheHiddenTitleBarAndActOnTheWindow) {
    QWidget host;
    host.resize(1000, 700);
    auto* column = new QVBoxLayout(&host);
    // A fixed locale keeps the label checks independent of the machine's language.
    pebbla::l10n::LocalizationScope::install(&host, pebbla::l10n::AppLocale(QStringLiteral("de")));
    VhWidgetNativeWindow native(&host);
    auto* controls = new VhWindowControls(&native);
    column->addWidget(controls);
    column->addStretch();
    host.show();
    // A child is visible only if its parents are, so the host must be on screen before the checks
    // below mean anything.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    EXPECT_FALSE(controls->isVisible()) << "the window manager's own title bar has the controls";
    native.setTitleBarStyle(VhTitleBarStyle::hidden);
    pumpEvents();
    EXPECT_TRUE(controls->isVisible());
    auto* maximize = controls->button(VhWindowControlKind::maximize);
    EXPECT_EQ(maximize->semanticLabel(), QStringLiteral("Maximieren"));
    EXPECT_EQ(controls->button(VhWindowControlKind::close)->semanticLabel(), QStringLiteral("Schließen"));

    maximize->activate();
    pumpEvents();
    EXPECT_TRUE(native.isMaximized());
    // The button stays the same, but its label and action follow the window state, so the next
    // activation restores.
    EXPECT_EQ(maximize->semanticLabel(), QStringLiteral("Wiederherstellen"));
    maximize->activate();
    pumpEvents();
    EXPECT_FALSE(native.isMaximized());

    // Close asks the window object first, like a close from the window manager.
    int closeRequests = 0;
    native.addEventListener([&](VhWindowEvent event) -> QCoro::Task<void> {
        if (event.kind != VhWindowEvent::kCloseRequest) co_return;
        ++closeRequests;
        // Cancelling shows two things with one click: the request was sent, and the window obeys
        // the answer.
        event.closeRequest->cancel();
    });
    controls->button(VhWindowControlKind::close)->activate();
    pumpEvents();
    EXPECT_EQ(closeRequests, 1);
    EXPECT_TRUE(host.isVisible());

    native.setControlButtonsVisible(false);
    // Checked without pumping events: the controls are hidden by the time the call returns, even
    // though the title bar style is still hidden.
    EXPECT_FALSE(controls->isVisible());
}

}  // namespace
