/*
 * Plays back a preset outcome in place of a real prompt: authenticate either returns normally or
 * throws a LocalAuthError whose code matches that outcome.
 */
#include "settings/local_auth.h"

namespace pebbla::settings {

QCoro::Task<std::optional<LocalAuthAvailability>> ScriptedLocalAuth::availability() {
    co_return outcome_ == DevAuthOutcome::notConfigured ? LocalAuthAvailability::notConfigured
                                                        : LocalAuthAvailability::available;
}

QCoro::Task<void> ScriptedLocalAuth::authenticate(QString reason) {
    // Recorded before the outcome is looked at, so a call that ends in a throw is counted too.
    ++calls_;
    lastReason_ = std::move(reason);
    QString code;
    switch (outcome_) {
        case DevAuthOutcome::pass:
            lastFailure_.reset();
            co_return;
        case DevAuthOutcome::cancel:
            code = localAuthCode::userCanceled;
            break;
        case DevAuthOutcome::notConfigured:
            code = localAuthCode::noCredentialsSet;
            break;
        case DevAuthOutcome::lockedOut:
            code = localAuthCode::biometricLockout;
            break;
    }
    const LocalAuthError error(code);
    // Stored ahead of the throw, since nothing after it runs.
    lastFailure_ = localAuthOutcomeOf(error);
    throw error;
}

}  // namespace pebbla::settings
