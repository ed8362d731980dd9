/*
 * Builds a backup of the whole board in memory and names its file. The records are first read
 * through the repositories, then a worker thread encodes them, and the caller gets the bytes with
 * the note and tag counts. The worker shares ownership of the records and reports its failure as a
 * value.
 */
#include "settings/backup_export.h"

#include "kestrune_sync/iso_time.h"

#include <qcoro/qcorofuture.h>
#include <QDateTime>
#include <QThread>
#include <QTimeZone>
#include <QtConcurrent/QtConcurrentRun>

namespace pebbla::settings {

namespace {
// What the worker hands back: error is null when bytes holds the document.
struct Encoded {
    QByteArray bytes;
    std::exception_ptr error;
};
}  // namespace

QString backupFileName(const runtime::Clock& clock) {
    const QDate day = QDateTime::fromMSecsSinceEpoch(clock.nowMs(), QTimeZone::systemTimeZone()).date();
    return QStringLiteral("pebbla-backup-") + day.toString(QStringLiteral("yyyy-MM-dd")) +
           QStringLiteral(".json");
}

QCoro::Task<ExportRecords> ExportBackup::read() {
    ExportRecords records;
    // The time is taken before the listings are awaited, so it marks the start of the reading.
    records.exportedAt = sync::fromUnixMillis(clock_.nowMs());
    auto listing = notes_.listNotesWithTags();
    records.notes = co_await listing;
    auto tagListing = tags_.listTags();
    records.tags = co_await tagListing;
    co_return records;
}

QCoro::Task<ExportPayload> ExportBackup::call() {
    auto reading = read();
    // Shared, so the records live until the encoding is done and capturing them does not copy the
    // lists.
    auto records = std::make_shared<ExportRecords>(co_await std::move(reading));
    const qint64 noteCount = static_cast<qint64>(records->notes.size());
    const qint64 tagCount = static_cast<qint64>(records->tags.size());
    // The failure of the worker comes back as a value and is thrown here, never out of the await.
    QFuture<Encoded> encoding = QtConcurrent::run([records]() {
        QThread::currentThread()->setObjectName(QStringLiteral("pebbla-backup-encode"));
        Encoded encoded;
        try {
            encoded.bytes =
                BackupDocumentWriter::encodeBytes(records->notes, records->tags, records->exportedAt);
        } catch (...) {
            encoded.error = std::current_exception();
        }
        return encoded;
    });
    Encoded encoded = co_await encoding;
    // Throws the worker's original exception again, so callers of call() see its real type.
    if (encoded.error) std::rethrow_exception(encoded.error);
    co_return ExportPayload{std::move(encoded.bytes), noteCount, tagCount};
}

}  // namespace pebbla::settings
