#pragma once

#include "kestrune_sync/iso_time.h"
#include "kestrune_sync/json.h"
#include "platform/runtime/named_error.h"

#include <QString>

#include <optional>

namespace pebbla::sync {

// The signed-in user; two sessions belong to the same user exactly when their ids are equal.
struct AccountUser {
    QString id;
    std::optional<QString> displayName;
    std::optional<QString> email;

    bool operator==(const AccountUser&) const = default;
};

// The account session kept between runs: the server's tokens, the user and a few profile flags.
struct SessionRecord {
    QString accessToken;
    UtcMicros accessExpiresAt{};
    QString refreshToken;
    AccountUser user;
    QString provider;                 // "google" from sign-in, "dev" from the developer seed
    std::optional<QString> photoUrl;  // never the empty text
    bool photoResolved = false;
    bool photoHidden = false;

    SessionRecord withTokens(QString access, UtcMicros expiresAt, QString refresh) const;
    SessionRecord withPhotoHidden(bool hidden) const;
    SessionRecord withResolvedPhoto(const std::optional<QString>& url) const;

    // The stored form: keys in their fixed order, the expiry in whole milliseconds rounded down.
    Json toJson() const;
    // Compact JSON text of toJson().
    QString toJsonText() const;
    // Throws SessionDecodeException for a missing or mistyped required field. photo_url counts only as a
    // non-empty string, the two flags only as the literal true.
    static SessionRecord fromJson(const Json& json);

    bool operator==(const SessionRecord&) const = default;
};

// `incoming` as the new in-memory session, keeping what only this process knows about the same user:
// the photo-hidden choice and an already resolved photo.
SessionRecord mergeWithCurrent(const std::optional<SessionRecord>& current, SessionRecord incoming);

// A stored session that cannot be read back: counts as signed out.
class SessionDecodeException : public runtime::NamedError {
  public:
    explicit SessionDecodeException(QString field) : field_(std::move(field)) {}
    QString typeName() const override { return QStringLiteral("SessionDecodeException"); }
    QString detail() const override { return field_; }

  private:
    QString field_;
};

// 32 lower-case hexadecimal characters.
bool isValidDeviceId(QStringView id);

}  // namespace pebbla::sync
