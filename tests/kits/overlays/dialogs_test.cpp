/*
 * Opens dialogs in a TestWindow, answers them with simulated keys and clicks, and checks the value
 * each one yields along with its focus, size, shadow and fade. A show call puts the dialog on the
 * window at once and returns a task, so tests answer through the widgets first and hand the task
 * to runTask afterwards; a push call returns the BqRoute itself. The route on top of the window is
 * how most tests get at the widget they drive. The later part covers progress dialogs that appear
 * after a delay, where a FakeTime is advanced by hand so that nothing waits on the real clock.
 */
#include "kits/brisquel/scope/bq_motion.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_theme.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/dialogs/vh_dialogs.h"
#include "kits/varnholt/dialogs/vh_import_dialog.h"
#include "kits/varnholt/overlays/vh_surface_shadow.h"
#include "kits/varnholt/panes/vh_settings_layout.h"
#include "l10n/localization_scope.h"
#include "tests/kits/overlays/common.h"
#include "tests/support/fake_time.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>

using namespace pebbla::varnholt;
using pebbla::brisquel::BqRoute;
using pebbla::test::runTask;

namespace {

// qobject_cast gives null when the route's content is missing or is another kind of widget, so a
// wrong dialog type shows up as a null pointer and not as a bad cast.
VhDialog* dialogOf(const BqRoute& route) {
    return qobject_cast<VhDialog*>(route.content());
}

// The match is on the exact text shown and the first hit wins. A label that isn't there gives
// null, and callers pass the result straight on to a click, so the texts in the tests must follow
// the dialog's wording.
VhButton* buttonLabelled(VhDialog* dialog, const QString& label) {
    for (auto* b : dialog->actionButtons()) {
        if (b->label() == label) return b;
    }
    return nullptr;
}

// The two button names stand for positions in the call to answer(), not for what the button means:
// in the leave dialog cancelButton is the one that leaves and confirmButton the one that stays.
enum class Answer { cancelButton, confirmButton, enter, escape, closeButton, barrier };

// Answers the dialog on top of the window the way the user would.
void answer(TestWindow& w, Answer how, const QString& cancelLabel, const QString& confirmLabel) {
    // Looked up afresh on each call, so the dialog to be answered has to be the topmost route at
    // that moment.
    VhDialog* dialog = dialogOf(w.top());
    // A fatal assertion in a helper returns from the helper alone. The calling test carries on and
    // goes on to run its task.
    ASSERT_NE(dialog, nullptr);
    switch (how) {
        case Answer::cancelButton:
            QTest::mouseClick(buttonLabelled(dialog, cancelLabel), Qt::LeftButton);
            break;
        case Answer::confirmButton:
            QTest::mouseClick(buttonLabelled(dialog, confirmLabel), Qt::LeftButton);
            break;
        case Answer::enter:
            // Focus has to rest on the dialog itself. With a button focused, Enter would press
            // that button and the case would say nothing about the default action.
            ASSERT_EQ(QApplication::focusWidget(), dialog);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            break;
        case Answer::escape:
            // Sent to whichever widget holds the focus, since Escape has to work from there and
            // not just when the dialog receives it directly.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            break;
        case Answer::closeButton:
            QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
            break;
        case Answer::barrier:
            // QTest clicks the middle of a widget when given no point; this one is close to the
            // barrier's top left corner.
            QTest::mouseClick(w.barrier(), Qt::LeftButton, {}, QPoint(3, 3));
            break;
    }
}

// Covers every Answer value: the confirm button and Enter give true, and the four other ways out
// count as a refusal.
TEST(VhDialogTest, ConfirmAnswersTrueOnlyWhenConfirmed) {
    const struct {
        Answer how;
        bool expected;
    } cases[] = {
        {Answer::cancelButton, false}, {Answer::confirmButton, true}, {Answer::enter, true},
        {Answer::escape, false},       {Answer::closeButton, false},  {Answer::barrier, false},
    };
    for (const auto& c : cases) {
        TestWindow w;
        const VhConfirmDialog confirm{QStringLiteral("Delete?"), QStringLiteral("Gone for good."),
                                      QStringLiteral("Delete"), std::nullopt};
        // The dialog is already open when show returns, which is what lets answer() find it.
        // Running the task first would wait for an answer that no later line could give.
        auto task = confirm.show(&w.window);
        answer(w, c.how, QStringLiteral("Cancel"), QStringLiteral("Delete"));
        // A scoped enum has no stream output of its own, so the failing case is printed as its
        // number, 2 for enter for example.
        EXPECT_EQ(runTask(std::move(task)), c.expected) << int(c.how);
        // The answer must also take the dialog off the window, leaving no route on top.
        EXPECT_FALSE(w.top());
    }
}

// Here the true result belongs to the button in the cancel position. Enter, Escape and the barrier
// all give false, so a stray key or click never throws away the edits.
TEST(VhDialogTest, LeaveWithoutSavingKeepsEditingOnEnterAndDismissal) {
    const struct {
        Answer how;
        bool leave;
    } cases[] = {
        {Answer::cancelButton, true}, {Answer::confirmButton, false}, {Answer::enter, false},
        {Answer::escape, false},      {Answer::barrier, false},
    };
    for (const auto& c : cases) {
        TestWindow w;
        auto task = VhLeaveWithoutSavingDialog{}.show(&w.window);
        VhDialog* dialog = dialogOf(w.top());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->title(), QStringLiteral("Leave without saving?"));
        // The labels go in by position: the one that leaves is looked up for cancelButton, the one
        // that stays for confirmButton.
        answer(w, c.how, QStringLiteral("Leave Without Saving"), QStringLiteral("Keep Editing"));
        EXPECT_EQ(runTask(std::move(task)), c.leave) << int(c.how);
    }
}

