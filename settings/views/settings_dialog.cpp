/*
 * Runs the settings dialog: a section list, one page at a time, and a footer whose button saves
 * the draft sections. The appearance and privacy sections each have a notifier holding saved and
 * draft values; its change signal refreshes the footer and, when the save counter has moved, shows
 * a toast. Pages are built once the catalogue and locale can be found, then again on each section
 * change. Closing and changing section both pass through confirmDiscard. Code after an await tests
 * a QPointer before it touches members, because the dialog can be destroyed meanwhile.
 */
#include "settings/views/settings_dialog.h"

#include "settings/views/page_parts.h"

#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/dialogs/vh_dialogs.h"
#include "kits/varnholt/overlays/vh_toasts.h"
#include "kits/varnholt/panes/vh_settings_layout.h"
#include "l10n/app_localizations.h"
#include "l10n/date_format.h"
#include "l10n/localization_scope.h"
#include "platform/runtime/boundary.h"
#include "settings/privacy_notices.h"
#include "settings/private_notes_access.h"

#include <QEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <array>

namespace pebbla::settings {

using brisquel::BqIcons;
using varnholt::VhButton;
using varnholt::VhButtonKind;

namespace {

// Counts live dialog bodies: the constructor raises it, the destructor lowers it, and
// openSettingsDialog refuses to open another while it is above zero.
int gOpenDialogs = 0;

// The order here is the order of the section list. settingsSectionFromName searches the same
// array, so a section left out of it is neither listed nor found by name.
constexpr std::array<SettingsSectionId, 7> kSections{
    SettingsSectionId::appearance, SettingsSectionId::tags,    SettingsSectionId::privacy,
    SettingsSectionId::dictation,  SettingsSectionId::account, SettingsSectionId::data,
    SettingsSectionId::more};

BqIcons iconOf(SettingsSectionId id) {
    switch (id) {
        case SettingsSectionId::appearance:
            return BqIcons::colorDesignProfile;
        case SettingsSectionId::tags:
            return BqIcons::tags;
        case SettingsSectionId::privacy:
            return BqIcons::lock;
        case SettingsSectionId::dictation:
            return BqIcons::microphone;
        case SettingsSectionId::account:
            return BqIcons::person;
        case SettingsSectionId::data:
            return BqIcons::exportData;
        case SettingsSectionId::more:
            return BqIcons::info;
    }
    return BqIcons::info;
}

QString titleOf(SettingsSectionId id, const l10n::AppLocalizations& t) {
    switch (id) {
        case SettingsSectionId::appearance:
            return t.sectionPresentation();
        case SettingsSectionId::tags:
            return t.tags();
        case SettingsSectionId::privacy:
            return t.sectionPrivacy();
        case SettingsSectionId::dictation:
            return t.sectionDictation();
        case SettingsSectionId::account:
            return t.sectionAccount();
        case SettingsSectionId::data:
            return t.sectionData();
        case SettingsSectionId::more:
            return t.sectionMore();
    }
    return {};
}

// Draft sections hold edits until the update button is pressed. They get that button in the footer
// and the question about unsaved edits.
bool isDraftSection(SettingsSectionId id) {
    return id == SettingsSectionId::appearance || id == SettingsSectionId::privacy;
}

}  // namespace

QString toString(SettingsSaveStatus status) {
    switch (status) {
        case SettingsSaveStatus::ready:
            return QStringLiteral("SettingsSaveStatus.ready");
        case SettingsSaveStatus::saving:
            return QStringLiteral("SettingsSaveStatus.saving");
        case SettingsSaveStatus::saved:
            return QStringLiteral("SettingsSaveStatus.saved");
        case SettingsSaveStatus::failed:
            return QStringLiteral("SettingsSaveStatus.failed");
    }
    return {};
}

// These names are the ids given to the section list, the ends of the page object names and the
// input of settingsSectionFromName, so a changed string affects all three.
QString memberName(SettingsSectionId id) {
    switch (id) {
        case SettingsSectionId::appearance:
            return QStringLiteral("appearance");
        case SettingsSectionId::tags:
            return QStringLiteral("tags");
        case SettingsSectionId::privacy:
            return QStringLiteral("privacy");
        case SettingsSectionId::dictation:
            return QStringLiteral("dictation");
        case SettingsSectionId::account:
            return QStringLiteral("account");
        case SettingsSectionId::data:
            return QStringLiteral("data");
        case SettingsSectionId::more:
            return QStringLiteral("more");
    }
    return {};
}

QString toString(SettingsSectionId id) {
    return QStringLiteral("SettingsSectionId.") + memberName(id);
}

// Reverses memberName by comparing each listed section. The match is exact: "more" is found, while
// "More" gives nullopt.
std::optional<SettingsSectionId> settingsSectionFromName(const QString& name) {
    for (auto id : kSections)
        if (memberName(id) == name) return id;
    return std::nullopt;
}

// ---- appearance values ----

AppearanceSettings appearanceFromState(const SettingsState& state, const std::optional<QString>& localeText) {
    // The fallback matters when the state holds no language. A missing locale text is read as
    // "en", and a text that cannot be parsed ends up as English too.
    const auto fallback = l10n::parseLocaleLanguage(localeText.value_or(QStringLiteral("en")))
                              .value_or(l10n::AppLanguages::english);
    // Each unset field gets its default on its own, so a state with just a font stored keeps that
    // font and takes defaults for the rest.
    return {state.themeMode.value_or(brisquel::BqThemeMode::system),
            state.lightThemeVariant.value_or(brisquel::BqThemeVariant::standard),
            state.darkThemeVariant.value_or(brisquel::BqThemeVariant::standard),
            state.language.value_or(fallback), state.fontFamily.value_or(brisquel::BqFontFamily::notoSans)};
}

// Writes the fields that differ, one at a time and in this order. If the dark variant and the font
// were changed, there are two writes, the variant first. An exception skips the writes still to
// come and leaves the earlier ones in place. The arguments are copies, so edits made meanwhile do
// not affect the run.
QCoro::Task<void> writeChangedAppearance(SettingsStore store, AppearanceSettings saved,
                                         AppearanceSettings draft) {
    if (draft.themeMode != saved.themeMode) {
        auto write = store.writeThemeMode(draft.themeMode);
        co_await std::move(write);
    }
    if (draft.lightThemeVariant != saved.lightThemeVariant) {
        auto write = store.writeLightThemeVariant(draft.lightThemeVariant);
        co_await std::move(write);
    }
    if (draft.darkThemeVariant != saved.darkThemeVariant) {
        auto write = store.writeDarkThemeVariant(draft.darkThemeVariant);
        co_await std::move(write);
    }
    if (draft.language != saved.language) {
        auto write = store.writeAppLanguage(draft.language);
        co_await std::move(write);
    }
    if (draft.fontFamily != saved.fontFamily) {
        auto write = store.writeFontFamily(draft.fontFamily);
        co_await std::move(write);
    }
}

QString fontSampleFor(l10n::AppLanguages language) {
    // Each language's own catalogue holds its sentence; both Portuguese share one.
    return l10n::AppLocalizations::lookup(l10n::appLanguageLocale(language)).fontSample();
}

QString scheduledDescription(const l10n::AppLocalizations& texts) {
    // The date is arbitrary, as the skeleton prints just the time. "jm" lets the locale choose the
    // clock: 18:00 reads as 6:00 PM in American English and as 18:00 in Portuguese.
    const QDate day(2026, 1, 1);
    const auto start = l10n::formatDateSkeleton(QDateTime(day, QTime(8, 0)), u"jm", texts.localeName());
    const auto end = l10n::formatDateSkeleton(QDateTime(day, QTime(18, 0)), u"jm", texts.localeName());
    return texts.themeModeScheduledDescription(start, end);
}

// ---- privacy editor ----

PrivacySectionEditor::PrivacySectionEditor(SettingsStore store, PrivateNotesAccess* access)
    : store_(store),
      access_(access),
      state_([store]() mutable -> QCoro::Task<PrivacyMode> { co_return store.readPrivacyMode(); },
             [store](PrivacyMode, PrivacyMode draft) mutable -> QCoro::Task<void> {
                 auto write = store.writePrivacyMode(draft);
                 co_await std::move(write);
             }) {}

// Saves the draft, first asking for authentication where protection is involved. An empty result
// means that there was nothing to do or that a save was already under way; otherwise the result is
// the outcome of the access check.
QCoro::Task<std::optional<PrivateAccess>> PrivacySectionEditor::save(QString reason) {
    // This is a copy, so the decision after the prompt rests on the modes for which the prompt was
    // shown.
    const auto value = state_.value();
    // The asking_ flag covers the time before the status turns to saving: a second press while the
    // prompt is open ends here.
    if (!value.saved || !value.draft || *value.saved == *value.draft ||
        value.status == SettingsSaveStatus::saving || asking_)
        co_return std::nullopt;
    // Both directions ask, turning protection on and turning it off. A change that touches the
    // protected mode on neither side goes straight to the save.
    if (*value.saved == PrivacyMode::protected_ || *value.draft == PrivacyMode::protected_) {
        // With nobody to ask, the change is refused before any flag is set, so there is nothing to
        // undo.
        if (!access_) co_return PrivateAccess::denied;
        asking_ = true;
        state_.setHeld(true);
        // The dialog (and this editor with it) may close while the system prompt is open.
        QPointer<SettingsSectionNotifier> alive(&state_);
        // Starts as denied, so the result is a refusal until the prompt has answered.
        PrivateAccess result = PrivateAccess::denied;
        try {
            auto asking = access_->authenticate(reason);
            result = co_await std::move(asking);
        } catch (...) {
            // The flags are put back before the exception goes on, or later saves would stop at
            // the asking_ test. If the notifier is gone, so is this editor, and its members must
            // be left alone.
            if (alive) {
                asking_ = false;
                state_.setHeld(false);
            }
            throw;
        }
        // state_ is a member of this editor, so its pointer also tells whether the editor still
        // exists. No member may be read before this test.
        if (!alive) co_return result;
        asking_ = false;
        // A closed section is being taken down, so it is neither released nor saved.
        if (state_.closed()) co_return result;
        state_.setHeld(false);
        // With authentication not configured, just the way out of protection is open: from
        // protected to unprotected goes on, from unprotected to protected stops. Without this
        // case, a user who removed the computer's password could not leave the protected mode.
        const bool mayGoOn = result == PrivateAccess::granted || (result == PrivateAccess::notConfigured &&
                                                                  *value.draft == PrivacyMode::unprotected);
        if (!mayGoOn) co_return result;
    }
    auto saving = state_.save();
    co_await std::move(saving);
    // Granted means that the check passed or was not needed. Whether the write itself worked is
    // read from the section's status, which afterPrivacySave turns into a toast.
    co_return PrivateAccess::granted;
}

// ---- links ----

#ifndef PEBBLA_CONTACT_ADDRESS
#define PEBBLA_CONTACT_ADDRESS "pebbla@orvalwick.com"
#endif
#ifndef PEBBLA_COMMUNITY_URL
// A build can define its own value ahead of this one. It has to be a string literal, because
// build() wraps the macro in QStringLiteral.
#define PEBBLA_COMMUNITY_URL "https://www.reddit.com/r/pebbla"
#endif

// The values follow the field order of AboutLinks. The last stays a string ending in a slash,
// because the credits dialog appends a package name to it before making a URL.
AboutLinks AboutLinks::build() {
    return {QStringLiteral(PEBBLA_CONTACT_ADDRESS), QUrl(QStringLiteral(PEBBLA_COMMUNITY_URL)),
            QUrl(QStringLiteral("https://github.com/tabler/tabler-icons/blob/main/LICENSE")),
            QUrl(QStringLiteral("https://openfontlicense.org")),
            QStringLiteral("https://tracker.debian.org/pkg/")};
}

QUrl contactLink(const QString& address) {
    return QUrl(QStringLiteral("mailto:") + address);
}

// The subject "Crash & freeze" becomes "subject=Crash%20%26%20freeze". Without the encoding, the
// ampersand would end the subject and start another mail field.
QUrl reportIssueLink(const QString& address, const QString& subject) {
    // Percent-encoded by hand: QUrl would leave spaces for a query it thinks is already encoded.
    const QString query = QStringLiteral("subject=") + QString::fromLatin1(QUrl::toPercentEncoding(subject));
    // StrictMode takes the text as it is and does not try to repair it, so the encoding made above
    // is kept.
    return QUrl(QStringLiteral("mailto:") + address + u'?' + query, QUrl::StrictMode);
}

// ---- the dialog ----

SettingsDialog::SettingsDialog(SettingsDialogServices services, SettingsSectionId initial, QWidget* frame,
                               QWidget* parent)
    : QWidget(parent),
      services_(std::move(services)),
      current_(initial),
      frame_(frame),
      appearance_(
          [this]() -> QCoro::Task<AppearanceSettings> {
              // Runs at each load, not at construction, so it sees the settings state of that
              // moment and the locale_ that start() has set by then.
              co_return appearanceFromState(
                  services_.settings ? services_.settings->state() : SettingsState{}, locale_);
          },
          [this](AppearanceSettings saved, AppearanceSettings draft) -> QCoro::Task<void> {
              // The store is dereferenced without a test here and when privacy_ is constructed, so
              // it must not be null; openSettingsDialog checks that before it creates the dialog.
              auto write = writeChangedAppearance(*services_.store, saved, draft);
              co_await std::move(write);
          }),
      privacy_(*services_.store, services_.privacy) {
    setObjectName(QStringLiteral("settings-dialog-body"));
    ++gOpenDialogs;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    connect(&appearance_, &SettingsSectionNotifier::changed, this,
            runtime::guarded(runtime::area::configuracoes, u"falha ao mostrar a aparência", [this] {
                // Each change updates the button, but a toast is due just when the save counter
                // has moved; an edit of the draft leaves the counter alone. The new count is
                // stored before afterAppearanceSave, whose reload can publish another change, so
                // one save is not announced twice.
                refreshFooter();
                if (appearance_.value().saves != appearanceSaves_) {
                    appearanceSaves_ = appearance_.value().saves;
                    afterAppearanceSave();
                }
            }));
    connect(&privacy_.state(), &SettingsSectionNotifier::changed, this,
            runtime::guarded(runtime::area::configuracoes, u"falha ao mostrar a privacidade", [this] {
                refreshFooter();
                if (privacy_.state().value().saves != privacySaves_) {
                    privacySaves_ = privacy_.state().value().saves;
                    afterPrivacySave();
                }
            }));
    // The privacy mode comes from the store and needs no locale, so it is loaded at once; the
    // appearance waits for start().
    runtime::startDetached(runtime::area::configuracoes, u"falha ao ler a privacidade", privacy_.load());
    if (services_.settings) {
        // The connection is kept so that the destructor can cut it before the sections close. The
        // reload that follows a save comes back through this signal.
        settingsConnection_ =
            connect(services_.settings, &SettingsBloc::stateChanged, this,
                    runtime::guarded(runtime::area::configuracoes, u"falha ao ler a aparência", [this] {
                        runtime::startDetached(runtime::area::configuracoes, u"falha ao ler a aparência",
                                               appearance_.load());
                    }));
    }
    // The frame is watched for two things: being placed in the window, which may allow start() to
    // finish, and the Escape key.
    if (frame_) frame_->installEventFilter(this);
    // Works at once if the catalogue can already be found; otherwise it returns without effect and
    // the events below try again.
    start();
}

// The frame builds its body before it is placed over the window: the catalogues and the locale are
// known only from then on, so the pages are built at the first chance after that.
void SettingsDialog::start() {
    if (started_) return;
    auto* scope = l10n::LocalizationScope::find(this);
    // Both the scope and the catalogue must be within reach. started_ is still false on this
    // return, so a later event makes another attempt.
    if (!scope || !l10n::AppLocalizations::maybeOf(this)) return;
    started_ = true;
    // Set before the load, because the appearance reader uses it as the fallback language.
    locale_ = scope->locale().toString();
    runtime::startDetached(runtime::area::configuracoes, u"falha ao ler a aparência", appearance_.load());
    rebuild();
}

bool SettingsDialog::event(QEvent* event) {
    // Each of these events can be the first at which the catalogue is reachable. The event still
    // goes on to QWidget afterwards, whether or not the start succeeded.
    if (!started_ && (event->type() == QEvent::ParentChange || event->type() == QEvent::Polish ||
                      event->type() == QEvent::Show)) {
        runtime::runGuarded(runtime::area::configuracoes, u"falha ao montar", [this] { start(); });
    }
    return QWidget::event(event);
}

// The signal is cut first, so no new load can start on a section that is closing.
// PrivacySectionEditor::save looks at the closed state after its prompt and stops there.
SettingsDialog::~SettingsDialog() {
    --gOpenDialogs;
    disconnect(settingsConnection_);
    appearance_.close();
    privacy_.state().close();
}

int SettingsDialog::openCount() {
    return gOpenDialogs;
}

const l10n::AppLocalizations& SettingsDialog::texts() const {
    return l10n::AppLocalizations::of(this);
}

// Dictation, account and data have their pages supplied by the services, so they are listed when
// hasExtraPage exists and says yes. Without that callback the list is appearance, tags, privacy
// and more.
std::vector<SettingsSectionId> SettingsDialog::listedSections() const {
    std::vector<SettingsSectionId> out;
    for (auto id : kSections) {
        const bool fromElsewhere = id == SettingsSectionId::dictation || id == SettingsSectionId::account ||
                                   id == SettingsSectionId::data;
        if (fromElsewhere && !(services_.hasExtraPage && services_.hasExtraPage(id))) continue;
        out.push_back(id);
    }
    return out;
}

// Builds a new page and footer for current_. The layout widget is created the first time and
// afterwards just gets new options.
void SettingsDialog::rebuild() {
    const auto& t = texts();
    varnholt::VhSettingsLayout::Options options;
    options.listTitle = t.settingsTitle();
    for (auto id : listedSections())
        options.sections.push_back({memberName(id), titleOf(id, t), iconOf(id), true, std::nullopt});
    options.currentId = memberName(current_);
    options.onSelect = runtime::guarded(
        runtime::area::configuracoes, u"falha ao trocar de seção", [this](const QString& id) {
            // An id that matches no section is ignored.
            if (auto section = settingsSectionFromName(id))
                runtime::startDetached(runtime::area::configuracoes, u"falha ao trocar de seção",
                                       choose(*section));
        });
    options.body = buildPage(current_);
    options.footer = buildFooter(current_);
    options.onClose = runtime::guarded(runtime::area::configuracoes, u"falha ao fechar", [this] {
        runtime::startDetached(runtime::area::configuracoes, u"falha ao fechar", requestClose());
    });
    if (!layout_) {
        layout_ = new varnholt::VhSettingsLayout(std::move(options), this);
        layout()->addWidget(layout_);
    } else {
        layout_->setOptions(std::move(options));
    }
    // A new update button starts with its action set; this call takes the action away when there
    // is nothing to save.
    refreshFooter();
}

QWidget* SettingsDialog::buildPage(SettingsSectionId section) {
    QWidget* page = nullptr;
    switch (section) {
        case SettingsSectionId::appearance:
            page = buildAppearancePage(appearance_, this);
            break;
        case SettingsSectionId::tags:
            page = buildTagsPage(services_.tags, this);
            break;
        case SettingsSectionId::privacy:
            page = buildPrivacyPage(privacy_, services_.privacy, services_.system, this);
            break;
        case SettingsSectionId::more:
            page = buildMorePage(services_, this);
            break;
        case SettingsSectionId::dictation:
        case SettingsSectionId::account:
        case SettingsSectionId::data:
            // Without the callback, or with a null answer from it, the page stays null and is
            // replaced by a blank widget below, so the layout gets a page in every case.
            if (services_.extraPage) page = services_.extraPage(section, this);
            break;
    }
    if (!page) page = new QWidget(this);
    page->setObjectName(QStringLiteral("settings-page-") + memberName(section));
    return page;
}

QWidget* SettingsDialog::buildFooter(SettingsSectionId section) {
    // The old button belongs to the footer being replaced. Clearing the pointer first makes
    // refreshFooter do nothing in sections that have no button.
    update_ = nullptr;
    if (section == SettingsSectionId::more) return buildMadeInFooter(this);
    if (!isDraftSection(section)) return nullptr;
    auto* holder = new QWidget(this);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    update_ = new VhButton(
        texts().settingsUpdate(),
        runtime::guarded(runtime::area::configuracoes, u"falha ao salvar", [this] { pressUpdate(); }),
        VhButtonKind::primary, holder);
    update_->setObjectName(QStringLiteral("settings-update"));
    row->addWidget(update_);
    return holder;
}

// The button can act when the draft differs from the saved value and no save is running. Privacy
// also waits for an open system prompt, during which the status does not say saving yet.
void SettingsDialog::refreshFooter() {
    if (!update_) return;
    bool enabled = false;
    if (current_ == SettingsSectionId::appearance) {
        enabled = appearance_.value().dirty() && appearance_.value().status != SettingsSaveStatus::saving;
    } else if (current_ == SettingsSectionId::privacy) {
        const auto& value = privacy_.state().value();
        enabled = value.dirty() && value.status != SettingsSaveStatus::saving && !privacy_.asking();
    }
    // An empty function is what tells the button that it has no action at the moment.
    update_->setAction(enabled
                           ? std::function<void()>(runtime::guarded(
                                 runtime::area::configuracoes, u"falha ao salvar", [this] { pressUpdate(); }))
                           : std::function<void()>());
}

void SettingsDialog::pressUpdate() {
    if (current_ == SettingsSectionId::appearance) {
        // The dialog is passed as a parameter, not captured. Parameters are copied into the
        // coroutine frame, while captures would vanish with this temporary lambda at the first
        // suspension.
        runtime::startDetached(runtime::area::configuracoes, u"falha ao salvar",
                               [](SettingsDialog* self) -> QCoro::Task<void> {
                                   auto saving = self->appearance_.save();
                                   co_await std::move(saving);
                               }(this));
    } else if (current_ == SettingsSectionId::privacy) {
        runtime::startDetached(runtime::area::configuracoes, u"falha ao salvar", savePrivacy());
    }
}

QCoro::Task<void> SettingsDialog::savePrivacy() {
    QPointer<SettingsDialog> self(this);
    auto saving = privacy_.save(texts().authReasonChangePrivacyMode());
    const auto result = co_await std::move(saving);
    // The dialog is tested first, because services_ is one of its members. An empty result means
    // that no save was attempted, so there is nothing to report.
    if (!self || !result || !services_.privacy || !services_.toasts) co_return;
    showAccessFailure(this, *services_.toasts, *services_.privacy, *result);
}

void SettingsDialog::afterAppearanceSave() {
    // A copy: the reload below loads the section again, which publishes a new value.
    const SectionValue<AppearanceSettings> value = appearance_.value();
    // Statuses other than saved and failed are no outcome to report.
    if (value.status != SettingsSaveStatus::saved && value.status != SettingsSaveStatus::failed) return;
    // The reload is requested after a failure too, since writeChangedAppearance may have stored
    // some fields before it stopped.
    if (services_.settings) services_.settings->add(SettingsReloadRequested{});
    if (!services_.toasts) return;
    varnholt::VhToastOptions options;
    if (value.status == SettingsSaveStatus::saved) {
        options.kind = varnholt::VhToastKind::success;
        // Said in the language just saved, so a change of language is confirmed in the new one.
        const auto& saved = l10n::AppLocalizations::lookup(l10n::appLanguageLocale(value.saved->language));
        services_.toasts->show(this, saved.settingsUpdated(), options);
    } else {
        options.kind = varnholt::VhToastKind::error;
        services_.toasts->show(this, texts().settingsSaveFailed(), options);
    }
}

// Unlike the appearance, this asks for no reload, because the privacy mode is read from the store
// and not from the settings state.
void SettingsDialog::afterPrivacySave() {
    const auto status = privacy_.state().value().status;
    if (!services_.toasts) return;
    varnholt::VhToastOptions options;
    if (status == SettingsSaveStatus::saved) {
        options.kind = varnholt::VhToastKind::success;
        services_.toasts->show(this, texts().settingsUpdated(), options);
    } else if (status == SettingsSaveStatus::failed) {
        options.kind = varnholt::VhToastKind::error;
        services_.toasts->show(this, texts().settingsSaveFailed(), options);
    }
}

bool SettingsDialog::currentDirty() const {
    if (current_ == SettingsSectionId::appearance) return appearance_.value().dirty();
    // The cast is there to call state() from a const method; the value is just read.
    if (current_ == SettingsSectionId::privacy)
        return const_cast<PrivacySectionEditor&>(privacy_).state().value().dirty();
    return false;
}

// Tells whether the current section may be left. True means that there were no unsaved edits or
// that the user dropped them; the callers do nothing on false.
QCoro::Task<bool> SettingsDialog::confirmDiscard() {
    if (!isDraftSection(current_) || !currentDirty()) co_return true;
    // With a question or the system prompt already open, the request is refused, so a second press
    // of the close button does not stack another dialog.
    if (asking_ || privacy_.asking()) co_return false;
    asking_ = true;
    QPointer<SettingsDialog> self(this);
    varnholt::VhLeaveWithoutSavingDialog question;
    question.title = l10n::AppLocalizations::of(this).leaveWithoutSaving();
    auto showing = question.show(this);
    const bool leave = co_await std::move(showing);
    // The dialog went away during the question, so asking_ can no longer be reset; false makes the
    // caller stop.
    if (!self) co_return false;
    asking_ = false;
    if (!leave) co_return false;
    // The draft goes back to the saved value before the caller moves on. isDraftSection let two
    // sections through above, so the other branch is privacy.
    if (current_ == SettingsSectionId::appearance)
        appearance_.revert();
    else
        privacy_.state().revert();
    co_return true;
}

QCoro::Task<void> SettingsDialog::choose(SettingsSectionId section) {
    // Choosing the open section again keeps its page and its unsaved edits, without a question.
    if (section == current_) co_return;
    QPointer<SettingsDialog> self(this);
    auto asking = confirmDiscard();
    const bool leave = co_await std::move(asking);
    if (!self || !leave) co_return;
    // Changed after the answer and not before, because confirmDiscard uses current_ to decide
    // which draft to check and revert. rebuild then reads the new value.
    current_ = section;
    rebuild();
}

QCoro::Task<void> SettingsDialog::requestClose() {
    QPointer<SettingsDialog> self(this);
    auto asking = confirmDiscard();
    const bool leave = co_await std::move(asking);
    if (!self || !leave) co_return;
    // A frame that is already gone, or one of another type, gives null here and nothing is closed.
    auto* frame = qobject_cast<varnholt::VhSettingsDialog*>(frame_.data());
    if (frame && frame->route().isOpen()) {
        // The route is copied out first, because dismissing it may destroy the frame that holds
        // it.
        brisquel::BqRoute route = frame->route();
        route.dismiss();
    }
}

bool SettingsDialog::eventFilter(QObject* watched, QEvent* event) {
    // When the frame itself is moved, this widget gets no ParentChange of its own, as its direct
    // parent stays the same. The start is therefore tried from the frame's event as well.
    if (watched == frame_ && !started_ && event->type() == QEvent::ParentChange) {
        runtime::runGuarded(runtime::area::configuracoes, u"falha ao montar", [this] { start(); });
    }
    if (watched == frame_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Escape together with a modifier such as Shift is left to the frame.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) {
            // Escape takes the same path as the close button, so unsaved edits are asked about.
            runtime::runGuarded(runtime::area::configuracoes, u"falha ao fechar", [this] {
                runtime::startDetached(runtime::area::configuracoes, u"falha ao fechar", requestClose());
            });
            // Reporting the key as handled keeps the frame from acting on it before the question
            // has been answered.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

brisquel::BqRoute openSettingsDialog(QWidget* context, SettingsDialogServices services,
                                     SettingsSectionId section) {
    // Returns an empty route without a context to open from, while another settings dialog is
    // alive, or without a store, which the dialog dereferences in its constructor.
    if (!context || SettingsDialog::openCount() > 0 || !services.store) return {};
    const auto& t = l10n::AppLocalizations::of(context);
    return varnholt::pushVhSettingsDialog(
        context, t.settingsTitle(), [services = std::move(services), section](QWidget* place) -> QWidget* {
            // The closure keeps its own services and gives the dialog a copy. The place is passed
            // as the frame, whose events the dialog filters and whose route it dismisses.
            return new SettingsDialog(services, section, place);
        });
}

}  // namespace pebbla::settings
