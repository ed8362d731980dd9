#pragma once

#include "kestrune_sync/account/server_settings.h"
#include "kestrune_sync/account/sign_in.h"
#include "platform/runtime/scheduler.h"
#include "platform/runtime/shared_result.h"

#include <QByteArray>
#include <QHostAddress>
#include <QPointer>
#include <QRandomGenerator>
#include <QUrl>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace pebbla::sync {

// The page the browser shows after the redirect, in the app's language.
struct LoopbackPageTexts {
    QString languageTag;  // "pt-BR"
    QString title;        // "Pebbla"
    QString doneMessage;
    QString cancelledMessage;

    // The app's language (the platform's while the app has none yet), English when the account catalogue
    // does not have it.
    static LoopbackPageTexts forAppLanguage();
};

// `n` bytes of the random source as base64url without padding.
QString randomUrlToken(int n, QRandomGenerator& random);
// base64url(SHA-256(verifier)) without padding (RFC 7636, S256).
QString pkceChallenge(const QString& verifier);
// The HTML5 page holding one message; the tag, the title and the message are escaped.
QByteArray loopbackCallbackPage(const LoopbackPageTexts& texts, const QString& message);
// The ID token's "picture" when it is an https address; none for anything else.
std::optional<QString> idTokenPicture(const QString& idToken);

// The "google" provider without a native component: the authorization-code flow with PKCE in the system
// browser, the redirect received by a one-shot HTTP server on 127.0.0.1 (never "localhost", which may
// resolve elsewhere, nor any other address), the code exchanged at the token endpoint.
class GoogleDesktopSignIn final : public SignInProvider {
  public:
    static constexpr std::chrono::milliseconds kRoundTripLimit{300000};
    // What one browser connection may take: a request line and headers of at most 8 KiB, arriving within
    // 10 s of the connection.
    static constexpr qsizetype kMaxRequestBytes = 8 * 1024;
    static constexpr std::chrono::milliseconds kConnectionIdleLimit{10000};
    static constexpr std::chrono::milliseconds kExchangeLimit{30000};

    using UrlOpener = std::function<QCoro::Task<bool>(QUrl)>;

    struct Inputs {
        GoogleDesktopSettings settings;
        UrlOpener openUrl;
        std::function<LoopbackPageTexts()> pageTexts = &LoopbackPageTexts::forAppLanguage;
        runtime::Scheduler* scheduler = nullptr;  // the system scheduler when none
        QRandomGenerator* random = nullptr;       // the system's secure source when none
    };
    explicit GoogleDesktopSignIn(Inputs inputs);
    ~GoogleDesktopSignIn() override;

    QCoro::Task<ProviderSignInResult> signIn() override;
    QCoro::Task<void> signOut() override { co_return; }
    bool isConfigured() const override { return settings_.isConfigured(); }
    // Ends a waiting sign-in with canceled (the sign-in screen closed).
    void cancel();

    bool waiting() const { return attempt_ != nullptr; }
    // While waiting: where the redirect server listens (tests act as the browser).
    QHostAddress listeningAddress() const;
    quint16 listeningPort() const;

  private:
    struct Attempt;
    struct Connection;
    void acceptConnections(const std::shared_ptr<Attempt>& attempt);
    void readRequest(const std::shared_ptr<Attempt>& attempt, QTcpSocket* socket);
    void serve(const std::shared_ptr<Attempt>& attempt, QTcpSocket* socket, const QByteArray& target);
    QCoro::Task<void> exchange(std::shared_ptr<Attempt> attempt, QString code);
    QCoro::Task<ProviderSignInResult> exchangeCode(QString code, QString verifier, QString redirectUri);

    GoogleDesktopSettings settings_;
    UrlOpener openUrl_;
    std::function<LoopbackPageTexts()> pageTexts_;
    runtime::Scheduler& scheduler_;
    QRandomGenerator& random_;
    std::shared_ptr<Attempt> attempt_;
};

}  // namespace pebbla::sync
