// Locks every catalogue text that is fixed word for word against what the catalogues return. The lock
// files in tests/l10n/verbatim/ (one per catalogue area) list key, locale, placeholder values and the
// expected text; each new set of messages adds its own file.

#include "l10n/catalogues.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "tests/l10n/qstring_printer.h"

#include <gtest/gtest.h>

namespace pebbla::l10n {
namespace {

// Turns a locale's text back into its enum value by trying the values 0 to catalogueLocaleCount -
// 1 in turn, so the enum has to stay without gaps. A name that matches none gives nullopt.
std::optional<CatalogueLocale> localeNamed(const QString& name) {
    for (int i = 0; i < catalogueLocaleCount; ++i)
        if (catalogueLocaleText(static_cast<CatalogueLocale>(i)) == name)
            return static_cast<CatalogueLocale>(i);
    return std::nullopt;
}

TEST(VerbatimLock, EveryFixedTextMatchesTheCatalogues) {
    // With the variable unset the path becomes /tests/l10n/verbatim, and the check for an empty
    // file list reports the path that was tried.
    const QDir dir(qEnvironmentVariable("PEBBLA_SOURCE_DIR") + QStringLiteral("/tests/l10n/verbatim"));
    const QStringList lockFiles = dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    ASSERT_FALSE(lockFiles.isEmpty()) << dir.path().toStdString();
    int checked = 0;
    for (const QString& name : lockFiles) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        QJsonParseError parseError;
        const QJsonObject lock = QJsonDocument::fromJson(file.readAll(), &parseError).object();
        // A file that fails to parse yields an empty object, so this check has to come before
        // anything is read from it.
        ASSERT_EQ(parseError.error, QJsonParseError::NoError) << name.toStdString();
        const CatalogueInfo* catalogue = findCatalogue(lock.value(QStringLiteral("catalogue")).toString());
        ASSERT_NE(catalogue, nullptr) << name.toStdString();
        for (const QJsonValue& value : lock.value(QStringLiteral("entries")).toArray()) {
            const QJsonObject entry = value.toObject();
            const QString key = entry.value(QStringLiteral("key")).toString();
            const QString localeName = entry.value(QStringLiteral("locale")).toString();
            const auto locale = localeNamed(localeName);
            ASSERT_TRUE(locale) << name.toStdString() << ": " << localeName.toStdString();
            // Whole numbers arrive as doubles; the catalogue takes them as integers.
            QVariantMap args;
            const QJsonObject given = entry.value(QStringLiteral("args")).toObject();
            // The cast drops any fraction: 3.0 is passed as 3, and 2.5 would be passed as 2. A
            // value that is neither number nor text, such as true, becomes an empty string.
            for (auto it = given.begin(); it != given.end(); ++it)
                args.insert(it.key(),
                            it->isDouble() ? QVariant(qlonglong(it->toDouble())) : QVariant(it->toString()));
            QString actual;
            try {
                actual = catalogue->render(*locale, key, args);
            } catch (const std::exception& error) {
                // A throwing render is recorded and the loop goes on, so one run lists every such
                // entry. The ASSERT checks above end the whole test instead.
                ADD_FAILURE() << name.toStdString() << ": " << key.toStdString() << " "
                              << localeName.toStdString() << ": " << error.what();
                continue;
            }
            EXPECT_EQ(actual, entry.value(QStringLiteral("expected")).toString())
                << name.toStdString() << ": " << key.toStdString() << " " << localeName.toStdString();
            ++checked;
        }
    }
    // A missing or misspelt "entries" reads as an empty array and compares nothing. This catches
    // the case where no file had a usable entry.
    EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace pebbla::l10n
