/*
 * Runs a browser sign-in from start to finish inside one coroutine, signIn, which opens a listener
 * on the loopback address, sends the browser to the authorization URL and then waits on the result
 * held by the current Attempt. The browser's return travels through acceptConnections, readRequest
 * and serve, and serve starts the exchange that completes the result. The time limit, cancel and
 * failures complete the same result, so signIn resumes at one point and does the cleanup there.
 * Callbacks reach the Attempt through weak pointers, and starting a second sign-in cancels the
 * first.
 */
#include "kestrune_sync/account/google_desktop_sign_in.h"

#include "kestrune_sync/account/api_client.h"
#include "kestrune_sync/json.h"
#include "l10n/app_languages.h"
#include "l10n/app_locale.h"
#include "l10n/kestrune_sync_localizations.h"
#include "l10n/outside_window.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log.h"

#include <QCoro/QCoroSignal>
#include <QCryptographicHash>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

#include <vector>

namespace pebbla::sync {

namespace {

// Used twice, to build the redirect URI in signIn and to recognise the browser's request in serve,
// so both sides stay in step.
const QString kCallbackPath = QStringLiteral("/callback");

// Works character by character in a single pass, so the '&' of an inserted entity is not escaped
// again: "<b>" becomes "&lt;b&gt;". Quotes are covered because the page also places a text inside
// a quoted attribute.
QString htmlEscaped(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
            case u'&':
                out += QLatin1String("&amp;");
                break;
            case u'<':
                out += QLatin1String("&lt;");
                break;
            case u'>':
                out += QLatin1String("&gt;");
                break;
            case u'"':
                out += QLatin1String("&quot;");
                break;
            case u'\'':
                out += QLatin1String("&#39;");
                break;
            case u'/':
                out += QLatin1String("&#x2F;");
                break;
            default:
                out += c;
        }
    }
    return out;
}

// Any status other than 200 and 400 gets the reason "Not Found", so a new status needs its own
// reason here. The length counts the bytes of the encoded body, not characters, and an empty body
// goes out with length 0 and no content type.
QByteArray httpAnswer(int status, const QByteArray& body) {
    const QByteArray reason = status == 200 ? "OK" : status == 400 ? "Bad Request" : "Not Found";
    QByteArray out = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
    if (!body.isEmpty()) out += "Content-Type: text/html; charset=utf-8\r\n";
    // The page answers a URL that carries the authorization code, so the browser is told not to
    // store the answer.
    out += "Cache-Control: no-store\r\n";
    out += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    out += body;
    return out;
}

// An endpoint that receives the client secret or sends the browser somewhere: https, or plain http to
// this machine (the test server).
bool acceptableEndpoint(const QUrl& url) {
    // A URL can be valid and still have no host, as "https:/token" does, so both are tested.
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") ||
           (scheme == QLatin1String("http") && isLoopbackHost(url.host()));
}

}  // namespace

// ---- page and PKCE --------------------------------------------------------------------------------------

LoopbackPageTexts LoopbackPageTexts::forAppLanguage() {
    const QStringList languages = QLocale::system().uiLanguages();
    // The view points into the first entry of languages, which is why the list is kept in a named
    // variable until the call returns.
    const l10n::AppLocale locale = l10n::outsideWindowLocale(
        l10n::currentAppLocale(), languages.isEmpty() ? QStringView() : QStringView(languages.first()));
    const auto& texts = l10n::KestruneSyncLocalizations::lookup(locale);
    QString tag = locale.languageCode();
    // Joins the parts with a hyphen as HTML expects in lang: "pt" and "BR" give "pt-BR", while a
    // locale without a region stays as "pt".
    if (!locale.regionCode().isEmpty()) tag += QLatin1Char('-') + locale.regionCode();
    const QString product = QStringLiteral("Pebbla");
    return LoopbackPageTexts{tag, product, texts.signInPageDone(product), texts.signInPageCancelled(product)};
}

