/*
 * Checks the progress bar, the loading skeleton and the segmented row through computed geometry,
 * sampled pixels and state at chosen moments. The animated controls read a FakeTime set on the
 * window's BqScopeProvider, so a test moves an animation to a known point with advance instead of
 * waiting. The same provider carries the media flags that switch animations off. Each FakeTime is
 * declared before its window, so the clock still exists while the window and its controls are
 * destroyed.
 */
#include "kits/brisquel/controls/bq_painters.h"
#include "kits/brisquel/scope/bq_motion.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "tests/support/fake_time.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

using namespace pebbla::brisquel;
using pebbla::test::FakeTime;
using namespace std::chrono_literals;

namespace {

TEST(BqProgressTest, SegmentOfEachSource) {
    const struct {
        std::optional<double> value, t;
        BqProgressSegment expected;
    } rows[] = {
        {std::nullopt, 0.0, {0, 0}},  // both ends clamp to 0: empty
        {std::nullopt, 1.0, {1, 1}},  // both clamp to 1: empty again
        {std::nullopt, 0.5, {0.325, 0.675}},
        {std::nullopt, std::nullopt, {0.325, 0.675}},  // animations off: still bar
        {0.4, 0.9, {0, 0.4}},
        {1.7, std::nullopt, {0, 1}},
    };
    // A value takes precedence over the animation position: {0.4, 0.9} gives 0 to 0.4 as if t were
    // absent, and 1.7 is cut to 1.
    for (const auto& row : rows) {
        const auto seg = progressSegment(row.value, row.t);
        EXPECT_NEAR(seg.start, row.expected.start, 1e-12);
        EXPECT_NEAR(seg.end, row.expected.end, 1e-12);
    }
}

// Which columns of a painted 200 x 4 bar carry the bar colour (sampled on the middle row).
std::pair<int, int> barColumns(const BqProgressLook& look) {
    QImage image(200, 4, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    paintProgress(p, QSizeF(200, 4), look);
    p.end();
    // A column counts only on an exact colour match, so an edge column mixed with the track is
    // left out; the caller allows 2 columns for that. {-1, -1} comes back when no column matches.
    int first = -1, last = -1;
    for (int x = 0; x < 200; ++x) {
        if (image.pixelColor(x, 2) == look.bar.toQColor()) {
            if (first < 0) first = x;
            last = x;
        }
    }
    return {first, last};
}

// The end of a segment is exclusive in columns: 0.675 of 200 is 135, so the last bar column is
// 134. In the same way 0.25 covers 0 to 49, and right-to-left mirrors that to 200 - 50 = 150 up to
// 199.
TEST(BqProgressTest, StillAndMirroredBars) {
    BqProgressLook look;
    look.track = BqColor::fromRgb24(0xDDDDDD);
    look.bar = BqColor::fromRgb24(0x2050C0);
    auto [first, last] = barColumns(look);
    EXPECT_NEAR(first, 65, 2);  // 32.5 % of 200
    EXPECT_NEAR(last, 134, 2);  // 67.5 %
    look.value = 0.25;
    std::tie(first, last) = barColumns(look);
    EXPECT_NEAR(first, 0, 2);
    EXPECT_NEAR(last, 49, 2);
    look.direction = Qt::RightToLeft;
    std::tie(first, last) = barColumns(look);
    EXPECT_NEAR(first, 150, 2);
    EXPECT_NEAR(last, 199, 2);
}

TEST(BqProgressTest, LinearBarLoopsOnlyWhileAnimationsAreOn) {
    FakeTime time;
    QWidget window;
    BqScopeProvider::on(&window).setTime(&time);
    auto* bar = new BqLinearProgress(QStringLiteral("Loading"), &window);
    EXPECT_NE(bar->loop()->controller(), nullptr);
    // One loop lasts 1500 ms, so 750 ms puts the position at 0.5. The optional may be dereferenced
    // here because the loop is running; once animations are off it is empty.
    time.advance(750ms);
    EXPECT_NEAR(*bar->look().animation, 0.5, 0.02);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(bar)->role(), QAccessible::ProgressBar);
    BqScopeProvider::on(&window).setMedia(BqMediaFlags{false, true});
    EXPECT_EQ(bar->loop()->controller(), nullptr);
    EXPECT_EQ(bar->look().animation, std::nullopt);
}

TEST(BqSkeletonTest, BonesOfOneAreaShareOneBand) {
    // The band's left edge in area coordinates is the same whatever the bone's offset.
    for (const double t : {0.0, 0.3, 0.5, 1.0}) {
        // bandRect answers in the bone's own coordinates, so adding the bone's offset leads back
        // to the area's. With t = 0.3 the band starts at (0.6 - 1) * 300 = -120 in the area, which
        // a bone at 120 sees as -240.
        const double a = BqSkeletonBone::bandRect(t, 300, 0, 10).left() + 0;
        const double b = BqSkeletonBone::bandRect(t, 300, 120, 10).left() + 120;
        EXPECT_DOUBLE_EQ(a, b);
        EXPECT_DOUBLE_EQ(a, (2 * t - 1) * 300);
    }
}

QColor colourAt(QWidget& w, QWidget* child, QPoint at) {
    const QImage image = w.grab().toImage();
    return image.pixelColor(child->mapTo(&w, at));
}

TEST(BqSkeletonTest, BonePaintingInAndOutOfAnArea) {
    FakeTime time;
    QWidget window;
    BqScopeProvider::on(&window).setTime(&time);
    window.resize(300, 40);
    auto* lone = new BqSkeletonBone(40, 10, &window);
    lone->move(250, 25);
    auto* area = new BqSkeletonArea(QStringLiteral("Loading notes"), true, &window);
    area->setGeometry(0, 0, 240, 20);
    auto* row = new QHBoxLayout(area);
    row->setContentsMargins(0, 0, 0, 0);
    auto* left = new BqSkeletonBone(100, 10);
    auto* right = new BqSkeletonBone(100, 10);
    row->addWidget(left);
    row->addWidget(right);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const BqPalette pal = BqPalette::of(area);
    EXPECT_EQ(colourAt(window, lone, {20, 5}), QColor(0xE0, 0xE0, 0xE0));
    // The highlight's centre lies at (2t - 1) W + W / 2 of the area: put it on the right bone's centre.
    const double centre = right->geometry().center().x();
    // Solves (2t - 1) W + W / 2 = centre for t. With W = 240 and a centre at 180, t = (0.75 + 0.5)
    // / 2 = 0.625, or 938 ms of the 1500 ms loop. The band then starts at 0.25 * 240 = 60, so the
    // sample at x = 2 of the left bone still shows the base colour.
    const double t = (centre / area->width() + 0.5) / 2;
    time.advance(std::chrono::milliseconds(qRound64(t * 1500)));
    const QColor lit = colourAt(window, right, right->rect().center());
    EXPECT_NEAR(lit.red(), pal.skeletonHighlight.red8(), 6);
    const QColor farLeft = colourAt(window, left, {2, 5});
    EXPECT_NEAR(farLeft.red(), pal.skeletonBase.red8(), 2);

    // Without animation the bones are flat base.
    area->setAnimate(false);
    const QColor flat = colourAt(window, right, {50, 5});
    EXPECT_NEAR(flat.red(), pal.skeletonBase.red8(), 1);
    EXPECT_NEAR(flat.blue(), pal.skeletonBase.blue8(), 1);
    EXPECT_EQ(area->accessibleName(), QStringLiteral("Loading notes"));
}

class SegmentedRowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        BqScopeProvider::on(&window).setTime(&time);
        window.resize(500, 60);
        row = new BqSegmentedRow(
            labels, [this](int i) { return i == selected; }, [this](int i) { taps.push_back(i); }, 8,
            &window);
        row->setGeometry(0, 0, 500, 36);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // selected has to change before refresh, since the predicate reads the member when the row
    // calls it.
    void select(int index) {
        selected = index;
        row->refresh(labels, [this](int i) { return i == selected; });
    }

