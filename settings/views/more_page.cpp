/*
 * Builds the settings page with app information and outside links, the line shown under it, and
 * the about, release notes, credits and licences dialogs that open from its rows. Rows that leave
 * the app start a detached coroutine, which awaits a callback from the services and turns a
 * refusal or an exception into one toast. Actions copy the services and hold their widget through
 * a QPointer, because they run long after the building function has returned. Content views are
 * built first and then handed to the dialog as its content, without a parent.
 */
#include "settings/views/page_parts.h"
#include "settings/views/settings_dialog.h"

#include "kits/brisquel/controls/bq_controls.h"
#include "kits/brisquel/icons/bq_icons.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/dialogs/vh_dialogs.h"
#include "kits/varnholt/overlays/vh_toasts.h"
#include "kits/varnholt/panels/vh_panels.h"
#include "l10n/app_localizations.h"
#include "l10n/date_format.h"
#include "l10n/localization_scope.h"
#include "l10n/varnholt_localizations.h"
#include "platform/runtime/boundary.h"
#include "settings/font_licences.h"
#include "settings/release_notes.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QScrollArea>
#include <QTimeZone>

namespace pebbla::settings {

using brisquel::BqIcons;

namespace {

QWidget* iconBox(BqIcons icon) {
    return new varnholt::VhIconButton(icon, QString(), {}, 20);
}

// Opens a link through the services; a refusal or a failure is one toast while the page still stands.
QCoro::Task<void> openLinkFrom(QPointer<QWidget> place, SettingsDialogServices services, QUrl link) {
    // Starts as false so that a missing callback, a refusal and an exception all reach the same
    // toast below.
    bool opened = false;
    if (services.openLink) {
        try {
            // The task sits in a named local, so it lives in the coroutine frame for as long as
            // the await lasts.
            auto opening = services.openLink(link);
            opened = co_await std::move(opening);
        } catch (const std::exception& error) {
            // Exceptions derived from std::exception end here and count as not opened; other
            // thrown types leave the coroutine.
            runtime::logFailure(runtime::area::configuracoes, u"falha ao abrir um link",
                                runtime::errorKindName(error));
        }
    }
    // The page can be deleted during the await, so the pointer is tested afterwards. The toast
    // needs the page twice, as its place and for the catalogue text.
    if (opened || !place || !services.toasts) co_return;
    varnholt::VhToastOptions options;
    options.kind = varnholt::VhToastKind::error;
    services.toasts->show(place, l10n::AppLocalizations::of(place).linkOpenFailed(), options);
}

// Works like openLinkFrom, with the folder created first if it is missing. Both arguments are
// taken by value because the coroutine goes on after the row's action has returned.
QCoro::Task<void> showDataFolder(QPointer<QWidget> place, SettingsDialogServices services) {
    bool shown = false;
    try {
        // The order of the tests matters: an empty path stops before mkpath. mkpath creates
        // missing parent folders too and returns true for a folder that already exists, so false
        // means that the folder could not be made, and the opener is then not called.
        if (!services.dataFolder.isEmpty() && QDir().mkpath(services.dataFolder) && services.openFolder) {
            auto opening = services.openFolder(services.dataFolder);
            shown = co_await std::move(opening);
        }
    } catch (const std::exception& error) {
        runtime::logFailure(runtime::area::configuracoes, u"falha ao mostrar a pasta de dados",
                            runtime::errorKindName(error));
    }
    if (shown || !place || !services.toasts) co_return;
    varnholt::VhToastOptions options;
    options.kind = varnholt::VhToastKind::error;
    services.toasts->show(place, l10n::AppLocalizations::of(place).openDataFolderFailed(), options);
}

// Makes one list row owned by the parent. The key becomes the object name, by which findChild can
// reach the row, so keys within one view need to differ. A subtitle of nullopt differs from an
// empty string: it means that the row has none.
varnholt::SettingsListItem* row(QWidget* parent, BqIcons icon, const QString& title,
                                std::optional<QString> subtitle, const QString& key,
                                std::function<void()> action) {
    auto* item = new varnholt::SettingsListItem(
        title, std::move(subtitle), iconBox(icon), nullptr,
        runtime::guarded(runtime::area::configuracoes, u"falha ao abrir", std::move(action)), parent);
    item->setObjectName(key);
    return item;
}

// The app's glyph, 64 x 64, in the palette's text colour.
class LogoView : public QWidget {
  public:
    // The fixed size matches the 64.0 used in paintEvent; change them together, or the glyph and
    // its widget no longer agree.
    LogoView() {
        setFixedSize(64, 64);
        // The colour is looked up while painting and is not stored, so a theme change needs no
        // more than a repaint.
        brisquel::BqThemeHub::repaintOnChange(this);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The record is made anew for each paint, which is what picks up the text colour of the
        // palette in force at that moment.
        const auto record =
            brisquel::BqIcon::styled(brisquel::appLogoGlyphRecord(), brisquel::BqPalette::of(this).text, 64.0,
                                     false, brisquel::BqIconRendering::raster, 64.0);
        record.paint(p, QRectF(rect()));
    }
};

// A file that cannot be opened gives an empty string, which the section helper of
// buildLicencesView takes as a sign to leave that section out. The bytes are read as UTF-8.
QString readResource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

QWidget* scrolled(QWidget* content) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    scroll->setMinimumHeight(360);
    return scroll;
}

}  // namespace

