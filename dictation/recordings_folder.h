#pragma once

#include "platform/runtime/named_error.h"

#include <QString>
#include <QStringView>

#include <functional>

namespace pebbla::dictation {

inline const QString kRecordingsFolderName = QStringLiteral("pebbla_dictation");

// Gives the folder the recordings folder lives in (created when missing).
using TemporaryFolderSource = std::function<QString()>;

// The per-user runtime folder ($XDG_RUNTIME_DIR, or the private fallback Qt makes when it is unset):
// unlike the shared /tmp, nobody else can place a file or a link where the recordings go.
QString runtimeTemporaryFolder();

// The recordings folder could not be used: it is a link, belongs to another user, or could not be made.
class RecordingsFolderRefused : public runtime::NamedError {
  public:
    explicit RecordingsFolderRefused(QString why) : why_(std::move(why)) {}
    QString typeName() const override { return QStringLiteral("RecordingsFolderRefused"); }
    QString detail() const override { return why_; }

  private:
    QString why_;
};

// `parent` + "/pebbla_dictation", made with its parents when missing; the folder itself is 0700. Throws
// RecordingsFolderRefused when it is a symbolic link, not a folder, or not ours (checked without
// following links).
QString prepareRecordingsFolder(const QString& parent);

// A recording of ours: the second-last part of the path (split at "/" and "\") is exactly
// "pebbla_dictation" and the last one is "stt_" + digits + ".m4a". Nothing else is ever deleted.
bool isOwnRecording(QStringView path);

// The file name of a recording started at `nowMs`.
QString recordingFileName(qint64 nowMs);

// Deletes the own recordings directly inside the recordings folder and answers how many; never fails
// (an error is logged and answers 0).
int purgeDictationRecordings(const TemporaryFolderSource& temporaryFolder);

// Deletes `path` when it is an existing file and one of our own recordings.
bool deleteOwnRecording(const QString& path);

}  // namespace pebbla::dictation
