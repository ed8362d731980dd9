#pragma once

#include "data/use_cases.h"
#include "kits/brisquel/overlays/bq_overlay.h"
#include "kits/brisquel/theme/bq_theme.h"
#include "kits/brisquel/theme/bq_typography.h"
#include "l10n/app_languages.h"
#include "l10n/app_locale.h"
#include "l10n/app_localizations.h"
#include "pebbla_build_switches.h"
#include "settings/local_auth.h"
#include "settings/privacy_types.h"
#include "settings/settings_section_state.h"
#include "settings/settings_state.h"
#include "settings/settings_store.h"

#include <qcoro/qcorotask.h>

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace pebbla::varnholt {
class VhButton;
class VhSettingsLayout;
class VhToastQueue;
}  // namespace pebbla::varnholt

namespace pebbla::settings {

class PrivateNotesAccess;

// The sections in the order the list shows them.
enum class SettingsSectionId { appearance, tags, privacy, dictation, account, data, more };
QString memberName(SettingsSectionId id);  // "appearance"
QString toString(SettingsSectionId id);    // "SettingsSectionId.appearance"
std::optional<SettingsSectionId> settingsSectionFromName(const QString& name);

// The five synced appearance settings as the appearance page edits them.
struct AppearanceSettings {
    brisquel::BqThemeMode themeMode = brisquel::BqThemeMode::system;
    brisquel::BqThemeVariant lightThemeVariant = brisquel::BqThemeVariant::standard;
    brisquel::BqThemeVariant darkThemeVariant = brisquel::BqThemeVariant::standard;
    l10n::AppLanguages language = l10n::AppLanguages::english;
    brisquel::BqFontFamily fontFamily = brisquel::BqFontFamily::notoSans;
    friend bool operator==(const AppearanceSettings&, const AppearanceSettings&) = default;
};

// What the page shows for the settings state: each unset field its default, the language the dialog
// locale's (English when that names none).
AppearanceSettings appearanceFromState(const SettingsState& state, const std::optional<QString>& localeText);
// Writes the fields that differ, in the order theme mode, light variant, dark variant, language, font,
// each awaited; a failing write ends the save there.
QCoro::Task<void> writeChangedAppearance(SettingsStore store, AppearanceSettings saved,
                                         AppearanceSettings draft);

// The sample sentence of the font row in a language.
QString fontSampleFor(l10n::AppLanguages language);
// "Automatically uses the light theme from 8:00 AM to 6:00 PM, …" in the catalogue's locale.
QString scheduledDescription(const l10n::AppLocalizations& texts);

// The privacy page's editor: a draft of the mode whose save asks the system to confirm the user first
// whenever protection is switched on or off.
class PrivacySectionEditor {
  public:
    PrivacySectionEditor(SettingsStore store, PrivateNotesAccess* access);
    SettingsSectionState<PrivacyMode>& state() { return state_; }
    bool asking() const { return asking_; }
    QCoro::Task<void> load() { return state_.load(); }
    void setDraft(PrivacyMode mode) {
        state_.edit([mode](const PrivacyMode&) { return mode; });
    }
    // none when nothing was asked or saved; else the access the prompt answered (granted after a write).
    QCoro::Task<std::optional<PrivateAccess>> save(QString reason);

