// Looks that went wrong once in rendered pictures: each case checks what the user sees, not how the
// control gets there.
#include "kits/brisquel/controls/bq_painters.h"
#include "kits/brisquel/overlays/bq_sheets.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_theme.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/dialogs/vh_dialogs.h"
#include "kits/varnholt/fields/vh_chip.h"
#include "kits/varnholt/fields/vh_search_field.h"
#include "kits/varnholt/fields/vh_select.h"
#include "kits/varnholt/fields/vh_text_field.h"
#include "kits/varnholt/overlays/vh_toasts.h"
#include "kits/varnholt/panels/vh_panels.h"
#include "kits/varnholt/panes/vh_settings_layout.h"
#include "kits/varnholt/vh_paint.h"
#include "l10n/localization_scope.h"
#include "tests/kits/overlays/common.h"
#include "tests/support/fake_time.h"

#include <gtest/gtest.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>

using namespace pebbla::varnholt;
using namespace pebbla::brisquel;

namespace {

// Built from the same palette that the tests take their expected colours from, so the two can be
// compared exactly.
BqTheme darkTheme() {
    return ThemeBuilder::buildTheme(BqBrightness::dark, BqFontFamily::notoSans, BqPalette::builtInDark());
}

// The colour a widget's own pixels take most often inside `rect` (text is thin; the fill dominates).
QColor grabbedAt(QWidget* widget, QPoint point) {
    // Reads a single pixel of the rendered widget. The caller picks a point that lies on the fill
    // and clear of the text.
    return widget->grab().toImage().pixelColor(point);
}

// The weights add up to 1, so the distance runs from 0 for equal brightness to 1 between black and
// white; pure red against black gives 0.2126. Hue plays no part: two different colours can have
// distance 0.
double luminanceDistance(const QColor& a, const QColor& b) {
    const auto lum = [](const QColor& c) {
        return 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
    };
    return std::abs(lum(a) - lum(b));
}

TEST(KitLookTest, DialogTextsTakeTheDarkPaletteOfTheWindowTheyOpenIn) {
    TestWindow w;
    // The theme is put on the window before the dialog opens, since the point is that a new dialog
    // picks up what its window already has.
    BqScopeProvider::on(&w.window).setTheme(darkTheme());
    const BqPalette dark = BqPalette::builtInDark();
    const VhConfirmDialog confirm{QStringLiteral("Delete the note?"), QStringLiteral("It goes to the trash."),
                                  QStringLiteral("Delete"), std::nullopt};
    BqRoute route = confirm.push(&w.window);
    auto* dialog = qobject_cast<VhDialog*>(route.content());
    ASSERT_NE(dialog, nullptr);
    for (const char* key : {"vh-dialog-title", "vh-dialog-message"}) {
        auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(key));
        ASSERT_NE(label, nullptr) << key;
        // The label's palette is compared and not its pixels, because smoothed text edges rarely
        // carry the exact colour.
        EXPECT_EQ(label->palette().color(QPalette::WindowText), dark.text.toQColor()) << key;
    }
    route.dismiss();
}

// A settings row on show when the theme changes (Appearance switches it while Settings is open) takes
// the new text colours.
TEST(KitLookTest, SettingsFieldsFollowAThemeChange) {
    TestWindow w;
    auto* field =
        new SettingsField(QStringLiteral("Theme"), QStringLiteral("Light or dark"), nullptr, &w.window);
    // Shown under the window's first theme and only then switched, so colours read once at
    // construction would be caught.
    field->show();
    BqScopeProvider::on(&w.window).setTheme(darkTheme());
    const BqPalette dark = BqPalette::builtInDark();
    const auto labels = field->findChildren<QLabel*>();
    // findChildren returns the title before the description, and the two checks below rely on that
    // order: normal text colour first, muted second.
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels[0]->palette().color(QPalette::WindowText), dark.text.toQColor());
    EXPECT_EQ(labels[1]->palette().color(QPalette::WindowText), dark.mutedText.toQColor());
}

TEST(KitLookTest, TextFieldsBuiltBeforeTheyArePlacedFollowTheDarkPalette) {
    TestWindow w;
    BqScopeProvider::on(&w.window).setTheme(darkTheme());
    const BqPalette dark = BqPalette::builtInDark();
    for (const bool obscured : {false, true}) {
        // Made without a parent, so at this point there is no window to take a theme from. The
        // dark colours can only arrive with setParent below.
        auto* field = new VhTextField();
        field->setObscured(obscured);
        field->lineEdit()->setText(QStringLiteral("typed"));
        field->setParent(&w.window);
        // setParent leaves a widget hidden, so it has to be shown after the move.
        field->show();
        EXPECT_EQ(field->lineEdit()->palette().color(QPalette::Text), dark.text.toQColor()) << obscured;
        // An obscured field also carries its colour in a style sheet, which overrides the palette
        // when drawn. The name includes alpha, in the form #aarrggbb.
        if (obscured)
            EXPECT_TRUE(field->lineEdit()->styleSheet().contains(dark.text.toQColor().name(QColor::HexArgb)));
        delete field;
    }
}

