#pragma once

#include "platform/runtime/named_error.h"

#include <qcoro/qcorotask.h>

#include <QString>

namespace pebbla::platform {

// The kinds of failure that the systems' local-authentication frameworks report, named as they name
// them. The app maps them to its own codes; everything else only reaches the log.
enum class LocalAuthErrorKind {
    userCancel,
    systemCancel,
    appCancel,
    timeout,
    userFallback,
    passcodeNotSet,
    biometryNotAvailable,
    biometryNotEnrolled,
    biometryLockout,
    biometryTemporaryLockout,
    authenticationFailed,
    notInteractive,
    invalidContext,
};
QString memberName(LocalAuthErrorKind kind);

// A failure of the system's own authentication call. The description is the system's wording of the
// kind; neither holds anything the user typed.
class LocalAuthPlatformError : public runtime::NamedError {
  public:
    LocalAuthPlatformError(LocalAuthErrorKind kind, QString description)
        : kind_(kind), description_(std::move(description)) {}
    QString typeName() const override { return QStringLiteral("LocalAuthPlatformError"); }
    QString detail() const override { return memberName(kind_); }
    LocalAuthErrorKind kind() const { return kind_; }
    const QString& description() const { return description_; }

  private:
    LocalAuthErrorKind kind_;
    QString description_;
};

// The operating system's local authentication (Touch ID or the account password, Windows Hello).
class LocalAuthClient {
  public:
    virtual ~LocalAuthClient() = default;
    // Whether this device can confirm its user at all (a password, or enrolled biometrics).
    virtual QCoro::Task<bool> canAuthenticate() = 0;
    // Shows the system's prompt with `reason`, accepting the device password as well as biometrics.
    // True when the user passed, false when the prompt ended without an answer; a failure throws
    // LocalAuthPlatformError.
    virtual QCoro::Task<bool> authenticate(QString reason) = 0;
};

// Linux has no local-authentication service an app can ask: the device cannot confirm its user, and an
// attempt fails as a device with no credentials set.
class UnsupportedLocalAuthClient final : public LocalAuthClient {
  public:
    QCoro::Task<bool> canAuthenticate() override;
    QCoro::Task<bool> authenticate(QString reason) override;
};

}  // namespace pebbla::platform
