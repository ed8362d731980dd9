/*
 * Drives the board's note colour, tags, tag name and confirmation dialogs, a view's command
 * context and the editor's tags field through simulated clicks and keys, and checks both what they
 * show and the value their task ends with. A test opens a view inside a `Window`, keeps the
 * returned task, works the controls, and then takes the answer with `runTask`. UI work is posted
 * to the event loop, so the helpers settle it before anything is read. The dialog tests feed
 * scripted store answers through a queue in the fixture, while the editor field tests run against
 * the store of `ActionsTest`. Some tests also paint each view in five looks and languages into one
 * PNG; those pictures are saved, not compared.
 */
#include "board/dialogs/editor_tags_field.h"
#include "board/dialogs/note_color_dialog.h"
#include "board/dialogs/tag_dialogs.h"
#include "board/dialogs/widget_command_context.h"
#include "kits/brisquel/overlays/bq_overlay.h"
#include "kits/brisquel/picker/bq_color_chooser.h"
#include "kits/brisquel/picker/bq_color_swatch.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_theme.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/dialogs/vh_dialogs.h"
#include "kits/varnholt/fields/vh_text_field.h"
#include "kits/varnholt/overlays/vh_popover.h"
#include "kits/varnholt/overlays/vh_toasts.h"
#include "l10n/localization_scope.h"
#include "settings/local_auth.h"
#include "settings/private_notes_access.h"
#include "settings/settings_keys.h"
#include "settings/settings_state.h"
#include "settings/settings_store.h"
#include "tests/board/actions/actions_fixture.h"
#include "tests/support/fake_time.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace pebbla::test {
namespace {

using brisquel::BqBrightness;
using brisquel::BqColor;
using brisquel::BqRoute;
using data::NoteColor;
using data::PostItColor;
using data::SaveTagResult;
using data::SaveTagStatus;
using varnholt::VhButton;
using varnholt::VhDialog;

// High contrast is a look of its own beside light and dark: it selects its own theme builder in
// `themeFor` and also sets a media flag in `Window`.
enum class Look { light, dark, highContrast };

// Lets the kit's overlays and the tasks they resume run.
void settleUi() {
    // One round is not enough, because a resumed task can post further work that runs in the next
    // round.
    for (int i = 0; i < 3; ++i) pumpEvents();
}

brisquel::BqTheme themeFor(Look look) {
    using brisquel::BqFontFamily;
    using brisquel::BqPalette;
    // High contrast takes no brightness and no palette, unlike the other two looks.
    switch (look) {
        case Look::light:
            return brisquel::ThemeBuilder::buildTheme(BqBrightness::light, BqFontFamily::notoSans,
                                                      BqPalette::builtInLight());
        case Look::dark:
            return brisquel::ThemeBuilder::buildTheme(BqBrightness::dark, BqFontFamily::notoSans,
                                                      BqPalette::builtInDark());
        case Look::highContrast:
            return brisquel::ThemeBuilder::buildHighContrastTheme(BqFontFamily::notoSans);
    }
    // Reached just for a value outside the enum, since the switch returns for each of its three
    // names.
    return {};
}

// A shown window with the catalogues of a language and a theme, as the app root gives its window.
struct Window {
    // Declared as a member by value, so the widget is destroyed after the destructor body below
    // has dismissed what is still open on it.
    QWidget window;
    explicit Window(const QString& language = QStringLiteral("en"), Look look = Look::light,
                    QSize size = {760, 620}) {
        // Language, theme and media flags are set before `show()`, so the first frame and any
        // dialog opened later find them on the window.
        l10n::LocalizationScope::install(&window, l10n::AppLocale(language));
        const auto theme = themeFor(look);
        brisquel::BqScopeProvider::on(&window).setTheme(theme);
        // Pictures show the finished frame, not a fade in progress.
        brisquel::BqScopeProvider::on(&window).setMedia(
            brisquel::BqMediaFlags{look == Look::highContrast, true});
        window.setPalette(theme.qtPalette());
        window.setAutoFillBackground(true);
        window.resize(size);
        window.show();
        // Makes this the active window, which keyboard focus depends on: the typing helpers call
        // `setFocus()` on line edits.
        QApplication::setActiveWindow(&window);
        (void)QTest::qWaitForWindowExposed(&window);
    }
    // Dismisses whatever is still open so that tasks waiting on a dialog can end. Tests that keep
    // such tasks rely on this: they run them to completion after the window has gone.
    ~Window() {
        // `find` may give null when the window has no overlay host, and then there is nothing to
        // dismiss.
        if (auto* host = brisquel::BqOverlayHost::find(&window)) {
            for (auto route : host->routes()) route.dismiss();
        }
        pumpEvents();
        // Qt leaves `deleteLater()` objects alone when events are pumped outside a running event
        // loop, so their deletion is forced here, before the window itself is destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    BqRoute top() { return brisquel::BqOverlayHost::of(&window).topModal(); }
    // Settles first, so a dialog opened or closed by the previous step is already reflected. The
    // result is null when the topmost content is not a `VhDialog`. With two dialogs stacked it
    // gives the upper one.
    VhDialog* dialog() {
        settleUi();
        return qobject_cast<VhDialog*>(top().content());
    }
};

// Matches the label exactly, so the text must be in the window's language. A null dialog or an
// unknown label gives null, which `click` then reports as a failure.
VhButton* buttonLabelled(VhDialog* dialog, const QString& label) {
    if (!dialog) return nullptr;
    for (auto* button : dialog->actionButtons())
        if (button->label() == label) return button;
    return nullptr;
}

void click(QWidget* widget) {
    // A fatal assertion returns from this helper alone. The calling test carries on after it, so a
    // test that uses the pointer itself still needs its own check.
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    settleUi();
}

// Types as the keyboard does (any characters, accents included), so the field reports a user edit.
void typeInto(QLineEdit* edit, const QString& text) {
    // Existing text is not cleared. A caller that wants to replace it selects it first, so that
    // the first character typed overwrites the selection.
    edit->setFocus();
    for (const QChar ch : text) {
        // The line edit inserts the text carried by the event, so the key code need not match the
        // character. This is how "é" can be typed whatever the keyboard layout.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(edit, &press);
    }
    settleUi();
}

// The expected texts for tests whose window uses the default language, "en". Taking them from the
// catalogue keeps the tests independent of the exact wording.
const l10n::AppLocalizations& en() {
    return l10n::AppLocalizations::english();
}

// The looks and languages every view is checked in: light, dark and high contrast, German (long texts)
// and Japanese.
struct Shot {
    // A Latin-1 locale code, turned into a `QString` when the window is made.
    const char* language;
    Look look;
};
constexpr Shot kShots[] = {{"en", Look::light},
                           {"en", Look::dark},
                           {"en", Look::highContrast},
                           {"de", Look::light},
                           {"ja", Look::dark}};

// Opens a view in each look and language and lays the window grabs side by side in one picture under
// the build's pictures folder.
void renderSheet(const QString& name, const std::function<void(Window&, const Shot&)>& open,
                 QSize size = {560, 460}) {
    // Each shot has a window of its own that lives for one pass of the loop. `open` must therefore
    // not keep pointers into it, and any task it starts and stores ends when the window's
    // destructor dismisses the routes.
    std::vector<QImage> frames;
    for (const auto& shot : kShots) {
        Window w(QString::fromLatin1(shot.language), shot.look, size);
        open(w, shot);
        // A dialog that re-measured itself moves its shadow on the next round of events.
        for (int i = 0; i < 3; ++i) settleUi();
        frames.push_back(w.window.grab().toImage());
    }
    // Three columns and two rows with gaps of 4 pixels. For the default 560 by 460 the sheet is
    // 1688 by 924, and the fifth frame (i = 4) lands at column 1, row 1, which is (564, 464). With
    // five shots the sixth cell stays grey; more than six would fall outside the sheet.
    QImage sheet(size.width() * 3 + 8, size.height() * 2 + 4, QImage::Format_ARGB32);
    sheet.fill(Qt::gray);
    QPainter painter(&sheet);
    for (std::size_t i = 0; i < frames.size(); ++i)
        painter.drawImage(QPoint(int(i % 3) * (size.width() + 4), int(i / 3) * (size.height() + 4)),
                          frames[i]);
    // The painter has to finish with the image before it is saved.
    painter.end();
    // `PEBBLA_TEST_PICTURES` must be defined by the build as a string literal, because
    // `QStringLiteral` does not accept a runtime value.
    const QString folder = QStringLiteral(PEBBLA_TEST_PICTURES);
    QDir().mkpath(folder);
    // The one check made here is that the file could be written. Nothing compares the pixels, and
    // a later run overwrites the picture of the same name.
    EXPECT_TRUE(sheet.save(folder + QStringLiteral("/") + name + QStringLiteral(".png")));
}

// ---- the note colour dialog ----

class NoteColorDialogTest : public ::testing::Test {
  protected:
    // Members are built in this order and destroyed in reverse: the bloc is made from the store
    // over `preferences` and from `time`, so both must come before it.
    FakeTime time{1780315200000};
    platform::MemoryPreferenceStore preferences;
    settings::SettingsBloc bloc{settings::SettingsStore(preferences), time};