// If the version reads 1.4.0 and the build number 27, the result is "1.4.0 (27)".
QString versionWithBuild() {
    return kAppVersion.toString() + QStringLiteral(" (") + kBuildNumber.toString() + QLatin1Char(')');
}

// Returns the page, owned by the parent. The services come in by reference, but the lambdas below
// capture copies, so the caller's object need not outlive this call.
QWidget* buildMorePage(const SettingsDialogServices& services, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* column = pageColumn(page, 4);
    auto texts = [page]() -> const l10n::AppLocalizations& { return l10n::AppLocalizations::of(page); };
    QPointer<QWidget> place(page);
    auto links = services.links;
    auto build = [page, column, services, place, links, texts] {
        const auto& t = texts();
        // Rows that open a dialog test the page pointer first, since the page is the context that
        // the dialog is opened from.
        column->addWidget(row(page, BqIcons::info, t.aboutPebbla(), t.versionLabel(versionWithBuild()),
                              QStringLiteral("settings-more-about"), [place] {
                                  if (place) openAboutDialog(place);
                              }));
        column->addWidget(row(page, BqIcons::notes, t.releaseNotesTitle(), std::nullopt,
                              QStringLiteral("settings-more-release-notes"), [place] {
                                  if (place) openReleaseNotesDialog(place);
                              }));
        column->addWidget(row(page, BqIcons::packages, t.credits(), std::nullopt,
                              QStringLiteral("settings-more-credits"), [place, services] {
                                  if (place) openCreditsDialog(place, services);
                              }));
        column->addWidget(row(page, BqIcons::fileText, t.licenses(), std::nullopt,
                              QStringLiteral("settings-more-licenses"), [place] {
                                  if (place) openLicencesPage(place);
                              }));
        column->addSpacing(16);
        // The address is both the visible subtitle and the target of the link, so the two cannot
        // drift apart.
        column->addWidget(row(page, BqIcons::at, t.contact(), links.contactAddress,
                              QStringLiteral("settings-more-contact"), [place, services, links] {
                                  // The page is not tested here: the link can open without it, and
                                  // openLinkFrom tests it before showing a toast.
                                  runtime::startDetached(
                                      runtime::area::configuracoes, u"falha ao abrir um link",
                                      openLinkFrom(place, services, contactLink(links.contactAddress)));
                              }));
        column->addWidget(
            row(page, BqIcons::bug, t.reportIssue(), std::nullopt, QStringLiteral("settings-more-report"),
                [place, services, links] {
                    // This row needs the page at once, unlike the other link rows, because the
                    // subject comes from its catalogue. The subject is made at the click, so it
                    // follows the language in force then.
                    if (!place) return;
                    const auto subject = l10n::AppLocalizations::of(place).reportIssueSubject(kAppVersion);
                    runtime::startDetached(
                        runtime::area::configuracoes, u"falha ao abrir um link",
                        openLinkFrom(place, services, reportIssueLink(links.contactAddress, subject)));
                }));
        // Takes the outer slashes off the path for display: "/r/pebbla" splits into "r" and
        // "pebbla", the empty part before the first slash is skipped, and the join gives
        // "r/pebbla". A trailing slash would vanish in the same way.
        const QString communityPath = links.community.path().split(u'/', Qt::SkipEmptyParts).join(u'/');
        column->addWidget(row(page, BqIcons::reddit, t.reddit(), communityPath,
                              QStringLiteral("settings-more-reddit"), [place, services, links] {
                                  runtime::startDetached(runtime::area::configuracoes,
                                                         u"falha ao abrir um link",
                                                         openLinkFrom(place, services, links.community));
                              }));
        column->addSpacing(16);
        column->addWidget(row(page, BqIcons::folder, t.showDataFolder(), std::nullopt,
                              QStringLiteral("settings-more-data-folder"), [place, services] {
                                  // As with the links, the page pointer goes along untested;
                                  // showDataFolder looks at it after its await.
                                  runtime::startDetached(runtime::area::configuracoes,
                                                         u"falha ao mostrar a pasta de dados",
                                                         showDataFolder(place, services));
                              }));
        auto* footnote = pageLabel(page, PageText::caption, t.showDataFolderDescription());
        footnote->setContentsMargins(12, 4, 12, 0);
        column->addWidget(footnote);
        // The stretch takes up spare height, so the rows stay together at the top of a tall page.
        column->addStretch(1);
    };
    build();
    return page;
}

