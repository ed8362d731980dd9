/*
 * Checks the texts and flags a note card shows, without drawing a card. A NoteSummary built by
 * summary() goes either straight to noteDateLine or, inside a NoteCardInput, to
 * buildNoteCardModel, and the returned strings are compared with exact expected ones. The current
 * time is an argument in both paths, so the results do not depend on the day the tests run. Locale
 * objects come from the two catalogue helpers.
 */
#include "board/note_card_model.h"
#include "l10n/app_localizations.h"
#include "l10n/pebbla_core_localizations.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace pebbla;
using namespace pebbla::board;

namespace {

// Two hours ahead of UTC all year, so the dates do not depend on the machine's zone.
const QTimeZone zone(2 * 3600);

// Ties the time to the fixed zone, so the same call gives the same instant on any machine.
QDateTime at(int year, int month, int day, int hour, int minute) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute), zone);
}

// Fills in a plain yellow note first and runs the change last, so a test states just the fields it
// cares about and can override any default. The result is a pointer to a const copy; a test that
// needs another note builds a new one.
NoteSummaryPtr summary(std::function<void(NoteSummary&)> change) {
    NoteSummary note;
    note.id = 7;
    note.title = QStringLiteral("Groceries");
    note.preview = QStringLiteral("milk, eggs");
    note.color = PostItColor::named(data::NoteColor::yellow);
    note.updatedAt = at(2026, 6, 1, 9, 5).toSecsSinceEpoch();
    change(note);
    return std::make_shared<const NoteSummary>(note);
}

const l10n::PebblaCoreLocalizations& core(l10n::CatalogueLocale locale) {
    return l10n::PebblaCoreLocalizations::forLocale(locale);
}
const l10n::AppLocalizations& app(l10n::CatalogueLocale locale) {
    return l10n::AppLocalizations::forLocale(locale);
}

}  // namespace

TEST(NoteCardDates, EditedTodayYesterdayAndEarlierInTwoLocales) {
    using L = l10n::CatalogueLocale;
    struct Case {
        QDateTime edited;
        QDateTime now;
        L locale;
        QString expected;
    };
    const QDateTime noon = at(2026, 6, 1, 12, 0);
    // Today and yesterday go by calendar date, not by hours passed: 23:50 and 0:05 are 15 minutes
    // apart and still give "yesterday". The year appears when it differs from the current one, as
    // for December 2025 seen from June 2026. The English times have a narrow no-break space,
    // U+202F, before AM and PM, so an ordinary space there fails the comparison.
    const Case cases[] = {
        {at(2026, 6, 1, 9, 5), noon, L::en, QStringLiteral("Edited today, 9:05\u202FAM")},
        {at(2026, 5, 31, 23, 50), at(2026, 6, 1, 0, 5), L::en,
         QStringLiteral("Edited yesterday, 11:50\u202FPM")},
        {at(2026, 5, 20, 8, 0), noon, L::en, QStringLiteral("Edited on Wed, May 20")},
        {at(2025, 12, 24, 8, 0), noon, L::en, QStringLiteral("Edited on Wed, Dec 24, 2025")},
        {at(2026, 6, 1, 9, 5), noon, L::de, QStringLiteral("Heute bearbeitet, 09:05")},
        {at(2026, 5, 31, 23, 50), at(2026, 6, 1, 0, 5), L::de, QStringLiteral("Gestern bearbeitet, 23:50")},
        {at(2026, 5, 20, 8, 0), noon, L::de, QStringLiteral("Bearbeitet am Mi., 20. Mai")},
        {at(2025, 12, 24, 8, 0), noon, L::de, QStringLiteral("Bearbeitet am Mi., 24. Dez. 2025")},
        // A stamp from a device whose clock runs ahead: not "today", its date.
        {at(2026, 6, 2, 8, 0), noon, L::en, QStringLiteral("Edited on Tue, Jun 2")},
    };
    for (const Case& c : cases) {
        // The note stores bare seconds since the epoch, so of the arguments to noteDateLine it is
        // the current time that carries a zone.
        const auto note = summary([&](NoteSummary& n) { n.updatedAt = c.edited.toSecsSinceEpoch(); });
        // Compared as std::string because gtest prints that as readable text on a failure.
        EXPECT_EQ(noteDateLine(*note, c.now, core(c.locale)).toStdString(), c.expected.toStdString());
    }
}