    // Goes through the bloc's own event rather than writing preferences, and settles so that the
    // state has taken in the list before a dialog is opened.
    void setRecents(QStringList colours) {
        bloc.add(settings::RecentColorsChanged{std::move(colours)});
        settleUi();
    }
    // Null when there is no dialog or the dialog holds no chooser, so tests assert on the result
    // before using it.
    static brisquel::BqColorChooser* chooserOf(VhDialog* dialog) {
        return dialog ? dialog->findChild<brisquel::BqColorChooser*>(QStringLiteral("note-color-chooser"))
                      : nullptr;
    }
    // Looks up the plan, recents before favourites, and returns the widget of the first match.
    // Alpha is masked off, so 0x445566 finds a swatch of 0xFF445566; without `rgb` the kind alone
    // decides. `chooser` must not be null, while a swatch that is not found gives null.
    static QWidget* swatchOf(brisquel::BqColorChooser* chooser, brisquel::BqChooserSwatchKind kind,
                             std::optional<quint32> rgb = std::nullopt) {
        const auto& plan = chooser->layoutPlan();
        for (const auto* row : {&plan.recentRow, &plan.favoriteRow})
            for (const auto& swatch : *row)
                if (swatch.kind == kind && (!rgb || (swatch.color.argb32() & 0xFFFFFFu) == *rgb))
                    return chooser->swatch(swatch.key);
        return nullptr;
    }
};

// The bloc starts with no recent colours, so the dialog offers clearing through a separate button,
// and just for a note that has a colour to clear.
TEST_F(NoteColorDialogTest, WithoutRecentOrSavedColoursOnlyAColouredNoteOffersNoColor) {
    const struct {
        PostItColor current;
        bool offersNone;
    } cases[] = {
        {PostItColor::named(NoteColor::yellow), true},
        {PostItColor::custom(0xFF336699u), true},
        {PostItColor(), false},
    };
    for (const auto& c : cases) {
        Window w;
        auto choosing = board::chooseNoteColor(&w.window, c.current, &bloc);
        // Opening the dialog starts a task that stays pending; `dialog()` pumps events until the
        // dialog is up.
        VhDialog* dialog = w.dialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->title(), QStringLiteral("Post-it color"));
        // The button is found by object name, not by label, and `findChild` gives null when it was
        // not built.
        auto* none = dialog->findChild<VhButton*>(QString::fromLatin1(board::kNoteColorNoneKey));
        EXPECT_EQ(none != nullptr, c.offersNone) << c.current.toStorageText().toStdString();
        if (none) {
            click(none);
            // Clearing the colour is an answer: an empty `PostItColor`. Cancelling below gives no
            // answer at all, `nullopt`. Callers must keep the two apart, or Cancel would wipe a
            // note's colour.
            EXPECT_EQ(runTask(std::move(choosing)), PostItColor());
        } else {
            click(buttonLabelled(dialog, QStringLiteral("Cancel")));
            EXPECT_EQ(runTask(std::move(choosing)), std::nullopt);
        }
    }
    // Neither clearing nor cancelling puts anything in the recents.
    EXPECT_TRUE(bloc.state().recentColors.isEmpty());
}

TEST_F(NoteColorDialogTest, ASwatchGivesACustomColourAndGoesToTheFrontOfTheRecents) {
    // The third entry does not parse as a colour. It must not upset the dialog, and it is gone
    // from the list once a choice has been recorded.
    setRecents({QStringLiteral("#112233"), QStringLiteral("#445566"), QStringLiteral("not a colour")});
    Window w;
    const auto yellow = PostItColor::named(NoteColor::yellow);
    auto choosing = board::chooseNoteColor(&w.window, yellow, &bloc);
    auto* chooser = chooserOf(w.dialog());
    ASSERT_NE(chooser, nullptr);
    // A named colour is never offered: nothing is marked for it.
    for (const auto& swatch : chooser->layoutPlan().recentRow)
        EXPECT_FALSE(swatch.selected) << swatch.key.toStdString();
    // With recents to show, the separate button is absent; clearing is done through a swatch of
    // the chooser, as further down.
    EXPECT_EQ(w.dialog()->findChild<VhButton*>(QString::fromLatin1(board::kNoteColorNoneKey)), nullptr);
    // Picks the second recent. The list goes from 112233, 445566 to 445566, 112233: the chosen
    // colour moves to the front instead of appearing twice.
    click(swatchOf(chooser, brisquel::BqChooserSwatchKind::recent, 0x445566u));
    // The six-digit text comes back as a fully opaque colour, 0xFF445566.
    EXPECT_EQ(runTask(std::move(choosing)), PostItColor::custom(0xFF445566u));
    EXPECT_EQ(bloc.state().recentColors, (QStringList{QStringLiteral("#445566"), QStringLiteral("#112233")}));

    // The no-colour swatch answers none and records nothing.
    auto again = board::chooseNoteColor(&w.window, PostItColor::custom(0xFF445566u), &bloc);
    click(swatchOf(chooserOf(w.dialog()), brisquel::BqChooserSwatchKind::none));
    EXPECT_EQ(runTask(std::move(again)), PostItColor());
    EXPECT_EQ(bloc.state().recentColors, (QStringList{QStringLiteral("#445566"), QStringLiteral("#112233")}));
}

// The custom picker is a second dialog stacked on the colour dialog. Cancel must close the upper
// one alone, and accepting must close both.
TEST_F(NoteColorDialogTest, CancellingTheCustomPickerLeavesTheColourDialogOpen) {
    Window w;
    auto choosing = board::chooseNoteColor(&w.window, PostItColor(), &bloc);
    VhDialog* colourDialog = w.dialog();
    auto* chooser = chooserOf(colourDialog);
    ASSERT_NE(chooser, nullptr);
    auto* chooseTile = chooser->findChild<QWidget*>(QStringLiteral("bq-color-chooser-choose"));
    click(chooseTile);
    VhDialog* picker = w.dialog();
    // `dialog()` reports the topmost dialog, so a different pointer proves that the picker opened
    // above the first one.
    ASSERT_NE(picker, colourDialog);
    EXPECT_EQ(picker->title(), QStringLiteral("Choose color"));
    click(buttonLabelled(picker, QStringLiteral("Cancel")));
    // The same object is on top again, not a rebuilt copy, so `chooseTile` is still valid for the
    // second round.
    EXPECT_EQ(w.dialog(), colourDialog);
    EXPECT_FALSE(choosing.isReady());

    // Used at once, the picker gives its starting colour: light yellow for a note without colour.
    click(chooseTile);
    click(buttonLabelled(w.dialog(), QStringLiteral("Use this color")));
    EXPECT_EQ(runTask(std::move(choosing)), PostItColor::custom(0xFFFFF3A6u));
    // The recents keep `#RRGGBB` text without alpha, so 0xFFFFF3A6 is stored as #FFF3A6.
    EXPECT_EQ(bloc.state().recentColors, QStringList{QStringLiteral("#FFF3A6")});
    EXPECT_FALSE(w.top().isOpen());
}

// ---- the note tags dialog, the tag name dialog and the confirmations ----

class DialogViewsTest : public ::testing::Test {
  protected:
    // Lines caught by the log sink during the test, searched by their beginning with `loggedLine`.
    QStringList logged;
    std::deque<std::optional<SaveTagResult>> answers;  // none: the store fails
    // The names passed to the store, in order, including those of attempts that failed.
    QStringList asked;

