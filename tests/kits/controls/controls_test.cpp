/*
 * Presses, toggles and inspects the kit's controls and its confirm sheet in a real widget window.
 * The window's scope is given a FakeTime, so an animation moves on only when a test advances the
 * time. A typical test adds a control to the column, shows the window, sends mouse or key events
 * and then compares the control's own getters with what its callback and the accessibility
 * interface report. The focus ring is the exception: it is checked by comparing grabbed pixels.
 */
#include "kits/brisquel/controls/bq_controls.h"
#include "kits/brisquel/overlays/bq_sheets.h"
#include "kits/brisquel/scope/bq_motion.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "platform/runtime/log.h"
#include "tests/support/fake_time.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

using namespace pebbla::brisquel;
using pebbla::test::FakeTime;
using namespace std::chrono_literals;

namespace {

class ControlsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Set before a test adds its first control, so the controls find the fake time in the
        // window's scope from the start.
        BqScopeProvider::on(&window).setTime(&time);
        window.resize(640, 480);
        column = new QVBoxLayout(&window);
    }

    template <typename T>
    T* add(T* widget) {
        column->addWidget(widget);
        return widget;
    }
    void show() {
        window.show();
        // Keyboard focus belongs to the active window, so without this the key events and focus
        // checks would depend on the desktop. The assertion below can only stand in a function
        // that returns void.
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    template <typename T = QWidget>
    T* byKey(const QString& key) {
        // The key is the widget's objectName. The result is null if no child of that type has it.
        return window.findChild<T*>(key);
    }
    void disableAnimations() { BqScopeProvider::on(&window).setMedia(BqMediaFlags{false, true}); }
    static QAccessible::State stateOf(QWidget* w) {
        return QAccessible::queryAccessibleInterface(w)->state();
    }

    // Declared before the window, so it is destroyed after it: the widgets hold a pointer to this
    // time until they are gone.
    FakeTime time;
    QWidget window;
    QVBoxLayout* column = nullptr;
};

TEST_F(ControlsTest, SwitchSizesFollowTheTable) {
    // The thumb leaves the same room above and below when centred: (30 - 24) / 2 = 3 for m, (27 -
    // 21) / 2 = 3 for s and (24.3 - 18.9) / 2 = 2.7 for xs.
    const struct {
        BqSwitchSize size;
        QSizeF track;
        double thumb;
    } rows[] = {
        {BqSwitchSize::m, {52, 30}, 24},
        {BqSwitchSize::s, {52, 27}, 21},
        {BqSwitchSize::xs, {40.8, 24.3}, 18.9},
    };
    for (const auto& row : rows) {
        const auto m = BqSwitch::metrics(row.size);
        // QSizeF compares with a small tolerance, so computed sizes such as 40.8 by 24.3 need not
        // match to the last bit.
        EXPECT_EQ(m.track, row.track) << toString(row.size).toStdString();
        EXPECT_DOUBLE_EQ(m.thumb.width(), row.thumb);
        EXPECT_DOUBLE_EQ(m.thumb.height(), row.thumb);
    }
    EXPECT_DOUBLE_EQ(BqSwitch::metrics(BqSwitchSize::xs).thumbRadius, 5.4);
}

TEST_F(ControlsTest, SwitchTogglesByPointerAndKeysAndSlides) {
    auto* sw = add(new BqSwitch(false));
    show();
    std::vector<bool> reported;
    sw->setOnToggled([&](bool v) { reported.push_back(v); });

    QTest::mouseClick(byKey("bq-switch"), Qt::LeftButton);
    // The value and the accessible state change with the click itself. Only the drawn position
    // lags behind, which is why it is still 0.0 below.
    EXPECT_TRUE(sw->value());
    EXPECT_TRUE(stateOf(sw).checked);
    // The thumb slides over 200 ms.
    EXPECT_DOUBLE_EQ(sw->position(), 0.0);
    time.advance(100ms);
    // The range is wide so that the test does not fix the easing curve. The two steps add up to
    // 220 ms, past the end of the slide.
    EXPECT_GT(sw->position(), 0.2);
    EXPECT_LT(sw->position(), 0.8);
    time.advance(120ms);
    EXPECT_DOUBLE_EQ(sw->position(), 1.0);

    sw->setFocus(Qt::TabFocusReason);
    QTest::keyClick(sw, Qt::Key_Space);
    QTest::keyClick(sw, Qt::Key_Return);
    // The click gave true, Space false and Return true, each reported once.
    EXPECT_EQ(reported, (std::vector<bool>{true, false, true}));

    // The switch is on at this point, so the next press has to bring it from 1.0 to 0.0 without
    // the fake time moving.
    disableAnimations();
    QTest::keyClick(sw, Qt::Key_Space);
    EXPECT_FALSE(sw->value());
    EXPECT_DOUBLE_EQ(sw->position(), 0.0);  // jumps
}

