#pragma once

#include "data/rows.h"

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
};

enum class SaveNoteStatus { created, updated, unchanged, skippedEmpty, notFound };
QString toString(SaveNoteStatus status);  // "SaveNoteStatus.created"

struct SaveNoteResult {
    SaveNoteStatus status = SaveNoteStatus::unchanged;
    std::optional<qint64> noteId;
    bool operator==(const SaveNoteResult&) const = default;
};

// Each value either given or none (keep the stored value). Tag ids form a set in insertion order.
struct NoteAttributesChange {
    qint64 noteId = 0;
    std::optional<bool> isPinned;
    std::optional<bool> isPrivate;
    std::optional<PostItColor> color;
    std::optional<std::vector<qint64>> tagIds;
};

struct SaveTagRequest {
    QString name;
    std::optional<qint64> tagId;  // none: a new tag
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

// ---- board ----

struct NoteSummary {
    qint64 id = 0;
    QString uid;
    QString title;
    QString preview;
    bool longer = false;
    PostItColor color;
    bool isPinned = false;
    bool isPrivate = false;
    qint64 updatedAt = 0;
    std::optional<qint64> trashedAt;
    QString hlc;
    std::vector<qint64> tagIds;
    bool operator==(const NoteSummary&) const = default;
};

// Cards are shared, immutable objects: a reload hands the very same object back for an unchanged stamp.
using NoteSummaryPtr = std::shared_ptr<const NoteSummary>;

struct BoardNotes {
    std::vector<NoteSummaryPtr> cards;  // in board order
    std::map<qint64, Tag> tagsById;     // every live tag
};

struct NoteSearchQuery {
    bool trash = false;
    QString text;
    std::optional<qint64> tagId;
    bool includePrivate = false;
    std::shared_ptr<const BoardNotes> previous;  // cards that may be reused
};

// ---- bulk actions ----

namespace BulkNoteAction {
struct MoveToTrash {};
struct Restore {};
struct DeleteForever {};
struct SetPinned {
    bool value;
};
struct SetPrivate {
    bool value;
};
struct SetColour {
    PostItColor color;
};
struct RestoreColours {
    std::map<qint64, PostItColor> colours;
};
struct ChangeTags {
    std::vector<qint64> add;
    std::vector<qint64> remove;
};
struct RestoreTags {
    std::map<qint64, std::vector<qint64>> tags;
};
}  // namespace BulkNoteAction

using BulkNoteActionValue =
    std::variant<BulkNoteAction::MoveToTrash, BulkNoteAction::Restore, BulkNoteAction::DeleteForever,
                 BulkNoteAction::SetPinned, BulkNoteAction::SetPrivate, BulkNoteAction::SetColour,
                 BulkNoteAction::RestoreColours, BulkNoteAction::ChangeTags, BulkNoteAction::RestoreTags>;

struct BulkNoteCommand {
    std::vector<qint64> noteIds;
    BulkNoteActionValue action;
};

struct BulkNoteResult {
    std::vector<qint64> changedIds;  // in the order handled, no repeats
    std::optional<BulkNoteCommand> undo;
};

}  // namespace pebbla::data
