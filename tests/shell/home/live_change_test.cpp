// The assembled home window over the program's own registry while the language and the theme change:
// from the Settings dialog's Update and from settings sync. After each change every visible widget is
// walked: no text may still be the previous language's catalogue text, no colour the previous theme's.

#include "board/board_controller.h"
#include "board/editor/note_editor_controller.h"
#include "data/repositories.h"
#include "data/use_cases.h"
#include "kestrune_sync/engine/sync_fronts.h"
#include "kits/brisquel/overlays/bq_overlay.h"
#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/varnholt/panes/vh_settings_layout.h"
#include "kits/varnholt/window/vh_window.h"
#include "kits/varnholt/window/vh_window_records.h"
#include "l10n/catalogues.h"
#include "l10n/localization_scope.h"
#include "platform/embedding/messenger.h"
#include "platform/preferences/preference_store.h"
#include "settings/settings_keys.h"
#include "settings/settings_state.h"
#include "settings/startup_appearance.h"
#include "settings/views/settings_dialog.h"
#include "shell/app_root.h"
#include "shell/home/home_services.h"
#include "shell/home/home_window_shell.h"
#include "shell/host_channels.h"
#include "shell/service_modules.h"
#include "shell/service_registry.h"
#include "shell/startup_services.h"
#include "tests/shell/home/home_window_rig.h"
#include "tests/support/fake_time.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTextEdit>

using namespace pebbla;
using namespace pebbla::shell;

namespace {

using brisquel::BqPalette;
using l10n::AppLanguages;
using l10n::CatalogueLocale;

// The texts of every catalogue in one language that a stale widget could still show: the messages
// without text arguments (counts 0 to 3 for those that count), each with its key.
QHash<QString, QString> catalogueTexts(CatalogueLocale locale) {
    QHash<QString, QString> out;
    for (const l10n::CatalogueInfo* catalogue : l10n::allCatalogues()) {
        for (int m = 0; m < catalogue->messageCount; ++m) {
            const l10n::MessageInfo& message = catalogue->messages[m];
            bool textArgument = false;
            for (int p = 0; p < message.placeholderCount; ++p)
                textArgument |= message.placeholders[p].type == l10n::PlaceholderType::text;
            if (textArgument) continue;
            const QString key = QString::fromLatin1(catalogue->className) + u'.' + QLatin1String(message.key);
            for (qlonglong count = 0; count <= (message.placeholderCount ? 3 : 0); ++count) {
                QVariantMap args;
                for (int p = 0; p < message.placeholderCount; ++p)
                    args.insert(QString::fromLatin1(message.placeholders[p].name), count);
                out.insert(catalogue->render(locale, QString::fromLatin1(message.key), args), key);
            }
        }
    }
    return out;
}

// What a person or assistive technology reads off a widget.
QStringList textsOf(QWidget* widget) {
    QStringList out;
    if (auto* label = qobject_cast<QLabel*>(widget)) out << label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) out << button->text();
    if (auto* line = qobject_cast<QLineEdit*>(widget)) out << line->placeholderText();
    if (auto* edit = qobject_cast<QTextEdit*>(widget)) out << edit->placeholderText();
    out << widget->toolTip() << widget->accessibleName() << widget->accessibleDescription();
    if (QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget)) {
        out << accessible->text(QAccessible::Name) << accessible->text(QAccessible::Description);
        // Painted parts (cards, sidebar rows) are children without widgets of their own.
        for (int i = 0; i < accessible->childCount(); ++i) {
            QAccessibleInterface* child = accessible->child(i);
            if (!child || child->object()) continue;
            out << child->text(QAccessible::Name) << child->text(QAccessible::Description);
        }
    }
    out.removeAll(QString());
    out.removeDuplicates();
    return out;
}

QString describe(const QWidget* widget) {
    return QString::fromLatin1(widget->metaObject()->className()) + u'#' + widget->objectName();
}

class LiveChangeTest : public test::HomeWindowRig {
  protected:
    qint64 plainNote = 0;
    qint64 privateNote = 0;

    // Without motion, dialogs are whole at once for the pictures.
    void SetUp() override { registerServices({}, true); }
    void TearDown() override {
        if (auto* open = dialog()) {
            if (auto* host = brisquel::BqOverlayHost::find(open)) host->topModal().dismiss();
            test::pumpEvents();
        }
        HomeWindowRig::TearDown();
    }

