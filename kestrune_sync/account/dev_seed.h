#pragma once

// Developer builds only: a session handed to the app from outside, so an automated run starts signed in
// without a browser. The seed is base64url of the JSON object {device_id, user_id, refresh_token, name?,
// email?}; it is read at run time from a file only its owner can read, never from the command line.

#include "kestrune_sync/account/json_file_session_store.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/named_error.h"

#include <qcoro/qcorotask.h>

#include <QString>

#include <optional>

namespace pebbla::sync {

struct DevSeed {
    QString deviceId;
    QString userId;
    QString refreshToken;
    std::optional<QString> name;
    std::optional<QString> email;
};

// A seed that cannot be used: its text, its file, or one of its keys. The detail never quotes the seed,
// which holds a live refresh token.
class DevSeedException : public runtime::NamedError {
  public:
    explicit DevSeedException(QString what) : what_(std::move(what)) {}
    QString typeName() const override { return QStringLiteral("DevSeedException"); }
    QString detail() const override { return what_; }

  private:
    QString what_;
};

// What the store keeps to know a planted seed: the first 32 lower-case hex digits of the SHA-256 of the
// refresh token's UTF-8 bytes. Tied to the token, so a seed re-encoded or with another name is the same
// seed, and one with a new token is a new one.
QString devSeedFingerprint(const QString& refreshToken);

// None for an empty (or blank) seed; throws DevSeedException for a malformed one.
std::optional<DevSeed> parseDevSeed(const QString& text);

// Reads the seed file: absent path -> none; a file that others may read, or that cannot be read, throws
// DevSeedException. Surrounding white space is ignored.
std::optional<DevSeed> readDevSeedFile(const QString& path);

// Plants the seed's device id and session into the store, once per seed: nothing when the store took
// this seed before (so tokens rotated since then are kept), and nothing when the store holds a session
// already (an existing session is never replaced; a new seed needs the old session signed out first).
// The access token is left empty and expired at `clock`'s now, so the first call refreshes it. True
// when it wrote a session. Throws what the store throws.
QCoro::Task<bool> applyDevSessionSeed(JsonFileStore& store, DevSeed seed, const runtime::Clock& clock);

}  // namespace pebbla::sync
