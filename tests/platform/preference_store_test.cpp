/*
 * Runs the preference store against real files below a temporary configuration folder. What was
 * written is read back through a newly opened store, so the checks see the file and not one
 * object's memory. The cases cover texts that clash with INI syntax, a path that cannot be written
 * at first, and files with content the parser does not accept, which must be copied aside before
 * they are rewritten.
 */
#include "platform/preferences/ini_preference_store.h"
#include "tests/support/temp_xdg.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/runtime/log.h"

#include <sys/stat.h>

using pebbla::platform::IniPreferenceStore;
using pebbla::platform::PreferenceStoreException;

TEST(IniPreferenceStore, KeepsAwkwardTextsExactlyAcrossAReopen) {
    // The default path must lie inside the temporary folder, which also keeps the test away from
    // the user's own settings.
    const QString path = IniPreferenceStore::defaultFilePath();
    EXPECT_EQ(path,
              pebbla::test::TempXdg::current().configHome() + QStringLiteral("/Pebbla/preferences.ini"));
    // Qt's INI format reads a bare comma as a list separator and a leading @ as an encoded
    // variant, and a semicolon starts a comment. Keys get the same treatment as texts, and "Case"
    // and "case" must stay two entries.
    const std::vector<std::pair<QString, QString>> values = {
        {QStringLiteral("comma"), QStringLiteral("a, b,c")},
        {QStringLiteral("quotes"), QStringLiteral("say \"hi\" \\ there")},
        {QStringLiteral("at"), QStringLiteral("@Variant(nope)")},
        {QStringLiteral("lines"), QStringLiteral("one\ntwo\r\nthree\n")},
        {QStringLiteral("unicode"), QStringLiteral("Grüße — 日本語 🙂")},
        {QStringLiteral("json"), QStringLiteral(R"({"x":1280.0,"maximized":false})")},
        {QStringLiteral("empty"), QString()},
        {QStringLiteral("Case"), QStringLiteral("upper")},
        {QStringLiteral("case"), QStringLiteral("lower")},
        {QStringLiteral("semi;colon = key"), QStringLiteral("; not a comment")},
    };
    {
        // The scope ends the first store before the file is opened again.
        IniPreferenceStore store;
        for (const auto& [key, text] : values) store.write(key, text);
        store.write(QStringLiteral("gone"), QStringLiteral("soon"));
        store.remove(QStringLiteral("gone"));
    }
    IniPreferenceStore reopened;
    for (const auto& [key, text] : values) {
        // The entry with empty text must come back as present but empty; nullopt is kept for keys
        // that were removed or never written.
        const auto read = reopened.read(key);
        ASSERT_TRUE(read.has_value()) << key.toStdString();
        EXPECT_EQ(*read, text) << key.toStdString();
    }
    EXPECT_EQ(reopened.read(QStringLiteral("gone")), std::nullopt);
    EXPECT_EQ(reopened.read(QStringLiteral("never")), std::nullopt);
    // The file as this store writes it parses cleanly: rewriting it keeps no copy.
    reopened.write(QStringLiteral("again"), QStringLiteral("1"));
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".bak")));
}

TEST(IniPreferenceStore, ReportsAFileThatCannotBeWrittenAndRecoversWhenItCan) {
    // A folder where a file stands cannot be created, not even by root.
    const QString blocker = pebbla::test::TempXdg::current().root() + QStringLiteral("/blocker");
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Opening the store on an impossible path must not throw; the failure is reported by write.
    IniPreferenceStore store(blocker + QStringLiteral("/preferences.ini"));
    EXPECT_THROW(store.write(QStringLiteral("theme_mode"), QStringLiteral("dark")), PreferenceStoreException);
    // The failed value must not linger in memory, where a later read would take it for saved.
    EXPECT_EQ(store.read(QStringLiteral("theme_mode")), std::nullopt)
        << "nothing unsaved is reported as stored";

    // The same store object must recover once the path is free, and create the missing folder
    // itself.
    ASSERT_TRUE(QFile::remove(blocker));
    store.write(QStringLiteral("theme_mode"), QStringLiteral("dark"));
    EXPECT_EQ(IniPreferenceStore(store.filePath()).read(QStringLiteral("theme_mode")),
              QStringLiteral("dark"));
}

TEST(IniPreferenceStore, AFileThatDidNotParseCleanlyIsKeptOnceBeforeItsFirstRewrite) {
    struct Case {
        const char* name;
        QByteArray bytes;
        bool kept;
    };
    // Every case holds theme_mode=dark, so the reads below apply to all of them. A comment or a
    // second section is enough to count as not parsing cleanly.
    const std::vector<Case> cases{
        {"unparsable line", "[General]\ntheme_mode=dark\nthis line is no setting\n", true},
        {"second section", "[General]\ntheme_mode=dark\n[Elsewhere]\nfont_family=manrope\n", true},
        {"comment", "; written by hand\n[General]\ntheme_mode=dark\n", true},
        {"clean", "[General]\ntheme_mode=dark\nfont_family=manrope\n", false},
    };
    const QString path = IniPreferenceStore::defaultFilePath();
    const QString backup = path + QStringLiteral(".bak");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy left by the previous case would make the existence check below meaningless.
        QFile::remove(backup);
        QDir().mkpath(QFileInfo(path).absolutePath());
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(c.bytes);
        }
        QStringList logged;
        pebbla::runtime::setLogSink([&logged](const QString& line) { logged << line; });
        // Two stores opened on the same file before either writes, as the app's lookups do.
        IniPreferenceStore first;
        IniPreferenceStore second;
        EXPECT_EQ(first.read(QStringLiteral("theme_mode")), QStringLiteral("dark"));
        first.write(QStringLiteral("app_language"), QStringLiteral("deutsch"));
        // This store was opened while the file was still in its first state, but `first` has
        // rewritten it since. Its write must not replace the copy with that newer content.
        second.write(QStringLiteral("privacy_mode"), QStringLiteral("unprotected"));
        first.remove(QStringLiteral("app_language"));
        // A third store, opened after the rewrites, finds a clean file and has no reason for
        // another copy.
        IniPreferenceStore(path).write(QStringLiteral("recent_colors"), QStringLiteral("[]"));
        // Done before the ASSERT lines below, whose early return would leave the sink referring to
        // a list that no longer exists.
        pebbla::runtime::setLogSink({});

        EXPECT_EQ(QFile::exists(backup), c.kept);
        // The setting survives four rewrites through three stores.
        EXPECT_EQ(IniPreferenceStore().read(QStringLiteral("theme_mode")), QStringLiteral("dark"));
        if (!c.kept) {
            EXPECT_TRUE(logged.isEmpty());
            continue;
        }
        QFile kept(backup);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), c.bytes) << "the copy is the file as it was, not a later rewrite";
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(backup).constData(), &info), 0);
        // The mask keeps the permission bits only: the copy is readable and writable by its owner
        // and by nobody else.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        // Exactly one line, however many stores and writes were involved.
        EXPECT_EQ(logged,
                  QStringList{"configurações: preferências guardadas antes de regravar: preferences.ini "
                              "held lines or sections that do not parse; kept as preferences.ini.bak"});
    }
}
