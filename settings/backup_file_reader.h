#pragma once

#include <QByteArray>
#include <QString>

#include "platform/runtime/named_error.h"
#include "settings/backup_format.h"

#include <qcoro/qcorotask.h>

#include <streambuf>
#include <vector>

namespace pebbla::settings {

// Above the largest board we measure (50 000 notes of 2 KB come to about 130 MB of JSON) with room to
// spare; a bigger file is refused before it is read into memory.
inline constexpr qint64 kMaxBackupFileBytes = 512LL * 1024 * 1024;

enum class BackupReadError {
    none,
    notRegularFile,  // a folder, a FIFO, a device: refused without opening it for reading
    tooLarge,
    notUtf8,  // malformed UTF-8: not a backup
    unreadable,
};

struct BackupFileBytes {
    QByteArray utf8;  // the file's bytes, checked to be well-formed UTF-8
    BackupReadError error = BackupReadError::none;
    int code = 0;  // the operating system's error code for unreadable
};

// Reads a picked or dropped file: only a regular local file (checked on the open descriptor, so a swap
// after the check does not count), at most `limit` bytes, strict UTF-8 (a leading byte-order mark is
// allowed and dropped). Plain and synchronous: the import runs it on its worker.
BackupFileBytes readBackupFile(const QString& path, qint64 limit = kMaxBackupFileBytes);
// The same on the "pebbla-backup-decode" worker.
QCoro::Task<BackupFileBytes> readBackupFileInBackground(QString path, qint64 limit = kMaxBackupFileBytes);

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool isWellFormedUtf8(const QByteArray& bytes);

// The same check over bytes that arrive in pieces.
class Utf8Checker {
  public:
    bool feed(const char* data, std::size_t size);
    // True when the bytes so far were well-formed and ended on a whole character.
    bool finish() const { return !broken_ && need_ == 0; }

  private:
    int need_ = 0;
    unsigned char low_ = 0x80, high_ = 0xBF;
    bool broken_ = false;
};

// The checks of readBackupFile without keeping the bytes (error none: the file can be read).
BackupFileBytes checkBackupFile(const QString& path, qint64 limit = kMaxBackupFileBytes);
// The same on the "pebbla-backup-decode" worker.
QCoro::Task<BackupFileBytes> checkBackupFileInBackground(QString path, qint64 limit = kMaxBackupFileBytes);

// Reading a file that passed the checks failed after all (it changed, grew or vanished meanwhile).
class BackupReadFailure : public runtime::NamedError {
  public:
    BackupReadFailure(BackupReadError error, int code) : error_(error), code_(code) {}
    QString typeName() const override { return QStringLiteral("BackupReadFailure"); }
    BackupReadError error() const { return error_; }
    int code() const { return code_; }

  private:
    BackupReadError error_;
    int code_;
};

// A backup file's bytes as a stream, read in pieces of 1 MiB: a leading byte-order mark dropped, lone
// surrogate escapes mended as the parser needs. Only a regular file of at most `limit` bytes opens;
// failures throw BackupReadFailure, also from the middle of the reading.
class BackupFileStream : public std::streambuf {
  public:
    BackupFileStream(const QString& path, qint64 limit, std::size_t pieceSize = 1 << 20);
    ~BackupFileStream() override;
    BackupFileStream(const BackupFileStream&) = delete;
    BackupFileStream& operator=(const BackupFileStream&) = delete;

  protected:
    int_type underflow() override;

  private:
    int fd_ = -1;
    qint64 limit_ = 0;
    qint64 total_ = 0;
    std::size_t pieceSize_ = 0;
    std::vector<char> buffer_;
    std::size_t ready_ = 0;   // bytes handed to the reader
    std::size_t filled_ = 0;  // bytes in the buffer
    bool atEnd_ = false;
    bool first_ = true;
    SurrogateEscapeMender mender_;
};

}  // namespace pebbla::settings
