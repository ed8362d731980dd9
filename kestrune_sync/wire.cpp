/*
 * Converts the sync records between JSON and their structs, and gives states, errors and statuses
 * their text forms. The fromJson readers go through the small require helpers, which look up one
 * key and throw SyncFormatException when it is missing or of the wrong kind, so a caller gets a
 * complete record or an exception. A reader only stores the server's max schema version; comparing
 * it with this build's is a separate call to checkSchemaVersion. One name table serves both
 * directions of the state names.
 */
#include "kestrune_sync/wire.h"

#include "platform/runtime/log.h"

namespace pebbla::sync {

namespace {

// Being noreturn lets the helpers below use the looked-up value right after their check. For
// record "SyncChange" and key "uid" the text starts with SyncChange: "uid".
[[noreturn]] void malformed(const char* record, const char* key) {
    throw SyncFormatException(QString::fromUtf8(record) + QStringLiteral(": \"") + QString::fromUtf8(key) +
                              QStringLiteral("\" ausente ou de outro tipo"));
}

// Hands back the same reference it was given, so the result lives as long as the caller's JSON.
// Readers call it before they look up keys, so that a wrong outer type is reported as such and not
// as a missing key.
const Json& requireObject(const Json& json, const char* record) {
    if (!json.is_object()) {
        throw SyncFormatException(QString::fromUtf8(record) + QStringLiteral(": não é um objeto"));
    }
    return json;
}

// An empty string passes; only an absent key or a non-string value throws.
QString requireText(const Json& json, const char* record, const char* key) {
    const Json* value = member(json, key);
    if (value == nullptr || !value->is_string()) malformed(record, key);
    return fromJsonText(value->get_ref<const std::string&>());
}

bool requireBool(const Json& json, const char* record, const char* key) {
    const Json* value = member(json, key);
    if (value == nullptr || !value->is_boolean()) malformed(record, key);
    return value->get<bool>();
}

// jsonInteger decides which numbers count as whole. A missing key and a value it turns down end in
// the same exception.
qint64 requireInteger(const Json& json, const char* record, const char* key) {
    const Json* value = member(json, key);
    const auto number = value != nullptr ? jsonInteger(*value) : std::nullopt;
    if (!number) malformed(record, key);
    return *number;
}

// The list is returned by reference into the parsed document, so that document must outlive the
// loop over it.
const Json& requireList(const Json& json, const char* record, const char* key) {
    const Json* value = member(json, key);
    if (value == nullptr || !value->is_array()) malformed(record, key);
    return *value;
}

// The record name only feeds the error text: the same broken change is reported under SyncChange,
// PulledSyncChange or SyncSnapshotPage, depending on who reads it.
SyncChange readChange(const Json& json, const char* record) {
    requireObject(json, record);
    SyncChange change;
    change.entity = requireText(json, record, "entity");
    change.uid = requireText(json, record, "uid");
    change.hlc = requireText(json, record, "hlc");
    change.deleted = requireBool(json, record, "deleted");
    change.schemaVersion = requireInteger(json, record, "schema_version");
    // This key alone is allowed to be absent. It is not compared with "deleted", so a tombstone
    // that carries an object keeps it.
    if (const Json* payload = member(json, "payload"); payload != nullptr && payload->is_object()) {
        change.payload = *payload;
    }
    return change;
}

QString boolText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

}  // namespace

// ---- changes ----

Json SyncChange::toJson() const {
    Json json = Json::object();
    json["entity"] = toJsonText(entity);
    json["uid"] = toJsonText(uid);
    json["hlc"] = toJsonText(hlc);
    json["deleted"] = deleted;
    json["schema_version"] = schemaVersion;
    // The key is written even without a payload. Null is not an object, so readChange turns it
    // back into none and the round trip holds.
    json["payload"] = payload ? *payload : Json(nullptr);
    return json;
}

SyncChange SyncChange::fromJson(const Json& json) {
    return readChange(json, "SyncChange");
}

QString SyncChange::toString() const {
    return QStringLiteral("SyncChange(") + entity + u':' + uid + QStringLiteral(" hlc=") + hlc +
           QStringLiteral(" deleted=") + boolText(deleted) + QStringLiteral(" v") +
           QString::number(schemaVersion) + u')';
}

PulledSyncChange PulledSyncChange::fromJson(const Json& json) {
    // readChange runs first and proves that the JSON is an object, which the two lookups after it
    // rely on.
    PulledSyncChange pulled{readChange(json, "PulledSyncChange"), {}};
    requireInteger(json, "PulledSyncChange", "seq");
    pulled.deviceId = requireText(json, "PulledSyncChange", "device_id");
    return pulled;
}

Json SyncPushRequest::toJson() const {
    Json list = Json::array();
    // The order must stay that of the request, because the response names rejected changes by
    // their position in this list.
    for (const auto& change : changes) list.push_back(change.toJson());
    Json json = Json::object();
    json["batch_id"] = toJsonText(batchId);
    json["cursor"] = cursor;
    json["changes"] = std::move(list);
    return json;
}

SyncPushResponse SyncPushResponse::fromJson(const Json& json) {
    constexpr const char* kRecord = "SyncPushResponse";
    requireObject(json, kRecord);
    SyncPushResponse response;
    response.acceptedUntilSeq = requireInteger(json, kRecord, "accepted_until_seq");
    response.firstSeq = requireInteger(json, kRecord, "first_seq");
    // An absent key, or one that is not an array, means that nothing was rejected. Entries
    // [{"index": 2}, {}] give {2}. Positions are kept as sent, without comparing them with the
    // request's length.
    if (const Json* rejected = member(json, "rejected"); rejected != nullptr && rejected->is_array()) {
        for (const auto& entry : *rejected) {
            const Json* index = member(entry, "index");
            if (const auto position = index != nullptr ? jsonInteger(*index) : std::nullopt) {
                response.rejected.push_back(*position);
            }
        }
    }
    // Called only for its exception: the response has no field for the time.
    requireInteger(json, kRecord, "server_time");
    response.maxSchemaVersion = requireInteger(json, kRecord, "max_schema_version");
    response.replayed = requireBool(json, kRecord, "replayed");
    return response;
}

SyncPullPage SyncPullPage::fromJson(const Json& json) {
    constexpr const char* kRecord = "SyncPullPage";
    requireObject(json, kRecord);
    SyncPullPage page;
    // One malformed element throws out of the loop, so a page is read whole or not at all.
    for (const auto& element : requireList(json, kRecord, "changes")) {
        page.changes.push_back(PulledSyncChange::fromJson(element));
    }
    page.nextCursor = requireInteger(json, kRecord, "next_cursor");
    page.hasMore = requireBool(json, kRecord, "has_more");
    page.maxSchemaVersion = requireInteger(json, kRecord, "max_schema_version");
    return page;
}

SyncSnapshotPage SyncSnapshotPage::fromJson(const Json& json) {
    constexpr const char* kRecord = "SyncSnapshotPage";
    requireObject(json, kRecord);
    SyncSnapshotPage page;
    for (const auto& element : requireList(json, kRecord, "state")) {
        page.state.push_back(readChange(element, kRecord));
    }
    // Absent and null both leave nextAfter empty. Another type throws, unlike a payload of the
    // wrong type, which is dropped.
    if (const Json* next = member(json, "next_after"); next != nullptr && !next->is_null()) {
        if (!next->is_string()) malformed(kRecord, "next_after");
        page.nextAfter = fromJsonText(next->get_ref<const std::string&>());
    }
    page.hasMore = requireBool(json, kRecord, "has_more");
    page.cursor = requireInteger(json, kRecord, "cursor");
    page.maxSchemaVersion = requireInteger(json, kRecord, "max_schema_version");
    return page;
}

void checkSchemaVersion(qint64 maxSchemaVersion) {
    // Only a higher version throws: with kSchemaVersion at 1, a server maximum of 1 passes and 2
    // does not.
    if (maxSchemaVersion > kSchemaVersion) throw SyncSchemaTooNewException();
}

// ---- status ----

SyncError SyncError::internal(const std::exception& error) {
    // The message is the kind name of the exception, not its own text, and the HTTP status stays
    // empty.
    return {QStringLiteral("internal"), runtime::errorKindName(error), {}};
}

QString SyncError::toString() const {
    QString text = QStringLiteral("SyncError(") + code;
    if (message) text += QStringLiteral(": ") + *message;
    return text + u')';
}

namespace {
struct StateName {
    SyncState state;
    const char16_t* name;
};
// Both lookups below read this table, so a name written by one is understood by the other. A new
// SyncState needs a row here, or its name comes out empty and cannot be read back.
constexpr StateName kStateNames[] = {
    {SyncState::off, u"off"},
    {SyncState::idle, u"idle"},
    {SyncState::syncing, u"syncing"},
    {SyncState::offline, u"offline"},
    {SyncState::error, u"error"},
    {SyncState::signedOut, u"signedOut"},
    {SyncState::needsUpdate, u"needsUpdate"},
    {SyncState::accountSwitchPending, u"accountSwitchPending"},
};
}  // namespace

QString syncStateName(SyncState state) {
    for (const auto& entry : kStateNames) {
        if (entry.state == state) return QString::fromUtf16(entry.name);
    }
    return QString();
}

QString toString(SyncState state) {
    return QStringLiteral("SyncState.") + syncStateName(state);
}

// The match is exact and case-sensitive: "needsUpdate" is found, while "NeedsUpdate" and the
// prefixed "SyncState.needsUpdate" give none.
std::optional<SyncState> syncStateFromName(QStringView name) {
    for (const auto& entry : kStateNames) {
        if (name == QStringView(entry.name)) return entry.state;
    }
    return std::nullopt;
}

// An unset field means "keep". An empty optional therefore cannot ask for removal, which is why
// the time and the error have clear flags. Setting state to idle with clearError on a failed
// status with 3 pending gives idle, no error, still 3 pending.
SyncStatus SyncStatus::copyWith(const SyncStatusChange& change) const {
    SyncStatus copy = *this;
    if (change.state) copy.state = *change.state;
    if (change.clearLastSyncAt) {
        copy.lastSyncAt.reset();
    } else if (change.lastSyncAt) {
        copy.lastSyncAt = change.lastSyncAt;
    }
    if (change.pending) copy.pending = *change.pending;
    if (change.realtime) copy.realtime = *change.realtime;
    if (change.clearError) {
        copy.error.reset();
    } else if (change.error) {
        copy.error = change.error;
    }
    return copy;
}

QString SyncStatus::toString() const {
    const QString last = lastSyncAt
                             ? lastSyncAt->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                             : QStringLiteral("null");
    // The sync:: prefix is needed: inside this method the plain name finds the member toString,
    // which takes no argument.
    return QStringLiteral("SyncStatus(") + sync::toString(state) + QStringLiteral(" pending=") +
           QString::number(pending) + QStringLiteral(" realtime=") + boolText(realtime) +
           QStringLiteral(" lastSyncAt=") + last + QStringLiteral(" error=") +
           (error ? error->toString() : QStringLiteral("null")) + u')';
}

bool SyncStatus::operator==(const SyncStatus& other) const {
    // The has_value comparison comes first, so the other error is read only when both exist.
    // SyncError's own == would also compare the HTTP status and so cannot be used here.
    const bool sameError =
        error.has_value() == other.error.has_value() &&
        (!error || (error->code == other.error->code && error->message == other.error->message));
    // QDateTime's == compares instants, which is what "the same last sync" means.
    return state == other.state && lastSyncAt == other.lastSyncAt && pending == other.pending &&
           realtime == other.realtime && sameError;
}

QString SyncApiException::detail() const {
    return QString::number(status_) + u' ' + code_ + QStringLiteral(": ") + message_;
}

}  // namespace pebbla::sync
