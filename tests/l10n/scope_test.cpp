/*
 * Checks how an object finds its message catalogues: the lookup climbs the parent chain to the
 * nearest LocalizationScope that installs the catalogue asked for. Changing a scope's locale sends
 * the widgets below it a language change, on which they read their texts again. The tests cover
 * plain objects, nested widgets and dialogs, a missing scope, nested scopes with a limited set of
 * catalogues, live changes and unsupported locales.
 */
#include "l10n/catalogues.h"
#include "l10n/localization_scope.h"

#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include "tests/l10n/qstring_printer.h"

#include <gtest/gtest.h>

#include <memory>

namespace pebbla::l10n {
namespace {

// A screen as the app writes them: it reads its texts where it stands and re-reads them when the
// language changes.
class ClosePanel : public QWidget {
  public:
    // The parent must be passed to QWidget before the body runs, because retranslate() looks up
    // the catalogue through this widget's parent chain.
    explicit ClosePanel(QWidget* parent) : QWidget(parent), label_(new QLabel(this)) {
        label_->setTextFormat(Qt::PlainText);
        retranslate();
    }
    QString text() const { return label_->text(); }
    int retranslations = 0;

  protected:
    // Counts each LanguageChange, so a test can tell a text that was read again from one that
    // merely stayed the same.
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::LanguageChange) {
            ++retranslations;
            retranslate();
        }
        // The event still goes to the base class, which does its own handling of change events.
        QWidget::changeEvent(event);
    }

  private:
    void retranslate() { label_->setText(VarnholtLocalizations::of(this).close()); }
    QLabel* label_;
};

// The scope needs no widget: a controller or a model under a plain object finds its catalogues too.
TEST(LocalizationScope, ObjectsOutsideAnyWidgetFindTheirScope) {
    QObject host;
    auto* scope = LocalizationScope::install(&host, AppLocale(QStringLiteral("fr")));
    auto* model = new QObject(&host);
    EXPECT_EQ(AppLocalizations::of(model).catalogueLocale(), CatalogueLocale::fr);
    scope->setLocale(AppLocale(QStringLiteral("ja")));
    // The new object sits two levels below the host and is created after the switch to Japanese,
    // so the lookup has to read the scope's current locale.
    EXPECT_EQ(PebblaCoreLocalizations::of(new QObject(model)).localeName(), QStringLiteral("ja"));
}

TEST(LocalizationScope, WidgetsFindTheCataloguesOfTheirWindow) {
    QWidget window;
    LocalizationScope::install(&window, AppLocale(QStringLiteral("de")));
    auto* inner = new QWidget(&window);
    auto* deeper = new QLabel(inner);
    EXPECT_EQ(VarnholtLocalizations::of(deeper).close(), QStringLiteral("Schließen"));
    EXPECT_EQ(BrisquelLocalizations::of(deeper).noColor(), QStringLiteral("Keine Farbe"));
    EXPECT_EQ(AppLocalizations::of(deeper).catalogueLocale(), CatalogueLocale::de);
    EXPECT_EQ(PebblaCoreLocalizations::of(&window).localeName(), QStringLiteral("de"));
    EXPECT_EQ(KestruneSyncLocalizations::of(deeper).localeName(), QStringLiteral("de"));

    // A dialog is a window of its own, but its parent chain reaches the window that opened it.
    auto* dialog = new QDialog(&window);
    // Nothing is installed on the dialog itself, so a German text here proves that the lookup
    // climbs past a window boundary.
    auto* button = new QLabel(dialog);
    EXPECT_EQ(VarnholtLocalizations::of(button).close(), QStringLiteral("Schließen"));
}

