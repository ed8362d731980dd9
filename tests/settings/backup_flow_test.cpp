/*
 * Runs the backup flow from the user's request to the stored result, and checks the status, the
 * toasts, the files on disk and the busy state after each run. One fixture wires real export,
 * preview and import objects to a test database, a fake clock, scripted dialogs and a scripted
 * identity check; a second one swaps in the real file dialogs. A flow is built from the services
 * on first use, so a test changes them before that or drops the flow afterwards. Hooks run in the
 * middle of an operation, which lets tests start a second export, delete the view or edit a note
 * at that moment.
 */
#include "settings/views/backup_flow.h"

#include "kits/brisquel/scope/bq_scope.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_theme.h"
#include "kits/varnholt/controls/vh_controls.h"
#include "kits/varnholt/overlays/vh_toasts.h"
#include "l10n/app_localizations.h"
#include "l10n/localization_scope.h"
#include "platform/preferences/preference_store.h"
#include "settings/local_auth.h"
#include "settings/private_notes_access.h"
#include "settings/settings_keys.h"
#include "tests/data/support/store_fixture.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <cerrno>

namespace {

using namespace pebbla;
using namespace pebbla::settings;

// The dialogs answer from a script and count what was asked.
class ScriptedDialogs final : public BackupDialogs {
  public:
    // An empty optional plays a user who cancels the dialog. It is the default, so a test that
    // sets no path gets a cancelled export.
    std::optional<QString> savePath;
    std::optional<QString> openPath;
    bool confirm = true;
    int saveAsked = 0;
    int confirmAsked = 0;
    // Stays empty until the message is shown, which tells "not shown" apart from "shown with 0
    // kept".
    std::optional<qint64> nothingNewKept;
    QString suggested;
    std::optional<qint64> keptShown;
    std::function<void()> duringSave;     // runs while the save dialog is "open"
    std::function<void()> duringConfirm;  // runs while "Import this backup?" is open

    // The call is counted before the hook runs, and the answer is read after it, so a hook may
    // still change savePath.
    QCoro::Task<std::optional<QString>> chooseSaveFile(QWidget*, QString suggestedName) override {
        ++saveAsked;
        suggested = suggestedName;
        if (duringSave) duringSave();
        co_return savePath;
    }
    QCoro::Task<std::optional<QString>> chooseOpenFile(QWidget*) override { co_return openPath; }
    // Records the kept count the user would see before the hook runs. An edit made by the hook
    // therefore cannot alter keptShown, but it can make the plan out of date by the time the
    // import is applied.
    QCoro::Task<bool> confirmImport(QWidget*, const ImportPlan& plan) override {
        ++confirmAsked;
        keptShown = static_cast<qint64>(plan.notesKept.size());
        if (duringConfirm) duringConfirm();
        co_return confirm;
    }
    QCoro::Task<void> showNothingNew(QWidget*, qint64 kept) override {
        nothingNewKept = kept;
        co_return;
    }
};

// Fails one call kind with an errno, as a full disk or a broken disk would.
class FailingFileSystem final : public BackupFileSystem {
  public:
    int error = ENOSPC;
    // Reports failure as the system call does, with -1 and errno, and writes no byte. Calls not
    // overridden here keep the base class's behaviour.
    ssize_t write(int, const char*, size_t) override {
        errno = error;
        return -1;
    }
};

// Holds the objects a flow needs and hands their addresses to it through services. The constructor
// body runs after the members are built, so the pointers it stores refer to finished objects.
class BackupFlowTest : public test::StoreTest {
  protected:
    BackupFlowTest() {
        // The expected toasts are compared word for word in English, so the language is fixed here
        // instead of following the machine's locale.
        l10n::LocalizationScope::install(&window, l10n::localeOfName(QStringLiteral("en")));
        window.resize(800, 600);
        window.show();
        // The working root lies inside the temporary folder, so leftovers of an export can be
        // found by partFiles and vanish with the folder.
        QDir(folder.path()).mkpath(QStringLiteral("cache"));
        services.exporter = &exporter;
        services.preview = &preview;
        services.apply = &apply;
        services.notes = &notes;
        services.access = &access;
        services.store = settingsStore;
        services.clock = &time;
        services.scheduler = &time;
        services.dialogs = &dialogs;
        services.toasts = &toasts;
        services.workingRoot = [root = folder.path() + QStringLiteral("/cache")] { return root; };
        // Stands in for the wrapper that keeps the computer awake. It counts the call, runs the
        // test's hook and then awaits the work, so the hook falls between the start of the wrapper
        // and the end of the export.
        services.keepAwake = [this](QCoro::Task<void> work) -> QCoro::Task<void> {
            ++keptAwake;
            if (beforeWork) beforeWork();
            co_await std::move(work);
        };
    }