    FakeTime time;
    QWidget window;
    QStringList labels{QStringLiteral("HEX"), QStringLiteral("RGB"), QStringLiteral("HSB"),
                       QStringLiteral("HSL")};
    int selected = 0;
    std::vector<int> taps;
    BqSegmentedRow* row = nullptr;
};

TEST_F(SegmentedRowTest, HighlightSweepsInTheDirectionOfTravel) {
    EXPECT_EQ(row->sweep(), BqTagSweep::toRight);
    select(3);  // HEX -> HSL
    EXPECT_EQ(row->sweep(), BqTagSweep::toRight);
    EXPECT_TRUE(row->tab(3)->revealsFromStart());   // enters from the left
    EXPECT_FALSE(row->tab(0)->revealsFromStart());  // leaves towards the right
    // 180 ms falls inside the sweep and 380 ms is past its end. In between, each clip keeps one
    // edge fixed: tab 3 grows from its left edge at 0, and tab 0 holds on to its right edge while
    // it leaves.
    time.advance(180ms);
    EXPECT_GT(row->tab(3)->reveal(), 0.0);
    EXPECT_LT(row->tab(3)->reveal(), 1.0);
    EXPECT_DOUBLE_EQ(row->tab(3)->sweepClip().left(), 0.0);
    EXPECT_DOUBLE_EQ(row->tab(0)->sweepClip().right(), row->tab(0)->width());
    time.advance(200ms);
    EXPECT_DOUBLE_EQ(row->tab(3)->reveal(), 1.0);
    EXPECT_DOUBLE_EQ(row->tab(0)->reveal(), 0.0);

    select(1);  // back to RGB
    EXPECT_EQ(row->sweep(), BqTagSweep::toLeft);
    EXPECT_FALSE(row->tab(1)->revealsFromStart());
    EXPECT_TRUE(row->tab(3)->revealsFromStart());
    // Lets this sweep finish, so that the values checked after select(2) come from the instant
    // change alone.
    time.advance(400ms);

    // With animations off the faces change at once.
    BqScopeProvider::on(&window).setMedia(BqMediaFlags{false, true});
    select(2);
    EXPECT_DOUBLE_EQ(row->tab(2)->reveal(), 1.0);
    EXPECT_DOUBLE_EQ(row->tab(1)->reveal(), 0.0);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(row->tab(2))->state().selected);
}

