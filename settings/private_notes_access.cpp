/*
 * Decides whether private notes may be shown. A request first reads the mode in force: unprotected
 * grants at once, protected goes to the local authentication, whose exceptions are turned into a
 * PrivateAccess value. A grant through requestShow() also raises the shared reveal flag. The
 * protection offer uses the same parts but authenticates directly, and writes the new mode only
 * after a grant.
 */
#include "settings/private_notes_access.h"

#include "l10n/app_localizations.h"
#include "platform/runtime/log.h"
#include "platform/runtime/log_areas.h"

namespace pebbla::settings {

PrivateNotesAccess::PrivateNotesAccess(SettingsStore store, LocalAuthService& auth, ProtectionSystem system)
    : store_(store), auth_(auth), system_(system) {}

PrivacyMode PrivateNotesAccess::mode() {
    // The starting value is what a failed read leaves in place. On Linux that too continues into
    // the branch below and ends as unprotected.
    PrivacyMode stored = PrivacyMode::protected_;
    try {
        stored = store_.readPrivacyMode();
    } catch (const std::exception& error) {
        runtime::logFailure(runtime::area::privacidade, u"falha ao ler o modo",
                            runtime::errorKindName(error));
    }
    if (stored == PrivacyMode::protected_ && system_ == ProtectionSystem::linux) {
        // mode() runs on every check, so the flag keeps this to one log line per object.
        if (!ignoredModeLogged_) {
            ignoredModeLogged_ = true;
            runtime::logFailure(runtime::area::privacidade, u"modo protegido sem autenticação local",
                                u"lido como sem proteção");
        }
        return PrivacyMode::unprotected;
    }
    return stored;
}

QCoro::Task<LocalAuthAvailability> PrivateNotesAccess::localAuthAvailability() {
    if (system_ == ProtectionSystem::linux) co_return LocalAuthAvailability::unsupported;
    auto asking = auth_.availability();
    const auto answer = co_await std::move(asking);
    co_return answer.value_or(LocalAuthAvailability::available);
}

QCoro::Task<PrivateAccess> PrivateNotesAccess::check(QString reason) {
    // The mode is read anew for each request, so a changed setting applies from the next one.
    if (mode() == PrivacyMode::unprotected) co_return PrivateAccess::granted;
    auto asking = authenticate(std::move(reason));
    co_return co_await std::move(asking);
}

// The service reports success by returning and refusal by throwing. A missing password or missing
// biometrics becomes notConfigured, which has its own message; every other standard exception
// becomes denied and is logged.
QCoro::Task<PrivateAccess> PrivateNotesAccess::authenticate(QString reason) {
    std::optional<QString> refusal;
    try {
        auto asking = auth_.authenticate(std::move(reason));
        co_await std::move(asking);
        co_return PrivateAccess::granted;
    } catch (const LocalAuthError& error) {
        if (error.code() == localAuthCode::noCredentialsSet ||
            error.code() == localAuthCode::noBiometricsEnrolled)
            co_return PrivateAccess::notConfigured;
        refusal = runtime::describeError(error);
    } catch (const std::exception& error) {
        refusal = runtime::describeError(error);
    }
    // Both handlers that get this far have set `refusal`, so it holds a value here.
    runtime::logRawLine(runtime::area::privacidade.toString() + QStringLiteral(": biometria negada: ") +
                        *refusal);
    co_return PrivateAccess::denied;
}

QCoro::Task<PrivateAccess> PrivateNotesAccess::requestShow(QString reason) {
    auto asking = check(std::move(reason));
    const PrivateAccess access = co_await std::move(asking);
    // A refusal leaves the flag as it was: notes already shown stay shown.
    if (access == PrivateAccess::granted) reveal_.setShown(true);
    co_return access;
}

std::optional<QString> PrivateNotesAccess::accessFailureText(PrivateAccess access,
                                                             const l10n::AppLocalizations& texts) const {
    switch (access) {
        case PrivateAccess::granted:
            return std::nullopt;
        case PrivateAccess::notConfigured:
            // Only Windows has its own wording; every other system gets the Mac text.
            return system_ == ProtectionSystem::windows ? texts.authNotConfiguredWindows()
                                                        : texts.privacyMacNoPassword();
        case PrivateAccess::denied:
            break;
    }
    // A cancelled prompt is the user's own answer: nothing to tell them.
    switch (auth_.lastFailure().value_or(LocalAuthOutcome::cancelled)) {
        case LocalAuthOutcome::lockedOut:
            return texts.authLockedOut();
        case LocalAuthOutcome::other:
            return texts.authFailedNothingChanged();
        case LocalAuthOutcome::cancelled:
        case LocalAuthOutcome::notConfigured:
            return std::nullopt;
    }
    return std::nullopt;
}

// `ui` is taken by value, so its callbacks live in this frame through all the waits, and `mounted`
// may refer to it. `texts` is a reference and must last until the task ends.
QCoro::Task<bool> PrivateNotesAccess::offerProtection(ProtectionOfferUi ui,
                                                      const l10n::AppLocalizations& texts) {
    if (system_ == ProtectionSystem::linux) co_return false;
    const auto mounted = [&ui] { return !ui.mounted || ui.mounted(); };
    // A preferences failure makes mode() answer protected outside Linux, so no offer is made then.
    if (store_.protectionOfferSeen() || mode() == PrivacyMode::protected_ || !mounted()) co_return false;
    auto probing = localAuthAvailability();
    const LocalAuthAvailability availability = co_await std::move(probing);
    // Leaving here does not mark the offer as seen, so a computer that cannot confirm its user yet
    // can still get it later.
    if (availability != LocalAuthAvailability::available || !mounted() || !ui.confirm) co_return false;

    const QString title = system_ == ProtectionSystem::windows ? texts.privacyOfferTitleWindows()
                                                               : texts.privacyOfferTitleMac();
    auto asking = ui.confirm(title, texts.privacyOfferMessage(), texts.privacyOfferProtect(),
                             texts.privacyOfferNotNow());
    const bool confirmed = co_await std::move(asking);
    // Whatever the answer: the offer comes once per computer.
    auto marking = store_.markProtectionOfferSeen();
    co_await std::move(marking);
    if (!confirmed || !mounted()) co_return true;

    // Uses authenticate() and not check(): the mode is still unprotected here, so check() would
    // grant without asking anyone.
    auto confirming = authenticate(texts.authReasonChangePrivacyMode());
    const PrivateAccess access = co_await std::move(confirming);
    // If the view closed during the prompt, even a grant changes nothing. The result is still true
    // because the dialog was shown.
    if (!mounted()) co_return true;
    if (access == PrivateAccess::granted) {
        auto writing = store_.writePrivacyMode(PrivacyMode::protected_);
        co_await std::move(writing);
        // The mode is already written by now; a view that closed during the write only loses the
        // toast.
        if (mounted() && ui.toast) ui.toast(texts.protectedModeOnToast(), false);
    } else if (const auto failure = accessFailureText(access, texts); failure && ui.toast) {
        ui.toast(*failure, true);
    }
    co_return true;
}

}  // namespace pebbla::settings
