#pragma once

#include "data/rows.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace pebbla::data {

// What the editor hands over to save; colour, tag ids and the flags matter only when a note is created.
struct NoteDraft {
    QString title;
    QString content;
    PostItColor color;
    std::vector<qint64> tagIds;
    bool isPinned = false;
    bool isPrivate = false;

    // Blank: title and content both empty after trimming.
    bool isBlank() const;
    static NoteDraft of(const NoteWithTags& note);
    bool operator==(const NoteDraft&) const = default;
};

struct SaveNoteRequest {
    NoteDraft draft;
    std::optional<qint64> noteId;  // none: create a new note
    bool operator==(const SaveNoteRequest&) const = default;
};

enum class SaveNoteStatus { created, updated, unchanged, skippedEmpty, notFound };
QString toString(SaveNoteStatus status);  // "SaveNoteStatus.created"

struct SaveNoteResult {
    SaveNoteStatus status = SaveNoteStatus::unchanged;
    std::optional<qint64> noteId;
    bool operator==(const SaveNoteResult&) const = default;
};

// What a save of an open note expects the stored note still to hold: the stamp and the texts its caller
// last read. The write goes ahead only while the live note, out of the Trash, still holds exactly these.
struct SaveNoteGuard {
    std::optional<QString> stamp;
    QString title;
    QString content;
    bool operator==(const SaveNoteGuard&) const = default;
};

// Each value either given or none (keep the stored value). Tag ids form a set in insertion order.
struct NoteAttributesChange {
    qint64 noteId = 0;
    std::optional<bool> isPinned;
    std::optional<bool> isPrivate;
    std::optional<PostItColor> color;
    std::optional<std::vector<qint64>> tagIds;
    bool operator==(const NoteAttributesChange& other) const;  // tag ids compare as sets
};

struct SaveTagRequest {
    QString name;
    std::optional<qint64> tagId;  // none: a new tag
    bool operator==(const SaveTagRequest&) const = default;
};

enum class SaveTagStatus { saved, nameRequired, nameTaken, notFound };
QString toString(SaveTagStatus status);  // "SaveTagStatus.saved"

struct SaveTagResult {
    SaveTagStatus status = SaveTagStatus::saved;
    std::optional<Tag> tag;  // the saved tag, or the one holding the name
    bool operator==(const SaveTagResult&) const = default;
};

// One read of a note for the editor: the live note with its tags and stamp, or the tombstone's stamp.
struct NoteSnapshot {
    qint64 noteId = 0;
    std::optional<NoteWithTags> note;
    std::optional<QString> stamp;
    bool operator==(const NoteSnapshot&) const = default;
};

// A guarded save: the save's own result, or, when the note changed since it was read (another device's
// edit applied by sync, a move to the Trash, a deletion), nothing written and the note as it is now.
struct GuardedSaveResult {
    std::optional<SaveNoteResult> saved;
    std::optional<NoteSnapshot> changedSince;
    bool operator==(const GuardedSaveResult&) const = default;
};

// Tags in name order (TextNormalizer::compareNames), equal names in the order they came.
void sortByTagName(std::vector<Tag>& tags);

// ---- board ----

// A text kept for as long as a board is loaded, in the smaller of UTF-8 and UTF-16: text of mostly ASCII
// holds half the bytes it would as a QString, text of mostly CJK characters keeps its UTF-16. Read back
// as the QString it was made from.
class CompactText {
  public:
    CompactText() = default;
    CompactText(const QString& text);  // NOLINT: a QString is a text
    // The bytes of a database column, read exactly as Statement::text reads them.
    static CompactText fromUtf8(QByteArrayView bytes);

    QString toString() const;
    bool isEmpty() const;
    // Whether the column bytes `utf8` read as this text; bytes held as they came compare without decoding.
    bool equalsUtf8(QByteArrayView utf8) const;
    // The bytes of text held, for the benchmarks and tests.
    qsizetype heldBytes() const;

    friend bool operator==(const CompactText& a, const CompactText& b);

  private:
    // The text in UTF-8 when that is the smaller form, else in UTF-16: one of the two, held in one place.
    std::variant<QByteArray, QString> text_;
};

