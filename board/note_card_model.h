#pragma once

#include "board/board_values.h"

#include <QDateTime>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace pebbla::l10n {
class AppLocalizations;
class PebblaCoreLocalizations;
}  // namespace pebbla::l10n

namespace pebbla::board {

// What one post-it shows, worked out from its note and the board's state, so the card view only paints
// and the texts are tested without a screen.
struct NoteCardInput {
    NoteSummaryPtr summary;
    const std::map<qint64, Tag>* tagsById = nullptr;  // the live board's tags
    bool privateShown = false;
    // When the grid was built, in the time zone dates are shown in; the card does not refresh by itself.
    QDateTime now;
    int position = 1;  // 1-based among the visible cards
    int total = 1;
    bool selected = false;
    bool focusRing = false;
    bool tagsVisible = true;
    bool expandedView = false;
};

// Which palette role draws a card's border; the view reads the colour from the theme.
enum class CardBorder {
    accent,     // selected: 2 px in the accent colour (the text colour in high contrast)
    palette,    // a note without colour: 1 px in the palette's border colour
    invisible,  // a coloured note
};

struct NoteCardModel {
    // A private note while private notes are hidden: only a lock and "Private note".
    bool masked = false;
    QString maskedText;

    // The title row: shown when the note has a title or nothing to preview.
    bool showTitleRow = false;
    QString titleText;      // trimmed, or "Untitled"
    bool untitled = false;  // drawn in the muted colour
    int titleMaxLines = 4;  // 2 in the expanded view

    bool showPreview = false;
    QString previewText;                 // "…" appended when the content goes on
    std::optional<int> previewMaxLines;  // none in the grid: the card's height cuts it

    // The pin and lock marks; they follow the preview's first line when there is no title row.
    bool pinnedMark = false;
    bool privateMark = false;
    bool marksAfterPreview = false;

    std::vector<Tag> tags;  // in the store's name order
    QString tagsLine;       // "#alpha  #beta"
    QString dateLine;

    bool selected = false;
    bool focusRing = false;
    CardBorder border = CardBorder::palette;
    int borderWidth = 1;
    QString accessibilityLabel;

    friend bool operator==(const NoteCardModel&, const NoteCardModel&) = default;
};

NoteCardModel buildNoteCardModel(const NoteCardInput& input, const l10n::PebblaCoreLocalizations& core,
                                 const l10n::AppLocalizations& app);

// "Expires in 3 days" for a note in the Trash, else "Edited today, 14:05" and the like.
QString noteDateLine(const NoteSummary& summary, const QDateTime& now,
                     const l10n::PebblaCoreLocalizations& core);

// The colour's spoken name: "yellow", "custom color", "no color".
QString noteColorWord(const PostItColor& color, const l10n::AppLocalizations& app);

// The tags of a note that the board knows, in the store's name order (folded, lower-case, exact).
std::vector<Tag> orderedNoteTags(const std::vector<qint64>& tagIds, const std::map<qint64, Tag>& tagsById);

}  // namespace pebbla::board