  private:
    SettingsStore store_;
    PrivateNotesAccess* access_;
    SettingsSectionState<PrivacyMode> state_;
    bool asking_ = false;
};

// The tag data the tags page reads and changes. The app gives the real use cases; tests script it.
class TagsPageSource {
  public:
    virtual ~TagsPageSource() = default;
    virtual QCoro::Task<data::TagList> listWithCounts() = 0;
    // Called after every change of the tag table (or of the links).
    virtual std::shared_ptr<void> watch(std::function<void()> onChange) = 0;
    // The tag name dialog for a new tag (none) or a rename, over `place`; completes when it closes.
    virtual QCoro::Task<void> openTagNameDialog(QWidget* place, std::optional<data::Tag> tag) = 0;
    // The delete question and the deletion.
    virtual QCoro::Task<void> deleteTag(QWidget* place, data::Tag tag) = 0;
};

// Fixed in the build; the version is the build's project version.
inline constexpr QStringView kAppVersion = PEBBLA_APP_VERSION;
inline constexpr QStringView kBuildNumber = u"1";
// The version followed by the build number in parentheses, as the More page shows it.
QString versionWithBuild();
inline constexpr QStringView kDesktopKitVersion = u"1.19.0";
inline constexpr QStringView kComponentKitVersion = u"2.15.1";

// The build settings behind the More page's links.
struct AboutLinks {
    QString contactAddress;
    QUrl community;
    QUrl iconLicence;
    QUrl fontLicence;
    QString packageRegistry;
    static AboutLinks build();
};
// "mailto:" + address, and the same with "?subject=" + the percent-encoded subject (spaces as %20).
QUrl contactLink(const QString& address);
QUrl reportIssueLink(const QString& address, const QString& subject);

// Everything the dialog reaches; the window's opener fills it.
struct SettingsDialogServices {
    SettingsBloc* settings = nullptr;
    std::optional<SettingsStore> store;
    PrivateNotesAccess* privacy = nullptr;
    ProtectionSystem system = protectionPlatformOf();
    varnholt::VhToastQueue* toasts = nullptr;
    TagsPageSource* tags = nullptr;
    std::function<QCoro::Task<bool>(QUrl)> openLink;
    std::function<QCoro::Task<bool>(QString)> openFolder;
    QString dataFolder;
    AboutLinks links = AboutLinks::build();
    // The page of each section that another part of the app supplies (data, account, dictation); a
    // section without one is not listed.
    std::function<QWidget*(SettingsSectionId, QWidget* place)> extraPage;
    std::function<bool(SettingsSectionId)> hasExtraPage;
};

// The settings dialog's content: the section list, the current page and its footer.
class SettingsDialog : public QWidget {
    Q_OBJECT
  public:
    SettingsDialog(SettingsDialogServices services, SettingsSectionId initial, QWidget* frame,
                   QWidget* parent = nullptr);
    ~SettingsDialog() override;

    SettingsSectionId currentSection() const { return current_; }
    SettingsSectionState<AppearanceSettings>& appearance() { return appearance_; }
    PrivacySectionEditor& privacy() { return privacy_; }
    bool discardQuestionShowing() const { return asking_; }
    varnholt::VhSettingsLayout* settingsLayout() const { return layout_; }
    std::vector<SettingsSectionId> listedSections() const;

    // The list's choice: asks before leaving unsaved edits.
    QCoro::Task<void> choose(SettingsSectionId section);
    // The frame's close button and Escape: asks before leaving unsaved edits.
    QCoro::Task<void> requestClose();
    void pressUpdate();

    // How many settings dialogs are open in the process.
    static int openCount();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

  private:
    void start();
    QCoro::Task<bool> confirmDiscard();
    bool currentDirty() const;
    void rebuild();
    void retranslate();
    void refreshFooter();
    QWidget* buildPage(SettingsSectionId section);
    QWidget* buildFooter(SettingsSectionId section);
    void afterAppearanceSave();
    void afterPrivacySave();
    QCoro::Task<void> savePrivacy();
    const l10n::AppLocalizations& texts() const;

    SettingsDialogServices services_;
    SettingsSectionId current_;
    QPointer<QWidget> frame_;
    SettingsSectionState<AppearanceSettings> appearance_;
    PrivacySectionEditor privacy_;
    std::optional<QString> locale_;
    int appearanceSaves_ = 0;
    int privacySaves_ = 0;
    bool asking_ = false;
    bool started_ = false;
    varnholt::VhSettingsLayout* layout_ = nullptr;
    QPointer<varnholt::VhButton> update_;
    QMetaObject::Connection settingsConnection_;
};

// Opens the dialog over the window of `context` at a section; does nothing while one is open already.
// The route, or an empty one when none was opened.
brisquel::BqRoute openSettingsDialog(QWidget* context, SettingsDialogServices services,
                                     SettingsSectionId section = SettingsSectionId::appearance);

// The pages, built over the dialog's state (each page follows its own state).
QWidget* buildAppearancePage(SettingsSectionState<AppearanceSettings>& state, QWidget* parent);
QWidget* buildPrivacyPage(PrivacySectionEditor& editor, PrivateNotesAccess* access, ProtectionSystem system,
                          QWidget* parent);
QWidget* buildTagsPage(TagsPageSource* source, QWidget* parent);
QWidget* buildMorePage(const SettingsDialogServices& services, QWidget* parent);
QWidget* buildMadeInFooter(QWidget* parent);

// The More page's dialogs.
brisquel::BqRoute openAboutDialog(QWidget* context);
brisquel::BqRoute openReleaseNotesDialog(QWidget* context);
brisquel::BqRoute openCreditsDialog(QWidget* context, const SettingsDialogServices& services);
brisquel::BqRoute openLicencesPage(QWidget* context);
// The views inside them (also rendered alone by the tests).
QWidget* buildReleaseNotesView(QWidget* parent);
QWidget* buildLicencesView(QWidget* parent);

// The 24 open-source packages the credits name, in their order.
const QStringList& creditedPackages();

}  // namespace pebbla::settings
