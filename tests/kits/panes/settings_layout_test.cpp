/*
 * Tests the settings dialog, the section list inside it and the field that pairs a label with a
 * control. The dialog is opened through a route over a plain window and closed with Escape. The
 * list tests use the Layout fixture, which shows a layout in an 880 by 600 window and records its
 * onSelect and onClose callbacks in selected and closes. Tests send keys to whichever widget has
 * the focus, so the window has to be shown and active first.
 */
#include "kits/brisquel/overlays/bq_overlay.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/input/vh_keys.h"
#include "kits/varnholt/panes/vh_settings_layout.h"
#include "tests/kits/panes/panes_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace pebbla::varnholt;
using namespace pebbla::brisquel;

// The result is the screen less 48 px on both axes, capped at 880 by 600 and held at zero: 900 by
// 500 gives 852 by 452, while 40 by 30 would come out negative and gives 0 by 0.
TEST(VhSettingsDialogTest, SizeIsHeldToTheScreen) {
    struct Row {
        QSize screen, want;
    };
    for (const Row& row :
         {Row{{1920, 1080}, {880, 600}}, Row{{900, 500}, {852, 452}}, Row{{40, 30}, {0, 0}}}) {
        EXPECT_EQ(VhSettingsDialog::sizeFor(row.screen), row.want) << row.screen.width();
    }
}

TEST(VhSettingsDialogTest, OpensFocusedAndEscapeClosesIt) {
    QWidget window;
    window.resize(900, 500);
    window.show();
    // Qt gives the keyboard focus to widgets of the active window, so without this the hasFocus
    // check below would fail.
    QApplication::setActiveWindow(&window);
    BqRoute route = pushVhSettingsDialog(&window, QStringLiteral("Settings"), [](QWidget* place) {
        return new QLabel(QStringLiteral("body"), place);
    });
    ASSERT_TRUE(route.isOpen());
    pebbla::test::pumpEvents();
    auto* dialog = window.findChild<VhSettingsDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->size(), QSize(852, 452));
    EXPECT_EQ(dialog->accessibleName(), QStringLiteral("Settings"));
    EXPECT_EQ(dialog->objectName(), QStringLiteral("settings-dialog"));
    EXPECT_TRUE(dialog->hasFocus());
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(route.isOpen());
}

namespace {

struct Layout {
    QWidget window;
    VhSettingsLayout* layout;
    std::vector<QString> selected;
    int closes = 0;

    Layout() {
        // The current section is the disabled one, so keyboard entry has to fall back to another.
        // The callbacks capture this, so a Layout must stay where it was built.
        layout = new VhSettingsLayout(options(QStringLiteral("b")), &window);
        window.resize(880, 600);
        layout->resize(880, 600);
        // Holds the focus outside the list, so that a Tab press has to enter it. It sits in a
        // corner beneath the layout, where it takes no clicks.
        auto* before = new QLineEdit(&window);
        before->setGeometry(0, 590, 10, 10);
        before->lower();
        window.show();
        QApplication::setActiveWindow(&window);
        before->setFocus();
        // The key state is reached through a shared instance, so it is cleared to keep keys from
        // an earlier test out of this one.
        VhKeyState::instance().clear();
    }
    VhSettingsLayout::Options options(QString current, bool withC = true) {
        VhSettingsLayout::Options s;
        s.listTitle = QStringLiteral("Settings");
        s.sections = {{QStringLiteral("a"), QStringLiteral("Appearance"), BqIcons::darkLight, true, {}},
                      {QStringLiteral("b"), QStringLiteral("Account"), std::nullopt, false,
                       QStringLiteral("Sign in first")}};
        if (withC)
            s.sections.push_back({QStringLiteral("c"), QStringLiteral("Backup"), std::nullopt, true, {}});
        s.currentId = std::move(current);
        // Just records the id and leaves currentId alone, which is why the title still reads
        // "Account" after another section is picked.
        s.onSelect = [this](const QString& id) { selected.push_back(id); };
        s.body = new QLabel(QStringLiteral("content"));
        s.onClose = [this] { ++closes; };
        return s;
    }
    QWidget* focused() const { return QApplication::focusWidget(); }
    VhSettingsEntry* entry(const char* id) const { return layout->entry(QString::fromUtf8(id)); }
    // Looks up the focus on each call, so a series of keys follows it from entry to entry.
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(focused(), Qt::Key(k), mods);
    }
};

}  // namespace

