/*
 * Builds small message catalogues in memory and checks what the generator makes of them: the
 * diagnostics of loadCatalogue, the C++ text from emitSource and emitHeader, and the exit code and
 * files of the command-line tool. Most tests take the valid set from goodCatalogue and alter one
 * place with replaceIn, so a diagnostic can be traced to that change. The rule table pairs each
 * such change with the key, locale and message part it must produce. The last test writes the same
 * sets to disk and runs the real tool on them.
 */
#include "l10n/generator/catalogue_model.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>

namespace pebbla::l10n::gen {
namespace {

// Used only to form file names, so the order does not matter here. An area must have a file for
// each of these, as the case that erases uk.json shows.
const char* const kLocales[] = {"de", "en", "eo",    "es", "fi", "fr", "it", "ja",
                                "nl", "pl", "pt_BR", "pt", "ru", "tr", "uk"};

// The texts are the same for all locales but the plural forms are not, because the loader rejects
// some forms that a language can never choose. A single shared text would therefore fail for
// either Polish or English.
std::string localeFile(const std::string& locale) {
    // Polish, Russian and Ukrainian choose "few" for numbers such as 3 and "many" for numbers such
    // as 5.
    const bool slavic = locale == "pl" || locale == "ru" || locale == "uk";
    // In these languages "many" is the form for round millions such as 1000000, not for ordinary
    // counts.
    const bool millions =
        locale == "es" || locale == "it" || locale == "fr" || locale == "pt" || locale == "pt_BR";
    // This form writes the 1 itself and leaves out {count}. The good fixture must pass with it,
    // whereas a text placeholder that is left out, such as {folder}, is an error. The piece ends
    // in a comma, so the "other" form has to be added last.
    std::string items = R"({"one": "1 item", )";
    if (slavic) items += R"("few": "{count} items", "many": "{count} items", )";
    if (millions) items += R"("many": "{count} items", )";
    items += R"("other": "{count} items"})";
    return R"({"title": "Title", "saved": "Saved to {folder}.", "items": )" + items + "}\n";
}

// A small catalogue that passes every check: one area with a text, a placeholder and a count message.
SourceFiles goodCatalogue(bool keepsLocaleName = true) {
    SourceFiles files;
    // With keepsLocaleName false the set is no longer valid, because it contains the count message
    // "items".
    files["catalogue.json"] =
        std::string(R"({"class": "TinyLocalizations", "id": "app", "whenNotInstalled": "fail", )") +
        R"("keepsLocaleName": )" + (keepsLocaleName ? "true" : "false") + "}";
    // The message "saved" is second in this list, and a later test reaches it by index 1.
    files["area/messages.json"] = R"({
        "title": {"form": "text"},
        "saved": {"form": "text", "placeholders": [{"name": "folder"}]},
        "items": {"form": "plural", "placeholders": [{"name": "count", "type": "int"}]}
    })";
    for (const char* locale : kLocales) files[std::string("area/") + locale + ".json"] = localeFile(locale);
    return files;
}

void replaceIn(SourceFiles& files, const std::string& path, const std::string& from, const std::string& to) {
    // at() throws for an unknown path instead of adding an empty file, so a mistyped name cannot
    // pass unnoticed.
    std::string& content = files.at(path);
    const auto at = content.find(from);
    // A fatal assertion leaves only this helper, not the calling test, which then goes on with the
    // unchanged files. It also requires the helper to return void.
    ASSERT_NE(at, std::string::npos) << from;
    // Only the first match is replaced, and case counts: searching for "Title" skips the key
    // "title" and hits its value.
    content.replace(at, from.size(), to);
}

// One way to spoil the good catalogue and the diagnostic it must cause. An empty key or locale
// means that the diagnostic must leave that field empty, as for a key declared twice, which
// belongs to no single locale.
struct RuleCase {
    const char* rule;
    std::function<void(SourceFiles&)> breakIt;
    const char* key;
    const char* locale;
    const char* message;  // part of the diagnostic
};