TEST_F(SegmentedRowTest, NewTabScrollsIntoViewCentred) {
    row->setGeometry(0, 0, 120, 36);  // narrower than its four tabs
    pebbla::test::pumpEvents();
    QScrollBar* bar = row->scrollArea()->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), 0);
    select(3);
    pebbla::test::pumpEvents();  // after the frame
    time.advance(180ms);
    EXPECT_GT(bar->value(), 0);
    EXPECT_LT(bar->value(), bar->maximum());
    time.advance(200ms);
    EXPECT_EQ(bar->value(), bar->maximum());  // the last tab centred as far as the row allows

    BqScopeProvider::on(&window).setMedia(BqMediaFlags{false, true});
    select(0);
    pebbla::test::pumpEvents();
    EXPECT_EQ(bar->value(), 0);  // at once
}

// A tap or Space reports an index through the callback; the fixture records it and leaves selected
// alone, so the list shows the order of activation.
TEST_F(SegmentedRowTest, TapAndKeysReportTheIndex) {
    QTest::mouseClick(window.findChild<QWidget*>("bq-segmented-tab-2"), Qt::LeftButton);
    auto* tab1 = window.findChild<BqSegmentedTab*>("bq-segmented-tab-1");
    tab1->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tab1, Qt::Key_Space);
    EXPECT_EQ(taps, (std::vector<int>{2, 1}));
}

}  // namespace