// With no scope above the widget, Varnholt and KestruneSync answer in English from of(), while the
// other three throw MissingCatalogueError. The maybeOf() calls return null instead of throwing,
// and Brisquel gives English when asked through ofOrEnglish().
TEST(LocalizationScope, WithoutAScopeEachCatalogueFollowsItsOwnRule) {
    QWidget lonely;
    EXPECT_EQ(VarnholtLocalizations::maybeOf(&lonely), nullptr);
    EXPECT_EQ(VarnholtLocalizations::of(&lonely).loading(), QStringLiteral("Loading"));
    EXPECT_EQ(KestruneSyncLocalizations::of(&lonely).localeName(), QStringLiteral("en"));
    EXPECT_EQ(BrisquelLocalizations::ofOrEnglish(&lonely).favorites(), QStringLiteral("Favorites"));
    EXPECT_THROW(BrisquelLocalizations::of(&lonely), MissingCatalogueError);
    EXPECT_THROW(AppLocalizations::of(&lonely), MissingCatalogueError);
    EXPECT_THROW(PebblaCoreLocalizations::of(&lonely), MissingCatalogueError);
    EXPECT_EQ(AppLocalizations::maybeOf(&lonely), nullptr);
}

TEST(LocalizationScope, AScopeProvidesOnlyTheCataloguesItInstalls) {
    QWidget outer;
    LocalizationScope::install(&outer, AppLocale(QStringLiteral("fr")));
    auto* kitOnly = new QWidget(&outer);
    // The inner scope lists varnholt alone, so it answers for that catalogue and lets a request
    // for the app catalogue pass on to the French scope above.
    LocalizationScope::install(kitOnly, AppLocale(QStringLiteral("ja")), {CatalogueId::varnholt});
    auto* child = new QWidget(kitOnly);
    EXPECT_EQ(VarnholtLocalizations::of(child).close(), QStringLiteral("閉じる"));
    // The app catalogue comes from the nearest scope that installs it.
    EXPECT_EQ(AppLocalizations::of(child).localeName(), QStringLiteral("fr"));

    // The same limited scope with nothing above it: catalogues it does not list behave as if there
    // were no scope at all.
    QWidget bare;
    LocalizationScope::install(&bare, AppLocale(QStringLiteral("ja")), {CatalogueId::varnholt});
    EXPECT_EQ(VarnholtLocalizations::of(&bare).close(), QStringLiteral("閉じる"));
    EXPECT_EQ(KestruneSyncLocalizations::of(&bare).localeName(), QStringLiteral("en"));
    EXPECT_EQ(AppLocalizations::maybeOf(&bare), nullptr);
}

TEST(LocalizationScope, ALanguageChangeReachesEveryOpenScreen) {
    QWidget window;
    auto* scope = LocalizationScope::install(&window, AppLocale(QStringLiteral("en")));
    auto* panel = new ClosePanel(&window);
    auto* dialog = new QDialog(&window);
    auto* dialogPanel = new ClosePanel(dialog);
    EXPECT_EQ(panel->text(), QStringLiteral("Close"));

    int changes = 0;
    // The handler is tied to the first scope pointer. The count of 1 below therefore shows that
    // the second install() changes the existing scope rather than putting a new one beside it.
    QObject::connect(scope, &LocalizationScope::localeChanged, [&] { ++changes; });
    LocalizationScope::install(&window, AppLocale(QStringLiteral("pt"), QStringLiteral("BR")));
    EXPECT_EQ(panel->text(), QStringLiteral("Fechar"));
    EXPECT_EQ(dialogPanel->text(), QStringLiteral("Fechar"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(AppLocalizations::of(panel).localeName(), QStringLiteral("pt_BR"));

    // An unchanged locale changes nothing.
    const int before = panel->retranslations;
    // The locale is equal in value though it is a new object, so neither the signal nor the
    // widgets' language change may be repeated.
    scope->setLocale(AppLocale(QStringLiteral("pt"), QStringLiteral("BR")));
    EXPECT_EQ(panel->retranslations, before);
    EXPECT_EQ(changes, 1);
}

TEST(LocalizationScope, AnUnsupportedRequestFallsBackToTheFirstSupportedLocale) {
    QWidget window;
    auto* scope = LocalizationScope::install(&window, AppLocale(QStringLiteral("zh")));
    // locale() reports the locale in use after the fallback, not the one requested: zh goes in and
    // de comes out.
    EXPECT_EQ(scope->locale().toString(), QStringLiteral("de"));
    EXPECT_EQ(VarnholtLocalizations::of(&window).ok(), QStringLiteral("OK"));
    EXPECT_EQ(VarnholtLocalizations::of(&window).close(), QStringLiteral("Schließen"));
}

}  // namespace
}  // namespace pebbla::l10n
