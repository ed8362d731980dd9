#pragma once

#include "data/repositories.h"
#include "data/use_cases.h"
#include "settings/backup_file_reader.h"
#include "settings/backup_format.h"

#include <qcoro/qcorotask.h>

#include <QHash>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace pebbla::settings {

// What an import would do: it only ever adds notes and tags, or replaces a note with a newer copy.
struct ImportPlan {
    std::vector<BackupNoteEntry> notesToCreate;
    std::vector<std::pair<qint64, BackupNoteEntry>> notesToUpdate;  // stored id, the file's copy
    std::vector<BackupNoteEntry> notesKept;
    std::vector<BackupTagEntry> tagsToCreate;  // the file's uid, the collapsed name
    QHash<QString, qint64> existingTagOf;      // file tag uid -> stored tag id
    QHash<QString, QString> newTagOf;          // file tag uid -> uid of a tag to create

    bool hasWork() const { return !notesToCreate.empty() || !notesToUpdate.empty() || !tagsToCreate.empty(); }
};

// Pure: which of the file's notes and tags are new, newer or already here. Only "updatedAt" (in whole
// seconds) decides between a stored note and the file's copy.
ImportPlan planImport(const BackupDocument& document, const std::vector<data::NoteWithTags>& storedNotes,
                      const std::vector<data::Tag>& storedTags);

struct ImportPreview {
    std::optional<ImportPlan> plan;
    std::optional<BackupFileError> rejection;  // set when plan is none
};

struct ImportRequest {
    QByteArray utf8;           // the backup text
    bool inBackground = true;  // parse on the "pebbla-backup-decode" worker, else inline
    // When set, the text is read from this file as it is parsed instead of from `utf8`, so a large file
    // is never in memory beside its entries. Reading it can fail with BackupReadFailure.
    QString path;
    qint64 limit = kMaxBackupFileBytes;
};

// Reads the file (on a worker over its copied bytes), then plans against the stored board.
class PreviewBackupImport {
  public:
    PreviewBackupImport(data::NoteRepository& notes, data::TagRepository& tags, runtime::Clock& clock)
        : notes_(notes), tags_(tags), clock_(clock) {}
    QCoro::Task<ImportPreview> call(ImportRequest request);

  private:
    data::NoteRepository& notes_;
    data::TagRepository& tags_;
    runtime::Clock& clock_;
};

struct ImportCounts {
    qint64 notesCreated = 0;
    qint64 notesUpdated = 0;
    qint64 tagsCreated = 0;
    bool operator==(const ImportCounts&) const = default;
};

// Writes a plan in one transaction, one job on the database thread: all of it or, on any error, nothing.
class ApplyBackupImport {
  public:
    ApplyBackupImport(data::TransactionRunner& runner, data::NoteRepository& notes, data::TagRepository& tags,
                      data::DataChangeHook& hook, runtime::Clock& clock)
        : runner_(runner), notes_(notes), tags_(tags), hook_(hook), clock_(clock) {}

    QCoro::Task<ImportCounts> call(ImportPlan plan);
    // The job itself (database thread); `now` in Unix seconds, read by the caller.
    ImportCounts run(data::Connection& c, const ImportPlan& plan, qint64 now);

  private:
    data::TransactionRunner& runner_;
    data::NoteRepository& notes_;
    data::TagRepository& tags_;
    data::DataChangeHook& hook_;
    runtime::Clock& clock_;
};

}  // namespace pebbla::settings
