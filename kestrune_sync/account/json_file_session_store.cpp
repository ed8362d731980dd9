/*
 * Keeps several values as keys of one JSON object in a file. The store holds nothing but the path:
 * each change reads the whole object, alters one key and hands it to writeAll, so the other keys
 * survive. Reading tolerates a missing or damaged file by starting from an empty object, whereas a
 * failed write throws.
 */
#include "kestrune_sync/account/json_file_session_store.h"

#include "data/sync/hlc.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace pebbla::sync {

namespace {

// Creates the folder and its missing parents with 0700; an existing folder keeps its mode.
bool makePrivateFolder(const QByteArray& path) {
    if (path.isEmpty()) return false;
    struct stat info {};
    if (::stat(path.constData(), &info) == 0) return S_ISDIR(info.st_mode);
    const int slash = path.lastIndexOf('/');
    // Climbs until it meets a folder that exists, then creates the missing ones on the way back.
    // The test for slash > 0 stops the climb at the root and for a relative name without a slash.
    if (slash > 0 && !makePrivateFolder(path.left(slash))) return false;
    // EEXIST counts as success because something else may have created the folder since the stat
    // above.
    return ::mkdir(path.constData(), 0700) == 0 || errno == EEXIST;
}

}  // namespace

JsonFileStore::JsonFileStore(QString filePath) : filePath_(std::move(filePath)) {}

Json JsonFileStore::readAll() const {
    QFile file(filePath_);
    if (!file.open(QIODevice::ReadOnly)) return Json::object();
    const QByteArray bytes = file.readAll();
    Json decoded = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (!decoded.is_object()) return Json::object();
    return decoded;
}

void JsonFileStore::writeAll(const Json& object) const {
    // Text that is not valid UTF-8 is replaced while dumping, where the default would throw.
    const std::string text = object.dump(-1, ' ', false, Json::error_handler_t::replace);
    const QByteArray target = QFile::encodeName(QFileInfo(filePath_).absoluteFilePath());
    if (!makePrivateFolder(QFile::encodeName(QFileInfo(filePath_).absolutePath())))
        throw SessionFileException(QStringLiteral("folder"));
    // Written beside the file and renamed over it, so a crash never leaves half a session.
    const QByteArray temporary = target + ".tmp";
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) throw SessionFileException(QStringLiteral("open"));
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    // Flushed before the rename, so the final name does not come to point at content that has not
    // reached the disk.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    // Any failure up to here removes the temporary file and leaves the previous one in place.
    if (!written || !synced || ::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        throw SessionFileException(errno == ENOSPC ? QStringLiteral("no_space") : QStringLiteral("write"));
    }
}

std::optional<QString> JsonFileStore::readDevSeed() const {
    const Json all = readAll();
    const Json* stored = member(all, "dev_seed");
    if (!stored) return std::nullopt;
    if (!stored->is_string()) throw SessionFileException(QStringLiteral("dev_seed"));
    return fromJsonText(stored->get<std::string>());
}

void JsonFileStore::writeDevSeed(const QString& fingerprint) const {
    Json all = readAll();
    // readAll returns an object in every case, so setting a key cannot fail on another JSON type.
    all["dev_seed"] = toJsonText(fingerprint);
    writeAll(all);
}

void JsonFileStore::writeDeviceId(const QString& id) const {
    Json all = readAll();
    all["device_id"] = toJsonText(id);
    writeAll(all);
}

QCoro::Task<std::optional<SessionRecord>> JsonFileStore::readSession() {
    const Json all = readAll();
    const Json* session = member(all, "session");
    if (!session || !session->is_object()) co_return std::nullopt;
    try {
        co_return SessionRecord::fromJson(*session);
    } catch (const SessionDecodeException&) {
    }
    // A damaged entry stays in the file for the developer to look at.
    co_return std::nullopt;
}

QCoro::Task<void> JsonFileStore::writeSession(SessionRecord session) {
    Json all = readAll();
    all["session"] = session.toJson();
    writeAll(all);
    co_return;
}

QCoro::Task<void> JsonFileStore::clearSession() {
    Json all = readAll();
    // Erasing a key that is absent changes nothing, but the file is written all the same.
    all.erase("session");
    writeAll(all);
    co_return;
}

QCoro::Task<QString> JsonFileStore::deviceId() {
    Json all = readAll();
    // A stored id is kept only if it is a valid text. Otherwise a new one is written before it is
    // returned, so the next call finds the same id.
    if (const Json* stored = member(all, "device_id"); stored && stored->is_string()) {
        const QString id = fromJsonText(stored->get<std::string>());
        if (isValidDeviceId(id)) co_return id;
    }
    const QString fresh = data::newRandomHexId();
    all["device_id"] = toJsonText(fresh);
    writeAll(all);
    co_return fresh;
}

}  // namespace pebbla::sync