TEST_F(ControlsTest, CheckboxStatesAndActivation) {
    const struct {
        bool checked, mixed;
        bool afterPress;
    } rows[] = {
        {false, false, true}, {true, false, false}, {false, true, true},  // a mixed box becomes checked
    };
    for (const auto& row : rows) {
        QWidget w;
        // Each row has a window of its own outside the fixture's, so the fake time must be set on
        // this one too.
        BqScopeProvider::on(&w).setTime(&time);
        auto* box = new BqCheckbox(row.checked, row.mixed, &w);
        w.show();
        const auto before = QAccessible::queryAccessibleInterface(box)->state();
        EXPECT_EQ(bool(before.checked), row.checked);
        EXPECT_EQ(bool(before.checkStateMixed), row.mixed);
        // The fill is the same for a mixed box as for a checked one. Only the accessible state
        // tells them apart.
        EXPECT_DOUBLE_EQ(box->activeAmount(), (row.checked || row.mixed) ? 1.0 : 0.0);
        // Stays empty if the callback is not called, so a missing call cannot pass for a reported
        // false.
        std::optional<bool> reported;
        box->setOnToggled([&](bool v) { reported = v; });
        QTest::mouseClick(box, Qt::LeftButton);
        EXPECT_EQ(reported, row.afterPress);
        EXPECT_EQ(box->isChecked(), row.afterPress);
        EXPECT_FALSE(box->isMixed());
        time.advance(200ms);
        EXPECT_DOUBLE_EQ(box->activeAmount(), row.afterPress ? 1.0 : 0.0);
        // Space presses it back.
        QTest::keyClick(box, Qt::Key_Space);
        // The third row thus goes from mixed to checked and then to not checked.
        EXPECT_EQ(box->isChecked(), !row.afterPress);
    }
}

// A switch and a check box are sized to their glyph plus the room of the ring drawn around it: the ring
// shows on all four sides, not only at its corners.
TEST_F(ControlsTest, GlyphControlsShowTheirWholeFocusRing) {
    // Outside the layout, at the size the control asks for.
    auto* sw = new BqSwitch(true, BqSwitchSize::xs, &window);
    auto* box = new BqCheckbox(true, false, &window);
    // Moved aside so that the two controls do not lie on top of each other.
    box->move(100, 0);
    show();
    for (BqControl* control : std::initializer_list<BqControl*>{sw, box}) {
        SCOPED_TRACE(control->objectName().toStdString());
        control->resize(control->sizeHint());
        control->show();
        // The window hands its first control the focus when it opens; the ring is for the keyboard's.
        control->clearFocus();
        // Taken without focus and compared with a second picture that has it. The size is set
        // before both, so the same coordinates mean the same spot, and a differing pixel belongs
        // to the ring.
        const QImage plain = control->grab().toImage();
        control->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(control->hasFocus());
        ASSERT_TRUE(control->showsFocusRing());
        const QImage ringed = control->grab().toImage();
        control->clearFocus();
        const int w = plain.width();
        const int h = plain.height();
        const auto differs = [&](int x, int y) { return plain.pixel(x, y) != ringed.pixel(x, y); };
        const auto anyInColumn = [&](int x, int from, int to) {
            for (int y = from; y < to; ++y)
                if (differs(x, y)) return true;
            return false;
        };
        const auto anyInRow = [&](int y, int from, int to) {
            for (int x = from; x < to; ++x)
                if (differs(x, y)) return true;
            return false;
        };
        // Each search follows a middle line from one edge a quarter of the way in. At a height of
        // 40 that is rows 0 to 9 for the top and 30 to 39 for the bottom. A ring cut off at the
        // sides would leave no difference there.
        EXPECT_TRUE(anyInColumn(w / 2, 0, h / 4)) << "top";
        EXPECT_TRUE(anyInColumn(w / 2, h - h / 4, h)) << "bottom";
        EXPECT_TRUE(anyInRow(h / 2, 0, w / 4)) << "left";
        EXPECT_TRUE(anyInRow(h / 2, w - w / 4, w)) << "right";
    }
}

