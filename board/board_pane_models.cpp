/*
 * Turns the state of the board controller and the note actions into plain values that views can
 * draw. The builders only read: each makes a fresh model from its arguments and keeps nothing
 * between calls, so a view needs a new call after the board changes. The section decides most
 * branches, with the Trash and tags getting their own titles, commands and empty states. An empty
 * board takes two steps: buildBoardContent only names the case, and buildEmptyBoard fills in its
 * texts and buttons.
 */
#include "board/board_pane_models.h"

#include "board/board_controller.h"
#include "board/note_actions_state.h"
#include "board/note_card_model.h"
#include "l10n/app_localizations.h"
#include "l10n/kestrune_sync_localizations.h"

#include <algorithm>
#include <cmath>

namespace pebbla::board {

namespace {

// Below this pane width the Trash's empty command shrinks to an icon button.
constexpr double emptyTrashTextWidth = 560;
constexpr int maxSummaryDots = 12;

// Empty outside a tag section, but also for a tag that isn't among the loaded ones, so an empty
// result alone doesn't tell the two apart.
QString tagName(const BoardController& board) {
    if (!board.section().isTag()) return {};
    const auto& tags = board.active()->tagsById;
    const auto found = tags.find(*board.section().tagId());
    return found == tags.end() ? QString() : found->second.name;
}

}  // namespace

double searchFieldWidth(std::optional<double> paneWidth) {
    if (!paneWidth) return 150;
    // The field takes what the pane has beyond 320, within its limits: a width of 400 gives 150,
    // 500 gives 180 and 600 gives 240.
    return std::clamp(*paneWidth - 320, 150.0, 240.0);
}

BoardToolbarModel buildBoardToolbar(const BoardController& board, std::optional<double> paneWidth,
                                    const l10n::AppLocalizations& app) {
    BoardToolbarModel toolbar;
    if (board.section().isTrash()) {
        toolbar.title = app.trash();
    } else if (board.section().isTag()) {
        const QString name = tagName(board);
        // Looked up apart from the name, so that only a missing tag falls back to the board's
        // title; a tag whose name is empty keeps its empty title.
        const bool known = board.active()->tagsById.contains(*board.section().tagId());
        toolbar.title = known ? name : app.board();
    } else {
        toolbar.title = app.board();
    }
    toolbar.searchWidth = searchFieldWidth(paneWidth);
    toolbar.revealShown = board.hasPrivateNotes();
    toolbar.revealPressed = board.privateNotesShown();
    toolbar.revealLabel = toolbar.revealPressed ? app.hidePrivateNotes() : app.showPrivateNotes();
    if (board.section().isTrash()) {
        // An unbounded pane counts as wide, and so does one of exactly 560.
        const bool narrow = paneWidth && *paneWidth < emptyTrashTextWidth;
        toolbar.sectionAction =
            narrow ? SectionActionKind::emptyTrashIcon : SectionActionKind::emptyTrashText;
        toolbar.sectionActionKey = QStringLiteral("mural-empty-trash");
        toolbar.sectionActionLabel = app.emptyTrashEllipsis();
        // Goes by the whole Trash rather than by the visible cards, so a search without matches
        // leaves the command enabled.
        toolbar.sectionActionEnabled = !board.trash()->cards.empty();
    } else {
        toolbar.sectionAction = SectionActionKind::newNote;
        toolbar.sectionActionKey = QStringLiteral("mural-new-note");
        toolbar.sectionActionLabel = app.newNote();
        toolbar.sectionActionEnabled = true;
    }
    return toolbar;
}

BoardContentModel buildBoardContent(const BoardController& board, double availableHeight,
                                    const l10n::AppLocalizations& app) {
    BoardContentModel content;
    if (!board.loaded()) {
        content.kind = BoardContentKind::loading;
        // A height of 600 gives (600 - 32) / 140, about 4.06, so 4 rows. The clamp keeps one row
        // when the height is under 172, even where the subtraction goes negative, and stops at 6.
        content.placeholderRows = std::clamp(int(std::floor((availableHeight - 32) / 140)), 1, 6);
        return content;
    }
    // Set before the kind is chosen, so that it can accompany matches as well as an empty result.
    if (board.hasSearch() && !board.privateNotesShown() && board.hasPrivateNotes())
        content.notice = app.searchSkipsHiddenPrivateNotes();
    // The order of these tests matters: a search is checked before the section, so a search
    // without matches in the Trash says nothing was found rather than that the Trash is empty.
    if (board.visibleCount() > 0) {
        content.kind = BoardContentKind::grid;
    } else if (board.hasSearch()) {
        content.kind = BoardContentKind::nothingFound;
        content.icon = EmptyStateIcon::search;
        content.title = app.nothingFound();
        content.message = app.searchNoMatchingNotes();
        content.buttons.push_back({QStringLiteral("mural-clear-search"), app.clearSearchLabel(), false});
    } else if (board.section().isTrash()) {
        content.kind = BoardContentKind::emptyTrash;
        content.icon = EmptyStateIcon::trash;
        content.title = app.trashIsEmpty();
        content.message = app.notesStayThirtyDays();
    } else if (board.section().isTag()) {
        content.kind = BoardContentKind::emptyTag;
        content.icon = EmptyStateIcon::tags;
        content.title = app.tagSectionEmptyTitle(tagName(board));
        content.message = app.tagSectionEmptyHint();
    } else {
        content.kind = BoardContentKind::emptyBoard;
    }
    return content;
}

EmptyBoardModel buildEmptyBoard(const EmptyBoardInput& input, const l10n::AppLocalizations& app,
                                const l10n::KestruneSyncLocalizations& sync) {
    EmptyBoardModel empty;
    // A running first download wins over the other inputs and returns without buttons, so neither
    // the new note nor the sign-in button shows meanwhile.
    if (input.firstDownload) {
        empty.key = QStringLiteral("empty-bringing");
        empty.liveRegion = true;
        empty.icon = EmptyStateIcon::reload;
        empty.title = app.bringingNotesFromAccount();
        empty.message = app.boardFillingIn();
        return empty;
    }
    empty.icon = EmptyStateIcon::pen;
    // Pushed before the sign-in button, so the primary button stays first whether or not signing
    // in is offered.
    empty.buttons.push_back({QStringLiteral("empty-new-note"), app.newNote(), true});
    if (input.signedIn) {
        empty.title = app.noNotes();
        empty.message = app.emptyBoardSignedIn();
    } else {
        empty.title = app.boardEmptyTitle();
        empty.message = app.boardEmptyHint();
        if (input.canSignIn)
            empty.buttons.push_back({QStringLiteral("empty-sign-in"), sync.signInToKestrune(), false});
    }
    return empty;
}

StatusStripModel buildStatusStrip(const BoardController& board, const NoteActionsState& actions,
                                  bool signedIn, bool firstDownload, const l10n::AppLocalizations& app) {
    StatusStripModel strip;
    // Only one of these states fills the left side: running progress hides the selection count,
    // and a selection of two or more hides the totals. With none of them, as with one selected
    // note on a partly loaded board, the left side stays empty.
    if (const auto progress = actions.progressCount()) {
        strip.left.push_back({app.bulkChangingNotes(*progress), true});
    } else if (board.selection().count() >= 2) {
        strip.left.push_back({app.selectedCount(board.selection().count()), true});
    } else if (board.complete()) {
        // Not from a first page: its counts would be short of the board's.
        const bool inTrash = board.section().isTrash();
        // The whole board's count, whatever tag section or search is shown.
        const auto notes = qint64((inTrash ? board.trash() : board.active())->cards.size());
        strip.left.push_back({app.noteCountLabel(notes), false});
        const int pinned = board.pinnedCount();
        // The pinned count is added only when there is something to count, and never in the Trash.
        if (!inTrash && pinned > 0) strip.left.push_back({app.pinnedNotesCount(pinned), false});
    }
    // A signed-in user sees nothing on the right once the first download is over.
    if (signedIn) {
        if (firstDownload) strip.right.push_back({app.bringingNotesFromAccount(), true});
    } else {
        strip.right.push_back({app.onlyOnThisComputer(), false});
    }
    return strip;
}

bool inspectorShowsSummary(const BoardController& board) {
    // The same threshold as the selection count in buildStatusStrip; change both together, or the
    // strip and the inspector would disagree about what counts as a multiple selection.
    return board.selection().count() >= 2;
}

SelectionSummaryModel buildSelectionSummary(const BoardController& board, const NoteActionsState& actions,
                                            const l10n::AppLocalizations& app) {
    SelectionSummaryModel summary;
    const auto targets = board.targetCards();
    summary.heading = app.notesSelected(qint64(targets.size()));

    std::vector<QString> seen;
    int privateCount = 0;
    for (const NoteSummaryPtr& card : targets) {
        if (card->isPrivate) ++privateCount;
        const QString stored = card->color.toStorageText();
        // Colours are told apart by their stored text, so five cards in two colours give two dots.
        // A full dot list skips only this block, not the loop, because private cards beyond that
        // point must still be counted.
        if (int(summary.dots.size()) < maxSummaryDots &&
            std::find(seen.begin(), seen.end(), stored) == seen.end()) {
            seen.push_back(stored);
            summary.dots.push_back({card->color, noteColorWord(card->color, app)});
        }
    }
    if (privateCount > 0) summary.privateLine = app.privateCount(privateCount);

    // While a bulk change reports progress the buttons stay in place but disabled, so the summary
    // keeps its layout.
    const bool enabled = !actions.progressCount().has_value();
    if (board.section().isTrash()) {
        summary.buttons = {{NoteCommand::restore, app.restore(), enabled},
                           {NoteCommand::deleteForever, app.deleteForeverEllipsis(), enabled},
                           {NoteCommand::copyText, app.copyNotesAsTextAction(), enabled}};
    } else {
        // The pin and private labels name what the command will do, not the present state: a true
        // target value means the notes would become pinned or private.
        summary.buttons = {
            {NoteCommand::togglePin, actions.pinTargetValue() ? app.pin() : app.unpin(), enabled},
            {NoteCommand::changeColour, app.colorEllipsis(), enabled},
            {NoteCommand::editTags, app.tagsEllipsis(), enabled},
            {NoteCommand::togglePrivate, actions.privateTargetValue() ? app.makePrivate() : app.makePublic(),
             enabled},
            {NoteCommand::copyText, app.copyNotesAsTextAction(), enabled},
            {NoteCommand::moveToTrash, app.moveToTrash(), enabled}};
    }
    summary.clearLabel = app.clearSelection();
    return summary;
}

std::vector<CardMenuEntry> buildCardMenu(const BoardController& board, const NoteActionsState& actions,
                                         const l10n::AppLocalizations& app) {
    // The command in a separator is only filler. It still takes part in comparing entries, so it
    // matches the struct's default.
    const CardMenuEntry separator{true, NoteCommand::copyText, {}};
    if (board.section().isTrash()) {
        return {{false, NoteCommand::restore, app.restore()},
                separator,
                {false, NoteCommand::deleteForever, app.deleteForeverEllipsis()},
                separator,
                {false, NoteCommand::copyText, app.copyNotesAsTextAction()}};
    }
    // Picks the wording by the number of targets, so one target gets the single-note menu text and
    // two or more get the text the summary uses.
    const bool several = board.targetCards().size() >= 2;
    QString privateLabel;
    if (actions.privateTargetValue())
        privateLabel = several ? app.makePrivate() : app.makePrivateMenu();
    else
        privateLabel = several ? app.makePublic() : app.makePublicMenu();
    return {{false, NoteCommand::changeColour, app.colorEllipsis()},
            {false, NoteCommand::editTags, app.tagsEllipsis()},
            {false, NoteCommand::togglePin, actions.pinTargetValue() ? app.pin() : app.unpin()},
            {false, NoteCommand::togglePrivate, privateLabel},
            separator,
            {false, NoteCommand::copyText, app.copyNotesAsTextAction()},
            separator,
            {false, NoteCommand::moveToTrash, app.moveToTrash()}};
}

// ---- sidebar ----

SidebarModel buildSidebar(const BoardController& board, const l10n::AppLocalizations& app) {
    SidebarModel m;
    m.productTitle = QStringLiteral("Pebbla");
    m.tagsTitle = app.tags();
    // Tags can be known before the whole board is in. Then the tag entries are listed without
    // counts, which appear in a later model.
    const bool loaded = board.tagsKnown();
    // A first page's counts would be short of the board's: they show once the whole board is in.
    const bool counts = board.complete();
    const MuralSection& section = board.section();
    // Works on its own copy of the entry and leaves the count unset until the board is complete,
    // so an unknown count isn't mistaken for zero.
    auto counted = [&](SidebarEntry entry, qint64 count) {
        if (counts) {
            entry.count = count;
            entry.countLabel = app.noteCountLabel(count);
        }
        return entry;
    };
    // A list that isn't there yet gives 0 here, which counted() then keeps out of the entry unless
    // the board is complete.
    const qint64 live = board.active() ? qint64(board.active()->cards.size()) : 0;
    const qint64 trashed = board.trash() ? qint64(board.trash()->cards.size()) : 0;
    m.fixed.push_back(counted({SidebarEntryKind::board,
                               QStringLiteral("sidebar-mural"),
                               app.board(),
                               {},
                               {},
                               section.kind() == MuralSectionKind::mural,
                               {}},
                              live));
    m.fixed.push_back(counted({SidebarEntryKind::trash,
                               QStringLiteral("sidebar-trash"),
                               app.trash(),
                               {},
                               {},
                               section.isTrash(),
                               {}},
                              trashed));
    if (loaded) {
        const std::map<qint64, int> usage = counts ? board.tagUsageCounts() : std::map<qint64, int>{};
        for (const Tag& tag : board.tagsByName()) {
            // A tag missing from the usage map is on no counted note, so it shows 0 rather than no
            // count.
            const auto found = usage.find(tag.id);
            const qint64 count = found == usage.end() ? 0 : found->second;
            // The key is built from the id, so renaming a tag changes its label but not its key.
            SidebarEntry entry{SidebarEntryKind::tag,
                               QStringLiteral("sidebar-tag-") + QString::number(tag.id),
                               tag.name,
                               counts ? std::optional<qint64>(count) : std::nullopt,
                               counts ? app.noteCountLabel(count) : QString(),
                               section.isTag() && section.tagId() == tag.id,
                               tag};
            m.tags.push_back(std::move(entry));
        }
    }
    if (m.tags.empty()) m.emptyHint = app.tagsAppearHere();
    return m;
}

}  // namespace pebbla::board
