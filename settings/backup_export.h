#pragma once

#include "data/repositories.h"
#include "settings/backup_format.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>

namespace pebbla::settings {

// "pebbla-backup-2026-12-31.json": the local date of the export, so just after local midnight the name
// already has the new day while UTC still has the old one.
QString backupFileName(const runtime::Clock& clock);

struct ExportPayload {
    QByteArray bytes;  // the document's UTF-8
    qint64 noteCount = 0;
    qint64 tagCount = 0;
};

// The board as the export reads it, and the time it was read.
struct ExportRecords {
    std::vector<data::NoteWithTags> notes;  // by id
    std::vector<data::Tag> tags;            // by name
    UtcMicros exportedAt;
};

// Reads the whole board (trashed and private notes included) and encodes it on the "pebbla-backup-encode"
// worker over copies of the records; the worker never touches the database.
class ExportBackup {
  public:
    ExportBackup(data::NoteRepository& notes, data::TagRepository& tags, runtime::Clock& clock)
        : notes_(notes), tags_(tags), clock_(clock) {}
    QCoro::Task<ExportPayload> call();
    // The records alone: the export writes them to its file entry by entry (BackupDocumentWriter::encodeTo),
    // never holding the whole document in memory.
    QCoro::Task<ExportRecords> read();

  private:
    data::NoteRepository& notes_;
    data::TagRepository& tags_;
    runtime::Clock& clock_;
};

}  // namespace pebbla::settings
