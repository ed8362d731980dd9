#pragma once

#include "board/editor/editor_services.h"
#include "board/private_reveal.h"
#include "settings/local_auth.h"
#include "settings/privacy_types.h"
#include "settings/settings_store.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <functional>
#include <optional>

namespace pebbla::l10n {
class AppLocalizations;
}

namespace pebbla::settings {

// What the one-time protection offer needs of the screen that makes it.
struct ProtectionOfferUi {
    // Whether the view that asked is still shown; checked after every wait.
    std::function<bool()> mounted;
    // The confirm dialog: title, message, confirm label, cancel label; true when confirmed.
    std::function<QCoro::Task<bool>(QString title, QString message, QString confirm, QString cancel)> confirm;
    // A toast; `error` picks the error kind.
    std::function<void(QString message, bool error)> toast;
};

// Answers every request to show, open, make public or export private notes, and holds the flag that
// tells whether private notes are shown (false at every start). One per application.
//
// On Linux nothing can confirm the user, so protection is never offered and a protected mode found in
// the preferences (a hand edit, another build) counts as unprotected: refusing every request with a
// notice written for another system would lock the user out of their own notes. The stored text is
// left as it is.
class PrivateNotesAccess final : public board::PrivateAccessGate {
  public:
    PrivateNotesAccess(SettingsStore store, LocalAuthService& auth,
                       ProtectionSystem system = protectionPlatformOf());

    // The board, the editor and the auto-hide listen to it; only requestShow() sets it.
    board::PrivateReveal& reveal() { return reveal_; }
    const board::PrivateReveal& reveal() const { return reveal_; }
    ProtectionSystem system() const { return system_; }
    LocalAuthService& authService() { return auth_; }
    const LocalAuthService& authService() const { return auth_; }

    // The mode in force on this system (see above). A preferences failure is logged and counts as
    // protected: a broken store must not open private notes on a computer that protects them.
    PrivacyMode mode();
    // unsupported on Linux without asking the system; otherwise the service's answer, none as available.
    QCoro::Task<LocalAuthAvailability> localAuthAvailability();

    // granted at once while unprotected; otherwise the local authentication.
    QCoro::Task<PrivateAccess> check(QString reason) override;
    // The local authentication alone, whatever the mode.
    QCoro::Task<PrivateAccess> authenticate(QString reason);
    // check(); on granted private notes are shown.
    QCoro::Task<PrivateAccess> requestShow(QString reason);

    // The error toast for a refused access, or none (granted, a cancelled prompt, nothing recorded).
    std::optional<QString> accessFailureText(PrivateAccess access, const l10n::AppLocalizations& texts) const;

    // After the user first makes a note private: proposes protected mode once per computer, never on
    // Linux, only while the mode is off and the system can confirm its user. True when it was shown.
    QCoro::Task<bool> offerProtection(ProtectionOfferUi ui, const l10n::AppLocalizations& texts);

  private:
    SettingsStore store_;
    LocalAuthService& auth_;
    ProtectionSystem system_;
    board::MemoryPrivateReveal reveal_;
    bool ignoredModeLogged_ = false;
};

}  // namespace pebbla::settings