    qint64 createNote(const QString& title, const QString& content, bool isPrivate) {
        auto save = registry.resolve<data::SaveNoteUseCase>();
        const auto result = test::runTask(
            save->call(data::SaveNoteRequest{data::NoteDraft{title, content, {}, {}, false, isPrivate}, {}}));
        return result.noteId.value_or(0);
    }

    // The window as at a start, with a plain and a private note on the board and the Settings dialog open
    // over it at the appearance section.
    HomeWindowShell& start() {
        plainNote = createNote(QStringLiteral("Groceries"), QStringLiteral("Milk, eggs, bread"), false);
        privateNote = createNote(QStringLiteral("Secret"), QStringLiteral("pin 1234"), true);
        // Chosen before, as a start reads them.
        auto preferences = registry.resolve<platform::PreferenceStore>();
        preferences->write(settings::keys::themeMode, QStringLiteral("light"));
        preferences->write(settings::keys::appLanguage, QStringLiteral("english"));
        settings::StartupAppearance seeds;
        seeds.themeMode = brisquel::BqThemeMode::light;
        seeds.language = AppLanguages::english;
        startRoot(seeds);
        waitUntil([&] { return shell()->board().visibleCount() == 2; });
        openNote(plainNote);
        shell()->commands()[HomeCommand::settings]();
        waitUntil([&] { return dialog() != nullptr; });
        settle();
        return *shell();
    }
    settings::SettingsDialog* dialog() const { return hostWindow.findChild<settings::SettingsDialog*>(); }

    void openNote(qint64 id) {
        shell()->board().focusNote(id);
        settle();
    }

