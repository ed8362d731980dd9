#include "data/note_values.h"

#include "data/text_normalizer.h"

namespace pebbla::data {

bool NoteDraft::isBlank() const {
    return TextNormalizer::collapseWhitespace(title).isEmpty() && TextNormalizer::collapseWhitespace(content).isEmpty();
}

NoteDraft NoteDraft::of(const NoteWithTags& note) {
    NoteDraft draft{note.note.title, note.note.content, note.note.color, {}, note.note.isPinned, note.note.isPrivate};
    for (const auto& tag : note.tags) draft.tagIds.push_back(tag.id);
    return draft;
}

QString toString(SaveNoteStatus status) {
    static const char* names[] = {"created", "updated", "unchanged", "skippedEmpty", "notFound"};
    return QStringLiteral("SaveNoteStatus.") + QString::fromLatin1(names[static_cast<int>(status)]);
}

QString toString(SaveTagStatus status) {
    static const char* names[] = {"saved", "nameRequired", "nameTaken", "notFound"};
    return QStringLiteral("SaveTagStatus.") + QString::fromLatin1(names[static_cast<int>(status)]);
}

}  // namespace pebbla::data