    void SetUp() override {
        runtime::setLogSink([this](const QString& line) { logged << line; });
    }
    // The sink captures `this`, so it has to be removed before the fixture is destroyed.
    void TearDown() override { runtime::setLogSink({}); }

    // Answers in order; a missing answer is a failed store.
    QCoro::Task<SaveTagResult> answerNext(QString name) {
        // Recorded before the answer is looked at, so failed attempts count too.
        asked << name;
        std::optional<SaveTagResult> next;
        if (!answers.empty()) {
            next = answers.front();
            answers.pop_front();
        }
        // This function is a coroutine, so the exception is stored in the task and surfaces where
        // the dialog awaits it, as a failing store's would. An empty queue and a queued `nullopt`
        // both end here.
        if (!next) throw std::runtime_error("disk full");
        co_return *next;
    }
    // The returned function points back at the fixture, as does the one from `saver()`, and both
    // draw from the same `answers` queue.
    board::TagCreator creator() {
        return [this](QString name) { return answerNext(std::move(name)); };
    }
    board::TagSaver saver() {
        // Passes on the name alone, so `asked` does not show which tag was being saved.
        return [this](data::SaveTagRequest request) { return answerNext(request.name); };
    }
    // Fills in just the id and the tag ids, which is what the tag checks are worked out from.
    static NoteSummaryPtr card(qint64 id, std::vector<qint64> tagIds) {
        auto made = std::make_shared<NoteSummary>();
        made->id = id;
        made->tagIds = std::move(tagIds);
        return made;
    }
    static Tag tag(qint64 id, QString name) {
        Tag t;
        t.id = id;
        t.name = std::move(name);
        return t;
    }
    bool loggedLine(const QString& start) const {
        for (const auto& line : logged)
            if (line.startsWith(start)) return true;
        return false;
    }
};

// Tag 10 is on one of three notes, so its check is mixed (`nullopt`); tag 11 is on none, so it is
// `false`. The test then creates a tag through a failure, a refusal and a success before applying.
TEST_F(DialogViewsTest, TheNoteTagsDialogShowsMixedChecksAndSaysWhenCreatingFails) {
    Window w;
    const QString markup = QStringLiteral("<b>Work</b> & &play");
    auto choosing =
        board::showNoteTagsDialog(&w.window, {{card(1, {10}), card(2, {}), card(3, {})},
                                              {tag(10, QStringLiteral("Travel")), tag(11, markup)},
                                              creator()});
    auto* view = w.dialog()->findChild<board::NoteTagsDialogView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->checkFor(10)->value(), std::nullopt);
    EXPECT_EQ(view->checkFor(11)->value(), false);
    // A tag name is a plain label: no markup, no mnemonic.
    EXPECT_EQ(view->checkFor(11)->label(), markup);
    EXPECT_TRUE(view->findChild<QLabel*>(QStringLiteral("note-tags-dialog-hint"))->isVisible());

