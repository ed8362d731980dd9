/*
 * Reads backup files as checked bytes, as a bare verdict or as a stream, and all three open the
 * file through openRegular(). The whole-file functions share readPieces() and differ in what they
 * do with each piece; their background versions run on a worker and turn exceptions into results.
 * BackupFileStream has its own read loop because it must keep bytes back between reads. It does
 * not use Utf8Checker, so the file has to be checked before it is streamed.
 */
#include "settings/backup_file_reader.h"

#include <qcoro/qcorofuture.h>
#include <QFile>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pebbla::settings {

// Walks the bytes as a small state machine whose state survives between calls, so a character may
// be cut by a piece's end. E2 82 AC sets need_ to 2, then 1, then 0. The return value says that
// nothing is broken so far; only finish() also notices a character left incomplete. Once broken,
// later bytes are ignored.
bool Utf8Checker::feed(const char* data, std::size_t size) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const auto* end = p + size;
    while (p < end && !broken_) {
        const unsigned char c = *p++;
        if (need_ > 0) {
            if (c < low_ || c > high_) {
                broken_ = true;
                break;
            }
            // The narrowed range applies to the byte right after the lead; the ones after that may
            // be 80 to BF.
            low_ = 0x80;
            high_ = 0xBF;
            --need_;
            continue;
        }
        if (c < 0x80) continue;
        // Bytes that fit no branch are broken: stray continuation bytes 80 to BF, C0 and C1, which
        // could only start overlong forms, and F5 upwards, which would pass U+10FFFF.
        if (c >= 0xC2 && c <= 0xDF) {
            need_ = 1;
        } else if (c >= 0xE0 && c <= 0xEF) {
            need_ = 2;
            // Some leads narrow the second byte. E0 9F BF would be U+07FF in three bytes where two
            // are enough, so after E0 the range starts at A0; F4 90 would begin U+110000, so after
            // F4 it ends at 8F.
            if (c == 0xE0) low_ = 0xA0;
            if (c == 0xED) high_ = 0x9F;  // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            need_ = 3;
            if (c == 0xF0) low_ = 0x90;
            if (c == 0xF4) high_ = 0x8F;
        } else {
            broken_ = true;
        }
    }
    return !broken_;
}

bool isWellFormedUtf8(const QByteArray& bytes) {
    Utf8Checker checker;
    checker.feed(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return checker.finish();
}

namespace {

// Opens `path` for reading when it is a regular file of at most `limit` bytes.
int openRegular(const QString& path, qint64 limit, BackupFileBytes& result) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer; the type is checked right after.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    // ENXIO is what opening a socket file gives, so it is reported as a wrong kind of file and not
    // as a read error.
    if (fd < 0) {
        result.code = errno;
        result.error = errno == ENXIO ? BackupReadError::notRegularFile : BackupReadError::unreadable;
        return -1;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        result.code = errno;
        result.error = BackupReadError::unreadable;
        ::close(fd);
        return -1;
    }
    // Asked of the open descriptor, so the answer is about the very file that will be read. A file
    // of exactly `limit` bytes still passes below. On success the caller owns the descriptor.
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        result.error = BackupReadError::notRegularFile;
        return -1;
    }
    if (info.st_size > limit) {
        ::close(fd);
        result.error = BackupReadError::tooLarge;
        return -1;
    }
    return fd;
}

// Reads the whole file in pieces, each handed to `piece`; a leading byte-order mark is not handed on.
template <typename F>
BackupFileBytes readPieces(const QString& path, qint64 limit, F piece) {
    BackupFileBytes result;
    const int fd = openRegular(path, limit, result);
    if (fd < 0) return result;
    std::vector<char> buffer(1 << 16);
    qint64 total = 0;
    bool first = true;
    while (true) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got < 0) {
            // An interrupted read, or one with no data yet on the non-blocking descriptor, is
            // tried again.
            if (errno == EINTR || errno == EAGAIN) continue;
            result.code = errno;
            result.error = BackupReadError::unreadable;
            break;
        }
        if (got == 0) break;
        // Counts the bytes as they are in the file, a byte-order mark included.
        total += got;
        if (total > limit) {  // the file grew while it was read
            result.error = BackupReadError::tooLarge;
            break;
        }
        const char* data = buffer.data();
        std::size_t size = static_cast<std::size_t>(got);
        // A mark split over two reads is not worth handling: the first read of a regular file is whole.
        if (first && size >= 3 && std::memcmp(data, "\xEF\xBB\xBF", 3) == 0) {
            // A file holding just the mark hands on an empty piece.
            data += 3;
            size -= 3;
        }
        first = false;
        piece(data, size);
    }
    ::close(fd);
    return result;
}

}  // namespace