TEST_F(ControlsTest, OptionTileAndIconButtonActivation) {
    auto* tile = add(new BqOptionTile(QStringLiteral("Choose color"), BqIcons::palette, false));
    // The names are given here so that byKey can find the two controls.
    tile->setObjectName(QStringLiteral("tile"));
    auto* button = add(new BqIconButton(BqIcons::close, QStringLiteral("Close")));
    button->setObjectName(QStringLiteral("button"));
    show();
    int tiles = 0, presses = 0;
    tile->setOnPressed([&] { ++tiles; });

    QTest::mouseClick(byKey("tile"), Qt::LeftButton);
    tile->setFocus(Qt::TabFocusReason);
    // Key_Enter is the one on the number pad; the other tests press Key_Return.
    QTest::keyClick(tile, Qt::Key_Enter);
    EXPECT_EQ(tiles, 2);
    // Two presses have not selected the tile: pressing only calls back, and selecting is left to
    // the caller through setSelected.
    EXPECT_FALSE(stateOf(tile).selected);
    tile->setSelected(true);
    EXPECT_TRUE(stateOf(tile).selected);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(tile)->text(QAccessible::Name),
              QStringLiteral("Choose color"));

    // Without a callback the icon button is disabled and does nothing.
    EXPECT_FALSE(button->isEnabled());
    QTest::mouseClick(byKey("button"), Qt::LeftButton);
    button->setCallback([&] { ++presses; });
    EXPECT_TRUE(button->isEnabled());
    QTest::mouseClick(byKey("button"), Qt::LeftButton);
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Space);
    // The first click came before there was a callback, so only the later click and Space are
    // counted.
    EXPECT_EQ(presses, 2);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->role(), QAccessible::Button);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name),
              QStringLiteral("Close"));
    // A 28 px button takes presses 6 px around it.
    EXPECT_EQ(button->sizeHint(), QSize(40, 40));
    button->setExtendedHit(false);
    EXPECT_EQ(button->sizeHint(), QSize(28, 28));
}

TEST_F(ControlsTest, ConfirmSheetAnswersTrueOnlyThroughConfirm) {
    enum class Way { confirm, keep, close, barrier, escape, swipe };
    const struct {
        Way way;
        bool expected;
    } rows[] = {
        {Way::confirm, true},  {Way::keep, false},   {Way::close, false},
        {Way::barrier, false}, {Way::escape, false}, {Way::swipe, false},
    };
    show();
    for (const auto& row : rows) {
        // The sheet opens during this call, before anyone waits for the task. That is why its
        // route can be looked up and pressed below.
        auto task =
            showConfirmSheet(&window, QStringLiteral("Sign out?"), QStringLiteral("Changes stay here."),
                             QStringLiteral("Keep"), QStringLiteral("Sign out"));
        auto routes = BqOverlayHost::of(&window).routes();
        // Exactly one route also shows that the round before left none behind.
        ASSERT_EQ(routes.size(), 1u);
        QWidget* sheet = routes.front().content();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(routes.front().kind(), BqRouteKind::sheet);
        switch (row.way) {
            case Way::confirm:
                QTest::mouseClick(sheet->findChild<QWidget*>("app-confirm-bottom-sheet-confirm"),
                                  Qt::LeftButton);
                break;
            case Way::keep:
                QTest::mouseClick(sheet->findChild<QWidget*>("app-confirm-bottom-sheet-keep"),
                                  Qt::LeftButton);
                break;
            case Way::close:
                QTest::mouseClick(sheet->findChild<QWidget*>("bq-bottom-sheet-close"), Qt::LeftButton);
                break;
            case Way::barrier: {
                auto* barrier = BqOverlayHost::of(&window).findChild<QWidget*>("bq-overlay-barrier");
                // A point near the corner, because mouseClick would otherwise take the barrier's
                // centre, which the sheet may cover.
                QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(5, 5));
                break;
            }
            case Way::escape:
                // Goes to whichever widget holds the focus, as a real key press would.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                break;
            case Way::swipe:
                // Pressed 10 px below the sheet's top edge and released 140 px further down on the
                // same vertical line, which is far enough to dismiss it.
                QTest::mousePress(sheet, Qt::LeftButton, {}, QPoint(sheet->width() / 2, 10));
                QTest::mouseMove(sheet, QPoint(sheet->width() / 2, 150));
                QTest::mouseRelease(sheet, Qt::LeftButton, {}, QPoint(sheet->width() / 2, 150));
                break;
        }
        // Waits for the sheet's answer. On failure the number printed is the position in Way, so 0
        // is confirm and 5 is swipe.
        EXPECT_EQ(pebbla::test::runTask(std::move(task)), row.expected) << int(row.way);
        EXPECT_TRUE(BqOverlayHost::of(&window).routes().empty());
        // Gives posted work its turn before the next sheet opens on the same window.
        pebbla::test::pumpEvents();
    }
}