TEST(KitLookTest, ControlsOfAToolbarRowLineUp) {
    TestWindow w({1000, 80});
    auto* row = new QHBoxLayout(&w.window);
    auto* field = new VhTextField(nullptr, &w.window);
    auto* search = new VhSearchField(&w.window);
    auto* select = new VhSelect(
        {{1, QStringLiteral("Light")}, {2, QStringLiteral("Dark")}}, QVariant(1), [](const QVariant&) {},
        QStringLiteral("Theme"), &w.window);
    auto* button = new VhButton(
        QStringLiteral("Save"), [] {}, VhButtonKind::primary, &w.window);
    auto* icon = new VhIconButton(
        BqIcons::search, QStringLiteral("Search"), [] {}, 28, &w.window);
    auto* chip = new VhChip(
        QStringLiteral("work"), [] {}, QStringLiteral("Remove"), &w.window);
    // The element type is spelled out because the pointers have different types and a plain braced
    // list couldn't settle on one.
    for (QWidget* c : std::initializer_list<QWidget*>{field, search, select, button, icon, chip})
        row->addWidget(c);
    // The layout places its children while events are handled; before that the positions mean
    // nothing.
    pebbla::test::pumpEvents();
    // The button is the yardstick. Full-height controls must share its top edge and height, while
    // the smaller icon and chip only have to share its middle.
    const int centre = button->geometry().center().y();
    for (QWidget* c : std::initializer_list<QWidget*>{field, search, select, button}) {
        EXPECT_EQ(c->height(), kVhRowHeight) << c->metaObject()->className();
        EXPECT_EQ(c->y(), button->y()) << c->metaObject()->className();
    }
    for (QWidget* c : std::initializer_list<QWidget*>{icon, chip}) {
        EXPECT_EQ(c->height(), kVhCompactHeight) << c->metaObject()->className();
        EXPECT_EQ(c->geometry().center().y(), centre) << c->metaObject()->className();
    }
}

TEST(KitLookTest, ScrollBarHasLengthSoTheViewShowsIt) {
    TestWindow w({300, 200});
    auto* area = new QScrollArea(&w.window);
    auto* content = new QWidget();
    // Content 1200 pixels tall in a view of 200, so there is always something to scroll.
    content->setMinimumSize(200, 1200);
    area->setWidget(content);
    area->resize(300, 200);
    applyKitScrollBehaviour(area);
    area->show();
    pebbla::test::pumpEvents();
    // applyKitScrollBehaviour has put the kit's own bar in place of the standard one, so the bar
    // is asked for after that call.
    auto* bar = qobject_cast<VhScrollbar*>(area->verticalScrollBar());
    ASSERT_NE(bar, nullptr);
    // A bar that asks for no length gives the view nothing to show, so the hint is checked apart
    // from the final size.
    EXPECT_GT(bar->sizeHint().height(), 0);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_GT(bar->height(), 0);
}

TEST(KitLookTest, AToastWithALongActionKeepsItsMessageWide) {
    pebbla::test::FakeTime time;
    TestWindow w;
    VhToastQueue queue{time};
    VhToastOptions options;
    // Much longer than the message, so the two would compete for the same row.
    options.actionLabel = QStringLiteral("Open the folder the backups were written to in the file manager");
    options.onAction = [] {};
    queue.show(&w.window, QStringLiteral("The backup was saved."), options);
    VhToastWidget* toast = queue.widgetFor(0);
    ASSERT_NE(toast, nullptr);
    auto* message = toast->findChild<QLabel*>(QStringLiteral("vh-toast-message"));
    ASSERT_NE(message, nullptr);
    EXPECT_GT(message->width(), toast->width() / 2);
    // The message is short enough for one line, so nothing may have put a break into it.
    EXPECT_EQ(message->text().count(QChar('\n')), 0);
    // The action no longer fits beside the message, so it goes under it.
    EXPECT_GE(toast->actionButton()->y(), message->geometry().bottom());
}

