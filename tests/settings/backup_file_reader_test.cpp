/*
 * Drives the backup reader along its three routes: the whole read, the check that keeps no text,
 * and the stream that hands the parser a file piece by piece. The tests write bytes below the
 * temporary data folder and compare the error and the text that come back. The whole read and the
 * check must agree on each file in the table, and the stream must lead to the same notes and tags
 * as parsing the bytes in memory. Paths that are folders, pipes, devices or absent must be refused
 * with an error instead of being read.
 */
#include "settings/backup_file_reader.h"

#include "tests/support/fake_time.h"
#include "tests/support/temp_xdg.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <istream>

#include <sys/stat.h>

namespace {

using namespace pebbla;
using namespace pebbla::settings;

// Builds the path without creating anything, so a name no test has written stands for a missing
// file.
QString place(const char* name) {
    return test::TempXdg::current().dataHome() + u'/' + QString::fromLatin1(name);
}

// Creates the data folder first, since opening a file for writing does not create its parent. The
// QFile closes as the function returns, which flushes the bytes before the caller reads them.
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
    // The limit is inclusive: 1000 bytes at limit 1000 are read, 1001 are refused. The byte-order
    // mark is accepted but not returned, so five bytes in bom.json come back as the two bytes
    // "{}". An empty file is no error here. Overlong forms, encoded surrogates and a cut sequence
    // count as bad UTF-8.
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
        // In the rows that fail, the expected text is empty: no partial content accompanies an
        // error.
        EXPECT_EQ(result.utf8, c.read) << c.name;
        // The check that keeps nothing gives the same verdict.
        const auto checked = checkBackupFile(place(c.name), c.limit);
        EXPECT_EQ(checked.error, c.error) << c.name;
        EXPECT_TRUE(checked.utf8.isEmpty()) << c.name;
    }
}

// The file read in pieces of every small size parses exactly as its bytes in memory: escapes cut by the
// end of a piece are mended once the rest arrives, and the byte-order mark is dropped.
TEST(BackupFileReader, TheStreamInAnyPiecesParsesAsTheWholeText) {
    const QByteArray text =
        "{\"app\": \"pebbla\", \"version\": 1, \"tags\": [{\"uid\": \"t\", \"name\": "
        "\"a\\uD800b\\\\uD800\"}],"
        " \"notes\": [{\"uid\": \"n\", \"title\": \"\\uDC00x\\uD83D\\uDE00\\\"\\uD83D\", \"content\": "
        "\"\xE6\x97\xA5\"},"
        " {\"uid\": \"m\", \"updatedAt\": \"2026-01-01T00:00:00.000Z\", \"content\": \"\\uD800\"}]}";
    test::FakeTime time{1780315200000};
    const BackupDocument whole = BackupFileParser::parseBytes(text, time);
    ASSERT_EQ(whole.notes.size(), 2u);
    EXPECT_EQ(whole.notes[0].title,
              QChar(0xFFFD) + QStringLiteral("x") + QString::fromUtf8("😀") + u'"' + QChar(0xFFFD));
    const QString path = fileWith("pieces.json", "\xEF\xBB\xBF" + text);
    for (const std::size_t piece : {1, 2, 3, 5, 6, 7, 11, 12, 13, 64, 1 << 20}) {
        SCOPED_TRACE(piece);
        BackupFileStream stream(path, 1 << 20, piece);
        std::istream input(&stream);
        const BackupDocument read = BackupFileParser::parseStream(input, time);
        EXPECT_EQ(read.notes, whole.notes);
        EXPECT_EQ(read.tags, whole.tags);
    }
}

TEST(BackupFileReader, TheStreamRefusesWhatTheChecksRefuse) {
    // A format complaint is swallowed and reported as none, so a file that got past the reader's
    // own checks and failed only in the parser would not match the expected error.
    const auto failureOf = [](const QString& path, qint64 limit) {
        try {
            BackupFileStream stream(path, limit, 4);
            std::istream input(&stream);
            BackupFileParser::parseStream(input);
        } catch (const BackupReadFailure& failure) {
            return failure.error();
        } catch (const BackupFormatException&) {
        }
        return BackupReadError::none;
    };
    EXPECT_EQ(failureOf(place("gone.json"), 100), BackupReadError::unreadable);
    QDir().mkpath(place("dir.json"));
    EXPECT_EQ(failureOf(place("dir.json"), 100), BackupReadError::notRegularFile);
    EXPECT_EQ(failureOf(fileWith("big.json", QByteArray(200, ' ')), 100), BackupReadError::tooLarge);
}

TEST(BackupFileReader, OnlyRegularFilesAreRead) {
    QDir().mkpath(place("folder.json"));
    EXPECT_EQ(readBackupFile(place("folder.json")).error, BackupReadError::notRegularFile);
    ASSERT_EQ(::mkfifo(QFile::encodeName(place("pipe.json")).constData(), 0600), 0);
    // A FIFO without a writer would block a plain open: it is refused at once.
    EXPECT_EQ(readBackupFile(place("pipe.json")).error, BackupReadError::notRegularFile);
    // This device yields zeros without end, so a reader that waited for the end of the file would
    // not finish.
    EXPECT_EQ(readBackupFile(QStringLiteral("/dev/zero")).error, BackupReadError::notRegularFile);
    EXPECT_EQ(readBackupFile(place("missing.json")).error, BackupReadError::unreadable);
}

TEST(BackupFileReader, ReadsOnTheWorker) {
    const auto result = test::runTask(readBackupFileInBackground(fileWith("w.json", "{}")));
    EXPECT_EQ(result.error, BackupReadError::none);
    EXPECT_EQ(result.utf8, QByteArray("{}"));
}

}  // namespace