// Each function gets its own fresh copy of the files, so the entries are independent and their
// order is free.
const RuleCase kRules[] = {
    {"a locale lacks a message",
     [](SourceFiles& f) { replaceIn(f, "area/fi.json", R"("title": "Title", )", ""); }, "title", "fi",
     "lacks"},
    {"a locale has an extra message",
     [](SourceFiles& f) {
         // The key "subtitle" is not declared in messages.json, and the diagnostic names that key
         // rather than its neighbour.
         replaceIn(f, "area/nl.json", R"("title": "Title")", R"("title": "Title", "subtitle": "x")");
     },
     "subtitle", "nl", "extra message"},
    {"a locale file is missing", [](SourceFiles& f) { f.erase("area/uk.json"); }, "", "uk", "missing"},
    {"a file for no locale", [](SourceFiles& f) { f["area/pt_PT.json"] = f["area/pt.json"]; }, "", "",
     "unexpected file"},
    {"a count message without its other form",
     [](SourceFiles& f) { replaceIn(f, "area/de.json", R"(, "other": "{count} items")", ""); }, "items", "de",
     "needs an \"other\" form"},
    {"a few form English never reaches",
     [](SourceFiles& f) {
         // English has only "one" and "other" for counts, so a "few" text would never be shown.
         replaceIn(f, "area/en.json", R"("other":)", R"("few": "{count} items", "other":)");
     },
     "items", "en", "form \"few\" can never be chosen"},
    {"a many form German never reaches",
     [](SourceFiles& f) {
         replaceIn(f, "area/de.json", R"("other":)", R"("many": "{count} items", "other":)");
     },
     "items", "de", "form \"many\" can never be chosen"},
    {"a few form Japanese never reaches",
     [](SourceFiles& f) {
         // Japanese uses "other" for all counts. The "one" form that localeFile also gives it is
         // accepted, so the rule is tested here with "few".
         replaceIn(f, "area/ja.json", R"("other":)", R"("few": "{count} items", "other":)");
     },
     "items", "ja", "form \"few\" can never be chosen"},
    {"an unknown form name",
     [](SourceFiles& f) { replaceIn(f, "area/it.json", R"("other":)", R"("plenty": "x", "other":)"); },
     "items", "it", "unknown form"},
    {"an undeclared placeholder",
     [](SourceFiles& f) { replaceIn(f, "area/es.json", "Saved to {folder}.", "Saved to {fodler}."); },
     "saved", "es", "undeclared placeholder {fodler}"},
    {"a text placeholder missing from a form",
     [](SourceFiles& f) { replaceIn(f, "area/tr.json", "Saved to {folder}.", "Saved."); }, "saved", "tr",
     "leaves out placeholder {folder}"},
    {"a raw no-break space",
     [](SourceFiles& f) { replaceIn(f, "area/fr.json", "Saved to {folder}.", "Saved to {folder}\xC2\xA0."); },
     "saved", "fr", "raw invisible character U+00A0"},
    {"a raw narrow no-break space in a form",
     [](SourceFiles& f) {
         // Matching from "other" on leaves the French "many" form alone, although its text is the
         // same. The bytes E2 80 AF are U+202F in UTF-8; they need an ordinary literal, since a
         // raw one would not turn \x escapes into bytes.
         replaceIn(f, "area/fr.json", R"("other": "{count} items")",
                   "\"other\": \"{count}\xE2\x80\xAFitems\"");
     },
     "items", "fr", "raw invisible character U+202F (form \"other\")"},
    {"a raw right-to-left mark",
     [](SourceFiles& f) { replaceIn(f, "area/pl.json", "Title", "Title\xE2\x80\x8F"); }, "title", "pl",
     "raw invisible character U+200F"},
    {"three dots for the ellipsis", [](SourceFiles& f) { replaceIn(f, "area/pt.json", "Title", "Title..."); },
     "title", "pt", "three dots"},
    {"a lone brace", [](SourceFiles& f) { replaceIn(f, "area/ru.json", "Title", "Title }"); }, "title", "ru",
     "lone"},
    {"a brace that opens no placeholder",
     [](SourceFiles& f) { replaceIn(f, "area/eo.json", "Title", "Title { x"); }, "title", "eo",
     "starts a placeholder"},
    {"a byte-order mark", [](SourceFiles& f) { f["area/pl.json"] = "\xEF\xBB\xBF" + f["area/pl.json"]; }, "",
     "", "byte-order mark"},
    {"a text message given forms",
     [](SourceFiles& f) {
         // An object is right for a plural message only; "title" is declared with the form "text".
         replaceIn(f, "area/it.json", R"("title": "Title")", R"("title": {"other": "Title"})");
     },
     "title", "it", "takes one string"},
    {"a key declared in two areas",
     [](SourceFiles& f) {
         f["more/messages.json"] = R"({"title": {"form": "text"}})";
         // The second area gets a full set of locale files, so the repeated key is the only thing
         // wrong with it.
         for (const char* locale : kLocales) f[std::string("more/") + locale + ".json"] = R"({"title": "T"})";
     },
     "title", "", "declared twice"},
    {"a key given twice in one file",
     [](SourceFiles& f) {
         // Many JSON parsers silently keep one of two equal keys, so a repeat has to be noticed
         // while the file is being read.
         replaceIn(f, "area/pt_BR.json", R"("title": "Title")", R"("title": "Title", "title": "Again")");
     },
     "title", "pt_BR", "appears twice"},
    {"a key that is a C++ keyword",
     [](SourceFiles& f) {
         // Keys become member function names in the generated header, where "delete" could not
         // compile. The locale files are not given this key, so other diagnostics may come with
         // the expected one; the test passes over those.
         replaceIn(f, "area/messages.json", R"("title": {"form": "text"},)",
                   R"("title": {"form": "text"}, "delete": {"form": "text"},)");
     },
     "delete", "", "keyword"},
};

