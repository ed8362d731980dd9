#include "settings/backup_export.h"

#include "kestrune_sync/iso_time.h"

#include <qcoro/qcorofuture.h>
#include <QDateTime>
#include <QThread>
#include <QTimeZone>
#include <QtConcurrent/QtConcurrentRun>

namespace pebbla::settings {

namespace {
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

QCoro::Task<ExportPayload> ExportBackup::call() {
    const UtcMicros now = sync::fromUnixMillis(clock_.nowMs());
    auto listing = notes_.listNotesWithTags();
    std::vector<data::NoteWithTags> notes = co_await listing;
    auto tagListing = tags_.listTags();
    std::vector<data::Tag> tags = co_await tagListing;
    const qint64 noteCount = static_cast<qint64>(notes.size());
    const qint64 tagCount = static_cast<qint64>(tags.size());
    // The failure of the worker comes back as a value and is thrown here, never out of the await.
    QFuture<Encoded> encoding = QtConcurrent::run([notes = std::move(notes), tags = std::move(tags), now]() {
        QThread::currentThread()->setObjectName(QStringLiteral("pebbla-backup-encode"));
        Encoded encoded;
        try {
            encoded.bytes = BackupDocumentWriter::encodeBytes(notes, tags, now);
        } catch (...) {
            encoded.error = std::current_exception();
        }
        return encoded;
    });
    Encoded encoded = co_await encoding;
    if (encoded.error) std::rethrow_exception(encoded.error);
    co_return ExportPayload{std::move(encoded.bytes), noteCount, tagCount};
}

}  // namespace pebbla::settings