TEST(NoteCardDates, DaysLeftInTheTrashCountByDate) {
    const QDateTime now = at(2026, 6, 1, 12, 0);
    struct Case {
        QDateTime trashed;
        QString expected;
    };
    // A note has 30 days counted in dates, whatever the hour. Trashed on May 2 it runs out on June
    // 1, which is today; trashed on May 3 at 23:59 it has one day left, although just 28 and a
    // half days have passed. A date already behind stays at "today" instead of going negative.
    const Case cases[] = {
        {now, QStringLiteral("Expires in 30 days")},
        {at(2026, 5, 2, 13, 0), QStringLiteral("Expires today")},  // 29 days 23 hours ago, 30 days by date
        {at(2026, 5, 3, 23, 59), QStringLiteral("Expires in 1 day")},
        {at(2026, 4, 1, 0, 0), QStringLiteral("Expires today")},  // overdue: the purge has not run yet
    };
    for (const Case& c : cases) {
        // The default updatedAt is still set, so a trashed note must show its remaining days in
        // place of the edit date.
        const auto note = summary([&](NoteSummary& n) { n.trashedAt = c.trashed.toSecsSinceEpoch(); });
        EXPECT_EQ(noteDateLine(*note, now, core(l10n::CatalogueLocale::en)).toStdString(),
                  c.expected.toStdString());
    }
}

TEST(NoteCardModels, TextsMarksTagsAndTheSpokenLabel) {
    using L = l10n::CatalogueLocale;
    // The input holds a pointer to this map, so the map has to live as long as the input is used.
    const std::map<qint64, Tag> tags{{1, Tag{1, {}, QStringLiteral("beta"), 0}},
                                     {2, Tag{2, {}, QStringLiteral("Alpha"), 0}},
                                     {3, Tag{3, {}, QStringLiteral("alpha"), 0}}};
    NoteCardInput input;
    input.tagsById = &tags;
    input.now = at(2026, 6, 1, 12, 0);
    input.position = 3;
    input.total = 10;
    input.summary = summary([](NoteSummary& n) {
        n.isPinned = true;
        n.isPrivate = true;
        // The ids are neither sorted nor all known: 99 has to be skipped without leaving a gap,
        // and the rest come out by name instead of in this order.
        n.tagIds = {1, 99, 2, 3};  // 99 is not a tag of the board
    });

    input.privateShown = true;
    // Names are compared without case first, which puts both alphas before beta; between the two,
    // capital A comes before small a in the exact comparison. The visible line adds a # to each
    // name, and the spoken label leaves it out.
    NoteCardModel card = buildNoteCardModel(input, core(L::en), app(L::en));
    EXPECT_FALSE(card.masked);
    EXPECT_TRUE(card.showTitleRow);
    EXPECT_EQ(card.titleText, u"Groceries");
    EXPECT_EQ(card.tagsLine.toStdString(),
              "#Alpha  #alpha  #beta");  // equal but for case: exact order decides
    EXPECT_TRUE(card.pinnedMark && card.privateMark);
    EXPECT_EQ(card.accessibilityLabel.toStdString(),
              "Groceries, yellow, pinned, private, Edited today, "
              "9:05\u202FAM, tags Alpha, alpha, beta, 3 of 10");

    // Hidden: only the lock and "Private note"; the label keeps colour, pin, date and position.
    input.privateShown = false;
    // The note itself is unchanged and still holds its title, tags and private flag, so masking
    // has to happen while the model is built. The label must not give away the title or the tag
    // names either.
    card = buildNoteCardModel(input, core(L::en), app(L::en));
    EXPECT_TRUE(card.masked);
    EXPECT_EQ(card.maskedText, u"Private note");
    EXPECT_TRUE(card.tags.empty());
    EXPECT_EQ(card.accessibilityLabel.toStdString(),
              "Private note, yellow, pinned, Edited today, 9:05\u202FAM, 3 of 10");

    EXPECT_EQ(card.border, CardBorder::invisible);  // a yellow note

    // Shown again before tagsVisible is turned off; a masked card has no tags anyway, and the
    // empty list would then prove nothing about that switch.
    input.privateShown = true;
    input.selected = true;
    input.tagsVisible = false;
    card = buildNoteCardModel(input, core(L::en), app(L::en));
    EXPECT_TRUE(card.tags.empty());
    EXPECT_TRUE(card.tagsLine.isEmpty());
    // Selection overrides the border the note's colour would give: the same yellow note had an
    // invisible one above.
    EXPECT_EQ(card.border, CardBorder::accent);
    EXPECT_EQ(card.borderWidth, 2);
}

