/*
 * Writes a backup so that the destination changes by a rename of a finished file. The document
 * goes to a private ".part" file in the working folder, is flushed to the disk and then renamed
 * onto the destination. When that folder's volume is full or the rename fails, the document is
 * produced again into a ".part" file next to the destination. Helpers report errors by throwing,
 * writeBackupFile() turns them into a BackupWriteResult, and PartFiles removes whatever was not
 * renamed.
 */
#include "settings/backup_file_writer.h"

#include "data/rows.h"
#include "platform/runtime/log.h"
#include "platform/runtime/log_areas.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

namespace pebbla::settings {

QString toString(BackupWriteResult result) {
    switch (result) {
        case BackupWriteResult::saved:
            return QStringLiteral("BackupWriteResult.saved");
        case BackupWriteResult::cancelled:
            return QStringLiteral("BackupWriteResult.cancelled");
        case BackupWriteResult::noSpace:
            return QStringLiteral("BackupWriteResult.noSpace");
        case BackupWriteResult::failed:
            return QStringLiteral("BackupWriteResult.failed");
    }
    return {};
}

// These forward to the system calls and leave errno as it was set. The code below reads errno
// after a failure, so any other implementation must set it too.
int BackupFileSystem::open(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}
ssize_t BackupFileSystem::write(int fd, const char* data, size_t size) {
    return ::write(fd, data, size);
}
int BackupFileSystem::fsync(int fd) {
    return ::fsync(fd);
}
int BackupFileSystem::close(int fd) {
    return ::close(fd);
}
int BackupFileSystem::rename(const char* from, const char* to) {
    return ::rename(from, to);
}
int BackupFileSystem::unlink(const char* path) {
    return ::unlink(path);
}
int BackupFileSystem::mkdir(const char* path, mode_t mode) {
    return ::mkdir(path, mode);
}
int BackupFileSystem::lstat(const char* path, struct stat* out) {
    return ::lstat(path, out);
}
int BackupFileSystem::chmod(const char* path, mode_t mode) {
    return ::chmod(path, mode);
}

// One shared instance, made at the first use.
BackupFileSystem& BackupFileSystem::real() {
    static BackupFileSystem fs;
    return fs;
}

// Gives for example "write: errno 28".
QString BackupIoError::detail() const {
    return call_ + QStringLiteral(": errno ") + QString::number(code_);
}

QString backupWorkingRoot() {
    // GenericCacheLocation follows $XDG_CACHE_HOME (else ~/.cache): per user and on the home file system.
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Pebbla");
}

namespace {

constexpr QLatin1StringView kPart(".part");

// Has to follow the failed call directly, since it takes errno as it stands.
[[noreturn]] void fail(const char* call) {
    throw BackupIoError(QString::fromLatin1(call), errno);
}

// A used-up disk quota counts as a full disk.
bool isNoSpace(int code) {
    return code == ENOSPC || code == EDQUOT;
}

// Creates `path` and its missing parents (0700 for the ones made here).
void makeFolders(BackupFileSystem& fs, const QString& path) {
    const QString clean = QDir::cleanPath(path);
    struct stat info {};
    // Anything that exists under the name ends the recursion, whatever its kind;
    // checkWorkingFolder() looks at the kind. If lstat fails for another reason than a missing
    // entry, the mkdir below fails and reports it.
    if (fs.lstat(QFile::encodeName(clean).constData(), &info) == 0) return;
    const QString parent = QFileInfo(clean).path();
    if (parent != clean) makeFolders(fs, parent);
    // Parents come first: with only ~/.cache present, Pebbla is made before pebbla_export. EEXIST
    // is accepted because another process may have made the folder since the check.
    if (fs.mkdir(QFile::encodeName(clean).constData(), 0700) != 0 && errno != EEXIST) fail("mkdir");
}

// The working folder must be a real folder of this user, closed to everyone else: another user who could
// plant a symlink or read the folder would get the private notes.
void checkWorkingFolder(BackupFileSystem& fs, const QByteArray& path) {
    struct stat info {};
    // lstat describes a symlink itself, where stat would describe its target.
    if (fs.lstat(path.constData(), &info) != 0) fail("lstat");
    if (S_ISLNK(info.st_mode) || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
        throw UnsafeWorkingFolderError();
    // Any group or other permission bit counts: 0755 & 077 is 055, so the folder is set to 0700,
    // while 0700 gives 0 and is left alone.
    if ((info.st_mode & 077) != 0 && fs.chmod(path.constData(), 0700) != 0) fail("chmod");
}

// Clears ".part" files left by runs that ended before their cleanup. It must run before the new
// file is created, which has the same suffix. Problems are logged at most, since leftovers do not
// stop an export.
void removeLeftovers(const QString& dir) {
    DIR* folder = ::opendir(QFile::encodeName(dir).constData());
    if (folder == nullptr) return;
    while (const dirent* entry = ::readdir(folder)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (!name.endsWith(kPart)) continue;
        const QByteArray path = QFile::encodeName(dir + u'/' + name);
        struct stat info {};
        // Folders are skipped. A symlink is removed itself, not what it points to.
        if (::lstat(path.constData(), &info) != 0 || S_ISDIR(info.st_mode)) continue;
        if (::unlink(path.constData()) != 0 && errno != ENOENT) {
            runtime::logRawLine(QStringLiteral("backup: não deu para apagar um .part (FileSystemException)"));
        }
    }
    ::closedir(folder);
}

// A new 0600 file with all that `produce` writes, flushed to the disk. O_EXCL|O_NOFOLLOW: never through a
// planted link. The pieces are gathered into writes of about 1 MiB.
void writeWhole(BackupFileSystem& fs, const QByteArray& path, const BackupProducer& produce) {
    const int fd = fs.open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) fail("open");
    std::string pending;
    // A write may take fewer bytes than offered, so the loop goes on from where it stopped.
    const auto flush = [&] {
        const char* data = pending.data();
        std::size_t left = pending.size();
        while (left > 0) {
            const ssize_t written = fs.write(fd, data, left);
            if (written < 0) {
                if (errno == EINTR) continue;
                throw BackupIoError(QStringLiteral("write"), errno);
            }
            data += written;
            left -= static_cast<std::size_t>(written);
        }
        pending.clear();
    };
    try {
        produce([&](std::string_view piece) {
            // With 1000000 bytes waiting, a piece of 100000 would pass 1048576, so the waiting
            // bytes go out first and the piece starts the next batch. Flushing before a large
            // piece also keeps the order.
            if (pending.size() + piece.size() > (1u << 20)) {
                flush();
                if (piece.size() > (1u << 20)) {  // a large piece goes out as it is
                    pending.assign(piece);
                    flush();
                    return;
                }
            }
            pending.append(piece);
        });
        flush();
        // Without this the rename could reach the disk before the contents, and a crash could
        // leave a damaged file under the final name.
        if (fs.fsync(fd) != 0) throw BackupIoError(QStringLiteral("fsync"), errno);
    } catch (...) {
        // The exception already carries its errno, so this close cannot change the reported cause.
        // The unfinished file stays for the caller to remove.
        fs.close(fd);
        throw;
    }
    // Stands outside the try, so a failing close is not followed by a second one on the same
    // descriptor. Some file systems report a write error only here.
    if (fs.close(fd) != 0) fail("close");
}

// The rename is only durable once the folder that now names the file is flushed too.
void syncFolderOf(const QString& file) {
    const int fd =
        ::open(QFile::encodeName(QFileInfo(file).path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Removes the paths still set when writeBackupFile() returns, also after a cancel or an error. A
// path must be reset once its file was renamed or removed.
struct PartFiles {
    BackupFileSystem& fs;
    std::optional<QByteArray> tmp;
    std::optional<QByteArray> fallback;
    ~PartFiles() {
        for (const auto& path : {tmp, fallback}) {
            if (path && path->endsWith(".part")) fs.unlink(path->constData());
        }
    }
};

}  // namespace

BackupWriteResult writeBackupFile(const QString& root, const QByteArray& bytes,
                                  const std::function<bool()>& cancelled, const QString& destination,
                                  BackupFileSystem& fs) {
    // The whole document is one piece. The lambda can run twice, as the fallback needs, because it
    // reads the bytes without using them up.
    return writeBackupFile(
        root,
        [&bytes](const BackupSink& sink) {
            sink(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        },
        cancelled, destination, fs);
}

// `produce` may be called a second time for the fallback and must then give the whole document
// from its start. `cancelled` is asked after a file is complete and before its rename, not during
// the writing.
BackupWriteResult writeBackupFile(const QString& root, const BackupProducer& produce,
                                  const std::function<bool()>& cancelled, const QString& destination,
                                  BackupFileSystem& fs) {
    PartFiles parts{fs, std::nullopt, std::nullopt};
    const QByteArray target = QFile::encodeName(destination);

    // Next to the destination: used when the working folder cannot reach it by rename, or is full.
    const auto throughFallback = [&]() -> BackupWriteResult {
        // A missing destination folder also makes the first rename fail, and it is created here
        // before the second attempt.
        makeFolders(fs, QFileInfo(destination).path());
        parts.fallback = QFile::encodeName(destination + u'.' + data::newRandomUid().left(12) + kPart);
        writeWhole(fs, *parts.fallback, produce);
        if (cancelled()) return BackupWriteResult::cancelled;
        if (fs.rename(parts.fallback->constData(), target.constData()) != 0) fail("rename");
        // From here on the file belongs to the destination, so the cleanup must forget it.
        parts.fallback.reset();
        syncFolderOf(destination);
        return BackupWriteResult::saved;
    };

    try {
        const QString dir = QDir::cleanPath(root) + QStringLiteral("/pebbla_export");
        makeFolders(fs, dir);
        // Comes after the folder exists and before anything is written to it or deleted from it.
        checkWorkingFolder(fs, QFile::encodeName(dir));
        removeLeftovers(dir);

        parts.tmp = QFile::encodeName(dir + u'/' + data::newRandomUid() + kPart);
        try {
            writeWhole(fs, *parts.tmp, produce);
        } catch (const BackupIoError& error) {
            if (!isNoSpace(error.code())) throw;
            // Removed before the second attempt, because the destination may be on the same full
            // volume and need the space. Other errors skip the fallback and go to the handlers
            // below.
            fs.unlink(parts.tmp->constData());
            parts.tmp.reset();
            return throughFallback();
        }
        if (cancelled()) return BackupWriteResult::cancelled;
        // A rename within one file system replaces an older file at the destination in one step,
        // so readers see the old document or the new one.
        if (fs.rename(parts.tmp->constData(), target.constData()) == 0) {
            parts.tmp.reset();
            syncFolderOf(destination);
            return BackupWriteResult::saved;
        }
        // Another volume (EXDEV) or a rename the folder refuses: the copy next to the destination renames
        // within one file system.
        fs.unlink(parts.tmp->constData());
        parts.tmp.reset();
        return throughFallback();
    } catch (const BackupIoError& error) {
        runtime::logRawLine(QStringLiteral("backup: não deu para gravar o arquivo (") + error.typeName() +
                            u')');
        // Also reached when the fallback fails, so noSpace can mean that the destination's volume
        // is full.
        return isNoSpace(error.code()) ? BackupWriteResult::noSpace : BackupWriteResult::failed;
    } catch (const std::exception& error) {
        runtime::logRawLine(QStringLiteral("backup: não deu para gravar o arquivo (") +
                            runtime::errorKindName(error) + u')');
        return BackupWriteResult::failed;
    }
}

}  // namespace pebbla::settings