// Separates three kinds of action: one that closes with a value, one that closes with none, and
// one that has no callback and so can't close anything.
TEST(VhDialogTest, ShowVhDialogCompletesWithTheActionsValueOrNone) {
    TestWindow w;
    VhDialog::Options options;
    options.title = QStringLiteral("Pick");
    // The last field marks the action Enter runs. It is set on the one without a callback, so the
    // Enter press below has a default to find but nothing to call.
    options.actions = {
        {QStringLiteral("Seven"), VhDialogAction::closeWith(7), VhButtonKind::secondary, false},
        {QStringLiteral("Nothing"), VhDialogAction::closeWithNoValue(), VhButtonKind::text, false},
        {QStringLiteral("Off"), {}, VhButtonKind::primary, true}};
    auto task = showVhDialog(&w.window, options);
    VhDialog* dialog = dialogOf(w.top());
    // An action without a callback is drawn disabled and Enter ignores it.
    EXPECT_FALSE(buttonLabelled(dialog, QStringLiteral("Off"))->hasPressAction());
    QTest::keyClick(dialog, Qt::Key_Return);
    // The dialog must have survived Enter, or the click on Seven below would have no button to
    // land on.
    ASSERT_TRUE(w.top());
    QTest::mouseClick(buttonLabelled(dialog, QStringLiteral("Seven")), Qt::LeftButton);
    // The value comes back as a QVariant inside an optional, so an action's own value can be told
    // apart from closing without one.
    EXPECT_EQ(runTask(std::move(task)), std::optional<QVariant>(7));

    // The options were passed without being moved from, so the same three actions can serve a
    // second dialog.
    auto second = showVhDialog(&w.window, options);
    QTest::mouseClick(buttonLabelled(dialogOf(w.top()), QStringLiteral("Nothing")), Qt::LeftButton);
    // A button was pressed here, yet the result is empty: pressing an action doesn't by itself
    // mean there is a value.
    EXPECT_EQ(runTask(std::move(second)), std::nullopt);
}

// With two dialogs open, pressing a button in the lower one has to close the lower one. Code that
// closed whatever is on top would pass when the upper goes first and fail when the lower does,
// hence both orders.
TEST(VhDialogTest, AnActionClosesItsOwnDialogNotTheTopmost) {
    for (const bool lowerFirst : {true, false}) {
        TestWindow w;
        auto options = [](const QString& name) {
            VhDialog::Options s;
            s.title = name;
            // The name serves as title, button label and result, so a value that ends up on the
            // wrong route is recognised at once.
            s.actions = {{name, VhDialogAction::closeWith(name), VhButtonKind::primary, true}};
            return s;
        };
        BqRoute lower = pushVhDialog(&w.window, options(QStringLiteral("lower")));
        BqRoute upper = pushVhDialog(&w.window, options(QStringLiteral("upper")));
        // The lower dialog's button is pressed from code (a late answer), the upper one by the user.
        BqRoute first = lowerFirst ? lower : upper;
        // With lowerFirst true, first is the lower dialog and second the upper; with false they
        // swap and the order is the usual one, top to bottom.
        BqRoute second = lowerFirst ? upper : lower;
        // activate() runs the button without a mouse event, so it works even though another dialog
        // covers it.
        dialogOf(first)->actionButtons().front()->activate();
        EXPECT_FALSE(first.isOpen());
        EXPECT_TRUE(second.isOpen());
        dialogOf(second)->actionButtons().front()->activate();
        EXPECT_FALSE(second.isOpen());
        // Both results are fetched after both routes have closed, so a route has to keep its
        // result for a caller who asks late.
        auto lowerResult = lower.result();
        auto upperResult = upper.result();
        // The small coroutine turns the awaitable into a task for runTask. It takes the awaitable
        // as a parameter and not as a capture, because a coroutine copies its parameters into its
        // own frame while captures stay in the lambda object.
        EXPECT_EQ(runTask([](auto r) -> QCoro::Task<BqRoute::Result> { co_return co_await r; }(lowerResult)),
                  BqRoute::Result(QStringLiteral("lower")));
        EXPECT_EQ(runTask([](auto r) -> QCoro::Task<BqRoute::Result> { co_return co_await r; }(upperResult)),
                  BqRoute::Result(QStringLiteral("upper")));
    }
}

