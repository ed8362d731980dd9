/*
 * Drives the settings dialog's tags page with real clicks and key presses, and checks that its
 * rows follow the database. The fixture joins the store's use cases to the page through
 * StoreTagsSource, and Window supplies the host widget with its language, theme and overlays. The
 * store works on another thread, so each effect of a write is awaited with waitFor rather than
 * checked straight after the click.
 */
#include "settings/views/settings_dialog.h"
#include "settings/views/tags_source.h"

#include "kits/brisquel/overlays/bq_overlay.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_theme.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/dialogs/vh_dialogs.h"
#include "kits/varnholt/fields/vh_text_field.h"
#include "kits/varnholt/overlays/vh_toasts.h"
#include "kits/varnholt/panels/vh_panels.h"
#include "l10n/localization_scope.h"
#include "tests/data/support/store_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

// The tags page over the real notes store: what the tag name dialog and the deletion write shows up in
// the list through the store's table notices, without reopening the page.
namespace pebbla::test {
namespace {

using settings::SettingsSectionId;
using varnholt::VhButton;
using varnholt::VhDialog;

// Handling one round of events can post more, so several rounds are run. This settles the
// interface only; results from the store's thread need waitFor.
void settleUi() {
    for (int i = 0; i < 4; ++i) pumpEvents();
}

struct Window {
    QWidget window;
    Window() {
        // Language, theme and media flags are set before anything opens in the window. English
        // matters in particular, because the test compares and looks up visible texts.
        l10n::LocalizationScope::install(&window, l10n::AppLocale(QStringLiteral("en")));
        const auto theme = brisquel::ThemeBuilder::buildTheme(brisquel::BqBrightness::light,
                                                              brisquel::BqFontFamily::notoSans,
                                                              brisquel::BqPalette::builtInLight());
        brisquel::BqScopeProvider::on(&window).setTheme(theme);
        brisquel::BqScopeProvider::on(&window).setMedia(brisquel::BqMediaFlags{false, true});
        window.resize(1000, 700);
        window.show();
        QApplication::setActiveWindow(&window);
        (void)QTest::qWaitForWindowExposed(&window);
    }
    // Dismisses open overlays while the window still exists, then delivers the pending deferred
    // deletions, which plain event processing may leave queued. A Window is local to a test, so
    // this happens before the fixture's services go away.
    ~Window() {
        if (auto* host = brisquel::BqOverlayHost::find(&window)) {
            for (auto route : host->routes()) route.dismiss();
        }
        pumpEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    VhDialog* dialog() {
        settleUi();
        // Null when the top modal's content is not a VhDialog, which lets a caller poll until the
        // dialog appears.
        return qobject_cast<VhDialog*>(brisquel::BqOverlayHost::of(&window).topModal().content());
    }
    template <typename T = QWidget>
    T* find(const QString& key) {
        return window.findChild<T*>(key);
    }
};

// Returns null for a missing dialog as well as for an unknown label, so the result can go straight
// to click, which reports it.
VhButton* buttonLabelled(VhDialog* dialog, const QString& label) {
    if (!dialog) return nullptr;
    for (auto* button : dialog->actionButtons())
        if (button->label() == label) return button;
    return nullptr;
}

void click(QWidget* widget) {
    // A fatal assertion leaves only this function: the test is marked as failed, but the caller
    // carries on.
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    settleUi();
}

class TagsStoreTest : public StoreTest {
  protected:
    platform::MemoryPreferenceStore preferences;
    // The bloc and the dialog services each get their own SettingsStore, but both work on the same
    // preferences object and so see the same values.
    settings::SettingsBloc bloc{settings::SettingsStore(preferences), time};
    varnholt::VhToastQueue toasts{time};
    data::ListTagsUseCase list{tags};
    data::SaveTagUseCase saveTag{tags, hook, time};
    data::DeleteTagUseCase deleteTag{tags, hook};
    // Refers to the use cases, toasts and bloc above, so it must be declared after them.
    settings::StoreTagsSource source{notes, tags, list, saveTag, deleteTag, {toasts, &bloc, {}, nullptr}};

    settings::SettingsDialog* open(Window& w) {
        settings::SettingsDialogServices s;
        s.settings = &bloc;
        s.store = settings::SettingsStore(preferences);
        s.toasts = &toasts;
        s.tags = &source;
        settings::openSettingsDialog(&w.window, s, SettingsSectionId::tags);
        settleUi();
        return w.window.findChild<settings::SettingsDialog*>();
    }
    // The store answers on its own thread.
    static bool waitFor(const std::function<bool()>& done) {
        // The condition is evaluated repeatedly, so it must bear being run many times. If it stays
        // false until the timeout the result is false, hence the ASSERT_TRUE around the calls.
        return QTest::qWaitFor([&] {
            pumpEvents();
            return done();
        });
    }
};

TEST_F(TagsStoreTest, ANewTagShowsUpAndADeletedOneGoesWithoutReopening) {
    const qint64 work = addTag(QStringLiteral("Work"));
    addNote(QStringLiteral("a"), QStringLiteral("b"), false, false, {work});
    Window w;
    ASSERT_NE(open(w), nullptr);
    const QString workKey = QStringLiteral("settings-tag-") + QString::number(work);
    ASSERT_TRUE(waitFor([&] { return w.find(workKey) != nullptr; }));

    click(w.find(QStringLiteral("settings-tags-new")));
    auto* field = w.find<varnholt::VhTextField>(QStringLiteral("tag-name-field"));
    ASSERT_NE(field, nullptr);
    QTest::keyClicks(field->lineEdit(), QStringLiteral("Travel"));
    QTest::keyClick(field->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return w.find(QStringLiteral("tag-name-field")) == nullptr; }));
    // The second row arrives through the store's notice after the name dialog has closed, so it
    // gets its own wait.
    ASSERT_TRUE(waitFor([&] { return w.window.findChildren<varnholt::SettingsListItem*>().size() == 2; }));

    // A tag that no note carries: the question says so, and confirming removes the row.
    const auto listed = runTask(list.call(false));
    ASSERT_EQ(listed.tags.size(), 2u);
    // Picks the new tag by name, so the test does not depend on the order of the list. Its id is
    // needed for the key of the delete button.
    const auto travel = listed.tags[0].name == QStringLiteral("Travel") ? listed.tags[0] : listed.tags[1];
    click(w.find(QStringLiteral("settings-tag-delete-") + QString::number(travel.id)));
    VhDialog* question = nullptr;
    ASSERT_TRUE(waitFor([&] { return (question = w.dialog()) != nullptr; }));
    EXPECT_EQ(question->findChild<QLabel*>(QStringLiteral("vh-dialog-message"))->text(),
              QStringLiteral("No note has this tag."));
    click(buttonLabelled(question, QStringLiteral("Delete tag")));
    ASSERT_TRUE(waitFor([&] { return w.window.findChildren<varnholt::SettingsListItem*>().size() == 1; }));
    // The count alone would not show which row is left: it must be Work, the tag that a note
    // carries.
    EXPECT_TRUE(w.find(workKey));
}

}  // namespace
}  // namespace pebbla::test