    // Builds the flow on first use and returns the same one until flow_ is reset. A test that
    // changes services after a first call has to reset flow_ to get a flow made from the new
    // values.
    BackupFlow& flow() {
        if (!flow_) flow_ = std::make_unique<BackupFlow>(services);
        return *flow_;
    }
    QString destination(const QString& name = QStringLiteral("board")) const {
        return folder.path() + u'/' + name;
    }
    // Lists the messages in the queue's order. Tests that loop over cases dismiss the toasts
    // first, or the texts of an earlier case would still be counted.
    QStringList toastTexts() const {
        QStringList out;
        for (const auto& t : toasts.toasts()) out << t.message;
        return out;
    }
    // Looks both beside the chosen file and in the export's working folder, so a temporary file
    // left behind in either place is noticed.
    QStringList partFiles() const {
        QStringList out;
        for (const QString& dir : {folder.path(), folder.path() + QStringLiteral("/cache/pebbla_export")})
            out << QDir(dir).entryList({QStringLiteral("*.part")}, QDir::Files);
        return out;
    }
    // Turns protection on in the preferences and points services at a new access object with the
    // given answer. The scripted check is new too, so its call count starts again at 0. A flow
    // built earlier has to be reset by the caller.
    void setProtected(DevAuthOutcome outcome) {
        preferences.values.insert(keys::privacyMode, memberName(PrivacyMode::protected_));
        scripted = std::make_unique<ScriptedLocalAuth>(outcome);
        protectedAccess = std::make_unique<PrivateNotesAccess>(SettingsStore(preferences), *scripted,
                                                               ProtectionSystem::mac);
        services.access = protectedAccess.get();
    }

    // Declared first, so it is destroyed last among these members and the folder is removed after
    // the flow and its helpers are gone.
    QTemporaryDir folder;
    QWidget window;
    platform::MemoryPreferenceStore preferences;
    SettingsStore settingsStore{preferences};
    ScriptedLocalAuth auth{DevAuthOutcome::pass};
    PrivateNotesAccess access{SettingsStore(preferences), auth, ProtectionSystem::linux};
    std::unique_ptr<ScriptedLocalAuth> scripted;
    std::unique_ptr<PrivateNotesAccess> protectedAccess;
    data::TransactionRunner runner{database()};
    ExportBackup exporter{notes, tags, time};
    PreviewBackupImport preview{notes, tags, time};
    ApplyBackupImport apply{runner, notes, tags, hook, time};
    varnholt::VhToastQueue toasts{time};
    ScriptedDialogs dialogs;
    BackupFlowServices services;
    int keptAwake = 0;
    std::function<void()> beforeWork;
    // Declared last, so it is destroyed before the other members of this class, which services
    // points to.
    std::unique_ptr<BackupFlow> flow_;
};

// A task started now and awaited later, while the test plays the user's part.
template <typename T>
struct Started {
    // Filled by drive and read by finish. At most one of value and error is set, and neither means
    // anything until done is true.
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};
// Awaits the task and stores its outcome. Exceptions are kept here so that finish can rethrow them
// in the test body. The shared pointer is taken by value, so the result outlives whichever of the
// coroutine and the test lets go first.
template <typename T>
QCoro::Task<void> drive(QCoro::Task<T> task, std::shared_ptr<Started<T>> out) {
    try {
        out->value = co_await std::move(task);
    } catch (...) {
        out->error = std::current_exception();
    }
    // Set last, after the value or the error, so a test that sees done can read either of them.
    out->done = true;
}

// Spins the event loop until `done`, at most 10 s of wall-clock time (the file dialog lists folders on
// threads of its own).
template <typename F>
bool spinUntil(F done) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // Asks once more instead of reporting a timeout, so a condition met during the last round of
    // events still counts.
    return done();
}

// Skips hidden dialogs, because one that has been closed may still exist until its deferred
// deletion runs.
QFileDialog* openFileDialog() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QFileDialog*>(top); dialog && dialog->isVisible()) return dialog;
    return nullptr;
}

// The user types a name into the real dialog's file name field and presses Enter.
void answerFileDialog(QFileDialog* dialog, const QString& name) {
    // This is the object name Qt gives the name field of its own, non-native dialog. If it is not
    // found, the assertion leaves this helper but not the calling test, which then fails in finish
    // when the flow does not resume.
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(field, nullptr);
    field->setFocus();
    field->setText(name);
    QTest::keyClick(field, Qt::Key_Return);
}