// Closing a dialog stacked over another gives the lower one its own focus back, so Enter runs the lower
// dialog's default action instead of pressing whichever button Qt would pick as the first tab stop.
TEST(VhDialogTest, EnterAfterAStackedDialogClosesRunsTheLowerDefault) {
    TestWindow w;
    VhDialog::Options lowerOptions;
    lowerOptions.title = QStringLiteral("Lower");
    lowerOptions.actions = {
        {QStringLiteral("Go"), VhDialogAction::closeWith(QStringLiteral("go")), VhButtonKind::primary, true}};
    BqRoute lower = pushVhDialog(&w.window, lowerOptions);
    // Focus changes are left to settle first: the lower dialog should hold the focus before
    // another opens over it, or there would be nothing to hand back.
    pebbla::test::pumpEvents();
    VhDialog::Options upperOptions;
    upperOptions.title = QStringLiteral("Upper");
    upperOptions.actions = {
        {QStringLiteral("Ok"), VhDialogAction::closeWithNoValue(), VhButtonKind::primary, true}};
    BqRoute upper = pushVhDialog(&w.window, upperOptions);
    pebbla::test::pumpEvents();
    // By now the focus is in the upper dialog, so Escape is meant for that one; the assertions
    // below confirm the lower stayed open.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    pebbla::test::pumpEvents();
    ASSERT_FALSE(upper.isOpen());
    ASSERT_TRUE(lower.isOpen());
    // The dialog itself must be focused, not its Go button or its close button. The key press that
    // follows then tests the default action.
    EXPECT_EQ(QApplication::focusWidget(), dialogOf(lower));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    auto result = lower.result();
    // The value go can only come from the lower dialog's action, since the upper one's closes
    // without a value.
    EXPECT_EQ(runTask([](auto r) -> QCoro::Task<BqRoute::Result> { co_return co_await r; }(result)),
              BqRoute::Result(QStringLiteral("go")));
}

// The counter runs through all three dialogs. It goes to 1 with the line field and has to stay
// there, so each later check also proves that Enter did not reach Save.
TEST(VhDialogTest, EnterGoesToTheFocusedFieldOrControlFirst) {
    TestWindow w;
    int defaults = 0;
    // Save counts and leaves the dialog open, so each dialog opened here must be dismissed or
    // closed before the next one.
    auto open = [&](QWidget* content) {
        VhDialog::Options s;
        s.title = QStringLiteral("Name");
        s.content = content;
        s.actions = {
            {QStringLiteral("Save"), [&](const BqRoute&) { ++defaults; }, VhButtonKind::primary, true}};
        return pushVhDialog(&w.window, s);
    };

    auto* line = new QLineEdit();
    BqRoute a = open(line);
    line->setFocus();
    QTest::keyClick(line, Qt::Key_Return);
    EXPECT_EQ(defaults, 1) << "a single-line field passes Enter on";
    a.dismiss();

    auto* text = new QTextEdit();
    BqRoute b = open(text);
    text->setFocus();
    QTest::keyClick(text, Qt::Key_Return);
    EXPECT_EQ(defaults, 1) << "a multi-line field takes Enter";
    // Enter split the empty text into two empty paragraphs, which toPlainText joins with a single
    // line break.
    EXPECT_EQ(text->toPlainText(), QStringLiteral("\n"));
    b.dismiss();

    // No content this time, which leaves the close button as the control to focus. Enter there has
    // to close the dialog without running Save.
    BqRoute c = open(nullptr);
    dialogOf(c)->closeButton()->setFocus();
    QTest::keyClick(dialogOf(c)->closeButton(), Qt::Key_Return);
    EXPECT_EQ(defaults, 1) << "the focused close button acts on Enter";
    EXPECT_FALSE(c.isOpen());
}

