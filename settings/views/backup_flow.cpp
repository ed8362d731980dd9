/*
 * Exports the notes to a JSON backup, imports such files and builds the settings page that starts
 * both. The jobs are coroutines that share one busy flag: a second job is answered with busy until
 * the first has ended. An export checks private notes, asks for a path, encodes and writes on a
 * worker thread and then records the time. Imports from a drop, a dialog or plain bytes meet in
 * `importWhileBusy()`, which previews, asks and then applies. The window may close during a wait,
 * so `context` is checked again after it, before anything is shown.
 */
#include "settings/views/backup_flow.h"

#include "kestrune_sync/iso_time.h"
#include "kits/brisquel/icons/bq_icons.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/dialogs/vh_dialogs.h"
#include "kits/varnholt/dialogs/vh_import_dialog.h"
#include "kits/varnholt/overlays/vh_toasts.h"
#include "kits/varnholt/panels/vh_panels.h"
#include "l10n/app_localizations.h"
#include "l10n/date_format.h"
#include "l10n/pebbla_core_localizations.h"
#include "l10n/varnholt_localizations.h"
#include "platform/runtime/boundary.h"
#include "platform/runtime/log.h"
#include "platform/runtime/log_areas.h"
#include "platform/runtime/shared_result.h"
#include "settings/backup_file_reader.h"
#include "settings/privacy_notices.h"
#include "settings/private_notes_access.h"
#include "settings/views/page_parts.h"

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QStandardPaths>
#include <QThread>
#include <QTimeZone>
#include <QtConcurrent/QtConcurrentRun>

namespace pebbla::settings {

namespace {

using varnholt::VhToastKind;

// Falls back to English when the widget is null or has no texts, so a caller can pass a context
// that has gone during a wait.
const l10n::PebblaCoreLocalizations& coreTexts(QWidget* context) {
    const l10n::PebblaCoreLocalizations* texts =
        context ? l10n::PebblaCoreLocalizations::maybeOf(context) : nullptr;
    return texts ? *texts : l10n::PebblaCoreLocalizations::english();
}

// The prefix must end with an open parenthesis, which is closed here: "backup: falha ao exportar
// (" and a kind give one complete line. It is decoded as UTF-8 because some prefixes hold accented
// letters.
void logLine(const char* prefix, const QString& kind) {
    runtime::logRawLine(QString::fromUtf8(prefix) + kind + QStringLiteral(")"));
}

QString readErrorName(BackupReadError error) {
    switch (error) {
        case BackupReadError::none:
            return QStringLiteral("BackupReadError.none");
        case BackupReadError::notRegularFile:
            return QStringLiteral("BackupReadError.notRegularFile");
        case BackupReadError::tooLarge:
            return QStringLiteral("BackupReadError.tooLarge");
        case BackupReadError::notUtf8:
            return QStringLiteral("BackupReadError.notUtf8");
        case BackupReadError::unreadable:
            return QStringLiteral("BackupReadError.unreadable");
    }
    return {};
}

// What the worker hands back. An exception travels as a pointer, to be thrown again on the waiting
// side; the result starts as failed, so success has to be set explicitly.
struct Written {
    BackupWriteResult result = BackupWriteResult::failed;
    std::exception_ptr error;
};

}  // namespace

QString toString(BackupExportStatus status) {
    // Indexed by the enum's integer value without a range check, so the names must stand in the
    // enum's order, and a new status needs its name at the same position.
    static const char* const names[] = {"saved",         "cancelled", "failed", "busy",
                                        "notConfigured", "denied",    "noSpace"};
    return QStringLiteral("BackupExportStatus.") + QString::fromLatin1(names[static_cast<int>(status)]);
}

QString toString(BackupImportStatus status) {
    // The same rule as for the export's names: position in the table equals the value in the enum.
    static const char* const names[] = {"imported", "nothingNew",   "cancelled", "busy",   "invalid",
                                        "otherApp", "newerVersion", "failed",    "notJson"};
    return QStringLiteral("BackupImportStatus.") + QString::fromLatin1(names[static_cast<int>(status)]);
}

QString revealLabelOf(const l10n::AppLocalizations& texts) {
#if defined(Q_OS_MACOS) || defined(Q_OS_IOS)
    return texts.showInFinder();
#elif defined(Q_OS_WIN)
    return texts.showInExplorer();
#else
    return texts.showInFolder();
#endif
}

// Adds to the name and replaces nothing: "notes" becomes "notes.json", "notes.txt" becomes
// "notes.txt.json", and "notes.JSON" stays as it is.
QString withJsonSuffix(const QString& path) {
    if (path.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive)) return path;
    return path + QStringLiteral(".json");
}

// ---- the system's dialogs