    // Clicking a mixed check turns it on for all the notes, not off.
    click(view->checkFor(10));
    EXPECT_EQ(view->checkFor(10)->value(), true);

    // The store fails: one log line, the failure text under the field, and the button works again.
    typeInto(view->nameField()->lineEdit(), QStringLiteral("Garden"));
    answers = {std::nullopt};
    click(view->createButton());
    EXPECT_TRUE(loggedLine(QStringLiteral("mural: falha ao criar a etiqueta: ")));
    EXPECT_EQ(view->nameField()->errorText(), en().tagSaveFailed());
    EXPECT_TRUE(view->createButton()->hasPressAction());

    // The same text is submitted again, this time with Return, which takes the same path as the
    // button. The new message replaces the earlier one.
    answers = {SaveTagResult{SaveTagStatus::nameTaken, tag(10, QStringLiteral("Travel"))}};
    QTest::keyClick(view->nameField()->lineEdit(), Qt::Key_Return);
    settleUi();
    EXPECT_EQ(view->nameField()->errorText(), en().tagAlreadyExists());

    // On success the new tag gets its own row, already checked, and both the field and the error
    // are cleared.
    answers = {SaveTagResult{SaveTagStatus::saved, tag(12, QStringLiteral("Garden"))}};
    click(view->createButton());
    ASSERT_NE(view->checkFor(12), nullptr);
    EXPECT_EQ(view->checkFor(12)->value(), true);
    EXPECT_EQ(view->nameField()->controller().text(), QString());
    EXPECT_EQ(view->nameField()->errorText(), std::nullopt);
    // Three equal names show that the typed text survived both refusals, since the test typed it
    // once.
    EXPECT_EQ(asked,
              (QStringList{QStringLiteral("Garden"), QStringLiteral("Garden"), QStringLiteral("Garden")}));

