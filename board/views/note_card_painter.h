#pragma once

#include "board/note_card_model.h"
#include "kits/brisquel/theme/bq_color.h"
#include "kits/brisquel/theme/bq_palette.h"
#include "kits/brisquel/theme/bq_theme.h"

#include <QFont>
#include <QRectF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class QPainter;

namespace pebbla::board {

// The colours one card is drawn in: its note colour's shade (or the palette's card colour) and the text
// colours that stay readable on it.
struct NoteCardColours {
    brisquel::BqColor background;
    brisquel::BqColor text;
    brisquel::BqColor muted;
    brisquel::BqColor border;
    double borderWidth = 1;
    brisquel::BqColor ring;
    brisquel::BqColor icon;

    static NoteCardColours lerp(const NoteCardColours& a, const NoteCardColours& b, double t);
    friend bool operator==(const NoteCardColours&, const NoteCardColours&) = default;
};

// The palette and brightness the board is drawn in.
struct NoteCardTheme {
    brisquel::BqPalette palette;
    brisquel::BqBrightness brightness = brisquel::BqBrightness::light;
};

// The shade of a note colour in the board's brightness; none for a note without colour.
std::optional<brisquel::BqColor> noteShade(const PostItColor& colour, brisquel::BqBrightness brightness);
// The palette of everything drawn on a note's colour (card, editor): named colours keep the theme's text
// colours, a custom colour may get the contrasting ones.
brisquel::BqPalette notePalette(const PostItColor& colour, const NoteCardTheme& theme);
NoteCardColours noteCardColours(const PostItColor& colour, const NoteCardModel& model,
                                const NoteCardTheme& theme);

// The fonts of a card, from the board's font family.
struct NoteCardFonts {
    QFont title;         // 14 px, 600
    QFont preview;       // 14 px
    QFont small;         // 12 px: tags and date
    QFont masked;        // 13 px, 500
    int generation = 0;  // changes with the family, so cached layouts are redone
};

// One laid-out line of a card's text, relative to the card's top-left corner.
struct CardTextLine {
    QString text;
    QPointF baseline;
    enum class Role { title, untitled, preview, tags, date, masked } role = Role::preview;
};

// The laid-out texts of one card at one size: computed once per note and size, drawn every frame.
struct NoteCardLayout {
    QSizeF size;
    std::vector<CardTextLine> lines;
    QRectF previewClip;         // the preview is cut to this box
    bool previewFades = false;  // and fades out at its bottom when it goes on
    std::optional<QPointF> pinMark;
    std::optional<QPointF> lockMark;
    std::optional<QRectF> maskedLock;

    // What it was made from, to tell whether it still fits.
    QString titleText, previewText, tagsLine, dateLine;
    bool masked = false, untitled = false, showTitleRow = false, showPreview = false;
    bool pinnedMark = false, privateMark = false, marksAfterPreview = false;
    int titleMaxLines = 4;
    std::optional<int> previewMaxLines;
    int fontGeneration = 0;

    bool fits(const NoteCardModel& model, QSizeF cardSize, int fontGeneration) const;
};

NoteCardLayout layoutNoteCard(const NoteCardModel& model, QSizeF size, const NoteCardFonts& fonts);

// Paints one card into `rect`: the rounded post-it, its laid-out texts and marks, the border and the
// keyboard focus ring.
void paintNoteCard(QPainter& painter, const QRectF& rect, const NoteCardModel& model,
                   const NoteCardLayout& layout, const NoteCardColours& colours, const NoteCardFonts& fonts,
                   double focusRingStrength);

// Text layouts of cards keyed by their summary objects. The board keeps the same summary object for an
// unchanged note from one load to the next, so after a reload only new or changed notes are laid out
// again; entries whose summary is gone are dropped at the next prune.
class NoteCardLayoutCache {
  public:
    const NoteCardLayout& get(const NoteSummaryPtr& summary, const NoteCardModel& model, QSizeF size,
                              const NoteCardFonts& fonts);
    // Drops every entry whose summary no longer exists or is no longer, by `current`, the card of its
    // note (a replaced summary may outlive its place on the board for a while).
    void prune(const std::function<bool(const NoteSummary&)>& current);
    void clear() { entries_.clear(); }

    std::size_t size() const { return entries_.size(); }
    int layoutsMade() const { return made_; }
    // An estimate of the memory the cached layouts hold, in bytes.
    std::size_t approximateBytes() const;

  private:
    struct Entry {
        std::weak_ptr<const NoteSummary> summary;
        NoteCardLayout layout;
    };
    std::unordered_map<const NoteSummary*, Entry> entries_;
    int made_ = 0;
};

}  // namespace pebbla::board
