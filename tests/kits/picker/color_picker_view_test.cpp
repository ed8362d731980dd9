/*
 * Drives the colour picker and the colour chooser as a user would, with QTest keys, mouse clicks
 * and accessibility actions, and checks what they show and what they report to their owner. Each
 * test builds a fixture that puts one widget in a shown, active window and records the owner's
 * callbacks in vectors, so both the content and the number of reports can be compared. Child
 * widgets are reached by object name, which makes those keys part of what is tested. The picker
 * fixture runs on fake time: a long press or a closing sheet moves on when a test advances the
 * clock, and pumpEvents then delivers what is queued.
 */
#include "kits/brisquel/controls/bq_controls.h"
#include "kits/brisquel/controls/bq_text_field.h"
#include "kits/brisquel/overlays/bq_overlay.h"
#include "kits/brisquel/overlays/bq_sheets.h"
#include "kits/brisquel/picker/bq_color_chooser.h"
#include "kits/brisquel/picker/bq_color_picker.h"
#include "kits/brisquel/picker/bq_color_swatch.h"
#include "kits/brisquel/scope/bq_motion.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "l10n/brisquel_localizations.h"
#include "l10n/localization_scope.h"
#include "tests/support/fake_time.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace pebbla::brisquel;
using pebbla::test::FakeTime;
using pebbla::test::pumpEvents;

namespace {

// The text must parse as a colour, because the optional result is dereferenced without a check.
BqColor hex(const char* text) {
    return *BqColor::fromHexText(QString::fromLatin1(text));
}

// Adds a fixed step to a start value, so no two results are equal: #200000, #200811, #201022 and
// so on. With the counts used here they all begin with #20, so they never match the other colours
// in these tests.
std::vector<BqColor> distinctColors(int count) {
    std::vector<BqColor> out;
    for (int i = 0; i < count; ++i)
        out.push_back(BqColor::fromRgb24(0x200000u + static_cast<quint32>(i) * 0x000811u));
    return out;
}

// Searches the whole tree below root by object name. A miss records a failure but does not stop
// the test, so null is still returned and a caller that uses the result directly would crash after
// the message.
template <typename T>
T* find(QWidget* root, const QString& key) {
    T* w = root->findChild<T*>(key);
    EXPECT_NE(w, nullptr) << key.toStdString();
    return w;
}

// The key names the surrounding text field; focus and typed keys have to go to the line edit
// inside it.
QLineEdit* inputOf(QWidget* root, const QString& key) {
    return find<BqTextField>(root, key)->input();
}

// A window holding one picker, with the owner's callbacks recorded.
struct PickerFixture {
    // Declared before the window so that it is destroyed after it, since the window's scope is
    // given a pointer to this clock.
    FakeTime time;
    QWidget window;
    // Owned by the window as its child. A test that deletes it early sets this to null, and the
    // window then has nothing left to delete.
    BqColorPicker* picker = nullptr;
    std::vector<QString> colors;
    std::vector<std::vector<BqColor>> favoriteReports;

    explicit PickerFixture(const char* initial = "#3366CC", std::vector<BqColor> favorites = {}) {
        // Set before the picker is built, so that the picker is under the fake clock from its
        // construction on.
        BqScopeProvider::on(&window).setTime(&time);
        BqColorPicker::Config config;
        config.initialColor = hex(initial);
        config.favorites = std::move(favorites);
        // Keeps the hex text of each reported colour in order and drops the second argument, which
        // these tests do not compare.
        config.onColorChanged = [this](const BqColor& c, const std::optional<QString>&) {
            colors.push_back(c.hexText());
        };
        config.onFavoritesChanged = [this](const std::vector<BqColor>& f) { favoriteReports.push_back(f); };
        picker = new BqColorPicker(config, &window);
        // No layout is installed here, so resizing the window would not resize the picker; both
        // get their size by hand.
        window.resize(420, 760);
        picker->resize(420, 760);
        window.show();
        // hasFocus() is true just for a widget in the active window, so the focus checks depend on
        // this call.
        QApplication::setActiveWindow(&window);
        pumpEvents();
    }