// The backup through the system's own dialogs: a real QFileDialog that deletes itself once closed.
class RealDialogBackupTest : public BackupFlowTest {
  protected:
    // Replaces the scripted dialogs before any test body asks for the flow.
    RealDialogBackupTest() { services.dialogs = &system; }
    // A test that stops at a failed assertion can leave its dialog open, and the next test would
    // then take that one for its own.
    ~RealDialogBackupTest() override {
        if (QFileDialog* left = openFileDialog()) delete left;
    }

    // Starts the task without blocking, which leaves the test free to act on the dialog while the
    // flow waits for it.
    template <typename T>
    std::shared_ptr<Started<T>> start(QCoro::Task<T> task) {
        auto out = std::make_shared<Started<T>>();
        running.push_back(drive(std::move(task), out));
        return out;
    }
    // Gives null if no dialog shows up in time, so callers assert on the result before using it.
    QFileDialog* waitForDialog() {
        spinUntil([] { return openFileDialog() != nullptr; });
        return openFileDialog();
    }
    // Spins until the flow has ended, then rethrows its exception or returns its value. After a
    // timeout the expectation has already failed, and a default value is returned so that the test
    // can go on to its end.
    template <typename T>
    T finish(const std::shared_ptr<Started<T>>& started) {
        EXPECT_TRUE(spinUntil([&] { return started->done; })) << "the flow never resumed";
        if (started->error) std::rethrow_exception(started->error);
        return started->value.value_or(T{});
    }

    SystemBackupDialogs system;
    // Keeps the driving tasks for as long as the fixture lives, since start returns only the
    // shared result and not the task.
    std::vector<QCoro::Task<void>> running;
};

TEST_F(RealDialogBackupTest, ExportThroughTheSaveDialogWritesTheFile) {
    addNote(QStringLiteral("Groceries"), QStringLiteral("milk"));
    auto started = start(flow().exportBackup(&window));
    QFileDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    // The flow is busy from the time the dialog is open, not just while the file is written.
    EXPECT_TRUE(flow().busy());
    // It opens in the documents folder (else home) with the suggested name, not where the program started.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString expectedFolder = QFileInfo(documents).isDir() ? documents : QDir::homePath();
    // Canonical paths are compared because either folder may be reached through a symbolic link.
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(expectedFolder).canonicalPath());
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text(), backupFileName(time));

    answerFileDialog(dialog, destination(QStringLiteral("board.json")));
    const ExportResult result = finish(started);
    EXPECT_EQ(result.status, BackupExportStatus::saved);
    QFile file(destination(QStringLiteral("board.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Groceries"));
    EXPECT_FALSE(flow().busy());
    // The toast gives just the name of the folder and not the full path.
    EXPECT_EQ(toastTexts(),
              QStringList{QStringLiteral("Backup saved to ") + QDir(folder.path()).dirName() + u'.'});
}

