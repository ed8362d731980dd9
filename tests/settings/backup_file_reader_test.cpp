#include "settings/backup_file_reader.h"

#include "tests/support/fake_time.h"
#include "tests/support/temp_xdg.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <sys/stat.h>

namespace {

using namespace pebbla;
using namespace pebbla::settings;

QString place(const char* name) {
    return test::TempXdg::current().dataHome() + u'/' + QString::fromLatin1(name);
}

QString fileWith(const char* name, const QByteArray& bytes) {
    QDir().mkpath(test::TempXdg::current().dataHome());
    QFile file(place(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return file.fileName();
}

TEST(BackupFileReader, Cases) {
    struct Case {
        const char* name;
        QByteArray bytes;
        qint64 limit;
        BackupReadError error;
        QByteArray read;
    };
    const Case cases[] = {
        {"plain.json", "{\"app\": \"pebbla\"}", 1000, BackupReadError::none, "{\"app\": \"pebbla\"}"},
        {"bom.json", "\xEF\xBB\xBF{}", 1000, BackupReadError::none, "{}"},
        {"empty.json", "", 1000, BackupReadError::none, ""},
        {"emoji.json", "\"\xF0\x9F\x98\x80\"", 1000, BackupReadError::none, "\"\xF0\x9F\x98\x80\""},
        {"latin1.json", "caf\xE9", 1000, BackupReadError::notUtf8, ""},
        {"overlong.json", "\xC0\xAF", 1000, BackupReadError::notUtf8, ""},
        {"surrogate.json", "\xED\xA0\x80", 1000, BackupReadError::notUtf8, ""},
        {"cut.json", "\xE6\x97", 1000, BackupReadError::notUtf8, ""},
        {"too-big.json", QByteArray(1001, ' '), 1000, BackupReadError::tooLarge, ""},
        {"at-limit.json", QByteArray(1000, ' '), 1000, BackupReadError::none, QByteArray(1000, ' ')},
    };
    for (const auto& c : cases) {
        const auto result = readBackupFile(fileWith(c.name, c.bytes), c.limit);
        EXPECT_EQ(result.error, c.error) << c.name;
        EXPECT_EQ(result.utf8, c.read) << c.name;
    }
}

TEST(BackupFileReader, OnlyRegularFilesAreRead) {
    QDir().mkpath(place("folder.json"));
    EXPECT_EQ(readBackupFile(place("folder.json")).error, BackupReadError::notRegularFile);
    ASSERT_EQ(::mkfifo(QFile::encodeName(place("pipe.json")).constData(), 0600), 0);
    // A FIFO without a writer would block a plain open: it is refused at once.
    EXPECT_EQ(readBackupFile(place("pipe.json")).error, BackupReadError::notRegularFile);
    EXPECT_EQ(readBackupFile(QStringLiteral("/dev/zero")).error, BackupReadError::notRegularFile);
    EXPECT_EQ(readBackupFile(place("missing.json")).error, BackupReadError::unreadable);
}

TEST(BackupFileReader, ReadsOnTheWorker) {
    const auto result = test::runTask(readBackupFileInBackground(fileWith("w.json", "{}")));
    EXPECT_EQ(result.error, BackupReadError::none);
    EXPECT_EQ(result.utf8, QByteArray("{}"));
}

}  // namespace