TEST_F(ControlsTest, FlagTextReplacesEachBrazilianFlag) {
    // The flag is a pair of regional indicator characters, B and R, so one visible flag is two
    // code points.
    const QString flag = QStringLiteral("\U0001F1E7\U0001F1F7");
    BqFlagText two(QStringLiteral("Português ") + flag + QStringLiteral(" e ") + flag);
    // An empty piece marks the place of a flag, and the order of the text is kept. The accessible
    // name still holds the whole text, flags included.
    EXPECT_EQ(two.pieces(),
              (QStringList{QStringLiteral("Português "), QString(), QStringLiteral(" e "), QString()}));
    EXPECT_EQ(two.accessibleName(), two.text());
    BqFlagText plain(QStringLiteral("English"));
    EXPECT_EQ(plain.pieces(), QStringList{QStringLiteral("English")});
}

TEST_F(ControlsTest, RoundedImageDecodesAtThePixelRatio) {
    BqRoundedImage loose(40);
    EXPECT_EQ(loose.decodeSize(), QSize(120, 120));  // no display yet: ratio 3
    EXPECT_FALSE(loose.hasImage());
    // With no picture to show, the widget is also hidden from assistive technology.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(&loose)->state().invisible);
    auto* shown = add(new BqRoundedImage(40));
    show();
    // The window has a native handle only once it has been shown, so show must come before this
    // line. From then on the ratio of the actual display replaces the assumed 3.
    EXPECT_EQ(shown->decodeSize(), QSize(40, 40) * window.windowHandle()->devicePixelRatio());
}

TEST_F(ControlsTest, AccentScopeDrawsOnTheAccent) {
    auto* tile = new BqOptionTile(QStringLiteral("On accent"));
    auto* scope = add(new BqAccentScope(tile));
    (void)scope;
    const BqPalette outer = BqPalette::of(&window);
    const BqPalette inner = BqPalette::of(tile);
    // Text and icons take the colour meant for drawing on the accent, while the accent itself
    // stays the one outside.
    EXPECT_EQ(inner.text, outer.onAccent);
    EXPECT_EQ(inner.icon, outer.onAccent);
    EXPECT_EQ(inner.accent, outer.accent);
    // A change above reaches the child.
    BqPalette dark = BqPalette::builtInDark();
    BqTheme theme = ThemeBuilder::buildTheme(BqBrightness::dark, BqFontFamily::notoSans, dark);
    BqScopeProvider::on(&window).setTheme(theme);
    // The palette is asked for again because inner is a copy taken under the old theme.
    EXPECT_EQ(BqPalette::of(tile).text, dark.onAccent);
}

}  // namespace

namespace {

TEST_F(ControlsTest, AThrowingCallbackIsLoggedAndContained) {
    QStringList lines;
    pebbla::runtime::setLogSink([&](const QString& line) { lines << line; });
    auto* button = add(new BqIconButton(BqIcons::close, QStringLiteral("Close")));
    int presses = 0;
    button->setCallback([&] {
        // Counted before the throw, so the total shows that the callback ran even though its
        // exception is caught elsewhere.
        ++presses;
        throw std::runtime_error("caller fault");
    });
    show();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Return);
    // The sink refers to the local lines, so it is removed before the assertions, one of which can
    // end the test early.
    pebbla::runtime::setLogSink({});
    // The second press still arrives after the first one threw, so a failing callback does not put
    // the button out of use. Each failure gives one line.
    EXPECT_EQ(presses, 2);
    ASSERT_EQ(lines.size(), 2);
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith(QStringLiteral("brisquel: control press: ")));
}

}  // namespace
