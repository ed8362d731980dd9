/*
 * Turns pushes, pulls and snapshot reads into HTTP requests on the signed-in account and the JSON
 * answers into typed results. The three endpoint methods set method, path, query and timeout, then
 * hand the request to call(), which throws for error statuses and for text that is not JSON, so
 * the fromJson functions start from parsed JSON. Two free functions build addresses from the
 * configured base URL, the socket's on top of the REST one.
 */
#include "kestrune_sync/engine/sync_api_client.h"

namespace pebbla::sync {

SyncApiClient::SyncApiClient(SyncAccount& account, std::chrono::milliseconds defaultTimeout)
    : account_(account), defaultTimeout_(defaultTimeout) {}

// Parsing does not throw: a body that is not a JSON object, such as an HTML error page, gives code
// "internal", message "bad_response" and empty details, with the status and retry-after still
// carried over.
SyncApiException SyncApiClient::errorOf(const SyncHttpReply& reply) {
    QString code = QStringLiteral("internal");
    QString message = QStringLiteral("bad_response");
    Json details = Json::object();
    const Json body = Json::parse(reply.body.constData(), reply.body.constData() + reply.body.size(), nullptr,
                                  /*allow_exceptions=*/false);
    if (body.is_object()) {
        if (const Json* error = member(body, "error"); error && error->is_string())
            code = fromJsonText(error->get<std::string>());
        if (const Json* text = member(body, "message"); text && text->is_string())
            message = fromJsonText(text->get<std::string>());
        const Json* nested = member(body, "details");
        // Falling back to the whole answer lets a top-level "index" or "server_time" be found
        // through details() as well; the controller's push reads both.
        details = nested && nested->is_object() ? *nested : body;
    }
    return SyncApiException(reply.status, code, message, details, reply.retryAfter);
}

QCoro::Task<Json> SyncApiClient::call(SyncHttpRequest request) {
    auto sending = account_.authorised(std::move(request));
    const SyncHttpReply reply = co_await std::move(sending);
    if (reply.status >= 400) throw errorOf(reply);
    Json body = Json::parse(reply.body.constData(), reply.body.constData() + reply.body.size(), nullptr,
                            /*allow_exceptions=*/false);
    // An empty or cut-off body is discarded by the parser and counts as a network failure, which
    // the controller shows as offline and retries.
    if (body.is_discarded()) throw SyncNetworkException(QStringLiteral("bad_response"));
    co_return body;
}

QCoro::Task<SyncPushResponse> SyncApiClient::pushBatch(QString app, SyncPushRequest request) {
    SyncHttpRequest http;
    http.method = "POST";
    http.path = QStringLiteral("/v1/sync/") + app + QStringLiteral("/push");
    http.body = QByteArray::fromStdString(request.toJson().dump());
    http.timeout = defaultTimeout_;
    auto calling = call(std::move(http));
    const Json answer = co_await std::move(calling);
    co_return SyncPushResponse::fromJson(answer);
}

QCoro::Task<SyncPullPage> SyncApiClient::pullPage(QString app, qint64 since) {
    SyncHttpRequest http;
    http.method = "GET";
    http.path = QStringLiteral("/v1/sync/") + app + QStringLiteral("/pull");
    http.query = {{QStringLiteral("since"), QString::number(since)},
                  {QStringLiteral("limit"), QString::number(kPageLimit)}};
    http.timeout = kPageTimeout;
    auto calling = call(std::move(http));
    const Json answer = co_await std::move(calling);
    co_return SyncPullPage::fromJson(answer);
}

QCoro::Task<SyncSnapshotPage> SyncApiClient::snapshotPage(QString app, std::optional<QString> after) {
    SyncHttpRequest http;
    http.method = "GET";
    http.path = QStringLiteral("/v1/sync/") + app + QStringLiteral("/snapshot");
    // Without a key the parameter is left out altogether rather than sent empty.
    if (after) http.query.emplace_back(QStringLiteral("after"), *after);
    http.query.emplace_back(QStringLiteral("limit"), QString::number(kPageLimit));
    http.timeout = kPageTimeout;
    auto calling = call(std::move(http));
    const Json answer = co_await std::move(calling);
    co_return SyncSnapshotPage::fromJson(answer);
}

QUrl syncSocketUrl(const QUrl& base) {
    QUrl url = syncRestUrl(base, QStringLiteral("/v1/sync/pebbla/ws"), {});
    url.setScheme(base.scheme() == QLatin1String("https") ? QStringLiteral("wss") : QStringLiteral("ws"));
    return url;
}

QUrl syncRestUrl(const QUrl& base, const QString& path,
                 const std::vector<std::pair<QString, QString>>& query) {
    QUrl url = base;
    // Trailing slashes go because `path` brings its own: "/api//" and "/v1/a" give "/api/v1/a".
    QString basePath = base.path();
    while (basePath.endsWith(u'/')) basePath.chop(1);
    url.setPath(basePath + path);
    if (!query.empty()) {
        // Encoded by hand: QUrlQuery leaves "+" as it is, which servers read as a space.
        QByteArray text = base.query(QUrl::FullyEncoded).toUtf8();
        // A pair ("after", "a+b") is appended as "after=a%2Bb", with "&" before it unless the text
        // is still empty.
        for (const auto& [key, value] : query) {
            if (!text.isEmpty()) text += '&';
            text += QUrl::toPercentEncoding(key) + '=' + QUrl::toPercentEncoding(value);
        }
        // The text is percent-encoded already, so it is parsed strictly.
        url.setQuery(QString::fromLatin1(text), QUrl::StrictMode);
    }
    return url;
}

}  // namespace pebbla::sync