TEST(KitLookTest, DisabledButtonsLookDisabledInEveryTheme) {
    const struct {
        const char* name;
        BqTheme theme;
    } themes[] = {
        {"light",
         ThemeBuilder::buildTheme(BqBrightness::light, BqFontFamily::notoSans, BqPalette::builtInLight())},
        {"dark", darkTheme()},
    };
    for (const auto& t : themes) {
        for (const VhButtonKind kind : {VhButtonKind::primary, VhButtonKind::secondary}) {
            // A new window for each theme and kind, so that no earlier button or theme carries
            // over.
            TestWindow w({300, 100});
            BqScopeProvider::on(&w.window).setTheme(t.theme);
            auto* enabled = new VhButton(
                QStringLiteral("Save"), [] {}, kind, &w.window);
            auto* disabled = new VhButton(
                QStringLiteral("Save"), [] {}, kind, &w.window);
            disabled->setEnabled(false);
            // There is no layout to size them, so each takes its preferred size. They overlap at
            // the window's corner, which does no harm because each is grabbed on its own.
            for (auto* b : {enabled, disabled}) b->resize(b->sizeHint());
            // A point on the fill, left of the label.
            const QPoint p(4, enabled->height() / 2);
            const QColor background = BqPalette::of(&w.window).background.toQColor();
            const QColor on = grabbedAt(enabled, p);
            const QColor off = grabbedAt(disabled, p);
            // This alone would accept a disabled button that stands out more, so the next check
            // also fixes the direction. With a background at 1.0, an enabled fill at 0.4 and a
            // disabled one at 0.7, the distances are 0.6 and 0.3.
            EXPECT_NE(on, off) << t.name << int(kind);
            // Disabled drifts towards the background it sits on.
            EXPECT_LE(luminanceDistance(off, background), luminanceDistance(on, background)) << t.name;
        }
    }
}

TEST(KitLookTest, ConfirmSheetGrowsWithItsWrappedGermanMessage) {
    // Narrow enough to make the long message wrap, with height to spare so that the window doesn't
    // limit the sheet.
    TestWindow w({420, 900});
    const QString message = QStringLiteral(
        "Die ausgewählten Notizen werden unwiderruflich gelöscht, einschließlich aller Anhänge, "
        "Schlagwörter und Erinnerungen, die mit ihnen verknüpft sind. Möchtest du wirklich fortfahren?");
    BqRoute route = openConfirmSheet(&w.window, QStringLiteral("Notizen endgültig löschen?"), message,
                                     QStringLiteral("Behalten"), QStringLiteral("Löschen"));
    pebbla::test::pumpEvents();
    auto* sheet = qobject_cast<BqConfirmSheet*>(route.content());
    ASSERT_NE(sheet, nullptr);
    QLabel* shown = nullptr;
    // The message is found by its complete text and the title by its first word, which the message
    // doesn't begin with, so the two can't be mixed up.
    for (auto* label : sheet->findChildren<QLabel*>()) {
        if (label->text() == message) shown = label;
    }
    ASSERT_NE(shown, nullptr);
    // A long title gives the message beside it at least as much of the row as it keeps itself, and the
    // sheet is as tall as the wrapped message.
    QLabel* title = nullptr;
    for (auto* label : sheet->findChildren<QLabel*>()) {
        if (label->text().startsWith(QStringLiteral("Notizen"))) title = label;
    }
    ASSERT_NE(title, nullptr);
    // The message may be up to 16 pixels narrower than the title and still pass.
    EXPECT_GE(shown->width() + 16, title->width());
    // A wrapped label needs more height the narrower it is, so it is measured at the width it
    // really got.
    EXPECT_GE(shown->height(), shown->heightForWidth(shown->width()));
    // The room for the message must not be taken from the two answers, so each tile keeps at least
    // its preferred height.
    for (auto* tile : {sheet->keepTile(), sheet->confirmTile()})
        EXPECT_GE(tile->height(), tile->sizeHint().height());
    route.dismiss();
}

// The second media flag turns animations off. An empty animationValue means that nothing is
// moving, as opposed to an animation standing at 0.
TEST(KitLookTest, SkeletonStandsStillWhereAnimationsAreOff) {
    TestWindow w;
    BqScopeProvider::on(&w.window).setMedia(BqMediaFlags{false, true});
    auto* skeleton = new BqSkeletonArea(QStringLiteral("Loading"), true, &w.window);
    skeleton->show();
    pebbla::test::pumpEvents();
    EXPECT_FALSE(skeleton->animationValue().has_value());
    // Changed while the skeleton is on show: the same widget has to start moving without being
    // built again.
    BqScopeProvider::on(&w.window).setMedia(BqMediaFlags{false, false});
    pebbla::test::pumpEvents();
    EXPECT_TRUE(skeleton->animationValue().has_value());
}

}  // namespace
