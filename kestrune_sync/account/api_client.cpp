/*
 * Sends one JSON request at a time per call to the account server and turns its outcome into a
 * JSON object or an exception. request() gets a checked address from requestUrl(), lets
 * checkBeforeSend() refuse it, sends it and waits under a timer. The timer callback and the
 * reply's signal handler share one Exchange, whose timedOut flag is tested before the reply's own
 * error. Transport failures and unreadable answers become a SyncNetworkException with a short
 * reason; a status of 400 or above becomes the SyncApiException that apiError() builds.
 */
#include "kestrune_sync/account/api_client.h"

#include "kestrune_sync/account/low_delay_http.h"
#include "platform/runtime/log.h"
#include "platform/runtime/log_areas.h"

#include <QCoro/QCoroSignal>
#include <QHostAddress>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QUrlQuery>

namespace pebbla::sync {

namespace {

constexpr std::chrono::seconds kRetryAfterCeiling{24 * 60 * 60};

// What the timers and the reply's signals share while one request runs.
struct Exchange {
    // Tells request() that its own limit ended the reply, whatever error the reply then carries.
    bool timedOut = false;
    // Lets the limit be renewed once only, even if the headers signal comes again.
    bool headersArrived = false;
    runtime::TimerHandle timer;
};

}  // namespace

bool isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

bool isAllowedServerUrl(const QUrl& url) {
    if (!url.isValid() || url.host().isEmpty()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https") || scheme == QLatin1String("wss")) return true;
    // Tokens travel in the clear only to this machine.
    return (scheme == QLatin1String("http") || scheme == QLatin1String("ws")) && isLoopbackHost(url.host());
}

QString TransportFailure::reasonOf(int qtNetworkError) {
    switch (static_cast<QNetworkReply::NetworkError>(qtNetworkError)) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::BackgroundRequestNotAllowedError:
        case QNetworkReply::UnknownNetworkError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyConnectionClosedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyTimeoutError:
        case QNetworkReply::ProxyAuthenticationRequiredError:
        case QNetworkReply::UnknownProxyError:
            return QStringLiteral("socket");
        case QNetworkReply::SslHandshakeFailedError:
            return QStringLiteral("tls");
        case QNetworkReply::TimeoutError:
            return QStringLiteral("timeout");
        // Codes outside the groups above, such as OperationCanceledError, end here. request()
        // reports its own expired limit before it asks for a reason.
        default:
            return QStringLiteral("client");
    }
}

AccountApiClient::AccountApiClient(ApiClientConfig config, runtime::Scheduler& scheduler)
    : baseUrl_(std::move(config.baseUrl)),
      timeout_(config.timeout),
      http_(std::move(config.http)),
      scheduler_(scheduler) {
    if (baseUrl_.endsWith(QLatin1Char('/'))) baseUrl_.chop(1);
    // It never follows a redirect, keeps no cookie and sends loopback requests past any proxy.
    if (!http_) http_ = std::make_shared<LowDelayHttpClient>();
}

AccountApiClient::~AccountApiClient() = default;

QUrl AccountApiClient::requestUrl(const QString& path, const std::map<QString, QString>& query) const {
    if (baseUrl_.isEmpty()) throw SyncNetworkException(QStringLiteral("client"));
    // StrictMode makes a malformed address invalid, and so refused below; the default tolerant
    // mode would repair it and send something the caller did not write.
    QUrl url(baseUrl_ + path, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) throw SyncNetworkException(QStringLiteral("client"));
    const QString scheme = url.scheme().toLower();
    // isAllowedServerUrl() also accepts wss and ws, which are no use for an HTTP request, so the
    // scheme is narrowed first.
    if ((scheme != QLatin1String("https") && scheme != QLatin1String("http")) || !isAllowedServerUrl(url))
        throw SyncNetworkException(QStringLiteral("client"));
    if (!query.empty()) {
        QUrlQuery merged(url);
        for (const auto& [key, value] : query) {
            // QUrlQuery expects text that is already percent-encoded. A "+" becomes "%2B" here;
            // left bare it would go out as it is, and form decoding reads that as a space.
            const QString encodedKey = QString::fromLatin1(QUrl::toPercentEncoding(key));
            // Removal comes before adding: "?limit=1" in the path with limit 5 in the map ends as
            // limit=5 alone, not as two items.
            merged.removeAllQueryItems(encodedKey);
            merged.addQueryItem(encodedKey, QString::fromLatin1(QUrl::toPercentEncoding(value)));
        }
        url.setQuery(merged);
    }
    return url;
}

std::optional<std::chrono::seconds> AccountApiClient::parseRetryAfter(const QByteArray& header) {
    const QByteArray text = header.trimmed();
    static const QRegularExpression wholeNumber(QStringLiteral("\\A[0-9]+\\z"));
    // Only digits pass, so "-5", "+5", "1.5" and the date form of the header give none;
    // toLongLong() alone would take the signed ones.
    if (!wholeNumber.match(QString::fromLatin1(text)).hasMatch()) return std::nullopt;
    bool ok = false;
    // After the digit test the conversion can fail only by overflow, so a 30-digit number gets the
    // ceiling, just as 90000 does for being above 86400.
    const qlonglong seconds = text.toLongLong(&ok);
    // Beyond a day the server means "much later": a day keeps every timer in range.
    if (!ok || seconds > kRetryAfterCeiling.count()) return kRetryAfterCeiling;
    return std::chrono::seconds(seconds);
}

SyncApiException AccountApiClient::apiError(int status, const Json& body,
                                            std::optional<std::chrono::seconds> retryAfter) {
    QString error = QStringLiteral("internal");
    QString message = QStringLiteral("bad_response");
    Json details = Json::object();
    if (body.is_object()) {
        for (auto it = body.begin(); it != body.end(); ++it) {
            if (it.key() == "error") {
                // A value that is not text keeps the default and is dropped: {"error": 5, "hint":
                // "x"} gives the error "internal" and the details {"hint": "x"}.
                if (it->is_string()) error = fromJsonText(it->get<std::string>());
            } else if (it.key() == "message") {
                if (it->is_string()) message = fromJsonText(it->get<std::string>());
            } else {
                details[it.key()] = it.value();
            }
        }
    }
    return SyncApiException(status, std::move(error), std::move(message), std::move(details), retryAfter);
}

void AccountApiClient::checkBeforeSend(const QByteArray&, const QUrl&) {}

void ReadOnlyRequestGuard::checkBeforeSend(const QByteArray& method, const QUrl& url) {
    const QByteArray upper = method.toUpper();
    if (upper == "GET" || upper == "HEAD") return;
    const QString line = QString::fromLatin1(method) + QLatin1Char(' ') + url.path();
    // The pattern spans the whole line and minds case, so among requests other than GET and HEAD
    // only these four POSTs pass. path() leaves out the query, so no query text gets into
    // refused_.
    static const QRegularExpression allowed(QStringLiteral("^POST /v1/auth/(google|apple|refresh|logout)$"));
    if (allowed.match(line).hasMatch()) return;
    refused_.append(line);
    runtime::logRawLine(QStringLiteral("conta: um pedido que grava foi recusado pela conta só para olhar"));
    // Thrown from inside request() before its send call, so a refused request never reaches the
    // network.
    throw SyncNetworkException(QStringLiteral("read_only"));
}

// The parameters are taken by value because the coroutine frame must own them while it is
// suspended; references could dangle by then.
QCoro::Task<ApiResponse> AccountApiClient::request(QByteArray method, QString path,
                                                   ApiRequestOptions options) {
    const QUrl url = requestUrl(path, options.query);
    checkBeforeSend(method, url);

    QList<QPair<QByteArray, QByteArray>> headers{{"Accept", "application/json"}};
    if (options.token) headers.emplaceBack("Authorization", "Bearer " + options.token->toUtf8());
    std::optional<QByteArray> payload;
    if (options.body) {
        headers.emplaceBack("Content-Type", "application/json; charset=utf-8");
        // With the replace handler, invalid UTF-8 in a string goes out as U+FFFD; the default
        // handler would throw from dump().
        payload =
            QByteArray::fromStdString(options.body->dump(-1, ' ', false, Json::error_handler_t::replace));
    }
    const std::chrono::milliseconds limit = options.timeout.value_or(timeout_);

    // A request without a body still says so (Content-Length: 0), also a POST or a DELETE.
    HttpExchangePtr reply = http_->send(method, url, headers, payload);
    HttpExchange* raw = reply.get();
    auto exchange = std::make_shared<Exchange>();
    // The QPointer turns null when the reply is destroyed, so a timer that fires late aborts
    // nothing.
    auto expire = [exchange, raw = QPointer<HttpExchange>(raw)] {
        // Set ahead of abort(), which may finish the reply and resume request() before it returns.
        exchange->timedOut = true;
        if (raw) raw->abort();
    };
    exchange->timer = scheduler_.singleShot(limit, expire);
    // The body gets the whole limit again once the status and headers are in.
    QObject::connect(raw, &HttpExchange::headersReceived, raw, [this, exchange, limit, expire] {
        if (exchange->headersArrived || exchange->timedOut) return;
        exchange->headersArrived = true;
        // The old timer must go before the new one is set. With a limit of 30 s, headers that
        // arrive at 20 s give the body until 50 s.
        exchange->timer.cancel();
        exchange->timer = scheduler_.singleShot(limit, expire);
    });
    // A reply that has already finished will not signal again, so waiting for it would leave the
    // coroutine suspended for good.
    if (!raw->isFinished()) co_await qCoro(raw, &HttpExchange::finished);
    exchange->timer.cancel();

    // Must come before the error test: the abort can leave an error on the reply, which would hide
    // the timeout behind another reason.
    if (exchange->timedOut) throw SyncNetworkException(QStringLiteral("timeout"));
    const int error = raw->error();
    const int status = raw->status();
    // A connection that failed after the status (a body cut off) is still a transport failure.
    if (error != QNetworkReply::NoError) throw SyncNetworkException(TransportFailure::reasonOf(error));

    const QByteArray& bytes = raw->body();
    std::optional<Json> body;
    // An empty answer, such as a 204, counts as an empty object and not as an unreadable one.
    if (bytes.isEmpty()) {
        body = Json::object();
    } else {
        // The last argument turns parse exceptions off: bad JSON gives a discarded value, which is
        // not an object, so body stays unset, as it does for an array.
        Json parsed = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
        if (parsed.is_object()) body = std::move(parsed);
    }
    // Tested before the missing body, so a 502 with an HTML page is still reported with its
    // status, using the fallback texts.
    if (status >= 400) {
        const Json fallback = Json{{"error", "internal"}, {"message", "bad_response"}};
        throw apiError(status, body ? *body : fallback, parseRetryAfter(raw->rawHeader("retry-after")));
    }
    // A redirect is not followed, so its answer is not the one asked for.
    if (!body || (status >= 300 && status < 400)) throw SyncNetworkException(QStringLiteral("bad_response"));
    co_return ApiResponse{std::move(*body)};
}

}  // namespace pebbla::sync