// The uid and the stamp are ASCII and never painted: held as UTF-8 they take half the memory.
struct NoteSummary {
    qint64 id = 0;
    CompactText uid;
    QString title;
    CompactText preview;
    bool longer = false;
    PostItColor color;
    bool isPinned = false;
    bool isPrivate = false;
    qint64 updatedAt = 0;
    std::optional<qint64> trashedAt;
    CompactText hlc;
    std::vector<qint64> tagIds;
    bool operator==(const NoteSummary&) const = default;
};

// Cards are shared, immutable objects: a reload hands the very same object back for an unchanged stamp.
using NoteSummaryPtr = std::shared_ptr<const NoteSummary>;

// What readers of a board list ask of all of its cards again and again, worked out once with the list.
// The board query builds it on the database thread, so a reload of 100,000 cards costs the UI thread no
// walk over them.
struct BoardCardIndex {
    std::vector<qint64> ids;        // the cards' ids, in board order
    QHash<qint64, int> positionOf;  // each id's first place in the cards
    int pinnedCount = 0;
    // No pinned card comes after an unpinned one (the order of every live list).
    bool pinnedFirst = true;
    int privateCount = 0;
    std::map<qint64, int> tagUsage;  // per tag id, the cards that carry it
    // Per tag id, the places of the cards that carry it, in board order: a tag's section is put together
    // from its own cards without a walk over the board.
    std::map<qint64, std::vector<int>> placesByTag;
};
BoardCardIndex indexBoardCards(const std::vector<NoteSummaryPtr>& cards);

struct BoardNotes {
    std::vector<NoteSummaryPtr> cards;               // in board order
    std::map<qint64, Tag> tagsById;                  // every live tag
    bool operator==(const BoardNotes& other) const;  // cards compare by value
    // Derived from the cards (none on a list put together by hand); not part of the value.
    std::shared_ptr<const BoardCardIndex> index;
};

struct NoteSearchQuery {
    bool trash = false;
    QString text;
    std::optional<qint64> tagId;
    bool includePrivate = false;
    std::shared_ptr<const BoardNotes> previous;  // cards that may be reused
    // Only the first cards in board order (a first screenful at start-up); none: the whole section.
    std::optional<int> limit;
    bool operator==(const NoteSearchQuery& other) const;
};

// ---- bulk actions ----

namespace BulkNoteAction {
struct MoveToTrash {
    bool operator==(const MoveToTrash&) const = default;
};
struct Restore {
    bool operator==(const Restore&) const = default;
};
struct DeleteForever {
    bool operator==(const DeleteForever&) const = default;
};
struct SetPinned {
    bool value;
    bool operator==(const SetPinned&) const = default;
};
struct SetPrivate {
    bool value;
    bool operator==(const SetPrivate&) const = default;
};
struct SetColour {
    PostItColor color;
    bool operator==(const SetColour&) const = default;
};
struct RestoreColours {
    std::map<qint64, PostItColor> colours;
    bool operator==(const RestoreColours&) const = default;
};
// The tag ids to add and to remove are sets: they compare as sets.
struct ChangeTags {
    std::vector<qint64> add;
    std::vector<qint64> remove;
    bool operator==(const ChangeTags& other) const;
};
// Each note's tag ids are a set.
struct RestoreTags {
    std::map<qint64, std::vector<qint64>> tags;
    bool operator==(const RestoreTags& other) const;
};
}  // namespace BulkNoteAction

using BulkNoteActionValue =
    std::variant<BulkNoteAction::MoveToTrash, BulkNoteAction::Restore, BulkNoteAction::DeleteForever,
                 BulkNoteAction::SetPinned, BulkNoteAction::SetPrivate, BulkNoteAction::SetColour,
                 BulkNoteAction::RestoreColours, BulkNoteAction::ChangeTags, BulkNoteAction::RestoreTags>;

struct BulkNoteCommand {
    std::vector<qint64> noteIds;
    BulkNoteActionValue action;
    bool operator==(const BulkNoteCommand&) const = default;
};

struct BulkNoteResult {
    std::vector<qint64> changedIds;  // in the order handled, no repeats
    std::optional<BulkNoteCommand> undo;
    bool operator==(const BulkNoteResult&) const = default;
};

}  // namespace pebbla::data