// The length of the text follows from n: 32 bytes give 43 characters and 48 bytes give 64. A PKCE
// verifier must have 43 to 128 characters, so n must not go below 32 for that use.
QString randomUrlToken(int n, QRandomGenerator& random) {
    QByteArray bytes(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i) bytes[i] = static_cast<char>(random.bounded(256));
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The conversion to Latin-1 loses nothing for a verifier from randomUrlToken, which holds only
// base64url characters. The 32-byte digest always becomes 43 characters.
QString pkceChallenge(const QString& verifier) {
    const QByteArray digest = QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
    return QString::fromLatin1(
        digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// The message is passed apart from the texts because the caller chooses between the done and the
// cancelled one. Styles are inline and nothing else is loaded, since serve answers any other path
// with 404.
QByteArray loopbackCallbackPage(const LoopbackPageTexts& texts, const QString& message) {
    const QString page =
        QStringLiteral("<!DOCTYPE html>\n<html lang=\"") + htmlEscaped(texts.languageTag) +
        QStringLiteral(
            "\">\n<head>\n<meta charset=\"utf-8\">\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            "<meta name=\"color-scheme\" content=\"light dark\">\n<title>") +
        htmlEscaped(texts.title) +
        QStringLiteral(
            "</title>\n<style>body{margin:0;min-height:100vh;display:flex;align-items:center;"
            "justify-content:center;font-family:system-ui,sans-serif}"
            "p{font-size:1.25rem;margin:0 1.5rem;text-align:center}</style>\n</head>\n<body>\n<p>") +
        htmlEscaped(message) + QStringLiteral("</p>\n</body>\n</html>\n");
    return page.toUtf8();
}

// A signed token has three parts divided by dots, and only the middle one, the claims, is read
// here. Each failure on the way gives no picture instead of an error, so a missing picture does
// not stop a sign-in.
std::optional<QString> idTokenPicture(const QString& idToken) {
    const QStringList parts = idToken.split(QLatin1Char('.'));
    if (parts.size() != 3) return std::nullopt;
    // Without the abort option, characters outside the alphabet would be skipped and a damaged
    // part would still decode to something.
    const auto decoded = QByteArray::fromBase64Encoding(
        parts[1].toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return std::nullopt;
    const QByteArray& bytes = *decoded;
    // With exceptions turned off, broken JSON gives a discarded value instead of throwing.
    const Json claims = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    const Json* picture = member(claims, "picture");
    if (!picture || !picture->is_string()) return std::nullopt;
    const QString url = fromJsonText(picture->get<std::string>());
    if (!url.startsWith(QLatin1String("https://"))) return std::nullopt;
    return url;
}

// ---- the flow -------------------------------------------------------------------------------------------

struct GoogleDesktopSignIn::Connection {
    // Collects the request across several reads until the blank line that ends its headers.
    QByteArray buffer;
    runtime::TimerHandle idle;
    bool answered = false;  // its page is written and the socket closes once the bytes are out
};

// The state of one sign-in. signIn and exchange each hold a shared pointer, so it outlives being
// replaced in attempt_. The handlers stored in the server and sockets hold weak pointers: a strong
// one in the server's handler would close a circle, as the attempt owns the server.
struct GoogleDesktopSignIn::Attempt {
    runtime::SharedResult<ProviderSignInResult> result;
    std::unique_ptr<QTcpServer> server;
    // Holds the accepted sockets that are still open. They have no parent, so they are deleted by
    // their disconnected handler or by the cleanup in signIn.
    std::map<QTcpSocket*, Connection> connections;
    QString state;
    QString verifier;
    QString redirectUri;
    // Set by the first request accepted as the callback. Later ones, such as a reload of the page,
    // get 404, so a code is exchanged once.
    bool handled = false;
    runtime::TimerHandle limit;

    void complete(ProviderSignInResult outcome) { result.setValue(std::move(outcome)); }
    bool pending() const { return !result.isDone(); }
};

// The scheduler and the random source are kept as references, so objects passed in must outlive
// this one.
GoogleDesktopSignIn::GoogleDesktopSignIn(Inputs inputs)
    : settings_(std::move(inputs.settings)),
      openUrl_(std::move(inputs.openUrl)),
      pageTexts_(std::move(inputs.pageTexts)),
      scheduler_(inputs.scheduler ? *inputs.scheduler : runtime::systemScheduler()),
      random_(inputs.random ? *inputs.random : *QRandomGenerator::system()) {}

GoogleDesktopSignIn::~GoogleDesktopSignIn() {
    cancel();
}

// Only completes the result. Closing the server, dropping the sockets and clearing attempt_ are
// left to signIn when it resumes. Without a current attempt this does nothing.
void GoogleDesktopSignIn::cancel() {
    if (attempt_) attempt_->complete(ProviderSignInResult::failed(SignInFailure::canceled));
}

// Gives a null address, and listeningPort gives 0, when no attempt is running or its server has
// not been created yet.
QHostAddress GoogleDesktopSignIn::listeningAddress() const {
    return attempt_ && attempt_->server ? attempt_->server->serverAddress() : QHostAddress();
}

quint16 GoogleDesktopSignIn::listeningPort() const {
    return attempt_ && attempt_->server ? attempt_->server->serverPort() : 0;
}

QCoro::Task<ProviderSignInResult> GoogleDesktopSignIn::signIn() {
    // Tested before cancel, so a call without configuration leaves an attempt that is already
    // running alone.
    if (!isConfigured()) co_return ProviderSignInResult::failed(SignInFailure::notConfigured);
    cancel();
    auto attempt = std::make_shared<Attempt>();
    attempt_ = attempt;

    ProviderSignInResult outcome = ProviderSignInResult::failed(SignInFailure::failed);
    try {
        const QUrl endpoint(settings_.authorizationEndpoint);
        // Both endpoints are checked before anything opens, so the browser is not sent off when
        // the code could not be exchanged afterwards. The throw ends in the catch below and gives
        // failed.
        if (!acceptableEndpoint(endpoint) || !acceptableEndpoint(QUrl(settings_.tokenEndpoint)))
            throw std::runtime_error("endpoint");
        attempt->server = std::make_unique<QTcpServer>();
        // Only this machine can reach the redirect; a browser elsewhere on the network cannot.
        if (!attempt->server->listen(QHostAddress(QHostAddress::LocalHost), 0))
            throw std::runtime_error("listen");
        attempt->redirectUri = QStringLiteral("http://127.0.0.1:") +
                               QString::number(attempt->server->serverPort()) + kCallbackPath;
        // Both values are new for each attempt. The state comes back through the browser and is
        // compared in serve, while the verifier stays here until exchangeCode sends it.
        attempt->state = randomUrlToken(32, random_);
        attempt->verifier = randomUrlToken(48, random_);

        QUrl url = endpoint;
        // Starts from the endpoint's own query, so parameters already configured there are kept.
        QUrlQuery query(url);
        auto add = [&](const QString& key, const QString& value) {
            // Encoded beforehand so that reserved characters inside a value cannot be taken for
            // query syntax: the spaces of the scope become "%20" and "://" becomes "%3A%2F%2F".
            query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
        };
        add(QStringLiteral("client_id"), settings_.clientId);
        add(QStringLiteral("redirect_uri"), attempt->redirectUri);
        add(QStringLiteral("response_type"), QStringLiteral("code"));
        add(QStringLiteral("scope"), QStringLiteral("openid email profile"));
        add(QStringLiteral("state"), attempt->state);
        // Only the hash passes through the browser. The token endpoint later hashes the verifier
        // and compares, so a code alone is not enough to get the token.
        add(QStringLiteral("code_challenge"), pkceChallenge(attempt->verifier));
        add(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
        add(QStringLiteral("prompt"), QStringLiteral("select_account"));
        url.setQuery(query);

        std::weak_ptr<Attempt> weak = attempt;
        QObject::connect(
            attempt->server.get(), &QTcpServer::newConnection, attempt->server.get(),
            runtime::guarded(runtime::area::conta, u"falha no retorno do navegador", [this, weak] {
                if (auto alive = weak.lock()) acceptConnections(alive);
            }));
        // Started before the browser opens, so the five minutes cover opening it, the user's
        // choice and the exchange. Running out counts as canceled, not as failed.
        attempt->limit = scheduler_.singleShot(kRoundTripLimit, [weak] {
            if (auto alive = weak.lock())
                alive->complete(ProviderSignInResult::failed(SignInFailure::canceled));
        });

        bool opened = false;
        // An empty opener leaves opened false, and the attempt then fails below instead of waiting
        // for a browser that was not started.
        if (openUrl_) {
            auto opening = openUrl_(url);
            opened = co_await std::move(opening);
        }
        // While the opener was awaited, the callback, the limit or cancel may already have
        // completed the result, and that outcome must stand.
        if (!opened && attempt->pending())
            attempt->complete(ProviderSignInResult::failed(SignInFailure::failed));

        auto waiting = attempt->result.wait();
        outcome = co_await waiting;
    } catch (...) {
        // Logs the kind of the error only, not its text.
        runtime::logFailure(runtime::area::conta, u"falha no login pelo navegador",
                            runtime::errorKindName(std::current_exception()));
        outcome = ProviderSignInResult::failed(SignInFailure::failed);
    }
    // Reached after success and after an exception alike, so the cleanup stands outside the try.
    attempt->limit.cancel();
    // A newer signIn may have put its own attempt here, which must stay.
    if (attempt_ == attempt) attempt_.reset();
    // There is no server when the endpoints were refused.
    if (attempt->server) attempt->server->close();
    // Taken out first: an abort below emits disconnected at once, whose handler looks in the map.
    std::map<QTcpSocket*, Connection> connections = std::move(attempt->connections);
    // A map that has been moved from has no guaranteed content, so it is emptied explicitly.
    attempt->connections.clear();
    for (auto& [socket, connection] : connections) {
        connection.idle.cancel();
        if (connection.answered) {
            // Its page is still on its way to the browser: the socket closes by itself once the bytes
            // are out (and deletes itself then), or is cut off when the browser does not take them.
            QPointer<QTcpSocket> closing(socket);
            scheduler_.singleShot(kConnectionIdleLimit, [closing] {
                if (closing) closing->abort();
            });
            continue;
        }
        // Connections without an answer have nothing left to deliver and are cut off at once. The
        // disconnected handler asks for deletion as well, and Qt accepts repeated deleteLater
        // calls.
        socket->abort();
        socket->deleteLater();
    }
    co_return outcome;
}

void GoogleDesktopSignIn::acceptConnections(const std::shared_ptr<Attempt>& attempt) {
    // One newConnection signal can stand for several waiting sockets, so the queue is emptied.
    while (QTcpSocket* socket = attempt->server->nextPendingConnection()) {
        // The socket lives in our map until it closes or the sign-in ends, not with the server.
        socket->setParent(nullptr);
        Connection& connection = attempt->connections[socket];
        std::weak_ptr<Attempt> weak = attempt;
        QPointer<QTcpSocket> guard(socket);
        // Counts from the accept and is not restarted when bytes arrive, so a request that
        // trickles in has the same ten seconds as a silent one.
        connection.idle = scheduler_.singleShot(kConnectionIdleLimit, [weak, guard] {
            if (guard) guard->abort();
        });
        QObject::connect(
            socket, &QTcpSocket::readyRead, socket,
            runtime::guarded(runtime::area::conta, u"falha no retorno do navegador", [this, weak, socket] {
                if (auto alive = weak.lock()) readRequest(alive, socket);
            }));
        QObject::connect(
            socket, &QTcpSocket::disconnected, socket,
            runtime::guarded(runtime::area::conta, u"falha no retorno do navegador", [weak, socket] {
                if (auto alive = weak.lock()) {
                    if (const auto found = alive->connections.find(socket);
                        found != alive->connections.end()) {
                        found->second.idle.cancel();
                        alive->connections.erase(found);
                    }
                }
                // Outside the test for the attempt, because an answered socket may close after the
                // attempt is gone and still has to be deleted.
                socket->deleteLater();
            }));
        // Bytes that came in before readyRead was connected raise no new signal, so they are read
        // here.
        if (socket->bytesAvailable() > 0) readRequest(attempt, socket);
    }
}

void GoogleDesktopSignIn::readRequest(const std::shared_ptr<Attempt>& attempt, QTcpSocket* socket) {
    const auto found = attempt->connections.find(socket);
    // The entry is gone once signIn has taken the connections out for its cleanup.
    if (found == attempt->connections.end()) return;
    Connection& connection = found->second;
    // Reads one byte more than the limit in total, to tell a full buffer from an oversized one.
    // With 8000 bytes held, at most 193 more are read; 8192 without a blank line keeps waiting,
    // and 8193 ends the connection.
    connection.buffer += socket->read(kMaxRequestBytes + 1 - connection.buffer.size());
    const qsizetype end = connection.buffer.indexOf("\r\n\r\n");
    if (end < 0) {
        if (connection.buffer.size() > kMaxRequestBytes) socket->abort();
        return;
    }
    const QByteArray line = connection.buffer.left(connection.buffer.indexOf("\r\n"));
    connection.idle.cancel();
    // One request is served per connection, so bytes after the headers must not start a second
    // round.
    socket->disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
    // "GET /callback?code=x HTTP/1.1" splits into exactly three parts, and the middle one is the
    // target.
    const QList<QByteArray> parts = line.split(' ');
    if (parts.size() != 3 || !parts[2].startsWith("HTTP/1.")) {
        // Set before closing, since disconnectFromHost can emit disconnected at once and its
        // handler erases this entry. The cleanup in signIn reads the flag to let the answer leave.
        connection.answered = true;
        socket->write(httpAnswer(404, {}));
        socket->disconnectFromHost();
        return;
    }
    serve(attempt, socket, parts[1]);
}

void GoogleDesktopSignIn::serve(const std::shared_ptr<Attempt>& attempt, QTcpSocket* socket,
                                const QByteArray& target) {
    const QUrl url = QUrl::fromEncoded(target);
    // A browser may also ask for things like an icon. Such a request gets 404 and leaves the
    // attempt waiting.
    const bool isCallback =
        !attempt->handled && url.isRelative() && url.path() == kCallbackPath && attempt->pending();
    auto answer = [socket, attempt](int status, const QByteArray& body) {
        if (const auto found = attempt->connections.find(socket); found != attempt->connections.end())
            found->second.answered = true;
        socket->write(httpAnswer(status, body));
        // Closed once the page is out, not before: an abort would lose what is still buffered.
        socket->disconnectFromHost();
    };
    if (!isCallback) {
        answer(404, {});
        return;
    }
    // Set before anything below can fail, so a reload cannot start a second exchange.
    attempt->handled = true;
    try {
        const QUrlQuery query(url);
        const LoopbackPageTexts texts = pageTexts_();
        if (query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != attempt->state) {
            // Answered before completing, here and below: completing lets signIn resume, and its
            // cleanup aborts every socket not yet marked as answered.
            answer(400, loopbackCallbackPage(texts, texts.cancelledMessage));
            attempt->complete(ProviderSignInResult::failed(SignInFailure::failed));
            return;
        }
        // Decoded fully because the exchange encodes it again: "4%2Fab" is read as "4/ab" and sent
        // as "4%2Fab", not "4%252Fab".
        const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
        // A return with the right state but no code is what a refusal looks like, for instance
        // "error=access_denied", so it counts as canceled.
        if (code.isEmpty()) {
            answer(200, loopbackCallbackPage(texts, texts.cancelledMessage));
            attempt->complete(ProviderSignInResult::failed(SignInFailure::canceled));
            return;
        }
        // The browser is not kept waiting for the exchange. The outcome of the exchange reaches
        // signIn only.
        answer(200, loopbackCallbackPage(texts, texts.doneMessage));
        runtime::startDetached(runtime::area::conta, u"falha na troca do código", exchange(attempt, code));
    } catch (...) {
        runtime::logCurrentException(runtime::area::conta, u"falha no retorno do navegador");
        // Without this, signIn would keep waiting until its time limit.
        attempt->complete(ProviderSignInResult::failed(SignInFailure::failed));
    }
}

// Takes its arguments by value because it runs on after serve has returned. Exceptions are caught
// here, so the attempt is completed on either path, with failed as the starting outcome.
QCoro::Task<void> GoogleDesktopSignIn::exchange(std::shared_ptr<Attempt> attempt, QString code) {
    ProviderSignInResult outcome = ProviderSignInResult::failed(SignInFailure::failed);
    try {
        auto exchanging = exchangeCode(code, attempt->verifier, attempt->redirectUri);
        outcome = co_await std::move(exchanging);
    } catch (...) {
        runtime::logFailure(runtime::area::conta, u"falha na troca do código",
                            runtime::errorKindName(std::current_exception()));
    }
    attempt->complete(std::move(outcome));
}

QCoro::Task<ProviderSignInResult> GoogleDesktopSignIn::exchangeCode(QString code, QString verifier,
                                                                    QString redirectUri) {
    const QUrl endpoint(settings_.tokenEndpoint);
    // A client of its own, gone with the exchange.
    auto network = std::make_unique<QNetworkAccessManager>();
    // A redirect is not followed, so the form with the secret and the code goes to the configured
    // endpoint only. A 3xx answer then fails the status test below.
    network->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    if (isLoopbackHost(endpoint.host())) network->setProxy(QNetworkProxy::NoProxy);
    QNetworkRequest request(endpoint);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setRawHeader("Content-Type", "application/x-www-form-urlencoded");
    request.setRawHeader("Accept", "application/json");
    QByteArray form;
    auto field = [&form](const char* key, const QString& value) {
        if (!form.isEmpty()) form += '&';
        form += key;
        form += '=';
        // Encodes what form syntax would misread: "a+b" becomes "a%2Bb", as a bare plus stands for
        // a space.
        form += QUrl::toPercentEncoding(value);
    };
    field("client_id", settings_.clientId);
    field("client_secret", settings_.clientSecret);
    field("code", code);
    field("code_verifier", verifier);
    // Must be the same text that went into the authorization URL, port included, or the token
    // endpoint refuses the code.
    field("redirect_uri", redirectUri);
    field("grant_type", QStringLiteral("authorization_code"));

    // Declared after the manager and so destroyed before it, which keeps the reply from being
    // deleted twice, as the manager is its parent.
    std::unique_ptr<QNetworkReply> reply(network->post(request, form));
    QNetworkReply* raw = reply.get();
    QPointer<QNetworkReply> guard(raw);
    // Aborting makes the reply finish, so the wait below ends through its normal path.
    runtime::TimerHandle limit = scheduler_.singleShot(kExchangeLimit, [guard] {
        if (guard) guard->abort();
    });
    // A reply that has already finished does not emit the signal again, and waiting for it would
    // not end.
    if (!raw->isFinished()) co_await qCoro(raw, &QNetworkReply::finished);
    limit.cancel();
    // Without an HTTP answer, as after a refused connection or the abort above, the attribute is
    // empty and reads as 0, which fails like any other status than 200.
    const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 200) co_return ProviderSignInResult::failed(SignInFailure::failed);
    const QByteArray bytes = raw->readAll();
    const Json body = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    const Json* idToken = member(body, "id_token");
    if (!idToken || !idToken->is_string() || idToken->get<std::string>().empty())
        co_return ProviderSignInResult::failed(SignInFailure::failed);
    const QString token = fromJsonText(idToken->get<std::string>());
    co_return ProviderSignInResult::success(
        SignInCredential{QStringLiteral("google"), token, idTokenPicture(token)});
}

}  // namespace pebbla::sync