TEST(VhDialogTest, ADialogWithoutActionsHasNoActionRowAndIgnoresEnter) {
    TestWindow w;
    VhDialog::Options s;
    s.title = QStringLiteral("Note");
    s.message = QStringLiteral("Just so you know.");
    BqRoute route = pushVhDialog(&w.window, s);
    VhDialog* dialog = dialogOf(route);
    EXPECT_TRUE(dialog->actionButtons().empty());
    // The row is still among the dialog's children when there are no actions; it is hidden, not
    // left out. The lookup by name relies on that.
    EXPECT_FALSE(dialog->findChild<QWidget*>(QStringLiteral("vh-dialog-actions"))->isVisible());
    QTest::keyClick(dialog, Qt::Key_Return);
    // With no default action, Enter must not be taken as a dismissal.
    EXPECT_TRUE(route.isOpen());
}

// Content that grows once the dialog is open (a message shown under a field) gets its room: the
// dialog sizes itself again, shows everything and needs no scroll bar while the window has space.
TEST(VhDialogTest, GrowsWithItsContentAndKeepsItsScrollBarOffWhileItFits) {
    TestWindow w;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* line = new QLabel(QStringLiteral("One line."), content);
    // A wrapping label has a height that depends on its width, which is the case that makes sizing
    // the dialog hard.
    line->setWordWrap(true);
    column->addWidget(line);
    auto* later = new QLabel(QStringLiteral("Shown later, long enough to wrap over two or three lines of the "
                                            "small dialog's width, so that its height counts twice."),
                             content);
    later->setWordWrap(true);
    // A hidden widget takes no room in a layout, so the dialog opens at the size for one line.
    later->hide();
    column->addWidget(later);
    VhDialog::Options options;
    options.title = QStringLiteral("Title");
    options.content = content;
    auto route = pushVhDialog(&w.window, std::move(options));
    pebbla::test::pumpEvents();
    auto* dialog = dialogOf(route);
    ASSERT_NE(dialog, nullptr);
    // Taken after the events have run, so it is the settled height and not one from halfway
    // through the first layout.
    const int before = dialog->height();

    later->show();
    // Layout requests are posted events, and handling one can post another as the change travels
    // up from the label to the dialog. A single round might stop partway.
    for (int i = 0; i < 3; ++i) pebbla::test::pumpEvents();
    // Half the label's wrapped height is the least growth accepted. If it wraps to 48 pixels, the
    // dialog must have grown by more than 24; the next check pins the exact height.
    EXPECT_GT(dialog->height(), before + later->heightForWidth(later->width()) / 2);
    // Exactly the height asked for at this width: any less would cut the content off, any more
    // would leave a gap.
    EXPECT_EQ(dialog->height(), dialog->heightForWidth(dialog->width()));
    auto* scroll = dialog->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
    // The bottom edge of the late label is mapped into the dialog and then into the scroll
    // viewport. Lying within the viewport's height means its last line can be read without
    // scrolling.
    EXPECT_GE(later->mapTo(dialog, QPoint(0, later->height())).y(), 0);
    EXPECT_LE(later->mapTo(scroll->viewport(), QPoint(0, later->height())).y(), scroll->viewport()->height());
    // Its shadow is cast by the new size, not the one it opened with.
    VhSurfaceShadow* shadow = VhSurfaceShadow::of(dialog);
    ASSERT_NE(shadow, nullptr);
    EXPECT_EQ(shadow->shape().rect.height(), dialog->height());
    route.dismiss();
}