    click(buttonLabelled(w.dialog(), QStringLiteral("Apply")));
    const auto change = runTask(std::move(choosing));
    ASSERT_TRUE(change.has_value());
    auto added = change->added;
    // The order of the added ids is not part of the contract, so they are sorted before comparing.
    std::sort(added.begin(), added.end());
    // Tag 10 was mixed and is now on, and tag 12 is new. Tag 11 was left off, so it appears in
    // neither list.
    EXPECT_EQ(added, (std::vector<qint64>{10, 12}));
    EXPECT_TRUE(change->removed.empty());
}

// The hint explains mixed checks, which a single note cannot have. The label still exists and is
// merely hidden.
TEST_F(DialogViewsTest, TheNoteTagsDialogForOneNoteHasNoHintAndWithoutTagsSaysSo) {
    Window w;
    auto choosing = board::showNoteTagsDialog(&w.window, {{card(1, {})}, {}, creator()});
    auto* view = w.dialog()->findChild<board::NoteTagsDialogView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->findChild<QLabel*>(QStringLiteral("note-tags-dialog-hint"))->isVisible());
    auto* empty = view->findChild<QLabel*>(QStringLiteral("note-tags-dialog-empty"));
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->text(), en().tagsDialogEmpty());
    // The field stays usable with an empty list, so the first tag can be created from here.
    EXPECT_TRUE(view->nameField()->isVisible());
    click(buttonLabelled(w.dialog(), QStringLiteral("Cancel")));
    EXPECT_EQ(runTask(std::move(choosing)), std::nullopt);
}

TEST_F(DialogViewsTest, TheTagNameDialogStaysOpenUntilTheNameIsTakenAndRecoversFromAFailure) {
    Window w;
    auto renaming = board::showTagNameDialog(&w.window, tag(5, QStringLiteral("Old")), saver());
    VhDialog* dialog = w.dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->title(), QStringLiteral("Rename tag"));
    auto* field = dialog->findChild<varnholt::VhTextField*>(QStringLiteral("tag-name-field"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->controller().text(), QStringLiteral("Old"));
    // Selected so that typing replaces "Old" instead of adding to it.
    field->lineEdit()->selectAll();
    typeInto(field->lineEdit(), QStringLiteral("New"));

    const struct {
        std::optional<SaveTagResult> answer;
        QString message;
    } refusals[] = {
        {std::nullopt, en().tagSaveFailed()},
        {SaveTagResult{SaveTagStatus::nameTaken, std::nullopt}, en().tagAlreadyExists()},
        {SaveTagResult{SaveTagStatus::nameRequired, std::nullopt}, en().giveTagAName()},
    };
    // Each pass queues one answer and presses Rename once. The dialog must stay the same object,
    // show the matching message and accept another press, or the next pass could not submit.
    for (const auto& refusal : refusals) {
        answers = {refusal.answer};
        click(buttonLabelled(w.dialog(), QStringLiteral("Rename")));
        EXPECT_EQ(w.dialog(), dialog);
        EXPECT_EQ(field->errorText(), refusal.message);
        // Not busy any more: the confirm button can be pressed again.
        EXPECT_TRUE(buttonLabelled(w.dialog(), QStringLiteral("Rename"))->hasPressAction());
    }
    // Comes from the first refusal, the one where the store throws; the other two are ordinary
    // answers.
    EXPECT_TRUE(loggedLine(QStringLiteral("etiquetas: falha ao renomear a etiqueta: ")));
    EXPECT_FALSE(renaming.isReady());

    // Enter in the field submits; a tag deleted meanwhile closes the dialog too.
    answers = {SaveTagResult{SaveTagStatus::notFound, std::nullopt}};
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    settleUi();
    runTask(std::move(renaming));
    EXPECT_FALSE(w.top().isOpen());
    // Three presses of Rename and one Enter. A submit sent twice would make this larger.
    EXPECT_EQ(asked.size(), 4);
}

// Enter takes the harmless answer where the deletion is permanent, so it yields `false` there, but
// it confirms deleting a tag. Each row gives the kind of dialog, whether Enter is used, and the
// expected answer.
TEST_F(DialogViewsTest, EnterCancelsDeletingForeverAndConfirmsDeletingATag) {
    const struct {
        bool deleteTag;
        bool enter;
        bool expected;
    } cases[] = {{false, true, false}, {false, false, true}, {true, true, true}, {true, false, false}};
    for (const auto& c : cases) {
        Window w;
        auto asking = c.deleteTag
                          ? board::showDeleteTagConfirmation(&w.window, QStringLiteral("Delete the tag?"),
                                                             QStringLiteral("No note has this tag."))
                          : board::showDeleteForeverConfirmation(&w.window, QStringLiteral("Delete forever"),
                                                                 QStringLiteral("Delete 2 notes forever?"));
        VhDialog* dialog = w.dialog();
        ASSERT_NE(dialog, nullptr);
        if (c.enter) {
            // Return goes to the dialog itself rather than to a button, so its own default decides
            // the answer.
            dialog->setFocus();
            QTest::keyClick(dialog, Qt::Key_Return);
            settleUi();
        } else {
            // The other button: confirm for deleting forever, Cancel for the tag.
            click(buttonLabelled(dialog,
                                 c.deleteTag ? QStringLiteral("Cancel") : QStringLiteral("Delete forever")));
        }
        EXPECT_EQ(runTask(std::move(asking)), c.expected) << c.deleteTag << c.enter;
    }
}

