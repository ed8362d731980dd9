#pragma once

#include "kestrune_sync/account/session_store.h"

#include <stdexcept>

namespace pebbla::sync {

// The file behind the store cannot be written (or read, beyond a missing or unreadable file).
class SessionFileException : public runtime::NamedError {
  public:
    explicit SessionFileException(QString what) : what_(std::move(what)) {}
    QString typeName() const override { return QStringLiteral("SessionFileException"); }
    QString detail() const override { return what_; }

  private:
    QString what_;
};

// Developer builds only: the session, the device id and the developer seed as one JSON object in a file
// that only its owner can read (0600, in a 0700 folder), replaced atomically on every write. The delivered
// build does not contain it.
class JsonFileStore final : public SessionStore {
  public:
    explicit JsonFileStore(QString filePath);

    QCoro::Task<std::optional<SessionRecord>> readSession() override;
    QCoro::Task<void> writeSession(SessionRecord session) override;
    QCoro::Task<void> clearSession() override;
    QCoro::Task<QString> deviceId() override;

    // The fingerprint of the developer seed planted last ("dev_seed"), none when none was. A value that
    // is not a text throws SessionFileException.
    std::optional<QString> readDevSeed() const;
    // Each sets its one key of the whole object and writes the object back (throws SessionFileException).
    void writeDevSeed(const QString& fingerprint) const;
    void writeDeviceId(const QString& id) const;

    // The whole object: a missing, unreadable or non-object file reads as an empty object.
    Json readAll() const;
    // Throws SessionFileException.
    void writeAll(const Json& object) const;

    const QString& filePath() const { return filePath_; }

  private:
    QString filePath_;
};

}  // namespace pebbla::sync