// Three themes run through the same steps: a normal fade, no fade with reduced motion, and a fade
// whose shadow colour is fully transparent.
TEST(VhDialogTest, FadesInOverItsShadowUnlessMotionIsReduced) {
    using namespace pebbla::brisquel;
    // Handed over by pointer below, so it is declared outside the loop and outlives each window
    // that reads it.
    pebbla::test::FakeTime time;
    const struct {
        const char* name;
        BqTheme theme;
        bool reducedMotion;
    } cases[] = {
        {"light",
         ThemeBuilder::buildTheme(BqBrightness::light, BqFontFamily::notoSans, BqPalette::builtInLight()),
         false},
        {"dark, reduced motion",
         ThemeBuilder::buildTheme(BqBrightness::dark, BqFontFamily::notoSans, BqPalette::builtInDark()),
         true},
        {"high contrast", ThemeBuilder::buildHighContrastTheme(BqFontFamily::notoSans), false},
    };
    for (const auto& c : cases) {
        TestWindow w;
        // Clock, theme and motion setting go in before the dialog is pushed, because the fade
        // starts as it opens and the first readings below come straight after.
        BqScopeProvider::on(&w.window).setTime(&time);
        BqScopeProvider::on(&w.window).setTheme(c.theme);
        BqScopeProvider::on(&w.window).setMedia(BqMediaFlags{false, c.reducedMotion});
        VhDialog::Options options;
        options.title = QStringLiteral("Title");
        options.message = QStringLiteral("Message");
        BqRoute route = pushVhDialog(&w.window, options);
        VhDialog* dialog = dialogOf(route);
        ASSERT_NE(dialog, nullptr) << c.name;
        VhSurfaceShadow* shadow = VhSurfaceShadow::of(dialog);
        ASSERT_NE(shadow, nullptr) << c.name;
        // High contrast has an entry in this list too. It differs by a colour with zero alpha, not
        // by an empty list.
        ASSERT_EQ(shadow->shape().shadows.size(), 1u) << c.name;
        EXPECT_EQ(shadow->shape().shadows.front().color, c.theme.dialog.shadow) << c.name;
        EXPECT_EQ(shadow->shape().radius, 12) << c.name;
        if (c.reducedMotion) {
            // With reduced motion the dialog is complete from the start, before the clock has
            // moved at all.
            EXPECT_EQ(dialogEntryProgress(dialog), 1.0) << c.name;
        } else {
            EXPECT_EQ(dialogEntryProgress(dialog), 0.0) << c.name;
            // The shadow fades with the dialog; at full strength from the start it would show as a
            // dark patch around nothing.
            EXPECT_EQ(shadow->shape().opacity, 0.0) << c.name;
            // After 80 ms the fade is partly done and after 160 ms it is finished, so its length
            // has to be above 80 and at most 160 ms. A different duration in the theme would need
            // new steps here.
            time.advance(std::chrono::milliseconds(80));
            EXPECT_GT(dialogEntryProgress(dialog), 0.0) << c.name;
            EXPECT_LT(dialogEntryProgress(dialog), 1.0) << c.name;
            time.advance(std::chrono::milliseconds(80));
            EXPECT_EQ(dialogEntryProgress(dialog), 1.0) << c.name;
        }
        EXPECT_EQ(shadow->shape().opacity, 1.0) << c.name;
        // High contrast draws no shadow; otherwise it lies directly under the dialog, above the barrier.
        EXPECT_EQ(shadow->isVisible(), c.theme.dialog.shadow.a > 0) << c.name;
        if (shadow->isVisible()) {
            // Qt paints siblings in the order of this list, later ones on top. Neighbouring
            // indexes therefore mean that nothing is drawn between barrier, shadow and dialog.
            const auto siblings = dialog->parentWidget()->children();
            EXPECT_EQ(siblings.indexOf(shadow) + 1, siblings.indexOf(dialog)) << c.name;
            EXPECT_EQ(siblings.indexOf(w.barrier()) + 1, siblings.indexOf(shadow)) << c.name;
        }
        route.dismiss();
    }
}