// A command may finish after its view has gone. The context must then drop toasts and answer
// questions with "no" instead of touching the deleted widget.
TEST_F(DialogViewsTest, AViewsContextShowsToastsOnlyWhileItsWidgetLives) {
    FakeTime time{1780315200000};
    varnholt::VhToastQueue queue{time};
    Window w;
    auto* place = new QWidget(&w.window);
    auto context = board::WidgetCommandContext::of(place, {queue, nullptr, saver()});
    int undone = 0;
    board::ActionToast toast;
    toast.message = QStringLiteral("<i>2</i> notes moved to the Trash");
    toast.duration = board::kUndoToastDuration;
    toast.actionLabel = QStringLiteral("Undo");
    toast.onAction = [&] { ++undone; };
    context->showToast(toast);
    ASSERT_EQ(queue.toasts().size(), 1u);
    EXPECT_EQ(queue.toasts()[0].message, toast.message);
    EXPECT_EQ(queue.toasts()[0].actionLabel, QStringLiteral("Undo"));
    EXPECT_EQ(queue.toasts()[0].duration, board::kUndoToastDuration);
    // Calls the action directly, as no toast widget is on screen to be clicked.
    queue.toasts()[0].onAction();
    EXPECT_EQ(undone, 1);
    EXPECT_TRUE(context->mounted());

    delete place;
    EXPECT_FALSE(context->mounted());
    context->showToast(toast);
    // Still the first toast: the one sent after the deletion was not queued.
    EXPECT_EQ(queue.toasts().size(), 1u);
    // With no widget to open a dialog on, the task ends with `false`, so nothing is deleted
    // without consent.
    EXPECT_EQ(runTask(context->confirmDeleteForever(QStringLiteral("Delete forever"), QStringLiteral("?"))),
              false);
    // The queued action refers to `undone`, which is destroyed before `queue`, so the toasts are
    // dismissed while both exist.
    queue.dismissAll();
}

// A refused access shows the privacy layer's notice, in the view's language; a granted one shows none.
TEST_F(DialogViewsTest, ARefusedAccessShowsThePrivacyNotice) {
    FakeTime time{1780315200000};
    varnholt::VhToastQueue queue{time};
    platform::MemoryPreferenceStore preferences;
    // The protected mode together with an authenticator scripted as locked out is what makes the
    // check below end in `denied`.
    preferences.write(settings::keys::privacyMode, settings::memberName(settings::PrivacyMode::protected_));
    settings::ScriptedLocalAuth auth(settings::DevAuthOutcome::lockedOut);
    settings::PrivateNotesAccess privacy(settings::SettingsStore(preferences), auth,
                                         settings::ProtectionSystem::windows);
    board::SettingsPrivateNotesAccess access(privacy);
    Window w(QStringLiteral("de"));
    auto context = board::WidgetCommandContext::of(&w.window, {queue, nullptr, saver(), &privacy});

    const PrivateAccess refused = runTask(access.check(QStringLiteral("To make this note public")));
    EXPECT_EQ(refused, PrivateAccess::denied);
    context->showAccessFailure(refused);
    ASSERT_EQ(queue.toasts().size(), 1u);
    EXPECT_EQ(queue.toasts()[0].kind, varnholt::VhToastKind::error);
    EXPECT_EQ(queue.toasts()[0].message,
              privacy.accessFailureText(refused, l10n::AppLocalizations::of(&w.window)).value_or(QString()));
    // Needed beside the comparison above: `value_or` turns a missing text into an empty string,
    // which an empty message would match.
    EXPECT_FALSE(queue.toasts()[0].message.isEmpty());

    context->showAccessFailure(PrivateAccess::granted);
    EXPECT_EQ(queue.toasts().size(), 1u);
    queue.dismissAll();
}

