/*
 * Shows the protected-mode choice as radio options and rebuilds the whole column whenever the
 * editor's state changes or the answer about local authentication arrives. A click sets the draft
 * in the editor, whose change signal leads back to a refresh; nothing is saved from here. The page
 * keeps plain pointers to the editor and the access object, so both must outlive it.
 */
#include "settings/views/page_parts.h"
#include "settings/views/settings_dialog.h"

#include "kits/varnholt/controls/vh_controls.h"
#include "l10n/app_localizations.h"
#include "platform/runtime/boundary.h"
#include "settings/private_notes_access.h"

namespace pebbla::settings {

namespace {

// The protected-mode choice for this computer; on Linux only the notice and "No protection".
class PrivacyPage : public QWidget {
  public:
    PrivacyPage(PrivacySectionEditor& editor, PrivateNotesAccess* access, ProtectionSystem system,
                QWidget* parent)
        : QWidget(parent), editor_(&editor), access_(access), system_(system) {
        column_ = pageColumn(this);
        // With the page as the receiver, Qt drops the connection when the page is destroyed.
        connect(&editor.state(), &SettingsSectionNotifier::changed, this,
                runtime::guarded(runtime::area::configuracoes, u"falha ao mostrar a privacidade",
                                 [this] { refresh(); }));
        // Linux offers no protected option, so there is nothing to ask there. Without an access
        // object the availability stays empty as well.
        if (system_ != ProtectionSystem::linux && access_) {
            runtime::startDetached(runtime::area::configuracoes, u"falha ao conferir a autenticação",
                                   loadAvailability(this));
        }
        // Builds the column at once if a draft is already loaded; otherwise the first change
        // signal does it.
        refresh();
    }

  private:
    // Static, with the page as a parameter: after the await the page may be gone, and no member
    // may be touched until the QPointer has been tested.
    static QCoro::Task<void> loadAvailability(PrivacyPage* page) {
        QPointer<QWidget> alive(page);
        auto asking = page->access_->localAuthAvailability();
        const auto availability = co_await std::move(asking);
        if (!alive) co_return;
        page->availability_ = availability;
        page->refresh();
    }

    QWidget* option(PrivacyMode mode, const QString& label, const QString& subtitle, bool enabled,
                    const QString& key) {
        const auto& value = editor_->state().value();
        const bool saving = value.status == SettingsSaveStatus::saving;
        auto* editor = editor_;
        // Left empty when the option is unavailable or a save is running, so a click cannot alter
        // the draft while it is being written.
        std::function<void(const QVariant&)> change;
        if (enabled && !saving)
            change = runtime::guarded(runtime::area::configuracoes, u"falha ao editar a privacidade",
                                      [editor, mode](const QVariant&) { editor->setDraft(mode); });
        auto* box = new QWidget(this);
        auto* column = pageColumn(box, 2);
        // The modes are compared as integers, and the option whose value equals the draft's is the
        // chosen one. The draft is dereferenced without a test here, because refresh has already
        // returned if there is none.
        auto* radio = new varnholt::RadioOption(int(mode), int(*value.draft), change, label, box);
        radio->setObjectName(key);
        column->addWidget(radio);
        auto* detail = pageLabel(box, PageText::secondary, subtitle);
        detail->setContentsMargins(24, 0, 0, 0);
        column->addWidget(detail);
        return box;
    }

    void refresh() {
        const auto& value = editor_->state().value();
        if (!value.draft) return;
        // takeAt hands over the layout item but not its widget, so each is released on its own.
        // The widgets go through deleteLater because this may run inside the click of one of the
        // radios being replaced.
        while (auto* item = column_->takeAt(0)) {
            if (auto* w = item->widget()) w->deleteLater();
            delete item;
        }
        const auto& t = l10n::AppLocalizations::of(this);
        auto* heading = pageLabel(this, PageText::heading, t.privacyProtectedMode());
        column_->addWidget(heading);
        column_->addSpacing(4);
        if (system_ == ProtectionSystem::linux) {
            auto* notice = pageLabel(this, PageText::body, t.privacyLinuxNotice());
            notice->setObjectName(QStringLiteral("privacy-linux"));
            column_->addWidget(notice);
            column_->addSpacing(12);
        } else {
            // Any system other than Windows gets the Mac texts; Linux was dealt with above.
            const bool mac = system_ != ProtectionSystem::windows;
            column_->addWidget(pageLabel(this, PageText::body, t.privacyProtectedModeDescription()));
            column_->addSpacing(12);
            // A saved protected mode keeps its option usable even if authentication is no longer
            // set up, so a user who picked the other option can go back. With an unprotected saved
            // mode and no answer yet, the option stays disabled.
            const bool enabled = availability_ == LocalAuthAvailability::available ||
                                 (value.saved && *value.saved == PrivacyMode::protected_);
            column_->addWidget(
                option(PrivacyMode::protected_,
                       mac ? t.privacyProtectedWithMac() : t.privacyProtectedWithWindowsHello(),
                       mac ? t.privacyProtectedMacDetail() : t.privacyProtectedWindowsDetail(), enabled,
                       QStringLiteral("privacy-mode-protected")));
            if (availability_ == LocalAuthAvailability::notConfigured) {
                auto* hint = pageLabel(this, PageText::secondary,
                                       mac ? t.privacyMacNoPassword() : t.privacySetUpWindowsHello());
                hint->setObjectName(QStringLiteral("privacy-not-configured"));
                hint->setContentsMargins(24, 8, 0, 0);
                column_->addWidget(hint);
            }
            column_->addSpacing(8);
        }
        // Offered on each system and without regard to availability; the editor's save decides
        // whether the change needs authentication.
        column_->addWidget(option(PrivacyMode::unprotected, t.privacyNoProtection(),
                                  t.privacyNoProtectionDescription(), true,
                                  QStringLiteral("privacy-mode-unprotected")));
        column_->addSpacing(24);
        column_->addWidget(pageLabel(this, PageText::secondary, t.privacyAutoHideHint()));
        column_->addSpacing(8);
        column_->addWidget(pageLabel(this, PageText::secondary, t.privacyModeDeviceOnly()));
        column_->addStretch(1);
    }

    PrivacySectionEditor* editor_;
    PrivateNotesAccess* access_;
    ProtectionSystem system_;
    // Empty until the answer arrives, which counts as not available.
    std::optional<LocalAuthAvailability> availability_;
    QVBoxLayout* column_;
};

}  // namespace

QWidget* buildPrivacyPage(PrivacySectionEditor& editor, PrivateNotesAccess* access, ProtectionSystem system,
                          QWidget* parent) {
    return new PrivacyPage(editor, access, system, parent);
}

}  // namespace pebbla::settings