// Returns a holder owned by the parent; SettingsDialog::buildFooter places it where the draft
// sections have their button.
QWidget* buildMadeInFooter(QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* column = pageColumn(holder);
    auto* line = new brisquel::BqFlagText(QString(), holder);
    line->setObjectName(QStringLiteral("settings-made-in-brazil"));
    // The label starts out empty and gets its text inside the restyle callback. A lookup that
    // finds no catalogue leaves the current text alone, so the callback may also run before the
    // footer has been placed.
    brisquel::BqThemeHub::restyleOnChange(line, [line] {
        if (auto* t = l10n::AppLocalizations::maybeOf(line)) line->setText(t->madeInBrazilFlag());
    });
    column->addWidget(line, 0, Qt::AlignHCenter);
    return holder;
}

// ---- about ----

brisquel::BqRoute openAboutDialog(QWidget* context) {
    // All texts are resolved here, before the push, and travel in the dialog description as
    // finished strings.
    const auto& t = l10n::AppLocalizations::of(context);
    varnholt::VhAboutDialog about;
    // A new glyph widget is made for each opening and has no parent here.
    about.logo = new LogoView;
    about.appName = QStringLiteral("Pebbla");
    about.versionLine = t.aboutVersion(kAppVersion, kBuildNumber);
    about.subtitle = t.aboutTagline();
    about.extraLines = {t.aboutKitVersions(kDesktopKitVersion, kComponentKitVersion)};
    about.footer = t.aboutMadeBy();
    return about.push(context);
}

// ---- release notes ----

QWidget* buildReleaseNotesView(QWidget* parent) {
    // Builds the notes in the order in which loadBundledReleaseNotes returns them. The parent may
    // be null.
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("release-notes-view"));
    auto* column = pageColumn(view, 6);
    // The parent is asked first, as it is already placed in the window; the new view is asked when
    // there is no parent.
    const auto& t = l10n::AppLocalizations::of(parent ? parent : view);
    // Language and region come from the catalogue in use, not from the system, so the notes match
    // the texts around them.
    const auto locale = l10n::localeOfName(t.localeName());
    column->addWidget(pageLabel(view, PageText::body, t.releaseNotesIntro()));
    const auto versions = loadBundledReleaseNotes();
    // Records whether at least one version was shown. It stays false both for an empty list and
    // for a list without notes for this language, and the empty text at the end covers both cases.
    bool shown = false;
    for (const auto& version : versions) {
        const auto items = releaseNotesFor(version, locale.languageCode(), locale.regionCode());
        // A version without notes for this language and region is left out whole, so no heading or
        // date stands without items.
        if (!items) continue;
        shown = true;
        column->addSpacing(10);
        auto* heading = pageLabel(view, PageText::bold, t.releaseNotesVersionHeading(version.version));
        heading->setFont(brisquel::BqTypography::style(view, 15, 600).font);
        column->addWidget(heading);
        // The day as the user's calendar shows it: a release late in the evening in UTC is the next
        // day in Asia.
        const auto when = QDateTime::fromMSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::milliseconds>(version.date.time_since_epoch()).count());
        // fromMSecsSinceEpoch gives local time, so a release at 23:30 UTC on 4 May is printed as 5
        // May where clocks run 8 hours ahead. The skeleton asks for year, full month name and day,
        // and the locale decides their order.
        column->addWidget(
            pageLabel(view, PageText::caption, l10n::formatDateSkeleton(when, u"yMMMMd", t.localeName())));
        // The bullet is an ordinary character in the text, because pageLabel shows plain text and
        // would print list markup as it stands.
        for (const auto& item : items->items)
            column->addWidget(pageLabel(view, PageText::body, QStringLiteral("• ") + item));
    }
    if (!shown) {
        auto* empty = pageLabel(view, PageText::body, t.releaseNotesEmpty());
        empty->setObjectName(QStringLiteral("release-notes-empty"));
        column->addWidget(empty);
    }
    column->addStretch(1);
    return view;
}

