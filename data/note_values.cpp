#include "data/note_values.h"

#include "data/sql/connection.h"
#include "data/text_normalizer.h"

#include <set>
#include <unordered_map>

namespace pebbla::data {

namespace {
// The UTF-16 units that well-formed UTF-8 decodes to: one per leading byte, two for a four-byte one.
qsizetype utf16UnitsOf(QByteArrayView bytes) {
    qsizetype units = 0;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80) ++units;
        if (byte >= 0xF0) ++units;
    }
    return units;
}
}  // namespace

void sortByTagName(std::vector<Tag>& tags) {
    // Each name is folded once, not in every comparison: a sort compares about n log n times, and the
    // sidebar and every card with tags sort theirs.
    std::vector<std::pair<TextNormalizer::NameKey, Tag>> keyed;
    keyed.reserve(tags.size());
    for (Tag& tag : tags) keyed.emplace_back(TextNormalizer::nameKey(tag.name), std::move(tag));
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return TextNormalizer::compareNameKeys(a.first, b.first) < 0;
    });
    for (std::size_t i = 0; i < keyed.size(); ++i) tags[i] = std::move(keyed[i].second);
}

CompactText::CompactText(const QString& text) {
    // A lone surrogate has no UTF-8 form: such a text stays as it is.
    if (TextNormalizer::isWellFormed(text)) {
        QByteArray utf8 = text.toUtf8();
        if (utf8.size() < text.size() * 2) {
            text_ = std::move(utf8);
            return;
        }
    }
    text_ = text;
}

CompactText CompactText::fromUtf8(QByteArrayView bytes) {
    CompactText text;
    // Held as they are, they are decoded by the same reader on the way out; only a text that would be
    // larger so goes to UTF-16 now.
    if (bytes.size() < utf16UnitsOf(bytes) * 2) {
        text.text_ = bytes.toByteArray();
    } else {
        text.text_ = decodeUtf8(bytes.data(), bytes.size());
    }
    return text;
}

QString CompactText::toString() const {
    if (const QString* wide = std::get_if<QString>(&text_)) return *wide;
    const QByteArray& utf8 = std::get<QByteArray>(text_);
    return decodeUtf8(utf8.constData(), utf8.size());
}

bool CompactText::isEmpty() const {
    return std::visit([](const auto& held) { return held.isEmpty(); }, text_);
}

qsizetype CompactText::heldBytes() const {
    if (const QString* wide = std::get_if<QString>(&text_)) return wide->size() * 2;
    return std::get<QByteArray>(text_).size();
}

bool CompactText::equalsUtf8(QByteArrayView utf8) const {
    if (const QByteArray* held = std::get_if<QByteArray>(&text_); held && *held == utf8) return true;
    return toString() == decodeUtf8(utf8.data(), utf8.size());
}

bool operator==(const CompactText& a, const CompactText& b) {
    if (a.text_ == b.text_) return true;
    // Other bytes can still read as the same text (broken UTF-8 reads as U+FFFD, however it was broken).
    return a.toString() == b.toString();
}

bool NoteDraft::isBlank() const {
    return TextNormalizer::collapseWhitespace(title).isEmpty() &&
           TextNormalizer::collapseWhitespace(content).isEmpty();
}

NoteDraft NoteDraft::of(const NoteWithTags& note) {
    NoteDraft draft{note.note.title,    note.note.content,  note.note.color, {},
                    note.note.isPinned, note.note.isPrivate};
    for (const auto& tag : note.tags) draft.tagIds.push_back(tag.id);
    return draft;
}

namespace {
bool sameIdSet(const std::vector<qint64>& a, const std::vector<qint64>& b) {
    return std::set<qint64>(a.begin(), a.end()) == std::set<qint64>(b.begin(), b.end());
}

template <typename T>
bool samePointee(const std::shared_ptr<const T>& a, const std::shared_ptr<const T>& b) {
    if (!a || !b) return !a && !b;
    return a == b || *a == *b;
}
}  // namespace

bool NoteAttributesChange::operator==(const NoteAttributesChange& other) const {
    if (noteId != other.noteId || isPinned != other.isPinned || isPrivate != other.isPrivate ||
        color != other.color || tagIds.has_value() != other.tagIds.has_value()) {
        return false;
    }
    return !tagIds || sameIdSet(*tagIds, *other.tagIds);
}

bool BoardNotes::operator==(const BoardNotes& other) const {
    if (cards.size() != other.cards.size() || tagsById != other.tagsById) return false;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        if (!samePointee(cards[i], other.cards[i])) return false;
    }
    return true;
}

BoardCardIndex indexBoardCards(const std::vector<NoteSummaryPtr>& cards) {
    BoardCardIndex index;
    index.ids.reserve(cards.size());
    // Per tag, its count and places together, so each link is looked up once; the few tags are sorted
    // into the maps at the end.
    std::unordered_map<qint64, std::pair<int, std::vector<int>>> byTag;
    bool unpinnedSeen = false;
    for (std::size_t i = 0; i < cards.size(); ++i) {
        const NoteSummary& card = *cards[i];
        index.ids.push_back(card.id);
        if (card.isPinned) {
            ++index.pinnedCount;
            if (unpinnedSeen) index.pinnedFirst = false;
        } else {
            unpinnedSeen = true;
        }
        if (card.isPrivate) ++index.privateCount;
        for (qint64 tagId : card.tagIds) {
            auto& [count, places] = byTag[tagId];
            ++count;
            if (places.empty() || places.back() != int(i)) places.push_back(int(i));
        }
    }
    // Filled from the end, so the first place of an id listed twice is the one kept.
    index.positionOf.reserve(qsizetype(cards.size()));
    for (std::size_t i = index.ids.size(); i-- > 0;) index.positionOf.insert(index.ids[i], int(i));
    for (auto& [tagId, entry] : byTag) {
        index.tagUsage.emplace(tagId, entry.first);
        index.placesByTag.emplace(tagId, std::move(entry.second));
    }
    return index;
}

bool NoteSearchQuery::operator==(const NoteSearchQuery& other) const {
    return trash == other.trash && text == other.text && tagId == other.tagId &&
           includePrivate == other.includePrivate && samePointee(previous, other.previous) &&
           limit == other.limit;
}

namespace BulkNoteAction {
bool ChangeTags::operator==(const ChangeTags& other) const {
    return sameIdSet(add, other.add) && sameIdSet(remove, other.remove);
}

bool RestoreTags::operator==(const RestoreTags& other) const {
    if (tags.size() != other.tags.size()) return false;
    for (auto a = tags.begin(), b = other.tags.begin(); a != tags.end(); ++a, ++b) {
        if (a->first != b->first || !sameIdSet(a->second, b->second)) return false;
    }
    return true;
}
}  // namespace BulkNoteAction

QString toString(SaveNoteStatus status) {
    static const char* names[] = {"created", "updated", "unchanged", "skippedEmpty", "notFound"};
    return QStringLiteral("SaveNoteStatus.") + QString::fromLatin1(names[static_cast<int>(status)]);
}

QString toString(SaveTagStatus status) {
    static const char* names[] = {"saved", "nameRequired", "nameTaken", "notFound"};
    return QStringLiteral("SaveTagStatus.") + QString::fromLatin1(names[static_cast<int>(status)]);
}

}  // namespace pebbla::data
