#pragma once

// Developer builds only: a session handed to the app from outside, so an automated run starts signed in
// without a browser. The seed is base64url of the JSON object {device_id, user_id, refresh_token, name?,
// email?}; it is read at run time from a file only its owner can read, never from the command line.

#include "kestrune_sync/account/json_file_session_store.h"
#include "platform/runtime/named_error.h"

#include <QString>

#include <optional>

namespace pebbla::sync {

struct DevSeed {
    QString deviceId;
    QString userId;
    QString refreshToken;
    std::optional<QString> name;
    std::optional<QString> email;
    // The first 32 hex digits of the SHA-256 of the seed's text: what the store keeps to know the seed.
    QString fingerprint;
};

class DevSeedException : public runtime::NamedError {
  public:
    explicit DevSeedException(QString what) : what_(std::move(what)) {}
    QString typeName() const override { return QStringLiteral("DevSeedException"); }
    QString detail() const override { return what_; }

  private:
    QString what_;
};

// None for an empty (or blank) seed; throws DevSeedException for a malformed one.
std::optional<DevSeed> parseDevSeed(const QString& text);

// Reads the seed file: absent path -> none; a file that others may read, or that cannot be read, throws
// DevSeedException. Surrounding white space is ignored.
std::optional<DevSeed> readDevSeedFile(const QString& path);

// Writes the seed's device id and session into the store, unless the store already took this seed (its
// fingerprint), so tokens rotated since then are kept. The access token is left empty, so the first call
// refreshes it.
void applyDevSessionSeed(JsonFileStore& store, const DevSeed& seed);

}  // namespace pebbla::sync
