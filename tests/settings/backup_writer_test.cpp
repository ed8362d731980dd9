/*
 * Drives writeBackupFile() on real folders below the TempXdg paths, through a file system that
 * makes the real calls but can fail a chosen one. The fixture holds the working root, the
 * destination, the bytes to save and that file system. Its tests prepare the disk, call write()
 * and then read the disk itself, so a wrong answer and a damaged file both show. Two places matter
 * throughout: the "pebbla_export" folder below the root, where the writer starts, and the
 * destination's own folder, where it falls back.
 */
#include "settings/backup_file_writer.h"

#include "tests/support/temp_xdg.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

using namespace pebbla;
using namespace pebbla::settings;
using test::TempXdg;

// The real calls, with one chosen call made to fail with a chosen errno.
class FaultyFileSystem : public BackupFileSystem {
  public:
    // The two working-folder kinds fail only paths that contain "pebbla_export", so the fallback
    // beside the destination can still succeed. The "Anywhere" kinds fail both attempts.
    enum class Call { none, writeInWorkingFolder, writeAnywhere, renameFromWorkingFolder, renameAnywhere };
    Call failing = Call::none;
    // Becomes errno when the chosen call fails. The writer's answer depends on it: ENOSPC and
    // EDQUOT give noSpace, EIO gives failed.
    int code = 0;
    // Counts attempts, failed ones too, so 0 proves that no rename was even tried.
    int renames = 0;

    // write() gets only a descriptor, so the path is remembered here. The system reuses closed
    // numbers, and the newer path then replaces the older one.
    int open(const char* path, int flags, mode_t mode) override {
        const int fd = BackupFileSystem::open(path, flags, mode);
        if (fd >= 0) lastOpened_[fd] = path;
        return fd;
    }
    ssize_t write(int fd, const char* data, size_t size) override {
        const bool working = lastOpened_[fd].contains("pebbla_export");
        if (failing == Call::writeAnywhere || (failing == Call::writeInWorkingFolder && working)) {
            // Half of the bytes land first, as when a disk fills up during the write.
            if (size > 1 && !halfWritten_) {
                // Set once per object, not per file. If the writer passes all 200000 bytes at
                // once, 100000 land and its next call fails; a fallback file then fails at its
                // first write.
                halfWritten_ = true;
                return BackupFileSystem::write(fd, data, size / 2);
            }
            errno = code;
            return -1;
        }
        return BackupFileSystem::write(fd, data, size);
    }
    int rename(const char* from, const char* to) override {
        ++renames;
        // Only the source path counts: a rename that starts beside the destination passes as "not
        // working".
        const bool working = std::strstr(from, "pebbla_export") != nullptr;
        if (failing == Call::renameAnywhere || (failing == Call::renameFromWorkingFolder && working)) {
            errno = code;
            return -1;
        }
        return BackupFileSystem::rename(from, to);
    }

  private:
    std::map<int, QByteArray> lastOpened_;
    bool halfWritten_ = false;
};

class BackupWriterTest : public testing::Test {
  protected:
    const TempXdg& xdg = TempXdg::current();
    QString root = xdg.cacheHome() + QStringLiteral("/Pebbla");
    QString destFolder = xdg.dataHome() + QStringLiteral("/Backups");
    QString destination = destFolder + QStringLiteral("/pebbla-backup-2026-12-31.json");
    // Differs from "old backup" in length and in its first byte, so a half-replaced destination
    // equals neither.
    QByteArray bytes = QByteArray(200000, 'x');
    FaultyFileSystem fs;

    // Opening with WriteOnly truncates, so this also restores the old content after a run that
    // replaced it. A failed ASSERT_TRUE leaves just this helper; the calling test goes on.
    void plantOldDestination() {
        QDir().mkpath(destFolder);
        QFile file(destination);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old backup");
    }
    QByteArray destinationBytes() const {
        QFile file(destination);
        // The marker equals neither the old nor the new content, so a vanished destination fails
        // both comparisons.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Every ".part" file under the working folder and next to the destination.
    QStringList partFiles() const {
        QStringList found;
        for (const QString& dir : {root + QStringLiteral("/pebbla_export"), destFolder}) {
            // Without QDir::Hidden, names that begin with a dot would be skipped. A folder that
            // doesn't exist gives an empty list.
            for (const QString& name :
                 QDir(dir).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden))
                found << name;
        }
        return found;
    }
    BackupWriteResult write(const std::function<bool()>& cancelled = [] { return false; }) {
        return writeBackupFile(root, bytes, cancelled, destination, fs);
    }
};

TEST_F(BackupWriterTest, SavesWholeFileWithPrivateModes) {
    plantOldDestination();
    EXPECT_EQ(write(), BackupWriteResult::saved);
    EXPECT_EQ(destinationBytes(), bytes);
    EXPECT_TRUE(partFiles().isEmpty());
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(destination).constData(), &info), 0);
    // st_mode also carries the file type, so the mask keeps just the permission bits.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(QFile::encodeName(root + QStringLiteral("/pebbla_export")).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// Each injected failure: what the answer is, and that the destination is either the old file or the new
