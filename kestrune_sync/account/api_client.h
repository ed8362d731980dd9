#pragma once

#include "kestrune_sync/json.h"
#include "kestrune_sync/wire.h"
#include "platform/runtime/scheduler.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <map>
#include <memory>
#include <optional>

namespace pebbla::sync {

class LowDelayHttpClient;

struct ApiClientConfig {
    // The server's origin. One trailing "/" is removed; empty means no server is configured.
    QString baseUrl;
    std::chrono::milliseconds timeout{30000};
    // The HTTP client to send through; none: the client makes its own.
    std::shared_ptr<LowDelayHttpClient> http;
};

struct ApiResponse {
    Json body = Json::object();  // always an object; an empty answer gives an empty one
};

struct ApiRequestOptions {
    std::map<QString, QString> query;  // merged into the path's own query; a given key replaces the path's
    std::optional<Json> body;          // an object, sent as compact JSON
    std::optional<QString> token;      // the bearer token
    std::optional<std::chrono::milliseconds> timeout;
};

// The reason of a transport failure: "socket", "tls", "timeout" or "client".
class TransportFailure {
  public:
    static QString reasonOf(int qtNetworkError);
};

// The one JSON-over-HTTPS client of the account and sync server. Redirects are never followed, cookies are
// neither sent nor kept, plain http is allowed only to a loopback host, and each request has its limit twice:
// once until the status and headers arrive, once more for the body. Failures are SyncApiException (status
// 400 or above) and SyncNetworkException (transport, unreadable answer); the client never retries.
class AccountApiClient {
  public:
    explicit AccountApiClient(ApiClientConfig config,
                              runtime::Scheduler& scheduler = runtime::systemScheduler());
    virtual ~AccountApiClient();
    AccountApiClient(const AccountApiClient&) = delete;
    AccountApiClient& operator=(const AccountApiClient&) = delete;

    bool isConfigured() const { return !baseUrl_.isEmpty(); }
    const QString& baseUrl() const { return baseUrl_; }

    // method "GET", "POST", "DELETE"; path begins with "/".
    QCoro::Task<ApiResponse> request(QByteArray method, QString path, ApiRequestOptions options = {});

    // The URL of a request: base + path as text, then the query merged in (never QUrl::resolved, which
    // would drop a base path). Throws SyncNetworkException("client") for a URL this client refuses.
    QUrl requestUrl(const QString& path, const std::map<QString, QString>& query) const;

    // "12" -> 12 s; absent, negative or not a whole number -> none; at most 24 h.
    static std::optional<std::chrono::seconds> parseRetryAfter(const QByteArray& header);
    // The error of a failed answer: "error" and "message" of the body (defaults "internal",
    // "bad_response"), every other entry as details.
    static SyncApiException apiError(int status, const Json& body,
                                     std::optional<std::chrono::seconds> retryAfter);

  protected:
    // Called before each request is sent; a guard throws to refuse it.
    virtual void checkBeforeSend(const QByteArray& method, const QUrl& url);

  private:
    QString baseUrl_;
    std::chrono::milliseconds timeout_;
    std::shared_ptr<LowDelayHttpClient> http_;
    runtime::Scheduler& scheduler_;
};

// The client for an account opened only for viewing: requests that could change data are refused before
// they are sent, and listed.
class ReadOnlyRequestGuard final : public AccountApiClient {
  public:
    using AccountApiClient::AccountApiClient;
    const QStringList& refused() const { return refused_; }

  protected:
    void checkBeforeSend(const QByteArray& method, const QUrl& url) override;

  private:
    QStringList refused_;
};

bool isLoopbackHost(const QString& host);
// Where a token may be sent: https and wss anywhere, plain http and ws only to this machine.
bool isAllowedServerUrl(const QUrl& url);

}  // namespace pebbla::sync