// The width is the size's own width or the window's less 48, whichever is smaller, and at least 0.
// Small wants 400: a window of 449 leaves 401 and gets 400, one of 420 gets 372, and one of 30
// would come to -18 and gets 0.
TEST(VhDialogTest, WidthFollowsTheWindowAndNeverGoesNegative) {
    const struct {
        VhDialogSize size;
        int window;
        int expected;
    } cases[] = {
        {VhDialogSize::small, 1000, 400}, {VhDialogSize::small, 449, 400}, {VhDialogSize::small, 420, 372},
        {VhDialogSize::medium, 700, 560}, {VhDialogSize::large, 500, 452}, {VhDialogSize::small, 30, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(dialogWidthIn(c.size, c.window), c.expected) << c.window;
    // Height follows the same 48 pixel margin: 700 leaves 652, while 20 would be negative and ends
    // at 0.
    EXPECT_EQ(dialogMaxHeightIn(700), 652);
    EXPECT_EQ(dialogMaxHeightIn(20), 0);

    // The same rule on a real dialog: a window of 420 by 300 allows 372 by 252.
    TestWindow w({420, 300});
    VhDialog::Options s;
    s.title = QStringLiteral("Narrow");
    // Two thousand characters need far more than 252 pixels at this width, so the height limit is
    // really put to use.
    s.message = QString(QStringLiteral("word ")).repeated(400);
    BqRoute route = pushVhDialog(&w.window, s);
    EXPECT_EQ(route.content()->width(), 372);
    EXPECT_LE(route.content()->height(), 300 - 48);
}

// Zero, one and several notes each have a sentence of their own, so the singular is not simply the
// plural text with a 1 in it.
TEST(VhDialogTest, NothingNewNoticeHasACountMessageAndOneOkButton) {
    const struct {
        qint64 count;
        const char* message;
    } cases[] = {
        {0, "This backup has no notes."},
        {1, "This backup's note is already on your board."},
        {5, "This backup's 5 notes are already on your board."},
    };
    for (const auto& c : cases) {
        TestWindow w;
        // Installed before the dialog is made, so that its texts are the English ones compared
        // below whatever language the machine uses.
        pebbla::l10n::LocalizationScope::install(&w.window, pebbla::l10n::AppLocale(QStringLiteral("en")));
        auto task = showImportNothingNewDialog(&w.window, c.count);
        VhDialog* dialog = dialogOf(w.top());
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->title(), QStringLiteral("Nothing to import"));
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("vh-import-nothing-new-message"))->text(),
                  QString::fromUtf8(c.message));
        ASSERT_EQ(dialog->actionButtons().size(), 1u);
        EXPECT_EQ(dialog->actionButtons().front()->label(), QStringLiteral("OK"));
        EXPECT_EQ(dialog->actionButtons().front()->effectiveKind(), VhButtonKind::primary);
        // Enter closes the notice, which shows that its one button is also the default. The task
        // is still run to its end, though its result isn't looked at.
        QTest::keyClick(dialog, Qt::Key_Return);
        runTask(std::move(task));
        EXPECT_FALSE(w.top());
    }
}

// The builder runs while the route is being opened and gets that route as its argument, so the
// content can close itself without looking for what is on top.
TEST(VhDialogTest, ModalRouteHandsItsBuilderTheRouteToCloseWith) {
    TestWindow w;
    auto task = showVhModalRoute(&w.window, [](const BqRoute& route) {
        // The route is captured by value because the button outlives the builder call. Inside a
        // lambda that isn't mutable the captured copy is const, so a second copy is made to call
        // close; copies all refer to the same open route.
        auto* content = new VhButton(QStringLiteral("Done"), [route] {
            BqRoute own = route;
            own.close(QStringLiteral("done"));
        });
        content->setObjectName(QStringLiteral("done"));
        return content;
    });
    auto* done = w.host().findChild<VhButton*>(QStringLiteral("done"));
    ASSERT_NE(done, nullptr);
    QTest::mouseClick(done, Qt::LeftButton);
    EXPECT_EQ(runTask(std::move(task)), std::optional<QVariant>(QStringLiteral("done")));

    // The final false turns off closing by the barrier.
    auto fixed = showVhModalRoute(
        &w.window, [](const BqRoute&) { return new QWidget(); }, false);
    QTest::mouseClick(w.barrier(), Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_TRUE(w.top()) << "not dismissible";
    // Only the user's click is blocked. Code can still dismiss the route, and the task then ends
    // without a value.
    w.top().dismiss();
    EXPECT_EQ(runTask(std::move(fixed)), std::nullopt);
}

// The case numbers stand for Enter, Escape, a click on the barrier and the dialog's own close
// button, in that order. Each starts from a new window, since each one closes the dialog.
TEST(VhDialogTest, AboutDialogClosesOnEnterEscapeAndTheBarrier) {
    for (const int how : {0, 1, 2, 3}) {
        TestWindow w;
        VhAboutDialog about;
        about.appName = QStringLiteral("Pebbla");
        about.versionLine = QStringLiteral("Version 1.2.0 (42)");
        about.subtitle = QStringLiteral("Notes on a board");
        about.extraLines = {QStringLiteral("Build 2026-12-31")};
        about.footer = QStringLiteral("Made with care");
        BqRoute route = about.push(&w.window);
        QWidget* frame = route.content();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->accessibleName(), QStringLiteral("Pebbla"));
        // The same 400 pixels that a small dialog takes when the window has room for it.
        EXPECT_EQ(frame->width(), 400);
        QStringList texts;
        for (auto* label : frame->findChildren<QLabel*>()) texts << label->text();
        EXPECT_TRUE(texts.contains(QStringLiteral("Version 1.2.0 (42)")));
        EXPECT_TRUE(texts.contains(QStringLiteral("Build 2026-12-31")));
        switch (how) {
            case 0:
                QTest::keyClick(frame, Qt::Key_Return);
                break;
            case 1:
                QTest::keyClick(frame, Qt::Key_Escape);
                break;
            case 2:
                QTest::mouseClick(w.barrier(), Qt::LeftButton, {}, QPoint(3, 3));
                break;
            case 3:
                QTest::mouseClick(frame->findChild<VhButton*>(QStringLiteral("vh-about-close")),
                                  Qt::LeftButton);
                break;
        }
        EXPECT_FALSE(route.isOpen()) << how;
    }
}

