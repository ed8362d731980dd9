// The account, sync and dictation messages as their screens combine them: the catalogue chosen for
// the browser's sign-in pages, messages with a constant argument, messages built from other messages,
// and the count messages of the sync status. Word-for-word texts are locked in tests/l10n/verbatim.

#include "l10n/app_languages.h"
#include "l10n/app_localizations.h"
#include "l10n/kestrune_sync_localizations.h"
#include "l10n/outside_window.h"
#include "l10n/pebbla_core_localizations.h"

#include "tests/l10n/qstring_printer.h"

#include <QCoreApplication>
#include <QProcess>

#include <gtest/gtest.h>

#include <string>

namespace pebbla::l10n {
namespace {

// The loops below rely on the enumerators running from 0 to catalogueLocaleCount - 1 without gaps,
// so that a plain index reaches the whole set of catalogues.
CatalogueLocale at(int index) {
    return static_cast<CatalogueLocale>(index);
}
std::string nameOf(CatalogueLocale locale) {
    return catalogueLocaleText(locale).toStdString();
}

// A locale set in the app wins even when the system differs: pt_BR against fr_FR gives pt_BR. A
// default-constructed AppLocale counts as not set, so pl_PL comes from the system. Regions are
// kept in the result, as de_AT shows, because choosing a catalogue is a later step. A system
// locale that the catalogues do not cover, such as zh_CN or C, ends in English.
TEST(SignInPages, TakeTheAppLocaleThenTheSystemLocaleThenEnglish) {
    struct Case {
        std::optional<AppLocale> current;
        const char* system;
        const char* expected;
    };
    const Case cases[] = {
        {AppLocale(QStringLiteral("pt"), QStringLiteral("BR")), "fr_FR", "pt_BR"},
        {AppLocale(QStringLiteral("ja")), "de_DE", "ja"},
        {std::nullopt, "de_AT", "de_AT"},
        {std::nullopt, "pt_PT", "pt_PT"},
        {AppLocale(), "pl_PL", "pl_PL"},
        {std::nullopt, "zh_CN", "en"},
        {std::nullopt, "C", "en"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(outsideWindowLocale(c.current, QString::fromLatin1(c.system)).toString(),
                  QString::fromLatin1(c.expected))
            << c.system;
    }
}

// QLocale fills in Brazil for a bare "pt"; the system's own text decides: only BR is Brazilian.
TEST(SignInPages, ABarePortugueseSystemLocaleIsEuropean) {
    // The system text comes in several shapes: with a hyphen or an underscore, with an encoding
    // suffix such as ".UTF-8", or with a script between language and region as in pt-Latn-MZ. None
    // of these may change the outcome.
    const std::pair<const char*, const char*> cases[] = {
        {"pt", "pt"},         {"pt.UTF-8", "pt"}, {"pt-PT", "pt"},          {"pt_AO", "pt"},
        {"pt-Latn-MZ", "pt"}, {"pt-BR", "pt_BR"}, {"pt_BR.UTF-8", "pt_BR"},
    };
    for (const auto& [system, catalogue] : cases) {
        const auto locale = outsideWindowLocale(std::nullopt, QString::fromLatin1(system));
        // Compares the catalogue that lookup reaches, not the locale itself, so a region without
        // its own texts, such as pt_AO, can resolve to plain pt.
        EXPECT_EQ(KestruneSyncLocalizations::lookup(locale).localeName(), QString::fromLatin1(catalogue))
            << system;
    }
}

// The parent test sets this variable in the child's environment; the child test checks that it is
// there and skips itself otherwise.
const char* const kSystemLocaleChild = "PEBBLA_SYSTEM_LOCALE_CHILD";

// The child half: Qt reads the locale environment once per process, so each environment has its own.
TEST(SystemLocaleChild, PortugueseWithoutBrazilIsEuropean) {
    // In an ordinary run the environment is whatever the machine has, so the checks below would
    // say nothing about the cases under test.
    if (!qEnvironmentVariableIsSet(kSystemLocaleChild)) GTEST_SKIP() << "runs only as the child";
    const KestruneSyncLocalizations& texts = kestruneSyncLocalizationsOutsideWindows();
    EXPECT_EQ(texts.localeName(), QStringLiteral("pt"));
    // Comparing with the bare pt catalogue checks the texts as well as the reported name.
    EXPECT_EQ(texts.signInPageDone(u"Pebbla"),
              KestruneSyncLocalizations::lookup(AppLocale(QStringLiteral("pt"))).signInPageDone(u"Pebbla"));
    const QList<AppLocale> preferred = systemPreferredLocales();
    // Stops here on an empty list, since first() requires an element.
    ASSERT_FALSE(preferred.isEmpty());
    EXPECT_EQ(preferred.first().languageCode(), QStringLiteral("pt"));
    EXPECT_NE(preferred.first().regionCode(), QStringLiteral("BR"));
}

// "pt" from LANG, and "pt_PT" first in LANGUAGE ahead of another language, as a desktop session sets
// them: both give the European texts, never the Brazilian ones Qt would fill in.
TEST(SignInPages, PortugueseFromTheEnvironmentIsEuropean) {
    // The second case shows the precedence: LANG names German, but the first entry of LANGUAGE is
    // pt_PT, and that one has to win.
    const struct {
        const char* lang;
        const char* language;  // empty: unset
    } cases[] = {{"pt", ""}, {"de_DE.UTF-8", "pt_PT:fr"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("LANG=") + c.lang + " LANGUAGE=" + c.language);
        // Starts from the parent's environment so that the child keeps whatever the test program
        // needs to start; just the locale variables are replaced.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // LC_ALL and LC_MESSAGES take precedence over LANG, and LANGUAGE can override the language
        // for messages. Values inherited from the machine would hide the case being tested.
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANGUAGE"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(QStringLiteral("LANG"), QString::fromLatin1(c.lang));
        if (*c.language) environment.insert(QStringLiteral("LANGUAGE"), QString::fromLatin1(c.language));
        environment.insert(QString::fromLatin1(kSystemLocaleChild), QStringLiteral("1"));
        QProcess child;
        child.setProcessEnvironment(environment);
        // Failure messages may arrive on either stream. Merging them lets one read collect what
        // the assertions below print.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // The program starts itself again with a filter that selects the child test by name, so
        // renaming that test means changing this text too. The filter also keeps this test from
        // starting further children, and keeps the locale that another test sets with
        // setCurrentAppLocale from replacing the environment's.
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=SystemLocaleChild.PortugueseWithoutBrazilIsEuropean")});
        // Waits up to one minute. If the wait fails, the test returns and the QProcess destructor
        // ends a child that is still running.
        ASSERT_TRUE(child.waitForFinished(60'000));
        const QByteArray output = child.readAll();
        EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
        // A skipped test also leaves the exit code at zero, so the output must confirm that one
        // test really passed.
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
    }
}

// The app locale is state shared by the whole process and is read at the time of the call.
// Fetching the texts again after the change to Turkish gives the other catalogue, without either
// being passed in.
TEST(SignInPages, ReadTheCatalogueOfTheLocaleTheAppLastBuiltWith) {
    setCurrentAppLocale(AppLocale(QStringLiteral("pt"), QStringLiteral("BR")));
    const KestruneSyncLocalizations& texts = kestruneSyncLocalizationsOutsideWindows();
    EXPECT_EQ(texts.localeName(), QStringLiteral("pt_BR"));
    EXPECT_EQ(texts.signInPageDone(u"Pebbla"), QStringLiteral("Pronto. Pode voltar ao Pebbla."));
    EXPECT_EQ(texts.signInPageCancelled(u"Pebbla"),
              QStringLiteral("Entrada cancelada. Pode voltar ao Pebbla."));

    setCurrentAppLocale(AppLocale(QStringLiteral("tr")));
    EXPECT_EQ(kestruneSyncLocalizationsOutsideWindows().signInPageDone(u"Pebbla"),
              QStringLiteral("Tamam. Pebbla uygulamasına dönebilirsiniz."));
}

// These three messages take a name but do not use it, because the product name is part of the
// translated text. Passing "Other" or an empty text therefore gives the same sentence as "Pebbla".
// A translation that began to insert its argument would fail here.
TEST(ConstantArguments, EveryLanguageCarriesTheProductNameItself) {
    for (int i = 0; i < catalogueLocaleCount; ++i) {
        const auto& sync = KestruneSyncLocalizations::forLocale(at(i));
        for (const QString& text : {sync.signInPageDone(u"Pebbla"), sync.signInPageCancelled(u"Pebbla"),
                                    sync.syncNeedsUpdate(u"Pebbla")})
            EXPECT_TRUE(text.contains(QStringLiteral("Pebbla")))
                << nameOf(at(i)) << ": " << text.toStdString();
        EXPECT_EQ(sync.signInPageDone(u"Other"), sync.signInPageDone(u"Pebbla")) << nameOf(at(i));
        EXPECT_EQ(sync.signInPageCancelled(u""), sync.signInPageCancelled(u"Pebbla")) << nameOf(at(i));
        EXPECT_EQ(sync.syncNeedsUpdate(u"Other"), sync.syncNeedsUpdate(u"Pebbla")) << nameOf(at(i));
    }
}

// Here the name's place depends on the language: last in English, between the two parts of the
// verb in Dutch, first in Japanese and Turkish. Joining a fixed prefix and the name could not
// produce these titles.
TEST(ConstantArguments, TheUpdateTitleInsertsTheNameWhereEachLanguagePutsIt) {
    EXPECT_EQ(KestruneSyncLocalizations::forLocale(CatalogueLocale::en).updateApp(u"Pebbla"),
              QStringLiteral("Update Pebbla"));
    EXPECT_EQ(KestruneSyncLocalizations::forLocale(CatalogueLocale::nl).updateApp(u"Pebbla"),
              QStringLiteral("Werk Pebbla bij"));
    EXPECT_EQ(KestruneSyncLocalizations::forLocale(CatalogueLocale::ja).updateApp(u"Pebbla"),
              QStringLiteral("Pebblaをアップデートしてください"));
    EXPECT_EQ(KestruneSyncLocalizations::forLocale(CatalogueLocale::tr).updateApp(u"Pebbla"),
              QStringLiteral("Pebbla uygulamasını güncelleyin"));
}

TEST(BuiltFromOtherMessages, TheProviderSentenceTakesTheCataloguesOwnProviderName) {
    // Takes the provider name and the sentence from one catalogue, so that the two fit together
    // grammatically. Finnish, for example, must come out as "Google-tilillä" inside the sentence.
    // The two Portuguese catalogues are both listed because they word the sentence differently.
    const auto sentence = [](CatalogueLocale locale) {
        const auto& sync = KestruneSyncLocalizations::forLocale(locale);
        return sync.signInProviderNotAvailable(sync.providerNameGoogle());
    };
    EXPECT_EQ(sentence(CatalogueLocale::en),
              QStringLiteral("Signing in with Google is not available in this version yet."));
    EXPECT_EQ(sentence(CatalogueLocale::pt),
              QStringLiteral("O início de sessão com o Google ainda não está disponível nesta versão."));
    EXPECT_EQ(sentence(CatalogueLocale::pt_BR),
              QStringLiteral("O login com o Google ainda não está disponível nesta versão."));
    EXPECT_EQ(sentence(CatalogueLocale::fi),
              QStringLiteral("Kirjautuminen Google-tilillä ei ole vielä käytettävissä tässä versiossa."));
    EXPECT_EQ(sentence(CatalogueLocale::ja),
              QStringLiteral("Googleでのログインは、このバージョンではまだ利用できません。"));
}

TEST(BuiltFromOtherMessages, TheRejectedKeyMessageQuotesTheDictationSettingsPlace) {
    // The sentence and the settings path live in two different localization classes. Both are
    // asked for the same locale, otherwise the quoted path would not match the settings the reader
    // sees.
    const auto message = [](CatalogueLocale locale) {
        return PebblaCoreLocalizations::forLocale(locale).dictationKeyRejectedMessage(
            AppLocalizations::forLocale(locale).dictationSettingsPath());
    };
    EXPECT_EQ(
        message(CatalogueLocale::en),
        QStringLiteral("The AI provider did not accept your API key. Check that it is correct and active in "
                       "\"Settings → Voice dictation\"."));
    // The quotation marks belong to the sentence and change with the language: straight quotes in
    // English, guillemets with inner spaces in French and without them in Russian, corner brackets
    // in Japanese. The path itself arrives without quotes.
    const QString french = message(CatalogueLocale::fr);
    EXPECT_TRUE(french.endsWith(QStringLiteral("dans « Réglages → Dictée vocale ».")))
        << french.toStdString();
    // A no-break space looks the same as an ordinary one in source text, so its absence is checked
    // by code point. Someone who adds one for typographic reasons has to change this expectation
    // too.
    EXPECT_FALSE(french.contains(QChar(0x00A0)));
    EXPECT_TRUE(message(CatalogueLocale::ja).contains(QStringLiteral("「設定 → 音声入力」で")));
    EXPECT_TRUE(
        message(CatalogueLocale::ru).contains(QStringLiteral("в разделе «Настройки → Голосовая диктовка»")));
}

TEST(BuiltFromOtherMessages, ADesktopDeviceLineJoinsPlatformAndLastSeen) {
    const auto& en = KestruneSyncLocalizations::forLocale(CatalogueLocale::en);
    // The line is built in two steps: deviceLastSeen puts the already formatted date into its
    // phrase, then deviceDetailsLine joins platform and phrase with a middle dot.
    EXPECT_EQ(en.deviceDetailsLine(en.platformLinux(), en.deviceLastSeen(u"31/12/2026 09:30")),
              QStringLiteral("Linux · Seen on 31/12/2026 09:30"));
    const auto& uk = KestruneSyncLocalizations::forLocale(CatalogueLocale::uk);
    // The second part is passed through unchanged. A bare "x" gains no "seen on" wording, so that
    // has to come from deviceLastSeen.
    EXPECT_EQ(uk.deviceDetailsLine(uk.platformMac(), u"x"), QStringLiteral("Mac · x"));
}

// The numbers sit where plural rules turn. In Russian 21 takes the singular, 22 the form for few
// and 25 the form for many, by their last digits; Ukrainian 11 ends in 1 but still takes the form
// for many. Japanese uses one form for 1 and 2. The French million checks that large counts are
// printed without grouping the digits.
TEST(SyncStatus, CountsPickTheFormOfTheirLanguage) {
    struct Case {
        CatalogueLocale locale;
        std::int64_t days;
        const char* expected;
    };
    const Case cases[] = {
        {CatalogueLocale::en, 1, "Synced 1 day ago"},
        {CatalogueLocale::en, 2, "Synced 2 days ago"},
        {CatalogueLocale::ja, 1, "1日前に同期しました"},
        {CatalogueLocale::ja, 2, "2日前に同期しました"},
        {CatalogueLocale::ru, 21, "Синхронизировано 21 день назад"},
        {CatalogueLocale::ru, 22, "Синхронизировано 22 дня назад"},
        {CatalogueLocale::ru, 25, "Синхронизировано 25 дней назад"},
        {CatalogueLocale::uk, 22, "Синхронізовано 22 дні тому"},
        {CatalogueLocale::uk, 11, "Синхронізовано 11 днів тому"},
        {CatalogueLocale::pl, 22, "Zsynchronizowano 22 dni temu"},
        {CatalogueLocale::fr, 1000000, "Synchronisé il y a 1000000 jours"},
    };
    // The expected texts contain Cyrillic, Japanese and accented letters, so they are decoded as
    // UTF-8; the Latin-1 conversion used for the locale codes above would garble them.
    for (const Case& c : cases)
        EXPECT_EQ(KestruneSyncLocalizations::forLocale(c.locale).syncedDaysAgo(c.days),
                  QString::fromUtf8(c.expected))
            << nameOf(c.locale) << " " << c.days;
}

// Zero needs a sentence of its own, such as one saying that nothing is waiting, rather than the
// plural with a 0 in it. A language without that form would fall back to a counted sentence, which
// the search for the digit catches. The comparison with 2 confirms that the two sentences differ.
TEST(AccountSwitch, NoChangesWaitingReadsTheZeroFormInEveryLanguage) {
    for (int i = 0; i < catalogueLocaleCount; ++i) {
        const auto& app = AppLocalizations::forLocale(at(i));
        const QString none = app.accountSwitchMessage(0);
        EXPECT_FALSE(none.contains(QLatin1Char('0'))) << nameOf(at(i)) << ": " << none.toStdString();
        EXPECT_NE(none, app.accountSwitchMessage(2)) << nameOf(at(i));
    }
    const auto& ja = AppLocalizations::forLocale(CatalogueLocale::ja);
    // Japanese has no separate singular, so the count 1 still appears as a numeral.
    EXPECT_TRUE(ja.accountSwitchMessage(1).startsWith(QStringLiteral("前のアカウントのメモの変更 1 件が")));
    // 21 again takes the Russian singular, here for the word meaning change.
    EXPECT_TRUE(AppLocalizations::forLocale(CatalogueLocale::ru)
                    .accountSwitchMessage(21)
                    .startsWith(QStringLiteral("21 изменение заметок")));
}

}  // namespace
}  // namespace pebbla::l10n

namespace pebbla::l10n {
namespace {

// Messages that name the same thing as another message keep its words, so a pointer to a place in the
// settings reads as the settings themselves do.
TEST(SharedWording, TheDictationPlaceNamesTheSettingsTitleAndTheSection) {
    for (int i = 0; i < catalogueLocaleCount; ++i) {
        const auto& app = AppLocalizations::forLocale(at(i));
        // The path is compared with one assembled from the real settings title and section name,
        // joined by a spaced arrow. Renaming either in a translation therefore requires changing
        // the path in that language too.
        EXPECT_EQ(app.dictationSettingsPath(),
                  app.settingsTitle() + QStringLiteral(" → ") + app.sectionDictation())
            << nameOf(at(i));
    }
}

// Both pairs agree in every catalogue but one, and the exception is checked as well: Polish for
// the automatic choice, Ukrainian for the computer label. Making the odd language agree would fail
// just as a new difference elsewhere would, so the list of exceptions stays exact.
TEST(SharedWording, TextsThatOnlyOneLanguageWordsApart) {
    for (int i = 0; i < catalogueLocaleCount; ++i) {
        const auto& app = AppLocalizations::forLocale(at(i));
        const auto& sync = KestruneSyncLocalizations::forLocale(at(i));
        if (at(i) == CatalogueLocale::pl)
            EXPECT_NE(app.dictationProviderAutomatic(), app.themeModeScheduled());
        else
            EXPECT_EQ(app.dictationProviderAutomatic(), app.themeModeScheduled()) << nameOf(at(i));
        if (at(i) == CatalogueLocale::uk)
            EXPECT_NE(app.thisComputerLabel(), sync.thisComputer());
        else
            EXPECT_EQ(app.thisComputerLabel(), sync.thisComputer()) << nameOf(at(i));
    }
}

// The menu command and the sync button take their words from two separate classes, so a new
// translation of one has to be repeated in the other. The two retry texts both come from
// AppLocalizations but are separate messages with the same duty.
TEST(SharedWording, TheSyncAndRetryButtonsKeepTheMenuAndEditorWords) {
    for (int i = 0; i < catalogueLocaleCount; ++i) {
        const auto& app = AppLocalizations::forLocale(at(i));
        const auto& sync = KestruneSyncLocalizations::forLocale(at(i));
        // Only English capitalises the menu command apart from the button.
        if (at(i) == CatalogueLocale::en)
            EXPECT_NE(app.syncNowMenu(), sync.syncNow());
        else
            EXPECT_EQ(app.syncNowMenu(), sync.syncNow()) << nameOf(at(i));
        // The editor's and the dictation popover's retry buttons part only in Esperanto.
        if (at(i) == CatalogueLocale::eo)
            EXPECT_NE(app.dictationTryAgain(), app.editorTryAgain());
        else
            EXPECT_EQ(app.dictationTryAgain(), app.editorTryAgain()) << nameOf(at(i));
    }
}

}  // namespace
}  // namespace pebbla::l10n