brisquel::BqRoute openReleaseNotesDialog(QWidget* context) {
    const auto& t = l10n::AppLocalizations::of(context);
    const auto& vh = l10n::VarnholtLocalizations::of(context);
    varnholt::VhDialog::Options options;
    options.title = t.releaseNotesTitle();
    // The view is built under the context because buildReleaseNotesView looks up its texts while
    // it runs, and a view with no parent would have no placed widget to ask.
    options.content = buildReleaseNotesView(context);
    // The view is then taken off the context, so that it reaches the dialog without a parent, as
    // the credits and licences views do. Until this line the context owns it.
    options.content->setParent(nullptr);
    options.size = varnholt::VhDialogSize::medium;
    options.actions = {
        {vh.close(), varnholt::VhDialogAction::closeWithNoValue(), varnholt::VhButtonKind::secondary, true}};
    return varnholt::pushVhDialog(context, std::move(options));
}

// ---- credits ----

const QStringList& creditedPackages() {
    // The list is built on the first call and then shared by reference. Each name has three uses
    // in the credits dialog: the row's title, the end of its object name and the end of its link.
    // For "zlib" these are "zlib", "credit-zlib" and the registry prefix followed by "zlib", so a
    // name has to be spelled as the registry spells it.
    static const QStringList names{QStringLiteral("qt6-base"),
                                   QStringLiteral("qt6-svg"),
                                   QStringLiteral("qt6-websockets"),
                                   QStringLiteral("qcoro"),
                                   QStringLiteral("sqlite3"),
                                   QStringLiteral("nlohmann-json3"),
                                   QStringLiteral("icu"),
                                   QStringLiteral("qtkeychain"),
                                   QStringLiteral("libsecret"),
                                   QStringLiteral("googletest"),
                                   QStringLiteral("freetype"),
                                   QStringLiteral("fontconfig"),
                                   QStringLiteral("harfbuzz"),
                                   QStringLiteral("libpng1.6"),
                                   QStringLiteral("zlib"),
                                   QStringLiteral("pcre2"),
                                   QStringLiteral("double-conversion"),
                                   QStringLiteral("dbus"),
                                   QStringLiteral("glib2.0"),
                                   QStringLiteral("libxkbcommon"),
                                   QStringLiteral("libxcb"),
                                   QStringLiteral("md4c"),
                                   QStringLiteral("brotli"),
                                   QStringLiteral("libb2")};
    return names;
}