    // Looks the label up on each call, so a test can compare the text before and after a change.
    QString caption() { return find<QLabel>(picker, QStringLiteral("bq-color-picker-caption"))->text(); }
    BqIconButton* addButton() { return find<BqIconButton>(picker, QStringLiteral("bq-color-picker-save")); }
};

// The steps build on one another: each types after what the step before left in the field, so
// their order matters.
TEST(ColorPickerView, HexFieldKeepsTypingAndSetsParsedColours) {
    PickerFixture f("#112233");
    QLineEdit* field = inputOf(f.picker, QStringLiteral("bq-color-picker-hex"));
    EXPECT_EQ(field->text(), QStringLiteral("#112233"));
    // With the whole text selected, the first key replaces #112233 instead of being added to a
    // field that is already full.
    field->setFocus(Qt::TabFocusReason);
    field->selectAll();

    // The last two members are what the field and the picker hold after the keys. They differ
    // while the typed text is short or incomplete.
    struct Step {
        const char* keys;
        const char* fieldText;
        const char* color;
    };
    const Step steps[] = {
        {"#abc", "#abc", "#AABBCC"},  // three digits are doubled; the field keeps what was typed
        {"d", "#abcd", "#AABBCC"},    // four digits set nothing
        {"ef", "#abcdef", "#ABCDEF"},
        {"0", "#abcdef", "#ABCDEF"},  // an eighth character cannot be typed
    };
    for (const auto& s : steps) {
        QTest::keyClicks(field, QString::fromLatin1(s.keys));
        pumpEvents();
        EXPECT_EQ(field->text(), QString::fromLatin1(s.fieldText)) << s.keys;
        EXPECT_EQ(f.picker->color().hexText(), QString::fromLatin1(s.color)) << s.keys;
    }
    // Characters outside the hex alphabet are dropped.
    field->clear();
    // The field was emptied first because at seven characters it takes no more keys. Here z, y and
    // x are dropped, which leaves #123, and doubling its digits gives #112233.
    QTest::keyClicks(field, QStringLiteral("#1z2y3x"));
    pumpEvents();
    EXPECT_EQ(field->text(), QStringLiteral("#123"));
    EXPECT_EQ(f.picker->color().hexText(), QStringLiteral("#112233"));

    // Finishing the edit rewrites the field canonically.
    QTest::keyClick(field, Qt::Key_Return);
    // The colour was already #112233 before Return, so this step changes just the text, from #123
    // to the full form.
    pumpEvents();
    EXPECT_EQ(field->text(), QStringLiteral("#112233"));
}

TEST(ColorPickerView, UnfocusedFieldsFollowTheColour) {
    PickerFixture f("#112233");
    // The channel fields show decimal values in this format: 0x11 is 17 and 0x22 is 34.
    f.picker->selectFormat(BqColorPickerFormat::rgb);
    pumpEvents();
    QLineEdit* red = inputOf(f.picker, QStringLiteral("bq-color-picker-channel-0"));
    QLineEdit* green = inputOf(f.picker, QStringLiteral("bq-color-picker-channel-1"));
    EXPECT_EQ(red->text(), QStringLiteral("17"));
    EXPECT_EQ(green->text(), QStringLiteral("34"));

    red->setFocus(Qt::TabFocusReason);
    red->selectAll();
    // 255 replaces the selected 17 and becomes FF, while green and blue keep 22 and 33.
    QTest::keyClicks(red, QStringLiteral("255"));
    pumpEvents();
    EXPECT_EQ(f.picker->color().hexText(), QStringLiteral("#FF2233"));

    // A colour set from elsewhere rewrites the other fields but not the one being typed in.
    red->setText(QStringLiteral("25"));
    // Red is now 0 in the colour, yet the focused field must keep its 25. Green follows at once,
    // 0x80 being 128, with no events pumped before the checks.
    f.picker->setColor(hex("#0080FF"));
    EXPECT_EQ(red->text(), QStringLiteral("25"));
    EXPECT_EQ(green->text(), QStringLiteral("128"));

    // Switching format takes the focus away and rewrites every field.
    f.picker->selectFormat(BqColorPickerFormat::hsb);
    pumpEvents();
    // The channel keys are the same in each format, so the fields are looked up again. For #0080FF
    // the hue is 60 * (4 - 128/255), about 209.9, shown as 210; the smallest channel is 0 and the
    // largest 255, so saturation and brightness are both 100.
    EXPECT_EQ(inputOf(f.picker, QStringLiteral("bq-color-picker-channel-0"))->text(), QStringLiteral("210"));
    EXPECT_EQ(inputOf(f.picker, QStringLiteral("bq-color-picker-channel-1"))->text(), QStringLiteral("100"));
    EXPECT_EQ(inputOf(f.picker, QStringLiteral("bq-color-picker-channel-2"))->text(), QStringLiteral("100"));
    // The 25 left in the red field must not be taken as input when the focus goes. That would have
    // reported #1980FF last.
    EXPECT_EQ(f.colors.back(), QStringLiteral("#0080FF"));
}

TEST(ColorPickerView, AreaAndHueFollowThePointer) {
    PickerFixture f("#FF0000");
    auto* area = find<BqSaturationValueArea>(f.picker, QStringLiteral("bq-color-picker-area"));
    auto* hue = find<BqHueSlider>(f.picker, QStringLiteral("bq-color-picker-hue"));
    // Saturation runs across and brightness falls downwards, so 1 - 100/200 = 0.5 at this point of
    // a 200 px high area. Halving the width in whole pixels can miss the exact middle, hence the
    // wider tolerance for saturation.
    QTest::mouseClick(area, Qt::LeftButton, {}, QPoint(area->width() / 2, 100));
    EXPECT_NEAR(f.picker->model().hsv().saturation, 0.5, 0.01);
    EXPECT_NEAR(f.picker->model().hsv().value, 0.5, 0.001);
    // This point is one pixel past the last column. The hue stops at 359.9, since 360 would be the
    // same red as 0.
    QTest::mouseClick(hue, Qt::LeftButton, {}, QPoint(hue->width(), 16));
    EXPECT_NEAR(f.picker->model().hsv().hue, 359.9, 1e-9);

    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(area);
    EXPECT_EQ(a->role(), QAccessible::Slider);
    EXPECT_EQ(a->text(QAccessible::Name), QStringLiteral("Saturation and brightness"));
    EXPECT_EQ(a->text(QAccessible::Value), QStringLiteral("Saturation 50%, brightness 50%"));
    // One step up changes brightness by five points and leaves saturation alone.
    a->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(a->text(QAccessible::Value), QStringLiteral("Saturation 50%, brightness 55%"));
    QAccessibleInterface* h = QAccessible::queryAccessibleInterface(hue);
    // The hue does not stop at its upper end here but goes round: 359.9 + 5 = 364.9, which is 4.9
    // on the circle and is spoken as 5.
    h->actionInterface()->doAction(QAccessibleActionInterface::increaseAction());
    EXPECT_EQ(h->text(QAccessible::Value), QStringLiteral("5 degrees"));
}

TEST(ColorPickerView, AddButtonAndCaptionAtTheLimit) {
    // Fifteen favourites leave room for exactly one more, and white is not among them, so the add
    // button starts enabled.
    PickerFixture f("#FFFFFF", distinctColors(15));
    EXPECT_EQ(f.caption(), QStringLiteral("Tap a favorite color to use it. Press and hold to remove."));
    EXPECT_TRUE(f.addButton()->isEnabled());

    QTest::mouseClick(f.addButton(), Qt::LeftButton);
    ASSERT_EQ(f.favoriteReports.size(), 1u);
    // The report carries the whole new list, with the added colour at the front.
    EXPECT_EQ(f.favoriteReports[0].size(), 16u);
    EXPECT_EQ(f.favoriteReports[0].front(), hex("#FFFFFF"));
    EXPECT_EQ(f.caption(),
              QStringLiteral(
                  "You can have up to 16 favorite colors. Press and hold one to remove it and make room."));
    // Two things hold the button back at this point: the row is full and white is already in it.
    // The change of colour below leaves the full row as the sole cause.
    EXPECT_FALSE(f.addButton()->isEnabled());

    // A different colour cannot be added either while the row is full.
    f.picker->setColor(hex("#000001"));
    EXPECT_FALSE(f.addButton()->isEnabled());

    // A confirmed removal makes room again.
    f.picker->setRemovalConfirmer(
        [](BqColorPicker&, const QString&) -> QCoro::Task<bool> { co_return true; });
    // The confirmer set above stands in for the sheet and answers yes, so it has to be in place
    // before the request. The answer comes from a coroutine, and events are pumped before the
    // result is read.
    f.picker->requestRemoval(QStringLiteral("#FFFFFF"));
    pumpEvents();
    EXPECT_EQ(f.picker->favorites().size(), 15u);
    // The current colour is still #000001, which is not a favourite, so one free place is enough
    // to enable the button.
    EXPECT_TRUE(f.addButton()->isEnabled());
    EXPECT_EQ(f.caption(), QStringLiteral("Tap a favorite color to use it. Press and hold to remove."));
}

TEST(ColorPickerView, EmptyFavouritesShowTheEmptyHint) {
    PickerFixture f("#123456");
    EXPECT_EQ(f.caption(),
              QStringLiteral("Tap + to add the current color to your favorites and use it again later."));
    EXPECT_FALSE(f.picker->findChild<BqFavoriteSwatchList*>()->isVisibleTo(f.picker));
    // No events are pumped after the key, so the row must appear within the key press itself. The
    // button then goes off although 15 places are free, because #123456 is now a favourite.
    QTest::keyClick(f.addButton(), Qt::Key_Space);
    EXPECT_TRUE(f.picker->findChild<BqFavoriteSwatchList*>()->isVisibleTo(f.picker));
    EXPECT_FALSE(f.addButton()->isEnabled());
}

TEST(ColorPickerView, SectionsStackWithTheirGaps) {
    PickerFixture f("#3366CC", distinctColors(3));
    // Maps each box to the picker's own coordinates, so widgets with different parents can be
    // compared.
    auto box = [&](const char* key) {
        QWidget* w = find<QWidget>(f.picker, QString::fromLatin1(key));
        return QRect(w->mapTo(f.picker, QPoint(0, 0)), w->size());
    };
    struct Gap {
        const char* upper;
        const char* lower;
        int pixels;
    };
    const Gap gaps[] = {
        {"bq-color-picker-preview", "bq-color-picker-area", 12},
        {"bq-color-picker-area", "bq-color-picker-hue", 8},
        {"bq-color-picker-hue", "bq-color-picker-formats", 12},
        {"bq-color-picker-formats", "bq-color-picker-hex", 8},
        {"bq-color-picker-hex", "bq-color-picker-favorites-header", 16},
        // The favourites row follows its caption directly.
        {"bq-color-picker-caption", "bq-color-picker-favorites", 0},
    };
    for (const Gap& g : gaps) {
        // QRect::bottom() is top + height - 1, hence the + 1. A box at 0 that is 50 high has its
        // bottom at 49, so a lower box at 62 gives 62 - 50 = 12.
        EXPECT_EQ(box(g.lower).top() - (box(g.upper).bottom() + 1), g.pixels) << g.upper << " -> " << g.lower;
    }
}

TEST(ColorPickerView, FavouriteSelectedByPointerAndKeyboard) {
    // Black is not a favourite, so neither swatch starts out marked.
    PickerFixture f("#000000", {hex("#112233"), hex("#445566")});
    auto* first = find<BqColorSwatch>(f.picker, QStringLiteral("bq-color-picker-favorite-#112233"));
    auto* second = find<BqColorSwatch>(f.picker, QStringLiteral("bq-color-picker-favorite-#445566"));

    QTest::mouseClick(first, Qt::LeftButton, {}, QPoint(18, 18));
    EXPECT_EQ(f.picker->color().hexText(), QStringLiteral("#112233"));
    EXPECT_TRUE(first->isSelected());
    EXPECT_FALSE(second->isSelected());

    first->setFocus(Qt::TabFocusReason);
    // The arrow just moves the focus; the colour changes when Space is pressed on the second
    // swatch.
    QTest::keyClick(first, Qt::Key_Right);
    ASSERT_TRUE(second->hasFocus());
    QTest::keyClick(second, Qt::Key_Space);
    EXPECT_EQ(f.picker->color().hexText(), QStringLiteral("#445566"));
    EXPECT_TRUE(second->isSelected());
    EXPECT_FALSE(first->isSelected());
    // Exactly two reports: the arrow key must not add one.
    EXPECT_EQ(f.colors, (std::vector<QString>{QStringLiteral("#112233"), QStringLiteral("#445566")}));
}

// The long press asks through the kit's confirmation sheet; only its confirm tile removes.
TEST(ColorPickerView, LongPressRemovalGoesThroughTheSheet) {
    // One picker serves all three cases. The two refusals come first because the confirmed case
    // removes the swatch that the cases press.
    PickerFixture f("#000000", {hex("#112233"), hex("#445566")});
    struct Case {
        const char* answer;  // key of the tile pressed, or "escape"
        size_t remaining;
    };
    const Case cases[] = {
        {"app-confirm-bottom-sheet-keep", 2},
        {"escape", 2},
        {"app-confirm-bottom-sheet-confirm", 1},
    };
    for (const auto& c : cases) {
        auto* swatch = find<BqColorSwatch>(f.picker, QStringLiteral("bq-color-picker-favorite-#445566"));
        QTest::mousePress(swatch, Qt::LeftButton, {}, QPoint(18, 18));
        // Holds the press past the long press time without really waiting. The question is open
        // once the events have run.
        f.time.advance(600ms);
        QTest::mouseRelease(swatch, Qt::LeftButton, {}, QPoint(18, 18));
        pumpEvents();
        // The overlay host is found from the window, not from the picker.
        BqOverlayHost* host = BqOverlayHost::find(&f.window);
        ASSERT_NE(host, nullptr);
        ASSERT_TRUE(host->topModal()) << c.answer;
        auto* sheet = qobject_cast<BqConfirmSheet*>(host->topModal().content());
        // The sheet may be the modal's content itself or sit somewhere inside it, so both are
        // tried.
        if (!sheet) sheet = host->topModal().content()->findChild<BqConfirmSheet*>();
        ASSERT_NE(sheet, nullptr) << c.answer;
        QStringList texts;
        for (QLabel* label : sheet->findChildren<QLabel*>()) texts << label->text();
        EXPECT_TRUE(texts.contains(QStringLiteral("Remove from favorites?")))
            << texts.join(u'|').toStdString();
        EXPECT_TRUE(texts.contains(QStringLiteral(
            "The color #445566 leaves your favorites. Anything already using it stays the same.")));
        if (std::string(c.answer) == "escape") {
            // Escape is sent to a tile inside the sheet and must count as a refusal, like the keep
            // tile.
            QTest::keyClick(sheet->keepTile(), Qt::Key_Escape);
        } else {
            QTest::mouseClick(sheet->findChild<BqOptionTile*>(QString::fromLatin1(c.answer)), Qt::LeftButton);
        }
        // Gives the sheet time to close. The host has to be empty again before the next round,
        // which takes its top modal for the new question.
        f.time.advance(1s);
        pumpEvents();
        EXPECT_EQ(f.picker->favorites().size(), c.remaining) << c.answer;
        EXPECT_FALSE(host->topModal()) << c.answer;
    }
    EXPECT_EQ(f.picker->favorites().front(), hex("#112233"));
    // One report for three questions: the refused ones must not call the owner.
    ASSERT_EQ(f.favoriteReports.size(), 1u);
}

// A picker closed while its question is open takes no answer.
TEST(ColorPickerView, AnswerAfterThePickerWentIsIgnored) {
    // The order is the point: ask, delete the picker, then press confirm. The sheet pointer is
    // used after the deletion, so the sheet must not depend on the picker's lifetime.
    PickerFixture f("#000000", {hex("#112233")});
    f.picker->requestRemoval(QStringLiteral("#112233"));
    pumpEvents();
    BqOverlayHost* host = BqOverlayHost::find(&f.window);
    ASSERT_TRUE(host && host->topModal());
    auto* sheet = host->topModal().content()->findChild<BqConfirmSheet*>();
    if (!sheet) sheet = qobject_cast<BqConfirmSheet*>(host->topModal().content());
    ASSERT_NE(sheet, nullptr);
    delete f.picker;
    f.picker = nullptr;
    QTest::mouseClick(sheet->confirmTile(), Qt::LeftButton);
    f.time.advance(1s);
    pumpEvents();
    // The fixture with its vector is still alive, so a late report would be recorded here and
    // seen.
    EXPECT_TRUE(f.favoriteReports.empty());
}

TEST(ColorPickerView, OwnerFavouritesAreTakenAgain) {
    PickerFixture f("#112233", {hex("#112233")});
    // The button starts off because the current colour is the one favourite.
    EXPECT_FALSE(f.addButton()->isEnabled());
    std::vector<BqColor> synced = distinctColors(20);
    f.picker->setFavorites(synced);
    // Of the owner's 20 colours 16 are kept. The button now stays off for another reason: #112233
    // is no longer in the row, but the row is full.
    EXPECT_EQ(f.picker->favorites().size(), 16u);
    EXPECT_FALSE(f.addButton()->isEnabled());
    // A list that comes from the owner is not reported back, so an owner that passes reports on to
    // setFavorites does not go round in a loop.
    EXPECT_TRUE(f.favoriteReports.empty());
}

// A language change reaches every text the picker shows or speaks.
TEST(ColorPickerView, TakesTheWindowsLanguage) {
    PickerFixture f("#000000", {hex("#112233")});
    // Installed after the picker was built, so texts that were already set have to be replaced.
    pebbla::l10n::LocalizationScope::install(&f.window, pebbla::l10n::AppLocale(QStringLiteral("de")));
    pumpEvents();
    EXPECT_EQ(f.caption(),
              QStringLiteral("Tippe auf eine Favoritenfarbe, um sie zu verwenden. Halte sie gedrückt, "
                             "um sie zu entfernen."));
    auto* row = f.picker->findChild<BqFavoriteSwatchList*>();
    EXPECT_EQ(row->accessibleName(),
              pebbla::l10n::BrisquelLocalizations::forLocale(pebbla::l10n::CatalogueLocale::de)
                  .favoriteColorsRowLabel());
    // Without this, the check above would also pass if the German catalogue held the English words
    // and nothing had changed.
    EXPECT_NE(row->accessibleName(), QStringLiteral("Favorite colors"));
}

// ---- chooser ----------------------------------------------------------------------------------

struct ChooserFixture {
    QWidget window;
    BqColorChooser* chooser = nullptr;
    // The three callbacks write into one list, so their order relative to each other can be
    // checked too.
    std::vector<QString> events;

