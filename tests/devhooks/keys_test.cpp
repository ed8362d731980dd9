/*
 * Checks the key tables and the modifier parser on their own, then sends key presses to a real Qt
 * window in the test's process. The window tests need a QApplication and a platform that can make
 * a window active, since pressKey works on whatever holds the focus. The record of pressed keys is
 * one shared instance, so a key left down by one press would carry over into the next test.
 */
#include "devhooks/dev_keys.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

namespace pebbla::devhooks {
namespace {

TEST(DevKeysTest, TablesHoldTheVocabularyAndFallBackToA) {
    EXPECT_EQ(devKeyNames().size(), 27u);
    EXPECT_EQ(devModifierNames().size(), 4u);
    EXPECT_EQ(devKeyNames().count(QStringLiteral("Z")), 0u);
    struct Row {
        quint64 logical;
        quint32 physical;
    };
    // The last logical key has no entry of its own and gets 0x70004, the same answer as 0x41. An
    // unknown key therefore can't be told from that one by its physical code.
    for (const Row row :
         {Row{0x100000304, 0x70052}, Row{0x10000007F, 0x7004C}, Row{0x5C, 0x70031}, Row{0x200000106, 0x700E3},
          Row{0x200000100, 0x700E0}, Row{0x41, 0x70004}, Row{0x100000999, 0x70004}})
        EXPECT_EQ(physicalKeyFor(row.logical), row.physical) << std::hex << row.logical;
}

TEST(DevKeysTest, ModifierListsTrimOnlyWhenAskedAndSkipUnknownPieces) {
    // Reduces the parsed keys to their Qt codes, so that both content and order can be compared.
    auto names = [](const std::vector<DevKey>& keys) {
        std::vector<int> out;
        for (const DevKey& k : keys) out.push_back(k.qtKey);
        return out;
    };
    EXPECT_EQ(names(parseModifiers(QStringLiteral("shift, meta"), true)),
              (std::vector<int>{Qt::Key_Shift, Qt::Key_Meta}));
    // Splitting at the comma leaves " meta" with its space. Untrimmed, that matches no name and is
    // dropped without an error, so only shift remains.
    EXPECT_EQ(names(parseModifiers(QStringLiteral("shift, meta"), false)), (std::vector<int>{Qt::Key_Shift}));
    EXPECT_TRUE(parseModifiers(QStringLiteral("hyper"), true).empty());
    EXPECT_TRUE(parseModifiers(QString(), true).empty());
    // Repeated names are kept; the result is a list in the order given, not a set.
    EXPECT_EQ(names(parseModifiers(QStringLiteral("alt,alt"), true)),
              (std::vector<int>{Qt::Key_Alt, Qt::Key_Alt}));
}

// A window with a text field that has the focus and a window-wide shortcut.
class PressKeyTest : public ::testing::Test {
  protected:
    // The order matters: the window has to be shown and active before the field can become the
    // application's focus widget. The assertions stop a test here if the desktop doesn't grant
    // that.
    void SetUp() override {
        auto* layout = new QVBoxLayout(&window);
        field = new QLineEdit(&window);
        layout->addWidget(field);
        shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), &window);
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        field->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), field);
    }
    // Owns the layout, the field and the shortcut as its children, so the raw pointers below need
    // no delete.
    QWidget window;
    QLineEdit* field = nullptr;
    QShortcut* shortcut = nullptr;
};

TEST_F(PressKeyTest, AShortcutOfTheKeyAndModifiersRunsAndCountsAsHandled) {
    QSignalSpy fired(shortcut, &QShortcut::activated);
    const auto& mods = devModifierNames();
    // Both modifiers are needed, since the shortcut is Control+Shift+N.
    EXPECT_TRUE(pressKey(devKeyNames().at(QStringLiteral("n")),
                         {mods.at(QStringLiteral("shift")), mods.at(QStringLiteral("control"))}));
    EXPECT_EQ(fired.count(), 1);
    EXPECT_TRUE(DevKeyboardState::instance().pressed().empty());

    // A key the text field handles itself reaches it and is handled; one nobody takes is not.
    field->setText(QStringLiteral("abc"));
    // setText leaves the cursor at the end, at 3, so one press of left puts it at 2.
    EXPECT_TRUE(pressKey(devKeyNames().at(QStringLiteral("left")), {}));
    EXPECT_EQ(field->cursorPosition(), 2);
    EXPECT_FALSE(pressKey(devKeyNames().at(QStringLiteral("n")), {mods.at(QStringLiteral("alt"))}));
    EXPECT_EQ(fired.count(), 1);
}

TEST_F(PressKeyTest, APressWithoutFocusIsNotHandledAndLeavesNothingPressed) {
    // The window stays active, with its window-wide shortcut, but nothing in it holds the focus.
    field->clearFocus();
    // Both conditions are checked so that the missing focus is the only thing that differs from
    // the test above.
    ASSERT_EQ(QApplication::focusWidget(), nullptr);
    ASSERT_EQ(QApplication::activeWindow(), &window);
    QSignalSpy fired(shortcut, &QShortcut::activated);
    const auto& mods = devModifierNames();
    // The same keys that ran the shortcut while the field had the focus. Without a focus widget
    // they do nothing, even though the window is active.
    EXPECT_FALSE(pressKey(devKeyNames().at(QStringLiteral("n")),
                          {mods.at(QStringLiteral("shift")), mods.at(QStringLiteral("control"))}));
    EXPECT_FALSE(pressKey(devKeyNames().at(QStringLiteral("enter")), {mods.at(QStringLiteral("alt"))}));
    EXPECT_EQ(fired.count(), 0);
    EXPECT_TRUE(DevKeyboardState::instance().pressed().empty());
}

TEST_F(PressKeyTest, FindsTheFocusedTextField) {
    EXPECT_EQ(focusedTextField(), field);
    // A read-only field keeps the focus but no longer counts, so callers get a null pointer and
    // not a field they can't type into.
    field->setReadOnly(true);
    EXPECT_EQ(focusedTextField(), nullptr);
}

}  // namespace
}  // namespace pebbla::devhooks