// one whole, never a part, with no ".part" left behind.
TEST_F(BackupWriterTest, InjectedFailuresLeaveDestinationWholeOrUntouched) {
    struct Case {
        const char* name;
        FaultyFileSystem::Call call;
        int code;
        BackupWriteResult expected;
        // True where the destination must hold the new bytes, false where the old backup must
        // still be there.
        bool replaced;
    };
    // EXDEV is what rename() reports between two file systems. When it hits just the working
    // folder, the second file lies next to the destination and its rename works; when it hits both
    // renames, the answer is failed.
    const Case cases[] = {
        {"no space in the working folder: the fallback next to the file saves",
         FaultyFileSystem::Call::writeInWorkingFolder, ENOSPC, BackupWriteResult::saved, true},
        {"no space anywhere", FaultyFileSystem::Call::writeAnywhere, ENOSPC, BackupWriteResult::noSpace,
         false},
        {"quota counts as no space", FaultyFileSystem::Call::writeAnywhere, EDQUOT,
         BackupWriteResult::noSpace, false},
        {"input/output error", FaultyFileSystem::Call::writeAnywhere, EIO, BackupWriteResult::failed, false},
        {"another volume: the fallback saves", FaultyFileSystem::Call::renameFromWorkingFolder, EXDEV,
         BackupWriteResult::saved, true},
        {"no rename works", FaultyFileSystem::Call::renameAnywhere, EXDEV, BackupWriteResult::failed, false},
        {"no rename works, permission", FaultyFileSystem::Call::renameAnywhere, EACCES,
         BackupWriteResult::failed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object also clears the half-written flag. Otherwise only the first write case
        // would leave a partial file to clean up.
        fs = FaultyFileSystem();
        fs.failing = c.call;
        fs.code = c.code;
        plantOldDestination();
        EXPECT_EQ(write(), c.expected);
        EXPECT_EQ(destinationBytes(), c.replaced ? bytes : QByteArray("old backup"));
        EXPECT_TRUE(partFiles().isEmpty()) << partFiles().join(u' ').toStdString();
    }
}

TEST_F(BackupWriterTest, CancelAfterWriteLeavesDestinationUntouched) {
    plantOldDestination();
    // The first question is already answered with true, and no rename was counted, so the writer
    // has to ask before it touches the destination.
    EXPECT_EQ(write([] { return true; }), BackupWriteResult::cancelled);
    EXPECT_EQ(destinationBytes(), QByteArray("old backup"));
    EXPECT_TRUE(partFiles().isEmpty());
    EXPECT_EQ(fs.renames, 0);

    // Cancelled while the fallback ran: still nothing at the destination.
    fs.failing = FaultyFileSystem::Call::renameFromWorkingFolder;
    fs.code = EXDEV;
    int asked = 0;
    // The first question gets 1 == 2, so the working file goes on to its rename, which fails with
    // EXDEV. The second gets 2 == 2 and stops the fallback before it replaces anything.
    EXPECT_EQ(write([&] { return ++asked == 2; }), BackupWriteResult::cancelled);
    EXPECT_EQ(destinationBytes(), QByteArray("old backup"));
    EXPECT_TRUE(partFiles().isEmpty());
}

TEST_F(BackupWriterTest, LeftoversOfACrashedExportAreCleared) {
    // A crash between the write and the rename leaves a ".part" behind and the old destination.
    const QString dir = root + QStringLiteral("/pebbla_export");
    QDir().mkpath(dir);
    ::chmod(QFile::encodeName(dir).constData(), 0700);
    // Only the ".part" file may go. The other name shows that clearing doesn't empty the whole
    // folder.
    for (const char* name : {"/0123.part", "/keep.txt"}) {
        QFile file(dir + QString::fromLatin1(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("half");
    }
    plantOldDestination();
    EXPECT_EQ(write(), BackupWriteResult::saved);
    EXPECT_TRUE(partFiles().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(dir + QStringLiteral("/keep.txt")));
    EXPECT_EQ(destinationBytes(), bytes);
}

TEST_F(BackupWriterTest, PlantedSymlinkWorkingFolderIsRefused) {
    const QString elsewhere = xdg.dataHome() + QStringLiteral("/attacker");
    QDir().mkpath(elsewhere);
    QDir().mkpath(root);
    // symlink() fails if the name exists, so no working folder may be there yet.
    ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(),
                        QFile::encodeName(root + QStringLiteral("/pebbla_export")).constData()),
              0);
    plantOldDestination();
    // Unlike a full disk or another volume, a linked working folder doesn't lead to the fallback:
    // the export stops.
    EXPECT_EQ(write(), BackupWriteResult::failed);
    EXPECT_EQ(destinationBytes(), QByteArray("old backup"));
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
}

TEST_F(BackupWriterTest, OpenWorkingFolderIsClosedToOthers) {
    const QString dir = root + QStringLiteral("/pebbla_export");
    // The mode mkpath() gives depends on the umask, so the chmod after it forces 0777. The writer
    // is expected to tighten such a folder and go on, not to refuse it.
    QDir().mkpath(dir);
    ::chmod(QFile::encodeName(dir).constData(), 0777);
    EXPECT_EQ(write(), BackupWriteResult::saved);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(dir).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

// The fixture spells out the same path as its root; this ties the two together.
TEST(BackupWorkingRoot, LivesInTheUserCacheFolder) {
    const TempXdg& xdg = TempXdg::current();
    EXPECT_EQ(backupWorkingRoot(), xdg.cacheHome() + QStringLiteral("/Pebbla"));
}

}  // namespace
