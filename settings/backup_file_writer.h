#pragma once

#include "platform/runtime/named_error.h"
#include "settings/backup_format.h"

#include <QByteArray>
#include <QString>

#include <sys/stat.h>
#include <sys/types.h>

#include <functional>

namespace pebbla::settings {

enum class BackupWriteResult { saved, cancelled, noSpace, failed };
QString toString(BackupWriteResult result);  // "BackupWriteResult.saved"

// The POSIX calls the backup writer makes, so tests can make one of them fail (ENOSPC, EXDEV, EIO) or stop
// between the write and the rename. Each answers like the system call: -1 with errno set on failure.
class BackupFileSystem {
  public:
    virtual ~BackupFileSystem() = default;
    virtual int open(const char* path, int flags, mode_t mode);
    virtual ssize_t write(int fd, const char* data, size_t size);
    virtual int fsync(int fd);
    virtual int close(int fd);
    virtual int rename(const char* from, const char* to);
    virtual int unlink(const char* path);
    virtual int mkdir(const char* path, mode_t mode);
    virtual int lstat(const char* path, struct stat* out);
    virtual int chmod(const char* path, mode_t mode);

    static BackupFileSystem& real();
};

// A failed file-system call: the call's name and the operating system's error code.
class BackupIoError : public runtime::NamedError {
  public:
    BackupIoError(QString call, int code) : call_(std::move(call)), code_(code) {}
    QString typeName() const override { return QStringLiteral("FileSystemException"); }
    QString detail() const override;
    int code() const { return code_; }

  private:
    QString call_;
    int code_;
};

// The working folder is refused: a symlink, not a folder, or not the user's own.
class UnsafeWorkingFolderError : public runtime::NamedError {
  public:
    QString typeName() const override { return QStringLiteral("UnsafeWorkingFolder"); }
};

// The folder the export works in: "<cache>/pebbla_export" under the user's cache folder (the same file
// system as the home folder, so the rename to a destination there is atomic; the runtime folder is a
// small tmpfs and /tmp is shared and predictable).
QString backupWorkingRoot();

// Writes `bytes` to a new 0600 ".part" file in `root`/pebbla_export (0700, checked with lstat), flushes
// it to disk and renames it over `destination`. When the rename cannot cross file systems, or the working
// folder is full, the bytes go through a ".part" file next to the destination instead. `cancelled` is
// asked once the bytes are on disk, before the rename. The destination is either untouched or replaced
// whole; no ".part" file is left.
BackupWriteResult writeBackupFile(const QString& root, const QByteArray& bytes,
                                  const std::function<bool()>& cancelled, const QString& destination,
                                  BackupFileSystem& fs = BackupFileSystem::real());

// Writes the document's pieces to a sink; it may be asked twice (once more for the file next to the
// destination), and must give the same bytes each time.
using BackupProducer = std::function<void(const BackupSink& sink)>;

// The same with the bytes written as `produce` hands them over, so a large board is never whole in
// memory as one file image.
BackupWriteResult writeBackupFile(const QString& root, const BackupProducer& produce,
                                  const std::function<bool()>& cancelled, const QString& destination,
                                  BackupFileSystem& fs = BackupFileSystem::real());

}  // namespace pebbla::settings
