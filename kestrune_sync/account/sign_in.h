#pragma once

#include "kestrune_sync/account/session_record.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

namespace pebbla::sync {

enum class SignInFailure { canceled, notConfigured, failed };
enum class SignInStatus { ok, canceled, notConfigured, failed, offline };
QString memberName(SignInFailure failure);
QString memberName(SignInStatus status);

// What a provider hands the account service: a Google ID token for the server's exchange.
struct SignInCredential {
    QString provider;  // "google"
    QString idToken;
    std::optional<QString> photoUrl;
};

struct ProviderSignInResult {
    std::optional<SignInCredential> credential;
    std::optional<SignInFailure> failure;  // meaningful when there is no credential

    static ProviderSignInResult success(SignInCredential credential) { return {std::move(credential), {}}; }
    static ProviderSignInResult failed(SignInFailure failure) { return {std::nullopt, failure}; }
};

struct SignInResult {
    SignInStatus status = SignInStatus::failed;
    std::optional<AccountUser> user;  // with ok
    std::optional<QString> message;   // the transport reason when offline, the server's message on failure
};

// One way of obtaining a credential, registered under a provider name.
class SignInProvider {
  public:
    virtual ~SignInProvider() = default;
    virtual QCoro::Task<ProviderSignInResult> signIn() = 0;
    virtual QCoro::Task<void> signOut() = 0;
    virtual bool isConfigured() const = 0;
};

// Sign in with Apple does not exist on this platform: it answers notConfigured at once.
class AppleSignInProvider final : public SignInProvider {
  public:
    QCoro::Task<ProviderSignInResult> signIn() override {
        co_return ProviderSignInResult::failed(SignInFailure::notConfigured);
    }
    QCoro::Task<void> signOut() override { co_return; }
    bool isConfigured() const override { return false; }
};

}  // namespace pebbla::sync