TEST(NoteCardModels, TitleRowPreviewAndCutText) {
    struct Case {
        const char* what;
        QString title;
        QString preview;
        bool longer;
        bool titleRow;
        QString titleText;
        bool untitled;
        QString previewText;
        bool marksAfterPreview;
    };
    // 299 letters and one space make exactly 300 characters, ending in white space on purpose.
    const QString first300 = QString(299, u'x') + u' ';
    // Titles are trimmed, and a blank one becomes "Untitled". Without a title the title row is
    // dropped and the marks move behind the preview, but a note with neither title nor text keeps
    // the row, or the card would be blank. For the 300 characters the longer flag decides: when
    // set, the final space goes and an ellipsis follows the 299 letters; when not, the preview is
    // kept as it is, space included.
    const Case cases[] = {
        {"title and text", QStringLiteral(" Title "), QStringLiteral("body"), false, true,
         QStringLiteral("Title"), false, QStringLiteral("body"), false},
        {"no title, one line of text",
         {},
         QStringLiteral("body"),
         false,
         false,
         QStringLiteral("Untitled"),
         true,
         QStringLiteral("body"),
         true},
        {"neither title nor text",
         QStringLiteral("  "),
         QStringLiteral(" \n"),
         false,
         true,
         QStringLiteral("Untitled"),
         true,
         {},
         false},
        {"content cut after 300",
         {},
         first300,
         true,
         false,
         QStringLiteral("Untitled"),
         true,
         QString(299, u'x') + u'…',
         true},
        {"exactly 300", {}, first300, false, false, QStringLiteral("Untitled"), true, first300, true},
    };
    for (const Case& c : cases) {
        NoteCardInput input;
        input.now = at(2026, 6, 1, 12, 0);
        input.summary = summary([&](NoteSummary& n) {
            n.title = c.title;
            n.preview = c.preview;
            n.longer = c.longer;
        });
        const NoteCardModel card =
            buildNoteCardModel(input, core(l10n::CatalogueLocale::en), app(l10n::CatalogueLocale::en));
        EXPECT_EQ(card.showTitleRow, c.titleRow) << c.what;
        EXPECT_EQ(card.titleText, c.titleText) << c.what;
        EXPECT_EQ(card.untitled, c.untitled) << c.what;
        // Derived from the expected text, so a preview that is blank after trimming must also be
        // reported as not shown.
        EXPECT_EQ(card.showPreview, !c.previewText.isEmpty()) << c.what;
        EXPECT_EQ(card.previewText, c.previewText) << c.what;
        EXPECT_EQ(card.marksAfterPreview, c.marksAfterPreview) << c.what;
        EXPECT_EQ(card.border, CardBorder::invisible) << c.what;
    }
}
