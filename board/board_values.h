#pragma once

#include "data/note_values.h"
#include "data/rows.h"

#include <QString>

#include <map>
#include <optional>

namespace pebbla::board {

// The card data of the board come straight from the store's board query: an unchanged note keeps its
// summary object from one load to the next, and the board carries those objects through unchanged.
using data::BoardNotes;
using data::NoteSearchQuery;
using data::NoteSummary;
using data::NoteSummaryPtr;
using data::PostItColor;
using data::Tag;

enum class MuralSectionKind { mural, trash, tag };

// "MuralSectionKind.trash"
QString toString(MuralSectionKind kind);

// The section of the board on show: all live notes, the Trash, or the live notes of one tag.
class MuralSection {
  public:
    MuralSection() = default;
    static MuralSection mural() { return MuralSection(); }
    static MuralSection trash() { return MuralSection(MuralSectionKind::trash, std::nullopt); }
    static MuralSection tag(qint64 tagId) { return MuralSection(MuralSectionKind::tag, tagId); }

    MuralSectionKind kind() const { return kind_; }
    // Present only for a tag section.
    std::optional<qint64> tagId() const { return tagId_; }
    bool isTrash() const { return kind_ == MuralSectionKind::trash; }
    bool isTag() const { return kind_ == MuralSectionKind::tag; }

    // "MuralSection(mural)", "MuralSection(tag 12)"
    QString toString() const;

    friend bool operator==(const MuralSection&, const MuralSection&) = default;

  private:
    MuralSection(MuralSectionKind kind, std::optional<qint64> tagId) : kind_(kind), tagId_(tagId) {}

    MuralSectionKind kind_ = MuralSectionKind::mural;
    std::optional<qint64> tagId_;
};

// The stored form: "mural", "trash", or "tag:" and the tag's uid, looked up among `tagsById`; "tag:" alone
// when the tag is not among them.
QString storedSectionText(const MuralSection& section, const std::map<qint64, Tag>& tagsById);

// What a stored text asks for: the Trash, a tag by its uid (resolved once the tags are loaded), or the
// whole board for anything else.
struct StoredSection {
    MuralSectionKind kind = MuralSectionKind::mural;
    QString tagUid;  // for kind tag: the text after "tag:", possibly empty
};
StoredSection parseStoredSection(const std::optional<QString>& text);

}  // namespace pebbla::board
