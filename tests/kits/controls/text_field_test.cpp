/*
 * Drives the brisquel text fields with simulated keys, clicks and menu requests and checks what
 * they report, show and refuse. TextFieldTest gives each test a window with a column, and its
 * callbacks append to one string list, so the order of change and submit calls can be compared. An
 * edit is not reported at once but held until the event loop turns, which the tests trigger with
 * pumpEvents. Focus checks need show() first, since a widget has focus only in the active window.
 */
#include "kits/brisquel/controls/bq_text_field.h"
#include "l10n/localization_scope.h"
#include "tests/support/fake_time.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace pebbla::brisquel;

namespace {

TEST(BqSingleLineFormatTest, LineBreaksBecomeSpaces) {
    const struct {
        BqEditValue in, out;
    } rows[] = {
        {{"a\nb", 1, 1}, {"a b", 1, 1}},  // same length: selection kept
        {{"a\rb", 2, 3}, {"a b", 2, 3}},
        {{"a\r\nb", 2, 2}, {"a b", 3, 3}},  // shorter: caret to the end
        {{"x\r\n\r\ny", 0, 1}, {"x  y", 4, 4}},
        {{"plain", 2, 4}, {"plain", 2, 4}},
    };
    // A CR LF pair becomes one space, like a lone CR or LF, so only pairs shorten the text. The
    // row with two pairs goes from 6 to 4 characters; the old offsets no longer match, so both
    // ends of the selection move to 4.
    for (const auto& row : rows) EXPECT_EQ(singleLineFormat(row.in), row.out) << row.in.text.toStdString();
}

class TextFieldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window.resize(400, 300);
        column = new QVBoxLayout(&window);
    }
    void show() {
        window.show();
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Adding the field to the column makes the window its parent and owner, so the caller must not
    // delete the returned pointer.
    BqTextField* field(BqKeyboardType type = BqKeyboardType::text) {
        auto* f =
            new BqTextField(type, [this](const QString& t) { events << QStringLiteral("change:") + t; });
        column->addWidget(f);
        return f;
    }

    QWidget window;
    QVBoxLayout* column = nullptr;
    QStringList events;
};

TEST_F(TextFieldTest, EditsInOneTurnGiveOneReportWithTheLastText) {
    auto* f = field();
    show();
    f->setErrorMessage(QStringLiteral("Too short"));
    f->input()->setFocus();
    QTest::keyClicks(f->input(), QStringLiteral("abc"));  // three edits before the loop turns
    EXPECT_TRUE(events.isEmpty());
    // The error stays through the keystrokes and goes with the report, not with the first edit.
    EXPECT_EQ(f->errorMessage(), QStringLiteral("Too short"));
    pebbla::test::pumpEvents();
    EXPECT_EQ(events, QStringList{QStringLiteral("change:abc")});
    EXPECT_EQ(f->errorMessage(), std::nullopt);
}

TEST_F(TextFieldTest, EnterReportsTheChangeThenSubmits) {
    auto* f = field();
    f->setSubmitCallback([this](const QString& t) { events << QStringLiteral("submit:") + t; });
    show();
    f->input()->setFocus();
    QTest::keyClicks(f->input(), QStringLiteral("hi"));
    QTest::keyClick(f->input(), Qt::Key_Return);
    EXPECT_EQ(events, (QStringList{QStringLiteral("change:hi"), QStringLiteral("submit:hi")}));
    // Enter has already delivered the waiting change, ahead of the submit, so turning the loop
    // must not deliver it a second time.
    pebbla::test::pumpEvents();
    EXPECT_EQ(events.size(), 2);
    // Without a pending report only the submit runs.
    QTest::keyClick(f->input(), Qt::Key_Return);
    EXPECT_EQ(events.last(), QStringLiteral("submit:hi"));
    EXPECT_EQ(events.size(), 3);
}

TEST_F(TextFieldTest, EnterWithoutSubmitCallbackLeavesThePendingReport) {
    auto* f = field();
    show();
    f->input()->setFocus();
    QTest::keyClicks(f->input(), QStringLiteral("x"));
    QTest::keyClick(f->input(), Qt::Key_Return);
    // Enter delivers the change early only for the sake of a submit callback; without one the
    // report waits for the event loop as usual.
    EXPECT_TRUE(events.isEmpty());
    EXPECT_TRUE(f->hasPendingReport());
    pebbla::test::pumpEvents();
    EXPECT_EQ(events, QStringList{QStringLiteral("change:x")});
}