// ---- delayed progress ----

class ProgressTest : public ::testing::Test {
  protected:
    // Both members are new for each test. The VhDelayedProgress objects are locals of the test
    // bodies, so they are gone before the window and the clock they were given.
    TestWindow w;
    pebbla::test::FakeTime time;
};

// Progress, about and settings dialogs are opened on top of one another and checked together, so
// that one which builds its frame differently can't miss the theme's shadow.
TEST_F(ProgressTest, EveryKitDialogFrameCastsTheDialogShadow) {
    using namespace pebbla::brisquel;
    const BqTheme theme =
        ThemeBuilder::buildTheme(BqBrightness::light, BqFontFamily::notoSans, BqPalette::builtInLight());
    BqScopeProvider::on(&w.window).setTheme(theme);
    VhDelayedProgress progress(time);
    progress.start(&w.window, QStringLiteral("Importing"), QStringLiteral("Reading the file"), true);
    time.advance(std::chrono::milliseconds(400));
    ASSERT_TRUE(progress.isShown());
    // Kept now, while progress is still the top route; the dialogs opened next cover it.
    BqRoute progressRoute = w.top();
    VhAboutDialog about;
    about.appName = QStringLiteral("Pebbla");
    BqRoute aboutRoute = about.push(&w.window);
    BqRoute settingsRoute =
        pushVhSettingsDialog(&w.window, QStringLiteral("Settings"), [](QWidget*) { return new QWidget(); });
    const struct {
        const char* name;
        BqRoute route;
    } cases[] = {{"progress", progressRoute}, {"about", aboutRoute}, {"settings", settingsRoute}};
    for (const auto& c : cases) {
        ASSERT_NE(c.route.content(), nullptr) << c.name;
        VhSurfaceShadow* shadow = VhSurfaceShadow::of(c.route.content());
        ASSERT_NE(shadow, nullptr) << c.name;
        ASSERT_EQ(shadow->shape().shadows.size(), 1u) << c.name;
        EXPECT_EQ(shadow->shape().shadows.front().color, theme.dialog.shadow) << c.name;
    }
    // The two upper routes close in reverse order of opening. Progress is closed through finish,
    // which leaves its owner in step with what is on screen.
    for (auto route : {settingsRoute, aboutRoute}) route.dismiss();
    progress.finish();
}

TEST_F(ProgressTest, AnOperationEndingWithin400MsNeverShowsADialog) {
    VhDelayedProgress progress(time);
    progress.start(&w.window, QStringLiteral("Importing"), QStringLiteral("Reading the file"), false);
    // One millisecond short of the 400 at which the dialog appears.
    time.advance(std::chrono::milliseconds(399));
    EXPECT_FALSE(progress.isShown());
    progress.finish();
    // The clock then goes far past the deadline: finish has to call off the pending dialog, not
    // just close one that is already up.
    time.advance(std::chrono::milliseconds(1000));
    EXPECT_FALSE(progress.isShown());
    EXPECT_FALSE(w.top());
}