// The rule tests rest on this: if the fixture itself had an error, a rule could seem to fail for
// the wrong reason.
TEST(CatalogueGenerator, TheGoodFixturePasses) {
    const LoadResult result = loadCatalogue(goodCatalogue());
    // The errors are reported before the fatal check below, which would otherwise end the test
    // without showing them.
    for (const Diagnostic& d : result.errors) ADD_FAILURE() << d.format();
    ASSERT_EQ(result.catalogue.messages.size(), 3u);
    EXPECT_EQ(result.catalogue.className, "TinyLocalizations");
}

TEST(CatalogueGenerator, EachRuleFailsWithKeyAndLocale) {
    for (const RuleCase& rule : kRules) {
        // A new copy for each rule keeps the changes from adding up.
        SourceFiles files = goodCatalogue();
        rule.breakIt(files);
        const LoadResult result = loadCatalogue(files);
        // Being fatal, this ends the whole loop, so the rules after a failing one are not tried in
        // that run.
        ASSERT_FALSE(result.ok()) << rule.rule;
        bool found = false;
        for (const Diagnostic& d : result.errors) {
            // One change can cause several errors, so those with other texts are skipped. If more
            // than one matches, each must carry the expected key and locale.
            if (d.format().find(rule.message) == std::string::npos) continue;
            found = true;
            EXPECT_EQ(d.key, rule.key) << rule.rule << ": " << d.format();
            EXPECT_EQ(d.locale, rule.locale) << rule.rule << ": " << d.format();
        }
        // Without this a rule would pass when the catalogue was refused for some other reason.
        EXPECT_TRUE(found) << rule.rule << ": " << result.errors.front().format();
    }
}

TEST(CatalogueGenerator, CountMessagesNeedACatalogueThatKeepsItsLocaleName) {
    const LoadResult result = loadCatalogue(goodCatalogue(false));
    ASSERT_EQ(result.errors.size() > 0, true);
    // "items" is the only count message, and the first error must already be about it: "title" and
    // "saved" are fine without the locale name.
    EXPECT_EQ(result.errors.front().key, "items");
    EXPECT_NE(result.errors.front().message.find("keeps its locale name"), std::string::npos);
}

TEST(CatalogueGenerator, EscapedInvisibleCharactersAreAccepted) {
    SourceFiles files = goodCatalogue();
    replaceIn(files, "area/fr.json", "Saved to {folder}.", R"(Saved to {folder}\u00A0.)");
    const LoadResult result = loadCatalogue(files);
    ASSERT_TRUE(result.ok()) << result.errors.front().format();
    // Index 1 is "saved". A text message has no plural forms of its own, and its one text is
    // stored in the "other" slot.
    const FormText& form =
        *result.catalogue.forms[std::size_t(CatalogueLocale::fr)][1][std::size_t(PluralCategory::other)];
    // The segments are "Saved to ", the placeholder, and the rest: the no-break space with the
    // full stop.
    ASSERT_EQ(form.size(), 3u);
    EXPECT_EQ(form[2].literal, std::u32string(U"\u00A0."));
}