TEST_F(DialogViewsTest, RendersEveryDialogInEachLookAndLanguage) {
    FakeTime time{1780315200000};
    platform::MemoryPreferenceStore preferences;
    settings::SettingsBloc bloc{settings::SettingsStore(preferences), time};
    bloc.add(settings::RecentColorsChanged{
        {QStringLiteral("#FFF3A6"), QStringLiteral("#1E3A5F"), QStringLiteral("#E8B4D8")}});
    settleUi();
    std::vector<QCoro::Task<void>> open;
    // The dialogs return tasks of different result types. Wrapping each in a `Task<void>` that
    // drops the result lets one vector hold them until their windows are gone. The inner lambda
    // takes the task as a parameter, not a capture, so the coroutine frame owns it after the
    // lambda object has died.
    auto keep = [&](auto task) {
        open.push_back([](auto t) -> QCoro::Task<void> { co_await std::move(t); }(std::move(task)));
    };
    renderSheet(QStringLiteral("note-color-dialog"), [&](Window& w, const Shot&) {
        keep(board::chooseNoteColor(&w.window, PostItColor::custom(0xFF1E3A5Fu), &bloc));
    });
    // Without a bloc there are no recents to offer, so this picture shows the dialog's other
    // layout.
    renderSheet(QStringLiteral("note-color-dialog-empty"), [&](Window& w, const Shot&) {
        keep(board::chooseNoteColor(&w.window, PostItColor::named(NoteColor::yellow), nullptr));
    });
    renderSheet(QStringLiteral("note-tags-dialog"), [&](Window& w, const Shot&) {
        // Set again for each shot, because each shot uses up one answer. The failure puts the
        // error text into the picture.
        answers = {std::nullopt};
        keep(board::showNoteTagsDialog(
            &w.window,
            {{card(1, {10}), card(2, {10, 11}), card(3, {})},
             {tag(10, QStringLiteral("Reisen 旅行")), tag(11, QStringLiteral("<b>Work</b> & &play")),
              tag(12,
                  QStringLiteral("A rather long tag name that has to wrap or be cut somewhere on the row"))},
             creator()}));
        auto* view = w.dialog()->findChild<board::NoteTagsDialogView*>();
        typeInto(view->nameField()->lineEdit(), QStringLiteral("Garten"));
        click(view->createButton());
        EXPECT_TRUE(view->nameField()->errorText().has_value());
    });
    renderSheet(QStringLiteral("tag-name-dialog"), [&](Window& w, const Shot&) {
        answers = {SaveTagResult{SaveTagStatus::nameTaken, std::nullopt}};
        keep(board::showTagNameDialog(&w.window, tag(5, QStringLiteral("Reisen")), saver()));
        // Chosen by position, because the label changes with the language. The refusal queued
        // above then shows its message in the picture.
        click(w.dialog()->actionButtons().back());
    });
    renderSheet(QStringLiteral("delete-forever-confirmation"), [&](Window& w, const Shot&) {
        const auto& texts = l10n::AppLocalizations::of(&w.window);
        keep(board::showDeleteForeverConfirmation(&w.window, texts.deleteForever(),
                                                  texts.deleteNotesForeverTitle(3)));
    });
    renderSheet(QStringLiteral("delete-tag-confirmation"), [&](Window& w, const Shot&) {
        const auto& texts = l10n::AppLocalizations::of(&w.window);
        // The tag name contains markup so that the picture reveals whether the title treats it as
        // plain text.
        keep(board::showDeleteTagConfirmation(&w.window,
                                              texts.deleteTagConfirmTitle(QStringLiteral("<i>Reisen</i>")),
                                              texts.deleteTagConfirmMessage(3)));
    });
    // The windows are gone: every dialog was dismissed with them.
    for (auto& task : open) runTask(std::move(task));
}

// ---- the editor's tags field, over the real store ----

class EditorTagsFieldTest : public ActionsTest {
  protected:
    // Unlike the scripted creator of the dialog tests, this one saves through the store, so its
    // tags are there for later reads.
    TagCreator creator() {
        return [this](QString name) {
            return saveTag.call(data::SaveTagRequest{std::move(name), std::nullopt});
        };
    }
    std::vector<Tag> allTags() { return runTask(listTags.call()).tags; }
    // One string per entry, with "*" after the highlighted one, so a single comparison covers
    // order, content and highlight.
    static QStringList labels(board::EditorTagsField* field) {
        QStringList out;
        for (auto* entry : field->entries())
            out << entry->label() + (entry->highlighted() ? QStringLiteral("*") : "");
        return out;
    }
    // Keys go to the query field even when they move the highlight, as focus stays there. Draining
    // afterwards lets a store call started by the key finish.
    void key(board::EditorTagsField* field, Qt::Key k) {
        QTest::keyClick(field->queryField()->lineEdit(), k);
        drain();
    }
    // Replaces the whole query rather than adding to it.
    void type(board::EditorTagsField* field, const QString& text) {
        field->queryField()->lineEdit()->selectAll();
        typeInto(field->queryField()->lineEdit(), text);
        drain();
    }
    // The picker in its popover below `anchor`, as the editor's Tags button opens it.
    QCoro::Task<void> showPicker(QWidget* context, QRect anchor) {
        // The tags are read once, when the popover is requested, and moved into the builder.
        auto showing = varnholt::showAnchoredPopover(
            context, anchor,
            [this, context, tags = allTags()](const brisquel::BqRoute&) -> QWidget* {
                return board::makeEditorTagsField(*editor, tags, creator(), context);
            },
            l10n::AppLocalizations::of(context).tagsEllipsis(), board::kEditorTagsPopoverWidth);
        // Stays suspended until the popover is closed, so a test has to dismiss it before running
        // the returned task.
        co_await std::move(showing);
    }
};

