#pragma once

#include "board/board_values.h"

#include <QString>

#include <optional>
#include <vector>

namespace pebbla::l10n {
class AppLocalizations;
class KestruneSyncLocalizations;
}  // namespace pebbla::l10n

namespace pebbla::board {

class BoardController;
class NoteActionsState;

// What the board pane, its status strip, the selection summary and the card menu show, worked out from
// the controller and the note actions. The views turn these into widgets; everything deciding what
// appears, in which order and with which text is here and tested without a screen.

// ---- toolbar ----

enum class SectionActionKind { newNote, emptyTrashIcon, emptyTrashText };

struct BoardToolbarModel {
    QString title;
    double searchWidth = 150;
    // The show/hide private notes button, only while the board has private notes.
    bool revealShown = false;
    bool revealPressed = false;  // private notes are shown
    QString revealLabel;
    SectionActionKind sectionAction = SectionActionKind::newNote;
    QString sectionActionKey;
    QString sectionActionLabel;
    bool sectionActionEnabled = true;
    friend bool operator==(const BoardToolbarModel&, const BoardToolbarModel&) = default;
};

// `paneWidth` is the board pane's width; none when unbounded.
BoardToolbarModel buildBoardToolbar(const BoardController& board, std::optional<double> paneWidth,
                                    const l10n::AppLocalizations& app);
double searchFieldWidth(std::optional<double> paneWidth);

// ---- content ----

enum class BoardContentKind { loading, grid, nothingFound, emptyTrash, emptyTag, emptyBoard };
enum class EmptyStateIcon { none, search, trash, tags, pen, reload };

struct EmptyStateButton {
    QString key;
    QString label;
    bool primary = false;
    friend bool operator==(const EmptyStateButton&, const EmptyStateButton&) = default;
};

struct BoardContentModel {
    BoardContentKind kind = BoardContentKind::loading;
    int placeholderRows = 1;  // while loading
    // "Private notes aren't searched while they're hidden." above the cards or the empty state.
    std::optional<QString> notice;
    // The empty states but the empty board's (which EmptyBoardModel gives).
    EmptyStateIcon icon = EmptyStateIcon::none;
    QString title;
    QString message;
    std::vector<EmptyStateButton> buttons;
    friend bool operator==(const BoardContentModel&, const BoardContentModel&) = default;
};

// `availableHeight` is the content area's height (for the loading placeholder rows).
BoardContentModel buildBoardContent(const BoardController& board, double availableHeight,
                                    const l10n::AppLocalizations& app);

// ---- empty board ----

struct EmptyBoardInput {
    bool signedIn = false;
    bool canSignIn = false;      // a sign-in action is given
    bool firstDownload = false;  // the first download of an account's notes runs
};

struct EmptyBoardModel {
    QString key;  // "empty-bringing" while the first download runs
    bool liveRegion = false;
    EmptyStateIcon icon = EmptyStateIcon::pen;
    QString title;
    QString message;
    std::vector<EmptyStateButton> buttons;
    friend bool operator==(const EmptyBoardModel&, const EmptyBoardModel&) = default;
};

EmptyBoardModel buildEmptyBoard(const EmptyBoardInput& input, const l10n::AppLocalizations& app,
                                const l10n::KestruneSyncLocalizations& sync);

// ---- status strip ----

struct StatusItem {
    QString text;
    bool emphasised = false;
    friend bool operator==(const StatusItem&, const StatusItem&) = default;
};

struct StatusStripModel {
    std::vector<StatusItem> left;
    std::vector<StatusItem> right;
    friend bool operator==(const StatusStripModel&, const StatusStripModel&) = default;
};

StatusStripModel buildStatusStrip(const BoardController& board, const NoteActionsState& actions,
                                  bool signedIn, bool firstDownload, const l10n::AppLocalizations& app);

// ---- note commands, as the menu and the summary name them ----

enum class NoteCommand {
    restore,
    deleteForever,
    copyText,
    changeColour,
    editTags,
    togglePin,
    togglePrivate,
    moveToTrash
};

// ---- selection summary and inspector ----

// The inspector shows the selection summary for two or more selected notes, else the editor.
bool inspectorShowsSummary(const BoardController& board);

struct SummaryDot {
    PostItColor color;
    QString label;  // the colour's spoken name
    friend bool operator==(const SummaryDot&, const SummaryDot&) = default;
};

struct SummaryButton {
    NoteCommand command;
    QString label;
    bool enabled = true;
    friend bool operator==(const SummaryButton&, const SummaryButton&) = default;
};

struct SelectionSummaryModel {
    QString heading;
    std::vector<SummaryDot> dots;  // distinct colours in order of first appearance, at most 12
    std::optional<QString> privateLine;
    std::vector<SummaryButton> buttons;
    QString clearLabel;  // always enabled
    friend bool operator==(const SelectionSummaryModel&, const SelectionSummaryModel&) = default;
};

SelectionSummaryModel buildSelectionSummary(const BoardController& board, const NoteActionsState& actions,
                                            const l10n::AppLocalizations& app);

// ---- card context menu ----

struct CardMenuEntry {
    bool separator = false;
    NoteCommand command = NoteCommand::copyText;
    QString label;
    friend bool operator==(const CardMenuEntry&, const CardMenuEntry&) = default;
};

// The entries for the board's current targets; the plural wording of "Make private" when there are two
// or more.
std::vector<CardMenuEntry> buildCardMenu(const BoardController& board, const NoteActionsState& actions,
                                         const l10n::AppLocalizations& app);

// ---- sidebar ----

enum class SidebarEntryKind { board, trash, tag };

struct SidebarEntry {
    SidebarEntryKind kind = SidebarEntryKind::board;
    QString key;  // "sidebar-mural", "sidebar-trash", "sidebar-tag-" and the id
    QString label;
    std::optional<qint64> count;  // shown only once the board is loaded
    QString countLabel;           // the count as spoken ("1 note")
    bool selected = false;
    std::optional<Tag> tag;
    friend bool operator==(const SidebarEntry&, const SidebarEntry&) = default;
};

struct SidebarModel {
    QString productTitle;  // the first section's title
    QString tagsTitle;
    std::vector<SidebarEntry> fixed;  // the board and the Trash
    std::vector<SidebarEntry> tags;   // in tag name order
    // Shown in place of the tag list while there is no tag (before the first load too).
    std::optional<QString> emptyHint;
    friend bool operator==(const SidebarModel&, const SidebarModel&) = default;
};

SidebarModel buildSidebar(const BoardController& board, const l10n::AppLocalizations& app);

}  // namespace pebbla::board