    // As the rig's, with a second of fake time between, for the debounced saves and reveals.
    void settle() {
        for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        time.advance(std::chrono::milliseconds(1000));
        for (int i = 0; i < 10; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
    }

    // The draft of the open dialog's appearance section changed and saved with its Update button, the
    // keyboard focus on the language selector as a person leaves it after choosing.
    void chooseInSettings(const std::function<void(settings::AppearanceSettings&)>& change) {
        auto* open = dialog();
        ASSERT_NE(open, nullptr);
        ASSERT_EQ(open->currentSection(), settings::SettingsSectionId::appearance);
        auto* language = open->findChild<QWidget*>(QStringLiteral("settings-language"));
        ASSERT_NE(language, nullptr);
        language->setFocus(Qt::OtherFocusReason);
        open->appearance().edit([&](settings::AppearanceSettings draft) {
            change(draft);
            return draft;
        });
        settle();
        auto* update = open->findChild<QWidget*>(QStringLiteral("settings-update"));
        ASSERT_NE(update, nullptr);
        const int saves = open->appearance().value().saves;
        QTest::mouseClick(update, Qt::LeftButton, {}, update->rect().center());
        waitUntil([&] { return dialog() && dialog()->appearance().value().saves == saves + 1; });
        settle();
    }

    // Every widget on show in the window, the dialog's included (it lies in the window's overlay layer).
    std::vector<QWidget*> visibleWidgets() {
        std::vector<QWidget*> out;
        for (QWidget* widget : hostWindow.findChildren<QWidget*>())
            if (widget->isVisible() && !widget->visibleRegion().isEmpty()) out.push_back(widget);
        return out;
    }

    // A toast says what happened at one moment, in the language of that moment: it is left out.
    static bool inToast(const QWidget* widget) {
        for (const QWidget* w = widget; w; w = w->parentWidget())
            if (w->objectName().startsWith(QStringLiteral("vh-toast"))) return true;
        return false;
    }

    // No visible text is the previous language's text for a key whose text the new language words apart.
    void expectNoTextOf(CatalogueLocale previous, CatalogueLocale now, const char* step) {
        const auto before = catalogueTexts(previous);
        const auto after = catalogueTexts(now);
        QSet<QString> current;
        for (auto it = after.begin(); it != after.end(); ++it) current.insert(it.key());
        int checked = 0;
        for (QWidget* widget : visibleWidgets()) {
            if (inToast(widget)) continue;
            for (const QString& text : textsOf(widget)) {
                ++checked;
                if (!before.contains(text) || current.contains(text)) continue;
                ADD_FAILURE() << step << ": " << describe(widget).toStdString() << " still shows \""
                              << text.toStdString() << "\" (" << before.value(text).toStdString() << ")";
            }
        }
        EXPECT_GT(checked, 30) << step;
    }

    // No widget keeps a colour of the previous palette that the new one does not have, in its Qt palette
    // or in its kit scope, and the window's picture holds no pixel of the old background and card.
    void expectNoColourOf(const BqPalette& previous, const BqPalette& now, const char* step) {
        QSet<QRgb> present;
#define PEBBLA_ADD_TOKEN(name) present.insert(now.name.toQColor().rgba());
        BQ_PALETTE_TOKENS(PEBBLA_ADD_TOKEN)
#undef PEBBLA_ADD_TOKEN
        auto stale = [&](const brisquel::BqColor& color) {
            return !present.contains(color.toQColor().rgba());
        };
        for (QWidget* widget : visibleWidgets()) {
            const BqPalette scoped = BqPalette::of(widget);
            if (scoped.background == previous.background && stale(previous.background))
                ADD_FAILURE() << step << ": " << describe(widget).toStdString() << " is in the old theme";
            for (auto role : {QPalette::Window, QPalette::Base, QPalette::WindowText, QPalette::Text}) {
                const QColor color = widget->palette().color(role);
                if ((color == previous.background.toQColor() && stale(previous.background)) ||
                    (color == previous.text.toQColor() && stale(previous.text)))
                    ADD_FAILURE() << step << ": " << describe(widget).toStdString()
                                  << " keeps the old colour " << color.name().toStdString() << " for role "
                                  << int(role);
            }
        }
        // The variant swatches show their own palettes, whatever the theme: they are left out.
        QImage picture = hostWindow.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        {
            QPainter blank(&picture);
            blank.setCompositionMode(QPainter::CompositionMode_Source);
            for (QWidget* widget : visibleWidgets())
                if (widget->objectName().startsWith(QStringLiteral("settings-variant-")))
                    blank.fillRect(QRect(widget->mapTo(&hostWindow, QPoint(0, 0)), widget->size()),
                                   Qt::transparent);
        }
        for (const brisquel::BqColor& old : {previous.background, previous.card}) {
            if (!stale(old)) continue;
            qint64 count = 0;
            for (int y = 0; y < picture.height(); ++y) {
                const QRgb* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
                for (int x = 0; x < picture.width(); ++x) count += line[x] == old.toQColor().rgba();
            }
            EXPECT_LT(count, 200) << step << ": " << count << " pixels of "
                                  << old.toQColor().name().toStdString();
        }
    }

    void picture(const QString& name) {
        const QString folder = QStringLiteral(PEBBLA_TEST_PICTURES);
        QDir().mkpath(folder);
        hostWindow.grab().save(folder + QStringLiteral("/live-") + name + QStringLiteral(".png"));
    }

    // The Settings dialog is still on its section with the keyboard inside it, on the control `key` when
    // given.
    void expectDialogKept(const char* step, const QString& key = {}) {
        auto* open = dialog();
        ASSERT_NE(open, nullptr) << step;
        EXPECT_EQ(open->currentSection(), settings::SettingsSectionId::appearance) << step;
        auto* frame = hostWindow.findChild<QWidget*>(QStringLiteral("settings-dialog"));
        ASSERT_NE(frame, nullptr) << step;
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr) << step;
        EXPECT_TRUE(focused == frame || frame->isAncestorOf(focused))
            << step << ": " << describe(focused).toStdString();
        if (!key.isEmpty()) EXPECT_EQ(focused->objectName(), key) << step;
    }
};

