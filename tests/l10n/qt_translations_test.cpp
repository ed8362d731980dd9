/*
 * Checks which Qt translation files a locale asks for, which one is found on disk, and what
 * installing it does to the texts of Qt's own widgets. The first test needs names and empty files
 * in a temporary folder. The second needs the real German texts and a running application, and
 * goes from English to German and back. The installed translation belongs to the whole
 * application, so the shared fixture resets it after each test.
 */
#include "l10n/qt_translations.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

using namespace pebbla::l10n;

class QtTranslationsTest : public testing::Test {
  protected:
    // This also runs when an ASSERT_ macro ends the test early, so German texts can't leak into
    // the next test.
    void TearDown() override { followQtTranslations(AppLocale(QStringLiteral("en"))); }
};

TEST_F(QtTranslationsTest, ARegionalFormFallsBackToItsLanguage) {
    EXPECT_EQ(qtTranslationNames(AppLocale(QStringLiteral("de"))), QStringList{QStringLiteral("qtbase_de")});
    EXPECT_EQ(qtTranslationNames(AppLocale(QStringLiteral("pt"), QStringLiteral("PT"))),
              (QStringList{QStringLiteral("qtbase_pt_PT"), QStringLiteral("qtbase_pt")}));

    QTemporaryDir folder;
    const auto touch = [&](const char* name) {
        QFile file(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    const AppLocale portugal(QStringLiteral("pt"), QStringLiteral("PT"));
    EXPECT_EQ(findQtTranslation(folder.path(), portugal), std::nullopt);
    touch("qtbase_pt.qm");
    // The Brazilian file lies beside the plain one as a decoy: a request for PT falls back to the
    // bare language, not to another region.
    touch("qtbase_pt_BR.qm");
    EXPECT_EQ(findQtTranslation(folder.path(), portugal), folder.filePath(QStringLiteral("qtbase_pt.qm")));
    touch("qtbase_pt_PT.qm");
    EXPECT_EQ(findQtTranslation(folder.path(), portugal), folder.filePath(QStringLiteral("qtbase_pt_PT.qm")));
    EXPECT_EQ(findQtTranslation(folder.path(), AppLocale(QStringLiteral("pt"), QStringLiteral("BR"))),
              folder.filePath(QStringLiteral("qtbase_pt_BR.qm")));
    EXPECT_EQ(findQtTranslation(folder.path(), AppLocale(QStringLiteral("eo"))), std::nullopt);
}

// The file dialog's own words follow the app's language, and go back to English for a language Qt
// has no texts in.
TEST_F(QtTranslationsTest, TheFileDialogSpeaksTheAppsLanguage) {
    ASSERT_TRUE(findQtTranslation(qtTranslationsFolder(), AppLocale(QStringLiteral("de"))))
        << "qt6-translations-l10n is missing";
    const auto saveButtonText = [] {
        QFileDialog dialog;
        // A native dialog has no Qt child widgets, and the two findChild calls below would return
        // null.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        auto* buttons = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        auto* look = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
        return std::make_pair(buttons ? buttons->button(QDialogButtonBox::Save)->text() : QString(),
                              look ? look->text() : QString());
    };
    const auto english = saveButtonText();
    EXPECT_EQ(english.second, QStringLiteral("Look in:"));

    EXPECT_TRUE(followQtTranslations(AppLocale(QStringLiteral("de"))));
    EXPECT_EQ(saveButtonText(), std::make_pair(QStringLiteral("S&peichern"), QStringLiteral("Suchen in:")));
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "File &name:"), QStringLiteral("Datei&name:"));

    // A dialog already open follows the change too.
    QFileDialog open;
    open.setOption(QFileDialog::DontUseNativeDialog);
    auto* look = open.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    ASSERT_NE(look, nullptr);
    EXPECT_EQ(look->text(), QStringLiteral("Suchen in:"));

    EXPECT_EQ(followQtTranslations(AppLocale(QStringLiteral("eo"))), std::nullopt);
    // Qt posts LanguageChange to top-level windows, so the dialog already open is retranslated
    // once the pending events are handled.
    QCoreApplication::processEvents();
    EXPECT_EQ(saveButtonText(), english);
    EXPECT_EQ(look->text(), QStringLiteral("Look in:"));
}

}  // namespace