TEST(VhSettingsLayoutTest, ArrowsMoveTheFocusThroughEnabledSectionsOnly) {
    Layout l;
    // Tab enters the list at the first enabled entry, since the current one (B) is disabled.
    QTest::keyClick(l.focused(), Qt::Key_Tab);
    ASSERT_EQ(l.focused(), l.entry("a"))
        << l.focused()->metaObject()->className() << " " << l.focused()->objectName().toStdString();
    struct Step {
        int key;
        const char* want;
    };
    // B is skipped both ways, and the second Down stays on C because the list does not wrap.
    for (const Step& step : {Step{Qt::Key_Down, "c"}, Step{Qt::Key_Down, "c"}, Step{Qt::Key_Up, "a"},
                             Step{Qt::Key_End, "c"}, Step{Qt::Key_Home, "a"}}) {
        l.key(step.key);
        EXPECT_EQ(l.focused(), l.entry(step.want)) << step.key;
    }
    // Alt+Down is left to others.
    l.key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(l.focused(), l.entry("a"));
    // Moving the focus picks nothing; Enter does.
    EXPECT_TRUE(l.selected.empty());
    l.key(Qt::Key_Return);
    EXPECT_EQ(l.selected, std::vector<QString>{QStringLiteral("a")});
    EXPECT_EQ(l.layout->titleLabel()->text(), QStringLiteral("Account"));
}

TEST(VhSettingsLayoutTest, ClicksPickOtherSectionsAndTheCloseButtonCloses) {
    Layout l;
    l.layout->setOptions(l.options(QStringLiteral("a")));
    // Neither the current section nor a disabled one is reported; of the three clicks on entries,
    // the one on C is.
    QTest::mouseClick(l.entry("a"), Qt::LeftButton);
    EXPECT_TRUE(l.selected.empty());
    QTest::mouseClick(l.entry("b"), Qt::LeftButton);
    EXPECT_TRUE(l.selected.empty());
    QTest::mouseClick(l.entry("c"), Qt::LeftButton);
    EXPECT_EQ(l.selected, std::vector<QString>{QStringLiteral("c")});
    EXPECT_EQ(l.entry("b")->accessibleDescription(), QStringLiteral("Sign in first"));
    EXPECT_EQ(l.layout->closeButton()->tooltip(), QStringLiteral("Close"));
    QTest::mouseClick(l.layout->closeButton(), Qt::LeftButton);
    EXPECT_EQ(l.closes, 1);
}

TEST(VhSettingsLayoutTest, AVanishedSectionLosesItsEntryAndGetsANewOneBack) {
    Layout l;
    // A QPointer turns null once its object is destroyed. No events are pumped before the check,
    // so setOptions has to delete the entry directly and not through deleteLater.
    QPointer<VhSettingsEntry> c = l.entry("c");
    l.layout->setOptions(l.options(QStringLiteral("a"), false));
    EXPECT_TRUE(c.isNull());
    EXPECT_EQ(l.entry("c"), nullptr);
    l.layout->setOptions(l.options(QStringLiteral("a"), true));
    ASSERT_NE(l.entry("c"), nullptr);
    EXPECT_EQ(l.entry("c")->objectName(), QStringLiteral("VhSettingsLayout c"));
}

TEST(SettingsFieldTest, StacksBelow440Pixels) {
    struct Row {
        int width;
        bool stacked;
    };
    for (const Row& row : {Row{439, true}, Row{440, false}, Row{800, false}}) {
        // A control that would like 600 px.
        auto* control = new QLabel(QString(80, QLatin1Char('x')));
        SettingsField field(QStringLiteral("Theme"), QStringLiteral("Light, dark or automatic"), control);
        // No parent layout sizes the field here, so the test asks for the height that belongs to
        // the width.
        field.resize(row.width, field.heightForWidth(row.width));
        field.show();
        EXPECT_EQ(field.isStacked(), row.stacked) << row.width;
        if (row.stacked) {
            EXPECT_EQ(control->x(), 0);
        } else {
            EXPECT_LE(control->width(), row.width / 2);
            // QRect::right() is left + width - 1, so 439 in a 440 px field means flush with the
            // right edge.
            EXPECT_EQ(control->geometry().right(), row.width - 1);
        }
        EXPECT_GE(field.height(), 36);
    }
}
