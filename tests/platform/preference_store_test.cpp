#include "platform/preferences/ini_preference_store.h"
#include "tests/support/temp_xdg.h"

#include <gtest/gtest.h>

#include <QFile>

using pebbla::platform::IniPreferenceStore;
using pebbla::platform::PreferenceStoreException;

TEST(IniPreferenceStore, KeepsAwkwardTextsExactlyAcrossAReopen) {
    const QString path = IniPreferenceStore::defaultFilePath();
    EXPECT_EQ(path,
              pebbla::test::TempXdg::current().configHome() + QStringLiteral("/Pebbla/preferences.ini"));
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
        IniPreferenceStore store;
        for (const auto& [key, text] : values) store.write(key, text);
        store.write(QStringLiteral("gone"), QStringLiteral("soon"));
        store.remove(QStringLiteral("gone"));
    }
    IniPreferenceStore reopened;
    for (const auto& [key, text] : values) {
        const auto read = reopened.read(key);
        ASSERT_TRUE(read.has_value()) << key.toStdString();
        EXPECT_EQ(*read, text) << key.toStdString();
    }
    EXPECT_EQ(reopened.read(QStringLiteral("gone")), std::nullopt);
    EXPECT_EQ(reopened.read(QStringLiteral("never")), std::nullopt);
}

TEST(IniPreferenceStore, ReportsAFileThatCannotBeWrittenAndRecoversWhenItCan) {
    // A folder where a file stands cannot be created, not even by root.
    const QString blocker = pebbla::test::TempXdg::current().root() + QStringLiteral("/blocker");
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    IniPreferenceStore store(blocker + QStringLiteral("/preferences.ini"));
    EXPECT_THROW(store.write(QStringLiteral("theme_mode"), QStringLiteral("dark")), PreferenceStoreException);
    EXPECT_EQ(store.read(QStringLiteral("theme_mode")), std::nullopt)
        << "nothing unsaved is reported as stored";

    ASSERT_TRUE(QFile::remove(blocker));
    store.write(QStringLiteral("theme_mode"), QStringLiteral("dark"));
    EXPECT_EQ(IniPreferenceStore(store.filePath()).read(QStringLiteral("theme_mode")),
              QStringLiteral("dark"));
}