// An empty file is no error here: it gives empty bytes, which are well-formed. On any error utf8
// stays empty.
BackupFileBytes readBackupFile(const QString& path, qint64 limit) {
    QByteArray bytes;
    BackupFileBytes result = readPieces(
        path, limit, [&](const char* data, std::size_t size) { bytes.append(data, qsizetype(size)); });
    if (result.error != BackupReadError::none) return result;
    if (!isWellFormedUtf8(bytes)) {
        result.error = BackupReadError::notUtf8;
        return result;
    }
    result.utf8 = std::move(bytes);
    return result;
}

BackupFileBytes checkBackupFile(const QString& path, qint64 limit) {
    Utf8Checker checker;
    BackupFileBytes result =
        readPieces(path, limit, [&](const char* data, std::size_t size) { checker.feed(data, size); });
    // The read error goes first: a file cut short by it could also end inside a character, and
    // notUtf8 would hide the real cause.
    if (result.error == BackupReadError::none && !checker.finish()) result.error = BackupReadError::notUtf8;
    return result;
}

QCoro::Task<BackupFileBytes> checkBackupFileInBackground(QString path, qint64 limit) {
    QFuture<BackupFileBytes> checking = QtConcurrent::run([path = std::move(path), limit] {
        QThread::currentThread()->setObjectName(QStringLiteral("pebbla-backup-decode"));
        try {
            return checkBackupFile(path, limit);
        } catch (...) {
            // Any exception in the worker becomes this answer, so awaiting callers have just the
            // result to look at.
            return BackupFileBytes{{}, BackupReadError::unreadable, ENOMEM};
        }
    });
    co_return co_await checking;
}

// A piece size of 0 is raised to 1, because a read of 0 bytes returns 0 and would look like the
// end of the file.
BackupFileStream::BackupFileStream(const QString& path, qint64 limit, std::size_t pieceSize)
    : limit_(limit), pieceSize_(std::max<std::size_t>(pieceSize, 1)) {
    BackupFileBytes opened;
    fd_ = openRegular(path, limit, opened);
    if (fd_ < 0) throw BackupReadFailure(opened.error, opened.code);
    // Room for an escape held back from the piece before (at most 11 bytes) beside a whole piece.
    buffer_.resize(pieceSize_ + 16);
}

BackupFileStream::~BackupFileStream() {
    if (fd_ >= 0) ::close(fd_);
}

// Refills the buffer when the reader has used up its bytes. Bytes from 0 to ready_ were given out,
// and those from ready_ to filled_ are kept for the next round: with filled_ 100 and ready_ 95,
// five bytes move to the front and the next read lands behind them.
BackupFileStream::int_type BackupFileStream::underflow() {
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    // What the mender held back (an escape cut by the end of the buffer) moves to the front.
    std::memmove(buffer_.data(), buffer_.data() + ready_, filled_ - ready_);
    filled_ -= ready_;
    ready_ = 0;
    // A round may release nothing, when all the bytes so far belong to an unfinished escape, so
    // reading goes on until something is ready or the file ends.
    while (ready_ == 0) {
        if (atEnd_ && filled_ == 0) return traits_type::eof();
        if (!atEnd_) {
            // With 1 MiB pieces and 11 bytes held back, 1048581 bytes are free, so a whole piece
            // still fits.
            const ssize_t got =
                ::read(fd_, buffer_.data() + filled_, std::min(pieceSize_, buffer_.size() - filled_));
            if (got < 0) {
                if (errno == EINTR || errno == EAGAIN) continue;
                throw BackupReadFailure(BackupReadError::unreadable, errno);
            }
            if (got == 0) {
                atEnd_ = true;
            } else {
                filled_ += static_cast<std::size_t>(got);
                total_ += got;
                if (total_ > limit_) throw BackupReadFailure(BackupReadError::tooLarge, 0);
            }
        }
        if (first_) {
            // Small pieces can split the mark, so the first three bytes are collected before it is
            // looked for, unless the file ends earlier.
            if (filled_ < 3 && !atEnd_) continue;
            first_ = false;
            if (filled_ >= 3 && std::memcmp(buffer_.data(), "\xEF\xBB\xBF", 3) == 0) {
                std::memmove(buffer_.data(), buffer_.data() + 3, filled_ - 3);
                filled_ -= 3;
            }
        }
        ready_ = mender_.mend(buffer_.data(), filled_, atEnd_);
        // Nothing more can complete an escape at the end, so the rest is handed out as it is.
        if (atEnd_) ready_ = filled_;
    }
    setg(buffer_.data(), buffer_.data(), buffer_.data() + ready_);
    // The conversion keeps a byte of FF apart from the end-of-file value.
    return traits_type::to_int_type(*gptr());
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
