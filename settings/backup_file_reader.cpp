#include "settings/backup_file_reader.h"

#include <qcoro/qcorofuture.h>
#include <QFile>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace pebbla::settings {

bool isWellFormedUtf8(const QByteArray& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const auto* end = p + bytes.size();
    while (p < end) {
        const unsigned char c = *p;
        if (c < 0x80) {
            ++p;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80, high = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;  // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (end - p < length) return false;
        if (p[1] < low || p[1] > high) return false;
        for (int i = 2; i < length; ++i) {
            if (p[i] < 0x80 || p[i] > 0xBF) return false;
        }
        p += length;
    }
    return true;
}

BackupFileBytes readBackupFile(const QString& path, qint64 limit) {
    BackupFileBytes result;
    const auto unreadable = [&](int code) {
        result.utf8.clear();
        result.error = BackupReadError::unreadable;
        result.code = code;
        return result;
    };
    // O_NONBLOCK: opening a FIFO must not wait for a writer; the type is checked right after.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return errno == ENXIO ? BackupFileBytes{{}, BackupReadError::notRegularFile, ENXIO}
                              : unreadable(errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int code = errno;
        ::close(fd);
        return unreadable(code);
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        result.error = BackupReadError::notRegularFile;
        return result;
    }
    if (info.st_size > limit) {
        ::close(fd);
        result.error = BackupReadError::tooLarge;
        return result;
    }
    result.utf8.reserve(static_cast<qsizetype>(info.st_size));
    char buffer[1 << 16];
    while (true) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            const int code = errno;
            ::close(fd);
            return unreadable(code);
        }
        if (got == 0) break;
        if (result.utf8.size() + got > limit) {  // the file grew while it was read
            ::close(fd);
            result.utf8.clear();
            result.error = BackupReadError::tooLarge;
            return result;
        }
        result.utf8.append(buffer, got);
    }
    ::close(fd);
    if (result.utf8.startsWith("\xEF\xBB\xBF")) result.utf8.remove(0, 3);
    if (!isWellFormedUtf8(result.utf8)) {
        result.utf8.clear();
        result.error = BackupReadError::notUtf8;
    }
    return result;
}

QCoro::Task<BackupFileBytes> readBackupFileInBackground(QString path, qint64 limit) {
    QFuture<BackupFileBytes> reading = QtConcurrent::run([path = std::move(path), limit] {
        QThread::currentThread()->setObjectName(QStringLiteral("pebbla-backup-decode"));
        try {
            return readBackupFile(path, limit);
        } catch (...) {
            // Out of memory for a large file: an answer, not an exception through the await.
            return BackupFileBytes{{}, BackupReadError::unreadable, ENOMEM};
        }
    });
    co_return co_await reading;
}

}  // namespace pebbla::settings
