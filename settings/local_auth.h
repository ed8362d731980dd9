#pragma once

#include "platform/local_auth/local_auth_client.h"
#include "platform/runtime/named_error.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringView>

#include <atomic>
#include <memory>
#include <optional>

namespace pebbla::settings {

enum class LocalAuthAvailability { available, notConfigured, unsupported };
QString memberName(LocalAuthAvailability availability);

// The kind of the last failed authentication.
enum class LocalAuthOutcome { notConfigured, cancelled, lockedOut, other };
QString memberName(LocalAuthOutcome outcome);

// The codes an authentication failure carries; a system's other codes pass through under their own name.
namespace localAuthCode {
inline const QString userCanceled = QStringLiteral("userCanceled");
inline const QString noCredentialsSet = QStringLiteral("noCredentialsSet");
inline const QString noBiometricsEnrolled = QStringLiteral("noBiometricsEnrolled");
inline const QString biometricLockout = QStringLiteral("biometricLockout");
}  // namespace localAuthCode

// A failed authentication: "LocalAuthError(userCanceled)". The message is the system's description,
// kept for callers and left out of the text form.
class LocalAuthError : public runtime::NamedError {
  public:
    explicit LocalAuthError(QString code, std::optional<QString> message = std::nullopt)
        : code_(std::move(code)), message_(std::move(message)) {}
    QString typeName() const override { return QStringLiteral("LocalAuthError"); }
    QString detail() const override { return code_; }
    const QString& code() const { return code_; }
    const std::optional<QString>& message() const { return message_; }

  private:
    QString code_;
    std::optional<QString> message_;
};

// notConfigured for the two codes of a device that cannot confirm its user, cancelled, lockedOut, else
// other.
LocalAuthOutcome localAuthOutcomeOf(const LocalAuthError& error);

// The operating system's local authentication as the privacy layer uses it.
class LocalAuthService {
  public:
    virtual ~LocalAuthService() = default;
    // none when the system gives no answer (read as available by the callers).
    virtual QCoro::Task<std::optional<LocalAuthAvailability>> availability() = 0;
    // Completes on success; throws LocalAuthError when the user was not confirmed.
    virtual QCoro::Task<void> authenticate(QString reason) = 0;
    virtual std::optional<LocalAuthOutcome> lastFailure() const = 0;
    // Tells the implementations apart in the developer hooks' state.
    virtual QString typeName() const = 0;
};

// Calls into the platform's local authentication in this process (availability and authenticate both
// count); read by the developer hooks.
struct LocalAuthCounters {
    static std::atomic<int> platformCalls;
};

// The delivered implementation, over the system's client.
class PlatformLocalAuth final : public LocalAuthService {
  public:
    explicit PlatformLocalAuth(std::shared_ptr<platform::LocalAuthClient> client);

    QCoro::Task<std::optional<LocalAuthAvailability>> availability() override;
    QCoro::Task<void> authenticate(QString reason) override;
    std::optional<LocalAuthOutcome> lastFailure() const override { return lastFailure_; }
    QString typeName() const override { return QStringLiteral("PlatformLocalAuth"); }

    // The app's code for a system failure kind.
    static QString codeOf(platform::LocalAuthErrorKind kind);

  private:
    std::shared_ptr<platform::LocalAuthClient> client_;
    std::optional<LocalAuthOutcome> lastFailure_;
};

// What the scripted local authentication of developer builds and tests answers.
enum class DevAuthOutcome { pass, cancel, notConfigured, lockedOut };
QString memberName(DevAuthOutcome outcome);
// The build setting's text: empty means pass; the text after the last "." names the member; none for a
// name that is no member.
std::optional<DevAuthOutcome> devAuthOutcomeFromText(QStringView text);

// Answers every request with the configured outcome, without a prompt. Never part of the delivered
// build; tests use it to drive the protected paths.
class ScriptedLocalAuth final : public LocalAuthService {
  public:
    explicit ScriptedLocalAuth(DevAuthOutcome outcome = DevAuthOutcome::pass) : outcome_(outcome) {}

    QCoro::Task<std::optional<LocalAuthAvailability>> availability() override;
    QCoro::Task<void> authenticate(QString reason) override;
    std::optional<LocalAuthOutcome> lastFailure() const override { return lastFailure_; }
    QString typeName() const override { return QStringLiteral("ScriptedLocalAuth"); }

    void setOutcome(DevAuthOutcome outcome) { outcome_ = outcome; }
    DevAuthOutcome outcome() const { return outcome_; }
    // Authentications asked for.
    int calls() const { return calls_; }
    const QString& lastReason() const { return lastReason_; }

  private:
    DevAuthOutcome outcome_;
    int calls_ = 0;
    QString lastReason_;
    std::optional<LocalAuthOutcome> lastFailure_;
};

}  // namespace pebbla::settings
