// The settings, privacy, backup and about messages: what holds for them in every language beyond the
// word-for-word lock (tests/l10n/verbatim/app-settings.json and core-settings.json).

#include "l10n/app_localizations.h"
#include "l10n/catalogues.h"
#include "l10n/language_names.h"
#include "l10n/pebbla_core_localizations.h"

#include "tests/l10n/qstring_printer.h"

#include <QSet>

#include <gtest/gtest.h>

#include <functional>

namespace pebbla::l10n {
namespace {

// The loops count from 0 up to catalogueLocaleCount, so the values of CatalogueLocale must run
// from 0 without gaps.
CatalogueLocale at(int i) {
    return static_cast<CatalogueLocale>(i);
}
std::string nameOf(int i) {
    return catalogueLocaleText(at(i)).toStdString();
}

// The version texts carry what the app passes (the build's version), in every language.
struct VersionCase {
    const char* name;
    // Renders one message with either of two argument sets. Messages differ in how many arguments
    // they take, and the wrapper gives them one signature.
    std::function<QString(const AppLocalizations&, bool released)> text;
    // Pieces that must appear in the text when the flag is true; the list after it holds those for
    // false.
    QStringList released;
    QStringList other;
};

TEST(SettingsCatalogue, VersionTextsCarryTheirArgumentsInEveryLanguage) {
    const VersionCase cases[] = {
        {"aboutVersion",
         [](const AppLocalizations& c, bool released) {
             return released ? c.aboutVersion(u"0.1.0", u"1") : c.aboutVersion(u"9.9.9", u"7");
         },
         {QStringLiteral("0.1.0"), QStringLiteral("1")},
         {QStringLiteral("9.9.9"), QStringLiteral("7")}},
        {"versionLabel",
         [](const AppLocalizations& c, bool released) {
             return c.versionLabel(released ? u"0.1.0 (1)" : u"9.9.9 (7)");
         },
         {QStringLiteral("0.1.0 (1)")},
         {QStringLiteral("9.9.9 (7)")}},
        {"reportIssueSubject",
         [](const AppLocalizations& c, bool released) {
             return c.reportIssueSubject(released ? u"0.1.0" : u"9.9.9");
         },
         {QStringLiteral("0.1.0")},
         {QStringLiteral("9.9.9")}},
        {"aboutKitVersions",
         [](const AppLocalizations& c, bool released) {
             // The message supplies the kit names and the caller just the numbers. Since the
             // expected pieces join name and number, such as "Varnholt 1.19.0", swapped arguments
             // would fail.
             return released ? c.aboutKitVersions(u"1.19.0", u"2.15.1")
                             : c.aboutKitVersions(u"3.0.0", u"4.0.0");
         },
         {QStringLiteral("Varnholt 1.19.0"), QStringLiteral("Brisquel 2.15.1")},
         {QStringLiteral("Varnholt 3.0.0"), QStringLiteral("Brisquel 4.0.0")}},
    };
    for (const VersionCase& test : cases) {
        for (int i = 0; i < catalogueLocaleCount; ++i) {
            const AppLocalizations& catalogue = AppLocalizations::forLocale(at(i));
            const QString released = test.text(catalogue, true);
            const QString other = test.text(catalogue, false);
            for (const QString& value : test.released)
                EXPECT_TRUE(released.contains(value))
                    << test.name << " " << nameOf(i) << ": " << released.toStdString();
            for (const QString& value : test.other)
                EXPECT_TRUE(other.contains(value))
                    << test.name << " " << nameOf(i) << ": " << other.toStdString();
            // The second rendering must not hold values from the first. A version typed into a
            // translation would pass the first check and be caught here.
            EXPECT_FALSE(other.contains(QStringLiteral("0.1.0")) || other.contains(QStringLiteral("1.19.0")))
                << test.name << " " << nameOf(i) << ": " << other.toStdString();
        }
    }
    // Japanese writes the build number in full-width parentheses.
    EXPECT_EQ(AppLocalizations::forLocale(CatalogueLocale::ja).aboutVersion(u"0.1.0", u"1"),
              QStringLiteral("バージョン 0.1.0（1）"));
    EXPECT_EQ(AppLocalizations::forLocale(CatalogueLocale::en).reportIssueSubject(u"0.2.0"),
              QStringLiteral("Report an issue on version 0.2.0"));
}

// A form that can be chosen for more than one count must say which count it is: Russian and
// Ukrainian "one" also covers 21, 31, 101 ..., so a fixed singular sentence there would be wrong.
TEST(SettingsCatalogue, EveryCountBeyondOneIsWrittenIntoItsText) {
    const char* keys[] = {
        "deleteTagConfirmMessage", "nothingToImportMessage", "importNewNotesCount",    "importUpdatedCount",
        "importTagsCount",         "importMatchingCount",    "importCompleteNewCount", "tagNoteCount"};
    // Rendering by key through the catalogue's description lets one loop cover all these messages
    // without naming a method for each.
    const CatalogueInfo& info = AppLocalizations::info();
    for (const char* key : keys) {
        for (int i = 0; i < catalogueLocaleCount; ++i) {
            // The list starts at 2 because 0 and 1 may have fixed sentences without a number. The
            // rest reach the different plural forms: in Russian 21 is one, 22 is few and 25 and
            // 111 are many, while 1000000 is many in French.
            for (qlonglong count : {2, 3, 5, 11, 12, 21, 22, 25, 31, 101, 111, 1000, 1000000}) {
                const QString text =
                    info.render(at(i), QString::fromLatin1(key), {{QStringLiteral("count"), count}});
                // QString::number writes plain digits, so 1000000 has to appear without group
                // separators.
                EXPECT_TRUE(text.contains(QString::number(count)))
                    << key << " " << nameOf(i) << " " << count << ": " << text.toStdString();
            }
        }
    }
}

// Whole sentences are compared, so the wording of the chosen form is checked along with the
// number. In Russian, 1, 21 and 101 share one form, which is why even the text for 1 shows its
// number. The text for 0 has its own sentence and names no number.
TEST(SettingsCatalogue, NotesAlreadyOnTheBoardNamesTheCountInRussianAndUkrainian) {
    struct Case {
        CatalogueLocale locale;
        std::int64_t count;
        const char16_t* expected;
    };
    const Case cases[] = {
        {CatalogueLocale::ru, 21, u"21 заметка из этой копии уже есть на вашей доске."},
        {CatalogueLocale::ru, 1, u"1 заметка из этой копии уже есть на вашей доске."},
        {CatalogueLocale::ru, 101, u"101 заметка из этой копии уже есть на вашей доске."},
        {CatalogueLocale::uk, 31, u"31 нотатка з цієї копії вже є на вашій дошці."},
        {CatalogueLocale::ru, 0, u"В этой копии нет заметок."},
        // Polish "one" is exactly 1, so its fixed sentence stays; 21 takes the many form.
        {CatalogueLocale::pl, 1, u"Notatka z tej kopii zapasowej jest już na twojej tablicy."},
        {CatalogueLocale::pl, 21, u"21 notatek z tej kopii zapasowej jest już na twojej tablicy."},
    };
    for (const Case& test : cases)
        EXPECT_EQ(AppLocalizations::forLocale(test.locale).nothingToImportMessage(test.count),
                  QString::fromUtf16(test.expected))
            << catalogueLocaleText(test.locale).toStdString() << " " << test.count;
}

// The import summary and the closing toast are joined from phrases chosen first.
TEST(SettingsCatalogue, ImportSummaryAndToastJoinTheirPhrases) {
    const AppLocalizations& en = AppLocalizations::forLocale(CatalogueLocale::en);
    // The phrases must be built first, because each picks the plural form for its own count. The
    // joining message receives finished texts and makes no choice by count, so one sentence can
    // mix counts that need different forms.
    EXPECT_EQ(en.importSummary(en.importNewNotesCount(0), en.importUpdatedCount(0), en.importTagsCount(0)),
              QStringLiteral("0 new notes · 0 updated · 0 tags · nothing is removed from your board"));
    EXPECT_EQ(en.importComplete(en.importCompleteNewCount(1), en.importUpdatedCount(0)),
              QStringLiteral("Import complete: 1 new, 0 updated."));

    // Japanese joins the two counts without any plural choice.
    const AppLocalizations& ja = AppLocalizations::forLocale(CatalogueLocale::ja);
    EXPECT_EQ(ja.importComplete(ja.importCompleteNewCount(3), ja.importUpdatedCount(1)),
              QStringLiteral("読み込み完了：新規3件、更新1件。"));
    // Zero gets no wording of its own in Japanese: it is written as a number with the same counter
    // word as 3 and 1.
    EXPECT_EQ(ja.importComplete(ja.importCompleteNewCount(0), ja.importUpdatedCount(0)),
              QStringLiteral("読み込み完了：新規0件、更新0件。"));

    // French zero forms are singular.
    const AppLocalizations& fr = AppLocalizations::forLocale(CatalogueLocale::fr);
    EXPECT_EQ(fr.importTagsCount(0), QStringLiteral("0 étiquette"));
    EXPECT_EQ(fr.importNewNotesCount(0), QStringLiteral("0 nouvelle note"));
    EXPECT_EQ(fr.importTagsCount(2), QStringLiteral("2 étiquettes"));
}

TEST(SettingsCatalogue, UserValuesAreInsertedUnchanged) {
    // Each part of this name could be damaged on the way in. "%1" would be replaced by a later
    // QString::arg call, "{name}" by a second pass over the placeholders, and the trailing space
    // would be lost by trimming. The expected texts are joined with + so that they avoid the same
    // traps.
    const QString name = QStringLiteral("«Casa» \"1\" %1 {name} ");
    const AppLocalizations& fr = AppLocalizations::forLocale(CatalogueLocale::fr);
    // The no-break space inside the guillemets is written as an escape because it looks like an
    // ordinary space in the source.
    EXPECT_EQ(fr.deleteTagNamed(name),
              QStringLiteral("Supprimer «\u00A0") + name + QStringLiteral("\u00A0»"));
    EXPECT_EQ(fr.deleteTagConfirmTitle(name),
              QStringLiteral("Supprimer l’étiquette « ") + name + QStringLiteral(" » ?"));
    const AppLocalizations& ja = AppLocalizations::forLocale(CatalogueLocale::ja);
    EXPECT_EQ(ja.backupSavedTo(QStringLiteral("書類 2026")),
              QStringLiteral("バックアップを書類 2026に保存しました。"));
    // The "v" before the number comes from the message, not from the argument. The Russian text
    // below takes the same three arguments but puts its word for licence before the licence name.
    EXPECT_EQ(AppLocalizations::forLocale(CatalogueLocale::en)
                  .creditsIconSetLicense(u"Tabler Icons", u"3.57.0", u"MIT"),
              QStringLiteral("Tabler Icons v3.57.0 - MIT License"));
    EXPECT_EQ(AppLocalizations::forLocale(CatalogueLocale::ru)
                  .creditsIconSetLicense(u"Tabler Icons", u"3.57.0", u"MIT"),
              QStringLiteral("Tabler Icons v3.57.0 — Лицензия MIT"));
}

// Names are gathered in a set for each catalogue. Two languages with the same name would collapse
// into one entry, leaving the set smaller than the list of languages. This guards pairs that are
// easily confused, such as the two kinds of Portuguese.
TEST(SettingsCatalogue, EveryLanguageHasADistinctNameInEveryLanguage) {
    for (int i = 0; i < catalogueLocaleCount; ++i) {
        const PebblaCoreLocalizations& catalogue = PebblaCoreLocalizations::forLocale(at(i));
        QSet<QString> names;
        for (AppLanguages language : allAppLanguages()) {
            const QString name = appLanguageDisplayName(catalogue, language);
            EXPECT_FALSE(name.trimmed().isEmpty()) << nameOf(i);
            names.insert(name);
        }
        EXPECT_EQ(names.size(), int(allAppLanguages().size())) << nameOf(i);
    }
    const PebblaCoreLocalizations& fi = PebblaCoreLocalizations::forLocale(CatalogueLocale::fi);
    // Finnish writes language names in lower case, so the expected names start with a small
    // letter.
    EXPECT_EQ(appLanguageDisplayName(fi, AppLanguages::esperanto), QStringLiteral("esperanto"));
    EXPECT_EQ(appLanguageDisplayName(fi, AppLanguages::deutsch), QStringLiteral("saksa"));
    const PebblaCoreLocalizations& pt = PebblaCoreLocalizations::forLocale(CatalogueLocale::pt);
    // European and Brazilian Portuguese use different words for Polish, which shows that pt and
    // pt_BR read separate catalogues.
    EXPECT_EQ(appLanguageDisplayName(pt, AppLanguages::polish), QStringLiteral("Polaco"));
    EXPECT_EQ(appLanguageDisplayName(PebblaCoreLocalizations::forLocale(CatalogueLocale::pt_BR),
                                     AppLanguages::polish),
              QStringLiteral("Polonês"));
    EXPECT_EQ(appLanguageDisplayName(PebblaCoreLocalizations::forLocale(CatalogueLocale::ja),
                                     AppLanguages::brazillianPortuguese),
              QStringLiteral("ポルトガル語（ブラジル）"));
}

// Progress and command texts use the ellipsis character, and the scheduled theme's description keeps
// both times wherever the language puts them.
TEST(SettingsCatalogue, EllipsesAndMovedPlaceholders) {
    for (int i = 0; i < catalogueLocaleCount; ++i) {
        const AppLocalizations& c = AppLocalizations::forLocale(at(i));
        for (const QString& text : {c.readingNotes(), c.writingFile(), c.newTagEllipsis()}) {
            // The ellipsis must be the last character, so a trailing space or full stop after it
            // fails as well.
            EXPECT_TRUE(text.endsWith(QChar(0x2026))) << nameOf(i) << ": " << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("...")));
        }
        // The angle brackets keep the two markers apart: a bare "8" would also be found inside
        // "18", while "<8>" is not part of "<18>".
        const QString scheduled = c.themeModeScheduledDescription(u"<8>", u"<18>");
        EXPECT_LT(scheduled.indexOf(QStringLiteral("<8>")), scheduled.indexOf(QStringLiteral("<18>")))
            << nameOf(i);
        // indexOf gives -1 for a missing marker, and -1 would pass the comparison above. With the
        // first position at 0 or more and the second greater than it, both times are known to be
        // present and in order.
        EXPECT_GE(scheduled.indexOf(QStringLiteral("<8>")), 0) << nameOf(i);
    }
    // In Japanese the times open the sentence, so the result must begin with the first argument
    // and carry the second right after the joining word.
    EXPECT_TRUE(AppLocalizations::forLocale(CatalogueLocale::ja)
                    .themeModeScheduledDescription(u"8:00", u"18:00")
                    .startsWith(QStringLiteral("8:00から18:00")));
}

}  // namespace
}  // namespace pebbla::l10n