// Covers one session in the picker: moving the highlight, checking an existing tag and creating a
// new one.
TEST_F(EditorTagsFieldTest, ArrowsWrapTypingFiltersAndEnterCreatesAndChecksTheTag) {
    addTag(QStringLiteral("cafe"));
    addTag(QStringLiteral("Work"));
    const qint64 note = addNote(QStringLiteral("n"));
    start();
    openNote(note);
    Window w;
    auto showing = showPicker(&w.window, QRect(10, 10, 80, 24));
    settle();
    auto* field = w.window.window()->findChild<board::EditorTagsField*>();
    ASSERT_NE(field, nullptr);
    EXPECT_GE(field->width(), board::kEditorTagsPopoverWidth - 4);  // inside the popover's border
    EXPECT_EQ(labels(field), (QStringList{QStringLiteral("cafe*"), QStringLiteral("Work")}));
    // Two tags, so two steps down go from cafe to Work and round to cafe again; one step up from
    // the first entry then reaches Work, the last.
    key(field, Qt::Key_Down);
    key(field, Qt::Key_Down);
    EXPECT_EQ(labels(field), (QStringList{QStringLiteral("cafe*"), QStringLiteral("Work")}));
    key(field, Qt::Key_Up);
    EXPECT_EQ(labels(field), (QStringList{QStringLiteral("cafe"), QStringLiteral("Work*")}));

    // Accents and capitals fold: the existing tag, and no create entry.
    type(field, QStringLiteral("Café"));
    EXPECT_EQ(labels(field), QStringList{QStringLiteral("cafe*")});
    key(field, Qt::Key_Return);
    // Return checked the existing tag on the note instead of creating a second one.
    EXPECT_EQ(editor->tagIds().size(), 1u);
    EXPECT_EQ(field->entries()[0]->checked(), true);

    // The surrounding spaces are trimmed for the create entry, which is the sole entry because no
    // tag matches.
    type(field, QStringLiteral(" Garden "));
    EXPECT_EQ(labels(field), QStringList{QStringLiteral("Create “Garden”*")});
    key(field, Qt::Key_Return);
    EXPECT_EQ(editor->tagIds().size(), 2u);
    EXPECT_EQ(field->queryField()->controller().text(), QString());
    // The query is cleared, so the full list is back with the highlight on its first entry. Garden
    // stands between cafe and Work, which means that case is ignored: by character code both
    // capitals would come before "cafe".
    EXPECT_EQ(labels(field),
              (QStringList{QStringLiteral("cafe*"), QStringLiteral("Garden"), QStringLiteral("Work")}));
    EXPECT_EQ(field->entries()[1]->checked(), true);
    EXPECT_EQ(field->entries()[2]->checked(), false);
    // Closes the popover, which lets the suspended `showPicker` task end on the next line.
    brisquel::BqOverlayHost::of(&w.window).topModal().dismiss();
    runTask(std::move(showing));
}

TEST_F(EditorTagsFieldTest, RendersInEachLookAndLanguage) {
    const qint64 cafe = addTag(QStringLiteral("cafe"));
    addTag(QStringLiteral("Reisen 旅行"));
    addTag(QStringLiteral("A rather long tag name that is cut at the end of its row"));
    const qint64 note = addNote(QStringLiteral("n"));
    start();
    openNote(note);
    // Puts one tag on the note so that the pictures show checked and unchecked entries together.
    run(editor->updateAttributes(EditorAttributeChange{.tagIds = std::vector<qint64>{cafe}}));
    std::vector<QCoro::Task<void>> open;
    renderSheet(QStringLiteral("editor-tags-field"),
                [&](Window& w, const Shot&) {
                    open.push_back(showPicker(&w.window, QRect(40, 20, 120, 28)));
                    // The popover must be built before the field can be found in the window.
                    drain();
                    auto* field = w.window.window()->findChild<board::EditorTagsField*>();
                    // The letter "e" occurs in all three names, so the list stays long while the
                    // picture shows a query and a moved highlight.
                    type(field, QStringLiteral("e"));
                    key(field, Qt::Key_Down);
                },
                {420, 360});
    renderSheet(QStringLiteral("editor-tags-field-create"),
                [&](Window& w, const Shot&) {
                    open.push_back(showPicker(&w.window, QRect(40, 20, 120, 28)));
                    drain();
                    // No tag matches this text, so the picture shows the create entry.
                    type(w.window.window()->findChild<board::EditorTagsField*>(), QStringLiteral("Garten"));
                },
                {420, 360});
    for (auto& task : open) runTask(std::move(task));
}

// Places the field straight on the window, without a popover, and gives it a model with no tags
// and a creator that fails.
TEST_F(EditorTagsFieldTest, AnEmptyListSaysWhyAndAFailedCreationSaysItFailed) {
    const qint64 note = addNote(QStringLiteral("n"));
    start();
    Window w;
    openNote(note);
    auto model = std::make_shared<board::EditorTagsModel>(*editor, std::vector<Tag>{},
                                                          [](QString) -> QCoro::Task<data::SaveTagResult> {
                                                              // The unreachable `co_return` after the throw is
                                                              // what makes the lambda a coroutine. Without it the
                                                              // exception would leave the call itself instead of
                                                              // the awaited task.
                                                              throw std::runtime_error("disk");
                                                              co_return data::SaveTagResult{};
                                                          });
    auto* field = new board::EditorTagsField(model, en(), &w.window);
    field->show();
    settle();
    EXPECT_TRUE(field->emptyLine()->isVisible());
    EXPECT_EQ(field->emptyLine()->text(), en().noTagsYetTypeName());
    type(field, QStringLiteral("Garden"));
    // Typing a name brings up the create entry, so the line about an empty list gives way.
    EXPECT_FALSE(field->emptyLine()->isVisible());
    key(field, Qt::Key_Return);
    EXPECT_TRUE(loggedLine(QStringLiteral("editor: falha ao criar a etiqueta: ")));
    EXPECT_EQ(field->queryField()->errorText(), en().tagSaveFailed());
    // After the failure the model must accept another attempt, and the note must not have gained a
    // tag.
    EXPECT_FALSE(model->busy());
    EXPECT_TRUE(editor->tagIds().empty());
    // Left to the window, the field would be deleted after the local `model` had been released, so
    // it is deleted here first.
    delete field;
}

}  // namespace
}  // namespace pebbla::test
