/*
 * Translates the system's authentication results into the app's own codes and outcomes. A platform
 * failure goes through codeOf to a LocalAuthError, which localAuthOutcomeOf reduces to the kind
 * kept as the last failure before the error is thrown to the caller. The availability probe
 * instead turns an exception into an answer. The text helpers convert enum members to names and a
 * developer setting back to a member.
 */
#include "settings/local_auth.h"

#include "platform/runtime/log.h"
#include "platform/runtime/log_areas.h"

namespace pebbla::settings {

std::atomic<int> LocalAuthCounters::platformCalls{0};

QString memberName(LocalAuthAvailability availability) {
    switch (availability) {
        case LocalAuthAvailability::available:
            return QStringLiteral("available");
        case LocalAuthAvailability::notConfigured:
            return QStringLiteral("notConfigured");
        case LocalAuthAvailability::unsupported:
            return QStringLiteral("unsupported");
    }
    // Reached only by a value outside the enum, since each member returns above.
    return QStringLiteral("unsupported");
}

QString memberName(LocalAuthOutcome outcome) {
    switch (outcome) {
        case LocalAuthOutcome::notConfigured:
            return QStringLiteral("notConfigured");
        case LocalAuthOutcome::cancelled:
            return QStringLiteral("cancelled");
        case LocalAuthOutcome::lockedOut:
            return QStringLiteral("lockedOut");
        case LocalAuthOutcome::other:
            return QStringLiteral("other");
    }
    return QStringLiteral("other");
}

// Works on the code alone, so kinds merged by codeOf stay merged here: biometryNotAvailable
// becomes noCredentialsSet and then notConfigured.
LocalAuthOutcome localAuthOutcomeOf(const LocalAuthError& error) {
    const QString& code = error.code();
    if (code == localAuthCode::noCredentialsSet || code == localAuthCode::noBiometricsEnrolled)
        return LocalAuthOutcome::notConfigured;
    if (code == localAuthCode::userCanceled) return LocalAuthOutcome::cancelled;
    if (code == localAuthCode::biometricLockout) return LocalAuthOutcome::lockedOut;
    return LocalAuthOutcome::other;
}

PlatformLocalAuth::PlatformLocalAuth(std::shared_ptr<platform::LocalAuthClient> client)
    : client_(std::move(client)) {}

QCoro::Task<std::optional<LocalAuthAvailability>> PlatformLocalAuth::availability() {
    ++LocalAuthCounters::platformCalls;
    try {
        auto asking = client_->canAuthenticate();
        const bool can = co_await std::move(asking);
        // A plain "no" reads as notConfigured; this implementation never answers unsupported or
        // none.
        co_return can ? LocalAuthAvailability::available : LocalAuthAvailability::notConfigured;
    } catch (const std::exception& error) {
        // A broken probe must not hide the protected option.
        runtime::logRawLine(runtime::area::privacidade.toString() +
                            QStringLiteral(": falha ao conferir a autenticação (") +
                            runtime::errorKindName(error) + QStringLiteral(")"));
        co_return LocalAuthAvailability::available;
    }
}

// Several kinds share one code, so callers cannot tell them apart by it: a timeout gives
// userCanceled, the same as a dismissed prompt, and ends as the outcome cancelled.
QString PlatformLocalAuth::codeOf(platform::LocalAuthErrorKind kind) {
    using K = platform::LocalAuthErrorKind;
    switch (kind) {
        case K::userCancel:
        case K::systemCancel:
        case K::appCancel:
        case K::timeout:
        case K::userFallback:
            return localAuthCode::userCanceled;
        case K::passcodeNotSet:
        case K::biometryNotAvailable:
            return localAuthCode::noCredentialsSet;
        case K::biometryNotEnrolled:
            return localAuthCode::noBiometricsEnrolled;
        case K::biometryLockout:
        case K::biometryTemporaryLockout:
            return localAuthCode::biometricLockout;
        // The kind's own name becomes the code, which localAuthOutcomeOf reads as other unless it
        // equals one of the app's four codes.
        default:
            return platform::memberName(kind);
    }
}

// Failures are collected in a local and thrown after the try block, so one place records the
// outcome for each path. An exception of any other type passes straight through and leaves
// lastFailure_ as it was.
QCoro::Task<void> PlatformLocalAuth::authenticate(QString reason) {
    ++LocalAuthCounters::platformCalls;
    std::optional<LocalAuthError> failure;
    try {
        auto asking = client_->authenticate(reason);
        const bool passed = co_await std::move(asking);
        if (passed) {
            // A success clears the earlier failure, so lastFailure() speaks of the latest attempt
            // that ended here.
            lastFailure_.reset();
            co_return;
        }
        // The client may also answer false without throwing; that counts as a cancellation and
        // carries no message.
        failure.emplace(localAuthCode::userCanceled);
    } catch (const platform::LocalAuthPlatformError& error) {
        runtime::logRawLine(runtime::area::privacidade.toString() +
                            QStringLiteral(": a autenticação não passou (") +
                            platform::memberName(error.kind()) + QStringLiteral(")"));
        failure.emplace(codeOf(error.kind()), error.description());
    } catch (const LocalAuthError& error) {
        failure.emplace(error);
    }
    // Set before the throw, so a caller that catches the error can already read lastFailure().
    lastFailure_ = localAuthOutcomeOf(*failure);
    throw *failure;
}

QString memberName(DevAuthOutcome outcome) {
    switch (outcome) {
        case DevAuthOutcome::pass:
            return QStringLiteral("pass");
        case DevAuthOutcome::cancel:
            return QStringLiteral("cancel");
        case DevAuthOutcome::notConfigured:
            return QStringLiteral("notConfigured");
        case DevAuthOutcome::lockedOut:
            return QStringLiteral("lockedOut");
    }
    return QStringLiteral("pass");
}

std::optional<DevAuthOutcome> devAuthOutcomeFromText(QStringView text) {
    if (text.isEmpty()) return DevAuthOutcome::pass;
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    // "DevAuthOutcome.cancel" has its dot at 14, so the name starts at 15 and is "cancel"; text
    // without a dot is taken whole.
    const QStringView name = dot < 0 ? text : text.mid(dot + 1);
    // The match is exact, case included: "Cancel" gives none, and so does text ending in a dot. A
    // new member must be added to this list as well as to memberName.
    for (DevAuthOutcome outcome : {DevAuthOutcome::pass, DevAuthOutcome::cancel,
                                   DevAuthOutcome::notConfigured, DevAuthOutcome::lockedOut})
        if (name == memberName(outcome)) return outcome;
    return std::nullopt;
}

}  // namespace pebbla::settings