TEST_F(ProgressTest, ShownAfter400MsAndClosedByFinish) {
    VhDelayedProgress progress(time);
    progress.start(&w.window, QStringLiteral("Exporting"), QStringLiteral("Writing"), false);
    time.advance(std::chrono::milliseconds(401));
    ASSERT_TRUE(progress.isShown());
    auto* dialog = qobject_cast<VhProgressDialog*>(w.top().content());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), QStringLiteral("Exporting"));
    // An operation that can't be cancelled offers no way out at all, neither a button nor the
    // close button in the corner.
    EXPECT_TRUE(dialog->actionButtons().empty());
    EXPECT_EQ(dialog->closeButton(), nullptr);

    // The text changes in the dialog that is already open, so the pointer taken above stays good
    // and nothing is opened again.
    progress.setMessage(QStringLiteral("Almost done"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("vh-progress-message"))->text(),
              QStringLiteral("Almost done"));
    // Neither the barrier nor Escape closes it without a cancel action.
    QTest::mouseClick(w.barrier(), Qt::LeftButton, {}, QPoint(3, 3));
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(progress.isShown());

    // finish is the one call that takes this dialog down.
    progress.finish();
    EXPECT_FALSE(progress.isShown());
    EXPECT_FALSE(w.top());
}

// Cancelling is a request, not an end: the dialog switches to a waiting state and stays up until
// the operation calls finish.
TEST_F(ProgressTest, CancelCallsTheOperationOnceAndDisablesTheButton) {
    VhDelayedProgress progress(time);
    progress.start(&w.window, QStringLiteral("Importing"), QStringLiteral("Reading"), true);
    time.advance(std::chrono::milliseconds(400));
    auto* dialog = qobject_cast<VhProgressDialog*>(w.top().content());
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->actionButtons().size(), 1u);
    VhButton* cancel = dialog->actionButtons().front();
    EXPECT_EQ(cancel->label(), QStringLiteral("Cancel"));
    QTest::mouseClick(cancel, Qt::LeftButton);
    EXPECT_TRUE(progress.cancelRequested());
    EXPECT_TRUE(progress.handle()->cancelling());
    // The button is fetched again after the click because the action row may have been built anew
    // for the cancelling state.
    cancel = dialog->actionButtons().front();
    EXPECT_EQ(cancel->label(), QStringLiteral("Cancelling…"));
    // Without a press action the button can't send the request a second time.
    EXPECT_FALSE(cancel->hasPressAction());
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_TRUE(progress.isShown()) << "still up until the operation finishes";
    progress.finish();
    EXPECT_FALSE(progress.isShown());
}

// On a cancellable operation Escape does the same as the Cancel button. Without that option the
// key is ignored.
TEST_F(ProgressTest, EscapeCancelsWhenCancellable) {
    VhDelayedProgress progress(time);
    progress.start(&w.window, QStringLiteral("Importing"), QStringLiteral("Reading"), true);
    time.advance(std::chrono::milliseconds(400));
    QTest::keyClick(w.top().content(), Qt::Key_Escape);
    EXPECT_TRUE(progress.cancelRequested());
    progress.finish();
}

TEST_F(ProgressTest, TheTimerDoesNothingWhenTheStartingPlaceWentAway) {
    VhDelayedProgress progress(time);
    auto* place = new QWidget(&w.window);
    progress.start(place, QStringLiteral("Importing"), QStringLiteral("Reading"), false);
    // The widget goes away while the delay is still running. When the time comes there is no place
    // left to open a dialog from, so none may appear.
    delete place;
    time.advance(std::chrono::milliseconds(500));
    EXPECT_FALSE(progress.isShown());
    EXPECT_FALSE(w.top());
}

TEST_F(ProgressTest, StartingTwiceIsAReportedProgrammingError) {
    // One body for both kinds of build: it has to run to its end where assertions are off, and
    // stop at the second start where they are on.
    const auto startTwice = [&] {
        VhDelayedProgress progress(time);
        progress.start(&w.window, QStringLiteral("A"), QStringLiteral("a"), false);
        progress.start(&w.window, QStringLiteral("B"), QStringLiteral("b"), false);
        // Outside debug builds the second call is ignored and the first operation carries on.
        time.advance(std::chrono::milliseconds(400));
        // The title shows which of the two calls won. isShown is tested first, so the top route is
        // only read when there is one. A failure here aborts the whole process and not just the
        // test.
        if (!progress.isShown() ||
            qobject_cast<VhDialog*>(w.top().content())->title() != QStringLiteral("A")) {
            std::abort();
        }
        progress.finish();
    };
    // Qt's assertions follow QT_NO_DEBUG (set for every build type but Debug), not NDEBUG, which a build
    // without a type leaves unset.
#ifdef QT_NO_DEBUG
    startTwice();
#else
    // The statement runs in a child process whose error output must contain this text, so the
    // assertion ends that child and the test program goes on.
    EXPECT_DEATH(startTwice(), "start may be called only once");
#endif
}

}  // namespace
