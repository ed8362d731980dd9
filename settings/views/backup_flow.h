#pragma once

#include "data/repositories.h"
#include "kits/varnholt/fields/vh_drop_zone.h"
#include "platform/runtime/clock.h"
#include "settings/backup_export.h"
#include "settings/backup_file_reader.h"
#include "settings/backup_file_writer.h"
#include "settings/backup_import.h"
#include "settings/settings_store.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace pebbla::l10n {
class AppLocalizations;
}
namespace pebbla::varnholt {
class VhDelayedProgress;
class VhToastQueue;
}  // namespace pebbla::varnholt

namespace pebbla::settings {

class PrivateNotesAccess;

enum class BackupExportStatus { saved, cancelled, failed, busy, notConfigured, denied, noSpace };
QString toString(BackupExportStatus status);  // "BackupExportStatus.saved"

struct ExportResult {
    BackupExportStatus status = BackupExportStatus::cancelled;
    std::optional<QString> path;
};

enum class BackupImportStatus {
    imported,
    nothingNew,
    cancelled,
    busy,
    invalid,
    otherApp,
    newerVersion,
    failed,
    notJson
};
QString toString(BackupImportStatus status);  // "BackupImportStatus.imported"

struct ImportResult {
    BackupImportStatus status = BackupImportStatus::cancelled;
    qint64 notesCreated = 0;
    qint64 notesUpdated = 0;
    qint64 tagsCreated = 0;
    qint64 notesKept = 0;
};

// The dialogs the backup opens. The app gives the system's file dialogs and the kit's dialogs; tests
// give scripted answers.
class BackupDialogs {
  public:
    virtual ~BackupDialogs() = default;
    // The save dialog (JSON files, ".json" added when missing): the chosen path or none.
    virtual QCoro::Task<std::optional<QString>> chooseSaveFile(QWidget* context, QString suggestedName) = 0;
    // The open dialog (JSON files): the chosen path or none.
    virtual QCoro::Task<std::optional<QString>> chooseOpenFile(QWidget* context) = 0;
    // "Import this backup?" with the preview: true only for "Import".
    virtual QCoro::Task<bool> confirmImport(QWidget* context, const ImportPlan& plan) = 0;
    // "Nothing to import"; `kept` is the number of the file's notes already on the board.
    virtual QCoro::Task<void> showNothingNew(QWidget* context, qint64 kept) = 0;
};

// Non-blocking QFileDialogs and the kit's dialogs. A failing dialog is logged and answers none.
class SystemBackupDialogs final : public BackupDialogs {
  public:
    QCoro::Task<std::optional<QString>> chooseSaveFile(QWidget* context, QString suggestedName) override;
    QCoro::Task<std::optional<QString>> chooseOpenFile(QWidget* context) override;
    QCoro::Task<bool> confirmImport(QWidget* context, const ImportPlan& plan) override;
    QCoro::Task<void> showNothingNew(QWidget* context, qint64 kept) override;
};

// The confirmation dialog's content: the summary line, the kept line, the explanation.
QWidget* buildImportPreview(const ImportPlan& plan, const l10n::AppLocalizations& texts, QWidget* parent);
// "Show in folder" here; the macOS and Windows wordings where those run.
QString revealLabelOf(const l10n::AppLocalizations& texts);
// ".json" appended to a chosen save path that lacks it (any case).
QString withJsonSuffix(const QString& path);

// Everything the backup reaches; the application shell fills it.
struct BackupFlowServices {
    ExportBackup* exporter = nullptr;
    PreviewBackupImport* preview = nullptr;
    ApplyBackupImport* apply = nullptr;
    data::NoteRepository* notes = nullptr;  // the private-note count
    PrivateNotesAccess* access = nullptr;
    std::optional<SettingsStore> store;
    runtime::Clock* clock = nullptr;
    runtime::Scheduler* scheduler = nullptr;  // the delayed progress
    BackupDialogs* dialogs = nullptr;
    varnholt::VhToastQueue* toasts = nullptr;
    // Opens a folder in the file manager.
    std::function<QCoro::Task<bool>(QString)> openFolder;
    // Runs the work while the host keeps the computer awake; empty runs it as it is.
    std::function<QCoro::Task<void>(QCoro::Task<void>)> keepAwake;
    std::function<QString()> workingRoot = [] { return backupWorkingRoot(); };
    BackupFileSystem* fileSystem = nullptr;  // none: the real one
    qint64 maxFileBytes = kMaxBackupFileBytes;
};

// The one controller of backup export and import in the application. `busy` keeps at most one of
// them running at a time, whichever entry (menu, data section, drop) started it.
class BackupFlow : public QObject {
    Q_OBJECT
  public:
    explicit BackupFlow(BackupFlowServices services, QObject* parent = nullptr);
    ~BackupFlow() override;

    bool busy() const { return busy_; }
    const std::optional<sync::UtcMicros>& lastExport() const { return lastExport_; }

    QCoro::Task<ExportResult> exportBackup(QPointer<QWidget> context);
    void loadLastExportTime();
    QCoro::Task<ImportResult> importDroppedFiles(QPointer<QWidget> context,
                                                 std::vector<varnholt::VhDroppedFile> items);
    QCoro::Task<ImportResult> importFromFileDialog(QPointer<QWidget> context);
    QCoro::Task<ImportResult> importText(QPointer<QWidget> context, QByteArray utf8);

  signals:
    void busyChanged(bool busy);
    void lastExportChanged();

  private:
    class BusyHold;
    QCoro::Task<ExportResult> runExport(QPointer<QWidget> context);
    QCoro::Task<void> exportWork(QPointer<QWidget> context, varnholt::VhDelayedProgress& progress,
                                 QString path, BackupWriteResult& written);
    QCoro::Task<ImportResult> importFile(QPointer<QWidget> context, QString path, bool dropped);
    QCoro::Task<ImportResult> importFileWhileBusy(QPointer<QWidget> context, QString path, bool dropped);
    QCoro::Task<ImportResult> importWhileBusy(QPointer<QWidget> context, ImportRequest request, bool dropped);
    ImportResult refuseFile(QWidget* context, BackupReadError error, bool dropped);
    QCoro::Task<void> applyWork(ImportPlan plan, ImportCounts& counts);
    QCoro::Task<void> keptAwake(QCoro::Task<void> work);
    void setBusy(bool busy);
    void toast(QWidget* context, const QString& message, int kind);

    BackupFlowServices services_;
    bool busy_ = false;
    std::optional<sync::UtcMicros> lastExport_;
};

// The data section of the settings dialog; it follows the flow's `busy` and `lastExport`.
QWidget* buildDataPage(BackupFlow& flow, QWidget* parent);

}  // namespace pebbla::settings
