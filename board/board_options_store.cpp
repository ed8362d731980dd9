/*
 * Keeps the board's view options as text in the preferences, where each flag's reader falls to its
 * own default for unknown text.
 */
#include "board/board_options_store.h"

namespace pebbla::board {

namespace {
// The readers compare case-sensitively with these words, so respelling "false" here alone would
// make hidden tags read back as visible.
QString flagText(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}
}  // namespace

bool BoardOptionsStore::readExpandedView() {
    return preferences_.read(expandedViewKey) == QStringLiteral("true");
}

bool BoardOptionsStore::readTagsVisible() {
    return preferences_.read(tagsVisibleKey) != QStringLiteral("false");
}

std::optional<QString> BoardOptionsStore::readSection() {
    return preferences_.read(sectionKey);
}

void BoardOptionsStore::setExpandedView(bool value) {
    preferences_.write(expandedViewKey, flagText(value));
}

void BoardOptionsStore::setTagsVisible(bool value) {
    preferences_.write(tagsVisibleKey, flagText(value));
}

void BoardOptionsStore::writeSection(const QString& text) {
    preferences_.write(sectionKey, text);
}

}  // namespace pebbla::board
