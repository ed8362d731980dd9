#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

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

}  // namespace pebbla::settings
