/*
 * Gives the error kinds their text names and supplies the client for systems without local
 * authentication. LocalAuthPlatformError builds its detail from memberName, so these names are
 * what its detail shows.
 */
#include "platform/local_auth/local_auth_client.h"

namespace pebbla::platform {

QString memberName(LocalAuthErrorKind kind) {
    switch (kind) {
        case LocalAuthErrorKind::userCancel:
            return QStringLiteral("userCancel");
        case LocalAuthErrorKind::systemCancel:
            return QStringLiteral("systemCancel");
        case LocalAuthErrorKind::appCancel:
            return QStringLiteral("appCancel");
        case LocalAuthErrorKind::timeout:
            return QStringLiteral("timeout");
        case LocalAuthErrorKind::userFallback:
            return QStringLiteral("userFallback");
        case LocalAuthErrorKind::passcodeNotSet:
            return QStringLiteral("passcodeNotSet");
        case LocalAuthErrorKind::biometryNotAvailable:
            return QStringLiteral("biometryNotAvailable");
        case LocalAuthErrorKind::biometryNotEnrolled:
            return QStringLiteral("biometryNotEnrolled");
        case LocalAuthErrorKind::biometryLockout:
            return QStringLiteral("biometryLockout");
        case LocalAuthErrorKind::biometryTemporaryLockout:
            return QStringLiteral("biometryTemporaryLockout");
        case LocalAuthErrorKind::authenticationFailed:
            return QStringLiteral("authenticationFailed");
        case LocalAuthErrorKind::notInteractive:
            return QStringLiteral("notInteractive");
        case LocalAuthErrorKind::invalidContext:
            return QStringLiteral("invalidContext");
    }
    // Reached only by a value outside the enumerators, since each one returns above.
    return QStringLiteral("invalidContext");
}

QCoro::Task<bool> UnsupportedLocalAuthClient::canAuthenticate() {
    // Answers no without an error, so a caller can ask first and avoid the throw in authenticate.
    co_return false;
}

QCoro::Task<bool> UnsupportedLocalAuthClient::authenticate(QString) {
    // The co_return below is never reached, but it makes this function a coroutine: the exception
    // is stored in the task and surfaces when it is awaited. Without it the call itself would
    // throw.
    throw LocalAuthPlatformError(LocalAuthErrorKind::passcodeNotSet, QStringLiteral("no credentials set"));
    co_return false;
}

}  // namespace pebbla::platform
