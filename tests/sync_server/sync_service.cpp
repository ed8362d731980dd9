/*
 * Answers the HTTP calls of a test sync server, and of a fake OAuth provider beside it, from
 * state_ and injections_. handle sends /__test/ paths to admin; dispatch gives other requests an
 * endpoint name, takes a queued injection for it if there is one, and otherwise lets route pick
 * the handler. A sign-in runs oauthAuthorize, oauthToken and authGoogle, which ends in
 * issueTokens; sync calls then pass authenticate and work on the caller's SpaceRecord, where push
 * writes the log and the current records that pull and snapshot read. Socket work is not done
 * here: handlers note it in ServiceEffects for the code that owns the connections. No method takes
 * a lock, so calls must come one at a time.
 */
#include "tests/sync_server/sync_service.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>
#include <QString>
#include <QTimeZone>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <set>

namespace pebbla::test::syncserver {

namespace {

// Milliseconds, so one hour: how far the time in a change's stamp may lie ahead of serverNowMs
// before push refuses the batch.
constexpr std::int64_t hlcTolerance = 3'600'000;
// Measured on the payload as push dumps it again, so whitespace in the request does not count. A
// payload of exactly 65,536 bytes still passes.
constexpr std::size_t maxPayloadBytes = 65'536;
// Serves both as the page size when a request names no limit and as the ceiling for one that does.
constexpr std::int64_t maxPageLimit = 500;

// The endpoint names that inject accepts. They must match what endpointName returns, because
// takeInjection finds its queue by that name; an endpoint added there but not here could not be
// injected.
const std::set<std::string> knownEndpoints = {
    "auth/google",   "auth/refresh",      "auth/logout", "me/devices",      "me/devices/revoke",
    "me/delete",     "pebbla/push",       "pebbla/pull", "pebbla/snapshot", "kestrune/push",
    "kestrune/pull", "kestrune/snapshot", "ws",          "oauth/auth",      "oauth/token"};

// Gives 64 lower-case hex digits. Tokens and codes are filed under this digest, so a lookup has to
// hash the presented text first.
std::string sha256Hex(const std::string& text) {
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256)
        .toHex()
        .toStdString();
}

// Upper-case digits are refused, so an id has just one spelling. That matters because device and
// batch ids serve as map keys.
bool isLowerHex(const std::string& text, std::size_t length) {
    return text.size() == length && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// A stamp is 13 decimal digits, '-', 4 hex digits, '-', 32 hex digits: 13 + 1 + 4 + 1 + 32 = 51
// characters. The fixed widths make plain string comparison order stamps by time first, which
// replaces relies on. The length is tested before the characters at 13 and 18 are read.
bool isStamp(const std::string& text) {
    if (text.size() != 51 || text[13] != '-' || text[18] != '-') return false;
    for (std::size_t i = 0; i < 13; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return isLowerHex(text.substr(14, 4), 4) && isLowerHex(text.substr(19), 32);
}

// Call this only on text that passed isStamp: stoll throws when it finds no digits. Thirteen
// digits always fit in 64 bits.
std::int64_t stampMillis(const std::string& stamp) {
    return std::stoll(stamp.substr(0, 13));
}

// Needs a valid stamp too. It tells whether the last 32 digits are all zero, the one case in which
// replaces lets content decide between equal stamps.
bool hasZeroNode(const std::string& stamp) {
    return stamp.substr(19) == std::string(32, '0');
}

// Always UTC and always three digits of milliseconds: 0 becomes 1970-01-01T00:00:00.000Z.
std::string isoTime(std::int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc())
        .toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"))
        .toStdString();
}

// The whole text must be one number. For "12a" from_chars stops at the 'a', so ptr is not the end
// and the result is empty; blank text, a leading space or plus sign, and values beyond 64 bits
// fail as well. "-5" does parse, so callers check the range themselves.
std::optional<std::int64_t> parseInteger(const std::string& text) {
    std::int64_t value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// Answers can carry tokens and live sync state, hence no-store: a cached copy must not be served
// in place of a fresh one.
HttpResponse jsonResponse(int status, const Json& body) {
    HttpResponse response;
    response.status = status;
    response.setHeader("Content-Type", "application/json");
    response.setHeader("Cache-Control", "no-store");
    response.body = body.dump();
    return response;
}

// The error word is coarse and the message tells the exact reason. Fields of extra are merged
// last, so a key named error or message in it would win. badRequest("invalid_change", {"index":
// 2}) gives error "bad_request", message "invalid_change" and index 2.
HttpResponse errorResponse(int status, const std::string& error, const std::string& message,
                           Json extra = Json::object()) {
    Json body = Json::object();
    body["error"] = error;
    body["message"] = message;
    for (auto it = extra.begin(); it != extra.end(); ++it) body[it.key()] = it.value();
    return jsonResponse(status, body);
}

HttpResponse badRequest(const std::string& message, Json extra = Json::object()) {
    return errorResponse(400, "bad_request", message, std::move(extra));
}

HttpResponse unauthorized(const std::string& message) {
    return errorResponse(401, "unauthorized", message);
}

HttpResponse notFound() {
    return errorResponse(404, "not_found", "not_found");
}

HttpResponse noContent() {
    HttpResponse response;
    response.status = 204;
    return response;
}

// Parsing runs with exceptions off, so malformed text comes back as a discarded value instead of a
// throw. Valid JSON that is not an object, such as [] or 3, is refused too, which lets callers go
// straight to member.
std::optional<Json> parseObject(const std::string& body) {
    Json value = Json::parse(body, nullptr, false);
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    return value;
}

// Goes by how the number is written: 3 passes, 3.0 is a float and fails, and so does the string
// "3".
bool isInteger(const Json& value) {
    return value.is_number_integer();
}

// The pointer leads into the object, so it is good only while that object lives unchanged. A key
// holding JSON null still gives a pointer; nullptr means the key is absent, so callers test the
// type as well.
const Json* member(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// The payload is held as text and parsed again here. The stored text "null" of a tombstone becomes
// JSON null, and text that does not parse is sent as null too. pull and the admin log add seq and
// the device id themselves.
Json changeJson(const StoredChange& change) {
    Json out = Json::object();
    out["entity"] = change.entity;
    out["uid"] = change.uid;
    out["hlc"] = change.hlc;
    out["deleted"] = change.deleted;
    out["schema_version"] = change.schemaVersion;
    out["payload"] = Json::parse(change.payload, nullptr, false);
    if (out["payload"].is_discarded()) out["payload"] = nullptr;
    return out;
}

// Content order for equal zero-node stamps: a tombstone beats a live record, then the greater canonical text.
int compareContent(const StoredChange& a, const StoredChange& b) {
    if (a.deleted != b.deleted) return a.deleted ? 1 : -1;
    // Two tombstones count as equal, so the one already held stays.
    if (a.deleted) return 0;
    // Comparing canonical text makes key order irrelevant: {"b":1,"a":2} and {"a":2,"b":1} come
    // out equal. QString compares UTF-16 code units, the same order canonicalJson uses for its
    // keys.
    const QString left = QString::fromStdString(canonicalJson(Json::parse(a.payload, nullptr, false)));
    const QString right = QString::fromStdString(canonicalJson(Json::parse(b.payload, nullptr, false)));
    return left.compare(right);
}

// Tells whether an incoming change takes the place of the held one. The later stamp wins; with
// equal stamps the held change stays, unless the stamp has a zero node, where content decides so
// that the result does not depend on which change arrived first. An identical change sent again
// never replaces.
bool replaces(const StoredChange& incoming, const StoredChange& held) {
    if (incoming.hlc != held.hlc) return incoming.hlc > held.hlc;
    if (!hasZeroNode(incoming.hlc)) return false;
    return compareContent(incoming, held) > 0;
}

// Joins entity and uid with a newline, for example "note", newline, "abc", and encodes that for
// use in a URL. snapshot splits at the first newline, which works because push stores only the
// entity words of entityAllowed, and none of them holds a newline; a uid may.
std::string snapshotKey(const std::pair<std::string, std::string>& key) {
    return base64UrlEncode(key.first + '\n' + key.second);
}

// The first seven characters must spell "bearer" and a space in any letter case. Further spaces
// are dropped, and a header with nothing after them counts as having no token.
bool bearerToken(const HttpRequest& request, std::string& token) {
    const std::string header = request.header("authorization");
    if (header.size() < 7) return false;
    std::string scheme = header.substr(0, 7);
    // The lambda takes unsigned char because tolower is undefined for negative values, which a
    // plain char above 127 can have.
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (scheme != "bearer ") return false;
    token = header.substr(7);
    while (!token.empty() && token.front() == ' ') token.erase(token.begin());
    return !token.empty();
}

// Skips the first character, taken to be the leading slash. "/v1/sync/pebbla/push" gives four
// parts. A trailing slash adds an empty part, since the loop also runs when start equals the
// length, so "/v1/sync/pebbla/push/" has five parts and matches no endpoint.
std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 1;
    while (start <= path.size()) {
        const std::size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parts;
}

bool isSpaceWord(const std::string& word) {
    return word == "pebbla" || word == "kestrune";
}

// A word other than kestrune gets the pebbla set, so the word must already have been checked;
// endpointName does that for push. An entity refused here costs only that change, not the batch.
bool entityAllowed(const std::string& space, const std::string& entity) {
    if (space == "kestrune") return entity == "settings";
    return entity == "tag" || entity == "note" || entity == "settings";
}

bool isLoopbackRedirect(const std::string& uri) {
    const QUrl url(QString::fromStdString(uri), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("http") || url.port() <= 0 ||
        !url.fragment().isEmpty())
        return false;
    return url.host() == QLatin1String("127.0.0.1") || url.host() == QLatin1String("::1");
}

// Keeps a query the redirect address already has and adds the fields after it. Values are
// percent-encoded before QUrlQuery sees them, so that characters with a meaning in a query
// survive: a state of "a&b" travels as a%26b rather than splitting into two fields.
std::string appendQuery(const std::string& uri,
                        const std::vector<std::pair<std::string, std::string>>& fields) {
    QUrl url(QString::fromStdString(uri));
    QUrlQuery query(url);
    for (const auto& [key, value] : fields)
        query.addQueryItem(QString::fromStdString(key),
                           QString::fromUtf8(QUrl::toPercentEncoding(QString::fromStdString(value))));
    url.setQuery(query);
    return url.toString(QUrl::FullyEncoded).toStdString();
}

}  // namespace

// Returns two digits per byte, so randomHex(24) is 48 characters long. The array starts
// uninitialized and is filled from the system generator before it is read.
std::string randomHex(int bytes) {
    QByteArray data(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(data.begin(), data.end());
    return data.toHex().toStdString();
}

// Leaves out the trailing '=' so the text can stand in a URL as it is; base64UrlDecode refuses
// padding to match.
std::string base64UrlEncode(const std::string& bytes) {
    return QByteArray::fromStdString(bytes)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
        .toStdString();
}

// Strict counterpart of base64UrlEncode. Padding is tested by hand because Qt's decoder would
// accept it. The output argument is written only on success.
bool base64UrlDecode(const std::string& text, std::string& bytes) {
    if (text.find('=') != std::string::npos) return false;
    const auto decoded = QByteArray::fromBase64Encoding(
        QByteArray::fromStdString(text),
        QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) return false;
    bytes = decoded.decoded.toStdString();
    return true;
}

// Hashes the verifier and encodes the 32 raw digest bytes, not their hex form. That always gives
// 43 characters, the length oauthAuthorize demands of a challenge.
std::string pkceChallenge(const std::string& verifier) {
    return base64UrlEncode(
        QCryptographicHash::hash(QByteArray::fromStdString(verifier), QCryptographicHash::Sha256)
            .toStdString());
}

// Writes equal objects as equal text by sorting keys at each level; arrays keep their order.
// {"b":[2,1],"a":null} becomes {"a":null,"b":[2,1]}. Numbers stay as dump writes them, so 1 and
// 1.0 differ.
std::string canonicalJson(const Json& value) {
    if (value.is_object()) {
        std::vector<std::pair<QString, Json::const_iterator>> keys;
        for (auto it = value.begin(); it != value.end(); ++it)
            keys.emplace_back(QString::fromStdString(it.key()), it);
        // Keys sort by UTF-16 code units, not by UTF-8 bytes. The two orders differ beyond the
        // basic plane: U+1F600 starts with the unit D83D and so sorts before U+FF5E, while its
        // UTF-8 bytes would sort after.
        std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        std::string out = "{";
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (i) out += ',';
            // The key goes through dump as well, so quotes and control characters in it are
            // escaped.
            out += Json(keys[i].second.key()).dump() + ':' + canonicalJson(keys[i].second.value());
        }
        return out + '}';
    }
    if (value.is_array()) {
        std::string out = "[";
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (i) out += ',';
            out += canonicalJson(value[i]);
        }
        return out + ']';
    }
    return value.dump();
}

SyncService::SyncService(const runtime::Clock& clock, std::string adminToken)
    : clock_(clock), adminToken_(std::move(adminToken)) {}

// The configured offset moves only sync time: server_time and the check for stamps in the future.
// Token and code lifetimes read clock_ directly, so a skewed server still honours its tokens. With
// an offset of minus two hours, a change stamped with the real time is an hour past the tolerance
// and is refused.
std::int64_t SyncService::serverNowMs() const {
    return clock_.nowMs() + state_.settings.clockOffsetMs;
}

// Method and path together give the name, which then serves as counter key, injection key and
// routing key. An empty result means no endpoint, and a known path with the wrong method ends
// there too.
std::string SyncService::endpointName(const HttpRequest& request) {
    const std::string& path = request.path;
    const std::string& method = request.method;
    if (method == "POST" && path == "/v1/auth/google") return "auth/google";
    if (method == "POST" && path == "/v1/auth/refresh") return "auth/refresh";
    if (method == "POST" && path == "/v1/auth/logout") return "auth/logout";
    if (method == "GET" && path == "/v1/me/devices") return "me/devices";
    // Matches by prefix, leaving the device id for route to cut off. An empty id after the slash
    // still matches and ends as device_not_found.
    if (method == "DELETE" && path.rfind("/v1/me/devices/", 0) == 0) return "me/devices/revoke";
    if (method == "DELETE" && path == "/v1/me") return "me/delete";
    if (method == "GET" && path == "/o/oauth2/v2/auth") return "oauth/auth";
    if (method == "POST" && path == "/token") return "oauth/token";
    const auto parts = splitPath(path);
    if (parts.size() == 4 && parts[0] == "v1" && parts[1] == "sync" && isSpaceWord(parts[2])) {
        if (method == "POST" && parts[3] == "push") return parts[2] + "/push";
        if (method == "GET" && parts[3] == "pull") return parts[2] + "/pull";
        if (method == "GET" && parts[3] == "snapshot") return parts[2] + "/snapshot";
        if (method == "GET" && parts[3] == "ws" && parts[2] == "pebbla") return "ws";
    }
    return "";
}

// Admin calls branch off before dispatch, so they are neither counted nor hit by injections. A
// test can therefore still clear an injection while its endpoint is answering errors.
ServiceReply SyncService::handle(const HttpRequest& request) {
    if (request.path.rfind("/__test/", 0) == 0) {
        ServiceReply reply;
        reply.response = admin(request, reply.effects);
        return reply;
    }
    return dispatch(request);
}

// Counts the call in any case, then hands out the front injection of that endpoint's queue. With
// times at 3, three calls receive it; the third brings the count to 0 and removes it, and the next
// in the queue takes over.
std::optional<Injection> SyncService::takeInjection(const std::string& name) {
    ++state_.counters[name];
    auto queue = injections_.find(name);
    if (queue == injections_.end() || queue->second.empty()) return std::nullopt;
    // Copied before the count goes down, because pop_front destroys the queued entry.
    Injection injection = queue->second.front();
    if (--queue->second.front().times <= 0) queue->second.pop_front();
    return injection;
}

// Builds the answer that stands in for a handler's. A raw body goes out untouched, so it may be
// broken JSON; next comes a JSON body; with neither, a status of 400 or more gets a generic error
// and a lower one an empty body.
ServiceReply SyncService::injectedReply(const Injection& injection) {
    ServiceReply reply;
    HttpResponse& response = reply.response;
    response.status = injection.status;
    if (injection.hasRawBody) {
        response.setHeader("Content-Type", "application/json");
        response.body = injection.rawBody;
    } else if (!injection.body.is_null()) {
        response = jsonResponse(injection.status, injection.body);
    } else if (injection.status >= 400) {
        response = errorResponse(injection.status, "injected", "injected");
    }
    // Set after the branches above, because two of them replace the whole response and would lose
    // the header.
    if (!injection.retryAfter.empty()) response.setHeader("Retry-After", injection.retryAfter);
    reply.delayMs = injection.delayMs;
    reply.dropConnection = injection.dropAfterCommit;
    return reply;
}

// An injection works in one of two ways. With a status, the handler never runs and nothing is
// stored. Without one, the handler runs and only its reply is shaped: drop_after_commit on
// pebbla/push stores the batch and marks the connection for dropping, so a client can be tested on
// sending the same batch_id again.
ServiceReply SyncService::dispatch(const HttpRequest& request) {
    const std::string name = endpointName(request);
    std::optional<Injection> injection;
    // Requests that match no endpoint are not counted and cannot take an injection.
    if (!name.empty()) injection = takeInjection(name);
    if (injection && injection->status > 0) return injectedReply(*injection);
    ServiceReply reply;
    reply.response = route(request, reply.effects);
    if (injection) {
        reply.delayMs = injection->delayMs;
        reply.dropConnection = injection->dropAfterCommit;
        if (!injection->retryAfter.empty()) reply.response.setHeader("Retry-After", injection->retryAfter);
    }
    return reply;
}

// Fixed names are compared first, because they may hold a slash too. What remains is split at the
// slash: "pebbla/push" becomes the space word "pebbla" and the call "push".
HttpResponse SyncService::route(const HttpRequest& request, ServiceEffects& effects) {
    const std::string name = endpointName(request);
    if (name == "auth/google") return authGoogle(request);
    if (name == "auth/refresh") return authRefresh(request);
    if (name == "auth/logout") return authLogout(request, effects);
    if (name == "me/devices") return listDevices(request);
    if (name == "me/devices/revoke")
        return revokeDevice(request, request.path.substr(std::string("/v1/me/devices/").size()), effects);
    if (name == "me/delete") return deleteAccount(request, effects);
    if (name == "oauth/auth") return oauthAuthorize(request);
    if (name == "oauth/token") return oauthToken(request);
    // Reached when the socket path is asked for as a plain request; real upgrades go through
    // checkUpgrade instead.
    if (name == "ws") return errorResponse(400, "bad_request", "websocket_upgrade_required");
    const auto slash = name.find('/');
    if (slash != std::string::npos) {
        const std::string word = name.substr(0, slash);
        const std::string call = name.substr(slash + 1);
        if (call == "push") return push(request, word, effects);
        if (call == "pull") return pull(request, word);
        if (call == "snapshot") return snapshot(request, word);
    }
    return notFound();
}

// Resolves the bearer token to a user and device, or fills in refusal, which the caller returns as
// it stands. Revocation is tested before expiry, so a token that is both reports session_revoked.
// A token also ends with its user or device: once either record is gone, it is refused the same
// way.
SyncService::Caller SyncService::authenticate(const HttpRequest& request) {
    Caller caller;
    std::string token;
    if (!bearerToken(request, token)) {
        caller.refusal = unauthorized("missing_token");
        return caller;
    }
    const auto it = state_.accessTokens.find(sha256Hex(token));
    if (it == state_.accessTokens.end()) {
        caller.refusal = unauthorized("invalid_token");
        return caller;
    }
    const AccessTokenRecord& record = it->second;
    const auto user = state_.users.find(record.userId);
    if (record.revoked || user == state_.users.end() || !user->second.devices.count(record.deviceId)) {
        caller.refusal = unauthorized("session_revoked");
        return caller;
    }
    // The token is dead from the very millisecond it expires. expire_tokens relies on this when it
    // sets the expiry to the current time.
    if (clock_.nowMs() >= record.expiresAtMs) {
        caller.refusal = unauthorized("token_expired");
        return caller;
    }
    // Indexing cannot add a device here, because the count check above has proved that it exists.
    user->second.devices[record.deviceId].lastSeenAtMs = clock_.nowMs();
    caller.ok = true;
    caller.userId = record.userId;
    caller.deviceId = record.deviceId;
    return caller;
}

// The plain tokens exist only in the returned JSON; state_ keeps their digests. Earlier tokens of
// the device stay valid, so callers that want them gone must revoke them. expiresIn is in seconds
// and the clock in milliseconds: at 1,000,000 with 900 seconds, expiry falls at 1,900,000.
Json SyncService::issueTokens(const std::string& userId, const std::string& deviceId) {
    const std::string access = "at_" + randomHex(24);
    const std::string refresh = "rt_" + randomHex(24);
    state_.accessTokens[sha256Hex(access)] =
        AccessTokenRecord{userId, deviceId, clock_.nowMs() + state_.settings.expiresIn * 1000, false};
    // The empty successor marks a refresh token that has not been used yet; authRefresh fills it
    // in.
    state_.refreshTokens[sha256Hex(refresh)] = RefreshTokenRecord{userId, deviceId, false, ""};
    Json out = Json::object();
    out["access_token"] = access;
    out["refresh_token"] = refresh;
    out["expires_in"] = state_.settings.expiresIn;
    return out;
}

// An empty device id means all devices of the user. Records are marked rather than erased, so a
// later call with such a token hears session_revoked instead of invalid_token.
void SyncService::revokeDeviceTokens(const std::string& userId, const std::string& deviceId) {
    for (auto& [digest, record] : state_.accessTokens)
        if (record.userId == userId && (deviceId.empty() || record.deviceId == deviceId))
            record.revoked = true;
    for (auto& [digest, record] : state_.refreshTokens)
        if (record.userId == userId && (deviceId.empty() || record.deviceId == deviceId))
            record.revoked = true;
}

// Creates the space on first use, so a user who never pushed simply has an empty one. Check an
// unverified user or word before calling, or the lookup itself leaves an entry behind.
SpaceRecord& SyncService::space(const std::string& userId, const std::string& word) {
    return state_.spaces[userId][word];
}

// The highest of 1, the version held from accepted changes and the configured floor: held 3 with
// floor 5 gives 5, held 3 with no floor gives 3. It uses find throughout, so asking never creates
// a space.
std::int64_t SyncService::maxSchemaVersion(const std::string& userId, const std::string& word) const {
    std::int64_t version = 1;
    if (const auto user = state_.spaces.find(userId); user != state_.spaces.end())
        if (const auto held = user->second.find(word); held != user->second.end())
            version = std::max(version, held->second.heldSchemaVersion);
    if (const auto floor = state_.settings.maxSchemaVersion.find(word);
        floor != state_.settings.maxSchemaVersion.end())
        version = std::max(version, floor->second);
    return version;
}

// Produces the three dotted parts of a JWT. The third is 32 random bytes rather than a signature
// over the first two; authGoogle reads only the middle part.
std::string SyncService::makeIdToken(const Json& claims) const {
    Json header = Json::object();
    header["alg"] = "RS256";
    header["kid"] = "pebbla-test";
    header["typ"] = "JWT";
    return base64UrlEncode(header.dump()) + "." + base64UrlEncode(claims.dump()) + "." +
           base64UrlEncode(QByteArray::fromHex(QByteArray::fromStdString(randomHex(32))).toStdString());
}

// --- account -------------------------------------------------------------------------------------------

HttpResponse SyncService::authGoogle(const HttpRequest& request) {
    // The device is checked before the token, and nothing is stored until both pass, so a refused
    // sign-in leaves no user or device behind.
    if (!state_.settings.googleConfigured) return errorResponse(503, "unavailable", "google_not_configured");
    const auto body = parseObject(request.body);
    if (!body) return badRequest("invalid_json");
    const Json* idToken = member(*body, "id_token");
    const Json* device = member(*body, "device");
    if (!idToken || !idToken->is_string() || !device || !device->is_object())
        return badRequest("invalid_request");
    // Tells an absent or non-string field from an empty one: name and app_version must be sent but
    // may be empty, while app_id and platform may not.
    auto text = [&](const char* key) -> std::optional<std::string> {
        const Json* value = member(*device, key);
        if (!value || !value->is_string()) return std::nullopt;
        return value->get<std::string>();
    };
    const auto deviceId = text("id");
    const auto appId = text("app_id");
    const auto platform = text("platform");
    const auto name = text("name");
    const auto appVersion = text("app_version");
    // The name is measured in UTF-16 units, so an emoji outside the basic plane counts as two of
    // the 80.
    if (!deviceId || !isLowerHex(*deviceId, 32) || !appId || appId->empty() || !platform ||
        platform->empty() || !name || QString::fromStdString(*name).size() > 80 || !appVersion)
        return badRequest("invalid_device");

    // The token is read, not verified: a test server has no Google keys. Audience, issuer and expiry are
    // checked.
    const std::string token = idToken->get<std::string>();
    const std::size_t dot1 = token.find('.');
    // A missing first dot is carried into dot2, so the next test covers both. The token needs
    // exactly two dots: "a.b" fails for lack of a second, "a.b.c.d" for having a third.
    const std::size_t dot2 = dot1 == std::string::npos ? dot1 : token.find('.', dot1 + 1);
    if (dot2 == std::string::npos || token.find('.', dot2 + 1) != std::string::npos)
        return unauthorized("invalid_id_token");
    std::string payloadText;
    if (!base64UrlDecode(token.substr(dot1 + 1, dot2 - dot1 - 1), payloadText))
        return unauthorized("invalid_id_token");
    const auto claims = parseObject(payloadText);
    if (!claims) return unauthorized("invalid_id_token");
    const Json* aud = member(*claims, "aud");
    const Json* iss = member(*claims, "iss");
    const Json* exp = member(*claims, "exp");
    const Json* sub = member(*claims, "sub");
    if (!sub || !sub->is_string() || sub->get<std::string>().empty()) return unauthorized("invalid_id_token");
    // The audience must be one string equal to the configured client id; a list that contains it
    // is refused.
    if (!aud || !aud->is_string() || aud->get<std::string>() != state_.settings.clientId)
        return unauthorized("id_token_audience");
    const std::string issuer = iss && iss->is_string() ? iss->get<std::string>() : "";
    if (issuer != state_.settings.issuer && issuer != "accounts.google.com")
        return unauthorized("id_token_issuer");
    // The claim is in seconds and the clock in milliseconds, hence the factor. A token that
    // expires at this very moment is already refused.
    if (!exp || !exp->is_number_integer() || exp->get<std::int64_t>() * 1000 <= clock_.nowMs())
        return unauthorized("id_token_expired");

    // For claims that may be missing: absent or not a string becomes empty text, which the answer
    // shows as null.
    auto claim = [&](const char* key) {
        const Json* value = member(*claims, key);
        return value && value->is_string() ? value->get<std::string>() : std::string();
    };
    UserRecord* user = nullptr;
    // Users are matched by subject, not by email, so an account survives a change of address.
    // Users made by mint are given no subject, and an empty sub was refused above, so a sign-in
    // cannot land on one of them by accident.
    for (auto& [id, record] : state_.users)
        if (record.subject == sub->get<std::string>()) user = &record;
    if (!user) {
        std::string id = "user-" + randomHex(8);
        user = &state_.users[id];
        user->id = id;
        user->subject = sub->get<std::string>();
    }
    user->email = claim("email");
    user->name = claim("name");
    DeviceRecord& record = user->devices[*deviceId];
    // The id is still empty only on a device's first sign-in, so this must run before the id is
    // assigned. Later sign-ins keep the first creation time and refresh the rest.
    if (record.id.empty()) record.createdAtMs = clock_.nowMs();
    record.id = *deviceId;
    record.appId = *appId;
    record.platform = *platform;
    record.name = *name;
    record.appVersion = *appVersion;
    record.lastSeenAtMs = clock_.nowMs();

    Json answer = issueTokens(user->id, *deviceId);
    Json userJson = Json::object();
    userJson["id"] = user->id;
    userJson["display_name"] = user->name.empty() ? Json(nullptr) : Json(user->name);
    userJson["email"] = user->email.empty() ? Json(nullptr) : Json(user->email);
    answer["user"] = userJson;
    return jsonResponse(200, answer);
}

// Trades a refresh token for a new pair and links old to new through successor. Say A is traded
// for B. Using B then revokes A. Using A again first is refused in strict mode; in grace mode it
// revokes B and issues C, which becomes A's successor, so at most the latest answer stays usable.
HttpResponse SyncService::authRefresh(const HttpRequest& request) {
    const auto body = parseObject(request.body);
    if (!body) return badRequest("invalid_json");
    const Json* token = member(*body, "refresh_token");
    if (!token || !token->is_string()) return badRequest("invalid_request");
    const std::string digest = sha256Hex(token->get<std::string>());
    const auto it = state_.refreshTokens.find(digest);
    if (it == state_.refreshTokens.end()) return unauthorized("invalid_refresh_token");
    RefreshTokenRecord& record = it->second;
    const auto user = state_.users.find(record.userId);
    // Tested before the successor, so a token whose successor has been used reports
    // session_revoked and not refresh_token_reused, whatever the rotation mode.
    if (record.revoked || user == state_.users.end() || !user->second.devices.count(record.deviceId))
        return unauthorized("session_revoked");
    if (!record.successor.empty()) {
        if (state_.settings.rotation != "grace") return unauthorized("refresh_token_reused");
        // Grace: the answer carrying the successor may have been lost, so the old token still works
        // until the successor has been used once; the unused successor is retired.
        if (auto successor = state_.refreshTokens.find(record.successor);
            successor != state_.refreshTokens.end())
            successor->second.revoked = true;
    }
    // Using a token proves its answer arrived: its predecessor stops working in every mode.
    for (auto& [otherDigest, other] : state_.refreshTokens)
        if (other.successor == digest) other.revoked = true;
    Json answer = issueTokens(record.userId, record.deviceId);
    // Only the digest of the new token is linked. The loop above compares it with the digest of
    // whichever token is presented next.
    state_.refreshTokens[digest].successor = sha256Hex(answer["refresh_token"].get<std::string>());
    user->second.devices[record.deviceId].lastSeenAtMs = clock_.nowMs();
    return jsonResponse(200, answer);
}

// Ends the tokens of the calling device and asks for its sockets to be closed. The device record
// stays, so it is still listed after the next sign-in, unlike after revokeDevice.
HttpResponse SyncService::authLogout(const HttpRequest& request, ServiceEffects& effects) {
    const Caller caller = authenticate(request);
    if (!caller.ok) return caller.refusal;
    revokeDeviceTokens(caller.userId, caller.deviceId);
    effects.closes.push_back({caller.userId, caller.deviceId});
    return noContent();
}

// authenticate has just updated last_seen_at, so the calling device shows the time of this very
// request.
HttpResponse SyncService::listDevices(const HttpRequest& request) {
    const Caller caller = authenticate(request);
    if (!caller.ok) return caller.refusal;
    Json devices = Json::array();
    for (const auto& [id, device] : state_.users[caller.userId].devices) {
        Json item = Json::object();
        item["id"] = device.id;
        item["app_id"] = device.appId;
        item["platform"] = device.platform;
        item["name"] = device.name;
        item["app_version"] = device.appVersion;
        item["created_at"] = isoTime(device.createdAtMs);
        item["last_seen_at"] = isoTime(device.lastSeenAtMs);
        item["current"] = id == caller.deviceId;
        devices.push_back(item);
    }
    Json answer = Json::object();
    answer["devices"] = devices;
    return jsonResponse(200, answer);
}

// Looks only among the caller's own devices, so the id of another user's device gives 404. A
// caller may name the device it is calling from; this request still gets its 204, and the token is
// refused from then on.
HttpResponse SyncService::revokeDevice(const HttpRequest& request, const std::string& deviceId,
                                       ServiceEffects& effects) {
    const Caller caller = authenticate(request);
    if (!caller.ok) return caller.refusal;
    UserRecord& user = state_.users[caller.userId];
    if (!user.devices.count(deviceId)) return errorResponse(404, "not_found", "device_not_found");
    revokeDeviceTokens(caller.userId, deviceId);
    user.devices.erase(deviceId);
    effects.closes.push_back({caller.userId, deviceId});
    return noContent();
}

HttpResponse SyncService::deleteAccount(const HttpRequest& request, ServiceEffects& effects) {
    const Caller caller = authenticate(request);
    if (!caller.ok) return caller.refusal;
    const auto body = parseObject(request.body);
    if (!body) return badRequest("invalid_json");
    const Json* confirm = member(*body, "confirm");
    const UserRecord& user = state_.users[caller.userId];
    // Users without an email confirm with their user id. The text is copied, so it does not depend
    // on the record that is erased below.
    const std::string expected = user.email.empty() ? user.id : user.email;
    if (!confirm || !confirm->is_string() || confirm->get<std::string>() != expected)
        return badRequest("confirm_mismatch");
    // The token records outlive the account. Once the user is gone, authenticate and authRefresh
    // answer session_revoked for them.
    revokeDeviceTokens(caller.userId, "");
    effects.closes.push_back({caller.userId, ""});
    state_.spaces.erase(caller.userId);
    state_.users.erase(caller.userId);
    Json answer = Json::object();
    answer["job_id"] = "job-" + randomHex(8);
    return jsonResponse(200, answer);
}

// --- sync ----------------------------------------------------------------------------------------------

HttpResponse SyncService::push(const HttpRequest& request, const std::string& word, ServiceEffects& effects) {
    // Works in stages: check the request, answer a known batch from memory, check each change, and
    // only then store. The word comes from endpointName and is a valid space.
    const Caller caller = authenticate(request);
    if (!caller.ok) return caller.refusal;
    const auto body = parseObject(request.body);
    if (!body) return badRequest("invalid_json");
    const Json* batchId = member(*body, "batch_id");
    const Json* cursor = member(*body, "cursor");
    const Json* changes = member(*body, "changes");
    if (!batchId || !batchId->is_string() || !isLowerHex(batchId->get<std::string>(), 32))
        return badRequest("invalid_batch_id");
    // The cursor does not affect how changes are applied; it is kept in the batch record for tests
    // to inspect.
    if (!cursor || !isInteger(*cursor)) return badRequest("invalid_cursor");
    if (!changes || !changes->is_array()) return badRequest("invalid_changes");

    SpaceRecord& held = space(caller.userId, word);
    const std::string id = batchId->get<std::string>();
    // Read once, so the check for future stamps, the answer and the frame all carry the same time.
    const std::int64_t now = serverNowMs();
    ReceivedBatch received{id, caller.deviceId, static_cast<std::int64_t>(changes->size()),
                           cursor->get<std::int64_t>(), false};

    // For a replay the sequence numbers and rejected indexes come from the stored answer, while
    // server_time and max_schema_version are current.
    auto answerJson = [&](const PushAnswer& answer, bool replayed) {
        Json out = Json::object();
        out["accepted_until_seq"] = answer.acceptedUntilSeq;
        out["first_seq"] = answer.firstSeq;
        Json rejected = Json::array();
        for (const std::int64_t index : answer.rejected) rejected.push_back(Json{{"index", index}});
        out["rejected"] = rejected;
        out["server_time"] = now;
        out["max_schema_version"] = maxSchemaVersion(caller.userId, word);
        out["replayed"] = replayed;
        return out;
    };

    // Makes a retry harmless when the first answer was lost: the same batch_id gets the same
    // sequence numbers, and nothing is stored or announced again. The changes are not looked at,
    // so different content under a known id is ignored. Ids are kept per user and space, not per
    // device.
    if (const auto stored = held.answers.find(id); stored != held.answers.end()) {
        received.replayed = true;
        held.received.push_back(received);
        return jsonResponse(200, answerJson(stored->second, true));
    }

    // The whole batch is checked before anything is stored: a refusal naming one change stores nothing.
    std::vector<StoredChange> parsed;
    for (std::size_t i = 0; i < changes->size(); ++i) {
        const Json& change = (*changes)[i];
        const Json index = {{"index", static_cast<std::int64_t>(i)}};
        if (!change.is_object()) return badRequest("invalid_change", index);
        const Json* entity = member(change, "entity");
        const Json* uid = member(change, "uid");
        const Json* hlc = member(change, "hlc");
        const Json* deleted = member(change, "deleted");
        const Json* version = member(change, "schema_version");
        const Json* payload = member(change, "payload");
        if (!entity || !entity->is_string() || !uid || !uid->is_string() || uid->get<std::string>().empty() ||
            !deleted || !deleted->is_boolean() || !version || !isInteger(*version))
            return badRequest("invalid_change", index);
        if (!hlc || !hlc->is_string() || !isStamp(hlc->get<std::string>()))
            return badRequest("invalid_hlc", index);
        StoredChange stored;
        stored.entity = entity->get<std::string>();
        stored.uid = uid->get<std::string>();
        stored.hlc = hlc->get<std::string>();
        stored.deleted = deleted->get<bool>();
        stored.schemaVersion = version->get<std::int64_t>();
        // A tombstone never carries content, even if the client sent some, and a payload that is
        // not an object is dropped as well. Both are stored as the text "null".
        stored.payload = payload && payload->is_object() && !stored.deleted ? payload->dump() : "null";
        if (stored.payload.size() > maxPayloadBytes)
            return errorResponse(413, "payload_too_large", "payload_too_large", index);
        // A stamp far ahead would beat honest later edits until the clock caught up. At time T a
        // stamp of T + 3,600,000 passes and one millisecond more is refused. This refusal carries
        // server_time instead of an index.
        if (stampMillis(stored.hlc) > now + hlcTolerance) {
            Json extra = Json::object();
            extra["server_time"] = now;
            return badRequest("hlc_in_future", extra);
        }
        parsed.push_back(std::move(stored));
    }

    PushAnswer answer;
    // From here the batch can no longer be refused. An unknown entity is reported by index and
    // uses up no sequence number. With head at 10 and the entities tag, foo, note in pebbla, tag
    // gets 11, index 1 is rejected, note gets 12, and the answer spans 11 to 12.
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        StoredChange& change = parsed[i];
        if (!entityAllowed(word, change.entity)) {
            answer.rejected.push_back(static_cast<std::int64_t>(i));
            continue;
        }
        const std::int64_t seq = ++held.head;
        // Zero means nothing has been accepted yet, which relies on sequence numbers starting at
        // 1.
        if (answer.firstSeq == 0) answer.firstSeq = seq;
        answer.acceptedUntilSeq = seq;
        held.heldSchemaVersion = std::max(held.heldSchemaVersion, change.schemaVersion);
        const auto key = std::make_pair(change.entity, change.uid);
        const auto current = held.current.find(key);
        // A change that loses to the held one still has its sequence number and goes into the log,
        // so pull delivers it and readers have to compare stamps themselves. Only snapshot is
        // limited to winners.
        if (current == held.current.end() || replaces(change, current->second)) held.current[key] = change;
        held.log.push_back(LogEntry{seq, change, caller.deviceId, id});
    }
    // Nothing accepted, or an empty batch: the answer describes an empty range. With head at 10 it
    // says first 11, until 10, and the test before the frame reads that as nothing to announce.
    if (answer.firstSeq == 0) {
        answer.firstSeq = held.head + 1;
        answer.acceptedUntilSeq = held.head;
    }
    held.answers[id] = answer;
    held.received.push_back(received);

    // Only pebbla has a socket endpoint, so kestrune pushes announce nothing. The frame tells
    // clients that there is something to pull but carries no changes.
    if (word == "pebbla" && answer.acceptedUntilSeq >= answer.firstSeq) {
        Json frame = Json::object();
        frame["type"] = "changed";
        frame["seq"] = held.head;
        frame["server_time"] = now;
        effects.frames.push_back({caller.userId, frame.dump(), ""});
    }
    return jsonResponse(200, answerJson(answer, false));
}

namespace {
// The page size asked for, clamped to the server's limit; 0 when the text is not a positive integer.
std::int64_t pageSize(const HttpRequest& request, std::int64_t serverLimit) {
    std::int64_t limit = maxPageLimit;
    if (request.hasQuery("limit")) {
        const auto asked = parseInteger(request.queryValue("limit"));
        if (!asked || *asked < 1) return 0;
        limit = *asked;
    }
    // The smallest of the three limits wins: asking for 1000 with a server limit of 200 gives 200.
    // The outer max keeps the result at 1 or more, so 0 can mean only a bad request.
    return std::max<std::int64_t>(1, std::min({limit, maxPageLimit, serverLimit}));
}
}  // namespace

// Pages through the log in the order changes were accepted. The cursor is the last sequence number
// a client has seen, and entries after it are returned.
HttpResponse SyncService::pull(const HttpRequest& request, const std::string& word) {
    const Caller caller = authenticate(request);
    if (!caller.ok) return caller.refusal;
    const auto since = parseInteger(request.queryValue("since"));
    if (!since || *since < 0) return badRequest("invalid_since");
    const std::int64_t limit = pageSize(request, state_.settings.pageLimit);
    if (limit == 0) return badRequest("invalid_limit");
    SpaceRecord& held = space(caller.userId, word);
    // Compaction removed the entries below retainedFrom. With retainedFrom at 5, a cursor of 4
    // still works because 5 is the next entry; a cursor of 3 would silently skip change 4, so it
    // is refused.
    if (*since < held.retainedFrom - 1) return errorResponse(410, "gone", "cursor_compacted");
    // Happens after a reset, when head has dropped below what a client has already seen.
    if (*since > held.head) return errorResponse(410, "gone", "cursor_ahead");

    Json changes = Json::array();
    std::int64_t next = *since;
    // The binary search needs the log sorted by seq. That holds because push appends rising
    // numbers and compact removes only the low ones.
    auto it = std::upper_bound(held.log.begin(), held.log.end(), *since,
                               [](std::int64_t value, const LogEntry& entry) { return value < entry.seq; });
    for (; it != held.log.end() && static_cast<std::int64_t>(changes.size()) < limit; ++it) {
        Json change = changeJson(it->change);
        change["seq"] = it->seq;
        change["device_id"] = it->deviceId;
        changes.push_back(change);
        next = it->seq;
    }
    Json answer = Json::object();
    answer["changes"] = changes;
    answer["next_cursor"] = next;
    // With head at 12, since 10 and limit 1, the page holds 11 and more is true. An empty page
    // returns the cursor it was given, which then equals head.
    answer["has_more"] = held.head > next;
    answer["max_schema_version"] = maxSchemaVersion(caller.userId, word);
    return jsonResponse(200, answer);
}

// Pages through the winning records in key order, continuing after the last key sent rather than
// at a position, so records added or removed between pages do not shift the rest. A change made
// meanwhile may fall before that key; pulling from the first page's cursor still delivers it.
HttpResponse SyncService::snapshot(const HttpRequest& request, const std::string& word) {
    const Caller caller = authenticate(request);
    if (!caller.ok) return caller.refusal;
    const std::int64_t limit = pageSize(request, state_.settings.pageLimit);
    if (limit == 0) return badRequest("invalid_limit");
    SpaceRecord& held = space(caller.userId, word);
    auto it = held.current.begin();
    if (request.hasQuery("after")) {
        std::string key;
        // Text that does not decode and text without a newline both end as npos, so one test
        // refuses both.
        const std::size_t newline =
            base64UrlDecode(request.queryValue("after"), key) ? key.find('\n') : std::string::npos;
        if (newline == std::string::npos) return badRequest("invalid_after");
        // upper_bound starts behind the key and does not need the key itself to exist.
        it = held.current.upper_bound({key.substr(0, newline), key.substr(newline + 1)});
    }
    const bool tombstones = state_.settings.snapshotTombstones;
    Json records = Json::array();
    std::pair<std::string, std::string> last;
    for (; it != held.current.end(); ++it) {
        // Skipped before the page is counted, so hidden tombstones take no room in it.
        if (!tombstones && it->second.deleted) continue;
        // Leaves the iterator on the first record that did not fit, which the code below uses to
        // tell whether more follows.
        if (static_cast<std::int64_t>(records.size()) == limit) break;
        records.push_back(changeJson(it->second));
        last = it->first;
    }
    while (it != held.current.end() && !tombstones && it->second.deleted) ++it;
    // Hidden tombstones after the page have been stepped over, so more is true only if a record is
    // left to send. With limit 2 and two live records followed by a deleted one, it is false;
    // without that step a client would fetch an empty page.
    const bool more = it != held.current.end();
    Json answer = Json::object();
    answer["state"] = records;
    // When more is true the page is full and holds at least one record, so last has been set.
    answer["next_after"] = more ? Json(snapshotKey(last)) : Json(nullptr);
    answer["has_more"] = more;
    answer["cursor"] = held.head;
    answer["max_schema_version"] = maxSchemaVersion(caller.userId, word);
    return jsonResponse(200, answer);
}

// Searches inside the header value and ignores case, because Upgrade may list several protocols.
bool SyncService::isUpgrade(const HttpRequest& request) {
    std::string upgrade = request.header("upgrade");
    std::transform(upgrade.begin(), upgrade.end(), upgrade.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return upgrade.find("websocket") != std::string::npos;
}

// Upgrades do not pass through dispatch, so this counts the call and takes the injection itself.
// Injections come before authentication, as they do for the other endpoints.
SyncService::UpgradeCheck SyncService::checkUpgrade(const HttpRequest& request) {
    UpgradeCheck check;
    if (endpointName(request) != "ws") {
        check.refusal.response = notFound();
        return check;
    }
    // An injected answer refuses the upgrade (a server that is down); delay and drop apply to it too.
    if (const auto injection = takeInjection("ws"); injection && injection->status > 0) {
        check.refusal = injectedReply(*injection);
        return check;
    }
    const Caller caller = authenticate(request);
    if (!caller.ok) {
        check.refusal = ServiceReply{};
        check.refusal.response = caller.refusal;
        return check;
    }
    check.accepted = true;
    check.userId = caller.userId;
    check.deviceId = caller.deviceId;
    return check;
}

// Looks the space up without creating it; a user with no pebbla space yet gets sequence 0. A
// client can compare the number with its own cursor to see whether it has to pull.
std::string SyncService::helloFrame(const std::string& userId) const {
    std::int64_t head = 0;
    if (const auto user = state_.spaces.find(userId); user != state_.spaces.end())
        if (const auto held = user->second.find("pebbla"); held != user->second.end())
            head = held->second.head;
    Json frame = Json::object();
    frame["type"] = "hello";
    frame["seq"] = head;
    frame["server_time"] = serverNowMs();
    frame["max_schema_version"] = maxSchemaVersion(userId, "pebbla");
    return frame.dump();
}

// --- fake OAuth provider ----------------------------------------------------------------------------------

HttpResponse SyncService::oauthAuthorize(const HttpRequest& request) {
    // A wrong client or redirect address is answered directly, since there is no accepted address
    // to send the browser to. Later errors travel to the redirect as an error field. Requests that
    // get past these two checks are recorded, whether granted or not.
    const std::string clientId = request.queryValue("client_id");
    const std::string redirectUri = request.queryValue("redirect_uri");
    if (clientId != state_.settings.clientId)
        return errorResponse(400, "invalid_client", "unknown client_id");
    // Only a loopback redirect is followed, so the fake provider can never send a browser elsewhere.
    if (!isLoopbackRedirect(redirectUri))
        return errorResponse(400, "invalid_request", "redirect_uri_not_loopback");

    OAuthAuthorization record;
    record.clientId = clientId;
    record.redirectUri = redirectUri;
    record.state = request.queryValue("state");
    record.codeChallenge = request.queryValue("code_challenge");
    record.codeChallengeMethod = request.queryValue("code_challenge_method");
    record.scope = request.queryValue("scope");

    std::vector<std::pair<std::string, std::string>> fields;
    // Only a place for base64UrlDecode to write; what counts is that the challenge decodes. Its
    // length of 43 is what 32 digest bytes take in unpadded base64url.
    std::string challengeBytes;
    if (request.queryValue("response_type") != "code") {
        fields.emplace_back("error", "unsupported_response_type");
    } else if (record.codeChallengeMethod != "S256" || record.codeChallenge.size() != 43 ||
               !base64UrlDecode(record.codeChallenge, challengeBytes)) {
        fields.emplace_back("error", "invalid_request");
    } else if (state_.settings.oauthDeny) {
        fields.emplace_back("error", "access_denied");
    } else {
        // The code is filed under its digest, lasts 600,000 ms (ten minutes) and starts unused.
        record.code = "code-" + randomHex(16);
        state_.codes[sha256Hex(record.code)] = OAuthCode{
            clientId, redirectUri, record.codeChallenge, state_.settings.identity, clock_.nowMs() + 600'000,
            false};
        fields.emplace_back("code", record.code);
    }
    // Sent back on success and on error alike, so the client can match the answer to its request.
    if (!record.state.empty()) fields.emplace_back("state", record.state);
    state_.authorizations.push_back(record);

    HttpResponse response;
    response.status = 302;
    response.setHeader("Location", appendQuery(redirectUri, fields));
    response.setHeader("Cache-Control", "no-store");
    return response;
}

HttpResponse SyncService::oauthToken(const HttpRequest& request) {
    // Errors here use error_description, where the sync API has message, so errorResponse does not
    // fit.
    auto oauthError = [](int status, const std::string& error, const std::string& description) {
        Json body = Json::object();
        body["error"] = error;
        body["error_description"] = description;
        return jsonResponse(status, body);
    };
    // Compared as a prefix, so a charset parameter after the type is accepted.
    if (request.header("content-type").rfind("application/x-www-form-urlencoded", 0) != 0)
        return oauthError(400, "invalid_request", "form body required");
    const auto form = parseForm(request.body);
    // A missing field reads as empty text and then fails the comparison it is used in.
    auto field = [&](const char* key) {
        const auto it = form.find(key);
        return it == form.end() ? std::string() : it->second;
    };
    if (field("grant_type") != "authorization_code")
        return oauthError(400, "unsupported_grant_type", "grant_type");
    if (field("client_id") != state_.settings.clientId ||
        field("client_secret") != state_.settings.clientSecret)
        return oauthError(401, "invalid_client", "client authentication failed");
    // The client's credentials were checked first, so a request with a wrong secret does not spend
    // the code.
    const auto code = state_.codes.find(sha256Hex(field("code")));
    if (code == state_.codes.end()) return oauthError(400, "invalid_grant", "unknown code");
    OAuthCode& grant = code->second;
    // A code is spent by its first presentation, whatever the outcome.
    const bool reused = grant.used;
    grant.used = true;
    if (reused) return oauthError(400, "invalid_grant", "code already used");
    if (grant.expiresAtMs <= clock_.nowMs()) return oauthError(400, "invalid_grant", "code expired");
    if (grant.clientId != field("client_id")) return oauthError(400, "invalid_grant", "client mismatch");
    // Compared as text with the address given to oauthAuthorize, so even a trailing slash makes a
    // difference.
    if (grant.redirectUri != field("redirect_uri"))
        return oauthError(400, "invalid_grant", "redirect_uri mismatch");
    const std::string verifier = field("code_verifier");
    // 43 to 128 characters from letters, digits and "-._~". The cast is there because isalnum is
    // undefined for negative char values.
    const bool verifierWellFormed = verifier.size() >= 43 && verifier.size() <= 128 &&
                                    std::all_of(verifier.begin(), verifier.end(), [](char c) {
                                        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' ||
                                               c == '.' || c == '_' || c == '~';
                                    });
    // Hashing the verifier again shows that whoever redeems the code also started the
    // authorization, since the earlier request held only the challenge.
    if (!verifierWellFormed || pkceChallenge(verifier) != grant.codeChallenge)
        return oauthError(400, "invalid_grant", "code_verifier mismatch");

    // Token claims count in seconds. Issuer and audience come from the values authGoogle compares
    // with, so the id token passes there until an hour has gone by or the settings change.
    const std::int64_t nowSeconds = clock_.nowMs() / 1000;
    Json claims = Json::object();
    claims["iss"] = state_.settings.issuer;
    claims["azp"] = grant.clientId;
    claims["aud"] = grant.clientId;
    claims["sub"] = grant.identity.sub;
    claims["email"] = grant.identity.email;
    claims["email_verified"] = true;
    claims["name"] = grant.identity.name;
    claims["picture"] = grant.identity.picture;
    claims["iat"] = nowSeconds;
    claims["exp"] = nowSeconds + 3600;
    Json answer = Json::object();
    // Not recorded in state_, so authenticate does not accept it; the id token is the part a
    // sign-in goes on with.
    answer["access_token"] = "ya29.test-" + randomHex(16);
    answer["expires_in"] = 3599;
    answer["scope"] = "openid email profile";
    answer["token_type"] = "Bearer";
    answer["id_token"] = makeIdToken(claims);
    return jsonResponse(200, answer);
}

// --- admin API -----------------------------------------------------------------------------------------

namespace {

Json spaceJson(const SpaceRecord& held) {
    Json records = Json::array();
    for (const auto& [key, change] : held.current) records.push_back(changeJson(change));
    Json out = Json::object();
    out["head"] = held.head;
    out["retained_from"] = held.retainedFrom;
    out["records"] = records;
    return out;
}

// Absent and non-string look the same here. Callers that need a default for an absent key ask
// body.contains first.
std::string textOf(const Json& body, const char* key) {
    const Json* value = member(body, key);
    return value && value->is_string() ? value->get<std::string>() : std::string();
}

}  // namespace

// GET calls report state and POST calls change it. Both need the admin token, which is separate
// from the users' tokens.
HttpResponse SyncService::admin(const HttpRequest& request, ServiceEffects& effects) {
    std::string token;
    if (!bearerToken(request, token) || token != adminToken_) return unauthorized("admin_token_required");
    const std::string call = request.path.substr(std::string("/__test/").size());

    if (request.method == "GET") {
        const std::string userId = request.queryValue("user_id");
        const std::string word = request.hasQuery("space") ? request.queryValue("space") : "pebbla";
        if (call == "state") {
            Json spaces = Json::object();
            // Both spaces are always listed, even with no user in them. The loop below turns the
            // stored nesting of user then space into space then user.
            spaces["pebbla"] = Json::object();
            spaces["kestrune"] = Json::object();
            for (const auto& [user, held] : state_.spaces)
                for (const auto& [spaceWord, record] : held) spaces[spaceWord][user] = spaceJson(record);
            Json users = Json::array();
            for (const auto& [id, user] : state_.users) {
                Json item = Json::object();
                item["id"] = id;
                item["subject"] = user.subject;
                item["email"] = user.email;
                item["name"] = user.name;
                Json devices = Json::array();
                for (const auto& [deviceId, device] : user.devices) devices.push_back(deviceId);
                item["devices"] = devices;
                users.push_back(item);
            }
            Json out = Json::object();
            out["spaces"] = spaces;
            out["users"] = users;
            return jsonResponse(200, out);
        }
        if (call == "counters") {
            Json counters = Json::object();
            for (const auto& [name, count] : state_.counters) counters[name] = count;
            return jsonResponse(200, Json{{"counters", counters}});
        }
        if (call == "batches" || call == "log") {
            // Must come before space, which would otherwise create an entry for an unknown user or
            // word.
            if (!isSpaceWord(word) || !state_.users.count(userId)) return badRequest("unknown_user_or_space");
            const SpaceRecord& held = space(userId, word);
            Json out = Json::object();
            if (call == "batches") {
                Json batches = Json::array();
                for (const ReceivedBatch& batch : held.received) {
                    Json item = Json::object();
                    item["batch_id"] = batch.batchId;
                    item["device_id"] = batch.deviceId;
                    item["size"] = batch.size;
                    item["cursor"] = batch.cursor;
                    item["replayed"] = batch.replayed;
                    batches.push_back(item);
                }
                out["batches"] = batches;
            } else {
                Json changes = Json::array();
                for (const LogEntry& entry : held.log) {
                    Json change = changeJson(entry.change);
                    change["seq"] = entry.seq;
                    change["device_id"] = entry.deviceId;
                    change["batch_id"] = entry.batchId;
                    changes.push_back(change);
                }
                out["head"] = held.head;
                out["retained_from"] = held.retainedFrom;
                out["changes"] = changes;
            }
            return jsonResponse(200, out);
        }
        if (call == "oauth") {
            Json list = Json::array();
            for (const OAuthAuthorization& record : state_.authorizations) {
                Json item = Json::object();
                item["client_id"] = record.clientId;
                item["redirect_uri"] = record.redirectUri;
                item["state"] = record.state;
                item["code_challenge"] = record.codeChallenge;
                item["code_challenge_method"] = record.codeChallengeMethod;
                item["scope"] = record.scope;
                list.push_back(item);
            }
            return jsonResponse(200, Json{{"authorizations", list}});
        }
        if (call == "config") {
            Json out = Json::object();
            // The settings convert to nlohmann::json; the trip through text turns that into a Json
            // value.
            nlohmann::json plain = state_.settings;
            out = Json::parse(plain.dump());
            return jsonResponse(200, out);
        }
        return notFound();
    }
    if (request.method != "POST") return errorResponse(405, "method_not_allowed", "method_not_allowed");

    // An empty body counts as {}, so calls without parameters need not send one.
    const auto parsed = parseObject(request.body.empty() ? std::string("{}") : request.body);
    if (!parsed) return badRequest("invalid_json");
    const Json& body = *parsed;
    const std::string userId = textOf(body, "user_id");
    const std::string deviceId = textOf(body, "device_id");
    // Defaults to pebbla only when the key is absent. A value that is not a string becomes empty
    // text, which isSpaceWord refuses.
    const std::string word = body.contains("space") ? textOf(body, "space") : "pebbla";

    // Creates or updates a user and device without any sign-in and returns a token pair. Calling
    // it again for the same device issues another pair and keeps the first creation time. Email
    // and name change only if sent, whereas the device fields fall back to their defaults.
    if (call == "mint") {
        if (userId.empty() || !isLowerHex(deviceId, 32)) return badRequest("invalid_mint");
        UserRecord& user = state_.users[userId];
        user.id = userId;
        if (body.contains("email")) user.email = textOf(body, "email");
        if (body.contains("name")) user.name = textOf(body, "name");
        DeviceRecord& device = user.devices[deviceId];
        if (device.id.empty()) device.createdAtMs = clock_.nowMs();
        device.id = deviceId;
        device.appId = body.contains("app_id") ? textOf(body, "app_id") : "pebbla";
        device.platform = body.contains("platform") ? textOf(body, "platform") : "linux";
        device.name = body.contains("device_name") ? textOf(body, "device_name") : "Test device";
        device.appVersion = body.contains("app_version") ? textOf(body, "app_version") : "0.1.0";
        device.lastSeenAtMs = clock_.nowMs();
        return jsonResponse(200, issueTokens(userId, deviceId));
    }
    if (call == "config") {
        ServerSettings& settings = state_.settings;
        // Remembered so that waiting hellos are released only on the step from paused to running,
        // not on each config call.
        const bool wasPaused = settings.helloPaused;
        // A known key with a value of the wrong type matches no branch and reaches the last else
        // like an unknown key, so both get the same refusal, naming the key.
        for (auto it = body.begin(); it != body.end(); ++it) {
            const std::string& key = it.key();
            const Json& value = it.value();
            if (key == "expires_in" && isInteger(value))
                settings.expiresIn = value.get<std::int64_t>();
            else if (key == "rotation" && value.is_string() && (value == "strict" || value == "grace"))
                settings.rotation = value.get<std::string>();
            else if (key == "clock_offset_ms" && isInteger(value))
                settings.clockOffsetMs = value.get<std::int64_t>();
            else if (key == "snapshot_tombstones" && value.is_boolean())
                settings.snapshotTombstones = value.get<bool>();
            else if (key == "page_limit" && isInteger(value) && value.get<std::int64_t>() >= 1)
                settings.pageLimit = value.get<std::int64_t>();
            else if (key == "hello_paused" && value.is_boolean())
                settings.helloPaused = value.get<bool>();
            else if (key == "google_configured" && value.is_boolean())
                settings.googleConfigured = value.get<bool>();
            else if (key == "oauth_client_id" && value.is_string())
                settings.clientId = value.get<std::string>();
            else if (key == "oauth_client_secret" && value.is_string())
                settings.clientSecret = value.get<std::string>();
            else if (key == "oauth_deny" && value.is_boolean())
                settings.oauthDeny = value.get<bool>();
            else if (key == "oauth_identity" && value.is_object()) {
                // Fields that are not sent keep their value, so a test can change the email alone.
                if (value.contains("sub")) settings.identity.sub = textOf(value, "sub");
                if (value.contains("email")) settings.identity.email = textOf(value, "email");
                if (value.contains("name")) settings.identity.name = textOf(value, "name");
                if (value.contains("picture")) settings.identity.picture = textOf(value, "picture");
            } else if (key == "max_schema_version" && value.is_object()) {
                for (auto entry = value.begin(); entry != value.end(); ++entry) {
                    if (!isSpaceWord(entry.key()) || !isInteger(entry.value()))
                        return badRequest("invalid_config");
                    // Only a floor: maxSchemaVersion takes the larger value, so a number below the
                    // held version changes nothing.
                    settings.maxSchemaVersion[entry.key()] = entry.value().get<std::int64_t>();
                }
            } else {
                return badRequest("invalid_config", Json{{"key", key}});
            }
        }
        if (wasPaused && !settings.helloPaused) effects.releaseHellos = true;
        return jsonResponse(200, Json::parse(nlohmann::json(settings).dump()));
    }
    // Adds one injection to the end of its endpoint's queue. Several calls line up and are used in
    // order, for example first a 503 and then a slow answer.
    if (call == "inject") {
        const std::string endpoint = textOf(body, "endpoint");
        if (!knownEndpoints.count(endpoint)) return badRequest("unknown_endpoint");
        Injection injection;
        if (const Json* status = member(body, "status")) {
            if (!isInteger(*status) || *status < 100 || *status > 599) return badRequest("invalid_status");
            injection.status = status->get<int>();
        }
        if (const Json* value = member(body, "body")) injection.body = *value;
        if (const Json* raw = member(body, "raw_body"); raw && raw->is_string()) {
            injection.rawBody = raw->get<std::string>();
            injection.hasRawBody = true;
        }
        if (const Json* retry = member(body, "retry_after")) {
            // Either a number of seconds, such as 30, or text that goes into the header unchanged,
            // such as an HTTP date.
            if (isInteger(*retry))
                injection.retryAfter = std::to_string(retry->get<std::int64_t>());
            else if (retry->is_string())
                injection.retryAfter = retry->get<std::string>();
            else
                return badRequest("invalid_retry_after");
        }
        // A negative delay becomes 0, and times below is raised to at least 1 in the same way.
        if (const Json* delay = member(body, "delay_ms"); delay && isInteger(*delay))
            injection.delayMs = std::max<std::int64_t>(0, delay->get<std::int64_t>());
        if (const Json* drop = member(body, "drop_after_commit"); drop && drop->is_boolean())
            injection.dropAfterCommit = drop->get<bool>();
        if (const Json* times = member(body, "times"); times && isInteger(*times))
            injection.times = std::max<std::int64_t>(1, times->get<std::int64_t>());
        // An injection that would change nothing is refused. A body or raw_body alone does not
        // help, because injectedReply is what uses them and it runs only with a status above 0.
        if (injection.status == 0 && injection.delayMs == 0 && !injection.dropAfterCommit &&
            injection.retryAfter.empty())
            return badRequest("empty_injection");
        injections_[endpoint].push_back(injection);
        return noContent();
    }
    if (call == "clear_injections") {
        injections_.clear();
        return noContent();
    }
    if (call == "reset_counters") {
        state_.counters.clear();
        return noContent();
    }
    if (call == "compact" || call == "reset") {
        // Checked before space for the same reason as in the GET calls: the lookup would create
        // what it does not find.
        if (!state_.users.count(userId) || !isSpaceWord(word)) return badRequest("unknown_user_or_space");
        SpaceRecord& held = space(userId, word);
        if (call == "reset") {
            // Forgets the log, the records and the stored batch answers together. A batch_id used
            // before is then applied as new, and clients whose cursor is above the new head get
            // cursor_ahead.
            held = SpaceRecord{};
        } else {
            const Json* below = member(body, "below");
            if (!below || !isInteger(*below)) return badRequest("invalid_below");
            // Limited to 1 through head + 1. With head at 10, asking for 20 gives 11, which
            // empties the log while a cursor of 10 still pulls; asking for -3 gives 1 and removes
            // nothing.
            const std::int64_t from = std::clamp<std::int64_t>(below->get<std::int64_t>(), 1, held.head + 1);
            // Only the log shrinks. The current records stay, so a snapshot still serves the full
            // state to a client whose cursor is now refused.
            held.log.erase(std::remove_if(held.log.begin(), held.log.end(),
                                          [from](const LogEntry& entry) { return entry.seq < from; }),
                           held.log.end());
            // Never moves back, because a later call with a lower number cannot restore entries
            // already erased.
            held.retainedFrom = std::max(held.retainedFrom, from);
        }
        return jsonResponse(200, spaceJson(held));
    }
    if (call == "revoke") {
        if (!state_.users.count(userId)) return badRequest("unknown_user");
        // An empty device_id covers all devices of the user. Unlike revokeDevice, the device
        // records stay.
        revokeDeviceTokens(userId, deviceId);
        effects.closes.push_back({userId, deviceId});
        return noContent();
    }
    if (call == "expire_tokens") {
        // An empty user or device id matches everything, and min leaves tokens that had already
        // expired as they were. Refresh tokens are untouched, so a client can be watched
        // recovering through authRefresh.
        for (auto& [digest, record] : state_.accessTokens)
            if ((userId.empty() || record.userId == userId) &&
                (deviceId.empty() || record.deviceId == deviceId))
                record.expiresAtMs = std::min<std::int64_t>(record.expiresAtMs, clock_.nowMs());
        return noContent();
    }
    if (call == "close_sockets") {
        // Tokens stay valid, so this tests reconnecting alone, without a new sign-in.
        effects.closes.push_back({userId, deviceId});
        return noContent();
    }
    if (call == "media_changed" || call == "send_frame") {
        if (!state_.users.count(userId)) return badRequest("unknown_user");
        // send_frame passes this text on as it is, so malformed frames can be sent too;
        // media_changed replaces it with a frame built below.
        std::string text = textOf(body, "text");
        if (call == "media_changed") {
            Json frame = Json::object();
            frame["type"] = "media_changed";
            const Json* seq = member(body, "seq");
            // Without a seq of its own the frame carries the current head of the pebbla space.
            frame["seq"] = seq && isInteger(*seq) ? seq->get<std::int64_t>() : space(userId, "pebbla").head;
            frame["server_time"] = serverNowMs();
            text = frame.dump();
        }
        effects.frames.push_back({userId, text, deviceId});
        return noContent();
    }
    // Makes an id token without the OAuth round trip. By default it passes authGoogle; each
    // override lets a test reach one refusal, for example an exp in the past for id_token_expired
    // or another aud for id_token_audience.
    if (call == "id_token") {
        const std::int64_t nowSeconds = clock_.nowMs() / 1000;
        const OAuthIdentity& identity = state_.settings.identity;
        Json claims = Json::object();
        claims["iss"] = body.contains("iss") ? textOf(body, "iss") : state_.settings.issuer;
        claims["aud"] = body.contains("aud") ? textOf(body, "aud") : state_.settings.clientId;
        claims["sub"] = body.contains("sub") ? textOf(body, "sub") : identity.sub;
        claims["email"] = body.contains("email") ? textOf(body, "email") : identity.email;
        claims["name"] = body.contains("name") ? textOf(body, "name") : identity.name;
        claims["picture"] = body.contains("picture") ? textOf(body, "picture") : identity.picture;
        claims["iat"] = nowSeconds;
        const Json* exp = member(body, "exp");
        claims["exp"] = exp && isInteger(*exp) ? exp->get<std::int64_t>() : nowSeconds + 3600;
        return jsonResponse(200, Json{{"id_token", makeIdToken(claims)}});
    }
    return notFound();
}

}  // namespace pebbla::test::syncserver
