/*
 * Turns a note summary and the view's flags into the texts, marks and border of one card, plus a
 * single spoken label. buildNoteCardModel drives the rest: it takes the date line, colour word and
 * sorted tags from the helpers and joins them into the label as it goes. Masking is decided once,
 * near the start, and a masked card never receives its title, preview or tags.
 */
#include "board/note_card_model.h"

#include "data/text_normalizer.h"
#include "l10n/app_localizations.h"
#include "l10n/date_format.h"
#include "l10n/pebbla_core_localizations.h"

#include <QStringList>
#include <QTimeZone>

#include <algorithm>

namespace pebbla::board {

namespace {

// Days in the Trash before the purge takes a note.
constexpr int trashDays = 30;

// Stamps are read in the time zone of `now`, so that the day counts below compare dates of the
// same calendar.
QDateTime inZoneOf(qint64 seconds, const QDateTime& now) {
    return QDateTime::fromSecsSinceEpoch(seconds, now.timeZone());
}

}  // namespace

QString noteDateLine(const NoteSummary& summary, const QDateTime& now,
                     const l10n::PebblaCoreLocalizations& core) {
    const QDate today = now.date();
    if (summary.trashedAt) {
        // Counts calendar days, not spans of 24 hours: a note trashed 12 dates ago shows 18 days
        // left. One overdue for the purge shows 0 rather than a negative number.
        const QDate purge = inZoneOf(*summary.trashedAt, now).date().addDays(trashDays);
        return core.trashExpiry(std::max<qint64>(0, today.daysTo(purge)));
    }
    const QDateTime edited = inZoneOf(summary.updatedAt, now);
    // Midnight decides here: an edit at 23:50 is "yesterday" twenty minutes later. A stamp from a
    // later day gives a negative count and falls through to the full date.
    const qint64 daysAgo = edited.date().daysTo(today);
    const QString& locale = core.localeName();
    if (daysAgo == 0) return core.editedToday(l10n::formatDateSkeleton(edited, u"jm", locale));
    if (daysAgo == 1) return core.editedYesterday(l10n::formatDateSkeleton(edited, u"jm", locale));
    const bool sameYear = edited.date().year() == today.year();
    return core.editedOn(l10n::formatDateSkeleton(edited, sameYear ? u"MMMEd" : u"yMMMEd", locale));
}

QString noteColorWord(const PostItColor& color, const l10n::AppLocalizations& app) {
    if (color.isCustom()) return app.postItColorWordCustom();
    switch (color.namedColor()) {
        case data::NoteColor::none:
            return app.postItColorWordNone();
        case data::NoteColor::yellow:
            return app.postItColorWordYellow();
        case data::NoteColor::orange:
            return app.postItColorWordOrange();
        case data::NoteColor::pink:
            return app.postItColorWordPink();
        case data::NoteColor::lilac:
            return app.postItColorWordLilac();
        case data::NoteColor::blue:
            return app.postItColorWordBlue();
        case data::NoteColor::green:
            return app.postItColorWordGreen();
        case data::NoteColor::gray:
            return app.postItColorWordGray();
    }
    // Reached only by a value outside the enumerators above; it reads as no colour.
    return app.postItColorWordNone();
}

std::vector<Tag> orderedNoteTags(const std::vector<qint64>& tagIds, const std::map<qint64, Tag>& tagsById) {
    std::vector<Tag> tags;
    for (qint64 id : tagIds) {
        // An id without a known tag is dropped silently, so the result can be shorter than tagIds.
        const auto found = tagsById.find(id);
        if (found != tagsById.end()) tags.push_back(found->second);
    }
    data::sortByTagName(tags);
    return tags;
}

NoteCardModel buildNoteCardModel(const NoteCardInput& input, const l10n::PebblaCoreLocalizations& core,
                                 const l10n::AppLocalizations& app) {
    static const std::map<qint64, Tag> noTags;
    // The summary must be present, as it is read unchecked; only the tag map may be absent, and
    // then no id resolves and the card has no tags.
    const NoteSummary& note = *input.summary;
    const auto& tagsById = input.tagsById ? *input.tagsById : noTags;

    NoteCardModel card;
    card.selected = input.selected;
    card.focusRing = input.focusRing;
    card.masked = note.isPrivate && !input.privateShown;
    if (input.selected) {
        card.border = CardBorder::accent;
        card.borderWidth = 2;
    } else {
        // Named colours have a shade in both brightnesses and custom colours are themselves: asking one
        // brightness tells coloured notes from those without colour.
        card.border =
            note.color.colorFor(data::Brightness::light) ? CardBorder::invisible : CardBorder::palette;
    }
    card.dateLine = noteDateLine(note, input.now, core);

    QStringList label;
    // The masked branch leaves title, preview, marks and tags at the model's defaults. Anything
    // that reveals the note's text belongs in the other branch, label parts included.
    if (card.masked) {
        card.maskedText = app.privateNote();
        label << card.maskedText;
    } else {
        const QString title = note.title.trimmed();
        const QString preview = note.preview.toString();
        const bool hasPreview = !preview.trimmed().isEmpty();
        card.untitled = title.isEmpty();
        card.titleText = card.untitled ? core.untitledNote() : title;
        // A note without a title but with a preview drops the title row, and its marks move behind
        // the preview. With neither, the row stays and shows the untitled text, so the card is not
        // left bare. The label speaks titleText in both cases.
        card.showTitleRow = !title.isEmpty() || !hasPreview;
        card.titleMaxLines = input.expandedView ? 2 : 4;
        card.showPreview = hasPreview;
        if (hasPreview) {
            if (note.longer) {
                // Trailing spaces and line breaks go first, so that "milk \n" becomes "milk…". The
                // preview holds some visible character here, so the cut text cannot end up empty.
                QString cut = preview;
                while (!cut.isEmpty() && cut.back().isSpace()) cut.chop(1);
                card.previewText = cut + u'…';
            } else {
                card.previewText = preview;
            }
        }
        if (input.expandedView) card.previewMaxLines = 4;
        card.pinnedMark = note.isPinned;
        card.privateMark = note.isPrivate;
        card.marksAfterPreview = !card.showTitleRow;
        if (input.tagsVisible) card.tags = orderedNoteTags(note.tagIds, tagsById);
        QStringList names;
        for (const Tag& tag : card.tags) names << u'#' + tag.name;
        card.tagsLine = names.join(QStringLiteral("  "));
        label << card.titleText;
    }

    label << noteColorWord(note.color, app);
    if (note.isPinned) label << app.postItWordPinned();
    // The masked text already says that the note is private, so the word is not spoken twice;
    // colour, pinned state and date are still spoken for a masked note.
    if (note.isPrivate && !card.masked) label << app.postItWordPrivate();
    label << card.dateLine;
    // Empty for a masked note or while tags are hidden, so the label names just the tags the card
    // shows, without the # of the visible line.
    if (!card.tags.empty()) {
        QStringList names;
        for (const Tag& tag : card.tags) names << tag.name;
        label << app.noteTagsLabel(qint64(card.tags.size()), names.join(QStringLiteral(", ")));
    }
    label << app.itemPositionOfTotal(input.position, input.total);
    card.accessibilityLabel = label.join(QStringLiteral(", "));
    return card;
}

}  // namespace pebbla::board
