/*
 * Turns the account session into its stored JSON and back, and makes changed copies of a session.
 * toJson and fromJson share their key names, so a key changed in one must change in the other or
 * stored sessions no longer read back. Reading is strict for tokens, expiry, user and provider,
 * where a bad value throws with the field's name, and lenient for the photo fields, which fall
 * back to their defaults. mergeWithCurrent uses the copying methods to carry photo state into an
 * incoming session of the same user.
 */
#include "kestrune_sync/account/session_record.h"

#include <chrono>

namespace pebbla::sync {

namespace {

// JavaScript's date range, the widest the other apps of the account read.
constexpr qint64 kMaxStoredMillis = 8'640'000'000'000'000;

Json optionalText(const std::optional<QString>& text) {
    return text ? Json(toJsonText(*text)) : Json(nullptr);
}

QString requiredText(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value || !value->is_string()) throw SessionDecodeException(QString::fromLatin1(key));
    return fromJsonText(value->get<std::string>());
}

// The key itself must be present: an explicit null gives none, while a missing key throws just as
// a number would.
std::optional<QString> nullableText(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (value && value->is_null()) return std::nullopt;
    if (!value || !value->is_string()) throw SessionDecodeException(QString::fromLatin1(key));
    return fromJsonText(value->get<std::string>());
}

bool literalTrue(const Json& object, const char* key) {
    const Json* value = member(object, key);
    return value && value->is_boolean() && value->get<bool>();
}

}  // namespace

SessionRecord SessionRecord::withTokens(QString access, UtcMicros expiresAt, QString refresh) const {
    SessionRecord next = *this;
    next.accessToken = std::move(access);
    next.accessExpiresAt = expiresAt;
    next.refreshToken = std::move(refresh);
    return next;
}

SessionRecord SessionRecord::withPhotoHidden(bool hidden) const {
    SessionRecord next = *this;
    next.photoHidden = hidden;
    return next;
}

SessionRecord SessionRecord::withResolvedPhoto(const std::optional<QString>& url) const {
    SessionRecord next = *this;
    // An empty URL becomes none, which keeps the rule on photoUrl. The photo still counts as
    // resolved, so "has no photo" stays distinct from "not resolved yet".
    next.photoUrl = url && !url->isEmpty() ? url : std::nullopt;
    next.photoResolved = true;
    return next;
}

Json SessionRecord::toJson() const {
    using namespace std::chrono;
    Json user_ = Json::object();
    user_["id"] = sync::toJsonText(user.id);
    user_["display_name"] = optionalText(user.displayName);
    user_["email"] = optionalText(user.email);
    Json out = Json::object();
    out["access_token"] = sync::toJsonText(accessToken);
    // floor rounds towards the past for times before 1970 too: -1500 microseconds becomes -2 ms,
    // where a plain cast would give -1. The stored expiry is therefore never later than the real
    // one.
    out["access_expires_at"] =
        static_cast<qint64>(floor<milliseconds>(accessExpiresAt).time_since_epoch().count());
    out["refresh_token"] = sync::toJsonText(refreshToken);
    out["user"] = std::move(user_);
    out["provider"] = sync::toJsonText(provider);
    out["photo_url"] = optionalText(photoUrl);
    out["photo_resolved"] = photoResolved;
    out["photo_hidden"] = photoHidden;
    return out;
}

QString SessionRecord::toJsonText() const {
    // The replace handler puts a replacement character where a string holds invalid UTF-8; the
    // default handler would throw.
    return fromJsonText(toJson().dump(-1, ' ', false, Json::error_handler_t::replace));
}

SessionRecord SessionRecord::fromJson(const Json& json) {
    if (!json.is_object()) throw SessionDecodeException(QStringLiteral("session"));
    SessionRecord record;
    record.accessToken = requiredText(json, "access_token");
    const Json* expires = member(json, "access_expires_at");
    const std::optional<qint64> millis = expires ? jsonInteger(*expires) : std::nullopt;
    // Checked before the conversion: the limit times 1000 is 8.64e18 microseconds, which still
    // fits a signed 64-bit count (about 9.22e18).
    if (!millis || *millis < -kMaxStoredMillis || *millis > kMaxStoredMillis)
        throw SessionDecodeException(QStringLiteral("access_expires_at"));
    record.accessExpiresAt = fromUnixMillis(*millis);
    record.refreshToken = requiredText(json, "refresh_token");
    const Json* user = member(json, "user");
    if (!user || !user->is_object()) throw SessionDecodeException(QStringLiteral("user"));
    record.user.id = requiredText(*user, "id");
    record.user.displayName = nullableText(*user, "display_name");
    record.user.email = nullableText(*user, "email");
    record.provider = requiredText(json, "provider");
    if (const Json* photo = member(json, "photo_url"); photo && photo->is_string()) {
        QString url = fromJsonText(photo->get<std::string>());
        if (!url.isEmpty()) record.photoUrl = std::move(url);
    }
    record.photoResolved = literalTrue(json, "photo_resolved");
    record.photoHidden = literalTrue(json, "photo_hidden");
    return record;
}

SessionRecord mergeWithCurrent(const std::optional<SessionRecord>& current, SessionRecord incoming) {
    // With no current session or another user's, nothing is carried over, so photo state does not
    // pass between accounts.
    if (!current || current->user.id != incoming.user.id) return incoming;
    if (incoming.photoHidden != current->photoHidden)
        incoming = incoming.withPhotoHidden(current->photoHidden);
    // A photo that incoming has resolved itself wins; otherwise the known result is kept, even
    // when that result is "no photo".
    if (!incoming.photoResolved && current->photoResolved)
        incoming = incoming.withResolvedPhoto(current->photoUrl);
    return incoming;
}

bool isValidDeviceId(QStringView id) {
    if (id.size() != 32) return false;
    for (const QChar c : id) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f'))) return false;
    }
    return true;
}

}  // namespace pebbla::sync