namespace {

// Where both dialogs open: the user's documents folder, else home; never the folder the program was
// started from.
QString startFolder() {
    // The system can name a documents folder that doesn't exist, hence the test with `isDir()`
    // before it is used.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

// The dialog deletes itself once closed, so its answer is taken while it still exists: in the handler of
// `finished`, which runs in the dialog's own done(), or as a cancel when it is destroyed without one (the
// window closing under it). A queued wait on the dialog's own signal never resumes: the queued call goes
// with the dialog.
QCoro::Task<std::optional<QString>> runFileDialog(QWidget* context, bool save, QString suggestedName) {
    if (!context) co_return std::nullopt;
    // Shared by the two handlers below and the wait; the first value set is the one the wait gets.
    runtime::SharedResult<std::optional<QString>> answer;
    // Declared outside the try block so the catch can tell whether a dialog was made before the
    // failure.
    QPointer<QFileDialog> dialog;
    try {
        dialog = new QFileDialog(context->window());
        dialog->setObjectName(save ? QStringLiteral("backup-save-dialog")
                                   : QStringLiteral("backup-open-dialog"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setNameFilter(QStringLiteral("JSON (*.json)"));
        // Saving must accept a name that doesn't exist yet; opening must not.
        dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        dialog->setDirectory(startFolder());
        if (save) {
            dialog->setDefaultSuffix(QStringLiteral("json"));
            dialog->selectFile(suggestedName);
        }
        QFileDialog* shown = dialog.data();
        // The bare pointer in the handler is enough, because the handler runs while that same
        // dialog is emitting its signal.
        QObject::connect(shown, &QDialog::finished, shown,
                         runtime::guarded(runtime::area::arquivos, u"falha ao ler o diálogo",
                                          [answer, shown](int code) mutable {
                                              const QStringList files = shown->selectedFiles();
                                              // Accepted with an empty selection counts as a
                                              // cancel, so a caller that gets a value gets a path
                                              // from the list.
                                              if (code == QDialog::Accepted && !files.isEmpty())
                                                  answer.setValue(std::optional<QString>(files.first()));
                                              else
                                                  answer.setValue(std::nullopt);
                                          }));
        // Destroyed without an answer (or after one: a second value is ignored).
        QObject::connect(shown, &QObject::destroyed,
                         runtime::guarded(runtime::area::arquivos, u"falha ao fechar o diálogo",
                                          [answer]() mutable { answer.setValue(std::nullopt); }));
        // `open()` returns at once, without a nested event loop; the answer comes through the two
        // connections above, which therefore have to be made first.
        dialog->open();
    } catch (const std::exception& error) {
        runtime::logRawLine((save ? QStringLiteral("arquivos: o diálogo de salvar falhou: ")
                                  : QStringLiteral("arquivos: o diálogo de abrir falhou: ")) +
                            runtime::errorKindName(error));
        // The failure is told to the caller as a cancel. The half-prepared dialog still has to go,
        // since it was not closed and so won't delete itself.
        if (dialog) dialog->deleteLater();
        co_return std::nullopt;
    }
    // `context` is a bare pointer and isn't touched after the wait; this guarded one tells whether
    // the window is still there.
    QPointer<QWidget> opener(context->window());
    std::optional<QString> chosen = co_await answer;
    // The keyboard goes back to the window that asked: without a window manager to hand it back (or with
    // one that gives it elsewhere), the window's shortcuts would stop answering.
    if (opener) opener->activateWindow();
    co_return chosen;
}

}  // namespace

// An empty result stands for a cancel, a dialog that failed and a window that closed alike; the
// caller can't tell them apart.
QCoro::Task<std::optional<QString>> SystemBackupDialogs::chooseSaveFile(QWidget* context,
                                                                        QString suggestedName) {
    auto choosing = runFileDialog(context, true, std::move(suggestedName));
    co_return co_await std::move(choosing);
}

QCoro::Task<std::optional<QString>> SystemBackupDialogs::chooseOpenFile(QWidget* context) {
    auto choosing = runFileDialog(context, false, QString());
    co_return co_await std::move(choosing);
}

// True only if the user presses the import button. Closing the dialog in another way gives no
// answer or false, and both mean no.
QCoro::Task<bool> SystemBackupDialogs::confirmImport(QWidget* context, const ImportPlan& plan) {
    if (!context) co_return false;
    const auto& t = l10n::AppLocalizations::of(context);
    varnholt::VhDialog::Options options;
    options.title = t.importBackupConfirmTitle();
    // Built without a parent; the dialog receives it through its options.
    options.content = buildImportPreview(plan, t, nullptr);
    options.actions = {
        {l10n::VarnholtLocalizations::of(context).cancel(), varnholt::VhDialogAction::closeWith(false),
         varnholt::VhButtonKind::secondary, false},
        {t.importAction(), varnholt::VhDialogAction::closeWith(true), varnholt::VhButtonKind::primary, true}};
    auto showing = varnholt::showVhDialog(context, std::move(options));
    const std::optional<QVariant> answer = co_await std::move(showing);
    co_return answer && answer->toBool();
}

QCoro::Task<void> SystemBackupDialogs::showNothingNew(QWidget* context, qint64 kept) {
    auto showing = varnholt::showImportNothingNewDialog(context, kept);
    co_await std::move(showing);
}

// Shows counts from the plan and changes nothing. With 3 notes to create, 1 to update, 2 tags and
// none kept, the summary gets 3, 1 and 2 and the line for kept notes is left out.
QWidget* buildImportPreview(const ImportPlan& plan, const l10n::AppLocalizations& t, QWidget* parent) {
    auto* view = new QWidget(parent);
    view->setObjectName(QStringLiteral("import-preview"));
    auto* column = pageColumn(view);
    const auto created = static_cast<std::int64_t>(plan.notesToCreate.size());
    const auto updated = static_cast<std::int64_t>(plan.notesToUpdate.size());
    const auto tags = static_cast<std::int64_t>(plan.tagsToCreate.size());
    const auto kept = static_cast<std::int64_t>(plan.notesKept.size());
    auto* summary = pageLabel(view, PageText::body,
                              t.importSummary(t.importNewNotesCount(created), t.importUpdatedCount(updated),
                                              t.importTagsCount(tags)));
    summary->setObjectName(QStringLiteral("import-preview-summary"));
    column->addWidget(summary);
    if (kept > 0) {
        column->addSpacing(8);
        auto* keptLine = pageLabel(view, PageText::secondary, t.importMatchingCount(kept));
        keptLine->setObjectName(QStringLiteral("import-preview-kept"));
        column->addWidget(keptLine);
    }
    column->addSpacing(8);
    column->addWidget(pageLabel(view, PageText::secondary, t.importNewerOnlyExplanation()));
    return view;
}

// ---- the flow

BackupFlow::BackupFlow(BackupFlowServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {}

BackupFlow::~BackupFlow() = default;

// Held for the whole of one export or import: whichever way it ends (an answer, an error, the task
// destroyed with the window), the flow is idle again and its entries enabled.
class BackupFlow::BusyHold {
  public:
    explicit BusyHold(BackupFlow& flow) : flow_(&flow) { flow.setBusy(true); }
    // The flow may be destroyed before the coroutine that holds this; the guarded pointer is null
    // then and nothing is reset.
    ~BusyHold() {
        if (flow_) flow_->setBusy(false);
    }
    // A copy would clear the busy flag when it died, while the job was still running.
    BusyHold(const BusyHold&) = delete;
    BusyHold& operator=(const BusyHold&) = delete;

  private:
    QPointer<BackupFlow> flow_;
};

// The flag is stored before the signal goes out, because the slots read `busy()`. Setting the
// value it already has emits nothing.
void BackupFlow::setBusy(bool busy) {
    if (busy_ == busy) return;
    busy_ = busy;
    emit busyChanged(busy);
}

// `kind` is a `VhToastKind` passed as an integer. Without a context or a toast service the message
// is dropped, so a job's outcome must also be in its result and not just in the toast.
void BackupFlow::toast(QWidget* context, const QString& message, int kind) {
    if (!context || !services_.toasts) return;
    varnholt::VhToastOptions options;
    options.kind = static_cast<VhToastKind>(kind);
    services_.toasts->show(context, message, std::move(options));
}

// A failed read keeps the time known so far and emits nothing; it is logged and goes no further.
void BackupFlow::loadLastExportTime() {
    if (!services_.store) return;
    try {
        lastExport_ = services_.store->readLastExportAt();
        emit lastExportChanged();
    } catch (const std::exception& error) {
        logLine("backup: falha ao ler o último backup (", runtime::errorKindName(error));
    }
}

// No wait lies between the busy check and the hold, so two calls on the same thread can't both get
// past it.
QCoro::Task<ExportResult> BackupFlow::exportBackup(QPointer<QWidget> context) {
    if (busy_) co_return ExportResult{BackupExportStatus::busy, std::nullopt};
    BusyHold hold(*this);
    auto running = runExport(context);
    co_return co_await std::move(running);
}

// Expects the busy flag to be held by `exportBackup()`. Each stage either leaves with its own
// status or falls through to the next, so no file is written before the private notes are settled
// and a path is chosen.
QCoro::Task<ExportResult> BackupFlow::runExport(QPointer<QWidget> context) {
    // Takes `context` by reference to read it when called, so it notices a window that closed
    // since. Both live in this coroutine's frame.
    const auto failedToast = [this, &context] {
        if (context)
            toast(context, l10n::AppLocalizations::of(context).exportSaveFailed(), int(VhToastKind::error));
    };
    // 1. Private notes (trashed ones too) are exported only after the user is confirmed.
    std::optional<PrivateAccess> access;
    // Filled by a failure of the count as well as of the confirmation; the export stops in both
    // cases.
    std::exception_ptr checkError;
    try {
        auto counting = services_.notes->countPrivateNotes(true);
        const qint64 privateCount = co_await std::move(counting);
        // Without private notes nobody is asked. `access` then stays empty, and an empty optional
        // equals neither of the refusals tested below.
        if (privateCount > 0 && services_.access) {
            auto asking = services_.access->check(coreTexts(context).authReasonExportPrivate());
            access = co_await std::move(asking);
        }
    } catch (...) {
        checkError = std::current_exception();
    }
    if (checkError) {
        logLine("backup: falha ao conferir as privadas (", runtime::errorKindName(checkError));
        failedToast();
        co_return ExportResult{BackupExportStatus::failed, std::nullopt};
    }
    if (access == PrivateAccess::notConfigured) {
        if (context)
            toast(context, l10n::AppLocalizations::of(context).exportBackupNoLocalAuth(),
                  int(VhToastKind::error));
        co_return ExportResult{BackupExportStatus::notConfigured, std::nullopt};
    }
    // `access` has a value only if `services_.access` was there to ask, so it can be dereferenced
    // here.
    if (access == PrivateAccess::denied) {
        if (context && services_.toasts)
            showAccessFailure(context, *services_.toasts, *services_.access, *access);
        co_return ExportResult{BackupExportStatus::denied, std::nullopt};
    }

    // 2. Where to.
    if (!context) co_return ExportResult{BackupExportStatus::cancelled, std::nullopt};
    auto choosing = services_.dialogs->chooseSaveFile(context, backupFileName(*services_.clock));
    const std::optional<QString> chosen = co_await std::move(choosing);
    // A window that closed while the dialog was up is treated like a cancel: nothing has been
    // written yet.
    if (!chosen || chosen->isEmpty() || !context)
        co_return ExportResult{BackupExportStatus::cancelled, std::nullopt};
    const QString path = withJsonSuffix(*chosen);

    // 3-5. Read, encode and write with the delayed progress and the computer kept awake.
    varnholt::VhDelayedProgress progress(*services_.scheduler);
    // Filled by `exportWork()` through a reference. It starts as failed, so a job that ends
    // without setting it isn't taken for a saved backup.
    BackupWriteResult written = BackupWriteResult::failed;
    std::exception_ptr error;
    try {
        const auto& t = l10n::AppLocalizations::of(context);
        progress.start(context, t.exportingBackup(), t.readingNotes(), true);
        auto work = keptAwake(exportWork(context, progress, path, written));
        co_await std::move(work);
    } catch (...) {
        error = std::current_exception();
    }
    // Ends the progress on both paths, success and error, before any toast is shown.
    progress.finish();
    if (error) {
        logLine("backup: falha ao exportar (", runtime::errorKindName(error));
        failedToast();
        co_return ExportResult{BackupExportStatus::failed, std::nullopt};
    }

    // 6-7. A saved backup is remembered even when the view that asked is gone by now.
    if (written == BackupWriteResult::saved) {
        // Read after the write, so this is the time the backup was finished, not when it was
        // begun. The clock gives milliseconds and the stored value is in microseconds: 1,500 ms
        // becomes 1,500,000.
        const sync::UtcMicros now = sync::fromUnixMillis(services_.clock->nowMs());
        std::exception_ptr settingError;
        try {
            if (services_.store) {
                auto writing = services_.store->writeLastExportAt(now);
                co_await std::move(writing);
            }
        } catch (...) {
            settingError = std::current_exception();
        }
        // The file is whole at its place: a setting that failed to save does not make it a failure.
        if (settingError)
            logLine("backup: falha ao gravar o último backup (", runtime::errorKindName(settingError));
        // Updated even if saving the setting failed or there is no store, so the data page shows
        // the new backup while this flow exists.
        lastExport_ = now;
        emit lastExportChanged();
        if (!context) co_return ExportResult{BackupExportStatus::saved, path};
        // The toast names just the last folder: for "/home/me/Documents/notes.json" this is
        // "/home/me/Documents", and the text says "Documents". The whole path is kept for the
        // button's action.
        const QString folder = QFileInfo(path).absolutePath();
        const auto& t = l10n::AppLocalizations::of(context);
        varnholt::VhToastOptions options;
        options.kind = VhToastKind::success;
        options.actionLabel = revealLabelOf(t);
        // The action captures copies of the opener and the folder instead of `this`, so it doesn't
        // depend on the flow still existing when the button is pressed.
        options.onAction = runtime::guarded(
            runtime::area::backup, u"falha ao mostrar a pasta", [open = services_.openFolder, folder] {
                if (!open) return;
                // The opener and the path are passed as arguments because a coroutine keeps its
                // parameters in its own frame. Captures would belong to the temporary lambda,
                // which is gone by the time the task resumes.
                runtime::startDetached(runtime::area::backup, u"falha ao mostrar a pasta",
                                       [](auto opener, QString where) -> QCoro::Task<void> {
                                           auto opening = opener(where);
                                           co_await std::move(opening);
                                       }(open, folder));
            });
        if (services_.toasts)
            services_.toasts->show(context, t.backupSavedTo(QFileInfo(folder).fileName()),
                                   std::move(options));
        co_return ExportResult{BackupExportStatus::saved, path};
    }
    if (!context) co_return ExportResult{BackupExportStatus::failed, path};
    const auto& t = l10n::AppLocalizations::of(context);
    // Saved was dealt with above; whatever is neither of the two named cases, failed among them,
    // gets the general error.
    switch (written) {
        case BackupWriteResult::noSpace:
            toast(context, t.exportBackupNoSpace(), int(VhToastKind::error));
            co_return ExportResult{BackupExportStatus::noSpace, std::nullopt};
        case BackupWriteResult::cancelled:
            toast(context, t.exportBackupCancelled(), int(VhToastKind::info));
            co_return ExportResult{BackupExportStatus::cancelled, std::nullopt};
        default:
            failedToast();
            co_return ExportResult{BackupExportStatus::failed, std::nullopt};
    }
}

// Reads the records here, then encodes and writes them on a worker. `progress` and `written` are
// references into the frame of `runExport()`, which waits for this task. Errors leave as
// exceptions for the catch there.
QCoro::Task<void> BackupFlow::exportWork(QPointer<QWidget> context, varnholt::VhDelayedProgress& progress,
                                         QString path, BackupWriteResult& written) {
    auto reading = services_.exporter->read();
    // Shared, because the worker's closure needs the records too, and sharing avoids copying the
    // notes for it.
    auto records = std::make_shared<ExportRecords>(co_await std::move(reading));
    // The first point where a cancel counts: the notes are read, but no file has been touched.
    if (progress.cancelRequested()) {
        written = BackupWriteResult::cancelled;
        co_return;
    }
    if (context) progress.setMessage(l10n::AppLocalizations::of(context).writingFile());
    // The root and the file system are fetched here, before the worker starts, so the worker
    // receives plain values and doesn't reach into `services_`.
    const QString root = services_.workingRoot();
    BackupFileSystem* fs = services_.fileSystem ? services_.fileSystem : &BackupFileSystem::real();
    // The encoding, the write and its fsync run on the worker, entry by entry into the file; the cancel
    // flag lives on this thread and is read here.
    QPointer<BackupFlow> self(this);
    varnholt::VhDelayedProgress* shownProgress = &progress;
    // Called on the worker. If the flow has gone, the answer is yes, so the write is given up.
    const auto cancelled = [self, shownProgress] {
        bool answer = false;
        if (!self) return true;
        // The worker sleeps until the flow's thread has run the question in its event loop. So
        // this must not be called on the flow's own thread, and that thread must not block on the
        // worker, or both would wait for each other.
        QMetaObject::invokeMethod(
            self.data(), [shownProgress, &answer] { answer = shownProgress->cancelRequested(); },
            Qt::BlockingQueuedConnection);
        return answer;
    };
    QFuture<Written> writing = QtConcurrent::run([root, records, cancelled, path, fs]() {
        QThread::currentThread()->setObjectName(QStringLiteral("pebbla-backup-encode"));
        Written out;
        try {
            // Produces the document in pieces for whatever sink the writer passes in, so the
            // complete JSON text doesn't have to exist in memory.
            const auto produce = [&records](const BackupSink& sink) {
                BackupDocumentWriter::encodeTo(records->notes, records->tags, records->exportedAt, sink);
            };
            out.result = writeBackupFile(root, produce, cancelled, path, *fs);
        } catch (...) {
            // Carried back as data and thrown again after the wait below.
            out.error = std::current_exception();
        }
        return out;
    });
    // Waiting with `co_await` keeps this thread's event loop running, and the cancel question
    // above depends on that loop for its answer.
    Written out = co_await writing;
    // Gives up this side's share of the notes as soon as the file is done.
    records.reset();
    if (out.error) std::rethrow_exception(out.error);
    written = out.result;
}

// Picks one file from a drop, the first with a JSON suffix, and imports it. An empty drop counts
// as cancelled, even while another job is running.
QCoro::Task<ImportResult> BackupFlow::importDroppedFiles(QPointer<QWidget> context,
                                                         std::vector<varnholt::VhDroppedFile> items) {
    if (items.empty()) co_return ImportResult{BackupImportStatus::cancelled};
    // Tested before the files are looked at, so a drop during another job gets no toast about its
    // contents.
    if (busy_) co_return ImportResult{BackupImportStatus::busy};
    std::optional<QString> candidate;
    for (const auto& item : items) {
        // A folder can be named "old.json" too, so folders are passed over before the suffix is
        // looked at.
        if (item.isDirectory) continue;
        // `suffix()` is the part after the last dot, so "notes.2.JSON" matches and
        // "notes.json.zip" doesn't.
        if (QFileInfo(item.path).suffix().toLower() == QStringLiteral("json")) {
            candidate = item.path;
            break;
        }
    }
    if (!candidate) {
        if (context)
            toast(context, l10n::AppLocalizations::of(context).dropOnlyBackupAllowed(),
                  int(VhToastKind::error));
        co_return ImportResult{BackupImportStatus::notJson};
    }
    // Counts everything dropped, folders and other types included: a picture together with one
    // backup also brings up this hint.
    if (items.size() > 1 && context)
        toast(context, l10n::AppLocalizations::of(context).dropOnlyFirstJsonRead(), int(VhToastKind::info));
    // `importFile()` takes the busy hold itself; if it were already taken here, that call would
    // answer busy.
    auto importing = importFile(context, *candidate, true);
    co_return co_await std::move(importing);
}

QCoro::Task<ImportResult> BackupFlow::importFromFileDialog(QPointer<QWidget> context) {
    if (busy_) co_return ImportResult{BackupImportStatus::busy};
    // Busy from the dialog to the end of the import, so no other backup starts in between.
    BusyHold hold(*this);
    std::optional<QString> chosen;
    std::exception_ptr error;
    try {
        auto choosing = services_.dialogs->chooseOpenFile(context);
        chosen = co_await std::move(choosing);
    } catch (...) {
        error = std::current_exception();
    }
    // A dialog that fails is logged and then answered as cancelled; no toast is shown for it.
    if (error) {
        runtime::logRawLine(QStringLiteral("arquivos: o diálogo de abrir falhou: ") +
                            runtime::errorKindName(error));
        co_return ImportResult{BackupImportStatus::cancelled};
    }
    if (!chosen || chosen->isEmpty()) co_return ImportResult{BackupImportStatus::cancelled};
    // Goes past `importFile()`, which would find the flag set by the hold above and refuse.
    auto importing = importFileWhileBusy(context, *chosen, false);
    co_return co_await std::move(importing);
}

QCoro::Task<ImportResult> BackupFlow::importFile(QPointer<QWidget> context, QString path, bool dropped) {
    if (busy_) co_return ImportResult{BackupImportStatus::busy};
    BusyHold hold(*this);
    auto importing = importFileWhileBusy(context, std::move(path), dropped);
    co_return co_await std::move(importing);
}

// The answer to a file that cannot be read as a backup: the same whether it was dropped or picked.
ImportResult BackupFlow::refuseFile(QWidget* context, BackupReadError error, bool dropped) {
    // With the window gone there is nowhere to show the reason, so the import just ends as
    // cancelled.
    if (!context) return ImportResult{BackupImportStatus::cancelled};
    const auto& t = l10n::AppLocalizations::of(context);
    // A file that isn't UTF-8 is told as not being a backup and gives invalid; one over the limit
    // and one that can't be read give failed. `dropped` changes the wording of the log line only.
    switch (error) {
        case BackupReadError::notUtf8:
            toast(context, t.importNotPebblaBackup(), int(VhToastKind::error));
            return ImportResult{BackupImportStatus::invalid};
        case BackupReadError::tooLarge:
            toast(context, t.importFileTooLarge(), int(VhToastKind::error));
            return ImportResult{BackupImportStatus::failed};
        default:
            logLine(
                dropped ? "backup: o arquivo solto não abriu (" : "backup: o arquivo escolhido não abriu (",
                readErrorName(error));
            toast(context, t.importUnreadableFile(), int(VhToastKind::error));
            return ImportResult{BackupImportStatus::failed};
    }
}

// Expects the caller to hold the busy flag. It checks the file first and passes it on for preview
// and import only if the check found no error.
QCoro::Task<ImportResult> BackupFlow::importFileWhileBusy(QPointer<QWidget> context, QString path,
                                                          bool dropped) {
    ImportResult result{BackupImportStatus::failed};
    std::exception_ptr error;
    try {
        // The checks read the file through once without keeping it; the preview then reads it again as it
        // parses, so a large file is never held in memory beside its notes.
        auto checking = checkBackupFileInBackground(path, services_.maxFileBytes);
        const BackupFileBytes file = co_await std::move(checking);
        if (!context) {
            result = ImportResult{BackupImportStatus::cancelled};
        } else if (file.error != BackupReadError::none) {
            result = refuseFile(context, file.error, dropped);
        } else {
            ImportRequest request;
            request.path = path;
            // The limit goes along because the file is read a second time and may have grown since
            // the check.
            request.limit = services_.maxFileBytes;
            auto importing = importWhileBusy(context, std::move(request), dropped);
            result = co_await std::move(importing);
        }
    } catch (...) {
        error = std::current_exception();
    }
    // Gets what the check throws and whatever `importWhileBusy()` lets through, such as an
    // exception from one of its dialogs; failures of the preview and of the import itself are
    // handled there.
    if (error) {
        logLine(dropped ? "backup: o arquivo solto não abriu (" : "backup: o arquivo escolhido não abriu (",
                runtime::errorKindName(error));
        if (context)
            toast(context, l10n::AppLocalizations::of(context).importUnreadableFile(),
                  int(VhToastKind::error));
        co_return ImportResult{BackupImportStatus::failed};
    }
    co_return result;
}

// For a backup already in memory: the request carries the bytes instead of a path, and the file
// check is skipped.
QCoro::Task<ImportResult> BackupFlow::importText(QPointer<QWidget> context, QByteArray utf8) {
    if (busy_) co_return ImportResult{BackupImportStatus::busy};
    BusyHold hold(*this);
    ImportRequest request;
    request.utf8 = std::move(utf8);
    auto importing = importWhileBusy(context, std::move(request), false);
    co_return co_await std::move(importing);
}

// The common part of the imports, with the busy flag held by the caller. It builds a plan, shows
// it, and applies it after a yes; until then every way out leaves without `services_.apply` having
// been called.
QCoro::Task<ImportResult> BackupFlow::importWhileBusy(QPointer<QWidget> context, ImportRequest request,
                                                      bool dropped) {
    std::optional<ImportPreview> preview;
    std::exception_ptr previewError;
    std::optional<BackupReadFailure> readFailure;
    {
        // Reading and planning a large file takes a while: the same delayed progress as the import's own.
        varnholt::VhDelayedProgress progress(*services_.scheduler);
        try {
            // Without a window the preview still runs, only without a progress; the import then
            // ends as cancelled below.
            if (context) {
                const auto& texts = l10n::AppLocalizations::of(context);
                progress.start(context, texts.importingBackup(), texts.readingNotes(), false);
            }
            // Set here, so a request from a path and one from bytes are both planned in the
            // background.
            request.inBackground = true;
            auto previewing = services_.preview->call(std::move(request));
            preview = co_await std::move(previewing);
        } catch (const BackupReadFailure& failure) {
            // Kept apart from other errors, and caught before the general handler, because it
            // names a reason that `refuseFile()` can turn into the matching message.
            readFailure = failure;
        } catch (...) {
            previewError = std::current_exception();
        }
        // Ended before the confirmation opens; applying the plan gets a progress of its own later.
        progress.finish();
    }
    if (!context) co_return ImportResult{BackupImportStatus::cancelled};
    // The file changed after its checks (it grew, went, or its bytes broke): told as a file that failed them.
    if (readFailure) co_return refuseFile(context, readFailure->error(), dropped);
    const auto& t = l10n::AppLocalizations::of(context);
    if (previewError) {
        logLine("backup: falha na prévia (", runtime::errorKindName(previewError));
        toast(context, t.importFailedNothingChanged(), int(VhToastKind::error));
        co_return ImportResult{BackupImportStatus::failed};
    }
    if (!preview->plan) {
        // No plan means the file was turned down. A missing reason counts as invalid, which ends
        // in the message below the switch.
        switch (preview->rejection.value_or(BackupFileError::invalid)) {
            case BackupFileError::futureVersion:
                toast(context, t.importBackupNewerVersion(), int(VhToastKind::error));
                co_return ImportResult{BackupImportStatus::newerVersion};
            case BackupFileError::otherApp:
                toast(context, t.importBackupOtherApp(), int(VhToastKind::error));
                co_return ImportResult{BackupImportStatus::otherApp};
            case BackupFileError::invalid:
                break;
        }
        toast(context, t.importNotPebblaBackup(), int(VhToastKind::error));
        co_return ImportResult{BackupImportStatus::invalid};
    }
    ImportPlan plan = std::move(*preview->plan);
    // Counted now because the plan is moved into `applyWork()` later, and the final result still
    // reports this number.
    const qint64 kept = static_cast<qint64>(plan.notesKept.size());
    // Nothing to create or update, so the user is told and not asked. The result carries the
    // number of kept notes with zero work done.
    if (!plan.hasWork()) {
        auto telling = services_.dialogs->showNothingNew(context, kept);
        co_await std::move(telling);
        ImportResult nothing{BackupImportStatus::nothingNew};
        nothing.notesKept = kept;
        co_return nothing;
    }
    auto asking = services_.dialogs->confirmImport(context, plan);
    const bool confirmed = co_await std::move(asking);
    // Even after a yes, a window that closed meanwhile ends the import, and nothing has been
    // applied.
    if (!confirmed || !context) co_return ImportResult{BackupImportStatus::cancelled};

    varnholt::VhDelayedProgress progress(*services_.scheduler);
    ImportCounts counts;
    std::exception_ptr error;
    try {
        const auto& texts = l10n::AppLocalizations::of(context);
        // Passes false where the export passes true; unlike there, no code here reads
        // `cancelRequested()`.
        progress.start(context, texts.importingBackup(), texts.importAddingNotes(), false);
        // The plan is given away here and must not be read afterwards; `counts` is filled through
        // a reference.
        auto work = keptAwake(applyWork(std::move(plan), counts));
        co_await std::move(work);
    } catch (...) {
        error = std::current_exception();
    }
    progress.finish();
    if (error) {
        logLine("backup: falha ao importar (", runtime::errorKindName(error));
        if (context)
            toast(context, l10n::AppLocalizations::of(context).importFailedNothingChanged(),
                  int(VhToastKind::error));
        co_return ImportResult{BackupImportStatus::failed};
    }
    // A window that closed during the work costs only the toast: the notes are in, and the result
    // says imported either way.
    if (context) {
        const auto& texts = l10n::AppLocalizations::of(context);
        toast(context,
              texts.importComplete(texts.importCompleteNewCount(counts.notesCreated),
                                   texts.importUpdatedCount(counts.notesUpdated)),
              int(VhToastKind::success));
    }
    co_return ImportResult{BackupImportStatus::imported, counts.notesCreated, counts.notesUpdated,
                           counts.tagsCreated, kept};
}

// The whole job runs while the host keeps the computer awake, where the host offers that.
QCoro::Task<void> BackupFlow::keptAwake(QCoro::Task<void> work) {
    // With or without the host's help an exception from the job reaches the caller, whose catch
    // ends the progress and reports it.
    if (!services_.keepAwake) {
        co_await std::move(work);
        co_return;
    }
    auto awake = services_.keepAwake(std::move(work));
    co_await std::move(awake);
}

// `counts` is assigned after the work has succeeded; if it throws, the caller's counts stay as
// they were.
QCoro::Task<void> BackupFlow::applyWork(ImportPlan plan, ImportCounts& counts) {
    auto applying = services_.apply->call(std::move(plan));
    counts = co_await std::move(applying);
}

// ---- the data section

namespace {

QString lastExportText(const std::optional<sync::UtcMicros>& last, QWidget* place) {
    const auto& t = l10n::AppLocalizations::of(place);
    if (!last) return t.noBackupFromThisComputerYet();
    // Stored in microseconds, while Qt wants milliseconds; the cast drops the rest, so 1,234,567
    // becomes 1,234.
    const qint64 ms = std::chrono::duration_cast<std::chrono::milliseconds>(last->time_since_epoch()).count();
    // The date is that of the user's own time zone: a backup at 23:30 UTC shows the next day in a
    // zone two hours ahead.
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::systemTimeZone());
    return t.lastBackupFromThisComputer(l10n::formatDateSkeleton(local, u"yMMMd", t.localeName()));
}

// A row button's command: the flow runs detached, and only while the page and the flow both exist.
template <typename Result>
std::function<void()> flowCommand(QPointer<QWidget> place, QPointer<BackupFlow> backup, QStringView failure,
                                  QCoro::Task<Result> (BackupFlow::*command)(QPointer<QWidget>)) {
    // `failure` is a view and isn't copied, so the text must outlive the button; the callers pass
    // literals. Page and flow are guarded pointers, tested at the click and, for the flow, again
    // inside the task.
    return [place, backup, failure, command] {
        if (!backup || !place) return;
        // The lambda captures nothing and gets its values as parameters, which the coroutine
        // copies into its frame; the lambda itself is gone once the task waits.
        runtime::startDetached(
            runtime::area::backup, failure,
            [](QPointer<BackupFlow> flow, QPointer<QWidget> at,
               QCoro::Task<Result> (BackupFlow::*run)(QPointer<QWidget>)) -> QCoro::Task<void> {
                if (!flow) co_return;
                // `QPointer` has no `->*`, hence `data()`. The result is dropped, since the flow
                // shows its own toasts.
                auto running = (flow.data()->*run)(at);
                co_await std::move(running);
            }(backup, place, command));
    };
}

varnholt::VhButton* rowButton(QWidget* parent, const QString& label, brisquel::BqIcons icon,
                              const QString& key, std::function<void()> action) {
    auto* button = new varnholt::VhButton(
        label, runtime::guarded(runtime::area::backup, u"falha no botão", std::move(action)),
        varnholt::VhButtonKind::secondary, parent);
    button->setIcon(icon);
    button->setObjectName(key);
    return button;
}

}  // namespace

// The texts are looked up through `parent`, so it has to be a widget from which they can be found.
// The page belongs to it, while the flow isn't owned and may be gone before the page.
QWidget* buildDataPage(BackupFlow& flow, QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* column = pageColumn(page);
    const auto& t = l10n::AppLocalizations::of(parent);
    // The flow gets the page as its context, not the window: when the page goes, toasts are
    // skipped, but an export already writing is still completed and remembered.
    QPointer<QWidget> place(page);
    QPointer<BackupFlow> backup(&flow);

    column->addWidget(pageLabel(page, PageText::secondary, t.backupDescription()));
    column->addSpacing(16);

    auto* exportButton = rowButton(
        page, t.exportBackupEllipsis(), brisquel::BqIcons::exportData, QStringLiteral("settings-data-export"),
        flowCommand(place, backup, u"falha ao exportar", &BackupFlow::exportBackup));
    auto* exportRow = actionRow(page, t.exportAction(), t.exportRowDescription(), exportButton);
    exportRow->setObjectName(QStringLiteral("settings-data-export-row"));
    column->addWidget(exportRow);
    column->addSpacing(4);
    auto* last = pageLabel(page, PageText::secondary, lastExportText(flow.lastExport(), parent));
    last->setObjectName(QStringLiteral("settings-data-last-export"));
    column->addWidget(last);
    column->addSpacing(24);

    auto* importButton = rowButton(
        page, t.importBackupEllipsis(), brisquel::BqIcons::importData, QStringLiteral("settings-data-import"),
        flowCommand(place, backup, u"falha ao importar", &BackupFlow::importFromFileDialog));
    auto* importRow = actionRow(page, t.importRowTitle(), t.importRowDescription(), importButton);
    importRow->setObjectName(QStringLiteral("settings-data-import-row"));
    column->addWidget(importRow);
    column->addStretch(1);

    // The bare widget pointers are the page and widgets made for it, and the connections below end
    // with the page, so the handler isn't called once they are gone.
    const auto refresh = [page, last, exportButton, importButton, backup] {
        if (!backup) return;
        // One flag governs both buttons: an export also disables the import, and the other way
        // round.
        exportButton->setEnabled(!backup->busy());
        importButton->setEnabled(!backup->busy());
        last->setText(lastExportText(backup->lastExport(), page));
    };
    QObject::connect(&flow, &BackupFlow::busyChanged, page,
                     runtime::guarded(runtime::area::backup, u"falha ao redesenhar", refresh));
    QObject::connect(&flow, &BackupFlow::lastExportChanged, page,
                     runtime::guarded(runtime::area::backup, u"falha ao redesenhar", refresh));
    // Brings the buttons in line at once, for a page opened while a job is already running;
    // `busyChanged` was emitted before it was connected.
    refresh();
    // Comes after the connections, because the time that was read reaches the label through
    // `lastExportChanged`.
    flow.loadLastExportTime();
    return page;
}

}  // namespace pebbla::settings