TEST_F(RealDialogBackupTest, ImportThroughTheOpenDialogReachesThePreview) {
    QFile file(destination(QStringLiteral("phone.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The note carries only a uid, a title and a time. The import has to accept it without the
    // other fields and count it as one new note.
    file.write(
        R"({"app": "pebbla", "version": 1, "tags": [], "notes": [{"uid": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",)"
        R"( "title": "From the phone", "updatedAt": "2026-05-28T20:28:20.000Z"}]})");
    // Writes are buffered, so the file is closed before the flow can read it.
    file.close();
    auto started = start(flow().importFromFileDialog(&window));
    QFileDialog* dialog = waitForDialog();
    ASSERT_NE(dialog, nullptr);
    answerFileDialog(dialog, file.fileName());
    // The confirmation is the kit's own dialog in the window: its "Import" button ends the flow.
    QPointer<varnholt::VhButton> importButton;
    // The file is read and compared before the question appears, so the button is polled for.
    // Visibility and label are both checked, because the window may hold other buttons.
    ASSERT_TRUE(spinUntil([&] {
        for (auto* button : window.findChildren<varnholt::VhButton*>())
            if (button->isVisible() && button->label() == QStringLiteral("Import")) importButton = button;
        return importButton != nullptr;
    }));
    EXPECT_NE(window.findChild<QWidget*>(QStringLiteral("import-preview-summary")), nullptr);
    QTest::mouseClick(importButton, Qt::LeftButton, {}, importButton->rect().center());
    const ImportResult result = finish(started);
    EXPECT_EQ(result.status, BackupImportStatus::imported);
    EXPECT_EQ(result.notesCreated, 1);
    EXPECT_FALSE(flow().busy());
}

// Leaves the real dialogs by key, by closing and by destroying them. Each way must resume the
// waiting flow with cancelled, or it would stay busy and refuse later requests.
TEST_F(RealDialogBackupTest, EveryWayOutOfTheDialogLeavesTheFlowIdle) {
    struct Case {
        const char* name;
        bool save;
        std::function<void(QFileDialog*)> leave;
    };
    // In the last case the dialog is destroyed outright, with no answer from the user, and the
    // flow still has to notice.
    const std::vector<Case> cases = {
        {"Escape in the save dialog", true, [](QFileDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }},
        {"Escape in the open dialog", false, [](QFileDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }},
        {"the save dialog closed", true, [](QFileDialog* d) { d->close(); }},
        {"the open dialog's window gone", false, [](QFileDialog* d) { delete d; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<bool> busyChanges;
        auto connection = QObject::connect(&flow(), &BackupFlow::busyChanged,
                                           [&](bool busy) { busyChanges.push_back(busy); });
        if (c.save) {
            auto started = start(flow().exportBackup(&window));
            QFileDialog* dialog = waitForDialog();
            ASSERT_NE(dialog, nullptr);
            c.leave(dialog);
            EXPECT_EQ(finish(started).status, BackupExportStatus::cancelled);
        } else {
            auto started = start(flow().importFromFileDialog(&window));
            QFileDialog* dialog = waitForDialog();
            ASSERT_NE(dialog, nullptr);
            c.leave(dialog);
            EXPECT_EQ(finish(started).status, BackupImportStatus::cancelled);
        }
        // The same flow serves all the cases, while busyChanges lives for one round. Without this
        // the next round would write into a vector that no longer exists.
        QObject::disconnect(connection);
        EXPECT_FALSE(flow().busy());
        // Exactly one change each way: a repeated signal would fail here as well as a missing one.
        EXPECT_EQ(busyChanges, (std::vector<bool>{true, false}));
        EXPECT_TRUE(toastTexts().isEmpty());
        // The closed dialog disappears on a later turn of the event loop. Waiting for that keeps
        // the next round from finding the old dialog.
        EXPECT_TRUE(spinUntil([] { return openFileDialog() == nullptr; }));
    }
}

// Sends each bad file through the dialog and then as a drop, and expects the same status and the
// same single toast from both.
TEST_F(RealDialogBackupTest, APickedFileThatIsNoBackupIsToldLikeADroppedOne) {
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const std::vector<Case> cases = {
        {"not UTF-8", "{\"app\": \"caf\xE9\"}"}, {"not JSON", "hello"}, {"another shape", "[1, 2]"}};
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        toasts.dismissAll();
        // The counter gives each case a file of its own: bad0.json, bad1.json, bad2.json.
        QFile bad(destination(QStringLiteral("bad%1.json").arg(index++)));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write(c.bytes);
        bad.close();
        auto picked = start(flow().importFromFileDialog(&window));
        QFileDialog* dialog = waitForDialog();
        ASSERT_NE(dialog, nullptr);
        answerFileDialog(dialog, bad.fileName());
        EXPECT_EQ(finish(picked).status, BackupImportStatus::invalid);
        // Copied before the queue is emptied, so the toasts of the two routes can be compared
        // afterwards.
        const QStringList pickedToasts = toastTexts();
        toasts.dismissAll();
        const ImportResult dropped =
            test::runTask(flow().importDroppedFiles(&window, {{bad.fileName(), false}}));
        EXPECT_EQ(dropped.status, BackupImportStatus::invalid);
        EXPECT_EQ(pickedToasts, toastTexts());
        EXPECT_EQ(pickedToasts,
                  QStringList{QStringLiteral("This file isn't a Pebbla backup. Nothing was imported.")});
        EXPECT_FALSE(flow().busy());
    }
}

// Follows one successful export through everything it leaves behind: the file with its added
// ending, its permissions, the stored time, one toast and one pair of busy changes.
TEST_F(BackupFlowTest, SavedExportWritesTheFileTheSettingAndOneToast) {
    addNote(QStringLiteral("Groceries"), QStringLiteral("milk"));
    dialogs.savePath = destination(QStringLiteral("board"));  // the ".json" is added
    std::vector<bool> busyChanges;
    QObject::connect(&flow(), &BackupFlow::busyChanged, [&](bool busy) { busyChanges.push_back(busy); });

    const ExportResult result = test::runTask(flow().exportBackup(&window));

    EXPECT_EQ(result.status, BackupExportStatus::saved);
    EXPECT_EQ(result.path, destination(QStringLiteral("board.json")));
    QFile file(destination(QStringLiteral("board.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("Groceries"));
    // Masking with the read bits of group and others must leave nothing: a backup holds the text
    // of the notes, so other accounts must not be able to read it.
    EXPECT_EQ(file.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    EXPECT_TRUE(partFiles().isEmpty());
    EXPECT_EQ(dialogs.suggested, backupFileName(time));
    EXPECT_EQ(auth.calls(), 0);  // no private notes: no prompt
    EXPECT_EQ(keptAwake, 1);
    // The stored time comes from the fake clock, which is why a fixed date can be expected.
    EXPECT_TRUE(
        preferences.values.value(keys::lastExportAt).startsWith(QStringLiteral("2026-06-01T12:00:00")));
    ASSERT_TRUE(flow().lastExport());
    EXPECT_EQ(toastTexts(),
              QStringList{QStringLiteral("Backup saved to ") + QDir(folder.path()).dirName() + u'.'});
    EXPECT_EQ(toasts.toasts().front().actionLabel, QStringLiteral("Show in folder"));
    EXPECT_EQ(busyChanges, (std::vector<bool>{true, false}));
}

TEST_F(BackupFlowTest, OutcomesWithoutAFile) {
    struct Case {
        const char* name;
        std::optional<QString> path;
        int writeError;  // 0: the real file system
        BackupExportStatus status;
        QStringList toastTexts;
    };
    // ENOSPC has a status and a message of its own, while EIO falls under the general failure. A
    // cancelled dialog is the user's own choice and shows no toast.
    const std::vector<Case> cases = {
        {"dialog cancelled", std::nullopt, 0, BackupExportStatus::cancelled, {}},
        {"full disk",
         QStringLiteral("x.json"),
         ENOSPC,
         BackupExportStatus::noSpace,
         {QStringLiteral("There's no space on the disk for the backup. Nothing was saved.")}},
        {"broken disk",
         QStringLiteral("x.json"),
         EIO,
         BackupExportStatus::failed,
         {QStringLiteral("Couldn't save the backup. Nothing was saved.")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        toasts.dismissAll();
        FailingFileSystem failing;
        failing.error = c.writeError;
        services.fileSystem = c.writeError ? &failing : nullptr;
        // Drops the flow of the previous round so that the next call builds one with this round's
        // file system.
        flow_.reset();
        dialogs.savePath = c.path ? std::optional(destination(*c.path)) : std::nullopt;
        const ExportResult result = test::runTask(flow().exportBackup(&window));
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(toastTexts(), c.toastTexts);
        EXPECT_FALSE(QFile::exists(destination(QStringLiteral("x.json"))));
        EXPECT_TRUE(partFiles().isEmpty());
        // The time of the last backup must stay unset, or the user would be told of a backup that
        // does not exist.
        EXPECT_FALSE(preferences.values.contains(keys::lastExportAt));
        EXPECT_FALSE(flow().busy());
    }
}

TEST_F(BackupFlowTest, ASecondExportWhileOneRunsAnswersBusySilently) {
    std::optional<ExportResult> second;
    // Runs while the first export waits inside its dialog. The second is refused before it reaches
    // a dialog, so this hook is not entered again and saveAsked stays at 1. With no path scripted,
    // the first export then ends as cancelled.
    dialogs.duringSave = [&] { second = test::runTask(flow().exportBackup(&window)); };
    const ExportResult first = test::runTask(flow().exportBackup(&window));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status, BackupExportStatus::busy);
    EXPECT_EQ(first.status, BackupExportStatus::cancelled);
    EXPECT_EQ(dialogs.saveAsked, 1);
    EXPECT_TRUE(toastTexts().isEmpty());
}

TEST_F(BackupFlowTest, APrivateNoteInTheTrashIsAskedFor) {
    const qint64 id = addNote(QStringLiteral("secret"), QString(), false, true);
    // Moves the note to the trash directly in the database. The export must still count it as
    // private and ask, since otherwise it would leave the app without a check.
    onDatabase([&, now = time.nowSeconds()](data::Connection& c) {
        notes.setNoteTrashedAt(c, id, now);
        return 0;
    });
    setProtected(DevAuthOutcome::notConfigured);
    const ExportResult refused = test::runTask(flow().exportBackup(&window));
    EXPECT_EQ(refused.status, BackupExportStatus::notConfigured);
    EXPECT_EQ(scripted->calls(), 1);
    // Identity is checked before the save dialog opens, so a refused user is not asked for a file
    // name first.
    EXPECT_EQ(dialogs.saveAsked, 0);
    EXPECT_EQ(toastTexts(),
              QStringList{QStringLiteral(
                  "This computer has no way to confirm it's you. The backup wasn't exported.")});

    setProtected(DevAuthOutcome::pass);
    // The flow used above was made with the refusing access object, so a new one is needed to pick
    // up the passing one.
    flow_.reset();
    dialogs.savePath = destination(QStringLiteral("p.json"));
    EXPECT_EQ(test::runTask(flow().exportBackup(&window)).status, BackupExportStatus::saved);
    // One prompt is enough for a whole export. The count is 1 and not 2 because setProtected made
    // a new scripted check.
    EXPECT_EQ(scripted->calls(), 1);
}

TEST_F(BackupFlowTest, AViewClosedDuringTheExportStillRecordsTheSavedBackup) {
    auto* view = new QWidget(&window);
    dialogs.savePath = destination(QStringLiteral("late.json"));
    // Destroys the view after the user has chosen the file but before the work has been awaited.
    // The flow must not touch the view after this point.
    beforeWork = [view] { delete view; };
    const ExportResult result = test::runTask(flow().exportBackup(view));
    EXPECT_EQ(result.status, BackupExportStatus::saved);
    EXPECT_EQ(result.path, destination(QStringLiteral("late.json")));
    EXPECT_TRUE(QFile::exists(destination(QStringLiteral("late.json"))));
    // The backup exists whether or not its view does, so the time is still recorded. Only the
    // toast is dropped.
    EXPECT_TRUE(preferences.values.contains(keys::lastExportAt));
    EXPECT_TRUE(flow().lastExport());
    EXPECT_TRUE(toastTexts().isEmpty());
}

TEST_F(BackupFlowTest, DropsAreCheckedBeforeAnythingIsRead) {
    QFile bad(destination(QStringLiteral("latin1.json")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("{\"app\": \"caf\xE9\"}");
    bad.close();
    // Serves two cases: once marked as a folder and once not.
    QDir(folder.path()).mkdir(QStringLiteral("folder.json"));
    struct Case {
        const char* name;
        std::vector<varnholt::VhDroppedFile> items;
        BackupImportStatus status;
        QStringList toastTexts;
    };
    const QString only = QStringLiteral("Only a Pebbla backup (.json) can be dropped here. Nothing changed.");
    // The flag in each item says whether it is a folder. Marked so, folder.json is turned down as
    // not JSON; unmarked, it gets as far as the reader and fails there. In the case with two items
    // b.json does not exist, so reading it instead of the first would give "Couldn't read the
    // file". The notice about the first .json precedes the toast with the outcome.
    const std::vector<Case> cases = {
        {"nothing", {}, BackupImportStatus::cancelled, {}},
        {"no json", {{destination(QStringLiteral("a.txt")), false}}, BackupImportStatus::notJson, {only}},
        {"a folder named .json",
         {{destination(QStringLiteral("folder.json")), true}},
         BackupImportStatus::notJson,
         {only}},
        {"not UTF-8, with a second item",
         {{destination(QStringLiteral("latin1.json")), false},
          {destination(QStringLiteral("b.json")), false}},
         BackupImportStatus::invalid,
         {QStringLiteral("Only the first .json was read."),
          QStringLiteral("This file isn't a Pebbla backup. Nothing was imported.")}},
        {"missing",
         {{destination(QStringLiteral("gone.json")), false}},
         BackupImportStatus::failed,
         {QStringLiteral("Couldn't read the file. Nothing was imported.")}},
        {"a folder not marked as one",
         {{destination(QStringLiteral("folder.json")), false}},
         BackupImportStatus::failed,
         {QStringLiteral("Couldn't read the file. Nothing was imported.")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        toasts.dismissAll();
        const ImportResult result = test::runTask(flow().importDroppedFiles(&window, c.items));
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(toastTexts(), c.toastTexts);
        EXPECT_FALSE(flow().busy());
    }
}

TEST_F(BackupFlowTest, AFileAboveTheCapIsRefusedWithItsOwnMessage) {
    QFile big(destination(QStringLiteral("big.json")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(QByteArray(2048, ' '));
    big.close();
    // Lowered to 1024 so that a file of 2048 bytes is enough to exceed it. This is set before the
    // first call of flow(), so the flow is built with it.
    services.maxFileBytes = 1024;
    dialogs.openPath = big.fileName();
    const ImportResult result = test::runTask(flow().importFromFileDialog(&window));
    // The spaces are no valid backup either, so failed instead of invalid shows that the size was
    // judged before the content.
    EXPECT_EQ(result.status, BackupImportStatus::failed);
    EXPECT_EQ(
        toastTexts(),
        QStringList{QStringLiteral("This file is too large to be a Pebbla backup. Nothing was imported.")});
}

TEST_F(BackupFlowTest, ImportAsksThenAddsAndTheSameFileIsNothingNew) {
    addNote(QStringLiteral("kept"));
    // A real export serves as the other device's file, so its copy of the note matches the stored
    // one and must count as kept.
    const QByteArray kept = test::runTask(exporter.call()).bytes;
    // Another device's board: the stored note and one more.
    QByteArray other = kept;
    const QByteArray extra =
        R"({"uid": "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "title": "From the phone", "content": "", "color": "yellow",)"
        R"( "pinned": false, "private": false, "tags": [], "createdAt": "2026-05-28T20:26:40.000Z",)"
        R"( "updatedAt": "2026-05-28T20:28:20.000Z", "trashedAt": null}, )";
    // The searched text is 10 characters long, so adding 11 lands one character past the bracket,
    // after the white space that follows it. The extra note ends with a comma and so becomes the
    // first entry, ahead of the exported one.
    other.insert(other.indexOf("\"notes\": [") + 11, extra);

    dialogs.confirm = false;
    EXPECT_EQ(test::runTask(flow().importText(&window, other)).status, BackupImportStatus::cancelled);
    EXPECT_EQ(dialogs.confirmAsked, 1);
    EXPECT_EQ(dialogs.keptShown, 1);
    // Saying no to the question must leave the database as it was, with its single note.
    EXPECT_EQ(test::runTask(notes.listNotesWithTags()).size(), 1u);

    dialogs.confirm = true;
    const ImportResult imported = test::runTask(flow().importText(&window, other));
    EXPECT_EQ(imported.status, BackupImportStatus::imported);
    EXPECT_EQ(imported.notesCreated, 1);
    EXPECT_EQ(imported.notesUpdated, 0);
    EXPECT_EQ(imported.notesKept, 1);
    EXPECT_EQ(test::runTask(notes.listNotesWithTags()).size(), 2u);
    EXPECT_EQ(toastTexts(), QStringList{QStringLiteral("Import complete: 1 new, 0 updated.")});

    const ImportResult again = test::runTask(flow().importText(&window, other));
    // Both notes are now stored, so the plan has nothing to create or update. The flow shows the
    // other message instead of the question, and confirmAsked stays at 2 from the two earlier
    // runs.
    EXPECT_EQ(again.status, BackupImportStatus::nothingNew);
    EXPECT_EQ(again.notesKept, 2);
    EXPECT_EQ(dialogs.nothingNewKept, 2);
    EXPECT_EQ(dialogs.confirmAsked, 2);
}

// The note is typed into while the question is open: the older copy of the backup does not replace it, and
// the summary says nothing was updated.
TEST_F(BackupFlowTest, ANoteEditedWhileTheQuestionIsOpenKeepsItsNewerText) {
    const qint64 id = addNote(QStringLiteral("Shopping"), QStringLiteral("from the backup"));
    const QByteArray backup = test::runTask(exporter.call()).bytes;
    // Makes the stored copy a minute older than the backup, so that the plan lists the note as an
    // update. If the backup has time T, the note now has T - 60.
    onDatabase([&](data::Connection& c) {
        c.run("UPDATE note_model SET updated_at = updated_at - 60, content = 'older' WHERE id = ?", id);
        return 0;
    });
    // While the question is open the note moves to now + 30, which is later than the backup's time
    // T. The plan still calls it an update, so the times have to be compared again when the import
    // is applied.
    dialogs.duringConfirm = [&] {
        onDatabase([&, now = time.nowSeconds()](data::Connection& c) {
            c.run("UPDATE note_model SET updated_at = ?, content = 'typed just now' WHERE id = ?", now + 30,
                  id);
            return 0;
        });
    };
    const ImportResult result = test::runTask(flow().importText(&window, backup));
    // The user agreed and the import ran, so it counts as imported even though the counts are 0
    // and 0.
    EXPECT_EQ(result.status, BackupImportStatus::imported);
    EXPECT_EQ(result.notesUpdated, 0);
    EXPECT_EQ(test::runTask(notes.listNotesWithTags()).front().note.content,
              QStringLiteral("typed just now"));
    EXPECT_EQ(toastTexts(), QStringList{QStringLiteral("Import complete: 0 new, 0 updated.")});
}

TEST_F(BackupFlowTest, RejectedFilesAreToldByKind) {
    struct Case {
        QByteArray text;
        BackupImportStatus status;
        QString toast;
    };
    // The version is only a reason to refuse when the app name matches; the second text has a
    // known version but another app. The third is JSON cut short, which counts as no backup at
    // all.
    const std::vector<Case> cases = {
        {R"({"app": "pebbla", "version": 2})", BackupImportStatus::newerVersion,
         QStringLiteral("This backup came from a newer version of Pebbla. Update Pebbla to import it.")},
        {R"({"app": "other", "version": 1})", BackupImportStatus::otherApp,
         QStringLiteral("This backup is from another app. Nothing was imported.")},
        {"[1, 2", BackupImportStatus::invalid,
         QStringLiteral("This file isn't a Pebbla backup. Nothing was imported.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        toasts.dismissAll();
        EXPECT_EQ(test::runTask(flow().importText(&window, c.text)).status, c.status);
        EXPECT_EQ(toastTexts(), QStringList{c.toast});
    }
    // All of these are refused before the user is asked anything.
    EXPECT_EQ(dialogs.confirmAsked, 0);
}

TEST_F(BackupFlowTest, DataPageFollowsBusyAndTheLastExport) {
    auto* page = buildDataPage(flow(), &window);
    auto* last = page->findChild<QLabel*>(QStringLiteral("settings-data-last-export"));
    auto* exportButton = page->findChild<varnholt::VhButton*>(QStringLiteral("settings-data-export"));
    ASSERT_TRUE(last && exportButton);
    EXPECT_EQ(last->text(), QStringLiteral("No backup from this computer yet."));
    dialogs.savePath = destination(QStringLiteral("d.json"));
    // Starts as true, so the check below also fails if the hook is never run.
    bool enabledDuring = true;
    // Samples the button in the middle of the export, because runTask returns only once the export
    // is over and the button is enabled again.
    beforeWork = [&] { enabledDuring = exportButton->isEnabled(); };
    test::runTask(flow().exportBackup(page));
    EXPECT_FALSE(enabledDuring);
    EXPECT_TRUE(exportButton->isEnabled());
    // The label was looked up before the export, so its new text shows that the page updates
    // itself without being rebuilt.
    EXPECT_TRUE(last->text().startsWith(QStringLiteral("Last backup from this computer: ")));
    EXPECT_TRUE(last->text().contains(QStringLiteral("2026")));
}

// The data section and the import preview in each look and in the long and the CJK languages.
TEST_F(BackupFlowTest, PicturesOfTheDataPageAndThePreview) {
    struct Shot {
        const char* language;
        int look;  // 0 light, 1 dark, 2 high contrast
        const char* name;
    };
    const Shot shots[] = {{"en", 0, "en-light"},
                          {"en", 1, "en-dark"},
                          {"en", 2, "en-hc"},
                          {"de", 0, "de-light"},
                          {"ja", 1, "ja-dark"}};
    // The entries are default ones, since the pictures need no more than their numbers: 12 and 2
    // to create, 1 to update, 3 kept.
    ImportPlan plan;
    plan.notesToCreate.resize(12);
    plan.notesToUpdate.resize(1);
    plan.notesKept.resize(3);
    plan.tagsToCreate.resize(2);
    // Set before the first call of flow(), so the page shows a last backup instead of the text for
    // none.
    preferences.values.insert(keys::lastExportAt, QStringLiteral("2026-05-28T20:33:20.123Z"));
    for (const auto& shot : shots) {
        SCOPED_TRACE(shot.name);
        // A new frame for each picture, so that the language and theme of one do not carry over
        // into the next.
        QWidget frame;
        l10n::LocalizationScope::install(&frame, l10n::localeOfName(QString::fromLatin1(shot.language)));
        using brisquel::BqFontFamily;
        using brisquel::BqPalette;
        const brisquel::BqTheme theme =
            shot.look == 2
                ? brisquel::ThemeBuilder::buildHighContrastTheme(BqFontFamily::notoSans)
                : brisquel::ThemeBuilder::buildTheme(
                      shot.look == 0 ? brisquel::BqBrightness::light : brisquel::BqBrightness::dark,
                      BqFontFamily::notoSans,
                      shot.look == 0 ? BqPalette::builtInLight() : BqPalette::builtInDark());
        // The scope is set up before the page and the preview are built, so they are created with
        // the right look from the start.
        brisquel::BqScopeProvider::on(&frame).setTheme(theme);
        brisquel::BqScopeProvider::on(&frame).setMedia(brisquel::BqMediaFlags{shot.look == 2, true});
        frame.setPalette(theme.qtPalette());
        frame.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&frame);
        column->setContentsMargins(24, 24, 24, 24);
        column->addWidget(buildDataPage(flow(), &frame));
        column->addSpacing(24);
        // The preview is built directly from the plan and needs no import to be running.
        column->addWidget(buildImportPreview(plan, l10n::AppLocalizations::of(&frame), &frame));
        frame.resize(600, 520);
        frame.show();
        // Lets the pending layout and paint events run before the frame is grabbed.
        QApplication::processEvents();
        const QString folder = QStringLiteral(PEBBLA_TEST_PICTURES);
        QDir().mkpath(folder);
        // Checks only that the picture could be saved. Nothing compares it with an earlier one, so
        // a change in the look has to be judged by eye.
        EXPECT_TRUE(frame.grab().save(folder + QStringLiteral("/backup-data-") +
                                      QString::fromLatin1(shot.name) + QStringLiteral(".png")));
    }
}

}  // namespace