TEST(CatalogueGenerator, LiteralsAreEscapedToTheCodePoint) {
    SourceFiles files = goodCatalogue();
    // Two layers of escaping meet here. Once C++ has read the literal, the JSON value holds an
    // escaped quote, a plain é, an escaped backslash, the eight bytes of the flag, an escaped
    // no-break space and an x.
    replaceIn(files, "area/ja.json", R"("title": "Title")",
              "\"title\": \"\\\"é\\\\\xF0\x9F\x87\xA7\xF0\x9F\x87\xB7\\u00A0x\"");
    const LoadResult result = loadCatalogue(files);
    ASSERT_TRUE(result.ok()) << result.errors.front().format();
    const std::string source = emitSource(result.catalogue, "l10n/tiny_localizations.h");
    // Quote, e acute, backslash, a flag (two code points of two UTF-16 units each), a no-break space, x.
    // Its text in the locale's run of literals, and a segment of 9 UTF-16 units that points into it.
    const std::string line = R"(    u"\"\u00E9\\\U0001F1E7\U0001F1F7\u00A0x")";
    // The newline in the search makes sure that nothing follows the literal on its line.
    EXPECT_NE(source.find(line + "\n"), std::string::npos);
    // The length is 1 + 1 + 1 + 4 + 1 + 1 = 9, the flag taking four units. The first number is
    // left open because it depends on the texts stored ahead of this one.
    EXPECT_TRUE(std::regex_search(source, std::regex(R"(\{[0-9]+, 9, -1\})")));
    const std::string header = emitHeader(result.catalogue, "tiny_localizations");
    // An int placeholder becomes a std::int64_t parameter and a text placeholder a QStringView.
    EXPECT_NE(header.find("QString items(std::int64_t count) const;"), std::string::npos);
    EXPECT_NE(header.find("QString saved(QStringView folder) const;"), std::string::npos);
}

void writeTree(const QString& root, const SourceFiles& files) {
    for (const auto& [path, content] : files) {
        const QString file = root + QLatin1Char('/') + QString::fromStdString(path);
        // Paths such as "area/fi.json" name folders that do not exist yet, and opening a file for
        // writing does not create them.
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        // No text mode, so line ends and bytes reach the disk unchanged on all platforms.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(content.data(), qint64(content.size()));
    }
}

TEST(CatalogueGenerator, TheToolFailsTheBuildNamingKeyAndLocale) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SourceFiles files = goodCatalogue();
    replaceIn(files, "area/fi.json", R"("title": "Title", )", "");
    writeTree(dir.path() + QStringLiteral("/bad"), files);
    writeTree(dir.path() + QStringLiteral("/good"), goodCatalogue());

    // Both runs write to the same out.h and out.cpp, so the bad catalogue has to go first: after a
    // good run the check that no header exists would fail.
    auto run = [&](const QString& catalogue, QString* errors) {
        QProcess tool;
        tool.start(QStringLiteral(PEBBLA_L10N_GEN),
                   {QStringLiteral("--catalogue"), dir.path() + QLatin1Char('/') + catalogue,
                    QStringLiteral("--header"), dir.path() + QStringLiteral("/out.h"),
                    QStringLiteral("--source"), dir.path() + QStringLiteral("/out.cpp"),
                    QStringLiteral("--include"), QStringLiteral("l10n/tiny_localizations.h")});
        // False if the tool did not start or took longer than 30 seconds. The check is not fatal,
        // so whatever the tool printed is still collected.
        EXPECT_TRUE(tool.waitForFinished(30000));
        *errors = QString::fromUtf8(tool.readAllStandardError());
        return tool.exitCode();
    };
    QString errors;
    EXPECT_EQ(run(QStringLiteral("bad"), &errors), 1);
    EXPECT_TRUE(
        errors.contains(QStringLiteral("message \"title\": locale fi: the locale lacks this message")))
        << errors.toStdString();
    // A failed run must leave no header behind that a build could go on to compile.
    EXPECT_FALSE(QFile::exists(dir.path() + QStringLiteral("/out.h")));

    EXPECT_EQ(run(QStringLiteral("good"), &errors), 0) << errors.toStdString();
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/out.h")));
    EXPECT_TRUE(QFile::exists(dir.path() + QStringLiteral("/out.cpp")));
}

}  // namespace
}  // namespace pebbla::l10n::gen
