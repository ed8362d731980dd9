/*
 * Turns a base64url text into a DevSeed and plants it as a session in a JsonFileStore.
 * readDevSeedFile() checks the file's mode and hands its text to parseDevSeed(), which decodes it
 * and checks its keys; applyDevSessionSeed() then writes the result. That function compares the
 * stored fingerprint first and writes it last, which is what makes planting happen once per seed.
 */
#include "kestrune_sync/account/dev_seed.h"

#include "kestrune_sync/iso_time.h"
#include "kestrune_sync/json.h"
#include "platform/runtime/log.h"
#include "platform/runtime/log_areas.h"

#include <QCryptographicHash>
#include <QFile>

#include <sys/stat.h>

namespace pebbla::sync {

namespace {

QString requiredText(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value || !value->is_string())
        throw DevSeedException(QStringLiteral("a semente não tem \"") + QString::fromLatin1(key) +
                               QLatin1Char('"'));
    return fromJsonText(value->get<std::string>());
}

// A null counts as absent, but a value of another type throws instead of being ignored. The
// message names the key and leaves the value out.
std::optional<QString> optionalText(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value || value->is_null()) return std::nullopt;
    if (!value->is_string())
        throw DevSeedException(QStringLiteral("a semente tem \"") + QString::fromLatin1(key) +
                               QStringLiteral("\" que não é texto"));
    return fromJsonText(value->get<std::string>());
}

}  // namespace

QString devSeedFingerprint(const QString& refreshToken) {
    // 32 hex digits are the first 16 of the hash's 32 bytes.
    return QString::fromLatin1(
        QCryptographicHash::hash(refreshToken.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
}

std::optional<DevSeed> parseDevSeed(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    // Without the abort option Qt skips characters outside the alphabet, and a damaged seed would
    // decode to other bytes instead of being refused here.
    const auto decoded = QByteArray::fromBase64Encoding(
        trimmed.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) throw DevSeedException(QStringLiteral("a semente não é base64url"));
    const QByteArray& bytes = decoded.decoded;
    // The parser checks the UTF-8 of every text strictly. Its own message quotes what it read last,
    // which may be part of the token: only the position is kept.
    Json object;
    try {
        object = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
    } catch (const Json::parse_error& error) {
        throw DevSeedException(QStringLiteral("a semente não é JSON (byte ") + QString::number(error.byte) +
                               QLatin1Char(')'));
    }
    if (!object.is_object()) throw DevSeedException(QStringLiteral("a semente não é um objeto"));
    DevSeed seed;
    seed.deviceId = requiredText(object, "device_id");
    seed.userId = requiredText(object, "user_id");
    seed.refreshToken = requiredText(object, "refresh_token");
    // The device id goes into every change this device sends: only the 32 hex digits the app makes.
    if (!isValidDeviceId(seed.deviceId))
        throw DevSeedException(QStringLiteral("a semente tem um \"device_id\" inválido"));
    seed.name = optionalText(object, "name");
    seed.email = optionalText(object, "email");
    return seed;
}

std::optional<DevSeed> readDevSeedFile(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    struct stat info {};
    // stat() follows a symbolic link, so the mode tested is the target's. Any group or other bit
    // refuses the file: 0600 and 0400 pass, 0640 and 0601 do not.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        throw DevSeedException(QStringLiteral("o arquivo da semente não pode ser lido"));
    // The seed holds a live refresh token: only its owner may read it.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw DevSeedException(
            QStringLiteral("o arquivo da semente pode ser lido por outros (precisa de 0600)"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DevSeedException(QStringLiteral("o arquivo da semente não pode ser lido"));
    // The trailing newline an editor adds does no harm, since parseDevSeed() trims the text before
    // decoding it.
    return parseDevSeed(QString::fromLatin1(file.readAll()));
}

QCoro::Task<bool> applyDevSessionSeed(JsonFileStore& store, DevSeed seed, const runtime::Clock& clock) {
    const QString fingerprint = devSeedFingerprint(seed.refreshToken);
    if (store.readDevSeed() == fingerprint) co_return false;
    {
        auto reading = store.readSession();
        // The fingerprint is not recorded on this path, so the same seed can still be planted by a
        // later call once the session is gone.
        if (co_await std::move(reading)) co_return false;
    }
    // Written only after the store is known to hold no session, so an existing session keeps the
    // device id it was used with.
    store.writeDeviceId(seed.deviceId);
    SessionRecord session;
    session.accessExpiresAt = fromUnixMillis(clock.nowMs());
    session.refreshToken = seed.refreshToken;
    session.user = AccountUser{seed.userId, seed.name, seed.email};
    session.provider = QStringLiteral("dev");
    {
        auto writing = store.writeSession(std::move(session));
        co_await std::move(writing);
    }
    // Recorded only after the session is written. If writeSession() throws, the next call tries
    // again; in the reverse order the seed would count as planted with no session behind it.
    store.writeDevSeed(fingerprint);
    runtime::logRawLine(runtime::area::conta.toString() +
                        QStringLiteral(": a sessão de prova foi gravada na pasta de prova"));
    co_return true;
}

}  // namespace pebbla::sync