TEST_F(LiveChangeTest, UpdateInSettingsChangesEveryTextAndColourAtOnce) {
    start();
    picture(QStringLiteral("update-0-en-light"));

    // Scrolled down to the language selector, as a person choosing one is.
    auto* page = hostWindow.findChild<varnholt::VhSettingsLayout*>()->bodyScroll()->verticalScrollBar();
    page->setValue(120);
    const int scrolled = page->value();
    ASSERT_EQ(scrolled, 120);
    chooseInSettings([](auto& draft) { draft.language = AppLanguages::deutsch; });
    picture(QStringLiteral("update-1-de"));
    EXPECT_EQ(hostWindow.findChild<varnholt::VhSettingsLayout*>()->bodyScroll()->verticalScrollBar()->value(),
              scrolled);
    expectNoTextOf(CatalogueLocale::en, CatalogueLocale::de, "en -> de");
    expectDialogKept("en -> de");

    // The masked face of a private note, then Japanese.
    openNote(privateNote);
    chooseInSettings([](auto& draft) { draft.language = AppLanguages::japanese; });
    picture(QStringLiteral("update-2-ja"));
    expectNoTextOf(CatalogueLocale::de, CatalogueLocale::ja, "de -> ja");
    expectDialogKept("de -> ja");

    openNote(plainNote);
    chooseInSettings([](auto& draft) { draft.themeMode = brisquel::BqThemeMode::dark; });
    picture(QStringLiteral("update-3-dark"));
    expectNoColourOf(BqPalette::builtInLight(), BqPalette::builtInDark(), "light -> dark");
    expectDialogKept("light -> dark");

    // High contrast comes from the desktop.
    openNote(privateNote);
    registry.resolve<AccessibilityFlagsHolder>()->setValue({true, true});
    settle();
    picture(QStringLiteral("update-4-high-contrast"));
    expectNoColourOf(BqPalette::builtInDark(), BqPalette::highContrastPalette(), "dark -> high contrast");
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->currentSection(), settings::SettingsSectionId::appearance);

    // What the dialog covered: the board with the masked note open beside it.
    brisquel::BqOverlayHost::find(dialog())->topModal().dismiss();
    settle();
    picture(QStringLiteral("update-5-closed"));
    expectNoTextOf(CatalogueLocale::de, CatalogueLocale::ja, "closed");
}

// Settings sync writes the preferences and tells the tracker which key arrived: the windows follow the
// same way, and the open dialog shows the arrived values.
TEST_F(LiveChangeTest, ALanguageAndThemeArrivingBySyncChangeEverythingTheSameWay) {
    start();
    auto preferences = registry.resolve<platform::PreferenceStore>();
    auto tracker = registry.resolve<kestrune_sync::SettingsSyncTracker>();
    auto arrive = [&](const QString& key, const QString& value) {
        preferences->write(key, value);
        tracker->notifyChanged(key);
        settle();
    };

    // The user sits on the language selector of the open dialog while the change arrives.
    auto* language = dialog()->findChild<QWidget*>(QStringLiteral("settings-language"));
    ASSERT_NE(language, nullptr);
    language->setFocus(Qt::OtherFocusReason);
    arrive(settings::keys::appLanguage, QStringLiteral("deutsch"));
    picture(QStringLiteral("sync-1-de"));
    expectNoTextOf(CatalogueLocale::en, CatalogueLocale::de, "sync en -> de");
    expectDialogKept("sync en -> de", QStringLiteral("settings-language"));
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->appearance().value().draft->language, AppLanguages::deutsch);

    openNote(privateNote);
    dialog()->findChild<QWidget*>(QStringLiteral("settings-language"))->setFocus(Qt::OtherFocusReason);
    arrive(settings::keys::appLanguage, QStringLiteral("japanese"));
    picture(QStringLiteral("sync-2-ja"));
    expectNoTextOf(CatalogueLocale::de, CatalogueLocale::ja, "sync de -> ja");
    expectDialogKept("sync de -> ja", QStringLiteral("settings-language"));

    openNote(plainNote);
    arrive(settings::keys::themeMode, QStringLiteral("dark"));
    picture(QStringLiteral("sync-3-dark"));
    expectNoColourOf(BqPalette::builtInLight(), BqPalette::builtInDark(), "sync light -> dark");
    EXPECT_EQ(dialog()->appearance().value().draft->themeMode, brisquel::BqThemeMode::dark);

    // Signing out removes the synced values: the window goes back to what a fresh start shows.
    preferences->remove(settings::keys::themeMode);
    preferences->remove(settings::keys::appLanguage);
    tracker->notifyChanged(settings::keys::themeMode);
    settle();
    const auto fresh = settings::platformAppLanguage();
    EXPECT_EQ(registry.resolve<settings::SettingsBloc>()->state().language, fresh);
    EXPECT_EQ(registry.resolve<settings::SettingsBloc>()->state().themeMode, brisquel::BqThemeMode::system);
    EXPECT_EQ(l10n::LocalizationScope::find(&*shell())->locale(), l10n::appLanguageLocale(fresh));
}

}  // namespace
