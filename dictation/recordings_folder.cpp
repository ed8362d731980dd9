/*
 * Keeps recordings in one private folder and deletes only files that match its own naming.
 * prepareRecordingsFolder() judges the folder itself, isOwnRecording() judges a path by its text
 * alone, and deleteOwnRecording() adds a look at the disk; the purge chains all three. Names from
 * recordingFileName() have to match the pattern in isOwnRecording(), or the purge would leave
 * those files behind.
 */
#include "dictation/recordings_folder.h"

#include "platform/runtime/log.h"
#include "platform/runtime/log_areas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace pebbla::dictation {

QString runtimeTemporaryFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

QString prepareRecordingsFolder(const QString& parent) {
    if (parent.isEmpty()) throw RecordingsFolderRefused(QStringLiteral("noParent"));
    if (!QDir().mkpath(parent)) throw RecordingsFolderRefused(QStringLiteral("parentNotMade"));
    const QString folder = parent + QLatin1Char('/') + kRecordingsFolderName;
    const QByteArray native = QFile::encodeName(folder);
    struct stat info {};
    // lstat describes a link itself, not its target, so a link reaches the symlink check below
    // instead of passing as a folder.
    if (::lstat(native.constData(), &info) != 0) {
        if (errno != ENOENT) throw RecordingsFolderRefused(QStringLiteral("unreadable"));
        // Another process may make it in between: the lstat below judges whatever is there then.
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
            throw RecordingsFolderRefused(QStringLiteral("notMade"));
        if (::lstat(native.constData(), &info) != 0)
            throw RecordingsFolderRefused(QStringLiteral("unreadable"));
    }
    if (S_ISLNK(info.st_mode)) throw RecordingsFolderRefused(QStringLiteral("symlink"));
    if (!S_ISDIR(info.st_mode)) throw RecordingsFolderRefused(QStringLiteral("notAFolder"));
    if (info.st_uid != ::geteuid()) throw RecordingsFolderRefused(QStringLiteral("foreignOwner"));
    // The owner is settled before the mode is changed. A folder at 0755 is set to 0700; the 07777
    // mask makes a stray sticky or setgid bit count as a difference too.
    if ((info.st_mode & 07777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        throw RecordingsFolderRefused(QStringLiteral("notPrivate"));
    return folder;
}

bool isOwnRecording(QStringView path) {
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    // Unlike $, \z does not accept a trailing line break. The name stt_12.m4a matches, while
    // stt_.m4a and stt_12.m4a.bak do not.
    static const QRegularExpression ownName(QStringLiteral("\\Astt_\\d+\\.m4a\\z"));
    const QStringList parts = path.toString().split(separators);
    if (parts.size() < 2) return false;
    if (parts.at(parts.size() - 2) != kRecordingsFolderName) return false;
    return ownName.match(parts.last()).hasMatch();
}

QString recordingFileName(qint64 nowMs) {
    return QStringLiteral("stt_") + QString::number(nowMs) + QStringLiteral(".m4a");
}

bool deleteOwnRecording(const QString& path) {
    if (!isOwnRecording(path)) return false;
    const QFileInfo info(path);
    // A link in the folder's place is never followed: only a plain file of that name goes.
    if (info.isSymLink() || !info.isFile()) return false;
    return QFile::remove(path);
}

int purgeDictationRecordings(const TemporaryFolderSource& temporaryFolder) {
    try {
        // A missing source gives an empty parent, which is refused as noParent, logged and
        // answered with 0.
        const QString folder = prepareRecordingsFolder(temporaryFolder ? temporaryFolder() : QString());
        int removed = 0;
        const QDir dir(folder);
        // entryInfoList() returns a finished list, so deleting files inside the loop does not
        // disturb it.
        for (const QFileInfo& entry : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
            if (deleteOwnRecording(entry.filePath())) ++removed;
        }
        return removed;
    } catch (const std::exception& error) {
        runtime::logFailure(runtime::area::ditado, u"a pasta não foi limpa", runtime::errorKindName(error));
        return 0;
    } catch (...) {
        runtime::logFailure(runtime::area::ditado, u"a pasta não foi limpa",
                            runtime::errorKindName(std::current_exception()));
        return 0;
    }
}

}  // namespace pebbla::dictation
