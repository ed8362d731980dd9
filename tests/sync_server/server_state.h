/*
 * Models accounts, tokens, change logs and OAuth data as value types nested under ServerState, and
 * gives each a JSON conversion through nlohmann's macros. Records refer to one another by id
 * strings and map keys instead of pointers, so a JSON round trip keeps the relations intact.
 * Conversions stand in order from nested types to the types that contain them, because each
 * generated conversion uses those of its members; keep that order when adding a struct.
 */
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace pebbla::test::syncserver {

// Everything the test server remembers, in plain structs so the whole of it can be written to and read from
// one JSON document (the --state file). Tokens are kept only as SHA-256 digests.

struct DeviceRecord {
    std::string id;
    std::string appId;
    std::string platform;
    std::string name;
    std::string appVersion;
    std::int64_t createdAtMs = 0;
    std::int64_t lastSeenAtMs = 0;
};

struct UserRecord {
    std::string id;
    std::string subject;  // the Google subject; empty for minted users
    std::string email;    // empty when the account has none
    std::string name;     // empty when the account has none
    std::map<std::string, DeviceRecord> devices;
};

struct AccessTokenRecord {
    std::string userId;
    std::string deviceId;
    std::int64_t expiresAtMs = 0;
    bool revoked = false;
};

// successor holds a digest, so it can be looked up as a key of ServerState::refreshTokens.
struct RefreshTokenRecord {
    std::string userId;
    std::string deviceId;
    bool revoked = false;
    // Digest of the token this one was exchanged for; empty while unused.
    std::string successor;
};

struct StoredChange {
    std::string entity;
    std::string uid;
    std::string hlc;
    bool deleted = false;
    std::int64_t schemaVersion = 1;
    // The default is itself valid JSON text, so a change without a payload still parses; an empty
    // string would not.
    std::string payload = "null";  // the payload's JSON text as received, key order kept
};

struct LogEntry {
    std::int64_t seq = 0;
    StoredChange change;
    std::string deviceId;
    std::string batchId;
};

// rejected holds positions within the pushed batch. When nothing was accepted at head 1, firstSeq
// is 2 and acceptedUntilSeq is 1, so a last value below the first means an empty range.
struct PushAnswer {
    std::int64_t firstSeq = 0;
    std::int64_t acceptedUntilSeq = 0;
    std::vector<std::int64_t> rejected;
};

// One entry for each arrival, replays included. size and cursor describe that arrival, even when
// its answer came from an earlier one with other content.
struct ReceivedBatch {
    std::string batchId;
    std::string deviceId;
    std::int64_t size = 0;
    std::int64_t cursor = 0;
    bool replayed = false;
};

struct SpaceRecord {
    // An empty space has head 0 and retainedFrom 1, so the first logged change gets seq 1.
    std::int64_t head = 0;
    std::int64_t retainedFrom = 1;  // the log holds every seq >= retainedFrom
    std::int64_t heldSchemaVersion = 1;
    std::vector<LogEntry> log;
    // nlohmann writes a map whose key is not a string as an array of pairs, here
    // [["note","n1"],{...}], not as a JSON object.
    std::map<std::pair<std::string, std::string>, StoredChange> current;  // (entity, uid)
    std::map<std::string, PushAnswer> answers;                            // by batch id
    std::vector<ReceivedBatch> received;
};

struct OAuthIdentity {
    std::string sub = "test-subject-1";
    std::string email = "tester@example.com";
    std::string name = "Test User";
    std::string picture = "https://example.com/photo.png";
};

struct OAuthAuthorization {
    std::string clientId;
    std::string redirectUri;
    std::string state;
    std::string codeChallenge;
    std::string codeChallengeMethod;
    std::string scope;
    std::string code;  // empty when access was denied
};

// Carries its own identity value, so a later change of ServerSettings::identity does not alter
// codes already issued.
struct OAuthCode {
    std::string clientId;
    std::string redirectUri;
    std::string codeChallenge;
    OAuthIdentity identity;
    std::int64_t expiresAtMs = 0;
    bool used = false;
};

struct ServerSettings {
    std::string rotation = "strict";  // "strict" or "grace"
    // Seconds, unlike the fields ending in Ms: with 60, a token minted at time t expires at t +
    // 60000 ms.
    std::int64_t expiresIn = 3600;
    // Added to the server's clock; 7200000 makes it run two hours ahead.
    std::int64_t clockOffsetMs = 0;
    bool snapshotTombstones = true;
    std::int64_t pageLimit = 500;
    std::map<std::string, std::int64_t> maxSchemaVersion;  // per space, the floor answered
    bool helloPaused = false;
    bool googleConfigured = true;
    std::string clientId = "pebbla-test-client.apps.googleusercontent.com";
    std::string clientSecret = "GOCSPX-pebblatestsecret000000000000";
    std::string issuer = "https://accounts.google.com";
    bool oauthDeny = false;
    OAuthIdentity identity;
};

struct ServerState {
    ServerSettings settings;
    std::map<std::string, UserRecord> users;
    std::map<std::string, AccessTokenRecord> accessTokens;             // by digest
    std::map<std::string, RefreshTokenRecord> refreshTokens;           // by digest
    // Keyed by user first, so one erase drops all spaces of an account. The admin state answer
    // nests the other way round, space word and then user id.
    std::map<std::string, std::map<std::string, SpaceRecord>> spaces;  // user id -> space word -> space
    std::map<std::string, std::int64_t> counters;                      // endpoint name -> calls
    std::vector<OAuthAuthorization> authorizations;
    std::map<std::string, OAuthCode> codes;
};

// A field missing from its list is neither written nor read back, without any compile error. A key
// missing from the document takes the value of a default-constructed struct, so a document without
// pageLimit loads as 500. A string where a number belongs still throws.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(DeviceRecord, id, appId, platform, name, appVersion,
                                                createdAtMs, lastSeenAtMs)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(UserRecord, id, subject, email, name, devices)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(AccessTokenRecord, userId, deviceId, expiresAtMs, revoked)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(RefreshTokenRecord, userId, deviceId, revoked, successor)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(StoredChange, entity, uid, hlc, deleted, schemaVersion,
                                                payload)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(LogEntry, seq, change, deviceId, batchId)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(PushAnswer, firstSeq, acceptedUntilSeq, rejected)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(ReceivedBatch, batchId, deviceId, size, cursor, replayed)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(SpaceRecord, head, retainedFrom, heldSchemaVersion, log,
                                                current, answers, received)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(OAuthIdentity, sub, email, name, picture)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(OAuthAuthorization, clientId, redirectUri, state,
                                                codeChallenge, codeChallengeMethod, scope, code)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(OAuthCode, clientId, redirectUri, codeChallenge, identity,
                                                expiresAtMs, used)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(ServerSettings, rotation, expiresIn, clockOffsetMs,
                                                snapshotTombstones, pageLimit, maxSchemaVersion, helloPaused,
                                                googleConfigured, clientId, clientSecret, issuer, oauthDeny,
                                                identity)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(ServerState, settings, users, accessTokens, refreshTokens,
                                                spaces, counters, authorizations, codes)

}  // namespace pebbla::test::syncserver
