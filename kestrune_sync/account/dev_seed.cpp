#include "kestrune_sync/account/dev_seed.h"

#include "kestrune_sync/json.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace pebbla::sync {

namespace {

const char* const kFingerprintKey = "dev_seed_fingerprint";

QString requiredText(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value || !value->is_string() || value->get<std::string>().empty())
        throw DevSeedException(QStringLiteral("missing ") + QString::fromLatin1(key));
    return fromJsonText(value->get<std::string>());
}

std::optional<QString> optionalText(const Json& object, const char* key) {
    const Json* value = member(object, key);
    if (!value || value->is_null()) return std::nullopt;
    if (!value->is_string()) throw DevSeedException(QStringLiteral("bad ") + QString::fromLatin1(key));
    return fromJsonText(value->get<std::string>());
}

}  // namespace

std::optional<DevSeed> parseDevSeed(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(
        trimmed.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) throw DevSeedException(QStringLiteral("not base64url"));
    const QByteArray& bytes = decoded.decoded;
    const Json object = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr,
                                    /*allow_exceptions=*/false);
    if (!object.is_object()) throw DevSeedException(QStringLiteral("not a JSON object"));
    DevSeed seed;
    seed.deviceId = requiredText(object, "device_id");
    if (!isValidDeviceId(seed.deviceId)) throw DevSeedException(QStringLiteral("bad device_id"));
    seed.userId = requiredText(object, "user_id");
    seed.refreshToken = requiredText(object, "refresh_token");
    seed.name = optionalText(object, "name");
    seed.email = optionalText(object, "email");
    seed.fingerprint = QString::fromLatin1(
        QCryptographicHash::hash(trimmed.toUtf8(), QCryptographicHash::Sha256).toHex().left(32));
    return seed;
}

std::optional<DevSeed> readDevSeedFile(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        throw DevSeedException(QStringLiteral("seed file unreadable"));
    // The seed holds a live refresh token: only its owner may read it.
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        throw DevSeedException(QStringLiteral("seed file readable by others (needs mode 0600)"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) throw DevSeedException(QStringLiteral("seed file unreadable"));
    return parseDevSeed(QString::fromLatin1(file.readAll()));
}

void applyDevSessionSeed(JsonFileStore& store, const DevSeed& seed) {
    Json all = store.readAll();
    const Json* taken = member(all, kFingerprintKey);
    if (taken && taken->is_string() && fromJsonText(taken->get<std::string>()) == seed.fingerprint) return;
    SessionRecord session;
    session.refreshToken = seed.refreshToken;
    session.user = AccountUser{seed.userId, seed.name, seed.email};
    session.provider = QStringLiteral("dev");
    all["device_id"] = toJsonText(seed.deviceId);
    all["session"] = session.toJson();
    all[kFingerprintKey] = toJsonText(seed.fingerprint);
    store.writeAll(all);
}

}  // namespace pebbla::sync
