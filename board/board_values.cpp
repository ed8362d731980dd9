/*
 * Turns sections into readable text and into the text kept in preferences, and parses the latter
 * back. Tags are stored by uid rather than numeric id, so a parsed tag must still be matched with
 * a loaded one.
 */
#include "board/board_values.h"

namespace pebbla::board {

QString toString(MuralSectionKind kind) {
    switch (kind) {
        case MuralSectionKind::mural:
            return QStringLiteral("MuralSectionKind.mural");
        case MuralSectionKind::trash:
            return QStringLiteral("MuralSectionKind.trash");
        case MuralSectionKind::tag:
            return QStringLiteral("MuralSectionKind.tag");
    }
    return {};
}

QString MuralSection::toString() const {
    // Cuts the enum's prefix off, so that tag 12 becomes "tag 12" inside the brackets.
    QString text = board::toString(kind_).mid(QStringLiteral("MuralSectionKind.").size());
    if (tagId_) text += u' ' + QString::number(*tagId_);
    return QStringLiteral("MuralSection(") + text + u')';
}

QString storedSectionText(const MuralSection& section, const std::map<qint64, Tag>& tagsById) {
    switch (section.kind()) {
        case MuralSectionKind::mural:
            return QStringLiteral("mural");
        case MuralSectionKind::trash:
            return QStringLiteral("trash");
        case MuralSectionKind::tag: {
            QString text = QStringLiteral("tag:");
            if (section.tagId()) {
                const auto found = tagsById.find(*section.tagId());
                if (found != tagsById.end()) text += found->second.uid;
            }
            return text;
        }
    }
    return QStringLiteral("mural");
}

StoredSection parseStoredSection(const std::optional<QString>& text) {
    if (!text) return {};
    if (*text == u"trash") return {MuralSectionKind::trash, {}};
    // The prefix is four characters long: "tag:abc" gives the uid "abc", and a bare "tag:" stays a
    // tag section with an empty uid.
    if (text->startsWith(u"tag:")) return {MuralSectionKind::tag, text->mid(4)};
    return {};
}

}  // namespace pebbla::board