TEST_F(TextFieldTest, PasswordFieldRevealsOnPress) {
    auto* password = field(BqKeyboardType::visiblePassword);
    auto* number = new BqNumberField(120, QStringLiteral("min"), [](const QString&) {});
    column->addWidget(number);
    show();
    EXPECT_EQ(password->input()->echoMode(), QLineEdit::Password);
    ASSERT_NE(password->revealToggle(), nullptr);
    EXPECT_EQ(password->revealToggle()->icon(), BqIcons::eyeCross);
    QTest::mouseClick(password->findChild<QWidget*>("bq-text-field-reveal"), Qt::LeftButton);
    EXPECT_TRUE(password->isRevealed());
    EXPECT_EQ(password->input()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(password->revealToggle()->icon(), BqIcons::eyeOpen);

    // isRevealed tells whether the text is readable, not whether a toggle was pressed: a number
    // field has no toggle and still answers true.
    EXPECT_EQ(number->revealToggle(), nullptr);
    EXPECT_TRUE(number->isRevealed());
    EXPECT_EQ(number->input()->placeholderText(), QStringLiteral("0"));
}

TEST_F(TextFieldTest, NumberFieldTakesAtMostFourDigitsUpToTheMaximum) {
    auto* number = new BqNumberField(1200, QStringLiteral("min"), [](const QString&) {});
    column->addWidget(number);
    show();
    number->input()->setFocus();
    const struct {
        const char* typed;
        const char* shown;
    } rows[] = {
        {"12a3", "123"},  {"-5", "5"},
        {"99999", "999"},  // 9999 is over the maximum, so the fourth 9 is refused
        {"1200", "1200"}, {"12001", "1200"},
    };
    // Each key is judged against the text it would produce, so a refused key leaves the earlier
    // digits in place and typing goes on: in 12a3 the a is dropped and the 3 still lands. The
    // maximum itself is allowed, and 12001 stays at 1200 because its fifth digit is refused.
    // Clearing first keeps one row's digits out of the next.
    for (const auto& row : rows) {
        number->input()->clear();
        QTest::keyClicks(number->input(), QString::fromLatin1(row.typed));
        EXPECT_EQ(number->input()->text(), QString::fromLatin1(row.shown)) << row.typed;
    }
}

TEST_F(TextFieldTest, PressOutsideTakesFocusOnlyFromTheFocusedField) {
    auto* f = field();
    auto* other = new QLineEdit;
    other->setObjectName(QStringLiteral("other"));
    auto* label = new QLabel(QStringLiteral("somewhere"));
    column->addWidget(other);
    column->addWidget(label);
    show();

    f->input()->setFocus();
    ASSERT_TRUE(f->input()->hasFocus());
    // A plain QLabel takes no focus on a click, so the loss seen here comes from the field's own
    // handling of presses outside it.
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_FALSE(f->input()->hasFocus());

    // Another widget's focus is none of the field's business.
    other->setFocus();
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_TRUE(other->hasFocus());

    // A press inside the field keeps its focus.
    f->input()->setFocus();
    QTest::mouseClick(f, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_TRUE(f->input()->hasFocus());
}

TEST_F(TextFieldTest, ContextToolbarIsARouteNotANestedMenu) {
    auto* f = field();
    show();
    // An empty clipboard keeps paste out of the offered list, and it ensures that the hello found
    // there later was put there by the copy button.
    QGuiApplication::clipboard()->clear();
    f->input()->setText(QStringLiteral("hello world"));
    f->input()->setFocus();
    f->input()->setSelection(0, 5);

    QContextMenuEvent request(QContextMenuEvent::Mouse, QPoint(10, 10),
                              f->input()->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(f->input(), &request);
    const auto routes = BqOverlayHost::of(&window).routes();
    ASSERT_EQ(routes.size(), 1u);
    EXPECT_EQ(routes.front().kind(), BqRouteKind::menu);
    QWidget* toolbar = routes.front().content()->findChild<QWidget*>("bq-text-field-toolbar");
    ASSERT_NE(toolbar, nullptr);
    QStringList offered;
    for (auto* b : toolbar->findChildren<BqControl*>()) offered << b->objectName();
    EXPECT_EQ(offered, (QStringList{QStringLiteral("bq-text-field-toolbar-cut"),
                                    QStringLiteral("bq-text-field-toolbar-copy"),
                                    QStringLiteral("bq-text-field-toolbar-select-all")}));

    QTest::mouseClick(toolbar->findChild<QWidget*>("bq-text-field-toolbar-copy"), Qt::LeftButton);
    EXPECT_TRUE(BqOverlayHost::of(&window).routes().empty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("hello"));
    EXPECT_TRUE(f->input()->hasFocus());

    // With text on the clipboard, paste is offered; a password's text is never offered for copying.
    auto* password = field(BqKeyboardType::visiblePassword);
    password->input()->setText(QStringLiteral("secret"));
    password->input()->selectAll();
    // Relies on the copy above having left hello on the clipboard, so paste appears; cut and copy
    // stay away although the whole text is selected.
    std::vector<BqTextAction> kinds;
    for (const auto& item : password->toolbarItems()) kinds.push_back(item.kind);
    EXPECT_EQ(kinds, (std::vector<BqTextAction>{BqTextAction::paste, BqTextAction::selectAll}));
}

TEST_F(TextFieldTest, ToolbarAndRevealLabelsFollowTheWindowLanguage) {
    using pebbla::l10n::AppLocale;
    using pebbla::l10n::LocalizationScope;
    auto* scope = LocalizationScope::install(&window, AppLocale(QStringLiteral("de")));
    auto* f = field(BqKeyboardType::visiblePassword);
    show();
    EXPECT_EQ(f->revealToggle()->accessibleName(), QStringLiteral("Anzeigen"));
    QTest::mouseClick(f->findChild<QWidget*>("bq-text-field-reveal"), Qt::LeftButton);
    EXPECT_EQ(f->revealToggle()->accessibleName(), QStringLiteral("Ausblenden"));

    // The items name an action and leave the second member empty, so the accessible names must
    // come from the window's language. The toolbar is a local with the window as parent: it is
    // destroyed at the end of the test, before the window, and so is not deleted twice.
    BqTextToolbar toolbar({{BqTextAction::cut, {}}, {BqTextAction::selectAll, {}}}, &window);
    EXPECT_EQ(toolbar.findChild<QWidget*>("bq-text-field-toolbar-cut")->accessibleName(),
              QStringLiteral("Ausschneiden"));
    EXPECT_EQ(toolbar.findChild<QWidget*>("bq-text-field-toolbar-select-all")->accessibleName(),
              QStringLiteral("Alles auswählen"));

    scope->setLocale(AppLocale(QStringLiteral("ja")));
    // The field is still revealed, so the new language has to replace the label for hiding, on a
    // toggle that already exists.
    EXPECT_EQ(f->revealToggle()->accessibleName(), QStringLiteral("非表示"));
}

}  // namespace