brisquel::BqRoute openCreditsDialog(QWidget* context, const SettingsDialogServices& services) {
    const auto& t = l10n::AppLocalizations::of(context);
    const auto& vh = l10n::VarnholtLocalizations::of(context);
    // Made without a parent and passed on as the dialog's content at the end.
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("credits-view"));
    auto* column = pageColumn(view, 2);
    // Toasts and the licences dialog are tied to the widget that opened the credits, not to the
    // credits view itself.
    QPointer<QWidget> place(context);
    // Returns the action for one URL. The action carries its own copies of the services and the
    // URL, since the rows are clicked after this function and its locals are gone.
    auto link = [place, services](QUrl url) {
        return [place, services, url] {
            runtime::startDetached(runtime::area::configuracoes, u"falha ao abrir um link",
                                   openLinkFrom(place, services, url));
        };
    };
    column->addWidget(pageLabel(view, PageText::body, t.creditsIntro()));
    column->addSpacing(12);
    column->addWidget(pageLabel(view, PageText::heading, t.creditsIcons()));
    // Name, version and licence are literals, so nothing updates them when the bundled icon set
    // changes.
    column->addWidget(row(view, BqIcons::openExternal,
                          t.creditsIconSetLicense(u"Tabler Icons", u"3.57.0", u"MIT"), std::nullopt,
                          QStringLiteral("credits-icons"), link(services.links.iconLicence)));
    column->addSpacing(12);
    column->addWidget(pageLabel(view, PageText::heading, t.creditsFonts()));
    // The font rows share one licence link; the family's member name keeps their object names
    // apart.
    for (auto family : brisquel::allFontFamilies())
        column->addWidget(row(view, BqIcons::openExternal, brisquel::fontFamilyName(family), std::nullopt,
                              QStringLiteral("credit-font-") + brisquel::memberName(family),
                              link(services.links.fontLicence)));
    column->addSpacing(12);
    column->addWidget(pageLabel(view, PageText::heading, t.packagesUsed()));
    for (const auto& name : creditedPackages())
        column->addWidget(row(view, BqIcons::packages, name, std::nullopt, QStringLiteral("credit-") + name,
                              link(QUrl(services.links.packageRegistry + name))));
    column->addSpacing(12);
    // Opens the same dialog as the licences row of the page, so it is reachable from both places.
    column->addWidget(
        row(view, BqIcons::fileText, t.licenses(), std::nullopt, QStringLiteral("credits-licenses"), [place] {
            if (place) openLicencesPage(place);
        }));
    varnholt::VhDialog::Options options;
    options.title = t.credits();
    options.content = view;
    options.size = varnholt::VhDialogSize::large;
    options.actions = {
        {vh.close(), varnholt::VhDialogAction::closeWithNoValue(), varnholt::VhButtonKind::secondary, true}};
    return varnholt::pushVhDialog(context, std::move(options));
}

// ---- licences (Qt Widgets has no licences page of its own) ----

QWidget* buildLicencesView(QWidget* parent) {
    // The parent may be null. No catalogue is read here: the titles are literals or package names,
    // and the licence texts are shown as they were written.
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("licences-view"));
    auto* column = pageColumn(view, 6);
    column->addWidget(pageLabel(view, PageText::heading, QStringLiteral("Pebbla")));
    column->addWidget(pageLabel(view, PageText::caption, kAppVersion.toString()));
    // Adds a title and its text to the column. Capturing by reference is enough because the helper
    // is called within this function and is not stored.
    auto section = [&](const QString& title, const QString& text) {
        // Tested before anything is added, so an unreadable resource leaves neither a gap nor a
        // title without text.
        if (text.isEmpty()) return;
        column->addSpacing(10);
        column->addWidget(pageLabel(view, PageText::bold, title));
        // Trimming keeps the newline at the end of a licence file from adding a blank line under
        // the text.
        auto* body = pageLabel(view, PageText::secondary, text.trimmed());
        body->setTextInteractionFlags(Qt::TextSelectableByMouse);
        column->addWidget(body);
    };
    // One entry can cover several packages; their names are joined into one title, so a shared
    // licence text appears once.
    for (const auto& entry : fontLicenceEntries())
        section(entry.packages.join(QStringLiteral(", ")), entry.text);
    // Paths that begin with ":/" name resources built into the program, so these texts do not
    // depend on files on disk.
    section(QStringLiteral("Tabler Icons"),
            readResource(QStringLiteral(":/pebbla/assets/licenses/tabler-icons-LICENSE.txt")));
    section(QStringLiteral("flag-icons"),
            readResource(QStringLiteral(":/pebbla/assets/licenses/flag-icons-LICENSE.txt")));
    section(QStringLiteral("assets/LICENSES.md"),
            readResource(QStringLiteral(":/pebbla/assets/LICENSES.md")));
    column->addStretch(1);
    return view;
}

brisquel::BqRoute openLicencesPage(QWidget* context) {
    const auto& t = l10n::AppLocalizations::of(context);
    const auto& vh = l10n::VarnholtLocalizations::of(context);
    varnholt::VhDialog::Options options;
    options.title = t.licenses();
    // A null parent is enough here, unlike for the release notes, because the view looks up no
    // translated text while it is built.
    options.content = buildLicencesView(nullptr);
    options.size = varnholt::VhDialogSize::large;
    options.actions = {
        {vh.close(), varnholt::VhDialogAction::closeWithNoValue(), varnholt::VhButtonKind::secondary, true}};
    return varnholt::pushVhDialog(context, std::move(options));
}

}  // namespace pebbla::settings