    ChooserFixture(std::optional<BqColor> selected, std::vector<BqColor> recents,
                   std::vector<BqColor> favorites) {
        BqColorChooser::Config config;
        config.selected = selected;
        config.recents = std::move(recents);
        config.favorites = std::move(favorites);
        config.onColorChosen = [this](const BqColor& c) { events.push_back(c.hexText()); };
        config.onNoColor = [this] { events.push_back(QStringLiteral("none")); };
        config.onMoreColors = [this] { events.push_back(QStringLiteral("more")); };
        chooser = new BqColorChooser(config, &window);
        window.resize(400, 300);
        chooser->resize(400, 300);
        window.show();
        QApplication::setActiveWindow(&window);
    }
};

TEST(ColorChooserView, SwatchesByPointerAndKeyboard) {
    // The selected colour is also a recent one, so its mark is expected on that recent swatch.
    ChooserFixture f(hex("#445566"), {hex("#112233"), hex("#445566")}, {hex("#AABBCC")});
    auto* none = f.chooser->swatch(QStringLiteral("bq-color-chooser-none"));
    auto* recent = f.chooser->swatch(QStringLiteral("bq-color-chooser-recent-#112233"));
    auto* selected = f.chooser->swatch(QStringLiteral("bq-color-chooser-recent-#445566"));
    auto* favorite = f.chooser->swatch(QStringLiteral("bq-color-chooser-favorite-#AABBCC"));
    auto* more = f.chooser->swatch(QStringLiteral("bq-color-chooser-more"));
    // swatch() gives null for a key that is not there, so this must stop the test before the
    // pointers are used.
    ASSERT_TRUE(none && recent && selected && favorite && more);
    EXPECT_TRUE(selected->isSelected());
    EXPECT_FALSE(none->isSelected());

    QTest::mouseClick(recent, Qt::LeftButton, {}, QPoint(18, 18));
    QTest::mouseClick(none, Qt::LeftButton, {}, QPoint(18, 18));
    favorite->setFocus(Qt::TabFocusReason);
    QTest::keyClick(favorite, Qt::Key_Return);
    // The arrow leaves the favourites and lands on the swatch for more colours. It adds no event,
    // as the list below shows.
    QTest::keyClick(favorite, Qt::Key_Right);
    ASSERT_TRUE(more->hasFocus());
    QTest::keyClick(more, Qt::Key_Space);
    EXPECT_EQ(f.events, (std::vector<QString>{QStringLiteral("#112233"), QStringLiteral("none"),
                                              QStringLiteral("#AABBCC"), QStringLiteral("more")}));

    // The owner's new selection moves the marks without rebuilding the swatches.
    f.chooser->setSelected(std::nullopt);
    // Both pointers were fetched before the change, so they are valid here just because the
    // swatches are kept. An empty selection marks the swatch for no colour.
    EXPECT_TRUE(none->isSelected());
    EXPECT_FALSE(selected->isSelected());
    EXPECT_EQ(QAccessible::queryAccessibleInterface(more)->text(QAccessible::Name),
              QStringLiteral("More colors"));
}

TEST(ColorChooserView, WithNoColoursItIsOneTile) {
    ChooserFixture f(std::nullopt, {}, {});
    auto* tile = find<BqOptionTile>(f.chooser, QStringLiteral("bq-color-chooser-choose"));
    EXPECT_EQ(tile->label(), QStringLiteral("Choose color"));
    QTest::mouseClick(tile, Qt::LeftButton);
    // The tile reports the same event as the swatch for more colours.
    EXPECT_EQ(f.events, (std::vector<QString>{QStringLiteral("more")}));
    EXPECT_EQ(f.chooser->swatch(QStringLiteral("bq-color-chooser-none")), nullptr);

    // One colour is enough to bring the swatches, including those for no colour and more colours.
    f.chooser->setColors({}, {hex("#AABBCC")});
    EXPECT_NE(f.chooser->swatch(QStringLiteral("bq-color-chooser-none")), nullptr);
    EXPECT_NE(f.chooser->swatch(QStringLiteral("bq-color-chooser-more")), nullptr);
}

}  // namespace
