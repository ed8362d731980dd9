#pragma once

#include "platform/runtime/clock.h"
#include "tests/sync_server/http_message.h"
#include "tests/sync_server/server_state.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace pebbla::test::syncserver {

using Json = nlohmann::ordered_json;

// What the network side must do besides answering: frames to send and sockets to close.
struct ServiceEffects {
    struct Frame {
        std::string userId;
        std::string text;
        std::string deviceId;  // empty: every socket of the user
    };
    struct Close {
        std::string userId;    // empty: every socket
        std::string deviceId;  // empty: every socket of the user
    };
    std::vector<Frame> frames;
    std::vector<Close> closes;
    bool releaseHellos = false;
};

struct ServiceReply {
    HttpResponse response;
    std::int64_t delayMs = 0;     // answer only after this much (scheduler) time
    bool dropConnection = false;  // the work is done, but the connection ends without an answer
    ServiceEffects effects;
};

// The next answer of one endpoint, set through the admin API.
struct Injection {
    int status = 0;  // 0: process the request normally
    Json body;       // the answer's JSON (status given); null gives a default error body
    std::string rawBody;
    bool hasRawBody = false;
    std::string retryAfter;  // the header's text, empty for none
    std::int64_t delayMs = 0;
    bool dropAfterCommit = false;
    std::int64_t times = 1;
};

// The account and sync protocol, the fake OAuth provider and the admin API, without any networking:
// one request in, one answer out. The admin clock offset moves the server's sync time (server_time and the
// hlc_in_future limit); tokens, ID tokens and device times keep the unshifted clock, so a test can put the
// server's clock ahead without expiring every session.
class SyncService {
  public:
    SyncService(const runtime::Clock& clock, std::string adminToken);

    ServiceReply handle(const HttpRequest& request);

    // A WebSocket upgrade of /v1/sync/pebbla/ws, checked before Qt's server sees it.
    struct UpgradeCheck {
        bool accepted = false;
        std::string userId;
        std::string deviceId;
        ServiceReply refusal;
    };
    static bool isUpgrade(const HttpRequest& request);
    UpgradeCheck checkUpgrade(const HttpRequest& request);
    std::string helloFrame(const std::string& userId) const;
    bool helloPaused() const { return state_.settings.helloPaused; }

    const std::string& adminToken() const { return adminToken_; }
    std::int64_t serverNowMs() const;

    const ServerState& state() const { return state_; }
    void replaceState(ServerState state) { state_ = std::move(state); }

    // The counter and injection name of a request ("pebbla/push", "auth/refresh", ...), "" for none.
    static std::string endpointName(const HttpRequest& request);

  private:
    struct Caller {
        bool ok = false;
        std::string userId;
        std::string deviceId;
        HttpResponse refusal;
    };

    ServiceReply dispatch(const HttpRequest& request);
    std::optional<Injection> takeInjection(const std::string& name);
    static ServiceReply injectedReply(const Injection& injection);
    HttpResponse route(const HttpRequest& request, ServiceEffects& effects);
    Caller authenticate(const HttpRequest& request);

    HttpResponse authGoogle(const HttpRequest& request);
    HttpResponse authRefresh(const HttpRequest& request);
    HttpResponse authLogout(const HttpRequest& request, ServiceEffects& effects);
    HttpResponse listDevices(const HttpRequest& request);
    HttpResponse revokeDevice(const HttpRequest& request, const std::string& deviceId,
                              ServiceEffects& effects);
    HttpResponse deleteAccount(const HttpRequest& request, ServiceEffects& effects);
    HttpResponse push(const HttpRequest& request, const std::string& space, ServiceEffects& effects);
    HttpResponse pull(const HttpRequest& request, const std::string& space);
    HttpResponse snapshot(const HttpRequest& request, const std::string& space);
    HttpResponse oauthAuthorize(const HttpRequest& request);
    HttpResponse oauthToken(const HttpRequest& request);
    HttpResponse admin(const HttpRequest& request, ServiceEffects& effects);

    Json issueTokens(const std::string& userId, const std::string& deviceId);
    void revokeDeviceTokens(const std::string& userId, const std::string& deviceId);
    std::int64_t maxSchemaVersion(const std::string& userId, const std::string& space) const;
    SpaceRecord& space(const std::string& userId, const std::string& word);
    std::string makeIdToken(const Json& claims) const;

    const runtime::Clock& clock_;
    std::string adminToken_;
    ServerState state_;
    std::map<std::string, std::deque<Injection>> injections_;
};

// base64url without padding, and its inverse (false on malformed text).
std::string base64UrlEncode(const std::string& bytes);
bool base64UrlDecode(const std::string& text, std::string& bytes);
// The PKCE S256 challenge of a verifier: base64url(SHA-256(verifier)) without padding.
std::string pkceChallenge(const std::string& verifier);
// The compact JSON text with object keys sorted by UTF-16 code units at every depth.
std::string canonicalJson(const Json& value);
std::string randomHex(int bytes);

}  // namespace pebbla::test::syncserver
